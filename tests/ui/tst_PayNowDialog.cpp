/*
 * Tests the dialog that takes a payment on an invoice: what it shows for the amount typed, what it
 * hands to the opener's pay callback, and how it closes. PayAction stands in for the opener, and a
 * ManualClock decides when its payment finishes, so a test can look at the dialog while a payment
 * is under way and then advance the clock by a second. Messages go to a RecordingNotifier. Some
 * tests build the dialog directly; those about its lifetime under an opener go through
 * showPayNowDialog() and await its task.
 */
#include "AppTestEnv.h"
#include "core/AppContext.h"
#include "ManualClock.h"
#include "RecordingNotifier.h"
#include "ui/invoices/PayNowDialog.h"
#include "ui/style/Palette.h"
#include "ui/widgets/ReferenceDateDialog.h"
#include "ui/widgets/BusySpinner.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The opener's pay action: records each call and finishes when the clock
// passes one second, with the answer set at that moment.
struct PayAction
{
    struct Call
    {
        QString mode;
        double amount;
        QString remarks;
        QDate referenceDate;
    };
    // A reference to the fixture's clock, so that advancing m_clock is what lets a pending payment
    // finish.
    ManualClock &clock;
    QList<Call> calls;
    // Empty means that the payment succeeded; a text is the reason it failed.
    ActionError answer;

    PayNowDialog::OnPay onPay()
    {
        // The callback points back to this object, so a PayAction has to outlive every payment it
        // has under way. The tests declare it before the dialog for that reason.
        return [this](QString mode, double amount, QString remarks, QDate referenceDate) -> QCoro::Task<ActionError> {
            // Recorded before the wait, so a test can check the call right after the click,
            // without moving the clock.
            calls.append(Call{mode, amount, remarks, referenceDate});
            co_await clock.delay(1s);
            ActionError a = answer;
            co_return a;
        };
    }
};

// Cash comes first and is therefore the mode selected on opening, which keeps the reference box
// hidden in the tests that use this list.
const QStringList kModes{QStringLiteral("Cash"), QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer")};

} // namespace

class TestPayNowDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensWithTheWholeAmount();
    void amountStates_data();
    void amountStates();
    void referenceTravelsInTheRemarks();
    void failureStaysOpenThenSuccessClosesOnlyTheDialog();
    void cancelWhileProcessing();
    void callbackThatClosesTheDialogClosesOnce();

private:
    QWidget *m_window = nullptr;
    RecordingNotifier m_notifier;
    // Shared by all tests and not reset by init(). The tests advance it by a second at a time, so
    // the day stays January 15, 2026, which the reference date checks rely on.
    ManualClock m_clock;
};

void TestPayNowDialog::init()
{
    // A fresh window for every test and every data row. It has to be shown, because isVisible() on
    // a child is false while its parent is hidden.
    m_window = new QWidget;
    m_window->resize(1000, 900);
    m_window->show();
    m_notifier.clear();
}

void TestPayNowDialog::cleanup()
{
    // Also deletes the dialogs still parented to the window. Those on a test's stack are already
    // gone by now, so they are not deleted twice.
    delete m_window;
}

void TestPayNowDialog::opensWithTheWholeAmount()
{
    PayAction action{m_clock};
    PayNowDialog dialog(m_window, m_clock, m_notifier, 1500.0, kModes, action.onPay(), QStringLiteral("ACC-SINV-7"));
    dialog.open();
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("PayNowOutstanding"))->text(), QStringLiteral("Outstanding: UGX 1,500"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("PayNowInvoiceName"))->toolTip(), QStringLiteral("#ACC-SINV-7"));
    QCOMPARE(dialog.amountField()->text(), QStringLiteral("1500"));
    QVERIFY(dialog.fullChip()->isVisible());
    QCOMPARE(dialog.statusLine()->text(), QStringLiteral("Full payment - Outstanding will be cleared"));
    QVERIFY(dialog.summaryCard()->isVisible());
    QStringList summary;
    // Hidden labels are skipped: the card also has a row for the remaining balance, which a full
    // payment does not show.
    for (QLabel *label : dialog.summaryCard()->findChildren<QLabel *>())
        if (label->isVisible())
            summary << label->text();
    QCOMPARE(summary, (QStringList{QStringLiteral("Payment Summary"), QStringLiteral("Amount to Pay:"), QStringLiteral("UGX 1,500")}));
    QCOMPARE(dialog.selectedPaymentMode(), std::optional<QString>(QStringLiteral("Cash")));
    QVERIFY(dialog.referenceBox()->isHidden());
    QVERIFY(dialog.confirmButton()->isEnabled());
}

