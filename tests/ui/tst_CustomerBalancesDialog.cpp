/*
 * Runs the customer balances dialog with its statement, payment and reprint steps as Qt Test
 * cases, against a fake server, a clock set by hand and a notifier that records messages. A test
 * builds its own environment, usually fetches the customers into the shared service first, then
 * opens the dialog and acts through clicks or through the dialog's coroutines. Results are read
 * back from the dialog, the service, the stored preferences, the request log and the texts sent to
 * a recording printer. Server behaviour such as delays, failures and dropped answers has to be set
 * before the action that meets it. Tests that hold a running coroutine wait for it at the end, so
 * that it finishes while the environment still exists.
 */
#include "TestDisplays.h"
#include "SampleCustomers.h"
#include "SampleStatement.h"
#include "ShellTestEnv.h"
#include "core/accounts/AccountsListModels.h"
#include "ui/customers/AccountsDelegates.h"
#include "ui/customers/CustomerBalancesDialog.h"
#include "core/customers/CustomerDataService.h"
#include "ui/customers/CustomerStatementView.h"
#include "ui/customers/PrintPaymentConfirmation.h"
#include "ui/customers/ReceivePaymentDialog.h"
#include "core/documents/DocumentPrinter.h"
#include "ui/app/MainWindow.h"
#include "ui/style/AppStyle.h"
#include "ui/widgets/ReadFailedView.h"
#include "core/format/Json.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Serves both a customer's balance over the whole history and the statement on screen. Its request
// count therefore rises by two after a payment: one request for the new balance and one for the
// reloaded statement.
const QString kStatement = QStringLiteral("statement.customer_balance.get_sales_invoice_details_and_payments");
// Fetches of the customer list are counted by this function. A test that wants the list fetch to
// fail replaces the handler of this one and leaves the statements working.
const QString kPages = QStringLiteral("customer.get_customer_details");

// Stands in for a real printer: it keeps the text operations of each layout as one list of strings
// and drops the other kinds. Tests join such a list with line breaks, so a text that the layout
// wrapped over two lines shows up as two lines.
class RecordingPrinter final : public DocumentPrinter
{
public:
    // The outcome handed back for the next print. A test changes it between prints to play a
    // cancelled or failed job.
    PrintOutcome answer = PrintOutcome::done();
    QList<QStringList> printed;

    // The texts are recorded before the answer is returned, so a cancelled or failed print also
    // adds an entry to the recorded list. Clear that list before counting the jobs of a later
    // step.
    QCoro::Task<PrintOutcome> print(RollLayout layout) override
    {
        QStringList texts;
        for (const auto &op : layout.ops())
            if (op.kind == RollLayout::Op::Kind::Text)
                texts << op.text;
        printed << texts;
        co_return answer;
    }
};

// A computer with a signed-in cashier, the shared customer service and three
// sample customers; Thursday 15 January 2026, so the week is 12 to 18 January.
struct Env : ShellTestEnv
{
    // The amounts here are the basis of the figures expected further down. Abbey Stores has 50,000
    // brought forward, plus 12,000 invoiced, less 1,000 paid, which makes 61,000; Cabana Hotel is
    // 3,000 in credit; Zed Kiosk owes 200.
    Env()
    {
        clock.setAutoAdvance(true);
        signIn(QStringLiteral("Admin"), QStringLiteral("Jane Achieng"));
        SampleCustomersState &s = sampleCustomers(*backend);
        // Removes the customers the sample server starts with, so that counts such as "3
        // Customers" depend on the entries added here alone.
        s.customers.clear();
        // The reference is used up before the next customer is added. Keep it that way, since
        // adding to a container can move the elements it already holds.
        SampleCustomer &big = s.add(QStringLiteral("Abbey Stores"), 50000.0);
        SampleCustomer::Invoice inv;
        inv.name = QStringLiteral("ACC-SINV-2026-00001");
        inv.postingDate = QDate(2026, 1, 13);
        inv.grandTotal = 12000;
        inv.status = QStringLiteral("Partly Paid");
        big.invoices.append(inv);
        s.addPayment(big.customerName, 1000, QDate(2026, 1, 14), QStringLiteral("Mobile Money"), QStringLiteral("first"));
        // A negative opening balance is a credit, which the list writes as "CR UGX 3,000". Lists
        // are ordered by the size of the balance without its sign, so this customer stands between
        // 61,000 and 200.
        s.add(QStringLiteral("Cabana Hotel"), -3000.0);
        s.add(QStringLiteral("Zed Kiosk"), 200.0);
        // Dates the payments booked during a test inside the week of 12 to 18 January, so that
        // they turn up in the statement period the dialog opens with.
        sampleStatement(*backend).paymentDate = QDate(2026, 1, 15);
    }

    // Blocks until the customers and their balances are in the service. Changes to the sample
    // customers that the first list should contain must be made before this call; failures that
    // should hit the dialog alone are set after it.
    void preload() { QCoro::waitFor(customers->fetchCustomerBalances(*auth)); }
};

// Keeps the order of the entries, so a comparison with the result checks the sorting as well as
// who is in the list.
QStringList names(const QList<CustomerBalanceEntry> &entries)
{
    QStringList out;
    for (const CustomerBalanceEntry &e : entries)
        out << e.partyName;
    return out;
}

// A wheel notch towards the user delivered as the window system does: to the
// widget under the pointer, then to its parents while none takes it.
void wheelUp(QWidget *w, QPointF at)
{
    // Qt does not hand a wheel event sent from code on to the parents of its receiver, so the loop
    // does the climbing. Each target gets a fresh event, because the position is relative to the
    // widget that receives it.
    for (QWidget *target = w; target; target = target->parentWidget()) {
        // A vertical angle of plus 120 is one notch of a common wheel, 15 degrees in eighths of a
        // degree. Its sign scrolls towards the top, so a scroll bar that takes it goes to a
        // smaller value.
        QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        // Both conditions count: a widget may handle the event and still ignore it, which means
        // that its parent should get it.
        if (QApplication::sendEvent(target, &e) && e.isAccepted())
            return;
        // A window is the last receiver. Going further would deliver the wheel to whatever lies
        // behind a dialog.
        if (target->isWindow())
            return;
        // Carries the same point into the coordinates of the next receiver. For a child placed at
        // 10, 30 in its parent, the point 5, 20 becomes 15, 50.
        at = target->mapToParent(at);
    }
}

// Finds a child by its type and, if given, its object name, and keeps the event loop running
// meanwhile so that a pending coroutine can create and show it. Without a name the type alone
// decides. The result is null when the child is not visible within three seconds, so check it
// before use.
template <typename T>
T *waitForChild(QWidget *window, const QString &name = {})
{
    T *found = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        found = window->findChild<T *>(name);
        return found && found->isVisible();
    }, 3000);
    // A child that was found but stayed hidden counts as missing too, which keeps callers from
    // clicking on something the user could not see.
    return shown ? found : nullptr;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the slot named before that ending, which then runs once for each row.
class TestCustomerBalancesDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void openerShowsThePanelUntilClosed();
    void opensWithTheServiceCustomers();
    void openingWithoutCustomersFetches_data();
    void openingWithoutCustomersFetches();
    void bannerAfterARestartSaysWhenFetched();
    void outOfDateListIsFetchedAgain();
    void refreshWithServerDownKeepsTheList();
    void secondPressWhileRefreshingDoesNothing();
    void closingDuringRefreshStaysQuiet();
    void statementOfTheWeek();
    void figuresWithAFractionAddUp();
    void failedStatementThenRefresh();
    void backFromAStatementShowsBalancesChangedMeanwhile();
    void secondCustomerTappedWinsOverALateFirstAnswer();
    void receivesAPayment();
    void refusedPaymentKeepsTheDialogOpen();
    void dismissedWhilePostingStillUpdates();
    void paymentReachesTheBalancesAnyway_data();
    void paymentReachesTheBalancesAnyway();
    void unconfirmedPaymentsAreTold();
    void reprintsAPaymentReceipt();
    void reprintWritesThePaymentsCents();
    void statementShowsWholeCards_data();
    void statementShowsWholeCards();
    void paymentTextsOfAnotherKindAreNotPrinted_data();
    void paymentTextsOfAnotherKindAreNotPrinted();
};

