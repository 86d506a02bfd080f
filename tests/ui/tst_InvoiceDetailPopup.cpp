/*
 * Drives the invoice detail popup in a real window and reads back what it shows through object
 * names, label texts and table models. A test builds an invoice as JSON, usually by altering the
 * sample record, opens the popup with callbacks that record each hand-over, then clicks buttons
 * and checks both the widgets and the recorded calls. Opening the popup starts a coroutine whose
 * task is kept in the fixture; that task being ready is how the tests know the popup has closed.
 * Actions that must stay unfinished for a while wait on a signal the test emits itself. Queued
 * resumptions and deferred deletions have to be run explicitly before results are read, or a test
 * would see widgets already on their way out.
 */
#include "TestDisplays.h"
#include "AppTestEnv.h"
#include "core/AppContext.h"
#include "RecordingNotifier.h"
#include "core/format/Json.h"
#include "ui/app/MainWindow.h"
#include "ui/invoices/InvoiceDetailPopup.h"

#include <QAbstractItemModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include "ui/widgets/FigureLabel.h"
#include <QtTest>
#include <qcorosignal.h>
#include <qcorotask.h>

namespace {

// Holds an action open until the test lets it finish.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    // Ends a wait started by waitAtGate. A signal is not remembered, so it must be emitted after
    // the coroutine has begun to wait; an earlier emission would be lost and the action would stay
    // open.
    void opened(InvoiceActionOutcome outcome);
    // The same for returnAtGate. The two signals are separate because a return ends with a
    // different outcome type than a print or a void.
    void returnOver(InvoiceReturnOutcome outcome);
};

// Suspends until returnOver is emitted and hands the signal's argument on as the result, so the
// test decides both when and how the return ends.
QCoro::Task<InvoiceReturnOutcome> returnAtGate(Gate *gate)
{
    const InvoiceReturnOutcome outcome = co_await qCoro(gate, &Gate::returnOver);
    co_return outcome;
}

// Counterpart of returnAtGate for prints and voids: the emitted outcome becomes the task's result.
QCoro::Task<InvoiceActionOutcome> waitAtGate(Gate *gate)
{
    const InvoiceActionOutcome outcome = co_await qCoro(gate, &Gate::opened);
    co_return outcome;
}

// A task that never suspends, for callbacks whose answer is known at once. The outcome is taken by
// value, so the coroutine holds its own copy.
QCoro::Task<InvoiceActionOutcome> settled(InvoiceActionOutcome outcome)
{
    co_return outcome;
}

// The answer when no returnGate is set: a default-constructed outcome, after which the popup stays
// open, as returnAsksThenHandsOverTheInvoice checks.
QCoro::Task<InvoiceReturnOutcome> noReturn()
{
    co_return InvoiceReturnOutcome{};
}

const QString kMe = QStringLiteral("jane@shop.ug");

// Base record for the tests, with deliberate oddities that they rely on. The outstanding_amount of
// 12345 disagrees with 100000 - 40000 = 60000, which tells the record's value from the computed
// one. The first quantity is fractional, the second is text, and the second line has no name or
// unit. The payments cover an entry without a type, one paid out, and one paid out but flagged as
// a refund. Changing a value here changes expectations in many tests.
QJsonObject sampleInvoice()
{
    return QJsonObject{
        {QStringLiteral("name"), QStringLiteral("ACC-SINV-2026-00042")},
        {QStringLiteral("customer"), QStringLiteral("Abbey Stores")},
        {QStringLiteral("owner"), QStringLiteral("Jane@Shop.UG")},
        {QStringLiteral("status"), QStringLiteral("Partly Paid")},
        {QStringLiteral("posting_date"), QStringLiteral("2026-01-15")},
        {QStringLiteral("creation"), QStringLiteral("2026-01-15 09:12:00.123")},
        {QStringLiteral("grand_total"), 100000},
        {QStringLiteral("paid_amount"), 40000},
        {QStringLiteral("outstanding_amount"), 12345},
        {QStringLiteral("items"),
         QJsonArray{QJsonObject{{QStringLiteral("item_name"), QStringLiteral("Sugar 1kg")},
                                {QStringLiteral("qty"), 2.9},
                                {QStringLiteral("uom"), QStringLiteral("Kg")},
                                {QStringLiteral("rate"), 5000},
                                {QStringLiteral("amount"), 10000}},
                    QJsonObject{{QStringLiteral("qty"), QStringLiteral("3")}, {QStringLiteral("rate"), 30000},
                                {QStringLiteral("amount"), 90000}}}},
        {QStringLiteral("payment_entries"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("PE-1")},
                                {QStringLiteral("mode_of_payment"), QStringLiteral("Mobile Money")},
                                {QStringLiteral("posting_date"), QStringLiteral("2026-01-15")},
                                {QStringLiteral("paid_amount"), 40000}},
                    QJsonObject{{QStringLiteral("name"), QStringLiteral("PE-2")},
                                {QStringLiteral("payment_type"), QStringLiteral("Pay")},
                                {QStringLiteral("paid_amount"), 500}},
                    QJsonObject{{QStringLiteral("name"), QStringLiteral("PE-3")},
                                {QStringLiteral("payment_type"), QStringLiteral("Pay")},
                                {QStringLiteral("is_refund"), true},
                                {QStringLiteral("paid_amount"), 700}}}},
    };
}

