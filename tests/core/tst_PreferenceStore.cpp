#include "TestProfile.h"

#include <QtTest>
#include <qcorotask.h>

class TestPreferenceStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesSurviveReopening();
    void typesDoNotMix();
    void removeAndKeys();
    void batchIsAtomicAndAsyncSeesIt();
};

void TestPreferenceStore::valuesSurviveReopening()
{
    TestProfile p;
    QVERIFY(p.prefs->isOpen());
    QVERIFY(p.prefs->setString("userEmail", QStringLiteral("josé@shop.ug")));
    QVERIFY(p.prefs->setStringList("savedCredentials", {"a", "b, c", "\"d\""}));
    QVERIFY(p.prefs->setInt("tokenExpiry", 1768500000000LL));
    QVERIFY(p.prefs->setBool("is_logged_in", true));
    p.reopenPrefs();
    QCOMPARE(p.prefs->getString("userEmail").value_or(""), QStringLiteral("josé@shop.ug"));
    QCOMPARE(p.prefs->getStringList("savedCredentials").value_or(QStringList()), (QStringList{"a", "b, c", "\"d\""}));
    QCOMPARE(p.prefs->getInt("tokenExpiry").value_or(0), 1768500000000LL);
    QCOMPARE(p.prefs->getBool("is_logged_in").value_or(false), true);
    QVERIFY(!p.prefs->getString("missing"));
}

void TestPreferenceStore::typesDoNotMix()
{
    TestProfile p;
    p.prefs->setInt("n", 5);
    QVERIFY(!p.prefs->getString("n"));
    QVERIFY(!p.prefs->getBool("n"));
    p.prefs->setString("n", "five"); // a new write replaces value and type
    QCOMPARE(p.prefs->getString("n").value_or(""), QStringLiteral("five"));
    QVERIFY(!p.prefs->getInt("n"));
}

void TestPreferenceStore::removeAndKeys()
{
    TestProfile p;
    p.prefs->setString("b", "1");
    p.prefs->setString("a", "2");
    QCOMPARE(p.prefs->keys(), (QStringList{"a", "b"}));
    QVERIFY(p.prefs->remove("a"));
    QVERIFY(p.prefs->remove("never-there"));
    QCOMPARE(p.prefs->keys(), QStringList{"b"});
    QVERIFY(p.prefs->contains("b"));
    QVERIFY(!p.prefs->contains("a"));
}

void TestPreferenceStore::batchIsAtomicAndAsyncSeesIt()
{
    TestProfile p;
    p.prefs->setString("cache_part_3", "stale");
    const QString big(600000, u'x');
    PreferenceStore::Batch batch;
    batch.strings.append({"cache", big});
    batch.removals << "cache_part_3";
    QVERIFY(QCoro::waitFor(p.prefs->applyAsync(batch)));
    QCOMPARE(p.prefs->getString("cache").value_or("").size(), big.size());
    QVERIFY(!p.prefs->contains("cache_part_3"));
    QCOMPARE(QCoro::waitFor(p.prefs->getStringAsync("cache")).value_or("").size(), big.size());
    QVERIFY(QCoro::waitFor(p.prefs->setStringAsync("k", "v")));
    QCOMPARE(p.prefs->getString("k").value_or(""), QStringLiteral("v"));
}

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_PreferenceStore.moc"
