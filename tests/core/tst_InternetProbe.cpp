#include "ApiTestEnv.h"
#include "core/api/ServerPingProbe.h"
#include "core/platform/InternetProbe.h"

#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

class TestInternetProbe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serverPing_data();
    void serverPing();
    void readsAfterACheckOpenNewConnections_data();
    void readsAfterACheckOpenNewConnections();
};

void TestInternetProbe::serverPing_data()
{
    // "Online" is the configured server answering its ping (no public name needed).
    QTest::addColumn<int>("answer"); // 0: silent, -1: connection dropped, else a status
    QTest::addColumn<bool>("online");
    QTest::newRow("answers") << 200 << true;
    QTest::newRow("silent") << 0 << false;
    QTest::newRow("drops the connection") << -1 << false;
    QTest::newRow("gateway error") << 502 << false;
}

void TestInternetProbe::serverPing()
{
    QFETCH(int, answer);
    QFETCH(bool, online);
    QCOMPARE(ServerPingProbe::kTimeout, std::chrono::milliseconds(5000));
    ApiTestEnv env(ApiTestEnv::Setup{.sampleBackend = false});
    env.server.on("GET", QString::fromLatin1(ServerPingProbe::kPath), [answer](const FakeRequest &) {
        if (answer == 0)
            return FakeResponse::silence();
        if (answer < 0)
            return FakeResponse::drop();
        return FakeResponse::message(QStringLiteral("pong"), answer);
    });
    ServerPingProbe probe(env.api, 300ms); // over a signed-in session
    QSignalSpy changed(&probe.reachability(), &Reachability::changed);
    QCOMPARE(QCoro::waitFor(probe.checkInternetConnection()), online);
    QCOMPARE(probe.reachability().isOnline(), online);
    QCOMPARE(changed.size(), online ? 0 : 1);
    const QList<FakeRequest> pings = env.server.requestsTo(QString::fromLatin1(ServerPingProbe::kPath));
    QVERIFY(!pings.isEmpty()); // a dropped GET may be tried again by the network stack
    QVERIFY(!pings.first().hasHeader("authorization")); // unauthenticated
}

void TestInternetProbe::readsAfterACheckOpenNewConnections_data()
{
    QTest::addColumn<bool>("lineDownAtTheCheck");
    QTest::newRow("the check answers") << false;
    QTest::newRow("the check fails, then the line returns") << true;
}

// An ordinary read left its connection open; the line dropped and the server
// forgot the connection without either end hearing of it. After the next check
// of the server, a read opens a connection of its own and is answered instead
// of waiting on the dead one for its whole time-out.
void TestInternetProbe::readsAfterACheckOpenNewConnections()
{
    QFETCH(bool, lineDownAtTheCheck);
    ApiTestEnv env(ApiTestEnv::Setup{.sampleBackend = false});
    env.server.on("GET", QString::fromLatin1(ServerPingProbe::kPath),
                  [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("pong")); });
    env.server.onMethod("GET", QStringLiteral("t.read"), [](const FakeRequest &) { return FakeResponse::message(1); });
    ServerPingProbe probe(env.api, 300ms);
    QVERIFY(QCoro::waitFor(env.api.send(ApiRequest::get(QStringLiteral("t.read")))).ok());
    env.server.loseOpenConnections();
    env.server.setLineDown(lineDownAtTheCheck);
    QCOMPARE(QCoro::waitFor(probe.checkInternetConnection()), !lineDownAtTheCheck);
    env.server.setLineDown(false);
    const ApiReply read = QCoro::waitFor(env.api.send(ApiRequest::get(QStringLiteral("t.read")).withTimeout(3s)));
    QVERIFY2(read.ok(), qPrintable(read.errorMessage));
    QCOMPARE(env.server.requestsTo(QStringLiteral("t.read")).size(), 2);
}

QTEST_GUILESS_MAIN(TestInternetProbe)
#include "tst_InternetProbe.moc"