// The dialogs in the program's look, as the application installs it.
void TestCustomerBalancesDialog::initTestCase()
{
    // The checks on button heights and on the "variant" property describe widgets in this look, so
    // it has to be in place before the first dialog is built.
    AppStyle::install(*qApp);
}

// Goes through the function that puts the dialog over a window, instead of building the dialog
// directly. Its task ends when the panel is closed, so it is kept while the test looks at the
// panel and waited for after the click.
void TestCustomerBalancesDialog::openerShowsThePanelUntilClosed()
{
    Env env;
    env.preload();
    QWidget window;
    window.resize(1400, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoro::Task<> open = openCustomerBalancesDialog(&window, env.ctx);
    auto *content = waitForChild<CustomerBalancesDialog>(&window);
    QVERIFY(content);
    auto *card = content->parentWidget();
    // With a window 1000 high the card comes to 1000 * 9 / 10 - 8 = 892. The size is waited for
    // because the card may still be growing when its content first becomes visible.
    QVERIFY(QTest::qWaitFor([&] { return card->width() == 850 && card->height() == 1000 * 9 / 10 - 8; }, 3000));
    content->findChild<QPushButton *>(QStringLiteral("CloseButton"))->click();
    QCoro::waitFor(std::move(open));
    QVERIFY(QTest::qWaitFor([&] { return window.findChild<CustomerBalancesDialog *>() == nullptr; }, 2000));
}

// Opens the dialog on a filled service and checks the header, banner and list, then the search and
// what a notification of the service does to a filtered list.
void TestCustomerBalancesDialog::opensWithTheServiceCustomers()
{
    Env env;
    env.preload();
    // The count after the preload is the reference, because fetching the balances has already used
    // the statement function.
    const int asked = env.requestsTo(kStatement);
    CustomerBalancesDialog dialog(env.ctx);
    dialog.show();
    QCOMPARE(env.requestsTo(kStatement), asked); // no fetch: the service already holds customers
    // Ordered by size without the sign: 61,000 owed, 3,000 in credit, 200 owed. The credit
    // therefore comes before the smaller debt.
    QCOMPARE(names(dialog.filteredCustomers()),
             (QStringList{QStringLiteral("Abbey Stores"), QStringLiteral("Cabana Hotel"), QStringLiteral("Zed Kiosk")}));
    QCOMPARE(dialog.headerTitle(), QStringLiteral("Customer Balances"));
    QCOMPARE(dialog.headerChip(), QStringLiteral("3 Customers  • 10:00"));
    QCOMPARE(dialog.bannerText(), QStringLiteral("Showing cached data • Last updated: 15 Jan 2026, 10:00"));
    QCOMPARE(dialog.customerList()->model()->index(1, 0).data(Qt::UserRole + 1).toString(), QStringLiteral("CR UGX 3,000"));
    // The search box and its button in the program's look, not the system's.
    QCOMPARE(dialog.customerSearchField()->property("variant").toString(), QStringLiteral("field"));
    auto *searchButton = dialog.findChild<QToolButton *>(QStringLiteral("CustomerSearchButton"));
    QVERIFY(searchButton && searchButton->property("variant").isValid());

    // The search looks for the text anywhere in the name and does not mind capitals: "ab" is found
    // at the start of Abbey and inside Cabana.
    dialog.customerSearchField()->setText(QStringLiteral("ab"));
    QCOMPARE(names(dialog.filteredCustomers()), (QStringList{QStringLiteral("Abbey Stores"), QStringLiteral("Cabana Hotel")}));
    // The leading space is part of the search and is not trimmed. No name contains a space
    // followed by "ab", so the list becomes empty and the placeholder appears.
    dialog.customerSearchField()->setText(QStringLiteral(" ab"));
    QVERIFY(dialog.filteredCustomers().isEmpty());
    QCOMPARE(dialog.headerChip(), QStringLiteral("0 Customers  • 10:00"));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("NoCustomersFound"))->isVisible());

    // A notification of the service brings back the whole list; the field keeps its text.
    env.customers->loadFromCache();
    QCOMPARE(dialog.filteredCustomers().size(), 3);
    QCOMPARE(dialog.customerSearchField()->text(), QStringLiteral(" ab"));

    // A day later, with no fetch running, the banner still says when the list
    // was fetched rather than that a fetch is on its way.
    env.clock.setNow(env.clock.now().addDays(1));
    dialog.customerSearchField()->setText(QString());
    QCOMPARE(dialog.bannerText(), QStringLiteral("Showing cached data • Last updated: 15 Jan 2026, 10:00"));
}

void TestCustomerBalancesDialog::openingWithoutCustomersFetches_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QString>("banner");
    QTest::newRow("fetched") << true << "Showing cached data • Last updated: 15 Jan 2026, 10:00";
    // After a failed first fetch there is no fetch time to name, so the expected banner is empty
    // and its label hidden.
    QTest::newRow("failed") << false << "";
}

// Opens the dialog on an empty service, once with a working server and once with an error. The
// fetch must already be running when show returns, and the banner must stop announcing it once it
// has ended either way.
void TestCustomerBalancesDialog::openingWithoutCustomersFetches()
{
    QFETCH(bool, serverUp);
    QFETCH(QString, banner);
    Env env;
    // The failing handler has to be set before the dialog opens, since the opening itself sends
    // the request.
    if (!serverUp)
        env.server.onMethod("GET", kPages, [](const FakeRequest &) { return FakeResponse::raw("{}", "application/json", 500); });
    CustomerBalancesDialog dialog(env.ctx);
    dialog.show();
    QVERIFY(env.customers->isLoading()); // the fetch started at once
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("FirstLoadPlaceholder"))->isVisible());
    QCOMPARE(dialog.bannerText(), QStringLiteral("Fetching latest data in background..."));
    QVERIFY(QTest::qWaitFor([&] { return !env.customers->isLoading(); }, 5000));
    QCOMPARE(dialog.filteredCustomers().size(), serverUp ? 3 : 0);
    // The fetch has settled: the banner no longer says it is on its way.
    QCOMPARE(dialog.bannerText(), banner);
    // Asks whether the label would be visible inside the dialog, which leaves the state of the
    // dialog's own window out of the check.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("CacheBanner"))->isVisibleTo(&dialog), !banner.isEmpty());
    if (serverUp)
        QVERIFY(dialog.customerList()->isVisible());
}

// The program is closed after the balances were fetched and started again two
// days later: the list comes from the stored copy, and the banner and the
// header still say when its figures were fetched.
void TestCustomerBalancesDialog::bannerAfterARestartSaysWhenFetched()
{
    Env env;
    env.clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(9, 42)));
    env.preload();

    env.clock.setNow(QDateTime(QDate(2026, 1, 17), QTime(8, 5)));
    // A second service on the same preferences plays the restarted program. It shares nothing in
    // memory with the first one, so what it knows after loading comes from the stored copy.
    CustomerDataService restarted(env.api, *env.profile.prefs, env.clock);
    restarted.loadFromCache(); // as start-up does
    // The context is the usual one with the service exchanged. The service is declared before the
    // dialog and thus outlives it, which the pointer in the context needs.
    AppContext ctx = env.contextWith({.customers = &restarted});
    const int asked = env.requestsTo(kStatement);
    CustomerBalancesDialog dialog(ctx);
    dialog.show();
    QCOMPARE(env.requestsTo(kStatement), asked); // the stored list is shown, nothing fetched
    QCOMPARE(dialog.filteredCustomers().size(), 3);
    QCOMPARE(dialog.bannerText(), QStringLiteral("Showing cached data • Last updated: 15 Jan 2026, 09:42"));
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("CacheBanner"))->isVisibleTo(&dialog));
    QCOMPARE(dialog.headerChip(), QStringLiteral("3 Customers  • 09:42"));

    // "Refresh List" fetches anew: the banner and the next start say so.
    QCoro::waitFor(dialog.refreshCustomerList());
    QCOMPARE(dialog.bannerText(), QStringLiteral("Showing cached data • Last updated: 17 Jan 2026, 08:05"));
    // A third service reads the preferences again, which shows that the new fetch time was stored
    // and not merely kept by the service that did the fetch.
    CustomerDataService again(env.api, *env.profile.prefs, env.clock);
    again.loadFromCache();
    QCOMPARE(again.lastFetchTime(), std::optional<QDateTime>(QDateTime(QDate(2026, 1, 17), QTime(8, 5))));
}

