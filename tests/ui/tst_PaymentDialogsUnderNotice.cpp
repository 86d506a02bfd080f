#include "Animations.h"
#include "CardReach.h"
#include "ShellTestEnv.h"
#include "TestDisplays.h"
#include "core/customers/CustomerDataService.h"
#include "core/session/AuthProvider.h"
#include "ui/customers/CustomerBalancesDialog.h"
#include "ui/customers/ReceivePaymentDialog.h"
#include "ui/expenses/ExcessCashPostDialog.h"
#include "ui/expenses/ExpenseAddTab.h"
#include "ui/expenses/ExpenseBottomSheet.h"
#include "ui/invoices/PayNowDialog.h"
#include "core/purchasing/PurchaseLinesModel.h"
#include "ui/purchasing/NewPurchaseScreen.h"
#include "ui/transfers/MaterialRequestDialog.h"
#include "ui/transfers/MaterialTransferDialog.h"
#include "ui/transfers/StockItemRows.h"
#include "ui/purchasing/PayPurchaseInvoiceDialog.h"
#include "ui/purchasing/SupplierStatementDialog.h"
#include "ui/sales/ReceivePaymentBottomSheet.h"
#include "core/sales/ReceivePaymentService.h"
#include "core/purchasing/SupplierPayment.h"
#include "core/purchasing/SupplierStatementModels.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

// How long a dialog may take to read what it shows: the waits end as soon as
// it is ready, and a busy machine may take long.
constexpr int kReady = 30000;


const QString kSupplier = QStringLiteral("Kampala Wholesalers");

// A posting dialog as opened for the test, with its tallest content: the ways
// of paying it offers as buttons (each, pressed, arms the post), the other
// fields the cashier fills, the button that posts and the one that leaves it.
struct Opened
{
    QPointer<QWidget> dialog;
    QList<QAbstractButton *> choices;
    QList<QWidget *> fields;
    QPointer<QAbstractButton> action;
    QPointer<QAbstractButton> cancel;
};

struct Fixture
{
    ShellTestEnv env;
    QWidget window;
    QPointer<SupplierStatementDialog> statement;
    std::optional<QCoro::Task<>> opening;

    Fixture()
    {
        env.signIn(QStringLiteral("Manager"));
        window.show();
    }
    ~Fixture()
    {
        // The dialogs close before their openers' tasks and the window go.
        for (QDialog *d : window.findChildren<QDialog *>())
            d->reject();
        if (opening)
            QCoro::waitFor(std::move(*opening));
    }

    // The supplier's statement over the window, loaded from the sample server.
    bool openStatement()
    {
        showSupplierStatementDialog(&window, env.ctx, kSupplier, env.server.baseUrl(), {});
        statement = window.findChild<SupplierStatementDialog *>();
        return statement && QTest::qWaitFor([this] { return statement->statement().has_value() && !statement->isLoading(); }, kReady);
    }
};

// The supplier payment dialog once its ways of paying came from the server.
Opened payDialog(Fixture &f)
{
    PayPurchaseInvoiceDialog *d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = f.window.findChild<PayPurchaseInvoiceDialog *>()) != nullptr; }, kReady) ||
        !QTest::qWaitFor([&] { return !d->paymentMethods().isEmpty() && !d->isLoadingMethods(); }, kReady))
        return {};
    Opened o{d, {}, {}, d->payButton(), d->cancelButton()};
    for (int i = 0; d->methodChip(i); ++i)
        o.choices << d->methodChip(i);
    return o;
}

Opened openPayInvoice(Fixture &f)
{
    if (!f.openStatement())
        return {};
    const SupplierInvoiceListModel *invoices = f.statement->invoiceModel();
    for (int row = 0; row < invoices->rowCount(); ++row) {
        const QJsonObject invoice = invoices->invoiceAt(row);
        if (!SupplierPayment::isInvoicePaid(invoice)) {
            f.opening = f.statement->showPayInvoiceDialog(invoice);
            return payDialog(f);
        }
    }
    return {};
}

Opened openPaySupplier(Fixture &f)
{
    if (!f.openStatement())
        return {};
    // Something is owed to the supplier: the button opens the payment itself.
    QTest::mouseClick(f.statement->payButton(), Qt::LeftButton);
    return payDialog(f);
}

