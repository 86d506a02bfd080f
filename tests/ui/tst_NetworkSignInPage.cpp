// A shop network's sign-in page (a guest network that wants its terms
// accepted first) answers every address in the server's place, with status
// 200: the till takes it for what it is, not for the server. It sells and
// queues as it does offline, sends no sale into the page, says once where
// what stands is told that the network answers with a page of its own, and
// sends the queued sales by itself, each once, when the server answers again.
#include "PosTestEnv.h"
#include "SaleTestEnv.h"
#include "SampleCatalogue.h"
#include "SampleInvoices.h"
#include "SampleShop.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/api/ServerPingProbe.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/platform/NotificationQueue.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"
#include "core/pos/ItemListModel.h"
#include "core/pos/PosCustomerService.h"
#include "core/pos/PosState.h"
#include "core/pos/SaleStanding.h"
#include "ui/pos/ItemImageLoader.h"
#include "ui/pos/SaleButtons.h"
#include "ui/pos/SaleCompletion.h"
#include "ui/pos/SupermarketPOS.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/shell/CustomPosAppBar.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/shell/StatusLine.h"
#include "ui/shell/ToastNotifier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <chrono>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

// What a guest network shows in place of every address until its terms are accepted.
FakeResponse signInPage(const FakeRequest &)
{
    return FakeResponse::raw("<!DOCTYPE html><html><head><title>Guest Wi-Fi</title></head><body>"
                             "<form action=\"/accept\">Accept the terms of use to go online "
                             "<button>Accept</button></form></body></html>",
                             "text/html; charset=utf-8");
}

struct DeclinedPrint final : PrintDialogSeam
{
    QCoro::Task<bool> choosePrinter(QPrinter &, QPointer<QWidget>) override { co_return false; }
};

// The program's window over the sample shop as the program builds it: its
// check of the server, its queue of sales following that check, the selling
// page under the title bar, the toasts and the line for what stands.
struct Till : PosTestEnv
{
    ServerPingProbe ping{api, clock};
    PendingQueue queue{*profile.prefs, api, ping, clock};
    QWidget window;
    ToastNotifier toasts{&window};
    NotificationOverlay *overlay = NotificationOverlay::install(&window, clock);
    AppContext tillCtx = contextWith({.notifier = &toasts, .probe = &ping, .pendingQueue = &queue});
    DeclinedPrint declined;
    SupermarketPOS *screen = nullptr;
    StatusLine *line = nullptr;

    Till() { items->setProbe(&ping); }
    ~Till()
    {
        // The page first: it still tells the toasts as it goes.
        delete screen;
        items->setProbe(nullptr);
    }
    SupermarketPOS &open(QSize size)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new CustomPosAppBar(tillCtx, {}, &window));
        screen = new SupermarketPOS(tillCtx, &window);
        screen->sales()->setPrintDialog(&declined);
        column->addWidget(screen, 1);
        line = new StatusLine(toasts.standing(), &window);
        column->addWidget(line);
        window.setFixedSize(size);
        window.show();
        return *screen;
    }
    QStringList standing()
    {
        QStringList out;
        for (const StandingItem &i : toasts.standing().items())
            out << i.text;
        return out;
    }
    // Every toast shown since the window opened, whether it still shows or not.
    QStringList toastsShown() const { return m_shown; }
    void recordToasts()
    {
        QObject::connect(&overlay->queue(), &NotificationQueue::listChanged, &window, [this] {
            for (const NotificationItem &n : overlay->queue().notifications())
                if (!m_seen.contains(n.id)) {
                    m_seen.insert(n.id);
                    m_shown << n.message;
                }
        });
    }
    QStringList postedIds() const
    {
        QStringList ids;
        for (const FakeRequest &r : server.requestsTo(SaleTest::function()))
            ids << Json::text(r.json().value(QLatin1String("pendingId")));
        ids.sort();
        return ids;
    }
    int booked() { return static_cast<int>(backend->state<SampleInvoicesState>().posted.size()); }
    bool anyToCheck() const
    {
        for (const QJsonObject &r : queue.records())
            if (PendingTransaction::mayBeRecorded(r))
                return true;
        return false;
    }