// A change this program made whose balance could not be read again leaves
// the list out of date: the open dialog fetches it again, and so does the
// next opening when that fetch failed too.
void TestCustomerBalancesDialog::outOfDateListIsFetchedAgain()
{
    Env env;
    env.preload();
    CustomerBalancesDialog dialog(env.ctx);
    dialog.show();
    // Counted before the change is announced, because the open dialog may send its request as soon
    // as the service reports the list out of date.
    const int pages = env.requestsTo(kPages);
    SampleCustomersState &s = sampleCustomers(*env.backend);
    s.find(QStringLiteral("Zed Kiosk"))->openingBalance = 90000.0;
    // With the statement of Zed Kiosk failing, the service cannot read the changed balance. The
    // list fetch needs the same statement, so it cannot bring the list up to date either.
    s.failingStatements.insert(QStringLiteral("Zed Kiosk"));
    env.customers->accountChanged(QStringLiteral("Zed Kiosk"));
    QTRY_VERIFY(env.requestsTo(kPages) > pages); // the open dialog fetches the list again
    QTRY_VERIFY(!env.customers->isLoading());
    // The server still fails that customer: the list stays out of date.
    QVERIFY(env.customers->isOutOfDate());

    s.failingStatements.clear();
    const int pagesBefore = env.requestsTo(kPages);
    CustomerBalancesDialog next(env.ctx);
    next.show();
    QVERIFY(env.customers->isLoading()); // opening fetches at once
    QTRY_VERIFY(!env.customers->isLoading());
    // Exactly one more request: the first dialog is still open, shares the service and must not
    // start a second fetch beside the new one.
    QCOMPARE(env.requestsTo(kPages), pagesBefore + 1);
    QVERIFY(!env.customers->isOutOfDate());
    // The new balance of 90,000 exceeds the 61,000 of Abbey Stores, so Zed Kiosk moves from last
    // to first place.
    QCOMPARE(names(next.filteredCustomers()).first(), QStringLiteral("Zed Kiosk"));
    QCOMPARE(next.filteredCustomers().first().balance, 90000.0);
    QCOMPARE(names(dialog.filteredCustomers()).first(), QStringLiteral("Zed Kiosk"));
}

// A refresh that gets no answer must leave everything as it was: the dialog's lists, the balances
// in the service and the stored text. The cashier gets one message about the failure and none
// about success.
void TestCustomerBalancesDialog::refreshWithServerDownKeepsTheList()
{
    Env env;
    env.preload();
    // The stored text is kept whole for a comparison at the end, so even a rewrite with slightly
    // different content would be noticed.
    const std::optional<QString> stored = env.profile.prefs->getString(QLatin1String(CustomerDataService::kBalancesKey));
    QVERIFY(stored);
    const double abbey = env.customers->balances().value(QStringLiteral("Abbey Stores"));
    CustomerBalancesDialog dialog(env.ctx);
    dialog.show();
    env.server.onMethod("GET", kPages, [](const FakeRequest &) { return FakeResponse::drop(); });
    QCoro::waitFor(dialog.refreshCustomerList());
    QVERIFY(!dialog.isRefreshing());
    QCOMPARE(names(dialog.allCustomers()),
             (QStringList{QStringLiteral("Abbey Stores"), QStringLiteral("Cabana Hotel"), QStringLiteral("Zed Kiosk")}));
    QCOMPARE(dialog.filteredCustomers().size(), 3);
    QCOMPARE(env.customers->customers().size(), 3);
    QCOMPARE(env.customers->balances().value(QStringLiteral("Abbey Stores")), abbey);
    QCOMPARE(env.profile.prefs->getString(QLatin1String(CustomerDataService::kBalancesKey)), stored);
    QCOMPARE(env.notifier.messages().size(), 1);
    QVERIFY(env.notifier.messages().constFirst().startsWith(QStringLiteral("Could not refresh the customers. ")));
    QVERIFY(!env.notifier.messages().contains(QStringLiteral("Customer list refreshed")));
}

// Starts two refreshes with the first still running. The second must return without a request of
// its own and without ending the first one's refreshing state.
void TestCustomerBalancesDialog::secondPressWhileRefreshingDoesNothing()
{
    Env env;
    env.preload();
    CustomerBalancesDialog dialog(env.ctx);
    dialog.show();
    const int pagesBefore = env.requestsTo(kPages);
    // A balance changes on the server; the new list replaces the old one whole.
    const double abbey = env.customers->balances().value(QStringLiteral("Abbey Stores"));
    for (SampleCustomer &c : sampleCustomers(*env.backend).customers)
        if (c.customerName == QStringLiteral("Abbey Stores"))
            c.openingBalance += 20000.0;
    // The task runs up to its first wait before the call returns, so the refreshing state can be
    // checked on the next line without running the event loop.
    QCoro::Task<> first = dialog.refreshCustomerList();
    QVERIFY(dialog.isRefreshing());
    QCoro::waitFor(dialog.refreshCustomerList()); // returns at once
    QVERIFY(dialog.isRefreshing());
    QCoro::waitFor(std::move(first));
    QVERIFY(!dialog.isRefreshing());
    // One fetch and one message for two presses. The balance expected below is 61,000 plus 20,000,
    // so 81,000, which proves that the one fetch brought new figures.
    QCOMPARE(env.requestsTo(kPages) - pagesBefore, 1);
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Customer list refreshed")});
    QCOMPARE(dialog.allCustomers().constFirst().partyName, QStringLiteral("Abbey Stores"));
    QCOMPARE(dialog.allCustomers().constFirst().balance, abbey + 20000.0);
}

// Destroys the dialog in the middle of a refresh. The coroutine goes on without it and must then
// neither touch the dialog nor announce anything, while the service keeps its three customers.
void TestCustomerBalancesDialog::closingDuringRefreshStaysQuiet()
{
    Env env;
    env.preload();
    auto dialog = std::make_unique<CustomerBalancesDialog>(env.ctx);
    QCoro::Task<> refresh = dialog->refreshCustomerList();
    QVERIFY(dialog->isRefreshing());
    // The moment of destruction is the point of the test, which is why the dialog is held by a
    // pointer that can be reset and not as a local object.
    dialog.reset();
    QCoro::waitFor(std::move(refresh));
    QVERIFY(env.notifier.messages().isEmpty());
    QCOMPARE(env.customers->customers().size(), 3);
}

