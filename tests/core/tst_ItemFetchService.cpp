#include "ApiTestEnv.h"
#include "ManualClock.h"
#include "RecordingNotifier.h"
#include "SampleCatalogue.h"
#include "TestProfile.h"
#include "core/api/ServerPingProbe.h"
#include "core/catalogue/ItemCatalogueBinary.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemCatalogueJson.h"
#include "core/catalogue/ItemFetchService.h"

#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <deque>
#include <qcorotask.h>

namespace {

using namespace std::chrono_literals;
const QString kDetails = QStringLiteral("item.get_item_details");
const QString kCount = QStringLiteral("item.get_item_count");

// A sample backend with `size` items behind a real HTTP server, a manual clock
// whose waits finish at once, a temporary preference store and the service.
struct Env : ApiTestEnv
{
    TestProfile profile;
    RecordingNotifier notifier;
    std::unique_ptr<ItemFetchService> service;
    std::unique_ptr<QObject> screen = std::make_unique<QObject>();
    QJsonArray catalogue;
    // Scripted answers for some offsets of item.get_item_details; the others
    // come from the sample catalogue.
    QHash<qint64, std::deque<FakeResponse>> script;
    int pageDelayMs = 0;
    // Pages held back until a gate opens.
    QHash<qint64, FakeGate *> gates;
    // The time-outs are wall-clock timers, not the manual clock: a short one
    // fires whenever a loaded machine keeps the event loop busy past it, and
    // turns an answer that did arrive into a failure or a retry. Only a
    // scripted silence needs a short one.
    std::chrono::milliseconds pageTimeout = 45000ms;

    explicit Env(int size)
        : ApiTestEnv(Setup{.backend = {.catalogueSize = size}, .clientSession = false})
    {
        // The sample server's own catalogue, made once for both: the count
        // answers from it, the pages from this copy (which a case may change).
        catalogue = SampleCatalogue::served(*backend);
        clock.setAutoAdvance(true);
        makeService();
        server.onMethod("GET", kDetails, [this](const FakeRequest &req) { return details(req); });
    }

    void makeService()
    {
        service = std::make_unique<ItemFetchService>(api, *profile.prefs, clock, &notifier);
        service->setTimeouts(15000ms, pageTimeout);
    }

    FakeResponse details(const FakeRequest &req)
    {
        const qint64 offset = req.queryValue(QStringLiteral("offset")).toLongLong();
        const qint64 limit = req.queryValue(QStringLiteral("limit")).toLongLong();
        auto it = script.find(offset);
        if (limit == 500 && it != script.end() && !it->empty()) {
            FakeResponse r = it->front();
            it->pop_front();
            return r;
        }
        QJsonArray page;
        for (qint64 i = offset; i < std::min<qint64>(catalogue.size(), offset + limit); ++i)
            page.append(catalogue.at(i));
        FakeResponse r = FakeResponse::message(page).after(pageDelayMs);
        if (FakeGate *gate = gates.value(offset))
            r.heldBy(*gate);
        return r;
    }

    // The server's check, answered or dropped, given to the service. Its
    // clock is its own: its watch never moves the service's waits.
    ManualClock probeClock;
    std::unique_ptr<ServerPingProbe> probe;
    bool serverAnswersItsCheck = true;
    void useProbe(bool answers)
    {
        serverAnswersItsCheck = answers;
        api.setSession(&session);
        server.on("GET", QString::fromLatin1(ServerPingProbe::kPath), [this](const FakeRequest &) {
            return serverAnswersItsCheck ? FakeResponse::message(QStringLiteral("pong")) : FakeResponse::drop();
        });
        probe = std::make_unique<ServerPingProbe>(api, probeClock);
        service->setProbe(probe.get());
    }

    FetchResult fetch(bool force = true, bool notifications = true, ItemFetchService::ProgressCallback cb = {})
    {
        return QCoro::waitFor(service->fetchAllItems(session, screen.get(), force, notifications, std::move(cb)));
    }
    FetchResult resume(ItemFetchService::ProgressCallback cb = {})
    {
        return QCoro::waitFor(service->resumeFetch(session, screen.get(), std::move(cb)));
    }
    // Offsets asked for with limit 500, in the order the server received them.
    QList<qint64> pageOffsets() const
    {
        QList<qint64> out;
        for (const FakeRequest &r : server.requestsTo(kDetails))
            if (r.queryValue(QStringLiteral("limit")) == QLatin1String("500"))
                out << r.queryValue(QStringLiteral("offset")).toLongLong();
        return out;
    }
    QSet<qint64> pageOffsetSet() const
    {
        const QList<qint64> list = pageOffsets();
        return QSet<qint64>(list.begin(), list.end());
    }
    QSet<QString> recordedSet() const
    {
        const QStringList list = recordedOffsets();
        return QSet<QString>(list.begin(), list.end());
    }
    QStringList recordedOffsets() const
    {
        return profile.prefs->getStringList(ItemCatalogueCache::offsetsKey(session.userKey())).value_or(QStringList());
    }
    QList<ItemRecord> stored()
    {
        return QCoro::waitFor(service->cache().load(session.userKey())).value_or(QList<ItemRecord>());
    }
    QStringList codes(const QList<ItemRecord> &items) const
    {
        QStringList out;
        for (const ItemRecord &i : items)
            out << i.itemCode;
        return out;
    }
    QStringList sampleCodes(int n) const
    {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << catalogue.at(i).toObject().value(QLatin1String("item_code")).toString();
        return out;
    }
};

// A value `depth` lists and objects deep, a number at its heart.
QJsonValue nested(int depth)
{
    QJsonValue v = 7;
    for (int i = 0; i < depth; ++i)
        v = i % 2 ? QJsonValue(QJsonObject{{QStringLiteral("k"), v}}) : QJsonValue(QJsonArray{v});
    return v;
}

QJsonObject item(const QString &code)
{
    return QJsonObject{{QStringLiteral("item_code"), code}, {QStringLiteral("item_name"), QStringLiteral("Item ") + code}};
}

// Runs `sql` on the store's file over a connection of its own; the first
// value of the last statement's first row.
QVariant onFile(const QString &file, const QStringList &sql)
{
    QVariant out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("by-hand"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            for (const QString &statement : sql)
                if (q.exec(statement) && q.next())
                    out = q.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("by-hand"));
    return out;
}

// What the store's rows hold, against what its file and its write-ahead log take on disk.
struct Footprint
{
    qint64 held = 0;
    qint64 onDisk = 0;
};

Footprint footprintOf(const QString &file)
{
    return {onFile(file, {QStringLiteral("SELECT sum(length(CAST(key AS BLOB)) + length(CAST(value AS BLOB))) FROM prefs")})
                .toLongLong(),
            QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size()};
}

// One staged page as `kind` changes it in the store, in whichever form it was
// kept: "stock" (one item's stock changed, still a valid number), "name" (a
// byte of an item's name made invalid UTF-8), "truncated" (its second half
// gone). Empty when the page does not hold what `victim` says.
QByteArray damagedPage(const QByteArray &page, const QString &kind, const ItemRecord &victim)
{
    QByteArray out = page;
    if (kind == QLatin1String("truncated")) {
        out.truncate(page.size() / 2);
    } else if (kind == QLatin1String("name")) {
        const qsizetype at = page.indexOf(victim.itemName.toUtf8());
        if (at < 0)
            return {};
        out[at + 1] = '\xFF';
    } else if (ItemCatalogueBinary::isBinary(page)) {
        // The bytes of that stock, and only those, as the changed record would hold them.
        std::optional<QList<ItemRecord>> items = ItemCatalogueBinary::decode(page);
        if (!items || ItemCatalogueBinary::encode(*items) != page)
            return {};
        for (ItemRecord &item : *items) {
            if (item.itemCode != victim.itemCode)
                continue;
            const double fraction = item.stockWithFraction() - static_cast<double>(item.stock);
            item.stock ^= 1;
            item.stockQuantity = static_cast<double>(item.stock) + fraction;
        }
        const QByteArray changed = ItemCatalogueBinary::encode(*items);
        if (changed.size() != page.size())
            return {};
        // Past the header and the part's length, the part's check: as written.
        constexpr qsizetype kCheckAt = 24;
        out = changed;
        out.replace(kCheckAt, 8, page.mid(kCheckAt, 8));
    } else {
        const qsizetype item = page.indexOf("\"item_code\":\"" + victim.itemCode.toUtf8() + '"');
        const qsizetype stock = page.indexOf("\"stock\":", item);
        if (item < 0 || stock < 0)
            return {};
        char &digit = out[stock + 8];
        digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
    }
    return out;
}

const QString kHeldSales = QStringLiteral(R"([{"customer":"Nakato Grace","items":[{"item_code":"ITM-000001","qty":2}]}])");

// A store as builds that never gave free pages back made it, with a held sale
// and the free pages a catalogue left behind.
void makeEarlierStore(const QString &file)
{
    onFile(file, {QStringLiteral("PRAGMA journal_mode=WAL"),
                  QStringLiteral("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT)"),
                  QStringLiteral("INSERT INTO prefs VALUES('held_transactions', 's', '%1')").arg(kHeldSales),
                  QStringLiteral("INSERT INTO prefs VALUES('cached_items_old', 's', hex(randomblob(1500000)))"),
                  QStringLiteral("DELETE FROM prefs WHERE key = 'cached_items_old'")});
}

} // namespace

