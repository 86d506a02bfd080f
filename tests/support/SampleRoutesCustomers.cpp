#include "SampleBackend.h"
#include "SampleCustomers.h"

#include <QJsonArray>
#include <QRandomGenerator>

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
    const int count = options.extra.value(QStringLiteral("customers"), 240).toInt();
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
        }
    }
}

QJsonObject statement(const SampleCustomer *c, const QDate &from, const QDate &to)
{
    double broughtForward = c ? c->openingBalance : 0.0;
    double grandTotal = 0.0;
    double totalPaid = 0.0;
    QJsonArray invoices;
    QJsonArray payments;
    if (c) {
        for (const SampleCustomer::Invoice &inv : c->invoices) {
            if (inv.postingDate < from) {
                broughtForward += inv.grandTotal;
            } else if (inv.postingDate <= to) {
                grandTotal += inv.grandTotal;
                QJsonObject row;
                row.insert(QStringLiteral("invoice_name"), inv.name);
                row.insert(QStringLiteral("invoice_total"), inv.grandTotal);
                row.insert(QStringLiteral("posting_date"), isoDate(inv.postingDate));
                row.insert(QStringLiteral("posting_time"), QStringLiteral("10:15:00"));
                row.insert(QStringLiteral("status"), inv.status);
                row.insert(QStringLiteral("remarks"), inv.remarks);
                invoices.append(row);
            }
        }
        for (const SampleCustomer::Payment &p : c->payments) {
            if (p.postingDate < from) {
                broughtForward -= p.paidAmount;
            } else if (p.postingDate <= to) {
                totalPaid += p.paidAmount;
                QJsonObject row;
                row.insert(QStringLiteral("payment_entry_name"), p.name);
                row.insert(QStringLiteral("paid_amount"), p.paidAmount);
                row.insert(QStringLiteral("posting_date"), isoDate(p.postingDate));
                row.insert(QStringLiteral("mode_of_payment"), p.modeOfPayment);
                row.insert(QStringLiteral("particulars"), p.remarks);
                payments.append(row);
            }
        }
    }
    QJsonObject m;
    m.insert(QStringLiteral("customer"), c ? c->customerName : QString());
    m.insert(QStringLiteral("from_date"), isoDate(from));
    m.insert(QStringLiteral("to_date"), isoDate(to));
    m.insert(QStringLiteral("balance_brought_forward"), broughtForward);
    m.insert(QStringLiteral("grand_total_amount"), grandTotal);
    m.insert(QStringLiteral("total_paid_amount"), totalPaid);
    m.insert(QStringLiteral("sales_invoice_data"), invoices);
    m.insert(QStringLiteral("payments"), payments);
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
            b += inv.grandTotal;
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