// Collects the non-empty texts of the QLabels below root, so button captions are not among them.
// Callers use contains() on the list, which matches whole texts: "RETURN" does not match "Return"
// or "Returns (2)".
QStringList labelTexts(const QWidget *root)
{
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

QString figure(const QWidget *root, const QString &title)
{
    const QWidget *box = root->findChild<QWidget *>(QStringLiteral("Figure:") + title);
    if (!box)
        return QStringLiteral("<none>");
    return box->findChild<FigureLabel *>(QStringLiteral("FigureValue"))->text();
}

// Reads a value from the details rows, which are named apart from the figure boxes. The same
// quantity can appear in both with different text: with a refund due, the "Outstanding" figure is
// absent while this row reads "UGX 0".
QString info(const QWidget *root, const QString &name)
{
    const QLabel *l = root->findChild<QLabel *>(QStringLiteral("Info:") + name);
    return l ? l->text() : QStringLiteral("<none>");
}

// Lets queued resumptions and deferred deletions run.
void settle()
{
    // Repeated because a resumed coroutine may close a dialog or queue further work, which then
    // needs another round.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        // processEvents() leaves deleteLater() requests pending when called directly from a test
        // function, so they are dispatched here by type. Without this, closed popups and dialogs
        // would still be found by findChild.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Gives null when there is no such button; the tests use that to check that an action is not
// offered at all, as opposed to being disabled.
QPushButton *button(const QWidget *root, const char *name)
{
    return root->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Records what the popup hands back to its opener.
struct Opener
{
    // Number of times the popup asked for a reload of the opener's records.
    int refreshes = 0;
    QStringList cancelled;
    QList<QPair<QString, double>> payments;
    QList<QJsonObject> printed;
    QList<QJsonObject> returned;
    QList<QJsonObject> viewed;
    // The answer that onCancel gives; it has to be set before the void is confirmed, as it is read
    // at that moment.
    InvoiceActionOutcome cancelOutcome;
    // When set, a print stays unfinished until the gate's opened signal; when null, it succeeds at
    // once.
    Gate *printGate = nullptr;
    // Holds each return open until the test tells how it ended.
    Gate *returnGate = nullptr;
    // nothing: the opener takes the payment over; else the popup waits for it
    std::optional<InvoiceActionOutcome> payOutcome;
    // What the opener calls after each load of its records, once the popup follows them.
    std::function<void(InvoiceRecordCopy)> follow;

    // The lambdas capture this, so the Opener must still exist, at the same address, whenever one
    // of them is called. Settings such as printGate and payOutcome are read at the time of the
    // call, so a test may change them after the popup has opened.
    InvoiceDetailCallbacks callbacks()
    {
        InvoiceDetailCallbacks c;
        c.onRefresh = [this] { ++refreshes; };
        // Records the name before answering, so a test can tell that the void was requested even
        // while its outcome is still pending.
        c.onCancel = [this](QString name) {
            cancelled << name;
            return settled(cancelOutcome);
        };
        c.onPrint = [this](QJsonObject invoice) {
            printed << invoice;
            // The invoice is recorded before the wait begins, and waitAtGate runs up to its wait
            // within this call. Once printed has grown and control is back in the test, the gate
            // can be opened.
            return printGate ? waitAtGate(printGate) : settled(InvoiceActionOutcome::success());
        };
        // Two levels of answer: an empty optional means that there is no task to wait for, while a
        // task carries the payment's success or failure.
        c.onPayNow = [this](QString name, double amount) -> std::optional<QCoro::Task<InvoiceActionOutcome>> {
            payments.append({name, amount});
            if (!payOutcome)
                return std::nullopt;
            return settled(*payOutcome);
        };
        c.onReturn = [this](QJsonObject invoice) {
            returned << invoice;
            return returnGate ? returnAtGate(returnGate) : noReturn();
        };
        c.onViewPayment = [this](QJsonObject payment) { viewed << payment; };
        // Keeps the popup's own update function so that the test can play the part of a reload by
        // calling follow. The context object passed first is not used here, so follow must not be
        // called once the popup is gone.
        c.onFollow = [this](QObject *, std::function<void(InvoiceRecordCopy)> show) { follow = std::move(show); };
        return c;
    }
};

} // namespace

// Fixture shared by the tests. The window is rebuilt for each test function and data row, while
// the notifier and the application context live as long as the fixture.
class TestInvoiceDetailPopup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void showsFiguresItemsReturnsAndPayments();
    void refundDueReplacesOutstanding();
    void textsOfAnotherKindAreNotShown_data();
    void textsOfAnotherKindAreNotShown();
    void actionsFollowOwnerAndStatus_data();
    void actionsFollowOwnerAndStatus();
    void fiscalData();
    void printRunsOnceAndRefreshesOnlyWhileOpen();
    void voidConfirmsThenClosesOnlyOnSuccess_data();
    void voidConfirmsThenClosesOnlyOnSuccess();
    void returnAsksThenHandsOverTheInvoice();
    void afterAReturnShowsWhatCameBack_data();
    void afterAReturnShowsWhatCameBack();
    void payNowClosesAndReports_data();
    void payNowClosesAndReports();
    void followsTheOpenersRecords_data();
    void followsTheOpenersRecords();
    void tappingAPaymentOpensIt();
    void itemCellsShowWhole_data();
    void itemCellsShowWhole();
    void cardFitsTheWindow_data();
    void cardFitsTheWindow();

private:
    InvoiceDetailPopup *open(const QJsonObject &invoice, Opener &opener, const QList<QJsonObject> &returns = {},
                             const QString &email = kMe);

    // Parent of the popup and its confirmation dialogs, which is why the tests search for them
    // from here.
    std::unique_ptr<QWidget> m_window;
    // Declared before m_ctx, which takes its address; members are initialised in declaration
    // order, and m_env has to precede m_ctx for the same reason.
    RecordingNotifier m_notifier;
    AppTestEnv m_env;
    AppContext m_ctx = m_env.contextWith({.notifier = &m_notifier});
    // The task of the popup opened last. It is ready once the popup has closed, and it is kept
    // here so that the coroutine outlives the call to open().
    std::optional<QCoro::Task<>> m_running;
};

void TestInvoiceDetailPopup::init()
{
    // The notifier is shared between tests, so toasts left by an earlier one would otherwise upset
    // the checks on messages().
    m_notifier.clear();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 900);
    m_window->show();
    // Layout and visibility checks need a window that is really on screen, so a test does not
    // start before it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestInvoiceDetailPopup::cleanup()
{
    // The order matters: the window takes a still-open popup with it, settle() then runs whatever
    // that queued, and only afterwards is the task dropped.
    m_window.reset();
    settle();
    m_running.reset();
}

// Starts the popup and returns it. The coroutine runs straight away up to its first wait, so the
// popup can already be found when emplace() returns. The pointer is valid only while the popup is
// open; tests in which it may close hold it in a QPointer or stop using it.
InvoiceDetailPopup *TestInvoiceDetailPopup::open(const QJsonObject &invoice, Opener &opener,
                                                  const QList<QJsonObject> &returns, const QString &email)
{
    // A popup closed earlier in the same test may still be waiting for deletion. It must go first,
    // or findChild could return the old one.
    settle();
    m_running.emplace(showInvoiceDetailPopup(m_window.get(), m_ctx, email, invoice, opener.callbacks(), returns));
    return m_window->findChild<InvoiceDetailPopup *>();
}

void TestInvoiceDetailPopup::showsFiguresItemsReturnsAndPayments()
{
    Opener opener;
    QJsonObject invoice = sampleInvoice();
    invoice.remove(QStringLiteral("paid_amount"));
    // The amount is put in as text with cents, to check that numeric strings are read as amounts
    // and that the fraction survives into the figures.
    invoice.insert(QStringLiteral("paid_amount"), QStringLiteral("25000.50"));
    // The first return is complete; the second has neither name nor date, so it must fall back to
    // "Return" and "Unknown date". Credits carry negative totals, yet the return lines show them
    // as positive amounts.
    QList<QJsonObject> returns{QJsonObject{{QStringLiteral("name"), QStringLiteral("RET-1")},
                                           {QStringLiteral("grand_total"), -10000},
                                           {QStringLiteral("posting_date"), QStringLiteral("2026-01-16")}},
                               QJsonObject{{QStringLiteral("grand_total"), -5000}}};
    InvoiceDetailPopup *popup = open(invoice, opener, returns);
    QVERIFY(popup);

    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("InvoiceTitle"))->text(), QStringLiteral("#ACC-SINV-2026-00042"));
    const QStringList texts = labelTexts(popup);
    for (const char *expected : {"PARTLY PAID", "Abbey Stores", "15 Jan 2026", "Jane", "Items (2)", "Returns (2)",
                                 "RET-1", "Return", "Date: 16 Jan 2026", "Date: Unknown date", "UGX 10,000",
                                 "UGX 5,000", "Payments (3)", "Mobile Money", "Cash"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
    // The creation time falls on the posting date, and the sample has no fiscal fields, so neither
    // badge may appear.
    QVERIFY(!texts.contains(QStringLiteral("BACKDATED")));
    QVERIFY(!texts.contains(QStringLiteral("EFRIS")));

    QCOMPARE(figure(popup, QStringLiteral("Original")), QStringLiteral("UGX 100,000"));
    // The sum of both credits, 10,000 + 5,000, with the minus before the currency. Net is then
    // 100,000 - 15,000 = 85,000.
    QCOMPARE(figure(popup, QStringLiteral("Returned")), QStringLiteral("-UGX 15,000"));
    QCOMPARE(figure(popup, QStringLiteral("Net")), QStringLiteral("UGX 85,000"));
    // To the cent, as the workspace shows the same invoice.
    QCOMPARE(figure(popup, QStringLiteral("Paid")), QStringLiteral("UGX 25,000.50"));
    // Computed from the figures shown, 85,000 - 25,000.50 = 59,999.50; the record's own
    // outstanding_amount of 12345 is not what appears here.
    QCOMPARE(figure(popup, QStringLiteral("Outstanding")), QStringLiteral("UGX 59,999.50"));
    QCOMPARE(figure(popup, QStringLiteral("Refund Due")), QStringLiteral("<none>"));
    QCOMPARE(info(popup, QStringLiteral("Outstanding")), QStringLiteral("UGX 59,999.50"));
    QCOMPARE(info(popup, QStringLiteral("Status")), QStringLiteral("Partly Paid"));

    // Items: whole quantities cut towards zero, fallbacks for a nameless line.
    const QAbstractItemModel *items = popup->findChild<QTableView *>(QStringLiteral("InvoiceItems"))->model();
    QCOMPARE(items->rowCount(), 2);
    const auto cell = [items](int r, int c) { return items->index(r, c).data().toString(); };
    // The quantity 2.9 shows as 2, not 3. Price and total come from the line's own rate and
    // amount.
    QCOMPARE(QStringList({cell(0, 0), cell(0, 1), cell(0, 2), cell(0, 3), cell(0, 4), cell(0, 5)}),
             QStringList({"1", "Sugar 1kg", "2", "Kg", "UGX 5,000", "UGX 10,000"}));
    // The second line has no item_name and no uom, and its quantity is the text "3".
    QCOMPARE(QStringList({cell(1, 1), cell(1, 2), cell(1, 3)}), QStringList({"Unknown", "3", "PCS"}));
    // The line amounts, 10,000 + 90,000, equal the grand total in this record, so the check holds
    // for either source of the label.
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("ItemsGrandTotal"))->text(), QStringLiteral("UGX 100,000"));

    // Payments: received green, paid out red, a refund navy whatever its type.
    QStringList tones;
    // The tones are compared as a list, so the lines must be found in the order of
    // payment_entries. The first has no payment_type and still counts as received; the third has
    // type "Pay" like the second, and only is_refund sets it apart.
    for (const QWidget *line : popup->findChildren<QWidget *>(QStringLiteral("PaymentLine")))
        tones << line->property("tone").toString();
    QCOMPARE(tones, QStringList({"green", "red", "navy"}));
}