class TestItemFetchService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pagesGoInPairsOf500();
    void retryPolicy_data();
    void retryPolicy();
    void unreachableServerEndsTheDownloadAtOnce_data();
    void unreachableServerEndsTheDownloadAtOnce();
    void pagesAreValidatedAndDeduplicated();
    void stockIsReadAsWholeNumber_data();
    void stockIsReadAsWholeNumber();
    void itemCodeThatIsANumberFailsTheDownload();
    void formatNumber_data();
    void formatNumber();
    void unknownTotalPagesUntilShortPage();
    void serverWithoutItems();
    void offlineAndFreshMemoryMakeNoRequest();
    void sessionProblemsNeverReachTheServer();
    void isCacheValidBoundary();
    void interruptedDownloadResumesExactlyTheMissingPages();
    void persistent429IsAFailureAndResumable();
    void cancelledResumeKeepsTheRecord();
    void failedDownloadKeepsTheLargerStoredCatalogue();
    void catalogueIsReadAsUtf8WhateverItsLabel_data();
    void catalogueIsReadAsUtf8WhateverItsLabel();
    void staleCancelledDownloadLeavesNewerOneAlone();
    void secondCallWhileBusy();
    void stockChangeDuringADownloadIsNotCoveredByIt();
    void screenGoneDuringDownload();
    void clearingDuringDownloadWritesNothingBack();
    void clearCacheForUserTouchesOnlyThatUser();
    void resumeWithoutRecordStartsFresh();
    void deeplyNestedMemberNeverSpoilsTheStoredCatalogue_data();
    void deeplyNestedMemberNeverSpoilsTheStoredCatalogue();
    void replacedCatalogueGivesItsSpaceBack_data();
    void replacedCatalogueGivesItsSpaceBack();
    void damagedStagedPageIsNeverShownAndFetchedAgain_data();
    void damagedStagedPageIsNeverShownAndFetchedAgain();
    void serverFoundUnreachableWhileACallWaitsAnswersOffline_data();
    void serverFoundUnreachableWhileACallWaitsAnswersOffline();
    void closingWhileTheCountWaitsTouchesNothingGone();
};

void TestItemFetchService::pagesGoInPairsOf500()
{
    Env env(1234);
    // The first page is answered once the second of its pair has come in.
    FakeGate pairIn;
    env.gates.insert(0, &pairIn);
    QObject::connect(
        &env.server, &FakeServer::requestReceived, &pairIn,
        [&pairIn](const FakeRequest &r) {
            if (r.queryValue(QStringLiteral("offset")) == QLatin1String("500"))
                pairIn.open();
        },
        Qt::QueuedConnection);
    QList<QPair<int, int>> calls;
    QSignalSpy events(env.service.get(), &ItemFetchService::progress);
    const FetchResult r = env.fetch(true, true, [&calls](int f, int t) { calls.append({f, t}); });

    QVERIFY(r.success);
    QCOMPARE(r.message, QStringLiteral("Successfully loaded 1234 items"));
    QCOMPARE(env.codes(r.items), env.sampleCodes(1234));
    const QList<qint64> offsets = env.pageOffsets();
    QCOMPARE(offsets.size(), 3);
    QCOMPARE(QSet<qint64>(offsets.begin(), offsets.begin() + 2), (QSet<qint64>{0, 500}));
    QCOMPARE(offsets.at(2), 1000);
    QCOMPARE(env.server.maxInFlight(), 2);
    const FakeRequest first = env.server.firstRequestTo(kDetails);
    QVERIFY(first.hasQuery(QStringLiteral("_")));
    QVERIFY(env.backend->hasBasicAuth(first));
    QCOMPARE(first.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
    QCOMPARE(first.header("accept"), QByteArray("application/json"));
    QVERIFY(!first.hasHeader("cache-control"));

    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.last(), qMakePair(1234, 1234));
    // One report a page, then the final one.
    QCOMPARE(events.size(), 4);
    QCOMPARE(events.at(2).at(0).value<FetchProgress>().message, QStringLiteral("Fetched 1.2K/1.2K items"));
    const FetchProgress end = events.last().at(0).value<FetchProgress>();
    QCOMPARE(end.stage, FetchProgress::Stage::Done);
    QCOMPARE(end.fetched, 1234);
    QCOMPARE(end.total, 1234);
    QVERIFY(env.notifier.messages().contains(QStringLiteral("Fetching items from server...")));
    QVERIFY(env.notifier.lastMessage().startsWith(QStringLiteral("Loaded 1234 items in ")));
    // One download, one toast: every step updates it and none is told as a
    // success; only the outcome is.
    const QList<RecordingNotifier::Shown> shown = env.notifier.shown();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const bool last = i == shown.size() - 1;
        QCOMPARE(shown.at(i).options.work, QString::fromLatin1(ItemFetchService::kNoticeWork));
        QCOMPARE(shown.at(i).options.inProgress, !last);
        QVERIFY(!shown.at(i).options.isError);
    }

    // Stored whole; the record of the download is gone.
    QCOMPARE(env.stored().size(), 1234);
    QVERIFY(!env.service->isFetchPartiallyComplete(env.session));
    QVERIFY(!env.profile.prefs->contains(ItemCatalogueCache::totalKey(env.session.userKey())));
}