// Walks through one statement from the click on the customer to the way back: the request, the
// summary, the search, the print button on a card and a change of the period.
void TestCustomerBalancesDialog::statementOfTheWeek()
{
    Env env;
    env.preload();
    CustomerBalancesDialog dialog(env.ctx);
    dialog.resize(850, 900);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A click on the first row opens its statement.
    QListView *list = dialog.customerList();
    // The click goes to the viewport, as that is the widget which receives the mouse in an item
    // view and in whose coordinates the row's rectangle is given.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    QVERIFY(dialog.isStatementMode());
    QVERIFY(QTest::qWaitFor([&] { return !dialog.isLoadingStatement(); }, 5000));
    QCOMPARE(dialog.headerTitle(), QStringLiteral("Customer Statement"));
    QCOMPARE(dialog.headerChip(), QStringLiteral("Abbey Stores"));
    const FakeRequest req = env.server.lastRequestTo(kStatement);
    // The first period is the week around the clock's date: from Thursday 15 January back to
    // Monday the 12th and on to Sunday the 18th.
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-12"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-18"));
    QCOMPARE(dialog.visibleInvoices().size(), 1);
    QCOMPARE(dialog.visiblePayments().size(), 1);

    CustomerStatementView *view = dialog.statementView();
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("StatementPeriod"))->text(),
             QStringLiteral("Statement Period: Jan 12, 2026 - Jan 18, 2026"));
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("SummaryBroughtForward"))->text(), QStringLiteral("UGX 50,000"));
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("SummaryPayments"))->text(), QStringLiteral("UGX 1,000"));
    // 50,000 brought forward plus 12,000 invoiced less 1,000 paid makes 61,000.
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("SummaryOutstanding"))->text(), QStringLiteral("UGX 61,000"));
    QCOMPARE(view->findChild<QPushButton *>(QStringLiteral("PaymentsTab"))->text(), QStringLiteral("Payments (1)"));

    view->searchField()->setText(QStringLiteral("zzz"));
    // One search text filters invoices and payments together, although just one of the two tabs is
    // on screen. The message speaks of invoices because that tab is the open one.
    QVERIFY(dialog.visibleInvoices().isEmpty() && dialog.visiblePayments().isEmpty());
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("StatementEmpty"))->text(), QStringLiteral("No invoices match \"zzz\""));
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("StatementResults"))->text(), QStringLiteral("0 results found"));
    view->searchField()->clear();
    QCOMPARE(dialog.visiblePayments().size(), 1);

    // The print button of a payment card asks before printing.
    view->findChild<QPushButton *>(QStringLiteral("PaymentsTab"))->click();
    auto *cards = view->findChild<QListView *>(QStringLiteral("StatementCards"));
    QVERIFY(QTest::qWaitFor([&] { return cards->isVisible() && cards->model()->rowCount() == 1; }, 2000));
    const QRect cardRect = cards->visualRect(cards->model()->index(0, 0));
    // The print button is drawn by the delegate and is no widget that could be found and clicked.
    // The delegate computes its rectangle from that of the card, and the click is aimed at its
    // centre.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, StatementCardDelegate::printButtonRect(cardRect).center());
    auto *confirm = waitForChild<PrintPaymentConfirmation>(&dialog);
    QVERIFY(confirm);
    confirm->reject();

    // A new period loads the statement again for it.
    QCoro::Task<> pick = dialog.selectDateRange();
    auto *picker = waitForChild<QDialog>(&dialog, QStringLiteral("CustomDateRangePicker"));
    QVERIFY(picker);
    picker->findChild<QPushButton *>(QStringLiteral("chip_ThisMonth"))->click();
    picker->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
    QCoro::waitFor(std::move(pick));
    // This month runs from the 1st to today, so the end is 15 January and not the 31st.
    const FakeRequest monthReq = env.server.lastRequestTo(kStatement);
    QCOMPARE(monthReq.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-01"));
    QCOMPARE(monthReq.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
    QVERIFY(dialog.statementMessage());

    // Back to the list: the period stays, nothing is fetched.
    const int asked = env.requestsTo(kStatement);
    dialog.goBackToList();
    QVERIFY(!dialog.isStatementMode());
    QVERIFY(!dialog.statementMessage());
    QCOMPARE(env.requestsTo(kStatement), asked);
    // The chosen month is still set after going back, so the next statement opens with it and not
    // with the week.
    QCOMPARE(dialog.periodStart(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
}

// A customer whose invoices and payments have fractions: the list, the
// statement's summary and its cards write them to the cent, and the
// outstanding amount is the sum of the figures shown.
void TestCustomerBalancesDialog::figuresWithAFractionAddUp()
{
    Env env;
    SampleCustomersState &s = sampleCustomers(*env.backend);
    // The invoices and the payment are added before the preload, because the balance in the list
    // is read there.
    SampleCustomer *zed = s.find(QStringLiteral("Zed Kiosk"));
    QVERIFY(zed);
    for (const QString &name : {QStringLiteral("ACC-SINV-2026-00101"), QStringLiteral("ACC-SINV-2026-00102")}) {
        SampleCustomer::Invoice inv;
        inv.name = name;
        inv.postingDate = QDate(2026, 1, 13);
        inv.grandTotal = 2714.4;
        zed->invoices.append(inv);
    }
    s.addPayment(zed->customerName, 1500.5, QDate(2026, 1, 14));
    env.preload();
    CustomerBalancesDialog dialog(env.ctx);
    dialog.resize(850, 900);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QAbstractItemModel *list = dialog.customerList()->model();
    QString badge;
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->index(row, 0).data(CustomerBalanceListModel::PartyNameRole).toString() == QLatin1String("Zed Kiosk"))
            badge = list->index(row, 0).data(CustomerBalanceListModel::BadgeRole).toString();
    // 200 + 2 * 2,714.40 - 1,500.50 = 4,128.30. An amount with a fraction is written with two
    // decimals, while a whole one such as the 200 brought forward gets none.
    QCOMPARE(badge, QStringLiteral("DR UGX 4,128.30"));

    // The name is enough to open a statement: the figures checked below come from the server and
    // not from the entry that was tapped.
    CustomerBalanceEntry entry;
    entry.partyName = QStringLiteral("Zed Kiosk");
    QCoro::waitFor(dialog.onCustomerTap(entry));
    QVERIFY(QTest::qWaitFor([&] { return !dialog.isLoadingStatement(); }, 5000));
    CustomerStatementView *view = dialog.statementView();
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("SummaryBroughtForward"))->text(), QStringLiteral("UGX 200"));
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("SummaryInvoices"))->text(), QStringLiteral("UGX 5,428.80"));
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("SummaryPayments"))->text(), QStringLiteral("UGX 1,500.50"));
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("SummaryOutstanding"))->text(), QStringLiteral("UGX 4,128.30"));
    auto *cards = view->findChild<QListView *>(QStringLiteral("StatementCards"));
    QVERIFY(QTest::qWaitFor([&] { return cards->model()->rowCount() == 2; }, 2000));
    // The invoices tab is the one shown at first, so both rows are invoices of 2,714.40.
    for (int row = 0; row < 2; ++row)
        QCOMPARE(cards->model()->index(row, 0).data(StatementCardModel::AmountRole).toString(), QStringLiteral("UGX 2,714.40"));
}

// Takes one statement through a failed load, a failed refresh and a successful retry, with the
// message and the failure view checked at each stage.
void TestCustomerBalancesDialog::failedStatementThenRefresh()
{
    Env env;
    env.preload();
    // Set after the preload, so that the customer is in the list with a balance and the failure
    // hits the statement alone.
    sampleCustomers(*env.backend).failingStatements.insert(QStringLiteral("Zed Kiosk"));
    CustomerBalancesDialog dialog(env.ctx);
    dialog.show();
    QCoro::waitFor(dialog.onCustomerTap(env.customers->customers().last()));
    QVERIFY(!dialog.statementMessage());
    // Told as a failed read with its retry, never as a statement without data.
    auto *failedView = dialog.statementView()->findChild<ReadFailedView *>();
    QVERIFY(failedView && failedView->isVisible());
    QCOMPARE(failedView->titleLabel()->text(), QStringLiteral("Could not load the statement"));
    const QString reason = QStringLiteral("The server answered with an error (HTTP 500). Try again; if it keeps happening, "
                                          "tell the administrator.");
    QCOMPARE(failedView->reasonLabel()->text(), reason);
    QVERIFY(!dialog.statementView()->findChild<QLabel *>(QStringLiteral("NoStatementData"))->isVisible());
    // A refresh that fails again announces no success.
    QCoro::waitFor(dialog.refreshStatement());
    const QString failed = QStringLiteral("Could not load the statement. ") + reason;
    // The same text twice: the first comes from opening the statement and the second from the
    // refresh.
    QCOMPARE(env.notifier.messages(), (QStringList{failed, failed}));
    QVERIFY(!dialog.statementMessage());
    QVERIFY(failedView->isVisible());
    // Once the server answers, "Try Again" loads it and says so.
    sampleCustomers(*env.backend).failingStatements.clear();
    QTest::mouseClick(failedView->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog.statementMessage());
    // The click on the retry button starts the load and returns, so the result and its message
    // have to be waited for.
    QTRY_COMPARE(env.notifier.messages(), (QStringList{failed, failed, QStringLiteral("Statement refreshed")}));
    QVERIFY(!failedView->isVisible());
    // Closing while nothing is loaded: the ledger action does nothing.
    dialog.downloadCustomerStatement();
}

