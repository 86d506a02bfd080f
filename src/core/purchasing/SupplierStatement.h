#pragma once

#include "core/api/ApiClient.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One supplier's statement for a period as the statement dialog keeps it: the
// reply's `message` whole, its four totals, and its invoices and payments
// separated and ordered for display. Numbers are read strictly: a missing
// value is 0, a value of any other kind than a number fails the whole load.
struct SupplierStatement
{
    static constexpr std::chrono::seconds kReadTimeout{30};
    static constexpr const char *kFunction = "statement.customer_balance.supplier_details_and_payments";

    QJsonObject data;
    double balanceBroughtForward = 0.0;
    double grandTotalAmount = 0.0;
    double totalPaidAmount = 0.0;
    double outstandingAmount = 0.0; // below 0: owed to the supplier
    // Copies of the entries: invoices with `paid_amount` replaced by the status
    // rule and `outstanding` added, without zero totals; payments above 0.
    QList<QJsonObject> invoices; // unpaid, partly paid, paid, others; newer first; larger first
    QList<QJsonObject> payments; // newer first

    double amountDueToSupplier() const { return outstandingAmount < 0 ? -outstandingAmount : 0.0; }
    bool needsPayment() const { return amountDueToSupplier() > 0; }

    static ApiRequest request(const QString &baseUrl, const ApiCredentials &credentials, const QString &supplier,
                              const QDateTime &start, const QDateTime &end);
    // The statement of an answer, or (in `error`) the text that follows
    // "Error loading statement: ".
    static std::optional<SupplierStatement> read(const ApiReply &reply, QString *error);
    static std::optional<SupplierStatement> readMessage(const QJsonValue &message, QString *error);

    // Lower-cased `status`, "" when missing.
    static QString status(const QJsonObject &invoice);
    // "unpaid" 0, "partly paid" 1, "paid" 2, anything else 3.
    static int statusRank(const QString &lowerStatus);
    // A posting date read leniently as an ISO date or date-time, as a sortable
    // number; nothing when empty or unreadable.
    static std::optional<qint64> dateKey(const QString &text);
    // Orders in place; entries equal on every key keep their order.
    static void sortInvoices(QList<QJsonObject> &invoices);
    static void sortPayments(QList<QJsonObject> &payments);
};

// The rows of both tabs that match a search text: positions into the
// statement's invoices and payments, in their order.
struct StatementSearch
{
    QList<int> invoices;
    QList<int> payments;

    static StatementSearch run(const SupplierStatement &statement, const QString &text);
};
