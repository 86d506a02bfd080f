// The selling page with its completion of sales: the restore and the
// synchronisation at start, the synchronisation after a reconnection, and the
// cart's Hold, Load and Checkout buttons.
#include "FakeInternetProbe.h"
#include "HeldPress.h"
#include "PosTestEnv.h"
#include "SaleTestEnv.h"
#include "SampleBackend.h"
#include "SampleCatalogue.h"
#include "SampleShop.h"
#include "StoreFaults.h"
#include "TestDisplays.h"
#include "UnsureSaleAnswers.h"
#include "core/pos/InvoiceService.h"
#include "TestProfile.h"
#include "core/api/ApiClient.h"
#include "core/api/ServerPingProbe.h"
#include "core/pos/PaymentModeService.h"
#include "ui/pos/CheckoutPopup.h"
#include "ui/pos/CheckoutSections.h"
#include "ui/pos/PaymentLineRow.h"
#include "core/format/Money.h"
#include "core/catalogue/ItemFetchService.h"
#include "ui/app/MainWindow.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/pos/HeldTransactionsDialog.h"
#include "ui/pos/PendingTransactionsDialog.h"
#include "ui/pos/ItemCardDelegate.h"
#include "ui/pos/ItemGridView.h"
#include "ui/pos/UomSelectionDialog.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "core/sales/SalesWorkspace.h"
#include "core/pos/ItemListModel.h"
#include "ui/pos/LoadOverCartDialog.h"
#include "ui/pos/RecordedSaleDialog.h"
#include "ui/pos/SaleDialogs.h"
#include "ui/widgets/ConfirmationDialog.h"
#include "ui/pos/SaleButtons.h"
#include "ui/pos/CartPanel.h"
#include "ui/style/Palette.h"
#include "ui/pos/SignOutCartDialog.h"
#include "ui/widgets/PrintConfirmationDialog.h"
#include "ui/shell/CustomPosAppBar.h"
#include "ui/shell/MenuDrawer.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/shell/StatusLine.h"
#include "ui/shell/TitleBarParts.h"
#include "ui/shell/ToastNotifier.h"
#include "ui/pos/SaleCompletion.h"
#include "ui/pos/SupermarketPOS.h"
#include "core/platform/NotificationQueue.h"
#include "core/pos/BarcodeScanHandler.h"
#include "core/pos/HeldSales.h"
#include "core/pos/PosState.h"
#include "core/session/AuthProvider.h"
#include "core/storage/ServerAddressFile.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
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
    // The sample server's own answer to a sale, `ms` late.
    void answerSalesLate(int ms)
    {
        const FakeHandler book = server.route("POST", SaleTest::function());
        QVERIFY(book);
        server.onMethod("POST", SaleTest::function(), [book, ms](const FakeRequest &req) { return book(req).after(ms); });
    }
    // The demo cashier signs in (again).
    void signIn()
    {
        SessionTokens t;
        t.apiKey = QString::fromLatin1(SampleBackend::kApiKey);
        t.apiSecret = QString::fromLatin1(SampleBackend::kApiSecret);
        t.sid = QString::fromLatin1(SampleBackend::kSessionId);
        t.fullName = QString::fromLatin1(SampleBackend::kDemoFullName);
        t.user = kUser;
        t.userType = QStringLiteral("User");
        QCoro::waitFor(auth->setTokens(t));
    }
};

// The checkout panel, confirmed with the exact amount in cash.
void answerPanelWithCash(SaleCompletion &sales, Clock &clock)
{
    sales.setOpenPanel([&clock](CheckoutRequest request) -> QCoro::Task<std::optional<CheckoutResult>> {
        PaymentEntry cash;
        cash.mode = QStringLiteral("Cash");
        cash.amount = request.totalAmount;
        CheckoutResult r;
        r.paidAmount = cash.amount;
        r.paymentEntries = {cash};
        r.selectedCustomer = request.customer.value_or(CustomerRecord());
        r.date = clock.now();
        r.remarks = request.invoiceId;
        co_return r;
    });
}

// The confirmation laid over `window`, once it shows.
ConfirmationOverlay *overlayOver(QWidget *window)
{
    ConfirmationOverlay *found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = window->findChild<ConfirmationOverlay *>()) != nullptr; }, 3000);
    return found;
}

// "Load", then the first card of the held sales.
void loadFirstHeldSale(SupermarketPOS &screen, CartSaleButtons *row)
{
    QTest::mouseClick(row->loadButton(), Qt::LeftButton);
    auto *held = screen.window()->findChild<HeldTransactionsDialog *>(QStringLiteral("HeldTransactionsDialog"));
    QVERIFY(held);
    QCoreApplication::processEvents();
    const QRect card = held->list()->visualRect(held->list()->model()->index(0, 0));
    QTest::mouseClick(held->list()->viewport(), Qt::LeftButton, {}, card.center());
}

QString textOf(const ConfirmationOverlay *overlay)
{
    const QLabel *message = overlay->findChild<QLabel *>(QStringLiteral("confirmationMessage"));
    return message ? message->text() : QString();
}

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

// A window like the program's: the title bar above the selling page; both
// record where they send the application.
struct Shell
{
    MainWindow window;
    CustomPosAppBar *bar = nullptr;
    SupermarketPOS *screen = nullptr;
    QStringList navigations;

    explicit Shell(Env &env)
    {
        auto *content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        bar = new CustomPosAppBar(env.ctx, [this](const QString &route) { navigations << route; }, content);
        screen = new SupermarketPOS(env.ctx, content);
        screen->sales()->setPrintDialog(&env.declinedPrint);
        QObject::connect(screen, &SupermarketPOS::navigateTo, &window,
                         [this](const QString &route) { navigations << route; });
        col->addWidget(bar);
        col->addWidget(screen, 1);
        window.setContent(content);
        window.resize(1400, 900);
        window.show();
    }

    // Signs out the way the cashier does from `from`: the side menu, the
    // page's own button or a hold on the title bar's avatar.
    void signOutFrom(const QString &from)
    {
        if (from == QLatin1String("menu")) {
            QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("MenuButton")), Qt::LeftButton);
            MenuDrawer *menu = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (menu = window.findChild<MenuDrawer *>()) != nullptr; }, 3000));
            QAbstractButton *item = menu->entry(QStringLiteral("Sign Out"));
            QVERIFY(item);
            QTest::mouseClick(item, Qt::LeftButton);
        } else if (from == QLatin1String("page")) {
            QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("SignOut")), Qt::LeftButton);
        } else {
            // Held until the title bar's own long-press timer has fired.
            QVERIFY(HeldPress::longPress(bar->avatar(), TitleBarParts::PressGesture::kLongPressMs));
        }
    }
    // Any other question about signing out showing over the window.
    bool otherQuestionShown() const
    {
        for (const QDialog *d : window.findChildren<QDialog *>())
            if (d->isVisible() && !qobject_cast<const SignOutCartDialog *>(d) && !qobject_cast<const MenuDrawer *>(d))
                return true;
        return window.findChild<ConfirmationOverlay *>() != nullptr;
    }
};

// Where the grid draws the quick-add "+" of a catalogue item (scrolled into
// view), in the viewport's coordinates.
QRect quickAddRect(ItemGridView *grid, int catalogueIndex)
{
    for (int row = 0; row < grid->itemModel()->rowCount(); ++row) {
        if (grid->itemModel()->catalogueIndex(row) != catalogueIndex)
            continue;
        grid->scrollTo(grid->itemModel()->index(row));
        return ItemCardDelegate::geometry(grid->cardRect(row)).addButton;
    }
    return {};
}

// The colour of the quick-add button's disc, beside its "+", as the cashier sees it.
QColor quickAddInk(ItemGridView *grid, const QRect &button)
{
    QCoreApplication::processEvents();
    const QImage seen = grid->viewport()->grab().toImage();
    return seen.pixelColor(button.left() + 4, button.center().y());
}

// The colour at the middle of a cart line's control, as the cashier sees it.
QColor controlInk(CartPanel *panel, int line, CartLineDelegate::Control control)
{
    QCoreApplication::processEvents();
    const QImage seen = panel->list()->viewport()->grab().toImage();
    const QRect r = panel->controlRect(line, control);
    // The middle of "+" and of "×"; "−" is a bar through it.
    return seen.pixelColor(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

// The sample server's own sale route with one way of ending: "no answer" books
// the sale and closes the connection before answering (the client cannot tell
// whether it was recorded), "refused" turns it down, "posted" answers.
void answerSalesWith(Env &env, const QString &ending)
{
    const FakeHandler book = env.server.route("POST", SaleTest::function());
    QVERIFY(book);
    env.server.onMethod("POST", SaleTest::function(), [book, ending](const FakeRequest &req) {
        // The server's no with status 200, in one of the words its functions use.
        if (OwnAnswers::refusals().contains(ending))
            return OwnAnswers::refusal(ending);
        if (ending == QLatin1String("refused")) {
            QJsonObject m;
            m.insert(QStringLiteral("error"), QStringLiteral("Stock of the item is not enough"));
            return FakeResponse::message(m, 417);
        }
        if (ending == QLatin1String("server error"))
            return FakeResponse::json(QJsonObject(), 500); // the server's own, without a word
        FakeResponse answer = book(req);
        return ending == QLatin1String("no answer") ? FakeResponse::drop() : answer;
    });
}

// One sale of `quantity` of `item` through the checkout, ending as the server has it.
void sellAndPark(Env &env, SupermarketPOS &screen, const ItemRecord &item, const QString &ending)
{
    answerSalesWith(env, ending);
    QVERIFY(screen.state().addToCart(item, item.uomDetails.first(), 1));
    answerPanelWithCash(*screen.sales(), env.clock);
    auto *row = screen.findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
    QTRY_COMPARE(screen.state().heldTransactions().size(), 1);
    QTRY_VERIFY(!screen.state().isCartLocked());
}

qint64 shelfOf(const PosState &state, const QString &code)
{
    return state.items().at(state.indexOfItem(code)).stock;
}

// The question about a held sale that may be on the server, once it shows.
RecordedSaleDialog *recordedSaleQuestion(QWidget *screen)
{
    RecordedSaleDialog *found = nullptr;
    (void)QTest::qWaitFor(
        [&] { return (found = screen->window()->findChild<RecordedSaleDialog *>()) && found->isVisible(); }, 3000);
    return found;
}

// "Load", "Clear All" and its confirmation.
void clearAllHeld(QWidget *screen, CartSaleButtons *row)
{
    QTest::mouseClick(row->loadButton(), Qt::LeftButton);
    auto *held = screen->window()->findChild<HeldTransactionsDialog *>(QStringLiteral("HeldTransactionsDialog"));
    QVERIFY(held);
    QTest::mouseClick(held->clearAllButton(), Qt::LeftButton);
    BarrierDialog *confirm = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (confirm = screen->window()->findChild<BarrierDialog *>(
                                              QStringLiteral("ClearAllHeldConfirmation"))) != nullptr; }, 3000));
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("ConfirmButton")), Qt::LeftButton);
}

// The page's "Refresh": the catalogue is loaded again, the server's figures with it.
void refreshCatalogue(Env &env, SupermarketPOS &screen)
{
    const int loads = env.requestsTo(QStringLiteral("item.get_item_details"));
    QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("RefreshData")), Qt::LeftButton);
    QTRY_VERIFY(env.requestsTo(QStringLiteral("item.get_item_details")) > loads);
    QTRY_VERIFY(!screen.isLoading());
    QTest::qWait(50);
}

// The selling page in a window whose notices are the program's own toasts,
// with the line along its bottom that tells what stands, as the program
// builds it; a sign-out replaces the page with a new one at the next sign-in,
// as the routes do.
struct ToastShell
{
    Env &env;
    QWidget window;
    ToastNotifier toasts{&window};
    std::unique_ptr<AppContext> ctx;
    NotificationOverlay *overlay = nullptr;
    StatusLine *line = nullptr;
    QPointer<SupermarketPOS> screen;

    explicit ToastShell(Env &e)
        : env(e)
    {
        ctx = std::make_unique<AppContext>(env.contextWith({.notifier = &toasts}));
        overlay = NotificationOverlay::install(&window, env.clock);
        auto *col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        line = new StatusLine(toasts.standing(), &window);
        col->addWidget(line);
        window.resize(1400, 900);
        window.show();
        open();
    }
    // The page goes before the notifier it tells.
    ~ToastShell() { delete screen.data(); }
    void open()
    {
        delete screen.data();
        screen = new SupermarketPOS(*ctx, &window);
        screen->sales()->setPrintDialog(&env.declinedPrint);
        static_cast<QVBoxLayout *>(window.layout())->insertWidget(0, screen, 1);
        screen->show();
    }
    // The messages of the toasts shown now.
    QStringList toastTexts() const
    {
        QStringList out;
        for (const NotificationItem &n : overlay->queue().notifications())
            out << n.message;
        return out;
    }
    // What stands now (the items the line along the window's bottom tells).
    QStringList lineTexts()
    {
        QStringList out;
        for (const StandingItem &i : toasts.standing().items())
            out << i.text;
        return out;
    }
    // All the window tells now: its toasts, then what stands.
    QStringList standing() { return toastTexts() + lineTexts(); }
    QStringList interruptedNotices()
    {
        QStringList out;
        for (const QString &m : standing())
            if (m.contains(QLatin1String("interrupted")))
                out << m;
        return out;
    }
};

