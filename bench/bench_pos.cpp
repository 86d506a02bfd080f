// The selling screen with a large catalogue: search, stock recount, start from
// a stored catalogue, and scrolling. 50,000 items (or --items N), 50 cart
// lines, 20 held sales.
//
//   QT_QPA_PLATFORM=offscreen build/<release>/bench_pos [--items 200000]
#include "FakeInternetProbe.h"
#include "RecordingUrlLauncher.h"
#include "core/company/CompanyHolder.h"
#include "core/customers/CustomerDataService.h"
#include "core/platform/Haptics.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/SaleFollowUps.h"
#include "core/purchasing/PurchaseEvents.h"
#include "core/sales/SalesEvents.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "core/storage/DatabaseHelper.h"
#include "core/storage/Settings.h"
#include "FakeConnectivity.h"
#include "FakeServer.h"
#include "ManualClock.h"
#include "MemoryCredentialStore.h"
#include "RecordingNotifier.h"
#include "SampleBackend.h"
#include "SampleCatalogue.h"
#include "TestProfile.h"
#include "core/AppContext.h"
#include "core/api/ApiClient.h"
#include "core/catalogue/CatalogueIndex.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/pos/ItemListModel.h"
#include "ui/pos/ItemCardDelegate.h"
#include "ui/pos/ItemGridView.h"
#include "ui/pos/SupermarketPOS.h"
#include "core/pos/PosState.h"
#include "core/session/AuthProvider.h"
#include "core/storage/ServerAddressFile.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QThread>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qcorotask.h>
#include <random>

