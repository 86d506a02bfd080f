/*
 * Drives the expense sheet through real widgets and mouse clicks against a fake server, and checks
 * the result at both ends: what the sheet shows, tells and prints, and what the server received.
 * Each test gets a fresh environment, signed in and seeded with sample claims, in which it opens a
 * sheet, adds lines on the first tab or lists posted claims on the second, and waits on the
 * loading flags. Tests that need a misbehaving server replace its handler before the request in
 * question goes out. The clock belongs to the environment and stands on 2026-01-15, on which the
 * expected dates and references rest. Printing goes to a PDF whose text is read back when the PDF
 * tools are available.
 */
#include "PaintedText.h"
#include "PdfTools.h"
#include "TestDisplays.h"
#include "WholeNames.h"
#include "ui/app/MainWindow.h"
#include "SampleExpenses.h"
#include "ShellTestEnv.h"
#include "ui/expenses/ExpenseAddTab.h"
#include "ui/expenses/ExpenseBottomSheet.h"
#include "ui/expenses/ExpenseDetails.h"
#include "core/expenses/ExpenseService.h"
#include "core/expenses/PostedExpenseListModel.h"
#include "ui/expenses/ExpenseViewTab.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Fonts.h"
#include "ui/widgets/DateRangePicker.h"
#include "ui/widgets/PostingDatePicker.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// The print dialog as a test answers it: accepted, printing to a PDF file.
class PdfPrintDialog final : public PrintDialogSeam
{
public:
    // Taken over at the moment a printer is chosen, so it has to be set before the print is
    // triggered; init() does so for every test.
    QString outputFile;
    // Counts the calls to choosePrinter(), so a test can tell one print from two even when both
    // write the same file.
    int asked = 0;

    // Configures the caller's own printer in place and finishes without suspending, so no dialog
    // opens and the receipt goes to outputFile. Printing again in the same test reuses that path.
    QCoro::Task<bool> choosePrinter(QPrinter &printer, QPointer<QWidget>) override
    {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFile);
        co_return true;
    }
};

// The shown child of that name (replaced rows linger, hidden, until deleted).
template <typename T>
T *child(QWidget *parent, const QString &name)
{
    // Visibility is judged relative to the parent, so a child counts even while the parent itself
    // is not on screen. The first match in findChildren() order wins.
    for (T *w : parent->findChildren<T *>(name))
        if (w->isVisibleTo(parent))
            return w;
    // Null is an expected answer: callers poll with QTRY_VERIFY(child<...>(...)) until a rebuilt
    // row or prompt appears, and only then use the pointer.
    return nullptr;
}

// Long values may wrap on the narrow roll: compare without blanks.
bool hasText(const QString &pdf, const QString &expected)
{
    // Only the plain space is removed, from both sides, so line breaks in the extracted text must
    // already have been turned into spaces; callers pass it through simplified() first. "UGX
    // 1,500.75" then matches even when the roll breaks it after "UGX".
    return QString(pdf).remove(u' ').contains(QString(expected).remove(u' '));
}

// Item views take their mouse events on the viewport, and visualRect() is in viewport coordinates.
// The row has to be scrolled into view beforehand, or the click falls outside the viewport.
void clickRow(QListView *list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
}

} // namespace

// QtTest runs init() and cleanup() around every test function and once more for each data row, so
// no row sees the lines, notices or handlers of another. Only the temporary directory and the
// print dialog object live for the whole run.
class TestExpenseBottomSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void opensWithClaimTypesAndPostedClaims();
    // QtTest pairs a "_data" slot with the test by name; renaming one without the other leaves the
    // test without its rows, and QFETCH then fails.
    void claimTypeListOpensAtItsStart_data();
    void claimTypeListOpensAtItsStart();
    void showFunctionCompletesWhenClosed();
    void sheetWidthAndLayout_data();
    void sheetWidthAndLayout();
    void builtInClaimTypesWithoutServer();
    void addEditDeletePostAndPrint();
    void centsReadTheSameOnSheetReceiptAndViewTab();
    void refusedPostKeepsTheLines_data();
    void refusedPostKeepsTheLines();
    void replyAfterCloseIsStillTold_data();
    void replyAfterCloseIsStillTold();
    void newLineAmountSaysWhy_data();
    void newLineAmountSaysWhy();
    void editedLineAmount_data();
    void editedLineAmount();
    void okWithAPageIsNotPosted();
    void latestRangeStands();
    void silentServerEndsEverySpinner();
    void viewTabNarrowCardsPanelAndPrint();
    void claimNumbersReadWhole_data();
    void claimNumbersReadWhole();
    void viewTabFetchFailure();
    void datePickersAndWideSelection();

private:
    // Opens a sheet in a new window and returns it after both initial loads have ended. Tests that
    // must look at the sheet while a load is still running build it themselves instead.
    ExpenseBottomSheet *openSheet(int windowWidth = 1500, CallTimeouts::Limits timeouts = {});
    void addOneLine(ExpenseAddTab *add, const QString &amount = QStringLiteral("100"));
    QStringList messages() const { return m_env->notifier.messages(); }
    QString lastMessage() const { return m_env->notifier.lastMessage(); }

    // Holds the printed PDFs and is removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // Owns the server, clock, notifier and context that the sheet works with, so it has to outlive
    // the sheet.
    std::unique_ptr<ShellTestEnv> m_env;
    std::unique_ptr<QWidget> m_window;
    PdfPrintDialog m_print;
    // A guarded pointer, because the sheet can go before cleanup() runs: a test may delete it, or
    // it may go with its parent window. It then reads null instead of dangling.
    QPointer<ExpenseBottomSheet> m_sheet;
};

void TestExpenseBottomSheet::initTestCase()
{
    // Without the directory no receipt could be written, so the run ends here rather than in a
    // later print test.
    QVERIFY(m_dir.isValid());
    // The program's own sheet, which draws the scroll bars.
    AppStyle::install(*qApp);
}

// The order counts: the environment must exist before signing in, the claims are seeded for the
// clock's current day, and the notifier is cleared last so that tests count only the notices they
// cause themselves.
void TestExpenseBottomSheet::init()
{
    m_env = std::make_unique<ShellTestEnv>();
    m_env->signIn(QStringLiteral("User"), QString::fromLatin1(SampleBackend::kDemoFullName));
    // Seeding with the fake clock's day, not the machine's, is what makes claims turn up in the
    // sheet's default range of today.
    SampleExpenses::of(*m_env->backend).seed(m_env->clock.today());
    m_env->notifier.clear();
    m_print.asked = 0;
    // The name comes from the test function alone, so data rows of one function would share a
    // file. The functions that print here have no rows.
    m_print.outputFile = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentTestFunction()));
}

// Runs after failed tests too. The sheet goes first, then the window that is its parent, then the
// environment whose context it was given. If a test already deleted the sheet, the pointer is null
// and the delete does nothing.
void TestExpenseBottomSheet::cleanup()
{
    delete m_sheet;
    m_window.reset();
    m_env.reset();
}

// Fills and submits the form for one Lunch line with the description "x". It does not check that
// the line was accepted, so a caller passing a refused amount would simply have no new line.
void TestExpenseBottomSheet::addOneLine(ExpenseAddTab *add, const QString &amount)
{
    add->pickClaimType(QStringLiteral("Lunch"));
    add->amountField()->setText(amount);
    add->descriptionField()->setPlainText(QStringLiteral("x"));
    QTest::mouseClick(add->addButton(), Qt::LeftButton);
}

