/*
 * Runs the customer statement preview page against small JSON statements and checks the ledger
 * table, the labels, the saved PDF and the messages shown to the user. A test builds an
 * environment, gets a page from it, and reads results back through the page's model, its named
 * child widgets, the recording share and the recording notifier. Saving is asynchronous: the share
 * records the file at once, then waits on a manual clock, so a test starts the download first,
 * advances the clock by one second, and only then waits for the task. Dates and time are fixed,
 * which keeps texts such as the statement date and the file name stable.
 */
#include "AppTestEnv.h"
#include "PdfTools.h"
#include "core/AppContext.h"
#include "ManualClock.h"
#include "RecordingNotifier.h"
#include "core/accounts/StatementLedgerModel.h"
#include "ui/customers/CustomerStatementPreviewPage.h"
#include "ui/print/FileShareSeam.h"
#include "ui/style/ShellStyle.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Malformed JSON, or JSON that is not an object, gives an empty object instead of an error, so a
// typo in a literal shows up as a page in its empty form and not as a parse failure.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The closing balance follows from the header amounts: 5000 + 2000 - 3000 = 4000 owed, shown as
// -4,000. The outstanding amount of -300 is deliberately unrelated to that sum, so a label that
// read the wrong figure would be noticed. The first remark is the text "null", not a JSON null.
const char *kStatement = R"({"balance_brought_forward":5000,"grand_total_amount":2000,"total_paid_amount":3000,
    "outstanding_amount":-300,"gl_entries":[
    {"voucher_no":"SINV-1","voucher_type":"Sales Invoice","posting_date":"2025-01-03","debit":2000,"remarks":"null"},
    {"voucher_no":"PAY-1","voucher_type":"Payment Entry","posting_date":"2025-01-04","credit":3000,"remarks":"Cash"}]})";

// Records what it is handed; waits on the test's clock, or fails when told.
class RecordingShare final : public FileShareSeam
{
public:
    explicit RecordingShare(ManualClock &clock) : m_clock(clock) {}
    // The arguments are taken by value because a coroutine outlives the call that started it;
    // references could dangle during the delay.
    QCoro::Task<bool> share(QByteArray bytes, QString fileName, QPointer<QWidget>) override
    {
        // Recorded before the first suspension, so a test can inspect the file while the save is
        // still pending. Failed and cancelled saves are therefore counted in the list too.
        files.append({fileName, bytes});
        // Nothing resumes this until the test advances the clock by a full second. Both outcome
        // switches are read after the wait, so their values at that moment decide the result.
        co_await m_clock.delay(1s);
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
        co_return !cancel;
    }
    QList<QPair<QString, QByteArray>> files;
    // An empty text means no failure; otherwise it becomes the exception's message, which the page
    // is expected to include in its error report.
    QString failWith;
    bool cancel = false; // the user closes the save dialog

private:
    // Held by reference, so the clock has to outlive this object and any save still waiting on it.
    ManualClock &m_clock;
};

// Member order matters: the context is initialised from the addresses of the clock and the
// notifier and from the app, and the share from the clock, so those come first and are destroyed
// last. Tests declare the environment before their pages, so that the pages go first.
struct Env
{
    ManualClock clock{QDateTime(QDate(2025, 2, 3), QTime(9, 0))};
    RecordingNotifier notifier;
    AppTestEnv app;
    AppContext ctx = app.contextWith({.clock = &clock, .notifier = &notifier});
    std::shared_ptr<RecordingShare> share = std::make_shared<RecordingShare>(clock);
    // Each page covers January 2025 and is shown at a fixed size. No message at all and a message
    // without entries are distinct inputs, which is why the parameter is optional. The share is
    // replaced before anything can be downloaded, and all pages of one environment add to the same
    // file list.
    std::unique_ptr<CustomerStatementPreviewPage> page(std::optional<QJsonObject> message,
                                                       const QString &party = QStringLiteral("Zed Kiosk"))
    {
        auto p = std::make_unique<CustomerStatementPreviewPage>(ctx, party, QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                                QDateTime(QDate(2025, 1, 31), QTime(23, 59, 59)), message);
        p->setShareSeam(share);
        p->resize(1100, 700);
        p->show();
        return p;
    }
};

// Reads the display text of one column from top to bottom, including the opening, totals and
// closing rows, so comparing the list also checks the number and order of rows.
QStringList column(const StatementLedgerModel *m, int c)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, c).data().toString();
    return out;
}

