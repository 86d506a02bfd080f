// The overview's state against the sample server: loading, refreshing, paging,
// selection, and the count of today's pending material requests.
#include "ApiTestEnv.h"
#include "RecordingNotifier.h"
#include "SampleMaterialRequests.h"
#include "TestProfile.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/inventory/InventoryListModel.h"
#include "core/inventory/InventoryRequestCount.h"
#include "core/inventory/InventoryState.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

// The service asks for kCount and kDetails in turn when it downloads a catalogue. The tests count
// kDetails requests to tell whether figures came from the server or from memory.
const QString kCount = QStringLiteral("item.get_item_count");
const QString kDetails = QStringLiteral("item.get_item_details");
const QString kRequests = QString::fromLatin1(InventoryRequestCount::kFunction);

// Leaving the name out gives "Item " plus the code, so code "A" is named "Item A". The test is for
// a null string, so an empty but non-null name would be kept as it is.
QJsonObject item(const QString &code, int stock, const QString &name = QString())
{
    return QJsonObject{{QStringLiteral("item_code"), code},
                       {QStringLiteral("item_name"), name.isNull() ? QStringLiteral("Item ") + code : name},
                       {QStringLiteral("stock"), stock},
                       {QStringLiteral("price"), 100}};
}

// Builds n records coded I000, I001 and so on. The padding to three digits keeps text order equal
// to number order up to I999, and it lets a search such as "i00" pick out exactly the first ten of
// thirty.
QJsonArray numbered(int n, int stock = 20)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(item(QStringLiteral("I%1").arg(i, 3, 10, QLatin1Char('0')), stock));
    return out;
}

// Turns the JSON rows the fake server would send into records, so a test can feed the state or the
// service's memory without a download.
QList<ItemRecord> records(const QJsonArray &a)
{
    QList<ItemRecord> out;
    for (const QJsonValue &v : a)
        out.append(ItemRecord::fromJson(v.toObject()));
    return out;
}

// The fake server, clock and session come from the base. The state refers to the service, which is
// why `items` is declared before `state`: members are destroyed in reverse order, so the state
// goes first. Both are held by pointer because they are built in the constructor body, and because
// a test may drop the state early to act out a closed screen.
struct Env : ApiTestEnv
{
    TestProfile profile;
    RecordingNotifier notifier;
    std::unique_ptr<ItemFetchService> items;
    std::unique_ptr<InventoryState> state;
    QJsonArray catalogue;

    // The clock starts at 09:30 on 9 March 2026 and the sample material requests are dated that
    // same day. Tests that compare times, such as the one expecting 09:55 after 25 minutes, rest
    // on this start.
    Env()
        : ApiTestEnv(QDateTime(QDate(2026, 3, 9), QTime(9, 30)),
                     sampleWith(QStringLiteral("material_requests_date"), QDate(2026, 3, 9)))
    {
        items = std::make_unique<ItemFetchService>(api, *profile.prefs, clock, &notifier);
        items->setTimeouts(2000ms, 2000ms);
        // Both handlers read `catalogue` when a request arrives, not when they are set up. A test
        // can therefore assign a new catalogue at any point and the next download sees it. Left
        // empty, it makes the count 0.
        server.onMethod("GET", kCount, [this](const FakeRequest &) { return FakeResponse::message(catalogue.size()); });
        server.onMethod("GET", kDetails, [this](const FakeRequest &req) {
            // Serves the slice the service asked for: offset 40 with limit 20 on 45 records gives
            // the last five. An offset at or past the end gives an empty page, because the loop
            // never starts.
            const int offset = req.queryValue(QStringLiteral("offset")).toInt();
            const int limit = req.queryValue(QStringLiteral("limit")).toInt();
            QJsonArray page;
            for (int i = offset; i < std::min<int>(catalogue.size(), offset + limit); ++i)
                page.append(catalogue.at(i));
            return FakeResponse::message(page);
        });
        state = std::make_unique<InventoryState>(*items, session, api, clock, &notifier, server.baseUrl());
    }

