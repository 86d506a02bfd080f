#include "SampleBackend.h"
#include "SampleCompany.h"
#include "SampleCustomers.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <algorithm>

namespace {

const QStringList kFirstNames = {
    QStringLiteral("Nakato"), QStringLiteral("Okello"), QStringLiteral("Namubiru"), QStringLiteral("Mugisha"),
    QStringLiteral("Atim"),   QStringLiteral("Ssempala"), QStringLiteral("Akello"), QStringLiteral("Tumusiime"),
    QStringLiteral("Nabirye"), QStringLiteral("Kato"),    QStringLiteral("Apio"),   QStringLiteral("Byaruhanga"),
    QStringLiteral("Nansubuga"), QStringLiteral("Opio"),  QStringLiteral("Kyomuhendo"), QStringLiteral("Wasswa"),
    QStringLiteral("Achieng"), QStringLiteral("Lubega"),  QStringLiteral("Nalwoga"), QStringLiteral("Ocen"),
};
const QStringList kLastNames = {
    QStringLiteral("Grace"),  QStringLiteral("Peter"),   QStringLiteral("Sarah"),  QStringLiteral("Joseph"),
    QStringLiteral("Ruth"),   QStringLiteral("David"),   QStringLiteral("Esther"), QStringLiteral("Moses"),
    QStringLiteral("Agnes"),  QStringLiteral("Henry"),   QStringLiteral("Brenda"), QStringLiteral("Ivan"),
    QStringLiteral("Juliet"), QStringLiteral("Robert"),  QStringLiteral("Winnie"), QStringLiteral("Simon"),
    QStringLiteral("Doreen"), QStringLiteral("Patrick"), QStringLiteral("Mercy"),  QStringLiteral("Samuel"),
};
const QStringList kShops = {
    QStringLiteral("Supermarket"), QStringLiteral("Pharmacy"), QStringLiteral("Hardware"), QStringLiteral("Wholesalers"),
};

QString isoDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

void seed(SampleCustomersState &state, const SampleBackend::Options &options)
{
    state.seeded = true;
    // Without a count asked for, the shop's 240 customers are 239 generated
    // ones and, last, the company's default customer, whom the till preselects.
    const bool shopList = !options.extra.contains(QStringLiteral("customers"));
    const int count = shopList ? 239 : options.extra.value(QStringLiteral("customers")).toInt();
    QRandomGenerator rng(options.seed * 7919u + 17u);
    const int combos = static_cast<int>(kFirstNames.size() * kLastNames.size());
    const QDate yearStart(2025, 1, 1);
    for (int i = 0; i < count; ++i) {
        QString customerName = kFirstNames.at(i % kFirstNames.size()) + u' '
            + kLastNames.at((i / kFirstNames.size()) % kLastNames.size());
        if (i >= combos)
            customerName += u' ' + kShops.at((i / combos - 1) % kShops.size())
                + (i >= combos * (1 + kShops.size()) ? QStringLiteral(" %1").arg(i / combos) : QString());
        SampleCustomer &c = state.add(customerName, 0.0);
        c.mobileNo = QStringLiteral("+2567%1").arg(10000000 + static_cast<int>(rng.bounded(89999999)));
        c.emailId = i % 3 == 0 ? QString() : customerName.toLower().replace(u' ', u'.') + QStringLiteral("@mail.test");
        c.customerGroup = i % 5 == 0 ? QStringLiteral("Commercial") : QStringLiteral("Individual");
        // A third start with an opening amount; most have invoices, many have paid some or all.
        if (rng.bounded(3) == 0)
            c.openingBalance = 500.0 * rng.bounded(1, 200);
        const int invoices = static_cast<int>(rng.bounded(5));
        double invoiced = 0.0;
        for (int k = 0; k < invoices; ++k) {
            SampleCustomer::Invoice inv;
            inv.name = QStringLiteral("ACC-SINV-2025-%1").arg(state.nextInvoice++, 5, 10, QLatin1Char('0'));
            inv.postingDate = yearStart.addDays(rng.bounded(360));
            inv.grandTotal = 500.0 * rng.bounded(10, 1000);
            invoiced += inv.grandTotal;
            c.invoices.append(inv);
        }
        const int kind = static_cast<int>(rng.bounded(4));
        const double owed = c.openingBalance + invoiced;
        if (owed > 0 && kind > 0) {
            // 1: part paid, 2: paid up, 3: paid more than owed (in credit)
            const double paid = kind == 1 ? std::floor(owed / 1000.0) * 500.0 : kind == 2 ? owed : owed + 5000.0;
            state.addPayment(customerName, paid, yearStart.addDays(rng.bounded(360)),
                             rng.bounded(2) ? QStringLiteral("Cash") : QStringLiteral("Mobile Money"));
            // What was paid settles the invoices, oldest first, as the server allocates it.
            double left = paid - c.openingBalance;
            QList<SampleCustomer::Invoice *> oldest;
            for (SampleCustomer::Invoice &inv : c.invoices)
                oldest.append(&inv);
            std::stable_sort(oldest.begin(), oldest.end(), [](auto *x, auto *y) { return x->postingDate < y->postingDate; });
            for (SampleCustomer::Invoice *inv : std::as_const(oldest)) {
                const double take = std::clamp(left, 0.0, inv->grandTotal);
                left -= take;
                inv->settled = take;
                inv->status = take >= inv->grandTotal ? QStringLiteral("Paid")
                    : take > 0                        ? QStringLiteral("Partly Paid")
                                                      : QStringLiteral("Unpaid");
            }
        }
    }
    if (shopList) {
        SampleCustomer &walkIn = state.add(QLatin1String(SampleCompanyState::kDefaultCustomer));
        walkIn.customerGroup = QStringLiteral("Individual");
    }
}

QJsonObject glEntry(const QString &voucherType, const QString &voucherNo, const QDate &date, double debit, double credit,
                    const QString &remarks, const QString &costCenter)
{
    QJsonObject row;
    row.insert(QStringLiteral("voucher_type"), voucherType);
    row.insert(QStringLiteral("voucher_no"), voucherNo);
    row.insert(QStringLiteral("posting_date"), isoDate(date));
    row.insert(QStringLiteral("debit"), debit);
    row.insert(QStringLiteral("credit"), credit);
    row.insert(QStringLiteral("remarks"), remarks);
    row.insert(QStringLiteral("cost_center"), costCenter);
    return row;
}

// What a customer owes, as the server's statement sets it out: the balance
// before the period, the invoices and payments within it (an amount paid with
// the sale is listed among the payments under the invoice's number), their
// totals, the closing outstanding amount and the ledger lines of the account.
QJsonObject statement(const SampleCustomer *c, const QDate &from, const QDate &to)
{
    double broughtForward = c ? c->openingBalance : 0.0;
    double grandTotal = 0.0;
    double totalPaid = 0.0;
    QJsonArray invoices;
    QJsonArray payments;
    QList<std::pair<QDate, QJsonObject>> ledger;
    if (c) {
        for (const SampleCustomer::Invoice &inv : c->invoices) {
            if (inv.postingDate < from) {
                broughtForward += inv.grandTotal - inv.paidAtSale;
                continue;
            }
            if (inv.postingDate > to)
                continue;
            grandTotal += inv.grandTotal;
            QJsonObject row;
            row.insert(QStringLiteral("invoice_name"), inv.name);
            row.insert(QStringLiteral("invoice_total"), inv.grandTotal);
            row.insert(QStringLiteral("posting_date"), isoDate(inv.postingDate));
            row.insert(QStringLiteral("posting_time"), inv.postingTime);
            row.insert(QStringLiteral("status"), inv.status);
            row.insert(QStringLiteral("remarks"), inv.remarks);
            row.insert(QStringLiteral("cost_center"), inv.costCenter);
            invoices.append(row);
            const QString type = QStringLiteral("Sales Invoice");
            ledger.append({inv.postingDate, glEntry(type, inv.name, inv.postingDate, std::max(inv.grandTotal, 0.0),
                                                    std::max(-inv.grandTotal, 0.0), inv.remarks, inv.costCenter)});
            if (inv.paidAtSale != 0.0) {
                totalPaid += inv.paidAtSale;
                QJsonObject paid;
                paid.insert(QStringLiteral("payment_entry_name"), inv.name);
                paid.insert(QStringLiteral("paid_amount"), inv.paidAtSale);
                paid.insert(QStringLiteral("posting_date"), isoDate(inv.postingDate));
                paid.insert(QStringLiteral("posting_time"), inv.postingTime);
                paid.insert(QStringLiteral("mode_of_payment"), inv.modeAtSale);
                paid.insert(QStringLiteral("particulars"), inv.remarks);
                paid.insert(QStringLiteral("reference_no"), QString());
                payments.append(paid);
                ledger.append({inv.postingDate, glEntry(type, inv.name, inv.postingDate, std::max(-inv.paidAtSale, 0.0),
                                                        std::max(inv.paidAtSale, 0.0), inv.remarks, inv.costCenter)});
            }
        }
        for (const SampleCustomer::Payment &p : c->payments) {
            if (p.postingDate < from) {
                broughtForward -= p.paidAmount;
                continue;
            }
            if (p.postingDate > to)
                continue;
            totalPaid += p.paidAmount;
            QJsonObject row;
            row.insert(QStringLiteral("payment_entry_name"), p.name);
            row.insert(QStringLiteral("paid_amount"), p.paidAmount);
            row.insert(QStringLiteral("posting_date"), isoDate(p.postingDate));
            row.insert(QStringLiteral("posting_time"), p.postingTime);
            row.insert(QStringLiteral("mode_of_payment"), p.modeOfPayment);
            row.insert(QStringLiteral("particulars"), p.remarks);
            row.insert(QStringLiteral("reference_no"), p.referenceNo);
            payments.append(row);
            ledger.append({p.postingDate, glEntry(QStringLiteral("Payment Entry"), p.name, p.postingDate, 0.0, p.paidAmount,
                                                  p.remarks, QStringLiteral("Main - NS"))});
        }
    }
    // The ledger in posting order; documents of one day keep the order they were booked in.
    std::stable_sort(ledger.begin(), ledger.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QJsonArray glEntries;
    for (const auto &entry : std::as_const(ledger))
        glEntries.append(entry.second);

    QJsonObject m;
    m.insert(QStringLiteral("customer"), c ? c->customerName : QString());
    m.insert(QStringLiteral("from_date"), isoDate(from));
    m.insert(QStringLiteral("to_date"), isoDate(to));
    m.insert(QStringLiteral("balance_brought_forward"), broughtForward);
    m.insert(QStringLiteral("grand_total_amount"), grandTotal);
    m.insert(QStringLiteral("total_paid_amount"), totalPaid);
    m.insert(QStringLiteral("outstanding_amount"), broughtForward + grandTotal - totalPaid);
    m.insert(QStringLiteral("sales_invoice_data"), invoices);
    m.insert(QStringLiteral("payments"), payments);
    m.insert(QStringLiteral("gl_entries"), glEntries);
    return m;
}

} // namespace

QJsonObject SampleCustomer::row() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("customer_name"), customerName);
    o.insert(QStringLiteral("mobile_no"), mobileNo);
    o.insert(QStringLiteral("email_id"), emailId);
    o.insert(QStringLiteral("customer_group"), customerGroup);
    return o;
}