ExpenseBottomSheet *TestExpenseBottomSheet::openSheet(int windowWidth, CallTimeouts::Limits timeouts)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(windowWidth, 900);
    m_window->show();
    // The sheet is a child of the window, which deletes it if the test has not done so by then.
    m_sheet = new ExpenseBottomSheet(m_env->ctx, m_window.get(), timeouts);
    // Put in place before open(), so that no path through the sheet can reach a real print dialog
    // and block the test.
    m_sheet->setPrintDialog(&m_print);
    m_sheet->open();
    // A time-out only warns: QVERIFY expands to a bare return, which does not compile in a
    // function that returns a value. The caller's own checks then fail with the warning printed
    // above them.
    if (!QTest::qWaitFor([this] { return !m_sheet->isLoadingClaimTypes() && !m_sheet->isLoadingPosted(); }, 5000))
        qWarning("the sheet did not finish loading");
    return m_sheet;
}

void TestExpenseBottomSheet::claimTypeListOpensAtItsStart_data()
{
    // Two window widths, since the panel's width, and with it the room for the list, follows from
    // the window's.
    QTest::addColumn<int>("width");
    QTest::newRow("1024") << 1024;
    QTest::newRow("1600") << 1600;
}

// The list opens at its start, and its scroll bar says so: the handle, at the
// top, is darker than the groove below it.
void TestExpenseBottomSheet::claimTypeListOpensAtItsStart()
{
    QFETCH(int, width);
    ExpenseBottomSheet *sheet = openSheet(width);
    QListView *list = sheet->addTab()->claimTypeList();
    QScrollBar *bar = list->verticalScrollBar();
    // The range of a scroll bar is known only once the list is laid out, hence the polling. A
    // maximum above 0 also proves that there are more claim types than fit, without which the
    // colour comparison would have no handle to look at.
    QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    // The bar's value alone could be 0 while the view shows something else, so the row actually
    // lying under a point near the top left corner is checked as well.
    QCOMPARE(list->indexAt(QPoint(10, 10)).row(), 0);
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    const QImage img = bar->grab().toImage();
    // Both samples are taken in the middle of the bar, 12 pixels from its ends: the upper one
    // falls on the handle at value 0, the lower one on the groove. Changing the bar's end margins
    // in the style may move these points off their targets.
    const int x = img.width() / 2;
    const QColor handle = img.pixelColor(x, 12);
    const QColor groove = img.pixelColor(x, img.height() - 12);
    // Lightness runs from 0 to 255; the margin of 20 asks for a difference that can be seen, not
    // just one that can be measured.
    QVERIFY2(handle.lightness() < groove.lightness() - 20,
             qPrintable(QStringLiteral("handle %1, groove %2").arg(handle.name(), groove.name())));
}

void TestExpenseBottomSheet::opensWithClaimTypesAndPostedClaims()
{
    ExpenseBottomSheet *sheet = openSheet();
    ExpenseAddTab *add = sheet->addTab();
    // Compared with the backend's own list, so order and completeness count as well as the names.
    QCOMPARE(add->claimTypes(), SampleExpenses::of(*m_env->backend).claimTypes);
    QCOMPARE(add->postingDate(), QStringLiteral("2026-01-15"));
    QCOMPARE(sheet->subtitle(), QStringLiteral("0 items added"));
    QVERIFY(child<QWidget>(add, QStringLiteral("NoExpensesCard")));
    // The claims of today that belong to the user, the first one selected.
    QCOMPARE(sheet->postedExpenses().size(), 2);
    QVERIFY(sheet->selectedExpense());
    QCOMPARE(sheet->selectedExpense()->name, sheet->postedExpenses().first().name);
    // value(0) yields a default-constructed request when none was sent, so a fetch that never
    // happened fails the next comparison instead of reading past the end of the list.
    const FakeRequest req = m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kBranchExpensesFunction)).value(0);
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-15"));
    QVERIFY(messages().isEmpty());
}

// Covers the awaitable entry point, which makes its own sheet, so openSheet() cannot be used. The
// coroutine must stay suspended while the sheet is up and resume once it closes.
void TestExpenseBottomSheet::showFunctionCompletesWhenClosed()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1300, 800);
    m_window->show();
    bool done = false;
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda needs
    // a name that stays alive until the coroutine ends. Calling it as a temporary would leave the
    // references dangling after the first suspension.
    const auto run = [&]() -> QCoro::Task<> {
        co_await showExpenseBottomSheet(m_window.get(), m_env->ctx);
        done = true;
    };
    // The task is kept in a variable for as long as the coroutine runs, and done is looked at
    // instead of blocking on the task, since the test itself has to click the close button.
    auto task = run();
    QTRY_VERIFY(m_window->findChild<ExpenseBottomSheet *>());
    auto *sheet = m_window->findChild<ExpenseBottomSheet *>();
    QCOMPARE(sheet->sheetWidth(), 975);
    QTRY_VERIFY(!sheet->isLoadingClaimTypes());
    // Loading has finished but nothing was closed, so a function that returned as soon as the
    // sheet was ready would be caught here.
    QVERIFY(!done);
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("CloseExpenseSheet")), Qt::LeftButton);
    QTRY_VERIFY(done);
    // Closing also has to remove the sheet from the window; polling gives a deferred deletion time
    // to happen.
    QTRY_VERIFY(!m_window->findChild<ExpenseBottomSheet *>());
}

void TestExpenseBottomSheet::sheetWidthAndLayout_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<bool>("wide");
    // The sheet takes a larger share as the window narrows: 1050 of 1500 is 70%, 975 of 1300 is
    // 75%, 800 of 1000 is 80% and 680 of 800 is 85%. At 1001, 80% is 800.8, cut to 800.
    QTest::newRow("1500") << 1500 << 1050 << true;
    QTest::newRow("1300") << 1300 << 975 << true;
    // 1001 and 1000 sit on either side of the layout's limit: both give a sheet of 800, yet only
    // the first is wide. The layout therefore follows the window's width and not the sheet's.
    QTest::newRow("1001") << 1001 << 800 << true;
    QTest::newRow("1000") << 1000 << 800 << false;
    QTest::newRow("800") << 800 << 680 << false;
}

void TestExpenseBottomSheet::sheetWidthAndLayout()
{
    QFETCH(int, window);
    QFETCH(int, sheet);
    QFETCH(bool, wide);
    ExpenseBottomSheet *s = openSheet(window);
    QCOMPARE(s->sheetWidth(), sheet);
    // The panel stands against the right edge over the full height of 900: for a window of 1500
    // its left edge is at 1500 - 1050 = 450. The comparison is polled because the panel need not
    // be in place the moment loading ends.
    QTRY_COMPARE(s->panel()->geometry(), QRect(window - sheet, 0, sheet, 900));
    QCOMPARE(s->viewTab()->isWide(), wide);
    // The details panel: 600 wide from a 1200 window, else 450.
    QCOMPARE(s->detailOverlay()->panelWidth(), window >= 1200 ? 600 : 450);
}

void TestExpenseBottomSheet::builtInClaimTypesWithoutServer()
{
    // Replaced before the sheet opens, because the claim types are requested on opening.
    m_env->server.onMethod("GET", QString::fromLatin1(ExpenseService::kClaimTypesFunction),
                           [](const FakeRequest &) { return FakeResponse::drop(); });
    ExpenseBottomSheet *sheet = openSheet();
    QCOMPARE(sheet->addTab()->claimTypes(), ExpenseClaims::defaultClaimTypeNames());
    sheet->addTab()->searchField()->setText(QStringLiteral("BILL"));
    // The search ignores case and matches inside the name: "BILL" finds both entries ending in
    // "Bills", kept in list order.
    QCOMPARE(sheet->addTab()->matchingClaimTypes(), (QStringList{"Water Bills", "Internet Bills"}));
    QCOMPARE(child<QLabel>(sheet, QStringLiteral("ClaimTypeCount"))->text(), QStringLiteral("2"));
    sheet->addTab()->searchField()->setText(QStringLiteral("nothing like this"));
    // With no match the list itself is hidden, rather than shown empty.
    QVERIFY(!sheet->addTab()->claimTypeList()->isVisibleTo(sheet->addTab()));
    QVERIFY(messages().isEmpty()); // never reported
}

