#pragma once

#include "core/api/ApiClient.h"
#include "core/customers/CustomerBalanceEntry.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <qcorotask.h>

class Clock;
class CustomerDataService;

// The server calls of the customer accounts: a customer's statement of a
// period, the payment modes, receiving a payment, and the customer's balance
// over the whole history once a payment has been accepted.
class CustomerAccountsService
{
public:
    static constexpr std::chrono::milliseconds kStatementTimeout{30000};
    static constexpr std::chrono::milliseconds kBalanceTimeout{15000};
    static constexpr std::chrono::milliseconds kModesTimeout{30000};
    static constexpr std::chrono::milliseconds kPaymentTimeout{120000};

    CustomerAccountsService(ApiClient &api, const Clock &clock);

    struct StatementLoad
    {
        // The answer's `message` when it was an object (kept even when its
        // lists cannot be read, so that the totals still show).
        std::optional<QJsonObject> message;
        QList<QJsonObject> invoices;
        QList<QJsonObject> payments;
        std::optional<QString> error; // "Exception: Failed to load statement: 500", ... (the log's words)
        QString reason;               // with an error: why, in plain words that say what to do
        bool ok() const { return !error.has_value(); }
    };
    static ApiRequest statementRequest(const QString &customer, const QDate &from, const QDate &to,
                                       std::chrono::milliseconds timeout);
    QCoro::Task<StatementLoad> fetchStatement(QString customer, QDateTime start, QDateTime end);

    struct PaymentOptions
    {
        bool loaded = false; // a list came back (possibly empty)
        QStringList modes;
        std::optional<QString> selected; // "Cash" when listed, else the first mode
        std::optional<QString> error;    // shown as "Error fetching payment options: " + error
    };
    QCoro::Task<PaymentOptions> fetchPaymentOptions();
    static std::optional<QString> preselectMode(const QStringList &modes);

    // The form's checks: the message under the field, or nothing.
    static std::optional<QString> validateMode(const std::optional<QString> &mode);
    static std::optional<QString> validateAmount(const QString &text);

    struct PaymentPost
    {
        bool accepted = false;        // message.status "Success"
        QString document;             // accepted: the payment entry the server names (message.payment_entry), if any
        std::optional<QString> error; // shown as "Error processing payment: " + error; set whenever not accepted
        bool mayBeRecorded = false;   // timed out or lost its answer: the server may have booked it
    };
    static QJsonObject paymentBody(const QString &mode, double amount, const QString &party, const QString &remarks);
    QCoro::Task<PaymentPost> postPayment(QString mode, double amount, QString party, QString remarks);
    void setPaymentTimeout(std::chrono::milliseconds timeout) { m_paymentTimeout = timeout; }

    // The customer's balance since 2020-01-01: nothing on another status or any
    // error (logged).
    QCoro::Task<std::optional<double>> fetchHistoryBalance(QString party);
    // Writes a new balance: into the service's balance map and entry, and into
    // the stored balances when they exist.
    static void storeBalance(CustomerDataService &service, const QString &party, double balance);

    // The customer list rules of the balances dialog.
    static QList<CustomerBalanceEntry> searchCustomers(const QList<CustomerBalanceEntry> &all, const QString &text);
    // Sets the balance of the first entry named `party`; answers whether one was found.
    static bool applyBalance(QList<CustomerBalanceEntry> &list, const QString &party, double balance);

private:
    ApiClient &m_api;
    const Clock &m_clock;
    std::chrono::milliseconds m_paymentTimeout = kPaymentTimeout;
};
