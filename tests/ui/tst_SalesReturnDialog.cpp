/*
 * Drives the sales return dialog through real button clicks and checks what it shows, which lines
 * it hands to the return action and how it closes. Each test builds an invoice from JSON, opens
 * the dialog on a fresh host window and gives it callbacks from a recording action. That action
 * waits on a manual clock, so a test can inspect the busy state for as long as it likes and then
 * advance the clock to let the return finish. The clock and the notifier are members shared by the
 * tests, while the window is rebuilt each time.
 */
#include "AppTestEnv.h"
#include "core/AppContext.h"
#include "ManualClock.h"
#include "RecordingNotifier.h"
#include "TestDisplays.h"
#include "WholeNames.h"
#include "ui/app/MainWindow.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Fonts.h"
#include "ui/invoices/SalesReturnDialog.h"
#include "ui/invoices/SalesReturnDialogParts.h"
#include "ui/widgets/BusySpinner.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Text that doesn't parse, or whose root isn't an object, comes back as an empty object without an
// error, so a typo in a test's JSON looks like an invoice without items.
QJsonObject invoice(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// One row per case: SUGAR has 5 - 2 = 3 left to return, RICE has 1 - 1 = 0, and OIL has a
// fractional 2.5, no item_name and an empty batch number.
const char *kInvoice = R"({"name":"ACC-SINV-2026-00042","customer":"Abbey Stores","items":[
    {"item_code":"SUGAR","item_name":"Sugar 1kg","qty":5,"returned_qty":2,"rate":1999.99,"batch_no":"B-7"},
    {"item_code":"RICE","item_name":"Rice","qty":1,"returned_qty":1,"rate":4000},
    {"item_code":"OIL","qty":2.5,"rate":100,"batch_no":""}
]})";

// The opener's return action: records each call and finishes when the clock
// passes one second, with the answer set at that moment.
struct ReturnAction
{
    ManualClock &clock;
    QList<QJsonArray> calls;
    // Read when the delay ends, not when the call starts. Holding no value means success, and a
    // string is the failure text.
    ActionError answer;
    int successes = 0;

    SalesReturnDialog::OnReturn onReturn()
    {
        // The lambdas capture this, so the struct has to outlive the dialog and any call still
        // waiting. The tests declare it before the dialog, which makes it the last of the two to
        // be destroyed. The lines are recorded before the wait, so a test can check them before
        // moving the clock.
        return [this](QJsonArray lines) -> QCoro::Task<ActionError> {
            calls << lines;
            co_await clock.delay(1s);
            ActionError a = answer;
            co_return a;
        };
    }
    SalesReturnDialog::OnSuccess onSuccess()
    {
        return [this] { ++successes; };
    }
};

void click(QPushButton *button, int times = 1)
{
    // Clicks on a disabled button do nothing, which lets tests click past a limit and check that
    // the quantity stops there.
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestSalesReturnDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() before and cleanup() after each test function, and once per data row for
    // the data-driven ones.
    void init();
    void cleanup();

    void emptyView_data();
    void emptyView();
    void choosingQuantities();
    void invoiceNumberReadsWhole_data();
    void invoiceNumberReadsWhole();
    void failureKeepsChoicesThenSuccessCloses();
    void closedWhileProcessingReportsNothing();

private:
    QWidget *m_window = nullptr;
    RecordingNotifier m_notifier;
    // Not reset between tests, so they may rely only on the time they advance themselves, not on
    // an absolute reading.
    ManualClock m_clock;
};

void TestSalesReturnDialog::init()
{
    m_window = new QWidget;
    m_window->resize(1000, 800);
    m_window->show();
    m_notifier.clear();
}

void TestSalesReturnDialog::cleanup()
{
    // Dialogs built on the stack of a test are already gone by now and have left the window's
    // child list, so the window doesn't delete them a second time.
    delete m_window;
}

void TestSalesReturnDialog::emptyView_data()
{
    QTest::addColumn<QJsonObject>("invoice");
    QTest::newRow("no items") << invoice(R"({"name":"X"})");
    // B has more returned than sold, 1 - 4 = -3, and must count as nothing left.
    QTest::newRow("all returned") << invoice(R"({"name":"X","items":[{"item_code":"A","qty":2,"returned_qty":2},{"item_code":"B","qty":1,"returned_qty":4}]})");
    // Only whole units can be returned: A has 0.5 left and B has 3 - 2.5 = 0.5, so both round down
    // to 0.
    QTest::newRow("less than a whole unit left")
        << invoice(R"({"name":"X","items":[{"item_code":"A","qty":0.5},{"item_code":"B","qty":3,"returned_qty":2.5}]})");
}

