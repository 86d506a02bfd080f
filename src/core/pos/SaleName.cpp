#include "core/pos/SaleName.h"

#include "core/format/Money.h"
#include "core/pos/HeldTransaction.h"
#include "core/pos/PendingTransaction.h"

#include <QDateTime>

namespace SaleName {

QString of(const QString &customer, double total, const QString &how, qint64 atMs)
{
    QString name = (customer.isEmpty() ? QStringLiteral("Unknown Customer") : customer) + QStringLiteral(", ")
        + Money::ugx(total);
    if (atMs > 0)
        name += QStringLiteral(", ") + how + u' '
            + QDateTime::fromMSecsSinceEpoch(atMs).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return name;
}

QString ofHeld(const HeldTransaction &sale)
{
    return of(sale.customerName(), sale.total, QStringLiteral("held"), sale.timestamp);
}

QString ofQueued(const QJsonObject &record)
{
    return of(PendingTransaction::customerName(record), PendingTransaction::saleTotal(record), QStringLiteral("queued"),
              record.value(QLatin1String("timestamp")).toInteger());
}

} // namespace SaleName