    // Puts a catalogue into the service's memory, as an earlier download would have.
    void inMemory(const QJsonArray &a)
    {
        // Reading the records back proves that they were stored in full before the test goes on. A
        // failing check here returns from this helper, not from the calling test, though the test
        // is still marked as failed.
        QVERIFY(QCoro::waitFor(items->cacheItems(session, records(a))));
        QCOMPARE(QCoro::waitFor(items->loadCachedItems(session)).size(), a.size());
    }
    // Ends the pause of a page append.
    void nextPage() { clock.advance(InventoryState::kPageDelay); }
    // Lists the codes through the state's own accessors, in display order, so a comparison checks
    // both the content and the order of what is shown.
    QStringList displayed() const
    {
        QStringList out;
        for (int i = 0; i < state->displayedCount(); ++i)
            out << state->displayedItem(i).itemCode;
        return out;
    }
};

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without that ending,
// which then runs once per row. Tests that need a server build their own Env, so no catalogue,
// selection or clock time carries over from one to the next.
class TestInventoryState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsFromMemoryWithoutAsking();
    void downloadsWhenMemoryIsEmpty();
    void loadFailureShowsErrorAndEmptyScreen();
    void pagesOfTwenty_data();
    void pagesOfTwenty();
    void filterChangeDuringPauseDropsTheOldPage();
    void selectionSurvivesFilterAndRefresh();
    void refreshKeepsFilterAndStartsAtFirstPage();
    void stockChangedHereReloadsTheFigures();
    void stockChangedDuringAnotherDownloadReloadsAfterIt();
    void openingAfterAStockChangeDownloads();
    void updatedTextSaysWhenFetched_data();
    void updatedTextSaysWhenFetched();
    void refreshFailureKeepsPreviousContent();
    void closedStateIgnoresLateAnswers();
    void requestCountOfToday();
    void requestCountFailuresGiveZero_data();
    void requestCountFailuresGiveZero();
    void requestCountsDoNotPileUp();
};

// A fresh state already counts as loading. Once loadItems ends, the total is known but the first
// page still waits out the page pause, so isLoadingMore holds until nextPage moves the clock. The
// server's catalogue is left empty, so the three records can have come from memory alone.
void TestInventoryState::loadsFromMemoryWithoutAsking()
{
    Env env;
    env.inMemory(numbered(3));
    QVERIFY(env.state->isLoading());
    QCoro::waitFor(env.state->loadItems());
    QVERIFY(!env.state->isLoading());
    QCOMPARE(env.server.requestsTo(kDetails).size(), 0);
    QCOMPARE(env.state->totalItems(), 3);
    QVERIFY(env.state->isLoadingMore());
    env.nextPage();
    QCOMPARE(env.displayed(), (QStringList{"I000", "I001", "I002"}));
    QCOMPARE(env.state->selectedItem()->itemCode, QStringLiteral("I000"));
    QVERIFY(env.notifier.messages().isEmpty());
}

// With nothing stored, loadItems goes to the server. It holds five records, but the one with stock
// 0 is left out, so the total is 4.
void TestInventoryState::downloadsWhenMemoryIsEmpty()
{
    Env env;
    env.catalogue = numbered(4);
    env.catalogue.append(item(QStringLiteral("GONE"), 0));
    QCoro::waitFor(env.state->loadItems());
    QCOMPARE(env.state->totalItems(), 4);
    QVERIFY(env.server.requestsTo(kDetails).size() > 0);
    QVERIFY(env.notifier.messages().isEmpty()); // quiet download
}

