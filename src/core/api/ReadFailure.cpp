/*
 * Turns the error kind of a failed reply into one fixed sentence for the user. text() switches on
 * reply.error, and only HttpStatus and Gateway put the reply's status into the wording. NotJson
 * goes on to look at the body through isPage(), which tells a foreign page from a damaged answer.
 * Nothing is stored between calls, and no part of the body reaches the sentence.
 */
#include "core/api/ReadFailure.h"

namespace ReadFailure {

bool isPage(const ApiReply &reply)
{
    // Only the first 512 bytes are looked at, lowercased, so "\n<!DOCTYPE HTML>" counts as a page;
    // an empty body does not.
    const QByteArray head = reply.body.left(512).trimmed().toLower();
    return head.startsWith('<') || head.contains("<html");
}

QString unreadable()
{
    return QStringLiteral("The server's answer could not be read. Try again; if it keeps happening, tell the administrator.");
}

QString text(const ApiReply &reply)
{
    switch (reply.error) {
    // The request itself went well here, so what is left to report is content that did not fit.
    case ApiError::None:
        return unreadable();
    case ApiError::NoBaseUrl:
        return QStringLiteral("No server address is set. Set the server's address, then try again.");
    case ApiError::Timeout:
        return QStringLiteral("The server did not answer in time. Check the connection, then try again.");
    case ApiError::ConnectionRefused:
    case ApiError::HostNotFound:
    case ApiError::Connection:
        return QStringLiteral("The server could not be reached. Check the connection, then try again.");
    case ApiError::Tls:
        return QStringLiteral("The server's security certificate could not be verified. Tell the administrator.");
    case ApiError::HttpStatus:
        return QStringLiteral("The server answered with an error (HTTP %1). Try again; if it keeps happening, tell the administrator.")
            .arg(reply.httpStatus);
    case ApiError::Gateway:
        return QStringLiteral("The server's gateway answered %1 in the server's place. Try again in a moment.")
            .arg(ApiClient::statusWords(reply.httpStatus));
    case ApiError::NotJson:
        if (isPage(reply))
            return QStringLiteral("The network answered with a page of its own instead of the server. "
                                  "Check the connection (it may ask you to sign in), then try again.");
        return QStringLiteral("The server's answer was cut short or could not be read. Try again.");
    case ApiError::TooLarge:
        return QStringLiteral("The server's answer was too large to read. Narrow the period, then try again.");
    case ApiError::Cancelled:
        return QStringLiteral("The read was stopped before it ended. Try again.");
    }
    // Reached by an ApiError value that has no case above.
    return unreadable();
}

} // namespace ReadFailure
