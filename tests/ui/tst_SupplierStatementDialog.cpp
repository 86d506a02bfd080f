/*
 * Drives the supplier statement dialog, its payment dialogs and its ledger preview as a user
 * would, against a fake server and sample purchasing data. Fixture signs in, seeds three invoices
 * and shows a window; open() then puts the dialog over that window and waits for its first load,
 * so a test that needs other invoices or another window size sets them before open(). From there a
 * test clicks, types or awaits a task, and compares models, labels and notices with figures that
 * follow from the seed. A negative balance is money owed to the supplier, a positive one a credit.
 * Where a preview may save a file, RecordingShare stands in for the save dialog.
 */
#include "TestDisplays.h"
#include "PdfTools.h"
#include "SamplePurchasing.h"
#include "SampleSupplierStatement.h"
#include "ShellTestEnv.h"
#include "core/accounts/SupplierStatementPdf.h"
#include "ui/print/FileShareSeam.h"
#include "ui/purchasing/PayPurchaseInvoiceDialog.h"
#include "ui/purchasing/StatementPreviewPage.h"
#include "ui/purchasing/SupplierStatementDialog.h"
#include "core/purchasing/SupplierStatementModels.h"
#include "ui/style/Tones.h"
#include "ui/style/ShellStyle.h"
#include "ui/app/MainWindow.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QTableView>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>
#include <QtTest>

namespace {

// The server method the tests look up by name, both to count the requests sent to it and to put
// their own answers in its place.
const QString kStatement = QStringLiteral("statement.customer_balance.supplier_details_and_payments");
const QString kSupplier = QStringLiteral("Mukwano & Sons Ltd");

// Text that is not valid JSON, or not an object, comes back as an empty object without an error,
// so a typing slip in a literal shows up only as missing fields.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Payment modes handed to the dialog when it opens. There are two, so that the tests can select a
// method by index 0 or 1.
QList<QJsonObject> modes()
{
    return {obj(R"({"name":"Cash"})"), obj(R"({"name":"Bank Transfer"})")};
}

// Records what it is handed and answers whether the user kept the file.
class RecordingShare final : public FileShareSeam
{
public:
    // Finishes without suspending, so the file is already recorded when the caller goes on. The
    // parameters are taken by value, which keeps them alive in the coroutine however long the
    // caller's own copies last.
    QCoro::Task<bool> share(QByteArray bytes, QString fileName, QPointer<QWidget>) override
    {
        files.append({fileName, bytes});
        co_return keep;
    }
    // Name and content in the order offered. A file is recorded even when keep is false, so the
    // count tells how often the page got as far as offering one.
    QList<QPair<QString, QByteArray>> files;
    // The answer given to the page: true as if the user saved the file, false as if the save
    // dialog was cancelled. It is read at each call, so a test can switch it between two
    // downloads.
    bool keep = true;
};

struct Fixture
{
    // Declared first and so destroyed last: the window, and a dialog still under it, can reach the
    // backend and the context while they are torn down.
    ShellTestEnv env;
    QWidget window;
    // Turns null by itself when the dialog is deleted, which is what lets the destructor ask
    // whether there is still one to close.
    QPointer<SupplierStatementDialog> dialog;

    Fixture()
    {
        env.signIn(QStringLiteral("Admin"));
        // The supplier's invoices of this month, before the sample is first read.
        SamplePurchasing &p = SamplePurchasing::of(*env.backend);
        // The two figures are the total and the part paid: 600,000 of 600,000 leaves nothing,
        // 1,500 and 500 are unpaid, so 2,000 is due. The balances expected in the tests below rest
        // on these three rows.
        p.invoices = QJsonArray{
            SamplePurchasing::invoice(kSupplier, QStringLiteral("PINV-0001"), QStringLiteral("2026-01-03"), 600000, 600000, QStringLiteral("Paid")),
            SamplePurchasing::invoice(kSupplier, QStringLiteral("PINV-0002"), QStringLiteral("2026-01-10"), 1500, 0, QStringLiteral("Unpaid")),
            SamplePurchasing::invoice(kSupplier, QStringLiteral("PINV-0003"), QStringLiteral("2026-01-12"), 500, 0, QStringLiteral("Unpaid")),
        };
        window.resize(1200, 900);
        window.show();
    }
    ~Fixture()
    {
        // Closes a dialog that is still open while the window and the environment both exist;
        // members are destroyed only after this body has run.
        if (dialog)
            dialog->reject();
    }
    // Returns once the first load has ended, so a test can read the statement straight away. The
    // dialog is found as a child of the window, which is why the window has to be its parent.
    void open(const QString &supplier = kSupplier)
    {
        showSupplierStatementDialog(&window, env.ctx, supplier, env.server.baseUrl(), modes());
        dialog = window.findChild<SupplierStatementDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->isLoading());
    }
};