void TestItemFetchService::retryPolicy_data()
{
    QTest::addColumn<QList<FakeResponse>>("answers"); // for the page at offset 500
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint64>("waitedMs");
    // The service's check of the server: none, answered, or not answered.
    QTest::addColumn<QString>("check");

    const FakeResponse busy = FakeResponse::json(QJsonObject(), 429);
    QTest::newRow("429 once, then the page") << QList<FakeResponse>{busy} << true
                                             << QStringLiteral("Successfully loaded 600 items") << qint64(1000) << QString();
    QTest::newRow("429 three times") << QList<FakeResponse>{busy, busy, busy} << false
                                     << QStringLiteral("Server is busy. Please try again in a few minutes.") << qint64(3000) << QString();
    QTest::newRow("time-out three times")
        << QList<FakeResponse>{FakeResponse::silence(), FakeResponse::silence(), FakeResponse::silence()} << false
        << QStringLiteral("Connection timeout. Please check your internet and try again.") << qint64(3000) << QString();
    QTest::newRow("time-out once") << QList<FakeResponse>{FakeResponse::silence()} << true
                                   << QStringLiteral("Successfully loaded 600 items") << qint64(1000) << QString();
    QTest::newRow("socket error three times")
        << QList<FakeResponse>{FakeResponse::drop(), FakeResponse::drop(), FakeResponse::drop(), FakeResponse::drop(),
                               FakeResponse::drop(), FakeResponse::drop()}
        << false << QStringLiteral("Network error. Please check your internet connection.") << qint64(6000) << QString();
    QTest::newRow("401") << QList<FakeResponse>{SampleBackend::unauthorised()} << false
                         << QStringLiteral("Session expired. Please login again.") << qint64(0) << QString();
    QTest::newRow("500") << QList<FakeResponse>{FakeResponse::json(QJsonObject(), 500)} << false
                         << QStringLiteral("Server error. Please try again later.") << qint64(0) << QString();
    QTest::newRow("404") << QList<FakeResponse>{FakeResponse::json(QJsonObject(), 404)} << false
                         << QStringLiteral("Failed to load items. Please check your connection.") << qint64(0) << QString();
    // The server answered: its answer could not be read, the line is not to blame.
    QTest::newRow("body not JSON") << QList<FakeResponse>{FakeResponse::raw("<html>", "text/html")} << false
                                   << QString::fromLatin1(ItemFetchService::kUnreadableAnswer) << qint64(0) << QString();
    QTest::newRow("body not JSON, the server answers its check")
        << QList<FakeResponse>{FakeResponse::raw("<html>", "text/html")} << false
        << QString::fromLatin1(ItemFetchService::kUnreadableAnswer) << qint64(0) << QStringLiteral("answered");
    // A page in the server's place (a shop network's sign-in page): the
    // server's own check fails too, and the download ends as offline.
    QTest::newRow("a page in the server's place")
        << QList<FakeResponse>{FakeResponse::raw("<html>", "text/html")} << true << QStringLiteral("Offline mode")
        << qint64(0) << QStringLiteral("unanswered");
    // A call without an answer is tried again only while the server answers its check.
    QTest::newRow("time-out, the server unreachable")
        << QList<FakeResponse>{FakeResponse::silence()} << false
        << QStringLiteral("Connection timeout. Please check your internet and try again.") << qint64(0)
        << QStringLiteral("unanswered");
    QTest::newRow("socket error, the server unreachable")
        << QList<FakeResponse>{FakeResponse::drop(), FakeResponse::drop()} << false
        << QStringLiteral("Network error. Please check your internet connection.") << qint64(0)
        << QStringLiteral("unanswered");
    QTest::newRow("time-out once, the server answers its check")
        << QList<FakeResponse>{FakeResponse::silence()} << true << QStringLiteral("Successfully loaded 600 items")
        << qint64(1000) << QStringLiteral("answered");
}

void TestItemFetchService::retryPolicy()
{
    QFETCH(QList<FakeResponse>, answers);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(qint64, waitedMs);
    QFETCH(QString, check);

    // Two pages, the second the one answered as the case says.
    Env env(600);
    if (std::any_of(answers.cbegin(), answers.cend(), [](const FakeResponse &a) { return a.silent; })) {
        env.pageTimeout = 1000ms;
        env.makeService();
    }
    if (!check.isEmpty())
        env.useProbe(check == QLatin1String("answered"));
    env.script[500] = std::deque<FakeResponse>(answers.begin(), answers.end());
    const FetchResult r = env.fetch();
    QCOMPARE(r.success, success);
    QCOMPARE(r.message, message);
    QCOMPARE(qint64(env.clock.totalDelayed().count()), waitedMs);
    if (!success) {
        QVERIFY(r.items.isEmpty()); // nothing stored yet, nothing in memory
        const auto shown = env.notifier.lastShown();
        QCOMPARE(shown.message, message);
        QVERIFY(shown.options.isError);
        QCOMPARE(shown.options.durationMs, 4000);
        // The failed pair is not recorded: a resume asks for both pages again.
        QVERIFY(env.recordedOffsets().isEmpty());
    }
}

void TestItemFetchService::unreachableServerEndsTheDownloadAtOnce_data()
{
    // silent count: the count gets no answer; known: a check moments ago
    // found the server unreachable. Then whether the server answers its check.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("serverAnswersItsCheck");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("itemsAsked"); // a request for items was made

    QTest::newRow("count without answer, server unreachable")
        << QStringLiteral("silent count") << false << false
        << QStringLiteral("Connection timeout. Please check your internet and try again.") << false;
    QTest::newRow("count without answer, server answers its check")
        << QStringLiteral("silent count") << true << true << QStringLiteral("Successfully loaded 700 items") << true;
    QTest::newRow("found unreachable moments ago")
        << QStringLiteral("known") << false << true << QStringLiteral("Offline mode") << false;
}

// A download while the line is down gives up at once instead of trying each
// of its calls for its whole time-out, and leaves the stored catalogue as it
// was.
void TestItemFetchService::unreachableServerEndsTheDownloadAtOnce()
{
    QFETCH(QString, situation);
    QFETCH(bool, serverAnswersItsCheck);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(bool, itemsAsked);

    Env env(700);
    QVERIFY(env.fetch().success);
    env.makeService(); // a later start: the stored catalogue, nothing in memory
    env.useProbe(serverAnswersItsCheck);
    if (situation == QLatin1String("silent count")) {
        env.service->setTimeouts(1000ms, env.pageTimeout);
        env.server.onMethod("GET", kCount, [](const FakeRequest &) { return FakeResponse::silence(); });
    } else {
        QVERIFY(!QCoro::waitFor(env.probe->checkInternetConnection()));
    }
    env.server.clearRequests();
    env.notifier.clear();
    const auto waitedBefore = env.clock.totalDelayed();

    const FetchResult r = env.fetch();
    QCOMPARE(r.success, success);
    QCOMPARE(r.message, message);
    QCOMPARE(r.offline, situation == QLatin1String("known"));
    QCOMPARE(r.items.size(), 700); // the stored catalogue, or the server's
    QCOMPARE(!env.server.requestsTo(kDetails).isEmpty(), itemsAsked);
    QCOMPARE(env.server.requestsTo(kCount).size(), situation == QLatin1String("known") ? 0 : 1);
    QCOMPARE(qint64(env.clock.totalDelayed().count()), qint64(waitedBefore.count())); // no waits between attempts
    QCOMPARE(env.stored().size(), 700);
}

void TestItemFetchService::pagesAreValidatedAndDeduplicated()
{
    Env env(0);
    QJsonObject noGroup = item(QStringLiteral("A"));
    noGroup.insert(QStringLiteral("stock"), QStringLiteral("12.7"));
    noGroup.insert(QStringLiteral("uom_details"), QStringLiteral("not a list"));
    noGroup.insert(QStringLiteral("description"), QStringLiteral("kept as sent"));
    QJsonObject second = item(QStringLiteral("A")); // same code later in the page
    second.insert(QStringLiteral("item_name"), QStringLiteral("Second copy"));
    const QJsonObject noName{{QStringLiteral("item_code"), QStringLiteral("B")}, {QStringLiteral("stock"), 3.9}};
    const QJsonObject noCode{{QStringLiteral("item_name"), QStringLiteral("Orphan")}};
    QJsonObject laterCopy = item(QStringLiteral("B")); // on the next page: the earlier page wins
    laterCopy.insert(QStringLiteral("item_name"), QStringLiteral("Later copy"));
    const QJsonArray page0{noGroup, second, noCode, noName};
    const QJsonArray page1{laterCopy, item(QStringLiteral("C"))};

    env.server.onMethod("GET", kCount, [](const FakeRequest &) { return FakeResponse::message(501); });
    env.server.onMethod("GET", kDetails, [&](const FakeRequest &req) {
        const bool first = req.queryValue(QStringLiteral("offset")) == QLatin1String("0");
        // Either form of answer: a list, or an object with a `data` list.
        return first ? FakeResponse::message(page0)
                     : FakeResponse::message(QJsonObject{{QStringLiteral("data"), page1}});
    });
    const FetchResult r = env.fetch();
    QVERIFY(r.success);
    QCOMPARE(env.codes(r.items), (QStringList{"A", "B", "C"}));
    const ItemRecord a = r.items.at(0);
    QCOMPARE(a.itemName, QStringLiteral("Item A"));
    QCOMPARE(a.itemGroup, QStringLiteral("Uncategorized"));
    QCOMPARE(a.stockUom, QStringLiteral("Nos"));
    QCOMPARE(a.stock, 12);
    QVERIFY(a.uomDetails.isEmpty());
    QCOMPARE(a.description(), QStringLiteral("kept as sent"));
    const ItemRecord b = r.items.at(1);
    QCOMPARE(b.itemName, QStringLiteral("B"));
    QCOMPARE(b.stock, 3);
}

