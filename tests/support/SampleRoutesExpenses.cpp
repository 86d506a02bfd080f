#include "SampleBackend.h"
#include "SampleCompany.h"
#include "SampleExpenses.h"
#include "SampleSalesRecords.h"
#include "SampleShop.h"

#include <QVariant>

namespace {

QJsonObject expenseLine(const QString &claimType, const QString &description, double amount)
{
    QJsonObject line;
    line.insert(QStringLiteral("claim_type"), claimType);
    line.insert(QStringLiteral("description"), description);
    line.insert(QStringLiteral("amount"), amount);
    return line;
}

QDate dayOf(const QJsonObject &claim)
{
    return QDate::fromString(claim.value(QStringLiteral("date")).toString().left(10), Qt::ISODate);
}

} // namespace

SampleExpenses &SampleExpenses::of(SampleBackend &backend)
{
    auto &state = backend.state<SampleExpenses>();
    if (state.seeded)
        return state;
    state.seeded = true;
    state.claimTypes = QStringList{QStringLiteral("Airtime"), QStringLiteral("Lunch"), QStringLiteral("Water Bills"),
                                   QStringLiteral("Motor vehicle Fuel Expenses"), QStringLiteral("Office rent"),
                                   QStringLiteral("Staff Allowance"), QStringLiteral("Other Expenses")};
    const QVariant name = backend.options().extra.value(QStringLiteral("expenses_employee_name"));
    state.employeeName = name.isValid() ? name.toString() : QString::fromLatin1(SampleBackend::kDemoFullName);
    const QVariant configured = backend.options().extra.value(QStringLiteral("expenses_date"));
    state.seed(configured.isValid() ? configured.toDate() : QDate::currentDate());
    return state;
}

void SampleExpenses::seed(const QDate &day)
{
    SampleExpenses &state = *this;
    state.claims = QJsonArray();
    state.add(day, state.employeeName,
              QJsonArray{expenseLine(QStringLiteral("Lunch"), QStringLiteral("Team lunch"), 45000),
                         expenseLine(QStringLiteral("Airtime"), QStringLiteral("Supplier calls"), 10000)},
              55000);
    // Posted by Okello himself.
    state.add(day, QStringLiteral("Peter Okello"),
              QJsonArray{expenseLine(QStringLiteral("Office rent"), QStringLiteral("March rent"), 800000)}, 800000,
              QStringLiteral("Bank"), QStringLiteral("okello@nuvex.test"));
    // The server sends 0 as the total of some claims: the lines add up.
    state.add(day, state.employeeName,
              QJsonArray{expenseLine(QStringLiteral("Water Bills"), QString(), 1500),
                         expenseLine(QStringLiteral("Motor vehicle Fuel Expenses"), QStringLiteral("Delivery van"), 2500)},
              0);
}

QString SampleExpenses::add(const QDate &date, const QString &employee, const QJsonArray &items, double grandTotal,
                            const QString &modeOfPayment, const QString &owner)
{
    const QString name = QStringLiteral("HR-EXP-%1-%2").arg(date.year()).arg(claims.size() + 1, 5, 10, QLatin1Char('0'));
    QJsonObject claim;
    claim.insert(QStringLiteral("name"), name);
    claim.insert(QStringLiteral("owner"), owner.isEmpty() ? QString::fromLatin1(SampleBackend::kDemoUser) : owner);
    claim.insert(QStringLiteral("employee"), QStringLiteral("HR-EMP-%1").arg(qHash(employee) % 1000, 5, 10, QLatin1Char('0')));
    claim.insert(QStringLiteral("employee_name"), employee);
    claim.insert(QStringLiteral("date"), date.toString(Qt::ISODate));
    claim.insert(QStringLiteral("mode_of_payment"), modeOfPayment);
    claim.insert(QStringLiteral("grand_total"), grandTotal);
    claim.insert(QStringLiteral("company"), QLatin1String(SampleCompanyState::kCompanyName));
    claim.insert(QStringLiteral("station"), QLatin1String(SampleShop::kCostCenter));
    claim.insert(QStringLiteral("account"), QStringLiteral("Cash - NS"));
    claim.insert(QStringLiteral("items"), items);
    claims.append(claim);
    return name;
}

// Expense claims: the claim types, posting a claim of the signed-in user, and
// the branch's claims of a date range.
SAMPLE_BACKEND_ROUTES(expenses)
{
    SampleBackend *b = &backend;
    backend.server().onMethod("GET", QStringLiteral("post_expenses.get_expense_claim_types"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        QJsonArray types;
        for (const QString &t : SampleExpenses::of(*b).claimTypes)
            types.append(QJsonObject{{QStringLiteral("name"), t}});
        return FakeResponse::message(types);
    });

    backend.server().onMethod("POST", QStringLiteral("post_expenses.create_self_expense"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        SampleExpenses &state = SampleExpenses::of(*b);
        const QJsonObject body = req.json();
        const QJsonArray items = body.value(QStringLiteral("items")).toArray();
        const QDate date = QDate::fromString(body.value(QStringLiteral("posting_date")).toString(), Qt::ISODate);
        if (items.isEmpty() || !date.isValid()) {
            QJsonObject refusal{{QStringLiteral("exc"), QStringLiteral("ValidationError: items and posting_date are required")}};
            return FakeResponse::json(refusal, 417);
        }
        state.posted.append(body);
        const QString owner = SampleBackend::userOf(req);
        const SampleBackend::Account *account = SampleBackend::accountOf(req);
        const QString employee = !account || owner == QLatin1String(SampleBackend::kDemoUser)
            ? state.employeeName
            : QString::fromLatin1(account->fullName);
        const QString mode = body.value(QStringLiteral("mode_of_payment")).toString(QStringLiteral("Cash"));
        const QString name = state.add(date, employee, items, SampleShop::cents(body.value(QStringLiteral("grand_total")).toDouble()),
                                       mode.isEmpty() ? QStringLiteral("Cash") : mode, owner);
        // The claim also shows among its user's records in the sales workspace.
        SampleSalesRecordsState::UserEntry &entry = sampleSalesRecords(*b).users[owner];
        if (entry.fullName.isEmpty())
            entry.fullName = account ? QString::fromLatin1(account->fullName) : owner.section(u'@', 0, 0);
        entry.expenses.append(state.claims.last().toObject());
        return FakeResponse::message(QJsonObject{{QStringLiteral("name"), name}});
    });

    backend.server().onMethod("GET", QStringLiteral("reports.branch_expenses.get_branch_expenses"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        const QDate from = QDate::fromString(req.queryValue(QStringLiteral("from_date")), Qt::ISODate);
        const QDate to = QDate::fromString(req.queryValue(QStringLiteral("to_date")), Qt::ISODate);
        QJsonArray rows;
        for (const QJsonValue &v : SampleExpenses::of(*b).claims) {
            const QDate day = dayOf(v.toObject());
            if (day >= from && day <= to)
                rows.append(v);
        }
        return FakeResponse::message(rows);
    });
}
