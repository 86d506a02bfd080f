// g++ 12 takes a std::optional<qint64> built in a conditional, then read
// only once engaged, for one read uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "Animations.h"
#include "CardReach.h"
#include "FormWalk.h"
#include "PosTestEnv.h"
#include "SampleExpenses.h"
#include "SampleInvoices.h"
#include "SampleMaterialRequests.h"
#include "SamplePurchasing.h"
#include "SampleSalesRecords.h"
#include "SampleStatement.h"
#include "ShellTestEnv.h"
#include "TestDisplays.h"
#include "core/format/Json.h"
#include "core/purchasing/ProcurementModels.h"
#include "core/purchasing/ProcurementState.h"
#include "core/sales/ReceivePaymentService.h"
#include "core/transfers/MaterialRequestListModel.h"
#include "ui/print/PrintDialogSeam.h"
#include "ui/invoices/InvoiceDetailPopup.h"
#include "ui/sales/WorkspaceWidgets.h"
#include "core/pos/CheckoutPreview.h"
#include "core/pos/PosState.h"
#include "core/purchasing/SupplierPayment.h"
#include "core/purchasing/SupplierStatementModels.h"
#include "core/sales/SalesWorkspace.h"
#include "ui/app/MainWindow.h"
#include "ui/customers/CustomerBalancesDialog.h"
#include "ui/customers/ReceivePaymentDialog.h"
#include "ui/expenses/ExcessCashPostDialog.h"
#include "ui/expenses/ExpenseAddTab.h"
#include "ui/expenses/ExpenseBottomSheet.h"
#include "ui/invoices/PayNowDialog.h"
#include "ui/pos/CartLineUomDialog.h"
#include "ui/pos/CheckoutPopup.h"
#include "ui/pos/CheckoutSections.h"
#include "ui/pos/PaymentLineRow.h"
#include "ui/pos/ReceiptPreviewView.h"
#include "ui/pos/SaleCompletion.h"
#include "ui/pos/SupermarketPOS.h"
#include "ui/pos/UomSelectionDialog.h"
#include "ui/purchasing/ManagementDashboard.h"
#include "ui/purchasing/PayPurchaseInvoiceDialog.h"
#include "ui/purchasing/PurchaseInvoiceDetail.h"
#include "ui/purchasing/SupplierStatementDialog.h"
#include "ui/reports/SalesSummarySheet.h"
#include "ui/sales/InvoicesBottomSheet.h"
#include "ui/sales/ReceivePaymentBottomSheet.h"
#include "ui/sales/WorkspaceWideLayout.h"
#include "ui/sales/WorkspaceCompactLayout.h"
#include "core/pos/PosLayoutRules.h"
#include "ui/transfers/MaterialRequestApproveDialog.h"
#include "ui/transfers/MaterialRequestDetailsDialog.h"
#include "ui/transfers/MaterialRequestDialog.h"
#include "ui/transfers/MaterialTransferDialog.h"
#include "ui/transfers/StockItemRows.h"
#include "ui/purchasing/NewPurchaseScreen.h"
#include "ui/purchasing/PurchaseItemsStep.h"
#include "ui/invoices/SalesReturnDialog.h"
#include "ui/invoices/SalesReturnDialogParts.h"
#include "core/purchasing/PurchaseLinesModel.h"
#include "core/sales/SalesReturnRules.h"
#include "core/transfers/MaterialRequestService.h"
#include "core/transfers/StockRequestService.h"
#include <QCompleter>
#include <QJsonDocument>
#include <QListWidget>
#include "ui/transfers/ViewMaterialRequestsDialog.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QListView>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

using FormWalk::figureShown;
using FormWalk::typedCents;
using FormWalk::typedWhole;

namespace {

// The name ties two places together: openStatement opens the statement of this supplier, and the
// payment check in supplierPayment finds the shop's balance row by the same supplier_name. If the
// sample data held no such row, the balance would read 0 before and after, and the check for a
// drop of 150050 cents would fail.
const QString kSupplier = QStringLiteral("Kampala Wholesalers");
// Key into the users map of the sample sales records. payNow and salesReturn pick their sale from
// this user's list, and the check after a payment looks for the sale in the same list.
const QString kDemo = QString::fromLatin1(SampleBackend::kDemoUser);

// A field of a form that takes a figure: how to reach it, and figures it
// takes besides the awkward ones every field is tried with.
struct Field
{
    QString name;
    // A getter and not a stored pointer, because several forms find their editor anew each time
    // (editorAt(0), a findChild by name). It may return null when the form or the row has gone.
    std::function<QLineEdit *()> field;
    // Appended to FormWalk::awkwardFigures() in walk(), so a field meets the awkward texts first
    // and these last. The last entry is thus the text that stands in the field when the walk moves
    // on.
    QStringList valid;
};

// Something a person switches inside a form: a mode, a choice, a press that
// brings a reason.
struct Mode
{
    QString name;
    // Run as one step of the walk, on the state the step before left behind. Nothing resets the
    // form between modes, so the order in which an opener lists them is part of the test.
    std::function<void()> act;
    // What a person does first to reach the control (scrolls it into sight):
    // the places are taken again after it.
    std::function<void()> reach = {};
};

// A form opened for the walk: what to look at, what to type into, what to
// switch, the figures it shows checked against what it would send, and at
// the end a valid figure sent to the sample shop and compared with what the
// shop then holds.
struct Walked
{
    // Null means the form did not open: an opener returns an empty Walked at the point where it
    // gives up, and the test stops on that. As a QPointer it also turns null if the form is
    // destroyed during the walk, and then the send step is left out.
    QPointer<QWidget> root;
    // Walked twice in this order, once before the modes and once after them.
    QList<Field> fields;
    // The last entry decides the state in which the fields are walked the second time, so openers
    // end on a mode that suits that, such as Cash or Paid.
    QList<Mode> modes;
    // Compares what the form shows at this moment with what its fields hold and returns
    // complaints. It reads the widgets afresh on each call, because it is used at many moments of
    // the walk. It may be left empty when a form has no figures to check.
    std::function<QStringList()> figures;
    // Runs after the walk and the screenshot, since it submits the form and may close it. It
    // returns complaints like the figures do, and an opener leaves it empty when the form has
    // nothing to send here.
    std::function<QStringList()> send;
};

// Whether the server holds `amount` exactly as the cents shown: no third
// decimal behind a figure shown to the cent.
QStringList serverHolds(const QString &what, double amount, qint64 shownCents)
{
    // The difference is taken in cents, with a tolerance that absorbs the error of binary
    // fractions. A held 2.5 against 250 shown gives 0 and passes; a held 2.505 gives a difference
    // of about 0.5 and is reported. The amount is printed with six decimals so that the extra
    // digits can be seen.
    if (std::abs(amount * 100.0 - double(shownCents)) > 1e-6)
        return {QStringLiteral("the server holds %1 as %2, but %3 was shown")
                    .arg(what, QString::number(amount, 'f', 6), FormWalk::centsText(shownCents))};
    // An empty list adds nothing when it is streamed into a caller's list, and expenseClaim also
    // uses the emptiness as a plain yes.
    return {};
}

// One window of the program's size for `display`, with the tallest notice
// standing in its line, and the demo administrator signed in.
struct Fixture
{
    // Declared first and so destroyed last: the window, the workspace, the dashboard and a still
    // suspended dialog task all use its context, clock or server. Keep it above them.
    ShellTestEnv env;
    QWidget window;
    // Stays null if the notice could not be set up, which is why the tests verify it before they
    // open a form.
    StatusLine *line = nullptr;
    // Holds the coroutine of a dialog that is still open. The openers store it here instead of
    // waiting for it, since it would finish only with the dialog, and the walk needs the dialog
    // open.
    std::optional<QCoro::Task<>> opening;
    std::unique_ptr<InvoicesBottomSheet> workspace;
    std::unique_ptr<ManagementDashboard> dashboard;
    // Guarded pointers, because these two dialogs belong to the window's tree and can be deleted
    // before the fixture ends.
    QPointer<SupplierStatementDialog> statement;
    QPointer<ViewMaterialRequestsDialog> viewer;

    // The user is signed in before the window shows and before an opener runs, so that forms are
    // built for the wanted user type. The caller must still check the line, since a constructor
    // cannot fail a QtTest function.
    explicit Fixture(const QSize &display, const QString &userType = QStringLiteral("Admin"))
    {
        env.clock.setAutoAdvance(true);
        env.signIn(userType);
        window.show();
        line = standTallestNotice(&window, env.notifier, display);
    }
    ~Fixture()
    {
        // Dialogs are rejected before the task is awaited. In the other order the wait would hang,
        // because the coroutine is suspended until its dialog closes and nobody is left to close
        // it.
        for (QDialog *d : window.findChildren<QDialog *>())
            d->reject();
        if (opening)
            QCoro::waitFor(std::move(*opening));
        // Released by hand while the window and the environment still stand, and before the event
        // loop turns once more.
        dashboard.reset();
        workspace.reset();
        // Lets the event loop run, so that objects which asked to be deleted later go now and not
        // in the middle of the next row's test.
        QTest::qWait(20);
    }