// Follows one claim from an empty form to the printed receipt. The steps build on each other: the
// amounts entered first decide the totals checked after the deletion, in the posted data and in
// the PDF.
void TestExpenseBottomSheet::addEditDeletePostAndPrint()
{
    ExpenseBottomSheet *sheet = openSheet();
    ExpenseAddTab *add = sheet->addTab();
    QTest::mouseClick(add->addButton(), Qt::LeftButton);
    QCOMPARE(lastMessage(), QStringLiteral("Please select a claim type"));

    // The search has to come before the click, because row 0 is the first match of the filtered
    // list, not of the whole one. Nothing is asserted here, so the helper serves for refused input
    // too.
    const auto addLine = [&](const QString &search, const QString &amount, const QString &description) {
        add->searchField()->setText(search);
        clickRow(add->claimTypeList(), 0);
        add->amountField()->setText(amount);
        add->descriptionField()->setPlainText(description);
        QTest::mouseClick(add->addButton(), Qt::LeftButton);
    };
    addLine(QStringLiteral("water"), QStringLiteral("1500.75"), QStringLiteral("Tank refill"));
    QCOMPARE(lastMessage(), QStringLiteral("Expense item added successfully"));
    // An accepted line empties the form, including the search, so the next line starts from the
    // full list.
    QVERIFY(add->pickedClaimType().isEmpty());
    QVERIFY(add->searchField()->text().isEmpty());
    addLine(QStringLiteral("lunch"), QStringLiteral("2250.5"), QStringLiteral("Team"));
    addLine(QStringLiteral("airtime"), QStringLiteral("abc"), QStringLiteral("Calls"));
    QCOMPARE(lastMessage(), QStringLiteral("Please enter a valid amount"));
    // The refused "abc" left the claim type and description in the form, so correcting the amount
    // alone is enough to add the third line.
    add->amountField()->setText(QStringLiteral("700"));
    QTest::mouseClick(add->addButton(), Qt::LeftButton);
    QCOMPARE(add->expenseItems().size(), 3);
    QCOMPARE(sheet->subtitle(), QStringLiteral("3 items added"));
    QTRY_VERIFY(child<QLabel>(add, QStringLiteral("ExpenseTotal")));
    // 1500.75 + 2250.5 + 700 = 4451.25; the refused attempt contributed nothing.
    QCOMPARE(child<QLabel>(add, QStringLiteral("ExpenseTotal"))->text(), QStringLiteral("UGX 4,451.25"));

    // Opening the first line shows its amount as typed; "Save" keeps it so.
    QTRY_VERIFY(child<QWidget>(add, QStringLiteral("ExpenseLine0")));
    QTest::mouseClick(child<QWidget>(add, QStringLiteral("ExpenseLine0")), Qt::LeftButton);
    // The editor is built in response to the click, so the field is polled for before it is read.
    QTRY_VERIFY(child<QLineEdit>(add, QStringLiteral("EditAmount")));
    QCOMPARE(child<QLineEdit>(add, QStringLiteral("EditAmount"))->text(), QStringLiteral("1500.75"));
    QTest::mouseClick(child<QPushButton>(add, QStringLiteral("SaveLine")), Qt::LeftButton);
    QCOMPARE(add->expenseItems().at(0).amount, 1500.75);
    QVERIFY(!add->editingIndex());

    // Deleting the second of three renumbers the third as #2.
    QTRY_VERIFY(child<QWidget>(add, QStringLiteral("ExpenseLine1")));
    QTest::mouseClick(child<QWidget>(add, QStringLiteral("ExpenseLine1")), Qt::LeftButton);
    QTRY_VERIFY(child<QPushButton>(add, QStringLiteral("DeleteLine")));
    QTest::mouseClick(child<QPushButton>(add, QStringLiteral("DeleteLine")), Qt::LeftButton);
    QCOMPARE(add->expenseItems().size(), 2);
    // Airtime was the third line and has moved to index 1, which shows that the middle line went
    // and not the last one.
    QCOMPARE(add->expenseItems().at(1).claimType, QStringLiteral("Airtime"));
    QTRY_VERIFY(child<QWidget>(add, QStringLiteral("ExpenseLine1")));
    // The number is looked up within the row just found, as every row has a label of that name.
    QCOMPARE(child<QWidget>(add, QStringLiteral("ExpenseLine1"))->findChild<QLabel *>(QStringLiteral("ExpenseLineNumber"))->text(),
             QStringLiteral("#2"));

    // A posting date in the past, then the post.
    add->setPostingDate(QStringLiteral("2026-01-05"));
    // The reference number is made from the clock's time, so the clock is set to the second before
    // the click: 2026-01-15 14:30:05 gives EXP-20260115143005. The day stays the 15th while the
    // posting date is the 5th, so the two cannot be confused.
    m_env->clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(14, 30, 5)));
    QTest::mouseClick(add->submitButton(), Qt::LeftButton);
    // Checked right after the click, without polling: the sheet must be marked as submitting
    // before control returns to the event loop, or a second click could send the claim again.
    QVERIFY(sheet->isSubmitting());
    QTRY_VERIFY(!sheet->isSubmitting());
    // 29 is the length of the expected text; whatever follows it in the notice is left out of the
    // comparison.
    QCOMPARE(lastMessage().left(29), QStringLiteral("Expenses posted successfully!"));
    const QJsonObject sent = SampleExpenses::of(*m_env->backend).posted.last().toObject();
    QCOMPARE(sent.value(QStringLiteral("posting_date")).toString(), QStringLiteral("2026-01-05"));
    QCOMPARE(sent.value(QStringLiteral("reference_no")).toString(), QStringLiteral("EXP-20260115143005"));
    // 4451.25 less the deleted 2250.5 leaves 2200.75, so the total was worked out again after the
    // deletion.
    QCOMPARE(sent.value(QStringLiteral("grand_total")).toDouble(), 2200.75);
    QCOMPARE(sent.value(QStringLiteral("items")).toArray().size(), 2);
    QVERIFY(add->expenseItems().isEmpty());
    // A successful post puts the posting date back to today, so a date in the past does not carry
    // over to the next claim.
    QCOMPARE(add->postingDate(), QStringLiteral("2026-01-15"));

    // The prompt; "Print" prints the receipt of what was just posted.
    QTRY_VERIFY(child<QDialog>(m_window.get(), QStringLiteral("ExpensePrintPrompt")));
    QDialog *prompt = child<QDialog>(m_window.get(), QStringLiteral("ExpensePrintPrompt"));
    // The spy has to exist before the click, since it records only what is emitted after its
    // construction.
    QSignalSpy printed(sheet, &ExpenseBottomSheet::printFinished);
    QTest::mouseClick(child<QPushButton>(prompt, QStringLiteral("PrintPromptPrint")), Qt::LeftButton);
    QTRY_COMPARE(printed.size(), 1);
    QCOMPARE(m_print.asked, 1);
    // Placed after the checks that need no PDF tools, so those still run and can fail on a machine
    // without them; only the reading of the text is skipped.
    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed");
    const QString text = PdfTools::text(m_print.outputFile).simplified();
    // The receipt's date is the moment of posting, 14:30 on the 15th, and not the chosen posting
    // date of the 5th.
    for (const QString &expected :
         {QStringLiteral("EXPENSE RECEIPT"), QStringLiteral("Ref: HR-EXP-2026-00004"), QStringLiteral("Date: 2026-01-15 14:30"),
          QStringLiteral("Employee: Demo Cashier"), QStringLiteral("UGX 1,500.75"), QStringLiteral("Total Amount: UGX 2,200.75"),
          QStringLiteral("Reference: EXP-20260115143005"), QStringLiteral("Thank you for your submission!")})
        QVERIFY2(hasText(text, expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
    // A receipt printed straight after posting has no company or payment mode lines; one printed
    // from the list of posted claims has both.
    QVERIFY(!text.contains(QStringLiteral("Company:")));
    QVERIFY(!text.contains(QStringLiteral("Payment Mode:")));
}

// Lines of 1,500.50 and 250.75 are posted and printed with their cents: the
// sheet's rows and total, the receipt of the post, the View tab's claim and
// its own receipt read the same figures, whose total is their sum.
void TestExpenseBottomSheet::centsReadTheSameOnSheetReceiptAndViewTab()
{
    ExpenseBottomSheet *sheet = openSheet();
    ExpenseAddTab *add = sheet->addTab();
    const auto addLine = [&](const QString &search, const QString &amount, const QString &description) {
        add->searchField()->setText(search);
        clickRow(add->claimTypeList(), 0);
        add->amountField()->setText(amount);
        add->descriptionField()->setPlainText(description);
        QTest::mouseClick(add->addButton(), Qt::LeftButton);
    };
    addLine(QStringLiteral("water"), QStringLiteral("1500.50"), QStringLiteral("Tank refill"));
    addLine(QStringLiteral("lunch"), QStringLiteral("250.75"), QStringLiteral("Team"));
    QCOMPARE(add->expenseItems().size(), 2);
    // Gives an empty string while the row is not there yet, so that QTRY_COMPARE can keep polling
    // through the rebuilding of the rows instead of following a null pointer.
    const auto lineAmount = [&](int index) {
        QWidget *row = child<QWidget>(add, QStringLiteral("ExpenseLine%1").arg(index));
        return row ? row->findChild<QLabel *>(QStringLiteral("ExpenseLineAmount"))->text() : QString();
    };
    QTRY_COMPARE(lineAmount(0), QStringLiteral("UGX 1,500.50"));
    QCOMPARE(lineAmount(1), QStringLiteral("UGX 250.75"));
    QCOMPARE(child<QLabel>(add, QStringLiteral("ExpenseTotal"))->text(), QStringLiteral("UGX 1,751.25"));

    QTest::mouseClick(add->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isSubmitting());
    const QJsonObject sent = SampleExpenses::of(*m_env->backend).posted.last().toObject();
    QCOMPARE(sent.value(QStringLiteral("grand_total")).toDouble(), 1751.25);
    QTRY_VERIFY(child<QDialog>(m_window.get(), QStringLiteral("ExpensePrintPrompt")));
    QSignalSpy printed(sheet, &ExpenseBottomSheet::printFinished);
    QTest::mouseClick(child<QPushButton>(child<QDialog>(m_window.get(), QStringLiteral("ExpensePrintPrompt")),
                                         QStringLiteral("PrintPromptPrint")),
                      Qt::LeftButton);
    QTRY_COMPARE(printed.size(), 1);
    // Both receipts are held against this one list, which is what makes them agree with each
    // other: 1,500.50 + 250.75 = 1,751.25.
    const QStringList receiptFigures{QStringLiteral("UGX 1,500.50"), QStringLiteral("UGX 250.75"),
                                     QStringLiteral("Total Amount: UGX 1,751.25")};
    // The check is made conditional rather than skipped, because QSKIP would end the test before
    // the View tab is reached.
    if (PdfTools::available()) {
        const QString text = PdfTools::text(m_print.outputFile).simplified();
        for (const QString &expected : receiptFigures)
            QVERIFY2(hasText(text, expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
    }

    // The claim as the View tab lists it, chosen, and its receipt.
    QTest::mouseClick(sheet->tabButton(1), Qt::LeftButton);
    // Changing to the tab fetches the list again, and that fetch is what brings in the claim just
    // posted.
    QTRY_VERIFY(!sheet->isLoadingPosted());
    QListView *list = sheet->viewTab()->list();
    int row = -1;
    // The claim is found by its total, since its place in the list depends on the sample data.
    // Comparing doubles exactly works here: quarters such as 1751.25 have an exact binary form.
    for (int i = 0; i < sheet->postedExpenses().size(); ++i)
        if (sheet->postedExpenses().at(i).grandTotal == 1751.25)
            row = i;
    QVERIFY(row >= 0);
    // Needed before the click, as a row below the visible part has a rectangle outside the
    // viewport.
    list->scrollTo(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).topLeft() + QPoint(60, 20));
    QTRY_COMPARE(sheet->selectedExpense()->grandTotal, 1751.25);
    ExpenseDetailsView *pane = sheet->viewTab()->detailsPane();
    QTRY_COMPARE(pane->findChild<QLabel *>(QStringLiteral("DetailTotal"))->text(), QStringLiteral("UGX 1,751.25"));
    // Collects only the labels that start with "UGX ", in card order, so a line missing, doubled
    // or out of order shows up in the comparison.
    QStringList cardAmounts;
    for (QWidget *card : pane->findChildren<QWidget *>(QStringLiteral("ExpenseItemCard")))
        for (QLabel *l : card->findChildren<QLabel *>())
            if (l->text().startsWith(QStringLiteral("UGX ")))
                cardAmounts << l->text();
    QCOMPARE(cardAmounts, (QStringList{QStringLiteral("UGX 1,500.50"), QStringLiteral("UGX 250.75")}));
    QTest::mouseClick(child<QPushButton>(pane, QStringLiteral("PrintExpense")), Qt::LeftButton);
    // The count includes the print from the prompt. Both went to the same path, so the file read
    // next holds the receipt from the View tab.
    QTRY_COMPARE(printed.size(), 2);
    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed");
    const QString text = PdfTools::text(m_print.outputFile).simplified();
    for (const QString &expected : receiptFigures)
        QVERIFY2(hasText(text, expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
}

void TestExpenseBottomSheet::refusedPostKeepsTheLines_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // The three rows take different paths to a text: a reason in the JSON body, a JSON body
    // without one, and a body that is not JSON at all, for which only the status is told.
    QTest::newRow("417 with exc") << 417 << QByteArray(R"({"exc":"Period closed"})")
                                  << "Failed to submit expenses: Period closed";
    QTest::newRow("403 without text") << 403 << QByteArray(R"({})") << "Failed to submit expenses: Unknown error occurred";
    // Turned away with a page: its status, never the page.
    QTest::newRow("503 page") << 503 << QByteArray("<html><body><h1>503 Service Unavailable</h1></body></html>")
                              << "Error posting expenses: Server error (HTTP 503)";
}

void TestExpenseBottomSheet::refusedPostKeepsTheLines()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    // Captures by value, because the server keeps the handler until cleanup(), when the locals of
    // this function are already gone. The HTML row is labelled as JSON too, so the content type
    // does not give it away.
    m_env->server.onMethod("POST", QString::fromLatin1(ExpenseService::kCreateFunction),
                           [=](const FakeRequest &) { return FakeResponse::raw(body, "application/json", status); });
    ExpenseBottomSheet *sheet = openSheet();
    ExpenseAddTab *add = sheet->addTab();
    // With no lines there may be no submit button, in which case the click goes to the add button
    // of an empty form. Any notice from this is cleared before the real post.
    QTest::mouseClick(add->submitButton() ? add->submitButton() : add->addButton(), Qt::LeftButton);
    add->pickClaimType(QStringLiteral("Lunch"));
    add->amountField()->setText(QStringLiteral("100"));
    add->descriptionField()->setPlainText(QStringLiteral("x"));
    QTest::mouseClick(add->addButton(), Qt::LeftButton);
    add->setPostingDate(QStringLiteral("2026-01-10"));
    m_env->notifier.clear();
    QTest::mouseClick(add->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isSubmitting());
    QCOMPARE(m_env->notifier.shown().size(), 1);
    const auto shown = m_env->notifier.firstShown();
    QVERIFY2(shown.message.startsWith(message), qPrintable(shown.message));
    // A refusal passes, long enough to read; the claim stays in the form.
    QVERIFY(!shown.options.sticky && shown.options.isError);
    // The line and the chosen date both survive the refusal and the button is usable again, so the
    // user can retry without typing anything twice.
    QCOMPARE(add->expenseItems().size(), 1);
    QCOMPARE(add->postingDate(), QStringLiteral("2026-01-10"));
    QVERIFY(!child<QDialog>(m_window.get(), QStringLiteral("ExpensePrintPrompt")));
    QVERIFY(add->submitButton()->isEnabled());
}

void TestExpenseBottomSheet::replyAfterCloseIsStillTold_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("deleted"); // the sheet is gone, not only closed
    QTest::newRow("posted, sheet closed") << false << false;
    QTest::newRow("posted, sheet gone") << false << true;
    QTest::newRow("refused, sheet closed") << true << false;
}

// The sheet closes while the claim is on its way: the claim's outcome is still
// told, naming it, but nothing else of the sheet follows (no print prompt).
void TestExpenseBottomSheet::replyAfterCloseIsStillTold()
{
    QFETCH(bool, refused);
    QFETCH(bool, deleted);
    const QString function = QString::fromLatin1(ExpenseService::kCreateFunction);
    // The existing handler is fetched before it is replaced: accepted posts still go through it
    // and are recorded by the sample backend. Fetched afterwards, it would be the replacement
    // calling itself.
    FakeHandler shop = m_env->server.route("POST", function);
    FakeGate gate;
    // The backend handles the claim at once, but the answer is held until the gate opens. This is
    // the state under test: the outcome is settled on the server while the sheet does not yet know
    // it.
    m_env->server.onMethod("POST", function, [&](const FakeRequest &req) {
        FakeResponse r = refused ? FakeResponse::raw(R"({"exc":"Period closed"})", "application/json", 417) : shop(req);
        return r.heldBy(gate);
    });
    ExpenseBottomSheet *sheet = openSheet();
    ExpenseAddTab *add = sheet->addTab();
    addOneLine(add, QStringLiteral("1500.5"));
    addOneLine(add, QStringLiteral("250"));
    m_env->notifier.clear();
    QTest::mouseClick(add->submitButton(), Qt::LeftButton);
    // The sheet may be closed only after the request has reached the server; closing earlier would
    // test a claim that was never sent.
    QTRY_COMPARE(m_env->server.requestsTo(function).size(), 1);
    // Read from the request itself, since the notice must name the very reference that the server
    // was given.
    const QString reference = m_env->server.lastRequestTo(function).json().value("reference_no").toString();
    QVERIFY(reference.startsWith(QStringLiteral("EXP-")));
    // A click outside the panel closes the sheet.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
    // In a window of 1500 the panel begins at x = 450, so the click at (10, 10) lands on the area
    // beside it.
    QVERIFY(!sheet->isVisible());
    // Deleting clears the guarded pointer, so cleanup() has nothing left to delete. From here on
    // the local pointer sheet must not be used in this row.
    if (deleted)
        delete m_sheet;
    gate.open();
    QTRY_COMPARE_WITH_TIMEOUT(m_env->notifier.shown().size(), 1, 10000);
    const auto shown = m_env->notifier.firstShown();
    // 1500.5 + 250 = 1750.5, written with two decimals because it has cents; a whole amount such
    // as 100 is written without any.
    const QString claim = QStringLiteral("Expense claim %1 of UGX 1,750.50").arg(reference);
    if (refused) {
        QCOMPARE(shown.message, claim + QStringLiteral(": Failed to submit expenses: Period closed"));
        QVERIFY(shown.options.isError && !shown.options.sticky);
    } else {
        const QJsonArray claims = SampleExpenses::of(*m_env->backend).claims;
        // The number in the notice must be the one the backend gave the claim, which is taken from
        // the last entry of its list.
        const QString number = claims.last().toObject().value("name").toString();
        QVERIFY(!number.isEmpty());
        QCOMPARE(shown.message, claim + QStringLiteral(" was recorded as ") + number + u'.');
        QVERIFY(!shown.options.isError);
    }
    // Still a single request: neither the closing nor the late answer made the sheet post again.
    QCOMPARE(m_env->server.requestsTo(function).size(), 1);
    QVERIFY(!child<QDialog>(m_window.get(), QStringLiteral("ExpensePrintPrompt")));
}

void TestExpenseBottomSheet::newLineAmountSaysWhy_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason"); // said beside the field as it is typed; "" when it is the amount
    QTest::newRow("exponent") << "1e3" << "Not a plain number";
    QTest::newRow("thousands separator") << "1,000" << "Not a plain number";
    QTest::newRow("letters") << "abc" << "Not a plain number";
    QTest::newRow("negative") << "-5" << "Must be above 0";
    // A double cannot hold this value: near 1500 its steps are about 2e-13, so the last digit,
    // worth 1e-15, would vanish and 1500 would be stored.
    QTest::newRow("too many digits") << "1500.000000000000001" << "Too many digits";
    QTest::newRow("decimal") << "1500.75" << "";
}