Opened openPayNow(Fixture &f)
{
    const QStringList modes{QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer"),
                            QStringLiteral("Cheque"), QStringLiteral("Credit Card")};
    PayNowDialog::OnPay onPay = [](QString, double, QString, QDate) -> QCoro::Task<ActionError> { co_return ActionError(); };
    f.opening = showPayNowDialog(&f.window, f.env.ctx, 1076224.0, modes, std::move(onPay), QStringLiteral("ACC-SINV-2026-00031"));
    auto *d = f.window.findChild<PayNowDialog *>();
    if (!d)
        return {};
    Opened o{d, {}, {}, d->confirmButton(), d->cancelButton()};
    o.fields << d->amountField() << d->remarksField();
    // Cash comes chosen: the others are the choices left to make.
    for (const QString &mode : modes.mid(1))
        o.choices << d->modeChip(mode);
    return o;
}

// The workspace's Receive Payment sheet with a customer chosen and a mode that
// asks for a reference: all its fields show.
Opened openReceivePayment(Fixture &f)
{
    f.opening = showReceivePaymentBottomSheet(&f.window, f.env.ctx);
    auto *sheet = f.window.findChild<ReceivePaymentBottomSheet *>();
    if (!sheet || !QTest::qWaitFor([&] {
            return !sheet->service().customers().isEmpty() && !sheet->service().paymentOptions().isEmpty();
        }, kReady))
        return {};
    sheet->service().selectCustomer(0);
    auto *mode = sheet->findChild<QComboBox *>(QStringLiteral("PaymentModeCombo"));
    const int bank = mode->findText(QStringLiteral("Bank Transfer"));
    if (bank < 0)
        return {};
    mode->setCurrentIndex(bank);
    Q_EMIT mode->activated(bank);
    QWidget *dialog = sheet;
    while (dialog && !qobject_cast<QDialog *>(dialog))
        dialog = dialog->parentWidget();
    Opened o{dialog, {}, {}, nullptr, nullptr};
    for (const char *name : {"PaymentModeCombo", "AmountField", "PostingDateField", "ReferenceNoField", "ReferenceDateButton"})
        o.fields << sheet->findChild<QWidget *>(QLatin1String(name));
    o.action = sheet->findChild<QPushButton *>(QStringLiteral("ConfirmPaymentButton"));
    o.cancel = sheet->findChild<QAbstractButton *>(QStringLiteral("ReceivePaymentClose"));
    return o;
}

// "Receive Payment" on a customer's statement, its payment modes loaded.
Opened openCustomerPayment(Fixture &f)
{
    f.env.clock.setAutoAdvance(true); // the statement's load waits on the clock
    QCoro::waitFor(f.env.customers->fetchCustomerBalances(*f.env.auth));
    if (f.env.customers->customers().isEmpty())
        return {};
    showCustomerBalancesDialog(&f.window, f.env.ctx);
    auto *balances = f.window.findChild<CustomerBalancesDialog *>();
    if (!balances)
        return {};
    QCoro::waitFor(balances->onCustomerTap(f.env.customers->customers().constFirst()));
    balances->showReceivePaymentDialog();
    ReceivePaymentDialog *d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = f.window.findChild<ReceivePaymentDialog *>()) && d->modeBox()->count() > 0; }, kReady))
        return {};
    Opened o{d, {}, {}, d->confirmButton(), d->findChild<QPushButton *>(QStringLiteral("ReceivePaymentCancel"))};
    o.fields << d->modeBox() << d->amountField() << d->remarksField();
    return o;
}

// "Post Excess Cash" on a date before today: its note about the date shows.
Opened openExcessCash(Fixture &f)
{
    f.opening = showPostExcessCashDialog(&f.window, f.env.ctx, f.env.clock.now().addDays(-3), [] {});
    auto *d = f.window.findChild<PostExcessCashDialog *>();
    if (!d)
        return {};
    Opened o{d, {}, {}, d->postButton(), d->cancelButton()};
    o.fields << d->amountField() << d->dateBox() << d->closeButton();
    return o;
}