    // Opens the statement of kSupplier and returns true once its data has arrived. Both conditions
    // are needed: a statement present while a load is running could still be replaced, and a
    // finished load without a statement means it failed. False covers a dialog that was not found
    // as well as a wait that ran out.
    bool openStatement()
    {
        showSupplierStatementDialog(&window, env.ctx, kSupplier, env.server.baseUrl(), {});
        statement = window.findChild<SupplierStatementDialog *>();
        return statement && QTest::qWaitFor([this] { return statement->statement().has_value() && !statement->isLoading(); });
    }
};

template <typename T>
T *visibleChild(const QWidget &window, const QString &name = {})
{
    // The search goes through the whole tree below the window, and a null name matches any object
    // name. Visibility is checked because a closed dialog can linger as a hidden child until it is
    // deleted, and the tests must not type into that one.
    for (T *w : window.findChildren<T *>(name))
        if (w->isVisible())
            return w;
    // Null lets callers use this as a polling condition: they assign the result inside qWaitFor
    // and go on as soon as it is not null.
    return nullptr;
}

// ---------------------------------------------------------------- pay now

// "Pay Now" on a sale that is still owed, opened from the sales workspace.
Walked payNow(Fixture &f)
{
    // The path is that of a person: seed the sales, open the workspace, pick a sale that is owed,
    // click its card, press the button on its detail, and hand over the dialog that appears. Each
    // stage waits for the one before it, and a stage that does not come ends the opener with an
    // empty Walked.
    SampleSalesRecordsState &records = sampleSalesRecords(*f.env.backend);
    // Seeded before the workspace opens, so that its first load already brings these sales.
    records.seedDemo(f.env.clock.today());
    f.workspace = std::make_unique<InvoicesBottomSheet>(f.env.ctx, &f.window, PosLayout::invoicesPanelWidth(f.window.width()));
    f.workspace->open();
    SalesWorkspace &ws = f.workspace->workspace();
    if (!QTest::qWaitFor([&] { return !ws.isLoading() && !ws.allInvoices().isEmpty(); }, 15000))
        return {};
    QString name;
    double outstanding = 0;
    for (const QJsonObject &sale : std::as_const(records.users[kDemo].sales)) {
        outstanding = Json::number(sale.value(QLatin1String("outstanding_amount")));
        // More than 10 must be owed because the send step pays 2.50 and expects the sale to stay
        // partly owed: even the smallest sale taken leaves more than 7.50. Sales with docstatus 2
        // are passed over.
        if (outstanding > 10 && sale.value(QLatin1String("docstatus")).toInt() != 2) {
            name = Json::text(sale.value(QLatin1String("name")));
            break;
        }
    }
    // The name decides, not the outstanding figure, because the loop leaves the amount of the last
    // sale it saw behind even when no sale qualified.
    if (name.isEmpty()) {
        qWarning("no sale of %s is owed", qPrintable(kDemo));
        return {};
    }
    (void)QTest::qWaitFor([&] { return !Animations::running(f.workspace.get()); }, 5000);
    // Its card in the own list, then "Pay Now" on its detail.
    WorkspaceOwnList *own = f.workspace->isWideLayout() ? f.workspace->wideLayout()->ownList()
                                                        : f.workspace->compactLayout()->ownList();
    // The warnings in this opener tell apart the ways it can fail, since the test itself reports
    // just that the form did not open.
    if (!own) {
        qWarning("the workspace shows no own list");
        return {};
    }
    int row = -1;
    // The list may fill after the workspace has stopped loading, so the search is repeated until
    // the sale turns up. The position found in the entries is then used as the row in the view's
    // model, so the two must keep the same order.
    if (!QTest::qWaitFor([&] {
            const QList<SalesEntry> entries = own->model().entries();
            for (int i = 0; i < entries.size(); ++i)
                if (entries.at(i).name() == name)
                    row = i;
            return row >= 0;
        }, 5000)) {
        qWarning("%s is not in the own list", qPrintable(name));
        return {};
    }
    QListView *view = own->view();
    // Scrolled first, because visualRect gives a place outside the viewport for a row that is out
    // of sight, and a click there would not reach the card.
    view->scrollTo(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    InvoiceDetailPopup *detail = nullptr;
    // The assignment inside the condition keeps the popup found by the last poll. The animation
    // wait after it matters because a sliding popup has no fixed place yet.
    if (!QTest::qWaitFor([&] { return (detail = visibleChild<InvoiceDetailPopup>(f.window)) != nullptr; }, 5000))
        return {};
    (void)QTest::qWaitFor([&] { return !Animations::running(detail); }, 5000);
    auto *payButton = detail->findChild<QPushButton *>(QStringLiteral("PayNowButton"));
    if (!payButton)
        return {};
    payButton->click();
    PayNowDialog *d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = visibleChild<PayNowDialog>(f.window)) != nullptr; }, 5000))
        return {};
    // From here on money is whole cents in qint64, so that sums and differences compare exactly.
    // llround is used because a plain cast would cut a product such as 249.99999 down to 249.
    const qint64 owed = std::llround(outstanding * 100);
    Walked w{d, {}, {}, {}, {}};
    // Two decimals, more than is owed, and the whole of it.
    w.fields << Field{QStringLiteral("amount"), [d] { return d->amountField(); },
                      {QStringLiteral("2.5"), QStringLiteral("1500.50"), QStringLiteral("99999999"), FormWalk::centsText(owed)}};
    // Cash comes last, so the second pass over the amount field runs with the mode that the send
    // step also uses.
    for (const QString &mode : {QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer"), QStringLiteral("Cheque"),
                                QStringLiteral("Cash")})
        w.modes << Mode{QStringLiteral("choose ") + mode, [d, mode] {
                            if (QPushButton *chip = d->modeChip(mode))
                                QTest::mouseClick(chip, Qt::LeftButton);
                        }};
    // The lambdas of figures and send outlive this function, and the dialog may be deleted when it
    // closes, so they hold a guarded pointer and test it first.
    QPointer<PayNowDialog> dialog(d);
    w.figures = [dialog, owed] {
        QStringList out;
        if (!dialog)
            return out;
        // With 10000 cents owed, "2.5" gives 250: partial, and 9750 remain. "100.00" is neither
        // partial nor over, so no remaining figure is expected. "99999999" is over, and the
        // summary must then be hidden. Text that is no amount leaves typed empty, and both flags
        // are false.
        const std::optional<qint64> typed = typedCents(dialog->amountField()->text());
        const bool partial = typed && *typed < owed;
        const bool over = typed && *typed > owed;
        const std::optional<qint64> left = partial ? std::optional<qint64>(owed - *typed) : std::nullopt;
        // The summary and the status line show figures only for an amount that can be paid.
        if (dialog->summaryCard()->isVisible()) {
            if (!typed || over)
                out << QStringLiteral("the summary shows while no amount can be paid");
            const auto amounts = dialog->summaryCard()->findChildren<QLabel *>();
            // The labels are told apart by their variant property, not by position, and hidden
            // ones are skipped: a label kept for later may still hold the text of an earlier
            // figure.
            for (QLabel *l : amounts) {
                if (!l->isVisible())
                    continue;
                if (l->property("variant").toString() == QLatin1String("summaryAmount"))
                    out << figureShown(QStringLiteral("Amount to Pay"), l->text(), typed);
                if (l->property("variant").toString() == QLatin1String("remainingAmount"))
                    out << figureShown(QStringLiteral("Remaining Balance"), l->text(), left);
            }
        }
        if (dialog->statusLine()->isVisible() && partial) {
            // value(0) yields an empty string when the line names no money at all, so a missing
            // figure becomes a complaint and not an out of range access.
            const QStringList shown = FormWalk::moneyIn(dialog->statusLine()->text());
            out << figureShown(QStringLiteral("the partial payment line"), shown.value(0), left);
        }
        if (!typed && dialog->statusLine()->isVisible())
            out << QStringLiteral("the status line \"%1\" stands for no amount").arg(dialog->statusLine()->text());
        return out;
    };
    QPointer<InvoicesBottomSheet> sheet(f.workspace.get());
    SampleBackend *backend = f.env.backend.get();
    w.send = [dialog, sheet, backend, name, owed] {
        QStringList out;
        if (!dialog || !sheet)
            return QStringList{QStringLiteral("the dialog or the workspace went before the payment")};
        const bool wide = sheet->isWideLayout();
        // Taken before anything is paid, because the check at the end compares the change in this
        // text and not its absolute value. The statistic is read from the wide layout, so on the
        // narrow display this part is left out.
        const QString before = wide ? sheet->wideLayout()->statText(QStringLiteral("Payments Received")) : QString();
        dialog->selectPaymentMode(QStringLiteral("Cash"));
        enterFigure(dialog->amountField(), QStringLiteral("2.5"), false);
        for (QLabel *l : dialog->summaryCard()->findChildren<QLabel *>())
            if (l->property("variant").toString() == QLatin1String("summaryAmount"))
                out << figureShown(QStringLiteral("Amount to Pay before paying"), l->text(), 250);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // A dialog that closes is taken as a sign that the payment was accepted; one that stays
        // open for ten seconds is reported and ends the send step, since the checks after it would
        // make no sense.
        if (!QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 10000))
            return out << QStringLiteral("the payment did not go");
        // The sale is looked up again by name, because the record taken in the opener is a copy
        // from before the payment. The shop must now hold exactly 250 cents less than was owed.
        for (const QJsonObject &sale : std::as_const(sampleSalesRecords(*backend).users[kDemo].sales))
            if (Json::text(sale.value(QLatin1String("name"))) == name)
                out << serverHolds(QStringLiteral("what the sale still owes"),
                                   Json::number(sale.value(QLatin1String("outstanding_amount"))), owed - 250);
        // The workspace reloads and counts the payment as shown, to the cent.
        SalesWorkspace &ws = sheet->workspace();
        (void)QTest::qWaitFor([&] { return !ws.isLoading(); }, 15000);
        // The wait before this line can succeed at once if the reload has not begun yet. The short
        // pause gives it time to start, and the second wait then sees it through.
        QTest::qWait(50);
        (void)QTest::qWaitFor([&] { return !ws.isLoading(); }, 15000);
        if (wide) {
            const FormWalk::Shown was = FormWalk::shownMoney(before);
            const FormWalk::Shown now = FormWalk::shownMoney(sheet->wideLayout()->statText(QStringLiteral("Payments Received")));
            // Both texts must be readable as money, and their difference must be 250: a statistic
            // that went from 100000 to 100250 cents passes, one that was rounded to whole units
            // does not.
            if (!was.cents || !now.cents || *now.cents - *was.cents != 250)
                out << QStringLiteral("the workspace's payments went from \"%1\" to \"%2\" after UGX 2.50 was paid")
                           .arg(before, sheet->wideLayout()->statText(QStringLiteral("Payments Received")));
        }
        return out;
    };
    return w;
}

// ---------------------------------------------------------------- customer payments

// "Receive Payment" on a customer's statement, its payment modes loaded.
Walked customerPayment(Fixture &f)
{
    // The balances are fetched up front because the opener needs a customer to tap on. An empty
    // list ends it before a dialog is shown.
    QCoro::waitFor(f.env.customers->fetchCustomerBalances(*f.env.auth));
    if (f.env.customers->customers().isEmpty())
        return {};
    showCustomerBalancesDialog(&f.window, f.env.ctx);
    auto *balances = f.window.findChild<CustomerBalancesDialog *>();
    if (!balances)
        return {};
    // The tap is awaited to its end, since the payment dialog is opened from the statement that
    // this tap brings.
    QCoro::waitFor(balances->onCustomerTap(f.env.customers->customers().constFirst()));
    balances->showReceivePaymentDialog();
    ReceivePaymentDialog *d = nullptr;
    // The dialog is accepted only once its mode box has entries. The loop below turns each entry
    // into a mode of the walk, and a box still loading would give none.
    if (!QTest::qWaitFor([&] { return (d = f.window.findChild<ReceivePaymentDialog *>()) && d->modeBox()->count() > 0; }))
        return {};
    QPointer<ReceivePaymentDialog> dialog(d);
    Walked w{d, {}, {}, {}, {}};
    w.fields << Field{QStringLiteral("amount"), [d] { return d->amountField(); }, {QStringLiteral("2.5"), QStringLiteral("4200")}};
    for (int i = 0; i < d->modeBox()->count(); ++i)
        w.modes << Mode{QStringLiteral("choose ") + d->modeBox()->itemText(i), [dialog, i] {
                            if (dialog)
                                dialog->modeBox()->setCurrentIndex(i);
                        }};
    // Placed last on purpose: the refused confirm may leave an error under the field, and the
    // second pass over the amounts then shows whether that error goes away when a proper amount is
    // typed.
    w.modes << Mode{QStringLiteral("confirm \"abc\""), [dialog] {
                        if (!dialog)
                            return;
                        enterFigure(dialog->amountField(), QStringLiteral("abc"), false);
                        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
                    }};
    // No figure is worked out here; what stands under the field speaks of the text it holds.
    w.figures = [dialog] {
        QStringList out;
        if (!dialog)
            return out;
        // An error is wrong here only while the field holds a real amount. After "abc" the same
        // message is allowed to stand, so nothing is reported then.
        const std::optional<qint64> typed = typedCents(dialog->amountField()->text());
        for (QLabel *l : dialog->findChildren<QLabel *>())
            if (l->isVisible() && typed && l->text() == QLatin1String("Please enter a valid amount"))
                out << QStringLiteral("\"Please enter a valid amount\" stands under \"%1\"").arg(dialog->amountField()->text());
        return out;
    };
    SampleBackend *backend = f.env.backend.get();
    w.send = [dialog, backend] {
        QStringList out;
        if (!dialog)
            return QStringList{QStringLiteral("the dialog went before the payment")};
        // The number of bodies the sample shop has received is noted before the click. Waiting for
        // it to grow proves that this press sent something, and the last body is then the one to
        // examine.
        const qsizetype before = sampleStatement(*backend).receivedBodies.size();
        enterFigure(dialog->amountField(), QStringLiteral("2.5"), false);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return sampleStatement(*backend).receivedBodies.size() > before; }, 10000))
            return out << QStringLiteral("the payment did not go");
        return out << serverHolds(QStringLiteral("the payment"),
                                  Json::number(sampleStatement(*backend).receivedBodies.constLast().value(
                                      QLatin1String("paid_amount"))),
                                  250);
    };
    return w;
}