// An empty server is reported as an error for four seconds, and loading still ends, so the screen
// does not wait for ever. The second half stores records whose figures are unreadable and expects
// a different message.
void TestInventoryState::loadFailureShowsErrorAndEmptyScreen()
{
    Env env; // nothing in memory and nothing on the server
    QCoro::waitFor(env.state->loadItems());
    QCOMPARE(env.notifier.messages(), QStringList{"The server holds no items."});
    QCOMPARE(env.notifier.firstShown().options.durationMs, 4000);
    QVERIFY(env.notifier.firstShown().options.isError);
    QVERIFY(!env.state->isLoading());
    QCOMPARE(env.state->totalItems(), 0);
    QVERIFY(!env.state->selectedItem());

    // A catalogue whose numbers cannot be read is not used at all.
    Env bad;
    // The bad figure is text in a number's place. Record A is sound, yet the total must be 0: one
    // unreadable record rejects the whole set, so that no partial list passes for the full one.
    QJsonObject broken = item(QStringLiteral("B"), 3);
    broken.insert(QStringLiteral("valuation_rate"), QStringLiteral("cheap"));
    bad.inMemory(QJsonArray{item(QStringLiteral("A"), 3), broken});
    QCoro::waitFor(bad.state->loadItems());
    QCOMPARE(bad.notifier.messages().size(), 1);
    QCOMPARE(bad.notifier.firstMessage(),
             QStringLiteral("The items' figures could not be read. Try again; if it keeps happening, tell the administrator."));
    QVERIFY(!bad.state->loadError().isEmpty());
    QCOMPARE(bad.state->totalItems(), 0);
}

// 45 records end on a short page, 20 fill one page exactly and must not promise another, and 0
// must queue no page at all.
void TestInventoryState::pagesOfTwenty_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QList<int>>("pages"); // displayed after each append
    QTest::newRow("45") << 45 << QList<int>{20, 40, 45};
    QTest::newRow("exactly 20") << 20 << QList<int>{20};
    QTest::newRow("none") << 0 << QList<int>{};
}

// Drives the state directly through processItems, with no download, and checks that the list
// model's row count follows the displayed count after each page.
void TestInventoryState::pagesOfTwenty()
{
    QFETCH(int, records);
    QFETCH(QList<int>, pages);
    Env env;
    InventoryListModel model(*env.state);
    QJsonArray all = numbered(records);
    // One record beyond the numbered ones, so the search has something to leave out; without it,
    // filteredCount would equal the total whether or not the search worked.
    all.append(item(QStringLiteral("OTHER"), 50, QStringLiteral("Other")));
    // The leading :: is needed because the local number `records` hides the function of that name.
    // processItems gives back something that tests false when the records were accepted.
    QVERIFY(!env.state->processItems(::records(all)));
    // Finishes the page of the unfiltered list first, so the page counted below belongs to the
    // search alone. The search "ITEM" then matches names like "Item I000", so letter case does not
    // matter.
    env.nextPage();
    // Only the numbered records pass the search.
    env.state->setSearchText(QStringLiteral("ITEM"));
    // With no match there is no page to wait for, so the flags must already be down without moving
    // the clock.
    if (pages.isEmpty()) {
        QVERIFY(!env.state->hasMore());
        QVERIFY(!env.state->isLoadingMore());
        QCOMPARE(model.rowCount(), 0);
        return;
    }
    for (int i = 0; i < pages.size(); ++i) {
        // The search itself queues the first page; asking is needed from the second page on.
        if (i > 0)
            env.state->loadMoreItems();
        QVERIFY(env.state->isLoadingMore());
        env.state->loadMoreItems(); // refused while one waits
        env.nextPage();
        QCOMPARE(env.state->displayedCount(), pages.at(i));
        QCOMPARE(model.rowCount(), pages.at(i));
        // For 45 records this reads 1 < 3 and 2 < 3 after the first two pages, then 3 < 3, so
        // hasMore turns false exactly with the last page.
        QCOMPARE(env.state->hasMore(), i + 1 < pages.size());
    }
    QCOMPARE(env.state->filteredCount(), records);
}

