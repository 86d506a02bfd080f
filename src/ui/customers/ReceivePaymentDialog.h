#pragma once

#include "core/accounts/CustomerAccountsService.h"
#include "ui/widgets/BarrierDialog.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <qcorotask.h>

class Notifier;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ReadFailedView;

// Records a payment received from the customer of the open statement: mode,
// amount and remarks, posted to the server. Once the server accepts it the
// done action runs with the party name (also when the dialog was dismissed
// while the payment was on its way) and the dialog closes. A payment whose
// answer never came may have been booked: the uncertain action runs then.
class ReceivePaymentDialog : public BarrierDialog
{
    Q_OBJECT
public:
    using DoneAction = std::function<void(const QString &partyName)>;

    ReceivePaymentDialog(QWidget *anchor, CustomerAccountsService service, Notifier &notifier,
                         std::optional<QString> partyName, DoneAction onDone, DoneAction onUncertain = {});

    QComboBox *modeBox() const { return m_mode; }
    QLineEdit *amountField() const { return m_amount; }
    QPlainTextEdit *remarksField() const { return m_remarks; }
    QPushButton *confirmButton() const { return m_confirm; }
    QLabel *modeError() const { return m_modeError; }
    QLabel *amountError() const { return m_amountError; }
    QLabel *amountReason() const { return m_amountReason; }
    ReadFailedView *modesFailedView() const { return m_modesFailed; }
    bool isProcessing() const { return m_processing; }

    // Runs once when the dialog opens.
    QCoro::Task<> fetchPaymentOptions();
    // "Confirm Payment".
    void postPayment();

private:
    void setProcessing(bool on);
    bool validate();

    CustomerAccountsService m_service;
    Notifier &m_notifier;
    std::optional<QString> m_partyName;
    DoneAction m_onDone;
    DoneAction m_onUncertain;
    bool m_processing = false;
    bool m_loadingModes = false;

    QComboBox *m_mode = nullptr;
    ReadFailedView *m_modesFailed = nullptr;
    QLineEdit *m_amount = nullptr;
    QPlainTextEdit *m_remarks = nullptr;
    QLabel *m_modeError = nullptr;
    QLabel *m_amountError = nullptr;
    QLabel *m_amountReason = nullptr;
    QPushButton *m_confirm = nullptr;
};
