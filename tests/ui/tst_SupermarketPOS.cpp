#include "PosTestEnv.h"
#include "SaleTestEnv.h"
#include "SampleCatalogue.h"
#include "SampleShop.h"
#include "ProgramLook.h"
#include "core/api/ServerPingProbe.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/pos/ItemListModel.h"
#include "ui/pos/CartLineUomDialog.h"
#include "ui/pos/CartPanel.h"
#include "ui/pos/ItemCardDelegate.h"
#include "ui/pos/ItemGridView.h"
#include "ui/pos/ItemImageLoader.h"
#include "ui/pos/SupermarketPOS.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/ConfirmationDialog.h"
#include "core/pos/PosState.h"
#include "core/session/AuthProvider.h"
#include "core/storage/ServerAddressFile.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

const QString kUser = QString::fromLatin1(SampleBackend::kDemoUser);

QJsonObject unit(const QString &uom, double factor, double price)
{
    QJsonObject u;
    u.insert(QStringLiteral("uom"), uom);
    u.insert(QStringLiteral("conversion_factor"), factor);
    u.insert(QStringLiteral("price"), price);
    return u;
}

ItemRecord item(const QString &code, const QString &name, qint64 stock, bool stockItem = true)
{
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), code);
    o.insert(QStringLiteral("item_name"), name);
    o.insert(QStringLiteral("item_group"), QStringLiteral("Grains & Cereals"));
    o.insert(QStringLiteral("stock"), stock);
    o.insert(QStringLiteral("stock_uom"), QStringLiteral("Kg"));
    o.insert(QStringLiteral("is_stock_item"), stockItem ? 1 : 0);
    o.insert(QStringLiteral("price"), 5000);
    // The first unit (what the quick add sells) is the bale of 12.
    o.insert(QStringLiteral("uom_details"), QJsonArray{unit(QStringLiteral("Bale"), 12, 58000), unit(QStringLiteral("Kg"), 1, 5000)});
    return ItemRecord::fromJson(o);
}

// One computer with a signed-in cashier, the sample server and the screen's services.
struct Env : PosTestEnv
{
    void storeCatalogue(const QList<ItemRecord> &list)
    {
        QVERIFY(QCoro::waitFor(items->cache().store(kUser, list, true)));
    }
    // The server sells exactly these items.
    void serveCatalogue(const QList<ItemRecord> &list)
    {
        QJsonArray all;
        for (const ItemRecord &r : list)
            all.append(r.toJson());
        server.onMethod("GET", QStringLiteral("item.get_item_count"),
                        [n = all.size()](const FakeRequest &) { return FakeResponse::message(n); });
        server.onMethod("GET", QStringLiteral("item.get_item_details"), [all](const FakeRequest &req) {
            const int offset = req.queryValue(QStringLiteral("offset")).toInt();
            const int limit = req.queryValue(QStringLiteral("limit")).toInt();
            QJsonArray page;
            for (int i = offset; i < std::min<int>(all.size(), offset + limit); ++i)
                page.append(all.at(i));
            return FakeResponse::message(page);
        });
    }
    int catalogueRequests() const
    {
        return server.requestsTo(QStringLiteral("item.get_item_details")).size()
            + server.requestsTo(QStringLiteral("item.get_item_count")).size();
    }
    std::unique_ptr<SupermarketPOS> openScreen()
    {
        auto screen = std::make_unique<SupermarketPOS>(ctx);
        screen->resize(1200, 800);
        screen->show();
        return screen;
    }
};

// The selling page over the program's own check of the server, which the
// catalogue service asks as well.
struct ScreenOverTheServerCheck
{
    ServerPingProbe ping;
    AppContext ctx;
    SupermarketPOS screen;

    explicit ScreenOverTheServerCheck(Env &env)
        : ping(env.api, env.clock)
        , ctx(env.contextWith({.probe = &ping}))
        , screen(ctx)
    {
        env.items->setProbe(&ping);
        screen.resize(1200, 800);
        screen.show();
    }
};

// Waits until the screen's foreground load has applied a catalogue of `rows` items.
bool settled(const SupermarketPOS &screen, int rows)
{
    return QTest::qWaitFor(
        [&] {
            return !screen.isLoading() && screen.fetchStatusMessage().startsWith(QStringLiteral("Loaded "))
                && screen.itemModel().rowCount() == rows;
        },
        10000);
}

QPoint addButtonOf(const SupermarketPOS &screen, const QString &code)
{
    const ItemListModel &m = screen.itemModel();
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.itemAt(r).itemCode == code) {
            screen.grid()->scrollTo(m.index(r));
            return ItemCardDelegate::geometry(screen.grid()->cardRect(r)).addButton.center();
        }
    return {};
}

// The program's question of that name, once it shows.
BarrierDialog *openQuestion(const QString &objectName)
{
    BarrierDialog *found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            const auto all = QApplication::allWidgets();
            for (QWidget *w : all)
                if (auto *d = qobject_cast<BarrierDialog *>(w); d && d->isVisible() && d->objectName() == objectName)
                    found = d;
            return found != nullptr;
        },
        3000);
    return shown ? found : nullptr;
}

