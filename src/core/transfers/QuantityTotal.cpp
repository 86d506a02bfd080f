#include "core/transfers/QuantityTotal.h"

#include "core/format/Whole.h"

#include <QStringList>

namespace QuantityTotal {

QString text(const QList<QPair<qint64, QString>> &quantities)
{
    QStringList units;
    QList<qint64> totals;
    for (const auto &[qty, uom] : quantities) {
        const qsizetype at = units.indexOf(uom);
        if (at < 0) {
            units.append(uom);
            totals.append(qty);
        } else {
            totals[at] = Whole::plus(totals.at(at), qty);
        }
    }
    if (units.size() <= 1)
        return QString::number(totals.value(0, 0));
    QStringList parts;
    for (qsizetype i = 0; i < units.size(); ++i)
        parts.append(QString::number(totals.at(i)) + u' ' + units.at(i));
    return parts.join(QStringLiteral(" + "));
}

} // namespace QuantityTotal
