/*
 * Sums the quantities per unit in two parallel lists, where one index serves a unit and its
 * running total, then writes the totals as one text.
 */
#include "core/transfers/QuantityTotal.h"

#include "core/format/Decimal.h"

#include <QStringList>

namespace QuantityTotal {

QString text(const QList<QPair<double, QString>> &quantities)
{
    QStringList units;
    QList<double> totals;
    for (const auto &[qty, uom] : quantities) {
        const qsizetype at = units.indexOf(uom);
        if (at < 0) {
            units.append(uom);
            totals.append(qty);
        } else {
            totals[at] += qty;
        }
    }
    // No quantities at all give the text of 0, through the default of value().
    if (units.size() <= 1)
        return Decimal::quantity(totals.value(0, 0.0));
    QStringList parts;
    for (qsizetype i = 0; i < units.size(); ++i)
        parts.append(Decimal::quantity(totals.at(i)) + u' ' + units.at(i));
    return parts.join(QStringLiteral(" + "));
}

} // namespace QuantityTotal
