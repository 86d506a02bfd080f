// The till started while the line to the server is down: it uses what it has
// at once (the stored customers, the stored catalogue), says once, calmly,
// that it works offline, and takes up what it could not do when the line returns.
#include "PosTestEnv.h"
#include "SaleTestEnv.h"
#include "SampleCatalogue.h"
#include "SampleShop.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/api/ServerPingProbe.h"
#include "core/platform/NotificationQueue.h"
#include "core/pos/SaleStanding.h"
#include "ui/shell/StatusLine.h"
#include "core/pos/PendingQueue.h"
#include "ui/app/RootShell.h"
#include "ui/shell/CustomPosAppBar.h"
#include "ui/shell/NotificationCard.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/shell/ToastNotifier.h"
#include "core/pos/ItemListModel.h"
#include "core/pos/PaymentModeService.h"
#include "core/pos/PosCustomerService.h"
#include "ui/pos/CustomerPanel.h"
#include "ui/pos/CustomerTypeAhead.h"
#include "ui/pos/ItemImageLoader.h"
#include "ui/pos/SaleCompletion.h"
#include "ui/pos/SupermarketPOS.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

const QString kUser = QString::fromLatin1(SampleBackend::kDemoUser);
const QString kCustomers = QStringLiteral("customer.get_customer_details");
const QString kPaymentModes = QStringLiteral("payment_entry.mode_of_payment");
const QString kPing = QString::fromLatin1(ServerPingProbe::kPath);

struct Env : PosTestEnv
{
    // The customer list the page kept from the last session on this computer.
    void keepCustomers(int count)
    {
        QJsonArray rows;
        for (int i = 1; i <= count; ++i) {
            const QString name = QStringLiteral("Kept Customer %1").arg(i, 3, 10, QLatin1Char('0'));
            rows.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("customer_name"), name}});
        }
        profile.prefs->setString(PosCustomerService::cacheKey(kUser),
                                 QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    }
    // The server's catalogue as stored by an earlier session, the items with
    // a picture first (so that the first cards show pictures); the server
    // serves the pictures it names.
    QStringList keepCatalogueWithPictures()
    {
        SampleShop::servePictures(*backend);
        QList<ItemRecord> withPicture;
        QList<ItemRecord> without;
        for (const QJsonValue &v : SampleCatalogue::served(*backend)) {
            const ItemRecord r = ItemRecord::fromJson(v.toObject());
            (r.image.isEmpty() ? without : withPicture).append(r);
        }
        QStringList pictures;
        for (const ItemRecord &r : std::as_const(withPicture))
            pictures << r.image;
        if (!QCoro::waitFor(items->cache().store(kUser, withPicture + without, true)))
            return {};
        return pictures;
    }
    // How many customers the server lists, asked as the page asks.
    int servedCustomers()
    {
        const ApiReply reply = QCoro::waitFor(api.send(PosCustomerService::customersRequest(*auth)));
        return reply.ok() ? static_cast<int>(reply.message().toArray().size()) : -1;
    }
};

// The line between the till and the sample server drops what is sent: the
// server's check is lost on the way, and the calls held here get no answer
// (the server holds them) until the line returns.
struct DroppingLine
{
    Env &env;
    FakeGate lost;
    QList<QPair<QString, FakeHandler>> served;

    DroppingLine(Env &e, const QStringList &held)
        : env(e)
    {
        for (const QString &function : held) {
            const FakeHandler answer = env.server.route("GET", function);
            served.append({function, answer});
            env.server.onMethod("GET", function, [this, answer](const FakeRequest &req) { return answer(req).heldBy(lost); });
        }
        served.append({kPing, env.server.route("GET", kPing)});
        env.server.on("GET", kPing, [](const FakeRequest &) { return FakeResponse::drop(); });
    }
    ~DroppingLine() { lost.open(); }
    // The line is back: the server answers as usual (what it held stays held).
    void returns()
    {
        for (const auto &[function, answer] : std::as_const(served)) {
            if (function == kPing)
                env.server.on("GET", kPing, answer);
            else
                env.server.onMethod("GET", function, answer);
        }
    }
};

// The selling page as the program builds it: the catalogue, the customers
// and the queue of sales follow one check of the server.
struct Till
{
    ServerPingProbe ping;
    AppContext ctx;
    std::unique_ptr<SupermarketPOS> screen;

