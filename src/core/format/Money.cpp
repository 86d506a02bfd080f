/*
 * Turns amounts and counts into text with a comma between thousands. An amount is first rounded to
 * a whole real and written as plain digits; groupThousands then works on the text alone, so money
 * and counts share one grouping rule.
 */
#include "core/format/Money.h"

#include <cmath>

namespace Money {

QString groupThousands(const QString &digits)
{
    qsizetype start = 0;
    if (!digits.isEmpty() && (digits.front() == u'-' || digits.front() == u'+'))
        start = 1;
    qsizetype end = start;
    while (end < digits.size() && digits.at(end).isDigit())
        ++end;
    const qsizetype runLength = end - start;
    if (runLength <= 3)
        return digits;
    QString out;
    out.reserve(digits.size() + runLength / 3);
    out.append(QStringView(digits).left(start));
    for (qsizetype i = start; i < end; ++i) {
        out.append(digits.at(i));
        // In 1234567 six digits are left after the 1, a multiple of 3, so a comma follows it;
        // after the final 7 none is left, and the test for left > 0 keeps a trailing comma off.
        const qsizetype left = end - i - 1;
        if (left > 0 && left % 3 == 0)
            out.append(u',');
    }
    out.append(QStringView(digits).mid(end));
    return out;
}

QString formatCurrency(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("0");
    double whole = std::round(amount); // ties away from zero
    if (whole == 0.0)
        whole = 0.0; // drops the sign of -0
    QString digits;
    if (std::fabs(whole) < 9.0e18)
        digits = QString::number(static_cast<qint64>(whole));
    else
        digits = QString::number(whole, 'f', 0);
    return groupThousands(digits);
}

QString ugx(double amount)
{
    return QStringLiteral("UGX ") + formatCurrency(amount);
}

QString formatNumberWithSeparator(qint64 n)
{
    return groupThousands(QString::number(n));
}

} // namespace Money