QByteArray pngBytes()
{
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

class TestSupermarketPOS : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUpShowsTheCacheThenTheServersCatalogue();
    void offlineFirstStartEndsQuietly();
    void offlineWithACacheShowsIt();
    void backgroundRefreshGating_data();
    void backgroundRefreshGating();
    void shelfFollowsStockMovedHere_data();
    void shelfFollowsStockMovedHere();
    void everyLoadEndsTheLoadingState_data();
    void everyLoadEndsTheLoadingState();
    void reconnectSyncRunsOnceAfterTheLastReturn();
    void searchWorksWhileTheLineIsDownAndTheCatalogueFollowsItsReturn();
    void catalogueAfterTheLineReturnsHoldsTheSalesQueuedMeanwhile();
    void addingByClicks();
    void clearItemsCacheAsksFirst();
    void signOut();
    void closingTheScreenLeavesTheServiceRunning();
    void picturesComeWithoutCredentials();
};

void TestSupermarketPOS::startUpShowsTheCacheThenTheServersCatalogue()
{
    Env env;
    env.storeCatalogue({item(QStringLiteral("RICE"), QStringLiteral("Rice"), 40)});
    auto screen = env.openScreen();
    QSignalSpy due(screen.get(), &SupermarketPOS::syncPendingTransactionsDue);

    // The stored catalogue first, then the server's.
    QVERIFY(QTest::qWaitFor([&] { return screen->itemModel().rowCount() >= 1; }, 5000));
    QVERIFY(settled(*screen, env.backend->options().catalogueSize));
    QVERIFY(env.catalogueRequests() > 0);
    QCOMPARE(screen->currentUser(), kUser);
    QCOMPARE(screen->fetchStatusMessage(), QStringLiteral("Loaded %1 items").arg(env.backend->options().catalogueSize));
    QVERIFY(!screen->isFetchingItems());
    QCOMPARE(due.size(), 1);
    for (const auto &shown : env.notifier.shown())
        QVERIFY2(!shown.options.isError, qPrintable(shown.message));

    // The status line clears 2 seconds later.
    env.clock.advance(2s);
    QVERIFY(screen->fetchStatusMessage().isEmpty());
}

void TestSupermarketPOS::offlineFirstStartEndsQuietly()
{
    Env env;
    env.connectivity.setConnected(false);
    auto screen = env.openScreen();
    QVERIFY(QTest::qWaitFor([&] { return env.notifier.messages().size() >= 3 && !screen->isLoading(); }, 5000));
    QVERIFY(!screen->isFetchingItems());
    QCOMPARE(screen->itemModel().rowCount(), 0);
    QCOMPARE(env.catalogueRequests(), 0);
    // The start's sync of the (empty) offline queue and the service's own
    // offline message, and no error from the screen. The sync and the catalogue
    // run side by side: which of them speaks first is not fixed, only the
    // order of the sync's own two messages.
    const QStringList messages = env.notifier.messages();
    const QString offline = QStringLiteral("Offline mode. Using cached data (0 items).");
    QCOMPARE(messages.count(offline), 1);
    QStringList sync = messages;
    sync.removeAll(offline);
    QCOMPARE(sync, (QStringList{QStringLiteral("Syncing pending transactions..."), QStringLiteral("No pending transactions to sync")}));
}

void TestSupermarketPOS::offlineWithACacheShowsIt()
{
    Env env;
    env.storeCatalogue({item(QStringLiteral("RICE"), QStringLiteral("Rice"), 30),
                        item(QStringLiteral("SOLD"), QStringLiteral("Sugar"), 0)});
    env.connectivity.setConnected(false);
    auto screen = env.openScreen();
    QVERIFY(settled(*screen, 2));
    QCOMPARE(env.catalogueRequests(), 0);
    QCOMPARE(screen->state().availableItemCount(), 1);
    QCOMPARE(screen->state().outOfStockCount(), 1);
    for (const auto &shown : env.notifier.shown())
        QVERIFY2(!shown.options.isError, qPrintable(shown.message));
}

void TestSupermarketPOS::backgroundRefreshGating_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("cartLine");
    QTest::addColumn<bool>("screenShown");
    QTest::addColumn<bool>("refreshes");

    QTest::newRow("online, empty cart") << true << false << true << true;
    QTest::newRow("offline") << false << false << true << false;
    QTest::newRow("a line in the cart") << true << true << true << false;
    QTest::newRow("screen gone") << true << false << false << false;
}

