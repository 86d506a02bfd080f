// The selling page with its completion of sales: the restore and the
// synchronisation at start, the synchronisation after a reconnection, and the
// cart's Hold, Load and Checkout buttons.
#include "FakeInternetProbe.h"
#include "PosTestEnv.h"
#include "SaleTestEnv.h"
#include "SampleBackend.h"
#include "TestProfile.h"
#include "core/api/ApiClient.h"
#include "core/catalogue/ItemFetchService.h"
#include "ui/app/MainWindow.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/pos/HeldTransactionsDialog.h"
#include "ui/pos/SaleDialogs.h"
#include "ui/widgets/ConfirmationDialog.h"
#include "ui/pos/SaleButtons.h"
#include "ui/pos/SaleCompletion.h"
#include "ui/pos/SupermarketPOS.h"
#include "core/pos/PosState.h"
#include "core/session/AuthProvider.h"
#include "core/storage/ServerAddressFile.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QtTest>
#include <qcorotask.h>

namespace {

const QString kUser = QString::fromLatin1(SampleBackend::kDemoUser);
const QString kPendingKey = QString::fromLatin1(PendingTransaction::kStoreKey);

struct Env : PosTestEnv
{
    PendingQueue *queue = nullptr;
    // The cashier declines every receipt: no system print dialog in a test.
    struct DeclinedPrint final : PrintDialogSeam
    {
        int asked = 0;
        QCoro::Task<bool> choosePrinter(QPrinter &, QPointer<QWidget>) override
        {
            ++asked;
            co_return false;
        }
    } declinedPrint;

    // The program's one queue, read by the test as well.
    void shareQueue() { queue = pendingQueue.get(); }
    std::unique_ptr<SupermarketPOS> openScreen()
    {
        auto screen = std::make_unique<SupermarketPOS>(ctx);
        screen->sales()->setPrintDialog(&declinedPrint);
        screen->resize(1200, 800);
        screen->show();
        return screen;
    }
    QStringList postedIds() const
    {
        QStringList ids;
        for (const FakeRequest &r : server.requestsTo(SaleTest::function()))
            ids.append(Json::text(r.json().value(QLatin1String("pendingId"))));
        return ids;
    }
};

bool settled(SupermarketPOS &screen)
{
    return QTest::qWaitFor([&] { return !screen.state().items().isEmpty() && !screen.isLoading(); }, 10000);
}

// The first stock item with stock and a priced unit.
int sellable(const PosState &state)
{
    for (int i = 0; i < state.items().size(); ++i) {
        const ItemRecord &r = state.items().at(i);
        if (r.isStockItem && r.stock >= 10 && !r.uomDetails.isEmpty() && r.uomDetails.first().price > 0
            && r.uomDetails.first().factor() == 1)
            return i;
    }
    return -1;
}

} // namespace

class TestSaleCompletion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUpRestoresAndSyncs();
    void reconnectionSyncsFiveSecondsLater();
    void holdLoadAndCheckoutButtons();
    void closingTheWindowDuringAPostAsksFirst();
};

void TestSaleCompletion::startUpRestoresAndSyncs()
{
    Env env;
    env.shareQueue();
    env.profile.prefs->setStringList(kPendingKey, {SaleTest::text(SaleTest::queuedSale(QStringLiteral("1001"))),
                                                   SaleTest::text(SaleTest::queuedSale(QStringLiteral("1002")))});
    env.profile.prefs->setString(QStringLiteral("held_transactions"),
                                 QStringLiteral(R"([{"items":[],"total":0,"customer":"Walk-in","isCreditSale":true,"invoice_discount":0,"timestamp":1}, 7])"));
    env.queue->loadPendingTransactions();
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    QTRY_COMPARE(screen->state().heldTransactions().size(), 1);
    QCOMPARE(screen->state().heldTransactions().first().customerName(), QStringLiteral("Walk-in"));
    QTRY_COMPARE(env.postedIds(), QStringList({QStringLiteral("1001"), QStringLiteral("1002")}));
    QTRY_COMPARE(env.queue->count(), 0);
    auto *button = screen->findChild<PendingSalesButton *>(QStringLiteral("PendingTransactionsButton"));
    QVERIFY(button);
    QCOMPARE(button->badgeText(), QString());
    QTRY_VERIFY(env.notifier.messages().contains(QStringLiteral("Sync completed: 2 succeeded")));
}

