/*
 * Decides whether a typed text is a figure that can be booked, and names the reason when it is
 * not. read() makes one pass over the characters to gather counts, then tests those counts in a
 * fixed order, so a text with several faults gets a single reason. amount() and amountProblem()
 * give the value and the reason of the same Money reading.
 */
#include "core/format/TypedFigure.h"

namespace TypedFigure {

QString emptyText()
{
    return QStringLiteral("Enter a number");
}

QString notAboveZero()
{
    return QStringLiteral("Must be above 0");
}

QString notWhole()
{
    return QStringLiteral("Whole numbers only");
}

QString notPlain()
{
    return QStringLiteral("Not a plain number");
}

QString tooLong()
{
    return QStringLiteral("Too many digits");
}

QString tooManyDecimals()
{
    return QStringLiteral("At most %1 decimals").arg(kMoneyDecimals);
}

QStringList reasons()
{
    return {emptyText(), notAboveZero(), notWhole(), notPlain(), tooLong(), tooManyDecimals()};
}

Reading read(const QString &text, Kind kind)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {std::nullopt, emptyText()};
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t = t.mid(1);
    }
    int points = 0;
    int decimals = 0; // digits after the point, up to the last that is not 0
    int afterPoint = 0;
    int digits = 0;
    int significant = 0;
    bool nonZero = false;
    for (const QChar c : std::as_const(t)) {
        if (c == u'.') {
            ++points;
            continue;
        }
        if (c < u'0' || c > u'9') {
            // A letter (an exponent's "e" too), a comma, a blank inside, a second sign.
            return {std::nullopt, notPlain()};
        }
        ++digits;
        if (points > 0) {
            ++afterPoint;
            if (c != u'0')
                decimals = afterPoint;
        }
        // Zeros in front do not count as significant: "0.0012" has five digits but two significant
        // ones.
        nonZero = nonZero || c != u'0';
        if (nonZero)
            ++significant;
    }
    if (points > 1 || digits == 0)
        return {std::nullopt, notPlain()};
    // A minus before nothing but zeros passes here: "-0.00" read as Money gets its reason from the
    // zero test further down.
    if (negative && nonZero)
        return {std::nullopt, notAboveZero()};
    if (kind == Kind::Whole && points > 0)
        return {std::nullopt, notWhole()};
    // For a whole number the zeros in front count too, so thirteen digits are too long even when
    // their value is 1.
    if ((kind == Kind::Whole && digits > kMaxWholeDigits) || significant > kMaxSignificantDigits)
        return {std::nullopt, tooLong()};
    // 1500.505 would be booked as 1500.51 or 1500.5: never as shown.
    if (kind == Kind::Money && decimals > kMoneyDecimals)
        return {std::nullopt, tooManyDecimals()};
    if (!nonZero)
        return {std::nullopt, notAboveZero()};
    bool ok = false;
    // The sign is already cut off and t holds digits with at most one point. A Decimal with
    // hundreds of zeros after its point can still be too small for a double, which the test below
    // refuses.
    const double value = t.toDouble(&ok);
    if (!ok || !(value > 0))
        return {std::nullopt, notAboveZero()};
    return {value, {}};
}

QString amountProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    return read(text, Kind::Money).problem;
}

std::optional<double> amount(const QString &text)
{
    return read(text, Kind::Money).value;
}

QString noFigure()
{
    return QStringLiteral("—");
}

} // namespace TypedFigure