void TestSalesReturnDialog::emptyView()
{
    // The fetched variable hides the invoice() helper for the rest of this function.
    QFETCH(QJsonObject, invoice);
    ReturnAction action{m_clock};
    SalesReturnDialog dialog(m_window, m_notifier, invoice, action.onReturn(), action.onSuccess());
    dialog.open();
    QStringList texts;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("No Items to Return")));
    QVERIFY(texts.contains(QStringLiteral("All items from this invoice have already been returned.")));
    // With nothing to return the process button isn't created at all, so the accessor gives null.
    QVERIFY(!dialog.processButton());
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Close"));
    click(dialog.cancelButton());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(action.calls.isEmpty());
}

void TestSalesReturnDialog::choosingQuantities()
{
    ReturnAction action{m_clock};
    QJsonObject inv = invoice(kInvoice);
    // Without a customer the subtitle falls back to "Unknown".
    inv.remove(QStringLiteral("customer"));
    SalesReturnDialog dialog(m_window, m_notifier, inv, action.onReturn(), action.onSuccess());
    dialog.open();

    QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("SalesReturnSubtitle"))->toolTip(),
             QStringLiteral("#ACC-SINV-2026-00042 - Unknown"));
    // Cards are looked up by the row's place in the invoice, so RICE leaves a gap at 1 and OIL
    // stays at 2.
    QVERIFY(!dialog.itemCard(1)); // nothing left to return
    QCOMPARE(dialog.findChildren<ReturnItemCard *>().size(), 2);

    ReturnItemCard *sugar = dialog.itemCard(0);
    QCOMPARE(sugar->nameLabel()->text(), QStringLiteral("Sugar 1kg"));
    // The rate the return is made at, to the cent.
    QCOMPARE(sugar->rateChip()->text(), QStringLiteral("UGX 1,999.99"));
    QCOMPARE(sugar->batchChip()->text(), QStringLiteral("Batch: B-7"));
    QCOMPARE(sugar->maxChip()->text(), QStringLiteral("Max: 3"));
    QVERIFY(!sugar->minusButton()->isEnabled());
    QVERIFY(!dialog.processButton()->isEnabled());

    // One click more than the 3 units left; the fourth must not raise the quantity.
    click(sugar->plusButton(), 4);
    QCOMPARE(sugar->qtyLabel()->text(), QStringLiteral("3"));
    QVERIFY(!sugar->plusButton()->isEnabled());
    QVERIFY(sugar->minusButton()->isEnabled());

    ReturnItemCard *oil = dialog.itemCard(2);
    QCOMPARE(oil->nameLabel()->text(), QStringLiteral("Unknown Item"));
    QVERIFY(!oil->batchChip()); // an empty batch number shows no chip
    QCOMPARE(oil->maxChip()->text(), QStringLiteral("Max: 2"));
    click(oil->plusButton(), 3); // whole units: stops at 2
    QCOMPARE(dialog.selection().rows().at(2).qty, 2.0);
    QCOMPARE(oil->qtyLabel()->text(), QStringLiteral("2"));
    QVERIFY(!oil->plusButton()->isEnabled());
    QCOMPARE(oil->subtotalLabel()->text(), QStringLiteral("UGX 200"));

    // Counts the items chosen, not the units: 3 of SUGAR and 2 of OIL make 2.
    QCOMPARE(dialog.selectedCountLabel()->text(), QStringLiteral("2"));
    QCOMPARE(dialog.totalLabel()->text(), QStringLiteral("UGX 6,197")); // 3 x 1999 + 2 x 100, as posted
    QVERIFY(dialog.processButton()->isEnabled());

    click(dialog.clearAllButton());
    QCOMPARE(dialog.selectedCountLabel()->text(), QStringLiteral("0"));
    QCOMPARE(dialog.totalLabel()->text(), QStringLiteral("UGX 0"));
    QVERIFY(!dialog.processButton()->isEnabled());
    click(dialog.returnAllButton());
    QCOMPARE(sugar->qtyLabel()->text(), QStringLiteral("3"));
    // The selection keeps a row for RICE though it has no card, and returning everything leaves it
    // at 0.
    QCOMPARE(dialog.selection().rows().at(1).qty, 0.0);
    QCOMPARE(dialog.selectedCountLabel()->text(), QStringLiteral("2"));

    // Cancel closes without calling anything.
    click(dialog.cancelButton());
    QVERIFY(!dialog.isVisible());
    QVERIFY(action.calls.isEmpty());
    QCOMPARE(action.successes, 0);
}

void TestSalesReturnDialog::invoiceNumberReadsWhole_data()
{
    addDisplayRows();
}

