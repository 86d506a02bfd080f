// What this till books on a customer's account reaches the customer balances
// while they stay open: a sale left owing (posted at once or from the offline
// queue), a payment against an invoice, a payment received on the sheet, a
// return and a void. The list shows the figure the server's books give, and
// so does the stored copy the next start reads.
#include "PosTestEnv.h"
#include "SampleCompany.h"
#include "SampleCustomers.h"
#include "SampleInvoices.h"
#include "SampleStatement.h"
#include "core/customers/CustomerDataService.h"
#include "core/pos/PendingQueue.h"
#include "core/pos/PosLayoutRules.h"
#include "core/pos/PosState.h"
#include "core/sales/ReceivePaymentService.h"
#include "core/sales/SalesWorkspace.h"
#include "ui/customers/CustomerBalancesDialog.h"
#include "ui/invoices/InvoiceDetailPopup.h"
#include "ui/invoices/PayNowDialog.h"
#include "ui/invoices/SalesReturnDialog.h"
#include "ui/pos/SaleButtons.h"
#include "ui/pos/SaleCompletion.h"
#include "ui/pos/SupermarketPOS.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "ui/sales/ReceivePaymentBottomSheet.h"
#include "ui/sales/WorkspaceWideLayout.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/SalesRecordCard.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <memory>
#include <optional>
#include <qcorotask.h>

namespace {

// The customer every booking goes to; sell() puts this name in the checkout result and
// receivePayment() types it into the search.
const QString kKato = QStringLiteral("Kato Traders");
constexpr double kOpening = 50000.0;

// The order matters: the first three end with the sale itself, and everything from PayNow on is a
// second booking that must lower the balance. The test relies on this with booking >= PayNow.
enum class Booking { CreditSale, PartPaidSale, QueuedCreditSale, PayNow, ReceivedPayment, Return, Void };

// The cashier declines every receipt: no system print dialog in a test.
struct DeclinedPrint final : PrintDialogSeam
{
    QCoro::Task<bool> choosePrinter(QPrinter &, QPointer<QWidget>) override { co_return false; }
};

// A small shop (a refresh asks every balance at once) whose customer Kato
// Traders owes 50,000; the demo cashier is signed in, the balances were
// fetched and their dialog is open.
struct Env : PosTestEnv
{
    // The sale screen is given a pointer to this object, so it has to outlive the screen.
    DeclinedPrint declinedPrint;
    QWidget window;
    std::unique_ptr<CustomerBalancesDialog> balances;
    std::unique_ptr<SupermarketPOS> screen;