// The workspace's Receive Payment sheet with a customer chosen.
Walked receivePaymentSheet(Fixture &f)
{
    // The task is kept in the fixture, since it stays suspended while the sheet is open. The sheet
    // is then found in the window's tree by its type.
    f.opening = showReceivePaymentBottomSheet(&f.window, f.env.ctx);
    auto *sheet = f.window.findChild<ReceivePaymentBottomSheet *>();
    // Customers and payment options arrive separately, and both are needed: the first customer is
    // chosen below, and the options fill the combo box whose entries become modes.
    if (!sheet || !QTest::qWaitFor([&] {
            return !sheet->service().customers().isEmpty() && !sheet->service().paymentOptions().isEmpty();
        }))
        return {};
    sheet->service().selectCustomer(0);
    QWidget *dialog = sheet;
    // The sheet is the content of a dialog and not the dialog itself, so the loop climbs the
    // parents to the enclosing QDialog and the whole panel is watched. If none were found the root
    // would be null, and the test would report that the form did not open.
    while (dialog && !qobject_cast<QDialog *>(dialog))
        dialog = dialog->parentWidget();
    QPointer<ReceivePaymentBottomSheet> s(sheet);
    auto *mode = sheet->findChild<QComboBox *>(QStringLiteral("PaymentModeCombo"));
    auto *amount = sheet->findChild<QLineEdit *>(QStringLiteral("AmountField"));
    Walked w{dialog, {}, {}, {}, {}};
    w.fields << Field{QStringLiteral("amount"), [amount] { return amount; }, {QStringLiteral("2.5"), QStringLiteral("4200")}};
    for (int i = 0; i < mode->count(); ++i)
        w.modes << Mode{QStringLiteral("choose ") + mode->itemText(i), [mode, i] {
                            // setCurrentIndex emits currentIndexChanged but not activated, which
                            // Qt reserves for a choice made by the user. The signal is sent by
                            // hand so that code listening for a person's choice runs as well. The
                            // same pair of calls stands wherever a combo box is switched in these
                            // tests.
                            mode->setCurrentIndex(i);
                            Q_EMIT mode->activated(i);
                        }};
    // As in the customer's dialog, this comes after the modes so that the second pass begins from
    // a refused amount.
    w.modes << Mode{QStringLiteral("confirm \"abc\""), [s, amount] {
                        if (!s)
                            return;
                        enterFigure(amount, QStringLiteral("abc"), false);
                        QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("ConfirmPaymentButton")), Qt::LeftButton);
                    }};
    w.figures = [s, amount] {
        QStringList out;
        if (!s)
            return out;
        const std::optional<qint64> typed = typedCents(amount->text());
        for (QLabel *l : s->findChildren<QLabel *>())
            if (l->isVisible() && typed && l->text() == QLatin1String("Please enter a valid amount"))
                out << QStringLiteral("\"Please enter a valid amount\" stands under \"%1\"").arg(amount->text());
        return out;
    };
    SampleBackend *backend = f.env.backend.get();
    w.send = [s, mode, amount, backend] {
        QStringList out;
        if (!s)
            return QStringList{QStringLiteral("the sheet went before the payment")};
        // The mode is set back by its text, because the walk has left the box on its last entry,
        // whichever that is.
        const int cash = mode->findText(QStringLiteral("Cash"));
        mode->setCurrentIndex(cash);
        Q_EMIT mode->activated(cash);
        const qsizetype before = sampleStatement(*backend).receivedBodies.size();
        enterFigure(amount, QStringLiteral("2.5"), false);
        QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("ConfirmPaymentButton")), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return sampleStatement(*backend).receivedBodies.size() > before; }, 10000))
            return out << QStringLiteral("the payment did not go");
        return out << serverHolds(QStringLiteral("the payment"),
                                  Json::number(sampleStatement(*backend).receivedBodies.constLast().value(
                                      QLatin1String("paid_amount"))),
                                  250);
    };
    return w;
}

// ---------------------------------------------------------------- supplier payments

Walked supplierPayment(Fixture &f, bool direct)
{
    // Serves two tests. With direct set, the statement's own pay button is pressed and no invoice
    // is involved; otherwise the first unpaid invoice of the statement is paid. The remaining
    // balance and the invoice's paid amount are therefore checked just in the second case.
    if (!f.openStatement())
        return {};
    QString invoiceName;
    qint64 owed = 0;
    if (direct) {
        QTest::mouseClick(f.statement->payButton(), Qt::LeftButton);
    } else {
        const SupplierInvoiceListModel *invoices = f.statement->invoiceModel();
        // The loop ends as soon as an invoice name is set, so one dialog is opened and owed
        // belongs to that same invoice.
        for (int row = 0; row < invoices->rowCount() && invoiceName.isEmpty(); ++row) {
            const QJsonObject invoice = invoices->invoiceAt(row);
            if (!SupplierPayment::isInvoicePaid(invoice)) {
                invoiceName = SupplierPayment::invoiceName(invoice);
                owed = std::llround(SupplierPayment::outstandingAmount(invoice) * 100);
                f.opening = f.statement->showPayInvoiceDialog(invoice);
            }
        }
        if (invoiceName.isEmpty())
            return {};
    }
    PayPurchaseInvoiceDialog *d = nullptr;
    // Two waits in a row: first for the dialog, then for its payment methods. The second one
    // matters because the chips listed below, and the chip pressed before paying, are made from
    // those methods.
    if (!QTest::qWaitFor([&] { return (d = visibleChild<PayPurchaseInvoiceDialog>(f.window)) != nullptr; }) ||
        !QTest::qWaitFor([&] { return !d->paymentMethods().isEmpty() && !d->isLoadingMethods(); }))
        return {};
    (void)QTest::qWaitFor([&] { return !Animations::running(d); }, 5000);
    QPointer<PayPurchaseInvoiceDialog> dialog(d);
    auto *amount = d->findChild<QLineEdit *>(QStringLiteral("PaymentAmountField"));
    Walked w{d, {}, {}, {}, {}};
    // The amounts with a third decimal test that the button does not show a rounded figure as if
    // it had been typed.
    w.fields << Field{QStringLiteral("amount"), [amount] { return amount; },
                      {QStringLiteral("1500.505"), QStringLiteral("2500.125"), QStringLiteral("1500.50")}};
    // methodChip returns null past the last chip, which ends the loop, so no separate count is
    // needed. Inside the step the chip is fetched again by its index.
    for (int i = 0; d->methodChip(i); ++i)
        w.modes << Mode{QStringLiteral("choose ") + d->methodChip(i)->text(), [dialog, i] {
                            if (dialog && dialog->methodChip(i))
                                QTest::mouseClick(dialog->methodChip(i), Qt::LeftButton);
                        }};
    w.figures = [dialog, amount, owed, direct] {
        QStringList out;
        if (!dialog)
            return out;
        const std::optional<qint64> typed = typedCents(amount->text());
        const QString pay = dialog->payButton()->text();
        // The button must keep its "Pay " prefix; mid(4) then cuts off those four characters. "Pay
        // UGX 1,500.50" leaves "UGX 1,500.50", to be compared with 150050 cents.
        if (!pay.startsWith(QLatin1String("Pay ")))
            out << QStringLiteral("the pay button reads \"%1\"").arg(pay);
        else
            out << figureShown(QStringLiteral("the pay button"), pay.mid(4), typed);
        auto *line = dialog->findChild<QLabel *>(QStringLiteral("PaymentLine"));
        if (!direct && line && line->isVisible() && line->text().startsWith(QLatin1String("Partial"))) {
            // A remaining sum is expected just for an amount below what is owed. If the line still
            // says "Partial" for a larger amount or for no amount, the expected value is empty and
            // figureShown is asked to judge the text against that.
            const std::optional<qint64> left = typed && *typed < owed ? std::optional<qint64>(owed - *typed) : std::nullopt;
            out << figureShown(QStringLiteral("what remains"), FormWalk::moneyIn(line->text()).value(0), left);
        }
        return out;
    };
    SampleBackend *backend = f.env.backend.get();
    w.send = [dialog, amount, backend, direct, invoiceName] {
        QStringList out;
        if (!dialog)
            return QStringList{QStringLiteral("the dialog went before the payment")};
        SamplePurchasing &shop = SamplePurchasing::of(*backend);
        // Reads the shop's own record each time it is called. The invoice may carry the wanted
        // name under either of two keys, so both are tried; an invoice that is not found counts as
        // 0.
        const auto paidOf = [&]() -> double {
            for (const QJsonValue &v : std::as_const(shop.invoices))
                if (Json::text(v.toObject().value(QLatin1String("invoice_name"))) == invoiceName
                    || Json::text(v.toObject().value(QLatin1String("name"))) == invoiceName)
                    return Json::number(v.toObject().value(QLatin1String("paid_amount")));
            return 0;
        };
        const auto balanceOf = [&]() -> double {
            for (const QJsonValue &v : std::as_const(shop.balances))
                if (Json::text(v.toObject().value(QLatin1String("supplier_name"))) == kSupplier)
                    return Json::number(v.toObject().value(QLatin1String("balance")));
            return 0;
        };
        // Both figures are taken before the payment, so that the checks look at the change.
        // Whatever the sample invoice had been paid earlier does not matter.
        const double paidBefore = paidOf();
        const double balanceBefore = balanceOf();
        if (QPushButton *chip = dialog->methodChip(0))
            QTest::mouseClick(chip, Qt::LeftButton);
        enterFigure(amount, QStringLiteral("1500.50"), false);
        // The exact text is required here, thousands comma included: it is the promise made to the
        // person just before the press, and the checks below hold the shop to the same 150050
        // cents.
        if (dialog->payButton()->text() != QStringLiteral("Pay UGX 1,500.50"))
            out << QStringLiteral("before paying, the button reads \"%1\"").arg(dialog->payButton()->text());
        QTest::mouseClick(dialog->payButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 10000))
            return out << QStringLiteral("the payment did not go");
        if (!direct)
            out << serverHolds(QStringLiteral("the invoice's paid amount"), paidOf() - paidBefore, 150050);
        // The debt falls with a payment, so the later balance is subtracted from the earlier one:
        // 500000 before and 498499.50 after give 1500.50.
        out << serverHolds(QStringLiteral("what is owed to the supplier"), balanceBefore - balanceOf(), 150050);
        return out;
    };
    return w;
}

Walked payInvoice(Fixture &f)
{
    // A function of its own for each variant, because a test row stores a callable that takes the
    // fixture and nothing else.
    return supplierPayment(f, false);
}

Walked paySupplier(Fixture &f)
{
    return supplierPayment(f, true);
}

// ---------------------------------------------------------------- expenses and excess cash

Walked excessCash(Fixture &f)
{
    // The clock of the test environment gives the date, so the dialog does not depend on the day
    // the test is run. The callback for a finished post does nothing, since the send step looks at
    // the shop directly.
    f.opening = showPostExcessCashDialog(&f.window, f.env.ctx, f.env.clock.now(), [] {});
    auto *d = f.window.findChild<PostExcessCashDialog *>();
    if (!d)
        return {};
    QPointer<PostExcessCashDialog> dialog(d);
    Walked w{d, {}, {}, {}, {}};
    w.fields << Field{QStringLiteral("amount"), [d] { return d->amountField(); },
                      {QStringLiteral("2500.125"), QStringLiteral("2500.50")}};
    // Beside the field, at once: why a text that is no amount will not be posted.
    w.figures = [dialog] {
        QStringList out;
        if (!dialog)
            return out;
        const QString text = dialog->amountField()->text();
        // A reason counts only if its label is visible, has the error tone and is not empty: an
        // empty label kept in the layout to hold its place must not pass for an explanation.
        bool reasonShown = false;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            reasonShown = reasonShown || (l->isVisible() && l->property("tone").toString() == QLatin1String("error")
                                          && !l->text().isEmpty());
        // The rule works in both directions. Text that is no amount needs a reason, and a real
        // amount must have none. An empty field, or one with nothing but spaces, is allowed to
        // stand without one.
        if (!text.trimmed().isEmpty() && !typedCents(text) && !reasonShown)
            out << QStringLiteral("\"%1\" stands with no reason beside it").arg(text);
        if (typedCents(text) && reasonShown)
            out << QStringLiteral("a reason stands beside the amount \"%1\"").arg(text);
        return out;
    };
    SampleBackend *backend = f.env.backend.get();
    w.send = [dialog, backend] {
        QStringList out;
        if (!dialog)
            return QStringList{QStringLiteral("the dialog went before the post")};
        // Waiting for the shop's list to grow shows that the post arrived, and the last entry is
        // then the one just made.
        const qsizetype before = sampleSalesRecords(*backend).excessCash.size();
        enterFigure(dialog->amountField(), QStringLiteral("2500.50"), false);
        QTest::mouseClick(dialog->postButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return sampleSalesRecords(*backend).excessCash.size() > before; }, 10000))
            return out << QStringLiteral("the excess cash did not go");
        return out << serverHolds(QStringLiteral("the excess cash"),
                                  Json::number(sampleSalesRecords(*backend).excessCash.constLast().value(QLatin1String("amount"))),
                                  250050);
    };
    return w;
}