// A page append waits on the clock, so the filter can change under it. The append that was already
// waiting must then add nothing, or rows of the old list would land in the new one.
void TestInventoryState::filterChangeDuringPauseDropsTheOldPage()
{
    Env env;
    QJsonArray all = numbered(45);
    // Stock 2 falls under the "critical" filter and the default stock of 20 does not, so three of
    // the 48 records remain.
    for (int i = 0; i < 3; ++i)
        all.append(item(QStringLiteral("LOW%1").arg(i), 2));
    QVERIFY(!env.state->processItems(records(all)));
    env.nextPage();
    env.state->loadMoreItems(); // second page of the whole list, waiting
    QVERIFY(env.state->isLoadingMore());
    env.state->setSelectedFilter(QStringLiteral("critical"));
    QCOMPARE(env.state->displayedCount(), 0); // emptied at once
    // This moves the clock past both pauses, the old page's and the new one's. Had the old append
    // still counted, codes from the numbered records would show up beside the three LOW ones.
    env.nextPage();
    QCOMPARE(env.displayed(), (QStringList{"LOW0", "LOW1", "LOW2"}));
    QVERIFY(!env.state->hasMore());
    // No pause may be left behind by the dropped page either.
    QCOMPARE(env.clock.pendingDelays(), 0);

    // A filter that keeps nothing empties the list at once.
    env.state->setSearchText(QStringLiteral("nothing like it"));
    QCOMPARE(env.state->displayedCount(), 0);
    QCOMPARE(env.state->filteredCount(), 0);
    QVERIFY(!env.state->hasMore());
}

// The selection belongs to the item, not to its row: B stays selected while a filter hides it, and
// a refresh swaps in its new record.
void TestInventoryState::selectionSurvivesFilterAndRefresh()
{
    Env env;
    InventoryListModel model(*env.state);
    env.catalogue = QJsonArray{item(QStringLiteral("A"), 3), item(QStringLiteral("B"), 30)};
    env.inMemory(env.catalogue);
    QCoro::waitFor(env.state->loadItems());
    env.nextPage();
    env.state->selectItem(1);
    QCOMPARE(env.state->selectedItem()->itemCode, QStringLiteral("B"));
    QVERIFY(model.data(model.index(1), InventoryListModel::SelectedRole).toBool());
    QVERIFY(!model.data(model.index(0), InventoryListModel::SelectedRole).toBool());

    env.state->setSelectedFilter(QStringLiteral("low_stock")); // hides B
    env.nextPage();
    QCOMPARE(env.displayed(), QStringList{"A"});
    QCOMPARE(env.state->selectedItem()->itemCode, QStringLiteral("B"));

    // A refresh shows the selected B with its new figures, as the list does.
    env.state->setSelectedFilter(QStringLiteral("all"));
    env.catalogue = QJsonArray{item(QStringLiteral("A"), 3), item(QStringLiteral("B"), 99)};
    // From here the clock ends its delays by itself, so the refresh and the page after it complete
    // without nextPage.
    env.clock.setAutoAdvance(true);
    // The selected code stays B throughout, yet the signal must still come, because its stock goes
    // from 30 to 99 and a view showing it has to redraw.
    QSignalSpy selection(env.state.get(), &InventoryState::selectionChanged);
    QCoro::waitFor(env.state->refreshItems());
    QCOMPARE(env.state->selectedItem()->itemCode, QStringLiteral("B"));
    QCOMPARE(env.state->selectedItem()->stock, 99.0);
    QVERIFY(!selection.isEmpty());
    QVERIFY(model.data(model.index(1), InventoryListModel::SelectedRole).toBool());
    QCOMPARE(env.state->displayedItem(1).stock, 99.0);
}

