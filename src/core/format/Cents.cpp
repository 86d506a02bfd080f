#include "core/format/Cents.h"

#include "core/format/Decimal.h"
#include "core/format/Money.h"

#include <algorithm>
#include <cmath>

namespace Cents {

namespace {

constexpr qint64 kLimit = qint64(1) << 53;

} // namespace

qint64 of(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    const double magnitude = std::fabs(amount);
    if (magnitude >= static_cast<double>(kLimit) / 100.0)
        return amount < 0 ? -kLimit : kLimit;
    // Nine decimals first, as the amount reads; then the third decimal and
    // what follows it decide.
    const QString digits = QString::number(magnitude, 'f', 9);
    const qsizetype point = digits.indexOf(u'.');
    qint64 cents = digits.left(point).toLongLong() * 100 + QStringView(digits).mid(point + 1, 2).toLongLong();
    if (digits.at(point + 3) >= u'5')
        cents += 1;
    return amount < 0 ? -cents : cents;
}

QString text(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    QString out = Money::groupThousands(QString::number(magnitude / 100));
    if (magnitude % 100 != 0)
        out += u'.' + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? u'-' + out : out;
}

QString plain(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    QString out = QString::number(magnitude / 100);
    if (magnitude % 100 != 0)
        out += u'.' + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? u'-' + out : out;
}

QString fieldText(double amount)
{
    // Beyond cents a double holds no fraction: the whole number it reads as.
    if (std::isfinite(amount) && std::fabs(amount) >= static_cast<double>(kLimit) / 100.0)
        return Decimal::text(amount);
    return plain(of(amount));
}

double rounded(double amount)
{
    return Cents::amount(of(amount));
}

QString format(double amount)
{
    if (std::isfinite(amount) && std::fabs(amount) >= static_cast<double>(kLimit) / 100.0)
        return Money::formatCurrency(amount);
    return text(of(amount));
}

qint64 plus(qint64 a, qint64 b)
{
    return std::clamp(a + b, -kLimit, kLimit); // both within 2^53: the sum cannot overflow
}

} // namespace Cents
