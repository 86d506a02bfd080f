#include "SaleTestEnv.h"
#include "SampleInvoices.h"
#include "StoreFaults.h"
#include "SampleCatalogue.h"
#include "TestProfile.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/platform/ClosableNotices.h"
#include "core/platform/LateOutcome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <qcorotask.h>

class TestPreferenceStore : public QObject
{
    Q_OBJECT
    // Nothing here proves what a power cut leaves: the stores are started
    // hundreds of times, and each start waits on its own work, not on a busy
    // disk confirming every write.
    SyncsReturnAtOnce m_quickDisk;

private Q_SLOTS:
    void valuesSurviveReopening();
    void typesDoNotMix();
    void removeAndKeys();
    void batchIsAtomicAndAsyncSeesIt();
    void damagedFileIsRecovered_data();
    void damagedFileIsRecovered();
    void readOnlyLocationOpensReadOnly();
    void fullDiskDuringRecoveryMovesNothing();
    void emptyStoreGetsBackWhatWasExpected_data();
    void emptyStoreGetsBackWhatWasExpected();
    void tableOfAnotherShapeIsDamage_data();
    void tableOfAnotherShapeIsDamage();
    void copiesFollowWhatTheStoreHolds();
    void damageInsideAKeptValueBringsItsSalesBack_data();
    void damageInsideAKeptValueBringsItsSalesBack();
    void aDamagedCopyIsSalvagedOnce_data();
    void aDamagedCopyIsSalvagedOnce();
    void aCopyThatCouldNotBeRemovedNeverComesBack();
    void readOnlyFolderOverADamagedStoreShowsTheKeptSales_data();
    void readOnlyFolderOverADamagedStoreShowsTheKeptSales();
    void recoveryNoticeIsToldOnceOnAFullDisk();
    void everyDamagedPageKeepsSalesAndNotices_data();
    void everyDamagedPageKeepsSalesAndNotices();
    void aMissingCopyIsWrittenAgainFromTheRow_data();
    void aMissingCopyIsWrittenAgainFromTheRow();
    void aLostOrCutLogKeepsTheNewestSale_data();
    void aLostOrCutLogKeepsTheNewestSale();
    void aChangedCopyIsNotTrusted_data();
    void aChangedCopyIsNotTrusted();
    void aChangedCopyThatCannotBeMovedIsToldWhereItLies_data();
    void aChangedCopyThatCannotBeMovedIsToldWhereItLies();
    void aHeldSaleThatLeftStaysGoneAfterALostLog_data();
    void aHeldSaleThatLeftStaysGoneAfterALostLog();
    void aSalePostedWhileItsLeavingCannotBeNotedNeverComesBack();
    void theKeptNotesAreOnTheDiskByTheirNames();
    void theLeavingNotesStaySmall();
    void aHealthyStoreOnAFullDiskIsNotCalledDamaged();
    void aSaleWhoseCopyFindsNoRoomIsNotStored();
    void aNoticeThatCannotBeKeptSaysSo_data();
    void aNoticeThatCannotBeKeptSaysSo();
    void aSaleBookedAsTheDiskFillsIsSentOnce_data();
    void aSaleBookedAsTheDiskFillsIsSentOnce();
    void anOldStoreGivesItsSpaceBackAfterTheStart();
    void aGiveBackWithoutRoomWaitsForRoom();
    void theRoomGoesBackWhileTheTillKeepsWriting();
};

namespace {

// A folder and the file in it unwritable.
struct ReadOnlyFolder : Unwritable
{
    ReadOnlyFolder(const QString &folder, const QString &file)
        : Unwritable{{folder}, {file}}
    {
    }
};

const QString kHeldKey = QString::fromLatin1(HeldSales::kStoreKey);
const QString kQueueKey = QString::fromLatin1(PendingTransaction::kStoreKey);

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator rng(seed);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

QByteArray readFile(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Overwrites the page `page` (from 0) of a file with noise.
bool damagePage(const QString &file, qint64 page, quint32 seed = 42)
{
    QFile f(file);
    return f.open(QIODevice::ReadWrite) && f.seek(page * 4096) && f.write(noise(4096, seed)) == 4096;
}

QStringList damagedCopies(const QString &file)
{
    const QFileInfo info(file);
    return info.absoluteDir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
}

void removeStoreFiles(const QString &file)
{
    for (const QString &name : QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files))
        QFile::remove(QFileInfo(file).absoluteDir().filePath(name));
}

QJsonArray heldOf(PreferenceStore &prefs)
{
    return QJsonDocument::fromJson(prefs.getString(kHeldKey).value_or(QString()).toUtf8()).array();
}

// Two held sales, three queued ones, a session and enough else to fill many
// pages, through the store's own calls.
struct FilledStore
{
    QJsonArray held{QJsonObject{{QStringLiteral("customer"), QStringLiteral("Nakato Grace")},
                                {QStringLiteral("total"), 10000}, {QStringLiteral("timestamp"), 1768467600000LL}},
                    QJsonObject{{QStringLiteral("customer"), QStringLiteral("Walk-in")},
                                {QStringLiteral("total"), 2500}, {QStringLiteral("timestamp"), 1768467700000LL}}};
    QStringList queued{SaleTest::text(SaleTest::queuedSale(QStringLiteral("1768467600001"))),
                       SaleTest::text(SaleTest::queuedSale(QStringLiteral("1768467600002"))),
                       SaleTest::text(SaleTest::queuedSale(QStringLiteral("1768467600003")))};