// A purchase, a transfer or an approval made here: the open overview fetches
// the figures again, the selected record with them, and says when.
void TestInventoryState::stockChangedHereReloadsTheFigures()
{
    Env env;
    env.catalogue = QJsonArray{item(QStringLiteral("A"), 3), item(QStringLiteral("B"), 378)};
    env.inMemory(env.catalogue);
    // Taken before nextPage moves the clock, so the comparison below fails if fetchedAt follows
    // the clock instead of keeping the time of storing.
    const QDateTime stored = env.clock.now();
    QCoro::waitFor(env.state->loadItems());
    env.nextPage();
    env.state->selectItem(1);
    QVERIFY(env.state->fetchedAt());
    QCOMPARE(*env.state->fetchedAt(), stored); // when the catalogue in memory was stored
    QVERIFY(!env.state->isStale());

    env.clock.advance(std::chrono::minutes(25));
    env.clock.setAutoAdvance(true);
    env.catalogue = QJsonArray{item(QStringLiteral("A"), 3), item(QStringLiteral("B"), 390)};
    QSignalSpy changed(env.state.get(), &InventoryState::changed);
    // The test never calls refreshItems: the service's notice alone must make the open state
    // reload.
    env.items->markStockChanged();
    QVERIFY(env.state->isStale()); // at once, before the new figures are in
    // Both flags are needed. The figures are stale from the moment of the notice, so looking at
    // isRefreshing alone could pass before the reload had begun.
    QTRY_VERIFY(!env.state->isRefreshing() && !env.state->isStale());
    // Opening from memory asked for nothing, so this single request is the reload's.
    QCOMPARE(env.server.requestsTo(kDetails).size(), 1);
    QCOMPARE(env.state->selectedItem()->itemCode, QStringLiteral("B"));
    QCOMPARE(env.state->selectedItem()->stock, 390.0);
    // The page append comes after the refresh has ended, hence a wait of its own.
    QTRY_COMPARE(env.state->displayedCount(), 2);
    QCOMPARE(env.state->displayedItem(1).stock, 390.0);
    // 09:30 plus the 25 minutes; a time kept from the stored catalogue would still read 09:30.
    QVERIFY(env.state->fetchedAt()->time() >= QTime(9, 55));
    QVERIFY(env.notifier.messages().isEmpty()); // a quiet reload
}

// A stock change while another screen downloads the catalogue (a form's):
// the open overview waits for that download instead of failing beside it, and
// since that download began before the change, fetches the figures once more.
void TestInventoryState::stockChangedDuringAnotherDownloadReloadsAfterIt()
{
    Env env;
    env.catalogue = QJsonArray{item(QStringLiteral("A"), 3), item(QStringLiteral("B"), 378)};
    env.inMemory(env.catalogue);
    QCoro::waitFor(env.state->loadItems());
    env.clock.setAutoAdvance(true);
    FakeGate held;
    // The answer is put together when the request arrives and then held. The first download
    // therefore carries B with 378 even though the catalogue changes before the gate opens, and a
    // later request gets 390. Any offset other than 0 gives an empty page.
    env.server.onMethod("GET", kDetails, [&env, &held](const FakeRequest &req) {
        const int offset = req.queryValue(QStringLiteral("offset")).toInt();
        return FakeResponse::message(offset == 0 ? env.catalogue : QJsonArray()).heldBy(held);
    });
    QObject form;
    QCoro::Task<FetchResult> other = env.items->fetchAllItems(env.session, &form, true, false);
    // The request must have reached the server before the catalogue changes below; otherwise the
    // first download would already carry the new stock and prove nothing.
    QTRY_VERIFY(env.server.requestsTo(kDetails).size() >= 1);
    env.catalogue = QJsonArray{item(QStringLiteral("A"), 3), item(QStringLiteral("B"), 390)};
    env.items->markStockChanged();
    QVERIFY(env.state->isStale());
    held.open();
    // The other screen's download has to succeed as well: the overview's reload may neither cancel
    // it nor make it fail. The task is moved because it cannot be copied.
    QVERIFY(QCoro::waitFor(std::move(other)).success);
    QTRY_VERIFY(!env.state->isRefreshing() && !env.state->isStale());
    QTRY_COMPARE(env.state->displayedCount(), 2);
    QCOMPARE(env.state->displayedItem(1).stock, 390.0);
    QVERIFY(env.notifier.messages().isEmpty());
}

