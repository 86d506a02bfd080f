/*
 * Runs SalesWorkspace against a fake server holding sample records and checks its lists, totals,
 * notices and requests. Env seeds the backend for the clock's day and creates the workspace;
 * open() then waits for the first load to end. Tests that change the backend's answers replace a
 * route, start a reload and wait for it. Request counts run from the start of an Env, so the
 * number given to settle() grows with every further report a test expects. Expected amounts come
 * from the seeded day unless a test serves its own report.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "RecordingNotifier.h"
#include "SampleSalesRecords.h"
#include "core/reports/SalesSummary.h"
#include "core/sales/InvoiceFigures.h"
#include "core/sales/SalesRecordActions.h"
#include "core/sales/SalesWorkspace.h"
#include "core/sales/TeamRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <qcorotask.h>

// The workspace against the sample backend: loading, scope by role, failures,
// and the filter operations that reload.
class TestSalesWorkspace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test finds the tests through these slots and runs them in this order. Each test creates
    // its own Env, so none relies on the state another left behind.
    void ownViewLoad();
    void adminTeamView();
    void managerTeamView();
    void voidedSaleCreditedElsewhereCountsForNobody();
    void saleWithChangeCountsWhatItKept_data();
    void saleWithChangeCountsWhatItKept();
    void teamMemberCannotSwitch();
    void reportFailures_data();
    void reportFailures();
    void paymentModes_data();
    void paymentModes();
    void sideFetchFailuresKeepValues();
    void statusSearchAndBackdated();
    void clearFiltersAndViewSwitch();
    void latestRangeStands();
    void latestRequestOfTheSameRangeStands();
    void closingDuringLoad();
    void noSecretsInLog();
};

namespace {

// Taken from the sample backend, so the signed-in user and the owner of the seeded records cannot
// drift apart.
const QString kDemo = QString::fromLatin1(SampleBackend::kDemoUser);
const QString kAmina = QStringLiteral("amina@nuvex.test");
const QString kOkello = QStringLiteral("okello@nuvex.test");

// Holds the workspace by pointer, so that a test can destroy it while its requests are still out.
struct Env : ApiTestEnv
{
    RecordingNotifier notifier;
    std::unique_ptr<SalesWorkspace> ws;

    Env()
    {
        // The user and the records must be in place before anything is loaded. Seeding by the
        // clock's day puts the records inside the range the workspace opens with, which is that
        // same day.
        session.user = kDemo;
        sampleSalesRecords(*backend).seedDemo(clock.today());
        ws = std::make_unique<SalesWorkspace>(api, clock, notifier);
    }
    // The workspace goes first, while the api, clock and notifier it was built with still exist.
    ~Env() { ws.reset(); }

    // The name is the same for every identity. It becomes the user's key when the e-mail is empty.
    static SalesIdentity identity(const QString &email, const QString &type, const QString &center = {})
    {
        return {email, QStringLiteral("Someone"), type, center};
    }
    // Runs the event loop until the coroutine has finished, so the loaded figures can be checked
    // on the next line.
    void open(const SalesIdentity &who) { QCoro::waitFor(ws->open(who)); }
    // Counts from the start of the Env, not from the last reload. A test that wants a difference
    // must note the count beforehand.
    int requests(const char *function) const { return server.requestsTo(QString::fromLatin1(function)).size(); }
    // Waits until the server has answered `n` reports and the workspace is idle.
    bool settle(int reports)
    {
        // All three conditions are needed. The count is reached when a request arrives, before its
        // answer is applied, while an idle server alone could mean that the reload has not sent
        // anything yet. The result is false after five seconds, so callers wrap it in QVERIFY.
        return QTest::qWaitFor([&] {
            return requests(SalesWorkspaceApi::kOwnerSummary) >= reports && server.inFlight() == 0 && !ws->isLoading();
        }, 5000);
    }
};

QStringList names(const SalesRecordList &records)
{
    QStringList out;
    for (const SalesRecord &r : records)
        out << r.value(QStringLiteral("name")).toString();
    return out;
}

// Returns the first match. An unknown name gives an empty object, whose fields read as empty text,
// 0 or false, so a check for zero needs a companion that expects a real value.
QJsonObject byName(const SalesRecordList &records, const QString &name)
{
    for (const SalesRecord &r : records)
        if (r.value(QStringLiteral("name")).toString() == name)
            return r.toJson();
    return {};
}

} // namespace

void TestSalesWorkspace::ownViewLoad()
{
    Env env;
    // The spy is connected before opening; signals sent during the load would otherwise be missed.
    QSignalSpy changed(env.ws.get(), &SalesWorkspace::changed);
    // An empty role type leads to the own view.
    env.open(Env::identity(kDemo, QString()));
    SalesWorkspace &ws = *env.ws;

    QVERIFY(!ws.isTeamView());
    QVERIFY(!ws.isLoading());
    QVERIFY(changed.count() > 0);
    // The range covers the whole day, from midnight to the last second, although the requests
    // carry just the dates.
    QCOMPARE(ws.fromDate(), QDateTime(env.clock.today(), QTime(0, 0)));
    QCOMPARE(ws.toDate(), QDateTime(env.clock.today(), QTime(23, 59, 59)));
    QCOMPARE(ws.paymentModes(), (QStringList{"Cash", "Mobile Money", "Bank Transfer", "Cheque"}));

    // Every call: Basic credentials with the session id, JSON content type, the range as days.
    const QString day = env.clock.today().toString(Qt::ISODate);
    for (const char *fn : {SalesWorkspaceApi::kPaymentModes, SalesWorkspaceApi::kEnabledUsers, SalesWorkspaceApi::kOwnerSummary,
                           SalesWorkspaceApi::kExcessCash, SalesWorkspaceApi::kBackdated}) {
        const QList<FakeRequest> sent = env.server.requestsTo(QString::fromLatin1(fn));
        QVERIFY2(!sent.isEmpty(), fn);
        const FakeRequest &req = sent.constFirst();
        QVERIFY2(env.backend->hasBasicAuth(req), fn);
        QCOMPARE(req.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
        QCOMPARE(req.header("content-type"), QByteArray("application/json"));
        // Names starting with "reports" or "journal" are the ones that take a range. The payment
        // mode and user lists do not depend on one.
        if (QByteArray(fn).startsWith("reports") || QByteArray(fn).startsWith("journal")) {
            QCOMPARE(req.queryValue(QStringLiteral("from_date")), day);
            QCOMPARE(req.queryValue(QStringLiteral("to_date")), day);
        }
    }
    // The opening sequence: excess cash three times, the backdated count twice.
    QCOMPARE(env.requests(SalesWorkspaceApi::kExcessCash), 3);
    QCOMPARE(env.requests(SalesWorkspaceApi::kBackdated), 2);

    // Own records after attribution: the sale credited to Amina has left.
    QCOMPARE(names(ws.allInvoices()), (QStringList{"ACC-SINV-2026-10001", "ACC-SINV-2026-10002", "ACC-SINV-2026-10006"}));
    QCOMPARE(names(ws.filteredInvoices()), names(ws.allInvoices()));
    QCOMPARE(names(ws.filteredPayments()), QStringList{"ACC-PAY-2026-20001"});
    // The credited sale sits in Amina's list and still tells who rang it up.
    QCOMPARE(byName(ws.invoicesByUser().value(kAmina), "ACC-SINV-2026-10004").value("original_owner").toString(), kDemo);

    const QJsonObject returned = byName(ws.allInvoices(), "ACC-SINV-2026-10001");
    QCOMPARE(returned.value("status").toString(), QStringLiteral("Partially Returned"));
    // The listed amount is already net of the return, and the 10,000 to give back is kept in a
    // field of its own.
    QCOMPARE(returned.value("display_amount").toDouble(), 35000.0);
    QCOMPARE(returned.value("refund_due").toDouble(), 10000.0);
    const QJsonObject partly = byName(ws.allInvoices(), "ACC-SINV-2026-10002");
    QCOMPARE(partly.value("paid_amount").toDouble(), 70000.0); // the listed payment's allocation counts
    QCOMPARE(partly.value("status").toString(), QStringLiteral("Partly Paid"));
    QCOMPARE(ws.returnsByInvoice().value("ACC-SINV-2026-10001").size(), 1);

    const UserSummary *own = ws.userSummaryByEmail(kDemo);
    QVERIFY(own);
    QCOMPARE(own->totalSales, 165000.0);
    QCOMPARE(own->totalReturns, 10000.0);
    QCOMPARE(own->totalExcessCash, 20000.0);
    // The 155,000 equals sales of 165,000 less returns of 10,000, and one of the two amounts of
    // 20,000 is the excess cash checked above. Together they make 195,000.
    QCOMPARE(own->netBalance, 155000.0 + 20000.0 + 20000.0);
    QCOMPARE(own->refundsDue, 10000.0);
    // Three records are listed but two are counted, because the return document is no sale. The
    // status counts leave it out as well.
    QCOMPARE(ws.summaryInvoiceCount(), 2);
    QCOMPARE(ws.statusCounts().keys(), (QStringList{"Partially Returned", "Partly Paid"}));
    // With no status or search set, the summary, the range and the user's own record must all tell
    // the same figures.
    QCOMPARE(ws.summaryTotals(), SalesTotals::of(*own));
    QCOMPARE(ws.rangeTotals(), ws.summaryTotals());

    // Own view: only the signed-in user's excess cash and backdated sales.
    QCOMPARE(ws.excessCashByUser().keys(), QStringList{kDemo});
    QCOMPARE(ws.excessCashEntries().size(), 1);
    QCOMPARE(ws.excessCashRecordCount(), 1); // the one the user posted, not the team's two
    QCOMPARE(ws.excessCashByCostCenter().value("Main - NS"), 20000.0);
    QCOMPARE(ws.backdatedCount(), 1);
    // A load that goes well must not bother the user with a notice.
    QVERIFY(env.notifier.shown().isEmpty());
}

void TestSalesWorkspace::adminTeamView()
{
    Env env;
    // Other tests write this role as "Admin" and "admin"; the case makes no difference. This user
    // has no records in the sample, so what is seen belongs to others.
    env.open(Env::identity(QStringLiteral("boss@nuvex.test"), QStringLiteral("ADMIN")));
    SalesWorkspace &ws = *env.ws;
    QVERIFY(ws.isAdmin());
    QVERIFY(ws.isTeamView());

    QCOMPARE(ws.allInvoices().size(), 3 + 3 + 1); // every user's list, the moved sale included
    // One less than the seven listed, as the demo user's return document is not counted.
    QCOMPARE(ws.getTotalInvoicesCount(), 2 + 3 + 1);
    QCOMPARE(ws.costCenterSummaries().keys(), (QStringList{"Main - NS", "Kampala Road - NS"}));
    QCOMPARE(ws.costCenterSummaries().value("Main - NS").users, (QStringList{kAmina, kDemo}));

    const UserSummary *amina = ws.userSummaryByEmail(kAmina);
    QVERIFY(amina);
    // Her own 165,000 plus the 30,000 sale credited to her by the demo user.
    QCOMPARE(amina->totalSales, 165000.0 + 30000.0);
    QCOMPARE(amina->overpayment, 0.0); // change handed back is no overpayment
    const UserSummary *okello = ws.userSummaryByEmail(kOkello);
    QCOMPARE(okello->totalExpenses, 15000.0);
    QCOMPARE(okello->netBalance, 250000.0 - 15000.0 + 5000.0);

    // Adding up the users must give the range total, which would fail if the moved sale counted
    // for both users or for neither.
    double sales = 0;
    for (const UserSummary &s : ws.userSummaries())
        sales += s.totalSales;
    QCOMPARE(ws.rangeTotals().sales, sales);
    QCOMPARE(ws.summaryInvoiceCount(), 6);
    QCOMPARE(ws.excessCashByUser().keys(), (QStringList{kDemo, kOkello}));
    QCOMPARE(ws.backdatedCount(), 1);
    QCOMPARE(ws.getFilteredUsers().size(), ws.userSummaries().size());
    // With "All" and no search a user's list keeps its return documents.
    QCOMPARE(ws.getFilteredUserInvoices(kDemo).size(), 3);
    // The status narrows the lists inside each user as well as the users shown: those without a
    // matching invoice drop out, Amina among them.
    ws.filterInvoices(QStringLiteral("Partly Paid"));
    QCOMPARE(names(ws.getFilteredUserInvoices(kDemo)), QStringList{"ACC-SINV-2026-10002"});
    QCOMPARE(ws.getFilteredUsers().size(), 2); // demo and Okello
}

void TestSalesWorkspace::managerTeamView()
{
    Env env;
    env.open(Env::identity(QStringLiteral("manager@nuvex.test"), QStringLiteral("Manager"), QStringLiteral("Kampala Road - NS")));
    SalesWorkspace &ws = *env.ws;
    QVERIFY(ws.isManager());
    QVERIFY(ws.isTeamView());
    // Totals: the manager's cost centre only; lists and counts: every loaded user.
    QCOMPARE(ws.scopeUsers().size(), 1);
    QCOMPARE(ws.rangeTotals().sales, 250000.0);
    QCOMPARE(ws.summaryTotals().expenses, 15000.0);
    QCOMPARE(ws.summaryInvoiceCount(), 1);
    QCOMPARE(ws.getTotalInvoicesCount(), 6);
    QCOMPARE(ws.filteredInvoices().size(), 7);
    QCOMPARE(ws.backdatedCount(), 1);

    // Switching to the own view: nothing of the manager's own in the report.
    ws.toggleAdminSalesView();
    // The toggle starts a reload and returns at once. Opening made the first report, so this waits
    // for the second.
    QVERIFY(env.settle(2));
    QVERIFY(!ws.isTeamView());
    QVERIFY(ws.allInvoices().isEmpty());
    QCOMPARE(ws.summaryInvoiceCount(), 0);
    // The manager has no entry in the report, and that must read as zero totals, not as the
    // figures of the team view before it.
    QCOMPARE(ws.rangeTotals(), SalesTotals());
    QVERIFY(env.notifier.shown().isEmpty());
}

// A sale rung up by one user and credited to another is voided: the server's
// report leaves it out of every total, so it moves nothing, and each figure
// shown for a user (team view, the user's card, the own view's cards, status
// breakdown and the sales summary) is the server's.
void TestSalesWorkspace::voidedSaleCreditedElsewhereCountsForNobody()
{
    Env env;
    // The demo user rang up the sale and signs in as admin here, so both sides of the credit are
    // visible in one workspace.
    env.open(Env::identity(kDemo, QStringLiteral("Admin")));
    SalesWorkspace &team = *env.ws;
    QVERIFY(team.isTeamView());
    QCOMPARE(team.userSummaryByEmail(kAmina)->totalSales, 165000.0 + 30000.0); // the credited sale counts for Amina
    SalesRecordActions actions(env.api, env.clock, env.notifier, team, nullptr);
    // A falsy result is the good outcome: further down the sale reads as Cancelled.
    QVERIFY(!QCoro::waitFor(actions.cancelInvoice(QStringLiteral("ACC-SINV-2026-10004"))));
    // Cancelling makes the workspace load the report again, and the figures below must come from
    // that second answer.
    QVERIFY(env.settle(2));

    // The server's own totals per user, as its report states them.
    const ApiReply report = QCoro::waitFor(SalesWorkspaceApi(env.api).ownerSummary(env.clock.today(), env.clock.today()));
    const QJsonObject data = QJsonDocument::fromJson(report.body).object().value("message").toObject().value("data").toObject();
    // Amina falls from 195,000 to 165,000, and the 30,000 does not go back to the demo user
    // either.
    QCOMPARE(data.value(kAmina).toObject().value("total_sales").toDouble(), 165000.0);
    QCOMPARE(data.value(kDemo).toObject().value("total_sales").toDouble(), 165000.0);
    for (const QString &user : {kDemo, kAmina, kOkello}) {
        const UserSummary *s = team.userSummaryByEmail(user);
        QVERIFY2(s, qPrintable(user));
        const QJsonObject entry = data.value(user).toObject();
        // Each pair ties a field of the report to the summary member that must equal it. The
        // failure text names the user and the field, since one check serves fifteen comparisons.
        for (const auto &[key, value] : {std::pair{"total_sales", s->totalSales}, {"total_paid_sales", s->totalPaidSales},
                                         {"total_credit_sales", s->totalCreditSales}, {"total_returns", s->totalReturns},
                                         {"total_payments", s->totalPayments}})
            QVERIFY2(entry.value(QLatin1String(key)).toDouble() == value, qPrintable(user + u' ' + QLatin1String(key)));
    }
    // Still listed for Amina, as voided; her team card adds it nowhere.
    const SalesRecordList aminas = team.getFilteredUserInvoices(kAmina);
    QCOMPARE(byName(aminas, "ACC-SINV-2026-10004").value("status").toString(), QStringLiteral("Cancelled"));
    const TeamUserCardFigures card =
        TeamRules::userCardFigures(*team.userSummaryByEmail(kAmina), aminas, team.paymentsByUser().value(kAmina));
    // The list handed to the card still contains the voided sale, so the card must skip it by
    // itself; counting it would give 195,000.
    QCOMPARE(card.totalSales, 165000.0);
    QCOMPARE(card.collected, 165000.0);

    // Amina's own view: her cards, the status breakdown and the sales summary agree.
    SalesWorkspace own(env.api, env.clock, env.notifier);
    QCoro::waitFor(own.open(Env::identity(kAmina, QStringLiteral("User"))));
    QVERIFY(!own.isTeamView());
    QCOMPARE(own.userSummaryByEmail(kAmina)->totalSales, 165000.0);
    QCOMPARE(own.summaryTotals().sales, 165000.0);
    QCOMPARE(own.rangeTotals().sales, 165000.0);
    // Summed over whatever statuses exist, so a voided sale appearing with its amount under any of
    // them would push the sum above 165,000.
    double breakdown = 0;
    for (const QString &status : own.statusAmounts().keys())
        breakdown += own.statusAmounts().value(status);
    QCOMPARE(breakdown, 165000.0);
    QCOMPARE(own.summaryInvoiceCount(), 2);
    SalesRecordsByUser listed;
    // The sales summary works from the invoices the view lists, not from the server's totals,
    // which makes this a separate way to the same 165,000.
    listed[kAmina] = own.filteredInvoices();
    const SalesSummaryUserTotals summary =
        SalesSummary::calculateUserTotals(SalesSummary::ownViewUser(kAmina, QStringLiteral("Amina Nakato")), listed);
    QCOMPARE(summary.total, 165000.0);
    QCOMPARE(summary.invoiceCount, 2);
}

void TestSalesWorkspace::saleWithChangeCountsWhatItKept_data()
{
    QTest::addColumn<QString>("creditedTo"); // the sale with change, else its seller keeps it
    QTest::addColumn<double>("aminaSales");
    QTest::addColumn<double>("aminaCash");
    QTest::addColumn<double>("demoSales");
    QTest::addColumn<double>("demoCash");
    // Amina's day: 75,000 and 90,000 of her own, and 30,000 credited to her.
    QTest::newRow("its seller's") << QString() << 195000.0 << 195000.0 << 165000.0 << 95000.0;
    // The 90,000 moves as a whole: Amina drops from 195,000 to 105,000, the demo user rises from
    // 165,000 to 255,000. His cash goes from 95,000 to 185,000; with the change counted in it
    // would be 195,000.
    QTest::newRow("credited to another user") << kDemo << 105000.0 << 105000.0 << 255000.0 << 185000.0;
}

// Amina's sale of 90,000, paid with 100,000 and 10,000 given back: the server
// books it paid 100,000 with 10,000 change. Whoever it counts for, Cash Sales
// take the 90,000 that came in, the sale is paid, not overpaid, and its
// figures owe no refund.
void TestSalesWorkspace::saleWithChangeCountsWhatItKept()
{
    QFETCH(QString, creditedTo);
    QFETCH(double, aminaSales);
    QFETCH(double, aminaCash);
    QFETCH(double, demoSales);
    QFETCH(double, demoCash);
    Env env;
    // The sale is changed in the backend before opening, so the first report already carries the
    // credit. Setting custom_user is what moves a sale to another user's figures.
    for (QJsonObject &sale : sampleSalesRecords(*env.backend).users[kAmina].sales)
        if (sale.value("name").toString() == QLatin1String("ACC-SINV-2026-10102") && !creditedTo.isEmpty())
            sale.insert(QStringLiteral("custom_user"), creditedTo);
    env.open(Env::identity(QStringLiteral("boss@nuvex.test"), QStringLiteral("Admin")));
    SalesWorkspace &ws = *env.ws;

    const UserSummary *amina = ws.userSummaryByEmail(kAmina);
    const UserSummary *demo = ws.userSummaryByEmail(kDemo);
    QVERIFY(amina && demo);
    QCOMPARE(amina->totalSales, aminaSales);
    QCOMPARE(amina->totalPaidSales, aminaCash);
    QCOMPARE(demo->totalSales, demoSales);
    QCOMPARE(demo->totalPaidSales, demoCash);
    QCOMPARE(amina->overpayment, 0.0);
    QCOMPARE(demo->overpayment, 0.0);

    // The sale must be looked up under the user it counts for, not under its seller.
    const QString receiver = creditedTo.isEmpty() ? kAmina : creditedTo;
    const QJsonObject sale = byName(ws.invoicesByUser().value(receiver), "ACC-SINV-2026-10102");
    QCOMPARE(sale.value("status").toString(), QStringLiteral("Paid"));
    // The workspace's copy holds what was kept, 100,000 less 10,000 change, while the server's row
    // below still holds both amounts.
    QCOMPARE(sale.value("paid_amount").toDouble(), 90000.0);
    QCOMPARE(sale.value("outstanding_amount").toDouble(), 0.0);
    QVERIFY(!sale.value("overpaid").toBool());
    // The invoice's figures, from the workspace's copy and from the server's row alike.
    QJsonObject served;
    // The backend keeps the row under its seller even when the sale is credited to someone else,
    // so this looks under Amina in both cases.
    for (const QJsonObject &row : sampleSalesRecords(*env.backend).users.value(kAmina).sales)
        if (row.value("name").toString() == QLatin1String("ACC-SINV-2026-10102"))
            served = row;
    QCOMPARE(served.value("paid_amount").toDouble(), 100000.0);
    QCOMPARE(served.value("change_amount").toDouble(), 10000.0);
    // The two rows state the payment differently but must end at the same figures. The 10,000
    // comes off the server's 100,000, and must not come off the copy's 90,000 a second time.
    for (const QJsonObject &invoice : {sale, served}) {
        const InvoiceFigures::Amounts a = InvoiceFigures::amounts(invoice, {});
        QCOMPARE(a.paid, 90000.0);
        QCOMPARE(a.refundDue, 0.0);
        QCOMPARE(a.outstanding, 0.0);
    }
}

void TestSalesWorkspace::teamMemberCannotSwitch()
{
    Env env;
    // The role has a space at its end on purpose: the text is not trimmed before it is compared.
    env.open(Env::identity(QString(), QStringLiteral("manager "), QString()));
    SalesWorkspace &ws = *env.ws;
    // No e-mail: the full name is the key; "manager " is not a manager.
    QCOMPARE(ws.userEmail(), QStringLiteral("Someone"));
    QVERIFY(!ws.isManager());
    QVERIFY(!ws.showAdminSales());
    // Noted before the toggle, so that the check at the end proves no further report was asked
    // for.
    const int reports = env.requests(SalesWorkspaceApi::kOwnerSummary);
    ws.toggleAdminSalesView();
    // Gives a reload started by mistake the time to reach the server; checking at once would pass
    // even then.
    QTest::qWait(50);
    QVERIFY(!ws.isTeamView());
    QCOMPARE(env.requests(SalesWorkspaceApi::kOwnerSummary), reports);
}

void TestSalesWorkspace::reportFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("lasting"); // 10 seconds: the server's own text to read

    // The answer arrives with status 200, so the failure has to be found in the body. Its text
    // comes from the server, which is why the notice stays longer.
    QTest::newRow("server error") << 200 << QByteArray(R"({"message":{"status":"error","message":"Lock wait timeout"}})")
                                  << "Server Error: Lock wait timeout" << true;
    QTest::newRow("server error without text") << 200 << QByteArray(R"({"message":{"status":"error"}})")
                                               << "Server Error: Unknown database error" << true;
    QTest::newRow("success without data") << 200 << QByteArray(R"({"message":{"status":"success"}})")
                                          << "No data found or invalid response structure" << false;
    QTest::newRow("no message") << 200 << QByteArray(R"({"data":{}})") << "No data found or invalid response structure"
                                << false;
    // The body's own message is not shown for such a status; the notice gives the number alone.
    QTest::newRow("status other than 200") << 417 << QByteArray(R"({"message":"denied"})") << "Failed to fetch data: 417"
                                           << false;
    QTest::newRow("gateway's page") << 502 << QByteArray("<html><h1>502 Bad Gateway</h1></html>")
                                    << "Failed to fetch data: 502" << false;
    // Just the beginning of the notice is given, as the test compares with startsWith and leaves
    // the parser's wording open.
    QTest::newRow("body that is not JSON") << 200 << QByteArray("<html>oops</html>") << "Error fetching data: " << false;
    // The raw literal passes the escape to the JSON parser untouched. Half a surrogate pair is not
    // valid text, so the whole answer is refused although the rest of it is well formed.
    QTest::newRow("a user's name with a lone surrogate escape")
        << 200 << QByteArray(R"({"message":{"status":"success","data":{"Caf\ud800":{"invoices":[],"payments":[]}}}})")
        << "Error fetching data: " << false;
    // The users are the keys of an object here, so a list cannot be read even when the status says
    // success.
    QTest::newRow("data that is not a map") << 200 << QByteArray(R"({"message":{"status":"success","data":[1]}})")
                                            << "Error fetching data: " << false;
}

void TestSalesWorkspace::reportFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, notice);
    QFETCH(bool, lasting);

    Env env;
    // This load succeeds and provides the records that the failing reload has to leave alone.
    env.open(Env::identity(kDemo, QString()));
    SalesWorkspace &ws = *env.ws;
    const SalesRecordList before = ws.filteredInvoices();
    const QList<UserSummary> summaries = ws.userSummaries();
    QVERIFY(!before.isEmpty());

    // Replaces the route after opening, so the failure hits the second report. Status and body are
    // captured by value and stay with the handler.
    env.server.onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary), [status, body](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    ws.refresh();
    // The flag is set before refresh() returns, ahead of any answer, and must be cleared after a
    // failure too.
    QVERIFY(ws.isRefreshing());
    QVERIFY(env.settle(2));
    QVERIFY(!ws.isRefreshing());

    // One failed reload gives one notice, not one for each call it made.
    QCOMPARE(env.notifier.shown().size(), 1);
    const RecordingNotifier::Shown shown = env.notifier.firstShown();
    QVERIFY2(shown.message.startsWith(notice), qPrintable(shown.message));
    QVERIFY(shown.options.isError);
    // It passes: what must not be missed stands elsewhere, and the cashier
    // can load the records again.
    QVERIFY(!shown.options.sticky);
    if (lasting)
        QCOMPARE(shown.options.durationMs, 10000);
    // The lists of the range read before stay, from the last load.
    QCOMPARE(names(ws.filteredInvoices()), names(before));
    // These two differ: the figures shown are older than the last attempt, but there are figures,
    // so the read as a whole does not count as failed.
    QVERIFY(ws.figuresFromLastLoad());
    QVERIFY(!ws.readFailed());
    // The maps and summaries of the previous load remain.
    QCOMPARE(ws.userSummaries(), summaries);
    QCOMPARE(names(ws.allInvoices()), names(before));
}

void TestSalesWorkspace::paymentModes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("names in server order, empty ones dropped")
        << 200 << QByteArray(R"({"message":[{"name":"Visa"},{"name":""},{"mode":"x"},{"name":"Cash"}]})")
        << QStringList{"Visa", "Cash"};
    // A number, a list and a boolean are dropped, not turned into text such as "-1" or "true".
    QTest::newRow("names that are not text are dropped")
        << 200 << QByteArray(R"({"message":[{"name":-1},{"name":["Cash"]},{"name":true},{"name":"Visa"}]})")
        << QStringList{"Visa"};
    // A fresh workspace has no modes yet, so "unchanged" shows here as an empty list.
    QTest::newRow("not a list: unchanged") << 200 << QByteArray(R"({"message":{"name":"Cash"}})") << QStringList{};
    // The fallback has three names. The sample backend's own list has "Cheque" as a fourth, so the
    // two can be told apart.
    QTest::newRow("other status: the fallback") << 417 << QByteArray("{}")
                                               << QStringList{"Cash", "Mobile Money", "Bank Transfer"};
}

void TestSalesWorkspace::paymentModes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    Env env;
    env.server.onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kPaymentModes), [status, body](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    // Called without opening the workspace, so no earlier load has filled the list.
    QCoro::waitFor(env.ws->fetchPaymentModes());
    QCOMPARE(env.ws->paymentModes(), expected);
}

void TestSalesWorkspace::sideFetchFailuresKeepValues()
{
    Env env;
    env.open(Env::identity(QStringLiteral("boss@nuvex.test"), QStringLiteral("Admin")));
    SalesWorkspace &ws = *env.ws;
    // Held as copies, so the reloads below cannot alter what the later checks compare with.
    const auto excessUsers = ws.excessCashByUser();
    const auto summaries = ws.costCenterSummaries().keys();
    QCOMPARE(ws.backdatedCount(), 1);

    // The balances count the excess cash: a reload without it fails whole and
    // keeps what was read, from the last load.
    const FakeHandler excess = env.server.route("GET", QString::fromLatin1(SalesWorkspaceApi::kExcessCash));
    QVERIFY(excess);
    env.server.onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kExcessCash),
                        [](const FakeRequest &) { return FakeResponse::message(QJsonObject{{"success", false}}); });
    ws.refresh();
    // settle() does not fit here, as it would wait for a second report that this reload never asks
    // for.
    QVERIFY(QTest::qWaitFor([&] { return !ws.isRefreshing() && !ws.isLoading(); }, 5000));
    // Still the one from opening: without the excess cash the reload stops before it reaches the
    // report.
    QCOMPARE(env.requests(SalesWorkspaceApi::kOwnerSummary), 1);
    QVERIFY(ws.figuresFromLastLoad());
    QVERIFY(!ws.loadError().isEmpty());
    QCOMPARE(ws.excessCashByUser(), excessUsers);
    QVERIFY(!ws.excessCashError().isEmpty());
    QCOMPARE(ws.costCenterSummaries().keys(), summaries);

    // The count beside the records keeps its figure and says it could not be
    // read again; a missing user list leaves every user in "Unknown".
    env.server.onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kExcessCash), excess);
    env.server.onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kBackdated),
                        [](const FakeRequest &) { return FakeResponse::drop(); });
    // The user list fails together with the backdated count, which shows that neither of them
    // stops the reload.
    env.server.onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kEnabledUsers),
                        [](const FakeRequest &) { return FakeResponse::message(QJsonArray(), 403); });
    ws.refresh();
    QVERIFY(env.settle(2));
    QVERIFY(QTest::qWaitFor([&] { return env.requests(SalesWorkspaceApi::kBackdated) >= 3; }, 30000));
    // The dropped answer is read a moment after it was asked for.
    QTRY_VERIFY_WITH_TIMEOUT(!ws.backdatedCountError().isEmpty(), 30000);
    // The load counts as successful although two side calls failed; the report and the excess cash
    // were read.
    QVERIFY(ws.lastLoadSucceeded());
    QCOMPARE(ws.excessCashByUser(), excessUsers);
    // The error of the first reload must not outlive a successful read.
    QVERIFY(ws.excessCashError().isEmpty());
    // The old figure and the error stand side by side: the number is still shown, with word that
    // it may be out of date.
    QCOMPARE(ws.backdatedCount(), 1);
    QVERIFY(!ws.backdatedCountError().isEmpty());
    // Without the user list every user is in "Unknown", unless an expense names a station.
    QCOMPARE(ws.costCenterSummaries().keys(), (QStringList{"Unknown", "Kampala Road - NS"}));
}

void TestSalesWorkspace::statusSearchAndBackdated()
{
    Env env;
    env.open(Env::identity(kDemo, QString()));
    SalesWorkspace &ws = *env.ws;
    QSignalSpy report(&ws, &SalesWorkspace::backdatedReportRequested);

    // The filter works on the records already loaded. The result is there when the call returns,
    // so no waiting is needed.
    ws.filterInvoices(QStringLiteral("Partly Paid"));
    QCOMPARE(names(ws.filteredInvoices()), QStringList{"ACC-SINV-2026-10002"});
    // Own view: the counts follow the filtered list.
    QCOMPARE(ws.statusCounts().keys(), QStringList{"Partly Paid"});
    QCOMPARE(ws.summaryInvoiceCount(), 1);
    QCOMPARE(ws.chipCount(QStringLiteral("All")), 1);
    QCOMPARE(ws.chipCount(QStringLiteral("Partly Paid")), 1);
    QCOMPARE(ws.chipCount(QStringLiteral("Paid")), 0);
    // This count is fetched on its own and does not follow the filtered list, unlike the chips
    // above.
    QCOMPARE(ws.chipCount(QStringLiteral("Backdated")), 1);
    QVERIFY(ws.showsStatusBreakdown());

    ws.filterInvoices(QStringLiteral("All"));
    // The query is stored in lower case and matched without regard to case, so "RICE" finds the
    // invoice.
    ws.filterInvoicesBySearch(QStringLiteral("RICE"));
    QCOMPARE(ws.searchQuery(), QStringLiteral("rice"));
    QCOMPARE(names(ws.filteredInvoices()), QStringList{"ACC-SINV-2026-10002"});
    QVERIFY(ws.filteredPayments().isEmpty());
    // A search hides the breakdown, while a status filter, as above, leaves it showing.
    QVERIFY(!ws.showsStatusBreakdown());
    ws.filterInvoicesBySearch(QStringLiteral("Mobile"));
    QCOMPARE(names(ws.filteredPayments()), QStringList{"ACC-PAY-2026-20001"});
    // Clears the search, so that the list noted next is the full one.
    ws.filterInvoicesBySearch(QString());

    // Backdated: the report opens for the range and the lists stay.
    const SalesRecordList before = ws.filteredInvoices();
    ws.toggleBackdated();
    QCOMPARE(ws.selectedStatus(), QStringLiteral("Backdated"));
    QCOMPARE(report.count(), 1);
    // The signal carries the start of the range first and the user as its third argument.
    QCOMPARE(report.at(0).at(0).toDateTime(), ws.fromDate());
    QCOMPARE(report.at(0).at(2).toString(), kDemo);
    QCOMPARE(names(ws.filteredInvoices()), names(before));
    // The second toggle goes back to "All" without asking for the report again, which is why the
    // signal count stays at 1.
    ws.toggleBackdated();
    QCOMPARE(ws.selectedStatus(), QStringLiteral("All"));
    QCOMPARE(report.count(), 1);
}

void TestSalesWorkspace::clearFiltersAndViewSwitch()
{
    Env env;
    env.open(Env::identity(QStringLiteral("boss@nuvex.test"), QStringLiteral("admin")));
    SalesWorkspace &ws = *env.ws;
    QSignalSpy cleared(&ws, &SalesWorkspace::searchCleared);

    ws.applyQuickRange(SalesQuickRange::Month);
    // The new range is in place as soon as the call returns, before the reload has ended. The
    // clock stands in January 2026, so the month starts on the 1st.
    QCOMPARE(ws.fromDate(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    QVERIFY(env.settle(2));
    QCOMPARE(env.server.lastRequestTo(QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary)).queryValue("from_date"),
             QStringLiteral("2026-01-01"));

    ws.filterInvoices(QStringLiteral("Paid"));
    ws.filterInvoicesBySearch(QStringLiteral("kato"));
    ws.toggleExpanded(SalesWorkspace::Expandable::User, kDemo);
    QVERIFY(ws.isExpanded(SalesWorkspace::Expandable::User, kDemo));
    // Opening and the change of range have both asked for excess cash by now, so the check after
    // clearing measures the increase.
    const int excessBefore = env.requests(SalesWorkspaceApi::kExcessCash);
    ws.clearFilters();
    QCOMPARE(env.notifier.messages(), QStringList{"Filters cleared successfully"});
    QVERIFY(!env.notifier.firstShown().options.isError);
    QCOMPARE(ws.selectedStatus(), QStringLiteral("All"));
    QVERIFY(ws.searchQuery().isEmpty());
    QCOMPARE(cleared.count(), 1);
    // Clearing also sets the range back to today, not just the status and the search, and
    // therefore loads a third report.
    QCOMPARE(ws.fromDate(), QDateTime(env.clock.today(), QTime(0, 0)));
    QVERIFY(env.settle(3));
    // The reload repeats the opening sequence, which asks for the excess cash three times.
    QVERIFY(QTest::qWaitFor([&] { return env.requests(SalesWorkspaceApi::kExcessCash) >= excessBefore + 3; }, 3000));

    ws.filterInvoices(QStringLiteral("Paid"));
    // Switching the view drops the status, the search and the opened cards, and the search field
    // is told a second time to empty itself.
    ws.toggleAdminSalesView();
    QVERIFY(!ws.showAdminSales());
    QCOMPARE(ws.selectedStatus(), QStringLiteral("All"));
    QVERIFY(!ws.isExpanded(SalesWorkspace::Expandable::User, kDemo));
    QCOMPARE(cleared.count(), 2);
    // The choice of view changes at once, but the view itself is checked after the reload, the
    // fourth report here and the fifth when switching back.
    QVERIFY(env.settle(4));
    QVERIFY(!ws.isTeamView());
    ws.toggleAdminSalesView();
    QVERIFY(env.settle(5));
    QVERIFY(ws.isTeamView());
    QCOMPARE(ws.allInvoices().size(), 7);
}

void TestSalesWorkspace::latestRangeStands()
{
    Env env;
    env.open(Env::identity(kDemo, QString()));
    SalesWorkspace &ws = *env.ws;

    // The month's answer is slow; the day's answer arrives first and must stand.
    env.server.onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary), [](const FakeRequest &req) {
        // The start date tells the two requests apart; the day's range begins later than the first
        // of the month.
        const bool month = req.queryValue(QStringLiteral("from_date")) == QStringLiteral("2026-01-01");
        QJsonObject sale{{"name", month ? "MONTH" : "DAY"}, {"grand_total", 10}, {"posting_date", "2026-01-15"}};
        QJsonObject entry{{"total_sales", 10}, {"sales", QJsonArray{sale}}};
        QJsonObject message{{"status", "success"}, {"data", QJsonObject{{kDemo, entry}}}};
        FakeResponse r = FakeResponse::message(message);
        return month ? r.after(300) : r;
    });
    ws.applyQuickRange(SalesQuickRange::Month);
    // The first request must have reached the server before the range changes again. Otherwise the
    // two would not overlap and the order of their answers would prove nothing.
    QVERIFY(QTest::qWaitFor([&] { return env.requests(SalesWorkspaceApi::kOwnerSummary) == 2; }, 3000));
    ws.applyQuickRange(SalesQuickRange::Today);
    QVERIFY(QTest::qWaitFor([&] { return env.requests(SalesWorkspaceApi::kOwnerSummary) == 3; }, 3000));
    QVERIFY(QTest::qWaitFor([&] { return env.server.inFlight() == 0; }, 5000));
    // The server is finished before the workspace has handled the last answer. This leaves time
    // for the month's late answer to do its damage, if it could.
    QTest::qWait(100);
    QVERIFY(!ws.isLoading());
    QCOMPARE(names(ws.allInvoices()), QStringList{"DAY"});
}

void TestSalesWorkspace::latestRequestOfTheSameRangeStands()
{
    Env env;
    env.open(Env::identity(kDemo, QString()));
    SalesWorkspace &ws = *env.ws;

    // Two reloads of the same day: the first answer is older and slower.
    int asked = 0;
    env.server.onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary), [&asked](const FakeRequest &) {
        // Both requests carry the same range, so they can be told apart only by the order in which
        // they arrive. Comparing ranges would not be enough for the workspace either.
        const bool first = ++asked == 1;
        QJsonObject sale{{"name", first ? "OLD" : "NEW"}, {"grand_total", 10}, {"posting_date", "2026-01-15"}};
        QJsonObject entry{{"total_sales", 10}, {"sales", QJsonArray{sale}}};
        QJsonObject message{{"status", "success"}, {"data", QJsonObject{{kDemo, entry}}}};
        FakeResponse r = FakeResponse::message(message);
        return first ? r.after(300) : r;
    });
    ws.refresh();
    QVERIFY(QTest::qWaitFor([&] { return asked == 1; }, 3000));
    ws.refresh();
    QVERIFY(QTest::qWaitFor([&] { return asked == 2; }, 3000));
    QVERIFY(QTest::qWaitFor([&] { return env.server.inFlight() == 0; }, 5000));
    QTest::qWait(100);
    // The older answer comes last. It must neither replace the newer records nor leave the
    // workspace looking busy.
    QVERIFY(!ws.isLoading());
    QVERIFY(!ws.isRefreshing());
    QVERIFY(ws.lastLoadSucceeded());
    QCOMPARE(names(ws.allInvoices()), QStringList{"NEW"});

    // No read of the workspace waits for ever on a silent server.
    QCOMPARE(SalesWorkspaceApi::request(SalesWorkspaceApi::kOwnerSummary).timeout, std::chrono::milliseconds(30000));
}

void TestSalesWorkspace::closingDuringLoad()
{
    // The sheet closes while its calls are out: the answers find nothing to write to.
    Env env;
    env.server.onMethod("GET", QString::fromLatin1(SalesWorkspaceApi::kExcessCash), [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{"success", true}}).after(100);
    });
    // Used in place of open(), which would not return before the load had ended.
    env.ws->checkUserRole(Env::identity(kDemo, QStringLiteral("Admin")));
    env.ws->clearFilters();
    // The workspace may be destroyed once a request is really out; before that there would be no
    // answer to arrive late.
    QVERIFY(QTest::qWaitFor([&] { return env.server.inFlight() > 0; }, 3000));
    env.ws.reset();
    QVERIFY(QTest::qWaitFor([&] { return env.server.inFlight() == 0; }, 3000));
    // Lets the event loop deliver whatever is still queued, so that an answer writing to the
    // destroyed workspace would show up within this test.
    QTest::qWait(50);
    // The report comes after the excess cash, whose answer was held back for 100 ms. With the
    // workspace gone, nothing may go on to ask for it.
    QCOMPARE(env.requests(SalesWorkspaceApi::kOwnerSummary), 0);
}

void TestSalesWorkspace::noSecretsInLog()
{
    // The capture starts before the Env and outlasts it, so lines logged while setting up, loading
    // and closing are all searched.
    LogCapture log;
    {
        Env env;
        env.open(Env::identity(kDemo, QStringLiteral("Admin")));
    }
    // Looks for the API key, its secret and the session id, the values that the requests carry in
    // their headers. An empty result means none was found.
    const QString leak = log.findLeak({QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret),
                                       QString::fromLatin1(SampleBackend::kSessionId)});
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

// Runs without a GUI but with the event loop that the requests, timers and waits depend on.
QTEST_GUILESS_MAIN(TestSalesWorkspace)
#include "tst_SalesWorkspace.moc"