double SampleCustomer::balanceUntil(const QDate &until) const
{
    double b = openingBalance;
    for (const Invoice &inv : invoices)
        if (inv.postingDate <= until)
            b += inv.grandTotal - inv.paidAtSale;
    for (const Payment &p : payments)
        if (p.postingDate <= until)
            b -= p.paidAmount;
    return b;
}

SampleCustomer *SampleCustomersState::find(const QString &nameOrCustomerName)
{
    for (SampleCustomer &c : customers)
        if (c.customerName == nameOrCustomerName)
            return &c;
    for (SampleCustomer &c : customers)
        if (c.name == nameOrCustomerName)
            return &c;
    return nullptr;
}

SampleCustomer &SampleCustomersState::add(const QString &customerName, double openingBalance)
{
    SampleCustomer c;
    c.name = QStringLiteral("CUST-%1").arg(customers.size() + 1, 5, 10, QLatin1Char('0'));
    c.customerName = customerName;
    c.openingBalance = openingBalance;
    customers.append(c);
    return customers.last();
}

QString SampleCustomersState::addPayment(const QString &customer, double amount, const QDate &date, const QString &mode,
                                         const QString &remarks)
{
    SampleCustomer *c = find(customer);
    if (!c)
        return {};
    SampleCustomer::Payment p;
    p.name = QStringLiteral("ACC-PAY-%1-%2").arg(date.year()).arg(nextPayment++, 5, 10, QLatin1Char('0'));
    p.postingDate = date;
    p.paidAmount = amount;
    p.modeOfPayment = mode;
    p.remarks = remarks;
    c->payments.append(p);
    return p.name;
}