void TestSupermarketPOS::backgroundRefreshGating()
{
    QFETCH(bool, online);
    QFETCH(bool, cartLine);
    QFETCH(bool, screenShown);
    QFETCH(bool, refreshes);

    Env env;
    auto screen = env.openScreen();
    const int size = env.backend->options().catalogueSize;
    QVERIFY(settled(*screen, size));
    QVERIFY(QTest::qWaitFor([&] { return !env.items->isFetching(); }, 5000));

    if (cartLine) {
        const ItemListModel &m = screen->itemModel();
        int row = 0;
        while (row < m.rowCount() && !ItemListModel::isAvailable(m.itemAt(row)))
            ++row;
        QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {},
                          addButtonOf(*screen, m.itemAt(row).itemCode));
        QCOMPARE(screen->state().cartItems().size(), 1);
    }
    if (!online)
        env.connectivity.setConnected(false);
    if (!screenShown)
        screen.reset();
    env.server.clearRequests();
    std::optional<QSignalSpy> spy;
    if (screenShown)
        spy.emplace(&screen->state(), &PosState::itemsReset);
    auto reloads = [&spy] { return spy ? spy->size() : 0; };

    // Nothing before the 10 minutes are up.
    env.clock.advance(599s);
    QTest::qWait(50);
    QCOMPARE(env.catalogueRequests(), 0);

    env.clock.advance(1s);
    // The tick asks the shared service at once, or not at all.
    QCOMPARE(env.items->isFetching(), refreshes);
    if (refreshes) {
        QVERIFY(QTest::qWaitFor([&] { return reloads() == 1; }, 10000));
        QVERIFY(env.catalogueRequests() > 0);
        QCOMPARE(screen->itemModel().rowCount(), size);
        // A background refresh shows nothing of its own (the service's progress is not the screen's).
        static const QRegularExpression ownNotice(QStringLiteral("^Loaded \\d+ items$"));
        for (const auto &shown : env.notifier.shown())
            QVERIFY2(!ownNotice.match(shown.message).hasMatch(), qPrintable(shown.message));
    } else {
        QTest::qWait(300);
        QCOMPARE(env.catalogueRequests(), 0);
        if (screenShown)
            QCOMPARE(reloads(), 0);
    }

    if (screenShown && !refreshes) {
        // Once the condition clears, the next tick refreshes.
        if (!online)
            env.connectivity.setConnected(true);
        if (cartLine)
            screen->state().removeFromCart(0);
        env.clock.advance(600s);
        QVERIFY(QTest::qWaitFor([&] { return reloads() == 1; }, 10000));
    }
}

void TestSupermarketPOS::shelfFollowsStockMovedHere_data()
{
    QTest::addColumn<bool>("cartLine");
    QTest::newRow("empty cart") << false;
    QTest::newRow("a line in the cart") << true;
}

// A transfer, purchase or void made in this program moves stock on the
// server: the selling screen's figures follow it, as the inventory's do, but
// never while a sale is in the cart.
void TestSupermarketPOS::shelfFollowsStockMovedHere()
{
    QFETCH(bool, cartLine);

    Env env;
    auto screen = env.openScreen();
    QVERIFY(settled(*screen, env.backend->options().catalogueSize));
    QVERIFY(QTest::qWaitFor([&] { return !env.items->isFetching(); }, 5000));

    const ItemListModel &m = screen->itemModel();
    int row = 0;
    while (row < m.rowCount() && m.itemAt(row).stock < 20)
        ++row;
    QVERIFY(row < m.rowCount());
    const QString code = m.itemAt(row).itemCode;
    auto shelf = [&] {
        for (const ItemRecord &r : screen->state().items())
            if (r.itemCode == code)
                return r.stock;
        return qint64(-1);
    };
    const qint64 before = shelf();
    if (cartLine) {
        QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {}, addButtonOf(*screen, code));
        QCOMPARE(screen->state().cartItems().size(), 1);
    }

    // Twelve leave the till's warehouse, as a transfer made here books them.
    SampleShop::moveStock(*env.backend, {SampleShop::StockMove{code, QLatin1String(SampleShop::kTillWarehouse), -12.0}},
                          QStringLiteral("Stock Entry"), QStringLiteral("MAT-STE-2026-00990"), env.clock.today());
    const qint64 server = qint64(SampleShop::stockOf(*env.backend, code));
    QCOMPARE(server, before - 12);
    env.server.clearRequests();
    env.items->markStockChanged();

    if (cartLine) {
        QTest::qWait(300);
        QCOMPARE(env.catalogueRequests(), 0); // the sale in progress keeps its figures
        screen->state().removeFromCart(0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(shelf(), server, 10000);
    QVERIFY(env.catalogueRequests() > 0);
}

void TestSupermarketPOS::everyLoadEndsTheLoadingState_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("background"); // the screen's own refresh; else another screen's forced download

    for (const char *fault : {"count above the items", "count fails", "page fails midway"}) {
        QTest::addRow("%s, background refresh", fault) << QString::fromLatin1(fault) << true;
        QTest::addRow("%s, another screen's download", fault) << QString::fromLatin1(fault) << false;
    }
}