    bool writeTo(PreferenceStore &prefs) const
    {
        bool ok = prefs.setString(QStringLiteral("userEmail"), QStringLiteral("ann@shop.ug")) &&
                  prefs.setBool(QStringLiteral("is_logged_in"), true) &&
                  prefs.setString(kHeldKey, QString::fromUtf8(QJsonDocument(held).toJson(QJsonDocument::Compact))) &&
                  prefs.setStringList(kQueueKey, queued);
        PreferenceStore::Batch filler;
        for (int i = 0; i < 300; ++i)
            filler.strings.append({QStringLiteral("key_%1").arg(i, 3, 10, QLatin1Char('0')),
                                   QString(600, QChar(u'a' + i % 26)) + QString::number(i)});
        return ok && prefs.apply(filler);
    }
    bool cameBack(PreferenceStore &prefs) const
    {
        return heldOf(prefs) == held && prefs.getStringList(kQueueKey).value_or(QStringList()) == queued;
    }
};

// Runs `sql` on a read-only connection to a closed store, row by row.
void eachRow(const QString &file, const QString &sql, const std::function<void(const QSqlQuery &)> &onRow)
{
    const QString name = QStringLiteral("closed-") + QString::number(QRandomGenerator::global()->generate64());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery q(db);
        if (db.open() && q.exec(sql))
            while (q.next())
                onRow(q);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Every row of a closed store, as type and value by key.
QMap<QString, QString> rowsOf(const QString &file)
{
    QMap<QString, QString> rows;
    eachRow(file, QStringLiteral("SELECT key, type, value FROM prefs"), [&rows](const QSqlQuery &q) {
        rows.insert(q.value(0).toString(), q.value(1).toString() + u':' + q.value(2).toString());
    });
    return rows;
}

// One row of a closed store, found through the key's index, as type and value.
QString valueIn(const QString &file, const QString &key)
{
    QString value;
    eachRow(file, QStringLiteral("SELECT type || ':' || value FROM prefs WHERE key = '%1'").arg(key),
            [&value](const QSqlQuery &q) { value = q.value(0).toString(); });
    return value;
}

// What each page of a closed store holds ("prefs leaf", "prefs overflow" ...), where SQLite can tell.
QMap<qint64, QString> pageUse(const QString &file)
{
    QMap<qint64, QString> use;
    eachRow(file, QStringLiteral("SELECT pageno, name, pagetype FROM dbstat"), [&use](const QSqlQuery &q) {
        use.insert(q.value(0).toLongLong() - 1, q.value(1).toString() + u' ' + q.value(2).toString());
    });
    return use;
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

// A start of the till over the store at `file`: the store, then the loaders
// of the queued and held sales, and what the user is told.
struct TillStart
{
    std::unique_ptr<PreferenceStore> prefs;
    PosState state;
    std::unique_ptr<PendingQueue> queue;
    std::unique_ptr<HeldSales> held;
    std::optional<QString> notice;
    ClosableNotices notices;

    TillStart(SaleTest::Env &env, const QString &file)
        : prefs(TestProfile::open(file))
    {
        queue = std::make_unique<PendingQueue>(*prefs, env.api, env.probe, env.clock);
        queue->loadPendingTransactions();
        held = std::make_unique<HeldSales>(state, *prefs, env.clock, nullptr, std::function<QString()>());
        held->loadHeldTransactionsFromPrefs({});
        notice = prefs->takeStartupNotice();
        notices.keepIn(prefs.get());
    }
    ~TillStart()
    {
        if (!QTest::qWaitFor([this] { return queue->isIdle(); }))
            qWarning("The queue was still busy at the end of a start");
        held.reset();
        queue.reset();
    }
    // The held sales by their time of holding, the queued ones by their id.
    QList<qint64> heldStamps() const
    {
        QList<qint64> out;
        for (const HeldTransaction &h : state.heldTransactions())
            out.append(h.timestamp);
        return out;
    }
    QStringList queuedIds() const
    {
        QStringList out;
        for (const QJsonObject &r : queue->records())
            out.append(PendingTransaction::pendingIdOf(r));
        return out;
    }
    // What stands for each user, by user.
    QMap<QString, QStringList> standing(const QStringList &users)
    {
        QMap<QString, QStringList> out;
        for (const QString &user : users) {
            notices.setUser(user);
            out.insert(user, notices.texts());
        }
        return out;
    }
};

// A till's store as the program's own writers leave it: a signed-in cashier,
// a catalogue of `items` items, `heldCount` held sales of `lines` lines each and
// `queuedCount` queued sales. `padding` lengthens the customers' names, so
// that the held and the queued sales' values span pages of their own.
struct TillStore
{
    QList<qint64> held;
    QStringList queued;
    // What stands for each of two users: writes of theirs that may have
    // been recorded, or whose outcome came while they were away.
    QMap<QString, QStringList> notices;

    bool make(SaleTest::Env &env, int items, int heldCount, int queuedCount, int lines = 1, int padding = 0)
    {
        PreferenceStore &prefs = *env.profile.prefs;
        const QString user = QStringLiteral("cashier@shop.test");
        bool ok = prefs.setString(QStringLiteral("userEmail"), user) &&
                  prefs.setString(QStringLiteral("fullName"), QStringLiteral("Test Cashier")) &&
                  prefs.setBool(QStringLiteral("is_logged_in"), true);
        if (items > 0) {
            ItemCatalogueCache cache(prefs, env.clock);
            ok = ok && QCoro::waitFor(cache.store(user, *ItemFetchService::validateItems(SampleCatalogue::items(items, 7)), true));
        }
        const QStringList codes{QStringLiteral("SUG-1"), QStringLiteral("SODA-1"), QStringLiteral("RICE-1")};
        for (int i = 1; i <= heldCount; ++i) {
            for (int l = 0; l < lines; ++l)
                ok = ok && env.add(codes.at(l % codes.size()), i + l / codes.size());
            held.append(env.clock.nowMs());
            ok = ok && env.held->holdTransaction(
                           SaleTest::customer(QStringLiteral("Nakato Grace ") + QString(padding, u'H')), false);
            env.clock.advance(std::chrono::minutes(1));
        }
        for (int i = 1; i <= queuedCount; ++i) {
            const QString id = env.queue->newPendingId();
            queued.append(id);
            ok = ok && QCoro::waitFor(env.queue->saveToPendingTransactions(
                           SaleTest::queuedSale(id, QStringLiteral("Nakato Grace ") + QString(padding, u'Q'))));
            env.clock.advance(std::chrono::minutes(1));
        }
        ok = ok && QTest::qWaitFor([&env] { return env.queue->isIdle(); });
        {
            ClosableNotices kept;
            kept.keepIn(&prefs);
            const QList<std::pair<QString, StandingItem::Tone>> made{
                {QStringLiteral("Payment of UGX 7,000 from Ssempala Agnes: The connection was lost before the server "
                                "answered. It may have recorded the payment."),
                 StandingItem::Tone::Warning},
                {QStringLiteral("Excess cash of UGX 300 for 10 Jan 2026: Posting period is closed"),
                 StandingItem::Tone::Failure},
            };
            for (const QString &maker : {user, QStringLiteral("member@shop.test")}) {
                for (const auto &[text, tone] : made) {
                    const QString theirs = text + QStringLiteral(" (") + maker + u')';
                    ok = ok && kept.addFor(maker, theirs, tone);
                    notices[maker].append(theirs);
                }
            }
        }
        env.flow.reset();
        env.held.reset();
        env.queue.reset();
        env.posting.reset();
        env.profile.prefs.reset();
        return ok;
    }
};

QByteArray pageOf(const QByteArray &file, qint64 page)
{
    return file.mid(page * 4096, 4096);
}

// The overflow pages of a value, found by a run of its padding letter, and the
// last of them (the one whose link to a next page is 0).
QList<qint64> overflowPagesWith(const QByteArray &file, char letter, qint64 *last)
{
    QList<qint64> pages;
    const QByteArray run(64, letter);
    for (qint64 page = 1; page < file.size() / 4096; ++page) {
        const QByteArray bytes = pageOf(file, page);
        // A table leaf starts with 0x0D; an overflow page with the next page's number.
        if (bytes.at(0) == 0x0D || !bytes.contains(run))
            continue;
        pages.append(page);
        if (bytes.left(4) == QByteArray(4, '\0'))
            *last = page;
    }
    return pages;
}

// Where in a page its own header ends: what damage "inside" a page leaves alone.
int headerEndOf(const QByteArray &page, qint64 number)
{
    const int base = number == 0 ? 100 : 0;
    const auto cells = [&](int at) { return (uchar(page.at(at)) << 8) | uchar(page.at(at + 1)); };
    switch (uchar(page.at(base))) {
    case 0x0D:
    case 0x0A:
        return base + 8 + 2 * cells(base + 3);
    case 0x05:
    case 0x02:
        return base + 12 + 2 * cells(base + 3);
    default:
        return base + 8; // an overflow page's link, a free-list page's link and count
    }
}

// How many of `original` are among `now`.
template <typename List>
int countAmong(const List &original, const List &now)
{
    return static_cast<int>(std::count_if(original.begin(), original.end(), [&now](const auto &e) { return now.contains(e); }));
}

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
    QVERIFY2(!notice->contains(QStringLiteral("damaged")), qPrintable(*notice));
    p.prefs.reset();
}


void TestPreferenceStore::fullDiskDuringRecoveryMovesNothing()
{
    TestProfile p;
    const QString file = p.paths.preferencesFile();
    const FilledStore filled;
    QVERIFY(filled.writeTo(*p.prefs));
    p.prefs.reset();
    QVERIFY(damagePage(file, QFileInfo(file).size() / 4096 / 2));
    const QByteArray damaged = readFile(file);

    {
        FullDisk full;
        p.reopenPrefs();
        // No fresh store could be made, so nothing was moved: the damaged
        // file stays where it was, whole, and nothing can replace it.
        QVERIFY(!p.prefs->isOpen());
        QCOMPARE(readFile(file), damaged);
        QVERIFY(damagedCopies(file).isEmpty());
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".new")));
        QVERIFY(!p.prefs->setString(QStringLiteral("userEmail"), QStringLiteral("bob@shop.ug")));
        const std::optional<QString> notice = p.prefs->takeStartupNotice();
        QVERIFY(notice);
        QVERIFY(notice->startsWith(QStringLiteral("This computer cannot keep offline sales for now")));
        QVERIFY(notice->contains(QStringLiteral("the next start tries again")));
        p.prefs.reset();
    }

    // With room again, the next start replaces it with all that can be read.
    p.reopenPrefs();
    QVERIFY(p.prefs->isOpen());
    const auto recovery = p.prefs->recovery();
    QVERIFY(recovery);
    QCOMPARE(readFile(recovery->damagedCopy), damaged);
    QVERIFY(filled.cameBack(*p.prefs));
    QCOMPARE(p.prefs->getString(QStringLiteral("userEmail")).value_or(QString()), QStringLiteral("ann@shop.ug"));
    const std::optional<QString> notice = p.prefs->takeStartupNotice();
    QVERIFY(notice);
    QVERIFY(notice->contains(QStringLiteral("were damaged and have been replaced")));
    QVERIFY(notice->contains(QStringLiteral("held and queued sales: 5")));
}

void TestPreferenceStore::emptyStoreGetsBackWhatWasExpected_data()
{
    QTest::addColumn<bool>("storeFile");    // an empty file (else none at all)
    QTest::addColumn<bool>("damagedCopy");  // a damaged copy never salvaged lies beside it
    QTest::addColumn<bool>("keptCopies");   // the sales' own copies are there
    QTest::addColumn<QString>("told");

    const QString replaced = QStringLiteral("were damaged and have been replaced");
    // An earlier version moved the damaged file aside before it knew it could
    // make a fresh one, and left an empty file on a full disk; it kept no copies.
    QTest::newRow("empty file beside a damaged copy") << true << true << false << replaced;
    // A recovery cut short between moving the damaged file and putting the fresh one in place.
    QTest::newRow("no file beside a damaged copy") << false << true << true << replaced;
    QTest::newRow("empty file, the sales' copies kept")
        << true << false << true << QStringLiteral("found without their held and queued sales");
}

void TestPreferenceStore::emptyStoreGetsBackWhatWasExpected()
{
    QFETCH(bool, storeFile);
    QFETCH(bool, damagedCopy);
    QFETCH(bool, keptCopies);
    QFETCH(QString, told);

    TestProfile p;
    const QString file = p.paths.preferencesFile();
    const FilledStore filled;
    QVERIFY(filled.writeTo(*p.prefs));
    p.prefs.reset();
    if (damagedCopy)
        QVERIFY(QFile::rename(file, file + QStringLiteral(".damaged-20260115-100000")));
    if (!keptCopies)
        QVERIFY(QDir(file + QStringLiteral(".kept")).removeRecursively());
    QFile::remove(file);
    if (storeFile)
        QVERIFY(writeFile(file, {}));

    p.reopenPrefs();
    QVERIFY(p.prefs->isOpen());
    QVERIFY(filled.cameBack(*p.prefs));
    QCOMPARE(p.prefs->getString(QStringLiteral("userEmail")).has_value(), damagedCopy);
    const std::optional<QString> notice = p.prefs->takeStartupNotice();
    QVERIFY(notice);
    QVERIFY2(notice->contains(told), qPrintable(*notice));

    // Brought in once and said once: an emptied queue stays empty.
    QVERIFY(p.prefs->setStringList(kQueueKey, {}));
    p.reopenPrefs();
    QVERIFY(!p.prefs->takeStartupNotice());
    QVERIFY(!p.prefs->recovery());
    QCOMPARE(p.prefs->getStringList(kQueueKey).value_or(QStringList{QStringLiteral("?")}), QStringList());
    QCOMPARE(heldOf(*p.prefs), filled.held);
}

void TestPreferenceStore::tableOfAnotherShapeIsDamage_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("rowBack");

    const QString own = QStringLiteral("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT)");
    const QString row = QStringLiteral("INSERT INTO prefs VALUES('userEmail', 's', 'ann@shop.ug')");
    QTest::newRow("no type column") << QStringList{QStringLiteral("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT)"),
                                                   QStringLiteral("INSERT INTO prefs VALUES('userEmail', 'ann@shop.ug')")}
                                    << false;
    QTest::newRow("a column more that must be set")
        << QStringList{QStringLiteral("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT, owner TEXT NOT NULL)"),
                       QStringLiteral("INSERT INTO prefs VALUES('userEmail', 's', 'ann@shop.ug', 'x')")}
        << true;
    QTest::newRow("key not unique") << QStringList{QStringLiteral("CREATE TABLE prefs (key TEXT, type TEXT, value TEXT)"), row}
                                    << true;
    QTest::newRow("the same columns, a check refusing every row")
        << QStringList{QStringLiteral("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT, "
                                      "CHECK (length(key) < 0))")}
        << false;
    QTest::newRow("a view in the table's place")
        << QStringList{QStringLiteral("CREATE TABLE settings (key TEXT, type TEXT, value TEXT)"),
                       QStringLiteral("INSERT INTO settings VALUES('userEmail', 's', 'ann@shop.ug')"),
                       QStringLiteral("CREATE VIEW prefs AS SELECT key, type, value FROM settings")}
        << true;
    QTest::newRow("the same table, a trigger refusing inserts")
        << QStringList{own, row,
                       QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END")}
        << true;
}