    Env()
    {
        SampleCustomersState &s = sampleCustomers(*backend);
        // Leaves exactly three customers, so the whole list fits in one page and the request count
        // at the end of the test stays predictable.
        s.customers.clear();
        s.add(QLatin1String(SampleCompanyState::kDefaultCustomer));
        s.add(kKato, kOpening);
        s.add(QStringLiteral("Okello Peter"), 149500.0);
        // Dates payments to the clock's day, the same day up to which serverBalance() adds up the
        // books.
        sampleStatement(*backend).paymentDate = clock.today();
        // The one fetch of the full list. It finishes before the dialog is built, so the dialog
        // starts with the opening figures.
        QCoro::waitFor(customers->fetchCustomerBalances(*auth));
        window.resize(1600, 900);
        window.show();
        // A QVERIFY here would merely leave the constructor and let the test run on a half-built
        // environment, so the run is aborted instead.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("window not exposed");
        balances = std::make_unique<CustomerBalancesDialog>(ctx);
        balances->resize(850, 800);
        balances->show();
    }
    ~Env()
    {
        // The dialog and the screen work on the context of the base class, so they go before it
        // does.
        balances.reset();
        screen.reset();
        // Widgets closed during the test may still wait for deleteLater(). Running those deletions
        // now destroys them while the window and the environment still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // What the server's statement gives as the customer's balance today.
    double serverBalance(const QString &name) { return sampleCustomers(*backend).find(name)->balanceUntil(clock.today()); }
    // The balance the open list shows; nothing when it does not list the customer.
    std::optional<double> shown(const QString &name) const
    {
        // An unlisted customer gives no value rather than 0, so a missing row cannot pass for a
        // settled account.
        for (const CustomerBalanceEntry &e : balances->filteredCustomers())
            if (e.partyName == name)
                return e.balance;
        return std::nullopt;
    }
    // Reads the text the list paints: the display role holds the name and the role after
    // Qt::UserRole the badge. An unlisted customer gives an empty string.
    QString shownBadge(const QString &name) const
    {
        const QAbstractItemModel *model = balances->customerList()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex i = model->index(row, 0);
            if (i.data().toString() == name)
                return i.data(Qt::UserRole + 1).toString();
        }
        return {};
    }
    // Polls for up to 15 seconds, reading both sides afresh on each pass, because the list catches
    // up some time after the server has booked. The tolerance of 0.005 absorbs rounding in the
    // sums; a customer missing from the list counts as not yet matching.
    bool showsServerFigure(const QString &name)
    {
        return QTest::qWaitFor([&] {
            const std::optional<double> s = shown(name);
            return s && std::abs(*s - serverBalance(name)) < 0.005;
        }, 15000);
    }
};

// Sells two of an item at the till to Kato Traders, paying `share` of the
// total in cash (0: on account).
void sell(Env &env, double share)
{
    // The screen is built on the first sale and kept in the environment, so it is still alive
    // while later bookings are made. The declining print dialog is set before any sale can ask for
    // a receipt.
    if (!env.screen) {
        env.screen = std::make_unique<SupermarketPOS>(env.ctx);
        env.screen->sales()->setPrintDialog(&env.declinedPrint);
        env.screen->resize(1200, 800);
        env.screen->show();
    }
    SupermarketPOS &screen = *env.screen;
    // Items load asynchronously; picking one before loading ends could find an empty list.
    QVERIFY(QTest::qWaitFor([&] { return !screen.state().items().isEmpty() && !screen.isLoading(); }, 15000));
    const PosState &state = screen.state();
    // Takes the first stock item with at least 10 in stock and a first unit of factor 1 priced
    // 1000 or more. Two of them come to at least 2000, which leaves room for the partial payment
    // of 1000 that payNow() makes.
    int at = -1;
    for (int i = 0; i < state.items().size() && at < 0; ++i) {
        const ItemRecord &r = state.items().at(i);
        if (r.isStockItem && r.stock >= 10 && !r.uomDetails.isEmpty() && r.uomDetails.first().price >= 1000
            && r.uomDetails.first().factor() == 1)
            at = i;
    }
    // Like every check in these helpers, a failure leaves the helper alone; the test looks at
    // currentTestFailed() afterwards.
    QVERIFY(at >= 0);
    const ItemRecord item = state.items().at(at);
    QVERIFY(screen.state().addToCart(item, item.uomDetails.first(), 2));
    Clock *clock = &env.clock;
    // Answers in place of the checkout panel, so no panel has to be operated: the result names
    // Kato Traders and carries a single cash entry.
    screen.sales()->setOpenPanel([clock, share](CheckoutRequest request) -> QCoro::Task<std::optional<CheckoutResult>> {
        CheckoutResult r;
        r.selectedCustomer = CustomerRecord::fromJson(
            QJsonObject{{QStringLiteral("name"), QStringLiteral("CUST-00002")}, {QStringLiteral("customer_name"), kKato}});
        PaymentEntry cash;
        cash.mode = QStringLiteral("Cash");
        // Rounded to whole shillings: half of 2501 is 1250.5 and becomes 1251. A share of 0 still
        // passes a cash entry, with amount 0, and marks the sale as credit.
        cash.amount = std::round(request.totalAmount * share);
        r.paidAmount = cash.amount;
        r.paymentEntries = {cash};
        r.isCreditSale = share == 0.0;
        r.date = clock->now();
        r.remarks = request.invoiceId;
        co_return r;
    });
    // Both counts are taken before the click. Online the sale shows up as a new request, offline
    // as a new queue entry, and either one ends the wait below.
    const qsizetype before = env.server.requestsTo(QStringLiteral("invoice.create_invoices_updated")).size();
    const qsizetype queued = env.pendingQueue->pendingTransactions().size();
    QTest::mouseClick(screen.findChild<CartSaleButtons *>(QStringLiteral("CartSaleButtons"))->checkoutButton(),
                      Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] {
        return env.server.requestsTo(QStringLiteral("invoice.create_invoices_updated")).size() > before
            || env.pendingQueue->pendingTransactions().size() > queued;
    }, 15000));
    // The cart is emptied as part of completing the sale, so the helper returns only when the till
    // is ready again.
    QTRY_VERIFY(screen.state().isCartEmpty());
}

// The sales records with the till's latest sale open in its detail.
struct Records
{
    // Owns the sheet; the popup is a plain pointer found under the window. Callers keep this
    // object alive while they work in the popup.
    std::unique_ptr<InvoicesBottomSheet> sheet;
    InvoiceDetailPopup *popup = nullptr;
};