// However a download ends, and whoever started it, the search comes back and
// the counts show: its last report below 100 % never leaves the page loading.
void TestSupermarketPOS::everyLoadEndsTheLoadingState()
{
    QFETCH(QString, fault);
    QFETCH(bool, background);

    Env env;
    QList<ItemRecord> list;
    for (int i = 0; i < 600; ++i)
        list.append(item(QStringLiteral("IT-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Item %1").arg(i), 10));
    env.serveCatalogue(list);
    auto screen = env.openScreen();
    QVERIFY(settled(*screen, 600));
    QVERIFY(QTest::qWaitFor([&] { return !env.items->isFetching(); }, 5000));
    QVERIFY(screen->searchField()->isEnabled());

    if (fault == QLatin1String("count above the items")) {
        env.server.onMethod("GET", QStringLiteral("item.get_item_count"),
                            [](const FakeRequest &) { return FakeResponse::message(1100); });
    } else if (fault == QLatin1String("count fails")) {
        env.server.onMethod("GET", QStringLiteral("item.get_item_count"),
                            [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
    } else {
        const FakeHandler pages = env.server.route("GET", QStringLiteral("item.get_item_details"));
        env.server.onMethod("GET", QStringLiteral("item.get_item_details"), [pages](const FakeRequest &req) {
            if (req.queryValue(QStringLiteral("offset")) == QLatin1String("500"))
                return FakeResponse::json(QJsonObject(), 500);
            return pages(req);
        });
    }
    env.server.clearRequests();
    if (background) {
        env.clock.advance(SupermarketPOS::kRefreshInterval);
        QVERIFY(env.items->isFetching());
        QVERIFY(QTest::qWaitFor([&] { return !env.items->isFetching(); }, 10000));
    } else {
        QObject inventory;
        QCoro::waitFor(env.items->fetchAllItems(*env.auth, QPointer<QObject>(&inventory), true, true));
    }
    QVERIFY(env.catalogueRequests() > 0);
    QTRY_VERIFY(!screen->isFetchingItems());
    QVERIFY(screen->searchField()->isEnabled());
    QVERIFY(!screen->searchField()->placeholderText().startsWith(QStringLiteral("Loading")));
    QVERIFY(screen->findChild<QLabel *>(QStringLiteral("AvailableCount"))->isVisible());
    QVERIFY(!screen->findChild<QLabel *>(QStringLiteral("FetchProgress"))->isVisible());
    QCOMPARE(screen->itemModel().rowCount(), 600);
}

void TestSupermarketPOS::reconnectSyncRunsOnceAfterTheLastReturn()
{
    Env env;
    auto screen = env.openScreen();
    QVERIFY(settled(*screen, env.backend->options().catalogueSize));
    QSignalSpy due(screen.get(), &SupermarketPOS::syncPendingTransactionsDue);
    env.notifier.clear();

    env.connectivity.setConnected(true); // no change: nothing
    QVERIFY(env.notifier.messages().isEmpty());

    env.connectivity.setConnected(false);
    env.connectivity.setConnected(true);
    env.clock.advance(3s);
    env.connectivity.setConnected(false);
    env.connectivity.setConnected(true);
    QCOMPARE(env.notifier.messages(), (QStringList{"You are offline", "You are online", "You are offline", "You are online"}));
    QVERIFY(env.notifier.shown().at(0).options.isError);
    QVERIFY(!env.notifier.shown().at(1).options.isError);
    QCOMPARE(env.notifier.shown().at(1).options.durationMs, 3000);

    env.clock.advance(3s); // 6 s after the first return, 3 s after the last
    QCOMPARE(due.size(), 0);
    env.clock.advance(2s);
    QCOMPARE(due.size(), 1);
    env.clock.advance(30s);
    QCOMPARE(due.size(), 1);
    QVERIFY(screen->isOnline());
}

// A start with a stored catalogue while the line is failing: the items are on
// screen and the search finds in them while the refresh waits; the refresh
// gives up once the server proves unreachable, without trying its calls
// again; when the server answers its check again, the queued sales are sent
// and the catalogue is fetched after all.
void TestSupermarketPOS::searchWorksWhileTheLineIsDownAndTheCatalogueFollowsItsReturn()
{
    Env env;
    env.storeCatalogue({item(QStringLiteral("RICE"), QStringLiteral("Rice"), 40),
                        item(QStringLiteral("BEANS"), QStringLiteral("Beans"), 25),
                        item(QStringLiteral("SUGAR"), QStringLiteral("Sugar"), 12)});
    const FakeHandler count = env.server.route("GET", QStringLiteral("item.get_item_count"));
    // The count's answer never comes: the line drops it when the test says.
    FakeGate lineDrops;
    env.server.onMethod("GET", QStringLiteral("item.get_item_count"),
                        [&lineDrops](const FakeRequest &) { return FakeResponse::drop().heldBy(lineDrops); });
    ScreenOverTheServerCheck watched(env);
    ServerPingProbe &ping = watched.ping;
    SupermarketPOS &screen = watched.screen;
    QSignalSpy due(&screen, &SupermarketPOS::syncPendingTransactionsDue);

    QTRY_COMPARE(screen.itemModel().rowCount(), 3);
    QTRY_COMPARE(env.server.requestsTo(QStringLiteral("item.get_item_count")).size(), 1);
    QVERIFY(env.items->isFetching());
    QVERIFY(screen.searchField()->isEnabled());
    QVERIFY(screen.searchField()->placeholderText().startsWith(QStringLiteral("Search Products")));
    QTest::keyClicks(screen.searchField(), QStringLiteral("bea"));
    QCOMPARE(screen.itemModel().rowCount(), 1);
    QCOMPARE(screen.itemModel().itemAt(0).itemCode, QStringLiteral("BEANS"));

    // The line goes down: the refresh ends at once, the stored catalogue stays.
    env.server.setLineDown(true);
    lineDrops.open();
    QTRY_VERIFY(!env.items->isFetching());
    QVERIFY(env.server.requestsTo(QStringLiteral("item.get_item_details")).isEmpty());
    QVERIFY(!ping.reachability().isOnline());
    QVERIFY(screen.searchField()->isEnabled());
    QCOMPARE(screen.itemModel().rowCount(), 1);
    screen.searchField()->clear();
    QCOMPARE(screen.itemModel().rowCount(), 3);
    const int syncsBefore = due.size();

    // The line returns; the server's next check finds it, and 5 seconds later
    // the queued sales go and the server's catalogue comes.
    env.server.setLineDown(false);
    env.server.onMethod("GET", QStringLiteral("item.get_item_count"), count);
    env.clock.advance(ServerPingProbe::kWatchInterval);
    QTRY_VERIFY(ping.reachability().isOnline());
    QCOMPARE(due.size(), syncsBefore);
    env.clock.advance(SupermarketPOS::kReconnectSyncDelay);
    QCOMPARE(due.size(), syncsBefore + 1);
    QTRY_COMPARE_WITH_TIMEOUT(screen.itemModel().rowCount(), env.backend->options().catalogueSize, 10000);
    QTRY_VERIFY(!env.items->isFetching());
}

// A sale queued while the line was down goes when the line returns, and the
// catalogue fetched then is asked only after it was answered: the shelf
// shows the server's figure with the sale taken off, once, not the figure of
// before the sale beside a queue that no longer holds it.
void TestSupermarketPOS::catalogueAfterTheLineReturnsHoldsTheSalesQueuedMeanwhile()
{
    Env env;
    QList<ItemRecord> kept;
    for (const QJsonValue &v : SampleCatalogue::served(*env.backend))
        kept.append(ItemRecord::fromJson(v.toObject()));
    env.storeCatalogue(kept);
    const auto sold = std::find_if(kept.cbegin(), kept.cend(), [](const ItemRecord &r) {
        return r.isStockItem && r.stock >= 10 && !r.uomDetails.isEmpty() && r.uomDetails.first().factor() == 1;
    });
    QVERIFY(sold != kept.cend());
    const QString code = sold->itemCode;
    const qint64 before = qint64(SampleShop::stockOf(*env.backend, code));
    QJsonObject sale = SaleTest::queuedSale(QStringLiteral("1768467600999"));
    QJsonObject line = sale.value(QLatin1String("items")).toArray().first().toObject();
    line.insert(QStringLiteral("item_code"), code);
    line.insert(QStringLiteral("uom"), sold->uomDetails.first().uom);
    sale.insert(QStringLiteral("items"), QJsonArray{line});
    env.profile.prefs->setStringList(QString::fromLatin1(PendingTransaction::kStoreKey), {SaleTest::text(sale)});
    env.pendingQueue->loadPendingTransactions();
    env.probe.setOnline(false); // the queue's own check at start
    env.server.setLineDown(true);

    ScreenOverTheServerCheck watched(env);
    ServerPingProbe &ping = watched.ping;
    SupermarketPOS &screen = watched.screen;
    const auto shelf = [&] {
        for (const ItemRecord &r : screen.state().items())
            if (r.itemCode == code)
                return r.stock;
        return qint64(-1);
    };
    QTRY_COMPARE(screen.itemModel().rowCount(), int(kept.size()));
    QTRY_VERIFY(!env.items->isFetching());
    QCOMPARE(shelf(), before - 2); // the queued sale is off the shelf already

    // The line returns with the sale's answer held back.
    const QString post = QString::fromLatin1(InvoiceService::kFunction);
    const FakeHandler answer = env.server.route("POST", post);
    FakeGate answered;
    env.server.onMethod("POST", post, [&answer, &answered](const FakeRequest &req) { return answer(req).heldBy(answered); });
    env.server.setLineDown(false);
    env.probe.setOnline(true);
    env.server.clearRequests();
    env.clock.advance(ServerPingProbe::kWatchInterval);
    QTRY_VERIFY(ping.reachability().isOnline());
    env.clock.advance(SupermarketPOS::kReconnectSyncDelay);
    QVERIFY(env.pendingQueue->isSyncing());
    QVERIFY(!env.items->isFetching()); // the catalogue waits for the queued sales
    QTRY_COMPARE(env.server.requestsTo(post).size(), 1);
    QCOMPARE(env.catalogueRequests(), 0);

    answered.open();
    QTRY_COMPARE(env.pendingQueue->count(), 0);
    QTRY_VERIFY(env.catalogueRequests() > 0);
    QTRY_VERIFY(!env.items->isFetching());
    QTRY_COMPARE(shelf(), qint64(SampleShop::stockOf(*env.backend, code)));
    QCOMPARE(shelf(), before - 2);
}

void TestSupermarketPOS::addingByClicks()
{
    Env env;
    env.serveCatalogue({item(QStringLiteral("RICE"), QStringLiteral("Rice"), 30),
                        item(QStringLiteral("SOLD"), QStringLiteral("Sugar"), 0),
                        item(QStringLiteral("BAG"), QStringLiteral("Carrier bag"), 0, false)});
    auto screen = env.openScreen();
    QVERIFY(settled(*screen, 3));
    PosState &state = screen->state();
    QWidget *viewport = screen->grid()->viewport();

    // Quick add sells one of the first unit (a bale of 12).
    QTest::mouseClick(viewport, Qt::LeftButton, {}, addButtonOf(*screen, QStringLiteral("RICE")));
    QCOMPARE(state.cartItems().size(), 1);
    QCOMPARE(state.cartItems().at(0).uom.uom, QStringLiteral("Bale"));
    QCOMPARE(state.items().at(state.indexOfItem(QStringLiteral("RICE"))).stock, qint64(18));
    QCOMPARE(screen->itemModel().data(screen->itemModel().index(0), ItemListModel::CartQuantityRole).toLongLong(),
             qint64(1));

    QTest::mouseClick(viewport, Qt::LeftButton, {}, addButtonOf(*screen, QStringLiteral("RICE")));
    QCOMPARE(state.cartItems().at(0).quantity, qint64(2));
    QCOMPARE(state.items().at(0).stock, qint64(6));
    // A third bale does not fit into the 6 kg left.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, addButtonOf(*screen, QStringLiteral("RICE")));
    QCOMPARE(state.cartItems().at(0).quantity, qint64(2));
    QCOMPARE(env.notifier.lastMessage(), QStringLiteral("Cannot add 1 Bale. Only 6 Kg available."));

    // A sold-out card does nothing; a non-stock item sells whatever its stock.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, addButtonOf(*screen, QStringLiteral("SOLD")));
    QCOMPARE(state.cartItems().size(), 1);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, addButtonOf(*screen, QStringLiteral("BAG")));
    QCOMPARE(state.cartItems().size(), 2);
    QCOMPARE(state.items().at(2).stock, qint64(0));

    // The cart panel: each line's own controls act on that line only.
    CartPanel *cart = screen->cartPanel();
    QWidget *lines = cart->list()->viewport();
    QVERIFY(cart->subtotalBar()->isVisible());
    QCOMPARE(cart->totalLabel()->text(), QStringLiteral("174,000"));
    QTest::mouseClick(lines, Qt::LeftButton, {}, cart->controlRect(0, CartLineDelegate::Decrease).center());
    QCOMPARE(state.cartItems().at(0).quantity, qint64(1));
    QCOMPARE(state.items().at(0).stock, qint64(18));
    QCOMPARE(cart->totalLabel()->text(), QStringLiteral("116,000"));
    // At 1 the (grey) minus leaves the line alone.
    QTest::mouseClick(lines, Qt::LeftButton, {}, cart->controlRect(0, CartLineDelegate::Decrease).center());
    QCOMPARE(state.cartItems().size(), 2);
    QCOMPARE(state.cartItems().at(0).quantity, qint64(1));
    // Plus on the second line (the non-stock bag) leaves the first alone.
    QTest::mouseClick(lines, Qt::LeftButton, {}, cart->controlRect(1, CartLineDelegate::Increase).center());
    QCOMPARE(state.cartItems().at(1).quantity, qint64(2));
    QCOMPARE(state.cartItems().at(0).quantity, qint64(1));
    // A double click on a control acts twice and does not open the line's unit dialog.
    // (press, release, double click, release: what a real double click delivers)
    const auto doubleClick = [lines](QPoint at) {
        QTest::mouseClick(lines, Qt::LeftButton, {}, at);
        QTest::mouseDClick(lines, Qt::LeftButton, {}, at);
        QTest::mouseRelease(lines, Qt::LeftButton, {}, at);
    };
    doubleClick(cart->controlRect(1, CartLineDelegate::Increase).center());
    QCoreApplication::processEvents();
    QCOMPARE(state.cartItems().at(1).quantity, qint64(4));
    QVERIFY(!screen->findChild<CartLineUomDialog *>());
    // A tap elsewhere on the line opens it; a double click opens it once.
    const QRect secondLine = cart->list()->visualRect(cart->list()->model()->index(1, 0));
    const QPoint onLine(secondLine.left() + 60, secondLine.center().y());
    QTest::mouseClick(lines, Qt::LeftButton, {}, onLine);
    QTRY_VERIFY(screen->findChild<CartLineUomDialog *>());
    screen->findChild<CartLineUomDialog *>()->reject();
    QTRY_VERIFY(!screen->findChild<CartLineUomDialog *>());
    doubleClick(onLine);
    QTRY_VERIFY(screen->findChild<CartLineUomDialog *>());
    QCOMPARE(screen->findChildren<CartLineUomDialog *>().size(), 1);
    screen->findChild<CartLineUomDialog *>()->reject();
    QTRY_VERIFY(!screen->findChild<CartLineUomDialog *>());
    QCOMPARE(state.cartItems().at(1).quantity, qint64(4));
    // The keyboard acts on the current line: "-", "+" and Delete.
    cart->list()->setFocus();
    cart->list()->setCurrentIndex(cart->list()->model()->index(1, 0));
    QTest::keyClick(cart->list(), Qt::Key_Minus);
    QCOMPARE(state.cartItems().at(1).quantity, qint64(3));
    QTest::keyClick(cart->list(), Qt::Key_Plus);
    QCOMPARE(state.cartItems().at(1).quantity, qint64(4));
    QCOMPARE(cart->list()->currentIndex().row(), 1);
    QTest::keyClick(cart->list(), Qt::Key_Return);
    QTRY_VERIFY(screen->findChild<CartLineUomDialog *>());
    screen->findChild<CartLineUomDialog *>()->reject();
    QTRY_VERIFY(!screen->findChild<CartLineUomDialog *>());
    // Remove takes the first line off and gives its stock back.
    QTest::mouseClick(lines, Qt::LeftButton, {}, cart->controlRect(0, CartLineDelegate::Remove).center());
    QCOMPARE(state.cartItems().size(), 1);
    QCOMPARE(state.cartItems().at(0).item.itemCode, QStringLiteral("BAG"));
    QCOMPARE(state.items().at(0).stock, qint64(30));

    // "Clear" asks first.
    QCOMPARE(cart->clearAllButton()->text(), QStringLiteral("Clear"));
    QTest::mouseClick(cart->clearAllButton(), Qt::LeftButton);
    // The program's own question and buttons, not a system box.
    BarrierDialog *ask = openQuestion(QStringLiteral("ClearCartConfirmation"));
    QVERIFY(ask);
    const auto labels = ask->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel *l) {
        return l->isVisible() && l->text() == QStringLiteral("Are you sure you want to remove all items from your cart?");
    }));
    QPushButton *cancel = ask->findChild<QPushButton *>(QStringLiteral("CancelButton"));
    QPushButton *clear = ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"));
    QVERIFY(hasProgramLook(cancel));
    QVERIFY(hasProgramLook(clear));
    QCOMPARE(clear->text(), QStringLiteral("Clear All"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(state.cartItems().size(), 1);
    QTest::mouseClick(cart->clearAllButton(), Qt::LeftButton);
    ask = openQuestion(QStringLiteral("ClearCartConfirmation"));
    QVERIFY(ask);
    QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return state.cartItems().isEmpty(); }, 2000));
    // The empty cart shows no subtotal; "Clear" stays enabled.
    QVERIFY(!cart->subtotalBar()->isVisible());
    QVERIFY(screen->findChild<QWidget *>(QStringLiteral("CartEmptyState"))->isVisible());
    QVERIFY(cart->clearAllButton()->isEnabled());
}

