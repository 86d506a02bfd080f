/*
 * Drives the pending request counter against a scripted HTTP server and a clock that the test
 * moves by hand. init() builds a fresh environment before each test run and routes the counted
 * call through m_handler, so a test can change the answer without registering the route again. A
 * test then starts the counter with checkUserAndStartCountChecker(), waits until isLoading()
 * falls, and compares the requests the server saw with the count the counter holds. The counter's
 * ticks follow the manual clock, while delayed answers, the request timeout and the qWait() pauses
 * run in real time.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "SampleMaterialRequests.h"
#include "core/transfers/PendingRequestCounter.h"

#include <QJsonArray>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

const QString kFunction = QString::fromLatin1(PendingRequestCounter::kFunction);

// An undefined status leaves the key out, whereas a JSON null would be written as null. All rows
// share one name, so the expected counts also rely on rows not being merged by name.
QJsonObject row(const QJsonValue &status)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), QStringLiteral("MAT-MR-1"));
    if (!status.isUndefined())
        o.insert(QStringLiteral("status"), status);
    return o;
}

// Builds one row per entry, in order, and puts the list under "data", the place where
// countPending() looks for it inside the message.
FakeResponse statuses(const QStringList &list)
{
    QJsonArray data;
    for (const QString &s : list)
        data.append(row(s));
    return FakeResponse::message(QJsonObject{{QStringLiteral("data"), data}});
}

} // namespace

class TestPendingRequestCounter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // Qt Test pairs a slot with its _data slot by name and runs it once for each row added there,
    // with init() and cleanup() around every run.
    void countsPendingCaseInsensitively_data();
    void countsPendingCaseInsensitively();
    void bubbleShowsWholeCount_data();
    void bubbleShowsWholeCount();
    void asksOnlyForSignedInAdministrators_data();
    void asksOnlyForSignedInAdministrators();
    void sameDayParametersAndHeaders();
    void keepsCountingTheStartDayAfterMidnight();
    void skipsWhileACountIsRunning();
    void silentServerTimesOutAndLaterCountsGoOn();
    void failuresKeepThePreviousCount_data();
    void failuresKeepThePreviousCount();
    void restartReplacesTheTimer();
    void destroyedWhileAskingDropsTheAnswer();
    void sampleBackendCountsTheDay();

private:
    // The counter is built from parts that m_env owns, so it must go first. Each test keeps it in
    // a local pointer, which ends before cleanup() resets m_env.
    std::unique_ptr<PendingRequestCounter> makeCounter()
    {
        return std::make_unique<PendingRequestCounter>(m_env->api, m_env->session, m_env->clock);
    }
    // Counts the calls that reached the server. Not to be confused with the counter's own
    // requestCount(), which is the number of pending requests it read from the answer.
    int requestCount() const { return m_env->server.requestsTo(kFunction).size(); }

    std::unique_ptr<ApiTestEnv> m_env;
    FakeHandler m_handler;
};

void TestPendingRequestCounter::init()
{
    m_env = std::make_unique<ApiTestEnv>(
        ApiTestEnv::Setup{.now = QDateTime(QDate(2025, 3, 14), QTime(9, 30)), .sampleBackend = false});
    // Nothing can be reached under this host name, so a request that arrives at the fake server
    // shows that the address given to checkUserAndStartCountChecker() was used.
    m_env->session.base = QStringLiteral("http://session.invalid"); // the counter uses the stored address
    m_env->session.creds = {QStringLiteral("key-A1"), QStringLiteral("secret-B2"), QStringLiteral("sid-C3")};
    // The default answer holds three rows of which two are pending in any case, hence the 2 that
    // many tests below expect.
    m_handler = [](const FakeRequest &) { return statuses({"Pending", "Draft", "pending"}); };
    // The route looks up m_handler at each request instead of copying it, so a handler assigned
    // later in a test takes effect with the next call.
    m_env->server.onMethod("GET", kFunction, [this](const FakeRequest &r) { return m_handler(r); });
}

void TestPendingRequestCounter::cleanup()
{
    // Takes the server down while m_handler may still refer to a local of the finished test. No
    // request can then reach the old handler before init() assigns a new one.
    m_env.reset();
}

// "ok" separates an answer of a readable shape from a broken one. A missing message or missing
// data is readable and counts zero; a message, data or element of the wrong type is not.
void TestPendingRequestCounter::countsPendingCaseInsensitively_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("count");
    QTest::newRow("mixed case, approved, no status")
        << QByteArray(R"({"message":{"data":[{"status":"Pending"},{"status":"pending"},{"status":"Approved"},{}]}})") << true << 2;
    QTest::newRow("upper case") << QByteArray(R"({"message":{"data":[{"status":"PENDING"}]}})") << true << 1;
    // Case is ignored but blanks are not trimmed, so this row is read without error and adds
    // nothing.
    QTest::newRow("leading blank is not pending") << QByteArray(R"({"message":{"data":[{"status":" Pending"}]}})") << true << 0;
    QTest::newRow("no message") << QByteArray(R"({"data":[{"status":"Pending"}]})") << true << 0;
    QTest::newRow("message without data") << QByteArray(R"({"message":{}})") << true << 0;
    QTest::newRow("message not an object") << QByteArray(R"({"message":"oops"})") << false << 0;
    QTest::newRow("data not a list") << QByteArray(R"({"message":{"data":{"status":"Pending"}}})") << false << 0;
    // One bad element spoils the whole answer: the count is 0 although the first row is pending.
    QTest::newRow("element not an object") << QByteArray(R"({"message":{"data":[{"status":"Pending"},"x"]}})") << false << 0;
}

void TestPendingRequestCounter::countsPendingCaseInsensitively()
{
    QFETCH(QByteArray, body);
    const auto parsed = PendingRequestCounter::countPending(QJsonDocument::fromJson(body));
    // QTEST compares with the column of that name in the current row, which is why "ok" and
    // "count" are not fetched.
    QTEST(parsed.ok, "ok");
    QTEST(parsed.count, "count");
}

void TestPendingRequestCounter::bubbleShowsWholeCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // Zero gives an empty text rather than "0", so the bubble shows no number when nothing is
    // pending.
    QTest::newRow("0: glyph only") << 0 << "";
    QTest::newRow("3") << 3 << "3";
    QTest::newRow("250, no cap") << 250 << "250";
    QTest::newRow("1000") << 1000 << "1000";
}

void TestPendingRequestCounter::bubbleShowsWholeCount()
{
    QFETCH(int, count);
    QTEST(PendingRequestCounter::countText(count), "text");
}

void TestPendingRequestCounter::asksOnlyForSignedInAdministrators_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<int>("requests");
    // Only this row meets all three conditions: signed in, administrator and a known address. Each
    // row below breaks one of them.
    QTest::newRow("administrator") << true << true << true << 1;
    QTest::newRow("manager or team member") << true << false << true << 0;
    QTest::newRow("signed out administrator") << false << true << true << 0;
    QTest::newRow("administrator without address") << true << true << false << 0;
}

void TestPendingRequestCounter::asksOnlyForSignedInAdministrators()
{
    QFETCH(bool, signedIn);
    QFETCH(bool, admin);
    QFETCH(bool, withAddress);
    QFETCH(int, requests);
    auto counter = makeCounter();
    counter->checkUserAndStartCountChecker(signedIn, admin, withAddress ? m_env->server.baseUrl() : QString());
    QTRY_VERIFY(!counter->isLoading());
    // Where nothing is asked, isLoading() is false from the start and the wait above ends at once.
    // The pause gives an unwanted request time to arrive before the tally is read.
    QTest::qWait(50);
    QCOMPARE(requestCount(), requests);
    QCOMPARE(counter->isTimerRunning(), requests > 0);
    // Neither a tick nor a manual refresh asks for anyone but an administrator.
    m_env->clock.advance(PendingRequestCounter::kInterval);
    QTRY_VERIFY(!counter->isLoading());
    QTest::qWait(50);
    counter->refreshCountManually();
    QTRY_VERIFY(!counter->isLoading());
    QTest::qWait(50);
    // There were three occasions to ask: the start, the tick and the manual refresh. An
    // administrator makes 1 * 3 = 3 requests, the others 0 * 3 = 0.
    QCOMPARE(requestCount(), requests * 3);
    QCOMPARE(counter->requestCount(), requests ? 2 : 0);
}

void TestPendingRequestCounter::sameDayParametersAndHeaders()
{
    // Capturing starts before the counter exists, so everything logged during the count is
    // searched for the credentials at the end.
    LogCapture log;
    auto counter = makeCounter();
    counter->checkUserAndStartCountChecker(true, true, m_env->server.baseUrl());
    QTRY_COMPARE(requestCount(), 1);
    QTRY_VERIFY(!counter->isLoading());
    QCOMPARE(counter->requestCount(), 2);
    // The start at 09:30 is widened to the whole calendar day, from 00:00:00 to 23:59:59, and both
    // query dates come out as the same day.
    QCOMPARE(counter->rangeStart(), QDateTime(QDate(2025, 3, 14), QTime(0, 0, 0)));
    QCOMPARE(counter->rangeEnd(), QDateTime(QDate(2025, 3, 14), QTime(23, 59, 59)));

    const FakeRequest req = m_env->server.firstRequestTo(kFunction);
    QCOMPARE(req.method, QByteArray("GET"));
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2025-03-14"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2025-03-14"));
    QCOMPARE(req.header("authorization"), "Basic " + QByteArray("key-A1:secret-B2").toBase64());
    QCOMPARE(req.header("sidtoken"), QByteArray("sid-C3"));
    QCOMPARE(req.header("accept"), QByteArray("application/json"));
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
    // The header must be sent with an empty value. Presence is checked on its own because
    // comparing the value would not tell an empty header from an absent one.
    QVERIFY(req.hasHeader("expect"));
    QCOMPARE(req.header("expect"), QByteArray());
    QCOMPARE(log.findLeak({QStringLiteral("key-A1"), QStringLiteral("secret-B2"), QStringLiteral("sid-C3")}), QString());
}

void TestPendingRequestCounter::keepsCountingTheStartDayAfterMidnight()
{
    // Starting at 23:50 puts the first tick past midnight: after 19 minutes it is 00:09 and
    // nothing is asked, and the 20th minute brings the tick.
    m_env->clock.setNow(QDateTime(QDate(2025, 3, 14), QTime(23, 50)));
    auto counter = makeCounter();
    counter->checkUserAndStartCountChecker(true, true, m_env->server.baseUrl());
    QTRY_COMPARE(requestCount(), 1);
    QTRY_VERIFY(!counter->isLoading());

    m_env->clock.advance(19min);
    QTest::qWait(30);
    QCOMPARE(requestCount(), 1);
    m_env->clock.advance(1min); // 00:10 on the 15th
    QTRY_COMPARE(requestCount(), 2);
    const FakeRequest tick = m_env->server.lastRequestTo(kFunction);
    // The clock already reads the 15th, yet the tick asks for the 14th: the day is fixed when
    // counting starts and not worked out again at each tick.
    QCOMPARE(tick.queryValue(QStringLiteral("from_date")), QStringLiteral("2025-03-14"));
    QCOMPARE(tick.queryValue(QStringLiteral("to_date")), QStringLiteral("2025-03-14"));
}

void TestPendingRequestCounter::skipsWhileACountIsRunning()
{
    // The delay of 300 ms keeps the first count open while the refresh and the tick below come in.
    m_handler = [](const FakeRequest &) { return statuses({"Pending"}).after(300); };
    auto counter = makeCounter();
    QSignalSpy changes(counter.get(), &PendingRequestCounter::changed);
    counter->checkUserAndStartCountChecker(true, true, m_env->server.baseUrl());
    QVERIFY(counter->isLoading());
    counter->refreshCountManually();
    m_env->clock.advance(PendingRequestCounter::kInterval); // a tick meanwhile
    QTRY_VERIFY(!counter->isLoading());
    // A single request in all means that the refresh and the tick were dropped, not queued until
    // the running count ended.
    QCOMPARE(requestCount(), 1);
    QCOMPARE(m_env->server.maxInFlight(), 1);
    QCOMPARE(counter->requestCount(), 1);
    // Loading going up and coming down makes at least two signals. The bound is a lower one, so a
    // further signal for the new count does not fail the test.
    QVERIFY(changes.size() >= 2);
}

void TestPendingRequestCounter::silentServerTimesOutAndLaterCountsGoOn()
{
    bool silent = true;
    // Captures silent by reference, so clearing it below changes the answer of the handler already
    // in place.
    m_handler = [&silent](const FakeRequest &) {
        return silent ? FakeResponse::silence() : statuses({"Pending", "Pending", "Pending"});
    };
    auto counter = makeCounter();
    // Set before the start, so that the very first request runs with the short limit. The 3000 ms
    // allowed below leave room for a slow machine.
    counter->setRequestTimeout(200ms);
    counter->checkUserAndStartCountChecker(true, true, m_env->server.baseUrl());
    QVERIFY(counter->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!counter->isLoading(), 3000);
    QCOMPARE(counter->requestCount(), 0);

    silent = false;
    // This tick shows that a request that timed out neither stops the timer nor leaves the counter
    // stuck in loading.
    m_env->clock.advance(PendingRequestCounter::kInterval);
    QTRY_COMPARE(requestCount(), 2);
    QTRY_COMPARE(counter->requestCount(), 3);
    QVERIFY(!counter->isLoading());
}

void TestPendingRequestCounter::failuresKeepThePreviousCount_data()
{
    // "kind" selects the branch of the switch in the test; 3 lands in its default branch.
    QTest::addColumn<int>("kind");
    QTest::newRow("status 500") << 0;
    QTest::newRow("not JSON") << 1;
    QTest::newRow("dropped connection") << 2;
    QTest::newRow("message not an object") << 3;
}

void TestPendingRequestCounter::failuresKeepThePreviousCount()
{
    QFETCH(int, kind);
    auto counter = makeCounter();
    counter->checkUserAndStartCountChecker(true, true, m_env->server.baseUrl());
    QTRY_VERIFY(!counter->isLoading());
    QCOMPARE(counter->requestCount(), 2);

    // Swapped in only after a good count of 2, so that there is an earlier value for the failure
    // to leave alone.
    m_handler = [kind](const FakeRequest &) {
        switch (kind) {
        case 0: return FakeResponse::message(QStringLiteral("Internal error"), 500);
        case 1: return FakeResponse::raw("<html>gateway</html>", "text/html");
        case 2: return FakeResponse::drop();
        default: return FakeResponse::message(QStringLiteral("text"));
        }
    };
    // Awaits the count itself, so the result is settled on return and needs no polling.
    QCoro::waitFor(counter->fetchRequestCount());
    QVERIFY(requestCount() >= 2); // the network layer may resend a GET once after a dropped connection
    QVERIFY(!counter->isLoading());
    QCOMPARE(counter->requestCount(), 2);
}

void TestPendingRequestCounter::restartReplacesTheTimer()
{
    auto counter = makeCounter();
    counter->checkUserAndStartCountChecker(true, true, m_env->server.baseUrl());
    QTRY_VERIFY(!counter->isLoading());
    // Traced in minutes from the first start: the first timer is due at 20, and the restart at 10
    // moves the next tick to 30. Checking at 20 and again at 30 tells a replaced timer from one
    // merely added.
    m_env->clock.advance(10min);
    counter->checkUserAndStartCountChecker(true, true, m_env->server.baseUrl()); // counts at once, new timer
    QTRY_COMPARE(requestCount(), 2);
    QTRY_VERIFY(!counter->isLoading());

    m_env->clock.advance(10min); // the old timer's tick is due here; it must not fire
    QTest::qWait(50);
    QCOMPARE(requestCount(), 2);
    m_env->clock.advance(10min);
    QTRY_COMPARE(requestCount(), 3);
    // Gives a second timer, if one were left, time to show itself as a fourth request.
    QTest::qWait(50);
    QCOMPARE(requestCount(), 3);
}

void TestPendingRequestCounter::destroyedWhileAskingDropsTheAnswer()
{
    m_handler = [](const FakeRequest &) { return statuses({"Pending"}).after(150); };
    auto counter = makeCounter();
    counter->checkUserAndStartCountChecker(true, true, m_env->server.baseUrl());
    // The request must have reached the server before the counter is destroyed; otherwise no
    // answer would be on its way.
    QTRY_COMPARE(m_env->server.inFlight(), 1);
    counter.reset();
    // Waits until the server is done with the request, so that an answer coming back to the
    // destroyed counter would have happened within this test.
    QTRY_COMPARE(m_env->server.inFlight(), 0);
    QTest::qWait(50);
    m_env->clock.advance(PendingRequestCounter::kInterval); // its timer is gone with it
    QTest::qWait(50);
    QCOMPARE(requestCount(), 1);
}

void TestPendingRequestCounter::sampleBackendCountsTheDay()
{
    // The sample data answer in place of the scripted one.
    SampleBackend backend(m_env->server, ApiTestEnv::sampleWith(QStringLiteral("material_requests_date"), QDate(2025, 3, 14)));
    // Replaces the credentials set by init(), since the sample backend accepts only its demo ones.
    m_env->session.creds = ApiTestEnv::demoCredentials();

    auto counter = makeCounter();
    counter->checkUserAndStartCountChecker(true, true, m_env->server.baseUrl());
    // Both conditions stand in one check, so the wait goes on until the request was made and its
    // answer taken in.
    QTRY_VERIFY(requestCount() == 1 && !counter->isLoading());
    QCOMPARE(counter->requestCount(), 3);

    // The backend keeps its requests: a new pending one shows at the next count,
    // one of another day never does.
    SampleMaterialRequests::of(backend).add(QDate(2025, 3, 14), QStringLiteral("Pending"));
    // The 15th lies outside the day being counted, so of the two added requests only the first
    // counts: 3 + 1 = 4.
    SampleMaterialRequests::of(backend).add(QDate(2025, 3, 15), QStringLiteral("Pending"));
    QCoro::waitFor(counter->fetchRequestCount());
    QCOMPARE(counter->requestCount(), 4);

    // Without the demo credentials the server refuses, and the count stays.
    m_env->session.creds = {};
    QCoro::waitFor(counter->fetchRequestCount());
    QCOMPARE(counter->requestCount(), 4);
}

// Runs the tests with a QCoreApplication, which gives the network and timers an event loop without
// needing a display. The moc file is included because the Q_OBJECT class is declared in this
// source file.
QTEST_GUILESS_MAIN(TestPendingRequestCounter)
#include "tst_PendingRequestCounter.moc"