namespace {

int kItems = 50000;
constexpr int kCartLines = 50;
constexpr int kHeldSales = 20;
constexpr int kLinesPerHeldSale = 5;
const int kCardDraws = qEnvironmentVariableIsSet("BENCH_CARD_DRAWS") ? qEnvironmentVariableIntValue("BENCH_CARD_DRAWS") : 200;

double ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

QList<ItemRecord> catalogue()
{
    const QJsonArray json = SampleCatalogue::items(kItems, 11);
    QList<ItemRecord> out;
    out.reserve(json.size());
    for (const auto &v : json)
        out.append(ItemRecord::fromJson(v.toObject()));
    return out;
}

// Sellable stock items, spread over the catalogue.
std::vector<int> sellable(const QList<ItemRecord> &items, int count, int start)
{
    std::vector<int> out;
    for (int i = start; i < items.size() && static_cast<int>(out.size()) < count; i += 397)
        if (items[i].isStockItem && items[i].stock >= 50 && !items[i].uomDetails.isEmpty()
            && items[i].uomDetails.first().factor() <= 1)
            out.push_back(i);
    return out;
}

QList<HeldTransaction> heldSales(const QList<ItemRecord> &items)
{
    QList<HeldTransaction> held;
    const std::vector<int> picks = sellable(items, kHeldSales * kLinesPerHeldSale, 101);
    for (int s = 0; s < kHeldSales; ++s) {
        HeldTransaction h;
        for (int l = 0; l < kLinesPerHeldSale; ++l) {
            const int i = picks[static_cast<size_t>((s * kLinesPerHeldSale + l) % picks.size())];
            CartItem line;
            line.item = items[i];
            line.uom = items[i].uomDetails.first();
            line.quantity = 1 + (l % 3);
            line.discountedRate = line.uom.price;
            line.totalPrice = line.uom.price * double(line.quantity);
            h.items << line;
        }
        held << h;
    }
    return held;
}

// Search and recount on the core classes alone.
void benchCore(const QList<ItemRecord> &items)
{
    PosState state;
    ItemListModel model(state);

    QElapsedTimer t;
    t.start();
    state.setItems(items);
    const double applyMs = ms(t.nsecsElapsed());

    for (int i : sellable(items, kCartLines, 0))
        state.addToCart(state.items()[i], state.items()[i].uomDetails.first(), 2);
    const QList<HeldTransaction> held = heldSales(items);

    // Three-letter queries: common ones and pieces of random names.
    QStringList queries = {"mil", "sug", "ric", "oil", "bre", "soa", "tea", "pan", "jui", "wat", "cre", "bis",
                           "500", "kg ", "zzq", "Ora", "lot", "nil", "tab", "dia"};
    std::mt19937 rng(3);
    for (int k = 0; k < 20; ++k) {
        const QString name = items[static_cast<int>(rng() % items.size())].itemName;
        if (name.size() >= 3)
            queries << name.mid(static_cast<int>(rng() % (name.size() - 2)), 3);
    }
    std::vector<double> filterModel;
    std::vector<double> filterOnly;
    for (int round = 0; round < 5; ++round) {
        for (const QString &q : std::as_const(queries)) {
            t.restart();
            model.setSearchText(q);
            filterModel.push_back(ms(t.nsecsElapsed()));
            model.setSearchText(QString());
            t.restart();
            const QList<int> hits = model.filterItems(q);
            filterOnly.push_back(ms(t.nsecsElapsed()));
            Q_UNUSED(hits);
        }
    }

    std::vector<double> recount;
    for (int round = 0; round < 20; ++round) {
        t.restart();
        state.setHeldTransactions(held);
        recount.push_back(ms(t.nsecsElapsed()));
    }
    // A load as the screen applies it: the index and a private copy of the
    // records are built on a worker, then applied on the event loop.
    std::vector<double> builds;
    std::vector<double> copies;
    std::vector<double> loads;
    for (int round = 0; round < 5; ++round) {
        t.restart();
        QList<ItemRecord> copy(items.cbegin(), items.cend());
        copies.push_back(ms(t.nsecsElapsed()));
        auto index = CatalogueIndex::build(copy);
        builds.push_back(ms(t.nsecsElapsed()));
        t.restart();
        state.setItems(std::move(copy), std::move(index));
        loads.push_back(ms(t.nsecsElapsed()));
    }
    std::vector<double> cartOps;
    for (int round = 0; round < 50; ++round) {
        t.restart();
        state.increaseQuantity(round % kCartLines);
        cartOps.push_back(ms(t.nsecsElapsed()));
    }

    std::printf("catalogue: %d items, %lld cart lines, %lld held sales (%d lines each)\n", kItems,
                static_cast<long long>(state.cartItems().size()), static_cast<long long>(state.heldTransactions().size()),
                kLinesPerHeldSale);
    std::printf("filter, 3-letter query (model refilter + reset): median %.2f ms, max %.2f ms over %zu runs\n",
                median(filterModel), *std::max_element(filterModel.begin(), filterModel.end()), filterModel.size());
    std::printf("filter, 3-letter query (filterItems alone):      median %.2f ms\n", median(filterOnly));
    std::printf("stock recount (server stock - cart - held, counters): median %.2f ms, max %.2f ms\n", median(recount),
                *std::max_element(recount.begin(), recount.end()));
    std::printf("apply a catalogue, everything on the event loop: %.1f ms\n", applyMs);
    std::printf("apply a catalogue as the screen does: worker %.1f ms (copy %.1f ms), then event loop %.1f ms (median)\n",
                median(builds), median(copies), median(loads));
    std::printf("one cart change (one unit more, counters):  median %.3f ms\n", median(cartOps));
}

// The real screen from a stored catalogue, then scrolling.
void benchScreen(const QList<ItemRecord> &items)
{
    const QString user = QString::fromLatin1(SampleBackend::kDemoUser);
    TestProfile profile;
    ManualClock clock(QDateTime::currentDateTime());
    MemoryCredentialStore creds;
    // The server on a thread of its own, as a remote one would be: its work is
    // not the screen's. It answers every picture with a small PNG.
    QThread serverThread;
    auto *anchor = new QObject;
    anchor->moveToThread(&serverThread);
    serverThread.start();
    FakeServer *serverPtr = nullptr;
    QMetaObject::invokeMethod(
        anchor,
        [&serverPtr] {
            serverPtr = new FakeServer;
            QImage img(320, 320, QImage::Format_RGB32);
            img.fill(QColor(0x2E7D32));
            QByteArray png;
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "JPG");
            serverPtr->setFallback([png](const FakeRequest &) { return FakeResponse::raw(png, "image/jpeg"); });
            serverPtr->listen();
        },
        Qt::BlockingQueuedConnection);
    FakeServer &server = *serverPtr;
    QNetworkAccessManager nam;
    ApiClient api(nam, clock);
    FakeConnectivity connectivity;
    RecordingNotifier notifier;
    ServerAddressFile addressFile(profile.paths, clock);
    PreferenceStore &prefs = *profile.prefs;