// While a statement is shown this program books on customers' accounts (a
// queued sale is posted): back in the list, their new balances show, under
// the search still typed.
void TestCustomerBalancesDialog::backFromAStatementShowsBalancesChangedMeanwhile()
{
    Env env;
    env.preload();
    CustomerBalancesDialog dialog(env.ctx);
    dialog.show();
    // Just Cabana Hotel contains "ca". This filter has to survive the visit to the statement.
    dialog.customerSearchField()->setText(QStringLiteral("ca"));
    QCOMPARE(names(dialog.filteredCustomers()), QStringList{QStringLiteral("Cabana Hotel")});
    QCoro::waitFor(dialog.onCustomerTap(dialog.filteredCustomers().constFirst()));
    QVERIFY(dialog.isStatementMode());

    SampleCustomersState &s = sampleCustomers(*env.backend);
    s.find(QStringLiteral("Cabana Hotel"))->openingBalance = 4000.0;
    s.find(QStringLiteral("Zed Kiosk"))->openingBalance = 90000.0;
    // The service is asked directly, as happens when the program books something itself. The
    // dialog takes no part, so the new balances can reach it through the service alone.
    QCOMPARE(QCoro::waitFor(env.customers->refreshBalance(QStringLiteral("Cabana Hotel"))), std::optional<double>(4000.0));
    QCOMPARE(QCoro::waitFor(env.customers->refreshBalance(QStringLiteral("Zed Kiosk"))), std::optional<double>(90000.0));

    dialog.goBackToList();
    QCOMPARE(dialog.customerSearchField()->text(), QStringLiteral("ca"));
    QCOMPARE(names(dialog.filteredCustomers()), QStringList{QStringLiteral("Cabana Hotel")});
    QCOMPARE(dialog.filteredCustomers().constFirst().balance, 4000.0);
    // The unfiltered list is sorted anew with Zed Kiosk and its 90,000 at the top, although the
    // search keeps that customer out of sight.
    QCOMPARE(names(dialog.allCustomers()).constFirst(), QStringLiteral("Zed Kiosk"));
    QCOMPARE(dialog.customerList()->model()->index(0, 0).data(Qt::UserRole + 1).toString(), QStringLiteral("DR UGX 4,000"));
}

// Taps a second customer while the answer for the first is still under way. The later tap decides
// what is shown, whichever answer comes in last.
void TestCustomerBalancesDialog::secondCustomerTappedWinsOverALateFirstAnswer()
{
    Env env;
    env.preload();
    // Set after the preload, which would otherwise have to wait for the 600 milliseconds too.
    sampleCustomers(*env.backend).statementDelayMs.insert(QStringLiteral("Abbey Stores"), 600);
    CustomerBalancesDialog dialog(env.ctx);
    dialog.show();
    const QList<CustomerBalanceEntry> list = env.customers->customers();
    QCOMPARE(list.first().partyName, QStringLiteral("Abbey Stores"));
    QCoro::Task<> first = dialog.onCustomerTap(list.first());
    QCoro::waitFor(dialog.onCustomerTap(list.last())); // Zed Kiosk answers at once
    QCOMPARE(dialog.headerChip(), QStringLiteral("Zed Kiosk"));
    QVERIFY(dialog.statementMessage());
    // Zed Kiosk has no invoices and Abbey Stores has one in the week, so a count of zero tells the
    // two statements apart.
    QCOMPARE(dialog.visibleInvoices().size(), 0);
    QCoro::waitFor(std::move(first)); // Abbey's answer arrives late and is dropped
    QCOMPARE(dialog.headerChip(), QStringLiteral("Zed Kiosk"));
    QVERIFY(!dialog.isLoadingStatement());
    QCOMPARE(dialog.visibleInvoices().size(), 0);
    QCOMPARE(dialog.visiblePayments().size(), 0);
}

// Follows a payment from the statement's button through the checks on the amount to the booked
// entry, and then to the places that must learn of it: the service, the dialog's lists, the stored
// copy and the statement.
void TestCustomerBalancesDialog::receivesAPayment()
{
    Env env;
    env.preload();
    QWidget window;
    window.resize(1200, 900);
    auto *dialog = new CustomerBalancesDialog(env.ctx, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const CustomerBalanceEntry zed = env.customers->customers().last();
    QCOMPARE(zed.partyName, QStringLiteral("Zed Kiosk"));
    QCoro::waitFor(dialog->onCustomerTap(zed));
    // The statement's two footer buttons stand equally tall.
    QTRY_COMPARE(dialog->findChild<QPushButton *>(QStringLiteral("ReceivePaymentButton"))->height(),
                 dialog->findChild<QPushButton *>(QStringLiteral("StatementCloseButton"))->height());

    dialog->findChild<QPushButton *>(QStringLiteral("ReceivePaymentButton"))->click();
    auto *pay = waitForChild<ReceivePaymentDialog>(&window);
    QVERIFY(pay);
    // In the program's look its two buttons stand equally tall, each well taller than its text.
    const QPushButton *cancel = pay->findChild<QPushButton *>(QStringLiteral("ReceivePaymentCancel"));
    QTRY_COMPARE(pay->confirmButton()->height(), cancel->height());
    QVERIFY(pay->confirmButton()->height() >= pay->confirmButton()->fontMetrics().height() + 16);
    // The modes of payment are loaded after the dialog has appeared, so the box fills with a
    // delay. Tests that confirm a payment wait for this first.
    QVERIFY(QTest::qWaitFor([&] { return pay->modeBox()->count() == 5; }, 3000));
    QCOMPARE(pay->modeBox()->currentText(), QStringLiteral("Cash"));
    // Its drop-down and amount are the program's form fields, as on every other form.
    QCOMPARE(pay->modeBox()->property("variant").toString(), QStringLiteral("field"));
    QCOMPARE(pay->amountField()->property("variant").toString(), QStringLiteral("field"));

    // Validation happens on confirming only.
    pay->amountField()->setText(QStringLiteral("1,000"));
    QVERIFY(pay->amountError()->isHidden());
    // What the text is not is said beside it at once, and the text stays.
    QVERIFY(pay->amountReason()->isVisible());
    QCOMPARE(pay->amountReason()->text(), QStringLiteral("Not a plain number"));
    QCOMPARE(pay->amountField()->text(), QStringLiteral("1,000"));
    pay->confirmButton()->click();
    QCOMPARE(pay->amountError()->text(), QStringLiteral("Please enter a valid amount"));
    // An amount that cannot be read must be stopped before anything is sent.
    QCOMPARE(env.requestsTo(QStringLiteral("payment_entry.recieve_payment")), 0);

    // Taken after the statement has been loaded and before the payment is confirmed, so that the
    // difference counts the requests caused by the payment.
    const int statementsBefore = env.requestsTo(kStatement);
    pay->amountField()->setText(QStringLiteral("4200"));
    QVERIFY(pay->amountReason()->isHidden());
    pay->confirmButton()->click();
    QVERIFY(pay->isProcessing());
    // The payment dialog closes by itself once the payment is accepted, so its disappearance is
    // the sign of success here.
    QVERIFY(QTest::qWaitFor([&] { return window.findChild<ReceivePaymentDialog *>() == nullptr; }, 5000));
    const QJsonObject body = env.server.lastRequestTo(QStringLiteral("payment_entry.recieve_payment")).json();
    QCOMPARE(body.value(QStringLiteral("party")).toString(), QStringLiteral("Zed Kiosk"));
    QCOMPARE(body.value(QStringLiteral("paid_amount")).toDouble(), 4200.0);

    // The balance over the whole history comes back into the lists, the service and the store.
    QVERIFY(QTest::qWaitFor([&] { return env.customers->balances().value(QStringLiteral("Zed Kiosk")) == -4000.0; }, 5000));
    // 200 owed less 4,200 paid leaves a credit of 4,000. By size without the sign that is more
    // than the 3,000 of Cabana Hotel, so Zed Kiosk moves up to second place.
    QCOMPARE(names(dialog->allCustomers()),
             (QStringList{QStringLiteral("Abbey Stores"), QStringLiteral("Zed Kiosk"), QStringLiteral("Cabana Hotel")}));
    QCOMPARE(CustomerDataService::decodeBalances(
                 *env.profile.prefs->getString(QLatin1String(CustomerDataService::kBalancesKey)))
                 .value(QStringLiteral("Zed Kiosk")),
             -4000.0);
    // The statement is loaded again, now with the payment.
    QVERIFY(QTest::qWaitFor([&] { return dialog->visiblePayments().size() == 1 && !dialog->isLoadingStatement(); }, 5000));
    // One request reads the balance over the whole history and the other reloads the statement of
    // the period.
    QCOMPARE(env.requestsTo(kStatement), statementsBefore + 2);
    // The closed dialog is confirmation enough: a message about the booking appears when the
    // cashier dismissed the dialog before the answer came.
    QVERIFY(env.notifier.messages().isEmpty());
}

// The server refuses the payment with an error status. The dialog must stay open with the amount
// still in the field, so that the cashier can correct it or try again.
void TestCustomerBalancesDialog::refusedPaymentKeepsTheDialogOpen()
{
    Env env;
    env.preload();
    sampleStatement(*env.backend).failStatus = 417;
    QWidget window;
    window.resize(1200, 900);
    auto *dialog = new CustomerBalancesDialog(env.ctx, &window);
    window.show();
    QCOMPARE(env.customers->customers().first().partyName, QStringLiteral("Abbey Stores"));
    QCoro::waitFor(dialog->onCustomerTap(env.customers->customers().first()));
    dialog->showReceivePaymentDialog();
    auto *pay = waitForChild<ReceivePaymentDialog>(&window);
    QVERIFY(QTest::qWaitFor([&] { return pay->modeBox()->count() > 0; }, 3000));
    pay->amountField()->setText(QStringLiteral("300"));
    pay->confirmButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return !pay->isProcessing(); }, 5000));
    QCOMPARE(env.notifier.messages(),
             QStringList{QStringLiteral(
                 "Error processing payment: Exception: Failed to process payment: Payment could not be booked")});
    QVERIFY(pay->isVisible());
    QCOMPARE(pay->amountField()->text(), QStringLiteral("300"));
    pay->reject();
}

