#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QByteArray>
#include <QList>
#include <optional>

// The catalogue as JSON text, fast enough for 50,000 items: a writer that
// goes straight from the records to compact text, a reader that goes straight
// from the text to records (no QJsonDocument in between), and a cutter that
// splits a list into runs of whole elements so that several workers can read
// one catalogue. The text is standard JSON; any JSON list of objects reads.
namespace ItemCatalogueJson {

// Compact JSON text of items [from, to) separated by commas, without brackets.
QByteArray encodeRange(const QList<ItemRecord> &items, qsizetype from, qsizetype to);

// A run of whole elements inside the outer list: bytes [from, to).
struct Range
{
    qsizetype from = 0;
    qsizetype to = 0;
};

// Cuts a JSON list into about `parts` runs of whole elements (never inside a
// string or a nested value). Nothing when the text is not a list.
QList<Range> splitTopLevel(const QByteArray &json, int parts);

// The same cut without reading the list through, for a list as encodeRange
// writes it (no space between elements, each item ending with its units):
// near each of `parts` even positions, the next "]},{" whose quote opens a
// key. Such a comma lies between two objects and outside every string, but it
// may be inside a nested list: the
// run before it then ends inside an element and does not read, and the
// caller cuts again with splitTopLevel. Nothing when the text is not "[...]".
QList<Range> guessTopLevel(const QByteArray &json, int parts);

// Reads the elements of one run as items, as ItemRecord::fromJson would read
// them; elements that are not objects are skipped. Nothing when the run is
// not valid JSON or nests deeper than records hold (ItemRecord::kMaxNesting).
// `elements` receives the number of elements read.
std::optional<QList<ItemRecord>> decodeRange(const QByteArray &json, Range range, qsizetype *elements = nullptr);

// A whole JSON list.
std::optional<QList<ItemRecord>> decode(const QByteArray &json);

// Length of UTF-8 text in UTF-16 code units (what the stored lengths count).
qsizetype utf16Length(QByteArrayView utf8);
// Where UTF-8 text is cut into pieces of `units` UTF-16 code units (one less
// where a cut would split a surrogate pair): the byte offset of each piece's
// start after the first, as splitting the UTF-16 text would cut it.
QList<qsizetype> pieceStarts(QByteArrayView utf8, qsizetype units);

} // namespace ItemCatalogueJson