QString label(QWidget *w, const char *name)
{
    // A missing label gives a text that no expected value equals, so the comparison fails with a
    // readable message instead of crashing on a null pointer.
    auto *l = w->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<none>");
}

// With POS_SCREENSHOTS set to a folder, keeps a picture of the window there.
void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("POS_SCREENSHOTS");
    if (!dir.isEmpty()) {
        // Pending layout and paint events are handled first, otherwise the picture could show the
        // state before the last change. The whole top-level window is grabbed, so a dialog is seen
        // together with what lies under it.
        QCoreApplication::processEvents();
        w->window()->grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
    }
}

} // namespace

class TestSupplierStatementDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsThisMonth();
    void cardsNeverScrollSideways();
    void searchAndTabs();
    void latestRangeStands();
    void failedLoadKeepsStatement();
    void partialPaymentNamesAmountPaid();
    void advancePayment();
    void previewLedgerAndSave();
    void previewFiguresAddUpToTheCent();
    void previewColumnsKeepTheirText_data();
    void previewColumnsKeepTheirText();
    void cardsAreSeenWhole_data();
    void cardsAreSeenWhole();
    void goesWithItsWindow_data();
    void goesWithItsWindow();
};

// Checks the first load from both ends: the query the server received, and what the dialog made of
// the answer. One request is expected, covering the first of the month up to the 15th, not the
// whole month.
void TestSupplierStatementDialog::loadsThisMonth()
{
    Fixture f;
    f.open();
    const auto sent = f.env.server.requestsTo(kStatement);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].queryValue(QStringLiteral("supplier")), kSupplier);
    QCOMPARE(sent[0].queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-01"));
    QCOMPARE(sent[0].queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
    // The request has to carry the signed-in session, not only the right query.
    QCOMPARE(sent[0].header("cookie"), QByteArray("sid=") + SampleBackend::kSessionId);

    const SupplierStatement &s = *f.dialog->statement();
    // 1,500 and 500 unpaid make 2,000, negative because it is owed. The labels further down show
    // the same amount without its sign, since their wording already says who owes whom.
    QCOMPARE(s.outstandingAmount, -2000.0);
    QCOMPARE(f.dialog->filteredInvoiceCount(), 3);
    SupplierInvoiceListModel *m = f.dialog->invoiceModel();
    // Cards run from the newest invoice to the oldest: row 0 is PINV-0003 of 12 January, row 2 is
    // PINV-0001 of 3 January, the paid one. Other tests rely on this order when they address a
    // card by row.
    QCOMPARE(m->index(0).data(SupplierInvoiceListModel::TitleRole).toString(), QStringLiteral("PINV-0003"));
    QCOMPARE(m->index(2).data(SupplierInvoiceListModel::StatusChipRole).toString(), QStringLiteral("PAID"));
    QCOMPARE(label(f.dialog, "SummaryTotalLabel"), QStringLiteral("Amount Due to Supplier"));
    QCOMPARE(label(f.dialog, "SummaryTotalValue"), QStringLiteral("UGX 2,000"));
    QCOMPARE(f.dialog->payButton()->text(), QStringLiteral("Pay Supplier (UGX 2,000)"));
    QCOMPARE(label(f.dialog, "StatementPeriod"), QStringLiteral("Statement Period: 01 Jan 2026 - 15 Jan 2026"));
    // Opens the middle card for the picture only; no check follows. The wait gives the opened card
    // time to settle before it is grabbed.
    f.dialog->invoiceModel()->toggleExpanded(1);
    f.dialog->invoiceView()->doItemsLayout();
    QTest::qWait(400);
    shot(f.dialog, "statement");
}

// Opened cards make the statement scroll: its vertical scroll bar takes room
// from the cards, which are laid out again at the narrower width, never
// scrolled sideways.
void TestSupplierStatementDialog::cardsNeverScrollSideways()
{
    Fixture f;
    QJsonArray &invoices = SamplePurchasing::of(*f.env.backend).invoices;
    invoices.removeLast(); // two cards: they fit until opened
    f.window.resize(1600, 1000);
    f.open();
    QListView *view = f.dialog->invoiceView();
    // True while an animation anywhere under the dialog is running. Sizes measured during the
    // opening would belong to a dialog that is still growing.
    const auto opening = [&f] {
        for (QVariantAnimation *a : f.dialog->findChildren<QVariantAnimation *>())
            if (a->state() == QAbstractAnimation::Running)
                return true;
        return false;
    };
    QTRY_VERIFY(view->isVisible() && !opening()); // opened to its full width
    auto *statement = f.dialog->findChild<QScrollArea *>(QStringLiteral("StatementScroll"));
    QVERIFY(statement);
    QScrollBar *bar = statement->verticalScrollBar();
    // The starting condition of the test: if the bar were there already, the cards would have been
    // laid out narrow from the start and its arrival would prove nothing.
    QVERIFY(!bar->isVisible());
    // One card after the other, as a person opens them: the scroll bar comes
    // when the cards are already laid out at the full width.
    for (int row = 0; row < f.dialog->invoiceModel()->rowCount(); ++row) {
        f.dialog->invoiceModel()->toggleExpanded(row);
        // Lets the layout catch up after each card. Toggling them in one go could bring the bar in
        // before a layout at full width had happened.
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(bar->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    // A hidden bar alone would not be enough, because a view can still be scrolled by other means
    // when its range is above zero. A maximum of 0 means there is nowhere to scroll to.
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    for (int row = 0; row < f.dialog->invoiceModel()->rowCount(); ++row)
        QVERIFY(view->visualRect(f.dialog->invoiceModel()->index(row)).right() < view->viewport()->width());
    // The list has grown with its opened cards: the last ends inside it.
    const int last = f.dialog->invoiceModel()->rowCount() - 1;
    QVERIFY(view->visualRect(f.dialog->invoiceModel()->index(last)).bottom() < view->viewport()->height());
}

// The search text is matched without its outer spaces and without regard to case, and it filters
// both lists whichever tab is open. With payments shown, the results line counts payments (0),
// while the other tab's caption still gives its one matching invoice.
void TestSupplierStatementDialog::searchAndTabs()
{
    Fixture f;
    f.open();
    f.dialog->setCurrentTab(1);
    QTest::keyClicks(f.dialog->searchField(), QStringLiteral("  pinv-0002 "));
    QCOMPARE(f.dialog->filteredInvoiceCount(), 1);
    QCOMPARE(f.dialog->filteredPaymentCount(), 0);
    QCOMPARE(label(f.dialog, "SearchResultsLine"), QStringLiteral("0 results found"));
    QCOMPARE(f.dialog->findChild<QPushButton *>(QStringLiteral("InvoicesTab"))->text(), QStringLiteral("Purchase Invoices (1)"));
    // A reload empties the search field but stays on the chosen tab, so the payment hidden by the
    // filter is back in the count.
    QCoro::waitFor(f.dialog->fetchStatement());
    QCOMPARE(f.dialog->searchField()->text(), QString());
    QCOMPARE(f.dialog->currentTab(), 1);
    QCOMPARE(f.dialog->filteredPaymentCount(), 1); // the seeded payment of the paid invoice
}

// Two loads overlap and their answers arrive in the wrong order. The dialog has to keep the range
// asked for last, not the answer received last.
void TestSupplierStatementDialog::latestRangeStands()
{
    Fixture f;
    f.open();
    // The first range answers late; the second, started after it, answers first.
    f.env.server.onMethod("GET", kStatement, [](const FakeRequest &req) {
        // The answer is chosen by the start date asked for: December gets -111 after 500 ms, any
        // other range -222 at once. The two amounts differ so that the final balance tells which
        // answer was kept.
        const bool december = req.queryValue(QStringLiteral("from_date")).startsWith(QLatin1String("2025-12"));
        QJsonObject m;
        m.insert(QStringLiteral("outstanding_amount"), december ? -111 : -222);
        FakeResponse r = FakeResponse::message(m);
        return december ? r.after(500) : r;
    });
    // The task is kept rather than awaited here, so the second range can be started while this one
    // is still under way.
    auto first = f.dialog->applyDateRange(QDateTime(QDate(2025, 12, 1), QTime(0, 0)), QDateTime(QDate(2025, 12, 31), QTime(0, 0)));
    // Counts the load from opening plus the December one. Waiting for it makes sure the late
    // request has really reached the server before the second range is asked for.
    QTRY_COMPARE(f.env.server.requestsTo(kStatement).size(), 2);
    QCoro::waitFor(f.dialog->applyDateRange(QDateTime(QDate(2026, 1, 2), QTime(0, 0)), QDateTime(QDate(2026, 1, 9), QTime(0, 0))));
    // The late answer must have been dealt with before the checks. Without this wait the test
    // could pass simply because -111 had not arrived yet.
    QCoro::waitFor(std::move(first));
    QTRY_VERIFY(!f.dialog->isLoading());
    QCOMPARE(f.dialog->statement()->outstandingAmount, -222.0);
    QCOMPARE(f.dialog->rangeStart().date(), QDate(2026, 1, 2));
    // A load overtaken by a newer one is dropped silently: it is not reported to the user as a
    // failure.
    QVERIFY(f.env.notifier.messages().isEmpty());
}

// Covers two kinds of failure in turn, an answer that cannot be read and an HTTP error. Each gives
// its own notice, and the figures already on screen stay.
void TestSupplierStatementDialog::failedLoadKeepsStatement()
{
    Fixture f;
    f.open();
    f.env.server.onMethod("GET", kStatement, [](const FakeRequest &) {
        // The amount is a text, "12", instead of a number. It is refused as unreadable rather than
        // converted, so the balance becomes neither 12 nor 0.
        return FakeResponse::message(obj(R"({"outstanding_amount":"12"})"));
    });
    QCoro::waitFor(f.dialog->fetchStatement());
    QCOMPARE(f.env.notifier.messages().value(0),
             QStringLiteral("Could not refresh the statement. The server's answer could not be read. Try again; if it keeps "
                            "happening, tell the administrator."));
    QCOMPARE(f.dialog->statement()->outstandingAmount, -2000.0);
    f.env.server.onMethod("GET", kStatement, [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}, 503); });
    QCoro::waitFor(f.dialog->fetchStatement());
    // Index 1, because the notice of the first failure is still in the list. value() gives an
    // empty text if there is no second one, so the comparison fails without reading past the end.
    QCOMPARE(f.env.notifier.messages().value(1),
             QStringLiteral("Could not refresh the statement. The server answered with an error (HTTP 503). Try again; if it "
                            "keeps happening, tell the administrator."));
    QCOMPARE(f.env.notifier.shown().value(1).options.durationMs, 3000);
}

// Pays first from the statement as a whole, then from one invoice. After each payment the reloaded
// figures and the full list of notices are compared, so a second notice from the statement itself
// would fail the test.
void TestSupplierStatementDialog::partialPaymentNamesAmountPaid()
{
    Fixture f;
    f.open();
    QTest::mouseClick(f.dialog->payButton(), Qt::LeftButton);
    QPointer<PayPurchaseInvoiceDialog> pay;
    // The dialog may appear only after a turn of the event loop, so the search is repeated until
    // it finds one. The inner parentheses keep the assignment a single argument that is tested as
    // a condition.
    QTRY_VERIFY((pay = f.window.findChild<PayPurchaseInvoiceDialog *>()));
    // A direct payment goes to the supplier without naming an invoice. The field starts with the
    // full amount due, as plain digits without separators.
    QVERIFY(pay->isDirectPayment());
    QCOMPARE(pay->partyName(), kSupplier);
    QCOMPARE(pay->amountField()->text(), QStringLiteral("2000"));
    // Selecting first makes the typed digits replace the suggested 2000; otherwise they would be
    // added to it. What is left is -2,000 + 1,200 = -800.
    pay->amountField()->selectAll();
    QTest::keyClicks(pay->amountField(), QStringLiteral("1200"));
    pay->selectMethod(1);
    QTest::mouseClick(pay->payButton(), Qt::LeftButton);
    // The reload shows the payment and what is still due.
    QTRY_COMPARE(f.dialog->statement()->outstandingAmount, -800.0);
    // One payment, one notice: the payment dialog's, naming what was paid.
    QCOMPARE(f.env.notifier.messages(), QStringList{QStringLiteral("Payment of UGX 1,200 to supplier processed successfully!")});
    // The seeded payment of the paid invoice and the one just made.
    QCOMPARE(f.dialog->filteredPaymentCount(), 2);
    QCOMPARE(f.dialog->payButton()->text(), QStringLiteral("Pay Supplier (UGX 800)"));

    // "Pay Now" on an invoice card lowers that invoice's outstanding.
    f.env.notifier.clear();
    QCoro::waitFor(f.dialog->fetchStatement());
    auto payInvoice = f.dialog->showPayInvoiceDialog(f.dialog->invoiceModel()->invoiceAt(1)); // PINV-0002, 1,500
    QTRY_VERIFY((pay = f.window.findChild<PayPurchaseInvoiceDialog *>()));
    QCOMPARE(pay->invoiceName(), QStringLiteral("PINV-0002"));
    // The 1,200 paid directly was not set against an invoice, so this one still stands at its full
    // 1,500.
    QCOMPARE(pay->outstandingAmount(), 1500.0);
    pay->selectMethod(0);
    QTest::mouseClick(pay->payButton(), Qt::LeftButton);
    // The task ends after the payment dialog has done its work, so it is awaited only after the
    // click; awaiting it before would block with nobody there to press Pay.
    QCoro::waitFor(std::move(payInvoice));
    QTRY_COMPARE(f.dialog->invoiceModel()->index(1).data(SupplierInvoiceListModel::StatusChipRole).toString(), QStringLiteral("PAID"));
    QCOMPARE(f.env.notifier.messages(), QStringList{QStringLiteral("Payment of UGX 1,500 processed successfully!")});
}

// With a balance of exactly 0 the dialog takes the credit side: the total is called a credit and
// the button offers an advance. An extra question comes before the payment dialog, which then
// starts without a suggested amount.
void TestSupplierStatementDialog::advancePayment()
{
    Fixture f;
    // Nothing bought and nothing owed.
    SamplePurchasing::of(*f.env.backend).invoices = QJsonArray{};
    SamplePurchasing::of(*f.env.backend).balances = QJsonArray{};
    f.open(QStringLiteral("Nile Breweries"));
    QCOMPARE(f.dialog->payButton()->text(), QStringLiteral("Make Advance Payment"));
    QCOMPARE(label(f.dialog, "SummaryTotalLabel"), QStringLiteral("Credit Balance"));
    QTest::mouseClick(f.dialog->payButton(), Qt::LeftButton);
    QPointer<QDialog> ask;
    QTRY_VERIFY((ask = f.window.findChild<QDialog *>(QStringLiteral("AdvancePaymentDialog"))));
    // The line about existing credit is left out when there is none to speak of.
    QVERIFY(!ask->findChild<QLabel *>(QStringLiteral("AdvanceCreditLine")));
    QTest::mouseClick(ask->findChild<QPushButton *>(QStringLiteral("AdvanceConfirmButton")), Qt::LeftButton);
    QPointer<PayPurchaseInvoiceDialog> pay;
    QTRY_VERIFY((pay = f.window.findChild<PayPurchaseInvoiceDialog *>()));
    QCOMPARE(pay->amountField()->text(), QString());
    pay->selectMethod(0);
    QTest::keyClicks(pay->amountField(), QStringLiteral("50000"));
    QTest::mouseClick(pay->payButton(), Qt::LeftButton);
    // Paid with nothing owed, the 50,000 becomes a credit, hence the positive sign.
    QTRY_COMPARE(f.dialog->statement()->outstandingAmount, 50000.0);
    QCOMPARE(f.env.notifier.messages(), QStringList{QStringLiteral("Payment of UGX 50,000 to supplier processed successfully!")});
}

// Builds the preview page directly from the loaded statement, without the dialog around it, and
// follows it through a cancelled save, a kept one and an empty statement.
void TestSupplierStatementDialog::previewLedgerAndSave()
{
    Fixture f;
    f.open();
    const SupplierStatement s = *f.dialog->statement();
    // Shared with the page, so the test can change the answer and count the files while the page
    // is using it.
    auto share = std::make_shared<RecordingShare>();
    StatementPreviewPage page(f.env.ctx, kSupplier, QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                              QDateTime(QDate(2026, 1, 15), QTime(10, 0)), s.data, s.invoices, s.payments);
    page.setShareSeam(share);
    page.resize(1100, 700);
    page.show();
    QCOMPARE(page.form(), StatementPreviewPage::Form::Statement);
    shot(&page, "statement_preview");
    if (!qEnvironmentVariable("POS_SCREENSHOTS").isEmpty()) {
        const SupplierLedger &l = page.ledger();
        PdfTools::write(qEnvironmentVariable("POS_SCREENSHOTS") + QStringLiteral("/statement.pdf"),
                        QCoro::waitFor(SupplierStatementPdf(kSupplier, DateRange{QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                                                                 QDateTime(QDate(2026, 1, 15), QTime(0, 0))},
                                                            l.openingBalance, l.closingBalance, l.totalPurchases, l.totalPayments,
                                                            l.transactions, f.env.clock, Palette::documentColours())
                                           .generate()));
    }
    SupplierLedgerModel *m = page.model();
    QStringList types;
    for (int r = 0; r < m->rowCount(); ++r)
        types << m->index(r, SupplierLedgerModel::TypeColumn).data().toString();
    // The ledger runs from oldest to newest, the reverse of the cards, and gains an opening row in
    // front and two summary rows at the end. In figures: 600,000 bought, 600,000 paid, then 1,500
    // and 500 bought, closing at 2,000.
    QCOMPARE(types, (QStringList{"OPENING BALANCE", "PURCHASE INVOICE", "PAYMENT ENTRY (Cash)", "PURCHASE INVOICE", "PURCHASE INVOICE",
                                 "TOTALS", "CLOSING BALANCE"}));
    QCOMPARE(label(&page, "SupplierNote"), QStringLiteral("Note: You owe supplier 2,000 UGX"));
    QCOMPARE(label(&page, "OutstandingBadge"), QStringLiteral("2,000 UGX"));
    QCOMPARE(label(&page, "ClosingBalance"), QStringLiteral("2,000 UGX"));

    share->keep = false; // the user cancels the save dialog
    QCoro::waitFor(page.downloadStatement());
    // The document is made and offered even though the user then turns it down; only the success
    // notice is held back.
    QCOMPARE(share->files.size(), 1);
    // The name is made of the supplier, then the first and last day of the range as year, month
    // and day, so saved statements sort by date.
    QCOMPARE(share->files[0].first, QStringLiteral("Mukwano & Sons Ltd_Supplier_Statement_20260101_to_20260115.pdf"));
    QVERIFY(share->files[0].second.startsWith("%PDF"));
    QVERIFY(f.env.notifier.messages().isEmpty());
    share->keep = true;
    QCoro::waitFor(page.downloadStatement());
    QCOMPARE(f.env.notifier.messages(), QStringList{QStringLiteral("PDF generated successfully!")});
    QVERIFY(!page.isDownloading());

    // Nothing at all to print: no rows, no opening balance.
    StatementPreviewPage empty(f.env.ctx, kSupplier, QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                               QDateTime(QDate(2026, 1, 15), QTime(0, 0)), std::nullopt, {}, {});
    empty.setShareSeam(share);
    QCOMPARE(empty.form(), StatementPreviewPage::Form::Empty);
    QCoro::waitFor(empty.downloadStatement());
    // Still the two files from before: the empty page shares the same recorder, and its download
    // ends without offering a file.
    QCOMPARE(share->files.size(), 2);
}

// Amounts with cents are written with them wherever the ledger adds them up:
// the rows, their totals, the running balance, the closing balance, the
// amount owed and the note agree to the cent, on screen and on paper.
void TestSupplierStatementDialog::previewFiguresAddUpToTheCent()
{
    // Only the environment is used here. The page is given its rows directly, so the amounts do
    // not depend on the seeded invoices.
    Fixture f;
    const QList<QJsonObject> invoices{
        obj(R"({"invoice_name": "PINV-1", "posting_date": "2026-01-03", "total_amount": 333.33})"),
        obj(R"({"invoice_name": "PINV-2", "posting_date": "2026-01-04", "total_amount": 333.33})"),
        obj(R"({"invoice_name": "PINV-3", "posting_date": "2026-01-05", "total_amount": 333.34})"),
    };
    const QList<QJsonObject> payments{
        obj(R"({"payment_entry_name": "ACC-PAY-1", "posting_date": "2026-01-06", "paid_amount": 500.5, "mode_of_payment": "Mobile Money"})"),
    };
    StatementPreviewPage page(f.env.ctx, kSupplier, QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                              QDateTime(QDate(2026, 1, 15), QTime(10, 0)), obj(R"({"balance_brought_forward": 0})"), invoices,
                              payments);
    page.resize(1024, 700);
    page.show();
    SupplierLedgerModel *m = page.model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c : {SupplierLedgerModel::TypeColumn, SupplierLedgerModel::DebitColumn, SupplierLedgerModel::CreditColumn,
                      SupplierLedgerModel::BalanceColumn})
            cells << m->index(r, c).data().toString();
        rows << cells.join(QStringLiteral(" | "));
    }
    // Purchases stand in the credit column and payments in the debit column. The balance runs
    // 333.33, 666.66, 1,000, then 1,000 - 500.50 = 499.50. Whole amounts are written without
    // decimals, others with two, so 500.5 becomes 500.50.
    QCOMPARE(rows, (QStringList{"OPENING BALANCE |  |  | 0 UGX",
                                "PURCHASE INVOICE |  | 333.33 UGX | 333.33 UGX",
                                "PURCHASE INVOICE |  | 333.33 UGX | 666.66 UGX",
                                "PURCHASE INVOICE |  | 333.34 UGX | 1,000 UGX",
                                "PAYMENT ENTRY (Mobile Money) | 500.50 UGX |  | 499.50 UGX",
                                "TOTALS | 500.50 UGX | 1,000 UGX | ",
                                "CLOSING BALANCE |  |  | 499.50 UGX"}));
    QCOMPARE(label(&page, "OutstandingBadge"), QStringLiteral("499.50 UGX"));
    QCOMPARE(label(&page, "ClosingBalance"), QStringLiteral("499.50 UGX"));
    QCOMPARE(label(&page, "SupplierNote"), QStringLiteral("Note: You owe supplier 499.50 UGX"));

    // Reading the document back needs external tools. The screen checks have already run by now,
    // so a machine without them skips only the part on paper.
    if (!PdfTools::available())
        QSKIP("poppler-utils is not installed (scripts/install-deps installs it)");
    const SupplierLedger &l = page.ledger();
    QTemporaryDir dir;
    const QStringList lines = PdfTools::writeAndRead(
        dir.filePath(QStringLiteral("cents.pdf")),
        QCoro::waitFor(SupplierStatementPdf(kSupplier, DateRange{QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                                                 QDateTime(QDate(2026, 1, 15), QTime(0, 0))},
                                            l.openingBalance, l.closingBalance, l.totalPurchases, l.totalPayments,
                                            l.transactions, f.env.clock, Palette::documentColours())
                           .generate()));
    const QString all = lines.join(u'\n');
    for (const QString &expected : {QStringLiteral("Total Purchases: UGX 1,000"), QStringLiteral("Total Payments: UGX 500.50"),
                                    QStringLiteral("03/01/26 PURCHASE INVOICE PINV-1 333.33 333.33"),
                                    QStringLiteral("05/01/26 PURCHASE INVOICE PINV-3 333.34 1,000"),
                                    QStringLiteral("TOTALS 500.50 1,000"), QStringLiteral("CLOSING BALANCE 499.50")})
        QVERIFY2(lines.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + all));
}

