/*
 * Sorts the answer to a write into Said and, separately, digs out the server's reason. said()
 * settles what the transport already decides and hands only an ok reply to saidIn(), which looks
 * for a refusal before it asks saysYes(). reason() does not depend on that verdict: it tries the
 * places a text may stand in a fixed order and returns the first that is not blank. No state is
 * kept, so the calls may come in any order.
 */
#include "core/api/WriteAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace WriteAnswer {

namespace {

bool present(const QJsonValue &v)
{
    return !v.isUndefined() && !v.isNull();
}

// A value that says there was an error: anything but null, false or a blank text.
bool saysError(const QJsonValue &v)
{
    if (!present(v))
        return false;
    if (v.isBool())
        return v.toBool();
    // A blank text is no error, but a number, list or object is one whatever it holds: `error` 0
    // refuses.
    if (v.isString())
        return !v.toString().trimmed().isEmpty();
    return true;
}

// A JSON text, or the value itself when it is not a text.
QJsonValue decoded(const QJsonValue &v)
{
    if (!v.isString())
        return v;
    // A plain sentence such as "Not enough stock" does not parse, so neither test below holds and
    // the text comes back unchanged.
    const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return doc.object();
    return v;
}

QString textOf(const QJsonValue &v)
{
    return v.isString() ? v.toString().trimmed() : QString();
}

// `_server_messages`: a JSON text of a list whose entries are JSON texts (or
// objects) with a `message`.
QString firstServerMessage(const QJsonValue &serverMessages)
{
    // toArray() gives an empty list for anything that is not one, so a missing or odd value just
    // skips the loop.
    for (const QJsonValue &entry : decoded(serverMessages).toArray()) {
        const QJsonValue one = decoded(entry);
        const QString text = one.isObject() ? textOf(one.toObject().value(QLatin1String("message"))) : textOf(one);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// One sign is enough. A true `success` counts whichever Yes is passed, while an empty object is
// not a yes even with `alone`.
bool saysYes(const QJsonObject &message, Yes yes)
{
    const QJsonValue status = message.value(QLatin1String("status"));
    if (yes.status && status.isString() && status.toString() == QLatin1String(yes.status))
        return true;
    const QJsonValue success = message.value(QLatin1String("success"));
    if (success.isBool() && success.toBool())
        return true;
    if (yes.naming && present(message.value(QLatin1String(yes.naming))))
        return true;
    return yes.alone && !message.isEmpty();
}

} // namespace

bool statusRefuses(const QString &status)
{
    static const char *const words[] = {"error", "failed", "failure", "fail", "rejected", "refused", "denied", "invalid"};
    // The whole trimmed text must equal a word: " Failed " refuses, "failed over" does not.
    const QString s = status.trimmed();
    return std::any_of(std::begin(words), std::end(words),
                       [&s](const char *w) { return s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; });
}

bool textRefuses(const QString &text)
{
    // Parts of words, matched anywhere: "fail" covers "Failed" and "failure", "unsuccess" covers
    // "Unsuccessful".
    static const char *const words[] = {"error",  "fail",          "unsuccess",  "invalid",
                                        "insufficient", "denied", "not permitted", "not allowed"};
    return std::any_of(std::begin(words), std::end(words),
                       [&text](const char *w) { return text.contains(QLatin1String(w), Qt::CaseInsensitive); });
}

bool refusalIn(const QJsonObject &o)
{
    if (saysError(o.value(QLatin1String("error"))))
        return true;
    const QJsonValue status = o.value(QLatin1String("status"));
    if (status.isString() && statusRefuses(status.toString()))
        return true;
    const QJsonValue success = o.value(QLatin1String("success"));
    // Only a real boolean counts; the text "false" is passed over.
    if (success.isBool() && !success.toBool())
        return true;
    for (const char *key : {"exc", "exc_type", "exception"})
        if (saysError(o.value(QLatin1String(key))))
            return true;
    return false;
}

Said saidIn(const QJsonDocument &answer, Yes yes)
{
    // Not the server's object (a list, a number): it says nothing.
    if (!answer.isObject())
        return Said::Unsure;
    const QJsonObject top = answer.object();
    const QJsonValue message = top.value(QLatin1String("message"));
    // Refusals come first, so {"message": {"status": "success", "error": "No stock"}} is No
    // although its status says yes.
    if (refusalIn(top) || (message.isObject() && refusalIn(message.toObject()))
        || (message.isString() && textRefuses(message.toString())))
        return Said::No;
    return message.isObject() && saysYes(message.toObject(), yes) ? Said::Yes : Said::Unsure;
}

Said said(const ApiReply &reply, Yes yes)
{
    // The order matters: a reply that may have been booked must leave here before the last check,
    // which calls every remaining failure Unsent.
    if (reply.unsure())
        return Said::Unsure;
    if (reply.error == ApiError::HttpStatus)
        return Said::No;
    if (!reply.ok())
        return Said::Unsent;
    return saidIn(reply.json, yes);
}

QString reason(const ApiReply &reply)
{
    if (!reply.json.isObject())
        return {};
    const QJsonObject answer = reply.json.object();
    QString out = firstServerMessage(answer.value(QLatin1String("_server_messages")));
    if (!out.isEmpty())
        return out;
    const QJsonValue message = answer.value(QLatin1String("message"));
    if (message.isObject()) {
        const QJsonObject m = message.toObject();
        // textOf() gives an empty text for anything but a string, so an `error` of true is skipped
        // and the search goes on.
        for (const char *key : {"message", "error", "exc"}) {
            out = textOf(m.value(QLatin1String(key)));
            if (!out.isEmpty())
                return out;
        }
    } else if (textRefuses(textOf(message))) {
        // Taken this early only when it names a refusal; any other text waits until `error` and
        // `exception` have had their turn.
        return textOf(message);
    }
    out = textOf(answer.value(QLatin1String("error")));
    if (!out.isEmpty())
        return out;
    // "frappe.exceptions.ValidationError: Invoice ... is already cancelled"
    static const QRegularExpression className(QStringLiteral("^(?:\\w+\\.)*\\w*(?:Error|Exception)\\s*:\\s*"));
    // For the example above, the pattern takes "frappe.exceptions.", then "ValidationError: ", and
    // leaves "Invoice ...". A class name with another ending stays in the text.
    out = textOf(answer.value(QLatin1String("exception"))).remove(className);
    // A text in place of its `message`, when nothing else gives a reason.
    return out.isEmpty() ? textOf(message) : out;
}

} // namespace WriteAnswer
