#include "SampleInvoices.h"
#include "SampleCompany.h"
#include "SampleSalesRecords.h"
#include "SampleShop.h"

#include <QJsonArray>
#include <cmath>

namespace {

double num(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toDouble();
    return v.toDouble();
}

QDate dayOf(const QJsonObject &o, const char *key)
{
    return QDate::fromString(o.value(QLatin1String(key)).toString().left(10), Qt::ISODate);
}

bool isReturnDoc(const QJsonObject &s)
{
    return num(s.value(QLatin1String("is_return"))) == 1.0 || num(s.value(QLatin1String("grand_total"))) < 0;
}

bool isCancelled(const QJsonObject &s)
{
    return num(s.value(QLatin1String("docstatus"))) == 2.0;
}

QJsonObject sale(const QString &name, const QString &customer, const QString &owner, const QDate &posted,
                 double total, double paid, const QJsonArray &items, const QString &customUser = {})
{
    QJsonObject s;
    s.insert(QStringLiteral("name"), name);
    s.insert(QStringLiteral("customer"), customer);
    s.insert(QStringLiteral("owner"), owner);
    s.insert(QStringLiteral("custom_user"), customUser.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(customUser));
    s.insert(QStringLiteral("cost_center"), QStringLiteral("Main - NS"));
    s.insert(QStringLiteral("posting_date"), posted.toString(Qt::ISODate));
    s.insert(QStringLiteral("creation"), posted.toString(Qt::ISODate) + QStringLiteral(" 09:30:00.000000"));
    s.insert(QStringLiteral("grand_total"), total);
    // Paid above the total is change handed back: booked beside what was
    // tendered, as a server books it.
    const double change = total > 0 ? std::max(paid - total, 0.0) : 0.0;
    s.insert(QStringLiteral("paid_amount"), paid);
    s.insert(QStringLiteral("change_amount"), change);
    s.insert(QStringLiteral("outstanding_amount"), std::max(total - paid, 0.0));
    s.insert(QStringLiteral("is_return"), 0);
    s.insert(QStringLiteral("status"), paid >= total ? QStringLiteral("Paid")
                                       : paid > 0    ? QStringLiteral("Partly Paid")
                                                     : QStringLiteral("Unpaid"));
    s.insert(QStringLiteral("items"), items);
    s.insert(QStringLiteral("payment_entries"), QJsonArray());
    return s;
}

QJsonArray lines(std::initializer_list<std::tuple<const char *, const char *, double, double>> rows)
{
    QJsonArray out;
    for (const auto &[code, name, qty, rate] : rows) {
        QJsonObject l;
        l.insert(QStringLiteral("item_code"), QString::fromUtf8(code));
        l.insert(QStringLiteral("item_name"), QString::fromUtf8(name));
        l.insert(QStringLiteral("qty"), qty);
        l.insert(QStringLiteral("returned_qty"), 0);
        l.insert(QStringLiteral("rate"), rate);
        l.insert(QStringLiteral("amount"), SampleShop::cents(qty * rate));
        l.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
        l.insert(QStringLiteral("stock_uom"), QStringLiteral("Nos"));
        out.append(l);
    }
    return out;
}

QJsonObject payment(const QString &name, const QString &party, const QString &owner, const QDate &posted, double paid,
                    const QString &mode, const QString &invoice)
{
    QJsonObject p;
    p.insert(QStringLiteral("name"), name);
    p.insert(QStringLiteral("party"), party);
    p.insert(QStringLiteral("party_type"), QStringLiteral("Customer"));
    p.insert(QStringLiteral("paid_amount"), paid);
    p.insert(QStringLiteral("posting_date"), posted.toString(Qt::ISODate));
    p.insert(QStringLiteral("payment_type"), QStringLiteral("Receive"));
    p.insert(QStringLiteral("mode_of_payment"), mode);
    p.insert(QStringLiteral("remarks"), QStringLiteral("Payment received"));
    p.insert(QStringLiteral("cost_center"), QStringLiteral("Main - NS"));
    p.insert(QStringLiteral("owner"), owner);
    QJsonArray refs;
    if (!invoice.isEmpty()) {
        QJsonObject r;
        r.insert(QStringLiteral("reference_doctype"), QStringLiteral("Sales Invoice"));
        r.insert(QStringLiteral("reference_name"), invoice);
        r.insert(QStringLiteral("allocated_amount"), paid);
        r.insert(QStringLiteral("outstanding_amount"), 0);
        refs.append(r);
    }
    p.insert(QStringLiteral("references"), refs);
    return p;
}

QJsonObject journal(const QString &name, const QString &user, const QDate &posted, double amount, const QString &center)
{
    QJsonObject e;
    e.insert(QStringLiteral("name"), name);
    e.insert(QStringLiteral("user"), user);
    e.insert(QStringLiteral("owner"), user);
    e.insert(QStringLiteral("posting_date"), posted.toString(Qt::ISODate));
    e.insert(QStringLiteral("creation"), posted.toString(Qt::ISODate) + QStringLiteral(" 17:45:00.000000"));
    e.insert(QStringLiteral("amount"), amount);
    QJsonObject debit;
    debit.insert(QStringLiteral("account"), QStringLiteral("Cash - NS"));
    debit.insert(QStringLiteral("against_account"), QStringLiteral("Excess Cash - NS"));
    debit.insert(QStringLiteral("debit"), amount);
    debit.insert(QStringLiteral("credit"), 0);
    debit.insert(QStringLiteral("account_currency"), QStringLiteral("UGX"));
    debit.insert(QStringLiteral("cost_center"), center);
    e.insert(QStringLiteral("accounts"), QJsonArray{debit});
    return e;
}

bool inRange(const QDate &d, const QDate &from, const QDate &to)
{
    return d.isValid() && (!from.isValid() || d >= from) && (!to.isValid() || d <= to);
}

QJsonObject reportEntry(const SampleSalesRecordsState::UserEntry &u, const QDate &from, const QDate &to)
{
    QJsonArray sales;
    QJsonArray payments;
    QJsonArray expenses;
    double totalSales = 0, paidSales = 0, creditSales = 0, returns = 0, totalPayments = 0, totalExpenses = 0;
    for (const QJsonObject &s : u.sales) {
        if (!inRange(dayOf(s, "posting_date"), from, to))
            continue;
        sales.append(s);
        // A voided sale is listed with its status, but counts in no total.
        if (isCancelled(s))
            continue;
        const double total = num(s.value(QLatin1String("grand_total")));
        if (isReturnDoc(s)) {
            returns += std::abs(total);
        } else {
            totalSales += total;
            // The money the sale kept: the change handed back is not a sale's.
            paidSales += num(s.value(QLatin1String("paid_amount"))) - num(s.value(QLatin1String("change_amount")));
            creditSales += num(s.value(QLatin1String("outstanding_amount")));
        }
    }
    for (const QJsonObject &p : u.payments) {
        if (!inRange(dayOf(p, "posting_date"), from, to))
            continue;
        payments.append(p);
        totalPayments += num(p.value(QLatin1String("paid_amount")));
    }
    for (const QJsonObject &e : u.expenses) {
        if (!inRange(dayOf(e, "date"), from, to))
            continue;
        expenses.append(e);
        totalExpenses += num(e.value(QLatin1String("grand_total")));
    }
    QJsonObject entry;
    entry.insert(QStringLiteral("full_name"), u.fullName);
    entry.insert(QStringLiteral("total_sales"), totalSales);
    entry.insert(QStringLiteral("total_paid_sales"), paidSales);
    entry.insert(QStringLiteral("total_credit_sales"), creditSales);
    entry.insert(QStringLiteral("total_payments"), totalPayments);
    entry.insert(QStringLiteral("total_expenses"), totalExpenses);
    entry.insert(QStringLiteral("total_returns"), returns);
    entry.insert(QStringLiteral("net_sales"), totalSales - returns);
    entry.insert(QStringLiteral("sales"), sales);
    entry.insert(QStringLiteral("payments"), payments);
    entry.insert(QStringLiteral("expenses"), expenses);
    return entry;
}

QDate queryDay(const FakeRequest &req, const char *key)
{
    return QDate::fromString(req.queryValue(QString::fromLatin1(key)), Qt::ISODate);
}

QJsonObject success(const QJsonObject &data)
{
    QJsonObject m;
    m.insert(QStringLiteral("status"), QStringLiteral("success"));
    m.insert(QStringLiteral("data"), data);
    return m;
}

} // namespace