// The amount of a new line keeps every keystroke; a text that is no amount
// says why beside the field and adds no line.
void TestExpenseBottomSheet::newLineAmountSaysWhy()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    ExpenseBottomSheet *sheet = openSheet();
    ExpenseAddTab *add = sheet->addTab();
    add->pickClaimType(QStringLiteral("Lunch"));
    add->amountField()->setFocus();
    // Typed key by key, since setText() bypasses a validator: one that swallowed characters would
    // make the next comparison fail.
    QTest::keyClicks(add->amountField(), typed);
    QCOMPARE(add->amountField()->text(), typed);
    QCOMPARE(add->amountReason()->isVisible(), !reason.isEmpty());
    QCOMPARE(add->amountReason()->text(), reason);
    add->descriptionField()->setPlainText(QStringLiteral("x"));
    m_env->notifier.clear();
    QTest::mouseClick(add->addButton(), Qt::LeftButton);
    if (reason.isEmpty()) {
        QTRY_COMPARE(add->expenseItems().size(), 1);
        // The amount is fixed here because a single row has an empty reason. Another accepted row
        // would need a column for its own value.
        QCOMPARE(add->expenseItems().at(0).amount, 1500.75);
        return;
    }
    QCOMPARE(messages(), QStringList{QStringLiteral("Please enter a valid amount")});
    QVERIFY(add->expenseItems().isEmpty());
}