void TestPreferenceStore::tableOfAnotherShapeIsDamage()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, rowBack);

    TestProfile p;
    const QString file = p.paths.preferencesFile();
    p.prefs.reset();
    for (const QString &f : QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files))
        QVERIFY(QFile::remove(QFileInfo(file).absoluteDir().filePath(f)));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &statement : statements)
            QVERIFY2(q.exec(statement), qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    const QByteArray foreign = readFile(file);

    p.reopenPrefs();
    QVERIFY(p.prefs->isOpen());
    const auto recovery = p.prefs->recovery();
    QVERIFY(recovery);
    QCOMPARE(readFile(recovery->damagedCopy), foreign);
    QCOMPARE(p.prefs->getString(QStringLiteral("userEmail")).has_value(), rowBack);
    QVERIFY(p.prefs->setString(QStringLiteral("fullName"), QStringLiteral("Ann")));
    QVERIFY(p.prefs->setStringList(kQueueKey, {QStringLiteral("{}")}));
    QVERIFY(p.prefs->takeStartupNotice());

    p.reopenPrefs();
    QVERIFY(!p.prefs->recovery());
    QVERIFY(!p.prefs->takeStartupNotice());
    QCOMPARE(p.prefs->getString(QStringLiteral("fullName")).value_or(QString()), QStringLiteral("Ann"));
}

void TestPreferenceStore::copiesFollowWhatTheStoreHolds()
{
    TestProfile p;
    const QString file = p.paths.preferencesFile();
    const FilledStore filled;
    QVERIFY(filled.writeTo(*p.prefs));
    const QString refused = SaleTest::text(SaleTest::queuedSale(QStringLiteral("1768467600009")));
    {
        // What the store refused was never stored: nothing may bring it in later.
        SaleTest::StoreBreaker breaker(file, kQueueKey);
        QVERIFY(breaker.breakIt());
        QVERIFY(!p.prefs->setStringList(kQueueKey, filled.queued + QStringList{refused}));
        QVERIFY(!QCoro::waitFor(p.prefs->setStringListAsync(kQueueKey, QStringList{refused})));
    }
    // A sale that left the store leaves no copy either.
    QVERIFY(p.prefs->setString(kHeldKey, QString::fromUtf8(QJsonDocument(QJsonArray{filled.held.at(1)}).toJson())));
    p.prefs.reset();
    QVERIFY(damagePage(file, 0));

    p.reopenPrefs();
    QVERIFY(p.prefs->recovery());
    QCOMPARE(heldOf(*p.prefs), QJsonArray{filled.held.at(1)});
    QCOMPARE(p.prefs->getStringList(kQueueKey).value_or(QStringList()), filled.queued);
}

QString quickCheckOf(const QString &file)
{
    QString result;
    eachRow(file, QStringLiteral("PRAGMA quick_check"), [&result](const QSqlQuery &q) { result += q.value(0).toString(); });
    return result;
}

void TestPreferenceStore::damageInsideAKeptValueBringsItsSalesBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("zeroed"); // its last overflow page zero-filled, else 16 random bytes written inside it
    QTest::addColumn<QString>("told");

    // A value that no longer reads replaces the store; a sale changed inside
    // its entry, its identity whole, takes its copy's version in place.
    const QString replaced = QStringLiteral("held and queued sales: 8");
    const QString differed =
        QStringLiteral("1 held or queued sale in the settings stored on this computer differed from the copies kept beside them");
    QTest::newRow("held, last page zeroed") << "held" << true << replaced;
    QTest::newRow("held, random bytes inside") << "held" << false << differed;
    QTest::newRow("queued, last page zeroed") << "queued" << true << replaced;
    QTest::newRow("queued, random bytes inside") << "queued" << false << differed;
}

void TestPreferenceStore::damageInsideAKeptValueBringsItsSalesBack()
{
    QFETCH(QString, value);
    QFETCH(bool, zeroed);
    QFETCH(QString, told);

    SaleTest::Env env;
    env.probe.setOnline(false);
    TillStore till;
    QVERIFY(till.make(env, 0, 3, 5, 4, 300));
    const QString file = env.profile.paths.preferencesFile();
    QByteArray bytes = readFile(file);
    const char letter = value == QLatin1String("held") ? 'H' : 'Q';
    qint64 last = -1;
    const QList<qint64> pages = overflowPagesWith(bytes, letter, &last);
    QVERIFY(last > 0);
    if (zeroed) {
        bytes.replace(last * 4096, 4096, QByteArray(4096, '\0'));
    } else {
        const qint64 page = pages.first();
        const qint64 at = page * 4096 + pageOf(bytes, page).indexOf(QByteArray(64, letter));
        bytes.replace(at, 16, noise(16, 7));
    }
    QVERIFY(writeFile(file, bytes));
    // SQLite's own checks find nothing wrong: only the value tells.
    QCOMPARE(quickCheckOf(file), QStringLiteral("ok"));

    {
        TillStart start(env, file);
        QCOMPARE(start.heldStamps(), till.held);
        QCOMPARE(start.queuedIds(), till.queued);
        QVERIFY(start.notice);
        QVERIFY2(start.notice->contains(told), qPrintable(*start.notice));
        // The next offline sale takes no copy of the others away.
        QVERIFY(QCoro::waitFor(start.queue->saveToPendingTransactions(SaleTest::queuedSale(start.queue->newPendingId()))));
    }
    const QDir copies(file + QStringLiteral(".kept/") + kQueueKey);
    QCOMPARE(copies.entryList(QDir::Files).size(), 6);
    TillStart again(env, file);
    QVERIFY(!again.notice);
    QCOMPARE(again.heldStamps(), till.held);
    QCOMPARE(again.queuedIds().mid(0, 5), till.queued);
    QCOMPARE(again.queuedIds().size(), 6);
}

void TestPreferenceStore::aDamagedCopyIsSalvagedOnce_data()
{
    QTest::addColumn<bool>("marked"); // else salvaged by an earlier version, which left no mark

    QTest::newRow("salvaged by this version") << true;
    QTest::newRow("salvaged by an earlier version") << false;
}

void TestPreferenceStore::aDamagedCopyIsSalvagedOnce()
{
    QFETCH(bool, marked);

    SaleTest::Env env;
    env.probe.setOnline(false);
    // Settings of their own pages besides the sales', so that the damaged
    // copy still gives its held and queued sales and its session.
    PreferenceStore::Batch filler;
    for (int i = 0; i < 200; ++i)
        filler.strings.append({QStringLiteral("key_%1").arg(i, 3, 10, QLatin1Char('0')), QString(600, u'z')});
    QVERIFY(env.profile.prefs->apply(filler));
    TillStore till;
    QVERIFY(till.make(env, 0, 2, 4));
    const QString file = env.profile.paths.preferencesFile();
    const QByteArray bytes = readFile(file);
    qint64 page = 1;
    while (page < bytes.size() / 4096 && !pageOf(bytes, page).contains(QByteArray(600, 'z')))
        ++page;
    QVERIFY(page < bytes.size() / 4096);
    QVERIFY(damagePage(file, page));

    QStringList queuedSince;
    QList<qint64> heldSince = till.held;
    QString aside;
    {
        TillStart first(env, file);
        QVERIFY(first.prefs->recovery());
        aside = first.prefs->recovery()->damagedCopy;
        QCOMPARE(first.queuedIds(), till.queued);
        QCOMPARE(first.heldStamps(), till.held);
        // The damaged copy still holds what the till held then.
        QCOMPARE(valueIn(aside, QStringLiteral("userEmail")), QStringLiteral("s:cashier@shop.test"));
        QVERIFY(!valueIn(aside, kQueueKey).isEmpty());
        // The queue is posted and the cashier signs out; a sale is held and two are queued since.
        for (const QString &id : std::as_const(till.queued))
            first.queue->acceptPosted(id);
        QVERIFY(QCoro::waitFor(first.queue->flush()));
        QVERIFY(first.prefs->remove(QStringLiteral("userEmail")));
        first.state.setItems(SaleTest::catalogue());
        const ItemRecord sugar = first.state.items().first();
        QVERIFY(first.state.addToCart(sugar, sugar.uomDetails.first(), 3));
        heldSince.append(env.clock.nowMs());
        QVERIFY(first.held->holdTransaction(SaleTest::customer(QStringLiteral("Okello John")), false));
        for (int i = 0; i < 2; ++i) {
            env.clock.advance(std::chrono::minutes(1));
            queuedSince.append(first.queue->newPendingId());
            QVERIFY(QCoro::waitFor(first.queue->saveToPendingTransactions(SaleTest::queuedSale(queuedSince.last()))));
        }
    }
    if (!marked)
        for (const QString &name : damagedCopies(file).filter(QStringLiteral(".salvaged")))
            QVERIFY(QFile::remove(QFileInfo(file).absoluteDir().filePath(name)));
    // The store is found empty.
    QVERIFY(writeFile(file, {}));

    TillStart second(env, file);
    // What the till holds now, never what the damaged copy held: the posted sales stay gone.
    QCOMPARE(second.queuedIds(), queuedSince);
    QCOMPARE(second.heldStamps(), heldSince);
    QVERIFY(second.notice);
    // Salvaged once: with its mark, the damaged copy is not read again (its
    // session does not come back); without it, it is read once more.
    QCOMPARE(second.prefs->recovery().has_value(), !marked);
    QCOMPARE(second.prefs->getString(QStringLiteral("userEmail")).has_value(), !marked);
}

// A kept copy that cannot be removed: its file locked (for root, whom file
// modes do not stop) or its folder read-only.
struct LockedCopy
{
    QString file;
    bool asRoot = ::geteuid() == 0;