// A label that does not exist yields a marker text, which keeps it distinguishable from a label
// that exists but is empty.
QString labelText(QWidget *w, const char *name)
{
    auto *l = w->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

// Qt Test runs the private slots as separate tests. Each one creates its own environment, so
// recorded files, messages and clock time do not carry over between them.
class TestCustomerStatementPreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statementForm();
    void amountsWithAFractionAddUp();
    void voucherNumbersOfAnotherKindAreNotPrinted();
    void openingBalanceOnlyAndEmpty();
    void downloadSavesAndReports();
    void downloadFailureAndClosing();
    void opensFromAWindowAndCloses();
};

void TestCustomerStatementPreview::statementForm()
{
    Env env;
    auto page = env.page(parse(kStatement));
    QCOMPARE(page->form(), CustomerStatementPreviewPage::Form::Statement);
    const StatementLedgerModel *m = page->model();
    QCOMPARE(column(m, StatementLedgerModel::TypeColumn),
             (QStringList{"OPENING BALANCE", "Sales Invoice", "Payment Entry", "TOTALS", "CLOSING BALANCE"}));
    // Debt is negative here: the 5000 brought forward reads -5,000, the 2000 debit takes it to
    // -7,000 and the 3000 credit brings it back to -4,000. The totals row leaves its balance cell
    // blank.
    QCOMPARE(column(m, StatementLedgerModel::BalanceColumn),
             (QStringList{"-5,000 UGX", "-7,000 UGX", "-4,000 UGX", "", "-4,000 UGX"}));
    QCOMPARE(column(m, StatementLedgerModel::DebitColumn), (QStringList{"", "2,000 UGX", "", "2,000 UGX", ""}));
    QCOMPARE(column(m, StatementLedgerModel::CreditColumn), (QStringList{"", "", "3,000 UGX", "3,000 UGX", ""}));
    QCOMPARE(column(m, StatementLedgerModel::DateColumn), (QStringList{"", "03/01/25", "04/01/25", "", ""}));
    // The text "null" counts as no remark, while "Cash" on the next row comes through unchanged.
    QCOMPARE(m->index(1, StatementLedgerModel::VoucherColumn).data(StatementLedgerModel::RemarksRole).toString(), QString());
    QCOMPARE(m->index(2, StatementLedgerModel::VoucherColumn).data(StatementLedgerModel::RemarksRole).toString(),
             QStringLiteral("Cash"));
    QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("VOUCHER NO / REMARKS"));

    QCOMPARE(labelText(page.get(), "PreviewPeriod"), QStringLiteral("01 Jan 2025 - 31 Jan 2025"));
    QCOMPARE(labelText(page.get(), "OutstandingBadge"), QStringLiteral("300 UGX")); // a credit: no sign
    QCOMPARE(labelText(page.get(), "CustomerNote"), QStringLiteral("Note: Customer owes you 4,000 UGX"));
    QCOMPARE(labelText(page.get(), "ClosingBalance"), QStringLiteral("-4,000 UGX"));
    QCOMPARE(labelText(page.get(), "StatementDate"), QStringLiteral("Statement Date: 03 Feb 2025"));

    // Credit and settled closing balances.
    auto credit = env.page(parse(R"({"balance_brought_forward":-1000,"outstanding_amount":300,"gl_entries":[{"voucher_no":"A","debit":1}]})"));
    QCOMPARE(labelText(credit.get(), "CustomerNote"), QStringLiteral("Note: Customer has a credit balance of 1,000 UGX"));
    QCOMPARE(labelText(credit.get(), "OutstandingBadge"), QStringLiteral("-300 UGX"));
    auto settled = env.page(parse(R"({"balance_brought_forward":10,"total_paid_amount":10,"gl_entries":[{"voucher_no":"A","credit":10}]})"));
    // With 10 brought forward and 10 paid the balance is zero, so there is neither a debt nor a
    // credit to mention and the note label is not created.
    QCOMPARE(labelText(settled.get(), "CustomerNote"), QStringLiteral("<none>"));
    QCOMPARE(labelText(settled.get(), "ClosingBalance"), QStringLiteral("0 UGX"));
}