void TestItemFetchService::stockIsReadAsWholeNumber_data()
{
    QTest::addColumn<QJsonValue>("stock");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("integer") << QJsonValue(42) << qint64(42);
    QTest::newRow("real") << QJsonValue(3.9) << qint64(3);
    QTest::newRow("negative real") << QJsonValue(-2.5) << qint64(-2);
    QTest::newRow("text with point") << QJsonValue(QStringLiteral("12.7")) << qint64(12);
    QTest::newRow("integer text") << QJsonValue(QStringLiteral("15")) << qint64(15);
    QTest::newRow("text without digits") << QJsonValue(QStringLiteral("many")) << qint64(0);
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
    QTest::newRow("boolean") << QJsonValue(true) << qint64(0);
}

void TestItemFetchService::stockIsReadAsWholeNumber()
{
    QFETCH(QJsonValue, stock);
    QFETCH(qint64, expected);
    QJsonObject o = item(QStringLiteral("X"));
    if (!stock.isUndefined())
        o.insert(QStringLiteral("stock"), stock);
    const auto items = ItemFetchService::validateItems(QJsonArray{o});
    QVERIFY(items);
    QCOMPARE(items->first().stock, expected);
}

void TestItemFetchService::itemCodeThatIsANumberFailsTheDownload()
{
    Env env(0);
    env.server.onMethod("GET", kCount, [](const FakeRequest &) { return FakeResponse::message(2); });
    env.server.onMethod("GET", kDetails, [](const FakeRequest &) {
        return FakeResponse::message(QJsonArray{item(QStringLiteral("A")), QJsonObject{{QStringLiteral("item_code"), 1001}}});
    });
    const FetchResult r = env.fetch();
    QVERIFY(!r.success);
    QCOMPARE(r.message, QString::fromLatin1(ItemFetchService::kUnreadableAnswer));
    QVERIFY(env.stored().isEmpty());
}

void TestItemFetchService::formatNumber_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("999") << qint64(999) << "999";
    QTest::newRow("1000") << qint64(1000) << "1.0K";
    QTest::newRow("1234") << qint64(1234) << "1.2K";
    QTest::newRow("1250 rounds up") << qint64(1250) << "1.3K";
    QTest::newRow("1800") << qint64(1800) << "1.8K";
    QTest::newRow("999999") << qint64(999999) << "1000.0K";
    QTest::newRow("1000000") << qint64(1000000) << "1.0M";
    QTest::newRow("2560000") << qint64(2560000) << "2.6M";
}

void TestItemFetchService::formatNumber()
{
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(ItemFetchService::formatNumber(n), text);
}

void TestItemFetchService::unknownTotalPagesUntilShortPage()
{
    // No count (an error) and no total header: the server's limit-1 answer
    // holds one item, which must not make the download stop after 500.
    Env env(1234);
    env.server.onMethod("GET", kCount, [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
    const FetchResult r = env.fetch();
    QVERIFY(r.success);
    QCOMPARE(r.items.size(), 1234);
    QCOMPARE(env.pageOffsetSet(), (QSet<qint64>{0, 500, 1000, 1500}));
    QCOMPARE(env.stored().size(), 1234);
    QVERIFY(!env.service->isFetchPartiallyComplete(env.session));

    // A count that is not a number is no total either.
    Env text(1500);
    text.server.onMethod("GET", kCount, [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("many")); });
    QCOMPARE(text.fetch().items.size(), 1500);
}

void TestItemFetchService::serverWithoutItems()
{
    Env env(0);
    FetchResult r = env.fetch();
    QVERIFY(!r.success);
    QCOMPARE(r.message, QStringLiteral("Failed to load items. Please check your connection."));

    // With a catalogue in memory: the server's empty answer does not wipe it.
    Env full(600);
    QVERIFY(full.fetch().success);
    full.catalogue = QJsonArray();
    full.server.onMethod("GET", kCount, [](const FakeRequest &) { return FakeResponse::message(0); });
    r = full.fetch();
    QVERIFY(!r.success);
    QCOMPARE(r.message, QStringLiteral("No items found online. Using cached data (600 items)."));
    QCOMPARE(r.items.size(), 600);
    QCOMPARE(full.stored().size(), 600);
}

void TestItemFetchService::offlineAndFreshMemoryMakeNoRequest()
{
    Env env(700);
    QVERIFY(env.fetch().success);
    env.server.clearRequests();

    // Within five minutes, unforced: the memory catalogue, no request.
    env.notifier.clear();
    FetchResult r = env.fetch(false);
    QVERIFY(r.success);
    QCOMPARE(r.message, QStringLiteral("Using cached data"));
    QCOMPARE(r.items.size(), 700);
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Using cached data (700 items)")});
    QVERIFY(env.server.requests().isEmpty());

    // Offline after a restart: the stored catalogue.
    env.makeService();
    env.session.online = false;
    env.notifier.clear();
    r = env.fetch(true);
    QVERIFY(r.success);
    QCOMPARE(r.message, QStringLiteral("Offline mode"));
    QCOMPARE(r.items.size(), 700);
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Offline mode. Using cached data (700 items).")});
    QVERIFY(env.server.requests().isEmpty());
}

void TestItemFetchService::sessionProblemsNeverReachTheServer()
{
    Env env(300);
    QVERIFY(env.fetch().success);
    env.makeService();
    env.server.clearRequests();

    env.session.expired = true;
    env.session.loggedIn = false;
    FetchResult r = env.fetch();
    QVERIFY(!r.success);
    QCOMPARE(r.message, QStringLiteral("Session expired. Please login again."));
    QCOMPARE(r.items.size(), 300); // the stored catalogue, as the best there is
    QVERIFY(env.server.requests().isEmpty());

    env.session.user.clear();
    env.session.name.clear();
    r = env.fetch();
    QCOMPARE(r.message, QStringLiteral("User not logged in"));
    QVERIFY(r.items.isEmpty());
}

void TestItemFetchService::isCacheValidBoundary()
{
    Env env(50);
    QVERIFY(!env.service->isCacheValid(env.session)); // nothing in memory
    QVERIFY(env.fetch().success);
    QVERIFY(env.service->isCacheValid(env.session));
    env.clock.advance(299999ms);
    QVERIFY(env.service->isCacheValid(env.session));
    env.clock.advance(1ms);
    QVERIFY(!env.service->isCacheValid(env.session));

    // Fresh store but an empty memory (a restart): not valid.
    QVERIFY(env.fetch().success);
    env.makeService();
    QVERIFY(!env.service->isCacheValid(env.session));
    // A stored count of 0 is never valid.
    QVERIFY(env.fetch().success);
    env.profile.prefs->setInt(ItemCatalogueCache::countKey(env.session.userKey()), 0);
    QVERIFY(!env.service->isCacheValid(env.session));
    // Another user's memory catalogue is not this user's.
    env.profile.prefs->setInt(ItemCatalogueCache::countKey(env.session.userKey()), 50);
    QVERIFY(env.service->isCacheValid(env.session));
    FixedSession other = env.session;
    other.user = QStringLiteral("other@shop.test");
    env.profile.prefs->setInt(ItemCatalogueCache::countKey(other.userKey()), 50);
    env.profile.prefs->setInt(ItemCatalogueCache::timestampKey(other.userKey()), env.clock.nowMs());
    QVERIFY(!env.service->isCacheValid(other));
}

void TestItemFetchService::interruptedDownloadResumesExactlyTheMissingPages()
{
    // 2,600 items: pairs (0, 500), (1000, 1500), (2000, 2500). The third pair fails.
    Env env(2600);
    env.script[2000] = {FakeResponse::json(QJsonObject(), 500)};
    FetchResult r = env.fetch();
    QVERIFY(!r.success);

    // Exactly the pages that arrived are recorded, and each has its items stored.
    QCOMPARE(env.recordedSet(),
             (QSet<QString>{"0", "500", "1000", "1500"}));
    const QStringList recorded = env.recordedOffsets();
    for (const QString &offset : recorded)
        QVERIFY(env.profile.prefs->contains(ItemCatalogueCache::pageKey(env.session.userKey(), offset.toLongLong())));
    QVERIFY(env.service->isFetchPartiallyComplete(env.session));

    // A restart, then the resume: only 2000 and 2500 are asked for.
    env.profile.reopenPrefs();
    env.makeService();
    env.server.clearRequests();
    QList<QPair<int, int>> calls;
    QSignalSpy events(env.service.get(), &ItemFetchService::progress);
    r = env.resume([&calls](int f, int t) { calls.append({f, t}); });
    QVERIFY(r.success);
    QCOMPARE(r.message, QStringLiteral("Successfully loaded 2600 items"));
    QCOMPARE(env.pageOffsetSet(), (QSet<qint64>{2000, 2500}));
    QCOMPARE(env.codes(r.items), env.sampleCodes(2600));
    QCOMPARE(calls, (QList<QPair<int, int>>{{600, 2600}}));
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.first().at(0).value<FetchProgress>().message, QStringLiteral("Resumed: 600/2.6K items"));
    QCOMPARE(events.last().at(0).value<FetchProgress>().stage, FetchProgress::Stage::Done);
    QVERIFY(env.notifier.messages().contains(QStringLiteral("Resuming fetch from 4 completed batches...")));
    QVERIFY(env.notifier.lastMessage().startsWith(QStringLiteral("Resumed and loaded 2600 items in ")));
    QCOMPARE(env.codes(env.stored()), env.sampleCodes(2600));
    QVERIFY(!env.service->isFetchPartiallyComplete(env.session));
    QVERIFY(env.profile.prefs->keys().filter(QStringLiteral("fetched_page_")).isEmpty());
}

