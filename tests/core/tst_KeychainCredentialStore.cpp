/*
 * Exercises KeychainCredentialStore from write to removal, waiting on each coroutine with
 * QCoro::waitFor so that every step sees the result of the one before. The first case follows a
 * single plain entry; the second sends two sessions through SessionSecrets, which makes the entry
 * name and turns the session into text and back. Each case opens the store under a random name, so
 * nothing left by an earlier run can answer a read.
 */
#include "core/session/SessionSecrets.h"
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
    void sessionsOfTwoProfilesStayApart();
};

void TestKeychainCredentialStore::roundTrip()
{
    // Fails instead of skipping, so a run without a keychain cannot look like a passed one.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("No D-Bus session: run the tests through scripts/test, which starts a Secret Service");
    KeychainCredentialStore store(QStringLiteral("NUVEX POS test ") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The ü shows that text outside ASCII survives the round trip.
    const QString secret = QStringLiteral("s3cr3t-ü-") + QUuid::createUuid().toString();
    QVERIFY(!QCoro::waitFor(store.read("api_secret")));
    QVERIFY(QCoro::waitFor(store.write("api_secret", secret)));
    QCOMPARE(QCoro::waitFor(store.read("api_secret")).value_or(QString()), secret);
    // A second write under the same key replaces the value and needs no removal first.
    QVERIFY(QCoro::waitFor(store.write("api_secret", QStringLiteral("second"))));
    QCOMPARE(QCoro::waitFor(store.read("api_secret")).value_or(QString()), QStringLiteral("second"));
    QVERIFY(QCoro::waitFor(store.remove("api_secret")));
    QVERIFY(!QCoro::waitFor(store.read("api_secret")));
    // Removing an entry that is already gone still reports success, so a caller need not look
    // first.
    QVERIFY(QCoro::waitFor(store.remove("api_secret")));
}

// The entries the program keeps, one per profile and server, under names
// with blanks, a scheme and a path: each reads back its own.
void TestKeychainCredentialStore::sessionsOfTwoProfilesStayApart()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("No D-Bus session: run the tests through scripts/test, which starts a Secret Service");
    KeychainCredentialStore store(QStringLiteral("NUVEX POS test ") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString a = SessionSecrets::entryKey(QStringLiteral("/home/shop/.local/share/Nuvex/nuvex_pos/Data"),
                                               QStringLiteral("https://erp.a-shop.example"));
    const QString b = SessionSecrets::entryKey(QStringLiteral("/home/shop/profile B/Data"),
                                               QStringLiteral("http://192.168.1.20:8000"));
    // Filled by position: the inner braces are the credentials, then come user and full name. A
    // change of member order in Entry would have to be followed here.
    SessionSecrets::Entry cashier{{QStringLiteral("key-a"), QStringLiteral("secret-a"), QStringLiteral("sid-a")},
                                  QStringLiteral("amina@a-shop.example"), QStringLiteral("Amina Nakato")};
    SessionSecrets::Entry admin{{QStringLiteral("key-b"), QStringLiteral("secret-b"), QStringLiteral("sid-b")},
                                QStringLiteral("admin@b-shop.example"), QStringLiteral("Grace Namuli")};
    // Both are written before either is read. If the two names clashed, the second write would
    // replace the first and readA would carry key-b.
    QVERIFY(QCoro::waitFor(store.write(a, SessionSecrets::encode(cashier))));
    QVERIFY(QCoro::waitFor(store.write(b, SessionSecrets::encode(admin))));
    const std::optional<SessionSecrets::Entry> readA = SessionSecrets::decode(QCoro::waitFor(store.read(a)).value_or(QString()));
    const std::optional<SessionSecrets::Entry> readB = SessionSecrets::decode(QCoro::waitFor(store.read(b)).value_or(QString()));
    // Must come before the checks below, which dereference both optionals.
    QVERIFY(readA && readB);
    QCOMPARE(readA->credentials.apiKey, QStringLiteral("key-a"));
    QCOMPARE(readA->fullName, QStringLiteral("Amina Nakato"));
    QCOMPARE(readB->credentials.sessionId, QStringLiteral("sid-b"));
    QCOMPARE(readB->user, QStringLiteral("admin@b-shop.example"));
    // Removing one session must leave the other readable; the last line then clears that one too.
    QVERIFY(QCoro::waitFor(store.remove(a)));
    QVERIFY(!QCoro::waitFor(store.read(a)));
    QVERIFY(QCoro::waitFor(store.read(b)));
    QVERIFY(QCoro::waitFor(store.remove(b)));
}

QTEST_GUILESS_MAIN(TestKeychainCredentialStore)
#include "tst_KeychainCredentialStore.moc"
