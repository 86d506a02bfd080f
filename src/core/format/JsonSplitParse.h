#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <optional>

// Reads a large JSON answer whose bulk sits in one object of many members
// (a report by user, say) on several workers at once: each member of the
// object at `path` is read on its own, and the rest of the text once with
// those members left out. The answer is the same document
// QJsonDocument::fromJson gives. Whenever the text does not have that shape
// plainly (a member that is not an object, a repeated name, an escaped name,
// a fault anywhere), the whole text is read the ordinary way, so that faults
// are reported as fromJson reports them.
namespace JsonSplitParse {

// Below this size one reader is quicker than handing out the pieces.
inline constexpr qsizetype kSplitFrom = 256 * 1024;

QJsonDocument parse(const QByteArray &json, const QList<QByteArray> &path, QJsonParseError *error = nullptr,
                    qsizetype splitFrom = kSplitFrom);

// How many members the text offers to be read apart; nothing when its size
// or shape has parse() read it whole.
std::optional<qsizetype> splitMembers(const QByteArray &json, const QList<QByteArray> &path);

} // namespace JsonSplitParse