    QCoro::waitFor(creds.write(QStringLiteral("sidToken"), QStringLiteral("sid")));
    QCoro::waitFor(creds.write(QStringLiteral("apiKey"), QStringLiteral("key")));
    QCoro::waitFor(creds.write(QStringLiteral("apiSecret"), QStringLiteral("secret")));
    prefs.setString(QStringLiteral("fullName"), QStringLiteral("Bench Cashier"));
    prefs.setString(QStringLiteral("userEmail"), user);
    prefs.setBool(QStringLiteral("is_logged_in"), true);
    prefs.setString(QStringLiteral("tokenExpiry"),
                    clock.now().addSecs(3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    prefs.setString(QStringLiteral("cached_users"), QStringLiteral("[]"));

    ItemFetchService service(api, prefs, clock, &notifier);
    AuthProvider auth(prefs, creds, addressFile, api, connectivity, clock);
    api.setSession(&auth);
    auth.saveBaseUrl(server.baseUrl());
    QCoro::waitFor(auth.waitUntilRestored());
    QCoro::waitFor(service.cache().store(user, items, true));
    // The server is out of reach: the screen works from what this computer holds.
    connectivity.setConnected(false);

    Settings settings(&prefs);
    FakeInternetProbe probe(false);
    RecordingUrlLauncher urls;
    DesktopHaptics haptics;
    DatabaseHelper database(profile.paths, clock);
    CompanyHolder company(database);
    CustomerDataService customers(api, prefs, clock);
    PendingQueue queue(prefs, api, probe, clock);
    MaterialRequestEvents materialRequests;
    SalesEvents sales;
    PurchaseEvents purchases;
    SaleFollowUps::connect(queue.invoices(), service, customers, sales);
    AppContext ctx{
        .clock = clock,
        .paths = profile.paths,
        .prefs = prefs,
        .credentials = creds,
        .api = api,
        .settings = settings,
        .notifier = notifier,
        .connectivity = connectivity,
        .probe = probe,
        .urls = urls,
        .haptics = haptics,
        .auth = auth,
        .database = database,
        .company = company,
        .items = service,
        .customers = customers,
        .pendingQueue = queue,
        .materialRequests = materialRequests,
        .sales = sales,
        .purchases = purchases,
    };

    QElapsedTimer t;
    t.start();
    SupermarketPOS screen(ctx);
    screen.resize(1366, 768);
    screen.show();
    ItemGridView *grid = screen.grid();

    // Drawn: the grid's first paint with the whole catalogue in it.
    struct PaintWatch : QObject
    {
        ItemGridView *grid;
        qint64 drawnAt = -1;
        QElapsedTimer *clock;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && drawnAt < 0 && grid->model()->rowCount() == kItems)
                drawnAt = clock->nsecsElapsed();
            return false;
        }
    } watch;
    watch.grid = grid;
    watch.clock = &t;
    grid->viewport()->installEventFilter(&watch);
    while (watch.drawnAt < 0 && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double drawnMs = ms(watch.drawnAt);
    QScrollBar *bar = grid->verticalScrollBar();
    std::printf("warm cache -> drawn grid of %d items: %.0f ms (scroll range %d px)\n", grid->model()->rowCount(), drawnMs,
                bar->maximum());

    // Let the start-up settle before scrolling.
    const QDateTime settleUntil = QDateTime::currentDateTime().addMSecs(1500);
    while (QDateTime::currentDateTime() < settleUntil)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (qEnvironmentVariableIsSet("BENCH_SCREENSHOT")) {
        // A look at the screen: a few lines in the cart first.
        PosState &state = screen.state();
        for (int row = 0; row < 6; ++row) {
            const ItemRecord &r = screen.itemModel().itemAt(row);
            if (ItemListModel::isAvailable(r) && !r.uomDetails.isEmpty())
                state.addToCart(r, r.uomDetails.first(), 1);
        }
        QCoreApplication::processEvents();
        screen.grab().save(qEnvironmentVariable("BENCH_SCREENSHOT"));
    }

    // Scrolling as a user does it: a step every 8 ms (wheel notches of three
    // lines, then page steps, then jumps anywhere), each step painted by the
    // event loop as usual. A zero-interval timer fires between any two events
    // the loop handles; the longest gap between its firings is the longest
    // stall of the event loop.
    std::vector<int> targets;
    {
        int v = bar->value();
        for (int i = 0; i < 300; ++i)
            targets.push_back(v += 3 * bar->singleStep());
        for (int i = 0; i < 100; ++i)
            targets.push_back(v += bar->pageStep());
        std::mt19937 rng(5);
        for (int i = 0; i < 100; ++i)
            targets.push_back(static_cast<int>(rng() % static_cast<unsigned>(std::max(1, bar->maximum()))));
    }
    std::vector<double> steps; // gaps of the watcher, per phase
    double phaseMax[3] = {0, 0, 0};
    size_t next = 0;
    QEventLoop loop;
    QElapsedTimer sinceLast;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const double gap = ms(sinceLast.nsecsElapsed());
        sinceLast.restart();
        steps.push_back(gap);
        const int phase = next <= 300 ? 0 : next <= 400 ? 1 : 2;
        phaseMax[phase] = std::max(phaseMax[phase], gap);
    });
    QTimer stepper;
    stepper.setInterval(8);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (next >= targets.size()) {
            loop.quit();
            return;
        }
        bar->setValue(targets[next++]);
    });
    sinceLast.start();
    watcher.start();
    stepper.start();
    loop.exec();
    watcher.stop();
    stepper.stop();
    std::printf("  longest stall: wheel steps %.2f ms, page steps %.2f ms, jumps %.2f ms\n", phaseMax[0], phaseMax[1],
                phaseMax[2]);

    {
        // Drawing one card from scratch (what a card new on screen costs once).
        ItemCardDelegate *delegate = grid->cardDelegate();
        QPixmap pm(grid->cellSize());
        QStyleOptionViewItem option;
        option.font = grid->font();
        option.rect = QRect(QPoint(0, 0), grid->cellSize());
        option.state = QStyle::State_Enabled;
        QElapsedTimer s;
        s.start();
        for (int row = 20000; row < 20000 + kCardDraws; ++row) {
            QPainter p(&pm);
            delegate->paint(&p, option, grid->model()->index(row, 0));
        }
        std::printf("  drawing one card from scratch: %.3f ms\n", ms(s.nsecsElapsed()) / kCardDraws);
    }
    std::vector<double> paints;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer s;
        s.start();
        grid->viewport()->repaint();
        paints.push_back(ms(s.nsecsElapsed()));
    }
    std::printf("  one full repaint of the visible cards: median %.2f ms, max %.2f ms\n", median(paints),
                *std::max_element(paints.begin(), paints.end()));
    std::printf("scrolling (%zu steps): longest event-loop stall %.2f ms\n", targets.size(),
                *std::max_element(steps.begin(), steps.end()));

    // Searching on the screen: typing three letters, each a refilter of the grid.
    std::vector<double> typing;
    const QStringList words = {QStringLiteral("sug"), QStringLiteral("mil"), QStringLiteral("oil")};
    for (const QString &word : words) {
        screen.searchField()->clear();
        QCoreApplication::processEvents();
        for (int n = 1; n <= 3; ++n) {
            QElapsedTimer s;
            s.start();
            screen.searchField()->setText(word.left(n));
            const double filtered = ms(s.nsecsElapsed());
            grid->viewport()->repaint();
            QCoreApplication::processEvents();
            typing.push_back(ms(s.nsecsElapsed()));
            std::printf("  key %d of %s: filter %.2f ms, total %.2f ms, rows %d\n", n, qPrintable(word), filtered,
                        typing.back(), grid->model()->rowCount());
        }
    }
    std::printf("typing in the search field (refilter + repaint per key): longest %.2f ms\n",
                *std::max_element(typing.begin(), typing.end()));
    qsizetype pictures = 0;
    QMetaObject::invokeMethod(
        &server, [&server, &pictures] { pictures = server.requests().size(); }, Qt::BlockingQueuedConnection);
    std::printf("pictures downloaded, decoded and drawn meanwhile: %lld\n", static_cast<long long>(pictures));
    api.setSession(nullptr);
    QMetaObject::invokeMethod(&server, [&server, anchor] { delete &server; delete anchor; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
}

// Reports every event that keeps the loop busy for long, when asked.
class BenchApp : public QApplication
{
public:
    using QApplication::QApplication;
    bool report = false;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!report)
            return QApplication::notify(receiver, event);
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        const QByteArray who = QByteArray(receiver->metaObject()->className()) + '/' + receiver->objectName().toUtf8()
            + (receiver->parent() ? '<' + QByteArray(receiver->parent()->metaObject()->className()) : QByteArray());
        const bool r = QApplication::notify(receiver, event);
        static const qint64 threshold = qEnvironmentVariableIntValue("BENCH_SLOW_EVENTS") * 100000;
        if (t.nsecsElapsed() > threshold)
            std::printf("    slow event: type %d to %s, %.1f ms\n", type, who.constData(), ms(t.nsecsElapsed()));
        return r;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
    BenchApp app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype itemsArg = args.indexOf(QStringLiteral("--items"));
    if (itemsArg >= 0 && itemsArg + 1 < args.size())
        kItems = std::max(1000, args.at(itemsArg + 1).toInt());
    app.report = qEnvironmentVariableIsSet("BENCH_SLOW_EVENTS");
    const QList<ItemRecord> items = catalogue();
    benchCore(items);
    benchScreen(items);
    return 0;
}