// Amounts with a fraction are written to the cent, on the page and in its
// PDF alike, and every total and balance is the sum of the figures shown:
// two rows of 2,714.40 add up to 5,428.80, never 2,714 + 2,714 beside 5,429.
void TestCustomerStatementPreview::amountsWithAFractionAddUp()
{
    Env env;
    // Two payment entries share the number PAY-1 and are merged into one row of 1000.3 + 500.2 =
    // 1,500.50. The header agrees with the rows: 1000.25 + 5428.8 - 1500.5 = 4928.55, so the
    // running and closing balances end on the same figure.
    auto page = env.page(parse(R"({"balance_brought_forward":1000.25,"grand_total_amount":5428.8,"total_paid_amount":1500.5,
        "outstanding_amount":4928.55,"gl_entries":[
        {"voucher_no":"SINV-1","voucher_type":"Sales Invoice","posting_date":"2025-01-03","debit":2714.4},
        {"voucher_no":"SINV-2","voucher_type":"Sales Invoice","posting_date":"2025-01-04","debit":2714.4},
        {"voucher_no":"PAY-1","voucher_type":"Payment Entry","posting_date":"2025-01-05","credit":1000.3},
        {"voucher_no":"PAY-1","voucher_type":"Payment Entry","posting_date":"2025-01-05","credit":500.2}]})"));
    const StatementLedgerModel *m = page->model();
    QCOMPARE(column(m, StatementLedgerModel::DebitColumn),
             (QStringList{"", "2,714.40 UGX", "2,714.40 UGX", "", "5,428.80 UGX", ""}));
    QCOMPARE(column(m, StatementLedgerModel::CreditColumn), (QStringList{"", "", "", "1,500.50 UGX", "1,500.50 UGX", ""}));
    QCOMPARE(column(m, StatementLedgerModel::BalanceColumn),
             (QStringList{"-1,000.25 UGX", "-3,714.65 UGX", "-6,429.05 UGX", "-4,928.55 UGX", "", "-4,928.55 UGX"}));
    QCOMPARE(labelText(page.get(), "ClosingBalance"), QStringLiteral("-4,928.55 UGX"));
    QCOMPARE(labelText(page.get(), "OutstandingBadge"), QStringLiteral("-4,928.55 UGX"));
    QCOMPARE(labelText(page.get(), "CustomerNote"), QStringLiteral("Note: Customer owes you 4,928.55 UGX"));

    // A large balance to the cent is read whole: its column is as wide as it.
    auto large = env.page(parse(R"({"balance_brought_forward":3699997286.1,"grand_total_amount":2714.4,
        "gl_entries":[{"voucher_no":"SINV-9","voucher_type":"Sales Invoice","debit":2714.4}]})"));
    const QTableView *table = large->findChild<QTableView *>(QStringLiteral("PreviewLedgerTable"));
    QVERIFY(table);
    const QString widest = large->model()->index(1, StatementLedgerModel::BalanceColumn).data().toString();
    QCOMPARE(widest, QStringLiteral("-3,700,000,000.50 UGX"));
    // Measured in bold, with 20 pixels to spare, so the column must fit the text in the heavier
    // weight and not merely in the regular one.
    const QFontMetrics bold(ShellStyle::font(13, QFont::Bold));
    QVERIFY2(table->columnWidth(StatementLedgerModel::BalanceColumn) >= bold.horizontalAdvance(widest) + 20,
             qPrintable(QString::number(table->columnWidth(StatementLedgerModel::BalanceColumn))));

    // Skipping leaves the function at once, so the checks that need the PDF reader stay last,
    // after the model and label checks have already run.
    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
    QCoro::Task<> run = page->downloadStatement();
    env.clock.advance(1s);
    QCoro::waitFor(std::move(run));
    QCOMPARE(env.share->files.size(), 1);
    QTemporaryDir dir;
    const QStringList lines = PdfTools::writeAndRead(dir.filePath(QStringLiteral("fraction.pdf")), env.share->files.at(0).second);
    const QString all = lines.join(u'\n');
    // Whole lines are compared, so a stray or absent cell fails the check. Table cells in the PDF
    // carry no currency, unlike those on screen, and the summary prints the opening balance as
    // sent but the outstanding amount with its sign turned.
    for (const QString &expected :
         {QStringLiteral("Opening Balance: UGX 1,000.25"), QStringLiteral("Total Invoices: UGX 5,428.80"),
          QStringLiteral("Total Payments: UGX 1,500.50"), QStringLiteral("Outstanding Amount: UGX -4,928.55"),
          QStringLiteral("OPENING BALANCE -1,000.25"), QStringLiteral("03/01/25 Sales Invoice SINV-1 2,714.40 -3,714.65"),
          QStringLiteral("04/01/25 Sales Invoice SINV-2 2,714.40 -6,429.05"),
          QStringLiteral("05/01/25 Payment Entry PAY-1 1,500.50 -4,928.55"), QStringLiteral("TOTALS 5,428.80 1,500.50"),
          QStringLiteral("CLOSING BALANCE -4,928.55")})
        QVERIFY2(lines.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + all));
}