void SampleSalesRecordsState::seedDemo(const QDate &today)
{
    users.clear();
    excessCash.clear();
    seeded = true;
    const QString demo = QString::fromLatin1(SampleBackend::kDemoUser);
    const QString amina = QStringLiteral("amina@nuvex.test");
    const QString okello = QStringLiteral("okello@nuvex.test");

    UserEntry &d = users[demo];
    d.fullName = QString::fromLatin1(SampleBackend::kDemoFullName);
    d.sales.append(sale(QStringLiteral("ACC-SINV-2026-10001"), QStringLiteral("Walk-in Customer"), demo, today, 45000, 45000,
                        lines({{"SUGAR-1KG", "Sugar 1kg", 5, 5000}, {"MILK-500", "Fresh Milk 500ml", 10, 2000}})));
    d.sales.append(sale(QStringLiteral("ACC-SINV-2026-10002"), QStringLiteral("Kato Traders"), demo, today, 120000, 50000,
                        lines({{"RICE-5KG", "Rice 5kg", 4, 30000}})));
    d.sales.append(sale(QStringLiteral("ACC-SINV-2026-10003"), QStringLiteral("Nansubuga Shop"), demo, today.addDays(-35),
                        80000, 0, lines({{"OIL-3L", "Cooking Oil 3L", 4, 20000}})));
    // Rung up on the demo till, credited to Amina.
    d.sales.append(sale(QStringLiteral("ACC-SINV-2026-10004"), QStringLiteral("Walk-in Customer"), demo, today, 30000, 30000,
                        lines({{"SOAP-BAR", "Bar Soap", 10, 3000}}), amina));
    // Entered today for an earlier posting day.
    QJsonObject backdated = sale(QStringLiteral("ACC-SINV-2026-10005"), QStringLiteral("Kato Traders"), demo,
                                 today.addDays(-2), 60000, 60000, lines({{"FLOUR-2KG", "Maize Flour 2kg", 10, 6000}}));
    backdated.insert(QStringLiteral("creation"), today.toString(Qt::ISODate) + QStringLiteral(" 08:15:00.000000"));
    d.sales.append(backdated);
    QJsonObject ret = sale(QStringLiteral("ACC-SINV-2026-10006"), QStringLiteral("Walk-in Customer"), demo, today, -10000,
                           -10000, lines({{"MILK-500", "Fresh Milk 500ml", -5, 2000}}));
    ret.insert(QStringLiteral("is_return"), 1);
    ret.insert(QStringLiteral("return_against"), QStringLiteral("ACC-SINV-2026-10001"));
    ret.insert(QStringLiteral("outstanding_amount"), 0);
    d.sales.append(ret);
    d.payments.append(payment(QStringLiteral("ACC-PAY-2026-20001"), QStringLiteral("Kato Traders"), demo, today, 20000,
                              QStringLiteral("Mobile Money"), QStringLiteral("ACC-SINV-2026-10002")));
    // That payment entry settled part of the credit sale: the invoice keeps what was paid with it.
    d.sales[1].insert(QStringLiteral("outstanding_amount"), 50000);
    d.sales[1].insert(QStringLiteral("status"), QStringLiteral("Partly Paid"));

    UserEntry &a = users[amina];
    a.fullName = QStringLiteral("Amina Nakato");
    a.sales.append(sale(QStringLiteral("ACC-SINV-2026-10101"), QStringLiteral("Mukasa Stores"), amina, today, 75000, 75000,
                        lines({{"SUGAR-1KG", "Sugar 1kg", 15, 5000}})));
    // Paid with a note of 100,000 and given 10,000 back.
    QJsonObject withChange = sale(QStringLiteral("ACC-SINV-2026-10102"), QStringLiteral("Apio Grocery"), amina, today, 90000,
                                  100000, lines({{"RICE-5KG", "Rice 5kg", 3, 30000}}));
    withChange.insert(QStringLiteral("is_pos"), 1);
    withChange.insert(QStringLiteral("payments"),
                      QJsonArray{QJsonObject{{QStringLiteral("mode_of_payment"), QStringLiteral("Cash")},
                                             {QStringLiteral("amount"), 100000}}});
    a.sales.append(withChange);

    UserEntry &o = users[okello];
    o.fullName = QStringLiteral("Okello Peter");
    o.sales.append(sale(QStringLiteral("ACC-SINV-2026-10201"), QStringLiteral("Ocen Wholesale"), okello, today, 250000,
                        100000, lines({{"OIL-3L", "Cooking Oil 3L", 12, 20000}, {"SOAP-BAR", "Bar Soap", 10, 1000}})));
    QJsonObject claim;
    claim.insert(QStringLiteral("name"), QStringLiteral("HR-EXP-2026-00031"));
    claim.insert(QStringLiteral("owner"), okello);
    claim.insert(QStringLiteral("employee"), QStringLiteral("HR-EMP-00007"));
    claim.insert(QStringLiteral("employee_name"), QStringLiteral("Okello Peter"));
    claim.insert(QStringLiteral("date"), today.toString(Qt::ISODate));
    claim.insert(QStringLiteral("mode_of_payment"), QStringLiteral("Cash"));
    claim.insert(QStringLiteral("company"), QLatin1String(SampleCompanyState::kCompanyName));
    claim.insert(QStringLiteral("station"), QStringLiteral("Kampala Road - NS"));
    claim.insert(QStringLiteral("account"), QStringLiteral("Transport - NS"));
    claim.insert(QStringLiteral("grand_total"), 15000);
    QJsonObject claimLine;
    claimLine.insert(QStringLiteral("claim_type"), QStringLiteral("Transport"));
    claimLine.insert(QStringLiteral("description"), QStringLiteral("Boda to the depot"));
    claimLine.insert(QStringLiteral("amount"), 15000);
    claim.insert(QStringLiteral("items"), QJsonArray{claimLine});
    o.expenses.append(claim);

    excessCash.append(journal(QStringLiteral("ACC-JV-2026-00011"), demo, today, 20000, QStringLiteral("Main - NS")));
    excessCash.append(journal(QStringLiteral("ACC-JV-2026-00012"), okello, today, 5000, QStringLiteral("Kampala Road - NS")));
}