void TestSaleCompletion::reconnectionSyncsFiveSecondsLater()
{
    Env env;
    env.shareQueue();
    env.probe.setOnline(false);
    env.profile.prefs->setStringList(kPendingKey, {SaleTest::text(SaleTest::queuedSale(QStringLiteral("1001")))});
    env.queue->loadPendingTransactions();
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    QTRY_VERIFY(env.notifier.messages().contains(QStringLiteral("No internet connection. Cannot sync.")));
    auto *button = screen->findChild<PendingSalesButton *>(QStringLiteral("PendingTransactionsButton"));
    QCOMPARE(button->badgeText(), QStringLiteral("1"));

    env.probe.setOnline(true);
    env.connectivity.setConnected(false);
    env.connectivity.setConnected(true);
    env.clock.advance(std::chrono::milliseconds(4900));
    QTest::qWait(50);
    QVERIFY(env.postedIds().isEmpty());
    env.clock.advance(std::chrono::milliseconds(100));
    QTRY_COMPARE(env.postedIds(), QStringList{QStringLiteral("1001")});
    QTRY_COMPARE(button->total(), 0);
}

void TestSaleCompletion::holdLoadAndCheckoutButtons()
{
    Env env;
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    SaleCompletion *sales = screen->sales();
    QVERIFY(sales && sales->isAvailable());
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    QVERIFY(row);
    QVERIFY(!row->holdButton()->isEnabled());

    // Hold, then load it back through the dialog.
    QVERIFY(state.addToCart(item, item.uomDetails.first(), 2));
    QVERIFY(row->holdButton()->isEnabled());
    QTest::mouseClick(row->holdButton(), Qt::LeftButton);
    QVERIFY(state.isCartEmpty());
    QCOMPARE(row->loadButton()->text(), QStringLiteral("Load"));
    QCOMPARE(row->loadBadgeText(), QStringLiteral("1"));
    QTest::mouseClick(row->loadButton(), Qt::LeftButton);
    auto *held = screen->findChild<HeldTransactionsDialog *>(QStringLiteral("HeldTransactionsDialog"));
    QVERIFY(held);
    QCoreApplication::processEvents();
    const QRect card = held->list()->visualRect(held->list()->model()->index(0, 0));
    QTest::mouseClick(held->list()->viewport(), Qt::LeftButton, {}, card.center());
    QTRY_COMPARE(state.cartItems().size(), 1);
    QCOMPARE(row->loadBadgeText(), QString());
    // The badge carries the full number, not "9+".
    state.setHeldTransactions(QList<HeldTransaction>(12));
    QCOMPARE(row->loadBadgeText(), QStringLiteral("12"));
    state.setHeldTransactions({});
    QCOMPARE(row->loadBadgeText(), QString());

    // Checkout with the panel answered: posted, change shown, cart cleared.
    sales->setSelectedCustomer(SaleTest::customer(QStringLiteral("Nakato Grace")));
    const double total = state.calculateTotal();
    sales->setOpenPanel([&](CheckoutRequest request) -> QCoro::Task<std::optional<CheckoutResult>> {
        PaymentEntry cash;
        cash.mode = QStringLiteral("Cash");
        cash.amount = request.totalAmount + 1000;
        CheckoutResult r;
        r.paidAmount = cash.amount;
        r.paymentEntries = {cash};
        r.selectedCustomer = request.customer.value_or(CustomerRecord());
        r.date = env.clock.now();
        r.remarks = request.invoiceId;
        co_return r;
    });
    // A slow answer: while the sale posts, the cart's buttons wait, visibly.
    env.server.onMethod("POST", SaleTest::function(), [](const FakeRequest &) {
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        return FakeResponse::message(m).after(400);
    });
    QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
    QTRY_VERIFY(!env.server.requestsTo(SaleTest::function()).isEmpty());
    QVERIFY(state.isCartLocked());
    QVERIFY(!row->checkoutButton()->isEnabled());
    QCOMPARE(row->checkoutButton()->text(), QStringLiteral("Processing…"));
    QVERIFY(!row->holdButton()->isEnabled());
    QVERIFY(!row->loadButton()->isEnabled());
    if (!qEnvironmentVariableIsEmpty("POS_SHOT_DIR"))
        screen->grab().save(qEnvironmentVariable("POS_SHOT_DIR") + QStringLiteral("/busy-checkout.png"));
    // Posted: the change to give shows first, and the receipt's print dialog
    // waits until the cashier has closed it, so that it never hides the change.
    ChangeDialog *change = nullptr;
    QTRY_VERIFY((change = screen->findChild<ChangeDialog *>()) && change->isVisible());
    QCOMPARE(change->amountLabel()->text(), QStringLiteral("UGX 1,000"));
    QCOMPARE(env.declinedPrint.asked, 0);
    QTest::mouseClick(change->okButton(), Qt::LeftButton);
    QTRY_COMPARE(env.declinedPrint.asked, 1);
    QTRY_VERIFY(state.isCartEmpty());
    QTRY_VERIFY(env.notifier.messages().contains(QStringLiteral("Transaction completed successfully!")));
    const QJsonObject body = env.server.lastRequestTo(SaleTest::function()).json();
    QCOMPARE(body.value(QLatin1String("customer_name")).toString(), QStringLiteral("Nakato Grace"));
    QCOMPARE(body.value(QLatin1String("invoiceAmount")).toDouble(), total);
    QTRY_VERIFY(row->checkoutButton()->isEnabled());
}