// The mark of a stock change is kept by the service, so it outlives the overview. One opened later
// must download although memory holds records, and a successful download clears the mark.
void TestInventoryState::openingAfterAStockChangeDownloads()
{
    Env env;
    env.clock.setAutoAdvance(true);
    // Closes the overview that Env made, so nothing is there to reload when the stock change is
    // announced.
    env.state.reset();
    env.inMemory(QJsonArray{item(QStringLiteral("B"), 378)});
    env.catalogue = QJsonArray{item(QStringLiteral("B"), 390)};
    env.items->markStockChanged(); // a purchase made while no overview was open
    InventoryState opened(*env.items, env.session, env.api, env.clock, &env.notifier, env.server.baseUrl());
    QCoro::waitFor(opened.loadItems());
    QCOMPARE(env.server.requestsTo(kDetails).size(), 1);
    QCOMPARE(opened.selectedItem()->stock, 390.0);
    QVERIFY(!opened.isStale());
    QVERIFY(!env.items->isMemoryStale());

    // Offline, the figures in memory are shown, marked out of date.
    env.items->markStockChanged();
    // Now the count request fails, so the 390 expected below can come only from memory, where the
    // download above left it.
    env.server.onMethod("GET", kCount, [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}, 500); });
    InventoryState offline(*env.items, env.session, env.api, env.clock, &env.notifier, env.server.baseUrl());
    QCoro::waitFor(offline.loadItems());
    QCOMPARE(offline.selectedItem()->stock, 390.0);
    QVERIFY(offline.isStale());
}

// The time alone is enough for the current day, another day adds its date, and a stale mark is
// appended to either form. An unknown time gives an empty text rather than a made-up one.
void TestInventoryState::updatedTextSaysWhenFetched_data()
{
    QTest::addColumn<QDateTime>("fetchedAt");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QString>("text");
    QTest::newRow("today") << QDateTime(QDate(2026, 3, 9), QTime(9, 5)) << false << "Updated: 09:05";
    QTest::newRow("another day") << QDateTime(QDate(2026, 3, 8), QTime(17, 40)) << false << "Updated: 08 Mar 2026, 17:40";
    QTest::newRow("out of date") << QDateTime(QDate(2026, 3, 9), QTime(9, 5)) << true
                                 << QString::fromUtf8("Updated: 09:05 \u00b7 out of date");
    QTest::newRow("unknown") << QDateTime() << false << "";
}

void TestInventoryState::updatedTextSaysWhenFetched()
{
    QFETCH(QDateTime, fetchedAt);
    QFETCH(bool, stale);
    QFETCH(QString, text);
    // An invalid date in the row stands for "never fetched" and becomes an empty optional. The
    // present is fixed at noon on 9 March, so the rows do not depend on the day the test runs.
    const std::optional<QDateTime> at = fetchedAt.isValid() ? std::optional<QDateTime>(fetchedAt) : std::nullopt;
    QCOMPARE(InventoryState::updatedText(at, stale, QDateTime(QDate(2026, 3, 9), QTime(12, 0))), text);
}

// After a refresh the filter and the search still apply together, to the new records, and paging
// starts over.
void TestInventoryState::refreshKeepsFilterAndStartsAtFirstPage()
{
    Env env;
    env.clock.setAutoAdvance(true);
    env.inMemory(numbered(30, 4));
    QCoro::waitFor(env.state->loadItems());
    env.state->loadMoreItems();
    QCOMPARE(env.state->displayedCount(), 30);
    env.state->setSelectedFilter(QStringLiteral("low_stock"));
    env.state->setSearchText(QStringLiteral("i00"));

    QJsonArray fresh = numbered(30, 4);
    // I00X matches the search "i00", but its stock of 50 is not low. It raises the total to 31
    // while the list stays at the ten records I000 to I009, which shows that both conditions are
    // applied.
    fresh.append(item(QStringLiteral("I00X"), 50));
    env.catalogue = fresh;
    // Clears earlier notices so that the checks below see those of the refresh.
    env.notifier.clear();
    QCoro::waitFor(env.state->refreshItems());
    QCOMPARE(env.displayed(), (QStringList{"I000", "I001", "I002", "I003", "I004", "I005", "I006", "I007", "I008", "I009"}));
    QCOMPARE(env.state->currentPage(), 1);
    QCOMPARE(env.state->totalItems(), 31);
    QVERIFY(!env.state->isRefreshing());
    QVERIFY(env.notifier.messages().contains(QStringLiteral("Inventory refreshed successfully")));
    QCOMPARE(env.notifier.lastShown().options.durationMs, 2000);
    QVERIFY(!env.notifier.lastShown().options.isError);
}

