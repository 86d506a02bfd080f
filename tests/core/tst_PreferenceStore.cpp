#include "TestProfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>
#include <unistd.h>
#include <qcorotask.h>

class TestPreferenceStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void valuesSurviveReopening();
    void typesDoNotMix();
    void removeAndKeys();
    void batchIsAtomicAndAsyncSeesIt();
    void damagedFileIsRecovered_data();
    void damagedFileIsRecovered();
    void readOnlyLocationOpensReadOnly();
};

namespace {

// Makes a folder and the file in it unwritable, also for root (whom file
// modes do not stop): the immutable attribute.
struct ReadOnlyFolder
{
    QString folder;
    QString file;
    bool asRoot = ::geteuid() == 0;

    bool lock()
    {
        if (asRoot)
            return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file, folder}) == 0;
        return QFile::setPermissions(file, QFile::ReadOwner) &&
               QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~ReadOnlyFolder()
    {
        if (asRoot)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file, folder});
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }
};

} // namespace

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


void TestPreferenceStore::damagedFileIsRecovered_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("someSurvive"); // keys that can still be read come back

    QTest::newRow("random bytes") << "random" << false;
    QTest::newRow("damaged header") << "header" << false;
    QTest::newRow("a text file") << "text" << false;
    QTest::newRow("8 KB overwritten in the middle") << "middle" << true;
}

void TestPreferenceStore::damagedFileIsRecovered()
{
    QFETCH(QString, damage);
    QFETCH(bool, someSurvive);

    TestProfile p;
    const QString file = p.paths.preferencesFile();
    // Enough values to spread over many pages, each one recognisable.
    QHash<QString, QString> written;
    for (int i = 0; i < 300; ++i) {
        const QString key = QStringLiteral("key_%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString value = QString(600, QChar(u'a' + i % 26)) + QString::number(i);
        QVERIFY(p.prefs->setString(key, value));
        written.insert(key, value);
    }
    p.prefs.reset();

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    QVERIFY(size > 64 * 1024);
    QByteArray noise(8192, '\0');
    QRandomGenerator rng(42);
    for (char &c : noise)
        c = char(rng.bounded(256));
    if (damage == QLatin1String("random")) {
        f.resize(0);
        f.write(noise);
    } else if (damage == QLatin1String("header")) {
        f.write(noise.left(100));
    } else if (damage == QLatin1String("text")) {
        f.resize(0);
        f.write("These are not the preferences you are looking for.\n");
    } else {
        f.seek((size / 2) & ~qint64(4095));
        f.write(noise);
    }
    f.close();
    QFile original(file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray damagedBytes = original.readAll();
    original.close();

    p.reopenPrefs();
    QVERIFY(p.prefs->isOpen());
    QVERIFY(!p.prefs->isReadOnly());
    const auto recovery = p.prefs->recovery();
    QVERIFY(recovery);

    // The damaged file is kept, byte for byte, beside the fresh one.
    QFile aside(recovery->damagedCopy);
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), damagedBytes);
    QCOMPARE(QFileInfo(recovery->damagedCopy).absolutePath(), QFileInfo(file).absolutePath());

    // Every key that came back holds exactly what was written.
    QCOMPARE(recovery->recoveredKeys.isEmpty(), !someSurvive);
    if (someSurvive)
        QVERIFY2(recovery->recoveredKeys.size() >= 200, qPrintable(QString::number(recovery->recoveredKeys.size())));
    for (const QString &key : recovery->recoveredKeys)
        QCOMPARE(p.prefs->getString(key).value_or(QString()), written.value(key));

    // The store works again and keeps what it is given.
    QVERIFY(p.prefs->setBool("is_logged_in", true));
    QVERIFY(p.prefs->setString("pending_sale", "{}"));

    // The user is told once what was recovered and where the damaged copy is;
    // the notice waits in the store until then, through restarts.
    p.reopenPrefs();
    QVERIFY(!p.prefs->recovery());
    const std::optional<QString> notice = p.prefs->takeStartupNotice();
    QVERIFY(notice);
    QVERIFY(notice->contains(QStringLiteral("%1 of them could be recovered").arg(recovery->recoveredKeys.size())));
    QVERIFY(notice->contains(QDir::toNativeSeparators(recovery->damagedCopy)));
    QVERIFY(!p.prefs->takeStartupNotice());
    QCOMPARE(p.prefs->getBool("is_logged_in").value_or(false), true);
    QVERIFY(!p.prefs->keys().contains(QStringLiteral("prefs_recovery_notice")));
}

void TestPreferenceStore::readOnlyLocationOpensReadOnly()
{
    TestProfile p;
    QVERIFY(p.prefs->setString("userEmail", "ann@shop.ug"));
    QVERIFY(p.prefs->setInt("tokenExpiry", 5));
    p.prefs.reset();
    const QString file = p.paths.preferencesFile();
    const QStringList before = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files);

    ReadOnlyFolder ro{QFileInfo(file).absolutePath(), file};
    QVERIFY(ro.lock());
    p.reopenPrefs();
    QVERIFY(p.prefs->isReadOnly());
    QVERIFY(!p.prefs->recovery());
    // What is there can be read; nothing is written, nothing moved or created.
    QCOMPARE(p.prefs->getString("userEmail").value_or(""), QStringLiteral("ann@shop.ug"));
    QCOMPARE(p.prefs->getInt("tokenExpiry").value_or(0), 5);
    QVERIFY(!p.prefs->setString("pending", "sale"));
    QVERIFY(!p.prefs->remove("userEmail"));
    QVERIFY(!QCoro::waitFor(p.prefs->setStringAsync("pending", "sale")));
    QCOMPARE(QCoro::waitFor(p.prefs->getStringAsync("userEmail")).value_or(""), QStringLiteral("ann@shop.ug"));
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), before);

    // The till says so at start, before any sale is tried.
    const std::optional<QString> notice = p.prefs->takeStartupNotice();
    QVERIFY(notice);
    QVERIFY(notice->startsWith(QStringLiteral("This computer cannot keep offline sales")));
    QVERIFY(notice->contains(QStringLiteral("read-only")));
    p.prefs.reset();
}

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_PreferenceStore.moc"