void TestSupplierStatementDialog::previewColumnsKeepTheirText_data()
{
    // Supplies the "display" column, one row per screen size; the window is then sized from it as
    // the program would size its own.
    addDisplayRows();
}

// The ledger preview in its dialog over the window: voucher numbers, amounts
// and column heads have the room they take; where the columns are wider than
// the dialog, the table scrolls sideways to them.
void TestSupplierStatementDialog::previewColumnsKeepTheirText()
{
    QFETCH(QSize, display);
    Fixture f;
    SamplePurchasing::of(*f.env.backend).invoices = QJsonArray{
        SamplePurchasing::invoice(kSupplier, QStringLiteral("ACC-PINV-2026-00001"), QStringLiteral("2026-01-03"), 1616160, 1616160,
                                  QStringLiteral("Paid")),
        SamplePurchasing::invoice(kSupplier, QStringLiteral("ACC-PINV-2026-00002"), QStringLiteral("2026-01-10"), 6462144, 0,
                                  QStringLiteral("Unpaid")),
    };
    f.window.resize(MainWindow::windowPixelsFor(display));
    f.open();
    const SupplierStatement s = *f.dialog->statement();
    // A payment whose mode makes a long voucher type, of an amount with cents.
    QList<QJsonObject> payments = s.payments;
    payments.append(obj(R"({"payment_entry_name": "ACC-PAY-2026-00042", "posting_date": "2026-01-12",
                            "paid_amount": 1234567.5, "mode_of_payment": "Mobile Money"})"));
    // The task lives as long as the preview is open, so it is kept in a variable and checked at
    // the end. The page is there as soon as the call returns, which is why it can be looked up at
    // once.
    QCoro::Task<> preview = openStatementPreview(&f.window, f.env.ctx, kSupplier, QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                         QDateTime(QDate(2026, 1, 15), QTime(10, 0)), s.data, s.invoices, payments,
                         std::make_shared<RecordingShare>());
    auto *page = f.window.findChild<StatementPreviewPage *>();
    QVERIFY(page);
    auto *table = page->findChild<QTableView *>(QStringLiteral("PreviewLedgerTable"));
    QVERIFY(table);
    QTRY_VERIFY(table->isVisible() && table->viewport()->width() > 0);
    QCoreApplication::processEvents();
    QHeaderView *heads = table->horizontalHeader();
    const QAbstractItemModel *m = table->model();
    // Cells keep 10 each side; voucher types, numbers and amounts may be bold.
    const QFontMetrics bold(ShellStyle::font(12, QFont::Bold));
    bool mobile = false;
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString head = m->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(heads->sectionSize(c) >= heads->sectionSizeHint(c),
                 qPrintable(QStringLiteral("%1: %2 of %3").arg(head).arg(heads->sectionSize(c)).arg(heads->sectionSizeHint(c))));
        for (int r = 0; r < m->rowCount(); ++r) {
            mobile = mobile || m->index(r, c).data().toString() == QLatin1String("PAYMENT ENTRY (Mobile Money)");
            const QString text = m->index(r, c).data().toString();
            QVERIFY2(heads->sectionSize(c) >= bold.horizontalAdvance(text) + 20,
                     qPrintable(QStringLiteral("%1 in %2: %3 of %4").arg(text, head).arg(heads->sectionSize(c)).arg(bold.horizontalAdvance(text) + 20)));
        }
    }
    // Proves that the long voucher type was really among the measured cells; without that row the
    // loop could pass on short texts alone.
    QVERIFY(mobile);
    const bool wider = heads->length() > table->viewport()->width();
    // Checked in both directions: columns that fit must not bring a scroll bar, and columns that
    // do not fit must bring one that can move.
    QCOMPARE(table->horizontalScrollBar()->isVisible(), wider);
    QCOMPARE(table->horizontalScrollBar()->maximum() > 0, wider);
    Q_EMIT page->closeRequested();
    // Closing the page has to end the task that opened it; a preview that stayed waiting would
    // leave it unfinished.
    QTRY_VERIFY(preview.isReady());
}