void TestPayNowDialog::amountStates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status"); // empty: no status line
    QTest::addColumn<bool>("summary");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<QColor>("statusColour"); // the line turns from the full payment's green
    QTest::addColumn<QString>("reason"); // said beside the field; "" when the text is the amount

    // The partial payment's line uses a darker shade of the amber, not the palette colour itself.
    const QColor amberText = QColor(Palette::amber).darker(130);
    // 1000 of 1500 leaves 500, and the payment may be confirmed.
    QTest::newRow("partial") << "1000" << "Partial payment - UGX 500 remaining" << true << true << 500.0 << amberText << "";
    // 2000 is 500 too much, yet the remaining amount is reported as 0 and not as -500.
    QTest::newRow("over") << "2000" << "Amount exceeds outstanding balance" << false << false << 0.0 << QColor(Palette::red) << "";
    // With no amount the whole 1500 remains. The invalid QColor tells the test to skip the colour
    // check, as there is no status line to look at.
    QTest::newRow("cleared") << "" << "" << false << false << 1500.0 << QColor() << "";
    // A text that is no amount stays as typed, says why, and pays nothing.
    QTest::newRow("thousands comma") << "1,000" << "" << false << false << 1500.0 << QColor() << "Not a plain number";
    QTest::newRow("exponent") << "1e3" << "" << false << false << 1500.0 << QColor() << "Not a plain number";
    QTest::newRow("letters") << "abc" << "" << false << false << 1500.0 << QColor() << "Not a plain number";
    QTest::newRow("sign") << "-5" << "" << false << false << 1500.0 << QColor() << "Must be above 0";
    QTest::newRow("zero") << "0" << "" << false << false << 1500.0 << QColor() << "Must be above 0";
    // More digits than a payment carries: 1000 would be posted, not this.
    QTest::newRow("too many digits") << "1000.000000000000001" << "" << false << false << 1500.0 << QColor() << "Too many digits";
}

void TestPayNowDialog::amountStates()
{
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(bool, summary);
    QFETCH(bool, confirm);
    QFETCH(double, remaining);
    QFETCH(QColor, statusColour);
    QFETCH(QString, reason);

    PayAction action{m_clock};
    PayNowDialog dialog(m_window, m_clock, m_notifier, 1500.0, kModes, action.onPay(), QStringLiteral("ACC-SINV-7"));
    dialog.open();
    // The field opens filled with 1500, so it is emptied first; otherwise the typed text would be
    // added to it. Real key clicks are used so that anything that filters typing would show.
    dialog.amountField()->clear();
    QTest::keyClicks(dialog.amountField(), text);
    QCOMPARE(dialog.amountField()->text(), text); // every keystroke stays
    QCOMPARE(dialog.amountReason()->isVisible(), !reason.isEmpty());
    QCOMPARE(dialog.amountReason()->text(), reason);

    // In a QDialog, Return normally presses the default button. Here it must neither close the
    // dialog nor start a payment, whatever the amount.
    QTest::keyClick(dialog.amountField(), Qt::Key_Return); // presses no button
    QVERIFY(dialog.isVisible());
    QVERIFY(action.calls.isEmpty());
    QCOMPARE(dialog.form().remainingAmount(), remaining);
    QVERIFY(dialog.fullChip()->isHidden());
    QCOMPARE(dialog.statusLine()->isVisible(), !status.isEmpty());
    if (!status.isEmpty())
        QCOMPARE(dialog.statusLine()->text(), status);
    if (statusColour.isValid())
        QCOMPARE(dialog.statusLine()->palette().color(QPalette::WindowText).rgb(), statusColour.rgb());
    QCOMPARE(dialog.summaryCard()->isVisible(), summary);
    // Only the partial row expects a summary, which is why its figures can be written out here:
    // 1,000 to pay and 500 remaining.
    if (summary) {
        QStringList texts;
        for (QLabel *label : dialog.summaryCard()->findChildren<QLabel *>())
            if (label->isVisible())
                texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Remaining Balance:")));
        QCOMPARE(texts.count(QStringLiteral("UGX 500")), 1);
        QVERIFY(texts.contains(QStringLiteral("UGX 1,000")));
    }
    QCOMPARE(dialog.confirmButton()->isEnabled(), confirm);

    // The checks stand guard even when the button is bypassed.
    if (!confirm) {
        // Calls the payment directly, past the disabled button. It must refuse with exactly one
        // message; init() cleared the notifier, so the count belongs to this row alone.
        QCoro::waitFor(dialog.processPayment());
        QCOMPARE(m_notifier.messages().size(), 1);
        QVERIFY(action.calls.isEmpty());
    }
}