// The expense claim with three lines entered: the lines and their submit show
// under the form.
Opened openExpenseClaim(Fixture &f)
{
    f.opening = showExpenseBottomSheet(&f.window, f.env.ctx);
    auto *sheet = f.window.findChild<ExpenseBottomSheet *>();
    if (!sheet || !QTest::qWaitFor([&] { return !sheet->addTab()->claimTypes().isEmpty(); }, kReady))
        return {};
    ExpenseAddTab *tab = sheet->addTab();
    for (const QString &amount : {QStringLiteral("5000"), QStringLiteral("12500"), QStringLiteral("800")}) {
        tab->pickClaimType(tab->claimTypes().constFirst());
        tab->amountField()->setText(amount);
        tab->descriptionField()->setPlainText(QStringLiteral("Lunch for the stock-taking team"));
        tab->addButton()->click();
    }
    if (!tab->submitButton() || tab->expenseItems().size() != 3)
        return {};
    Opened o{sheet, {}, {}, tab->submitButton(), sheet->findChild<QAbstractButton *>(QStringLiteral("CloseExpenseSheet"))};
    o.fields << tab->searchField() << tab->amountField() << tab->descriptionField() << tab->addButton();
    return o;
}

// A stock form with four item rows: the last row's fields, the add button and
// the footer's submit and cancel.
template <typename Form>
Opened openStockForm(Fixture &f, QCoro::Task<> (*opener)(QString, QWidget *, AppContext &), QList<QWidget *> (*top)(Form *))
{
    f.opening = opener(f.env.server.baseUrl(), &f.window, f.env.ctx);
    auto *form = f.window.findChild<Form *>();
    if (!form || !QTest::qWaitFor([form] { return !form->loadingView()->isVisible() && !form->loader().isLoading(); }, kReady))
        return {};
    for (int i = 0; i < 4; ++i)
        form->addNewItemRow();
    StockRowEditor *last = nullptr;
    if (!QTest::qWaitFor([&] { return (last = form->rowsView()->editorAt(3)) != nullptr; }, kReady))
        return {};
    Opened o{form, {}, {}, form->submitButton(), form->cancelButton()};
    o.fields << last->searchField() << last->qtyField() << form->addItemButton() << form->closeButton() << top(form);
    return o;
}

Opened openMaterialRequest(Fixture &f)
{
    return openStockForm<MaterialRequestDialog>(f, &showMaterialRequestDialog, [](MaterialRequestDialog *) { return QList<QWidget *>(); });
}

Opened openMaterialTransfer(Fixture &f)
{
    return openStockForm<MaterialTransferDialog>(f, &showMaterialTransferDialog, [](MaterialTransferDialog *d) {
        return QList<QWidget *>{d->sourceChooser(), d->targetChooser(), d->dateButton()};
    });
}

// A new purchase at its payment step, paid by bank transfer: the amount, the
// reference and the remarks show with the ways of paying.
Opened openNewPurchase(Fixture &f)
{
    const std::optional<PurchaseItem> sugar = PurchaseItem::fromJson(
        QStringLiteral("SUGAR-1KG"), QJsonDocument::fromJson(R"({"item_name": "Sugar 1kg", "valuation_rate": 4200,
            "uom_conversion_details": [{"uom": "pcs", "conversion_factor": 1}, {"uom": "bale", "conversion_factor": 20}]})")
                                         .object());
    if (!sugar)
        return {};
    const QStringList modes{QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer"),
                            QStringLiteral("Cheque"), QStringLiteral("Credit Card")};
    f.opening = showNewPurchasePopup(f.env.server.baseUrl(), &f.window, f.env.ctx, {*sugar}, [] {}, modes,
                                     {Supplier{QStringLiteral("Nile Breweries"), QStringLiteral("Nile Breweries")}});
    auto *screen = f.window.findChild<NewPurchaseScreen *>();
    auto *suppliers = screen ? screen->findChild<QListWidget *>(QStringLiteral("SupplierOptions")) : nullptr;
    if (!suppliers || suppliers->count() == 0)
        return {};
    suppliers->setCurrentRow(0);
    Q_EMIT suppliers->itemClicked(suppliers->item(0));
    screen->mainButton()->click();
    screen->findChild<QPushButton *>(QStringLiteral("AddItem"))->click();
    screen->lines().chooseItem(0, *sugar);
    screen->mainButton()->click();
    if (screen->currentStep() != NewPurchaseScreen::PaymentStep)
        return {};
    screen->findChild<QPushButton *>(QStringLiteral("PaidToggle"))->click();
    screen->findChild<QLineEdit *>(QStringLiteral("AmountField"))->setText(QStringLiteral("4200"));
    Opened o{screen, {}, {}, screen->mainButton(), screen->findChild<QAbstractButton *>(QStringLiteral("CloseButton"))};
    for (QPushButton *chip : screen->findChildren<QPushButton *>(QStringLiteral("ModeChip"))) {
        if (chip->text() == QLatin1String("Bank Transfer"))
            chip->click();
        o.choices << chip;
    }
    for (const char *name : {"AmountField", "ReferenceField", "RemarksField", "UnpaidToggle", "PaidToggle"})
        o.fields << screen->findChild<QWidget *>(QLatin1String(name));
    o.fields << screen->backButton();
    return o;
}