SampleSalesRecordsState &sampleSalesRecords(SampleBackend &backend)
{
    SampleSalesRecordsState &state = backend.state<SampleSalesRecordsState>();
    if (!state.seeded)
        state.seedDemo(QDate::currentDate());
    return state;
}

SAMPLE_BACKEND_ROUTES(salesRecords)
{
    SampleBackend *b = &backend;

    backend.server().onMethod(
        "GET", QStringLiteral("reports.combined_user_report.get_owner_summary_update"), [b](const FakeRequest &req) {
            if (!b->hasBasicAuth(req))
                return SampleBackend::unauthorised();
            const SampleSalesRecordsState &state = sampleSalesRecords(*b);
            const QDate from = queryDay(req, "from_date");
            const QDate to = queryDay(req, "to_date");
            QJsonObject data;
            for (auto it = state.users.constBegin(); it != state.users.constEnd(); ++it) {
                const QString &user = it.key();
                SampleSalesRecordsState::UserEntry entry = it.value();
                if (entry.fullName.isEmpty())
                    entry.fullName = user.section(u'@', 0, 0);
                const QJsonObject e = reportEntry(entry, from, to);
                if (!e.value(QLatin1String("sales")).toArray().isEmpty()
                    || !e.value(QLatin1String("payments")).toArray().isEmpty()
                    || !e.value(QLatin1String("expenses")).toArray().isEmpty())
                    data.insert(user, e);
            }
            return FakeResponse::message(success(data));
        });

    backend.server().onMethod(
        "GET", QStringLiteral("reports.combined_user_report.created_to_with_diff_posting_date"), [b](const FakeRequest &req) {
            if (!b->hasBasicAuth(req))
                return SampleBackend::unauthorised();
            const SampleSalesRecordsState &state = sampleSalesRecords(*b);
            const QDate from = queryDay(req, "from_date");
            const QDate to = queryDay(req, "to_date");
            QJsonObject data;
            for (auto it = state.users.constBegin(); it != state.users.constEnd(); ++it) {
                QJsonArray sales;
                for (const QJsonObject &s : it.value().sales) {
                    const QDate created = dayOf(s, "creation");
                    if (inRange(created, from, to) && created != dayOf(s, "posting_date") && !isCancelled(s))
                        sales.append(s);
                }
                if (sales.isEmpty())
                    continue;
                QJsonObject entry;
                entry.insert(QStringLiteral("full_name"), it.value().fullName);
                entry.insert(QStringLiteral("sales"), sales);
                data.insert(it.key(), entry);
            }
            return FakeResponse::message(success(data));
        });

    backend.server().onMethod("GET", QStringLiteral("journal_entry.fetch_excess_cash"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        const SampleSalesRecordsState &state = sampleSalesRecords(*b);
        const QDate from = queryDay(req, "from_date");
        const QDate to = queryDay(req, "to_date");
        // Administrators and managers see every user's entries (their team
        // view lists them); anyone else only the entries they posted. The
        // count is of what the asking user posted, whoever else is listed:
        // it stands beside their own post button.
        const SampleBackend::Account *asking = SampleBackend::accountOf(req);
        const bool everyone = asking
                              && (QLatin1String(asking->userType) == QLatin1String("Admin")
                                  || QLatin1String(asking->userType) == QLatin1String("Manager"));
        const QString self = SampleBackend::userOf(req);
        QStringList order;
        QMap<QString, QJsonArray> entries;
        QMap<QString, double> totals;
        int records = 0;
        for (const QJsonObject &e : state.excessCash) {
            if (!inRange(dayOf(e, "posting_date"), from, to))
                continue;
            const QString user = e.value(QLatin1String("user")).toString();
            if (!everyone && user != self)
                continue;
            if (!order.contains(user))
                order.append(user);
            QJsonObject row = e;
            row.remove(QStringLiteral("user"));
            entries[user].append(row);
            totals[user] += num(e.value(QLatin1String("amount")));
            if (user == self)
                ++records;
        }
        QJsonArray groups;
        for (const QString &user : order) {
            QJsonObject g;
            g.insert(QStringLiteral("user"), user);
            g.insert(QStringLiteral("total_excess_cash"), totals.value(user));
            g.insert(QStringLiteral("entries"), entries.value(user));
            groups.append(g);
        }
        QJsonObject m;
        m.insert(QStringLiteral("success"), true);
        m.insert(QStringLiteral("groups"), groups);
        m.insert(QStringLiteral("total_records"), records);
        return FakeResponse::message(m);
    });

    backend.server().onMethod("GET", QStringLiteral("modes_payment.get_all_payment_modes"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        QJsonArray modes;
        for (const char *name : {"Cash", "Mobile Money", "Bank Transfer", "Cheque"}) {
            QJsonObject mode;
            mode.insert(QStringLiteral("name"), QString::fromLatin1(name));
            modes.append(mode);
        }
        return FakeResponse::message(modes);
    });
}
