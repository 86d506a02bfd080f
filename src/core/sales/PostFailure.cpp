#include "core/sales/PostFailure.h"

#include "core/format/Sentences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <algorithm>
#include <iterator>

namespace PostFailure {

namespace {

// A JSON text, or the value itself when it is not a text.
QJsonValue decoded(const QJsonValue &v)
{
    if (!v.isString())
        return v;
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
    for (const QJsonValue &entry : decoded(serverMessages).toArray()) {
        const QJsonValue one = decoded(entry);
        const QString text = one.isObject() ? textOf(one.toObject().value(QLatin1String("message"))) : textOf(one);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

bool mayBeRecorded(ApiError error)
{
    // An answer that came but could not be read was sent by a server that
    // had the request: it may well have booked it.
    return isUnsureAnswer(error);
}

QString cause(ApiError error)
{
    switch (error) {
    case ApiError::Timeout:
        return QStringLiteral("The server did not answer in time.");
    case ApiError::Connection:
        return QStringLiteral("The connection was lost before the server answered.");
    case ApiError::NotJson:
    case ApiError::TooLarge:
        return QStringLiteral("The server's answer could not be read.");
    case ApiError::Gateway:
        return QStringLiteral("The server's gateway answered in its place.");
    default:
        return {};
    }
}

QString cause(const ApiReply &reply)
{
    // The client words a gateway's answer by its status; its page goes to the log.
    if (reply.error == ApiError::Gateway && !reply.errorMessage.isEmpty())
        return reply.errorMessage;
    return cause(reply.error);
}

QString text(ApiError error, const QString &what, const QString &where)
{
    ApiReply reply;
    reply.error = error;
    return text(reply, what, where);
}

QString text(const ApiReply &reply, const QString &what, const QString &where)
{
    const QString first = cause(reply);
    if (first.isEmpty())
        return {};
    return Sentences::join(first, QStringLiteral("The %1 may have been recorded: check %2 before retrying.").arg(what, where));
}

QString unsureText(const ApiReply &reply, const QString &what, const QString &where)
{
    return reply.unsure() ? text(reply, what, where) : text(ApiError::NotJson, what, where);
}

namespace {

bool namesRefusal(const QString &status)
{
    static const char *const words[] = {"failed", "failure", "fail", "error", "rejected", "refused", "denied", "invalid"};
    const QString s = status.trimmed();
    return std::any_of(std::begin(words), std::end(words),
                       [&s](const char *w) { return s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; });
}

bool textNamesRefusal(const QString &text)
{
    static const char *const words[] = {"error", "fail", "invalid", "insufficient", "denied", "not permitted", "not allowed"};
    return std::any_of(std::begin(words), std::end(words),
                       [&text](const char *w) { return text.contains(QLatin1String(w), Qt::CaseInsensitive); });
}

} // namespace

Said statusSays(const QJsonValue &message, QLatin1String yes)
{
    if (message.isString())
        return textNamesRefusal(message.toString()) ? Said::No : Said::Neither;
    if (!message.isObject())
        return Said::Neither;
    const QJsonValue status = message.toObject().value(QLatin1String("status"));
    if (!status.isString())
        return Said::Neither;
    if (status.toString() == yes)
        return Said::Yes;
    return namesRefusal(status.toString()) ? Said::No : Said::Neither;
}

QString neitherText(const QString &what, const QString &where)
{
    return Sentences::join(QStringLiteral("The server's answer said neither yes nor no."),
                           QStringLiteral("The %1 may have been recorded: check %2 before retrying.").arg(what, where));
}

QString plainText(const QString &serverText)
{
    if (!serverText.contains(u'<') && !serverText.contains(u'&'))
        return serverText.trimmed();
    return QTextDocumentFragment::fromHtml(serverText).toPlainText().trimmed();
}

QString serverReason(const ApiReply &reply)
{
    if (!reply.json.isObject())
        return {};
    const QJsonObject answer = reply.json.object();
    QString reason = firstServerMessage(answer.value(QLatin1String("_server_messages")));
    if (reason.isEmpty()) {
        const QJsonValue message = answer.value(QLatin1String("message"));
        if (message.isObject()) {
            const QJsonObject m = message.toObject();
            reason = textOf(m.value(QLatin1String("message")));
            if (reason.isEmpty())
                reason = textOf(m.value(QLatin1String("error")));
        } else {
            reason = textOf(message);
        }
    }
    if (reason.isEmpty()) {
        // "frappe.exceptions.ValidationError: Invoice ... is already cancelled"
        static const QRegularExpression className(QStringLiteral("^(?:\\w+\\.)*\\w*(?:Error|Exception)\\s*:\\s*"));
        reason = textOf(answer.value(QLatin1String("exception"))).remove(className);
    }
    return plainText(reason);
}

} // namespace PostFailure
