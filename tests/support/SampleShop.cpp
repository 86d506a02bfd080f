#include "SampleShop.h"

#include "SampleCatalogue.h"
#include "SampleCustomers.h"
#include "SampleSalesRecords.h"
#include "SampleStockLedger.h"

#include <QHash>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace {

struct ShopState
{
    QHash<QString, double> change;   // item + warehouse -> moved since the seed
    QHash<QString, double> held;     // item + warehouse -> after the last move booked here
    int nextLedgerRow = 1;
};

QString stockKey(const QString &itemCode, const QString &warehouse)
{
    return itemCode + u'\n' + warehouse;
}

double num(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toDouble();
    return v.toDouble();
}

double cents(double v)
{
    return std::round(v * 100.0) / 100.0;
}

QString statusOf(double grandTotal, double paid, double outstanding)
{
    if (outstanding <= 0.005)
        return QStringLiteral("Paid");
    if (paid > 0.0 || outstanding < grandTotal - 0.005)
        return QStringLiteral("Partly Paid");
    return QStringLiteral("Unpaid");
}

// How many stock units one unit of `uom` is for the item (1 when unknown).
double conversionFactor(SampleBackend &backend, const QString &itemCode, const QString &uom)
{
    const QJsonObject item = SampleCatalogue::servedItem(backend, itemCode);
    for (const QJsonValue &v : item.value(QLatin1String("uom_details")).toArray()) {
        const QJsonObject u = v.toObject();
        if (u.value(QLatin1String("uom")).toString() == uom)
            return std::max(num(u.value(QLatin1String("conversion_factor"))), 1.0);
    }
    return 1.0;
}

bool isStockItem(SampleBackend &backend, const QString &itemCode)
{
    const QJsonObject item = SampleCatalogue::servedItem(backend, itemCode);
    return item.isEmpty() || item.value(QLatin1String("is_stock_item")).toInt() == 1;
}

QJsonObject *findSale(SampleBackend &backend, const QString &name, QString *owner = nullptr)
{
    SampleSalesRecordsState &records = sampleSalesRecords(backend);
    for (auto it = records.users.begin(); it != records.users.end(); ++it)
        for (QJsonObject &s : it.value().sales)
            if (s.value(QLatin1String("name")).toString() == name) {
                if (owner)
                    *owner = it.key();
                return &s;
            }
    return nullptr;
}

SampleSalesRecordsState::UserEntry &entryOf(SampleBackend &backend, const QString &user)
{
    SampleSalesRecordsState::UserEntry &entry = sampleSalesRecords(backend).users[user];
    if (entry.fullName.isEmpty()) {
        const SampleBackend::Account *account = SampleBackend::accountNamed(user);
        entry.fullName = account ? QString::fromLatin1(account->fullName) : user.section(u'@', 0, 0);
    }
    return entry;
}

void settleCustomerInvoice(SampleCustomer &c, const QString &name, double amount)
{
    for (SampleCustomer::Invoice &inv : c.invoices)
        if (inv.name == name) {
            inv.settled += amount;
            inv.status = statusOf(inv.grandTotal, inv.paidAtSale + inv.settled, inv.outstanding());
        }
}

} // namespace

