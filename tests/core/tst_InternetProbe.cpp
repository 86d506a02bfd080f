#include "ApiTestEnv.h"
#include "FakeConnectivity.h"
#include "core/api/ServerPingProbe.h"
#include "core/platform/InternetProbe.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

// The server answers its check while `up` holds; otherwise the line drops it.
void answerChecksWhile(FakeServer &server, const bool &up)
{
    server.on("GET", QString::fromLatin1(ServerPingProbe::kPath), [&up](const FakeRequest &) {
        return up ? FakeResponse::message(QStringLiteral("pong")) : FakeResponse::drop();
    });
}

} // namespace

Q_DECLARE_METATYPE(FakeResponse)

class TestInternetProbe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serverPing_data();
    void serverPing();
    void readsAfterACheckOpenNewConnections_data();
    void readsAfterACheckOpenNewConnections();
    void failedCheckStandsUntilTheLineSaysOtherwise_data();
    void failedCheckStandsUntilTheLineSaysOtherwise();
    void unreachableServerIsWatchedUntilItAnswers();
};

void TestInternetProbe::serverPing_data()
{
    // "Online" is the configured server answering its ping with its own
    // answer (no public name needed); a page in its place is not the server.
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("byPage"); // answered by a page of the network's own
    const FakeResponse page = FakeResponse::raw("<html><body><form>Accept the terms to go online</form></body></html>",
                                                "text/html");
    QTest::newRow("answers") << FakeResponse::message(QStringLiteral("pong")) << true << false;
    QTest::newRow("silent") << FakeResponse::silence() << false << false;
    QTest::newRow("drops the connection") << FakeResponse::drop() << false << false;
    QTest::newRow("gateway error") << FakeResponse::message(QStringLiteral("pong"), 502) << false << false;
    QTest::newRow("a sign-in page with 200") << page << false << true;
    QTest::newRow("a sign-in page labelled JSON") << FakeResponse::raw(page.body, "application/json") << false << true;
    QTest::newRow("pong as plain text") << FakeResponse::raw("pong", "text/plain") << false << true;
    QTest::newRow("JSON that is not the pong") << FakeResponse::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}})
                                               << false << true;
    QTest::newRow("empty 200") << FakeResponse::raw(QByteArray(), "text/html") << false << true;
    FakeResponse redirect = FakeResponse::raw(QByteArray(), "text/html", 302);
    redirect.headers.append({QByteArray("Location"), QByteArray("http://192.0.2.1/portal")});
    QTest::newRow("a redirect to another address") << redirect << false << true;
    QTest::newRow("the network wants its sign-in (511)") << FakeResponse::raw(page.body, "text/html", 511) << false << true;
}

void TestInternetProbe::serverPing()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, online);
    QFETCH(bool, byPage);
    QCOMPARE(ServerPingProbe::kTimeout, std::chrono::milliseconds(5000));
    ApiTestEnv env(ApiTestEnv::Setup{.sampleBackend = false});
    env.server.on("GET", QString::fromLatin1(ServerPingProbe::kPath), [answer](const FakeRequest &) { return answer; });
    ServerPingProbe probe(env.api, env.clock, 300ms); // over a signed-in session
    QSignalSpy changed(&probe.reachability(), &Reachability::changed);
    QCOMPARE(QCoro::waitFor(probe.checkInternetConnection()), online);
    QCOMPARE(probe.reachability().isOnline(), online);
    QCOMPARE(probe.reachability().isAnsweredByPage(), byPage);
    QCOMPARE(changed.size(), online ? 0 : 1);
    // Unreachable moments ago, a sale takes that at once.
    QCOMPARE(probe.isKnownUnreachable(), !online);
    const QList<FakeRequest> pings = env.server.requestsTo(QString::fromLatin1(ServerPingProbe::kPath));
    QVERIFY(!pings.isEmpty()); // a dropped GET may be tried again by the network stack
    QVERIFY(!pings.first().hasHeader("authorization")); // unauthenticated
}

void TestInternetProbe::readsAfterACheckOpenNewConnections_data()
{
    // How the check is answered: 200, a gateway's refusal while the server
    // behind it cannot be reached (the check itself is answered), or nothing
    // at all (the line is down).
    QTest::addColumn<int>("check");
    QTest::newRow("the check answers") << 200;
    QTest::newRow("the check fails, then the line returns") << 502;
    QTest::newRow("the check gets no answer, then the line returns") << 0;
}

// An ordinary read left its connection open; the line dropped and the server
// forgot the connection without either end hearing of it. After the next check
// of the server, a read opens a connection of its own and is answered instead
// of waiting on the dead one for its whole time-out.
void TestInternetProbe::readsAfterACheckOpenNewConnections()
{
    QFETCH(int, check);
    ApiTestEnv env(ApiTestEnv::Setup{.sampleBackend = false});
    env.server.on("GET", QString::fromLatin1(ServerPingProbe::kPath), [check](const FakeRequest &) {
        return FakeResponse::message(QStringLiteral("pong"), check == 0 ? 200 : check);
    });
    env.server.onMethod("GET", QStringLiteral("t.read"), [](const FakeRequest &) { return FakeResponse::message(1); });
    ServerPingProbe probe(env.api, env.clock, 300ms);
    QVERIFY(QCoro::waitFor(env.api.send(ApiRequest::get(QStringLiteral("t.read")))).ok());
    env.server.loseOpenConnections();
    env.server.setLineDown(check == 0);
    QCOMPARE(QCoro::waitFor(probe.checkInternetConnection()), check == 200);
    env.server.setLineDown(false);
    const ApiReply read = QCoro::waitFor(env.api.send(ApiRequest::get(QStringLiteral("t.read")).withTimeout(3s)));
    QVERIFY2(read.ok(), qPrintable(read.errorMessage));
    QCOMPARE(env.server.requestsTo(QStringLiteral("t.read")).size(), 2);
}