// How a notice names a held sale: as its card in Held sales does.
QString namedAsHeld(const HeldTransaction &held)
{
    return QStringLiteral("Sale for %1, UGX %2, held %3: ")
        .arg(held.customerName(), Money::formatCurrency(held.total),
             QDateTime::fromMSecsSinceEpoch(held.timestamp).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

// Marks the stored held sale at `position` as one whose post never settled.
void markStoredHeldSaleInterrupted(Env &env, int position, const QString &pendingId)
{
    const QString key = QStringLiteral("held_transactions");
    QList<HeldTransaction> held = HeldTransaction::listFromJson(
        QJsonDocument::fromJson(env.profile.prefs->getString(key).value_or(QString()).toUtf8()).array());
    QVERIFY(position < held.size());
    held[position].pendingId = pendingId;
    held[position].error = QString::fromLatin1(HeldSales::kClosedDuringPost);
    held[position].errorStored = true;
    env.profile.prefs->setString(
        key, QString::fromUtf8(QJsonDocument(HeldTransaction::listToJson(held, QString())).toJson(QJsonDocument::Compact)));
}

QJsonArray storedHeld(Env &env)
{
    return QJsonDocument::fromJson(env.profile.prefs->getString(QStringLiteral("held_transactions")).value_or(QString()).toUtf8())
        .array();
}

int storedHeldCount(Env &env)
{
    return int(storedHeld(env).size());
}

} // namespace

class TestSaleCompletion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUpRestoresAndSyncs();
    void reconnectionSyncsFiveSecondsLater();
    void paymentModesComeWhenTheLineReturns_data();
    void paymentModesComeWhenTheLineReturns();
    void startUpLeavesASaleThatMayBeOnTheServer();
    void holdLoadAndCheckoutButtons();
    void cartControlsLookInertWhileASalePosts();
    void loadingASaleThatMayBeOnTheServerAsksFirst_data();
    void loadingASaleThatMayBeOnTheServerAsksFirst();
    void clearingASaleThatMayBeOnTheServerKeepsItsStock_data();
    void clearingASaleThatMayBeOnTheServerKeepsItsStock();
    void saleThatMayBeOnTheServerIsCountedOnce_data();
    void saleThatMayBeOnTheServerIsCountedOnce();
    void queuedSaleThatMayBeOnTheServerIsCountedOnce();
    void checkingTheRecordsOpensThemWhereTheSaleStands();
    void failedPostNoticeStandsOnlyWhileItsSaleIsHeld_data();
    void failedPostNoticeStandsOnlyWhileItsSaleIsHeld();
    void lostAnswersAreNamedAndMoveNothing_data();
    void lostAnswersAreNamedAndMoveNothing();
    void closingTheWindowDuringAPostAsksFirst();
    void signingOutWhileASaleIsPostedSettlesItAfterwards();
    void leavingQuestionGoesWhenThePostEnds_data();
    void leavingQuestionGoesWhenThePostEnds();
    void nextCashiersShelfFollowsASaleSettledAfterSignOut();
    void loadingAHeldSaleOverACartAsksFirst_data();
    void loadingAHeldSaleOverACartAsksFirst();
    void interruptedSaleIsToldOnceAtStart();
    void interruptedSaleNoticeStandsOnlyWhileItsSaleIsHeld_data();
    void interruptedSaleNoticeStandsOnlyWhileItsSaleIsHeld();
    void signingOutWithACartAsksOnce_data();
    void signingOutWithACartAsksOnce();
    void signingOutWithACartWhileASaleIsPostedAsksOnce_data();
    void signingOutWithACartWhileASaleIsPostedAsksOnce();
    void failedRetryIsToldNamingItsSale_data();
    void failedRetryIsToldNamingItsSale();
    void aSendingNotRecordedIsToldUntilTheCashierActs_data();
    void aSendingNotRecordedIsToldUntilTheCashierActs();
    void salesToCheckFoundAtAStartAreToldUntilTheCashierActs_data();
    void salesToCheckFoundAtAStartAreToldUntilTheCashierActs();
    void saleAfterAStockChangeStaysOnTheShelf();
    void saleTheServerRefusesReadsTheSameAfterARestart();
    void anUnsureAnswerLeavesTheSaleToTheCashier_data();
    void anUnsureAnswerLeavesTheSaleToTheCashier();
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

// A queued sale whose earlier post got no answer is not sent by the start's
// synchronisation: the others are, and the summary says so; what stands on
// the page, not the summary, tells of the sale to check; the queued-sales
// button still counts it.
void TestSaleCompletion::startUpLeavesASaleThatMayBeOnTheServer()
{
    Env env;
    env.shareQueue();
    QJsonObject lost = SaleTest::queuedSale(QStringLiteral("1001"));
    lost.insert(QStringLiteral("state"), QStringLiteral("failed"));
    lost.insert(QStringLiteral("error"), QString::fromLatin1(InvoiceAnswer::kLostAnswer));
    lost.insert(QString::fromLatin1(PendingTransaction::kMayBeRecorded), true);
    env.profile.prefs->setStringList(kPendingKey, {SaleTest::text(lost), SaleTest::text(SaleTest::queuedSale(QStringLiteral("1002")))});
    env.queue->loadPendingTransactions();
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    QTRY_VERIFY2(env.notifier.messages().contains(QStringLiteral("Sync completed: 1 succeeded")),
                 qPrintable(env.notifier.messages().join(u'|')));
    const QString toCheck = QStringLiteral("Sale for Nakato Grace, UGX 10,000, queued %1: it may already be on the server "
                                           "and waits for a check in Pending Transactions.")
                                .arg(QDateTime::fromMSecsSinceEpoch(lost.value(QLatin1String("timestamp")).toInteger())
                                         .toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    // It stands, the one word about it: the summary leaves it out.
    QTRY_COMPARE(env.notifier.standingTexts(), QStringList{toCheck});
    QCOMPARE(env.notifier.messages().filter(QStringLiteral("for a check")), QStringList());
    QCOMPARE(env.postedIds(), QStringList{QStringLiteral("1002")});
    QCOMPARE(env.queue->count(), 1);
    auto *button = screen->findChild<PendingSalesButton *>(QStringLiteral("PendingTransactionsButton"));
    QVERIFY(button);
    QCOMPARE(button->badgeText(), QStringLiteral("1"));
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

void TestSaleCompletion::paymentModesComeWhenTheLineReturns_data()
{
    QTest::addColumn<bool>("byTheCheck");
    QTest::newRow("the check finds the server again") << true;
    QTest::newRow("the computer's connection returns") << false;
}

// A start without a line: the checkout offers the three built-in modes. The
// line returns, and 5 seconds later (as the queued sales go) the server's
// modes come: the next checkout offers Cheque and Credit Card, no restart.
void TestSaleCompletion::paymentModesComeWhenTheLineReturns()
{
    QFETCH(bool, byTheCheck);
    Env env;
    // The catalogue of an earlier day, kept on this computer.
    QList<ItemRecord> kept;
    for (const QJsonValue &item : SampleCatalogue::served(*env.backend))
        kept.append(ItemRecord::fromJson(item.toObject()));
    QVERIFY(QCoro::waitFor(env.items->cache().store(kUser, kept, true)));
    ServerPingProbe ping(env.api, env.clock, std::chrono::milliseconds(1500));
    AppContext ctx = env.contextWith({.probe = &ping});
    env.server.setLineDown(true);
    env.connectivity.setConnected(false);
    env.probe.setOnline(false);
    auto screen = std::make_unique<SupermarketPOS>(ctx);
    screen->sales()->setPrintDialog(&env.declinedPrint);
    screen->resize(1400, 900);
    screen->show();
    QVERIFY(settled(*screen));
    QTRY_VERIFY(!screen->paymentModes().paymentModes().isEmpty());
    // The screen starts online and follows changes: it learns of the missing
    // line from the program's periodic check, or from the connection monitor.
    if (byTheCheck)
        QVERIFY(!QCoro::waitFor(ping.checkInternetConnection()));
    else
        env.connectivity.setConnected(false);

    const int at = sellable(screen->state());
    QVERIFY(at >= 0);
    const ItemRecord item = screen->state().items().at(at);
    QVERIFY(screen->state().addToCart(item, item.uomDetails.first(), 1));
    screen->sales()->setSelectedCustomer(SaleTest::customer(QStringLiteral("Nakato Grace")));
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    // The modes the checkout panel offers; the panel is closed again.
    const auto offered = [&] {
        QStringList modes;
        QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
        CheckoutPopup *popup = nullptr;
        if (!QTest::qWaitFor([&] { return (popup = screen->window()->findChild<CheckoutPopup *>()) && popup->isVisible(); }, 5000))
            return modes;
        QComboBox *combo = popup->paymentPart()->rows().first()->modeCombo();
        for (int i = 0; i < combo->count(); ++i)
            modes << combo->itemText(i);
        QTest::mouseClick(popup->closeButton(), Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return !screen->window()->findChild<CheckoutPopup *>() && !screen->sales()->isProcessingCheckout(); },
                              5000);
        return modes;
    };
    QCOMPARE(offered(), (QStringList{"Cash", "Bank Transfer", "Mobile Money"}));

    env.server.setLineDown(false);
    env.probe.setOnline(true);
    env.connectivity.setConnected(true);
    if (byTheCheck)
        QVERIFY(QCoro::waitFor(ping.checkInternetConnection()));
    QCOMPARE(offered(), (QStringList{"Cash", "Bank Transfer", "Mobile Money"}));
    env.clock.advance(std::chrono::seconds(5));
    QTRY_COMPARE(screen->paymentModes().paymentModes().size(), 5);
    QCOMPARE(offered(), (QStringList{"Cash", "Mobile Money", "Bank Transfer", "Cheque", "Credit Card"}));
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
    loadFirstHeldSale(*screen, row);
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

// While a sale is being posted its cart cannot change: the lines' one less,
// one more and remove controls look inert and do nothing, and look alive
// again once the sale is through.
void TestSaleCompletion::cartControlsLookInertWhileASalePosts()
{
    Env env;
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    CartPanel *panel = screen->cartPanel();
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    const QColor green(Palette::green);
    const QColor red(Palette::red);
    const QColor inert(Palette::blueGrey200);

    QVERIFY(state.addToCart(item, item.uomDetails.first(), 2));
    QCOMPARE(controlInk(panel, 0, CartLineDelegate::Increase), green);
    QCOMPARE(controlInk(panel, 0, CartLineDelegate::Decrease), red);
    QCOMPARE(controlInk(panel, 0, CartLineDelegate::Remove), red);

    FakeGate answer;
    const FakeHandler book = env.server.route("POST", SaleTest::function());
    env.server.onMethod("POST", SaleTest::function(), [book, &answer](const FakeRequest &req) {
        return book(req).heldBy(answer);
    });
    answerPanelWithCash(*screen->sales(), env.clock);
    QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
    QTRY_VERIFY(!env.server.requestsTo(SaleTest::function()).isEmpty());
    QVERIFY(state.isCartLocked());
    QCOMPARE(controlInk(panel, 0, CartLineDelegate::Increase), inert);
    QCOMPARE(controlInk(panel, 0, CartLineDelegate::Decrease), inert);
    QCOMPARE(controlInk(panel, 0, CartLineDelegate::Remove), inert);
    QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {},
                      panel->controlRect(0, CartLineDelegate::Increase).center());
    QCOMPARE(state.cartItems().first().quantity, qint64(2));

    // The grid's quick-add buttons too: grey, and a press adds nothing and
    // says nothing; a tap on a card opens no unit choice that could not be added.
    ItemGridView *grid = screen->grid();
    const QRect plus = quickAddRect(grid, at);
    QVERIFY(!plus.isEmpty());
    QCOMPARE(quickAddInk(grid, plus), QColor(Palette::slate200));
    env.notifier.clear();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, plus.center());
    QCOMPARE(state.cartItems().size(), 1);
    QCOMPARE(state.cartItems().first().quantity, qint64(2));
    QVERIFY(env.notifier.messages().isEmpty());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, plus.topLeft() - QPoint(40, 0));
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Please wait: the sale is being processed.")});
    QVERIFY(!screen->findChild<UomSelectionDialog *>());
    // A scan too: the same wait, told calmly, never as an error.
    screen->scanHandler().handleBarcodeScan(item.itemCode);
    QCOMPARE(env.notifier.messages(), QStringList(2, QStringLiteral("Please wait: the sale is being processed.")));
    for (const RecordingNotifier::Shown &shown : env.notifier.shown())
        QVERIFY(shown.options.calm && !shown.options.isError);
    QCOMPARE(state.cartItems().first().quantity, qint64(2));

    answer.open();
    QTRY_VERIFY(!state.isCartLocked());
    QTRY_VERIFY(state.isCartEmpty());
    QCOMPARE(quickAddInk(grid, quickAddRect(grid, at)), green);
    QVERIFY(state.addToCart(item, item.uomDetails.first(), 2));
    QCOMPARE(controlInk(panel, 0, CartLineDelegate::Increase), green);
    QCOMPARE(controlInk(panel, 0, CartLineDelegate::Remove), red);
    QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {},
                      panel->controlRect(0, CartLineDelegate::Increase).center());
    QCOMPARE(state.cartItems().first().quantity, qint64(3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, quickAddRect(grid, at).center());
    QCOMPARE(state.cartItems().first().quantity, qint64(4));
}

