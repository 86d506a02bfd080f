#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One queued sale of the offline queue: the sale record as it would have been
// posted (CheckoutData) plus the queue's own keys `state`, `timestamp`,
// `error`, `retry_count`, `last_sync_attempt` and `print_count`. Stored as one
// JSON text per sale in the string list `pendingTransactions`; its identity is
// `pendingId`.
namespace PendingTransaction {

inline constexpr const char *kStoreKey = "pendingTransactions";
inline constexpr const char *kPending = "pending";
inline constexpr const char *kFailed = "failed";
// The queue's mark of a sale that may already be on the server: a post of it
// got no answer of the server's own read whole (InvoicePostResult::
// mayHaveBeenRecorded) or never settled, or the server accepted it and this
// computer could not record that. Automatic runs leave such a sale alone;
// the cashier's retry asks first.
inline constexpr const char *kMayBeRecorded = "may_be_recorded";
// Why a sale waits for a check when a post of it was noted as under way and
// its answer was never settled on this computer (the program stopped, or
// could not record what came of it).
inline constexpr const char *kUnsettledPost =
    "A post of this sale was started, and what came of it was never recorded on this computer. It may have been "
    "recorded: check the sales records before retrying.";
// Why it waits when the server accepted it and this computer could not record that.
inline constexpr const char *kAcceptedNotRecorded =
    "The server accepted this sale, but this computer could not record that it was sent. It is in the sales "
    "records: delete it here once you have found it there.";

// The record of a stored text; nothing when the text is not a JSON object.
std::optional<QJsonObject> decode(const QString &text);
QString encode(const QJsonObject &record);

QString pendingIdOf(const QJsonObject &record);
// Only the exact state "failed" is a failure.
bool isFailed(const QJsonObject &record);
// A text that does not decode counts as not failed.
bool isFailed(const QString &text);
qint64 retryCount(const QJsonObject &record);
// Marked (kMayBeRecorded), or stored before the mark was kept with the reason
// that says so.
bool mayBeRecorded(const QJsonObject &record);
// The record marked as one that may already be on the server, keeping
// `reason` as its error and, when known (`sinceMs` > 0), the time its last
// post was given up.
QJsonObject markedMayBeRecorded(QJsonObject record, const QString &reason, qint64 sinceMs);
// For a sale that may be on the server: when its last post was given up
// (`last_sync_attempt`), else 0 (not marked, or not known).
qint64 mayBeRecordedSince(const QJsonObject &record);
qint64 printCount(const QJsonObject &record);

// How the queue's screens count and mark a sale, each in one way: it may
// already be on the server (a sync leaves it alone until the cashier has
// checked), else failed (`state` "failed"), else pending. A sale whose post
// is under way is being sent (`sending`, PendingQueue::isInFlight): what its
// record says of its last attempt no longer holds until the post settles,
// and nothing may post it meanwhile.
enum class Standing { Pending, Failed, ToCheck, Sending };
Standing standing(const QJsonObject &record);
Standing standing(const QJsonObject &record, bool sending);
// "1 sale may already be on the server and waits for a check" (or "3 sales
// ... wait ..."), as every screen that counts them says it.
QString toCheckText(int count);

// The form shown after a restart: `state` "pending" when missing or null,
// `retry_count` and `print_count` 0 when missing or null, `error` and
// `last_sync_attempt` present (null when missing). Other values stay as stored.
QJsonObject normalised(QJsonObject record);

// ---- what the card of a queued sale shows

// "TXN-" and the whole pendingId, as the receipt has it; "TXN-N/A" without one.
QString title(const QJsonObject &record);
// `customer_name`, else "Unknown Customer".
QString customerName(const QJsonObject &record);
// The lines (`items` entries that are objects).
QList<QJsonObject> lines(const QJsonObject &record);
// discountedRate times qty of one line.
double lineAmount(const QJsonObject &line);
// The sum of the line amounts.
double saleTotal(const QJsonObject &record);
// Why its last attempt failed, in the cashier's words (saleFailureReason, as
// a parked sale's card says it): the server's own text where it gave one,
// else what went wrong ("The server could not take the sale (error 500)."),
// never the "Exception: " the kept `error` may begin with. Empty when it has
// no error.
QString reason(const QJsonObject &record);
// "1 item", "0 items", "3 items".
QString itemCountText(int lines);
// Age of the sale at `now`: "Just now", "5 minutes ago", "2 hours ago",
// "Yesterday at 09:05", "3 days ago", or "7/1/2026 at 09:05" from seven days on.
QString ageText(qint64 timestampMs, const QDateTime &now);
// Whether the record carries a time stamp to show.
bool hasTimestamp(const QJsonObject &record);

} // namespace PendingTransaction
