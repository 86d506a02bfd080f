#pragma once

#include "core/format/Json.h"
#include "core/format/Money.h"
#include "core/platform/ClosableNotices.h"
#include "core/pos/HeldSales.h"
#include "core/pos/PendingTransaction.h"
#include "core/storage/PreferenceStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

// The stored values a till must never lose, the held and the queued sales:
// the preference store keeps each of their entries in a file of its own too.
// A sale is named through every rewrite of its entry: a queued one by its
// pendingId (a failed attempt, a printed receipt rewrite it), a held one by
// when it was held, its id, total and lines (the item records its lines
// carry are rewritten with the stock of the day). Either is posted under its
// pendingId: once posted, no entry of that id comes back.
inline QList<KeptValue> keptSales()
{
    KeptValue held{QString::fromLatin1(HeldSales::kStoreKey), KeptValue::Form::JsonListText, {}, {}};
    held.identity = [](const QJsonObject &sale) {
        // Without the time it was held, an entry stands for itself.
        if (!sale.value(QLatin1String("timestamp")).isDouble())
            return QString();
        QJsonArray lines;
        const QJsonArray items = sale.value(QLatin1String("items")).toArray();
        for (const QJsonValue &item : items) {
            const QJsonObject line = item.toObject();
            lines.append(QJsonArray{line.value(QLatin1String("item")).toObject().value(QLatin1String("item_code")),
                                    line.value(QLatin1String("uom")).toObject().value(QLatin1String("uom")),
                                    line.value(QLatin1String("quantity"))});
        }
        const QJsonArray identity{sale.value(QLatin1String("timestamp")), sale.value(QLatin1String("pendingId")),
                                  sale.value(QLatin1String("total")), lines};
        return QString::fromUtf8(QJsonDocument(identity).toJson(QJsonDocument::Compact));
    };
    held.describe = [](const QJsonObject &sale) {
        const QJsonValue customer = sale.value(QLatin1String("customer"));
        const QString name = customer.isObject() ? Json::text(customer.toObject().value(QLatin1String("customer_name")))
                                                 : Json::text(customer);
        const qint64 at = Json::integer(sale.value(QLatin1String("timestamp")));
        return QStringLiteral("the held sale of %1 for %2, held %3")
            .arg(name.isEmpty() ? QStringLiteral("an unknown customer") : name,
                 Money::ugx(sale.value(QLatin1String("total")).toDouble()),
                 QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    };
    held.saleId = [](const QJsonObject &sale) { return Json::text(sale.value(QLatin1String("pendingId"))); };
    held.noun = QStringLiteral("held sale");
    KeptValue queued{QString::fromLatin1(PendingTransaction::kStoreKey), KeptValue::Form::StringList, {}, {}};
    queued.identity = [](const QJsonObject &sale) { return PendingTransaction::pendingIdOf(sale); };
    queued.describe = [](const QJsonObject &sale) {
        return QStringLiteral("the queued sale of %1 for %2 (%3)")
            .arg(PendingTransaction::customerName(sale), Money::ugx(sale.value(QLatin1String("invoiceAmount")).toDouble()),
                 PendingTransaction::pendingIdOf(sale));
    };
    queued.saleId = queued.identity; // a queued sale is kept under its pending id
    queued.noun = QStringLiteral("queued sale");
    return {held, queued};
}

// Every stored value kept entry by entry in files of its own: the held and
// queued sales, and what came of the users' writes that stands for them
// until closed (ClosableNotices).
inline QList<KeptValue> keptValues()
{
    return keptSales() << ClosableNotices::keptValue();
}
