#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class BusySpinner;
class QLabel;
class ReadFailedView;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QWidget;

// Records one payment to a supplier: against one purchase invoice (its
// outstanding amount, in full or in part) or directly to a named supplier (an
// advance when nothing is due). Failures stay in the dialog's own error box;
// a success closes it, then calls the opener back with the amount posted.
class PayPurchaseInvoiceDialog : public BarrierDialog
{
    Q_OBJECT
public:
    // Called after a payment was recorded, with the amount posted.
    using OnSuccess = std::function<void(double postedAmount)>;

    struct Args
    {
        QString baseUrl;
        std::optional<QJsonObject> invoice; // none: a direct payment
        OnSuccess onSuccess;
        QList<QJsonObject> paymentMethods;  // maps with `name`; empty: fetched by the dialog
        std::optional<QString> supplierName;
        std::optional<double> defaultAmount;
    };

    PayPurchaseInvoiceDialog(QWidget *context, AppContext &ctx, Args args);

    using QDialog::show;
    // Opens the dialog over `context`'s window; completes when it has closed.
    static QCoro::Task<> show(QString baseUrl, QWidget *context, AppContext &ctx, std::optional<QJsonObject> invoice,
                              OnSuccess onSuccess, QList<QJsonObject> paymentMethods,
                              std::optional<QString> supplierName = std::nullopt,
                              std::optional<double> defaultAmount = std::nullopt);

    bool isDirectPayment() const { return !m_args.invoice.has_value(); }
    bool isInvoicePaid() const;
    double outstandingAmount() const;
    QString invoiceName() const;
    QString partyName() const;

    const QList<QJsonObject> &paymentMethods() const { return m_paymentMethods; }
    bool isLoadingMethods() const { return m_isLoadingMethods; }
    bool isProcessing() const { return m_isProcessing; }
    std::optional<int> selectedMethod() const { return m_selectedMethod; }
    std::optional<double> amount() const { return m_amount; }
    double remainingAmount() const { return m_remainingAmount; }
    bool isFullPayment() const { return m_isFullPayment; }
    QString errorMessage() const { return m_errorMessage; }
    QDate postingDate() const { return m_postingDate; }
    QDate referenceDate() const { return m_referenceDate; }

    void selectMethod(int index);
    void setPostingDate(const QDate &day);
    void setReferenceDate(const QDate &day);
    QCoro::Task<> processPayment();

    QLineEdit *amountField() const { return m_amountField; }
    QLineEdit *referenceField() const { return m_referenceField; }
    QPlainTextEdit *remarksField() const { return m_remarksField; }
    QPushButton *payButton() const { return m_pay; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *methodChip(int index) const { return m_chips.value(index); }
    QLabel *errorLabel() const { return m_errorLabel; }
    QWidget *alreadyPaidView() const { return m_paidView; }

    void done(int result) override;

private:
    QWidget *buildPaidView();
    QWidget *buildForm();
    QWidget *buildHeader();
    QWidget *buildAmountSection();
    QWidget *buildDateRow(const QString &label, QPushButton **button);
    QWidget *buildActionBar();
    void rebuildChips();
    QCoro::Task<> fetchPaymentMethods();
    void updateAmount(const QString &text);
    QCoro::Task<> selectPostingDate();
    QCoro::Task<> selectReferenceDate();
    // Shown in the error box; cleared after 5 s.
    void showError(const QString &message);
    QCoro::Task<> expireError(quint64 serial);
    void clearError();
    void refresh();

    AppContext &m_ctx;
    const Args m_args;
    QList<QJsonObject> m_paymentMethods;
    bool m_isLoadingMethods = false;
    QString m_methodsReadError; // the methods' read failed: why; empty once read
    bool m_isProcessing = false;
    bool m_closed = false;
    std::optional<int> m_selectedMethod;
    QDate m_referenceDate;
    QString m_errorMessage;
    quint64 m_errorSerial = 0;
    std::optional<double> m_amount;
    double m_remainingAmount = 0.0;
    bool m_isFullPayment = true;
    QDate m_postingDate;

    QWidget *m_paidView = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLineEdit *m_amountField = nullptr;
    QLabel *m_badge = nullptr;
    QLabel *m_paymentLine = nullptr;
    QWidget *m_methodsBox = nullptr;
    QWidget *m_chipsArea = nullptr;
    QList<QPushButton *> m_chips;
    QLabel *m_methodsMessage = nullptr;
    ReadFailedView *m_methodsFailed = nullptr;
    BusySpinner *m_methodsSpinner = nullptr;
    QWidget *m_referenceBox = nullptr;
    QLineEdit *m_referenceField = nullptr;
    QPushButton *m_referenceDateButton = nullptr;
    QPlainTextEdit *m_remarksField = nullptr;
    QPushButton *m_postingDateButton = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_pay = nullptr;
    BusySpinner *m_paySpinner = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_close = nullptr;
};