void TestPayNowDialog::referenceTravelsInTheRemarks()
{
    PayAction action{m_clock};
    // The opener's own spellings: a small-letter cash must still count as cash, and a mode outside
    // the usual three must ask for a reference.
    const QStringList modes{QStringLiteral("Mobile Money"), QStringLiteral("cash"), QStringLiteral("Wire transfer")};
    PayNowDialog dialog(m_window, m_clock, m_notifier, 1500.0, modes, action.onPay(), QStringLiteral("ACC-SINV-7"));
    dialog.open();
    QVERIFY(dialog.referenceBox()->isVisible()); // the first mode needs one
    // The date is 12 characters long; the cut leaves out whatever else the button's text holds.
    QCOMPARE(dialog.referenceDateButton()->text().left(12), QStringLiteral("Jan 15, 2026"));

    // The picker offers today at the latest; a chosen day becomes the reference date.
    QTest::mouseClick(dialog.referenceDateButton(), Qt::LeftButton);
    // Clicking the button does not block, so the picker can be found and driven from here. It is
    // searched for from the window down, which finds it at whatever depth it sits.
    auto *picker = m_window->findChild<ReferenceDateDialog *>();
    QVERIFY(picker);
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2026, 1, 15));
    picker->calendar()->setSelectedDate(QDate(2026, 1, 10));
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("ReferenceDateSelect")), Qt::LeftButton);
    // Retried, because the chosen day may reach the dialog only after the event loop has run.
    QTRY_COMPARE(dialog.referenceDate(), QDate(2026, 1, 10));
    QCOMPARE(dialog.referenceDateButton()->text().left(12), QStringLiteral("Jan 10, 2026"));
    dialog.setReferenceDate(QDate(2026, 1, 16)); // after today: refused
    QCOMPARE(dialog.referenceDate(), QDate(2026, 1, 10));

    QTest::keyClicks(dialog.referenceField(), QStringLiteral("MM-123"));
    // Going from cash to a wire transfer and back shows and hides the box, but must not lose the
    // number already typed.
    QTest::mouseClick(dialog.modeChip(QStringLiteral("cash")), Qt::LeftButton);
    QVERIFY(dialog.referenceBox()->isHidden());
    QTest::mouseClick(dialog.modeChip(QStringLiteral("Wire transfer")), Qt::LeftButton);
    QVERIFY(dialog.referenceBox()->isVisible());
    QTest::mouseClick(dialog.modeChip(QStringLiteral("cash")), Qt::LeftButton);
    // The reference still travels although cash is selected and its box is hidden. With no remarks
    // typed it stands alone, without an empty line before it.
    QCOMPARE(dialog.remarks(), QStringLiteral("Ref: MM-123"));
    dialog.remarksField()->setPlainText(QStringLiteral("Balance of week"));

    QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
    QCOMPARE(action.calls.size(), 1);
    QCOMPARE(action.calls.first().mode, QStringLiteral("cash"));
    QCOMPARE(action.calls.first().amount, 1500.0);
    // The user's own remarks come first, and the reference follows on a line of its own.
    QCOMPARE(action.calls.first().remarks, QStringLiteral("Balance of week\nRef: MM-123"));
    QCOMPARE(action.calls.first().referenceDate, QDate(2026, 1, 10));
    // This completes the pending payment, and the dialog must be closed as soon as the call
    // returns.
    m_clock.advance(1s);
    QVERIFY(!dialog.isVisible());
}

