#include "core/api/ServerPingProbe.h"

#include "core/api/ApiClient.h"
#include "core/platform/Clock.h"
#include "core/platform/Connectivity.h"
#include "core/platform/Logging.h"

#include <QJsonValue>
#include <QPointer>
#include <QUrl>

ServerPingProbe::PingAnswer ServerPingProbe::readPing(const ApiReply &reply)
{
    if (reply.ok() && reply.httpStatus == 200 && reply.message() == QJsonValue(QStringLiteral("pong")))
        return PingAnswer::Server;
    // 511 is the status a network gives while it wants its own sign-in.
    const int status = reply.httpStatus;
    if (status == 200 || (status >= 300 && status < 400) || status == 511)
        return PingAnswer::OtherPage;
    return PingAnswer::None;
}

ServerPingProbe::ServerPingProbe(ApiClient &api, Clock &clock, std::chrono::milliseconds timeout)
    : m_api(api)
    , m_clock(clock)
    , m_timeout(timeout)
{
}

void ServerPingProbe::followConnectivity(Connectivity &connectivity)
{
    QObject::connect(&connectivity, &Connectivity::connectionChanged, &m_reachability, [this](bool connected) {
        if (connected)
            m_unreachableAtMs.reset();
    });
}

bool ServerPingProbe::hasServerAddress() const
{
    const ApiSession *session = m_api.session();
    const QString base = session ? session->apiBaseUrl() : QString();
    return !base.isEmpty() && !QUrl(base).host().isEmpty();
}

bool ServerPingProbe::isKnownUnreachable() const
{
    if (!m_unreachableAtMs || m_api.answersReceived() != m_answersBeforeFailure)
        return false;
    // Only moments ago: an old failure never stands for the line of now.
    const qint64 age = m_clock.nowMs() - *m_unreachableAtMs;
    return age >= 0 && age <= std::chrono::milliseconds(kKnownFor).count();
}

QCoro::Task<bool> ServerPingProbe::checkInternetConnection()
{
    ApiRequest request = ApiRequest::get(QString(), CredentialStyle::None);
    request.rawPath = QString::fromLatin1(kPath);
    request.contentTypeJson = false;
    // Asked anew each time: after the line dropped, a connection kept open
    // from before may be dead while the server answers at once.
    request.ownConnection = true;
    request.timeout = m_timeout;
    ApiClient &api = m_api;
    QPointer<Reachability> alive(&m_reachability);
    const bool addressed = hasServerAddress();
    const quint64 answersBefore = api.answersReceived();
    const ApiReply reply = co_await api.send(std::move(request));
    const PingAnswer heard = readPing(reply);
    const bool online = heard == PingAnswer::Server;
    const bool byPage = heard == PingAnswer::OtherPage;
    if (byPage)
        qCInfo(lcInvoice).noquote() << LogSym::Warn << "Server probe: the network answered HTTP" << reply.httpStatus
                                    << "with a page of its own instead of the server";
    else if (!online)
        qCInfo(lcInvoice).noquote() << LogSym::Warn << "Server probe: no answer from the server ("
                                    << reply.errorMessage << ")";
    // The line may have dropped since the kept connections were opened,
    // whether or not the server answers now: the reads after a check open
    // new ones.
    api.renewKeptConnections();
    if (!alive)
        co_return online;
    if (online) {
        m_unreachableAtMs.reset();
    } else if (addressed) {
        m_unreachableAtMs = m_clock.nowMs();
        // The check's own answer, JSON but not the server's pong, is no news
        // of the server either.
        m_answersBeforeFailure = answersBefore + (reply.httpStatus == 200 && reply.isJson ? 1 : 0);
    }
    m_reachability.report(online, byPage);
    if (!online && addressed && !m_watching)
        watch();
    co_return online;
}

QCoro::Task<> ServerPingProbe::watch()
{
    QPointer<Reachability> alive(&m_reachability);
    Clock &clock = m_clock;
    m_watching = true;
    // Until a check finds the server again; a check that cannot go out (no
    // server address) ends the watch as well.
    while (!m_reachability.isOnline() && hasServerAddress()) {
        co_await clock.delay(kWatchInterval);
        if (!alive)
            co_return;
        const bool online = co_await checkInternetConnection();
        if (!alive)
            co_return;
        if (online)
            qCInfo(lcInvoice).noquote() << LogSym::Ok << "Server probe: the server answers again";
    }
    m_watching = false;
}