// The expense claim with two lines entered; the walk types into the form's
// amount, and with `editing` into the first line's amount as it is edited.
Walked expenseClaim(Fixture &f, bool editing)
{
    f.opening = showExpenseBottomSheet(&f.window, f.env.ctx);
    auto *sheet = f.window.findChild<ExpenseBottomSheet *>();
    // The claim types must be there first, because each line entered below picks the first of
    // them.
    if (!sheet || !QTest::qWaitFor([&] { return !sheet->addTab()->claimTypes().isEmpty(); }))
        return {};
    (void)QTest::qWaitFor([&] { return !Animations::running(sheet); }, 5000);
    ExpenseAddTab *tab = sheet->addTab();
    // These two lines are set directly and not typed, as they are only the background for the
    // walk. They give the total a known start: 500000 and 80000 cents, 580000 together.
    for (const QString &amount : {QStringLiteral("5000"), QStringLiteral("800")}) {
        tab->pickClaimType(tab->claimTypes().constFirst());
        tab->amountField()->setText(amount);
        tab->descriptionField()->setPlainText(QStringLiteral("Lunch for the stock-taking team"));
        tab->addButton()->click();
    }
    // Stops here if a line was refused, since the later checks assume a claim with both lines in
    // it.
    if (tab->expenseItems().size() != 2)
        return {};
    QPointer<ExpenseAddTab> t(tab);
    Walked w{sheet, {}, {}, {}, {}};
    if (editing) {
        // The first line is the one of 5000. It has to be opened before the walk, because the
        // field EditAmount is looked for inside the line that is being edited.
        auto *row = tab->findChild<QWidget *>(QStringLiteral("ExpenseLine0"));
        if (!row)
            return {};
        // A tap on the line opens it (wherever the panel has scrolled it).
        QMetaObject::invokeMethod(row, "clicked");
        // Found by name on each call: the editor belongs to the open line and may be built again,
        // so a pointer kept from the start could dangle.
        w.fields << Field{QStringLiteral("line amount"), [t] { return t ? t->findChild<QLineEdit *>(QStringLiteral("EditAmount")) : nullptr; },
                          {QStringLiteral("2500.125"), QStringLiteral("2500.50")}};
    } else {
        w.fields << Field{QStringLiteral("amount"), [t] { return t ? t->amountField() : nullptr; },
                          {QStringLiteral("2500.125"), QStringLiteral("2500.50")}};
    }
    // Every line shows the amount it holds, and the total their sum, to the
    // cent; an amount field whose text is no amount says why beside it.
    const std::function<QLineEdit *()> amountField = w.fields.constFirst().field;
    w.figures = [t, amountField] {
        QStringList out;
        if (!t)
            return out;
        // The getter is the one of the walked field, so the same check serves the amount of a new
        // line and the amount of a line being edited. It may give null or a hidden field, and then
        // there is nothing to explain.
        if (QLineEdit *field = amountField(); field && field->isVisible()) {
            bool reasonShown = false;
            for (QLabel *l : t->findChildren<QLabel *>())
                reasonShown = reasonShown || (l->isVisible() && l->objectName().endsWith(QLatin1String("AmountReason"))
                                              && !l->text().isEmpty());
            if (!field->text().trimmed().isEmpty() && !typedCents(field->text()) && !reasonShown)
                out << QStringLiteral("\"%1\" stands with no reason beside it").arg(field->text());
        }
        // Each item is rounded to cents before it is added, as the lines show it. Adding the
        // doubles first and rounding once could differ by a cent from the sum of the lines a
        // person reads.
        qint64 sum = 0;
        for (const ExpenseItem &item : t->expenseItems())
            sum += std::llround(item.amount * 100);
        // What shows: the lines and the total of the panel as it stands now.
        for (QLabel *l : t->findChildren<QLabel *>(QStringLiteral("ExpenseLineAmount")))
            if (l->isVisible() && !FormWalk::shownMoney(l->text()).cents)
                out << QStringLiteral("a line shows \"%1\"").arg(l->text());
        for (QLabel *total : t->findChildren<QLabel *>(QStringLiteral("ExpenseTotal")))
            if (total->isVisible())
                out << figureShown(QStringLiteral("the claim's total"), total->text(), sum);
        return out;
    };
    SampleBackend *backend = f.env.backend.get();
    w.send = [t, backend, editing] {
        QStringList out;
        if (!t)
            return QStringList{QStringLiteral("the sheet went before the claim")};
        // When editing, the open line is changed to 2500.50 and saved; otherwise a third line of
        // that amount is added. Both paths end with one line of 250050 cents, so the checks below
        // are shared.
        if (editing) {
            QLineEdit *amount = t->findChild<QLineEdit *>(QStringLiteral("EditAmount"));
            if (!amount)
                return out << QStringLiteral("the line is no longer open");
            enterFigure(amount, QStringLiteral("2500.50"), false);
            QTest::mouseClick(t->findChild<QPushButton *>(QStringLiteral("SaveLine")), Qt::LeftButton);
        } else {
            // The claim type and the description are filled in again here, because the walk has
            // typed into the amount alone.
            t->pickClaimType(t->claimTypes().constFirst());
            enterFigure(t->amountField(), QStringLiteral("2500.50"), false);
            t->descriptionField()->setPlainText(QStringLiteral("Fuel for the generator"));
            t->addButton()->click();
        }
        FormWalk::settle();
        bool shown = false;
        for (QLabel *l : t->findChildren<QLabel *>(QStringLiteral("ExpenseLineAmount")))
            shown = shown || l->text() == QLatin1String("UGX 2,500.50");
        if (!shown)
            out << QStringLiteral("no line shows UGX 2,500.50");
        // Taken from the form before it is submitted, to be compared with the shop's grand total
        // afterwards. With the two starting lines and the one added this is 500000 + 80000 +
        // 250050 = 830050; with the first line edited it is 250050 + 80000 = 330050.
        qint64 total = 0;
        for (const ExpenseItem &item : t->expenseItems())
            total += std::llround(item.amount * 100);
        const qsizetype before = SampleExpenses::of(*backend).posted.size();
        QTest::mouseClick(t->submitButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return SampleExpenses::of(*backend).posted.size() > before; }, 10000))
            return out << QStringLiteral("the claim did not go");
        const QJsonObject body = SampleExpenses::of(*backend).posted.last().toObject();
        bool held = false;
        // serverHolds serves as a test here: an empty list means that the line holds the amount
        // exactly. One matching line is enough, wherever it stands in the body.
        for (const QJsonValue &line : body.value(QLatin1String("items")).toArray())
            held = held || serverHolds(QString(), Json::number(line.toObject().value(QLatin1String("amount"))), 250050).isEmpty();
        if (!held)
            out << QStringLiteral("no line the server holds is 2500.50: %1").arg(QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)));
        // The body that was posted and the claim the shop made of it are separate records. The
        // lines are checked in the first and the total in the second.
        const QJsonObject claim = SampleExpenses::of(*backend).claims.last().toObject();
        out << serverHolds(QStringLiteral("the claim's total"), Json::number(claim.value(QLatin1String("grand_total"))), total);
        return out;
    };
    return w;
}

Walked expenseLine(Fixture &f)
{
    return expenseClaim(f, false);
}

Walked expenseLineEdit(Fixture &f)
{
    return expenseClaim(f, true);
}

// ---------------------------------------------------------------- stock and purchasing

// A pending request of two lines, its details opened from the requests viewer.
Walked requestDetails(Fixture &f)
{
    // The first pending request asks for a second item too.
    SampleMaterialRequests &requests = SampleMaterialRequests::of(*f.env.backend);
    // The sample data is changed before the viewer opens, so that the request is loaded with both
    // lines. The loop stops after the first pending request it finds.
    for (qsizetype i = 0; i < requests.requests.size(); ++i) {
        QJsonObject row = requests.requests.at(i).toObject();
        if (row.value(QLatin1String("status")).toString() != QLatin1String("Pending"))
            continue;
        QJsonArray lines = row.value(QLatin1String("items")).toArray();
        // A copy of the first line with another item code and name, so quantity, unit and the
        // remaining keys stay as the sample has them.
        QJsonObject second = lines.first().toObject();
        second.insert(QStringLiteral("item_code"), QStringLiteral("ITEM-002"));
        second.insert(QStringLiteral("item_name"), QStringLiteral("Sample item ITEM-002"));
        lines.append(second);
        row.insert(QStringLiteral("items"), lines);
        // QJsonArray hands out values and not references, so the changed row has to be written
        // back. Without this the shop would still hold the request with its old lines.
        requests.requests.replace(i, row);
        break;
    }
    showViewMaterialRequestsDialog(f.env.server.baseUrl(), &f.window, f.env.ctx);
    f.viewer = f.window.findChild<ViewMaterialRequestsDialog *>();
    if (!f.viewer || !QTest::qWaitFor([&] { return !f.viewer->isLoading(); }, 10000))
        return {};
    QListView *list = f.viewer->list();
    const MaterialRequestListModel &model = f.viewer->model();
    for (int row = 0; row < model.rowCount(); ++row) {
        const MaterialRequest *r = model.requestAt(row);
        // Asking for two items or more finds a request like the one prepared above without relying
        // on its place in the list, which the viewer may order differently.
        if (!r || !r->canApprove() || r->items.size() < 2)
            continue;
        list->scrollTo(model.index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model.index(row)).center());
        MaterialRequestDetailsDialog *d = nullptr;
        if (!QTest::qWaitFor([&] { return (d = visibleChild<MaterialRequestDetailsDialog>(f.window)) != nullptr; }))
            return {};
        (void)QTest::qWaitFor([&] { return !Animations::running(d); }, 5000);
        Walked w{d, {}, {}, {}, {}};
        // Approve and Stop stand whole in sight as the details open.
        w.figures = [details = QPointer<MaterialRequestDetailsDialog>(d), window = &f.window] {
            QStringList out;
            if (!details)
                return out;
            // shownIn gives the part of the button that can be seen in the window, placeIn the
            // whole of its place there. They are equal when nothing cuts the button off; a smaller
            // first rectangle means that a scroll area or the window's edge hides part of it.
            for (const char *name : {"DetailsApprove", "DetailsStop"}) {
                auto *b = details->findChild<QPushButton *>(QLatin1String(name));
                if (!b || !b->isVisible())
                    out << QStringLiteral("%1 is not shown").arg(QLatin1String(name));
                else if (shownIn(b, window) != FormWalk::placeIn(b, window))
                    out << QStringLiteral("%1 shows only %2 of %3")
                               .arg(FormWalk::nameOf(b), FormWalk::rectText(shownIn(b, window)),
                                    FormWalk::rectText(FormWalk::placeIn(b, window)));
            }
            return out;
        };
        // There is nothing to type or to switch here, so the walk consists of the figures check
        // and the watch on the form itself. approveRequest goes on from this same dialog.
        return w;
    }
    return {};
}

// The procurement dashboard with an invoice that is still owed selected.
Walked procurementDetail(Fixture &f)
{
    // The owed invoices are of five lines each.
    SamplePurchasing &shop = SamplePurchasing::of(*f.env.backend);
    // Each invoice has its items replaced by five copies of its first line, whether it is owed or
    // not, which makes the detail pane long enough to crowd its buttons. The changed object is
    // written back, since the array returns copies.
    for (qsizetype i = 0; i < shop.invoices.size(); ++i) {
        QJsonObject invoice = shop.invoices.at(i).toObject();
        const QJsonObject line = invoice.value(QLatin1String("items")).toArray().first().toObject();
        QJsonArray lines;
        for (int n = 0; n < 5; ++n)
            lines.append(line);
        invoice.insert(QStringLiteral("items"), lines);
        shop.invoices.replace(i, invoice);
    }
    f.dashboard = std::make_unique<ManagementDashboard>(f.env.server.baseUrl(), &f.window, f.env.ctx, [] {});
    f.dashboard->open();
    ManagementDashboardContent *c = f.dashboard->content();
    // More than one row is asked for, so that the list is known to be filled before its rows are
    // clicked.
    if (!QTest::qWaitFor([c] { return !c->state().isLoading() && c->invoiceModel()->rowCount() > 1; }, 10000))
        return {};
    (void)QTest::qWaitFor([&] { return !Animations::running(f.dashboard.get()); }, 5000);
    QListView *view = c->invoiceList();
    // The rows are clicked one after another until the detail shows its pay button, which marks
    // the selected invoice as one that can still be paid. The selection is then left standing for
    // the walk.
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
        FormWalk::settle();
        if (c->detail()->payButton()->isVisible())
            return Walked{f.dashboard.get(), {}, {}, {}, {}};
    }
    return {};
}