    bool lock()
    {
        if (asRoot)
            return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) == 0;
        return QFile::setPermissions(QFileInfo(file).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
    }
    void unlock()
    {
        if (asRoot)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file});
        QFile::setPermissions(QFileInfo(file).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~LockedCopy() { unlock(); }
};

void TestPreferenceStore::aCopyThatCouldNotBeRemovedNeverComesBack()
{
    TestProfile p;
    const QString file = p.paths.preferencesFile();
    const FilledStore filled;
    QVERIFY(filled.writeTo(*p.prefs));
    const QDir folder(file + QStringLiteral(".kept/") + kQueueKey);
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 3);
    LockedCopy locked{folder.filePath(names.first())};
    QVERIFY(locked.lock());

    // The first queued sale is posted, but its copy stays.
    const QStringList left = filled.queued.mid(1);
    QVERIFY(p.prefs->setStringList(kQueueKey, left));
    QVERIFY(QFileInfo::exists(locked.file));
    // The store is lost: the copies bring back what is queued, not the posted sale.
    p.prefs.reset();
    QVERIFY(writeFile(file, {}));
    p.reopenPrefs();
    QCOMPARE(p.prefs->getStringList(kQueueKey).value_or(QStringList()), left);
    QVERIFY(QFileInfo::exists(locked.file));

    // Its removal is tried again, until it is gone.
    locked.unlock();
    p.reopenPrefs();
    QVERIFY(!QFileInfo::exists(locked.file));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".kept/") + kQueueKey + QStringLiteral(".gone")));
    QCOMPARE(p.prefs->getStringList(kQueueKey).value_or(QStringList()), left);
}

void TestPreferenceStore::readOnlyFolderOverADamagedStoreShowsTheKeptSales_data()
{
    QTest::addColumn<QString>("damage");

    QTest::newRow("the queue's page zeroed") << "zeroed";
    QTest::newRow("the store emptied") << "emptied";
    QTest::newRow("the first page overwritten") << "header";
}

void TestPreferenceStore::readOnlyFolderOverADamagedStoreShowsTheKeptSales()
{
    QFETCH(QString, damage);

    TestProfile p;
    const QString file = p.paths.preferencesFile();
    const FilledStore filled;
    QVERIFY(filled.writeTo(*p.prefs));
    p.prefs.reset();
    QByteArray bytes = readFile(file);
    if (damage == QLatin1String("zeroed")) {
        const qint64 page = bytes.indexOf(QByteArrayLiteral("1768467600002")) / 4096;
        QVERIFY(page > 0);
        bytes.replace(page * 4096, 4096, QByteArray(4096, '\0'));
    } else if (damage == QLatin1String("emptied")) {
        bytes.clear();
    } else {
        bytes.replace(0, 4096, noise(4096, 3));
    }
    QVERIFY(writeFile(file, bytes));

    ReadOnlyFolder ro{QFileInfo(file).absolutePath(), file};
    QVERIFY(ro.lock());
    p.reopenPrefs();
    QVERIFY(p.prefs->isReadOnly());
    QCOMPARE(heldOf(*p.prefs), filled.held);
    QCOMPARE(p.prefs->getStringList(kQueueKey).value_or(QStringList()), filled.queued);
    // All is said: it is damaged, nothing can replace it or be kept, and the sales came from their copies.
    const std::optional<QString> notice = p.prefs->takeStartupNotice();
    QVERIFY(notice);
    QVERIFY2(notice->contains(QStringLiteral("read-only")), qPrintable(*notice));
    QVERIFY2(notice->contains(QStringLiteral("is damaged")), qPrintable(*notice));
    QVERIFY2(notice->contains(QStringLiteral("read from the copies kept beside it: 5 held or queued sales")),
             qPrintable(*notice));
    p.prefs.reset();
}

void TestPreferenceStore::recoveryNoticeIsToldOnceOnAFullDisk()
{
    TestProfile p;
    const QString file = p.paths.preferencesFile();
    const FilledStore filled;
    QVERIFY(filled.writeTo(*p.prefs));
    p.prefs.reset();
    QVERIFY(damagePage(file, 0));
    p.reopenPrefs();
    QVERIFY(p.prefs->recovery());
    p.prefs.reset();

    // Another reader keeps the store's log and shared memory in place, so
    // that opening it needs no room on the disk; removing a row does.
    const QString reader = QStringLiteral("reader");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), reader);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM prefs")) && q.next());
    }
    {
        FullDisk full;
        p.reopenPrefs();
        QVERIFY(p.prefs->isOpen());
        const std::optional<QString> notice = p.prefs->takeStartupNotice();
        QVERIFY(notice);
        QVERIFY(notice->contains(QStringLiteral("were damaged and have been replaced")));
        QVERIFY(p.prefs->contains(QStringLiteral("prefs_recovery_notice")));
        p.reopenPrefs();
        QVERIFY(!p.prefs->takeStartupNotice());
        p.prefs.reset();
    }
    QSqlDatabase::database(reader, false).close();
    QSqlDatabase::removeDatabase(reader);

    p.reopenPrefs();
    QVERIFY(!p.prefs->takeStartupNotice());
    QVERIFY(!p.prefs->contains(QStringLiteral("prefs_recovery_notice")));
    QVERIFY(filled.cameBack(*p.prefs));
}

void TestPreferenceStore::everyDamagedPageKeepsSalesAndNotices_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("items"); // of the catalogue: the store's size

    for (const auto &[size, items] : {std::pair{"small", 360}, std::pair{"large", 1030}}) {
        QTest::addRow("%s store, page overwritten", size) << "noise" << items;
        QTest::addRow("%s store, page zeroed", size) << "zeroed" << items;
        QTest::addRow("%s store, 16 bytes inside", size) << "inside" << items;
    }
}

// Every page of a till's store damaged in turn: its held and queued sales
// and what stands for each user come back, none twice.
void TestPreferenceStore::everyDamagedPageKeepsSalesAndNotices()
{
    QFETCH(QString, damage);
    QFETCH(int, items);

    // A till's store as its own writers leave it: a session, a catalogue, held
    // and queued sales.
    SaleTest::Env env;
    env.probe.setOnline(false);
    TillStore till;
    QVERIFY(till.make(env, items, 3, 4));
    const QString file = env.profile.paths.preferencesFile();
    const QMap<QString, QString> original = rowsOf(file);
    const QMap<qint64, QString> use = pageUse(file);
    const QByteArray bytes = readFile(file);
    QVERIFY(bytes.size() % 4096 == 0);
    const qint64 pages = bytes.size() / 4096;
    QStringList lost;
    const QStringList users = till.notices.keys();
    qsizetype noticeCount = 0;
    for (const QStringList &those : std::as_const(till.notices))
        noticeCount += those.size();
    qInfo().noquote() << "page | holds | damage | held back | queued back | notices back | other rows back | told";
    for (qint64 page = 0; page < pages; ++page) {
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        const QString damaged = paths.preferencesFile();
        QVERIFY(QDir().mkpath(QFileInfo(damaged).absolutePath()));
        QByteArray copy = bytes;
        const quint32 seed = quint32(page + 1);
        if (damage == QLatin1String("noise")) {
            copy.replace(page * 4096, 4096, noise(4096, seed));
        } else if (damage == QLatin1String("zeroed")) {
            copy.replace(page * 4096, 4096, QByteArray(4096, '\0'));
        } else {
            const int from = headerEndOf(pageOf(bytes, page), page);
            const int at = from + int(QRandomGenerator(seed).bounded(4096 - 16 - from + 1));
            copy.replace(page * 4096 + at, 16, noise(16, seed));
        }
        QVERIFY(writeFile(damaged, copy));
        QVERIFY(copyTree(file + QStringLiteral(".kept"), damaged + QStringLiteral(".kept")));
        int heldBack = 0;
        int queuedBack = 0;
        int noticesBack = 0;
        bool told = false;
        bool doubled = false;
        {
            TillStart start(env, damaged);
            QVERIFY(start.prefs->isOpen());
            heldBack = countAmong(till.held, start.heldStamps());
            queuedBack = countAmong(till.queued, start.queuedIds());
            doubled = start.heldStamps().size() > till.held.size() || start.queuedIds().size() > till.queued.size();
            const QMap<QString, QStringList> standing = start.standing(users);
            for (const QString &user : users) {
                noticesBack += countAmong(till.notices.value(user), standing.value(user));
                doubled = doubled || standing.value(user).size() > till.notices.value(user).size();
            }
            told = start.notice.has_value();
        }
        const QMap<QString, QString> now = rowsOf(damaged);
        int othersBack = 0;
        const QString noticesKey = QString::fromLatin1(ClosableNotices::kStoreKey);
        for (auto it = original.cbegin(); it != original.cend(); ++it)
            if (it.key() != kHeldKey && it.key() != kQueueKey && it.key() != noticesKey && now.value(it.key()) == it.value())
                ++othersBack;
        qInfo().noquote() << QStringLiteral("%1 | %2 | %3 | %4/%5 | %6/%7 | %8/%9 | %10/%11 | %12")
                                 .arg(page + 1)
                                 .arg(use.value(page, QStringLiteral("-")), damage)
                                 .arg(heldBack)
                                 .arg(till.held.size())
                                 .arg(queuedBack)
                                 .arg(till.queued.size())
                                 .arg(noticesBack)
                                 .arg(noticeCount)
                                 .arg(othersBack)
                                 .arg(original.size() - 3)
                                 .arg(told ? QStringLiteral("yes") : QStringLiteral("no"));
        if (heldBack != till.held.size() || queuedBack != till.queued.size() || noticesBack != noticeCount || doubled)
            lost << QString::number(page + 1);
    }
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("sales or notices lost or doubled with page ") + lost.join(u',')));
}

void TestPreferenceStore::aMissingCopyIsWrittenAgainFromTheRow_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("removed"); // copies of the value removed before the start

    QTest::newRow("one held copy") << "held" << 1;
    QTest::newRow("one queued copy") << "queued" << 1;
    QTest::newRow("3 of 4 queued copies") << "queued" << 3;
}