void TestSupermarketPOS::clearItemsCacheAsksFirst()
{
    Env env;
    auto screen = env.openScreen();
    const int size = env.backend->options().catalogueSize;
    QVERIFY(settled(*screen, size));
    QVERIFY(QTest::qWaitFor([&] { return !env.items->isFetching(); }, 5000));
    PosState &state = screen->state();
    const QString code = [&] {
        for (const ItemRecord &r : state.items())
            if (ItemListModel::isAvailable(r) && r.isStockItem && !r.uomDetails.isEmpty()
                && r.stock >= r.uomDetails.first().factor())
                return r.itemCode;
        return QString();
    }();
    QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {}, addButtonOf(*screen, code));
    QCOMPARE(state.cartItems().size(), 1);
    const qint64 shelf = state.items().at(state.indexOfItem(code)).stock;
    QVERIFY(env.profile.prefs->contains(ItemCatalogueCache::itemsKey(kUser))
            || env.profile.prefs->contains(ItemCatalogueCache::chunksCountKey(kUser)));

    auto *button = screen->findChild<QPushButton *>(QStringLiteral("ClearItemsCache"));
    auto overlay = [&] {
        ConfirmationOverlay *found = nullptr;
        const bool shown = QTest::qWaitFor([&] { return (found = screen->findChild<ConfirmationOverlay *>()) != nullptr; }, 3000);
        return shown ? found : nullptr;
    };
    QTest::mouseClick(button, Qt::LeftButton);
    ConfirmationOverlay *ask = overlay();
    QVERIFY(ask);
    const auto labels = ask->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) {
        return l->text()
            == QStringLiteral("This will clear %1 cached items. Next fetch will load all items from server.").arg(size);
    }));
    env.server.clearRequests();
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return screen->findChild<ConfirmationOverlay *>() == nullptr; }, 3000));
    QTest::qWait(50);
    QCOMPARE(state.items().size(), size);
    QCOMPARE(env.catalogueRequests(), 0);

    QTest::mouseClick(button, Qt::LeftButton);
    ask = overlay();
    QVERIFY(ask);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return env.notifier.messages().contains(QStringLiteral("Cache cleared! Refreshing items...")); }, 5000));
    QVERIFY(settled(*screen, size));
    QVERIFY(env.catalogueRequests() > 0);
    // The cart line stays, and the reloaded stock still counts it.
    QCOMPARE(state.cartItems().size(), 1);
    QCOMPARE(state.items().at(state.indexOfItem(code)).stock, shelf);
    QCOMPARE(state.cartItems().at(0).item.stock, shelf);
}