// Alt+F4 or the system closing the window while a sale is being posted asks
// first, naming the sale, as the title bar's close button does.
void TestSaleCompletion::closingTheWindowDuringAPostAsksFirst()
{
    Env env;
    env.shareQueue();
    env.server.onMethod("POST", SaleTest::function(), [](const FakeRequest &) {
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        return FakeResponse::message(m).after(4000);
    });
    QGuiApplication::setQuitOnLastWindowClosed(false);
    MainWindow window;
    window.guardClosing(env.ctx);
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Nothing in flight: the window closes without a question.
    window.close();
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(!window.findChild<ConfirmationOverlay *>());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCoro::Task<InvoicePostResult> post =
        env.queue->invoices().postInvoiceToAPI(SaleTest::queuedSale(QStringLiteral("1768467600123")));
    QTRY_COMPARE(env.queue->invoices().postsInFlight().size(), 1);
    const auto question = [&]() -> ConfirmationOverlay * {
        ConfirmationOverlay *found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = window.findChild<ConfirmationOverlay *>()) != nullptr; }, 3000);
        return found;
    };

    QCloseEvent byTheSystem;
    QCoreApplication::sendEvent(&window, &byTheSystem);
    QVERIFY(!byTheSystem.isAccepted());
    ConfirmationOverlay *ask = question();
    QVERIFY(ask);
    const QList<QLabel *> labels = ask->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
        return l->text().contains(QStringLiteral("1768467600123 (Nakato Grace)"))
            && l->text().contains(QStringLiteral("close the program"));
    }));
    // A second close while asking asks nothing more.
    window.close();
    QTest::qWait(50);
    QCOMPARE(window.findChildren<ConfirmationOverlay *>().size(), 1);
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.findChild<ConfirmationOverlay *>());
    QVERIFY(window.isVisible());

    window.close();
    ask = question();
    QVERIFY(ask);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.isVisible());
    QTRY_VERIFY(post.isReady());
}

QTEST_MAIN(TestSaleCompletion)
#include "tst_SaleCompletion.moc"
