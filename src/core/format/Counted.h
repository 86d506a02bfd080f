#pragma once

#include <QString>

// A count with its noun, singular for one: "1 request", "3 requests".
namespace Counted {

inline QString noun(qint64 count, const QString &one, const QString &many)
{
    return count == 1 || count == -1 ? one : many;
}

inline QString of(qint64 count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + noun(count, one, many);
}

} // namespace Counted
