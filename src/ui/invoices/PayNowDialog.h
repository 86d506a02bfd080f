#pragma once

#include "core/sales/ActionOutcome.h"
#include "core/sales/PayNowRules.h"
#include "ui/widgets/BarrierDialog.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class BusySpinner;
class Clock;
class Notifier;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Takes one customer payment against the outstanding amount of a sales
// invoice: mode, amount (the whole outstanding amount by default), reference
// number for modes that need one, and remarks. The opener's `onPay` posts it;
// the dialog closes itself once `onPay` has completed and stays open after a
// failure, unless the payment may have been recorded (told by the opener). It
// calls no server.
class PayNowDialog : public BarrierDialog
{
    Q_OBJECT
public:
    // Mode name, amount, remarks (with "Ref: <number>" when a reference was
    // typed) and the reference date the user chose (invalid when no reference
    // number was typed; for the opener to send as "yyyy-MM-dd" if it wishes).
    // Answers nothing on success, else the failure's message.
    using OnPay = std::function<QCoro::Task<ActionError>(QString mode, double amount, QString remarks,
                                                          QDate referenceDate)>;

    PayNowDialog(QWidget *context, const Clock &clock, Notifier &notifier, double outstandingAmount,
                 QStringList paymentModes, OnPay onPay, QString invoiceName);

    const PayNowForm &form() const { return m_form; }
    std::optional<QString> selectedPaymentMode() const { return m_selectedPaymentMode; }
    bool requiresReference() const { return m_requiresReference; }
    QDate referenceDate() const { return m_referenceDate; }
    bool isProcessing() const { return m_isProcessing; }
    QString remarks() const;

    void selectPaymentMode(const QString &mode);
    // A day for the reference date (today or earlier, not before 2000).
    void setReferenceDate(const QDate &day);
    // "Confirm Payment": checks the form and runs the payment.
    QCoro::Task<> processPayment();

    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *referenceField() const { return m_reference; }
    QPlainTextEdit *remarksField() const { return m_remarks; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    BusySpinner *confirmSpinner() const { return m_spinner; }
    QPushButton *modeChip(const QString &mode) const;
    QLabel *statusLine() const { return m_status; }
    QWidget *referenceBox() const { return m_referenceBox; }
    QWidget *summaryCard() const { return m_summary; }
    QLabel *fullChip() const { return m_fullChip; }
    QLabel *amountReason() const { return m_amountReason; }
    QPushButton *referenceDateButton() const { return m_referenceDateButton; }

private:
    QCoro::Task<> selectReferenceDate();
    void updateRemainingAmount();
    void refresh();

    const Clock &m_clock;
    Notifier &m_notifier;
    PayNowForm m_form;
    QStringList m_paymentModes;
    OnPay m_onPay;
    QString m_invoiceName;
    std::optional<QString> m_selectedPaymentMode;
    bool m_requiresReference = false;
    QDate m_referenceDate; // the day the dialog opened, until the user picks another
    bool m_isProcessing = false;

    QLineEdit *m_amount = nullptr;
    QLabel *m_amountLabel = nullptr;
    QLabel *m_fullChip = nullptr;
    QLabel *m_amountReason = nullptr;
    QLabel *m_status = nullptr;
    QList<QPushButton *> m_chips;
    QWidget *m_referenceBox = nullptr;
    QLineEdit *m_reference = nullptr;
    QPushButton *m_referenceDateButton = nullptr;
    QPlainTextEdit *m_remarks = nullptr;
    QWidget *m_summary = nullptr;
    QLabel *m_summaryAmount = nullptr;
    QWidget *m_summaryRemainingRow = nullptr;
    QLabel *m_summaryRemaining = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    BusySpinner *m_spinner = nullptr;
};

// Opens the dialog over `context`'s window (a click outside closes it) and
// completes when it has closed. `onClosed` is told the moment it closes, so
// that the opener knows from then on that an outcome of `onPay` is its own to
// tell.
QCoro::Task<> showPayNowDialog(QWidget *context, AppContext &app, double outstandingAmount, QStringList paymentModes,
                               PayNowDialog::OnPay onPay, QString invoiceName, std::function<void()> onClosed = {});
