/*
 * Keeps suppliers, items, purchase invoices and supplier balances in one SamplePurchasing object
 * and serves them over four routes. The handlers fetch it through of(), which seeds it on first
 * use; three routes read it and one records a purchase. Recording refuses bad input first, then
 * adds the invoice, raises the supplier's balance by the unpaid part, enters the payments in the
 * supplier statement and moves the goods into stock. An invoice and its supplier's balance have to
 * change together, which both createPurchaseInvoice and payInvoice do through addToBalance.
 */
#include "SampleBackend.h"
#include "SamplePurchasing.h"
#include "SampleShop.h"
#include "SampleSupplierStatement.h"

#include <QDate>
#include <algorithm>

namespace {

// The factor says how many stock units one of this unit holds: a bale of sugar is 20 pcs.
QJsonObject unit(const char *uom, double factor)
{
    QJsonObject u;
    u.insert(QStringLiteral("uom"), QString::fromLatin1(uom));
    u.insert(QStringLiteral("conversion_factor"), factor);
    return u;
}

// The item code is not part of the object; it is the key under which the item is stored. An empty
// list of units is allowed, and unitFactor() then answers 1.
QJsonObject item(const char *name, double rate, const QJsonArray &units)
{
    QJsonObject i;
    i.insert(QStringLiteral("item_name"), QString::fromLatin1(name));
    i.insert(QStringLiteral("valuation_rate"), rate);
    i.insert(QStringLiteral("uom_conversion_details"), units);
    return i;
}

// The invoices and balances set here agree: the first supplier has 420000 less 100000 unpaid,
// which is the 320000 in its balance, and the second owes its whole 264000. Change one and the
// other has to follow.
void seed(SamplePurchasing &s, const QDate &day)
{
    s.seeded = true;
    s.suppliers = {QStringLiteral("Kampala Wholesalers"), QStringLiteral("Nile Breweries"), QStringLiteral("Mukwano Industries")};
    s.items.insert(QStringLiteral("SUGAR-1KG"), item("Sugar 1kg", 4200, QJsonArray{unit("pcs", 1), unit("bale", 20)}));
    s.items.insert(QStringLiteral("SODA-500"), item("Soda 500ml", 1100, QJsonArray{unit("crate", 24), unit("bottle", 1)}));
    s.items.insert(QStringLiteral("SOAP-BAR"), item("Bar Soap", 2500, QJsonArray{}));
    // One invoice falls on the first of the month and two on the sample day, so a range can
    // separate them unless the sample day is itself the first.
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
    // A negative balance with no invoice behind it, so clients also meet a supplier who is not
    // owed anything.
    b3.insert(QStringLiteral("balance"), -50000);
    s.balances = QJsonArray{b1, b2, b3};
}

} // namespace