void TestExpenseBottomSheet::editedLineAmount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored"); // 0: refused, the line stays open
    QTest::addColumn<QString>("reason"); // said beside the field as it is typed
    // An empty reason does not mean acceptance in this table: a cleared field says nothing beside
    // itself but is refused on saving. The stored column decides, unlike in the table for new
    // lines.
    QTest::newRow("cleared") << QString() << 0.0 << "";
    QTest::newRow("zero") << QStringLiteral("0") << 0.0 << "Must be above 0";
    QTest::newRow("negative") << QStringLiteral("-5") << 0.0 << "Must be above 0";
    QTest::newRow("thousands separator") << QStringLiteral("1,000") << 0.0 << "Not a plain number";
    QTest::newRow("exponent") << QStringLiteral("1e3") << 0.0 << "Not a plain number";
    // 1500 would be booked, not what the field shows.
    QTest::newRow("too many digits") << QStringLiteral("1500.000000000000001") << 0.0 << "Too many digits";
    QTest::newRow("decimal") << QStringLiteral("1500.75") << 1500.75 << "";
}

void TestExpenseBottomSheet::editedLineAmount()
{
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, reason);
    ExpenseBottomSheet *sheet = openSheet();
    ExpenseAddTab *add = sheet->addTab();
    addOneLine(add, QStringLiteral("700"));
    QTRY_VERIFY(child<QWidget>(add, QStringLiteral("ExpenseLine0")));
    QTest::mouseClick(child<QWidget>(add, QStringLiteral("ExpenseLine0")), Qt::LeftButton);
    QTRY_VERIFY(child<QLineEdit>(add, QStringLiteral("EditAmount")));
    QLineEdit *amount = child<QLineEdit>(add, QStringLiteral("EditAmount"));
    amount->setText(typed);
    auto *why = add->findChild<QLabel *>(QStringLiteral("EditAmountReason"));
    QVERIFY(why);
    QCOMPARE(why->isVisible(), !reason.isEmpty());
    QCOMPARE(why->text(), reason);
    // The description is changed along with the amount, to show that saving takes over both or
    // neither.
    child<QTextEdit>(add, QStringLiteral("EditDescription"))->setPlainText(QStringLiteral("changed"));
    m_env->notifier.clear();
    QTest::mouseClick(child<QPushButton>(add, QStringLiteral("SaveLine")), Qt::LeftButton);
    // Accepted rows end here with the line closed and both values stored; the remaining checks are
    // for refused ones.
    if (stored > 0) {
        QVERIFY(!add->editingIndex());
        QCOMPARE(add->expenseItems().at(0).amount, stored);
        QCOMPARE(add->expenseItems().at(0).description, QStringLiteral("changed"));
        QVERIFY(messages().isEmpty());
        return;
    }
    QCOMPARE(messages(), QStringList{QStringLiteral("Please enter a valid amount")});
    QVERIFY(m_env->notifier.shown().first().options.isError);
    QCOMPARE(m_env->notifier.shown().first().options.durationMs, 2000);
    // Index 0 is the first line and not "none"; a closed editor is tested with !editingIndex(), as
    // above.
    QVERIFY(add->editingIndex() == 0); // still open, with what was typed
    QCOMPARE(child<QLineEdit>(add, QStringLiteral("EditAmount"))->text(), typed);
    // The stored line still has 700 and "x", although "changed" stood in the editor: a refused
    // amount holds back the description as well.
    QCOMPARE(add->expenseItems().at(0), (ExpenseItem{QStringLiteral("Lunch"), 700, QStringLiteral("x")}));
}

