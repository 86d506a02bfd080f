/*
 * Checks how sales invoices are regrouped by the user they belong to and by cost centre, and how
 * the report built on that grouping behaves over the network. The first tests feed JSON literals
 * straight to the `Backdated` functions; those that build a `BackdatedInvoicesReport` run its
 * coroutines against a fake server and then read its state. Both halves share `kData`, whose rows
 * mix assigned, returned, unreadable and unlabelled sales. `m_env` supplies the server, API,
 * session and clock, and is rebuilt around each run, so a handler must be registered before the
 * fetch that needs it.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "SampleSalesRecords.h"
#include "core/api/ReadFailure.h"
#include "core/reports/BackdatedInvoices.h"
#include "core/reports/BackdatedInvoicesReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <qcorotask.h>

namespace {

// Malformed JSON gives an empty object rather than a failure, so a typo in a literal shows up
// later as missing rows. QJsonObject also sorts its keys, so users come out alphabetically
// whatever the text says; `kData` lists them in that order already, which is why expected orders
// below can be read off it.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Reduces rows to their names in list order, so one comparison checks both membership and order. A
// name that is missing or not text becomes an empty entry, keeping the length equal to the number
// of rows.
QStringList names(const QList<QJsonObject> &rows)
{
    QStringList out;
    for (const QJsonObject &r : rows)
        out << r.value(QLatin1String("name")).toString();
    return out;
}

QStringList owners(const BackdatedGrouping &g)
{
    QStringList out;
    for (const BackdatedUserGroup &ug : g.invoicesByUser)
        out << ug.owner + QLatin1Char('=') + names(ug.rows).join(u',');
    return out;
}

// amina created S1 (hers), S2 (assigned to bob), R1 (a return); bob is listed
// without sales; carl has a non-list `sales`; dora created S3 (assigned to
// someone not listed), S4 (assigned to herself) and S5 (unreadable total).
const char *kData = R"({
  "amina@shop.test": {"full_name": "Amina N", "sales": [
     {"name":"S1","grand_total":1000,"cost_center":"Main"},
     {"name":"S2","grand_total":"1500","cost_center":"main","custom_user":"bob@shop.test"},
     {"name":"R1","grand_total":-300,"is_return":1,"custom_user":"zed@shop.test"}]},
  "bob@shop.test": {"full_name": "Bob K"},
  "carl@shop.test": {"full_name": "Carl", "sales": {"name":"X"}},
  "dora@shop.test": {"sales": [
     {"name":"S3","grand_total":200,"cost_center":"Main","custom_user":"xavier@shop.test"},
     {"name":"S4","grand_total":50,"cost_center":"Main","custom_user":"dora@shop.test"},
     {"name":"S5","grand_total":"abc","cost_center":null}]}
})";

} // namespace

// Qt Test runs the private slots in declaration order and pairs each test with the slot of the
// same name ending in `_data`, running it once per row there. That naming is a contract: a renamed
// test loses its table unless both change.
class TestBackdatedInvoices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void groupsByActualOwnerAndCostCentre();
    void ownView_data();
    void ownView();
    void answers_data();
    void answers();
    void formatCurrency_data();
    void formatCurrency();
    void userTileFigures();
    void cards_data();
    void cards();
    void cardNamesThatAreNotTextReadAsMissing();

    void fetchSendsTheReportRequest();
    void keepsTheAnswersUserOrder();
    void failedRefreshShowsErrorAndResetsTiles();
    void onlyTheLatestFetchApplies();
    void closingDuringFetchIsHarmless();

private:
    // Held by pointer so that it can be destroyed and built anew between runs. Reports take
    // `m_env->api`, so they are locals of the tests and are gone before `cleanup()` drops it.
    std::unique_ptr<ApiTestEnv> m_env;
};

// Runs before each test and before each data row too, so handlers, recorded requests and session
// edits from one row do not reach the next. The clock starts on 10 March 2026, the same day the
// reports below use as their end date.
void TestBackdatedInvoices::init()
{
    m_env = std::make_unique<ApiTestEnv>(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    m_env->clock.setAutoAdvance(true);
}

void TestBackdatedInvoices::cleanup()
{
    m_env.reset();
}

void TestBackdatedInvoices::groupsByActualOwnerAndCostCentre()
{
    QString error;
    // No viewer means that the rows of every listed user are kept. Carl's `sales` is an object
    // instead of a list and is passed over without an error, whereas a non-object inside a list
    // fails the whole answer, as `answers_data()` shows.
    const BackdatedGrouping g = Backdated::group(obj(kData), std::nullopt, &error);
    QCOMPARE(error, QString());

    QCOMPARE(names(g.invoices), (QStringList{"S1", "S2", "R1", "S3", "S4", "S5"}));
    // Groups appear in the order their first row is met, not in the order users are listed. S5 has
    // no `custom_user` and falls back to its creator dora, joining S4, which reaches the same
    // group by assignment.
    QCOMPARE(owners(g), (QStringList{"amina@shop.test=S1", "bob@shop.test=S2", "zed@shop.test=R1",
                                     "xavier@shop.test=S3", "dora@shop.test=S4,S5"}));

    // Display names only for owners that come from an assignment, the listed
    // user's own full name when it is listed, else the part before "@".
    QCOMPARE(g.userDisplayNames.value("bob@shop.test"), QStringLiteral("Bob K"));
    QCOMPARE(g.userDisplayNames.value("xavier@shop.test"), QStringLiteral("xavier"));
    // Dora has an entry because S4 names her in `custom_user`; having no full name, she gets the
    // part before "@". Amina's S1 belongs to her without an assignment, so she gets none.
    QCOMPARE(g.userDisplayNames.value("dora@shop.test"), QStringLiteral("dora"));
    QVERIFY(!g.userDisplayNames.contains("amina@shop.test"));

    // Grouping writes both roles into the row: `owner_*` is the user the sale was listed under,
    // `actual_owner_*` the one it was assigned to. S3 was created by dora for xavier, so the two
    // differ here.
    const QJsonObject s3 = g.invoices.at(3);
    QCOMPARE(s3.value("owner_email").toString(), QStringLiteral("dora@shop.test"));
    QCOMPARE(s3.value("owner_name").toString(), QStringLiteral("dora"));
    QCOMPARE(s3.value("actual_owner").toString(), QStringLiteral("xavier@shop.test"));
    QCOMPARE(s3.value("actual_owner_name").toString(), QStringLiteral("xavier"));
    // S1 carries no assignment, so the actual owner falls back to the creator and takes her full
    // name from the listing.
    const QJsonObject s1 = g.invoices.at(0);
    QCOMPARE(s1.value("custom_user").toString(), QString());
    QCOMPARE(s1.value("actual_owner_name").toString(), QStringLiteral("Amina N"));
    QCOMPARE(g.invoices.at(5).value("display_cost_center").toString(), QStringLiteral("Unknown"));

    // Returns count in the total count only; unreadable totals count 0 and are no return.
    QCOMPARE(g.totalCount, 6);
    // The text "1500" is read as a number, the -300 of R1 is left out and "abc" adds 0, which
    // gives 2750.
    QCOMPARE(g.totalAmount, 1000.0 + 1500 + 200 + 50);
    // Cost centres are compared with case, so "Main" and "main" stay apart. "Unknown" is first met
    // at R1, which has no cost centre at all, and again at S5, where it is null.
    QCOMPARE(g.costCenterOrder, (QStringList{"Main", "main", "Unknown"}));
    const CostCenterGroup main = g.costCenterData.value("Main");
    QCOMPARE(main.totalSales, 1250.0);
    QCOMPARE(main.totalInvoices, 3);
    QCOMPARE(main.users, (QStringList{"amina@shop.test", "xavier@shop.test", "dora@shop.test"}));
    // R1 and S5 both land here. The return puts zed among the users but adds neither count nor
    // amount; S5 adds one invoice worth 0.
    const CostCenterGroup unknown = g.costCenterData.value("Unknown");
    QCOMPARE(unknown.totalInvoices, 1);
    QCOMPARE(unknown.totalSales, 0.0);
    QCOMPARE(unknown.users, (QStringList{"zed@shop.test", "dora@shop.test"}));
    // Sorted by sales, highest first: 1500, 1250, 0. This differs from `costCenterOrder`, which
    // keeps the order of first appearance.
    QCOMPARE(g.costCentersBySales(), (QStringList{"main", "Main", "Unknown"}));
}

void TestBackdatedInvoices::ownView_data()
{
    QTest::addColumn<QString>("viewer");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<double>("total");

    // Amina sees what she created, wherever it was assigned (bob's own rows
    // would not show); Bob sees only what was assigned to him.
    QTest::newRow("creator") << "amina@shop.test" << QStringList{"S1", "S2", "R1"}
                             << QStringList{"amina@shop.test=S1", "bob@shop.test=S2", "zed@shop.test=R1"}
                             << 2500.0;
    // Bob is listed without sales, so his single row comes from amina's list through the
    // assignment on S2.
    QTest::newRow("assignee") << "bob@shop.test" << QStringList{"S2"} << QStringList{"bob@shop.test=S2"} << 1500.0;
    QTest::newRow("self-assigned") << "dora@shop.test" << QStringList{"S3", "S4", "S5"}
                                   << QStringList{"xavier@shop.test=S3", "dora@shop.test=S4,S5"} << 250.0;
    // The viewer is matched with case: "Bob" finds neither the listed user nor the assignment to
    // "bob", and the result is an empty report.
    QTest::newRow("case counts") << "Bob@shop.test" << QStringList{} << QStringList{} << 0.0;
}

void TestBackdatedInvoices::ownView()
{
    QFETCH(QString, viewer);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, groups);
    QFETCH(double, total);
    const BackdatedGrouping g = Backdated::group(obj(kData), viewer);
    QCOMPARE(names(g.invoices), rows);
    QCOMPARE(owners(g), groups);
    QCOMPARE(g.totalCount, int(rows.size()));
    QCOMPARE(g.totalAmount, total);
    // Cost centres leave returns out of their invoice counts while `totalCount` keeps them. For
    // amina that is 3 rows in total but 2 across the cost centres, since R1 drops out; the other
    // viewers have no return and the two figures agree.
    int inCostCentres = 0;
    for (const QString &cc : g.costCenterOrder)
        inCostCentres += g.costCenterData.value(cc).totalInvoices;
    QCOMPARE(inCostCentres, int(rows.size() - rows.count(QStringLiteral("R1"))));
}

void TestBackdatedInvoices::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("count");

    QTest::newRow("empty data is an empty report") << 200 << QByteArray(R"({"message":{"status":"success","data":{}}})")
                                                   << QString() << 0;
    QTest::newRow("server error") << 500 << QByteArray(R"({"exc":"boom"})")
                                  << "The server answered with an error (HTTP 500). Try again; if it keeps happening, tell the "
                                     "administrator."
                                  << 0;
    // The status word is compared with case, so "Success" is treated as unreadable even though the
    // data beside it would be a valid empty report.
    QTest::newRow("status Success") << 200 << QByteArray(R"({"message":{"status":"Success","data":{}}})")
                                    << ReadFailure::unreadable() << 0;
    QTest::newRow("no data") << 200 << QByteArray(R"({"message":{"status":"success"}})") << ReadFailure::unreadable()
                             << 0;
    QTest::newRow("no message") << 200 << QByteArray(R"({"data":{}})") << ReadFailure::unreadable() << 0;
    QTest::newRow("data not an object") << 200 << QByteArray(R"({"message":{"status":"success","data":[]}})")
                                        << ReadFailure::unreadable() << 0;
    // One bad row rejects the whole answer instead of being skipped, so totals are not shown for
    // part of the data.
    QTest::newRow("row not an object")
        << 200 << QByteArray(R"({"message":{"status":"success","data":{"a@x":{"sales":[1]}}}})")
        << ReadFailure::unreadable() << 0;
    // The full name matters here because S is assigned to b@x, which makes grouping look up that
    // user's display name. A number there makes the answer unreadable.
    QTest::newRow("assigned full name not text")
        << 200
        << QByteArray(R"({"message":{"status":"success","data":{"a@x":{"sales":[{"name":"S","custom_user":"b@x"}]},
                                                                 "b@x":{"full_name":7}}}})")
        << ReadFailure::unreadable() << 0;
    // The handler labels this body as JSON as well, so the message for a foreign page has to come
    // from the content, not from the content type.
    QTest::newRow("body not JSON") << 200 << QByteArray("<html>oops</html>")
                                   << "The network answered with a page of its own instead of the server. Check the connection "
                                      "(it may ask you to sign in), then try again."
                                   << 0;
}

void TestBackdatedInvoices::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(int, count);
    // The lambda copies the row's values, since it is kept by the server and called later from the
    // event loop.
    m_env->server.onMethod("GET", QString::fromLatin1(Backdated::kFunction), [=](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    BackdatedInvoicesReport report(m_env->api, QDate(2026, 3, 1), QDate(2026, 3, 10), std::nullopt);
    // A report counts as loading from construction, before any fetch has started, so a view opened
    // on it does not first show an empty result. The fetch must clear the flag on success and on
    // failure alike.
    QVERIFY(report.isLoading());
    QCoro::waitFor(report.fetchBackdatedInvoices());
    QVERIFY(!report.isLoading());
    QCOMPARE(report.errorMessage(), error);
    QCOMPARE(report.totalCount(), count);
}

void TestBackdatedInvoices::formatCurrency_data()
{
    QTest::addColumn<QJsonValue>("amount");
    QTest::addColumn<QString>("text");
    // The sign is dropped before rounding: 1234.6 becomes 1,235. A caller that needs to mark a
    // return has to show that by other means.
    QTest::newRow("negative by magnitude") << QJsonValue(-1234.6) << "1,235";
    QTest::newRow("zero") << QJsonValue(0) << "0";
    QTest::newRow("millions") << QJsonValue(1234567.4) << "1,234,567";
    QTest::newRow("small") << QJsonValue(999) << "999";
    // Text goes through the same number reading as the totals: "x" counts as 0, while "-5000"
    // below is parsed and then loses its sign.
    QTest::newRow("text not a number") << QJsonValue(QStringLiteral("x")) << "0";
    QTest::newRow("return text") << QJsonValue(QStringLiteral("-5000")) << "5,000";
}

void TestBackdatedInvoices::formatCurrency()
{
    QFETCH(QJsonValue, amount);
    QFETCH(QString, text);
    QCOMPARE(Backdated::formatCurrency(amount), text);
}

void TestBackdatedInvoices::userTileFigures()
{
    // A carries a `display_amount` that differs from its `grand_total`, and B has none, so the
    // expected sum tells which of the two fields a tile uses.
    const BackdatedGrouping g = Backdated::group(obj(R"({
      "amina@shop.test": {"full_name": "Amina", "sales": [
         {"name":"A","grand_total":1000,"display_amount":900,"custom_user":"bob@shop.test"},
         {"name":"B","grand_total":"400","custom_user":"bob@shop.test"},
         {"name":"R","grand_total":-100,"custom_user":"bob@shop.test"}]},
      "bob@shop.test": {"full_name": "Bob", "sales": [{"name":"C","grand_total":50}]}})"),
                                                 std::nullopt);
    const BackdatedUserTile bob = Backdated::userTile(g, QStringLiteral("bob@shop.test"));
    QCOMPARE(bob.name, QStringLiteral("Bob"));
    QVERIFY(bob.assigned);
    QCOMPARE(bob.count, 3);          // A, B, C; the return is listed but not counted
    // `display_amount` wins where present, so A gives 900 and not 1000; B and C fall back to
    // `grand_total`. The total is 1350, with the return left out.
    QCOMPARE(bob.sum, 900.0 + 400 + 50);
    // Bob owns three counted sales, but C is his own creation without an assignment, so just A and
    // B are counted as assigned.
    QCOMPARE(bob.assignedCounts, (QList<QPair<QString, int>>{{"bob@shop.test", 2}}));
    // An owner with no group still gets a tile, named by the part before "@" and with a count of
    // 0, so callers need not check first.
    const BackdatedUserTile nobody = Backdated::userTile(g, QStringLiteral("nobody@shop.test"));
    QCOMPARE(nobody.name, QStringLiteral("nobody"));
    QCOMPARE(nobody.count, 0);
}

void TestBackdatedInvoices::cards_data()
{
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<bool>("bar");
    // Wide on purpose: one row below expects 5,000,000,000 percent, which does not fit in 32 bits.
    QTest::addColumn<qint64>("percent");
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<int>("more");

    // 250 of 1000 is 25 percent. Five items with three shown leave two for `moreItems`.
    QTest::newRow("part paid, five items")
        << obj(R"({"grand_total":1000,"paid_amount":250,"status":"Partly Paid","remarks":"Deliver Friday",
                   "items":[{"item_code":"A","qty":2,"rate":100},{"item_code":"B"},{"item_code":"C"},{"item_code":"D"},{"item_code":"E"}]})")
        << true << qint64(25) << "Deliver Friday" << 2;
    // The percentage may pass 100, but `paidFraction` stays capped at 1. The text "No Remarks" is
    // treated as having none.
    QTest::newRow("overpaid") << obj(R"({"grand_total":"1000","paid_amount":1500,"remarks":"No Remarks"})") << true << qint64(150)
                              << "" << 0;
    // Tendered 1,500 for 1,000 and given 500 back: the sale took 1,000.
    QTest::newRow("paid with change") << obj(R"({"grand_total":1000,"paid_amount":1500,"change_amount":500})") << true
                                      << qint64(100) << "" << 0;
    // With nothing to divide by, the bar is hidden and the percentage is 0.
    QTest::newRow("zero total") << obj(R"({"grand_total":0,"paid_amount":0})") << false << qint64(0) << "" << 0;
    // 249,900 of 250,000 is 99.96 percent. Plain rounding would show 100 for a sale that still has
    // money owing, so the figure stops at 99.
    QTest::newRow("100 UGX left") << obj(R"({"grand_total":250000,"paid_amount":249900,"status":"Partly Paid"})") << true
                                  << qint64(99) << "" << 0;
    // The same rule at the low end: 0.04 percent would round to 0 and look unpaid, so some payment
    // shows as at least 1.
    QTest::newRow("100 UGX paid") << obj(R"({"grand_total":250000,"paid_amount":100,"status":"Partly Paid"})") << true
                                  << qint64(1) << "" << 0;
    QTest::newRow("paid beyond any int")
        << obj(R"({"grand_total":1,"paid_amount":50000000})") << true << qint64(5000000000) << "" << 0;
    // The ratio is about 1e41 percent, past what qint64 can hold, and converting such a double is
    // undefined in C++. The figure becomes 0 while the bar stays visible.
    QTest::newRow("paid beyond any whole number") << obj(R"({"grand_total":1e-9,"paid_amount":1e30})") << true
                                                  << qint64(0) << "" << 0;
    QTest::newRow("returned") << obj(R"({"grand_total":500,"paid_amount":500,"status":"Returned"})") << false << qint64(0) << ""
                              << 0;
    QTest::newRow("return row") << obj(R"({"grand_total":-500,"is_return":1})") << false << qint64(0) << "" << 0;
}

void TestBackdatedInvoices::cards()
{
    QFETCH(QJsonObject, row);
    QFETCH(bool, bar);
    QFETCH(qint64, percent);
    QFETCH(QString, remarks);
    QFETCH(int, more);
    const BackdatedCard c = Backdated::card(row);
    QCOMPARE(c.showPaidBar, bar);
    QCOMPARE(c.paidPercent, percent);
    QVERIFY(c.paidFraction <= 1.0);
    QCOMPARE(c.remarks, remarks);
    QCOMPARE(c.moreItems, more);
    // None of the rows names a customer, so they share this fallback.
    QCOMPARE(c.customer, QStringLiteral("Unknown"));
    QVERIFY(c.firstItems.size() <= 3);
    // Just the five-item row has items. Its first one is 2 at 100, giving "UGX 200"; the second
    // has neither quantity nor rate and must read as 0.
    if (!c.firstItems.isEmpty()) {
        QCOMPARE(c.firstItems.first().quantity, QStringLiteral("x2"));
        QCOMPARE(c.firstItems.first().amount, QStringLiteral("UGX 200"));
        QCOMPARE(c.firstItems.at(1).amount, QStringLiteral("UGX 0"));
    }
}

void TestBackdatedInvoices::cardNamesThatAreNotTextReadAsMissing()
{
    // Wrong types are not converted to text: the number -1 and the list holding a customer name
    // count as missing. The item falls back from its numeric `item_name` to its `item_code`.
    const BackdatedCard c = Backdated::card(obj(R"({"name":-1,"customer":["Kato Traders"],"grand_total":1000,
        "items":[{"item_code":"SUGAR","item_name":135600,"qty":1,"rate":1000}]})"));
    QCOMPARE(c.name, QString());
    QCOMPARE(c.customer, QStringLiteral("Unknown"));
    QCOMPARE(c.firstItems.first().name, QStringLiteral("SUGAR"));
}

void TestBackdatedInvoices::fetchSendsTheReportRequest()
{
    // This is a reference into the backend's own state, so the edits below change what it serves.
    // Clearing it first leaves S1 as the single invoice in the answer.
    SampleSalesRecordsState &state = sampleSalesRecords(*m_env->backend);
    state.clear();
    QJsonObject row = obj(R"({"name":"S1","grand_total":60000,"posting_date":"2026-03-02",
                              "creation":"2026-03-05 08:15:00.000000","cost_center":"Main - NS"})");
    state.users["amina@shop.test"].fullName = QStringLiteral("Amina Nakato");
    state.users["amina@shop.test"].sales.append(row);

    // Created before the report so that lines logged during the fetch are captured.
    LogCapture log;
    BackdatedInvoicesReport report(m_env->api, QDate(2026, 3, 1), QDate(2026, 3, 10), std::nullopt);
    QCoro::waitFor(report.fetchBackdatedInvoices());
    QCOMPARE(report.errorMessage(), QString());
    QCOMPARE(names(report.backdatedInvoices()), QStringList{"S1"});
    QCOMPARE(report.totalAmount(), 60000.0);

    const QList<FakeRequest> sent = m_env->server.requestsTo(QString::fromLatin1(Backdated::kFunction));
    QCOMPARE(sent.size(), 1);
    const FakeRequest &r = sent.first();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.queryValue("from_date"), QStringLiteral("2026-03-01"));
    QCOMPARE(r.queryValue("to_date"), QStringLiteral("2026-03-10"));
    QVERIFY(!r.hasQuery("_"));
    QVERIFY(m_env->backend->hasBasicAuth(r));
    QCOMPARE(r.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    // With no viewer given, the log states that the report covers everyone. The next check expects
    // an empty result, meaning that none of the three credentials turned up in the log.
    QVERIFY(log.contains(QStringLiteral("ALL USERS")));
    QCOMPARE(log.findLeak({QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret),
                           QString::fromLatin1(SampleBackend::kSessionId)}),
             QString());
}

void TestBackdatedInvoices::keepsTheAnswersUserOrder()
{
    // Member names and texts with escapes and brackets must not confuse the order.
    const QByteArray body = R"({"message": {"note": {"x": [1, "}"]}, "status": "success",
        "data": {
          "z\u00e9ta@x": {"full_name": "Z \"one\"", "sales": [{"name": "Z1", "remarks": "a } b ] c", "cost_center": "B"}]},
          "alpha@x": {"sales": [{"name": "A1", "cost_center": "A"}]},
          "mid@x": {"sales": [{"name": "M1", "cost_center": "B"}]}
        }}})";
    // QJsonObject would sort these users as alpha, mid, zéta, so the expected Z1, A1, M1 can come
    // about only if the order is taken from the raw body. The braces inside strings and the
    // escaped member name are there to upset a naive scan of it.
    m_env->server.onMethod("GET", QString::fromLatin1(Backdated::kFunction),
                           [body](const FakeRequest &) { return FakeResponse::raw(body, "application/json"); });
    BackdatedInvoicesReport report(m_env->api, QDate(2026, 3, 1), QDate(2026, 3, 10), std::nullopt);
    QCoro::waitFor(report.fetchBackdatedInvoices());
    QCOMPARE(report.errorMessage(), QString());
    QCOMPARE(names(report.backdatedInvoices()), (QStringList{"Z1", "A1", "M1"}));
    QCOMPARE(owners(report.grouping()), (QStringList{QString::fromUtf8("z\u00e9ta@x=Z1"),
                                                      "alpha@x=A1", "mid@x=M1"}));
    // B comes first because Z1 is met first; M1 then joins it without moving it.
    QCOMPARE(report.grouping().costCenterOrder, (QStringList{"B", "A"}));
    QCOMPARE(report.backdatedInvoices().first().value("owner_name").toString(), QStringLiteral("Z \"one\""));
}

void TestBackdatedInvoices::failedRefreshShowsErrorAndResetsTiles()
{
    int status = 200;
    // `status` is captured by reference, so changing it later in the test alters the next answer
    // without registering a new handler. The body stays valid throughout.
    m_env->server.onMethod("GET", QString::fromLatin1(Backdated::kFunction), [&status](const FakeRequest &) {
        return FakeResponse::raw(QByteArray(R"({"message":{"status":"success","data":)") + kData + "}}",
                                 "application/json", status);
    });
    BackdatedInvoicesReport report(m_env->api, QDate(2026, 3, 1), QDate(2026, 3, 10), std::nullopt);
    QCoro::waitFor(report.fetchBackdatedInvoices());
    QCOMPARE(report.totalCount(), 6);
    report.toggleUserExpand(QStringLiteral("bob@shop.test"));
    report.toggleCostCenterExpand(QStringLiteral("Main"));
    QVERIFY(report.isUserExpanded(QStringLiteral("bob@shop.test")));

    // A successful refresh closes every tile again.
    QSignalSpy changes(&report, &BackdatedInvoicesReport::changed);
    QCoro::waitFor(report.refresh());
    QVERIFY(!report.isRefreshing());
    QVERIFY(changes.size() >= 3);
    QVERIFY(!report.isUserExpanded(QStringLiteral("bob@shop.test")));
    QVERIFY(!report.isCostCenterExpanded(QStringLiteral("Main")));

    // The body is still a readable report, so the failure must be judged by the HTTP status and
    // the figures in this answer must not be taken over.
    status = 502;
    QCoro::waitFor(report.refresh());
    QCOMPARE(report.errorMessage(), QStringLiteral("The server's gateway answered 502 Bad Gateway in the server's place. Try "
                                                   "again in a moment."));
    QVERIFY(!report.isLoading());
    // The report read before stays, from the last load.
    QVERIFY(report.holdsFigures());
    QCOMPARE(report.totalCount(), 6);

    // The handler would still answer 502, so getting the message about the missing address shows
    // that this is checked ahead of any reply.
    m_env->session.base.clear();
    QCoro::waitFor(report.fetchBackdatedInvoices());
    QCOMPARE(report.errorMessage(),
             QStringLiteral("No server address is set. Set the server's address, then try again."));
}

void TestBackdatedInvoices::onlyTheLatestFetchApplies()
{
    int calls = 0;
    m_env->server.onMethod("GET", QString::fromLatin1(Backdated::kFunction), [&calls](const FakeRequest &) {
        ++calls;
        // The first answer is slow and would show a stale failure.
        if (calls == 1)
            return FakeResponse::raw("{}", "application/json", 500).after(300);
        return FakeResponse::raw(R"({"message":{"status":"success","data":{}}})", "application/json");
    });
    BackdatedInvoicesReport report(m_env->api, QDate(2026, 3, 1), QDate(2026, 3, 10), std::nullopt);
    QCoro::Task<> first = report.fetchBackdatedInvoices();
    // Waits until the first request has reached the server before starting the second. Without
    // this the order of arrival would be open, and the slow failure could go to the newer fetch.
    QTRY_COMPARE(calls, 1);
    QCoro::waitFor(report.fetchBackdatedInvoices());
    // The first task has to finish before the checks: its late 500 would otherwise not have had
    // its chance to overwrite the newer, successful result.
    QCoro::waitFor(std::move(first));
    QCOMPARE(calls, 2);
    QCOMPARE(report.errorMessage(), QString());
    QVERIFY(!report.isLoading());
}

void TestBackdatedInvoices::closingDuringFetchIsHarmless()
{
    m_env->server.onMethod("GET", QString::fromLatin1(Backdated::kFunction),
                           [](const FakeRequest &) { return FakeResponse::silence(); });
    auto report = std::make_unique<BackdatedInvoicesReport>(m_env->api, QDate(2026, 3, 1), QDate(2026, 3, 10),
                                                            std::nullopt);
    QCoro::Task<> task = report->refresh();
    // The report must be destroyed while its request is under way, so the test first waits for the
    // server to have received it.
    QTRY_COMPARE(m_env->server.requestsTo(QString::fromLatin1(Backdated::kFunction)).size(), 1);
    report.reset();
    // The task outlives the report it was started on and must still end. There is nothing to
    // compare; a crash or a wait that does not return is the failure.
    QCoro::waitFor(std::move(task));
}

// Gives the tests a QCoreApplication, whose event loop the coroutines and the fake server need,
// without requiring a display. The include after it is needed because a class with Q_OBJECT is
// defined in a source file.
QTEST_GUILESS_MAIN(TestBackdatedInvoices)
#include "tst_BackdatedInvoices.moc"
