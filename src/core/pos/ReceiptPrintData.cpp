#include "core/pos/ReceiptPrintData.h"

#include "core/documents/FiscalCode.h"
#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/format/Money.h"
#include "core/pos/CheckoutData.h"

#include <cmath>

namespace ReceiptPrintData {

namespace {

const QStringList kFiscalKeys = {QStringLiteral("antifake_code"), QStringLiteral("fiscal_document_number"),
                                 QStringLiteral("qr_code")};

QString firstText(const QJsonObject &o, std::initializer_list<const char *> keys, const QString &fallback)
{
    for (const char *k : keys) {
        const QString s = Json::text(o.value(QLatin1String(k)));
        if (!s.isEmpty())
            return s;
    }
    return fallback;
}

// The server's name of a posted sale: text only, an empty one counting as none.
std::optional<QString> postedName(const QJsonObject &record)
{
    const std::optional<QString> name = ServerText::read(record, "invoice_name");
    return name && !name->isEmpty() ? name : std::nullopt;
}

std::optional<QString> optionalText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return Json::text(v);
}

std::optional<QString> nonEmpty(const QJsonObject &o, const char *key)
{
    auto s = optionalText(o, key);
    if (s && s->isEmpty())
        return std::nullopt;
    return s;
}

double amount(const QJsonObject &o, const char *key)
{
    return Json::number(o.value(QLatin1String(key)), 0.0);
}

// Keys a sale record hands on to its reprint unchanged.
void copyIfPresent(const QJsonObject &from, QJsonObject &to, const QString &key)
{
    const QJsonValue v = from.value(key);
    if (!v.isUndefined() && !v.isNull())
        to.insert(key, v);
}

void copySaleDetails(const QJsonObject &sale, QJsonObject &data)
{
    copyIfPresent(sale, data, QStringLiteral("remarks"));
    copyIfPresent(sale, data, QStringLiteral("sales_person"));
    copyIfPresent(sale, data, QStringLiteral("date"));
    bool fiscal = false;
    for (const QString &k : kFiscalKeys)
        fiscal = fiscal || sale.contains(k);
    if (fiscal) {
        for (const QString &k : kFiscalKeys)
            data.insert(k, sale.value(k).isUndefined() ? QJsonValue(QJsonValue::Null) : sale.value(k));
    }
    if (sale.value(QLatin1String("tax_details")).isArray())
        data.insert(QStringLiteral("tax_details"), sale.value(QLatin1String("tax_details")));
}

QDateTime readDate(const QJsonValue &v, const QDateTime &now)
{
    if (!v.isString())
        return now;
    QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(v.toString(), Qt::ISODate);
    return d.isValid() ? d : now;
}

} // namespace

QString getInvoiceStatus(const QJsonObject &data)
{
    const QString s = Json::text(data.value(QLatin1String("paymentStatus")));
    if (s.contains(QLatin1String("Fully Paid")))
        return QStringLiteral("Paid");
    if (s.contains(QLatin1String("Partly Paid")))
        return QStringLiteral("Partial");
    if (s.contains(QLatin1String("Unpaid")))
        return QStringLiteral("Unpaid");
    return s.isEmpty() ? QStringLiteral("Unpaid") : s;
}

QString getPaymentMethodFromInvoice(const QJsonObject &data)
{
    const QJsonValue payments = data.value(QLatin1String("payments"));
    if (payments.isArray() && !payments.toArray().isEmpty())
        return firstText(payments.toArray().first().toObject(), {"mode_of_payment"}, QStringLiteral("Cash"));
    const QJsonValue mode = data.value(QLatin1String("modeOfPayment"));
    if (mode.isUndefined() || mode.isNull())
        return QStringLiteral("Cash");
    return Json::text(mode);
}

QString getPaymentStatusForTransaction(const QJsonObject &record)
{
    const double paid = amount(record, "paid_amount");
    const double total = amount(record, "invoiceAmount");
    if (paid >= total)
        return QStringLiteral("Paid");
    if (paid > 0)
        return QStringLiteral("Partial");
    return QStringLiteral("Unpaid");
}

