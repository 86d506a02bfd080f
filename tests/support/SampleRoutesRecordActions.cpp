#include "SampleBackend.h"
#include "SampleSalesRecords.h"
#include "SampleShop.h"
#include "core/format/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

FakeResponse notFound(const QString &name)
{
    return SampleBackend::refused(QStringLiteral("DoesNotExistError"), QStringLiteral("Sales Invoice %1 not found").arg(name), 404);
}

// A voided sale takes no payment and no return.
FakeResponse cancelledRefusal(const QString &name)
{
    return SampleBackend::refused(QStringLiteral("ValidationError"), QStringLiteral("Sales Invoice %1 is Cancelled").arg(name));
}

struct Found
{
    QString user;
    QJsonObject *sale = nullptr;
};

Found findSale(SampleSalesRecordsState &state, const QString &name)
{
    for (auto it = state.users.begin(); it != state.users.end(); ++it)
        for (QJsonObject &s : it.value().sales)
            if (s.value(QLatin1String("name")).toString() == name)
                return {it.key(), &s};
    return {};
}

} // namespace

// Voiding, returning and paying one invoice of the sales records: each changes
// the records the workspace's report answers from.
SAMPLE_BACKEND_ROUTES(recordActions)
{
    SampleBackend *b = &backend;

    b->server().onMethod("POST", QStringLiteral("invoice.cancel_invoice"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        const QString name = req.queryValue(QStringLiteral("name"));
        Found f = findSale(sampleSalesRecords(*b), name);
        if (!f.sale)
            return notFound(name);
        // The shop puts the goods back and drops the sale from the reports and the customer's account.
        const QString refusal = SampleShop::cancelSale(*b, name);
        if (!refusal.isEmpty())
            return SampleBackend::refused(QStringLiteral("ValidationError"), refusal);
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        m.insert(QStringLiteral("message"), QStringLiteral("Invoice %1 cancelled").arg(name));
        return FakeResponse::message(m);
    });

    b->server().onMethod("POST", QStringLiteral("payment_entry.create_payment"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        const QJsonObject body = req.json();
        const QString name = Json::text(body.value(QLatin1String("sales_invoice")));
        const double amount = Json::number(body.value(QLatin1String("paid_amount")));
        SampleSalesRecordsState &state = sampleSalesRecords(*b);
        Found f = findSale(state, name);
        if (!f.sale)
            return notFound(name);
        if (f.sale->value(QLatin1String("docstatus")).toInt() == 2)
            return cancelledRefusal(name);
        const double outstanding = Json::number(f.sale->value(QLatin1String("outstanding_amount")));
        if (amount <= 0.0 || amount > outstanding)
            return SampleBackend::refused(QStringLiteral("ValidationError"),
                           QStringLiteral("Paid amount %1 is not within the outstanding %2").arg(amount).arg(outstanding));
        // Booked by the shop: the invoice's figures, the customer's account and the payments list.
        const QString paymentName = SampleShop::bookCustomerPayment(
            *b, Json::text(f.sale->value(QLatin1String("customer"))), amount,
            QDate::fromString(Json::text(f.sale->value(QLatin1String("posting_date"))).left(10), Qt::ISODate),
            Json::text(body.value(QLatin1String("mode_of_payment"))), Json::text(body.value(QLatin1String("remarks"))),
            f.user, name);
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        m.insert(QStringLiteral("payment_entry"), paymentName);
        return FakeResponse::message(m);
    });

    b->server().onMethod(
        "POST", QStringLiteral("stock.sales_invoice_return.make_sales_invoice_return"), [b](const FakeRequest &req) {
            if (!b->hasBasicAuth(req))
                return SampleBackend::unauthorised();
            const QJsonObject body = req.json();
            const QString name = Json::text(body.value(QLatin1String("sales_invoice_name")));
            SampleSalesRecordsState &state = sampleSalesRecords(*b);
            Found f = findSale(state, name);
            if (!f.sale)
                return notFound(name);
            if (f.sale->value(QLatin1String("docstatus")).toInt() == 2)
                return cancelledRefusal(name);
            QJsonArray items = f.sale->value(QLatin1String("items")).toArray();
            QJsonArray returned;
            double total = 0.0;
            int row = 0;
            for (const QJsonValue &v : body.value(QLatin1String("return_items")).toArray()) {
                ++row;
                const QJsonObject line = v.toObject();
                const QString code = Json::text(line.value(QLatin1String("item_code")));
                const double qty = Json::number(line.value(QLatin1String("qty")));
                const double rate = Json::number(line.value(QLatin1String("rate")));
                bool matched = false;
                for (qsizetype i = 0; i < items.size(); ++i) {
                    QJsonObject item = items.at(i).toObject();
                    if (Json::text(item.value(QLatin1String("item_code"))) != code)
                        continue;
                    const double left = Json::number(item.value(QLatin1String("qty")))
                                      - Json::number(item.value(QLatin1String("returned_qty")));
                    // What is left of the line, named by the item's code, as the server words it.
                    if (qty <= 0.0)
                        return SampleBackend::refused(QStringLiteral("ValidationError"),
                                       QStringLiteral("Row # %1: Quantity to return must be greater than zero for Item %2")
                                           .arg(row)
                                           .arg(code));
                    if (qty > left)
                        return SampleBackend::refused(QStringLiteral("StockOverReturnError"),
                                       QStringLiteral("Row # %1: Cannot return more than %2 for Item %3")
                                           .arg(row)
                                           .arg(left)
                                           .arg(code));
                    item.insert(QStringLiteral("returned_qty"), Json::number(item.value(QLatin1String("returned_qty"))) + qty);
                    items[i] = item;
                    QJsonObject back = item;
                    back.insert(QStringLiteral("qty"), -qty);
                    back.insert(QStringLiteral("rate"), rate);
                    back.insert(QStringLiteral("amount"), SampleShop::cents(-qty * rate));
                    back.insert(QStringLiteral("returned_qty"), 0);
                    returned.append(back);
                    total = SampleShop::cents(total + SampleShop::cents(qty * rate));
                    matched = true;
                    break;
                }
                if (!matched)
                    return SampleBackend::refused(QStringLiteral("ValidationError"), QStringLiteral("Item %1 is not on %2").arg(code, name));
            }
            if (returned.isEmpty())
                return SampleBackend::refused(QStringLiteral("ValidationError"), QStringLiteral("No items to return"));
            f.sale->insert(QStringLiteral("items"), items);
            bool everything = true;
            for (const QJsonValue &v : items) {
                const QJsonObject item = v.toObject();
                if (Json::number(item.value(QLatin1String("qty"))) > Json::number(item.value(QLatin1String("returned_qty"))))
                    everything = false;
            }
            f.sale->insert(QStringLiteral("status"), everything ? QStringLiteral("Returned") : QStringLiteral("Partially Returned"));

            QList<QJsonObject> &sales = state.users[f.user].sales;
            QJsonObject ret = *f.sale; // f.sale is not used after the list grows
            const QString returnName = name + QStringLiteral("-RET-%1").arg(sales.size());
            const QString posted = Json::text(body.value(QLatin1String("posting_date")));
            // The credit note first settles what the invoice still owes; the rest goes back in cash.
            const double refund = SampleShop::bookReturn(*b, Json::text(ret.value(QLatin1String("customer"))), name,
                                                         returnName, total, QDate::fromString(posted.left(10), Qt::ISODate),
                                                         returned);
            ret.insert(QStringLiteral("name"), returnName);
            ret.insert(QStringLiteral("is_return"), 1);
            ret.insert(QStringLiteral("return_against"), name);
            // The credit note's own figures, not the sale's: what comes back,
            // and the money paid back (negative), at most what it is worth.
            for (const char *key : {"total", "net_total", "grand_total", "rounded_total"})
                ret.insert(QLatin1String(key), -total);
            ret.insert(QStringLiteral("discount_amount"), 0);
            ret.insert(QStringLiteral("paid_amount"), -refund);
            ret.insert(QStringLiteral("outstanding_amount"), 0);
            QJsonArray paidBack;
            if (refund > 0.0)
                paidBack.append(QJsonObject{{QStringLiteral("mode_of_payment"), QStringLiteral("Cash")},
                                            {QStringLiteral("amount"), -refund}});
            ret.insert(QStringLiteral("payments"), paidBack);
            ret.insert(QStringLiteral("payment_entries"), QJsonArray());
            // Its VAT is the returned lines' share, given back; it has no fiscal document of the sale's.
            QJsonArray positive;
            for (const QJsonValue &v : std::as_const(returned)) {
                QJsonObject line = v.toObject();
                line.insert(QStringLiteral("qty"), -Json::number(line.value(QLatin1String("qty"))));
                positive.append(line);
            }
            double tax = 0.0;
            for (const QJsonValue &row : SampleShop::taxDetailsOf(
                     QJsonObject{{QStringLiteral("items"), positive}, {QStringLiteral("grand_total"), total}}))
                tax += Json::number(row.toObject().value(QLatin1String("taxAmount")));
            tax = std::round(tax * 100.0) / 100.0;
            ret.insert(QStringLiteral("total_taxes_and_charges"), -tax);
            QJsonArray taxes = ret.value(QLatin1String("taxes")).toArray();
            for (qsizetype i = 0; i < taxes.size(); ++i) {
                QJsonObject t = taxes.at(i).toObject();
                t.insert(QStringLiteral("tax_amount"), -tax);
                taxes[i] = t;
            }
            ret.insert(QStringLiteral("taxes"), taxes);
            for (const char *key : {"fiscal_document_number", "antifake_code", "qr_code"})
                ret.insert(QLatin1String(key), QJsonValue(QJsonValue::Null));
            ret.remove(QStringLiteral("main_content"));
            ret.insert(QStringLiteral("status"), QStringLiteral("Return"));
            ret.insert(QStringLiteral("items"), returned);
            ret.insert(QStringLiteral("posting_date"), posted);
            ret.insert(QStringLiteral("creation"), posted + QStringLiteral(" 12:00:00.000000"));
            sales.append(ret);
            QJsonObject m;
            m.insert(QStringLiteral("status"), QStringLiteral("success"));
            m.insert(QStringLiteral("return_invoice"), returnName);
            return FakeResponse::message(m);
        });
}