void TestSupermarketPOS::signOut()
{
    Env env;
    const QString held = QStringLiteral(R"([{"items":[],"total":0,"customer":"Walk-in","isCreditSale":false,"invoice_discount":0,"timestamp":1}])");
    env.profile.prefs->setString(QStringLiteral("held_transactions"), held);
    auto screen = env.openScreen();
    QVERIFY(settled(*screen, env.backend->options().catalogueSize));
    QVERIFY(QTest::qWaitFor([&] { return screen->state().heldTransactions().size() == 1; }, 5000));
    QSignalSpy navigate(screen.get(), &SupermarketPOS::navigateTo);

    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("SignOut")), Qt::LeftButton);
    QTRY_VERIFY(!navigate.isEmpty());
    QCOMPARE(navigate.at(0).at(0).toString(), QStringLiteral("/login"));
    QVERIFY(!env.auth->isLoggedIn());
    QVERIFY(screen->state().items().isEmpty());
    QVERIFY(screen->state().heldTransactions().isEmpty());
    QCOMPARE(env.notifier.lastMessage(), QStringLiteral("Logged out successfully"));
    // The stored held sales stay for the next start; the user's catalogue cache goes.
    QCOMPARE(env.profile.prefs->getString(QStringLiteral("held_transactions")).value_or(QString()), held);
    QTRY_VERIFY(!env.profile.prefs->contains(ItemCatalogueCache::itemsKey(kUser)));
}