// The approval of a pending request: its warehouses read, a quantity per line.
Walked approveRequest(Fixture &f)
{
    // Starts from the details dialog that requestDetails leaves open. If that did not open, its
    // root is null, the cast gives null as well, and this opener gives up too.
    const Walked details = requestDetails(f);
    auto *d = qobject_cast<MaterialRequestDetailsDialog *>(details.root.data());
    if (!d || !d->approveButton())
        return {};
    QTest::mouseClick(d->approveButton(), Qt::LeftButton);
    MaterialRequestApproveDialog *a = nullptr;
    // The dialog must be visible and also done loading, because the fields and the warehouses
    // listed below are read from it once, here.
    if (!QTest::qWaitFor([&] { return (a = visibleChild<MaterialRequestApproveDialog>(f.window)) && !a->isLoading(); }, 10000))
        return {};
    (void)QTest::qWaitFor([&] { return !Animations::running(a); }, 5000);
    QPointer<MaterialRequestApproveDialog> approve(a);
    Walked w{a, {}, {}, {}, {}};
    // One field per requested line, fetched again by index at each use. value(i) returns null for
    // an index past the end, where at(i) would abort.
    for (int i = 0; i < a->quantityFields().size(); ++i)
        w.fields << Field{QStringLiteral("line %1").arg(i + 1),
                          [approve, i] { return approve ? approve->quantityFields().value(i) : nullptr; }, {QStringLiteral("1")}};
    for (int i = 0; i < a->warehouseBox()->count(); ++i)
        w.modes << Mode{QStringLiteral("warehouse ") + a->warehouseBox()->itemText(i), [approve, i] {
                            if (!approve)
                                return;
                            approve->warehouseBox()->setCurrentIndex(i);
                            Q_EMIT approve->warehouseBox()->activated(i);
                        }};
    FakeServer *server = &f.env.server;
    // Sends the approval with a quantity of 1 on each line, whatever the walk left there. The fake
    // server's record of requests to the approve function shows whether it went out.
    w.send = [approve, server] {
        QStringList out;
        if (!approve)
            return QStringList{QStringLiteral("the approval went before it was sent")};
        for (QLineEdit *field : approve->quantityFields())
            enterFigure(field, QStringLiteral("1"), false);
        const QString function = QString::fromLatin1(MaterialRequestService::kApproveFunction);
        const qsizetype before = server->requestsTo(function).size();
        QTest::mouseClick(approve->approveButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return server->requestsTo(function).size() > before; }, 10000))
            return out << QStringLiteral("the approval did not go");
        const QByteArray body = server->lastRequestTo(function).body;
        if (!body.contains("1"))
            out << QStringLiteral("the approval sent %1").arg(QString::fromUtf8(body));
        return out;
    };
    return w;
}

// A stock form with one row whose item was chosen from the suggestions.
template <typename Form>
Walked stockForm(Fixture &f, QCoro::Task<> (*opener)(QString, QWidget *, AppContext &), const char *function,
                 const std::function<void(Form *)> &prepare = {})
{
    // The opener is passed as a function pointer, so one template serves the request and the
    // transfer form. Form must offer the loader, the rows view, the submit button and the footer
    // lines that are used below.
    f.opening = opener(f.env.server.baseUrl(), &f.window, f.env.ctx);
    auto *form = f.window.findChild<Form *>();
    // The loading view and the loader are both checked: the view could still cover the form just
    // after the data has come, and a row added too early would have no items to suggest.
    if (!form || !QTest::qWaitFor([form] { return !form->loadingView()->isVisible() && !form->loader().isLoading(); }, 10000))
        return {};
    (void)QTest::qWaitFor([&] { return !Animations::running(form); }, 5000);
    // Runs after loading and before the first row is added. The transfer form uses it to choose
    // its warehouses, so that the row is added with both of them set.
    if (prepare)
        prepare(form);
    form->addNewItemRow();
    StockRowEditor *row = nullptr;
    if (!QTest::qWaitFor([&] { return (row = form->rowsView()->editorAt(0)) != nullptr; }))
        return {};
    // The first suggestion for "a".
    row->searchField()->setFocus();
    // Typed as keys, since a QLineEdit's completer opens on edits made by the user and not on
    // setText. The field needs the focus first for the same reason.
    QTest::keyClicks(row->searchField(), QStringLiteral("a"));
    QAbstractItemView *popup = row->completer()->popup();
    if (!QTest::qWaitFor([popup] { return popup->isVisible() && popup->model()->rowCount() > 0; }, 2000))
        return {};
    const QModelIndex first = popup->model()->index(0, 0);
    // The suggestion is clicked in the popup, as a person would do it, so the item is taken
    // through the completer's own path. settle() then lets the row take up its units before they
    // are read.
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(first).center());
    FormWalk::settle();
    QPointer<Form> shown(form);
    Walked w{form, {}, {}, {}, {}};
    w.fields << Field{QStringLiteral("quantity"), [shown] {
                          StockRowEditor *e = shown ? shown->rowsView()->editorAt(0) : nullptr;
                          return e ? e->qtyField() : nullptr;
                      },
                      {QStringLiteral("2")}};
    // The units become modes just where the row shows its unit box. The box must have been filled
    // by the item chosen above.
    if (row->uomBox()->isVisible())
        for (int i = 0; i < row->uomBox()->count(); ++i)
            w.modes << Mode{QStringLiteral("unit ") + row->uomBox()->itemText(i), [shown, i] {
                                StockRowEditor *e = shown ? shown->rowsView()->editorAt(0) : nullptr;
                                if (!e)
                                    return;
                                e->uomBox()->setCurrentIndex(i);
                                Q_EMIT e->uomBox()->activated(i);
                            }};
    FakeServer *server = &f.env.server;
    const QString post = QString::fromLatin1(function);
    w.send = [shown, server, post] {
        QStringList out;
        StockRowEditor *e = shown ? shown->rowsView()->editorAt(0) : nullptr;
        if (!e)
            return QStringList{QStringLiteral("the form went before it was sent")};
        // The walk ends on the last unit, so the first one is chosen again before the quantity is
        // typed. The number sent is then the typed 2 in a known unit.
        e->uomBox()->setCurrentIndex(0);
        Q_EMIT e->uomBox()->activated(0);
        enterFigure(e->qtyField(), QStringLiteral("2"), false);
        const qsizetype before = server->requestsTo(post).size();
        QTest::mouseClick(shown->submitButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return server->requestsTo(post).size() > before; }, 10000))
            return out << QStringLiteral("nothing was sent: %1; the row says %2")
                              .arg(shown->footerLines().join(QStringLiteral(" / ")), e->statusLabel()->text());
        const QJsonArray items = server->lastRequestTo(post).json().value(QLatin1String("items")).toArray();
        // Exactly one item with quantity 2 must arrive. A second item would mean that an empty or
        // doubled row had been sent along with it.
        if (items.size() != 1 || items.first().toObject().value(QLatin1String("qty")).toDouble() != 2.0)
            out << QStringLiteral("the server was sent %1").arg(QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
        return out;
    };
    return w;
}

Walked materialRequest(Fixture &f)
{
    return stockForm<MaterialRequestDialog>(f, &showMaterialRequestDialog, StockRequestService::kCreateRequestFunction);
}

Walked materialTransfer(Fixture &f)
{
    // From the first warehouse to another.
    const auto choose = [](QComboBox *box, int i) {
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    };
    // The source is set first, as the target is then chosen by comparing its name with the
    // source's current text. The first entry that differs is taken.
    Walked w = stockForm<MaterialTransferDialog>(f, &showMaterialTransferDialog, StockRequestService::kCreateTransferFunction,
                                                 [choose](MaterialTransferDialog *d) {
                                                     if (d->sourceChooser()->count() > 0)
                                                         choose(d->sourceChooser(), 0);
                                                     for (int i = 0; i < d->targetChooser()->count(); ++i)
                                                         if (d->targetChooser()->itemText(i) != d->sourceChooser()->currentText()) {
                                                             choose(d->targetChooser(), i);
                                                             break;
                                                         }
                                                 });
    if (auto *d = qobject_cast<MaterialTransferDialog *>(w.root.data())) {
        QPointer<MaterialTransferDialog> t(d);
        // Each target is tried, and that can include one with the same name as the source. The
        // walk may therefore end on a target the transfer cannot use, which is why the send step
        // below is wrapped.
        for (int i = 0; i < d->targetChooser()->count(); ++i)
            w.modes << Mode{QStringLiteral("to ") + d->targetChooser()->itemText(i), [t, i] {
                                if (!t)
                                    return;
                                t->targetChooser()->setCurrentIndex(i);
                                Q_EMIT t->targetChooser()->activated(i);
                            }};
        // The transfer is sent to a warehouse other than its source.
        const std::function<QStringList()> send = w.send;
        // The earlier send was copied out first. If the new lambda called w.send itself it would
        // call itself without end, since w.send is the very function being replaced here.
        w.send = [t, send] {
            if (t)
                for (int i = 0; i < t->targetChooser()->count(); ++i)
                    if (t->targetChooser()->itemText(i) != t->sourceChooser()->currentText()) {
                        t->targetChooser()->setCurrentIndex(i);
                        Q_EMIT t->targetChooser()->activated(i);
                        break;
                    }
            return send();
        };
    }
    return w;
}