void TestInternetProbe::failedCheckStandsUntilTheLineSaysOtherwise_data()
{
    // What happens after a check found the server unreachable, and whether
    // the next sale then takes "offline" at once instead of checking again.
    QTest::addColumn<QString>("since");
    QTest::addColumn<bool>("offlineAtOnce");
    QTest::newRow("nothing") << QStringLiteral("nothing") << true;
    QTest::newRow("30 s without news") << QStringLiteral("30 s") << true;
    QTest::newRow("31 s: too long ago to stand for now") << QStringLiteral("31 s") << false;
    QTest::newRow("a call was answered") << QStringLiteral("answer") << false;
    // A page that answers every address says nothing of the server.
    QTest::newRow("a call was answered by a sign-in page") << QStringLiteral("page") << true;
    QTest::newRow("the computer's connection came back") << QStringLiteral("connected") << false;
    QTest::newRow("the computer's connection dropped") << QStringLiteral("disconnected") << true;
    QTest::newRow("a check found the server") << QStringLiteral("check") << false;
}

void TestInternetProbe::failedCheckStandsUntilTheLineSaysOtherwise()
{
    QFETCH(QString, since);
    QFETCH(bool, offlineAtOnce);
    ApiTestEnv env(ApiTestEnv::Setup{.sampleBackend = false});
    bool serverUp = false;
    answerChecksWhile(env.server, serverUp);
    env.server.onMethod("GET", QStringLiteral("t.read"), [](const FakeRequest &) { return FakeResponse::message(1); });
    FakeConnectivity connectivity;
    ServerPingProbe probe(env.api, env.clock, 1500ms);
    probe.followConnectivity(connectivity);
    QVERIFY(!probe.isKnownUnreachable());
    QVERIFY(!QCoro::waitFor(probe.checkInternetConnection()));
    QVERIFY(probe.isKnownUnreachable());

    if (since == QLatin1String("30 s") || since == QLatin1String("31 s")) {
        // The watch's own check meanwhile is still under way when the sale comes.
        env.clock.advance(since == QLatin1String("30 s") ? 30s : 31s);
    } else if (since == QLatin1String("answer")) {
        QVERIFY(QCoro::waitFor(env.api.send(ApiRequest::get(QStringLiteral("t.read")))).ok());
    } else if (since == QLatin1String("page")) {
        env.server.setInFront([](const FakeRequest &) { return FakeResponse::raw("<html>Sign in</html>", "text/html"); });
        const ApiReply read = QCoro::waitFor(env.api.send(ApiRequest::get(QStringLiteral("t.read"))));
        QCOMPARE(read.httpStatus, 200);
        env.server.setInFront({});
    } else if (since == QLatin1String("connected") || since == QLatin1String("disconnected")) {
        connectivity.setConnected(since == QLatin1String("connected"));
    } else if (since == QLatin1String("check")) {
        serverUp = true;
        QVERIFY(QCoro::waitFor(probe.checkInternetConnection()));
    }
    serverUp = true;
    const int pings = env.server.requestsTo(QString::fromLatin1(ServerPingProbe::kPath)).size();
    QCoro::Task<bool> sale = probe.checkUnlessKnownUnreachable();
    // Taken at once, or only after asking the server.
    QCOMPARE(sale.isReady(), offlineAtOnce);
    QCOMPARE(QCoro::waitFor(std::move(sale)), !offlineAtOnce);
    if (since != QLatin1String("31 s")) // there, the watch asks too
        QCOMPARE(env.server.requestsTo(QString::fromLatin1(ServerPingProbe::kPath)).size() > pings, !offlineAtOnce);
}

// While the server cannot be reached, it is asked again now and then; its
// answer turns the shared reachability online (which sends the queued sales),
// and the watch ends.
void TestInternetProbe::unreachableServerIsWatchedUntilItAnswers()
{
    ApiTestEnv env(ApiTestEnv::Setup{.sampleBackend = false});
    bool serverUp = false;
    answerChecksWhile(env.server, serverUp);
    const auto pings = [&env] { return env.server.requestsTo(QString::fromLatin1(ServerPingProbe::kPath)).size(); };
    ServerPingProbe probe(env.api, env.clock, 1500ms);
    QSignalSpy changed(&probe.reachability(), &Reachability::changed);
    QVERIFY(!QCoro::waitFor(probe.checkInternetConnection()));
    QCOMPARE(changed.size(), 1);

    // Still down at the next look: asked, and watched on.
    int asked = pings();
    env.clock.advance(ServerPingProbe::kWatchInterval - 1s);
    QCOMPARE(pings(), asked);
    env.clock.advance(1s);
    QTRY_VERIFY(pings() > asked);
    QTRY_COMPARE(env.clock.pendingDelays(), 1);
    QVERIFY(!probe.reachability().isOnline());
    QVERIFY(probe.isKnownUnreachable());

    serverUp = true;
    asked = pings();
    env.clock.advance(ServerPingProbe::kWatchInterval);
    QTRY_VERIFY(probe.reachability().isOnline());
    QCOMPARE(pings(), asked + 1);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().first().toBool(), true);
    QVERIFY(!probe.isKnownUnreachable());
    QCOMPARE(env.clock.pendingDelays(), 0); // nothing more is watched
}

QTEST_GUILESS_MAIN(TestInternetProbe)
#include "tst_InternetProbe.moc"