void TestItemFetchService::persistent429IsAFailureAndResumable()
{
    Env env(1800);
    const FakeResponse busy = FakeResponse::json(QJsonObject(), 429);
    env.script[1500] = {busy, busy, busy};
    const FetchResult r = env.fetch();
    QVERIFY(!r.success); // never "success" with a page missing
    QCOMPARE(env.recordedSet(), (QSet<QString>{"0", "500"}));
    env.server.clearRequests();
    const FetchResult resumed = env.resume();
    QVERIFY(resumed.success);
    QCOMPARE(env.pageOffsetSet(), (QSet<qint64>{1000, 1500}));
    QCOMPARE(resumed.items.size(), 1800);
}

void TestItemFetchService::cancelledResumeKeepsTheRecord()
{
    Env env(2600);
    env.script[1000] = {FakeResponse::json(QJsonObject(), 500)};
    QVERIFY(!env.fetch().success);
    QCOMPARE(env.recordedOffsets().size(), 2);

    // The resume is cancelled after its first pair (1000, 1500).
    env.server.clearRequests();
    ItemFetchService *service = env.service.get();
    const FetchResult r = env.resume([service](int, int) { service->cancelFetch(); });
    QVERIFY(!r.success);
    QCOMPARE(r.message, QStringLiteral("Fetch was cancelled"));
    QVERIFY(!env.service->isFetching());
    QCOMPARE(env.recordedSet(),
             (QSet<QString>{"0", "500", "1000", "1500"}));
    QVERIFY(env.service->isFetchPartiallyComplete(env.session));

    // The next resume asks only for what is still missing.
    env.server.clearRequests();
    const FetchResult done = env.resume();
    QVERIFY(done.success);
    QCOMPARE(env.pageOffsetSet(), (QSet<qint64>{2000, 2500}));
    QCOMPARE(env.codes(done.items), env.sampleCodes(2600));
}

void TestItemFetchService::failedDownloadKeepsTheLargerStoredCatalogue()
{
    // The failed download gathers the first two pages (1,000 items) before
    // its third fails.
    Env env(1100);
    QVERIFY(env.fetch().success);
    env.makeService(); // a restart: nothing in memory
    env.script[1000] = {FakeResponse::json(QJsonObject(), 500)};
    const FetchResult r = env.fetch();
    QVERIFY(!r.success);
    QCOMPARE(r.items.size(), 1100); // the stored catalogue, loaded after the failure
    QCOMPARE(env.stored().size(), 1100);
}

void TestItemFetchService::catalogueIsReadAsUtf8WhateverItsLabel_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("text"); // "UTF-8", "not UTF-8" (written in Latin-1), "lone surrogate"
    for (const char *label : {"application/json", "text/html", "text/plain", "", "text/html; charset=iso-8859-1"})
        for (const char *text : {"UTF-8", "not UTF-8", "lone surrogate"})
            QTest::addRow("%s, %s", text, *label ? label : "unlabelled") << QByteArray(label) << QString::fromLatin1(text);
}