void TestInvoiceDetailPopup::textsOfAnotherKindAreNotShown_data()
{
    QTest::addColumn<QJsonValue>("odd"); // as every name of the invoice, its lines, returns and payments
    QTest::newRow("negative number") << QJsonValue(-1);
    // A list holding a plausible invoice name: its content must not be dug out and shown as though
    // the field were text.
    QTest::newRow("list") << QJsonValue(QJsonArray{QStringLiteral("ACC-SINV-2026-00006")});
}

void TestInvoiceDetailPopup::textsOfAnotherKindAreNotShown()
{
    QFETCH(QJsonValue, odd);
    Opener opener;
    QJsonObject invoice = sampleInvoice();
    // These keys replace valid sample values, so a fallback seen below can only come from
    // rejecting the odd value.
    for (const char *key : {"name", "customer", "status", "owner"})
        invoice.insert(QLatin1String(key), odd);
    invoice.insert(QStringLiteral("items"),
                   QJsonArray{QJsonObject{{"item_name", odd}, {"uom", odd}, {"qty", 1}, {"rate", 500}, {"amount", 500}}});
    invoice.insert(QStringLiteral("payment_entries"), QJsonArray{QJsonObject{{"mode_of_payment", odd}, {"paid_amount", 500}}});
    // The return has an odd name too, but a proper total, so its line is still built and has to
    // use the fallback "Return".
    InvoiceDetailPopup *popup = open(invoice, opener, {QJsonObject{{"name", odd}, {"grand_total", -100}}});
    QVERIFY(popup);
    // The odd value written out as text, used at the end to look for it inside the labels,
    // including as part of a longer one.
    const QString oddText = Json::anyText(odd);

    // Each shows what it shows when it is missing.
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("InvoiceTitle"))->text(), QStringLiteral("#"));
    QCOMPARE(info(popup, QStringLiteral("Invoice #")), QStringLiteral("N/A"));
    QCOMPARE(info(popup, QStringLiteral("Status")), QStringLiteral("N/A"));
    QCOMPARE(info(popup, QStringLiteral("Customer")), QStringLiteral("N/A"));
    const QStringList texts = labelTexts(popup);
    // The same missing field has different fallbacks by place: the status is "UNKNOWN" on the
    // badge but "N/A" in the details row, and the customer is "Unknown Customer" in one and "N/A"
    // in the other.
    for (const char *expected : {"UNKNOWN", "Unknown Customer", "System", "Return", "Cash"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), expected);
    const QAbstractItemModel *items = popup->findChild<QTableView *>(QStringLiteral("InvoiceItems"))->model();
    QCOMPARE(items->index(0, 1).data().toString(), QStringLiteral("Unknown"));
    QCOMPARE(items->index(0, 3).data().toString(), QStringLiteral("PCS"));
    for (const QString &t : texts)
        QVERIFY2(!t.contains(oddText), qPrintable(t));
}

void TestInvoiceDetailPopup::refundDueReplacesOutstanding()
{
    Opener opener;
    QJsonObject invoice = sampleInvoice();
    // Two days after the posting date, and without the fraction of a second that the sample has,
    // so both forms of the timestamp must be readable.
    invoice.insert(QStringLiteral("creation"), QStringLiteral("2026-01-17 08:00:00"));
    // Text where a list belongs counts as no items: the popup still opens, only without the items
    // card. The empty payment list below likewise leaves out the payments card.
    invoice.insert(QStringLiteral("items"), QStringLiteral("not a list"));
    invoice.insert(QStringLiteral("payment_entries"), QJsonArray());
    // The credits add up to 110,000 against an invoice of 100,000, which pushes the net below
    // zero.
    const QList<QJsonObject> returns{QJsonObject{{QStringLiteral("grand_total"), -30000}},
                                     QJsonObject{{QStringLiteral("grand_total"), -80000}}};
    InvoiceDetailPopup *popup = open(invoice, opener, returns);
    // Net is 100,000 - 110,000 = -10,000. Its minus stands after the currency, unlike the
    // "Returned" figure, where it comes first.
    QCOMPARE(figure(popup, QStringLiteral("Net")), QStringLiteral("UGX -10,000"));
    // With 40,000 paid against a net of -10,000, the balance is -50,000. It shows as a positive
    // refund in place of the outstanding figure, while the details row stops at zero.
    QCOMPARE(figure(popup, QStringLiteral("Refund Due")), QStringLiteral("UGX 50,000"));
    QCOMPARE(figure(popup, QStringLiteral("Outstanding")), QStringLiteral("<none>"));
    QCOMPARE(info(popup, QStringLiteral("Outstanding")), QStringLiteral("UGX 0"));
    // The status is still "Partly Paid", which alone would offer all three actions to the owner;
    // with this refund due, only the void remains.
    QVERIFY(!button(popup, "ReturnButton"));
    QVERIFY(!button(popup, "PayNowButton"));
    QVERIFY(button(popup, "VoidButton"));
    QVERIFY(!popup->findChild<QWidget *>(QStringLiteral("ItemsCard")));
    QVERIFY(!popup->findChild<QWidget *>(QStringLiteral("PaymentsCard")));
    // Created two days after its posting date: backdated.
    const QStringList texts = labelTexts(popup);
    QVERIFY(texts.contains(QStringLiteral("BACKDATED")));
    QVERIFY(texts.contains(QStringLiteral("Created: 17 Jan 2026")));
    QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("InvoiceIconTile"))->property("tone").toString(),
             QStringLiteral("orange"));
}

