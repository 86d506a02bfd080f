#pragma once

#include "core/api/ApiClient.h"

#include <QJsonValue>
#include <QString>
#include <chrono>

// What a cashier is told about a post that went out but whose answer never
// came back: the server may well have recorded it, so a blind retry could book
// it twice.
namespace PostFailure {

inline constexpr std::chrono::milliseconds kReadTimeout{30000};
inline constexpr std::chrono::milliseconds kPostTimeout{120000};

// A time-out, a connection lost after the request was sent, a gateway's
// answer in the server's place, or an answer that came but could not be read:
// neither the server's yes nor its no (ApiReply::unsure()).
bool mayBeRecorded(ApiError error);
inline bool mayBeRecorded(const ApiReply &reply) { return mayBeRecorded(reply.error); }

// Why no answer was read, in the cashier's words ("The connection was lost
// before the server answered."); empty unless mayBeRecorded(error). A
// gateway's answer is named by its status ("The server's gateway answered 504
// Gateway Time-out."), never by its page.
QString cause(ApiError error);
QString cause(const ApiReply &reply);

// "The server did not answer in time. The <what> may have been recorded: check
// <where> before retrying." (or the variant of its cause); empty for any
// other failure.
QString text(ApiError error, const QString &what, const QString &where);
QString text(const ApiReply &reply, const QString &what, const QString &where);

// A write whose function is booked by status 200 alone is booked only with the
// server's own JSON object: a page in its place (a gateway's, a hotspot's
// sign-in page) says nothing of what the server did.
inline bool bookedBy200(const ApiReply &reply) { return reply.ok() && reply.httpStatus == 200 && reply.json.isObject(); }
// Such a write that may have been recorded: no answer of the server's own, or
// a 200 that is not its JSON object.
inline bool unsureAfter200(const ApiReply &reply) { return reply.unsure() || (reply.httpStatus == 200 && !bookedBy200(reply)); }
// text() for such an answer: what came, or that the answer could not be read.
QString unsureText(const ApiReply &reply, const QString &what, const QString &where);

// What the server's own answer, read whole, says of a write whose function
// names its outcome in `message.status`.
enum class Said { Yes, No, Neither };
// Yes: `message` is an object whose `status` is exactly `yes`. No: a status
// that names a refusal ("Failed", "Error" and the like, in any letter case),
// or a `message` text that does. Neither: no status, one of another kind, or
// a text that names neither (garbled on the way, another word for success):
// the server may well have booked it, and it is not sent again unseen.
Said statusSays(const QJsonValue &message, QLatin1String yes);
// "The server's answer said neither yes nor no. The <what> may have been
// recorded: check <where> before retrying."
QString neitherText(const QString &what, const QString &where);

// Server text meant for people, with any markup removed.
QString plainText(const QString &serverText);

// Why the server refused a request, in its own words as plain text: the first
// of its `_server_messages`, else its `message` (a text, or an object's
// `message` or `error`), else its `exception` without the exception's class
// name. Empty when the answer gives no reason.
QString serverReason(const ApiReply &reply);

} // namespace PostFailure