void TestPayNowDialog::failureStaysOpenThenSuccessClosesOnlyTheDialog()
{
    PayAction action{m_clock};
    action.answer = QStringLiteral("Failed to create payment");
    AppTestEnv env;
    AppContext app = env.contextWith({.clock = &m_clock, .notifier = &m_notifier});
    // The call runs as far as opening the dialog before it first waits, so the dialog can be found
    // on the next line. The task is kept because it ends only when the dialog has closed.
    QCoro::Task<> opened = showPayNowDialog(m_window, app, 1500.0, kModes, action.onPay(), QStringLiteral("ACC-SINV-7"));
    // A QPointer turns null when the dialog is destroyed, which is how the end of the test sees
    // that it is gone.
    QPointer<PayNowDialog> dialog = m_window->findChild<PayNowDialog *>();
    QVERIFY(dialog);
    dialog->amountField()->setText(QStringLiteral("1000"));

    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QVERIFY(dialog->isProcessing());
    QVERIFY(!dialog->confirmButton()->isEnabled());
    QVERIFY(dialog->confirmSpinner()->isVisible());
    dialog->amountField()->setText(QStringLiteral("1200")); // does not change the payment under way
    QCoro::waitFor(dialog->processPayment());           // a second start is ignored
    QCOMPARE(action.calls.size(), 1);
    QCOMPARE(action.calls.first().amount, 1000.0);
    QCOMPARE(action.calls.first().remarks, QString());
    QVERIFY(!action.calls.first().referenceDate.isValid()); // no reference number typed

    // The first payment now fails. The dialog must be usable again and keep the 1200 typed
    // meanwhile, which the second attempt then sends.
    m_clock.advance(1s);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->confirmButton()->isEnabled());
    QVERIFY(dialog->confirmSpinner()->isHidden());
    QCOMPARE(dialog->amountField()->text(), QStringLiteral("1200"));
    QCOMPARE(m_notifier.messages(), QStringList{QStringLiteral("Payment failed: Failed to create payment")});
    QVERIFY(m_notifier.firstShown().options.isError);

    // An empty answer makes the next payment succeed.
    action.answer.reset();
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QCOMPARE(action.calls.last().amount, 1200.0);
    m_clock.advance(1s);
    QCoro::waitFor(std::move(opened));
    QTRY_VERIFY(!dialog);
    QVERIFY(m_window->isVisible());
    // Still only the failure from the first attempt: the dialog itself announces no success.
    QCOMPARE(m_notifier.messages().size(), 1);
}

void TestPayNowDialog::cancelWhileProcessing()
{
    PayAction action{m_clock};
    AppTestEnv env;
    AppContext app = env.contextWith({.clock = &m_clock, .notifier = &m_notifier});
    action.answer = QStringLiteral("late failure");
    // Counts the calls of the closing callback. At least one is required right after the click on
    // Cancel, before any event loop runs or the payment finishes.
    int closings = 0;
    QCoro::Task<> opened = showPayNowDialog(m_window, app, 800.0, kModes, action.onPay(), QStringLiteral("ACC-SINV-8"),
                                            [&closings] { ++closings; });
    QPointer<PayNowDialog> dialog = m_window->findChild<PayNowDialog *>();
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    QVERIFY(dialog->cancelButton()->isEnabled());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The opener learns at once that the outcome is now its own to tell.
    QVERIFY(closings >= 1);
    QCoro::waitFor(std::move(opened));
    // Retried, as the dialog may be deleted only once the event loop gets to it.
    QTRY_VERIFY(!dialog);
    m_clock.advance(1s); // the opener's payment finishes after the dialog is gone
    QCOMPARE(action.calls.size(), 1);
    // The dialog says nothing more: the workspace, its opener, announces the
    // failure (tst_InvoicesBottomSheet).
    QVERIFY(m_notifier.shown().isEmpty());
}

void TestPayNowDialog::callbackThatClosesTheDialogClosesOnce()
{
    QPointer<PayNowDialog> dialog;
    // Closes the dialog from inside its own payment and then reports success without ever waiting.
    // The dialog thus comes back to a finished payment when it is already closed. It is captured
    // by reference because it is created only further down.
    PayNowDialog::OnPay onPay = [&dialog](QString, double, QString, QDate) -> QCoro::Task<ActionError> {
        if (dialog)
            dialog->reject();
        ActionError none;
        co_return none;
    };
    auto *sheet = new QDialog(m_window); // what the dialog was opened over
    sheet->open();
    dialog = new PayNowDialog(sheet, m_clock, m_notifier, 500.0, kModes, onPay, QStringLiteral("ACC-SINV-9"));
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    dialog->open();
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // A second close would show up as another finished signal, or as Accepted in place of
    // Rejected.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    // Had the dialog closed twice, the second close could have hit the sheet beneath it.
    QVERIFY(sheet->isVisible());
    QVERIFY(m_notifier.shown().isEmpty());
    // Deleted here, ahead of the sheet, which goes with the window in cleanup().
    delete dialog;
}

QTEST_MAIN(TestPayNowDialog)
#include "tst_PayNowDialog.moc"