// A held sale whose post got no answer may be on the server already: loading
// it asks once, and "Check the records" leaves it held. A refused sale loads
// at once.
void TestSaleCompletion::loadingASaleThatMayBeOnTheServerAsksFirst_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("asks");
    QTest::newRow("no answer") << QStringLiteral("no answer") << true;
    QTest::newRow("refused") << QStringLiteral("refused") << false;
}

void TestSaleCompletion::loadingASaleThatMayBeOnTheServerAsksFirst()
{
    QFETCH(QString, ending);
    QFETCH(bool, asks);

    Env env;
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    sellAndPark(env, *screen, item, ending);
    QCOMPARE(state.heldTransactions().first().mayBeRecorded, asks);
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    const auto question = [&]() -> RecordedSaleDialog * {
        RecordedSaleDialog *found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = screen->findChild<RecordedSaleDialog *>()) && found->isVisible(); },
                              asks ? 3000 : 300);
        return found;
    };

    loadFirstHeldSale(*screen, row);
    RecordedSaleDialog *ask = question();
    if (!asks) {
        QVERIFY(!ask);
        QTRY_COMPARE(state.cartItems().size(), 1);
        QVERIFY(state.heldTransactions().isEmpty());
        return;
    }
    QVERIFY(ask);
    QVERIFY(ask->questionLabel()->text().startsWith(QStringLiteral("This sale may already be on the server")));
    QCOMPARE(ask->checkButton()->text(), QStringLiteral("Check the records"));
    QCOMPARE(ask->loadButton()->text(), QStringLiteral("Load it anyway"));
    // Nothing moves while it asks.
    QVERIFY(state.isCartEmpty());
    QTest::mouseClick(ask->checkButton(), Qt::LeftButton);
    QTRY_VERIFY(!screen->findChild<RecordedSaleDialog *>());
    QTest::qWait(50);
    QVERIFY(state.isCartEmpty());
    QCOMPARE(state.heldTransactions().size(), 1);
    QCOMPARE(storedHeldCount(env), 1);

    // Asked again at the next load, once; loaded anyway, it keeps its id.
    const QString id = state.heldTransactions().first().pendingId;
    loadFirstHeldSale(*screen, row);
    ask = question();
    QVERIFY(ask);
    QTest::mouseClick(ask->loadButton(), Qt::LeftButton);
    QTRY_COMPARE(state.cartItems().size(), 1);
    QVERIFY(state.heldTransactions().isEmpty());
    QCOMPARE(state.cartPendingId(), id);
    QCOMPARE(screen->findChildren<RecordedSaleDialog *>().size(), 0);

    // Held again, it is still the sale that may be on the server: the mark
    // goes with it into the store, and the next load asks again.
    QTest::mouseClick(row->holdButton(), Qt::LeftButton);
    QTRY_COMPARE(state.heldTransactions().size(), 1);
    QVERIFY(state.heldTransactions().first().mayBeRecorded);
    QCOMPARE(state.heldTransactions().first().pendingId, id);
    QVERIFY(storedHeld(env).first().toObject().value(QLatin1String("mayBeRecorded")).toBool());
    loadFirstHeldSale(*screen, row);
    ask = question();
    QVERIFY(ask);
    QTest::mouseClick(ask->checkButton(), Qt::LeftButton);
    QTRY_VERIFY(!screen->findChild<RecordedSaleDialog *>());
    QCOMPARE(state.heldTransactions().size(), 1);
}

// Clearing a held sale that may be on the server gives nothing back to the
// shelf and has the server's figure fetched; a refused sale's stock comes back.
void TestSaleCompletion::clearingASaleThatMayBeOnTheServerKeepsItsStock_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("recorded"); // the server has the sale
    QTest::newRow("no answer, recorded") << QStringLiteral("no answer") << true;
    QTest::newRow("refused") << QStringLiteral("refused") << false;
}

void TestSaleCompletion::clearingASaleThatMayBeOnTheServerKeepsItsStock()
{
    QFETCH(QString, ending);
    QFETCH(bool, recorded);

    Env env;
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    const qint64 before = item.stock;
    sellAndPark(env, *screen, item, ending);
    QCOMPARE(shelfOf(state, item.itemCode), before - 1);
    const qint64 server = recorded ? before - 1 : before;
    QCOMPARE(qint64(SampleShop::stockOf(*env.backend, item.itemCode)), server);
    const int loads = env.requestsTo(QStringLiteral("item.get_item_details"));

    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    QTest::mouseClick(row->loadButton(), Qt::LeftButton);
    auto *held = screen->findChild<HeldTransactionsDialog *>(QStringLiteral("HeldTransactionsDialog"));
    QVERIFY(held);
    QTest::mouseClick(held->clearAllButton(), Qt::LeftButton);
    BarrierDialog *confirm = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (confirm = screen->window()->findChild<BarrierDialog *>(
                                              QStringLiteral("ClearAllHeldConfirmation"))) != nullptr; }, 3000));
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("ConfirmButton")), Qt::LeftButton);
    QTRY_VERIFY(state.heldTransactions().isEmpty());
    // At once, and after the reload it may start: the server's figure.
    QCOMPARE(shelfOf(state, item.itemCode), server);
    if (recorded)
        QTRY_VERIFY(env.requestsTo(QStringLiteral("item.get_item_details")) > loads);
    QTRY_VERIFY(!screen->isLoading());
    QTest::qWait(50);
    QCOMPARE(shelfOf(state, item.itemCode), server);
}

// A held sale that may be on the server takes each unit once: once the
// catalogue was loaded after its post got no answer, the server's figure
// holds it, and neither the held sale, nor clearing it or taking it off Held
// as found on the server, takes it again. Every figure agrees with the server
// and the cart at once, without waiting for an empty cart and a reload.
void TestSaleCompletion::saleThatMayBeOnTheServerIsCountedOnce_data()
{
    QTest::addColumn<QString>("way"); // how the held sale leaves
    QTest::newRow("cleared") << QStringLiteral("cleared");
    QTest::newRow("removed as on the server") << QStringLiteral("on the server");
}

void TestSaleCompletion::saleThatMayBeOnTheServerIsCountedOnce()
{
    QFETCH(QString, way);

    Env env;
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    const QString code = item.itemCode;
    const qint64 before = item.stock;
    QCOMPARE(qint64(SampleShop::stockOf(*env.backend, code)), before);
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));

    // One sold with no answer: the server has it, the till cannot tell.
    sellAndPark(env, *screen, item, QStringLiteral("no answer"));
    QVERIFY(state.heldTransactions().first().mayBeRecorded);
    QCOMPARE(qint64(SampleShop::stockOf(*env.backend, code)), before - 1);
    QCOMPARE(shelfOf(state, code), before - 1);

    // Later the catalogue is loaded again: the server's figure holds the sale.
    env.clock.advance(std::chrono::minutes(1));
    refreshCatalogue(env, *screen);
    QCOMPARE(shelfOf(state, code), before - 1);

    // Loaded anyway into the cart, its line takes the unit as any line does;
    // held again, the server's figure has it once more.
    loadFirstHeldSale(*screen, row);
    RecordedSaleDialog *ask = recordedSaleQuestion(screen.get());
    QVERIFY(ask);
    QTest::mouseClick(ask->loadButton(), Qt::LeftButton);
    QTRY_COMPARE(state.cartItems().size(), 1);
    QCOMPARE(shelfOf(state, code), before - 2);
    QTest::mouseClick(row->holdButton(), Qt::LeftButton);
    QTRY_COMPARE(state.heldTransactions().size(), 1);
    QVERIFY(state.isCartEmpty());
    QCOMPARE(shelfOf(state, code), before - 1);
    refreshCatalogue(env, *screen);
    QCOMPARE(shelfOf(state, code), before - 1);

    // A line of the item in the cart, then the held sale leaves.
    QVERIFY(state.addToCart(state.items().at(state.indexOfItem(code)), item.uomDetails.first(), 1));
    QCOMPARE(shelfOf(state, code), before - 2);
    if (way == QLatin1String("cleared")) {
        clearAllHeld(screen.get(), row);
    } else {
        // Over a cart with a line: found on the server, it leaves without the cart being touched.
        loadFirstHeldSale(*screen, row);
        ask = recordedSaleQuestion(screen.get());
        QVERIFY(ask && ask->removeButton());
        QTest::mouseClick(ask->removeButton(), Qt::LeftButton);
        QTRY_VERIFY(!screen->window()->findChild<RecordedSaleDialog *>());
        QCOMPARE(state.cartItems().size(), 1);
    }
    QTRY_VERIFY(state.heldTransactions().isEmpty());
    QCOMPARE(storedHeldCount(env), 0);
    // The server's figure less the cart's line, at once.
    QCOMPARE(shelfOf(state, code), before - 2);

    // The cart's line goes back: the server's figure, also after the reload the program makes.
    const int loads = env.requestsTo(QStringLiteral("item.get_item_details"));
    QVERIFY(state.removeFromCart(0));
    QCOMPARE(shelfOf(state, code), before - 1);
    QTRY_VERIFY(env.requestsTo(QStringLiteral("item.get_item_details")) > loads);
    QTRY_VERIFY(!screen->isLoading());
    QTest::qWait(50);
    QCOMPARE(shelfOf(state, code), before - 1);
    QCOMPARE(qint64(SampleShop::stockOf(*env.backend, code)), before - 1);
}

// "Check the records" opens the sales records on the day of the sale that
// may be on the server, searching for its customer, where the sample shop
// shows it; "It is on the server: remove from Held" then takes it off the
// held sales without loading it: its kept copy leaves, it is never posted
// again, and its stock stays with the server.
void TestSaleCompletion::checkingTheRecordsOpensThemWhereTheSaleStands()
{
    Env env;
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    const QString nakato = QStringLiteral("Nakato Grace");
    screen->sales()->setSelectedCustomer(SaleTest::customer(nakato));
    sellAndPark(env, *screen, item, QStringLiteral("no answer"));
    const HeldTransaction held = state.heldTransactions().first();
    QVERIFY(held.mayBeRecorded);
    QCOMPARE(held.customerName(), nakato);
    QCOMPARE(env.postedIds().size(), 1);
    const qint64 shelf = shelfOf(state, item.itemCode);
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));

    loadFirstHeldSale(*screen, row);
    RecordedSaleDialog *ask = recordedSaleQuestion(screen.get());
    QVERIFY(ask);
    const QString when = QDateTime::fromMSecsSinceEpoch(held.timestamp).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    QVERIFY(ask->detailsLabel());
    QCOMPARE(ask->detailsLabel()->text(),
             QStringLiteral("The sale: Nakato Grace, UGX %1, held %2.").arg(Money::formatCurrency(held.total), when));
    QCOMPARE(ask->checkButton()->text(), QStringLiteral("Check the records"));
    QVERIFY(ask->removeButton());
    QCOMPARE(ask->removeButton()->text(), QStringLiteral("It is on the server: remove from Held"));
    QTest::mouseClick(ask->checkButton(), Qt::LeftButton);

    // The records, on the sale's day, searching for its customer: the sale is there.
    InvoicesBottomSheet *sheet = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (sheet = screen->window()->findChild<InvoicesBottomSheet *>()) && sheet->isVisible(); }, 3000));
    SalesWorkspace &ws = sheet->workspace();
    const QDate day = QDateTime::fromMSecsSinceEpoch(held.timestamp).date();
    QCOMPARE(ws.fromDate().date(), day);
    QCOMPARE(ws.toDate().date(), day);
    QCOMPARE(ws.searchQuery(), QStringLiteral("nakato grace"));
    QTRY_VERIFY(!ws.isLoading() && ws.lastLoadSucceeded());
    bool found = false;
    for (const SalesRecord &r : ws.filteredInvoices())
        found = found || (r.value(QStringLiteral("customer")).toString() == nakato
                          && qFuzzyCompare(r.value(QStringLiteral("grand_total")).toDouble(), held.total));
    QVERIFY(found);
    // The sale stays held meanwhile, untouched.
    QVERIFY(state.isCartEmpty());
    QCOMPARE(state.heldTransactions().size(), 1);
    sheet->reject();
    QTRY_VERIFY(!screen->window()->findChild<InvoicesBottomSheet *>() || !sheet->isVisible());

    // Found there: off the held sales, not loaded, nothing given back.
    loadFirstHeldSale(*screen, row);
    ask = recordedSaleQuestion(screen.get());
    QVERIFY(ask);
    QTest::mouseClick(ask->removeButton(), Qt::LeftButton);
    QTRY_VERIFY(state.heldTransactions().isEmpty());
    QVERIFY(state.isCartEmpty());
    QCOMPARE(storedHeldCount(env), 0);
    QCOMPARE(shelfOf(state, item.itemCode), shelf);
    QCOMPARE(env.postedIds().size(), 1);
    QVERIFY(env.notifier.messages().contains(QStringLiteral("The sale was removed from Held sales: the server has it")));

    // Its kept copy has left: a store that lost its last write does not bring it back.
    env.profile.prefs->remove(QStringLiteral("held_transactions"));
    auto again = env.openScreen();
    QVERIFY(settled(*again));
    QTest::qWait(100);
    QVERIFY(again->state().heldTransactions().isEmpty());
}