// Two vouchers whose numbers came as numbers: each its own row with its own
// figures, its number left blank on screen and in the PDF, never "-1".
void TestCustomerStatementPreview::voucherNumbersOfAnotherKindAreNotPrinted()
{
    Env env;
    // The first and third entries share the number -1 and are merged although another voucher
    // stands between them, giving 1,000.50 in the first one's place. The number still separates
    // the vouchers even though it is not displayed.
    auto page = env.page(parse(R"({"balance_brought_forward":0,"grand_total_amount":3000,"total_paid_amount":0,
        "gl_entries":[
        {"voucher_no":-1,"voucher_type":"Sales Invoice","posting_date":"2025-01-03","debit":1000},
        {"voucher_no":-2,"voucher_type":"Sales Invoice","posting_date":"2025-01-04","debit":2000},
        {"voucher_no":-1,"voucher_type":"Sales Invoice","posting_date":"2025-01-03","debit":0.5}]})"));
    const StatementLedgerModel *m = page->model();
    QCOMPARE(column(m, StatementLedgerModel::VoucherColumn), (QStringList{"", "", "", "", ""}));
    QCOMPARE(column(m, StatementLedgerModel::DebitColumn),
             (QStringList{"", "1,000.50 UGX", "2,000 UGX", "3,000.50 UGX", ""}));
    // The last running balance includes the extra 0.5 from the rows, while the closing balance is
    // 0 + 3000 - 0 from the header, so the two differ here. Cents appear only on figures that have
    // a fraction.
    QCOMPARE(column(m, StatementLedgerModel::BalanceColumn),
             (QStringList{"0 UGX", "-1,000.50 UGX", "-3,000.50 UGX", "", "-3,000 UGX"}));

    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
    QCoro::Task<> run = page->downloadStatement();
    env.clock.advance(1s);
    QCoro::waitFor(std::move(run));
    QCOMPARE(env.share->files.size(), 1);
    QTemporaryDir dir;
    const QStringList lines = PdfTools::writeAndRead(dir.filePath(QStringLiteral("numbers.pdf")), env.share->files.at(0).second);
    const QString all = lines.join(u'\n');
    for (const QString &expected : {QStringLiteral("03/01/25 Sales Invoice 1,000.50 -1,000.50"),
                                    QStringLiteral("04/01/25 Sales Invoice 2,000 -3,000.50")})
        QVERIFY2(lines.contains(expected), qPrintable(expected + QStringLiteral("\n--- not in:\n") + all));
    // The word before the number is part of the search because a bare "-1" would also match the
    // balance -1,000.50.
    QVERIFY2(!all.contains(QStringLiteral("Invoice -1")) && !all.contains(QStringLiteral("Invoice -2")), qPrintable(all));
}

void TestCustomerStatementPreview::openingBalanceOnlyAndEmpty()
{
    Env env;
    // A balance brought forward is enough for a ledger without entries: it has just the opening
    // and closing rows, and no totals row.
    auto opening = env.page(parse(R"({"balance_brought_forward":5000,"gl_entries":[]})"));
    QCOMPARE(opening->form(), CustomerStatementPreviewPage::Form::OpeningBalanceOnly);
    QCOMPARE(column(opening->model(), StatementLedgerModel::BalanceColumn), (QStringList{"-5,000 UGX", "-5,000 UGX"}));
    QCOMPARE(column(opening->model(), StatementLedgerModel::TypeColumn), (QStringList{"OPENING BALANCE", "CLOSING BALANCE"}));

    // No message and a message with neither balance nor entries lead to the same empty form, which
    // has no model.
    for (const std::optional<QJsonObject> &message : {std::optional<QJsonObject>(), std::optional(parse(R"({"gl_entries":[]})"))}) {
        auto empty = env.page(message);
        QCOMPARE(empty->form(), CustomerStatementPreviewPage::Form::Empty);
        QVERIFY(!empty->model());
        QCOMPARE(labelText(empty.get(), "PreviewEmptyRange"), QStringLiteral("01 Jan 2025 - 31 Jan 2025"));
        // The button is present on the empty form, but pressing it must start no download, hand
        // over no file and show no message.
        empty->findChild<QPushButton *>(QStringLiteral("DownloadPdfButton"))->click();
        QVERIFY(!empty->isDownloading());
    }
    QVERIFY(env.share->files.isEmpty());
    QVERIFY(env.notifier.messages().isEmpty());
}