SampleCustomersState &sampleCustomers(SampleBackend &backend)
{
    SampleCustomersState &state = backend.state<SampleCustomersState>();
    if (!state.seeded)
        seed(state, backend.options());
    return state;
}

SAMPLE_BACKEND_ROUTES(customers)
{
    SampleBackend *b = &backend;

    // Paged customer list with an optional text filter on name, customer name and mobile number.
    b->server().onMethod("GET", QStringLiteral("customer.get_customer_details"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        SampleCustomersState &state = sampleCustomers(*b);
        const QString search = req.queryValue(QStringLiteral("search")).trimmed();
        const int limit = req.hasQuery(QStringLiteral("limit")) ? req.queryValue(QStringLiteral("limit")).toInt() : 20;
        const int offset = std::max(0, req.queryValue(QStringLiteral("offset")).toInt());

        QList<QJsonObject> rows;
        for (const SampleCustomer &c : std::as_const(state.customers)) {
            if (!search.isEmpty() && !c.customerName.contains(search, Qt::CaseInsensitive)
                && !c.name.contains(search, Qt::CaseInsensitive) && !c.mobileNo.contains(search))
                continue;
            rows.append(c.row());
        }
        if (search.isEmpty())
            rows.append(state.extraRows);

        QJsonArray page;
        for (int i = offset; i < rows.size() && (limit <= 0 || i < offset + limit); ++i)
            page.append(rows.at(i));
        return FakeResponse::message(page);
    });

    // A customer's statement over a period: the totals and the documents within it.
    b->server().onMethod("GET", QStringLiteral("statement.customer_balance.get_sales_invoice_details_and_payments"),
                         [b](const FakeRequest &req) {
                             if (!b->hasBasicAuth(req))
                                 return SampleBackend::unauthorised();
                             SampleCustomersState &state = sampleCustomers(*b);
                             const QString customer = req.queryValue(QStringLiteral("customer"));
                             const QDate from = QDate::fromString(req.queryValue(QStringLiteral("from_date")), Qt::ISODate);
                             const QDate to = QDate::fromString(req.queryValue(QStringLiteral("to_date")), Qt::ISODate);
                             if (customer.isEmpty() || !from.isValid() || !to.isValid()) {
                                 QJsonObject err;
                                 err.insert(QStringLiteral("exc_type"), QStringLiteral("ValidationError"));
                                 err.insert(QStringLiteral("message"), QStringLiteral("customer, from_date and to_date are required"));
                                 return FakeResponse::json(err, 417);
                             }
                             if (state.failingStatements.contains(customer))
                                 return FakeResponse::json(QJsonObject(), 500);
                             FakeResponse r = FakeResponse::message(statement(state.find(customer), from, to));
                             r.delayMs = state.statementDelayMs.value(customer, 0);
                             return r;
                         });
}
