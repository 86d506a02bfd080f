/*
 * Turns held sales into their stored JSON and back, and words the reason shown for one. The two
 * directions are not mirror images: a customer record is written as its name alone, an error only
 * when errorStored is set, and checkoutData not at all. Reading also settles the marks that later
 * saves depend on.
 */
#include "core/pos/HeldTransaction.h"

#include "core/format/Json.h"
#include "core/pos/ErrorText.h"
#include "core/pos/HeldSales.h"
#include "core/pos/InvoiceService.h"

namespace {
const QString kItems = QStringLiteral("items");
const QString kTotal = QStringLiteral("total");
const QString kCustomer = QStringLiteral("customer");
const QString kIsCreditSale = QStringLiteral("isCreditSale");
const QString kInvoiceDiscount = QStringLiteral("invoice_discount");
const QString kTimestamp = QStringLiteral("timestamp");
const QString kError = QStringLiteral("error");
const QString kCustomerName = QStringLiteral("customer_name");
const QString kPendingId = QStringLiteral("pendingId");
const QString kMayBeRecorded = QStringLiteral("mayBeRecorded");
const QString kUnansweredPostAt = QStringLiteral("unansweredPostAt");

// Sales stored before the mark was kept say so by their reason alone.
bool reasonSaysMayBeRecorded(const QString &error)
{
    // Whole texts are compared, so rewording one of these constants would leave sales stored with
    // the old wording unrecognised.
    return error == QLatin1String(HeldSales::kClosedDuringPost) || InvoiceAnswer::saysMayBeRecorded(error);
}
} // namespace

QString HeldTransaction::reason() const
{
    // The failure comes before the mark: a sale with both shows only its failure.
    if (!error.isEmpty())
        return saleFailureReason(error);
    if (!mayBeRecorded)
        return {};
    return QStringLiteral("This sale may already be on the server: a post of it got no clear answer from the "
                          "server. Check the sales records before posting it again.");
}

HeldTransaction HeldTransaction::fromJson(const QJsonObject &o)
{
    HeldTransaction h;
    const QJsonArray lines = o.value(kItems).toArray();
    h.items.reserve(lines.size());
    // An element that is not an object is dropped: two objects and a number give two lines.
    for (const auto &l : lines)
        if (l.isObject())
            h.items.append(CartItem::fromJson(l.toObject()));
    h.total = Json::number(o.value(kTotal));
    // A null or missing customer leaves the record empty.
    const QJsonValue c = o.value(kCustomer);
    if (c.isObject())
        h.customer = c.toObject();
    else if (c.isString())
        h.customer.insert(kCustomerName, c.toString());
    h.isCreditSale = Json::boolean(o.value(kIsCreditSale));
    h.invoiceDiscount = Json::number(o.value(kInvoiceDiscount));
    h.timestamp = Json::integer(o.value(kTimestamp));
    h.error = Json::text(o.value(kError));
    // Without this the next save would drop the error just read.
    h.errorStored = !h.error.isEmpty();
    h.pendingId = Json::text(o.value(kPendingId));
    // Needs h.error, so the error must be read first.
    h.mayBeRecorded = Json::boolean(o.value(kMayBeRecorded)) || reasonSaysMayBeRecorded(h.error);
    // 0 makes mayBeRecordedSince() fall back to the timestamp.
    h.unansweredPostAt = h.mayBeRecorded ? Json::integer(o.value(kUnansweredPostAt)) : 0;
    return h;
}

QJsonObject HeldTransaction::toJson(const QString &defaultCustomer) const
{
    QJsonArray lines;
    for (const CartItem &l : items)
        lines.append(l.toJson());
    const QString name = customerName();
    QJsonObject o;
    o.insert(kItems, lines);
    o.insert(kTotal, total);
    // The default is written as the sale's own customer, so a sale held without one reads back
    // with that name.
    const QString stored = name.isEmpty() ? defaultCustomer : name;
    o.insert(kCustomer, stored.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(stored));
    o.insert(kIsCreditSale, isCreditSale);
    o.insert(kInvoiceDiscount, invoiceDiscount);
    o.insert(kTimestamp, timestamp);
    if (!pendingId.isEmpty())
        o.insert(kPendingId, pendingId);
    // An error left out here is gone after a reload: isParked() is then false, though the mark
    // below still gives reason() its general text.
    if (errorStored && !error.isEmpty())
        o.insert(kError, error);
    if (mayBeRecorded) {
        o.insert(kMayBeRecorded, true);
        if (unansweredPostAt > 0)
            o.insert(kUnansweredPostAt, unansweredPostAt);
    }
    return o;
}

QList<HeldTransaction> HeldTransaction::listFromJson(const QJsonArray &a)
{
    QList<HeldTransaction> out;
    out.reserve(a.size());
    // Skipped entries close up, so positions in the result can differ from those in the array.
    for (const auto &v : a)
        if (v.isObject())
            out.append(fromJson(v.toObject()));
    return out;
}

QJsonArray HeldTransaction::listToJson(const QList<HeldTransaction> &list, const QString &defaultCustomer)
{
    QJsonArray a;
    for (const auto &h : list)
        a.append(h.toJson(defaultCustomer));
    return a;
}