// The shop's pages are UTF-8 whatever they are labelled: a name is read as
// written ("Café", never "CafÃ©"), and a page that cannot be read whole (a
// name in Latin-1, an escape of half a letter) fails the download, which
// keeps the catalogue stored before it, with no stand-in letter in any name.
void TestItemFetchService::catalogueIsReadAsUtf8WhateverItsLabel()
{
    QFETCH(QByteArray, label);
    QFETCH(QString, text);

    Env env(600);
    const auto rename = [&env](int at, const QString &name) {
        QJsonObject item = env.catalogue.at(at).toObject();
        item.insert(QStringLiteral("item_name"), name);
        env.catalogue.replace(at, item);
        return item.value(QLatin1String("item_code")).toString();
    };
    const QString cafe = rename(0, QStringLiteral("Café Latte"));
    const QString tea = rename(550, QStringLiteral("Ñandú Tea 😀"));
    QVERIFY(env.fetch().success);
    const auto namesOf = [&cafe, &tea](const QList<ItemRecord> &items) {
        QStringList out;
        for (const ItemRecord &item : items)
            if (item.itemCode == cafe || item.itemCode == tea)
                out << item.itemName;
        return out;
    };
    QCOMPARE(namesOf(env.stored()), (QStringList{"Café Latte", "Ñandú Tea 😀"}));

    // Renamed at the shop, and sent under the label.
    rename(0, QStringLiteral("Café Mocha"));
    rename(550, QStringLiteral("Ñandú Chai 😀"));
    env.server.onMethod("GET", kDetails, [&env, label, text](const FakeRequest &req) {
        FakeResponse r = env.details(req);
        const QByteArray written = QStringLiteral("Café Mocha").toUtf8();
        if (text == QLatin1String("not UTF-8"))
            r.body.replace(written, QStringLiteral("Café Mocha").toLatin1());
        else if (text == QLatin1String("lone surrogate"))
            r.body.replace(written, "Caf\\ud800 Mocha");
        r.headers.removeIf([](const auto &h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        if (!label.isEmpty())
            r.headers.append({QByteArray("Content-Type"), label});
        return r;
    });
    env.makeService(); // a restart: nothing in memory
    env.notifier.clear();
    const FetchResult r = env.fetch();

    const QList<ItemRecord> stored = env.stored();
    QCOMPARE(stored.size(), 600);
    for (const ItemRecord &item : stored)
        QVERIFY2(!item.itemName.contains(QChar::ReplacementCharacter) && !item.itemName.contains(u'Ã')
                     && !item.itemName.contains(QChar(0xd800)),
                 qPrintable(item.itemName));
    if (text == QLatin1String("UTF-8")) {
        QVERIFY(r.success);
        QCOMPARE(namesOf(r.items), (QStringList{"Café Mocha", "Ñandú Chai 😀"}));
        QCOMPARE(namesOf(stored), (QStringList{"Café Mocha", "Ñandú Chai 😀"}));
    } else {
        // A failed read, told as one, and what was there stays.
        QVERIFY(!r.success);
        QCOMPARE(r.message, QString::fromLatin1(ItemFetchService::kUnreadableAnswer));
        QVERIFY(env.notifier.lastShown().options.isError);
        QCOMPARE(namesOf(r.items), (QStringList{"Café Latte", "Ñandú Tea 😀"}));
        QCOMPARE(namesOf(stored), (QStringList{"Café Latte", "Ñandú Tea 😀"}));
    }
}

void TestItemFetchService::staleCancelledDownloadLeavesNewerOneAlone()
{
    Env env(1000);
    env.pageDelayMs = 150;
    QCoro::Task<FetchResult> first = env.service->fetchAllItems(env.session, env.screen.get(), true, false);
    QTRY_VERIFY(!env.server.requestsTo(kDetails).isEmpty());
    env.service->cancelFetch();
    QVERIFY(!env.service->isFetching());
    QCoro::Task<FetchResult> second = env.service->fetchAllItems(env.session, env.screen.get(), true, false);
    QVERIFY(env.service->isFetching());

    const FetchResult stale = QCoro::waitFor(std::move(first));
    QCOMPARE(stale.message, QStringLiteral("Fetch was cancelled"));
    QVERIFY(env.service->isFetching()); // still the newer download's
    const FetchResult fresh = QCoro::waitFor(std::move(second));
    QVERIFY(fresh.success);
    QCOMPARE(fresh.items.size(), 1000);
    QVERIFY(!env.service->isFetching());
}

// A download covers the stock changes told before it started, never one told
// while it runs, even within the millisecond it started: the figures then
// stay out of date until the next download.
void TestItemFetchService::stockChangeDuringADownloadIsNotCoveredByIt()
{
    Env env(10);
    env.service->markStockChanged();
    QVERIFY(env.service->isMemoryStale());
    QVERIFY(env.fetch().success);
    QVERIFY(!env.service->isMemoryStale());

    FakeGate held;
    env.gates.insert(0, &held);
    QCoro::Task<FetchResult> running = env.service->fetchAllItems(env.session, env.screen.get(), true, false);
    QTRY_COMPARE(env.pageOffsets().size(), 2);
    env.service->markStockChanged(); // the clock has not moved since the download started
    held.open();
    QVERIFY(QCoro::waitFor(std::move(running)).success);
    QVERIFY(env.service->isMemoryStale());
    env.gates.clear();
    QVERIFY(env.fetch().success);
    QVERIFY(!env.service->isMemoryStale());
}

void TestItemFetchService::secondCallWhileBusy()
{
    Env env(600);
    env.pageDelayMs = 50;
    QCoro::Task<FetchResult> running = env.service->fetchAllItems(env.session, env.screen.get(), true, false);
    const FetchResult busy = env.fetch();
    QCOMPARE(busy.message, QStringLiteral("Fetch already in progress"));
    QVERIFY(QCoro::waitFor(std::move(running)).success);
}

void TestItemFetchService::screenGoneDuringDownload()
{
    Env env(1500);
    env.pageDelayMs = 30;
    QCoro::Task<FetchResult> task = env.service->fetchAllItems(env.session, env.screen.get(), true, true);
    QTRY_VERIFY(!env.server.requestsTo(kDetails).isEmpty());
    env.screen.reset();
    env.notifier.clear();
    const FetchResult r = QCoro::waitFor(std::move(task));
    QVERIFY(!r.success);
    QCOMPARE(r.message, QStringLiteral("Fetch was cancelled"));
    QVERIFY(env.notifier.messages().isEmpty());
    // Every page arrived: the work is kept.
    QCOMPARE(env.stored().size(), 1500);
    QCOMPARE(env.service->cachedItems().size(), 1500);
}

void TestItemFetchService::clearingDuringDownloadWritesNothingBack()
{
    Env env(3000);
    env.pageDelayMs = 40;
    QCoro::Task<FetchResult> task = env.service->fetchAllItems(env.session, env.screen.get(), true, false);
    QTRY_VERIFY(env.server.requestsTo(kDetails).size() >= 2);
    QCoro::waitFor(env.service->clearCacheForUser(env.session.userKey()));
    const FetchResult r = QCoro::waitFor(std::move(task));
    QVERIFY(!r.success);
    QTest::qWait(50);
    const QStringList left = env.profile.prefs->keys();
    for (const QString &key : left)
        QVERIFY2(!ItemCatalogueCache::isUserCatalogueKey(key, env.session.userKey()), qPrintable(key));
    QVERIFY(env.service->cachedItems().isEmpty());
}

void TestItemFetchService::clearCacheForUserTouchesOnlyThatUser()
{
    Env env(1200);
    QVERIFY(env.fetch().success);
    FixedSession other = env.session;
    other.user = env.session.user + QStringLiteral("_1"); // a key that starts like the first user's
    QVERIFY(QCoro::waitFor(env.service->fetchAllItems(other, env.screen.get(), true, false)).success);
    env.profile.prefs->setString(QStringLiteral("userEmail"), env.session.user);

    // Memory belongs to `other` now: clearing the first user leaves it.
    QCoro::waitFor(env.service->clearCacheForUser(env.session.userKey()));
    QCOMPARE(env.service->cachedItems().size(), 1200);
    for (const QString &key : env.profile.prefs->keys())
        QVERIFY2(!ItemCatalogueCache::isUserCatalogueKey(key, env.session.userKey()), qPrintable(key));
    QCOMPARE(QCoro::waitFor(env.service->cache().load(other.userKey())).value_or(QList<ItemRecord>()).size(), 1200);
    QVERIFY(env.profile.prefs->contains(QStringLiteral("userEmail")));

    QCoro::waitFor(env.service->clearCacheForUser(other.userKey()));
    QVERIFY(env.service->cachedItems().isEmpty());
}

void TestItemFetchService::resumeWithoutRecordStartsFresh()
{
    Env env(900);
    QVERIFY(!env.service->isFetchPartiallyComplete(env.session));
    // Offsets without a total count as no record.
    env.profile.prefs->setStringList(ItemCatalogueCache::offsetsKey(env.session.userKey()), {"0"});
    QVERIFY(!env.service->isFetchPartiallyComplete(env.session));
    const FetchResult r = env.resume();
    QVERIFY(r.success);
    QCOMPARE(r.items.size(), 900);
    QCOMPARE(env.notifier.firstMessage(), QStringLiteral("No partial fetch found. Starting fresh..."));
}

void TestItemFetchService::deeplyNestedMemberNeverSpoilsTheStoredCatalogue_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("inUnit");
    QTest::addColumn<bool>("kept");
    QTest::newRow("100 deep, kept") << 100 << false << true;
    QTest::newRow("256 deep in a unit, kept") << int(ItemRecord::kMaxNesting) << true << true;
    QTest::newRow("257 deep, left out") << int(ItemRecord::kMaxNesting) + 1 << false << false;
    QTest::newRow("600 deep in a unit, left out") << 600 << true << false;
}

void TestItemFetchService::deeplyNestedMemberNeverSpoilsTheStoredCatalogue()
{
    QFETCH(int, depth);
    QFETCH(bool, inUnit);
    QFETCH(bool, kept);
    // A few items, one with a description too long for the catalogue to be
    // stored as one value: it goes in the compact form.
    const int size = 20;
    Env env(size);
    QJsonObject padded = env.catalogue.at(3).toObject();
    padded.insert(QStringLiteral("description"), QString(int(ItemCatalogueCache::kSingleValueLimit), u'd'));
    env.catalogue[3] = padded;
    const int at = size / 2;
    QJsonObject odd = env.catalogue.at(at).toObject();
    if (inUnit) {
        QJsonArray units = odd.value(QLatin1String("uom_details")).toArray();
        units.append(
            QJsonObject{{QStringLiteral("uom"), QStringLiteral("Deep")}, {QStringLiteral("deep"), nested(depth)}});
        odd.insert(QStringLiteral("uom_details"), units);
    } else {
        odd.insert(QStringLiteral("deep"), nested(depth));
    }
    env.catalogue[at] = odd;
    const FetchResult r = env.fetch();
    QVERIFY(r.success);
    const QString firstPiece = ItemCatalogueCache::chunkKey(env.session.userKey(), 0);
    QVERIFY(ItemCatalogueBinary::isBinary(QCoro::waitFor(env.profile.prefs->getUtf8Async(firstPiece)).value_or(QByteArray())));

    // An offline restart reads the whole catalogue back.
    env.profile.reopenPrefs();
    env.makeService();
    const QList<ItemRecord> back = env.stored();
    QCOMPARE(env.codes(back), env.sampleCodes(size));
    const ItemRecord &item = back.at(at);
    const QJsonObject &extra = inUnit ? item.uomDetails.constLast().extra : item.extra;
    if (inUnit)
        QCOMPARE(item.uomDetails.constLast().uom, QStringLiteral("Deep"));
    QCOMPARE(extra.contains(QLatin1String("deep")), kept);
    if (kept)
        QCOMPARE(extra.value(QLatin1String("deep")), nested(depth));
}

void TestItemFetchService::replacedCatalogueGivesItsSpaceBack_data()
{
    QTest::addColumn<bool>("earlier"); // a store made by a build that kept every page it used
    QTest::newRow("store of this build") << false;
    QTest::newRow("store of an earlier build") << true;
}

void TestItemFetchService::replacedCatalogueGivesItsSpaceBack()
{
    QFETCH(bool, earlier);
    Env env(6000);
    const QString file = env.profile.prefs->filePath();
    if (earlier) {
        env.profile.prefs.reset();
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(file + suffix);
        makeEarlierStore(file);
        QVERIFY(onFile(file, {QStringLiteral("PRAGMA freelist_count")}).toInt() > 500);
        env.profile.reopenPrefs();
        env.makeService();
        // As the program does once its window shows.
        QCOMPARE(int(QCoro::waitFor(env.profile.prefs->giveSpaceBackAfterStart())),
                 int(PreferenceStore::SpaceGiveBack::Done));
    }
    // Each download stages its pages, then keeps the catalogue alone; the
    // second replaces the first with a smaller one.
    for (const int size : {6000, 1500}) {
        env.catalogue = SampleCatalogue::items(size, env.backend->options().seed);
        env.server.onMethod("GET", kCount, [size](const FakeRequest &) { return FakeResponse::message(size); });
        const FetchResult r = env.fetch();
        QVERIFY(r.success);
        QCOMPARE(env.stored().size(), size);
        const Footprint f = footprintOf(file);
        QVERIFY2(f.onDisk <= 2 * f.held,
                 qPrintable(QStringLiteral("%1 items: %2 bytes on disk for %3 held").arg(size).arg(f.onDisk).arg(f.held)));
    }
    if (earlier)
        QCOMPARE(env.profile.prefs->getString(QStringLiteral("held_transactions")), kHeldSales);
}

void TestItemFetchService::damagedStagedPageIsNeverShownAndFetchedAgain_data()
{
    QTest::addColumn<QString>("kind");
    // The page as an earlier build kept it (JSON text, no check of its own).
    QTest::addColumn<bool>("earlierForm");
    // A complete catalogue was stored before the interrupted download: the
    // pages are then read by the resume alone; otherwise an offline start
    // shows them first.
    QTest::addColumn<bool>("completeStored");

    QTest::newRow("a stock, first download") << "stock" << false << false;
    QTest::newRow("a name made invalid UTF-8, first download") << "name" << false << false;
    QTest::newRow("truncated, first download") << "truncated" << false << false;
    QTest::newRow("a stock, read by the resume") << "stock" << false << true;
    QTest::newRow("earlier form, a member name made invalid UTF-8") << "member" << true << false;
}

// A page an unfinished download kept, changed in the store: none of it is
// shown, it leaves the record, the cashier is told once, and it is fetched
// again, so that every item comes with the server's stock and price.
void TestItemFetchService::damagedStagedPageIsNeverShownAndFetchedAgain()
{
    QFETCH(QString, kind);
    QFETCH(bool, earlierForm);
    QFETCH(bool, completeStored);

    // Pages 0 and 500 arrive; page 1000 fails.
    Env env(1100);
    const QString user = env.session.userKey();
    if (completeStored)
        QVERIFY(env.fetch().success);
    env.script[1000] = {FakeResponse::json(QJsonObject(), 500)};
    QVERIFY(!env.fetch().success);
    QCOMPARE(env.recordedSet(), (QSet<QString>{"0", "500"}));

    const QList<ItemRecord> expected = *ItemFetchService::validateItems(env.catalogue);
    const ItemRecord &victim = expected.at(742);
    const QString key = ItemCatalogueCache::pageKey(user, 500);
    QByteArray page = QCoro::waitFor(env.profile.prefs->getUtf8Async(key)).value_or(QByteArray());
    QVERIFY(!page.isEmpty());
    if (earlierForm) {
        const QList<ItemRecord> kept = expected.mid(500, 500);
        page = '[' + ItemCatalogueJson::encodeRange(kept, 0, kept.size()) + ']';
    }
    QByteArray changed;
    if (kind == QLatin1String("member")) {
        changed = page;
        const qsizetype at = changed.indexOf("\"price\":");
        QVERIFY(at > 0);
        changed[at + 3] = '\xFF';
    } else {
        changed = damagedPage(page, kind, victim);
    }
    QVERIFY(!changed.isEmpty() && changed != page);
    PreferenceStore::Batch write;
    write.utf8.append({key, changed});
    QVERIFY(QCoro::waitFor(env.profile.prefs->applyAsync(std::move(write))));

    const auto damagedNotices = [&env] {
        int n = 0;
        for (const RecordingNotifier::Shown &shown : env.notifier.shown())
            n += shown.message.contains(QLatin1String("damaged")) && shown.options.isError;
        return n;
    };
    QHash<QString, ItemRecord> served;
    for (const ItemRecord &item : expected)
        served.insert(item.itemCode, item);
    const auto sameAsTheServer = [&served](const QList<ItemRecord> &items) {
        for (const ItemRecord &item : items) {
            const auto it = served.constFind(item.itemCode);
            if (it == served.cend() || it->itemName != item.itemName || it->stock != item.stock
                || it->stockWithFraction() != item.stockWithFraction() || it->price != item.price)
                return false;
        }
        return true;
    };

    // A later start, the server out of reach: what the computer holds.
    env.makeService();
    env.session.online = false;
    env.notifier.clear();
    const FetchResult offline = env.fetch(false);
    QVERIFY(offline.success);
    QVERIFY(offline.offline);
    if (completeStored) {
        QCOMPARE(env.codes(offline.items), env.sampleCodes(1100));
        QCOMPARE(damagedNotices(), 0);
    } else {
        // Only the intact page: nothing of the changed one.
        QCOMPARE(env.codes(offline.items), env.sampleCodes(500));
        QCOMPARE(damagedNotices(), 1);
        QCOMPARE(env.recordedSet(), QSet<QString>{"0"});
        QVERIFY(!env.profile.prefs->contains(key));
    }
    QVERIFY(sameAsTheServer(offline.items));

    // The line is back: the resume fetches the changed page again with the missing one.
    env.session.online = true;
    env.server.clearRequests();
    const FetchResult resumed = env.resume();
    QVERIFY(resumed.success);
    QCOMPARE(env.pageOffsetSet(), (QSet<qint64>{500, 1000}));
    QCOMPARE(env.codes(resumed.items), env.sampleCodes(1100));
    QVERIFY(sameAsTheServer(resumed.items));
    QCOMPARE(damagedNotices(), 1);
    QVERIFY(sameAsTheServer(env.stored()));
    QCOMPARE(env.stored().size(), 1100);
}

void TestItemFetchService::serverFoundUnreachableWhileACallWaitsAnswersOffline_data()
{
    QTest::addColumn<bool>("resume"); // the call that waits: a page of a resume, else a download's item count
    QTest::newRow("the item count of a download") << false;
    QTest::newRow("a page of a resume") << true;
}

// At a start while the server cannot be reached, a check of the server (the
// queue's, the checkout's) finds it unreachable while a call of the catalogue
// still waits: the load answers offline at once, from what the computer
// holds, while the server still holds the call.
void TestItemFetchService::serverFoundUnreachableWhileACallWaitsAnswersOffline()
{
    QFETCH(bool, resume);
    FakeGate held;
    Env env(1100);
    if (resume) {
        // An interrupted first download: pages 0 and 500 staged, 1000 missing.
        env.script[1000] = {FakeResponse::json(QJsonObject(), 500)};
        QVERIFY(!env.fetch().success);
        env.gates.insert(1000, &held);
    } else {
        QVERIFY(env.fetch().success);
        env.server.onMethod("GET", kCount, [&held](const FakeRequest &) { return FakeResponse::message(1100).heldBy(held); });
    }
    env.makeService(); // a later start: nothing in memory
    env.useProbe(false);
    env.server.clearRequests();
    env.notifier.clear();

    QCoro::Task<FetchResult> task = resume ? env.service->resumeFetch(env.session, env.screen.get())
                                           : env.service->fetchAllItems(env.session, env.screen.get(), true, true);
    QTRY_VERIFY(!env.server.requestsTo(resume ? kDetails : kCount).isEmpty());
    QVERIFY(!QCoro::waitFor(env.probe->checkInternetConnection()));
    const FetchResult r = QCoro::waitFor(std::move(task));
    QVERIFY(!held.isOpen());
    QVERIFY(r.success);
    QVERIFY(r.offline);
    QCOMPARE(r.message, QStringLiteral("Offline mode"));
    const int kept = resume ? 1000 : 1100; // the pages staged, or the stored catalogue
    QCOMPARE(env.codes(r.items), env.sampleCodes(kept));
    QVERIFY(!env.service->isFetching());
    QCOMPARE(env.notifier.lastMessage(), QStringLiteral("Offline mode. Using cached data (%1 items).").arg(kept));
    if (resume) {
        QCOMPARE(env.pageOffsets(), QList<qint64>{1000});
        QCOMPARE(env.recordedSet(), (QSet<QString>{"0", "500"})); // resumed once the line is back
    } else {
        QVERIFY(env.server.requestsTo(kDetails).isEmpty());
    }
    held.open();
}

// A session that counts what is asked of it once it has left. A session
// object that is gone cannot be watched (reading it is undefined, and mostly
// still works): this one stays in memory and stands for it.
struct LeavingSession : FixedSession
{
    bool left = false;
    mutable int askedAfterLeaving = 0;

    explicit LeavingSession(const FixedSession &from)
        : FixedSession(from)
    {
    }
    void asked() const { askedAfterLeaving += left ? 1 : 0; }
    QString apiBaseUrl() const override
    {
        asked();
        return FixedSession::apiBaseUrl();
    }
    ApiCredentials apiCredentials() const override
    {
        asked();
        return FixedSession::apiCredentials();
    }
    QString userKey() const override
    {
        asked();
        return FixedSession::userKey();
    }
    QString fullName() const override
    {
        asked();
        return FixedSession::fullName();
    }
    QString costCenter() const override
    {
        asked();
        return FixedSession::costCenter();
    }
    bool isLoggedIn() const override
    {
        asked();
        return FixedSession::isLoggedIn();
    }
    bool isTokenExpired() const override
    {
        asked();
        return FixedSession::isTokenExpired();
    }
    bool checkInternetConnection() const override
    {
        asked();
        return FixedSession::checkInternetConnection();
    }
};

// The service's own clock, counting its reads once the service has begun to
// go: a run that reads it then is going on with the service's parts.
struct WatchedClock final : Clock
{
    ManualClock inner;
    bool watching = false;
    mutable int readsWhileGoing = 0;

    WatchedClock() { inner.setAutoAdvance(true); }
    QDateTime now() const override
    {
        readsWhileGoing += watching ? 1 : 0;
        return inner.now();
    }
    QCoro::Task<> delay(std::chrono::milliseconds ms) override { return inner.delay(ms); }
};

// The program closes while a first download waits for the item count: the
// session object goes first, then the catalogue service. Going, the service
// cancels the download, which wakes at once, inside the service's end, and
// stops there: it makes no further call and asks nothing of the session (the
// cancelled checks after the count), goes no further with the service's parts
// once the download is back (the check that the service is gone), and does not
// finish its run on the service (the same check before the run is finished,
// and the service marked gone before it cancels): a run finished there
// reports its end, and a screen that hears it may start the next download on
// a service that is going.
void TestItemFetchService::closingWhileTheCountWaitsTouchesNothingGone()
{
    FakeGate countHeld;
    WatchedClock serviceClock;
    Env env(700);
    env.service = std::make_unique<ItemFetchService>(env.api, *env.profile.prefs, serviceClock, &env.notifier);
    env.service->setTimeouts(15000ms, env.pageTimeout);
    env.server.onMethod("GET", kCount,
                        [&countHeld](const FakeRequest &) { return FakeResponse::message(700).heldBy(countHeld); });
    LeavingSession session(env.session);
    QCoro::Task<FetchResult> task = env.service->fetchAllItems(session, env.screen.get(), true, true);
    QTRY_COMPARE(env.server.requestsTo(kCount).size(), 1);
    QList<FetchProgress> toldWhileGoing;
    QObject::connect(env.service.get(), &ItemFetchService::progress,
                     [&toldWhileGoing](const FetchProgress &p) { toldWhileGoing.append(p); });
    const qsizetype noticesBefore = env.notifier.shown().size();

    session.left = true;
    serviceClock.watching = true;
    env.service.reset();
    // Ended while the service went, not later on a service that is gone.
    QVERIFY(task.isReady());
    const FetchResult r = QCoro::waitFor(std::move(task));
    QVERIFY(!r.success);
    QCOMPARE(r.message, QStringLiteral("Fetch was cancelled"));
    QCOMPARE(session.askedAfterLeaving, 0);
    QCOMPARE(serviceClock.readsWhileGoing, 0);
    QCOMPARE(toldWhileGoing.size(), 0);
    QCOMPARE(env.notifier.shown().size(), noticesBefore);
    countHeld.open();
    QTest::qWait(0);
    QCOMPARE(env.server.requestsTo(kDetails).size(), 0);
    QCOMPARE(env.server.requests().size(), 1);
}

QTEST_GUILESS_MAIN(TestItemFetchService)
#include "tst_ItemFetchService.moc"