    explicit Till(Env &env, Notifier *notifier = nullptr)
        : ping(env.api, env.clock)
        , ctx(env.contextWith({.notifier = notifier, .probe = &ping}))
    {
        env.items->setProbe(&ping);
    }
    SupermarketPOS &open(const QSize &size = QSize(1200, 800))
    {
        screen = std::make_unique<SupermarketPOS>(ctx);
        screen->resize(size);
        screen->show();
        return *screen;
    }
};

// The program's window: the title bar over the selling page, and the
// window's toasts in their overlay.
struct TillWindow
{
    QWidget window;
    ToastNotifier toasts{&window};
    NotificationOverlay *overlay;
    Till till;
    RootShell *shell = nullptr;
    StatusLine *line = nullptr;

    explicit TillWindow(Env &env)
        : overlay(NotificationOverlay::install(&window, env.clock))
        , till(env, &toasts)
    {
    }
    ~TillWindow()
    {
        // The page first: it still tells the toasts as it goes.
        delete shell;
    }
    SupermarketPOS &open(const QSize &size)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *screen = new SupermarketPOS(till.ctx);
        shell = new RootShell(screen, &window);
        shell->setTitleBar(new CustomPosAppBar(till.ctx, {}, shell));
        column->addWidget(shell);
        line = new StatusLine(toasts.standing(), &window);
        column->addWidget(line);
        window.setFixedSize(size);
        window.show();
        return *screen;
    }
    QStringList messages() const
    {
        QStringList out;
        for (const NotificationItem &n : overlay->queue().notifications())
            out << n.message;
        return out;
    }
    // What the window's line tells as standing.
    QStringList standing()
    {
        QStringList out;
        for (const StandingItem &i : toasts.standing().items())
            out << i.text;
        return out;
    }
};

// The customers the field offers for `text`, as the cashier sees them.
int suggestionsFor(SupermarketPOS &screen, Env &env, const QString &text)
{
    CustomerTypeAhead *field = screen.customerPanel()->typeAhead();
    screen.activateWindow();
    if (!QTest::qWaitForWindowActive(&screen))
        return -1;
    field->field()->setFocus();
    field->field()->clear();
    QTest::keyClicks(field->field(), text);
    env.clock.advance(std::chrono::milliseconds(CustomerTypeAhead::kDebounceMs));
    if (!QTest::qWaitFor([&] { return field->suggestionList()->isVisible(); }, 5000))
        return -1;
    return field->suggestionList()->model()->rowCount();
}

} // namespace

class TestOfflineStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void customerFieldServesTheKeptListWhileTheLineIsDown_data();
    void customerFieldServesTheKeptListWhileTheLineIsDown();
    void picturesTheLineKeptAwayComeWhenItReturns();
    void oneCalmNoticeTellsTheTillWorksOffline();
    void aFailedLoadSellsFromTheCatalogueInHand();
};

void TestOfflineStart::customerFieldServesTheKeptListWhileTheLineIsDown_data()
{
    // Whether the server's check had found it unreachable before the page
    // started, or finds it while the page's customer load is under way.
    QTest::addColumn<bool>("knownAtStart");
    QTest::newRow("known unreachable at start") << true;
    QTest::newRow("found unreachable during the load") << false;
}