// A new purchase of sugar: its line at the items step, then its payment.
Walked newPurchase(Fixture &f, bool payment)
{
    // The item is built from literal JSON and so does not depend on the sample stock. It has two
    // units, pcs with factor 1 and bale with factor 20, and a valuation rate of 4200.
    const std::optional<PurchaseItem> sugar = PurchaseItem::fromJson(
        QStringLiteral("SUGAR-1KG"), QJsonDocument::fromJson(R"({"item_name": "Sugar 1kg", "valuation_rate": 4200,
            "uom_conversion_details": [{"uom": "pcs", "conversion_factor": 1}, {"uom": "bale", "conversion_factor": 20}]})")
                                         .object());
    if (!sugar)
        return {};
    // The item, the payment modes and the one supplier are passed in ready made, so the steps of
    // the purchase can be driven without choosing from data the shop supplies.
    const QStringList modes{QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer")};
    f.opening = showNewPurchasePopup(f.env.server.baseUrl(), &f.window, f.env.ctx, {*sugar}, [] {}, modes,
                                     {Supplier{QStringLiteral("Nile Breweries"), QStringLiteral("Nile Breweries")}});
    auto *screen = f.window.findChild<NewPurchaseScreen *>();
    auto *suppliers = screen ? screen->findChild<QListWidget *>(QStringLiteral("SupplierOptions")) : nullptr;
    if (!suppliers || suppliers->count() == 0)
        return {};
    (void)QTest::qWaitFor([&] { return !Animations::running(screen); }, 5000);
    // setCurrentRow moves the selection but does not emit itemClicked, so the signal is sent by
    // hand to stand for the tap.
    suppliers->setCurrentRow(0);
    Q_EMIT suppliers->itemClicked(suppliers->item(0));
    // The main button leads on from the supplier to the items, where a line is added and given its
    // item through the lines model. Both variants need this; the payment variant goes one step
    // further.
    screen->mainButton()->click();
    screen->findChild<QPushButton *>(QStringLiteral("AddItem"))->click();
    screen->lines().chooseItem(0, *sugar);
    FormWalk::settle();
    QPointer<NewPurchaseScreen> s(screen);
    Walked w{screen, {}, {}, {}, {}};
    // Looks the first line's editor up on each call and gives null once the screen is gone, so the
    // field getters and the figures check share one guarded way in.
    const auto editor = [s] { return s ? s->itemsStep()->editorAt(0) : nullptr; };
    if (!payment) {
        w.fields << Field{QStringLiteral("quantity"), [editor] { return editor() ? editor()->quantityField() : nullptr; },
                          {QStringLiteral("12"), QStringLiteral("0.125")}}
                 << Field{QStringLiteral("rate"), [editor] { return editor() ? editor()->rateField() : nullptr; },
                          {QStringLiteral("1500.505"), QStringLiteral("1500.50")}};
        // The line's amount: what its quantity and rate fields hold, or none.
        w.figures = [editor] {
            QStringList out;
            PurchaseLineEditor *e = editor();
            if (!e)
                return out;
            static const QRegularExpression decimal(QStringLiteral("^\\s*[0-9]*\\.?[0-9]+\\s*$"));
            const QString q = e->quantityField()->text();
            const std::optional<double> qty = decimal.match(q).hasMatch() && q.toDouble() > 0 ? std::optional<double>(q.trimmed().toDouble())
                                                                                                : std::nullopt;
            const std::optional<qint64> rate = typedCents(e->rateField()->text());
            const QString shown = e->amountLabel()->text();
            // Without a proper quantity and rate the label must show the dash. A leftover amount,
            // or a zero worked out from nothing, would read as a booked figure.
            if (!qty || !rate) {
                if (shown != QStringLiteral("—"))
                    out << QStringLiteral("the line's amount shows \"%1\" where no figure stands").arg(shown);
            } else {
                // The line books its amount to the cent, as the shop's books hold it.
                const double amount = QString(shown).remove(QStringLiteral("UGX ")).remove(u',').toDouble();
                // Quantity times the rate in cents is rounded to a whole cent before the
                // comparison. For 0.125 at 1500.50 that is 0.125 * 150050 = 18756.25, rounded to
                // 18756, so the label must read 187.56.
                if (std::abs(amount - std::round(*qty * double(*rate)) / 100.0) > 1e-6)
                    out << QStringLiteral("the line's amount shows \"%1\" for %2 at %3").arg(shown, q, e->rateField()->text());
            }
            return out;
        };
        return w;
    }
    screen->mainButton()->click();
    // The main button refuses to move on if the items step is not complete, so the step is checked
    // and not assumed. Without the payment step its toggles and fields would not be in place.
    if (screen->currentStep() != NewPurchaseScreen::PaymentStep)
        return {};
    screen->findChild<QPushButton *>(QStringLiteral("PaidToggle"))->click();
    FormWalk::settle();
    w.fields << Field{QStringLiteral("paid"), [s] { return s ? s->findChild<QLineEdit *>(QStringLiteral("AmountField")) : nullptr; },
                      {QStringLiteral("2500.125"), QStringLiteral("2500.50")}};
    for (QPushButton *chip : screen->findChildren<QPushButton *>(QStringLiteral("ModeChip")))
        w.modes << Mode{QStringLiteral("pay by ") + chip->text(), [c = QPointer<QPushButton>(chip)] {
                            if (c)
                                QTest::mouseClick(c, Qt::LeftButton);
                        }};
    // Unpaid comes before Paid, so that the form ends with a paid amount again. The second pass
    // and the send step both need the amount field in that state.
    w.modes << Mode{QStringLiteral("Unpaid"), [s] { QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("UnpaidToggle")), Qt::LeftButton); }}
            << Mode{QStringLiteral("Paid"), [s] { QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("PaidToggle")), Qt::LeftButton); }};
    // A paid amount that is no amount says why beside the field.
    w.figures = [s] {
        QStringList out;
        if (!s)
            return out;
        auto *field = s->findChild<QLineEdit *>(QStringLiteral("AmountField"));
        auto *reason = s->findChild<QLabel *>(QStringLiteral("AmountReason"));
        // Only a visible field with real text in it can need a reason, so the check is silent
        // while Unpaid is chosen and the field is hidden.
        if (field && field->isVisible() && !field->text().trimmed().isEmpty() && !typedCents(field->text())
            && (!reason || !reason->isVisible()))
            out << QStringLiteral("\"%1\" stands with no reason beside it").arg(field->text());
        return out;
    };
    SampleBackend *backend = f.env.backend.get();
    w.send = [s, backend] {
        QStringList out;
        if (!s)
            return QStringList{QStringLiteral("the purchase went before it was sent")};
        for (QPushButton *chip : s->findChildren<QPushButton *>(QStringLiteral("ModeChip")))
            if (chip->text() == QLatin1String("Cash"))
                QTest::mouseClick(chip, Qt::LeftButton);
        enterFigure(s->findChild<QLineEdit *>(QStringLiteral("AmountField")), QStringLiteral("2500.50"), false);
        // The purchase is paid when it is made, so there is no earlier figure to compare with: the
        // new invoice at the end of the shop's list must itself carry 250050 cents as paid.
        const qsizetype before = SamplePurchasing::of(*backend).invoices.size();
        QTest::mouseClick(s->mainButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return SamplePurchasing::of(*backend).invoices.size() > before; }, 10000))
            return out << QStringLiteral("the purchase did not go");
        const QJsonObject invoice = SamplePurchasing::of(*backend).invoices.last().toObject();
        return out << serverHolds(QStringLiteral("the purchase's paid amount"), Json::number(invoice.value(QLatin1String("paid_amount"))),
                                  250050);
    };
    return w;
}

Walked newPurchaseLine(Fixture &f)
{
    return newPurchase(f, false);
}

Walked newPurchasePayment(Fixture &f)
{
    return newPurchase(f, true);
}

// A return of a sale of several lines, opened from the workspace.
Walked salesReturn(Fixture &f)
{
    sampleSalesRecords(*f.env.backend).seedDemo(f.env.clock.today());
    f.workspace = std::make_unique<InvoicesBottomSheet>(f.env.ctx, &f.window, PosLayout::invoicesPanelWidth(f.window.width()));
    f.workspace->open();
    SalesWorkspace &ws = f.workspace->workspace();
    if (!QTest::qWaitFor([&] { return !ws.isLoading() && !ws.allInvoices().isEmpty(); }, 15000))
        return {};
    QJsonObject invoice;
    // The sale needs two items or more, because the modes below press plus on a first and a second
    // card. Sales with docstatus 2 and records that are returns themselves are passed over.
    for (const QJsonObject &sale : sampleSalesRecords(*f.env.backend).users[kDemo].sales)
        if (sale.value(QLatin1String("docstatus")).toInt() != 2 && sale.value(QLatin1String("is_return")).toInt() != 1
            && sale.value(QLatin1String("items")).toArray().size() >= 2) {
            invoice = sale;
            break;
        }
    if (invoice.isEmpty())
        return {};
    // The submit callback is a coroutine that finishes at once with a default ActionError and
    // touches no shop. This form therefore gets no send step, and its figures are checked against
    // the dialog's own selection.
    f.opening = showSalesReturnDialog(&f.window, f.env.ctx, invoice, [](QJsonArray) -> QCoro::Task<ActionError> { co_return ActionError(); },
                                      [] {});
    SalesReturnDialog *d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = visibleChild<SalesReturnDialog>(f.window)) != nullptr; }, 5000))
        return {};
    (void)QTest::qWaitFor([&] { return !Animations::running(d); }, 5000);
    QPointer<SalesReturnDialog> dialog(d);
    Walked w{d, {}, {}, {}, {}};
    // Returns null when the dialog or the card has gone. The modes test the result before they
    // press a button on it.
    const auto card = [dialog](int i) { return dialog ? dialog->itemCard(i) : nullptr; };
    // The order runs the total up and down: one line, two lines, everything, one less, nothing,
    // and one again. The last step shows that the cards still count properly after Clear All.
    w.modes << Mode{QStringLiteral("plus on the first line"), [card] { if (card(0)) QTest::mouseClick(card(0)->plusButton(), Qt::LeftButton); }}
            << Mode{QStringLiteral("plus on the second line"), [card] { if (card(1)) QTest::mouseClick(card(1)->plusButton(), Qt::LeftButton); }}
            << Mode{QStringLiteral("Return All"), [dialog] { QTest::mouseClick(dialog->returnAllButton(), Qt::LeftButton); }}
            << Mode{QStringLiteral("minus on the first line"), [card] { if (card(0)) QTest::mouseClick(card(0)->minusButton(), Qt::LeftButton); }}
            << Mode{QStringLiteral("Clear All"), [dialog] { QTest::mouseClick(dialog->clearAllButton(), Qt::LeftButton); }}
            << Mode{QStringLiteral("plus on the first line again"), [card] { if (card(0)) QTest::mouseClick(card(0)->plusButton(), Qt::LeftButton); }};
    // The total is the sum of what the lines would return, to the cent.
    w.figures = [dialog] {
        QStringList out;
        if (!dialog)
            return out;
        qint64 total = 0;
        // The absolute value makes the sum independent of whether a return carries negative
        // quantities: 2 and -2 at 1500.50 both count as 300100 cents. Each line is rounded before
        // it is added.
        for (const QJsonValue &line : dialog->selection().returnLines())
            total += std::llround(std::abs(line.toObject().value(QLatin1String("qty")).toDouble()
                                           * line.toObject().value(QLatin1String("rate")).toDouble()) * 100);
        out << figureShown(QStringLiteral("the return's total"), dialog->totalLabel()->text(), total);
        return out;
    };
    return w;
}

// ---------------------------------------------------------------- the till

// The selling page with the demo cashier, over the sample shop.
struct Till
{
    PosTestEnv env;
    std::unique_ptr<SupermarketPOS> screen;
    StatusLine *line = nullptr;
    struct DeclinedPrint final : PrintDialogSeam
    {
        // Answers at once that no printer was chosen. The system's print dialog would wait for a
        // person and stop the test after the sale has gone through.
        QCoro::Task<bool> choosePrinter(QPrinter &, QPointer<QWidget>) override { co_return false; }
    } declinedPrint;
    // Two slots, because the unit dialogs and the checkout return tasks of different types. A row
    // of the test fills one of them at most, and the destructor finishes whichever is set.
    std::optional<QCoro::Task<>> opening;
    std::optional<QCoro::Task<CheckoutOutcome>> checkout;

    explicit Till(const QSize &display)
    {
        screen = std::make_unique<SupermarketPOS>(env.ctx);
        screen->sales()->setPrintDialog(&declinedPrint);
        screen->show();
        line = standTallestNotice(screen.get(), env.notifier, display);
    }
    ~Till()
    {
        // As in Fixture, the dialogs are rejected first, since the tasks awaited after this end
        // with their dialogs.
        for (QDialog *d : screen->findChildren<QDialog *>())
            d->reject();
        if (opening)
            QCoro::waitFor(std::move(*opening));
        if (checkout)
            QCoro::waitFor(std::move(*checkout));
    }
    // True once the items are loaded and no load is running. Each opener of the till calls this
    // first, because sellable() searches the loaded items.
    bool settled() const
    {
        return QTest::qWaitFor([&] { return !screen->state().items().isEmpty() && !screen->isLoading(); }, 15000);
    }
    // A stock item with plenty of stock, sold in one unit at a whole price.
    int sellable() const
    {
        // Returns the index in the state's item list, which is also how the unit dialog is told
        // what to open. Stock of at least 20 leaves room for the 2 or 3 pieces put on the cart,
        // and a first unit with factor 1 means one sold is one taken from stock. -1 tells the
        // caller that no item fits.
        const PosState &state = screen->state();
        for (int i = 0; i < state.items().size(); ++i) {
            const ItemRecord &r = state.items().at(i);
            if (r.isStockItem && r.stock >= 20 && !r.uomDetails.isEmpty() && r.uomDetails.first().price > 0
                && r.uomDetails.first().factor() == 1)
                return i;
        }
        return -1;
    }
};

// The money a unit dialog would put on the cart for what its fields show.
std::optional<qint64> unitDialogTotal(const UomDialogBase *d)
{
    // Quantity is a whole number and rate is in cents, so the product is in cents too: 7 at a
    // custom rate of 450 is 7 * 45000 = 315000. If either is missing there is no total, which is
    // not the same as a total of 0.
    const std::optional<qint64> quantity = typedWhole(d->quantityField()->text());
    std::optional<qint64> rate;
    if (d->rules().isCustomMode()) {
        // A whole rate, or one the dialog wrote with its thousands commas.
        QString text = d->rateField()->text().trimmed();
        // Commas are removed only where they group thousands properly. "12,500" becomes 12500,
        // while "1,25" keeps its comma and goes on to typedWhole as it stands.
        if (QRegularExpression(QStringLiteral("^[0-9]{1,3}(,[0-9]{3})+$")).match(text).hasMatch())
            text.remove(u',');
        if (const std::optional<qint64> typed = typedWhole(text))
            rate = *typed * 100;
    }
    else if (const UomDetail *u = d->rules().selectedEntry())
        rate = std::llround(u->price * 100);
    if (!quantity || !rate)
        return std::nullopt;
    return *quantity * *rate;
}