void TestSupplierStatementDialog::cardsAreSeenWhole_data()
{
    addDisplayRows();
}

// The statement over the window: at least two whole invoice cards can be in
// sight at once, where the cards begin.
void TestSupplierStatementDialog::cardsAreSeenWhole()
{
    QFETCH(QSize, display);
    Fixture f;
    f.window.resize(MainWindow::windowPixelsFor(display));
    f.open();
    QListView *cards = f.dialog->invoiceView();
    QTRY_VERIFY(cards->isVisible() && cards->model()->rowCount() == 3);
    const auto opening = [&f] {
        for (QVariantAnimation *a : f.dialog->findChildren<QVariantAnimation *>())
            if (a->state() == QAbstractAnimation::Running)
                return true;
        return false;
    };
    QTRY_VERIFY(!opening()); // opened to its full size
    QCoreApplication::processEvents();
    QScrollArea *statement = nullptr;
    // Climbs from the list to the scroll area around it. The search starts at the parent because
    // the list does its own scrolling and is not the area wanted.
    for (QWidget *w = cards->parentWidget(); w && !statement; w = w->parentWidget())
        statement = qobject_cast<QScrollArea *>(w);
    if (statement)
        statement->verticalScrollBar()->setValue(cards->mapTo(statement->widget(), QPoint(0, 0)).y());
    QCoreApplication::processEvents();
    const int twoCards = cards->visualRect(cards->model()->index(0, 0)).height() +
                         cards->visualRect(cards->model()->index(1, 0)).height();
    // The visible region is cut off by the widgets around the list, so it gives what a person can
    // see. The viewport's own height would not do, as a list that grows with its cards may reach
    // far beyond the screen.
    const int inSight = cards->viewport()->visibleRegion().boundingRect().height();
    QVERIFY2(inSight >= twoCards, qPrintable(QStringLiteral("%1 of %2").arg(inSight).arg(twoCards)));
}