void TestInvoiceDetailPopup::actionsFollowOwnerAndStatus_data()
{
    QTest::addColumn<QJsonValue>("owner");
    QTest::addColumn<QJsonValue>("credited"); // custom_user
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("canVoid");
    QTest::addColumn<bool>("canReturn");
    QTest::addColumn<bool>("canPay");

    // Stands for a field that is absent from the invoice, as distinct from the empty string used
    // in other rows.
    const QJsonValue none(QJsonValue::Undefined);
    const QJsonValue tom(QStringLiteral("tom@shop.ug"));
    QTest::newRow("owner in other case") << QJsonValue(QStringLiteral("JANE@shop.ug")) << none << kMe << "Partly Paid" << true << true << true;
    // An invoice that names neither an owner nor a credited user belongs to nobody, so no action
    // is offered.
    QTest::newRow("no owner") << none << none << kMe << "Partly Paid" << false << false << false;
    QTest::newRow("someone else") << tom << none << kMe << "Unpaid" << false << false << false;
    // A sale rung up by someone else and credited to the signed-in user is
    // listed under them: it offers them its actions, as it does its owner.
    QTest::newRow("credited to me") << tom << QJsonValue(kMe) << kMe << "Partly Paid" << true << true << true;
    QTest::newRow("credited to me, other case") << tom << QJsonValue(QStringLiteral("Jane@SHOP.ug")) << kMe << "Paid" << true << true << false;
    // Either link is enough: crediting the sale to someone else does not take the actions away
    // from its maker.
    QTest::newRow("made by me, credited to another") << QJsonValue(kMe) << tom << kMe << "Partly Paid" << true << true << true;
    QTest::newRow("neither made by nor credited to me") << tom << QJsonValue(QStringLiteral("ann@shop.ug")) << kMe << "Partly Paid" << false << false << false;
    QTest::newRow("credited to nobody") << tom << QJsonValue(QString()) << kMe << "Partly Paid" << false << false << false;
    QTest::newRow("credited to me, voided") << tom << QJsonValue(kMe) << kMe << "Cancelled" << false << false << false;
    // A voided invoice offers nothing, whichever way and in whichever case it is spelt.
    QTest::newRow("canceled lower") << QJsonValue(kMe) << none << kMe << "canceled" << false << false << false;
    QTest::newRow("CANCELED upper") << QJsonValue(kMe) << none << kMe << "CANCELED" << false << false << false;
    QTest::newRow("Canceled exact") << QJsonValue(kMe) << none << kMe << "Canceled" << false << false << false;
    QTest::newRow("Cancelled") << QJsonValue(kMe) << none << kMe << "Cancelled" << false << false << false;
    QTest::newRow("CANCELLED upper") << QJsonValue(kMe) << none << kMe << "CANCELLED" << false << false << false;
    // The exact spelling counts here, unlike for voided invoices: "paid" is not taken as "Paid",
    // so payment is still offered and a return is not. The next row shows the opposite result for
    // "Paid".
    QTest::newRow("paid lower") << QJsonValue(kMe) << none << kMe << "paid" << true << false << true;
    QTest::newRow("Paid exact") << QJsonValue(kMe) << none << kMe << "Paid" << true << true << false;
    // An empty e-mail must not match an empty owner, or a session without an address would get the
    // actions of unowned invoices. The next row checks the same for the credited user.
    QTest::newRow("empty owner, no e-mail") << QJsonValue(QString()) << none << QString() << "Unpaid" << false << false << false;
    QTest::newRow("empty credited user, no e-mail") << tom << QJsonValue(QString()) << QString() << "Unpaid" << false << false << false;
    // A fully returned invoice offers its own maker nothing, not even a void.
    QTest::newRow("Returned") << QJsonValue(kMe) << none << kMe << "Returned" << false << false << false;
}

void TestInvoiceDetailPopup::actionsFollowOwnerAndStatus()
{
    QFETCH(QJsonValue, owner);
    QFETCH(QJsonValue, credited);
    QFETCH(QString, email);
    QFETCH(QString, status);
    QFETCH(bool, canVoid);
    QFETCH(bool, canReturn);
    QFETCH(bool, canPay);
    Opener opener;
    QJsonObject invoice = sampleInvoice();
    // The sample has an owner, which must go first or the rows without one would test Jane's
    // invoice instead.
    invoice.remove(QStringLiteral("owner"));
    if (!owner.isUndefined())
        invoice.insert(QStringLiteral("owner"), owner);
    if (!credited.isUndefined())
        invoice.insert(QStringLiteral("custom_user"), credited);
    invoice.insert(QStringLiteral("status"), status);
    InvoiceDetailPopup *popup = open(invoice, opener, {}, email);
    QCOMPARE(button(popup, "VoidButton") != nullptr, canVoid);
    QCOMPARE(button(popup, "ReturnButton") != nullptr, canReturn);
    QCOMPARE(button(popup, "PayNowButton") != nullptr, canPay);
    // The actions card holds the void and return buttons, so it must vanish when neither is
    // offered and not stay behind empty.
    QCOMPARE(popup->findChild<QWidget *>(QStringLiteral("ActionsCard")) != nullptr, canVoid || canReturn);
    // Closing and printing depend on neither ownership nor status.
    QVERIFY(button(popup, "CloseButton") && button(popup, "PrintButton"));
    // The badge is meant for the status "Returned" only. Button captions are not in labelTexts, so
    // the return button cannot satisfy or upset this check.
    QCOMPARE(labelTexts(popup).contains(QStringLiteral("RETURN")), status == QLatin1String("Returned"));
}

