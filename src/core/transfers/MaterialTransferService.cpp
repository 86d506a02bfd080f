/*
 * Downloads the stock transfers of a day range and hands them over as parsed records or as a
 * failure with two texts, one for the log and one for the screen. The request is put together from
 * the members before the wait; the reply is then checked for transport and status, and after that
 * its JSON is read.
 */
#include "core/transfers/MaterialTransferService.h"

#include "core/api/ReadFailure.h"

#include "core/platform/Logging.h"

MaterialTransferService::MaterialTransferService(ApiClient &api, const ApiSession &session, QString baseUrl)
    : m_api(&api)
    , m_session(&session)
    , m_baseUrl(std::move(baseUrl))
{
}

QCoro::Task<MaterialTransferFetch> MaterialTransferService::fetchMaterialTransfers(QDate from, QDate to,
                                                                                 QDateTime now) const
{
    const QString fromText = from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString toText = to.toString(QStringLiteral("yyyy-MM-dd"));
    ApiRequest req = ApiRequest::get(QString::fromLatin1(kListFunction), CredentialStyle::Token);
    req.baseUrl = m_baseUrl;
    // Read from the session for each call, so a new sign-in takes effect with the next download.
    req.credentials = m_session->apiCredentials();
    req.contentTypeJson = true;
    req.timeout = m_readTimeout;
    req.query.append(qMakePair(QStringLiteral("from_date"), fromText));
    req.query.append(qMakePair(QStringLiteral("to_date"), toText));
    qCDebug(lcMaterialRequests).noquote() << LogSym::Start << "Fetching material transfers" << fromText << "to"
                                          << toText;
    // A local copy, so that the coroutine does not reach through the service once it is waiting.
    ApiClient *api = m_api;
    const ApiReply reply = co_await api->send(std::move(req));

    MaterialTransferFetch out;
    if (!reply.ok()) {
        // The answer's body (a page, perhaps) is for the log, never for a person to read.
        if (reply.answeredWithStatus())
            out.errorText = QStringLiteral("Exception: HTTP ") + QString::number(reply.httpStatus);
        else
            out.errorText = reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage;
        out.reason = ReadFailure::text(reply);
        // The body is squeezed onto one line and cut to 600 characters, so a whole error page does
        // not flood the log.
        qCWarning(lcMaterialRequests).noquote() << LogSym::Error << "Material transfers failed:" << reply.httpStatus
                                                << reply.text.simplified().left(600);
        co_return out;
    }
    MaterialTransferParse parsed = MaterialTransferParse::of(reply.json, now);
    // Covers both an answer of the wrong shape and one whose status is not "success"; the screen
    // gets the same wording for both, while errorText tells them apart.
    if (!parsed.ok) {
        out.errorText = parsed.errorText;
        out.reason = ReadFailure::unreadable();
        qCWarning(lcMaterialRequests).noquote() << LogSym::Error << "Material transfers refused, status"
                                                << parsed.status;
        co_return out;
    }
    qCDebug(lcMaterialRequests).noquote() << LogSym::Ok << "Material transfers:" << parsed.transfers.size();
    out.ok = true;
    out.transfers = std::move(parsed.transfers);
    co_return out;
}
