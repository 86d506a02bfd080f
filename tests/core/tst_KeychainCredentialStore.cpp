#include "core/storage/CredentialStore.h"

#include <QUuid>
#include <QtTest>
#include <qcorotask.h>

// Runs against a real Secret Service (scripts/test starts gnome-keyring in a
// private D-Bus session).
class TestKeychainCredentialStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip();
};

void TestKeychainCredentialStore::roundTrip()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("No D-Bus session: run the tests through scripts/test, which starts a Secret Service");
    KeychainCredentialStore store(QStringLiteral("NUVEX POS test ") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString secret = QStringLiteral("s3cr3t-ü-") + QUuid::createUuid().toString();
    QVERIFY(!QCoro::waitFor(store.read("api_secret")));
    QVERIFY(QCoro::waitFor(store.write("api_secret", secret)));
    QCOMPARE(QCoro::waitFor(store.read("api_secret")).value_or(QString()), secret);
    QVERIFY(QCoro::waitFor(store.write("api_secret", QStringLiteral("second"))));
    QCOMPARE(QCoro::waitFor(store.read("api_secret")).value_or(QString()), QStringLiteral("second"));
    QVERIFY(QCoro::waitFor(store.remove("api_secret")));
    QVERIFY(!QCoro::waitFor(store.read("api_secret")));
    QVERIFY(QCoro::waitFor(store.remove("api_secret")));
}

QTEST_GUILESS_MAIN(TestKeychainCredentialStore)
#include "tst_KeychainCredentialStore.moc"