void TestSupplierStatementDialog::goesWithItsWindow_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("invoices shown") << 0;
    QTest::newRow("payments shown") << 1;
}

// The window under an open statement goes (the program closes): the statement
// goes with it, its cards still shown as it hides, and nothing it showed is
// read after it was freed.
void TestSupplierStatementDialog::goesWithItsWindow()
{
    QFETCH(int, tab);
    Fixture f;
    // A window of its own on the heap, because the test has to delete it midway. The fixture's
    // window stays untouched, and its dialog pointer stays null, so the fixture has nothing to
    // close afterwards.
    auto *window = new QWidget;
    window->resize(1200, 900);
    window->show();
    showSupplierStatementDialog(window, f.env.ctx, kSupplier, f.env.server.baseUrl(), modes());
    const QPointer<SupplierStatementDialog> dialog = window->findChild<SupplierStatementDialog *>();
    QVERIFY(dialog);
    QTRY_VERIFY(!dialog->isLoading());
    dialog->setCurrentTab(tab);
    QListView *cards = tab == 0 ? dialog->invoiceView() : dialog->paymentView();
    // The cards have to be on screen with rows in them when the window goes; a list that is empty
    // or hidden would not exercise the teardown this test is about.
    QTRY_VERIFY(cards->isVisible() && cards->model()->rowCount() > 0);
    delete window;
    // The guarded pointer is null only if the dialog was deleted along with its parent, not merely
    // hidden.
    QVERIFY(!dialog);
}

QTEST_MAIN(TestSupplierStatementDialog)
#include "tst_SupplierStatementDialog.moc"