// Opens the dialog in one of two ways: for an item of the catalogue, or for a line that is already
// on the cart. Both dialogs share a base class, so fields, modes and checks are the same for them.
Walked unitDialog(Till &t, bool cartLine)
{
    if (!t.settled())
        return {};
    const int at = t.sellable();
    if (at < 0)
        return {};
    UomDialogBase *d = nullptr;
    if (cartLine) {
        const ItemRecord item = t.screen->state().items().at(at);
        if (!t.screen->state().addToCart(item, item.uomDetails.first(), 3))
            return {};
        t.opening = showUOMSelectionDialogForCartItem(t.screen.get(), t.screen->state(), &t.env.notifier, 0);
    } else {
        t.opening = showUOMSelectionDialog(t.screen.get(), t.screen->state(), &t.env.notifier, at);
    }
    if (!QTest::qWaitFor([&] { return (d = visibleChild<UomDialogBase>(*t.screen)) != nullptr; }))
        return {};
    QPointer<UomDialogBase> dialog(d);
    Walked w{d, {}, {}, {}, {}};
    w.fields << Field{QStringLiteral("quantity"), [dialog] { return dialog ? dialog->quantityField() : nullptr; },
                      {QStringLiteral("2"), QStringLiteral("7")}};
    // Takes a pointer to one of the dialog's button getters and returns the step that presses it.
    // The button is asked for at the moment of the press, and nothing happens once the dialog has
    // gone.
    const auto press = [dialog](QPushButton *(UomDialogBase::*button)() const) {
        return [dialog, button] {
            if (dialog)
                QTest::mouseClick((dialog->*button)(), Qt::LeftButton);
        };
    };
    w.modes << Mode{QStringLiteral("Custom Rate"), press(&UomDialogBase::customButton)};
    w.fields << Field{QStringLiteral("custom rate"), [dialog] { return dialog ? dialog->rateField() : nullptr; },
                      {QStringLiteral("450"), QStringLiteral("12500")}};
    // Going to the standard rate and back shows whether a rate typed earlier disturbs the total of
    // either mode. The dialog is in its custom mode again when the unit cards are pressed.
    w.modes << Mode{QStringLiteral("Standard Rate"), press(&UomDialogBase::standardButton)}
            << Mode{QStringLiteral("Custom Rate again"), press(&UomDialogBase::customButton)};
    for (UnitCard *card : d->unitCards())
        w.modes << Mode{QStringLiteral("unit ") + card->unit().uom, [c = QPointer<UnitCard>(card)] {
                            if (c)
                                QTest::mouseClick(c, Qt::LeftButton);
                        },
                        [c = QPointer<UnitCard>(card)] {
                            // The person scrolls the card into sight first.
                            for (QWidget *a = c ? c->parentWidget() : nullptr; a; a = a->parentWidget())
                                if (auto *area = qobject_cast<QScrollArea *>(a))
                                    area->ensureWidgetVisible(c, 0, 0);
                        }};
    w.modes << Mode{QStringLiteral("plus"), press(&UomDialogBase::plusButton)}
            << Mode{QStringLiteral("minus"), press(&UomDialogBase::minusButton)};
    w.figures = [dialog] {
        QStringList out;
        if (!dialog)
            return out;
        // The expected total is worked out again from the visible fields at each check, so a label
        // that was not refreshed after a key press or a switch of mode is caught.
        out << figureShown(QStringLiteral("the total"), dialog->totalLabel()->text(), unitDialogTotal(dialog));
        return out;
    };
    return w;
}

Walked addingUnitDialog(Till &t)
{
    return unitDialog(t, false);
}

Walked cartLineUnitDialog(Till &t)
{
    return unitDialog(t, true);
}

// A payment line's amount as the sale books it: digits with at most two
// decimals, 0 included; nothing for any other text.
std::optional<qint64> lineCents(const QString &text)
{
    // Zero is handled apart from typedCents, because a payment line may hold "0" or "0.00" and
    // still count as filled in. The pattern would also match an empty text, so that is excluded
    // here and goes on to typedCents.
    if (QRegularExpression(QStringLiteral("^\\s*0*(\\.0*)?\\s*$")).match(text).hasMatch() && !text.trimmed().isEmpty())
        return 0;
    return typedCents(text);
}

// The checkout of a named customer's sale of two items.
Walked checkout(Till &t)
{
    if (!t.settled())
        return {};
    const int at = t.sellable();
    if (at < 0)
        return {};
    const ItemRecord item = t.screen->state().items().at(at);
    if (!t.screen->state().addToCart(item, item.uomDetails.first(), 2))
        return {};
    QJsonObject customer;
    customer.insert(QStringLiteral("name"), QStringLiteral("Nakato Grace"));
    customer.insert(QStringLiteral("customer_name"), QStringLiteral("Nakato Grace"));
    // The customer is set before the checkout starts, so that the popup is built for a named
    // customer. The modes below switch to a credit sale as well.
    t.screen->sales()->setSelectedCustomer(customer);
    // Kept in the till and not awaited, for the task runs until the checkout is confirmed or
    // closed. The popup is looked for while it is suspended.
    t.checkout = t.screen->sales()->checkout();
    CheckoutPopup *p = nullptr;
    if (!QTest::qWaitFor([&] { return (p = visibleChild<CheckoutPopup>(*t.screen)) != nullptr; }, 10000))
        return {};
    (void)QTest::qWaitFor([&] { return !Animations::running(p); }, 5000);
    QPointer<CheckoutPopup> popup(p);
    // The form scrolled to its end, where the payment lines are.
    if (auto *scroll = p->findChild<QScrollArea *>(QStringLiteral("checkoutScroll")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    FormWalk::settle();
    // The total is taken from the request the form would send and not from a label, so a label
    // that is wrong cannot hide itself by also being the measure.
    const qint64 total = std::llround(p->form().request().totalAmount * 100);
    Walked w{p, {}, {}, {}, {}};
    // The tried amounts include one above the total: for a total of 1000000 cents it is 10000 +
    // 500 = 10500. The last one has 29 digits, far more than a qint64 can hold, and must not turn
    // into some other figure.
    w.fields << Field{QStringLiteral("cash"), [popup] {
                          return popup && !popup->paymentPart()->rows().isEmpty() ? popup->paymentPart()->rows().first()->amountField()
                                                                                   : nullptr;
                      },
                      {QStringLiteral("1000"), QString::number(total / 100 + 500), QStringLiteral("12345678901234567890123456789")}};
    const auto chooseMode = [popup](int line, const QString &mode) {
        // The line may be missing after rows have been added or taken away, so the count is
        // checked before the row is used.
        if (!popup || popup->paymentPart()->rows().size() <= line)
            return;
        QComboBox *combo = popup->paymentPart()->rows().at(line)->modeCombo();
        const int i = combo->findText(mode);
        combo->setCurrentIndex(i);
        Q_EMIT combo->activated(i);
    };
    // The small cash amount comes first, so that something is left to pay when Add Payment Method
    // is tried; that step presses its button only if it is visible. Cash Sale comes last, because
    // the figures check is silent during a credit sale and the second pass would otherwise check
    // nothing.
    w.modes << Mode{QStringLiteral("cash 1000 (the total is not reached)"), [popup] {
                        enterFigure(popup->paymentPart()->rows().first()->amountField(), QStringLiteral("1000"), false);
                    }}
            << Mode{QStringLiteral("Mobile Money"), [chooseMode] { chooseMode(0, QStringLiteral("Mobile Money")); }}
            << Mode{QStringLiteral("Cash"), [chooseMode] { chooseMode(0, QStringLiteral("Cash")); }}
            << Mode{QStringLiteral("Add Payment Method"), [popup] {
                        if (popup->paymentPart()->addButton()->isVisible())
                            QTest::mouseClick(popup->paymentPart()->addButton(), Qt::LeftButton);
                    }}
            << Mode{QStringLiteral("Credit Sale"), [popup] { QTest::mouseClick(popup->creditSaleButton(), Qt::LeftButton); }}
            << Mode{QStringLiteral("Cash Sale"), [popup] { QTest::mouseClick(popup->cashSaleButton(), Qt::LeftButton); }};
    w.figures = [popup, total] {
        QStringList out;
        if (!popup || popup->form().isCreditSale())
            return out;
        std::optional<qint64> paid = 0;
        QStringList lines;
        for (PaymentLineRow *row : popup->paymentPart()->rows()) {
            const std::optional<qint64> line = lineCents(row->amountField()->text());
            // Once a line holds no amount the sum is gone and stays gone, whatever the lines after
            // it hold. 1000 and 250 give 100000 + 25000 = 125000 cents; 1000 and "abc" give no
            // total at all.
            paid = paid && line ? std::optional<qint64>(*paid + *line) : std::nullopt;
        }
        out << figureShown(QStringLiteral("Total Paid"), popup->paymentPart()->totalPaidAmount()->text(), paid);
        // The row shows a size without a sign, both for what is still missing and for change to be
        // given. With a total of 500000, payments of 125000 and of 875000 both lead to 375000.
        const std::optional<qint64> rest = paid ? std::optional<qint64>(std::abs(total - *paid)) : std::nullopt;
        out << figureShown(QStringLiteral("the balance row"), popup->paymentPart()->settlementAmount()->text(), rest);
        // The preview: what is paid, each line's mode and amount, and no verdict drawn from no figure.
        const CheckoutPreview::Blocks blocks = popup->preview()->blocks();
        // The blocks are read from the preview's model by kind and label. With no readable payment
        // it must not show a verdict in its badge or an outstanding box, since either would rest
        // on a sum that does not exist.
        for (const CheckoutPreview::Block &b : blocks) {
            if (b.kind == CheckoutPreview::Block::Kind::Pair && b.label == QLatin1String("Paid:"))
                out << figureShown(QStringLiteral("the preview's Paid"), b.value, paid);
            if (b.kind == CheckoutPreview::Block::Kind::Pair && b.label == QLatin1String("Payment Method:") && !paid)
                for (const QString &m : FormWalk::moneyIn(b.value))
                    if (m != QStringLiteral("—") && !lineCents(popup->paymentPart()->rows().first()->amountField()->text()))
                        out << QStringLiteral("the preview's payment method shows UGX %1 for a line that holds no amount").arg(m);
            if (b.kind == CheckoutPreview::Block::Kind::ServedBy && !paid && !b.badge.isEmpty() && b.badge != QLatin1String("CREDIT SALE"))
                out << QStringLiteral("the preview says \"%1\" of a payment that holds no amount").arg(b.badge);
            if (b.kind == CheckoutPreview::Block::Kind::Box && !paid)
                out << QStringLiteral("the preview shows what is outstanding of a payment that holds no amount");
        }
        // A paste is never cut: the field shows what was put into it.
        return out;
    };
    SampleBackend *backend = t.env.backend.get();
    PosState *state = &t.screen->state();
    w.send = [popup, backend, total, state] {
        QStringList out;
        if (!popup)
            return QStringList{QStringLiteral("the checkout went before the sale")};
        const qsizetype before = sampleInvoices(*backend).posted.size();
        // A paste too long for an amount stays whole, with its reason.
        const QString longPaste = QStringLiteral("123456789012345678901234567890");
        // The last argument makes this a paste. The 30 digits must stay in the field as they are,
        // because cutting them down would leave a different and believable amount behind.
        enterFigure(popup->paymentPart()->rows().first()->amountField(), longPaste, true);
        FormWalk::settle();
        if (popup->paymentPart()->rows().first()->amountField()->text() != longPaste)
            out << QStringLiteral("a paste of %1 characters shows as \"%2\"")
                       .arg(longPaste.size())
                       .arg(popup->paymentPart()->rows().first()->amountField()->text());
        if (!popup->paymentPart()->rows().first()->amountError()->isVisible())
            out << QStringLiteral("a paste too long for an amount stands with no reason");
        enterFigure(popup->paymentPart()->rows().first()->amountField(), QStringLiteral("2.5"), false);
        FormWalk::settle();
        // 2.5 on the first line must make the total 250 cents, which holds as long as no other
        // line adds to it. It also shows that the line recovers from the refused paste before it.
        out << figureShown(QStringLiteral("Total Paid before the sale"), popup->paymentPart()->totalPaidAmount()->text(), 250);
        // The exact total is entered, so that the sale can be confirmed without credit or change,
        // and the posted payments can be held against the same number.
        enterFigure(popup->paymentPart()->rows().first()->amountField(), FormWalk::centsText(total), false);
        QTest::mouseClick(popup->confirmButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return sampleInvoices(*backend).posted.size() > before; }, 15000))
            return out << QStringLiteral("the sale did not go");
        // The payments of the posted sale are added up, so the check does not depend on how many
        // lines the sale was sent with.
        double paid = 0;
        for (const QJsonValue &p : sampleInvoices(*backend).posted.constLast().body.value(QLatin1String("payments")).toArray())
            paid += Json::number(p.toObject().value(QLatin1String("amount")));
        out << serverHolds(QStringLiteral("the sale's payment"), paid, total);
        Q_UNUSED(state);
        return out;
    };
    return w;
}

