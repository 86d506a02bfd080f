#pragma once

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

struct AppContext;
class CreateCustomerDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStringListModel;
class QToolButton;
class ReadFailedView;
class ReceivePaymentService;

// The receive-payment sheet: find or create the customer, choose the mode of
// payment, enter the amount (and reference details for bank, transfer and
// mobile-money modes) and confirm. The calls and the state behind it are
// ReceivePaymentService's; the sheet holds the text fields. After a payment is
// recorded it asks its opener to close it (paymentPosted); after a payment
// whose answer was lost, too (closeRequested).
class ReceivePaymentBottomSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ReceivePaymentBottomSheet(AppContext &app, QWidget *parent = nullptr);
    ~ReceivePaymentBottomSheet() override;

    ReceivePaymentService &service() const { return *m_service; }

Q_SIGNALS:
    void paymentPosted();
    void closeRequested();

private:
    QWidget *buildCustomerSearchSection();
    QWidget *buildPaymentPanel();
    void refresh();
    void refreshCustomerList();
    void refreshPaymentModes();
    void showErrors(const QString &mode, const QString &amount, const QString &postingDate, const QString &referenceNo,
                    const QString &referenceDate);
    void customerTapped(int row);
    void clearCustomer();
    QCoro::Task<> createNewCustomer();
    QCoro::Task<> submitNewCustomer(QPointer<CreateCustomerDialog> dialog, QString name, QString number, QString email);
    QCoro::Task<> selectReferenceDate();
    QCoro::Task<> postPayment();
    void resetForm();

    AppContext &m_app;
    ReceivePaymentService *m_service;

    QLineEdit *m_search = nullptr;
    QWidget *m_selectedRow = nullptr;
    QLabel *m_selectedName = nullptr;
    QListView *m_list = nullptr;
    QStringListModel *m_listModel = nullptr;
    QPushButton *m_createCustomer = nullptr;
    ReadFailedView *m_customersFailed = nullptr;

    QWidget *m_paymentPanel = nullptr;
    QComboBox *m_mode = nullptr;
    ReadFailedView *m_modesFailed = nullptr;
    QLineEdit *m_amount = nullptr;
    QWidget *m_referencePanel = nullptr;
    QLineEdit *m_postingDate = nullptr;
    QLineEdit *m_referenceNo = nullptr;
    QLineEdit *m_referenceDate = nullptr;
    QLabel *m_modeError = nullptr;
    QLabel *m_amountError = nullptr;
    QLabel *m_amountReason = nullptr;
    QLabel *m_postingDateError = nullptr;
    QLabel *m_referenceNoError = nullptr;
    QLabel *m_referenceDateError = nullptr;
    QPushButton *m_confirm = nullptr;
    QProgressBar *m_spinner = nullptr;
};

// Shows the sheet in a modal panel rising from the bottom of the window of
// `context`, as wide as that window; completes when it is closed.
QCoro::Task<> showReceivePaymentBottomSheet(QWidget *context, AppContext &app);
