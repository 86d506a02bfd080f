#pragma once

#include "core/api/ApiClient.h"
#include "core/api/CallTimeouts.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <qcorotask.h>

// Posting excess cash: the amount check, the request, and the reading of the
// answer into the notification the dialog shows.
namespace ExcessCashPost {

inline constexpr const char *kFunction = "journal_entry.post_excess_cash";

inline constexpr const char *kAmountMissing = "Please enter the excess cash amount";
inline constexpr const char *kAmountInvalid = "Please enter a valid positive amount";
inline constexpr const char *kFutureDate = "Future dates are not allowed. Posting date must be today or earlier.";

// The posting date a dialog starts on: the opener's date, or `now` when it
// gives none or a day after today (a future date is never posted).
QDateTime startingDate(const QDateTime &initial, const QDateTime &now);
// A day after `today` cannot be posted.
inline bool isFuture(const QDate &postingDate, const QDate &today) { return postingDate > today; }

// The typed amount, trimmed and read as a real number; on refusal `error`
// holds the notification text.
struct AmountCheck
{
    std::optional<double> amount;
    QString error;
    bool ok() const { return amount.has_value(); }
};
AmountCheck checkAmount(const QString &typed);

// {"excess_cash": amount, "posting_date": "yyyy-MM-dd"}.
QJsonObject body(double amount, const QDate &postingDate);

// The amount with thousands commas, to the cent when it has a fraction, as
// it was typed and as a late notice names it; no currency word; texts are
// read as numbers, anything unreadable is 0.
QString formatCurrency(const QJsonValue &value);

struct Outcome
{
    enum class Kind {
        Posted,      // 200 and message.success is the boolean true
        Refused,     // 200 without that
        ServerError, // any other HTTP status
        Failed,      // no address, no connection, an answer that is not JSON
    };
    Kind kind = Kind::Failed;
    QString journalEntry; // Posted: message.journal_entry as text, "N/A" when none
    QJsonValue amount;    // Posted: message.amount as sent
    int httpStatus = 0;
    QString error; // Refused: the server's text; Failed: the error's text
    bool timedOut = false; // Failed: no answer in time; the entry may have been booked
    bool answerLost = false; // Failed: the connection dropped after the post went out, a gateway answered, or the answer could not be read; the same

    bool posted() const { return kind == Kind::Posted; }
    bool mayBeRecorded() const { return timedOut || answerLost; }
    // The notification text of this outcome.
    QString notificationText() const;
    // Its duration in milliseconds: 5 s for a post, 4 s for a failure.
    int notificationMs() const { return posted() ? 5000 : 4000; }
};

Outcome readReply(const ApiReply &reply);

// Sends the post (Basic credentials, given up after `timeout`) and reads its answer.
QCoro::Task<Outcome> post(ApiClient &api, double amount, QDate postingDate,
                          std::chrono::milliseconds timeout = CallTimeouts::kPost);

} // namespace ExcessCashPost
