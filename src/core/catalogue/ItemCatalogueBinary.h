#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QByteArray>
#include <QList>
#include <optional>

// The stored form of a large catalogue: a compact binary value that reads
// much faster than JSON text. Layout (little-endian):
//   magic "\x7fICB", u32 version, u32 item count, u32 part count,
//   then each part as u64 byte length + the part.
// A part is self-contained so that parts encode and decode side by side:
//   u64 check (the first 8 bytes of the SHA-1 of the rest of the part),
//   u32 item count, u32 text count, the texts, then the records.
// A part whose bytes changed since they were written fails its check, so a
// value that does not read back as written is never taken. Values of earlier
// versions (1 and 2, parts without the check) are still read.
// Inside a part, counts, lengths and indexes are variable-length integers
// and whole numbers go as integers. Texts are length + UTF-8 bytes. Texts that many records
// repeat (groups, units, keys of the other members) are stored once per part
// and referred to by index. Nothing here is read by anyone but this program.
namespace ItemCatalogueBinary {

// Whether a stored value is in this form (JSON text never starts with the magic).
bool isBinary(QByteArrayView value);

// One part for items [from, to).
QByteArray encodePart(const QList<ItemRecord> &items, qsizetype from, qsizetype to);
// The whole value from parts made by encodePart, in order.
QByteArray join(const QList<QByteArray> &parts, qsizetype itemCount);

struct Part
{
    qsizetype from = 0; // byte range of one part's records inside the value (after its check)
    qsizetype to = 0;
    qsizetype items = 0;
    quint32 version = 0; // of the value the part belongs to
    std::optional<quint64> check; // what the records' bytes must give; none in earlier versions
};
// The parts of a value; nothing when the header or a length is damaged.
std::optional<QList<Part>> parts(QByteArrayView value);
// The items of one part; nothing when it is damaged or truncated, fails its
// check, or nests deeper than records hold (ItemRecord::kMaxNesting).
std::optional<QList<ItemRecord>> decodePart(QByteArrayView value, Part part);

// Encodes or decodes a whole value on the calling thread.
QByteArray encode(const QList<ItemRecord> &items);
std::optional<QList<ItemRecord>> decode(QByteArrayView value);

} // namespace ItemCatalogueBinary