// Where `w` is, in the window's coordinates.
QRect inWindow(const QWidget *w, const QWidget *window)
{
    return {w->mapTo(window, QPoint(0, 0)), w->size()};
}

// The control shows whole inside the window, clear of the notice, and a press
// anywhere on it reaches it: nothing (a footer, the notice) lies over it.
bool pressable(const QWidget *b, const QWidget *window, const QRect &notice)
{
    if (!b || !b->isVisible())
        return false;
    const QRect r = inWindow(b, window);
    if (shownIn(b, window) != r || !window->rect().contains(r) || r.intersects(notice))
        return false;
    const QRect inner = r.adjusted(3, 3, -3, -3);
    for (const QPoint &p : {inner.center(), inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
        const QWidget *hit = window->childAt(p);
        if (hit != b && !b->isAncestorOf(hit))
            return false;
    }
    return true;
}

// A press through the window at the button's centre, routed as a pointer's is.
void pressThroughWindow(QWidget *window, const QWidget *b)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow(b, window).center());
}

} // namespace

class TestPaymentDialogsUnderNotice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyButtonIsReachedWhileTheTallestNoticeStands_data();
    void everyButtonIsReachedWhileTheTallestNoticeStands();
};

void TestPaymentDialogsUnderNotice::everyButtonIsReachedWhileTheTallestNoticeStands_data()
{
    QTest::addColumn<QSize>("display");
    QTest::addColumn<std::function<Opened(Fixture &)>>("open");
    const QList<std::pair<const char *, std::function<Opened(Fixture &)>>> dialogs{
        {"pay purchase invoice", openPayInvoice},
        {"pay supplier", openPaySupplier},
        {"pay now", openPayNow},
        {"receive payment", openReceivePayment},
        {"customer statement payment", openCustomerPayment},
        {"excess cash", openExcessCash},
        {"expense claim", openExpenseClaim},
        {"material request", openMaterialRequest},
        {"material transfer", openMaterialTransfer},
        {"new purchase", openNewPurchase},
    };
    for (const QSize display : {QSize(1024, 700), QSize(1600, 1000)})
        for (const auto &[name, open] : dialogs)
            QTest::addRow("%s, %dx%d", name, display.width(), display.height()) << display << open;
}