// The cashier dismisses the payment dialog while the request is under way. Dismissing does not
// call the payment back, so its result must still reach the balances, the statement and the
// cashier.
void TestCustomerBalancesDialog::dismissedWhilePostingStillUpdates()
{
    Env env;
    env.preload();
    // The delay leaves time to dismiss the dialog before the answer arrives.
    sampleStatement(*env.backend).delayMs = 300;
    QWidget window;
    window.resize(1200, 900);
    auto *dialog = new CustomerBalancesDialog(env.ctx, &window);
    window.show();
    QCoro::waitFor(dialog->onCustomerTap(env.customers->customers().last()));
    dialog->showReceivePaymentDialog();
    // The guarded pointer becomes null when the dialog is deleted, and the test uses that to see
    // that it is really gone.
    QPointer<ReceivePaymentDialog> pay = waitForChild<ReceivePaymentDialog>(&window);
    QVERIFY(QTest::qWaitFor([&] { return pay->modeBox()->count() > 0; }, 3000));
    pay->amountField()->setText(QStringLiteral("200"));
    pay->confirmButton()->click();
    QVERIFY(pay->isProcessing());
    pay->reject(); // a tap outside
    QVERIFY(QTest::qWaitFor([&] { return pay.isNull(); }, 2000));
    // The booked payment still reaches the balances and the statement.
    QVERIFY(QTest::qWaitFor([&] { return env.customers->balances().value(QStringLiteral("Zed Kiosk")) == 0.0; }, 5000));
    QVERIFY(QTest::qWaitFor([&] { return dialog->visiblePayments().size() == 1; }, 5000));
    // And the cashier is told, by the payment's amount, customer and entry.
    QCOMPARE(env.notifier.messages().size(), 1);
    QVERIFY2(env.notifier.lastMessage().startsWith(QStringLiteral("Payment of UGX 200 from Zed Kiosk was recorded as ")),
             qPrintable(env.notifier.lastMessage()));
    QVERIFY(!env.notifier.lastShown().options.isError);
}

void TestCustomerBalancesDialog::paymentReachesTheBalancesAnyway_data()
{
    QTest::addColumn<bool>("answerLost");
    QTest::newRow("accepted after the balances were closed") << false;
    QTest::newRow("booked, but the answer was lost") << true;
}

// A payment the server booked reaches the shared balances and their stored
// copy, also when the balances dialog has been closed meanwhile or when the
// answer never came back.
void TestCustomerBalancesDialog::paymentReachesTheBalancesAnyway()
{
    QFETCH(bool, answerLost);
    Env env;
    env.preload();
    const QString function = QStringLiteral("payment_entry.recieve_payment");
    // The original handler has to be taken before it is replaced below, because the new one calls
    // it to do the booking.
    const FakeHandler book = env.server.route("POST", function);
    env.server.onMethod("POST", function, [book, answerLost](const FakeRequest &req) {
        // The payment is booked in both rows of the table. They differ just in the answer, which
        // is either lost or 300 milliseconds late.
        FakeResponse booked = book(req);
        return answerLost ? FakeResponse::drop() : booked.after(300);
    });
    QWidget window;
    window.resize(1200, 900);
    // Depending on the row the dialog is deleted early or at the end, and the guarded pointer
    // tells later lines which of the two happened.
    QPointer<CustomerBalancesDialog> dialog = new CustomerBalancesDialog(env.ctx, &window);
    window.show();
    QCoro::waitFor(dialog->onCustomerTap(env.customers->customers().last()));
    QCOMPARE(dialog->selectedCustomer()->partyName, QStringLiteral("Zed Kiosk"));
    dialog->showReceivePaymentDialog();
    QPointer<ReceivePaymentDialog> pay = waitForChild<ReceivePaymentDialog>(&window);
    QVERIFY(QTest::qWaitFor([&] { return pay->modeBox()->count() > 0; }, 3000));
    pay->amountField()->setText(QStringLiteral("200"));
    pay->confirmButton()->click();
    // The request must have reached the server before the dialog is closed, or the test would not
    // cover a payment that is already on its way.
    QTRY_COMPARE(env.requestsTo(function), 1);
    if (!answerLost)
        delete dialog; // closed while the payment is on its way
    // Zed Kiosk owed 200 and paid it.
    QTRY_COMPARE_WITH_TIMEOUT(env.customers->balances().value(QStringLiteral("Zed Kiosk"), -1.0), 0.0, 10000);
    // With nothing owed any more, Zed Kiosk has the smallest balance and stays at the end of the
    // list.
    QTRY_COMPARE(env.customers->customers().constLast().balance, 0.0);
    CustomerDataService restarted(env.api, *env.profile.prefs, env.clock);
    restarted.loadFromCache();
    // The fallback of -1 keeps a missing customer from passing for one with a balance of zero.
    QCOMPARE(restarted.balances().value(QStringLiteral("Zed Kiosk"), -1.0), 0.0);
    if (dialog)
        delete dialog;
}

// Covers two ways in which a payment is not accepted: a reply with another status while the dialog
// is open, and a refusal that arrives after the dialog was dismissed.
void TestCustomerBalancesDialog::unconfirmedPaymentsAreTold()
{
    Env env;
    env.preload();
    QWidget window;
    window.resize(1200, 900);
    auto *dialog = new CustomerBalancesDialog(env.ctx, &window);
    window.show();
    QCoro::waitFor(dialog->onCustomerTap(env.customers->customers().last()));

    // A reply other than "Success": the server's own words, the dialog stays.
    sampleStatement(*env.backend).replyStatus = QStringLiteral("Failed");
    // The markup in the server's words must not reach the cashier: the message expected below has
    // the same text without the tags.
    sampleStatement(*env.backend).replyMessage = QStringLiteral("<b>Zed Kiosk</b> is on hold");
    dialog->showReceivePaymentDialog();
    QPointer<ReceivePaymentDialog> pay = waitForChild<ReceivePaymentDialog>(&window);
    QVERIFY(QTest::qWaitFor([&] { return pay->modeBox()->count() > 0; }, 3000));
    pay->amountField()->setText(QStringLiteral("200"));
    pay->confirmButton()->click();
    QVERIFY(QTest::qWaitFor([&] { return !pay->isProcessing(); }, 5000));
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Error processing payment: Zed Kiosk is on hold")});
    QVERIFY(pay->isVisible());
    QCOMPARE(pay->amountField()->text(), QStringLiteral("200"));

    // A refusal that arrives after the dialog was dismissed is still told,
    // with the customer and the amount, and stays until it is closed.
    sampleStatement(*env.backend).failStatus = 417;
    sampleStatement(*env.backend).delayMs = 300;
    // The dialog is still open from the first attempt and is used again with another amount, so
    // the second message can be told from the first.
    pay->amountField()->setText(QStringLiteral("2500"));
    pay->confirmButton()->click();
    QVERIFY(pay->isProcessing());
    pay->reject();
    QVERIFY(QTest::qWaitFor([&] { return pay.isNull(); }, 2000));
    QVERIFY(QTest::qWaitFor([&] { return env.notifier.messages().size() == 2; }, 5000));
    // With the dialog gone, the text has to name the amount and the customer itself. While the
    // dialog is open, a general heading before the reason is enough.
    QCOMPARE(env.notifier.messages().last(),
             QStringLiteral("Payment of UGX 2,500 from Zed Kiosk: Exception: Failed to process payment: "
                            "Payment could not be booked"));
    QVERIFY(env.notifier.lastShown().options.isError && !env.notifier.lastShown().options.sticky);
}