void TestCustomerStatementPreview::downloadSavesAndReports()
{
    Env env;
    // The slash in the party name would act as a path separator, so it has to become an underscore
    // in the file name.
    auto page = env.page(parse(kStatement), QStringLiteral("Zed/Kiosk"));
    auto *button = page->findChild<QPushButton *>(QStringLiteral("DownloadPdfButton"));
    button->click();
    QVERIFY(page->isDownloading());
    QVERIFY(!button->isEnabled());
    button->click(); // ignored while one runs
    // One file after two clicks proves the second was ignored; it can be checked right away
    // because the share records before it waits.
    QCOMPARE(env.share->files.size(), 1);
    QCOMPARE(env.share->files.at(0).first, QStringLiteral("Zed_Kiosk_Customer_Statement_20250101_to_20250131.pdf"));
    QVERIFY(env.share->files.at(0).second.startsWith("%PDF"));
    QVERIFY(env.notifier.messages().isEmpty());

    env.clock.advance(1s);
    // A click gives the test no task to wait for, so it polls while the event loop lets the
    // download finish.
    QTRY_VERIFY(!page->isDownloading());
    QVERIFY(button->isEnabled());
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("PDF generated successfully!")});
    QCOMPARE(env.notifier.shown().at(0).options.isError, false);
    QCOMPARE(env.notifier.shown().at(0).options.durationMs, 4000);

    // The opening-balance-only form can be saved too.
    auto opening = env.page(parse(R"({"balance_brought_forward":5000})"));
    QCoro::Task<> run = opening->downloadStatement();
    env.clock.advance(1s);
    QCoro::waitFor(std::move(run));
    QCOMPARE(env.share->files.size(), 2);

    // A cancelled save reports nothing; a leading dot leaves the file name.
    env.notifier.clear();
    // The share then answers false without throwing, which the page must treat as neither success
    // nor error. The earlier messages were cleared first so that an empty list proves silence.
    env.share->cancel = true;
    auto hidden = env.page(parse(kStatement), QStringLiteral(".Zed Kiosk"));
    QCoro::Task<> cancelled = hidden->downloadStatement();
    env.clock.advance(1s);
    QCoro::waitFor(std::move(cancelled));
    QCOMPARE(env.share->files.size(), 3);
    QVERIFY(!env.share->files.at(2).first.startsWith(u'.'));
    QVERIFY(env.notifier.messages().isEmpty());
    QVERIFY(!hidden->isDownloading());
}

void TestCustomerStatementPreview::downloadFailureAndClosing()
{
    Env env;
    // The exception is thrown inside the share after the delay and must end in an error message,
    // with the page usable again, and not escape from the awaited task.
    env.share->failWith = QStringLiteral("Disk full");
    auto page = env.page(parse(kStatement));
    QCoro::Task<> run = page->downloadStatement();
    env.clock.advance(1s);
    QCoro::waitFor(std::move(run));
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Error generating PDF: Disk full")});
    QVERIFY(env.notifier.shown().at(0).options.isError);
    QVERIFY(!page->isDownloading());
    QVERIFY(page->findChild<QPushButton *>(QStringLiteral("DownloadPdfButton"))->isEnabled());

    // Closed while the file is being handed over: the share completes, nothing is reported.
    env.share->failWith.clear();
    env.notifier.clear();
    QCoro::Task<> pending = page->downloadStatement();
    // Destroys the page while its download is suspended, so whatever runs after the wait must not
    // touch the page. The count of two below includes the earlier failed save.
    page.reset();
    env.clock.advance(1s);
    QCoro::waitFor(std::move(pending));
    QCOMPARE(env.share->files.size(), 2);
    QVERIFY(env.notifier.messages().isEmpty());
}

void TestCustomerStatementPreview::opensFromAWindowAndCloses()
{
    Env env;
    QWidget window;
    window.resize(1200, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The task stays pending while the preview is open and finishes once it is closed, so it is
    // kept here and awaited only after the close button is clicked.
    QCoro::Task<> open = openCustomerStatementPreview(&window, env.ctx, QStringLiteral("Zed Kiosk"),
                                                      QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                                                      QDateTime(QDate(2025, 1, 31), QTime(23, 59)), parse(kStatement), env.share);
    CustomerStatementPreviewPage *page = nullptr;
    QTRY_VERIFY((page = window.findChild<CustomerStatementPreviewPage *>()) != nullptr);
    QCOMPARE(labelText(page, "PreviewPartyName"), QStringLiteral("Zed Kiosk"));
    QVERIFY(page->window()->width() >= 1000);
    page->findChild<QPushButton *>(QStringLiteral("ClosePreviewButton"))->click();
    QCoro::waitFor(std::move(open));
    // Polled because the page may leave the window's children slightly later than the task ends,
    // for instance when its deletion goes through the event loop.
    QTRY_VERIFY(!window.findChild<CustomerStatementPreviewPage *>());
}

QTEST_MAIN(TestCustomerStatementPreview)
#include "tst_CustomerStatementPreview.moc"
