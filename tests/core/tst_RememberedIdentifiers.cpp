/*
 * Checks the sign-in identifiers kept in the preferences: a short quick access list and the one
 * remembered username. The list is passed in and returned by each call, while the same call also
 * writes it to the preferences, so the tests compare the returned value with the stored one. Lists
 * are compared in their stored text form, one "identifier|type" string per entry. The username has
 * its own key, and its tests show that it changes independently of the list.
 */
#include "TestProfile.h"
#include "core/login/RememberedIdentifiers.h"

#include <QtTest>

using Entry = RememberedIdentifiers::Entry;

class TestRememberedIdentifiers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quickAccessList_data();
    void quickAccessList();
    void storedFormAndReadBack();
    void rememberMe();
    void removeKeepsRememberedIdentifier();
};

void TestRememberedIdentifiers::quickAccessList_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("first entry") << QStringList{} << "a@x.com" << "email" << QStringList{"a@x.com|email"};
    QTest::newRow("newest first") << QStringList{"a@x.com|email"} << "bob_1" << "username"
                                  << QStringList{"bob_1|username", "a@x.com|email"};
    // The list holds five entries: u6 goes in front and u1, at the end, falls off.
    QTest::newRow("sixth drops the oldest")
        << QStringList{"u5|username", "u4|username", "u3|username", "u2|username", "u1|username"} << "u6" << "username"
        << QStringList{"u6|username", "u5|username", "u4|username", "u3|username", "u2|username"};
    // Using a known identifier again does not move it to the front, so the list stays as the user
    // last saw it.
    QTest::newRow("known identifier keeps place and kind")
        << QStringList{"u2|username", "0712345678|phone", "u1|username"} << "0712345678" << "phone"
        << QStringList{"u2|username", "0712345678|phone", "u1|username"};
    QTest::newRow("letter case makes another entry") << QStringList{"Jane|username"} << "jane" << "username"
                                                     << QStringList{"jane|username", "Jane|username"};
    QTest::newRow("empty identifier changes nothing") << QStringList{"u1|username"} << "" << "email"
                                                      << QStringList{"u1|username"};
}

void TestRememberedIdentifiers::quickAccessList()
{
    QFETCH(QStringList, before);
    QFETCH(QString, identifier);
    QFETCH(QString, type);
    QFETCH(QStringList, after);

    TestProfile profile;
    // The key is left unset for an empty list, so "first entry" also covers reading a list that
    // was not stored by this test.
    if (!before.isEmpty())
        QVERIFY(profile.prefs->setStringList(RememberedIdentifiers::kSavedCredentialsKey, before));
    RememberedIdentifiers store(*profile.prefs);
    const QList<Entry> shown = store.saveToQuickAccess(store.savedCredentials(), identifier, type);

    QCOMPARE(RememberedIdentifiers::serialise(shown), after);
    // An empty identifier need not cause a write, so the direct look at the key is skipped for it;
    // the read after reopening still checks that row.
    if (!identifier.isEmpty())
        QCOMPARE(profile.prefs->getStringList(RememberedIdentifiers::kSavedCredentialsKey).value_or(QStringList()), after);
    // What a restart reads back.
    profile.reopenPrefs();
    // A second store on the reopened preferences shows what was really saved, not what the first
    // object may hold.
    RememberedIdentifiers reopened(*profile.prefs);
    QCOMPARE(RememberedIdentifiers::serialise(reopened.savedCredentials()), after);
}

void TestRememberedIdentifiers::storedFormAndReadBack()
{
    // An entry without "|" is an e-mail address.
    const QList<Entry> parsed = RememberedIdentifiers::parse({"old@shop.com", "0712345678|phone", "jo|username"});
    const QList<Entry> expected{{"old@shop.com", "email"}, {"0712345678", "phone"}, {"jo", "username"}};
    QCOMPARE(parsed, expected);
}

void TestRememberedIdentifiers::rememberMe()
{
    TestProfile profile;
    RememberedIdentifiers store(*profile.prefs);
    QVERIFY(store.savedUsername().isEmpty());

    store.saveRememberMe(true, QStringLiteral("jane@shop.com"));
    QCOMPARE(store.savedUsername(), QStringLiteral("jane@shop.com"));
    // A sign-in without the tick forgets it.
    store.saveRememberMe(false, QStringLiteral("jane@shop.com"));
    // The key itself must be gone; an empty text stored under it would fail here.
    QVERIFY(!profile.prefs->contains(RememberedIdentifiers::kSavedUsernameKey));
    // So does a ticked sign-in with nothing to remember.
    store.saveRememberMe(true, QStringLiteral("jane@shop.com"));
    // The save just before put the key back, so its absence afterwards is the work of this call.
    store.saveRememberMe(true, QString());
    QVERIFY(!profile.prefs->contains(RememberedIdentifiers::kSavedUsernameKey));
}

void TestRememberedIdentifiers::removeKeepsRememberedIdentifier()
{
    TestProfile profile;
    RememberedIdentifiers store(*profile.prefs);
    store.saveRememberMe(true, QStringLiteral("a@x.com"));
    QList<Entry> list = store.saveToQuickAccess({}, QStringLiteral("a@x.com"), QStringLiteral("email"));
    list = store.saveToQuickAccess(list, QStringLiteral("b@x.com"), QStringLiteral("email"));

    list = store.removeCredential(list, QStringLiteral("a@x.com"));
    QCOMPARE(RememberedIdentifiers::serialise(list), QStringList{"b@x.com|email"});
    QCOMPARE(store.savedCredentials(), list);
    QCOMPARE(store.savedUsername(), QStringLiteral("a@x.com"));

    list = store.removeCredential(list, QStringLiteral("b@x.com"));
    QVERIFY(list.isEmpty());
    QVERIFY(store.savedCredentials().isEmpty());
}

QTEST_GUILESS_MAIN(TestRememberedIdentifiers)
#include "tst_RememberedIdentifiers.moc"