// ---------------------------------------------------------------- the walk

using Opener = std::function<Walked(Fixture &)>;
using TillOpener = std::function<Walked(Till &)>;

// Walks the form: each field takes the awkward figures and its valid ones,
// typed and pasted; each mode is switched; the fields are walked again in
// the last mode; then the form sends a valid figure.
QStringList walk(const Walked &w, const QWidget *window)
{
    // The walk object is given the form, the window it stands in and the figures check, and it
    // collects the problems of all the steps that follow. It has to live through the whole
    // sequence, since its record of the form carries over from one step to the next.
    FormWalk::Walk walk(w.root, window, w.figures);
    for (const Field &field : w.fields)
        walk.enterEach(field.name, field.field, FormWalk::awkwardFigures() + field.valid);
    for (const Mode &mode : w.modes) {
        // Done before the step itself, so that a scroll needed to reach a control is not mistaken
        // for the form moving under the person's hand.
        if (mode.reach)
            walk.reach(mode.reach);
        walk.step(mode.name, mode.act);
    }
    // The second pass finds faults that the first cannot, such as an error left by a refused
    // confirm or a field that behaves differently after its mode was switched.
    for (const Field &field : w.fields)
        walk.enterEach(field.name, field.field, FormWalk::awkwardFigures() + field.valid);
    QStringList problems = walk.problems();
    return problems;
}

void saveShot(QWidget *window, const QString &name)
{
    // Pictures are written only when the variable names a folder, so an ordinary run leaves no
    // files behind.
    const QString dir = qEnvironmentVariable("POS_SCREENSHOTS");
    if (!dir.isEmpty())
        window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace

// Each test has a _data slot, which QtTest calls first to fill the table; the test slot then runs
// once for each row. A row builds its own Fixture or Till, so no state of the shop or the window
// passes from one form to the next.
class TestFormsHoldStill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void paymentForms_data();
    void paymentForms();
    void tillForms_data();
    void tillForms();
    void stockForms_data();
    void stockForms();
    void purchaseAndReturnForms_data();
    void purchaseAndReturnForms();
    void summaryStaysInFrontOfTheWorkspace_data();
    void summaryStaysInFrontOfTheWorkspace();
};

namespace {

// The user the form is opened for: an administrator, except where a team
// member's own records are wanted.
struct Row
{
    const char *name;
    Opener open;
    // The default lets most rows name just a form and its opener. The pay now row asks for "User"
    // instead.
    const char *userType = "Admin";
};

void addRows(const QList<Row> &forms)
{
    // The columns have to exist before a row is added, and their names and types must match the
    // QFETCH lines in walkForm.
    QTest::addColumn<QSize>("display");
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("userType");
    // Each form is tried on a small and on a large display, which also covers the compact and the
    // wide arrangements where a form has both. Eight forms make sixteen rows, tagged like "pay
    // now, 1024x700".
    for (const QSize display : {QSize(1024, 700), QSize(1600, 1000)})
        for (const Row &r : forms)
            QTest::addRow("%s, %dx%d", r.name, display.width(), display.height())
                << display << r.open << QString::fromLatin1(r.userType);
}

void walkForm()
{
    QFETCH(QSize, display);
    QFETCH(Opener, open);
    QFETCH(QString, userType);
    // Created before the Walked, which holds pointers and lambdas into it and is therefore
    // destroyed first. The QVERIFY macros below leave just this function, so the slots that call
    // it do nothing after the call.
    Fixture f(display, userType);
    QVERIFY(f.line);
    const Walked w = open(f);
    QVERIFY2(w.root, "the form did not open");
    // The walk compares places on the screen, so it must not begin while the form is still sliding
    // in.
    QTRY_VERIFY_WITH_TIMEOUT(!Animations::running(w.root), 5000);
    QStringList problems = walk(w, &f.window);
    // Taken before the send step, which may close the form. The tag "pay now, 1024x700" becomes
    // the file name pay_now_1024x700: spaces turn into underscores and the comma is dropped.
    saveShot(&f.window, QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u','));
    // The root is tested again because the form may have closed during the walk.
    if (w.send && w.root)
        problems << w.send();
    // Checks that passed can leave empty strings in the list, and with them the list would look
    // like a failure.
    problems.removeAll(QString());
    // Each told whole (the failure's own message is cut short).
    for (const QString &p : std::as_const(problems))
        qWarning("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n  ") + problems.join(QStringLiteral("\n  "))));
}

} // namespace

void TestFormsHoldStill::paymentForms_data()
{
    // The pay now row runs as a plain user, because its opener looks for the sale in the list of
    // the user's own sales.
    addRows({{"pay now", payNow, "User"},
             {"customer statement payment", customerPayment},
             {"receive payment sheet", receivePaymentSheet},
             {"pay purchase invoice", payInvoice},
             {"pay supplier", paySupplier},
             {"excess cash", excessCash},
             {"expense line", expenseLine},
             {"expense line edited", expenseLineEdit}});
}

// Every payment form holds still as a person types, shows only the figures it
// would send, and sends what it showed.
void TestFormsHoldStill::paymentForms()
{
    walkForm();
}

void TestFormsHoldStill::stockForms_data()
{
    addRows({{"request details", requestDetails},
             {"approve request", approveRequest},
             {"material request", materialRequest},
             {"material transfer", materialTransfer}});
}

// The stock forms hold still as quantities are typed and choices made, and
// a request's details show Approve and Stop whole.
void TestFormsHoldStill::stockForms()
{
    walkForm();
}

void TestFormsHoldStill::purchaseAndReturnForms_data()
{
    // The first two rows are one screen stopped at different steps. The last two bring no send
    // step, so they are judged by the walk alone.
    addRows({{"new purchase line", newPurchaseLine},
             {"new purchase payment", newPurchasePayment},
             {"procurement invoice", procurementDetail},
             {"sales return", salesReturn}});
}

// The new purchase, the procurement invoice and the return dialog hold still,
// show what they would book and keep every button clear of what it shows.
void TestFormsHoldStill::purchaseAndReturnForms()
{
    walkForm();
}

void TestFormsHoldStill::tillForms_data()
{
    QTest::addColumn<QSize>("display");
    // The till has its own opener type, since these forms need the selling page and not the plain
    // window. That is also why they have a test function of their own.
    QTest::addColumn<TillOpener>("open");
    const QList<std::pair<const char *, TillOpener>> forms{
        {"unit dialog", addingUnitDialog}, {"cart line unit dialog", cartLineUnitDialog}, {"checkout", checkout}};
    for (const QSize display : {QSize(1024, 700), QSize(1600, 1000)})
        for (const auto &[name, open] : forms)
            QTest::addRow("%s, %dx%d", name, display.width(), display.height()) << display << open;
}

// The unit dialogs and the checkout hold still as a person types and switches
// their modes, and show only the figures they would book.
void TestFormsHoldStill::tillForms()
{
    QFETCH(QSize, display);
    QFETCH(TillOpener, open);
    Till t(display);
    QVERIFY(t.line);
    const Walked w = open(t);
    QVERIFY2(w.root, "the form did not open");
    QTRY_VERIFY_WITH_TIMEOUT(!Animations::running(w.root), 5000);
    // The selling page itself is the window here, so the places of the dialog's parts are measured
    // against it.
    QStringList problems = walk(w, t.screen.get());
    saveShot(t.screen.get(), QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').remove(u','));
    if (w.send && w.root)
        problems << w.send();
    problems.removeAll(QString());
    // Each told whole (the failure's own message is cut short).
    for (const QString &p : std::as_const(problems))
        qWarning("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("\n  ") + problems.join(QStringLiteral("\n  "))));
}

void TestFormsHoldStill::summaryStaysInFrontOfTheWorkspace_data()
{
    addDisplayRows();
}

// The sales summary opened from the workspace stays in front of it when the
// window is minimised and restored, and asking for it again while it is open
// brings no second one.
void TestFormsHoldStill::summaryStaysInFrontOfTheWorkspace()
{
    QFETCH(QSize, display);
    Fixture f(display);
    QVERIFY(f.line);
    sampleSalesRecords(*f.env.backend).seedDemo(f.env.clock.today());
    f.workspace = std::make_unique<InvoicesBottomSheet>(f.env.ctx, &f.window, PosLayout::invoicesPanelWidth(f.window.width()));
    f.workspace->open();
    SalesWorkspace &ws = f.workspace->workspace();
    // The sales must be loaded before the export is pressed, since the summary is drawn from the
    // workspace.
    QVERIFY(QTest::qWaitFor([&] { return !ws.isLoading() && !ws.allInvoices().isEmpty(); }, 15000));
    QTRY_VERIFY_WITH_TIMEOUT(!Animations::running(f.workspace.get()), 5000);
    auto *exportButton = f.workspace->findChild<QPushButton *>(QStringLiteral("ExportDataButton"));
    QVERIFY(exportButton);
    QTest::mouseClick(exportButton, Qt::LeftButton);
    SalesSummaryBottomSheet *summary = nullptr;
    // The extra parentheses are needed for the assignment inside the macro, which polls until the
    // summary has appeared.
    QTRY_VERIFY((summary = visibleChild<SalesSummaryBottomSheet>(f.window)));
    QTRY_VERIFY_WITH_TIMEOUT(!Animations::running(summary), 5000);

    // What a press in the middle of the window reaches: the summary's layer.
    const auto inFront = [&] {
        const QPoint middle = f.window.rect().center();
        // childAt returns the topmost visible child at the point, or null if there is none. If the
        // workspace lay above the summary, the widget found would belong to the workspace and the
        // test would be false. Called again later, it looks at the window as it is then.
        QWidget *hit = f.window.childAt(middle);
        return hit && (hit == summary || summary->isAncestorOf(hit));
    };
    // Checked once before the window is touched, so that a failure further down can be put to the
    // restore and not to the way the summary first opened.
    QVERIFY(inFront());
    f.window.showMinimized();
    // The pauses let the platform deliver its window state events; without them both changes could
    // be handled as one.
    QTest::qWait(50);
    f.window.showNormal();
    QTest::qWait(50);
    // However the platform tells a restore, the window's layers are shown again.
    f.window.hide();
    f.window.show();
    // An offscreen or slow platform may show the window late, and asking for its topmost child
    // before that could give the state from before the restore.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    FormWalk::settle();
    QVERIFY2(inFront(), "the workspace came in front of its summary");

    // Asked again (a second press of Export), the one summary stays the only one.
    QMetaObject::invokeMethod(exportButton, "click");
    // Gives a second summary the time to appear. Counting at once would pass even if one were on
    // its way.
    FormWalk::settle();
    QTest::qWait(50);
    int open = 0;
    // Hidden ones are not counted, as a closed summary may still wait to be deleted. What matters
    // is how many a person can see.
    for (SalesSummaryBottomSheet *s : f.window.findChildren<SalesSummaryBottomSheet *>())
        open += s->isVisible() ? 1 : 0;
    QCOMPARE(open, 1);
}

// Supplies main() with a QApplication, which the widgets need. The .moc file included after it
// carries the meta object of the test class, as a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(TestFormsHoldStill)
#include "tst_FormsHoldStill.moc"