private:
    QSet<quint64> m_seen;
    QStringList m_shown;
};

} // namespace

class TestNetworkSignInPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void salesWaitForTheServerBehindASignInPage();
    void picturesAnsweredByThePageComeWhenTheServerAnswers();
};

// Two sales queued before, a third sold at the counter while the page
// answers: for two minutes of the page nothing goes into it and nothing
// waits for a check; the line says once, calmly, what answers instead of the
// server. When the server answers again, the three go by themselves, each
// once, and the notice goes.
void TestNetworkSignInPage::salesWaitForTheServerBehindASignInPage()
{
    Till till;
    // The catalogue kept from the last day's work on this computer.
    QList<ItemRecord> kept;
    for (const QJsonValue &v : SampleCatalogue::served(*till.backend))
        kept << ItemRecord::fromJson(v.toObject());
    QVERIFY(QCoro::waitFor(till.items->cache().store(QString::fromLatin1(SampleBackend::kDemoUser), kept, true)));
    // And its customers, as the page stores them.
    const ApiReply customers = QCoro::waitFor(till.api.send(PosCustomerService::customersRequest(*till.auth)));
    QVERIFY(customers.ok());
    till.profile.prefs->setString(PosCustomerService::cacheKey(QString::fromLatin1(SampleBackend::kDemoUser)),
                                  QString::fromUtf8(QJsonDocument(customers.message().toArray()).toJson(QJsonDocument::Compact)));
    for (const QString &id : {QStringLiteral("1768467611001"), QStringLiteral("1768467611002")})
        QVERIFY(QCoro::waitFor(till.queue.saveToPendingTransactions(SaleTest::queuedSale(id))));
    till.server.setInFront(&signInPage);
    till.recordToasts();
    SupermarketPOS &screen = till.open(QSize(1200, 800));
    QSignalSpy started(&screen, &SupermarketPOS::syncPendingTransactionsDue);
    QVERIFY(started.wait(5000));
    QTRY_VERIFY(!till.ping.reachability().isOnline());
    QVERIFY(till.ping.reachability().isAnsweredByPage());
    QTRY_VERIFY(!till.items->isFetching() && till.queue.isIdle());

    // A sale at the counter: queued as offline, not posted into the page.
    QTRY_VERIFY(!screen.state().items().isEmpty());
    PosState &state = screen.state();
    int at = -1;
    for (int i = 0; i < state.items().size() && at < 0; ++i)
        if (!state.items().at(i).uomDetails.isEmpty() && state.items().at(i).stock > 5
            && state.items().at(i).uomDetails.first().price > 0)
            at = i;
    QVERIFY(at >= 0);
    QVERIFY(state.addToCart(state.items().at(at), state.items().at(at).uomDetails.first(), 1));
    screen.sales()->setOpenPanel([&till](CheckoutRequest request) -> QCoro::Task<std::optional<CheckoutResult>> {
        PaymentEntry cash;
        cash.mode = QStringLiteral("Cash");
        cash.amount = request.totalAmount;
        CheckoutResult r;
        r.paidAmount = cash.amount;
        r.paymentEntries = {cash};
        r.selectedCustomer = request.customer.value_or(CustomerRecord());
        r.date = till.clock.now();
        co_return r;
    });
    auto *row = screen.findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    QVERIFY(row);
    QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
    QTRY_VERIFY2(till.queue.count() == 3, qPrintable(till.toastsShown().join(u'|')));
    QTRY_VERIFY(state.isCartEmpty() && !state.isCartLocked());
    QVERIFY(state.heldTransactions().isEmpty());

    // Two minutes of the page: the server's check asked again and again, the
    // page taken for what it is every time.
    const QString told = SaleStanding::answeredByPageText(3);
    QTRY_COMPARE(till.standing(), QStringList{told});
    const auto pings = [&till] { return till.server.requestsTo(QString::fromLatin1(ServerPingProbe::kPath)).size(); };
    const QDateTime pageUntil = till.clock.now().addSecs(120);
    int looks = 0;
    while (till.clock.now() < pageUntil) {
        // The time goes on a second at a time until the next look is asked.
        const qsizetype asked = pings();
        QTRY_VERIFY((till.clock.advance(1s), pings() > asked));
        ++looks;
        QVERIFY(!till.ping.reachability().isOnline());
        QTRY_VERIFY(till.queue.isIdle());
    }
    QVERIFY(looks >= 6);
    QCOMPARE(till.server.requestsTo(SaleTest::function()).size(), 0);
    QVERIFY(!till.anyToCheck());
    QCOMPARE(till.queue.count(), 3);
    QCOMPARE(till.standing(), QStringList{told});
    QCOMPARE(till.line->shownText(), told);
    QCOMPARE(till.line->shownTone(), StandingItem::Tone::Calm);
    // Said once, in its place; no toast says it again or calls the page the server's.
    for (const QString &toast : till.toastsShown())
        QVERIFY2(!toast.contains(QStringLiteral("page")) && !toast.contains(QStringLiteral("could not be read"))
                     && !toast.contains(QStringLiteral("Failed")),
                 qPrintable(till.toastsShown().join(u'|')));
    QCOMPARE(till.booked(), 0);

    // The terms accepted: the server answers again, and the queue goes by
    // itself, each sale once; the notice goes.
    till.server.setInFront({});
    QTRY_VERIFY((till.clock.advance(1s), till.ping.reachability().isOnline()));
    QVERIFY(!till.ping.reachability().isAnsweredByPage());
    till.clock.advance(SupermarketPOS::kReconnectSyncDelay);
    QTRY_COMPARE(till.queue.count(), 0);
    QTRY_VERIFY(till.queue.isIdle());
    const QStringList posted = till.postedIds();
    QCOMPARE(posted.size(), 3);
    QCOMPARE(QSet<QString>(posted.cbegin(), posted.cend()).size(), 3);
    QCOMPARE(till.booked(), 3);
    QTRY_VERIFY(till.standing().isEmpty());
}

