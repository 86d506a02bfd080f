#include "core/api/ServerPingProbe.h"

#include "core/api/ApiClient.h"
#include "core/platform/Logging.h"

ServerPingProbe::ServerPingProbe(ApiClient &api, std::chrono::milliseconds timeout)
    : m_api(api)
    , m_timeout(timeout)
{
}

QCoro::Task<bool> ServerPingProbe::checkInternetConnection()
{
    ApiRequest request = ApiRequest::get(QString(), CredentialStyle::None);
    request.rawPath = QString::fromLatin1(kPath);
    request.contentTypeJson = false;
    request.expectJson = false;
    // Asked anew each time: after the line dropped, a connection kept open
    // from before may be dead while the server answers at once.
    request.ownConnection = true;
    request.timeout = m_timeout;
    ApiClient &api = m_api;
    const ApiReply reply = co_await api.send(std::move(request));
    const bool online = reply.httpStatus == 200 && reply.error == ApiError::None;
    if (!online)
        qCInfo(lcInvoice).noquote() << LogSym::Warn << "Server probe: no answer from the server ("
                                    << reply.errorMessage << ")";
    // The line may have dropped since the kept connections were opened,
    // whether or not the server answers now: the reads after a check open
    // new ones.
    api.renewKeptConnections();
    m_reachability.report(online);
    co_return online;
}
