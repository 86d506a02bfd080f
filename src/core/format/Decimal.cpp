#include "core/format/Decimal.h"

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

} // namespace Decimal