// The failure of a sale's post stands, in the line along the window's bottom
// and nowhere else, while that sale is held, also while other sales come and
// go, and goes when it leaves Held sales: loaded and posted, cleared, or taken
// off as found on the server. The page never moves for it.
void TestSaleCompletion::failedPostNoticeStandsOnlyWhileItsSaleIsHeld_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("told");
    // What follows the sale's name.
    const QString kept = QStringLiteral(" It was kept in Held sales.");
    QTest::newRow("server error, loaded and posted")
        << QStringLiteral("server error") << QStringLiteral("posted") << QStringLiteral("The server could not take the sale (error 500).") + kept;
    QTest::newRow("server error, cleared")
        << QStringLiteral("server error") << QStringLiteral("cleared") << QStringLiteral("The server could not take the sale (error 500).") + kept;
    QTest::newRow("no answer, on the server")
        << QStringLiteral("no answer") << QStringLiteral("on the server") << QString::fromLatin1(InvoiceAnswer::kLostAnswer) + kept;
    QTest::newRow("server error, signed out")
        << QStringLiteral("server error") << QStringLiteral("signed out") << QStringLiteral("The server could not take the sale (error 500).") + kept;
    // Refused with status 200 in the server's words: held with them, and
    // Retry posts it again once the cause is mended.
    for (const QString &refusal : OwnAnswers::refusals())
        QTest::addRow("%s, loaded and posted", qPrintable(refusal))
            << refusal << QStringLiteral("posted") << OwnAnswers::kRefusal + QLatin1Char('.') + kept;
}

void TestSaleCompletion::failedPostNoticeStandsOnlyWhileItsSaleIsHeld()
{
    QFETCH(QString, ending);
    QFETCH(QString, way);
    QFETCH(QString, told);

    Env env;
    const FakeHandler book = env.server.route("POST", SaleTest::function());
    QVERIFY(book);
    ToastShell shell(env);
    SupermarketPOS *screen = shell.screen;
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    auto *search = screen->findChild<QWidget *>(QStringLiteral("ItemSearch"));
    QCoreApplication::processEvents();
    const QPoint searchAt = search->mapTo(&shell.window, QPoint(0, 0));
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));

    sellAndPark(env, *screen, item, ending);
    told = namedAsHeld(state.heldTransactions().first()) + told;
    QTRY_COMPARE(shell.lineTexts().count(told), 1);
    // Told only where it stands: no toast says it as well.
    QVERIFY2(shell.toastTexts().filter(namedAsHeld(state.heldTransactions().first())).isEmpty(),
             qPrintable(shell.toastTexts().join(u'|')));
    QCoreApplication::processEvents();
    QCOMPARE(search->mapTo(&shell.window, QPoint(0, 0)), searchAt);

    // Another sale held and loaded back: the failed one is still held, its notice stands.
    env.server.onMethod("POST", SaleTest::function(), book);
    QVERIFY(state.addToCart(state.items().at(at), item.uomDetails.first(), 1));
    QTest::mouseClick(row->holdButton(), Qt::LeftButton);
    QTRY_COMPARE(state.heldTransactions().size(), 2);
    QTest::mouseClick(row->loadButton(), Qt::LeftButton);
    auto *dialog = screen->window()->findChild<HeldTransactionsDialog *>(QStringLiteral("HeldTransactionsDialog"));
    QVERIFY(dialog);
    QCoreApplication::processEvents();
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {},
                      dialog->list()->visualRect(dialog->list()->model()->index(1, 0)).center());
    QTRY_COMPARE(state.heldTransactions().size(), 1);
    QTRY_VERIFY(!state.isCartEmpty());
    state.clearCart();
    QCOMPARE(shell.standing().count(told), 1);

    if (way == QLatin1String("posted")) {
        // "Retry Transaction", then the checkout: the sample shop books it.
        loadFirstHeldSale(*screen, row);
        QTRY_VERIFY(!state.isCartEmpty());
        QTRY_VERIFY(!shell.standing().contains(told)); // it left Held sales
        answerPanelWithCash(*screen->sales(), env.clock);
        QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
        QTRY_COMPARE(env.postedIds().size(), 2);
        QTRY_VERIFY(state.isCartEmpty());
        QVERIFY(state.heldTransactions().isEmpty());
    } else if (way == QLatin1String("cleared")) {
        clearAllHeld(screen, row);
        QTRY_VERIFY(state.heldTransactions().isEmpty());
    } else if (way == QLatin1String("on the server")) {
        loadFirstHeldSale(*screen, row);
        RecordedSaleDialog *ask = recordedSaleQuestion(screen);
        QVERIFY(ask && ask->removeButton());
        QTest::mouseClick(ask->removeButton(), Qt::LeftButton);
        QTRY_VERIFY(state.heldTransactions().isEmpty());
    } else {
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("SignOut")), Qt::LeftButton);
        QTRY_VERIFY(!env.auth->isLoggedIn());
    }
    QTRY_VERIFY(!shell.standing().contains(told));
    if (way == QLatin1String("signed out"))
        return;
    // The page has not moved.
    QCoreApplication::processEvents();
    QCOMPARE(search->mapTo(&shell.window, QPoint(0, 0)), searchAt);
}

// A sale queued while the line was down whose post from the queue got no
// answer: the server booked it. Once the catalogue was loaded after that post,
// the server's figure holds it, and the queued sale does not take its unit a
// second time; nor after it is deleted as found in the records.
void TestSaleCompletion::queuedSaleThatMayBeOnTheServerIsCountedOnce()
{
    Env env;
    env.shareQueue();
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    const QString code = item.itemCode;
    const qint64 before = item.stock;
    QCOMPARE(qint64(SampleShop::stockOf(*env.backend, code)), before);

    // Sold while the line is down: queued, its unit off the shelf.
    env.probe.setOnline(false);
    QVERIFY(state.addToCart(item, item.uomDetails.first(), 1));
    answerPanelWithCash(*screen->sales(), env.clock);
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
    QTRY_COMPARE(env.queue->count(), 1);
    QTRY_VERIFY(state.isCartEmpty() && !state.isCartLocked());
    QCOMPARE(shelfOf(state, code), before - 1);

    // The line is back; the queue's post is booked, its answer lost.
    answerSalesWith(env, QStringLiteral("no answer"));
    env.probe.setOnline(true);
    env.clock.advance(std::chrono::seconds(30));
    (void)QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(env.queue->count(), 1);
    QVERIFY(PendingTransaction::mayBeRecorded(env.queue->records().first()));
    QCOMPARE(qint64(SampleShop::stockOf(*env.backend, code)), before - 1);

    // The catalogue is loaded again: the server's figure holds the sale.
    env.clock.advance(std::chrono::minutes(1));
    refreshCatalogue(env, *screen);
    QCOMPARE(shelfOf(state, code), before - 1);

    // Found in the records and deleted: once, also after the next load.
    const QString id = PendingTransaction::pendingIdOf(env.queue->records().first());
    QVERIFY(QCoro::waitFor(env.queue->removePendingTransaction(id)));
    QCOMPARE(shelfOf(state, code), before - 1);
    env.clock.advance(std::chrono::minutes(1));
    refreshCatalogue(env, *screen);
    QCOMPARE(shelfOf(state, code), before - 1);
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
    // Its own question, not the cache's.
    QCOMPARE(ask->titleLabel()->text(), QStringLiteral("Sale being posted"));
    QCOMPARE(ask->cancelButton()->text(), QStringLiteral("Stay"));
    QCOMPARE(ask->confirmButton()->text(), QStringLiteral("Close anyway"));
    QVERIFY(textOf(ask).contains(QStringLiteral("1768467600123 (Nakato Grace)")));
    QVERIFY(textOf(ask).contains(QStringLiteral("close the program")));
    QVERIFY(textOf(ask).endsWith(QStringLiteral("Close anyway?")));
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

// Signing out while a sale posts: the answer, which comes after the sign-out,
// still settles the sale's stored copy, so the next cashier finds no held sale
// and the stock counted once.
void TestSaleCompletion::signingOutWhileASaleIsPostedSettlesItAfterwards()
{
    Env env;
    env.shareQueue();
    env.answerSalesLate(800);
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    const qint64 serverStock = item.stock;
    QVERIFY(state.addToCart(item, item.uomDetails.first(), 2));
    answerPanelWithCash(*screen->sales(), env.clock);
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
    QTRY_COMPARE(env.postedIds().size(), 1);
    const QString id = env.postedIds().first();

    QSignalSpy navigate(screen.get(), &SupermarketPOS::navigateTo);
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("SignOut")), Qt::LeftButton);
    ConfirmationOverlay *ask = overlayOver(screen->window());
    QVERIFY(ask);
    QCOMPARE(ask->titleLabel()->text(), QStringLiteral("Sale being posted"));
    QCOMPARE(ask->cancelButton()->text(), QStringLiteral("Stay"));
    QCOMPARE(ask->confirmButton()->text(), QStringLiteral("Sign out anyway"));
    QVERIFY(textOf(ask).contains(id));
    QVERIFY(textOf(ask).endsWith(QStringLiteral("Sign out anyway?")));
    QVERIFY(env.queue->invoices().postsInFlight().size() == 1);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!navigate.isEmpty());
    screen.reset(); // "/login" replaces the page
    QTRY_VERIFY(env.queue->invoices().postsInFlight().isEmpty());
    QTRY_VERIFY(!env.profile.prefs->getString(QStringLiteral("held_transactions")).value_or(QString()).contains(id));

    // The next cashier.
    env.signIn();
    auto again = env.openScreen();
    QVERIFY(settled(*again));
    QTest::qWait(50);
    QVERIFY(again->state().heldTransactions().isEmpty());
    const PosState &now = again->state();
    QCOMPARE(now.items().at(now.indexOfItem(item.itemCode)).stock, serverStock - 2 * item.uomDetails.first().factor());
    for (const auto &shown : env.notifier.shown())
        QVERIFY2(!shown.message.contains(id), qPrintable(shown.message));
}

// The next cashier's shelf is loaded while the sale of the one who signed out
// is still being posted, before the server has it; when the server records it
// and answers, that shelf follows the server's figure.
void TestSaleCompletion::nextCashiersShelfFollowsASaleSettledAfterSignOut()
{
    Env env;
    env.shareQueue();
    // The server records the sale only when it answers.
    const FakeHandler book = env.server.route("POST", SaleTest::function());
    QVERIFY(book);
    FakeGate answer;
    QList<FakeRequest> received;
    env.server.onMethod("POST", SaleTest::function(), [&received, &answer](const FakeRequest &req) {
        received.append(req);
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        return FakeResponse::message(m).heldBy(answer);
    });
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    const int at = sellable(screen->state());
    QVERIFY(at >= 0);
    const ItemRecord item = screen->state().items().at(at);
    const qint64 serverStock = item.stock;
    QVERIFY(screen->state().addToCart(item, item.uomDetails.first(), 2));
    answerPanelWithCash(*screen->sales(), env.clock);
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
    QTRY_COMPARE(received.size(), 1);

    QSignalSpy navigate(screen.get(), &SupermarketPOS::navigateTo);
    QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("SignOut")), Qt::LeftButton);
    ConfirmationOverlay *ask = overlayOver(screen->window());
    QVERIFY(ask);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!navigate.isEmpty());
    screen.reset();

    // The next cashier: the server has not got the sale yet.
    env.signIn();
    auto again = env.openScreen();
    QVERIFY(settled(*again));
    const PosState &now = again->state();
    QCOMPARE(shelfOf(now, item.itemCode), serverStock);

    // Recorded and answered: the shelf follows.
    (void)book(received.first());
    answer.open();
    QTRY_VERIFY(env.queue->invoices().postsInFlight().isEmpty());
    const qint64 sold = serverStock - 2 * item.uomDetails.first().factor();
    QCOMPARE(qint64(SampleShop::stockOf(*env.backend, item.itemCode)), sold);
    QTRY_COMPARE(shelfOf(now, item.itemCode), sold);
    QVERIFY(now.heldTransactions().isEmpty());
}

