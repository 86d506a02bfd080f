#include "SampleBackend.h"
#include "SamplePurchasing.h"

#include <QDate>

namespace {

QJsonObject unit(const char *uom, double factor)
{
    QJsonObject u;
    u.insert(QStringLiteral("uom"), QString::fromLatin1(uom));
    u.insert(QStringLiteral("conversion_factor"), factor);
    return u;
}

QJsonObject item(const char *name, double rate, const QJsonArray &units)
{
    QJsonObject i;
    i.insert(QStringLiteral("item_name"), QString::fromLatin1(name));
    i.insert(QStringLiteral("valuation_rate"), rate);
    i.insert(QStringLiteral("uom_conversion_details"), units);
    return i;
}

void seed(SamplePurchasing &s, const QDate &day)
{
    s.seeded = true;
    s.suppliers = {QStringLiteral("Kampala Wholesalers"), QStringLiteral("Nile Breweries"), QStringLiteral("Mukwano Industries")};
    s.items.insert(QStringLiteral("SUGAR-1KG"), item("Sugar 1kg", 4200, QJsonArray{unit("pcs", 1), unit("bale", 20)}));
    s.items.insert(QStringLiteral("SODA-500"), item("Soda 500ml", 1100, QJsonArray{unit("crate", 24), unit("bottle", 1)}));
    s.items.insert(QStringLiteral("SOAP-BAR"), item("Bar Soap", 2500, QJsonArray{}));
    const QDate first(day.year(), day.month(), 1);
    const QString d1 = first.toString(QStringLiteral("yyyy-MM-dd"));
    const QString d2 = day.toString(QStringLiteral("yyyy-MM-dd"));
    s.invoices.append(SamplePurchasing::invoice(s.suppliers[0], QStringLiteral("ACC-PINV-2026-00009"), d1, 840000, 840000, QStringLiteral("Paid")));
    s.invoices.append(SamplePurchasing::invoice(s.suppliers[0], QStringLiteral("ACC-PINV-2026-00010"), d2, 420000, 100000, QStringLiteral("Partly Paid")));
    s.invoices.append(SamplePurchasing::invoice(s.suppliers[1], QStringLiteral("ACC-PINV-2026-00011"), d2, 264000, 0, QStringLiteral("Unpaid")));
    QJsonObject b1;
    b1.insert(QStringLiteral("supplier_name"), s.suppliers[0]);
    b1.insert(QStringLiteral("balance"), 320000);
    QJsonObject b2;
    b2.insert(QStringLiteral("supplier_name"), s.suppliers[1]);
    b2.insert(QStringLiteral("balance"), 264000);
    QJsonObject b3;
    b3.insert(QStringLiteral("supplier_name"), s.suppliers[2]);
    b3.insert(QStringLiteral("balance"), -50000);
    s.balances = QJsonArray{b1, b2, b3};
}

} // namespace

QJsonObject SamplePurchasing::invoice(const QString &supplier, const QString &name, const QString &postingDate,
                                      double grandTotal, double paidAmount, const QString &status)
{
    QJsonObject line;
    line.insert(QStringLiteral("item_code"), QStringLiteral("SUGAR-1KG"));
    line.insert(QStringLiteral("item_name"), QStringLiteral("Sugar 1kg"));
    line.insert(QStringLiteral("qty"), grandTotal / 4200);
    line.insert(QStringLiteral("uom"), QStringLiteral("pcs"));
    line.insert(QStringLiteral("rate"), 4200);
    line.insert(QStringLiteral("amount"), grandTotal);
    QJsonObject inv;
    inv.insert(QStringLiteral("supplier"), supplier);
    inv.insert(QStringLiteral("invoice_name"), name);
    inv.insert(QStringLiteral("posting_date"), postingDate);
    inv.insert(QStringLiteral("due_date"), postingDate);
    inv.insert(QStringLiteral("grand_total"), grandTotal);
    inv.insert(QStringLiteral("paid_amount"), paidAmount);
    inv.insert(QStringLiteral("status"), status);
    inv.insert(QStringLiteral("items"), QJsonArray{line});
    return inv;
}

SamplePurchasing &SamplePurchasing::of(SampleBackend &backend)
{
    auto &state = backend.state<SamplePurchasing>();
    if (!state.seeded) {
        QDate day = backend.options().extra.value(QStringLiteral("purchasing_date")).toDate();
        if (!day.isValid())
            day = QDate::currentDate();
        seed(state, day);
    }
    return state;
}

// Suppliers, purchasable items, purchase invoices by supplier and supplier balances.
SAMPLE_BACKEND_ROUTES(purchasing)
{
    SampleBackend *b = &backend;
    FakeServer &server = backend.server();
    server.onMethod("GET", QStringLiteral("stock.items_supplier.fetch_items_and_suppliers"), [b](const FakeRequest &req) {
        if (!b->hasTokenAuth(req))
            return SampleBackend::unauthorised();
        const SamplePurchasing &s = SamplePurchasing::of(*b);
        QJsonObject message;
        message.insert(QStringLiteral("suppliers"), QJsonArray::fromStringList(s.suppliers));
        message.insert(QStringLiteral("items"), s.items);
        return FakeResponse::message(message);
    });
    server.onMethod("GET", QStringLiteral("item_doc.purchase_invoice_repo.get_purchase_invoices_for_supplier"),
                    [b](const FakeRequest &req) {
                        if (!b->hasTokenAuth(req))
                            return SampleBackend::unauthorised();
                        const QDate from = QDate::fromString(req.queryValue(QStringLiteral("from_date")), Qt::ISODate);
                        const QDate to = QDate::fromString(req.queryValue(QStringLiteral("to_date")), Qt::ISODate);
                        if (!from.isValid() || !to.isValid())
                            return FakeResponse::json(QJsonObject{{QStringLiteral("exc_type"), QStringLiteral("ValidationError")}}, 417);
                        QJsonObject groups;
                        for (const QJsonValue &v : SamplePurchasing::of(*b).invoices) {
                            QJsonObject inv = v.toObject();
                            const QDate day = QDate::fromString(inv.value(QStringLiteral("posting_date")).toString(), Qt::ISODate);
                            if (day < from || day > to)
                                continue;
                            const QString supplier = inv.take(QStringLiteral("supplier")).toString();
                            QJsonObject group = groups.value(supplier).toObject();
                            QJsonArray list = group.value(QStringLiteral("invoices")).toArray();
                            list.append(inv);
                            group.insert(QStringLiteral("invoices"), list);
                            groups.insert(supplier, group);
                        }
                        return FakeResponse::message(groups);
                    });
    server.onMethod("GET", QStringLiteral("statement.customer_balance.get_party_outstandings_with_items_and_company"),
                    [b](const FakeRequest &req) {
                        if (!b->hasTokenAuth(req))
                            return SampleBackend::unauthorised();
                        QJsonObject message;
                        message.insert(QStringLiteral("suppliers"), SamplePurchasing::of(*b).balances);
                        return FakeResponse::message(message);
                    });
}