// Status 200 with a page in place of the server's answer (a hotspot's
// sign-in page, the shop's wifi asking to sign in) says nothing of the claim:
// neither posted nor refused. Told at once, and standing, that it may have
// been recorded; no success, no receipt to print, nothing left to send it
// twice.
void TestExpenseBottomSheet::okWithAPageIsNotPosted()
{
    // The status alone would pass for success, so the outcome depends on whether the body can be
    // read as the server's answer.
    m_env->server.onMethod("POST", QString::fromLatin1(ExpenseService::kCreateFunction), [](const FakeRequest &) {
        return FakeResponse::raw("<html><body>Sign in to continue</body></html>", "text/html", 200);
    });
    ExpenseBottomSheet *sheet = openSheet();
    ExpenseAddTab *add = sheet->addTab();
    addOneLine(add);
    m_env->notifier.clear();
    QTest::mouseClick(add->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isSubmitting());
    QCOMPARE(m_env->notifier.stood().size(), 1);
    const QString told = m_env->notifier.stood().value(0);
    // The standing notice is also the only one, so no success or failure text was shown beside it.
    QCOMPARE(messages(), QStringList{told});
    QVERIFY(m_env->notifier.lastShown().options.warning && !m_env->notifier.lastShown().options.isError);
    QVERIFY2(told.startsWith(QStringLiteral("Expense claim EXP-"))
                 && told.endsWith(QStringLiteral(" of UGX 100: The server's answer could not be read. The claim may have "
                                                 "been recorded: check the posted expenses before retrying.")),
             qPrintable(told));
    QVERIFY(add->expenseItems().isEmpty());
    // The submit button goes away with the last line, leaving nothing that could send the claim
    // again.
    QVERIFY(!add->submitButton());
    // An absence cannot be polled for, so the event loop gets 100 ms in which a wrongly opened
    // prompt would appear.
    QTest::qWait(100);
    QVERIFY(!child<QDialog>(m_window.get(), QStringLiteral("ExpensePrintPrompt")));
    QCOMPARE(m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kCreateFunction)).size(), 1);
}

void TestExpenseBottomSheet::latestRangeStands()
{
    // The answer for today comes late; the month's answer comes at once and must stay.
    m_env->server.onMethod("GET", QString::fromLatin1(ExpenseService::kBranchExpensesFunction),
                           [](const FakeRequest &req) {
                               // The two answers carry different names, so the list's content
                               // tells which of them was applied last. Any start date other than
                               // today's counts as the month.
                               const bool today = req.queryValue(QStringLiteral("from_date")) == QLatin1String("2026-01-15");
                               const QJsonObject claim{{QStringLiteral("name"), today ? "TODAY" : "MONTH"},
                                                       {QStringLiteral("employee_name"), SampleBackend::kDemoFullName},
                                                       {QStringLiteral("grand_total"), 10}};
                               FakeResponse r = FakeResponse::message(QJsonArray{claim});
                               return today ? r.after(700) : r;
                           });
    m_window = std::make_unique<QWidget>();
    m_window->resize(1500, 900);
    m_window->show();
    // Built by hand, because openSheet() waits until the posted claims have loaded, while this
    // test needs that first request still under way.
    m_sheet = new ExpenseBottomSheet(m_env->ctx, m_window.get());
    m_sheet->open();
    QTRY_VERIFY(!m_sheet->isLoadingClaimTypes());
    QTest::mouseClick(m_sheet->tabButton(1), Qt::LeftButton);
    QVERIFY(m_sheet->isLoadingPosted());
    QTest::mouseClick(child<QWidget>(m_sheet->viewTab(), QStringLiteral("ToDateBox")), Qt::LeftButton);
    QTRY_VERIFY(m_window->findChild<CustomDateRangePicker *>());
    auto *range = m_window->findChild<CustomDateRangePicker *>();
    QTest::mouseClick(range->findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
    // Applied without touching the calendar: the picker opens on the month up to today, so the
    // start is the 1st.
    QCOMPARE(m_sheet->fromDate(), QStringLiteral("2026-01-01"));
    QTRY_COMPARE(m_sheet->postedExpenses().size(), 1);
    QCOMPARE(m_sheet->postedExpenses().first().name, QStringLiteral("MONTH"));
    // The spinner belongs to the newest request; older ones that are still open must not keep it
    // turning.
    QVERIFY(!m_sheet->isLoadingPosted());
    // The late answers of today's range arrive and change nothing.
    QTest::qWait(1200);
    // Three fetches: on opening, on changing to the tab and for the chosen range. The first two
    // are today's, each answered after 700 ms, so the wait of 1200 ms covers both late answers.
    QCOMPARE(m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kBranchExpensesFunction)).size(), 3);
    QCOMPARE(m_sheet->postedExpenses().size(), 1);
    QCOMPARE(m_sheet->postedExpenses().first().name, QStringLiteral("MONTH"));
    QVERIFY(!m_sheet->isLoadingPosted());
    QVERIFY(messages().isEmpty());
}