// Both requests fail with status 500. The five records already shown must stay, and refreshing
// must end, so that the user can go on working and try again.
void TestInventoryState::refreshFailureKeepsPreviousContent()
{
    Env env;
    env.clock.setAutoAdvance(true);
    env.inMemory(numbered(5));
    QCoro::waitFor(env.state->loadItems());
    env.server.onMethod("GET", kCount, [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("x"), 500); });
    env.server.onMethod("GET", kDetails, [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("x"), 500); });
    env.notifier.clear();
    QCoro::waitFor(env.state->refreshItems());
    // One notice of the failure, the download's own; the figures held are
    // the last load's, and say so.
    qsizetype errors = 0;
    // Adds 1 for each notice marked as an error; a second notice from the state on top of the
    // download's would make the sum 2.
    for (const RecordingNotifier::Shown &shown : env.notifier.shown())
        errors += shown.options.isError;
    QCOMPARE(errors, qsizetype(1));
    QCOMPARE(env.state->refreshError(),
             QStringLiteral("The items could not be read from the server. Check the connection, then try again."));
    QCOMPARE(env.state->totalItems(), 5);
    QCOMPARE(env.state->displayedCount(), 5);
    QVERIFY(!env.state->isRefreshing());
}

void TestInventoryState::closedStateIgnoresLateAnswers()
{
    Env env;
    env.catalogue = numbered(3);
    // The delay keeps the answer on its way while the state is destroyed below.
    env.server.onMethod("GET", kCount,
                        [&env](const FakeRequest &) { return FakeResponse::message(env.catalogue.size()).after(150); });
    // The task is held by the test, not by the state, so it can still be waited for once the state
    // is gone. It has to finish without touching the destroyed object and without showing a
    // notice.
    QCoro::Task<> load = env.state->loadItems();
    env.state.reset();
    QCoro::waitFor(load);
    QVERIFY(env.notifier.messages().isEmpty());

    // A page append waiting when the state goes does nothing afterwards.
    Env second;
    QVERIFY(!second.state->processItems(records(numbered(3))));
    second.state.reset();
    second.nextPage();
    QCOMPARE(second.clock.pendingDelays(), 0);
}

// The state turns the server's rows into a count of today's pending requests. Letter case in the
// status is ignored and a time after the date is allowed.
void TestInventoryState::requestCountOfToday()
{
    Env env;
    const QDate today = env.clock.today();
    QJsonArray rows;
    // An undefined value leaves the key out of the row altogether, which is not the same as
    // sending it empty or null.
    const auto add = [&rows](const QJsonValue &status, const QJsonValue &date) {
        QJsonObject o;
        if (!status.isUndefined())
            o.insert(QStringLiteral("status"), status);
        if (!date.isUndefined())
            o.insert(QStringLiteral("transaction_date"), date);
        rows.append(o);
    };
    const QString day = today.toString(Qt::ISODate);
    // The first two rows count. The others each miss one condition: yesterday's date, another
    // status, no status, no date. That makes 2.
    add(QStringLiteral("Pending"), day);
    add(QStringLiteral("PENDING"), day + QStringLiteral(" 08:15:00"));
    add(QStringLiteral("pending"), today.addDays(-1).toString(Qt::ISODate));
    add(QStringLiteral("Draft"), day);
    add(QJsonValue::Undefined, day);
    add(QStringLiteral("Pending"), QJsonValue::Undefined);
    SampleMaterialRequests::of(*env.backend).replaceWith(rows);

    QSignalSpy counted(env.state.get(), &InventoryState::requestCountChanged);
    // Before the first answer there is no count at all, which a view can tell apart from a count
    // of 0.
    QVERIFY(!env.state->requestCount());
    env.state->countPendingRequests();
    QVERIFY(counted.wait(3000));
    QCOMPARE(env.state->requestCount(), std::optional<int>(2));

    const QList<FakeRequest> sent = env.server.requestsTo(kRequests);
    QCOMPARE(sent.size(), 1);
    // The request names neither a date nor a status, so choosing today's pending rows is done on
    // this side.
    QVERIFY(sent.first().query.isEmpty());
    QCOMPARE(sent.first().header("Authorization"), QByteArray("token sample-api-key:sample-api-secret"));
    QCOMPARE(sent.first().header("Cookie"), QByteArray("sid=sample-session-id"));
    QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
}