void openLatestSale(Env &env, Records &records)
{
    // Takes the name from the server's books, so a sale must have been posted before this is
    // called.
    const QString name = sampleInvoices(*env.backend).posted.constLast().name;
    // The 1600 matches the width of the environment's window. The rows are reached through the
    // wide layout, whose presence is checked next.
    records.sheet = std::make_unique<InvoicesBottomSheet>(env.ctx, &env.window, PosLayout::invoicesPanelWidth(1600));
    records.sheet->open();
    WorkspaceWideLayout *wide = records.sheet->wideLayout();
    QVERIFY(wide);
    int row = -1;
    QVERIFY(QTest::qWaitFor([&] {
        const QList<SalesEntry> entries = wide->ownList()->model().entries();
        // Reset on every pass, because a reload can move or drop the sale between two looks. The
        // wait also requires loading to be over, so the row still holds when it is clicked.
        row = -1;
        for (int i = 0; i < entries.size(); ++i)
            if (entries.at(i).name() == name)
                row = i;
        return row >= 0 && !records.sheet->workspace().isLoading();
    }, 15000));
    QListView *view = wide->ownList()->view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    QTRY_VERIFY((records.popup = env.window.findChild<InvoiceDetailPopup *>()));
}

// The question is the object name of the confirmation dialog, such as "VoidConfirmation"; it opens
// asynchronously, hence the wait before its button is pressed.
void confirm(Env &env, const char *question)
{
    QDialog *ask = nullptr;
    QTRY_VERIFY((ask = env.window.findChild<QDialog *>(QLatin1String(question))));
    ask->findChild<QPushButton *>(QStringLiteral("ConfirmButton"))->click();
}

void payNow(Env &env)
{
    // The sheet lives until the end of this function, past the wait for the request.
    Records records;
    openLatestSale(env, records);
    QVERIFY(records.popup);
    records.popup->findChild<QPushButton *>(QStringLiteral("PayNowButton"))->click();
    PayNowDialog *pay = nullptr;
    QTRY_VERIFY((pay = env.window.findChild<PayNowDialog *>()) && pay->isVisible());
    // A part payment: on a sale of 2000 the customer goes from 52,000 to 51,000, so the figure
    // must move without returning to the opening balance.
    pay->amountField()->setText(QStringLiteral("1000"));
    pay->confirmButton()->click();
    // This proves only that the payment was sent. Whether the open list follows is checked by the
    // test through showsServerFigure().
    QTRY_COMPARE(env.requestsTo(QStringLiteral("payment_entry.create_payment")), 1);
}

void returnAll(Env &env)
{
    Records records;
    openLatestSale(env, records);
    QVERIFY(records.popup);
    records.popup->findChild<QPushButton *>(QStringLiteral("ReturnButton"))->click();
    // The confirmation comes before the return dialog, which is why that dialog is looked for only
    // after it is answered.
    confirm(env, "ReturnConfirmation");
    SalesReturnDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = env.window.findChild<SalesReturnDialog *>()) && dialog->isVisible());
    // The first click selects everything sold and the second submits it.
    QTest::mouseClick(dialog->returnAllButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->processButton(), Qt::LeftButton);
    QTRY_COMPARE(env.requestsTo(QStringLiteral("stock.sales_invoice_return.make_sales_invoice_return")), 1);
}

void voidSale(Env &env)
{
    Records records;
    openLatestSale(env, records);
    QVERIFY(records.popup);
    records.popup->findChild<QPushButton *>(QStringLiteral("VoidButton"))->click();
    confirm(env, "VoidConfirmation");
    QTRY_COMPARE(env.requestsTo(QStringLiteral("invoice.cancel_invoice")), 1);
}

void receivePayment(Env &env)
{
    // Started but not awaited yet: the sheet stays open inside this task while the lines below
    // operate it through the event loop.
    QCoro::Task<> task = showReceivePaymentBottomSheet(&env.window, env.ctx);
    ReceivePaymentBottomSheet *sheet = nullptr;
    QTRY_VERIFY((sheet = env.window.findChild<ReceivePaymentBottomSheet *>()) && sheet->isVisible());
    // Both lists arrive from the server, and the form needs a customer and a way of paying before
    // it can be confirmed.
    QTRY_VERIFY(!sheet->service().customers().isEmpty() && !sheet->service().paymentOptions().isEmpty());
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("CustomerSearch")), kKato);
    auto *list = sheet->findChild<QListView *>(QStringLiteral("CustomerList"));
    // Typing narrows the list, and row 0 is certain to be Kato Traders only once a single row is
    // left.
    QTRY_COMPARE(list->model()->rowCount(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    // Paid against the account rather than one invoice: after a sale of 2000, 52,000 drops to
    // 44,500.
    QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("AmountField")), QStringLiteral("7500"));
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("ConfirmPaymentButton")), Qt::LeftButton);
    QCoro::waitFor(std::move(task)); // the sheet closes once the payment is recorded
    QCOMPARE(env.requestsTo(QStringLiteral("payment_entry.recieve_payment")), 1);
}

} // namespace

// Lets QFETCH carry the enum through QVariant. The macro specialises a Qt template, so it stands
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Booking)

class TestBalancesAfterOwnBookings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openListShowsTheServersFigure_data();
    void openListShowsTheServersFigure();
};