void TestPreferenceStore::aMissingCopyIsWrittenAgainFromTheRow()
{
    QFETCH(QString, value);
    QFETCH(int, removed);

    SaleTest::Env env;
    env.probe.setOnline(false);
    TillStore till;
    QVERIFY(till.make(env, 0, 3, 4));
    const QString file = env.profile.paths.preferencesFile();
    const QString folder = file + QStringLiteral(".kept/") + (value == QLatin1String("held") ? kHeldKey : kQueueKey);
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), value == QLatin1String("held") ? 3 : 4);
    for (int i = 0; i < removed; ++i)
        QVERIFY(QFile::remove(QDir(folder).filePath(names.at(i))));

    {
        // The store reads whole: it keeps every sale, replaces nothing and has nothing to tell.
        TillStart start(env, file);
        QCOMPARE(start.heldStamps(), till.held);
        QCOMPARE(start.queuedIds(), till.queued);
        QVERIFY(!start.prefs->recovery());
        QVERIFY2(!start.notice, qPrintable(start.notice.value_or(QString())));
        QVERIFY(damagedCopies(file).isEmpty());
    }
    // The missing copies were written again from the store: lost now, it gets every sale back.
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), names.size());
    QVERIFY(writeFile(file, {}));
    TillStart again(env, file);
    QCOMPARE(again.heldStamps(), till.held);
    QCOMPARE(again.queuedIds(), till.queued);
}

void TestPreferenceStore::aLostOrCutLogKeepsTheNewestSale_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("log"); // what became of the write-ahead log after the program ended unclosed

    for (const char *value : {"held", "queued"})
        for (const char *log : {"deleted", "last 4 KB zeroed", "2000 bytes cut"})
            QTest::addRow("%s, log %s", value, log) << value << log;
}

void TestPreferenceStore::aLostOrCutLogKeepsTheNewestSale()
{
    QFETCH(QString, value);
    QFETCH(QString, log);

    SaleTest::Env env;
    env.probe.setOnline(false);
    TillStore till;
    QVERIFY(till.make(env, 0, 2, 2));
    const QString file = env.profile.paths.preferencesFile();
    QTemporaryDir crashed;
    const QString image = AppPaths(crashed.path()).preferencesFile();
    QVERIFY(QDir().mkpath(QFileInfo(image).absolutePath()));
    QList<qint64> held = till.held;
    QStringList queued = till.queued;
    {
        TillStart start(env, file);
        if (value == QLatin1String("held")) {
            start.state.setItems(SaleTest::catalogue());
            const ItemRecord sugar = start.state.items().first();
            QVERIFY(start.state.addToCart(sugar, sugar.uomDetails.first(), 2));
            held.append(env.clock.nowMs());
            QVERIFY(start.held->holdTransaction(SaleTest::customer(QStringLiteral("Okello John")), false));
        } else {
            queued.append(start.queue->newPendingId());
            QVERIFY(QCoro::waitFor(start.queue->saveToPendingTransactions(
                SaleTest::queuedSale(queued.last(), QStringLiteral("Okello John")))));
        }
        // The program ends here without closing its store: this is what the next start finds.
        QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
        QVERIFY(QFile::copy(file, image));
        if (log != QLatin1String("deleted"))
            QVERIFY(QFile::copy(file + QStringLiteral("-wal"), image + QStringLiteral("-wal")));
        QVERIFY(copyTree(file + QStringLiteral(".kept"), image + QStringLiteral(".kept")));
    }
    QFile wal(image + QStringLiteral("-wal"));
    if (log == QLatin1String("last 4 KB zeroed")) {
        QVERIFY(wal.open(QIODevice::ReadWrite) && wal.seek(wal.size() - 4096));
        QCOMPARE(wal.write(QByteArray(4096, '\0')), 4096);
        wal.close();
    } else if (log == QLatin1String("2000 bytes cut")) {
        QVERIFY(wal.resize(wal.size() - 2000));
    }

    {
        TillStart next(env, image);
        QCOMPARE(next.heldStamps(), held);
        QCOMPARE(next.queuedIds(), queued);
        QVERIFY(next.notice);
        QVERIFY2(next.notice->contains(QStringLiteral("brought back")) && next.notice->contains(QStringLiteral("Okello John")),
                 qPrintable(*next.notice));
        QVERIFY(damagedCopies(image).isEmpty());
    }
    // Said once; the sale and its copy stay.
    TillStart again(env, image);
    QVERIFY(!again.notice);
    QCOMPARE(again.heldStamps(), held);
    QCOMPARE(again.queuedIds(), queued);
}

void TestPreferenceStore::aChangedCopyIsNotTrusted_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("storeLost"); // the store emptied too: only the copies could bring the sales back

    QTest::newRow("queued copy's amount raised") << "queued" << false;
    QTest::newRow("held copy emptied") << "held" << false;
    QTest::newRow("held copy's total raised") << "held total" << false;
    QTest::newRow("queued copy's amount raised, the store lost") << "queued" << true;
    QTest::newRow("held copy emptied, the store lost") << "held" << true;
    QTest::newRow("held copy's total raised, the store lost") << "held total" << true;
}

void TestPreferenceStore::aChangedCopyIsNotTrusted()
{
    QFETCH(QString, value);
    QFETCH(bool, storeLost);

    SaleTest::Env env;
    env.probe.setOnline(false);
    TillStore till;
    QVERIFY(till.make(env, 0, 3, 4));
    const QString file = env.profile.paths.preferencesFile();
    const bool isHeld = value.startsWith(QLatin1String("held"));
    const QDir folder(file + QStringLiteral(".kept/") + (isHeld ? kHeldKey : kQueueKey));
    // The second sale's copy, as its order (that of keeping) says.
    const QString name = folder.entryList(QDir::Files, QDir::Name).at(1);
    const QString copy = folder.filePath(name);
    QByteArray bytes = readFile(copy);
    if (value == QLatin1String("held total")) {
        QCOMPARE(bytes.count("\"total\":10000"), 1);
        bytes.replace("\"total\":10000", "\"total\":9300600");
    } else if (isHeld) {
        bytes.clear();
    } else {
        QVERIFY(bytes.contains("\"paid_amount\":10000,"));
        bytes.replace("\"paid_amount\":10000,", "\"paid_amount\":910000,");
    }
    QVERIFY(writeFile(copy, bytes));
    if (storeLost)
        QVERIFY(writeFile(file, {}));
    QList<qint64> held = till.held;
    QStringList queued = till.queued;
    if (storeLost) {
        if (isHeld)
            held.removeAt(1);
        else
            queued.removeAt(1);
    }

    std::optional<QString> told;
    {
        TillStart start(env, file);
        QCOMPARE(start.heldStamps(), held);
        QCOMPARE(start.queuedIds(), queued);
        // A changed copy gives nothing: a sale comes back only as it was kept.
        for (const QJsonObject &sale : start.queue->records())
            QCOMPARE(sale.value(QLatin1String("paid_amount")).toDouble(), 10000.0);
        told = start.notice;
        QVERIFY(!start.prefs->recovery());
    }
    // The changed copy was moved aside, never deleted, and is read no more.
    const QString aside = folder.path() + QStringLiteral(".untrusted/") + name;
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(readFile(aside), bytes);
    if (storeLost) {
        // The sale nothing trusted holds any more is told, by where its copy
        // lies now and not by what the changed copy says.
        QVERIFY(told);
        QVERIFY2(told->contains(QStringLiteral("could not be brought back")), qPrintable(*told));
        QVERIFY2(told->contains(QStringLiteral("a %1 sale whose kept copy was changed (set aside at %2)")
                                    .arg(isHeld ? QStringLiteral("held") : QStringLiteral("queued"),
                                         QDir::toNativeSeparators(aside))),
                 qPrintable(*told));
        QVERIFY2(!told->contains(QStringLiteral("9,300,600")) && !told->contains(QStringLiteral("910,000")),
                 qPrintable(*told));
    } else {
        QVERIFY2(!told, qPrintable(told.value_or(QString())));
    }
    // Done once: the next start finds the store whole, tells nothing and moves nothing aside.
    const QStringList damaged = damagedCopies(file);
    const QString wrongBefore = QString::fromUtf8(bytes);
    TillStart again(env, file);
    QVERIFY2(!again.notice, qPrintable(again.notice.value_or(QString())));
    QVERIFY(!again.prefs->recovery());
    QCOMPARE(damagedCopies(file), damaged);
    QCOMPARE(again.heldStamps(), held);
    QCOMPARE(again.queuedIds(), queued);
    // The changed copy is no longer among the copies, and every sale has a sound one.
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
        QVERIFY(readFile(folder.filePath(name)) != bytes);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), isHeld ? held.size() : queued.size());
}

void TestPreferenceStore::aChangedCopyThatCannotBeMovedIsToldWhereItLies_data()
{
    QTest::addColumn<bool>("damaged");      // the store's file damaged, else emptied
    QTest::addColumn<bool>("folderLocked"); // the copies' folder cannot be written, else only the place aside is taken

    QTest::newRow("the store emptied, the place aside taken") << false << false;
    QTest::newRow("the store damaged, the place aside taken") << true << false;
    QTest::newRow("the store emptied, the copies' folder read-only") << false << true;
    QTest::newRow("the store damaged, the copies' folder read-only") << true << true;
}

