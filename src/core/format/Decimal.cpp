#include "core/format/Decimal.h"

#include "core/format/Money.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Decimal {

QString text(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return QStringLiteral("0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

namespace {

// Rounded to `digits` places after the point; the nearest double to that decimal.
double roundedTo(double value, int digits)
{
    // A double carries at most 17 significant digits: more places change nothing.
    if (!std::isfinite(value) || digits > 17)
        return value;
    const double out = QString::number(value, 'f', std::max(digits, 0)).toDouble();
    return out == 0.0 ? 0.0 : out; // never -0
}

} // namespace

int places(double value)
{
    const QString t = text(value);
    const qsizetype point = t.indexOf(u'.');
    return point < 0 ? 0 : int(t.size() - point - 1);
}

double sum(double a, double b)
{
    return roundedTo(a + b, std::max(places(a), places(b)));
}

double product(double a, double b)
{
    return roundedTo(a * b, places(a) + places(b));
}

std::optional<double> read(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    const QString trimmed = text.trimmed();
    if (!plain.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// Trailing zeros of a fixed-point text dropped, and its point when nothing
// follows; "-0" becomes "0".
QString trimmed(QString t)
{
    if (t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    if (t == QLatin1String("-0"))
        return QStringLiteral("0");
    return t;
}

} // namespace

QString quantity(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    return trimmed(QString::number(value, 'f', 9));
}

QString groupedQuantity(double value)
{
    return Money::groupThousands(quantity(value));
}

QString atMostTwoDecimals(double value, bool fixed)
{
    if (!std::isfinite(value))
        return fixed ? QStringLiteral("0.00") : QStringLiteral("0");
    // The nine-decimal text first, so that 0.29 held as 0.28999… stays 0.29.
    const QString exact = quantity(value);
    const qsizetype point = exact.indexOf(u'.');
    QString t = point < 0 ? exact : exact.left(point + 3);
    if (!fixed)
        return trimmed(t);
    if (!t.contains(u'.'))
        t += u'.';
    while (t.size() - t.indexOf(u'.') < 3)
        t += u'0';
    return t == QLatin1String("-0.00") ? QStringLiteral("0.00") : t;
}

} // namespace Decimal