void TestExpenseBottomSheet::silentServerEndsEverySpinner()
{
    // These requests are accepted and never answered, so only the sheet's own time limits can end
    // the waiting.
    for (const char *fn : {ExpenseService::kClaimTypesFunction, ExpenseService::kBranchExpensesFunction})
        m_env->server.onMethod("GET", QString::fromLatin1(fn), [](const FakeRequest &) { return FakeResponse::silence(); });
    m_env->server.onMethod("POST", QString::fromLatin1(ExpenseService::kCreateFunction),
                           [](const FakeRequest &) { return FakeResponse::silence(); });
    m_window = std::make_unique<QWidget>();
    m_window->resize(1500, 900);
    m_window->show();
    // Limits of 300 and 400 ms keep every time-out well within the 5 seconds that the QTRY macros
    // wait by default.
    m_sheet = new ExpenseBottomSheet(m_env->ctx, m_window.get(), {std::chrono::milliseconds(300), std::chrono::milliseconds(400)});
    m_sheet->open();
    QVERIFY(m_sheet->isLoadingClaimTypes());
    // The claim types fall back to the built-in list; the posted list reports the time-out.
    QTRY_VERIFY(!m_sheet->isLoadingClaimTypes());
    QCOMPARE(m_sheet->addTab()->claimTypes(), ExpenseClaims::defaultClaimTypeNames());
    QTRY_VERIFY(!m_sheet->isLoadingPosted());
    QTRY_VERIFY(messages().contains(
        QStringLiteral("Could not load the expenses. The server did not answer in time. Check the connection, then try again.")));

    // The sheet stays usable after both loads have failed: "Lunch" can be picked from the built-in
    // list.
    ExpenseAddTab *add = m_sheet->addTab();
    addOneLine(add);
    m_env->notifier.clear();
    QTest::mouseClick(add->submitButton(), Qt::LeftButton);
    QVERIFY(m_sheet->isSubmitting());
    // The lines are still there while the post is under way, so the button exists but is disabled.
    QVERIFY(!add->submitButton()->isEnabled());
    QTRY_VERIFY(!m_sheet->isSubmitting());
    // Told once, naming the claim, standing until the cashier closes it.
    QCOMPARE(m_env->notifier.stood().size(), 1);
    const QString told = m_env->notifier.stood().value(0);
    // The reference differs with the time of posting, so only the fixed text before and after it
    // is compared.
    QVERIFY2(told.startsWith(QStringLiteral("Expense claim EXP-"))
                 && told.endsWith(QStringLiteral(" of UGX 100: The server did not answer in time. The claim may have been "
                                                 "recorded: check the posted expenses before retrying.")),
             qPrintable(told));
    QVERIFY(m_env->notifier.untilClosedTexts().contains(told));
    // The claim may be on the server: its lines go, so that nothing sends it twice.
    QVERIFY(add->expenseItems().isEmpty());
    QVERIFY(!add->submitButton());
    QCOMPARE(m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kCreateFunction)).size(), 1);
}