// A changed copy whose sale nothing trusted holds cannot be moved to the
// folder aside: the notice names the place where it really lies, which is
// beside it under a name no copy has, or, where its folder cannot be
// written, its own place. It is never removed.
void TestPreferenceStore::aChangedCopyThatCannotBeMovedIsToldWhereItLies()
{
    QFETCH(bool, damaged);
    QFETCH(bool, folderLocked);

    SaleTest::Env env;
    env.probe.setOnline(false);
    TillStore till;
    QVERIFY(till.make(env, 0, 0, 3));
    const QString file = env.profile.paths.preferencesFile();
    const QDir folder(file + QStringLiteral(".kept/") + kQueueKey);
    const QString copy = folder.filePath(folder.entryList(QDir::Files, QDir::Name).at(1));
    QByteArray bytes = readFile(copy);
    QVERIFY(bytes.contains("\"paid_amount\":10000,"));
    bytes.replace("\"paid_amount\":10000,", "\"paid_amount\":910000,");
    QVERIFY(writeFile(copy, bytes));
    QVERIFY(writeFile(file, damaged ? noise(8192, 7) : QByteArray()));
    QVERIFY(writeFile(folder.path() + QStringLiteral(".untrusted"), "in the way"));
    Unwritable locked{{folder.path()}, {}};
    if (folderLocked)
        QVERIFY(locked.lock());
    const QString lies = folderLocked ? copy : copy + QStringLiteral(".untrusted");

    std::optional<QString> told;
    {
        TillStart start(env, file);
        QCOMPARE(bool(start.prefs->recovery()), damaged);
        QCOMPARE(start.queuedIds().size(), 2);
        told = start.notice;
    }
    QVERIFY(told);
    QVERIFY2(told->contains(QStringLiteral("a queued sale whose kept copy was changed (%1 %2)")
                                .arg(folderLocked ? QStringLiteral("left at") : QStringLiteral("set aside at"),
                                     QDir::toNativeSeparators(lies))),
             qPrintable(*told));
    QCOMPARE(told->count(QStringLiteral("could not be brought back")), 1);
    QCOMPARE(readFile(lies), bytes);
    locked.unlock();
    // Once beside it under its own name, it is neither read nor told again, nor removed.
    if (!folderLocked) {
        TillStart again(env, file);
        QVERIFY2(!again.notice, qPrintable(again.notice.value_or(QString())));
        QCOMPARE(again.queuedIds().size(), 2);
        QCOMPARE(readFile(lies), bytes);
    }
}

// What the next start finds after the program ended without closing its
// store and the store's log was lost: the file and the kept copies as they
// are now, without the log.
QString imageWithoutTheLog(const QString &file, const QTemporaryDir &into)
{
    const QString image = AppPaths(into.path()).preferencesFile();
    if (!QDir().mkpath(QFileInfo(image).absolutePath()) || !QFile::copy(file, image)
        || !copyTree(file + QStringLiteral(".kept"), image + QStringLiteral(".kept")))
        return {};
    return image;
}

void TestPreferenceStore::aHeldSaleThatLeftStaysGoneAfterALostLog_data()
{
    QTest::addColumn<bool>("posted"); // loaded and posted, else only loaded into the cart

    QTest::newRow("posted") << true;
    QTest::newRow("loaded into the cart") << false;
}

// Two held sales reach the store's file; one leaves (posted, or loaded into
// the cart), and the program ends without closing its store, which loses its
// log: the store's file still holds both, and the note of that leaving is
// all that keeps the one that left from coming back.
void TestPreferenceStore::aHeldSaleThatLeftStaysGoneAfterALostLog()
{
    QFETCH(bool, posted);

    SaleTest::Env env;
    QList<qint64> held;
    for (const QString &name : {QStringLiteral("Nakato Grace"), QStringLiteral("Okello John")}) {
        QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
        held.append(env.clock.nowMs());
        QVERIFY(env.held->holdTransaction(SaleTest::customer(name), false));
        env.clock.advance(std::chrono::minutes(1));
    }
    env.reopen();
    QCOMPARE(env.state->heldTransactions().size(), 2);

    const std::optional<HeldTransaction> back = env.held->loadHeldTransaction(0);
    QVERIFY(back);
    if (posted) {
        env.selectedCustomer = back->customer;
        env.answerPanelWithCash(env.state->calculateTotal());
        QCOMPARE(int(QCoro::waitFor(env.flow->checkout()).kind), int(CheckoutOutcome::Kind::Posted));
    }
    const QString file = env.profile.paths.preferencesFile();
    QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
    QTemporaryDir crashed;
    const QString image = imageWithoutTheLog(file, crashed);
    QVERIFY(!image.isEmpty());

    TillStart next(env, image);
    QCOMPARE(next.heldStamps(), QList<qint64>{held.last()});
    QVERIFY2(!next.notice, qPrintable(next.notice.value_or(QString())));
}

// The folder of the kept copies cannot be written while the checkout's post
// of a sale is answered: the sale's leaving cannot be noted there, so the
// store records it, and no start brings the sale back among the held sales.
void TestPreferenceStore::aSalePostedWhileItsLeavingCannotBeNotedNeverComesBack()
{
    SaleTest::Env env;
    const QString file = env.profile.paths.preferencesFile();
    const QString kept = file + QStringLiteral(".kept");
    QVERIFY(env.add(QStringLiteral("RICE-1"), 2));
    const qint64 heldAt = env.clock.nowMs();
    QVERIFY(env.held->holdTransaction(SaleTest::customer(QStringLiteral("Okello John")), false));
    env.clock.advance(std::chrono::minutes(1));

    Unwritable locked{{kept}, {}};
    const FakeHandler shop = env.server.route("POST", SaleTest::function());
    bool lockedInTime = false;
    env.server.onMethod("POST", SaleTest::function(), [shop, &locked, &lockedInTime](const FakeRequest &req) {
        FakeResponse answer = shop(req);
        if (!locked.locked)
            lockedInTime = locked.lock();
        return answer;
    });
    QVERIFY(env.add(QStringLiteral("SUG-1"), 1));
    env.answerPanelWithCash(5000);
    const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
    QCOMPARE(int(out.kind), int(CheckoutOutcome::Kind::Posted));
    QVERIFY(lockedInTime);
    // It was recorded, so nothing says otherwise.
    for (const QString &message : env.notifier.messages())
        QVERIFY2(!message.contains(QStringLiteral("could not record")), qPrintable(message));

    // Starts while the folder stays read-only, then one where it can be written again.
    for (int start = 1; start <= 3; ++start) {
        if (start == 3)
            locked.unlock();
        env.reopen();
        QList<qint64> stamps;
        for (const HeldTransaction &h : env.state->heldTransactions())
            stamps.append(h.timestamp);
        QCOMPARE(stamps, QList<qint64>{heldAt});
        QVERIFY2(!env.profile.prefs->takeStartupNotice(), "nothing to tell");
    }
    QCOMPARE(env.server.requestsTo(SaleTest::function()).size(), 1);
    // Nothing can bring it back now: the store has forgotten it, and its copy is gone.
    QVERIFY(!env.profile.prefs->contains(QString::fromLatin1(PreferenceStore::kSentSalesKey)));
    QCOMPARE(QDir(kept + u'/' + kHeldKey).entryList(QDir::Files).size(), 1);
}

// A till that sells all day: every sale passes through the held sales while
// it is posted, some are queued and sent later. The notes of the sales that
// left stay a few kilobytes, and a start over the store without its log
// still brings none of those sales back.
// What is kept beside the store stands for writes that must outlive a power
// cut (a copy before its sale is stored, a sending before its post, a leaving
// before the write that removes its sale): each is on the disk by its name,
// its folder synced once it holds it, and so is each folder made for them.
void TestPreferenceStore::theKeptNotesAreOnTheDiskByTheirNames()
{
    const FolderSyncs syncs;
    TestProfile p;
    const QString file = p.paths.preferencesFile();
    const QString kept = file + QStringLiteral(".kept");
    const QString copies = kept + u'/' + kQueueKey;
    const QString id = QStringLiteral("1768467600001");
    QVERIFY(!QFileInfo::exists(kept));
    QVERIFY(p.prefs->setStringList(kQueueKey, {SaleTest::text(SaleTest::queuedSale(id))}));
    QVERIFY(!p.prefs->noteSending(kQueueKey, id, 1));
    QVERIFY(p.prefs->recordSent(kQueueKey, id));

    QVERIFY(syncs.syncedHolding(QFileInfo(file).absolutePath(), QFileInfo(kept).fileName()));
    QVERIFY(syncs.syncedHolding(kept, kQueueKey));
    const QStringList copyNames = QDir(copies).entryList({QStringLiteral("*.json")}, QDir::Files);
    QCOMPARE(copyNames.size(), 1);
    QVERIFY(syncs.syncedHolding(copies, copyNames.first()));
    QVERIFY(syncs.syncedHolding(kept, kQueueKey + u'.' + id + QStringLiteral(".sending")));
    QVERIFY(syncs.syncedHolding(kept, kQueueKey + QStringLiteral(".left")));
}

void TestPreferenceStore::theLeavingNotesStaySmall()
{
    SaleTest::Env env;
    const QString file = env.profile.paths.preferencesFile();
    constexpr int kSales = 300;
    int queued = 0;
    for (int n = 0; n < kSales; ++n) {
        env.clock.advance(std::chrono::seconds(30));
        QVERIFY(env.add(QStringLiteral("BAG-1"), 1 + n % 3));
        env.answerPanelWithCash(env.state->calculateTotal());
        env.probe.setOnline(n % 4 != 3);
        const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
        QVERIFY2(out.kind == CheckoutOutcome::Kind::Posted || out.kind == CheckoutOutcome::Kind::Queued,
                 qPrintable(out.message));
        queued += out.kind == CheckoutOutcome::Kind::Queued ? 1 : 0;
        if (n % 20 == 19) {
            env.probe.setOnline(true);
            QCOMPARE(int(QCoro::waitFor(env.queue->syncPendingTransactions()).outcome), int(PendingSyncSummary::Outcome::Completed));
        }
    }
    QVERIFY(queued > 50);
    QVERIFY(QTest::qWaitFor([&env] { return env.queue->isIdle(); }));
    QCOMPARE(env.queue->count(), 0);
    QVERIFY(env.state->heldTransactions().isEmpty());
    qint64 notes = 0;
    for (const QFileInfo &note : QDir(file + QStringLiteral(".kept")).entryInfoList({QStringLiteral("*.left")}, QDir::Files))
        notes += note.size();
    QVERIFY2(notes <= 4096, qPrintable(QStringLiteral("%1 bytes of notes after %2 sales").arg(notes).arg(kSales)));

    // Whatever the notes let go, the store's file no longer holds: nothing comes back.
    QTemporaryDir crashed;
    const QString image = imageWithoutTheLog(file, crashed);
    QVERIFY(!image.isEmpty());
    TillStart next(env, image);
    QVERIFY(next.heldStamps().isEmpty());
    QVERIFY(next.queuedIds().isEmpty());
}