// The pictures the cards ask for while the page answers get the page, which
// is no picture: not the picture's fault, so they are asked for again, and
// shown, once the server answers.
void TestNetworkSignInPage::picturesAnsweredByThePageComeWhenTheServerAnswers()
{
    Till till;
    SampleShop::servePictures(*till.backend);
    QList<ItemRecord> withPicture;
    QList<ItemRecord> without;
    for (const QJsonValue &v : SampleCatalogue::served(*till.backend)) {
        const ItemRecord r = ItemRecord::fromJson(v.toObject());
        (r.image.isEmpty() ? without : withPicture).append(r);
    }
    QVERIFY(!withPicture.isEmpty());
    const QString picture = withPicture.first().image;
    QVERIFY(QCoro::waitFor(
        till.items->cache().store(QString::fromLatin1(SampleBackend::kDemoUser), withPicture + without, true)));
    till.server.setInFront(&signInPage);
    SupermarketPOS &screen = till.open(QSize(1200, 800));
    ItemImageLoader *images = screen.images();
    QSignalSpy ready(images, &ItemImageLoader::imageReady);
    QTRY_VERIFY(screen.itemModel().rowCount() > 0);
    QTRY_VERIFY(images->hasFailed(picture));
    QTRY_VERIFY(!till.ping.reachability().isOnline());
    QVERIFY(ready.isEmpty());

    till.server.setInFront({});
    QTRY_VERIFY((till.clock.advance(1s), till.ping.reachability().isOnline()));
    const auto came = [&ready](const QString &path) {
        return std::any_of(ready.cbegin(), ready.cend(), [&path](const QList<QVariant> &s) { return s.at(0).toString() == path; });
    };
    QTRY_VERIFY(came(picture));
    QVERIFY(!images->hasFailed(picture));
    QVERIFY(!images->image(picture).isNull());
}

QTEST_MAIN(TestNetworkSignInPage)
#include "tst_NetworkSignInPage.moc"