QString getPaymentMethodFromTransaction(const QJsonObject &record)
{
    const QJsonValue payments = record.value(QLatin1String("payments"));
    if (payments.isArray() && !payments.toArray().isEmpty()) {
        QStringList modes;
        for (const QJsonValue &p : payments.toArray())
            modes << Json::text(p.toObject().value(QLatin1String("mode_of_payment")));
        return modes.join(QStringLiteral(", "));
    }
    return firstText(record, {"modeOfPayment"}, QStringLiteral("Cash"));
}

ReceiptLine lineFromCartForm(const QJsonObject &line)
{
    ReceiptLine l;
    l.itemName = firstText(line, {"name", "item_name"}, QStringLiteral("Unknown Item"));
    l.quantity = Json::number(line.value(QLatin1String("quantity")), 1.0);
    l.price = amount(line, "price");
    l.uom = firstText(line, {"uom"}, QStringLiteral("PCS"));
    return l;
}

ReceiptLine lineFromPostedForm(const QJsonObject &entry)
{
    ReceiptLine l;
    const QJsonValue item = entry.value(QLatin1String("item"));
    const QString nested = item.isObject() ? firstText(item.toObject(), {"item_name"}, QString()) : QString();
    l.itemName = !nested.isEmpty() ? nested
                                   : firstText(entry, {"item_name", "name", "item_code"}, QStringLiteral("Unknown Item"));

    const QJsonValue q = entry.contains(QLatin1String("qty")) ? entry.value(QLatin1String("qty"))
                                                              : entry.value(QLatin1String("quantity"));
    if (q.isDouble()) {
        l.quantity = std::trunc(q.toDouble());
    } else if (q.isString()) {
        bool ok = false;
        const qint64 n = q.toString().trimmed().toLongLong(&ok);
        l.quantity = ok ? static_cast<double>(n) : 1.0;
    } else {
        l.quantity = 1.0;
    }

    for (const char *key : {"rate", "price", "discountedRate"}) {
        if (entry.contains(QLatin1String(key)) && !entry.value(QLatin1String(key)).isNull()) {
            l.price = amount(entry, key);
            break;
        }
    }
    l.uom = firstText(entry, {"uom", "selected_uom"}, QStringLiteral("PCS"));
    return l;
}

QJsonObject postedToCartForm(const QJsonObject &entry)
{
    const ReceiptLine l = lineFromPostedForm(entry);
    QJsonObject o;
    o.insert(QStringLiteral("name"), l.itemName);
    o.insert(QStringLiteral("quantity"), l.quantity);
    o.insert(QStringLiteral("price"), l.price);
    o.insert(QStringLiteral("uom"), l.uom);
    return o;
}

QJsonObject fromCheckout(const QJsonObject &sale, const QString &pendingId, const QJsonArray &payments, double total,
                         double tendered, const QList<CartItem> &cart)
{
    QJsonArray lines;
    if (sale.value(QLatin1String("cartItems")).isArray()) {
        lines = sale.value(QLatin1String("cartItems")).toArray();
    } else {
        for (const CartItem &c : cart)
            lines.append(CheckoutData::receiptLine(c));
    }

    QStringList modes;
    for (const QJsonValue &p : payments) {
        const QJsonObject o = p.toObject();
        modes << Json::text(o.value(QLatin1String("mode_of_payment"))) + QStringLiteral(": ")
                + Money::formatCurrency(Json::number(o.value(QLatin1String("amount"))));
    }

    QJsonObject data;
    data.insert(QStringLiteral("invoiceNumber"), postedName(sale).value_or(pendingId));
    data.insert(QStringLiteral("customerName"), firstText(sale, {"customer_name"}, QStringLiteral("Unknown Customer")));
    data.insert(QStringLiteral("totalAmount"), total);
    data.insert(QStringLiteral("paidAmount"), tendered);
    data.insert(QStringLiteral("paymentStatus"), tendered == 0.0 ? QStringLiteral("Unpaid")
                                                 : tendered >= total ? QStringLiteral("Paid")
                                                                     : QStringLiteral("Partial"));
    data.insert(QStringLiteral("modeOfPayment"), modes.join(QStringLiteral(", ")));
    data.insert(QStringLiteral("payments"), payments);
    data.insert(QStringLiteral("cartItems"), lines);
    copySaleDetails(sale, data);
    return data;
}