// With the line down, a named or credit sale can start at once: the customer
// field lists the kept customers and takes input, without waiting for the
// customers call's time-out. The load is not sent while the server is known
// unreachable, and one under way gives up as soon as that is known (the
// server still holding it). When the line returns, the list is loaded again.
void TestOfflineStart::customerFieldServesTheKeptListWhileTheLineIsDown()
{
    QFETCH(bool, knownAtStart);
    Env env;
    env.keepCustomers(245);
    const int served = env.servedCustomers();
    QVERIFY(served > 0 && served != 245);
    env.server.clearRequests();
    env.probe.setOnline(false); // the queue's own check at start
    DroppingLine line(env, {kCustomers, kPaymentModes});
    Till till(env);
    if (knownAtStart)
        QVERIFY(!QCoro::waitFor(till.ping.checkInternetConnection()));
    SupermarketPOS &screen = till.open();
    QSignalSpy started(&screen, &SupermarketPOS::syncPendingTransactionsDue);
    QVERIFY(started.wait(5000));
    PosCustomerService &customers = screen.customers();

    if (knownAtStart) {
        // Not sent at all.
        QVERIFY(!customers.isLoadingCustomers());
        QCOMPARE(env.server.requestsTo(kCustomers).size(), 0);
    } else {
        // Sent, and held by the server: the kept list serves meanwhile.
        QTRY_COMPARE(env.server.requestsTo(kCustomers).size(), 1);
        QVERIFY(customers.isLoadingCustomers());
    }
    QVERIFY(!screen.customerPanel()->isShowingLoading());
    QVERIFY(screen.customerPanel()->typeAhead()->field()->isEnabled());
    QVERIFY(!screen.selectedCustomer().isEmpty());
    QCOMPARE(suggestionsFor(screen, env, QStringLiteral("Kept")), 245);
    QCOMPARE(suggestionsFor(screen, env, QStringLiteral("Customer 24")), 6);

    if (!knownAtStart) {
        // The check finds the server unreachable: the load gives up at once,
        // its call still unanswered.
        QVERIFY(!QCoro::waitFor(till.ping.checkInternetConnection()));
        QTRY_VERIFY(!customers.isLoadingCustomers());
        QVERIFY(!line.lost.isOpen());
    }
    QVERIFY(customers.isOwed());
    QCOMPARE(customers.customers().size(), 245);
    for (const RecordingNotifier::Shown &shown : env.notifier.shown())
        QVERIFY2(!shown.message.contains(QStringLiteral("customers")), qPrintable(shown.message));

    // The line returns: the server's next check finds it, and the customers
    // are loaded again with the rest of what waited for it.
    const int asked = static_cast<int>(env.server.requestsTo(kCustomers).size());
    line.returns();
    env.clock.advance(ServerPingProbe::kWatchInterval);
    QTRY_VERIFY(till.ping.reachability().isOnline());
    env.clock.advance(SupermarketPOS::kReconnectSyncDelay);
    QTRY_COMPARE(env.server.requestsTo(kCustomers).size(), asked + 1);
    QTRY_COMPARE(customers.customers().size(), served);
    QVERIFY(!customers.isOwed());
    QVERIFY(!screen.customerPanel()->isShowingLoading());
}

// Pictures that could not come while the line was down are asked for again
// when it returns, and the cards on screen show them; a picture the server
// does not have stays a placeholder without being asked for again.
void TestOfflineStart::picturesTheLineKeptAwayComeWhenItReturns()
{
    Env env;
    const QStringList pictures = env.keepCatalogueWithPictures();
    QVERIFY(pictures.size() > 4);
    const QString missing = QStringLiteral("/files/items/no-such-picture.jpg");
    env.server.on("GET", missing, [](const FakeRequest &) { return FakeResponse::raw("not here", "text/plain", 404); });
    env.probe.setOnline(false); // the queue's own check at start
    env.server.setLineDown(true);
    Till till(env);
    QVERIFY(!QCoro::waitFor(till.ping.checkInternetConnection()));
    SupermarketPOS &screen = till.open();
    ItemImageLoader *images = screen.images();
    QSignalSpy ready(images, &ItemImageLoader::imageReady);

    // The first cards show placeholders: their pictures cannot come.
    QTRY_VERIFY(screen.itemModel().rowCount() > 0);
    QTRY_VERIFY(images->hasFailed(pictures.first()));
    QVERIFY(ready.isEmpty());

    // The line returns: the server's next check finds it, and the cards on
    // screen ask again, without anything scrolling or being clicked.
    env.server.setLineDown(false);
    env.server.clearRequests();
    env.clock.advance(ServerPingProbe::kWatchInterval);
    QTRY_VERIFY(till.ping.reachability().isOnline());
    const auto came = [&ready](const QString &path) {
        return std::any_of(ready.cbegin(), ready.cend(), [&path](const QList<QVariant> &s) { return s.at(0).toString() == path; });
    };
    QTRY_VERIFY(came(pictures.first()));
    QVERIFY(!images->hasFailed(pictures.first()));
    QVERIFY(!images->image(pictures.first()).isNull());
    QCOMPARE(env.server.requestsTo(pictures.first()).size(), 1);

    // A picture the server answers it does not have stays failed, the line
    // returning again or not.
    QVERIFY(images->image(missing).isNull());
    QTRY_VERIFY(images->hasFailed(missing));
    images->lineReturned();
    QVERIFY(images->image(missing).isNull());
    QTest::qWait(50);
    QCOMPARE(env.server.requestsTo(missing).size(), 1);
}