// Prints a receipt for an old payment by way of the confirmation, then calls the print step
// directly to check the messages for each outcome and the handling of dates that cannot be read.
void TestCustomerBalancesDialog::reprintsAPaymentReceipt()
{
    Env env;
    env.preload();
    QWidget window;
    window.resize(1200, 900);
    auto *dialog = new CustomerBalancesDialog(env.ctx, &window);
    // The test shares the printer with the dialog, so it can change the answer and read the
    // recorded texts after the dialog has used it.
    auto printer = std::make_shared<RecordingPrinter>();
    dialog->setPrinter(printer);
    window.show();
    QCOMPARE(env.customers->customers().first().partyName, QStringLiteral("Abbey Stores"));
    QCoro::waitFor(dialog->onCustomerTap(env.customers->customers().first()));
    QCOMPARE(dialog->visiblePayments().size(), 1);

    // The task spans the question and the printing, so it is kept while the test presses the
    // button and waited for afterwards.
    QCoro::Task<> flow = dialog->showPrintPaymentConfirmation(dialog->visiblePayments().first(), QStringLiteral("Abbey Stores"));
    auto *confirm = waitForChild<PrintPaymentConfirmation>(&window);
    QVERIFY(confirm);
    const QPushButton *print = confirm->findChild<QPushButton *>(QStringLiteral("PrintReceiptButton"));
    QTRY_COMPARE(print->height(), confirm->findChild<QPushButton *>(QStringLiteral("PrintReceiptCancel"))->height());
    QVERIFY(print->height() >= print->fontMetrics().height() + 16);
    const auto rows = PrintPaymentConfirmation::receiptRows(dialog->visiblePayments().first());
    QCOMPARE(rows.at(1).second, QStringLiteral("UGX 1,000"));
    QCOMPARE(rows.at(2).second, QStringLiteral("2026-01-14"));
    QCOMPARE(rows.at(3).second, QStringLiteral("Mobile Money"));
    confirm->findChild<QPushButton *>(QStringLiteral("PrintReceiptButton"))->click();
    QCoro::waitFor(std::move(flow));
    QCOMPARE(printer->printed.size(), 1);
    const QString text = printer->printed.first().join(u'\n');
    // The payment has a date without a time of day, so the receipt shows midnight.
    QVERIFY2(text.contains(QStringLiteral("14/01/2026 00:00")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Jane Achieng")));
    QVERIFY2(text.contains(QStringLiteral("MOBILE\nMONEY")), qPrintable(text)); // the mode in capitals, wrapped
    QVERIFY(text.contains(QStringLiteral("UGX 61,000"))); // the outstanding balance of the shown period
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Payment receipt printed successfully")});

    // A cancelled print dialog is not announced; a failed print is.
    env.notifier.clear();
    printer->answer = PrintOutcome::cancel();
    // This call skips the confirmation, as the outcome of the print is all that matters here.
    QCoro::waitFor(dialog->printExistingPayment(dialog->visiblePayments().first(), QStringLiteral("Abbey Stores")));
    QVERIFY(env.notifier.messages().isEmpty());
    printer->answer = PrintOutcome::failure(QStringLiteral("no paper"));
    QCoro::waitFor(dialog->printExistingPayment(dialog->visiblePayments().first(), QStringLiteral("Abbey Stores")));
    QCOMPARE(env.notifier.messages(),
             QStringList{QStringLiteral("Error printing receipt: Exception: Print failed: no paper")});

    // A payment without a readable date prints "N/A", never the moment of reprinting.
    printer->answer = PrintOutcome::done();
    // Two cases without a usable date: undefined stands for a payment that lacks the field, and
    // the text "someday" for one whose field holds no date.
    for (const QJsonValue &date : {QJsonValue(QJsonValue::Undefined), QJsonValue(QStringLiteral("someday"))}) {
        // A copy is changed, so the payments in the dialog stay as the server sent them.
        QJsonObject payment = dialog->visiblePayments().first();
        payment.remove(QStringLiteral("posting_date"));
        if (!date.isUndefined())
            payment.insert(QStringLiteral("posting_date"), date);
        printer->printed.clear();
        QCoro::waitFor(dialog->printExistingPayment(payment, QStringLiteral("Abbey Stores")));
        QCOMPARE(printer->printed.size(), 1);
        const QString undated = printer->printed.first().join(u'\n');
        // The clock stands at 15 January 2026. If the current moment were used in place of the
        // missing date, this day would appear a second time on the receipt.
        QVERIFY2(undated.contains(QStringLiteral("Date:\nN/A\n")), qPrintable(undated));
        // Only the "Printed:" line carries the moment of reprinting.
        QCOMPARE(undated.count(QStringLiteral("15/01/2026")), 1);
        QVERIFY(undated.contains(QStringLiteral("Printed: 15/01/2026")));
    }
}

// A payment of 1,500.50 reads so on its card, in the reprint's confirmation and
// on the receipt, whose outstanding balance is the statement's to the cent.
void TestCustomerBalancesDialog::reprintWritesThePaymentsCents()
{
    Env env;
    // Added before the preload, so it is part of both the balance in the list and the statement.
    sampleCustomers(*env.backend).addPayment(QStringLiteral("Abbey Stores"), 1500.5, QDate(2026, 1, 14), QStringLiteral("Cash"),
                                             QStringLiteral("second"));
    env.preload();
    QWidget window;
    window.resize(1200, 900);
    auto *dialog = new CustomerBalancesDialog(env.ctx, &window);
    auto printer = std::make_shared<RecordingPrinter>();
    dialog->setPrinter(printer);
    window.show();
    QCoro::waitFor(dialog->onCustomerTap(env.customers->customers().first()));
    QJsonObject payment;
    // The payment is picked by its amount, so the order of the payments does not matter. Comparing
    // with equality works because 1500.5 has an exact binary form.
    for (const QJsonObject &p : dialog->visiblePayments())
        if (p.value(QStringLiteral("paid_amount")).toDouble() == 1500.5)
            payment = p;
    QVERIFY(!payment.isEmpty());
    // 50,000 brought forward and 12,000 invoiced, less 1,000 and 1,500.50 paid.
    const QString outstanding = QStringLiteral("UGX 59,499.50");
    QTRY_COMPARE(dialog->findChild<QLabel *>(QStringLiteral("SummaryOutstanding"))->text(), outstanding);

    QCoro::Task<> flow = dialog->showPrintPaymentConfirmation(payment, QStringLiteral("Abbey Stores"));
    auto *confirm = waitForChild<PrintPaymentConfirmation>(&window);
    QVERIFY(confirm);
    QStringList shown;
    for (QLabel *l : confirm->findChildren<QLabel *>(QStringLiteral("ReceiptRowValue")))
        shown << l->text();
    QVERIFY2(shown.contains(QStringLiteral("UGX 1,500.50")), qPrintable(shown.join(u'|')));
    confirm->findChild<QPushButton *>(QStringLiteral("PrintReceiptButton"))->click();
    QCoro::waitFor(std::move(flow));
    QCOMPARE(printer->printed.size(), 1);
    const QString text = printer->printed.first().join(u'\n');
    QVERIFY2(text.contains(QStringLiteral("UGX 1,500.50")), qPrintable(text));
    QVERIFY2(text.contains(outstanding), qPrintable(text));
}

void TestCustomerBalancesDialog::statementShowsWholeCards_data()
{
    // Supplies the window sizes to test with: the column named "display" is the one fetched in the
    // test below.
    addDisplayRows();
}

// The balances and a statement of several invoices in the dialog over the
// window: no list scrolls sideways, and the statement's cards can be seen at
// least two whole at a time.
void TestCustomerBalancesDialog::statementShowsWholeCards()
{
    QFETCH(QSize, display);
    Env env;
    for (int i = 1; i <= 20; ++i) // enough for the list to scroll
        sampleCustomers(*env.backend).add(QStringLiteral("Walk-in Shop %1").arg(i), 1000.0 * i);
    // Taken after the loop has added its customers, because adding can move the elements. Abbey
    // Stores is first as the environment added it before the others.
    SampleCustomer &abbey = sampleCustomers(*env.backend).customers.first();
    // Four invoices join the one from the environment, which gives the five cards expected below.
    // The dates come out as the 14th, 12th, 13th and 14th, all within the week shown.
    for (int i = 2; i <= 5; ++i) {
        SampleCustomer::Invoice inv;
        inv.name = QStringLiteral("ACC-SINV-2026-0000%1").arg(i);
        inv.postingDate = QDate(2026, 1, 12 + i % 3);
        inv.grandTotal = 1039600 * i;
        // The odd numbers get a remark and the even ones none, so the statement holds invoices of
        // both kinds.
        inv.remarks = i % 2 ? QStringLiteral("Delivered to the Ntinda branch") : QString();
        abbey.invoices.append(inv);
    }
    env.preload();
    QWidget window;
    window.resize(MainWindow::windowPixelsFor(display));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoro::Task<> open = openCustomerBalancesDialog(&window, env.ctx);
    auto *dialog = waitForChild<CustomerBalancesDialog>(&window);
    QVERIFY(dialog);
    // Opened to its full size.
    QWidget *host = dialog->window();
    // The panel opens with an animation. Heights are measured once no animation object is left,
    // since a value taken earlier could belong to a half-open panel.
    QTRY_VERIFY(host->findChildren<QVariantAnimation *>().isEmpty());
    QCOMPARE(dialog->parentWidget()->height(), window.height() * 9 / 10 - 8);
    QListView *customers = dialog->customerList();
    // Three customers from the environment and twenty from the loop.
    QTRY_VERIFY(customers->isVisible() && customers->model()->rowCount() == 23);
    QTRY_VERIFY(customers->verticalScrollBar()->isVisible());
    // Checks the row's edge as well as the scroll bar, because a row can be cut off without a bar
    // to show for it. The right edge of a rectangle is its last pixel: a row that fills a viewport
    // of 800 ends at 799.
    const auto fitsSideways = [](QListView *list) {
        return !list->horizontalScrollBar()->isVisible() &&
               list->visualRect(list->model()->index(0, 0)).right() < list->viewport()->width();
    };
    QVERIFY(fitsSideways(customers));
    QCOMPARE(env.customers->customers().first().partyName, QStringLiteral("Abbey Stores"));
    QCoro::waitFor(dialog->onCustomerTap(env.customers->customers().first()));
    auto *cards = dialog->statementView()->findChild<QListView *>(QStringLiteral("StatementCards"));
    QTRY_VERIFY(cards->isVisible() && cards->model()->rowCount() == 5);
    QCoreApplication::processEvents();
    QVERIFY(fitsSideways(cards));
    // Scrolled, if the statement scrolls, to where the cards begin.
    QScrollArea *statement = nullptr;
    // Climbs from the cards to the nearest scroll area around them. The pointer stays null if
    // there is none, and the steps below then do without scrolling.
    for (QWidget *w = cards->parentWidget(); w && !statement; w = w->parentWidget())
        statement = qobject_cast<QScrollArea *>(w);
    if (statement)
        statement->verticalScrollBar()->setValue(cards->mapTo(statement->widget(), QPoint(0, 0)).y());
    QCoreApplication::processEvents();
    // Both heights are added up from the model's own cards, as one card may be taller than the
    // next.
    const int twoCards = cards->visualRect(cards->model()->index(0, 0)).height() +
                         cards->visualRect(cards->model()->index(1, 0)).height();
    // The visible region is clipped by the widgets around the list. The plain height of the
    // viewport would also count parts that are scrolled out of sight.
    const int inSight = cards->viewport()->visibleRegion().boundingRect().height();
    QVERIFY2(inSight >= twoCards, qPrintable(QStringLiteral("%1 of %2").arg(inSight).arg(twoCards)));
    // Scrolled there, the wheel over the cards scrolls back towards the top.
    if (statement && statement->verticalScrollBar()->value() > 0) {
        // Remembered because the wheel over the cards must bring this value down, which happens if
        // the list lets the event through to the scroll area around it.
        const int scrolled = statement->verticalScrollBar()->value();
        wheelUp(cards->viewport(), QPointF(cards->viewport()->width() / 2.0, 20));
        QVERIFY(statement->verticalScrollBar()->value() < scrolled);
    }
    dialog->findChild<QPushButton *>(QStringLiteral("StatementCloseButton"))->click();
    QCoro::waitFor(std::move(open));
}

// The rows give values that are valid JSON but not text, as they might stand in a payment's text
// fields.
void TestCustomerBalancesDialog::paymentTextsOfAnotherKindAreNotPrinted_data()
{
    QTest::addColumn<QJsonValue>("odd");
    QTest::newRow("number") << QJsonValue(-1);
    QTest::newRow("list") << QJsonValue(QJsonArray{QStringLiteral("ACC-PAY-2026-00001")});
}

// Puts a value of the wrong kind into a payment's text fields. Optional texts are then left out or
// read "N/A", but a mode of payment that is not text prevents the receipt.
void TestCustomerBalancesDialog::paymentTextsOfAnotherKindAreNotPrinted()
{
    QFETCH(QJsonValue, odd);
    Env env;
    env.preload();
    QWidget window;
    window.resize(1200, 900);
    auto *dialog = new CustomerBalancesDialog(env.ctx, &window);
    auto printer = std::make_shared<RecordingPrinter>();
    dialog->setPrinter(printer);
    window.show();
    QCoro::waitFor(dialog->onCustomerTap(env.customers->customers().first()));
    QJsonObject payment = dialog->visiblePayments().first();
    // The fields are overwritten together, so one receipt shows how the entry's name, the
    // reference and the remarks are handled.
    for (const char *key : {"payment_entry_name", "reference_no", "particulars"})
        payment.insert(QLatin1String(key), odd);
    // This is how the value would read if it were turned into text, and the receipt is searched
    // for it below.
    const QString oddText = Json::anyText(odd);

    // Left out: the number reads "N/A", the reference and the remarks are not there.
    const auto rows = PrintPaymentConfirmation::receiptRows(payment);
    QCOMPARE(rows.first(), qMakePair(QStringLiteral("Payment No:"), QStringLiteral("N/A")));
    // What remains is the number, the amount, the date and the mode.
    QCOMPARE(rows.size(), 4);
    QCoro::waitFor(dialog->printExistingPayment(payment, QStringLiteral("Abbey Stores")));
    QCOMPARE(printer->printed.size(), 1);
    const QString text = printer->printed.first().join(u'\n');
    QVERIFY2(text.contains(QStringLiteral("Receipt No:\nN/A\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Payment Entry: N/A")), qPrintable(text));
    QVERIFY2(!text.contains(oddText) && !text.contains(QStringLiteral("Reference")) && !text.contains(QStringLiteral("Remarks")),
             qPrintable(text));

    // A mode of another kind tells nothing of how the customer paid: no receipt, and the cashier is told.
    payment.insert(QStringLiteral("mode_of_payment"), odd);
    // The confirmation can still be shown with "N/A" as the mode, while the printing itself
    // refuses.
    QCOMPARE(PrintPaymentConfirmation::receiptRows(payment).at(3), qMakePair(QStringLiteral("Mode:"), QStringLiteral("N/A")));
    printer->printed.clear();
    env.notifier.clear();
    QCoro::waitFor(dialog->printExistingPayment(payment, QStringLiteral("Abbey Stores")));
    QVERIFY(printer->printed.isEmpty());
    QCOMPARE(env.notifier.messages(),
             QStringList{QStringLiteral("Error printing receipt: the payment's mode of payment is not text")});
}

// Creates the application object that the style is installed on and runs the slots. The include
// after it is needed because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_MAIN(TestCustomerBalancesDialog)
#include "tst_CustomerBalancesDialog.moc"
