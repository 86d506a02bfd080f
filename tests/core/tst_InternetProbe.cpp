#include "FakeServer.h"
#include "FixedSession.h"
#include "ManualClock.h"
#include "TestProfile.h"
#include "core/api/ApiClient.h"
#include "core/api/ServerPingProbe.h"
#include "core/platform/InternetProbe.h"
#include "core/storage/Settings.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

class TestInternetProbe : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void silentResolverCountsAsOffline();
    void looksUpTheConfiguredHost();
    void resolvesLocalhostForReal();
    void serverPing_data();
    void serverPing();
};

void TestInternetProbe::answers_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("synchronous");
    QTest::addColumn<bool>("online");
    QTest::newRow("an IPv4 address") << QByteArray("\x08\x08\x04\x04", 4) << false << true;
    QTest::newRow("an answer given at once") << QByteArray("\x7f\x00\x00\x01", 4) << true << true;
    QTest::newRow("no address (not found)") << QByteArray() << false << false;
    QTest::newRow("no address, at once") << QByteArray() << true << false;
}

void TestInternetProbe::answers()
{
    QFETCH(QByteArray, address);
    QFETCH(bool, synchronous);
    QFETCH(bool, online);
    TestProfile profile;
    Settings settings(profile.prefs.get());
    HostLookupProbe probe(settings, 2s, [&](const QString &, std::function<void(QByteArray)> done) {
        if (synchronous)
            done(address);
        else
            QTimer::singleShot(10, [done, address] { done(address); });
    });
    QCOMPARE(QCoro::waitFor(probe.checkInternetConnection()), online);
}

void TestInternetProbe::silentResolverCountsAsOffline()
{
    QCOMPARE(HostLookupProbe::kTimeout, std::chrono::milliseconds(5000));
    TestProfile profile;
    Settings settings(profile.prefs.get());
    std::function<void(QByteArray)> late;
    HostLookupProbe probe(settings, 150ms, [&](const QString &, std::function<void(QByteArray)> done) { late = done; });
    QElapsedTimer t;
    t.start();
    QCOMPARE(QCoro::waitFor(probe.checkInternetConnection()), false);
    QVERIFY(t.elapsed() >= 140);
    QVERIFY(t.elapsed() < 3000);
    // An answer after the limit reaches nothing.
    late(QByteArray("\x01\x02\x03\x04", 4));
}

void TestInternetProbe::looksUpTheConfiguredHost()
{
    TestProfile profile;
    Settings settings(profile.prefs.get());
    QStringList asked;
    HostLookupProbe probe(settings, 1s, [&](const QString &host, std::function<void(QByteArray)> done) {
        asked << host;
        done(QByteArray("\x01\x01\x01\x01", 4));
    });
    const QString builtIn = settings.probeHost();
    QVERIFY(!builtIn.isEmpty());
    QVERIFY(QCoro::waitFor(probe.checkInternetConnection()));
    // A shop's own probe host takes effect on the next check.
    profile.prefs->setString(QStringLiteral("setting.probe_host"), QStringLiteral("probe.shop.test"));
    QVERIFY(QCoro::waitFor(probe.checkInternetConnection()));
    QCOMPARE(asked, QStringList({builtIn, QStringLiteral("probe.shop.test")}));
}

void TestInternetProbe::resolvesLocalhostForReal()
{
    TestProfile profile;
    profile.prefs->setString(QStringLiteral("setting.probe_host"), QStringLiteral("localhost"));
    Settings settings(profile.prefs.get());
    HostLookupProbe probe(settings);
    QVERIFY(QCoro::waitFor(probe.checkInternetConnection()));
}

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
    FakeServer server;
    QVERIFY(server.listen());
    server.on("GET", QString::fromLatin1(ServerPingProbe::kPath), [answer](const FakeRequest &) {
        if (answer == 0)
            return FakeResponse::silence();
        if (answer < 0)
            return FakeResponse::drop();
        return FakeResponse::message(QStringLiteral("pong"), answer);
    });
    QNetworkAccessManager nam;
    ManualClock clock;
    FixedSession session;
    session.base = server.baseUrl();
    session.creds = {QStringLiteral("key"), QStringLiteral("secret"), QStringLiteral("sid")};
    ApiClient api(nam, clock, &session);
    ServerPingProbe probe(api, 300ms);
    QSignalSpy changed(&probe.reachability(), &Reachability::changed);
    QCOMPARE(QCoro::waitFor(probe.checkInternetConnection()), online);
    QCOMPARE(probe.reachability().isOnline(), online);
    QCOMPARE(changed.size(), online ? 0 : 1);
    const QList<FakeRequest> pings = server.requestsTo(QString::fromLatin1(ServerPingProbe::kPath));
    QVERIFY(!pings.isEmpty()); // a dropped GET may be tried again by the network stack
    QVERIFY(!pings.first().hasHeader("authorization")); // unauthenticated
}

QTEST_GUILESS_MAIN(TestInternetProbe)
#include "tst_InternetProbe.moc"