void TestInvoiceDetailPopup::fiscalData()
{
    Opener opener;
    // Identifiers without content: fiscal, figures from the total, no tax rows.
    QJsonObject plain = sampleInvoice();
    // A fiscal number on its own is enough to mark the invoice as fiscal; there is no main_content
    // to take tax figures from.
    plain.insert(QStringLiteral("fiscal_document_number"), QStringLiteral("FDN-778"));
    InvoiceDetailPopup *popup = open(plain, opener);
    QStringList texts = labelTexts(popup);
    QVERIFY(texts.contains(QStringLiteral("EFRIS")));
    QVERIFY(texts.contains(QStringLiteral("FDN: FDN-778")));
    // A missing code must leave out its whole row, not show the prefix with nothing after it.
    QVERIFY(!texts.contains(QStringLiteral("Code: ")));
    QVERIFY(!popup->findChild<QWidget *>(QStringLiteral("TaxInvoiceBadge")));
    QVERIFY(!popup->findChild<QWidget *>(QStringLiteral("TaxStrip")));
    // Without tax details the gross falls back to grand_total and the VAT to zero.
    QCOMPARE(figure(popup, QStringLiteral("Gross")), QStringLiteral("UGX 100,000"));
    QCOMPARE(figure(popup, QStringLiteral("VAT")), QStringLiteral("UGX 0"));
    QVERIFY(!popup->findChild<QLabel *>(QStringLiteral("EfrisQr")));
    // Closes this popup so that the settle() at the start of the next open() can delete it before
    // the new one is looked up.
    popup->reject();

    QJsonObject fiscal = sampleInvoice();
    fiscal.insert(QStringLiteral("qr_code"), QStringLiteral("https://efris.ura.go.ug/verify?fdn=1"));
    fiscal.insert(QStringLiteral("antifake_code"), QStringLiteral("AF-12"));
    // Consistent tax figures: 84,746 + 15,254 = 100,000, the sample's grand total.
    const QJsonObject content{
        {QStringLiteral("buyerDetails"), QJsonObject{{QStringLiteral("buyerNinBrn"), QStringLiteral("1000023456")}}},
        {QStringLiteral("taxDetails"),
         QJsonArray{QJsonObject{{QStringLiteral("taxCategory"), QStringLiteral("Standard")},
                                {QStringLiteral("taxRate"), QStringLiteral("0.18")},
                                {QStringLiteral("taxAmount"), 15254},
                                {QStringLiteral("grossAmount"), 100000},
                                {QStringLiteral("netAmount"), 84746}}}}};
    // Passed as JSON text here, whereas cardFitsTheWindow passes an object, so both forms of
    // main_content are covered.
    fiscal.insert(QStringLiteral("main_content"), QString::fromUtf8(QJsonDocument(content).toJson()));
    popup = open(fiscal, opener);
    texts = labelTexts(popup);
    QVERIFY(texts.contains(QStringLiteral("TIN: 1000023456")));
    QVERIFY(texts.contains(QStringLiteral("Code: AF-12")));
    QVERIFY(texts.contains(QStringLiteral("Scan to verify")));
    QVERIFY(popup->findChild<QWidget *>(QStringLiteral("TaxInvoiceBadge")));
    // The rate arrives as the text "0.18" and appears as a percentage in the figure's title.
    QCOMPARE(figure(popup, QStringLiteral("VAT (18%)")), QStringLiteral("UGX 15,254"));
    QCOMPARE(figure(popup, QStringLiteral("Net Amount")), QStringLiteral("UGX 84,746"));
    // With tax details present, "Net" is the amount before tax, not the invoice total less its
    // returns.
    QCOMPARE(figure(popup, QStringLiteral("Net")), QStringLiteral("UGX 84,746"));
    // The label existing is not enough; an image must really have been drawn from the code.
    QVERIFY(!popup->findChild<QLabel *>(QStringLiteral("EfrisQr"))->pixmap().isNull());
    popup->reject();

    // Codes that are not text are no codes: none is shown.
    fiscal.insert(QStringLiteral("fiscal_document_number"), -1);
    // A number too large for an integer, to cover codes that could otherwise be shown in exponent
    // or overflowed form.
    fiscal.insert(QStringLiteral("antifake_code"), 1e30);
    fiscal.insert(QStringLiteral("qr_code"), 5);
    popup = open(fiscal, opener);
    for (const QString &text : labelTexts(popup))
        QVERIFY2(!text.startsWith(QLatin1String("FDN")) && !text.startsWith(QLatin1String("Code")), qPrintable(text));
    QVERIFY(!popup->findChild<QLabel *>(QStringLiteral("EfrisQr")));
}

void TestInvoiceDetailPopup::printRunsOnceAndRefreshesOnlyWhileOpen()
{
    Gate gate;
    Opener opener;
    // Keeps the print unfinished, so the popup can be examined in its busy state.
    opener.printGate = &gate;
    InvoiceDetailPopup *popup = open(sampleInvoice(), opener);
    QPushButton *print = button(popup, "PrintButton");
    print->click();
    // The first click has disabled the button, so this one must not start a second print.
    print->click();
    QCOMPARE(opener.printed.size(), 1);
    QCOMPARE(opener.printed.first(), sampleInvoice());
    QVERIFY(popup->isProcessing());
    QVERIFY(!print->isEnabled() && !button(popup, "CloseButton")->isEnabled() && !button(popup, "PayNowButton")->isEnabled());
    // Printing blocks closing, paying and another print, but not the void.
    QVERIFY(button(popup, "VoidButton")->isEnabled());
    // Finishing the print with the popup still open asks the opener for one refresh, leaves the
    // popup open and shows no toast.
    Q_EMIT gate.opened(InvoiceActionOutcome::success());
    settle();
    QCOMPARE(opener.refreshes, 1);
    QVERIFY(print->isEnabled() && !popup->isProcessing());
    QVERIFY(popup->isVisible());
    QVERIFY(m_notifier.messages().isEmpty());

    // Closed by a tap on the barrier while printing: no refresh afterwards.
    print->click();
    // The popup widget covers more than its card, so a point near its corner lands on the barrier.
    // This closes it even though the close button is disabled during a print.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    // The popup's task ends without waiting for the print, which is still held at the gate.
    QVERIFY(m_running->isReady());
    QVERIFY(!m_window->findChild<InvoiceDetailPopup *>());
    // Resumes the print after its popup has been deleted. It has to notice that and neither touch
    // the popup nor ask for a refresh, so the count stays at 1.
    Q_EMIT gate.opened(InvoiceActionOutcome::success());
    settle();
    QCOMPARE(opener.printed.size(), 2);
    QCOMPARE(opener.refreshes, 1);
}

void TestInvoiceDetailPopup::voidConfirmsThenClosesOnlyOnSuccess_data()
{
    QTest::addColumn<bool>("voided");
    QTest::newRow("voided") << true;
    QTest::newRow("refused") << false;
}

void TestInvoiceDetailPopup::voidConfirmsThenClosesOnlyOnSuccess()
{
    QFETCH(bool, voided);
    Opener opener;
    opener.cancelOutcome = voided ? InvoiceActionOutcome::success() : InvoiceActionOutcome::failure(QStringLiteral("no"));
    InvoiceDetailPopup *popup = open(sampleInvoice(), opener);

    // "Cancel" on the confirmation does nothing.
    button(popup, "VoidButton")->click();
    QDialog *ask = nullptr;
    // The dialog may appear only after events have run, hence the retrying check. The extra
    // parentheses keep the assignment a single expression inside the macro.
    QTRY_VERIFY((ask = m_window->findChild<QDialog *>(QStringLiteral("VoidConfirmation"))));
    QVERIFY(labelTexts(ask).contains(QStringLiteral("Void Invoice?")));
    button(ask, "CancelButton")->click();
    // Also deletes the dismissed dialog, so the next search by the same name finds the new one.
    settle();
    QVERIFY(opener.cancelled.isEmpty());
    QVERIFY(!m_window->findChild<QDialog *>(QStringLiteral("VoidConfirmation")));

    button(popup, "VoidButton")->click();
    QTRY_VERIFY((ask = m_window->findChild<QDialog *>(QStringLiteral("VoidConfirmation"))));
    QCOMPARE(button(ask, "ConfirmButton")->text(), QStringLiteral("Yes, Void"));
    button(ask, "ConfirmButton")->click();
    settle();
    QCOMPARE(opener.cancelled, QStringList{QStringLiteral("ACC-SINV-2026-00042")});
    // The task is ready only after a successful void; a refusal leaves the popup open, without a
    // refresh.
    QCOMPARE(m_running->isReady(), voided);
    QCOMPARE(opener.refreshes, voided ? 1 : 0);
    // The opener announces the void; the popup adds no second toast.
    QVERIFY(m_notifier.messages().isEmpty());
    // Only in the refused case may popup still be used, as a successful void has closed and
    // deleted it. After a refusal its buttons must work again.
    if (!voided)
        QVERIFY(!popup->isProcessing() && button(popup, "PrintButton")->isEnabled());
}

