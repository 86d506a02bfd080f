#include "core/sales/PostFailure.h"

#include "core/format/Sentences.h"

#include <QTextDocumentFragment>

namespace PostFailure {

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
    // The server's own answer read whole, which says neither yes nor no.
    return reply.unsure() ? text(reply, what, where) : neitherText(what, where);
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
    return plainText(WriteAnswer::reason(reply));
}

} // namespace PostFailure
