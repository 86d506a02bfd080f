#pragma once

#include <QJsonValue>
#include <QtGlobal>
#include <optional>

// Whole numbers that come from outside (server answers, stored records). A
// value that is not finite or lies beyond what a JSON number carries exactly
// is unreadable: converting it to an integer type would be undefined, and on
// x86 gives a huge negative garbage value. Sums and products of such numbers
// saturate at the same limit so that stock arithmetic can never overflow.
namespace Whole {

// 2^53: every whole number up to it has an exact double.
inline constexpr qint64 kLimit = qint64(1) << 53;

// The real cut toward zero; nothing when NaN, infinite or beyond ±kLimit.
std::optional<qint64> fromReal(double d);
// An integer, a real or numeric text (surrounding blanks allowed), cut toward
// zero; nothing for anything else and for what fromReal refuses.
std::optional<qint64> read(const QJsonValue &v);
// a × b and a + b held within ±kLimit.
qint64 times(qint64 a, qint64 b);
qint64 plus(qint64 a, qint64 b);

} // namespace Whole