// No returnGate is set, so the opener answers at once that nothing came back. The popup has to
// stay open and idle, and must not ask for a refresh.
void TestInvoiceDetailPopup::returnAsksThenHandsOverTheInvoice()
{
    Opener opener;
    InvoiceDetailPopup *popup = open(sampleInvoice(), opener);
    button(popup, "ReturnButton")->click();
    QDialog *ask = nullptr;
    QTRY_VERIFY((ask = m_window->findChild<QDialog *>(QStringLiteral("ReturnConfirmation"))));
    QVERIFY(labelTexts(ask).contains(QStringLiteral("Are you sure you want to process a return for this invoice?")));
    button(ask, "ConfirmButton")->click();
    settle();
    QCOMPARE(opener.returned.size(), 1);
    // The opener gets the whole invoice record, not just its name as with a void.
    QCOMPARE(opener.returned.first(), sampleInvoice());
    QVERIFY(!m_running->isReady());
    QVERIFY(!popup->isProcessing());
    QCOMPARE(opener.refreshes, 0);
}

void TestInvoiceDetailPopup::afterAReturnShowsWhatCameBack_data()
{
    QTest::addColumn<bool>("returned");   // the opener made a return
    QTest::addColumn<bool>("fresh");      // and has the invoice as reloaded
    QTest::addColumn<QString>("status");  // the reloaded invoice's status
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<bool>("offersReturn");

    QTest::newRow("dialog left without a return") << false << false << QString() << true << true;
    QTest::newRow("reloaded, still open to returns") << true << true << "Partly Paid" << true << true;
    // Both "Partially Returned" and "Returned" withhold a further return; only the row that keeps
    // "Partly Paid" offers one again.
    QTest::newRow("reloaded, partially returned") << true << true << "Partially Returned" << true << false;
    QTest::newRow("reloaded, all of it back") << true << true << "Returned" << true << false;
    // A return was made but its result could not be reloaded. The popup closes, as the invoice it
    // shows is out of date.
    QTest::newRow("no fresh copy") << true << false << QString() << false << false;
}

// Once a return is over, the still-open popup shows the invoice as the server
// now holds it: the return among its returns, the figures after it, the
// actions its status allows; and a further return starts from what is left.
void TestInvoiceDetailPopup::afterAReturnShowsWhatCameBack()
{
    QFETCH(bool, returned);
    QFETCH(bool, fresh);
    QFETCH(QString, status);
    QFETCH(bool, stillOpen);
    QFETCH(bool, offersReturn);
    Gate gate;
    Opener opener;
    opener.returnGate = &gate;
    // A QPointer, because the row without a fresh copy deletes the popup and the check after it
    // must be able to see that.
    QPointer<InvoiceDetailPopup> popup = open(sampleInvoice(), opener);
    button(popup, "ReturnButton")->click();
    QDialog *ask = nullptr;
    QTRY_VERIFY((ask = m_window->findChild<QDialog *>(QStringLiteral("ReturnConfirmation"))));
    button(ask, "ConfirmButton")->click();
    // Once the call is recorded, the callback is already waiting at the gate, so the signal
    // emitted later cannot be missed.
    QTRY_COMPARE(opener.returned.size(), 1);

    // One of the two sugar lines came back.
    QJsonObject reloaded = sampleInvoice();
    QJsonArray items = reloaded.value(QStringLiteral("items")).toArray();
    QJsonObject sugar = items.at(0).toObject();
    // One unit at the rate of 5,000, matching the credit of -5,000 below.
    sugar.insert(QStringLiteral("returned_qty"), 1);
    // QJsonArray and QJsonObject hand out copies, so the changed line has to be written back into
    // the array and the array into the invoice.
    items[0] = sugar;
    reloaded.insert(QStringLiteral("items"), items);
    reloaded.insert(QStringLiteral("status"), status);
    const QJsonObject back{{QStringLiteral("name"), QStringLiteral("ACC-SINV-2026-00042-RET-1")},
                           {QStringLiteral("grand_total"), -5000},
                           {QStringLiteral("posting_date"), QStringLiteral("2026-01-15")},
                           {QStringLiteral("return_against"), QStringLiteral("ACC-SINV-2026-00042")}};
    InvoiceReturnOutcome outcome;
    outcome.returned = returned;
    // Otherwise the outcome carries no invoice, which is how the popup learns that there is no
    // fresh copy.
    if (fresh) {
        outcome.invoice = reloaded;
        outcome.returns = {back};
    }
    Q_EMIT gate.returnOver(outcome);
    settle();

    // The pointer is tested first, so isVisible() is not called on a deleted popup.
    QCOMPARE(bool(popup) && popup->isVisible(), stillOpen);
    if (!stillOpen)
        return;
    // Without a return the popup must keep exactly the record it was opened with.
    QCOMPARE(popup->invoice(), fresh ? reloaded : sampleInvoice());
    QCOMPARE(button(popup, "ReturnButton") != nullptr, offersReturn);
    QVERIFY(button(popup, "CloseButton") && button(popup, "PrintButton"));
    const QStringList texts = labelTexts(popup);
    QCOMPARE(texts.contains(QStringLiteral("ACC-SINV-2026-00042-RET-1")), fresh);
    QCOMPARE(figure(popup, QStringLiteral("Returned")), fresh ? QStringLiteral("-UGX 5,000") : QStringLiteral("<none>"));
    QCOMPARE(info(popup, QStringLiteral("Status")), fresh ? status : QStringLiteral("Partly Paid"));
    // Only the invoice shown now: the parts it replaced are gone.
    QCOMPARE(popup->findChildren<QWidget *>(QStringLiteral("InvoiceFooter")).size(), 1);
    // The popup swaps its contents in place, so leftovers of the previous build would show up as a
    // second table.
    QCOMPARE(popup->findChildren<QTableView *>(QStringLiteral("InvoiceItems")).size(), 1);
    if (!offersReturn)
        return;

    // A second return starts from the invoice shown, with what already came back.
    button(popup, "ReturnButton")->click();
    QTRY_VERIFY((ask = m_window->findChild<QDialog *>(QStringLiteral("ReturnConfirmation"))));
    button(ask, "ConfirmButton")->click();
    QTRY_COMPARE(opener.returned.size(), 2);
    // In the reloaded row this record contains returned_qty 1, so the second return knows what has
    // already come back.
    QCOMPARE(opener.returned.last(), fresh ? reloaded : sampleInvoice());
    // Ends the second return while the gate and the opener, both local to this test, still exist.
    Q_EMIT gate.returnOver(InvoiceReturnOutcome{});
    settle();
}

void TestInvoiceDetailPopup::payNowClosesAndReports_data()
{
    QTest::addColumn<int>("answer"); // 0 none, 1 paid, 2 failed
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("refreshes");
    // When the opener takes the payment over, its result is not the popup's to report: no toast
    // and no refresh.
    QTest::newRow("opener takes over") << 0 << QStringList() << 0;
    QTest::newRow("paid") << 1 << QStringList{QStringLiteral("Payment processed successfully")} << 1;
    // The toast is the failure's own message behind a fixed prefix.
    QTest::newRow("failed") << 2 << QStringList{QStringLiteral("Payment failed: Insufficient funds")} << 0;
}

