#pragma once

#include "core/api/ApiClient.h"
#include "core/customers/CustomerRecord.h"
#include "core/sales/ReceivePaymentForm.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <QStringList>
#include <chrono>
#include <optional>
#include <qcorotask.h>

class CustomerDataService;
class Notifier;
class SalesEvents;
class SessionInfo;

// The state and server calls of the receive-payment sheet: the customer list
// (first 1000), the modes of payment, creating a customer and posting a
// payment received (`payment_entry.recieve_payment`). Failures are reported
// through the notifier; the sheet owns one instance while it is open, so
// answers that arrive after it closed change nothing here. A payment the server
// booked (or may have) still reaches the customer's balance and the sales
// records, and a payment whose answer came after the sheet was gone is still
// told, naming its amount and customer.
class ReceivePaymentService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kTimeout{30};      // reads
    static constexpr std::chrono::seconds kPostTimeout{120}; // a new customer, a payment

    // Outcome of reading one answer: the value, or the text of the failure as
    // it follows a notification's lead text.
    struct CustomersAnswer
    {
        std::optional<QList<CustomerRecord>> customers;
        QString error;
    };
    struct ModesAnswer
    {
        enum class Kind { Loaded, Unchanged, Failed } kind = Kind::Failed;
        QStringList options;
        QString error;
    };
    enum class CreateOutcome {
        Created,
        Invalid, // name or number missing: nothing sent
        Refused, // the server's own answer with another status than 200
        Failed,  // no connection, or another failure of the call
        Busy,    // a creation is already running
        Unsure,  // sent, but no answer of the server's own was read: it may have been created (told)
    };
    struct PaymentAnswer
    {
        bool recorded = false;
        QString message; // the server's text for the user (recorded)
        QString document; // the payment entry the server names (recorded), if any
        QString error;   // the failure (not recorded)
        bool mayBeRecorded = false; // no answer was read: the server may have booked it
    };
    // Unsure: no answer of the server's own was read whole after the payment
    // went out (none came, or a gateway's page came); the cashier has
    // been told, naming the payment, and the form holds it no longer.
    enum class PaymentOutcome { Posted, Invalid, Failed, Busy, Unsure };
    struct PaymentResult
    {
        PaymentOutcome outcome = PaymentOutcome::Failed;
        ReceivePaymentForm::FieldErrors errors; // Invalid
    };

    // Reads the session's base address once, as the sheet's addresses are
    // fixed when it opens; the credentials are read for every call.
    // `customers`: the customer balances a payment changes (may be null);
    // `sales`: the program's sales events, told of a payment (may be null).
    ReceivePaymentService(ApiClient &api, const SessionInfo &session, Notifier &notifier,
                          CustomerDataService *customers = nullptr, SalesEvents *sales = nullptr,
                          QObject *parent = nullptr);

    // The calls, as sent.
    static ApiRequest customersRequest(const QString &baseUrl, const ApiCredentials &credentials);
    static ApiRequest paymentModesRequest(const SessionInfo &session);
    static ApiRequest createCustomerRequest(const QString &baseUrl, const ApiCredentials &credentials,
                                            const QString &name, const QString &number, const QString &email);
    static ApiRequest receivePaymentRequest(const QString &baseUrl, const ApiCredentials &credentials,
                                            const QString &mode, double amount, const QString &party,
                                            const QString &remarks = {});
    // The answers, read.
    static CustomersAnswer readCustomers(const ApiReply &reply);
    static ModesAnswer readPaymentModes(const ApiReply &reply);
    static PaymentAnswer readPayment(const ApiReply &reply);

    const QList<CustomerRecord> &customers() const { return m_customers; }
    const QList<CustomerRecord> &filteredCustomers() const { return m_filteredCustomers; }
    const std::optional<CustomerRecord> &selectedCustomer() const { return m_selectedCustomer; }
    const QStringList &paymentOptions() const { return m_paymentOptions; }
    const std::optional<QString> &selectedPaymentMode() const { return m_selectedPaymentMode; }
    // Why the last read of the customers or of the modes failed; empty once
    // one was read whole. A list that could not be read is not an empty one.
    const QString &customersReadError() const { return m_customersReadError; }
    const QString &modesReadError() const { return m_modesReadError; }
    bool isProcessingPayment() const { return m_isProcessingPayment; }
    bool isCreatingCustomer() const { return m_isCreatingCustomer; }

    // Only the answer to the latest request is taken.
    QCoro::Task<> fetchCustomers();
    QCoro::Task<> fetchPaymentOptions();
    void filterCustomers(const QString &text);
    // A row of the filtered list; out-of-range rows are ignored.
    void selectCustomer(int filteredRow);
    void clearSelectedCustomer();
    void setSelectedPaymentMode(const QString &mode);
    // `formOpen` says whether the form that asked for it is still open: when
    // it (or the sheet) has closed by the time the answer comes, the outcome
    // is told naming the customer.
    QCoro::Task<CreateOutcome> createCustomer(QString name, QString number, QString email,
                                              std::function<bool()> formOpen = {});
    // Validates the fields (the mode is the selected one) and posts the payment
    // for the selected customer.
    QCoro::Task<PaymentResult> postPayment(ReceivePaymentForm::PaymentFields fields);
    // Forgets the selected customer; the mode, the lists and the posting date stay.
    void resetForm();

Q_SIGNALS:
    void customersChanged();       // the list or the filtered list
    void paymentOptionsChanged();  // the options (and the mode chosen with them)
    void selectionChanged();       // the customer or the mode chosen by the user
    void processingChanged(bool processing);
    void creatingChanged(bool creating);

private:
    void setProcessing(bool on);
    void setCreating(bool on);

    ApiClient &m_api;
    const SessionInfo &m_session;
    Notifier &m_notifier;
    QPointer<CustomerDataService> m_balances;
    QPointer<SalesEvents> m_sales;
    QString m_baseUrl;

    quint64 m_customersFetch = 0; // the latest request for the customer list
    QList<CustomerRecord> m_customers;
    QString m_customersReadError;
    QString m_modesReadError;
    QList<CustomerRecord> m_filteredCustomers;
    std::optional<CustomerRecord> m_selectedCustomer;
    QStringList m_paymentOptions;
    std::optional<QString> m_selectedPaymentMode;
    bool m_isProcessingPayment = false;
    bool m_isCreatingCustomer = false;
};