namespace SampleShop {

double stockChange(SampleBackend &backend, const QString &itemCode, const QString &warehouse)
{
    return backend.state<ShopState>().change.value(stockKey(itemCode, warehouse), 0.0);
}

void moveStock(SampleBackend &backend, const QString &itemCode, const QString &warehouse, double qty,
               const QString &voucherType, const QString &voucherNo, const QDate &date, double rate)
{
    if (qty == 0.0)
        return;
    ShopState &state = backend.state<ShopState>();
    SampleStockLedger &ledger = SampleStockLedger::of(backend);
    const QString key = stockKey(itemCode, warehouse);
    double before = 0.0;
    if (state.held.contains(key)) {
        before = state.held.value(key);
    } else {
        // The newest seeded row of the item in that warehouse, else the catalogue's stock of the till.
        QString newest;
        bool found = false;
        for (const QJsonValue &v : std::as_const(ledger.movements)) {
            const QJsonObject row = v.toObject();
            if (row.value(QLatin1String("item_code")).toString() != itemCode
                || row.value(QLatin1String("warehouse")).toString() != warehouse)
                continue;
            const QString when = row.value(QLatin1String("posting_date")).toString() + u' '
                + row.value(QLatin1String("posting_time")).toString();
            if (!found || when > newest) {
                newest = when;
                before = num(row.value(QLatin1String("qty_after_transaction")));
                found = true;
            }
        }
        if (!found && warehouse == QLatin1String(kTillWarehouse))
            before = num(SampleCatalogue::servedItem(backend, itemCode).value(QLatin1String("stock")));
    }
    const double after = before + qty;
    state.held.insert(key, after);
    state.change[key] += qty;

    QJsonObject row = SampleStockLedger::movement(itemCode, warehouse, qty, after, cents(qty * rate), voucherType,
                                                  voucherNo, date, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    row.insert(QStringLiteral("name"), QStringLiteral("SLE-SHOP-%1").arg(state.nextLedgerRow++, 6, 10, QLatin1Char('0')));
    ledger.movements.prepend(row);
}

bool settleSale(SampleBackend &backend, const QString &name, double settled)
{
    QJsonObject *sale = findSale(backend, name);
    if (!sale)
        return false;
    const double total = num(sale->value(QLatin1String("grand_total")));
    const double paid = num(sale->value(QLatin1String("paid_amount")));
    const double outstanding = std::max(cents(num(sale->value(QLatin1String("outstanding_amount"))) - settled), 0.0);
    sale->insert(QStringLiteral("outstanding_amount"), outstanding);
    const QString status = sale->value(QLatin1String("status")).toString();
    if (!status.contains(QLatin1String("Return")) && status != QLatin1String("Cancelled"))
        sale->insert(QStringLiteral("status"), statusOf(total, paid, outstanding));
    return true;
}

QJsonObject bookSale(SampleBackend &backend, const QString &name, const QString &owner, const QJsonObject &body,
                     const Fiscal &fiscal, const QDateTime &created)
{
    const QString dateText = body.value(QLatin1String("date")).toString();
    QDate postingDate = QDate::fromString(dateText.left(10), Qt::ISODate);
    if (!postingDate.isValid())
        postingDate = QDate::fromString(body.value(QLatin1String("posting_date")).toString().left(10), Qt::ISODate);
    if (!postingDate.isValid())
        postingDate = created.date();
    QString postingTime = dateText.mid(11, 8);
    if (QTime::fromString(postingTime, QStringLiteral("HH:mm:ss")).isValid() == false)
        postingTime = created.time().toString(QStringLiteral("HH:mm:ss"));
    const QString customer = body.value(QLatin1String("customer_name")).toString();

    QJsonArray items;
    double total = 0.0;
    for (const QJsonValue &v : body.value(QLatin1String("items")).toArray()) {
        const QJsonObject in = v.toObject();
        const QString code = in.value(QLatin1String("item_code")).toString();
        const double qty = num(in.value(QLatin1String("qty")));
        const double rate = num(in.value(QLatin1String("rate")));
        const QString uom = in.value(QLatin1String("uom")).toString();
        const QJsonObject catalogued = SampleCatalogue::servedItem(backend, code);
        QJsonObject line;
        line.insert(QStringLiteral("item_code"), code);
        QString itemName = in.value(QLatin1String("item_name")).toString();
        if (itemName.isEmpty())
            itemName = catalogued.value(QLatin1String("item_name")).toString(code);
        line.insert(QStringLiteral("item_name"), itemName);
        line.insert(QStringLiteral("qty"), qty);
        line.insert(QStringLiteral("returned_qty"), 0);
        line.insert(QStringLiteral("rate"), rate);
        line.insert(QStringLiteral("amount"), cents(qty * rate));
        line.insert(QStringLiteral("discount_amount"), num(in.value(QLatin1String("discount_amount"))));
        line.insert(QStringLiteral("uom"), uom);
        line.insert(QStringLiteral("stock_uom"), catalogued.value(QLatin1String("stock_uom")).toString(uom));
        line.insert(QStringLiteral("conversion_factor"), conversionFactor(backend, code, uom));
        line.insert(QStringLiteral("warehouse"), QLatin1String(kTillWarehouse));
        items.append(line);
        total += qty * rate;
    }
    total = cents(total);
    const double discount = num(body.value(QLatin1String("discount_amount")));
    const double grandTotal = std::max(cents(total - discount), 0.0);
    const double paid = std::clamp(num(body.value(QLatin1String("paid_amount"))), 0.0, grandTotal);
    const double outstanding = cents(grandTotal - paid);

    QJsonArray payments;
    QStringList modes;
    for (const QJsonValue &v : body.value(QLatin1String("payments")).toArray()) {
        const QJsonObject in = v.toObject();
        QJsonObject p;
        p.insert(QStringLiteral("mode_of_payment"), in.value(QLatin1String("mode_of_payment")).toString());
        p.insert(QStringLiteral("amount"), num(in.value(QLatin1String("amount"))));
        if (in.contains(QLatin1String("reference_no")))
            p.insert(QStringLiteral("reference_no"), in.value(QLatin1String("reference_no")).toString());
        payments.append(p);
        modes << p.value(QLatin1String("mode_of_payment")).toString();
    }

    QJsonObject sale;
    sale.insert(QStringLiteral("name"), name);
    sale.insert(QStringLiteral("customer"), customer);
    sale.insert(QStringLiteral("customer_name"), customer);
    sale.insert(QStringLiteral("owner"), owner);
    sale.insert(QStringLiteral("custom_user"), QJsonValue(QJsonValue::Null));
    sale.insert(QStringLiteral("cost_center"), QLatin1String(kCostCenter));
    sale.insert(QStringLiteral("posting_date"), postingDate.toString(Qt::ISODate));
    sale.insert(QStringLiteral("posting_time"), postingTime);
    sale.insert(QStringLiteral("creation"), created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz000")));
    sale.insert(QStringLiteral("total"), total);
    sale.insert(QStringLiteral("discount_amount"), discount);
    sale.insert(QStringLiteral("net_total"), grandTotal);
    sale.insert(QStringLiteral("grand_total"), grandTotal);
    sale.insert(QStringLiteral("rounded_total"), grandTotal);
    sale.insert(QStringLiteral("paid_amount"), paid);
    sale.insert(QStringLiteral("outstanding_amount"), outstanding);
    sale.insert(QStringLiteral("is_pos"), num(body.value(QLatin1String("is_pos"))) == 1.0 ? 1 : 0);
    sale.insert(QStringLiteral("is_return"), 0);
    sale.insert(QStringLiteral("docstatus"), 1);
    sale.insert(QStringLiteral("status"), statusOf(grandTotal, paid, outstanding));
    sale.insert(QStringLiteral("remarks"), body.value(QLatin1String("remarks")).toString());
    sale.insert(QStringLiteral("items"), items);
    sale.insert(QStringLiteral("payments"), payments);
    sale.insert(QStringLiteral("payment_entries"), QJsonArray());
    sale.insert(QStringLiteral("fiscal_document_number"), fiscal.documentNumber);
    sale.insert(QStringLiteral("antifake_code"), fiscal.antifakeCode);
    sale.insert(QStringLiteral("qr_code"), fiscal.qrCode);
    entryOf(backend, owner).sales.append(sale);

    if (SampleCustomer *c = sampleCustomers(backend).find(customer)) {
        SampleCustomer::Invoice inv;
        inv.name = name;
        inv.postingDate = postingDate;
        inv.postingTime = postingTime;
        inv.grandTotal = grandTotal;
        inv.paidAtSale = paid;
        inv.modeAtSale = modes.join(QStringLiteral(", "));
        inv.remarks = sale.value(QLatin1String("remarks")).toString();
        inv.costCenter = QLatin1String(kCostCenter);
        inv.status = sale.value(QLatin1String("status")).toString();
        c->invoices.append(inv);
    }

    for (const QJsonValue &v : std::as_const(items)) {
        const QJsonObject line = v.toObject();
        const QString code = line.value(QLatin1String("item_code")).toString();
        if (!isStockItem(backend, code))
            continue;
        const double factor = num(line.value(QLatin1String("conversion_factor")));
        moveStock(backend, code, QLatin1String(kTillWarehouse), -num(line.value(QLatin1String("qty"))) * factor,
                  QStringLiteral("Sales Invoice"), name, postingDate, num(line.value(QLatin1String("rate"))) / factor);
    }
    return sale;
}

QString bookCustomerPayment(SampleBackend &backend, const QString &customer, double amount, const QDate &date,
                            const QString &mode, const QString &remarks, const QString &owner, const QString &invoice)
{
    SampleCustomersState &customers = sampleCustomers(backend);
    SampleCustomer *c = customers.find(customer);
    QString name;
    if (c)
        name = customers.addPayment(customer, amount, date, mode, remarks);
    else if (!invoice.isEmpty())
        name = QStringLiteral("ACC-PAY-%1-%2").arg(date.year()).arg(customers.nextPayment++, 5, 10, QLatin1Char('0'));
    else
        return {};

    // Settle: the named invoice first, then the customer's oldest.
    QJsonArray references;
    double left = amount;
    auto settle = [&](const QString &invoiceName, double owed) {
        const double take = std::min(left, owed);
        if (take <= 0.0)
            return;
        left = cents(left - take);
        settleSale(backend, invoiceName, take);
        if (c)
            settleCustomerInvoice(*c, invoiceName, take);
        QJsonObject ref;
        ref.insert(QStringLiteral("reference_doctype"), QStringLiteral("Sales Invoice"));
        ref.insert(QStringLiteral("reference_name"), invoiceName);
        ref.insert(QStringLiteral("allocated_amount"), take);
        ref.insert(QStringLiteral("outstanding_amount"), cents(owed - take));
        references.append(ref);
    };
    if (!invoice.isEmpty()) {
        const QJsonObject *sale = findSale(backend, invoice);
        settle(invoice, sale ? num(sale->value(QLatin1String("outstanding_amount"))) : 0.0);
    }
    if (c) {
        QList<SampleCustomer::Invoice> oldest = c->invoices;
        std::stable_sort(oldest.begin(), oldest.end(), [](const auto &a, const auto &b) { return a.postingDate < b.postingDate; });
        for (const SampleCustomer::Invoice &inv : std::as_const(oldest))
            if (inv.name != invoice && inv.outstanding() > 0.005 && left > 0.0)
                settle(inv.name, inv.outstanding());
    }

    QJsonObject p;
    p.insert(QStringLiteral("name"), name);
    p.insert(QStringLiteral("party"), customer);
    p.insert(QStringLiteral("party_type"), QStringLiteral("Customer"));
    p.insert(QStringLiteral("paid_amount"), amount);
    p.insert(QStringLiteral("posting_date"), date.toString(Qt::ISODate));
    p.insert(QStringLiteral("payment_type"), QStringLiteral("Receive"));
    p.insert(QStringLiteral("mode_of_payment"), mode);
    p.insert(QStringLiteral("remarks"), remarks);
    p.insert(QStringLiteral("owner"), owner);
    p.insert(QStringLiteral("references"), references);
    entryOf(backend, owner).payments.append(p);
    return name;
}

double bookReturn(SampleBackend &backend, const QString &customer, const QString &original, const QString &returnName,
                  double total, const QDate &date, const QJsonArray &returnedLines)
{
    const QJsonObject *sale = findSale(backend, original);
    const double owed = sale ? num(sale->value(QLatin1String("outstanding_amount"))) : 0.0;
    const double credited = std::min(total, owed);
    const double refund = cents(total - credited);
    settleSale(backend, original, credited);
    if (SampleCustomer *c = sampleCustomers(backend).find(customer)) {
        settleCustomerInvoice(*c, original, credited);
        SampleCustomer::Invoice note;
        note.name = returnName;
        note.postingDate = date;
        note.postingTime = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
        note.grandTotal = -total;
        note.paidAtSale = -refund;
        note.modeAtSale = QStringLiteral("Cash");
        note.status = QStringLiteral("Return");
        note.remarks = QStringLiteral("Return against %1").arg(original);
        c->invoices.append(note);
    }
    for (const QJsonValue &v : returnedLines) {
        const QJsonObject line = v.toObject();
        const QString code = line.value(QLatin1String("item_code")).toString();
        if (!isStockItem(backend, code))
            continue;
        const double factor = conversionFactor(backend, code, line.value(QLatin1String("uom")).toString());
        moveStock(backend, code, QLatin1String(kTillWarehouse), std::abs(num(line.value(QLatin1String("qty")))) * factor,
                  QStringLiteral("Sales Invoice"), returnName, date, num(line.value(QLatin1String("rate"))) / factor);
    }
    return refund;
}

void openDemoShop(SampleBackend &backend)
{
    SampleCustomersState &customers = sampleCustomers(backend);
    SampleSalesRecordsState &records = sampleSalesRecords(backend);
    auto customerNamed = [&](const QString &name) -> SampleCustomer * {
        if (name.isEmpty())
            return nullptr;
        if (SampleCustomer *c = customers.find(name))
            return c;
        SampleCustomer &added = customers.add(name);
        added.customerGroup = QStringLiteral("Commercial");
        added.mobileNo = QStringLiteral("+2567%1").arg(70000000 + static_cast<int>(customers.customers.size()) * 7919);
        return &added;
    };
    for (const SampleSalesRecordsState::UserEntry &entry : std::as_const(records.users)) {
        for (const QJsonObject &sale : entry.sales) {
            SampleCustomer *c = customerNamed(sale.value(QLatin1String("customer")).toString());
            if (!c)
                continue;
            SampleCustomer::Invoice inv;
            inv.name = sale.value(QLatin1String("name")).toString();
            inv.postingDate = QDate::fromString(sale.value(QLatin1String("posting_date")).toString().left(10), Qt::ISODate);
            inv.postingTime = sale.value(QLatin1String("creation")).toString().mid(11, 8);
            inv.grandTotal = num(sale.value(QLatin1String("grand_total")));
            inv.paidAtSale = num(sale.value(QLatin1String("paid_amount")));
            inv.modeAtSale = QStringLiteral("Cash");
            inv.settled = inv.grandTotal - inv.paidAtSale - num(sale.value(QLatin1String("outstanding_amount")));
            if (sale.value(QLatin1String("is_return")).toInt() == 1)
                inv.settled = 0.0;
            inv.status = sale.value(QLatin1String("status")).toString();
            inv.costCenter = sale.value(QLatin1String("cost_center")).toString();
            inv.remarks = sale.value(QLatin1String("remarks")).toString();
            c->invoices.append(inv);
        }
        for (const QJsonObject &p : entry.payments) {
            SampleCustomer *c = customerNamed(p.value(QLatin1String("party")).toString());
            if (!c)
                continue;
            SampleCustomer::Payment pay;
            pay.name = p.value(QLatin1String("name")).toString();
            pay.postingDate = QDate::fromString(p.value(QLatin1String("posting_date")).toString().left(10), Qt::ISODate);
            pay.paidAmount = num(p.value(QLatin1String("paid_amount")));
            pay.modeOfPayment = p.value(QLatin1String("mode_of_payment")).toString();
            pay.remarks = p.value(QLatin1String("remarks")).toString();
            c->payments.append(pay);
        }
    }
}

} // namespace SampleShop