// The invoice a return is made against is named whole under the title, in
// the program's look, with a number one digit further in its series: a long
// customer's name gives way first, cut with an ellipsis.
void TestSalesReturnDialog::invoiceNumberReadsWhole()
{
    QFETCH(QSize, display);
    QVERIFY(Fonts::registerFonts());
    AppStyle::install(*qApp);
    // The style sheet belongs to the application that the tests share, so it is taken off again
    // even when a check returns early.
    const auto plainLook = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    m_window->resize(MainWindow::windowPixelsFor(display));
    ReturnAction action{m_clock};
    QJsonObject inv = invoice(kInvoice);
    const QString name = QStringLiteral("ACC-SINV-2026-010042");
    inv.insert(QStringLiteral("name"), name);
    inv.insert(QStringLiteral("customer"),
               QStringLiteral("Kampala Capital City Authority Staff Savings and Credit Cooperative Society Limited"));
    SalesReturnDialog dialog(m_window, m_notifier, inv, action.onReturn(), action.onSuccess());
    dialog.open();
    QWidget *subtitle = dialog.findChild<QWidget *>(QStringLiteral("SalesReturnSubtitle"));
    QVERIFY(subtitle);
    // Wait for the layout to settle, since the painted text depends on the final width.
    QTRY_VERIFY(subtitle->isVisible() && dialog.card()->width() >= 500);
    const QList<PaintedItem> painted = paintedWidget(subtitle);
    const QString problem = wholeNameProblem(painted, shownPart(subtitle), QStringLiteral("#") + name + QStringLiteral(" - Kampala"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The customer's name, too long for the line, says it is cut.
    QVERIFY2(painted.first().text.endsWith(QChar(0x2026)), qPrintable(painted.first().text));
}

void TestSalesReturnDialog::failureKeepsChoicesThenSuccessCloses()
{
    ReturnAction action{m_clock};
    action.answer = QStringLiteral("Failed to create sales return");
    SalesReturnDialog dialog(m_window, m_notifier, invoice(kInvoice), action.onReturn(), action.onSuccess());
    dialog.open();
    click(dialog.itemCard(0)->plusButton(), 2);
    click(dialog.itemCard(2)->plusButton(), 3);

    click(dialog.processButton());
    QVERIFY(dialog.isProcessing());
    QVERIFY(!dialog.processButton()->isEnabled());
    QCOMPARE(dialog.processButton()->text(), QStringLiteral("Processing..."));
    QVERIFY(dialog.processSpinner()->isVisible());
    click(dialog.processButton()); // ignored while busy
    QCOMPARE(action.calls.size(), 1);
    // RICE is left out because none of it is chosen, while OIL keeps its empty batch_no. OIL was
    // clicked three times but stops at 2.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        {"item_code":"SUGAR","qty":2,"rate":1999,"batch_no":"B-7"},
        {"item_code":"OIL","qty":2,"rate":100,"batch_no":""}])").array();
    QCOMPARE(action.calls.first(), expected);

    // Resumes the waiting action, and the checks below expect the dialog to have handled the
    // answer by the time this returns.
    m_clock.advance(1s);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.isProcessing());
    QVERIFY(dialog.processButton()->isEnabled());
    QCOMPARE(dialog.processButton()->text(), QStringLiteral("Process Return"));
    QVERIFY(dialog.processSpinner()->isHidden());
    QVERIFY(m_notifier.messages().isEmpty()); // the opener's return announces its failure
    QCOMPARE(action.successes, 0);

    // The retry sends the same lines and closes on success.
    m_notifier.clear();
    // No error any more, so the next call succeeds.
    action.answer.reset();
    click(dialog.processButton());
    QCOMPARE(action.calls.size(), 2);
    QCOMPARE(action.calls.last(), expected);
    m_clock.advance(1s);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(action.successes, 1);
    QVERIFY(m_notifier.messages().isEmpty()); // the opener announces the return
    QVERIFY(m_window->isVisible());
}

void TestSalesReturnDialog::closedWhileProcessingReportsNothing()
{
    ReturnAction action{m_clock};
    AppTestEnv env;
    AppContext app = env.contextWith({.clock = &m_clock, .notifier = &m_notifier});
    QCoro::Task<> opened = showSalesReturnDialog(m_window, app, invoice(kInvoice), action.onReturn(), action.onSuccess());
    // The test doesn't own this dialog; the guarded pointer turns null when it is deleted.
    QPointer<SalesReturnDialog> dialog = m_window->findChild<SalesReturnDialog *>();
    QVERIFY(dialog);
    click(dialog->returnAllButton());
    click(dialog->processButton());
    QCOMPARE(action.calls.size(), 1);

    click(dialog->findChild<QPushButton *>(QStringLiteral("SalesReturnCloseButton")));
    // Closing comes first, because the task ends only once the dialog is finished and this call
    // blocks until then.
    QCoro::waitFor(std::move(opened));
    // Retries while events run, as the deletion may come after the task has ended.
    QTRY_VERIFY(!dialog);

    m_clock.advance(1s); // the return completes after the dialog is gone
    // The action's answer was a success, yet the success callback must stay silent once the dialog
    // has been closed.
    QCOMPARE(action.successes, 0);
    QVERIFY(m_notifier.shown().isEmpty());
}

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestSalesReturnDialog)
#include "tst_SalesReturnDialog.moc"
