/*
 * Drives the stock ledger's state object through its public calls, against a local fake server,
 * and checks the requests it sends, the rows it holds and the messages it shows. A test builds an
 * Env, prepares the sample data or a handler, then opens a ledger; a reply fills the full list of
 * entries, and pages of 25 move from there to the displayed list and the table model. Two kinds of
 * time are in play: the state's own delays run on the Env's clock, which a test can hold still,
 * while delayed server replies are waited for in real time. Data and handlers must be in place
 * before the fetch that is to see them.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "RecordingNotifier.h"
#include "SampleStockLedger.h"
#include "TestProfile.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/inventory/StockLedgerState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

// The Env's clock starts on this day and the sample rows are dated from it, so the dates expected
// below, such as 2025-12-16 for 30 days earlier, must change along with it.
const QDate kToday(2026, 1, 15);
// These two names are the keys for finding recorded requests and for replacing the server's answer
// to one call while the other keeps its normal one.
const QString kLedger = QStringLiteral("stock.stock_ledger_movements.get_stock_ledger_movements");
const QString kWarehouses = QStringLiteral("stock_transfers.warehouses.get_warehouses");

// Members are built in the order they are declared, and the catalogue takes references to the
// profile's store and the notifier, so it must stay after both. A ledger refers to this Env's
// members as well; the tests declare it after the Env so that it is destroyed first.
struct Env : ApiTestEnv
{
    TestProfile profile;
    RecordingNotifier notifier;
    ItemCatalogueCache catalogue{*profile.prefs, clock, &notifier};

    Env()
        : ApiTestEnv(QDateTime(kToday, QTime(10, 0)), sampleWith(QStringLiteral("stock_ledger_date"), kToday))
    {
        // No test server listens here, so a state that took its address from the session instead
        // of from make() would get no answer and fail the tests.
        session.base = QStringLiteral("http://127.0.0.1:1"); // the opener's address wins
        // Delays on this clock then end without a test moving it, yet they are still added up in
        // totalDelayed(), which the paging test reads.
        clock.setAutoAdvance(true);
    }

    // The returned reference is the server's live data: replacing its movements changes what the
    // next fetch gets, not the rows a ledger already holds.
    SampleStockLedger &ledger() { return SampleStockLedger::of(*backend); }

    // Only builds the state and sends nothing, for tests that must act between open() and the
    // first result.
    std::unique_ptr<StockLedgerState> make(StockLedgerOptions options = {})
    {
        StockLedgerState::Services services{api, session, *profile.prefs, clock, notifier, catalogue};
        return std::make_unique<StockLedgerState>(services, server.baseUrl(), options);
    }

    // Opens a ledger and waits until its first load and its warehouse list are in.
    std::unique_ptr<StockLedgerState> opened(StockLedgerOptions options = {})
    {
        auto state = make(options);
        // The wait below tests its condition at once, so it depends on open() having raised its
        // loading flags by the time it returns.
        state->open();
        // After five seconds without a result this only warns and still returns the ledger, so it
        // is the caller's own checks that fail. The catalogue items are not among the conditions,
        // which is why tests that need them wait again with QTRY.
        if (!QTest::qWaitFor([&] { return !state->isLoading() && !state->isLoadingWarehouses() && !state->isLoadingMore(); }, 5000))
            qWarning("ledger did not load");
        return state;
    }

    FakeRequest lastLedgerRequest() const { return server.lastRequestTo(kLedger); }
    // Counts the requests since the server started. Tests that must prove "no fetch" therefore
    // take the number before the action and compare it afterwards.
    int ledgerRequests() const { return server.requestsTo(kLedger).size(); }

    // Writes a plain JSON list straight into the preference store, not through the catalogue's own
    // store(). It has to run before the ledger is opened, since that is when the cached items are
    // read. With the default prefix, item 4 is "SKU-4", named "Sugar 4kg".
    void cacheItems(const QString &user, int n, const QString &namePrefix = QStringLiteral("Sugar"))
    {
        QJsonArray items;
        for (int i = 1; i <= n; ++i)
            items.append(QJsonObject{{QStringLiteral("item_code"), QStringLiteral("SKU-%1").arg(i)},
                                     {QStringLiteral("item_name"), namePrefix + QStringLiteral(" %1kg").arg(i)}});
        profile.prefs->setString(ItemCatalogueCache::itemsKey(user), QString::fromUtf8(QJsonDocument(items).toJson()));
    }
};

} // namespace

class TestStockLedgerState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openingFromMenuAndForAnItem();
    void requestCarriesFiltersInOrderWithTokenCredentials();
    void pagingOfSixtyRows();
    void pagingEdges_data();
    void pagingEdges();
    void thousandRowsWithLargerCount();
    void emptyResultShowsNothing();
    void filterControlsApplyOnlyThroughApply();
    void pasteIsUntrimmedUntilApply();
    void clearingSearchDoesNotFetch();
    void suggestionFetchesForItsCode();
    void resetClearsFiltersAndRange();
    void voucherTypesFollowTheResult();
    void failuresKeepRowsAndNotify_data();
    void failuresKeepRowsAndNotify();
    void warehouseFailuresOnlyLogged_data();
    void warehouseFailuresOnlyLogged();
    void suggestionsFromTheCatalogueCache();
    void badCatalogueCacheOffersNothing();
    void changedCatalogueNeverReachesTheSuggestions_data();
    void changedCatalogueNeverReachesTheSuggestions();
    void olderReplyArrivingLateIsDropped();
    void newResultWhilePageIsPending();
    void closedLedgerIgnoresLateReplies();
};

void TestStockLedgerState::openingFromMenuAndForAnItem()
{
    Env env;
    const QDateTime openedAt = env.clock.now();
    auto fromMenu = env.opened();
    // 2592000 seconds are 30 days of 86400, so a ledger opened on 15 January starts on 16 December
    // at the same time of day.
    QCOMPARE(fromMenu->fromDate(), openedAt.addSecs(-2592000));
    QCOMPARE(fromMenu->toDate(), openedAt);
    FakeRequest req = env.lastLedgerRequest();
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2025-12-16"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
    // An unset filter is left out of the request altogether, not sent as an empty value that the
    // server might try to match.
    QVERIFY(!req.hasQuery(QStringLiteral("item_code")));
    QCOMPARE(fromMenu->warehouses(), QStringList({QStringLiteral("Kampala Road - NS"), QStringLiteral("Main Store - NS"),
                                                  QStringLiteral("Shop Floor - NS"), QStringLiteral("Stores - NS")}));
    QCOMPARE(env.notifier.lastMessage(), QStringLiteral("Loaded %1 entries").arg(fromMenu->allEntries().size()));
    QCOMPARE(env.notifier.lastShown().options.isError, false);

    // The code is taken from the sample's first movement, so the filtered result cannot be empty
    // and the loop below really compares something.
    const QString code = env.ledger().movements.at(0).toObject().value(QStringLiteral("item_code")).toString();
    StockLedgerOptions forItem;
    forItem.initialItemCode = code;
    auto ledger = env.opened(forItem);
    QCOMPARE(env.lastLedgerRequest().queryValue(QStringLiteral("item_code")), code);
    QCOMPARE(ledger->itemSearchText(), code);
    QVERIFY(!ledger->allEntries().isEmpty());
    for (const StockLedgerEntry &e : ledger->allEntries())
        QCOMPARE(e.itemCode, code);
}

void TestStockLedgerState::requestCarriesFiltersInOrderWithTokenCredentials()
{
    Env env;
    StockLedgerOptions options;
    options.fromDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    options.toDate = QDateTime(QDate(2026, 1, 10), QTime(23, 59, 59));
    auto ledger = env.opened(options);
    // The paste that follows replaces this text, so it must not turn up in the request.
    ledger->setItemSearchText(QStringLiteral("ignored"));
    // The "&" would end the parameter early if the query were not percent-encoded; the server has
    // to read back the whole "SKU & 1".
    ledger->pasteItemCode(QStringLiteral("SKU & 1"));
    ledger->setSelectedWarehouse(QStringLiteral("Stores - NS"));
    ledger->setSelectedVoucherType(QStringLiteral("Sales Invoice"));
    ledger->setVoucherNoText(QStringLiteral(" ACC-SINV-1 "));
    // Runs the event loop until the task has finished, so that the request is recorded and the
    // reply handled before the checks.
    QCoro::waitFor(ledger->applyFilters());

    const FakeRequest req = env.lastLedgerRequest();
    QStringList keys;
    for (const auto &kv : req.query)
        keys << kv.first;
    // Compared as a list, so the order counts: five parameters that are sent each time, followed
    // by the four optional filters.
    QCOMPARE(keys, QStringList({"from_date", "to_date", "limit_start", "limit_page_length", "order_by", "item_code",
                                "warehouse", "voucher_type", "voucher_no"}));
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-01"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-10"));
    QCOMPARE(req.queryValue(QStringLiteral("limit_start")), QStringLiteral("0"));
    // The server is asked for up to 1000 rows at once. The pages of 25 seen by the user are cut
    // from these rows, which is a separate limit.
    QCOMPARE(req.queryValue(QStringLiteral("limit_page_length")), QStringLiteral("1000"));
    QCOMPARE(req.queryValue(QStringLiteral("order_by")), QStringLiteral("posting_date desc, posting_time desc"));
    QCOMPARE(req.queryValue(QStringLiteral("item_code")), QStringLiteral("SKU & 1"));
    QCOMPARE(req.queryValue(QStringLiteral("voucher_no")), QStringLiteral("ACC-SINV-1"));
    QCOMPARE(req.header("authorization"), QByteArray("token sample-api-key:sample-api-secret"));
    // Both the token and the session cookie go along with the same request; dropping either one
    // fails the test.
    QCOMPARE(req.header("cookie"), QByteArray("sid=sample-session-id"));
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
    const FakeRequest wh = env.server.lastRequestTo(kWarehouses);
    // The warehouse list is asked for without any filter, while its credentials are those of the
    // ledger request.
    QVERIFY(wh.query.isEmpty());
    QCOMPARE(wh.header("authorization"), QByteArray("token sample-api-key:sample-api-secret"));
}

void TestStockLedgerState::pagingOfSixtyRows()
{
    Env env;
    env.ledger().replaceMovements(SampleStockLedger::series(60, kToday));
    auto ledger = env.opened();
    QCOMPARE(ledger->displayedEntries().size(), 25);
    // 60 rows less the first page of 25 leave 35; the next two steps show 50 and then 60.
    QCOMPARE(ledger->remainingCount(), 35);
    QVERIFY(ledger->hasMore());
    QCOMPARE(ledger->model()->rowCount(), 26); // the load-more row
    const int requests = env.ledgerRequests();
    QCoro::waitFor(ledger->loadMoreItems());
    QCOMPARE(ledger->displayedEntries().size(), 50);
    QCoro::waitFor(ledger->loadMoreItems());
    QCOMPARE(ledger->displayedEntries().size(), 60);
    QVERIFY(!ledger->hasMore());
    QCOMPARE(ledger->model()->rowCount(), 60);
    QCOMPARE(ledger->displayedEntries(), ledger->allEntries());
    QCOMPARE(env.ledgerRequests(), requests); // paging is local
    // Three pages at 100 ms each: the first one, shown by opening, and the two loaded here.
    QCOMPARE(env.clock.totalDelayed(), 300ms);
    // Totals follow the rows on screen: 30 rows in of 10, 30 rows out of 4.
    const StockLedgerSummary s = ledger->calculateSummary();
    QCOMPARE(s.totalIn, 300.0);
    QCOMPARE(s.totalOut, 120.0);
    QCOMPARE(s.entryCount, 60);
}

void TestStockLedgerState::pagingEdges_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<bool>("hasMoreAfterFirst");
    // Exactly one full page must not offer a further one, whereas a single extra row must. A
    // comparison that was off by one would fail one of these two rows.
    QTest::newRow("25 rows: one page") << 25 << 25 << false;
    QTest::newRow("26 rows: one more") << 26 << 25 << true;
}

void TestStockLedgerState::pagingEdges()
{
    QFETCH(int, rows);
    QFETCH(int, firstPage);
    QFETCH(bool, hasMoreAfterFirst);
    Env env;
    env.ledger().replaceMovements(SampleStockLedger::series(rows, kToday));
    auto ledger = env.opened();
    QCOMPARE(ledger->displayedEntries().size(), firstPage);
    QCOMPARE(ledger->hasMore(), hasMoreAfterFirst);
    if (hasMoreAfterFirst) {
        QCoro::waitFor(ledger->loadMoreItems());
        QCOMPARE(ledger->displayedEntries().size(), rows);
        QVERIFY(!ledger->hasMore());
    }
    QCoro::waitFor(ledger->loadMoreItems()); // nothing left: a no-op
    QCOMPARE(ledger->displayedEntries().size(), rows);
}

void TestStockLedgerState::thousandRowsWithLargerCount()
{
    Env env;
    // Takes the place of the sample data for this call, because the count has to be larger than
    // the number of rows sent, here 3450 against 1000.
    env.server.onMethod("GET", kLedger, [](const FakeRequest &) {
        QJsonObject message;
        message.insert(QStringLiteral("data"), SampleStockLedger::series(1000, kToday));
        message.insert(QStringLiteral("count"), 3450);
        return FakeResponse::message(message);
    });
    auto ledger = env.opened();
    QCOMPARE(ledger->totalCount(), qint64(3450));
    QCOMPARE(ledger->displayedEntries().size(), 25);
    // The first page plus 39 more gives 40 x 25 = 1000 rows.
    for (int i = 0; i < 39; ++i)
        QCoro::waitFor(ledger->loadMoreItems());
    QCOMPARE(ledger->displayedEntries().size(), 1000);
    // Whether more can be loaded depends on the rows received, not on the count: 2450 entries
    // exist only on the server, and paging to the end does not ask for them. The total still says
    // 3450.
    QVERIFY(!ledger->hasMore());
    QCOMPARE(ledger->totalCount(), qint64(3450));
    QCOMPARE(env.ledgerRequests(), 1);
}

void TestStockLedgerState::emptyResultShowsNothing()
{
    Env env;
    env.ledger().replaceMovements(SampleStockLedger::series(30, kToday));
    auto ledger = env.opened();
    QCOMPARE(ledger->displayedEntries().size(), 25);
    env.ledger().replaceMovements({});
    // An empty answer is a valid result and replaces the old rows, unlike a failed one, which
    // keeps them. The load-more row has to go as well, hence a model with 0 rows.
    QCoro::waitFor(ledger->fetchStockLedgerData());
    QVERIFY(ledger->displayedEntries().isEmpty());
    QVERIFY(!ledger->hasMore());
    QCOMPARE(ledger->model()->rowCount(), 0);
    QCOMPARE(ledger->calculateSummary().entryCount, 0);
    QCOMPARE(ledger->calculateSummary().totalValue, 0.0);
    QVERIFY(ledger->voucherTypes().isEmpty());
    QCOMPARE(ledger->totalCount(), qint64(0));
}

void TestStockLedgerState::filterControlsApplyOnlyThroughApply()
{
    Env env;
    StockLedgerOptions options;
    options.initialItemCode = QStringLiteral("SKU-1");
    auto ledger = env.opened(options);

    // Typing without choosing a suggestion keeps the previous item filter.
    ledger->setItemSearchText(QStringLiteral("SKU-2"));
    // These setters only change what the controls show. Until applyFilters() copies the choices,
    // requests keep using the filters applied before.
    ledger->setSelectedWarehouse(QStringLiteral("Stores - NS"));
    ledger->setSelectedVoucherType(QStringLiteral("Stock Entry"));
    ledger->setVoucherNoText(QStringLiteral("STE"));
    // A new date range and a refresh send only the applied filters.
    QCoro::waitFor(ledger->setDateRange(QDateTime(QDate(2026, 1, 2), QTime(0, 0)), QDateTime(QDate(2026, 1, 9), QTime(23, 59))));
    FakeRequest req = env.lastLedgerRequest();
    QCOMPARE(req.queryValue(QStringLiteral("item_code")), QStringLiteral("SKU-1"));
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-02"));
    // Sends the request's own view of the filters: the three choices are set in the controls by
    // now, yet none of them may appear.
    for (const char *key : {"warehouse", "voucher_type", "voucher_no"})
        QVERIFY2(!req.hasQuery(QString::fromLatin1(key)), key);
    QCoro::waitFor(ledger->fetchStockLedgerData());
    QVERIFY(!env.lastLedgerRequest().hasQuery(QStringLiteral("warehouse")));

    QCoro::waitFor(ledger->applyFilters());
    req = env.lastLedgerRequest();
    // Even applying does not turn the typed "SKU-2" into a filter; the code changes only through a
    // paste, a chosen suggestion, clearing or a reset.
    QCOMPARE(req.queryValue(QStringLiteral("item_code")), QStringLiteral("SKU-1"));
    QCOMPARE(req.queryValue(QStringLiteral("warehouse")), QStringLiteral("Stores - NS"));
    QCOMPARE(req.queryValue(QStringLiteral("voucher_type")), QStringLiteral("Stock Entry"));
    QCOMPARE(req.queryValue(QStringLiteral("voucher_no")), QStringLiteral("STE"));

    // "All" choices turn the filters off at the next Apply.
    ledger->setSelectedWarehouse(std::nullopt);
    ledger->setSelectedVoucherType(std::nullopt);
    QCoro::waitFor(ledger->applyFilters());
    QVERIFY(!env.lastLedgerRequest().hasQuery(QStringLiteral("warehouse")));
    QVERIFY(!env.lastLedgerRequest().hasQuery(QStringLiteral("voucher_type")));
}

void TestStockLedgerState::pasteIsUntrimmedUntilApply()
{
    Env env;
    auto ledger = env.opened();
    const int before = env.ledgerRequests();
    ledger->pasteItemCode(QStringLiteral("  SKU-7 "));
    QCOMPARE(env.ledgerRequests(), before); // Paste alone does not fetch
    QCOMPARE(ledger->itemSearchText(), QStringLiteral("  SKU-7 "));
    // A paste sets the item filter directly, so a plain refresh already sends it, spaces included.
    // Applying is the step that trims it, which gives "SKU-7".
    QCoro::waitFor(ledger->fetchStockLedgerData());
    QCOMPARE(env.lastLedgerRequest().queryValue(QStringLiteral("item_code")), QStringLiteral("  SKU-7 "));
    QCoro::waitFor(ledger->applyFilters());
    QCOMPARE(env.lastLedgerRequest().queryValue(QStringLiteral("item_code")), QStringLiteral("SKU-7"));
}

void TestStockLedgerState::clearingSearchDoesNotFetch()
{
    Env env;
    env.cacheItems(env.session.user, 3);
    StockLedgerOptions options;
    options.initialItemCode = QStringLiteral("SKU-1");
    auto ledger = env.opened(options);
    // The cached items are loaded apart from the rows and warehouses, so they may still be on
    // their way when opened() returns.
    QTRY_COMPARE(ledger->allItems().size(), 3);
    ledger->setItemSearchText(QStringLiteral("sugar"));
    QVERIFY(ledger->showSuggestions());
    const int before = env.ledgerRequests();
    // Clearing drops the text and the item filter together and puts all 3 items back in the list.
    // The rows on screen stay as they are until the next fetch, which then carries no item code.
    ledger->clearItemSearch();
    QCOMPARE(env.ledgerRequests(), before);
    QVERIFY(!ledger->showSuggestions());
    QCOMPARE(ledger->filteredItems().size(), 3);
    QCOMPARE(ledger->itemSearchText(), QString());
    QCoro::waitFor(ledger->fetchStockLedgerData());
    QVERIFY(!env.lastLedgerRequest().hasQuery(QStringLiteral("item_code")));
}

void TestStockLedgerState::suggestionFetchesForItsCode()
{
    Env env;
    auto ledger = env.opened();
    ledger->setSelectedWarehouse(QStringLiteral("Main Store - NS"));
    // Built by hand, as a suggestion is used as it is given and need not be found in the
    // catalogue, which is not filled here.
    LedgerItem item;
    item.itemCode = QStringLiteral("SKU-9");
    item.itemName = QStringLiteral("Sugar 9kg");
    QCoro::waitFor(ledger->chooseSuggestion(item));
    const FakeRequest req = env.lastLedgerRequest();
    QCOMPARE(req.queryValue(QStringLiteral("item_code")), QStringLiteral("SKU-9"));
    // Choosing a suggestion also applies the warehouse picked earlier, although applyFilters() was
    // not called.
    QCOMPARE(req.queryValue(QStringLiteral("warehouse")), QStringLiteral("Main Store - NS"));
    // The search box shows the name to the user, while the code used for the filter is held as a
    // separate text.
    QCOMPARE(ledger->itemSearchText(), QStringLiteral("Sugar 9kg"));
    QCOMPARE(ledger->itemCodeControllerText(), QStringLiteral("SKU-9"));
    QVERIFY(!ledger->showSuggestions());
    QVERIFY(ledger->filteredItems().isEmpty());
}

void TestStockLedgerState::resetClearsFiltersAndRange()
{
    Env env;
    StockLedgerOptions options;
    options.initialItemCode = QStringLiteral("SKU-1");
    options.fromDate = QDateTime(QDate(2025, 6, 1), QTime(0, 0));
    auto ledger = env.opened(options);
    ledger->setSelectedWarehouse(QStringLiteral("Stores - NS"));
    ledger->setVoucherNoText(QStringLiteral("X"));
    QCoro::waitFor(ledger->applyFilters());
    // Moves a day ahead so that the range computed at reset can be told from the one computed at
    // opening: 16 January less 30 days is 17 December.
    env.clock.setNow(env.clock.now().addDays(1));
    QCoro::waitFor(ledger->resetFilters());
    const FakeRequest req = env.lastLedgerRequest();
    // Five parameters are the fixed ones: two dates, start, length and order. A filter that
    // survived the reset would make it six.
    QCOMPARE(req.query.size(), 5);
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2025-12-17"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-16"));
    QCOMPARE(ledger->itemSearchText(), QString());
    QCOMPARE(ledger->voucherNoText(), QString());
    QVERIFY(!ledger->selectedWarehouse());
}

void TestStockLedgerState::voucherTypesFollowTheResult()
{
    Env env;
    auto ledger = env.opened();
    QCOMPARE(ledger->voucherTypes(), QStringList({QStringLiteral("Delivery Note"), QStringLiteral("Purchase Receipt"),
                                                 QStringLiteral("Sales Invoice"), QStringLiteral("Stock Entry"),
                                                 QStringLiteral("Stock Reconciliation")}));
    ledger->setSelectedVoucherType(QStringLiteral("Stock Entry"));
    QCoro::waitFor(ledger->applyFilters());
    // The offered types come from the rows just loaded, so filtering by one type leaves only that
    // one on offer.
    QCOMPARE(ledger->voucherTypes(), QStringList({QStringLiteral("Stock Entry")}));
    ledger->setVoucherNoText(QStringLiteral("no such voucher"));
    QCoro::waitFor(ledger->applyFilters());
    QVERIFY(ledger->voucherTypes().isEmpty());
    // The choice outlives the list: it remains set although no row, and so no offered type,
    // matches it. Otherwise an empty result would change the filter behind the user's back.
    QCOMPARE(ledger->selectedVoucherType(), std::optional<QString>(QStringLiteral("Stock Entry")));
}

void TestStockLedgerState::failuresKeepRowsAndNotify_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("status 500") << 500 << QByteArray(R"({"exc": "boom"})")
                                << QStringLiteral("Could not load the stock ledger. The server answered with an error (HTTP 500).");
    // The status is 200 and the handler labels the body as JSON, so it is the body itself that
    // must give it away.
    QTest::newRow("not json") << 200 << QByteArray("<html>")
                              << QStringLiteral("Could not load the stock ledger. The network answered with a page of its own");
    // The reply is well-formed JSON, but one quantity is a text, and that makes the parser refuse
    // it as a whole.
    QTest::newRow("numeric text") << 200 << QByteArray(R"({"message": {"data": [{"actual_qty": "3"}], "count": 1}})")
                                  << QStringLiteral("Could not load the stock ledger. The server's answer could not be read.");
    QTest::newRow("message a list") << 200 << QByteArray(R"({"message": []})")
                                    << QStringLiteral("Could not load the stock ledger. The server's answer could not be read.");
}

void TestStockLedgerState::failuresKeepRowsAndNotify()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    Env env;
    env.ledger().replaceMovements(SampleStockLedger::series(30, kToday));
    // The first load has to succeed, since the point is what remains of its 30 rows after the next
    // one fails. The failing handler is therefore installed only afterwards.
    auto ledger = env.opened();
    const auto rowsBefore = ledger->displayedEntries();
    const QStringList typesBefore = ledger->voucherTypes();
    env.server.onMethod("GET", kLedger, [status, body](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    LogCapture log;
    // Drops the "Loaded 30 entries" message of the first load, so that the single message counted
    // below is that of the failure.
    env.notifier.clear();
    QCoro::waitFor(ledger->fetchStockLedgerData());
    QCOMPARE(env.notifier.shown().size(), 1);
    // Only the beginning is compared, because the message may go on with further detail after it.
    QVERIFY2(env.notifier.messages().at(0).startsWith(shown), qPrintable(env.notifier.messages().at(0)));
    QVERIFY(env.notifier.shown().at(0).options.isError);
    QCOMPARE(env.notifier.shown().at(0).options.durationMs, 4000);
    QVERIFY(log.contains(QStringLiteral("Error fetching stock ledger: ")));
    QCOMPARE(ledger->displayedEntries(), rowsBefore);
    QCOMPARE(ledger->voucherTypes(), typesBefore);
    QCOMPARE(ledger->totalCount(), qint64(30));
    QVERIFY(!ledger->isLoading());
    // Kept for the filters they were read for: from the last load.
    QVERIFY(ledger->holdsRows());
    // Rows and error exist side by side: a view can go on showing the old rows and still say that
    // the last read failed.
    QVERIFY(!ledger->readError().isEmpty());
}

void TestStockLedgerState::warehouseFailuresOnlyLogged_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logged");
    // The two rows take different ways out: a refused status is logged with its number, while a
    // reply that cannot be read is logged with the parser's error.
    QTest::newRow("status 403") << 403 << QByteArray("{}") << QStringLiteral("Failed to load warehouses: 403");
    QTest::newRow("group flag text") << 200 << QByteArray(R"({"message": {"data": [{"name": "A", "is_group": "0"}]}})")
                                     << QStringLiteral("Error fetching warehouses: ");
}

void TestStockLedgerState::warehouseFailuresOnlyLogged()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, logged);
    Env env;
    env.server.onMethod("GET", kWarehouses, [status, body](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    // Must exist before the ledger is opened, as the warehouses are requested during opening and
    // the line would otherwise be missed.
    LogCapture log;
    auto ledger = env.opened();
    QVERIFY(log.contains(logged));
    QVERIFY(ledger->warehouses().isEmpty());
    QVERIFY(!ledger->isLoadingWarehouses());
    // The message about the loaded entries may be there; what must not appear is an error for a
    // list that only serves a filter.
    for (const auto &shown : env.notifier.shown())
        QVERIFY(!shown.options.isError);
}

void TestStockLedgerState::suggestionsFromTheCatalogueCache()
{
    Env env;
    // Without a user the session's name decides which catalogue is read. The third catalogue below
    // has just 2 items named "Wrong", so reading it would fail the count of 40.
    env.session.user.clear(); // no e-mail: the cache of the full name
    env.cacheItems(env.session.name, 40);
    env.cacheItems(QStringLiteral("cashier@shop.test"), 2, QStringLiteral("Wrong"));
    auto ledger = env.opened();
    QTRY_COMPARE(ledger->allItems().size(), 40);
    QCOMPARE(ledger->filteredItems().size(), 40);
    QVERIFY(!ledger->showSuggestions());
    // Matching ignores case: "sugar" finds "Sugar 1kg", and "sku-4" below finds codes written in
    // capitals.
    ledger->setItemSearchText(QStringLiteral("sugar"));
    QVERIFY(ledger->showSuggestions());
    QCOMPARE(ledger->filteredItems().size(), 40);
    // All 40 matches are kept, but only the first 10 are offered for display.
    QCOMPARE(ledger->visibleSuggestions().size(), 10);
    QCOMPARE(ledger->visibleSuggestions().at(0).itemCode, QStringLiteral("SKU-1"));
    ledger->setItemSearchText(QStringLiteral("sku-4"));
    QCOMPARE(ledger->filteredItems().size(), 2); // SKU-4 and SKU-40, in cache order
    QCOMPARE(ledger->filteredItems().at(1).itemCode, QStringLiteral("SKU-40"));
    ledger->setItemSearchText(QStringLiteral(" sku-4")); // not trimmed
    QVERIFY(ledger->filteredItems().isEmpty());
}

void TestStockLedgerState::badCatalogueCacheOffersNothing()
{
    Env env;
    // The list is cut off before its closing bracket, so it cannot be parsed. The ledger must
    // still open, only without suggestions.
    env.profile.prefs->setString(ItemCatalogueCache::itemsKey(env.session.user), QStringLiteral("[1, 2"));
    LogCapture log;
    auto ledger = env.opened();
    // The cache is read independently of the loads that opened() waits for, so the log line may
    // come later.
    QTRY_VERIFY(log.contains(QStringLiteral("Error loading items for autocomplete: ")));
    QVERIFY(ledger->allItems().isEmpty());
}

void TestStockLedgerState::changedCatalogueNeverReachesTheSuggestions_data()
{
    QTest::addColumn<int>("items"); // how many: one JSON value, or the compact form in pieces
    QTest::addColumn<QString>("member"); // what is changed in the store: a name, a unit, or nothing
    QTest::newRow("one value, nothing changed") << 40 << "";
    // One item over the limit gives the smallest catalogue that is stored in pieces, so the
    // boundary between the two forms is tested as well.
    QTest::newRow("compact pieces, nothing changed") << int(ItemCatalogueCache::kJsonUpTo) + 1 << "";
    QTest::newRow("one value, a name") << 40 << "item_name";
    QTest::newRow("one value, a unit") << 40 << "stock_uom";
    QTest::newRow("compact pieces, a name") << int(ItemCatalogueCache::kJsonUpTo) + 1 << "item_name";
}

// The catalogue as the program stores it (with its check), in whichever form:
// the ledger offers its items; with one name or unit changed in the store, it
// offers nothing of it (the catalogue is dropped and fetched again), never the
// changed text.
void TestStockLedgerState::changedCatalogueNeverReachesTheSuggestions()
{
    QFETCH(int, items);
    QFETCH(QString, member);
    Env env;
    QList<ItemRecord> catalogue;
    for (int i = 1; i <= items; ++i) {
        ItemRecord item;
        item.itemCode = QStringLiteral("SKU-%1").arg(i);
        item.itemName = QStringLiteral("Sugar %1kg").arg(i);
        item.stockUom = QStringLiteral("Kg");
        catalogue.append(item);
    }
    const QString user = env.session.userKey();
    // Goes through the catalogue's own store(), so that the check is written along with the items.
    // cacheItems() would skip that.
    QVERIFY(QCoro::waitFor(env.catalogue.store(user, catalogue, true)));
    if (member.isEmpty()) {
        // As stored, in either form: every item is offered.
        auto ledger = env.opened();
        QTRY_COMPARE(ledger->allItems().size(), items);
        // The third item is looked at by position, which shows that the order survived storing and
        // reading.
        QCOMPARE(ledger->allItems().at(2).itemName, QStringLiteral("Sugar 3kg"));
        for (const RecordingNotifier::Shown &shown : env.notifier.shown())
            QVERIFY2(!shown.message.contains(QLatin1String("damaged")), qPrintable(shown.message));
        return;
    }
    const bool pieces = items > ItemCatalogueCache::kJsonUpTo;
    // A catalogue in pieces is changed in its first piece, where the third item is expected; the
    // check on the found position below confirms that.
    const QString key = pieces ? ItemCatalogueCache::chunkKey(user, 0) : ItemCatalogueCache::itemsKey(user);
    QByteArray stored = QCoro::waitFor(env.profile.prefs->getUtf8Async(key)).value_or(QByteArray());
    const QByteArray was = member == QLatin1String("item_name") ? QByteArray("Sugar 3kg") : QByteArray("\"Kg\"");
    // Each replacement has as many bytes as the original and leaves the format readable, so
    // neither a length nor the parser can notice it. Only the check stored with the items can.
    const QByteArray is = member == QLatin1String("item_name") ? QByteArray("Sxgar 3kg") : QByteArray("\"Kq\"");
    const qsizetype at = stored.indexOf(was);
    // Without this, a text that was not found would make the replacement meaningless and the test
    // would no longer try a changed store.
    QVERIFY(at > 0);
    stored.replace(at, was.size(), is);
    PreferenceStore::Batch write;
    write.utf8.append({key, stored});
    // Written to the preference store directly, behind the catalogue's back, so the stored check
    // still belongs to the old content.
    QVERIFY(QCoro::waitFor(env.profile.prefs->applyAsync(std::move(write))));

    LogCapture log;
    auto ledger = env.opened();
    QTRY_VERIFY(log.contains(QStringLiteral("Error loading items for autocomplete: ")));
    QVERIFY(ledger->allItems().isEmpty());
    // Searches for the altered name itself; case is ignored, so "Sxgar 3kg" would be found if it
    // had been loaded.
    ledger->setItemSearchText(QStringLiteral("sxgar"));
    QVERIFY(ledger->filteredItems().isEmpty());
    const StockLedgerSummary summary = ledger->calculateSummary();
    // The summary texts are looked at too, as a place where an altered unit could reach the screen
    // without any suggestion being open.
    QVERIFY(!summary.totalInText().contains(QLatin1String("Kq")) && !summary.totalOutText().contains(QLatin1String("Kq")));
    // The cashier is told, and the catalogue is gone from the store, to be fetched again.
    QTRY_VERIFY(!env.catalogue.isBusy());
    QVERIFY(std::any_of(env.notifier.shown().cbegin(), env.notifier.shown().cend(),
                        [](const RecordingNotifier::Shown &s) { return s.message.contains(QLatin1String("damaged")); }));
    // Looks through every key in the store, since a catalogue in pieces has more than one and none
    // of them may be left.
    for (const QString &k : env.profile.prefs->keys())
        QVERIFY2(!ItemCatalogueCache::isUserCatalogueKey(k, user), qPrintable(k));
}

void TestStockLedgerState::olderReplyArrivingLateIsDropped()
{
    Env env;
    auto ledger = env.opened();
    // The number of rows shows whose reply was used: 7 for the slow OLD request and 3 for the
    // quick NEW one.
    env.server.onMethod("GET", kLedger, [](const FakeRequest &req) {
        const bool slow = req.queryValue(QStringLiteral("item_code")) == QStringLiteral("OLD");
        QJsonObject message;
        message.insert(QStringLiteral("data"), SampleStockLedger::series(slow ? 7 : 3, kToday, req.queryValue(QStringLiteral("item_code"))));
        FakeResponse r = FakeResponse::message(message);
        return slow ? r.after(300) : r;
    });
    ledger->pasteItemCode(QStringLiteral("OLD"));
    // The task is kept, not waited for, so that the second fetch can start while this one is still
    // open.
    auto older = ledger->fetchStockLedgerData();
    // Makes sure that the OLD request has reached the server before NEW is sent; without this the
    // replies might not arrive in the order being tested.
    QTRY_COMPARE(env.server.inFlight(), 1);
    ledger->pasteItemCode(QStringLiteral("NEW"));
    QCoro::waitFor(ledger->fetchStockLedgerData());
    QCOMPARE(ledger->allEntries().size(), 3);
    // Waits for the late reply to be handled. Without this the check below would run before OLD
    // had a chance to overwrite the rows.
    QCoro::waitFor(std::move(older));
    QCOMPARE(ledger->allEntries().size(), 3);
    QCOMPARE(ledger->displayedEntries().constFirst().itemCode, QStringLiteral("NEW"));
}

void TestStockLedgerState::newResultWhilePageIsPending()
{
    Env env;
    // The clock now stands still between the explicit steps. opened() cannot be used here, because
    // it waits for the page delay to end and nothing would end it.
    env.clock.setAutoAdvance(false);
    env.ledger().replaceMovements(SampleStockLedger::series(60, kToday, QStringLiteral("OLD")));
    auto ledger = env.make();
    ledger->open();
    // The rows have arrived by now, and the first page is waiting for its 100 ms on the clock.
    QTRY_VERIFY(ledger->isLoadingMore());
    env.clock.advance(100ms);
    QCOMPARE(ledger->displayedEntries().size(), 25);
    ledger->loadMoreItems(); // the second page waits for its 100 ms
    QVERIFY(ledger->isLoadingMore());
    env.ledger().replaceMovements(SampleStockLedger::series(30, kToday, QStringLiteral("NEW")));
    // Finishes although the clock does not move, so a fetch does not wait for its first page to be
    // shown. The old second page is still pending at this point.
    QCoro::waitFor(ledger->fetchStockLedgerData());
    // Time for both pending delays, the old page's and the new first page's. Had the old page
    // still counted, there would be more than 25 rows or some of the item OLD; instead 25 of the
    // 30 new rows are shown and 5 remain.
    env.clock.advance(100ms);
    env.clock.advance(100ms);
    QCOMPARE(ledger->displayedEntries().size(), 25);
    QCOMPARE(ledger->displayedEntries().constFirst().itemCode, QStringLiteral("NEW"));
    QCOMPARE(ledger->displayedEntries().constLast().itemCode, QStringLiteral("NEW"));
    QCOMPARE(ledger->remainingCount(), 5);
    QVERIFY(ledger->hasMore());
}

void TestStockLedgerState::closedLedgerIgnoresLateReplies()
{
    Env env;
    env.server.onMethod("GET", kLedger, [](const FakeRequest &) {
        QJsonObject message;
        message.insert(QStringLiteral("data"), SampleStockLedger::series(3, kToday));
        return FakeResponse::message(message).after(200);
    });
    auto ledger = env.make();
    ledger->open();
    // The request must be under way before closing; otherwise the test would only show that a
    // closed ledger sends nothing.
    QTRY_VERIFY(env.ledgerRequests() == 1 && env.server.inFlight() == 1);
    ledger->close();
    // Longer than the reply's 200 ms, so it comes in while the ledger is closed but still exists.
    // It must neither fill rows nor show a message.
    QTest::qWait(300);
    QVERIFY(ledger->allEntries().isEmpty());
    QVERIFY(env.notifier.shown().isEmpty());
    // Destroys the state and lets the event loop run on for a moment, so that a callback still
    // holding on to it would show itself here and not in a later test.
    ledger.reset();
    QTest::qWait(50);
}

QTEST_GUILESS_MAIN(TestStockLedgerState)
#include "tst_StockLedgerState.moc"