void TestInvoiceDetailPopup::payNowClosesAndReports()
{
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(int, refreshes);
    Opener opener;
    if (answer == 1)
        opener.payOutcome = InvoiceActionOutcome::success();
    else if (answer == 2)
        opener.payOutcome = InvoiceActionOutcome::failure(QStringLiteral("Insufficient funds"));
    InvoiceDetailPopup *popup = open(sampleInvoice(), opener);
    button(popup, "PayNowButton")->click();
    settle();
    // The popup closes in all three cases, even when the payment fails.
    QVERIFY(m_running->isReady());
    // The record's own outstanding amount, not the figure shown (60,000).
    QCOMPARE(opener.payments.size(), 1);
    QCOMPARE(opener.payments.first().first, QStringLiteral("ACC-SINV-2026-00042"));
    QCOMPARE(opener.payments.first().second, 12345.0);
    QCOMPARE(m_notifier.messages(), messages);
    // A failure must also be styled as an error, not only worded as one.
    if (answer == 2)
        QVERIFY(m_notifier.firstShown().options.isError);
    QCOMPARE(opener.refreshes, refreshes);
}

void TestInvoiceDetailPopup::followsTheOpenersRecords_data()
{
    QTest::addColumn<bool>("voiding");  // a void of it is on its way meanwhile
    QTest::addColumn<QString>("status"); // of the fresh copy; empty: the records no longer list it
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QStringList>("actions");
    const QStringList all{QStringLiteral("VoidButton"), QStringLiteral("ReturnButton"), QStringLiteral("PayNowButton")};
    QTest::newRow("unchanged") << false << QStringLiteral("Partly Paid") << true << all;
    // A void made elsewhere does not close the popup: it stays as a record without actions. Only
    // an invoice that is no longer listed closes it.
    QTest::newRow("voided elsewhere") << false << QStringLiteral("Cancelled") << true << QStringList();
    QTest::newRow("paid elsewhere") << false << QStringLiteral("Paid") << true
                                    << QStringList{QStringLiteral("VoidButton"), QStringLiteral("ReturnButton")};
    QTest::newRow("gone from the records") << false << QString() << false << QStringList();
    QTest::newRow("its void's answer lost") << true << QStringLiteral("Cancelled") << true << QStringList();
}

// After each load of the opener's records the popup shows the invoice as
// they hold it: its status, figures and the actions those allow; and it
// closes when they no longer list it. A void whose answer was lost leaves it
// as the reload found it.
void TestInvoiceDetailPopup::followsTheOpenersRecords()
{
    QFETCH(bool, voiding);
    QFETCH(QString, status);
    QFETCH(bool, stillOpen);
    QFETCH(QStringList, actions);
    Gate gate;
    Opener opener;
    InvoiceDetailCallbacks callbacks = opener.callbacks();
    // Replaces the opener's immediate answer, so a reload can arrive while the void is still
    // unanswered.
    callbacks.onCancel = [&opener, &gate](QString name) {
        opener.cancelled << name;
        return waitAtGate(&gate);
    };
    settle();
    // Started directly rather than through open(), because open() would use the opener's own
    // callbacks without the replaced onCancel. The settle() above does the same duty as the one
    // there.
    m_running.emplace(showInvoiceDetailPopup(m_window.get(), m_ctx, kMe, sampleInvoice(), callbacks, {}));
    QPointer<InvoiceDetailPopup> popup = m_window->findChild<InvoiceDetailPopup *>();
    // The popup must have registered for updates by the time it is shown, or follow would be empty
    // when called below.
    QVERIFY(popup && opener.follow);
    // Serves as a probe for rebuilding: the pointer turns null when the footer is replaced, and
    // survives when the popup finds nothing changed.
    QPointer<QWidget> footer = popup->findChild<QWidget *>(QStringLiteral("InvoiceFooter"));
    if (voiding) {
        button(popup, "VoidButton")->click();
        QDialog *ask = nullptr;
        QTRY_VERIFY((ask = m_window->findChild<QDialog *>(QStringLiteral("VoidConfirmation"))));
        button(ask, "ConfirmButton")->click();
        // The void must be waiting at the gate before it is answered below.
        QTRY_COMPARE(opener.cancelled.size(), 1);
    }

    // Left without an invoice, the copy says that the records no longer list this one.
    InvoiceRecordCopy copy;
    if (!status.isEmpty()) {
        QJsonObject fresh = sampleInvoice();
        fresh.insert(QStringLiteral("status"), status);
        // Moves the amounts along with the status, as a paid record would have them: 100,000 paid
        // and nothing outstanding.
        if (status == QLatin1String("Paid")) {
            fresh.insert(QStringLiteral("paid_amount"), 100000);
            fresh.insert(QStringLiteral("outstanding_amount"), 0);
        }
        copy.invoice = fresh;
    }
    opener.follow(copy);
    // The failed answer arrives after the reload has already shown the invoice as cancelled. It
    // must not bring back the old status or the old actions.
    if (voiding)
        Q_EMIT gate.opened(InvoiceActionOutcome::failure(QStringLiteral("The connection was lost before the server "
                                                                        "answered. The cancellation may have been recorded.")));
    settle();

    QCOMPARE(bool(popup) && popup->isVisible(), stillOpen);
    if (!stillOpen)
        return;
    QCOMPARE(popup->invoice().value(QStringLiteral("status")).toString(), status);
    QCOMPARE(info(popup, QStringLiteral("Status")), status);
    for (const QString &action : {QStringLiteral("VoidButton"), QStringLiteral("ReturnButton"), QStringLiteral("PayNowButton")})
        QVERIFY2(bool(popup->findChild<QPushButton *>(action)) == actions.contains(action), qPrintable(action));
    // Built again only when something changed.
    QCOMPARE(bool(footer), status == QLatin1String("Partly Paid"));
    // Also covers the void with the lost answer: the popup must not stay busy, or it could not be
    // closed by its button.
    QVERIFY(!popup->isProcessing());
    QVERIFY(button(popup, "CloseButton")->isEnabled());
}

void TestInvoiceDetailPopup::tappingAPaymentOpensIt()
{
    Opener opener;
    InvoiceDetailPopup *popup = open(sampleInvoice(), opener);
    const QList<QWidget *> lines = popup->findChildren<QWidget *>(QStringLiteral("PaymentLine"));
    QCOMPARE(lines.size(), 3);
    // The middle line is clicked so that a mix-up with the first or last entry would show in the
    // recorded name, PE-2.
    QTest::mouseClick(lines.at(1), Qt::LeftButton);
    settle();
    // Tapping a payment closes the popup as well as handing the entry to the opener.
    QVERIFY(m_running->isReady());
    QCOMPARE(opener.viewed.size(), 1);
    QCOMPARE(opener.viewed.first().value(QStringLiteral("name")).toString(), QStringLiteral("PE-2"));
}

void TestInvoiceDetailPopup::itemCellsShowWhole_data()
{
    // Supplies the rows with the "display" size that the test fetches.
    addDisplayRows();
}