void TestSaleCompletion::loadingAHeldSaleOverACartAsksFirst_data()
{
    QTest::addColumn<QString>("answer"); // the button pressed
    QTest::addColumn<int>("heldAfter");  // held sales afterwards
    QTest::addColumn<bool>("loaded");

    QTest::newRow("keep my cart") << QStringLiteral("KeepCartButton") << 1 << false;
    QTest::newRow("hold it, then load") << QStringLiteral("HoldCartButton") << 1 << true;
    QTest::newRow("replace it") << QStringLiteral("ReplaceCartButton") << 0 << true;
}

void TestSaleCompletion::loadingAHeldSaleOverACartAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(int, heldAfter);
    QFETCH(bool, loaded);

    Env env;
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    QList<ItemRecord> sellables;
    for (const ItemRecord &r : state.items())
        if (r.isStockItem && r.stock >= 10 && !r.uomDetails.isEmpty() && r.uomDetails.first().price > 0
            && r.uomDetails.first().factor() == 1 && sellables.size() < 2)
            sellables.append(r);
    QCOMPARE(sellables.size(), 2);
    const ItemRecord heldItem = sellables.at(0);
    const ItemRecord cartItem = sellables.at(1);
    const qint64 shelf = cartItem.stock;

    // One sale held, another in the cart.
    QVERIFY(state.addToCart(heldItem, heldItem.uomDetails.first(), 1));
    QTest::mouseClick(row->holdButton(), Qt::LeftButton);
    QVERIFY(state.addToCart(cartItem, cartItem.uomDetails.first(), 3));

    loadFirstHeldSale(*screen, row);
    LoadOverCartDialog *ask = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (ask = screen->findChild<LoadOverCartDialog *>()) && ask->isVisible(); }, 3000));
    QCOMPARE(ask->questionLabel()->text(),
             QStringLiteral("The cart holds 1 line (UGX %1). What happens to it when Transaction 1 is loaded?")
                 .arg(Money::formatCurrency(3 * cartItem.uomDetails.first().price)));
    // Nothing has changed while it asks.
    QCOMPARE(state.cartItems().size(), 1);
    QCOMPARE(state.cartItems().first().item.itemCode, cartItem.itemCode);

    QTest::mouseClick(ask->findChild<QPushButton *>(answer), Qt::LeftButton);
    QTRY_VERIFY(!screen->findChild<LoadOverCartDialog *>());
    QCOMPARE(state.heldTransactions().size(), heldAfter);
    QCOMPARE(state.cartItems().size(), 1);
    const QString inCart = state.cartItems().first().item.itemCode;
    QCOMPARE(inCart, loaded ? heldItem.itemCode : cartItem.itemCode);
    const qint64 cartShelf = state.items().at(state.indexOfItem(cartItem.itemCode)).stock;
    if (answer == QLatin1String("ReplaceCartButton")) {
        QCOMPARE(cartShelf, shelf); // the replaced lines went back to the shelf
    } else {
        QCOMPARE(cartShelf, shelf - 3); // in the cart or held
        if (answer == QLatin1String("HoldCartButton"))
            QCOMPARE(state.heldTransactions().first().items.first().item.itemCode, cartItem.itemCode);
    }

    // An empty cart loads at once.
    if (answer == QLatin1String("KeepCartButton")) {
        state.clearCart();
        loadFirstHeldSale(*screen, row);
        QTRY_COMPARE(state.heldTransactions().size(), 0);
        QVERIFY(!screen->findChild<LoadOverCartDialog *>());
        QCOMPARE(state.cartItems().first().item.itemCode, heldItem.itemCode);
    }
}

// A sale whose post never settled (the program stopped) stands, named once,
// from the next start, with where it is; the start's toasts do not take it
// away, and it goes with its page.
void TestSaleCompletion::interruptedSaleIsToldOnceAtStart()
{
    Env env;
    HeldTransaction interrupted;
    interrupted.customer = SaleTest::customer(QStringLiteral("Nakato Grace"));
    interrupted.pendingId = QStringLiteral("1768467600123");
    interrupted.timestamp = 1768467600123;
    interrupted.error = QString::fromLatin1(HeldSales::kClosedDuringPost);
    interrupted.errorStored = true;
    HeldTransaction held;
    held.customer = SaleTest::customer(QStringLiteral("Okello John"));
    held.timestamp = 1768467500000;
    env.profile.prefs->setString(QStringLiteral("held_transactions"),
                                 QString::fromUtf8(QJsonDocument(QJsonArray{held.toJson(QString()),
                                                                            interrupted.toJson(QString())})
                                                       .toJson(QJsonDocument::Compact)));
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    QTRY_COMPARE(screen->state().heldTransactions().size(), 2);
    const QString told = QStringLiteral("A sale was interrupted while it was being posted: Nakato Grace, UGX 0, held %1. "
                                        "It is in Held sales (the Load button) and may have been recorded: check the "
                                        "sales records before retrying it.")
                             .arg(QDateTime::fromMSecsSinceEpoch(interrupted.timestamp)
                                      .toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    QTRY_COMPARE(env.notifier.standingTexts().count(told), 1);
    // It may have been recorded: it waits for the cashier, nothing failed.
    for (const StandingItem &i : env.notifier.standing().items())
        if (i.text == told)
            QCOMPARE(i.tone, StandingItem::Tone::Warning);
    // Where it stands, not as a toast; and what was still under way at the
    // start was not told as a success.
    QTRY_VERIFY(env.notifier.messages().contains(QStringLiteral("No pending transactions to sync")));
    QCOMPARE(env.notifier.messages().count(told), 0);
    for (const RecordingNotifier::Shown &s : env.notifier.shown())
        QVERIFY2(!s.message.endsWith(QStringLiteral("...")) || s.options.inProgress, qPrintable(s.message));
    // Said once: a sync and a reload later, still once.
    env.clock.advance(std::chrono::seconds(SupermarketPOS::kRefreshInterval));
    QTest::qWait(100);
    QCOMPARE(env.notifier.standingTexts().count(told), 1);
    QCOMPARE(env.notifier.messages().count(told), 0);

    // The screen goes (a sign-out): so does what it told. The next start
    // tells it again, the sale being still held.
    screen.reset();
    QCOMPARE(env.notifier.standingTexts().count(told), 0);
    auto again = env.openScreen();
    QVERIFY(settled(*again));
    QTRY_COMPARE(env.notifier.standingTexts().count(told), 1);
}

void TestSaleCompletion::interruptedSaleNoticeStandsOnlyWhileItsSaleIsHeld_data()
{
    QTest::addColumn<QString>("route"); // what the cashier does with the held sales
    QTest::addColumn<bool>("standsAfter"); // the notice still stands afterwards
    QTest::addColumn<bool>("toldAtNextSignIn");
    QTest::newRow("loaded and posted") << QStringLiteral("load and post") << false << false;
    QTest::newRow("cleared with the others") << QStringLiteral("clear") << false << false;
    QTest::newRow("the cashier signs out") << QStringLiteral("sign out") << false << true;
    QTest::newRow("a sale above it loaded") << QStringLiteral("load the other") << true << true;
}

// What stands about a sale whose post never settled names it by customer,
// total and time, and stands only while that sale is in Held sales: it goes
// when the sale leaves (loaded and posted, or cleared) and at sign-out, and
// the next sign-in tells it again only while the sale is still held.
void TestSaleCompletion::interruptedSaleNoticeStandsOnlyWhileItsSaleIsHeld()
{
    QFETCH(QString, route);
    QFETCH(bool, standsAfter);
    QFETCH(bool, toldAtNextSignIn);
    Env env;
    ToastShell shell(env);
    QVERIFY(settled(*shell.screen));
    // Two held sales; the second's post never settled.
    {
        PosState &state = shell.screen->state();
        const int at = sellable(state);
        QVERIFY(at >= 0);
        const ItemRecord item = state.items().at(at);
        QVERIFY(state.addToCart(item, item.uomDetails.first(), 1));
        QVERIFY(shell.screen->sales()->holdTransaction());
        env.clock.advance(std::chrono::minutes(3));
        QVERIFY(state.addToCart(item, item.uomDetails.first(), 2));
        shell.screen->sales()->setSelectedCustomer(SaleTest::customer(QStringLiteral("Nakato Grace")));
        QVERIFY(shell.screen->sales()->holdTransaction());
        QTRY_COMPARE(storedHeldCount(env), 2);
    }
    markStoredHeldSaleInterrupted(env, 1, QStringLiteral("1768467780000"));
    shell.open(); // the next start
    QVERIFY(settled(*shell.screen));
    PosState &state = shell.screen->state();
    QTRY_COMPARE(state.heldTransactions().size(), 2);
    const HeldTransaction interrupted = state.heldTransactions().at(1);
    const QString when = QDateTime::fromMSecsSinceEpoch(interrupted.timestamp).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    const QString told = QStringLiteral("A sale was interrupted while it was being posted: Nakato Grace, UGX %1, held %2. "
                                        "It is in Held sales (the Load button) and may have been recorded: check the "
                                        "sales records before retrying it.")
                             .arg(Money::formatCurrency(interrupted.total), when);
    QTRY_COMPARE(shell.interruptedNotices(), QStringList{told});
    auto *row = shell.screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    QVERIFY(row);

    if (route == QLatin1String("load and post")) {
        // It may be on the server, so loading it asks first: load it anyway.
        bool asked = false;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, &answer, [&] {
            RecordedSaleDialog *ask = nullptr;
            for (QWidget *w : QApplication::allWidgets())
                if (auto *d = qobject_cast<RecordedSaleDialog *>(w); d && d->isVisible())
                    ask = d;
            if (ask) {
                answer.stop();
                asked = true;
                QTest::mouseClick(ask->loadButton(), Qt::LeftButton);
            }
        });
        answer.start();
        QVERIFY(QCoro::waitFor(shell.screen->sales()->loadHeldTransaction(1)));
        QVERIFY(asked);
        QCOMPARE(state.heldTransactions().size(), 1);
        answerPanelWithCash(*shell.screen->sales(), env.clock);
        QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
        QTRY_COMPARE(env.postedIds(), QStringList{interrupted.pendingId}); // posted under its own id
        QTRY_VERIFY(state.isCartEmpty());
        QTRY_VERIFY(shell.standing().contains(QStringLiteral("Transaction completed successfully!")));
    } else if (route == QLatin1String("clear")) {
        QVERIFY(shell.screen->sales()->clearAllHeldTransactions());
        QTRY_COMPARE(storedHeldCount(env), 0);
    } else if (route == QLatin1String("sign out")) {
        QTest::mouseClick(shell.screen->findChild<QPushButton *>(QStringLiteral("SignOut")), Qt::LeftButton);
        QTRY_VERIFY(!env.auth->isLoggedIn());
        QTRY_VERIFY(shell.standing().contains(QStringLiteral("Logged out successfully")));
    } else {
        // The sale above it leaves: the list is numbered anew, the notice reads the same.
        loadFirstHeldSale(*shell.screen, row);
        QTRY_COMPARE(state.heldTransactions().size(), 1);
        QCOMPARE(state.heldTransactions().first().pendingId, interrupted.pendingId);
    }
    QCoreApplication::processEvents();
    QCOMPARE(shell.interruptedNotices(), standsAfter ? QStringList{told} : QStringList());

    // The next cashier signs in.
    if (env.auth->isLoggedIn()) {
        QCoro::waitFor(env.auth->logout());
        QCOMPARE(shell.interruptedNotices(), QStringList());
    }
    env.signIn();
    shell.open();
    QVERIFY(settled(*shell.screen));
    QTRY_VERIFY(shell.standing().contains(QStringLiteral("No pending transactions to sync")));
    QCOMPARE(shell.interruptedNotices(), toldAtNextSignIn ? QStringList{told} : QStringList());
}

void TestSaleCompletion::signingOutWithACartAsksOnce_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("answer"); // the button pressed
    QTest::addColumn<bool>("signedOut");
    QTest::addColumn<int>("held"); // held sales stored afterwards
    for (const char *from : {"menu", "page", "title bar"}) {
        QTest::addRow("%s, stay", from) << QString::fromLatin1(from) << QStringLiteral("StayButton") << false << 0;
        QTest::addRow("%s, hold", from) << QString::fromLatin1(from) << QStringLiteral("HoldCartButton") << true << 1;
        QTest::addRow("%s, discard", from) << QString::fromLatin1(from) << QStringLiteral("DiscardCartButton") << true
                                           << 0;
    }
}