void TestPreferenceStore::aHealthyStoreOnAFullDiskIsNotCalledDamaged()
{
    TestProfile p;
    const QString file = p.paths.preferencesFile();
    const FilledStore filled;
    QVERIFY(filled.writeTo(*p.prefs));
    p.prefs.reset();
    const QByteArray before = readFile(file);
    {
        FullDisk full;
        p.reopenPrefs();
        const std::optional<QString> notice = p.prefs->takeStartupNotice();
        QVERIFY(notice);
        // What happened, and nothing that did not.
        QVERIFY2(notice->contains(QStringLiteral("could not be opened for writing")), qPrintable(*notice));
        QVERIFY2(!notice->contains(QStringLiteral("damaged")), qPrintable(*notice));
        // What it holds is still shown; nothing can be written, nothing is moved.
        QVERIFY(filled.cameBack(*p.prefs));
        QVERIFY(!p.prefs->setString(QStringLiteral("userEmail"), QStringLiteral("bob@shop.ug")));
        QVERIFY(damagedCopies(file).isEmpty());
        p.prefs.reset();
    }
    QCOMPARE(readFile(file), before);
    p.reopenPrefs();
    QVERIFY(!p.prefs->recovery());
    QVERIFY(!p.prefs->takeStartupNotice());
    QVERIFY(filled.cameBack(*p.prefs));
}

// The folder of the copies has no room for a new sale's copy: the store
// does not take the sale either (without a sound copy it could not come back
// should the store be lost), says so, and leaves no empty copy behind.
void TestPreferenceStore::aSaleWhoseCopyFindsNoRoomIsNotStored()
{
    TestProfile p;
    const QString folder = p.paths.preferencesFile() + QStringLiteral(".kept/") + kQueueKey;
    const QStringList first{SaleTest::text(SaleTest::queuedSale(QStringLiteral("1768467600001")))};
    const QStringList both = first + QStringList{SaleTest::text(SaleTest::queuedSale(QStringLiteral("1768467600002")))};
    QVERIFY(p.prefs->setStringList(kQueueKey, first));
    {
        NoRoomLeft full(folder);
        QVERIFY(!p.prefs->setStringList(kQueueKey, both));
    }
    QCOMPARE(p.prefs->getStringList(kQueueKey).value_or(QStringList()), first);
    const QStringList copies = QDir(folder).entryList(QDir::Files);
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readFile(QDir(folder).filePath(copies.first())), first.first().toUtf8());

    // With room again, the next start finds nothing to tell, and the sale is taken.
    p.reopenPrefs();
    QVERIFY2(!p.prefs->takeStartupNotice(), "nothing to tell");
    QCOMPARE(p.prefs->getStringList(kQueueKey).value_or(QStringList()), first);
    QVERIFY(p.prefs->setStringList(kQueueKey, both));
}

void TestPreferenceStore::aNoticeThatCannotBeKeptSaysSo_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("a full disk") << "full disk";
    QTest::newRow("no room for its copy") << "no room";
    QTest::newRow("the store cannot be written from the start") << "unwritable";
}

// What came of a write is kept for its maker as safely as a queued sale;
// where the disk cannot take it, the notice says so at once, in its own
// words, and every notice kept before still stands after a restart.
void TestPreferenceStore::aNoticeThatCannotBeKeptSaysSo()
{
    QFETCH(QString, fault);
    TestProfile p;
    const QString cashier = QStringLiteral("cashier@shop.test");
    const QString member = QStringLiteral("member@shop.test");
    const QString lost = QStringLiteral("The connection was lost before the server answered. It may have recorded the "
                                        "payment: check the statement before paying again.");
    const QString keptWhat = QStringLiteral("Payment of UGX 5,000 from Ssempala Agnes");
    const QString hereWhat = QStringLiteral("Payment of UGX 7,000 from Nakato Grace");
    const QString awayWhat = QStringLiteral("Expense claim EXP-1 of UGX 1,750.50");
    const QString folder = p.paths.preferencesFile() + QStringLiteral(".kept/") + QString::fromLatin1(ClosableNotices::kStoreKey);
    {
        RecordingNotifier before;
        before.untilClosed().keepIn(p.prefs.get());
        before.untilClosed().setUser(cashier);
        LateOutcome::Write(before, keptWhat).mayBeRecorded(lost);
        QCOMPARE(before.untilClosedTexts(), QStringList{keptWhat + QStringLiteral(": ") + lost});
    }
    QVERIFY(QFileInfo(folder).isDir());

    std::unique_ptr<FullDisk> full;
    std::unique_ptr<NoRoomLeft> noRoom;
    std::unique_ptr<Unwritable> locked;
    if (fault == QLatin1String("full disk")) {
        full = std::make_unique<FullDisk>();
    } else if (fault == QLatin1String("no room")) {
        noRoom = std::make_unique<NoRoomLeft>(folder);
    } else {
        p.prefs.reset();
        const QFileInfo file(p.paths.preferencesFile());
        locked.reset(new Unwritable{{file.absolutePath()}, {file.absoluteFilePath()}});
        QVERIFY(locked->lock());
        p.reopenPrefs();
        QVERIFY(!p.prefs->setString(QStringLiteral("userEmail"), cashier));
    }
    RecordingNotifier notifier;
    ClosableNotices &notices = notifier.untilClosed();
    notices.keepIn(p.prefs.get());
    notices.setUser(cashier);
    const QString keptText = keptWhat + QStringLiteral(": ") + lost;
    QCOMPARE(notices.texts(), QStringList{keptText});

    // Its maker is here: told at once, saying it could not be kept.
    LateOutcome::Write(notifier, hereWhat).mayBeRecorded(lost);
    const QString hereText = hereWhat + QStringLiteral(": ") + lost + u' ' + ClosableNotices::notKeptText();
    QCOMPARE(notifier.lastMessage(), hereText);
    QVERIFY(notifier.lastShown().options.warning);
    QCOMPARE(notices.texts(), (QStringList{keptText, hereText}));

    // Its maker is away when the answer comes: it stands for them, saying so.
    {
        LateOutcome::Write away(notifier, awayWhat);
        notices.setUser(member);
        away.recorded(QStringLiteral("HR-EXP-2026-00003"));
    }
    QVERIFY(notices.texts().isEmpty());
    notices.setUser(cashier);
    const QString awayText =
        awayWhat + QStringLiteral(" was recorded as HR-EXP-2026-00003. ") + ClosableNotices::notKeptText();
    QCOMPARE(notices.texts(), (QStringList{keptText, hereText, awayText}));

    // A restart with room again: what was kept stands, and only that (the
    // others said they would not).
    full.reset();
    noRoom.reset();
    locked.reset();
    p.reopenPrefs();
    ClosableNotices again;
    again.keepIn(p.prefs.get());
    again.setUser(cashier);
    QCOMPARE(again.texts(), QStringList{keptText});
}

void TestPreferenceStore::aSaleBookedAsTheDiskFillsIsSentOnce_data()
{
    QTest::addColumn<bool>("byRetry");   // sent by the cashier's retry, else by a sync run
    QTest::addColumn<bool>("wholeDisk"); // the store has no room either, else only the folder of the copies

    QTest::newRow("a sync run, no room for the copies' notes") << false << false;
    QTest::newRow("a manual retry, no room for the copies' notes") << true << false;
    QTest::newRow("a sync run, no room anywhere") << false << true;
    QTest::newRow("a manual retry, no room anywhere") << true << true;
}

// The disk fills up while the server books a queued sale. Its sending cannot
// be noted beside the copies: the store records it, or, where the store has
// no room either, the run stops and says so, and the sale waits for the
// cashier as one that is on the server. The notes already written are never
// cut short by the write that failed, and the sale is booked once.
void TestPreferenceStore::aSaleBookedAsTheDiskFillsIsSentOnce()
{
    QFETCH(bool, byRetry);
    QFETCH(bool, wholeDisk);

    SaleTest::Env env;
    const QString kept = env.profile.paths.preferencesFile() + QStringLiteral(".kept");
    const QString left = kept + u'/' + kQueueKey + QStringLiteral(".left");
    const QStringList ids{QStringLiteral("1768467600001"), QStringLiteral("1768467600002"),
                          QStringLiteral("1768467600003")};
    // A first sale sent while there was room: its notes are written.
    QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(SaleTest::queuedSale(ids.at(0)))));
    QCOMPARE(QCoro::waitFor(env.queue->syncPendingTransactions()).succeeded, 1);
    const QByteArray notes = readFile(left);
    QVERIFY(notes.contains(ids.at(0).toLatin1()));
    for (const QString &id : ids.mid(1))
        QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(SaleTest::queuedSale(id))));
    QVERIFY(QCoro::waitFor(env.queue->flush()));

    // No room left from the moment the server books the second.
    std::optional<NoRoomLeft> full;
    const FakeHandler shop = env.server.route("POST", SaleTest::function());
    const QString noRoomIn = wholeDisk ? env.profile.dir.path() : kept;
    bool filled = false;
    env.server.onMethod("POST", SaleTest::function(), [shop, &full, &filled, noRoomIn](const FakeRequest &req) {
        FakeResponse answer = shop(req);
        if (!std::exchange(filled, true))
            full.emplace(noRoomIn);
        return answer;
    });
    if (byRetry) {
        const PendingRetryResult retried =
            QCoro::waitFor(env.queue->retryPendingTransaction(SaleTest::queuedSale(ids.at(1))));
        QCOMPARE(int(retried.outcome), int(PendingRetryResult::Outcome::Accepted));
        QCOMPARE(retried.recorded, !wholeDisk);
    } else {
        const PendingSyncSummary s =
            QCoro::waitFor(env.queue->syncPendingTransactions(PendingPresenter{&env.notifier, {}}));
        QCOMPARE(s.succeeded, 1);
        const QString told = env.notifier.lastShown().message;
        if (wholeDisk) {
            // Nothing could record it: the run stops there, and says so.
            QCOMPARE(int(s.outcome), int(PendingSyncSummary::Outcome::StoreFailed));
            QVERIFY2(told.contains(QStringLiteral("the server accepted it, but this computer could not record that "
                                                  "it was sent, so the sync stopped")),
                     qPrintable(told));
        } else {
            // The third is not sent while no sending can be noted; the second was.
            QCOMPARE(int(s.outcome), int(PendingSyncSummary::Outcome::NotRecorded));
            QVERIFY2(!told.contains(QStringLiteral("could not record")), qPrintable(told));
        }
    }
    QVERIFY(full);
    QCOMPARE(readFile(left), notes);
    QCOMPARE(env.profile.prefs->getStringList(QString::fromLatin1(PreferenceStore::kSentSalesKey))
                 .value_or(QStringList())
                 .contains(ids.at(1)),
             !wholeDisk);
    if (wholeDisk) {
        // Room comes back while the program runs: its next run sends the
        // third, and the store's write notes the second's leaving.
        full.reset();
        QCOMPARE(QCoro::waitFor(env.queue->syncPendingTransactions()).succeeded, 1);
        QVERIFY(QCoro::waitFor(env.queue->flush()));
    } else {
        // The program ends while the disk is still full, and starts again with room.
        env.stop();
        QCOMPARE(readFile(left), notes);
        full.reset();
        env.start();
        QCOMPARE(env.storedIds(), QStringList{ids.at(2)});
        QCOMPARE(env.queue->count(), 1);
        QCOMPARE(QCoro::waitFor(env.queue->syncPendingTransactions()).succeeded, 1);
    }
    env.reopen();
    // Where nothing could record it, it waits for the cashier; no run sends it.
    QStringList waiting;
    for (const QJsonObject &sale : env.queue->records())
        if (PendingTransaction::mayBeRecorded(sale))
            waiting << PendingTransaction::pendingIdOf(sale);
    QCOMPARE(waiting, wholeDisk ? QStringList{ids.at(1)} : QStringList());
    QCOMPARE(env.queue->count(), int(waiting.size()));
    QCoro::waitFor(env.queue->syncPendingTransactions());

    // Each sale is booked once.
    QStringList booked;
    for (const SampleInvoicesState::Posted &p : sampleInvoices(*env.backend).posted)
        booked << Json::text(p.body.value(QLatin1String("pendingId")));
    QCOMPARE(booked, ids);
}