// Every row is an answer that cannot be counted: the wrong shape at some level, not JSON, a
// refusal, or none. Status 0 is no HTTP status; it tells the test to leave the request unanswered.
void TestInventoryState::requestCountFailuresGiveZero_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("message is a list") << 200 << QByteArray(R"({"message":[{"status":"Pending"}]})");
    QTest::newRow("data is not a list") << 200 << QByteArray(R"({"message":{"data":"x"}})");
    QTest::newRow("row is not an object") << 200 << QByteArray(R"({"message":{"data":[1]}})");
    QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    QTest::newRow("status 403") << 403 << QByteArray(R"({"message":{"data":[]}})");
    QTest::newRow("no message") << 200 << QByteArray(R"({})");
    QTest::newRow("silent server") << 0 << QByteArray();
}

void TestInventoryState::requestCountFailuresGiveZero()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Env env;
    // The handler refers to `status` and `body`, which are declared before `env` and so outlive
    // its server.
    env.server.onMethod("GET", kRequests, [&](const FakeRequest &) {
        return status == 0 ? FakeResponse::silence() : FakeResponse::raw(body, "application/json", status);
    });
    ApiCredentials creds = env.session.creds;
    // The 300 ms limit is what ends the row with the silent server. The caller gets 0 in each
    // case, not an error to handle.
    QCOMPARE(QCoro::waitFor(InventoryRequestCount::getMaterialRequestCountForDate(
                 env.api, env.server.baseUrl(), creds, env.clock.today(), std::chrono::milliseconds(300))),
             0);
}

// Calls made while a count is under way are merged into one further request, so ten calls cost two
// requests and the last call's wish for a fresh figure is still met.
void TestInventoryState::requestCountsDoNotPileUp()
{
    Env env;
    int answered = 0;
    env.server.onMethod("GET", kRequests, [&](const FakeRequest &) {
        // The nth answer holds n pending rows, so the count itself tells which answer was used
        // last: 1 after the first, 2 after the second.
        ++answered;
        QJsonObject row{{QStringLiteral("status"), QStringLiteral("Pending")},
                        {QStringLiteral("transaction_date"), env.clock.today().toString(Qt::ISODate)}};
        QJsonArray data;
        for (int i = 0; i < answered; ++i)
            data.append(row);
        // The 50 ms delay keeps the first request open while the rest of the burst arrives.
        return FakeResponse::message(QJsonObject{{QStringLiteral("data"), data}}).after(50);
    });
    QSignalSpy counted(env.state.get(), &InventoryState::requestCountChanged);
    for (int i = 0; i < 10; ++i)
        env.state->countPendingRequests(); // a burst of redraws
    QTRY_COMPARE_WITH_TIMEOUT(counted.size(), 2, 3000);
    // Waits well beyond the 50 ms an answer takes, so that a third request, if one were made,
    // would show up in the checks below.
    QTest::qWait(150);
    QCOMPARE(answered, 2);
    QCOMPARE(env.state->requestCount(), std::optional<int>(2)); // the latest answer
}

// Runs the tests on a core application without a display. The event loop it provides is what the
// network replies and signals above rely on.
QTEST_GUILESS_MAIN(TestInventoryState)
#include "tst_InventoryState.moc"
