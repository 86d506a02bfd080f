#pragma once

#include "core/documents/TaxDetail.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <qcorotask.h>

class ApiClient;
struct ApiReply;

// The EFRIS data the server returns for an accepted invoice.
struct FiscalData
{
    std::optional<QString> antifakeCode;         // the verification code
    std::optional<QString> fiscalDocumentNumber; // FDN
    std::optional<QString> qrCode;               // QR payload, printed as is
    QJsonArray taxDetails;                       // the server's rows, unchanged

    bool hasCodes() const { return antifakeCode || fiscalDocumentNumber || qrCode; }
    bool isEmpty() const { return !hasCodes() && taxDetails.isEmpty(); }
    QList<TaxDetail> taxRows() const { return TaxDetail::listFromJson(taxDetails); }

    // Writes the keys a posted sale record carries: the three codes together
    // (null when absent) when any is present, and `tax_details` when there are rows.
    void applyTo(QJsonObject &record) const;
    static FiscalData fromRecord(const QJsonObject &record);
};

// The outcome of posting one sale.
struct InvoicePostResult
{
    bool ok = false;
    QString error;                  // cleaned, for the cashier
    // Neither the server's yes nor its no (ApiReply::unsure()): no answer
    // came, a gateway answered in its place, or the answer could not be read
    // whole. The sale may be on the server: check the records before retrying.
    bool mayHaveBeenRecorded = false;
    bool refused = false;           // the server's own answer, read whole, turned it down
    FiscalData fiscal;
    QString invoiceName;            // the server's name of the sale ("ACC-SINV-..."), when it gave one
    QJsonObject record;             // the record as posted, with `invoice_name` and the fiscal keys after success
};

// Reading of the server's answer to `invoice.create_invoices_updated`.
namespace InvoiceAnswer {

inline constexpr const char *kLostAnswer =
    "The connection closed before the server answered. The invoice may have been recorded: check the sales records "
    "before retrying.";
inline constexpr const char *kTimedOut =
    "The server did not answer in time. The invoice may have been recorded: check the sales records before retrying.";

InvoicePostResult parse(const ApiReply &reply);
// Whether a kept failure reason is one of the two above: the post went out
// and its answer never came. Only for records kept before the mark of a sale
// that may be on the server was stored beside them; newer ones carry the mark
// (InvoicePostResult::mayHaveBeenRecorded), whatever their reason says.
bool saysMayBeRecorded(const QString &error);
// The message of a failed answer (any status but 200).
QString errorFromFailedAnswer(const ApiReply &reply);
// Fiscal data of a successful `message`; a malformed part is logged and left out.
FiscalData fiscalFrom(const QJsonObject &message);

} // namespace InvoiceAnswer

// Posts finished sales to the server. The post has a finite time-out; one that
// expires counts as a failure whose text warns that the server may have
// recorded the sale anyway.
//
// It never touches the offline queue: the queue (PendingQueue) is the one
// writer of `pendingTransactions` and prunes an accepted sale itself.
class InvoiceService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPostTimeout{120000};
    static constexpr const char *kFunction = "invoice.create_invoices_updated";

    explicit InvoiceService(ApiClient &api, QObject *parent = nullptr);

    void setPostTimeout(std::chrono::milliseconds t) { m_timeout = t; }

    // Every post of a sale goes through here (checkout, queue run, retry),
    // with the body built by postBody.
    QCoro::Task<InvoicePostResult> postInvoiceToAPI(QJsonObject record);
    // What the server is sent of a sale record: the sale's own members (those
    // CheckoutData::build writes, its lines and payments with theirs) and the
    // offline queue's (state, timestamp, error, retry_count,
    // last_sync_attempt, print_count), as the record holds them. Whatever
    // else the program keeps in a record for itself (the mark of a sale that
    // may be on the server, the server's answer) is never sent.
    static QJsonObject postBody(const QJsonObject &record);
    // Whether a sale record leaves part of its total unpaid (a credit sale, a
    // part payment); a record whose total cannot be read counts as one.
    static bool leavesAmountOwing(const QJsonObject &record);

    // Sales whose post has not settled yet, as "<pendingId> (<customer>)":
    // signing out or closing the program first asks about them.
    QStringList postsInFlight() const;

Q_SIGNALS:
    // A post went out or settled: postsInFlight() changed.
    void postsInFlightChanged();
    // A sale reached the server (or may have, when no answer came): its stock
    // left the server's shelves.
    void saleBooked();
    // Such a sale left part of its total for `customer` to pay: the customer's
    // balance on the server has changed.
    void customerAccountChanged(const QString &customer);

private:
    ApiClient &m_api;
    QList<QPair<QString, QString>> m_inFlight; // pendingId, customer name
    std::chrono::milliseconds m_timeout = kPostTimeout;
};