namespace {

// A store as the program made it before it gave free pages back: its file
// keeps every page it ever used, here those of a large catalogue replaced.
bool makeOldStore(const QString &file)
{
    const QString name = QStringLiteral("old-store");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QSqlQuery q(db);
        ok = db.open() && q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
             q.exec(QStringLiteral("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT)")) &&
             q.exec(QStringLiteral("INSERT INTO prefs VALUES('userEmail', 's', 'ann@shop.ug')")) &&
             q.exec(QStringLiteral("INSERT INTO prefs VALUES('cached_items_ann', 's', hex(randomblob(12000000)))")) &&
             q.exec(QStringLiteral("UPDATE prefs SET value = '[]' WHERE key = 'cached_items_ann'")) &&
             q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

qint64 autoVacuumOf(const QString &file)
{
    qint64 mode = -1;
    eachRow(file, QStringLiteral("PRAGMA auto_vacuum"), [&mode](const QSqlQuery &q) { mode = q.value(0).toLongLong(); });
    return mode;
}

} // namespace

void TestPreferenceStore::anOldStoreGivesItsSpaceBackAfterTheStart()
{
    using GiveBack = PreferenceStore::SpaceGiveBack;
    TestProfile p;
    const QString file = p.paths.preferencesFile();
    p.prefs.reset();
    removeStoreFiles(file);
    QVERIFY(makeOldStore(file));
    const qint64 before = QFileInfo(file).size();
    QVERIFY(before > 20 * 1024 * 1024);

    // Opening it leaves it as it is: the window is not kept waiting for a rewrite.
    p.reopenPrefs();
    QCOMPARE(autoVacuumOf(file), 0);
    QCOMPARE(QFileInfo(file).size(), before);

    // The rewrite runs on a worker while the till goes on writing.
    QCoro::Task<GiveBack> giving = p.prefs->giveSpaceBackAfterStart();
    QVERIFY(p.prefs->setString(QStringLiteral("fullName"), QStringLiteral("Ann Namata")));
    const QStringList queued{SaleTest::text(SaleTest::queuedSale(QStringLiteral("1768467600001")))};
    QVERIFY(p.prefs->setStringList(kQueueKey, queued));
    QCOMPARE(int(QCoro::waitFor(giving)), int(GiveBack::Done));
    QVERIFY2(QFileInfo(file).size() < before / 10, qPrintable(QString::number(QFileInfo(file).size())));
    QCOMPARE(autoVacuumOf(file), 2);
    QVERIFY(p.prefs->setString(QStringLiteral("after"), QStringLiteral("1")));

    p.reopenPrefs();
    QCOMPARE(p.prefs->getString(QStringLiteral("userEmail")).value_or(QString()), QStringLiteral("ann@shop.ug"));
    QCOMPARE(p.prefs->getString(QStringLiteral("fullName")).value_or(QString()), QStringLiteral("Ann Namata"));
    QCOMPARE(p.prefs->getString(QStringLiteral("after")).value_or(QString()), QStringLiteral("1"));
    QCOMPARE(p.prefs->getStringList(kQueueKey).value_or(QStringList()), queued);
    QCOMPARE(int(QCoro::waitFor(p.prefs->giveSpaceBackAfterStart())), int(GiveBack::NotNeeded));
}

void TestPreferenceStore::aGiveBackWithoutRoomWaitsForRoom()
{
    using GiveBack = PreferenceStore::SpaceGiveBack;
    TestProfile p;
    const QString file = p.paths.preferencesFile();
    p.prefs.reset();
    removeStoreFiles(file);
    QVERIFY(makeOldStore(file));
    p.reopenPrefs();
    {
        FullDisk full;
        QCOMPARE(int(QCoro::waitFor(p.prefs->giveSpaceBackAfterStart())), int(GiveBack::NoRoom));
        // Not tried again at once, nor at the next start.
        QCOMPARE(int(QCoro::waitFor(p.prefs->giveSpaceBackAfterStart())), int(GiveBack::Deferred));
        p.prefs.reset();
    }
    p.reopenPrefs();
    QCOMPARE(int(QCoro::waitFor(p.prefs->giveSpaceBackAfterStart())), int(GiveBack::Deferred));
    QCOMPARE(autoVacuumOf(file), 0);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".compact")));

    // A day later it is tried again.
    const QString mark = file + QStringLiteral(".space-deferred");
    QFile marked(mark);
    QVERIFY(marked.open(QIODevice::ReadWrite));
    QVERIFY(marked.setFileTime(QDateTime::currentDateTime().addSecs(-25 * 3600), QFileDevice::FileModificationTime));
    marked.close();
    QCOMPARE(int(QCoro::waitFor(p.prefs->giveSpaceBackAfterStart())), int(GiveBack::Done));
    QCOMPARE(autoVacuumOf(file), 2);
    QVERIFY(!QFileInfo::exists(mark));
    QCOMPARE(p.prefs->getString(QStringLiteral("userEmail")).value_or(QString()), QStringLiteral("ann@shop.ug"));
}

// A till that writes all the while (a write at every turn of its event loop,
// and one on a worker) neither keeps the room from going back nor loses a
// write to the rewrite: every value stands as last written, a removed one
// stays gone.
void TestPreferenceStore::theRoomGoesBackWhileTheTillKeepsWriting()
{
    using GiveBack = PreferenceStore::SpaceGiveBack;
    TestProfile p;
    const QString file = p.paths.preferencesFile();
    p.prefs.reset();
    removeStoreFiles(file);
    QVERIFY(makeOldStore(file));
    p.reopenPrefs();
    QVERIFY(p.prefs->setString(QStringLiteral("gone"), QStringLiteral("x")));
    // A catalogue of its own, so that the rewrite takes a while.
    PreferenceStore::Batch catalogue;
    for (int i = 0; i < 24; ++i)
        catalogue.strings.append({QStringLiteral("cached_items_ann_%1").arg(i), QString(2 * 1024 * 1024, QChar(u'a' + i))});
    QVERIFY(p.prefs->apply(catalogue));

    QCoro::Task<GiveBack> giving = p.prefs->giveSpaceBackAfterStart();
    PreferenceStore::Batch onWorker;
    onWorker.strings.append({QStringLiteral("fullName"), QStringLiteral("Ann Namata")});
    QCoro::Task<bool> workerWrite = p.prefs->applyAsync(onWorker);
    // The till writes at every turn of its event loop while the room goes
    // back. Each write is over before the loop turns again, and the rewrite
    // can end only at such a turn: a rewrite that held the store would hold
    // the till's first write until it was over, and no other would come
    // before it. Among the writes, a removal (5) and queue writes (7, 14 ...).
    constexpr int kTillWrites = 64;
    int ticks = 0;
    QStringList queued;
    while (ticks < kTillWrites && !giving.isReady()) {
        ++ticks;
        QVERIFY(p.prefs->setInt(QStringLiteral("tick"), ticks));
        if (ticks % 7 == 0) {
            queued << SaleTest::text(SaleTest::queuedSale(QStringLiteral("17684676%1").arg(ticks, 5, 10, QLatin1Char('0'))));
            QVERIFY(p.prefs->setStringList(kQueueKey, queued));
        }
        if (ticks == 5)
            QVERIFY(p.prefs->remove(QStringLiteral("gone")));
        QCoreApplication::processEvents();
    }
    QVERIFY2(ticks >= 8, qPrintable(QStringLiteral("the rewrite was over after %1 writes of the till").arg(ticks)));
    QCOMPARE(int(QCoro::waitFor(giving)), int(GiveBack::Done));
    QVERIFY(QCoro::waitFor(workerWrite));
    QCOMPARE(autoVacuumOf(file), 2);

    p.reopenPrefs();
    QCOMPARE(p.prefs->getInt(QStringLiteral("tick")).value_or(-1), ticks);
    QCOMPARE(p.prefs->getStringList(kQueueKey).value_or(QStringList()), queued);
    QCOMPARE(p.prefs->getString(QStringLiteral("fullName")).value_or(QString()), QStringLiteral("Ann Namata"));
    QCOMPARE(p.prefs->getString(QStringLiteral("userEmail")).value_or(QString()), QStringLiteral("ann@shop.ug"));
    QVERIFY(!p.prefs->contains(QStringLiteral("gone")));
    QCOMPARE(p.prefs->getString(QStringLiteral("cached_items_ann_23")).value_or(QString()).size(), 2 * 1024 * 1024);
    // The replaced file goes once its room is freed.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(file + QStringLiteral(".replaced")), 60000);
}

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_PreferenceStore.moc"