// Started with the line down, the till says calmly, in the window's line for
// what stands, that it works offline and what waits for the line, until the
// line returns; what its own start-up work found meanwhile is only logged.
// The cashier's own sync, asked for from the pending sales, still says why
// nothing went.
void TestOfflineStart::oneCalmNoticeTellsTheTillWorksOffline()
{
    Env env;
    env.keepCustomers(245);
    QVERIFY(!env.keepCatalogueWithPictures().isEmpty());
    for (const QString &id : {QStringLiteral("1001"), QStringLiteral("1002")})
        QVERIFY(QCoro::waitFor(env.pendingQueue->saveToPendingTransactions(SaleTest::queuedSale(id))));
    env.probe.setOnline(false); // the queue's own check
    env.server.setLineDown(true);
    TillWindow till(env);
    QVERIFY(!QCoro::waitFor(till.till.ping.checkInternetConnection()));
    SupermarketPOS &screen = till.open(QSize(1200, 800));
    QSignalSpy started(&screen, &SupermarketPOS::syncPendingTransactionsDue);
    QVERIFY(started.wait(5000));
    // The start-up's work has run its course: the catalogue, the customers,
    // the payment modes and the queue's sync.
    QTRY_VERIFY(!env.items->isFetching() && !env.pendingQueue->isSyncing() && !screen.customers().isLoadingCustomers());
    QTRY_VERIFY(!screen.paymentModes().paymentModes().isEmpty());
    QTRY_COMPARE(screen.itemModel().rowCount(), static_cast<int>(SampleCatalogue::served(*env.backend).size()));
    QCoreApplication::processEvents();

    const QString calm = SaleStanding::offlineText(2);
    QCOMPARE(calm, QStringLiteral("Working offline: sales are queued and sent when the server can be reached. "
                                  "2 sales are waiting."));
    // Told in the window's line for what stands, calmly; nothing passes as a toast.
    QTRY_COMPARE(till.standing(), QStringList{calm});
    QCOMPARE(till.line->shownText(), calm);
    QCOMPARE(till.line->shownTone(), StandingItem::Tone::Calm);
    QVERIFY2(till.messages().isEmpty(), qPrintable(till.messages().join(u'|')));
    // Nothing else was told, the catalogue's word included.
    QVERIFY2(env.notifier.shown().isEmpty(), qPrintable(env.notifier.messages().join(u'|')));

    // Another sale queued: the line says so, where it stands.
    QVERIFY(QCoro::waitFor(env.pendingQueue->saveToPendingTransactions(SaleTest::queuedSale(QStringLiteral("1003")))));
    QTRY_COMPARE(till.standing(), QStringList{SaleStanding::offlineText(3)});

    // The cashier's sync is told why nothing went.
    QCoro::waitFor(screen.sales()->syncFromDialog());
    QCOMPARE(till.messages(), QStringList{QStringLiteral("No internet connection. Cannot sync.")});

    // The line returns: the server's next check finds it, and the notice goes.
    env.server.setLineDown(false);
    env.clock.advance(ServerPingProbe::kWatchInterval);
    QTRY_VERIFY(till.till.ping.reachability().isOnline());
    QTRY_VERIFY(till.standing().isEmpty());
    QVERIFY(!screen.tellsOffline());
}

// The server cannot be reached and the page has no catalogue of its own yet
// (here: the stored one went since the service read it; at a start: it is
// still being laid out for the grid): the failed load answers with the
// catalogue the service holds, and the page sells from it. No red word says
// the items could not be loaded while they are in hand.
void TestOfflineStart::aFailedLoadSellsFromTheCatalogueInHand()
{
    Env env;
    QVERIFY(!env.keepCatalogueWithPictures().isEmpty());
    const int served = static_cast<int>(SampleCatalogue::served(*env.backend).size());
    QCOMPARE(QCoro::waitFor(env.items->loadCachedItems(*env.auth)).size(), served);
    QCoro::waitFor(env.items->cache().clearUser(kUser));
    QVERIFY(!QCoro::waitFor(env.items->cache().load(kUser)));
    env.server.setLineDown(true);
    TillWindow till(env);
    SupermarketPOS &screen = till.open(QSize(1200, 800));
    QTRY_VERIFY(env.items->isFetching());
    QTRY_VERIFY(!env.items->isFetching());
    QTRY_COMPARE(screen.itemModel().rowCount(), served);
    QCoreApplication::processEvents();
    const QStringList told = till.messages();
    for (const QString &message : told)
        QVERIFY2(!message.contains(QStringLiteral("Network error")) && !message.contains(QStringLiteral("Failed to load")),
                 qPrintable(told.join(u'|')));
}

QTEST_MAIN(TestOfflineStart)
#include "tst_OfflineStart.moc"