// Signing out never throws a cart with lines away without a word, and asks
// one question, whichever way the cashier signs out.
void TestSaleCompletion::signingOutWithACartAsksOnce()
{
    QFETCH(QString, from);
    QFETCH(QString, answer);
    QFETCH(bool, signedOut);
    QFETCH(int, held);
    Env env;
    Shell shell(env);
    QVERIFY(settled(*shell.screen));
    PosState &state = shell.screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    QVERIFY(state.addToCart(item, item.uomDetails.first(), 2));
    const QString total = Money::formatCurrency(state.calculateTotal());

    shell.signOutFrom(from);
    SignOutCartDialog *ask = nullptr;
    QTRY_VERIFY((ask = shell.window.findChild<SignOutCartDialog *>()) && ask->isVisible());
    QCOMPARE(ask->questionLabel()->text(),
             QStringLiteral("The cart holds 1 line (UGX %1). What happens to it when you sign out?").arg(total));
    QVERIFY(ask->noteLabel()->isHidden()); // no sale is being posted
    QVERIFY(!shell.otherQuestionShown());
    QTest::mouseClick(ask->findChild<QPushButton *>(answer), Qt::LeftButton);

    if (signedOut) {
        QTRY_VERIFY(shell.navigations.contains(QStringLiteral("/login")));
        QVERIFY(!env.auth->isLoggedIn());
        QVERIFY(state.isCartEmpty());
    } else {
        QTest::qWait(100);
        QVERIFY(shell.navigations.isEmpty());
        QVERIFY(env.auth->isLoggedIn());
        QCOMPARE(state.cartItems().size(), 1);
    }
    QVERIFY(!shell.otherQuestionShown()); // never asked twice
    QTRY_COMPARE(storedHeldCount(env), held);

    // With the cart empty the menu and the page sign out at once; the title
    // bar asks its usual confirmation.
    if (!signedOut) {
        state.clearCart();
        if (from == QLatin1String("title bar")) {
            shell.signOutFrom(from);
            QTRY_VERIFY(shell.window.findChild<QDialog *>(QStringLiteral("LogoutDialog")));
            QVERIFY(!shell.window.findChild<SignOutCartDialog *>());
        } else {
            shell.signOutFrom(from);
            QTRY_VERIFY(shell.navigations.contains(QStringLiteral("/login")));
            QVERIFY(!shell.window.findChild<SignOutCartDialog *>());
        }
    }
}

void TestSaleCompletion::signingOutWithACartWhileASaleIsPostedAsksOnce_data()
{
    QTest::addColumn<bool>("postEndsFirst");
    QTest::newRow("held while it is posted") << false;
    QTest::newRow("the post ends first") << true;
}

// A queued sale still being posted (a sync) and a cart with lines: one
// question tells both. Its note about the post stands only while the post
// does; the question about the cart stays without it.
void TestSaleCompletion::signingOutWithACartWhileASaleIsPostedAsksOnce()
{
    QFETCH(bool, postEndsFirst);
    Env env;
    env.shareQueue();
    env.probe.setOnline(false); // the start's sync posts nothing
    env.profile.prefs->setStringList(kPendingKey, {SaleTest::text(SaleTest::queuedSale(QStringLiteral("1001")))});
    env.queue->loadPendingTransactions();
    env.answerSalesLate(800);
    Shell shell(env);
    QVERIFY(settled(*shell.screen));
    env.probe.setOnline(true);
    shell.screen->sales()->syncPendingTransactions();
    QTRY_COMPARE(env.postedIds().size(), 1);
    const QString id = env.postedIds().first();
    PosState &state = shell.screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    QVERIFY(state.addToCart(item, item.uomDetails.first(), 1)); // the next customer's line
    QVERIFY(!env.queue->invoices().postsInFlight().isEmpty());

    shell.signOutFrom(QStringLiteral("page"));
    SignOutCartDialog *ask = nullptr;
    QTRY_VERIFY((ask = shell.window.findChild<SignOutCartDialog *>()) && ask->isVisible());
    QVERIFY(!ask->noteLabel()->isHidden());
    QVERIFY2(ask->noteLabel()->text().contains(id), qPrintable(ask->noteLabel()->text()));
    QVERIFY(!shell.otherQuestionShown());
    if (postEndsFirst) {
        QPointer<SignOutCartDialog> open(ask);
        QTRY_VERIFY(env.queue->invoices().postsInFlight().isEmpty());
        QTRY_VERIFY(ask->noteLabel()->isHidden());
        QVERIFY(open && ask->isVisible());
        QTest::mouseClick(ask->stayButton(), Qt::LeftButton);
        QTRY_VERIFY(!open);
        QVERIFY(env.auth->isLoggedIn());
        return;
    }
    QTest::mouseClick(ask->holdButton(), Qt::LeftButton);
    QTRY_VERIFY(shell.navigations.contains(QStringLiteral("/login")));
    QVERIFY(!shell.otherQuestionShown());
    QTRY_VERIFY(env.queue->invoices().postsInFlight().isEmpty());
    QTRY_COMPARE(storedHeldCount(env), 1);
}

// A failed retry of a queued sale is told naming the sale as its card does
// (customer, total, when it was queued), never by its bare id, also when the
// screen went during the post.
void TestSaleCompletion::failedRetryIsToldNamingItsSale_data()
{
    QTest::addColumn<QString>("answer"); // "refused", "lost", or "unrecorded" (taken, and its sending not recorded)
    QTest::addColumn<bool>("screenGoes");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("after");
    const QString refused = QStringLiteral("The server could not take the sale (error 500).");
    const QString lost = QString::fromLatin1(InvoiceAnswer::kLostAnswer);
    const QString notPosted = QStringLiteral("It was not posted and stays in the pending transactions.");
    // Sent, and no answer: it may be on the server, never "not posted".
    const QString stays = QStringLiteral("It stays in the pending transactions.");
    QTest::newRow("refused") << "refused" << false << refused << notPosted;
    QTest::newRow("answer lost") << "lost" << false << lost << stays;
    QTest::newRow("refused, the screen gone") << "refused" << true << refused << notPosted;
    QTest::newRow("answer lost, the screen gone") << "lost" << true << lost << stays;
    QTest::newRow("sending not recorded, the screen gone")
        << "unrecorded" << true << QString() << QStringLiteral("find it in the sales records, then delete it there.");
}

void TestSaleCompletion::failedRetryIsToldNamingItsSale()
{
    QFETCH(QString, answer);
    QFETCH(bool, screenGoes);
    QFETCH(QString, reason);
    QFETCH(QString, after);
    Env env;
    env.shareQueue();
    env.probe.setOnline(false); // the start's sync posts nothing
    const QString id = QStringLiteral("1768467600123");
    env.profile.prefs->setStringList(kPendingKey, {SaleTest::text(SaleTest::queuedSale(id))});
    env.queue->loadPendingTransactions();
    // Lost: the sample shop books it, and the answer never comes back.
    // Unrecorded: it books it, and neither the copies' folder nor the store
    // can record that it was sent.
    const QString file = env.profile.paths.preferencesFile();
    SaleTest::StoreBreaker breaker(file, QString::fromLatin1(PreferenceStore::kSentSalesKey));
    Unwritable locked{{file + QStringLiteral(".kept")}, {}};
    if (answer == QLatin1String("unrecorded"))
        QVERIFY(breaker.breakIt());
    const FakeHandler book = env.server.route("POST", SaleTest::function());
    env.server.onMethod("POST", SaleTest::function(), [answer, book, &locked](const FakeRequest &req) {
        if (answer == QLatin1String("refused"))
            return FakeResponse::json(QJsonObject(), 500).after(300);
        FakeResponse booked = book(req);
        if (answer == QLatin1String("lost"))
            return FakeResponse::drop().after(300);
        locked.lock();
        return booked.after(300);
    });
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    env.probe.setOnline(true);
    QCoro::Task<> retry = screen->sales()->retryPendingTransaction(*env.queue->record(id));
    QTRY_COMPARE(env.postedIds().size(), 1);
    if (screenGoes)
        screen.reset();
    QTRY_VERIFY(retry.isReady());
    if (answer == QLatin1String("unrecorded"))
        QCOMPARE(int(PendingTransaction::standing(*env.queue->record(id))), int(PendingTransaction::Standing::ToCheck));
    else
        QCOMPARE(env.queue->failedCount(), 1);

    // Named as the card of a queued sale names it.
    const QString queuedAt =
        QDateTime::fromMSecsSinceEpoch(1768467600000LL).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    const QString told = env.notifier.lastMessage();
    const QString named = QStringLiteral("Sale for Nakato Grace, UGX 10,000, queued %1: ").arg(queuedAt);
    if (reason.isEmpty()) {
        QVERIFY2(told.startsWith(named), qPrintable(told));
        QVERIFY2(told.endsWith(after), qPrintable(told));
    } else {
        QCOMPARE(told, named + reason + QLatin1Char(' ') + after);
    }
    QVERIFY2(!told.contains(id), qPrintable(told));
    // It passes, long enough to read, whether or not the screen is there.
    const RecordingNotifier::Shown shown = env.notifier.lastShown();
    QVERIFY(shown.options.isError);
    QVERIFY(!shown.options.sticky && !shown.options.onRetry);
    QCOMPARE(shown.options.durationMs, 8000);
    // While the screen is there, the sale stands as it is now: refused, with
    // Retry; or waiting for a check. Gone with the screen.
    QList<StandingItem> about;
    for (const StandingItem &i : env.notifier.standing().items())
        if (i.text.startsWith(named))
            about << i;
    if (screenGoes) {
        QVERIFY2(about.isEmpty(), qPrintable(env.notifier.standingTexts().join(u'|')));
        return;
    }
    QCOMPARE(about.size(), 1);
    if (answer == QLatin1String("refused")) {
        QCOMPARE(about.constFirst().text, told);
        QCOMPARE(about.constFirst().tone, StandingItem::Tone::Failure);
        QCOMPARE(about.constFirst().actionLabel, QStringLiteral("Retry"));
    } else {
        QCOMPARE(about.constFirst().text, named + QStringLiteral("it may already be on the server and waits for a check "
                                                                 "in Pending Transactions."));
        QCOMPARE(about.constFirst().tone, StandingItem::Tone::Warning);
    }
}

void TestSaleCompletion::aSendingNotRecordedIsToldUntilTheCashierActs_data()
{
    QTest::addColumn<bool>("byRetry"); // sent by the cashier's retry, else by a sync
    QTest::addColumn<bool>("deleted"); // the cashier deletes it, else retries it

    QTest::newRow("a sync, then deleted") << false << true;
    QTest::newRow("a sync, then retried") << false << false;
    QTest::newRow("a retry, then deleted") << true << true;
    QTest::newRow("a retry, then retried") << true << false;
}

// The shop books a queued sale, and neither the folder of the copies nor the
// store can record that it was sent: what says so names the sale and stands,
// the one item about it, while the sale waits in the queue for the cashier;
// it goes when the cashier deletes the sale or retries it (after the
// question), not before.
void TestSaleCompletion::aSendingNotRecordedIsToldUntilTheCashierActs()
{
    QFETCH(bool, byRetry);
    QFETCH(bool, deleted);
    Env env;
    env.shareQueue();
    env.probe.setOnline(false); // the start's sync posts nothing
    const QString id = QStringLiteral("1001");
    env.profile.prefs->setStringList(kPendingKey, {SaleTest::text(SaleTest::queuedSale(id))});
    env.queue->loadPendingTransactions();
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));

    const QString file = env.profile.paths.preferencesFile();
    SaleTest::StoreBreaker breaker(file, QString::fromLatin1(PreferenceStore::kSentSalesKey));
    QVERIFY(breaker.breakIt());
    Unwritable locked{{file + QStringLiteral(".kept")}, {}};
    const FakeHandler book = env.server.route("POST", SaleTest::function());
    env.server.onMethod("POST", SaleTest::function(), [book, &locked](const FakeRequest &req) {
        FakeResponse answer = book(req);
        if (!locked.locked)
            locked.lock();
        return answer;
    });
    env.probe.setOnline(true);
    env.notifier.clear();
    if (byRetry)
        QCoro::waitFor(screen->sales()->retryPendingTransaction(*env.queue->record(id)));
    else
        QCoro::waitFor(screen->sales()->syncPendingTransactions());
    QCOMPARE(env.postedIds(), QStringList{id});
    QVERIFY(locked.locked);
    // The receipt of the sale the server took may still be printed.
    if (auto *print = screen->findChild<PrintConfirmationDialog *>())
        print->reject();

    const QString queuedAt = QDateTime::fromMSecsSinceEpoch(SaleTest::queuedSale(id).value(QLatin1String("timestamp")).toInteger())
                                 .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    const QString named = QStringLiteral("Sale for Nakato Grace, UGX 10,000, queued %1: ").arg(queuedAt);
    // What stands about the sale: one item, whatever else was said of it.
    const auto about = [&] {
        QList<StandingItem> out;
        for (const StandingItem &i : env.notifier.standing().items())
            if (i.text.startsWith(named))
                out << i;
        return out;
    };
    QTRY_COMPARE(about().size(), 1);
    QCOMPARE(about().constFirst().text,
             named + QStringLiteral("the server accepted it, but this computer could not record that it was sent. It "
                                    "waits in Pending Transactions as a sale to check: find it in the sales records, "
                                    "then delete it there."));
    QCOMPARE(about().constFirst().tone, StandingItem::Tone::Failure);
    // The program pins nothing: what passes passes.
    for (const RecordingNotifier::Shown &shown : env.notifier.shown())
        QVERIFY2(!shown.options.sticky, qPrintable(shown.message));
    // The sale waits for the cashier, and so does what stands about it, whatever else the queue does.
    QCOMPARE(int(PendingTransaction::standing(*env.queue->record(id))), int(PendingTransaction::Standing::ToCheck));
    locked.unlock();
    QVERIFY(breaker.mend());
    QVERIFY(QCoro::waitFor(env.queue->incrementPrintCount(id)));
    QCoro::waitFor(screen->sales()->syncPendingTransactions());
    QCOMPARE(env.postedIds(), QStringList{id});
    QCOMPARE(about().size(), 1);

    if (deleted) {
        QVERIFY(QCoro::waitFor(screen->sales()->removePendingTransaction(id)));
    } else {
        QCoro::Task<> retry = screen->sales()->retryPendingTransaction(*env.queue->record(id));
        RecordedSaleDialog *ask = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (ask = screen->findChild<RecordedSaleDialog *>()) && ask->isVisible(); }));
        // Asked, not yet retried: it still stands.
        QCOMPARE(about().size(), 1);
        QTest::mouseClick(ask->loadButton(), Qt::LeftButton);
        QTRY_VERIFY(retry.isReady());
        QCOMPARE(env.postedIds(), (QStringList{id, id}));
    }
    QCOMPARE(env.queue->count(), 0);
    QTRY_VERIFY(about().isEmpty());
    QVERIFY2(env.notifier.standingTexts().isEmpty(), qPrintable(env.notifier.standingTexts().join(u'|')));
}

