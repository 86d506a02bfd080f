/*
 * Brings outside values into qint64 and calculates with them inside ±kLimit. read() turns a JSON
 * number or a numeric text into a double and leaves the range test to fromReal.
 */
#include "core/format/Whole.h"

#include <QString>
#include <algorithm>
#include <cmath>

namespace Whole {

namespace {
qint64 clampToLimit(qint64 v)
{
    return std::clamp(v, -kLimit, kLimit);
}
} // namespace

std::optional<qint64> fromReal(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    const double t = std::trunc(d);
    if (std::abs(t) > static_cast<double>(kLimit))
        return std::nullopt;
    return static_cast<qint64>(t);
}

std::optional<qint64> read(const QJsonValue &v)
{
    if (v.isDouble())
        return fromReal(v.toDouble());
    if (!v.isString())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? fromReal(d) : std::nullopt;
}

qint64 times(qint64 a, qint64 b)
{
    qint64 out = 0;
    // On overflow out holds a wrapped value, so the side of the limit comes from the signs of the
    // factors.
    if (__builtin_mul_overflow(a, b, &out))
        return (a < 0) != (b < 0) ? -kLimit : kLimit;
    return clampToLimit(out);
}

qint64 plus(qint64 a, qint64 b)
{
    qint64 out = 0;
    // A sum overflows only when both parts have the same sign, so the sign of a tells which limit
    // applies.
    if (__builtin_add_overflow(a, b, &out))
        return a < 0 ? -kLimit : kLimit;
    return clampToLimit(out);
}

} // namespace Whole
