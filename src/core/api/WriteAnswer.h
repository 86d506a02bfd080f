#pragma once

#include "core/api/ApiClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// What the answer to a write says, read the same way for every write: the
// server's own yes only when its answer says yes, its own no whenever it says
// no in any of the words its functions refuse with, and unsure for everything
// else that came back (a write answered so may have been booked).
namespace WriteAnswer {

enum class Said {
    Yes,
    No,
    // Neither: no answer, a gateway's page, an answer that cannot be read
    // whole, or the server's own answer that says neither yes nor no.
    Unsure,
    // Never reached the server, or given up before it went (no address, the
    // connection refused, a certificate refused, cancelled): nothing to check.
    Unsent,
};

// How a function's answer says yes: its `message` is an object whose
// `status` is exactly the function's word of success, whose `success` is
// true, that names what the write made, or, where status 200 alone says yes,
// that holds anything.
struct Yes
{
    const char *status = "success";
    // A member of `message` that names what the write made (the sale's
    // `invoice`): present and not null, it says yes.
    const char *naming = nullptr;
    bool alone = false;
};
inline constexpr Yes kBySaying{};
inline constexpr Yes kAlone{"success", nullptr, true};
inline constexpr Yes byStatus(const char *word) { return Yes{word, nullptr, false}; }
inline constexpr Yes naming(const char *member) { return Yes{"success", member, false}; }

// The server's no in one object of its answer: a non-null `error` (not false
// nor an empty text), a `status` that names a refusal ("error", "failed" and
// the like, in any letter case), `success` false, or an `exc`, `exc_type` or
// `exception`.
bool refusalIn(const QJsonObject &o);
// A status text that names a refusal, in any letter case.
bool statusRefuses(const QString &status);
// A `message` text that names a refusal ("Error: …", "Insufficient stock").
bool textRefuses(const QString &text);

// What the server's own JSON, read whole, says (Yes, No or Unsure): a no in
// its top object, in its `message` object, or a `message` text that names one
// wins over any yes beside it; a yes is what `yes` and the words of every
// function name; anything else, an empty `message`, a list, a number or a
// text included, is unsure.
Said saidIn(const QJsonDocument &answer, Yes yes = kBySaying);

// What the answer says. The server's own answer with a status other than 200
// is its no (a 503 turns the write away unhandled); with 200, what its JSON
// says (saidIn).
Said said(const ApiReply &reply, Yes yes = kBySaying);

// The server's own words for its no, as it wrote them (mark-up and all): the
// first of its `_server_messages`, else its `message` object's `message`,
// `error` or `exc`, or a `message` text that names a refusal, else its top
// `error`, its `exception` without the exception's class name, or any
// `message` text. Empty when it gives no reason.
QString reason(const ApiReply &reply);

} // namespace WriteAnswer