void TestSaleCompletion::salesToCheckFoundAtAStartAreToldUntilTheCashierActs_data()
{
    // Why each queued sale waits for a check, as an earlier run of the program left it.
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<bool>("retried"); // the cashier retries each (after the question), else deletes it

    const QString lost = QStringLiteral("answer lost");
    const QString unsettled = QStringLiteral("post never settled");
    const QString unrecorded = QStringLiteral("sending not recorded");
    QTest::newRow("an answer lost, deleted") << QStringList{lost} << false;
    QTest::newRow("an answer lost, retried") << QStringList{lost} << true;
    QTest::newRow("a post never settled, deleted") << QStringList{unsettled} << false;
    QTest::newRow("a post never settled, retried") << QStringList{unsettled} << true;
    QTest::newRow("a sending not recorded, deleted") << QStringList{unrecorded} << false;
    QTest::newRow("a sending not recorded, retried") << QStringList{unrecorded} << true;
    QTest::newRow("two, deleted") << QStringList{unrecorded, lost} << false;
    QTest::newRow("two, retried") << QStringList{unsettled, unrecorded} << true;
}

// A start finds queued sales that may already be on the server: each stands,
// named, saying where it waits, in the line along the window's bottom. They
// stand after the start's sync and however long the page is left alone, and
// at the page's next start; each goes when the cashier deletes or retries
// its sale, not before, and the page never moves for them.
void TestSaleCompletion::salesToCheckFoundAtAStartAreToldUntilTheCashierActs()
{
    QFETCH(QStringList, kinds);
    QFETCH(bool, retried);

    Env env;
    env.shareQueue();
    const QStringList customers{QStringLiteral("Nakato Grace"), QStringLiteral("Okello John")};
    QList<QJsonObject> sales;
    QStringList stored;
    for (int i = 0; i < kinds.size(); ++i) {
        const QString id = QString::number(1768467600001LL + i);
        QJsonObject sale = SaleTest::queuedSale(id, customers.at(i));
        const qint64 postedAt = sale.value(QLatin1String("timestamp")).toInteger() + 60000;
        if (kinds.at(i) == QLatin1String("answer lost")) {
            sale.insert(QStringLiteral("state"), QStringLiteral("failed"));
            sale = PendingTransaction::markedMayBeRecorded(sale, QString::fromLatin1(InvoiceAnswer::kLostAnswer), postedAt);
        } else {
            // The note of its post stands: the program stopped before the
            // answer, or could not record what came of it.
            QVERIFY(!env.profile.prefs->noteSending(kPendingKey, id, postedAt));
            if (kinds.at(i) == QLatin1String("sending not recorded"))
                sale = PendingTransaction::markedMayBeRecorded(
                    sale, QString::fromLatin1(PendingTransaction::kAcceptedNotRecorded), postedAt);
        }
        sales.append(sale);
        stored.append(SaleTest::text(sale));
    }
    env.profile.prefs->setStringList(kPendingKey, stored);
    env.queue->loadPendingTransactions();
    // What stands about the sales from `first` on: each, named as its card names it.
    const auto toldOf = [&sales, &kinds](qsizetype first) {
        QStringList out;
        for (qsizetype i = first; i < sales.size(); ++i) {
            const QJsonObject &sale = sales.at(i);
            const QString named = QStringLiteral("Sale for %1, UGX 10,000, queued %2: ")
                                      .arg(PendingTransaction::customerName(sale),
                                           QDateTime::fromMSecsSinceEpoch(sale.value(QLatin1String("timestamp")).toInteger())
                                               .toString(QStringLiteral("dd/MM/yyyy HH:mm")));
            out << named + (kinds.at(i) == QLatin1String("sending not recorded")
                                ? QStringLiteral("the server accepted it, but this computer could not record that it "
                                                 "was sent. It waits in Pending Transactions as a sale to check: find "
                                                 "it in the sales records, then delete it there.")
                                : QStringLiteral("it may already be on the server and waits for a check in Pending "
                                                 "Transactions."));
        }
        return out;
    };

    QSignalSpy syncing(env.queue, &PendingQueue::syncingChanged);
    ToastShell shell(env);
    QVERIFY(settled(*shell.screen));
    SupermarketPOS *screen = shell.screen;
    auto *search = screen->findChild<QWidget *>(QStringLiteral("ItemSearch"));
    QVERIFY(search);
    // The start's sync leaves them alone.
    QTRY_VERIFY(syncing.count() >= 2 && !env.queue->isSyncing());
    QVERIFY(env.postedIds().isEmpty());
    QTRY_COMPARE(shell.lineTexts(), toldOf(0));
    QCOMPARE(shell.line->count(), int(sales.size()));
    // Never as a toast: nothing that passes names them.
    for (const QString &toast : shell.toastTexts())
        QVERIFY2(!toast.startsWith(QStringLiteral("Sale for ")), qPrintable(toast));
    QCoreApplication::processEvents();
    const QPoint searchAt = search->mapTo(&shell.window, QPoint(0, 0));

    // Long after every toast of the start has gone, they still stand.
    env.clock.advance(std::chrono::minutes(10));
    QTRY_COMPARE(shell.standing(), toldOf(0));
    // And at the page's next start.
    shell.open();
    QVERIFY(settled(*shell.screen));
    screen = shell.screen;
    search = screen->findChild<QWidget *>(QStringLiteral("ItemSearch"));
    QTRY_COMPARE(shell.lineTexts(), toldOf(0));
    env.clock.advance(std::chrono::minutes(10));
    QTRY_COMPARE(shell.standing(), toldOf(0));

    for (qsizetype i = 0; i < sales.size(); ++i) {
        const QString id = PendingTransaction::pendingIdOf(sales.at(i));
        if (retried) {
            QCoro::Task<> retry = screen->sales()->retryPendingTransaction(*env.queue->record(id));
            RecordedSaleDialog *ask = nullptr;
            QVERIFY(QTest::qWaitFor([&] { return (ask = shell.window.findChild<RecordedSaleDialog *>()) && ask->isVisible(); }));
            // Asked, not yet retried: it still stands.
            QCOMPARE(shell.lineTexts(), toldOf(i));
            QTest::mouseClick(ask->loadButton(), Qt::LeftButton);
            QTRY_VERIFY(retry.isReady());
            QCOMPARE(env.postedIds().count(id), 1);
            if (auto *print = shell.window.findChild<PrintConfirmationDialog *>())
                print->reject();
        } else {
            QVERIFY(QCoro::waitFor(screen->sales()->removePendingTransaction(id)));
        }
        QVERIFY(!env.queue->contains(id));
        QTRY_COMPARE(shell.lineTexts(), toldOf(i + 1));
    }
    // All gone; the page has not moved meanwhile.
    QCOMPARE(shell.line->count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(search->mapTo(&shell.window, QPoint(0, 0)), searchAt);
}

// Stock moved here (a transfer) while a sale was in the cart, and another
// screen fetched the catalogue before the sale was posted: once the sale has
// gone, the shelf reads what the server holds, the sale taken off, and a
// screen that opens later does not take the catalogue fetched before the sale.
void TestSaleCompletion::saleAfterAStockChangeStaysOnTheShelf()
{
    Env env;
    env.shareQueue();
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    QVERIFY(item.stock >= 24);
    const UomDetail unit = item.uomDetails.first();
    QVERIFY(state.addToCart(item, unit, 1));

    SampleShop::moveStock(*env.backend, {SampleShop::StockMove{item.itemCode, QLatin1String(SampleShop::kTillWarehouse), -12.0}},
                          QStringLiteral("Stock Entry"), QStringLiteral("MAT-STE-2026-00991"), env.clock.today());
    env.items->markStockChanged();
    // The inventory, say, fetches the figures meanwhile.
    QVERIFY(QCoro::waitFor(env.items->fetchAllItems(*env.auth, QPointer<QObject>(screen.get()), true, false)).success);
    QVERIFY(!env.items->isMemoryStale());

    answerPanelWithCash(*screen->sales(), env.clock);
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
    QTRY_COMPARE(env.postedIds().size(), 1);
    QTRY_VERIFY(state.isCartEmpty());
    const qint64 server = qint64(SampleShop::stockOf(*env.backend, item.itemCode));
    QCOMPARE(server, item.stock - 12 - qint64(unit.factor()));
    QTRY_COMPARE_WITH_TIMEOUT(state.items().at(state.indexOfItem(item.itemCode)).stock, server, 10000);
    QTest::qWait(200);
    QCOMPARE(state.items().at(state.indexOfItem(item.itemCode)).stock, server);
    // What another screen opening now would take: fetched again, or marked to be.
    bool current = false;
    for (const ItemRecord &r : env.items->cachedItems())
        current = current || (r.itemCode == item.itemCode && r.stock == server);
    QVERIFY(env.items->isMemoryStale() || current);
}

// The server refuses a sale (another till sold the shelf empty meanwhile): it
// is parked with the server's reason, and the next start reads the same card,
// "Failed" with that reason and a retry.
void TestSaleCompletion::saleTheServerRefusesReadsTheSameAfterARestart()
{
    Env env;
    env.shareQueue();
    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    const int at = sellable(screen->state());
    QVERIFY(at >= 0);
    const ItemRecord item = screen->state().items().at(at);
    const QString till = QLatin1String(SampleShop::kTillWarehouse);
    SampleShop::moveStock(*env.backend, {SampleShop::StockMove{item.itemCode, till, -SampleShop::stockOf(*env.backend, item.itemCode)}},
                          QStringLiteral("Sales Invoice"), QStringLiteral("ACC-SINV-2026-00990"), env.clock.today());
    QVERIFY(screen->state().addToCart(item, item.uomDetails.first(), 2));
    answerPanelWithCash(*screen->sales(), env.clock);
    QTest::mouseClick(screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"))->checkoutButton(), Qt::LeftButton);
    QTRY_COMPARE(env.postedIds().size(), 1);
    QTRY_COMPARE(screen->state().heldTransactions().size(), 1);
    const HeldTransaction before = screen->state().heldTransactions().first();
    QVERIFY2(before.error.startsWith(QStringLiteral("Insufficient Stock")), qPrintable(before.error));

    screen.reset();
    auto again = env.openScreen();
    QVERIFY(settled(*again));
    QTRY_COMPARE(again->state().heldTransactions().size(), 1);
    const HeldTransaction after = again->state().heldTransactions().first();
    QCOMPARE(after.pendingId, before.pendingId);
    QCOMPARE(after.error, before.error);
    QCOMPARE(HeldTransactionCard::statusText(after), QStringLiteral("Failed"));
    QCOMPARE(HeldTransactionCard::buttonText(after), QStringLiteral("Retry Transaction"));
}

void TestSaleCompletion::lostAnswersAreNamedAndMoveNothing_data()
{
    addDisplayRows();
}

// Three sales whose answers were lost: each stands, naming its sale as its
// card in Held sales does (customer, total, time), in the line along the
// window's bottom and not as a toast; the grid and the cart keep their places
// and sizes, the checkout stays in sight above the line, and they go with
// their sales.
void TestSaleCompletion::lostAnswersAreNamedAndMoveNothing()
{
    QFETCH(QSize, display);
    Env env;
    ToastShell shell(env);
    shell.window.resize(MainWindow::windowPixelsFor(display));
    SupermarketPOS *screen = shell.screen;
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    auto *search = screen->findChild<QWidget *>(QStringLiteral("ItemSearch"));
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    auto *cart = screen->findChild<CartPanel *>();
    QVERIFY(search && row && cart);
    // Where the search field and the cart lie while nothing stands, once the
    // page has served a first cart (the cashier holds one).
    const auto where = [&] {
        // Laid out afresh: a change of size goes up the layouts a turn at a time.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        return std::pair{search->mapTo(&shell.window, QPoint(0, 0)), QRect(cart->mapTo(&shell.window, QPoint(0, 0)), cart->size())};
    };
    {
        const ItemRecord item = state.items().at(at);
        QVERIFY(state.addToCart(item, item.uomDetails.first(), 1));
        QVERIFY(screen->sales()->holdTransaction());
    }
    QCOMPARE(shell.line->count(), 0);
    const auto before = where();
    const auto nothingMoved = [&](const std::pair<QPoint, QRect> &was) {
        const auto now = where();
        if (now == was)
            return true;
        qWarning() << "search" << was.first << "->" << now.first << "cart" << was.second << "->" << now.second;
        return false;
    };

    answerSalesWith(env, QStringLiteral("no answer"));
    for (int sale = 1; sale <= 3; ++sale) {
        const ItemRecord item = state.items().at(at);
        QVERIFY(state.addToCart(item, item.uomDetails.first(), sale));
        answerPanelWithCash(*screen->sales(), env.clock);
        QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
        QTRY_COMPARE(state.heldTransactions().size(), sale + 1);
        QTRY_VERIFY(!state.isCartLocked());
        QTRY_COMPARE(shell.line->count(), sale);
        QVERIFY(nothingMoved(before));
        env.clock.advance(std::chrono::minutes(7));
    }
    QCoreApplication::processEvents();

    // Each names its own sale, where it stands and nowhere else.
    QStringList told;
    for (const HeldTransaction &held : state.heldTransactions()) {
        if (!held.mayBeRecorded)
            continue; // the sale held by the cashier: nothing to tell
        const QStringList naming = shell.lineTexts().filter(namedAsHeld(held));
        QVERIFY2(naming.size() == 1, qPrintable(shell.lineTexts().join(u'|')));
        QVERIFY2(naming.first().contains(QLatin1String("may have been recorded")), qPrintable(naming.first()));
        QVERIFY2(shell.toastTexts().filter(namedAsHeld(held)).isEmpty(), qPrintable(shell.toastTexts().join(u'|')));
        told.append(naming.first());
    }
    QCOMPARE(QSet<QString>(told.cbegin(), told.cend()).size(), 3);
    QVERIFY(row->checkoutButton()->isVisible());
    const QRect checkout(row->checkoutButton()->mapTo(&shell.window, QPoint(0, 0)), row->checkoutButton()->size());
    QVERIFY(shell.window.rect().contains(checkout));
    QVERIFY(!checkout.intersects(QRect(shell.line->mapTo(&shell.window, QPoint(0, 0)), shell.line->size())));

    // Gone from Held sales, gone from the line; the page still where it was.
    clearAllHeld(screen, row);
    QTRY_VERIFY(state.heldTransactions().isEmpty());
    for (const QString &notice : std::as_const(told))
        QTRY_VERIFY(!shell.standing().contains(notice));
    QTRY_COMPARE(shell.line->count(), 0);
    QVERIFY(nothingMoved(before));
}

void TestSaleCompletion::leavingQuestionGoesWhenThePostEnds_data()
{
    QTest::addColumn<QString>("leaving"); // where the cashier asks to leave
    QTest::addColumn<QString>("ending");  // how the post ends
    for (const char *leaving : {"page", "menu", "title bar", "closing the program"})
        for (const char *ending : {"posted", "server error"})
            QTest::addRow("%s, %s", leaving, ending) << QString::fromLatin1(leaving) << QString::fromLatin1(ending);
}

// The question about leaving while a sale is posted stands while the sale is
// posted: when the post ends it goes before the sale's outcome is told (the
// receipt's question, the success, the failure), and the cashier stays.
void TestSaleCompletion::leavingQuestionGoesWhenThePostEnds()
{
    QFETCH(QString, leaving);
    QFETCH(QString, ending);
    Env env;
    env.shareQueue();
    const FakeHandler book = env.server.route("POST", SaleTest::function());
    QVERIFY(book);
    FakeGate answer;
    env.server.onMethod("POST", SaleTest::function(), [&](const FakeRequest &req) {
        FakeResponse r = ending == QLatin1String("posted") ? book(req) : FakeResponse::json(QJsonObject(), 500);
        return r.heldBy(answer);
    });
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Shell shell(env);
    shell.window.guardClosing(env.ctx);
    MainWindow &window = shell.window;
    SupermarketPOS *screen = shell.screen;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The receipt's question notes whether the question about leaving still stood.
    struct WatchingPrint final : PrintDialogSeam
    {
        QWidget *window = nullptr;
        int asked = 0;
        bool overQuestion = false;
        QCoro::Task<bool> choosePrinter(QPrinter &, QPointer<QWidget>) override
        {
            ++asked;
            for (const ConfirmationOverlay *question : window->findChildren<ConfirmationOverlay *>())
                overQuestion = overQuestion || question->isVisible();
            co_return false;
        }
    } print;
    print.window = &window;
    screen->sales()->setPrintDialog(&print);
    QVERIFY(settled(*screen));
    PosState &state = screen->state();
    const int at = sellable(state);
    QVERIFY(at >= 0);
    QVERIFY(state.addToCart(state.items().at(at), state.items().at(at).uomDetails.first(), 1));
    answerPanelWithCash(*screen->sales(), env.clock);
    QTest::mouseClick(screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"))->checkoutButton(),
                      Qt::LeftButton);
    QTRY_COMPARE(env.queue->invoices().postsInFlight().size(), 1);

    if (leaving == QLatin1String("closing the program"))
        window.close();
    else
        shell.signOutFrom(leaving);
    QPointer<ConfirmationOverlay> ask = overlayOver(&window);
    QVERIFY(ask);
    QCOMPARE(ask->titleLabel()->text(), QStringLiteral("Sale being posted"));

    answer.open();
    QTRY_VERIFY(env.queue->invoices().postsInFlight().isEmpty());
    QTRY_VERIFY(!ask);
    QTRY_VERIFY(state.isCartEmpty());
    if (ending == QLatin1String("posted")) {
        QTRY_VERIFY(env.notifier.messages().contains(QStringLiteral("Transaction completed successfully!")));
        QCOMPARE(print.asked, 1);
        QVERIFY(!print.overQuestion);
    } else {
        QTRY_COMPARE(state.heldTransactions().size(), 1);
        QCOMPARE(print.asked, 0);
    }
    // The cashier stays, signed in, with the program open.
    QTRY_VERIFY(!window.findChild<ConfirmationOverlay *>());
    QVERIFY(env.auth->isLoggedIn());
    QVERIFY(shell.navigations.isEmpty());
    QVERIFY(window.isVisible());
}

void TestSaleCompletion::anUnsureAnswerLeavesTheSaleToTheCashier_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("way"); // how the sale is first posted
    // Every unreadable refusal, and every answer of the server's own that
    // says neither, goes through the checkout; the ways of the queue take one
    // of each, as the queue's own tests take them all.
    const QStringList unreadable = UnsureSaleAnswers::unreadable();
    const QStringList neither = OwnAnswers::neither();
    for (const QString &answer : UnsureSaleAnswers::kinds())
        for (const char *way : {"checkout", "Sync All", "line's return", "start"})
            if (qstrcmp(way, "checkout") == 0 || (!unreadable.contains(answer) && !neither.contains(answer))
                || answer == unreadable.first() || answer == neither.first())
                QTest::addRow("%s, %s", qPrintable(answer), way) << answer << QString::fromLatin1(way);
}

// The shop books a sale, and what comes back is not its own answer read
// whole (a gateway's page or an answer that cannot be read), or is the
// server's own JSON naming no invoice and saying neither yes nor no. Wherever the sale
// was posted, it waits for the cashier's check: nothing posts it again by
// itself (Sync All, the line's return, the next start), loading or retrying
// it asks first, and only the cashier's choice posts it again, under the
// same pendingId.
void TestSaleCompletion::anUnsureAnswerLeavesTheSaleToTheCashier()
{
    QFETCH(QString, answer);
    QFETCH(QString, way);

    Env env;
    env.shareQueue();
    const FakeHandler shop = env.server.route("POST", SaleTest::function());
    QVERIFY(shop);
    env.server.onMethod("POST", SaleTest::function(),
                        [shop, answer](const FakeRequest &req) { return UnsureSaleAnswers::answer(answer, shop(req)); });
    const auto invoicesOf = [&env](const QString &id) {
        int n = 0;
        for (const SampleInvoicesState::Posted &p : sampleInvoices(*env.backend).posted)
            n += PendingTransaction::pendingIdOf(p.body) == id ? 1 : 0;
        return n;
    };
    const auto lineReturns = [&env] {
        env.connectivity.setConnected(false);
        env.connectivity.setConnected(true);
        env.clock.advance(std::chrono::seconds(5));
    };
    QSignalSpy runs(env.queue, &PendingQueue::syncingChanged);
    // A run asked for has gone through, whatever it posted.
    const auto ranAgain = [&runs, &env](qsizetype before) {
        return QTest::qWaitFor([&] { return runs.size() >= before + 2 && !env.queue->isSyncing(); }, 10000);
    };

    auto screen = env.openScreen();
    QVERIFY(settled(*screen));
    QVERIFY(ranAgain(0));
    const int at = sellable(screen->state());
    QVERIFY(at >= 0);
    const ItemRecord item = screen->state().items().at(at);
    QVERIFY(screen->state().addToCart(item, item.uomDetails.first(), 1));
    answerPanelWithCash(*screen->sales(), env.clock);
    const bool atCheckout = way == QLatin1String("checkout");
    env.probe.setOnline(atCheckout);
    QTest::mouseClick(screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"))->checkoutButton(),
                      Qt::LeftButton);

    QString id;
    if (atCheckout) {
        // Parked as a sale that may be on the server: no receipt, no success.
        QTRY_COMPARE(screen->state().heldTransactions().size(), 1);
        QTRY_VERIFY(!screen->state().isCartLocked());
        const HeldTransaction held = screen->state().heldTransactions().first();
        id = held.pendingId;
        QVERIFY(held.mayBeRecorded);
        QCOMPARE(env.declinedPrint.asked, 0);
    } else {
        QTRY_COMPARE(env.queue->count(), 1);
        QTRY_VERIFY(screen->state().isCartEmpty() && !screen->state().isCartLocked());
        id = PendingTransaction::pendingIdOf(env.queue->records().first());
        env.probe.setOnline(true);
        if (way == QLatin1String("Sync All")) {
            PendingTransactionsDialog *dialog = screen->sales()->showPendingTransactions();
            QVERIFY(dialog && dialog->syncButton()->isVisible());
            QTest::mouseClick(dialog->syncButton(), Qt::LeftButton);
        } else if (way == QLatin1String("line's return")) {
            lineReturns();
        } else {
            screen.reset();
            screen = env.openScreen();
        }
        QTRY_VERIFY(env.queue->record(id) && PendingTransaction::mayBeRecorded(*env.queue->record(id)));
        // One post, one failed attempt on its card.
        QCOMPARE(PendingTransaction::retryCount(*env.queue->record(id)), 1);
    }
    QCOMPARE(invoicesOf(id), 1);
    QVERIFY(!env.notifier.messages().contains(QStringLiteral("Transaction completed successfully!")));

    // Nothing posts it again by itself: not Sync All, not the line's return,
    // not the next start.
    QTRY_VERIFY(!env.queue->isSyncing());
    (void)QCoro::waitFor(screen->sales()->syncPendingTransactions());
    qsizetype before = runs.size();
    lineReturns();
    QVERIFY(ranAgain(before));
    before = runs.size();
    screen.reset();
    screen = env.openScreen();
    QVERIFY(settled(*screen));
    QVERIFY(ranAgain(before));
    QCOMPARE(invoicesOf(id), 1);
    QCOMPARE(env.postedIds().count(id), 1);
    answerPanelWithCash(*screen->sales(), env.clock);

    // The cashier's "Retry Transaction" asks first; left as it is, nothing is
    // posted. Chosen, it is posted again as the same sale.
    auto *row = screen->findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"));
    for (const bool goOn : {false, true}) {
        if (atCheckout) {
            QTRY_COMPARE(screen->state().heldTransactions().size(), 1);
            loadFirstHeldSale(*screen, row);
        } else {
            screen->sales()->retryPendingTransaction(*env.queue->record(id));
        }
        RecordedSaleDialog *ask = recordedSaleQuestion(screen.get());
        QVERIFY(ask);
        if (!goOn) {
            ask->reject();
            QTRY_VERIFY(!screen->window()->findChild<RecordedSaleDialog *>());
            QTest::qWait(50);
            QCOMPARE(invoicesOf(id), 1);
            continue;
        }
        QTest::mouseClick(ask->loadButton(), Qt::LeftButton);
        if (atCheckout) {
            QTRY_COMPARE(screen->state().cartPendingId(), id);
            QTest::mouseClick(row->checkoutButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(invoicesOf(id), 2);
    }
    QCOMPARE(env.postedIds().count(id), 2);
    if (!atCheckout)
        QTRY_COMPARE(PendingTransaction::retryCount(*env.queue->record(id)), 2);
}

QTEST_MAIN(TestSaleCompletion)
#include "tst_SaleCompletion.moc"
