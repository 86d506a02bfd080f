#pragma once

#include "core/api/ApiClient.h"
#include "core/api/WriteAnswer.h"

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

// A write whose function is booked by status 200 alone is booked only by the
// server's own JSON object that says so (WriteAnswer::kAlone): a page in its
// place (a gateway's, a hotspot's sign-in page) says nothing of what the
// server did, and a refusal in any of its words is its no.
inline bool bookedBy200(const ApiReply &reply) { return WriteAnswer::said(reply, WriteAnswer::kAlone) == WriteAnswer::Said::Yes; }
// Such a write that may have been recorded: no answer of the server's own, or
// one that says neither yes nor no.
inline bool unsureAfter200(const ApiReply &reply) { return WriteAnswer::said(reply, WriteAnswer::kAlone) == WriteAnswer::Said::Unsure; }
// text() for such an answer: what came, that the answer could not be read,
// or that it said neither yes nor no.
QString unsureText(const ApiReply &reply, const QString &what, const QString &where);

// "The server's answer said neither yes nor no. The <what> may have been
// recorded: check <where> before retrying."
QString neitherText(const QString &what, const QString &where);

// Server text meant for people, with any markup removed.
QString plainText(const QString &serverText);

// Why the server refused a request, in its own words as plain text
// (WriteAnswer::reason). Empty when the answer gives no reason.
QString serverReason(const ApiReply &reply);

} // namespace PostFailure