void TestExpenseBottomSheet::viewTabNarrowCardsPanelAndPrint()
{
    // A window of 900 gives the narrow layout, in which a tap opens a panel instead of filling a
    // pane beside the list.
    ExpenseBottomSheet *sheet = openSheet(900);
    // Counted before the tab is clicked, so the check is that changing tabs adds exactly one
    // fetch, however many opening the sheet took.
    const int fetches = m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kBranchExpensesFunction)).size();
    QTest::mouseClick(sheet->tabButton(1), Qt::LeftButton);
    QCOMPARE(sheet->selectedTab(), 1);
    QTRY_VERIFY(!sheet->isLoadingPosted());
    QCOMPARE(m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kBranchExpensesFunction)).size(), fetches + 1);
    QCOMPARE(sheet->subtitle(), QStringLiteral("2 transactions"));

    // A tap on a card opens the slide-in panel; its "Print" hides it and prints.
    QListView *list = sheet->viewTab()->list();
    QTRY_VERIFY(list->isVisible());
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // Aimed near the card's upper left corner, because the card also holds a print button with its
    // own rectangle, which would print instead of opening the panel.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.topLeft() + QPoint(60, 20));
    QVERIFY(sheet->isDetailViewVisible());
    QVERIFY(sheet->detailOverlay()->isVisible());
    QCOMPARE(sheet->detailOverlay()->details()->expense()->grandTotal, 4000.0);
    QSignalSpy printed(sheet, &ExpenseBottomSheet::printFinished);
    QTest::mouseClick(child<QPushButton>(sheet->detailOverlay(), QStringLiteral("DetailPrint")), Qt::LeftButton);
    QTRY_COMPARE(printed.size(), 1);
    QTRY_VERIFY(!sheet->isDetailViewVisible());
    QVERIFY(!sheet->detailOverlay()->isVisible());
    QVERIFY(messages().isEmpty());

    // The card's own print button.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, sheet->viewTab()->printButtonRect(0).center());
    // That button is painted by the card and is no widget of its own, so it is pressed by clicking
    // the viewport at its rectangle. It prints without opening the panel.
    QTRY_COMPARE(printed.size(), 2);
    QVERIFY(!sheet->isDetailViewVisible());
    QCOMPARE(m_print.asked, 2);
    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed");
    const QString text = PdfTools::text(m_print.outputFile).simplified();
    // The second print replaced the first file, so these are the texts of row 0. A claim from the
    // list prints 00:00 as its time and its own number as the reference, unlike a receipt printed
    // right after posting.
    for (const QString &expected :
         {QStringLiteral("Ref: HR-EXP-2026-00001"), QStringLiteral("Date: 2026-01-15 00:00"),
          QStringLiteral("Company: Nuvex Supermarket"), QStringLiteral("Station: Main - NS"),
          QStringLiteral("Payment Mode: Cash"), QStringLiteral("Reference: HR-EXP-2026-00001"),
          QStringLiteral("UGX 45,000"), QStringLiteral("Total Amount: UGX 55,000")})
        QVERIFY2(hasText(text, expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
}

void TestExpenseBottomSheet::viewTabFetchFailure()
{
    ExpenseBottomSheet *sheet = openSheet();
    const QString before = sheet->selectedExpense()->name;
    // Replaced only after the sheet has opened, so there is a loaded list and a selection that the
    // failed fetch could lose.
    m_env->server.onMethod("GET", QString::fromLatin1(ExpenseService::kBranchExpensesFunction),
                           [](const FakeRequest &) { return FakeResponse::message(QJsonArray(), 500); });
    QTest::mouseClick(sheet->tabButton(1), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isLoadingPosted());
    QCOMPARE(messages(), QStringList{QStringLiteral("Could not load the expenses. The server answered with an error (HTTP 500). "
                                                    "Try again; if it keeps happening, tell the administrator.")});
    QCOMPARE(m_env->notifier.firstShown().options.durationMs, 3000);
    QCOMPARE(sheet->postedExpenses().size(), 2); // kept
    QCOMPARE(sheet->selectedExpense()->name, before);

    // A well-formed answer with status 200 whose name is a number and not a text. It must count as
    // a failure like the error status before it, and again leave the old list in place.
    m_env->server.onMethod("GET", QString::fromLatin1(ExpenseService::kBranchExpensesFunction), [](const FakeRequest &) {
        return FakeResponse::message(QJsonArray{QJsonObject{{QStringLiteral("name"), 5}}});
    });
    QTest::mouseClick(sheet->viewTab()->reloadButton(), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isLoadingPosted());
    QVERIFY(lastMessage().startsWith(QStringLiteral("Could not load the expenses. ")));
    QCOMPARE(sheet->postedExpenses().size(), 2);
}

void TestExpenseBottomSheet::datePickersAndWideSelection()
{
    ExpenseBottomSheet *sheet = openSheet();
    ExpenseAddTab *add = sheet->addTab();

    // The posting-date picker opens on today; the day applied becomes the posting date.
    QTest::mouseClick(child<QWidget>(add, QStringLiteral("PostingDateBox")), Qt::LeftButton);
    QTRY_VERIFY(m_window->findChild<PostingDatePicker *>());
    auto *posting = m_window->findChild<PostingDatePicker *>();
    QCOMPARE(posting->selection().selectedDate().date(), QDate(2026, 1, 15));
    // A day other than today, so the check below cannot pass just because the date was left as it
    // was.
    posting->selectDate(QDate(2026, 1, 5));
    QTest::mouseClick(posting->findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
    QCOMPARE(add->postingDate(), QStringLiteral("2026-01-05"));

    // The range picker always opens on the month up to today; applying fetches again.
    QTest::mouseClick(sheet->tabButton(1), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isLoadingPosted());
    // With the earlier fetches forgotten, request 0 below is the one caused by applying the range.
    m_env->server.clearRequests();
    QTest::mouseClick(child<QWidget>(sheet->viewTab(), QStringLiteral("ToDateBox")), Qt::LeftButton);
    QTRY_VERIFY(m_window->findChild<CustomDateRangePicker *>());
    auto *range = m_window->findChild<CustomDateRangePicker *>();
    QCOMPARE(range->selection().startDate().date(), QDate(2026, 1, 1));
    QCOMPARE(range->selection().endDate().date(), QDate(2026, 1, 15));
    QTest::mouseClick(range->findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
    QCOMPARE(sheet->fromDate(), QStringLiteral("2026-01-01"));
    QCOMPARE(sheet->toDate(), QStringLiteral("2026-01-15"));
    QTRY_VERIFY(!sheet->isLoadingPosted());
    const FakeRequest req = m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kBranchExpensesFunction)).value(0);
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-01"));

    // Wide layout: a tap selects the claim for the details pane; no panel slides in.
    QListView *list = sheet->viewTab()->list();
    QTRY_VERIFY(list->isVisible());
    clickRow(list, 1);
    // In the wide layout the selection and the pane must name the same claim; row 1 is used
    // because row 0 is selected from the start.
    QCOMPARE(sheet->selectedExpense()->name, sheet->postedExpenses().at(1).name);
    QCOMPARE(sheet->viewTab()->detailsPane()->expense()->name, sheet->postedExpenses().at(1).name);
    QVERIFY(!sheet->isDetailViewVisible());
}

void TestExpenseBottomSheet::claimNumbersReadWhole_data()
{
    QTest::addColumn<QSize>("display");
    // Changes only the rectangle that the delegate is asked to paint, not the list or the window.
    QTest::addColumn<int>("cardWidth"); // 0: as wide as the list
    QTest::newRow("1024 x 700") << QSize(1024, 700) << 0;
    QTest::newRow("1600 x 1000") << QSize(1600, 1000) << 0;
    // The cards in a column narrower than the number and the total together.
    QTest::newRow("narrow column") << QSize(1600, 1000) << 300;
}

// The posted claims' cards paint each claim's number whole, clear of the
// total and of every other text, with numbers one digit further in their
// series and the largest totals a branch claims, whether the list has the
// sheet's width or stands beside the details: the total gives way first.
void TestExpenseBottomSheet::claimNumbersReadWhole()
{
    QFETCH(QSize, display);
    QFETCH(int, cardWidth);
    // Whether a text fits depends on the font's widths, so the program's own fonts are loaded
    // before anything is measured.
    QVERIFY(Fonts::registerFonts());
    // A reference to the backend's own array: the changes below are what the server will send, so
    // they have to be made before the sheet opens and fetches.
    QJsonArray &claims = SampleExpenses::of(*m_env->backend).claims;
    for (qsizetype i = 0; i < claims.size(); ++i) {
        QJsonObject claim = claims.at(i).toObject();
        // Adds one digit after the year: HR-EXP-2026-00001 becomes HR-EXP-2026-000001.
        claim.insert(QStringLiteral("name"), claim.value(QStringLiteral("name")).toString().replace(QStringLiteral("-2026-"), QStringLiteral("-2026-0")));
        claim.insert(QStringLiteral("grand_total"), 48750000);
        claim.insert(QStringLiteral("employee_name"), QStringLiteral("Nakato Christine Ssempijja"));
        claim.insert(QStringLiteral("mode_of_payment"), QStringLiteral("Mobile Money"));
        claims[i] = claim;
    }
    ExpenseBottomSheet *sheet = openSheet(MainWindow::windowPixelsFor(display).width());
    QTest::mouseClick(sheet->tabButton(1), Qt::LeftButton);
    QTRY_VERIFY(!sheet->isLoadingPosted());
    QListView *list = sheet->viewTab()->list();
    // At least two rows are required, so the loop below cannot pass by having nothing to check.
    QTRY_VERIFY(list->isVisible() && list->model()->rowCount() >= 2);
    QTRY_VERIFY(list->visualRect(list->model()->index(0, 0)).width() > 0);
    for (int i = 0; i < list->model()->rowCount(); ++i) {
        const QModelIndex index = list->model()->index(i, 0);
        const PostedExpense e = index.data(PostedExpenseListModel::ExpenseRole).value<PostedExpense>();
        // Confirms that the longer numbers made it into the model; with the short ones the fitting
        // checks would prove too little.
        QVERIFY2(e.name.size() == QStringLiteral("HR-EXP-2026-000001").size(), qPrintable(e.name));
        QStyleOptionViewItem option;
        // The card is painted on a surface of its own, so it keeps its size from the list but is
        // moved to the origin.
        option.rect = QRect(QPoint(0, 0), list->visualRect(index).size());
        if (cardWidth > 0)
            option.rect.setWidth(cardWidth);
        option.state = QStyle::State_Enabled;
        // Calls the list's own delegate and records the painted texts with their places, so the
        // check covers what is drawn and not merely what the model holds.
        const QList<PaintedItem> painted =
            paintedItems(option.rect.size(), [&](QPainter &p) { list->itemDelegate()->paint(&p, option, index); });
        // An empty result means no problem; otherwise it holds the description that the failure
        // prints.
        const QString problem = wholeNameProblem(painted, option.rect, e.name);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The total is a figure too: whole, in its card.
        const QString total = QStringLiteral("UGX 48,750,000");
        const QString totalProblem = wholeNameProblem(painted, option.rect, total);
        QVERIFY2(totalProblem.isEmpty(), qPrintable(totalProblem));
    }
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestExpenseBottomSheet)
#include "tst_ExpenseBottomSheet.moc"
