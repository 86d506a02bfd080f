#pragma once

#include "core/api/ApiClient.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <qcorotask.h>

class PurchaseEvents;

// The rules and server calls of paying a supplier: against one purchase
// invoice, or directly (an advance when nothing is due).
namespace SupplierPayment {

inline constexpr std::chrono::seconds kReadTimeout{30};
inline constexpr std::chrono::seconds kPostTimeout{120};
inline constexpr const char *kModesFunction = "payment_entry.mode_of_payment";
// The server's own spelling.
inline constexpr const char *kDirectFunction = "payment_entry.recieve_payment_supplier";
inline constexpr const char *kInvoiceFunction = "stock.purchase_order.create_payment_for_purchase_invoices";

// What the invoice record says: `outstanding_amount`, else `outstanding`, else
// 0; to the cent.
double outstandingAmount(const QJsonObject &invoice);
// `invoice_name`, else `name`, as text; "Unknown Invoice" when both are missing.
QString invoiceName(const QJsonObject &invoice);
// The status is "paid" in any case, or nothing is outstanding.
bool isInvoicePaid(const QJsonObject &invoice);
// The party of a direct payment; "Unknown Supplier" when none is given.
QString partyName(const std::optional<QString> &supplierName);

// The amount field read as a plain decimal number; anything else (a thousands
// comma, blanks inside, an exponent, an empty field) is nothing.
std::optional<double> readAmount(const QString &text);
// Said under the amount field while it holds text that is not an amount.
inline constexpr const char *kNotAnAmount =
    "Not an amount: type it in plain digits, such as 100000 or 1500.50 (no commas, letters or exponents)";
// Why the field's text is no amount: kNotAnAmount for a text that is no
// plain number, else the reason ("Must be above 0", "Too many digits");
// empty when it is the amount, and for an empty field.
QString amountProblem(const QString &text);
// The amount as the field shows it: a plain decimal to the cent and no
// separators (1500.4 gives 1500.40), so what the field shows is what is posted.
QString fieldText(double amount);

struct AmountUpdate
{
    double amount = 0.0;
    double remaining = 0.0;
    bool fullPayment = true;
    std::optional<QString> replaceText; // the field text to put back (an amount clamped to the outstanding)
};
// One edit of the amount field. An invoice payment never exceeds the
// outstanding amount; a direct payment has no upper limit.
AmountUpdate updateAmount(const QString &text, bool isDirect, double outstanding);

struct Details
{
    QDate postingDate;
    QString modeOfPayment;
    QString referenceNo; // as typed; empty sends no reference at all
    QDate referenceDate;
    QString remarks;     // empty sends the default text
    double amount = 0.0;
};
QString defaultRemarks(bool isDirect, const QString &invoiceName);
QJsonObject directBody(const QString &party, const Details &details);
QJsonObject invoiceBody(const QString &invoiceName, const Details &details);

struct Verdict
{
    bool success = false;
    QString error; // shown in the dialog when not a success
    QString document; // a success: the payment entry the server names (message.name, or a name as the whole text), if any
    bool mayBeRecorded = false; // no answer of the server's own came (a time-out, a lost connection, a gateway's page): the server may have booked it
};
// Judges the `message` member of an answer with status `httpStatus`.
Verdict judge(int httpStatus, const QJsonValue &message, bool isDirect);
// True when a text answer reports a failure ("error", "denied", ...).
bool textSaysFailure(const QString &text);

inline constexpr const char *kNetworkError = "Network error. Please check your connection.";
// What follows the cause of an answer that is neither the server's yes nor its no.
inline constexpr const char *kMayBeRecorded =
    "It may have recorded the payment: check the supplier's statement before paying again.";
inline constexpr const char *kTimedOut =
    "The server did not answer in time. It may have recorded the payment: check the supplier's statement before paying again.";
inline constexpr const char *kAnswerLost = "The connection was lost before the server answered. It may have recorded the "
                                           "payment: check the supplier's statement before paying again.";
inline constexpr const char *kAnswerUndecided = "The server's answer said neither yes nor no. It may have recorded the "
                                                "payment: check the supplier's statement before paying again.";
inline constexpr const char *kAnswerUnreadable = "The server's answer could not be read. It may have recorded the "
                                                 "payment: check the supplier's statement before paying again.";

// Reads a finished post: a verdict by the table, or the network texts. No
// answer of the server's own read (a time-out, a lost connection, a gateway's
// page, an answer that cannot be read) may have been booked.
Verdict readPaymentReply(const ApiReply &reply, bool isDirect);
// A payment posted by paymentRequest, with the answer and its verdict. One the
// server booked, or may have (no answer came), is told to `purchases` (may be
// null), also when the dialog has closed meanwhile.
struct Submitted
{
    ApiReply reply;
    Verdict verdict;
};
QCoro::Task<Submitted> submit(ApiClient &api, ApiRequest request, bool isDirect, PurchaseEvents *purchases);
// Whom a payment goes to, for a notice: the supplier and the invoice
// ("Acme (ACC-PINV-0001)"), the invoice alone when the record names no
// supplier, or the party of a direct payment.
QString payee(const std::optional<QJsonObject> &invoice, const std::optional<QString> &supplierName);
// The payment in the cashier's words, for an outcome told after the dialog
// closed: "Payment of UGX 250,000 to Acme (ACC-PINV-0001)".
QString paymentWhat(double amount, const QString &payee);

ApiRequest modesRequest(const QString &baseUrl, const ApiCredentials &credentials);
ApiRequest paymentRequest(const QString &baseUrl, const ApiCredentials &credentials, bool isDirect, const QJsonObject &body);
// The methods of a mode answer, each a map with a non-empty `name`, in the
// server's order; nothing when the answer is not a 200 with a list.
std::optional<QList<QJsonObject>> readPaymentMethods(const ApiReply &reply);

enum class MethodKind { Cash, Bank, Mobile, Card, Cheque, General };
MethodKind methodKind(const QString &name);
// The part of the name before the first "-", trimmed.
QString methodLabel(const QString &name);

} // namespace SupplierPayment
