#include "SampleBackend.h"
#include "SampleShop.h"
#include "SampleSalesRecords.h"

#include <QJsonArray>

// Posting excess cash: books a journal entry for the signed-in user that the
// excess-cash list of the sales records then shows.
namespace {

struct ExcessCashPostState
{
    int nextNumber = 101;
};

QJsonObject refusal(const QString &text)
{
    QJsonObject m;
    m.insert(QStringLiteral("success"), false);
    m.insert(QStringLiteral("message"), text);
    return m;
}

QJsonObject accountRow(const QString &account, const QString &against, double debit, double credit)
{
    QJsonObject row;
    row.insert(QStringLiteral("account"), account);
    row.insert(QStringLiteral("against_account"), against);
    row.insert(QStringLiteral("debit"), debit);
    row.insert(QStringLiteral("credit"), credit);
    row.insert(QStringLiteral("account_currency"), QStringLiteral("UGX"));
    row.insert(QStringLiteral("cost_center"), QStringLiteral("Main - NS"));
    return row;
}

} // namespace

SAMPLE_BACKEND_ROUTES(excessCash)
{
    SampleBackend *b = &backend;
    backend.server().onMethod("POST", QStringLiteral("journal_entry.post_excess_cash"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        const QJsonObject body = req.json();
        const QJsonValue cash = body.value(QLatin1String("excess_cash"));
        const QDate day = QDate::fromString(body.value(QLatin1String("posting_date")).toString(), Qt::ISODate);
        if (!cash.isDouble() || cash.toDouble() <= 0)
            return FakeResponse::message(refusal(QStringLiteral("Excess cash must be a positive amount")));
        if (!day.isValid())
            return FakeResponse::message(refusal(QStringLiteral("Invalid posting date")));
        if (day > QDate::currentDate())
            return FakeResponse::message(refusal(QStringLiteral("Posting date cannot be in the future")));

        const double amount = SampleShop::cents(cash.toDouble());
        const QString name = QStringLiteral("ACC-JV-%1-%2")
                                 .arg(day.year())
                                 .arg(b->state<ExcessCashPostState>().nextNumber++, 5, 10, QLatin1Char('0'));
        const QString user = SampleBackend::userOf(req);
        QJsonObject entry;
        entry.insert(QStringLiteral("name"), name);
        entry.insert(QStringLiteral("user"), user);
        entry.insert(QStringLiteral("owner"), user);
        entry.insert(QStringLiteral("posting_date"), day.toString(Qt::ISODate));
        entry.insert(QStringLiteral("amount"), amount);
        QJsonArray rows;
        rows.append(accountRow(QStringLiteral("Cash - NS"), QStringLiteral("Excess Cash - NS"), amount, 0));
        rows.append(accountRow(QStringLiteral("Excess Cash - NS"), QStringLiteral("Cash - NS"), 0, amount));
        entry.insert(QStringLiteral("accounts"), rows);
        sampleSalesRecords(*b).excessCash.append(entry);

        QJsonObject m;
        m.insert(QStringLiteral("success"), true);
        m.insert(QStringLiteral("message"), QStringLiteral("Excess cash posted"));
        m.insert(QStringLiteral("journal_entry"), name);
        m.insert(QStringLiteral("amount"), amount);
        return FakeResponse::message(m);
    });
}