// Builds an invoice row with a single sugar line that accounts for the whole total. A caller with
// real lines replaces the items afterwards, as createPurchaseInvoice does. The status is taken as
// given and not checked against the amounts.
QJsonObject SamplePurchasing::invoice(const QString &supplier, const QString &name, const QString &postingDate,
                                      double grandTotal, double paidAmount, const QString &status)
{
    QJsonObject line;
    line.insert(QStringLiteral("item_code"), QStringLiteral("SUGAR-1KG"));
    line.insert(QStringLiteral("item_name"), QStringLiteral("Sugar 1kg"));
    // Worked back from the total so that quantity times rate gives the amount: 840000 / 4200 is
    // 200 pcs.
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

// A positive delta means more is owed to the supplier, a negative one less. A supplier without a
// balance yet gets a new row that starts from the delta.
void SamplePurchasing::addToBalance(const QString &supplier, double delta)
{
    for (int i = 0; i < balances.size(); ++i) {
        QJsonObject b = balances.at(i).toObject();
        if (b.value(QStringLiteral("supplier_name")).toString() == supplier) {
            // Rounded after each change, so that small binary fractions do not pile up over many
            // bookings.
            b.insert(QStringLiteral("balance"), SampleShop::cents(b.value(QStringLiteral("balance")).toDouble() + delta));
            // The object read above is a copy, so it has to be written back into the array.
            balances.replace(i, b);
            return;
        }
    }
    balances.append(QJsonObject{{QStringLiteral("supplier_name"), supplier}, {QStringLiteral("balance"), SampleShop::cents(delta)}});
}

// Nothing paid is tested first, so an invoice with a total of 0 and no payment is Unpaid. With a
// total of 420000, paying 100000 gives Partly Paid and 420000 gives Paid.
QString SamplePurchasing::statusFor(double grandTotal, double paidAmount)
{
    if (paidAmount <= 0)
        return QStringLiteral("Unpaid");
    return paidAmount >= grandTotal ? QStringLiteral("Paid") : QStringLiteral("Partly Paid");
}

// Adds a payment to an invoice and returns false, with nothing changed, when the name is unknown.
// Paying 320000 on the seeded ACC-PINV-2026-00010 brings it from 100000 to 420000, makes it Paid
// and takes the supplier's balance from 320000 to 0.
bool SamplePurchasing::payInvoice(const QString &invoiceName, double amount)
{
    for (int i = 0; i < invoices.size(); ++i) {
        QJsonObject inv = invoices.at(i).toObject();
        if (inv.value(QStringLiteral("invoice_name")).toString() != invoiceName)
            continue;
        const double paid = SampleShop::cents(inv.value(QStringLiteral("paid_amount")).toDouble() + amount);
        const double total = inv.value(QStringLiteral("grand_total")).toDouble();
        inv.insert(QStringLiteral("paid_amount"), paid);
        inv.insert(QStringLiteral("status"), statusFor(total, paid));
        invoices.replace(i, inv);
        // The balance falls by the amount the invoice gained; without this the two would drift
        // apart.
        addToBalance(inv.value(QStringLiteral("supplier")).toString(), -amount);
        return true;
    }
    return false;
}

// Finds how many stock units one uom of the item holds, ignoring case, so Bale and bale both give
// 20 for sugar. An unknown item or unit gives 1, and a factor of 0 or below is passed over, so
// callers can divide by the result.
double SamplePurchasing::unitFactor(const QString &itemCode, const QString &uom) const
{
    for (const QJsonValue &v : items.value(itemCode).toObject().value(QStringLiteral("uom_conversion_details")).toArray()) {
        const QJsonObject u = v.toObject();
        if (u.value(QStringLiteral("uom")).toString().compare(uom, Qt::CaseInsensitive) == 0
            && u.value(QStringLiteral("conversion_factor")).toDouble() > 0)
            return u.value(QStringLiteral("conversion_factor")).toDouble();
    }
    return 1.0;
}

// Goes by the highest number in use instead of the count of invoices, so gaps in the numbering
// cannot lead to a name being given twice. The number runs on across years.
QString SamplePurchasing::nextInvoiceName(int year) const
{
    int highest = 0;
    for (const QJsonValue &v : invoices) {
        const QString name = v.toObject().value(QStringLiteral("invoice_name")).toString();
        // The part after the last dash is the number: ACC-PINV-2026-00011 gives 11, so the next is
        // 00012. A name that does not end in a number counts as 0.
        highest = std::max(highest, name.section(QLatin1Char('-'), -1).toInt());
    }
    return QStringLiteral("ACC-PINV-%1-%2").arg(year).arg(highest + 1, 5, 10, QLatin1Char('0'));
}

SamplePurchasing &SamplePurchasing::of(SampleBackend &backend)
{
    auto &state = backend.state<SamplePurchasing>();
    if (!state.seeded) {
        // An absent option gives an invalid date, and the clock's day is used instead. The option
        // counts at the first call, since the seeding happens once.
        QDate day = backend.options().extra.value(QStringLiteral("purchasing_date")).toDate();
        if (!day.isValid())
            day = QDate::currentDate();
        seed(state, day);
    }
    return state;
}

namespace {

// A recorded purchase: one invoice in the shared state, its unpaid part added
// to the supplier's balance. Refusals take the server's shapes: an unknown
// supplier is a validation error (417), a bad line a 200 whose message says so.
FakeResponse createPurchaseInvoice(SampleBackend &backend, SamplePurchasing &s, const FakeRequest &req)
{
    const QJsonObject body = req.json();
    const QString supplier = body.value(QStringLiteral("supplier")).toString();
    if (!s.suppliers.contains(supplier))
        return FakeResponse::json(QJsonObject{{QStringLiteral("exc_type"), QStringLiteral("ValidationError")},
                                              {QStringLiteral("exception"), QStringLiteral("Supplier %1 not found").arg(supplier)}},
                                  417);
    // A value that is not a JSON array reads as an empty one and is refused as having no items.
    const QJsonArray lines = body.value(QStringLiteral("items_json")).toArray();
    if (lines.isEmpty())
        return FakeResponse::message(QStringLiteral("Invalid request: no items"));
    QJsonArray items;
    double total = 0;
    for (const QJsonValue &v : lines) {
        const QJsonObject l = v.toObject();
        const QString code = l.value(QStringLiteral("item_code")).toString();
        const double qty = l.value(QStringLiteral("qty")).toDouble();
        const double rate = l.value(QStringLiteral("rate")).toDouble();
        // One bad line refuses the whole purchase. Nothing has been stored at this point, so the
        // lines before it leave no trace.
        if (!s.items.contains(code) || qty <= 0 || rate <= 0)
            return FakeResponse::message(QStringLiteral("Invalid item line: %1").arg(code));
        QJsonObject line;
        line.insert(QStringLiteral("item_code"), code);
        // The name comes from the item list, not from the request.
        line.insert(QStringLiteral("item_name"), s.items.value(code).toObject().value(QStringLiteral("item_name")));
        line.insert(QStringLiteral("qty"), qty);
        line.insert(QStringLiteral("uom"), l.value(QStringLiteral("uom")));
        line.insert(QStringLiteral("rate"), rate);
        // Each line's amount and the total at the currency's precision, as
        // the server books them: the supplier owes what the invoice says.
        line.insert(QStringLiteral("amount"), SampleShop::cents(qty * rate));
        items.append(line);
        total = SampleShop::cents(total + SampleShop::cents(qty * rate));
    }
    // The payments are added up here just for the check and the invoice's paid amount; they are
    // entered one by one further down.
    double paid = 0;
    for (const QJsonValue &v : body.value(QStringLiteral("payments")).toArray())
        paid = SampleShop::cents(paid + v.toObject().value(QStringLiteral("amount")).toDouble());
    // Paying exactly the total is accepted. Both sums are rounded to the currency's precision, so
    // the comparison does not trip over binary fractions.
    if (paid > total)
        return FakeResponse::json(QJsonObject{{QStringLiteral("message"), QJsonObject{{QStringLiteral("success"), false},
                                                                                      {QStringLiteral("error"), QStringLiteral("Paid amount exceeds the total")}}}});
    const QString postingDate = body.value(QStringLiteral("posting_date")).toString();
    const QDate day = QDate::fromString(postingDate, Qt::ISODate);
    // The last check that can refuse the purchase. Past this line the books are changed, so a new
    // check belongs above it.
    if (!day.isValid())
        return FakeResponse::json(QJsonObject{{QStringLiteral("exc_type"), QStringLiteral("ValidationError")}}, 417);
    // The statement's books are opened before this invoice joins them: what
    // they hold from before is seeded once, without it.
    SampleSupplierStatement &statement = SampleSupplierStatement::of(backend);
    // The year in the name is that of the posting date, not of the clock.
    const QString name = s.nextInvoiceName(day.year());
    QJsonObject inv = SamplePurchasing::invoice(supplier, name, postingDate, total, paid, SamplePurchasing::statusFor(total, paid));
    // Replaces the sugar line that invoice() fills in with the lines of this purchase.
    inv.insert(QStringLiteral("items"), items);
    inv.insert(QStringLiteral("owner"), SampleBackend::userOf(req));
    s.invoices.append(inv);
    // What was paid at once never enters the balance: a total of 84000 with 50000 paid adds 34000.
    s.addToBalance(supplier, total - paid);
    // What is paid with the purchase is a payment entry of its own day, as
    // the server books it: the statement, its payments and its ledger all
    // show it, once.
    for (const QJsonValue &v : body.value(QStringLiteral("payments")).toArray()) {
        const QJsonObject payment = v.toObject();
        const double amount = SampleShop::cents(payment.value(QStringLiteral("amount")).toDouble());
        // An amount that rounds to zero makes no entry and uses up no payment number.
        if (amount <= 0)
            continue;
        QJsonObject p;
        p.insert(QStringLiteral("supplier"), supplier);
        p.insert(QStringLiteral("payment_entry_name"),
                 QStringLiteral("ACC-PAY-2026-%1").arg(statement.nextNumber++, 5, 10, QChar(u'0')));
        p.insert(QStringLiteral("posting_date"), postingDate);
        p.insert(QStringLiteral("paid_amount"), amount);
        // A payment that names no mode is entered as Cash.
        const QString mode = payment.value(QStringLiteral("mode_of_payment")).toString();
        p.insert(QStringLiteral("mode_of_payment"), mode.isEmpty() ? QStringLiteral("Cash") : mode);
        p.insert(QStringLiteral("particulars"), QStringLiteral("Paid with ") + name);
        p.insert(QStringLiteral("against"), name);
        statement.payments.append(p);
        // Kept by invoice name, so several payments made with one purchase add up.
        statement.paidByEntries[name] += amount;
    }
    // The goods arrive in the till's warehouse, in stock units: 2 Dozen are 24.
    QList<SampleShop::StockMove> moves;
    // as_const gives the loop a const view of the array, so iterating does not detach it.
    for (const QJsonValue &v : std::as_const(items)) {
        const QJsonObject line = v.toObject();
        const QString code = line.value(QStringLiteral("item_code")).toString();
        const QString uom = line.value(QStringLiteral("uom")).toString();
        // The factor from the purchasing item list is handed on to the shop's own lookup; it is 1
        // when that list does not know the unit.
        const double factor = SampleShop::unitFactor(backend, code, uom, s.unitFactor(code, uom));
        // The quantity is multiplied and the rate divided by the same factor, which keeps the
        // value: 2 bales at 84000 become 40 pcs at 4200, both worth 168000.
        moves.append({code, QLatin1String(SampleShop::kTillWarehouse), line.value(QStringLiteral("qty")).toDouble() * factor,
                      line.value(QStringLiteral("rate")).toDouble() / factor});
    }
    SampleShop::moveStock(backend, moves, QStringLiteral("Purchase Invoice"), name, day);
    QJsonObject message;
    message.insert(QStringLiteral("status"), QStringLiteral("success"));
    message.insert(QStringLiteral("purchase_invoice"), name);
    return FakeResponse::message(message);
}

} // namespace

// Suppliers, purchasable items, purchase invoices by supplier, supplier
// balances, and recording a purchase invoice.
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
                        // Both dates are required here, so a missing one is an error and not an
                        // open end.
                        if (!from.isValid() || !to.isValid())
                            return FakeResponse::json(QJsonObject{{QStringLiteral("exc_type"), QStringLiteral("ValidationError")}}, 417);
                        // Becomes an object with the supplier as key and an object holding its
                        // invoices as value. Suppliers without an invoice in the range do not
                        // appear, and no match at all gives an empty object.
                        QJsonObject groups;
                        for (const QJsonValue &v : SamplePurchasing::of(*b).invoices) {
                            QJsonObject inv = v.toObject();
                            const QDate day = QDate::fromString(inv.value(QStringLiteral("posting_date")).toString(), Qt::ISODate);
                            if (day < from || day > to)
                                continue;
                            // take() reads the supplier and drops it from the row, since the
                            // group's key already says it. inv is a copy, so the stored invoice
                            // keeps its supplier.
                            const QString supplier = inv.take(QStringLiteral("supplier")).toString();
                            // Nested JSON values come out as copies, so the group and its list are
                            // taken out, extended and put back. For a supplier not seen yet both
                            // start empty.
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
                        // The balances are sent as they are kept, without being worked out from
                        // the invoices.
                        message.insert(QStringLiteral("suppliers"), SamplePurchasing::of(*b).balances);
                        return FakeResponse::message(message);
                    });
    server.onMethod("POST", QStringLiteral("stock.purchase_order.create_purchase_invoices_updated"), [b](const FakeRequest &req) {
        if (!b->hasTokenAuth(req))
            return SampleBackend::unauthorised();
        // of() seeds the books before the purchase is read, so the first one recorded after the
        // seeded invoices is number 00012.
        return createPurchaseInvoice(*b, SamplePurchasing::of(*b), req);
    });
}