void TestSupermarketPOS::closingTheScreenLeavesTheServiceRunning()
{
    Env env;
    {
        auto first = env.openScreen();
        QVERIFY(settled(*first, env.backend->options().catalogueSize));
        QVERIFY(QTest::qWaitFor([&] { return !env.items->isFetching(); }, 5000));
    }
    // A later screen still hears the shared service's progress (here of a
    // download another screen started).
    auto second = env.openScreen();
    QVERIFY(settled(*second, env.backend->options().catalogueSize));
    QObject otherScreen;
    QPointer<QObject> context(&otherScreen);
    const FetchResult result = QCoro::waitFor(env.items->fetchAllItems(*env.auth, context, true, false));
    QVERIFY(result.success);
    const int size = env.backend->options().catalogueSize;
    QCOMPARE(second->fetchStatusMessage(), QStringLiteral("Fetched %1/%1 items").arg(ItemFetchService::formatNumber(size)));
    QCOMPARE(second->fetchProgress(), 1.0);
}

void TestSupermarketPOS::picturesComeWithoutCredentials()
{
    Env env;
    const QByteArray png = pngBytes();
    env.server.on("GET", QStringLiteral("/files/rice.png"), [png](const FakeRequest &) {
        return FakeResponse::raw(png, "image/png");
    });
    env.server.on("GET", QStringLiteral("/files/missing.png"), [](const FakeRequest &) {
        return FakeResponse::raw("not here", "text/plain", 404);
    });
    ItemImageLoader loader(env.api, [&env] { return env.auth->baseUrl(); });
    loader.setTargetSize(QSize(10, 6));
    QSignalSpy ready(&loader, &ItemImageLoader::imageReady);
    QSignalSpy failed(&loader, &ItemImageLoader::imageFailed);

    QVERIFY(loader.image(QStringLiteral("files/rice.png")).isNull());
    QVERIFY(ready.wait(5000));
    QCOMPARE(ready.at(0).at(0).toString(), QStringLiteral("files/rice.png"));
    // Scaled to cover the box and cut to it.
    QCOMPARE(loader.image(QStringLiteral("files/rice.png")).size(), QSize(10, 6));

    const QList<FakeRequest> sent = env.server.requestsTo(QStringLiteral("/files/rice.png"));
    QCOMPARE(sent.size(), 1); // from memory the second time
    QVERIFY(!sent.at(0).hasHeader("Authorization"));
    QVERIFY(!sent.at(0).hasHeader("sidtoken"));
    QVERIFY(!sent.at(0).hasHeader("Cookie"));

    // A picture that fails keeps the fallback and is not asked for again.
    QVERIFY(loader.image(QStringLiteral("files/missing.png")).isNull());
    QVERIFY(failed.wait(5000));
    QVERIFY(loader.hasFailed(QStringLiteral("files/missing.png")));
    QVERIFY(loader.image(QStringLiteral("files/missing.png")).isNull());
    QTest::qWait(50);
    QCOMPARE(env.server.requestsTo(QStringLiteral("/files/missing.png")).size(), 1);

    // No picture path: nothing is asked.
    env.server.clearRequests();
    QVERIFY(loader.image(QString()).isNull());
    QTest::qWait(20);
    QVERIFY(env.server.requests().isEmpty());
}

QTEST_MAIN(TestSupermarketPOS)
#include "tst_SupermarketPOS.moc"