QJsonObject fromPendingTransaction(const QJsonObject &record)
{
    QJsonArray lines;
    const QJsonValue items = record.value(QLatin1String("items"));
    if (items.isArray()) {
        for (const QJsonValue &v : items.toArray())
            lines.append(postedToCartForm(v.toObject()));
    }

    QJsonObject data;
    data.insert(QStringLiteral("invoiceNumber"),
                postedName(record).value_or(firstText(record, {"pendingId"}, QStringLiteral("N/A"))));
    data.insert(QStringLiteral("customerName"), firstText(record, {"customer_name"}, QStringLiteral("Unknown Customer")));
    data.insert(QStringLiteral("totalAmount"), amount(record, "invoiceAmount"));
    data.insert(QStringLiteral("paidAmount"), amount(record, "paid_amount"));
    data.insert(QStringLiteral("paymentStatus"), getPaymentStatusForTransaction(record));
    data.insert(QStringLiteral("modeOfPayment"), getPaymentMethodFromTransaction(record));
    data.insert(QStringLiteral("payments"),
                record.value(QLatin1String("payments")).isArray() ? record.value(QLatin1String("payments")) : QJsonArray());
    data.insert(QStringLiteral("cartItems"), lines);
    copySaleDetails(record, data);
    return data;
}

PharmacyReceipt toReceipt(const QJsonObject &data, const QString &servedBy, const QDateTime &now,
                          const PersonName &personName)
{
    PharmacyReceipt r;
    r.antifakeCode = FiscalCode::read(data, "antifake_code");
    r.fiscalDocumentNumber = FiscalCode::read(data, "fiscal_document_number");
    r.qrCode = FiscalCode::read(data, "qr_code");

    const QJsonValue cartItems = data.value(QLatin1String("cartItems"));
    const QJsonValue items = data.value(QLatin1String("items"));
    if (cartItems.isArray()) {
        for (const QJsonValue &v : cartItems.toArray())
            r.items.append(lineFromCartForm(v.toObject()));
    } else if (items.isArray()) {
        for (const QJsonValue &v : items.toArray())
            r.items.append(lineFromPostedForm(v.toObject()));
    }

    if (data.contains(QLatin1String("customerName")))
        r.customerName = optionalText(data, "customerName").value_or(QStringLiteral("Unknown Customer"));
    else
        r.customerName = optionalText(data, "customer_name").value_or(QStringLiteral("Unknown Customer"));

    r.date = data.contains(QLatin1String("date")) ? readDate(data.value(QLatin1String("date")), now) : now;

    if (data.contains(QLatin1String("invoiceNumber")))
        r.invoiceNumber = optionalText(data, "invoiceNumber").value_or(QStringLiteral("N/A"));
    else
        r.invoiceNumber = optionalText(data, "pendingId").value_or(QStringLiteral("N/A"));

    r.paidAmount = amount(data, "paidAmount");
    r.totalAmount = amount(data, "totalAmount");
    r.changeAmount = r.paidAmount > r.totalAmount ? r.paidAmount - r.totalAmount : 0.0;
    r.status = getInvoiceStatus(data);
    r.paymentMethod = getPaymentMethodFromInvoice(data);
    const QJsonValue payments = data.value(QLatin1String("payments"));
    if (payments.isArray()) {
        for (const QJsonValue &v : payments.toArray()) {
            const QJsonObject p = v.toObject();
            r.payments.append(ReceiptPayment{firstText(p, {"mode_of_payment"}, QStringLiteral("Cash")), amount(p, "amount")});
        }
    }
    r.servedBy = servedBy.isEmpty() ? QStringLiteral("Unknown") : servedBy;

    if (data.value(QLatin1String("tax_details")).isArray())
        r.taxDetails = TaxDetail::listFromJson(data.value(QLatin1String("tax_details")).toArray());

    r.remarks = nonEmpty(data, "remarks");
    if (auto person = nonEmpty(data, "sales_person")) {
        const QString name = personName ? personName(*person) : *person;
        if (!name.isEmpty() && name != r.servedBy)
            r.salesPerson = name;
    }
    return r;
}

} // namespace ReceiptPrintData