// Lines sold by the dozen and the carton at large prices: the number, quantity,
// unit, price and total of every line, and every column head, have the room
// they take; only the item's name may wrap.
void TestInvoiceDetailPopup::itemCellsShowWhole()
{
    QFETCH(QSize, display);
    m_window->resize(MainWindow::windowPixelsFor(display));
    // Builds a line whose amount is quantity times rate, in double: 1250 x 3,230,400 =
    // 4,038,000,000 would not fit a signed 32-bit integer.
    const auto line = [](const char *name, int qty, const char *uom, double rate) {
        return QJsonObject{{QStringLiteral("item_name"), QString::fromUtf8(name)}, {QStringLiteral("qty"), qty},
                           {QStringLiteral("uom"), QString::fromUtf8(uom)}, {QStringLiteral("rate"), rate},
                           {QStringLiteral("amount"), qty * rate}};
    };
    QJsonObject invoice = sampleInvoice();
    invoice.insert(QStringLiteral("items"), QJsonArray{line("Geisha Bathing Soap 225g", 12, "Dozen", 426800),
                                                       line("Weetabix Rice 25kg", 1250, "Carton", 3230400),
                                                       line("Sugar 1kg", 3, "Kg", 5000)});
    Opener opener;
    InvoiceDetailPopup *popup = open(invoice, opener);
    QVERIFY(popup);
    auto *table = popup->findChild<QTableView *>(QStringLiteral("InvoiceItems"));
    QVERIFY(table);
    // Column widths mean nothing until the table has been laid out on screen.
    QTRY_VERIFY(table->isVisible() && table->width() > 0);
    const QAbstractItemModel *items = table->model();
    // The widths needed are measured with the table's own font, as another font would give a false
    // pass or failure.
    const QFontMetrics fm(table->font());
    // The default cell keeps a margin each side of its text.
    const int margins = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    QHeaderView *heads = table->horizontalHeader();
    // The columns together must fit the visible width, so that giving each its room does not push
    // the last ones out of sight.
    QVERIFY(heads->length() <= table->viewport()->width());
    for (int c = 0; c < items->columnCount(); ++c) {
        const QString head = items->headerData(c, Qt::Horizontal).toString();
        // Checked for the item column too: its cells may wrap, but its head must still fit.
        QVERIFY2(heads->sectionSize(c) >= heads->sectionSizeHint(c), qPrintable(head));
        if (head == QLatin1String("ITEM"))
            continue;
        for (int r = 0; r < items->rowCount(); ++r) {
            const QString text = items->index(r, c).data().toString();
            // A cell needs the advance of its text plus both margins; less than that and the
            // default cell would cut it short.
            QVERIFY2(heads->sectionSize(c) >= fm.horizontalAdvance(text) + margins,
                     qPrintable(QStringLiteral("%1 in %2: %3 of %4").arg(text, head).arg(heads->sectionSize(c)).arg(fm.horizontalAdvance(text) + margins)));
        }
    }
}

void TestInvoiceDetailPopup::cardFitsTheWindow_data()
{
    // Uses the same display sizes, so both layout tests always cover the same windows.
    itemCellsShowWhole_data();
}

// A fiscal invoice of large amounts: the card stands inside the window, and
// every text on it that is not wrapped has the width it takes, in sight within
// its column.
void TestInvoiceDetailPopup::cardFitsTheWindow()
{
    QFETCH(QSize, display);
    m_window->resize(MainWindow::windowPixelsFor(display));
    QJsonObject invoice = sampleInvoice();
    // The tax figures below agree with this total: 2,643,051 + 475,749 = 3,118,800. Fully paid
    // with long codes, the record fills the figures, the tax part and the QR area together.
    invoice.insert(QStringLiteral("grand_total"), 3118800);
    invoice.insert(QStringLiteral("paid_amount"), 3118800);
    invoice.insert(QStringLiteral("outstanding_amount"), 0);
    invoice.insert(QStringLiteral("status"), QStringLiteral("Paid"));
    invoice.insert(QStringLiteral("fiscal_document_number"), QStringLiteral("325010007919"));
    invoice.insert(QStringLiteral("antifake_code"), QStringLiteral("40001234567"));
    invoice.insert(QStringLiteral("qr_code"), QStringLiteral("https://efris.ura.go.ug/verify?fdn=325010007919"));
    invoice.insert(QStringLiteral("main_content"),
                   QJsonObject{{QStringLiteral("taxDetails"),
                                QJsonArray{QJsonObject{{QStringLiteral("taxCategory"), QStringLiteral("Standard")},
                                                       {QStringLiteral("taxRate"), QStringLiteral("0.18")},
                                                       {QStringLiteral("taxAmount"), 475749},
                                                       {QStringLiteral("grossAmount"), 3118800},
                                                       {QStringLiteral("netAmount"), 2643051}}}}});
    Opener opener;
    InvoiceDetailPopup *popup = open(invoice, opener);
    QVERIFY(popup);
    QWidget *card = popup->card();
    // The card is as wide as its limit or the window less 24 pixels on each side, whichever is
    // smaller. Retrying also waits for the opening to finish, since the positions read below are
    // only valid then.
    QTRY_COMPARE(card->width(), std::min(InvoiceDetailPopup::kCardWidth, m_window->width() - 2 * 24)); // opened
    QCoreApplication::processEvents();
    // Translated into the window's coordinates, as the card's own geometry is relative to its
    // parent.
    const QRect inWindow(card->mapTo(m_window.get(), QPoint(0, 0)), card->size());
    QVERIFY2(m_window->rect().contains(inWindow), qPrintable(QStringLiteral("card at %1,%2 %3x%4")
                                                               .arg(inWindow.x()).arg(inWindow.y()).arg(inWindow.width()).arg(inWindow.height())));
    // Counts the labels really examined, so the loop cannot pass just because it skipped them all.
    int checked = 0;
    for (QLabel *l : card->findChildren<QLabel *>()) {
        // Hidden and empty labels take no room, wrapped ones may be narrower than their hint, and
        // picture labels have no text to cut.
        if (!l->isVisible() || l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull())
            continue;
        QVERIFY2(l->width() >= l->sizeHint().width(),
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(l->text()).arg(l->width()).arg(l->sizeHint().width())));
        // In sight sideways within the card and any column that scrolls it.
        const QRect r(l->mapTo(card, QPoint(0, 0)), l->size());
        // QRect::right() is left + width - 1, so a label ending exactly at the card's edge passes
        // with the strict comparison.
        QVERIFY2(r.left() >= 0 && r.right() < card->width(), qPrintable(l->text()));
        // Climbs from the label to the card, because a label can lie within the card and still be
        // cut off by a scrolling column in between.
        for (QWidget *w = l->parentWidget(); w && w != card; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w)) {
                // Measured against the viewport, the part of the column that can be seen. Only the
                // sides are checked, as a column may scroll up and down.
                const QRect v(l->mapTo(area->viewport(), QPoint(0, 0)), l->size());
                QVERIFY2(v.left() >= 0 && v.right() < area->viewport()->width(), qPrintable(l->text()));
            }
        ++checked;
    }
    // Figures are measured at the pixel size they are shown in, through FigureLabel's own
    // functions, and that width must fit the widget.
    for (FigureLabel *f : card->findChildren<FigureLabel *>())
        if (f->isVisible())
            QVERIFY2(f->widthAt(f->shownPixelSize()) <= f->width(), qPrintable(f->text()));
    // A floor, not an exact count: far fewer labels would mean that the card was not filled or
    // that the search had stopped finding them.
    QVERIFY(checked > 20);
}

// Supplies main() with a QApplication, which the widgets need. The include after it must stay,
// because Gate and the test class declare Q_OBJECT in a .cpp file and their generated code has to
// be compiled here.
QTEST_MAIN(TestInvoiceDetailPopup)
#include "tst_InvoiceDetailPopup.moc"