// With the tallest notice standing in the window's line along its bottom, the
// dialog stands above the line and inside the window: scrolled by the wheel
// from its top to its end, every way of paying, every field and the post and
// cancel buttons are at some point wholly in sight and pressable, none under
// the footer or the line; pressing a way of paying arms the post, and cancel
// closes the dialog.
void TestPaymentDialogsUnderNotice::everyButtonIsReachedWhileTheTallestNoticeStands()
{
    QFETCH(QSize, display);
    QFETCH(std::function<Opened(Fixture &)>, open);
    Fixture f;
    StatusLine *line = standTallestNotice(&f.window, f.env.notifier, display);
    QVERIFY(line);
    const Opened o = open(f);
    QVERIFY(o.dialog && o.action && o.cancel && !o.fields.contains(nullptr));
    QTRY_VERIFY(!Animations::running(o.dialog));
    QCoreApplication::processEvents();
    const QRect noticeArea = areaIn(line, &f.window);

    QList<QWidget *> wanted(o.choices.cbegin(), o.choices.cend());
    wanted << o.fields << o.action << o.cancel;
    QAbstractScrollArea *scroll = nullptr;
    for (QWidget *w = wanted.constFirst()->parentWidget(); w && w != o.dialog && !scroll; w = w->parentWidget())
        scroll = qobject_cast<QAbstractScrollArea *>(w);
    QScrollBar *bar = scroll ? scroll->verticalScrollBar() : nullptr;
    if (bar)
        bar->setValue(0);
    QCoreApplication::processEvents();

    // Each button and the scroll position where it was first pressable.
    QHash<const QWidget *, int> reachedAt;
    QString stuck;
    for (int turn = 0; turn < 200; ++turn) {
        for (const QWidget *b : std::as_const(wanted))
            if (!reachedAt.contains(b) && pressable(b, &f.window, noticeArea))
                reachedAt.insert(b, bar ? bar->value() : 0);
        if (!bar || bar->value() >= bar->maximum())
            break;
        const int before = bar->value();
        const QPointF at = scroll->viewport()->rect().center();
        QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
        QCoreApplication::processEvents();
        if (bar->value() <= before) {
            stuck = QStringLiteral(", the wheel stuck at %1 of %2").arg(before).arg(bar->maximum());
            break;
        }
    }
    const QString dir = qEnvironmentVariable("POS_SCREENSHOTS");
    if (!dir.isEmpty() && display.height() == 700) {
        QString name = QString::fromLatin1(QTest::currentDataTag()).section(u',', 0, 0);
        f.window.grab().save(QDir(dir).filePath(name.replace(u' ', u'_') + QStringLiteral("_under_notice_end.png")));
    }
    QStringList missed;
    for (const QWidget *b : std::as_const(wanted))
        if (!reachedAt.contains(b))
            missed << QStringLiteral("%1 at %2,%3 %4x%5")
                          .arg(qobject_cast<const QAbstractButton *>(b) && !qobject_cast<const QAbstractButton *>(b)->text().isEmpty()
                                   ? u'"' + qobject_cast<const QAbstractButton *>(b)->text() + u'"'
                                   : b->objectName())
                          .arg(inWindow(b, &f.window).x())
                          .arg(inWindow(b, &f.window).y())
                          .arg(b->width())
                          .arg(b->height());
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("never pressable in a window %1 high, line from %2%3: %4")
                                              .arg(f.window.height())
                                              .arg(noticeArea.top())
                                              .arg(stuck, missed.join(QStringLiteral(", ")))));
    // The dialog's card ends inside the window.
    if (auto *barrier = qobject_cast<BarrierDialog *>(o.dialog.data())) {
        const QRect card = inWindow(barrier->card(), &f.window);
        QVERIFY2(card.bottom() < noticeArea.top() && f.window.rect().contains(card),
                 qPrintable(QStringLiteral("card %1..%2").arg(card.top()).arg(card.bottom())));
    }

    // Each way of paying, pressed where it was reached, is taken and arms the post.
    for (QAbstractButton *choice : std::as_const(o.choices)) {
        if (bar)
            bar->setValue(reachedAt.value(choice));
        QCoreApplication::processEvents();
        QVERIFY(pressable(choice, &f.window, noticeArea));
        QSignalSpy taken(choice, &QAbstractButton::clicked);
        pressThroughWindow(&f.window, choice);
        QTRY_COMPARE(taken.size(), 1);
        QTRY_VERIFY(o.action->isEnabled());
    }
    for (const QAbstractButton *b : {o.action.data(), o.cancel.data()}) {
        if (bar)
            bar->setValue(reachedAt.value(b));
        QCoreApplication::processEvents();
        QVERIFY(pressable(b, &f.window, noticeArea));
    }
    pressThroughWindow(&f.window, o.cancel);
    QTRY_VERIFY(!o.dialog || !o.dialog->isVisible());
}

QTEST_MAIN(TestPaymentDialogsUnderNotice)
#include "tst_PaymentDialogsUnderNotice.moc"