void TestBalancesAfterOwnBookings::openListShowsTheServersFigure_data()
{
    QTest::addColumn<Booking>("booking");
    QTest::newRow("credit sale") << Booking::CreditSale;
    QTest::newRow("part-paid sale") << Booking::PartPaidSale;
    QTest::newRow("credit sale queued offline, posted later") << Booking::QueuedCreditSale;
    QTest::newRow("pay now on the sale") << Booking::PayNow;
    QTest::newRow("payment on the receive-payment sheet") << Booking::ReceivedPayment;
    QTest::newRow("return of a part-paid sale") << Booking::Return;
    QTest::newRow("void of the sale") << Booking::Void;
}

void TestBalancesAfterOwnBookings::openListShowsTheServersFigure()
{
    QFETCH(Booking, booking);
    // A new environment for each data row, so balances, queue and request counts start over.
    Env env;
    QCOMPARE(env.shown(kKato), std::optional<double>(kOpening));
    QCOMPARE(env.shownBadge(kKato), QStringLiteral("DR UGX 50,000"));

    // Has to happen before the sale, so that checkout puts it in the queue instead of posting it.
    if (booking == Booking::QueuedCreditSale)
        env.probe.setOnline(false);
    // Only a paid or part-paid sale takes a return.
    sell(env, booking == Booking::PartPaidSale || booking == Booking::Return ? 0.5 : 0.0);
    if (QTest::currentTestFailed())
        return;
    if (booking == Booking::QueuedCreditSale) {
        QCOMPARE(env.pendingQueue->pendingTransactions().size(), 1);
        // The queued sale must not touch the list: the server has not booked it, so 50,000 is
        // still the right figure.
        QCOMPARE(env.shown(kKato), std::optional<double>(kOpening)); // nothing booked yet
        env.probe.setOnline(true);
        QCoro::waitFor(env.pendingQueue->syncPendingTransactions());
        // One request in all: the sale did not reach the server while offline, and the sync posted
        // it once.
        QCOMPARE(env.requestsTo(QStringLiteral("invoice.create_invoices_updated")), 1);
    }
    // Without this, the comparison that follows would also pass if the sale had changed neither
    // side.
    QVERIFY(env.serverBalance(kKato) > kOpening);
    QVERIFY2(env.showsServerFigure(kKato), qPrintable(QStringLiteral("shown %1, server %2")
                                                           .arg(env.shown(kKato).value_or(-1))
                                                           .arg(env.serverBalance(kKato))));
    // The level a payment, return or void has to bring down.
    const double afterSale = env.serverBalance(kKato);

    switch (booking) {
    case Booking::PayNow:
        payNow(env);
        break;
    case Booking::ReceivedPayment:
        receivePayment(env);
        break;
    case Booking::Return:
        returnAll(env);
        break;
    case Booking::Void:
        voidSale(env);
        break;
    default:
        break;
    }
    if (QTest::currentTestFailed())
        return;
    // Relies on the order of the enum. For plain sales nothing happened since the last comparison,
    // and the next one simply repeats it.
    if (booking >= Booking::PayNow)
        QVERIFY(env.serverBalance(kKato) < afterSale);
    QVERIFY2(env.showsServerFigure(kKato), qPrintable(QStringLiteral("shown %1, server %2")
                                                           .arg(env.shown(kKato).value_or(-1))
                                                           .arg(env.serverBalance(kKato))));
    // The badge reads the same figure, and the next start reads it from the store.
    const double server = env.serverBalance(kKato);
    // Expects whole shillings with comma grouping, so 52,000.4 reads "DR UGX 52,000". The DR
    // prefix fits because Kato Traders still owes money after each of these bookings.
    QCOMPARE(env.shownBadge(kKato), QStringLiteral("DR UGX ") + QLocale(QLocale::English, QLocale::UnitedStates)
                                                                    .toString(std::round(server), 'f', 0));
    // A second service on the same preferences plays the next start. It only loads the cache and
    // fetches nothing, so the figure must have been stored along with the list's update.
    CustomerDataService restarted(env.api, *env.profile.prefs, env.clock);
    restarted.loadFromCache();
    QCOMPARE(restarted.balances().value(kKato), server);
    // The list was set from that one customer's figure, not fetched whole again.
    int listPages = 0;
    // A limit of 200 marks a page of the full list; requests to the same method with another limit
    // are left out. The single page expected is the one fetched in the environment's constructor.
    for (const FakeRequest &r : env.server.requestsTo(QStringLiteral("customer.get_customer_details")))
        listPages += r.queryValue(QStringLiteral("limit")) == QLatin1String("200") ? 1 : 0;
    QCOMPARE(listPages, 1);
}

QTEST_MAIN(TestBalancesAfterOwnBookings)
#include "tst_BalancesAfterOwnBookings.moc"
