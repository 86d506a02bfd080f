/*
 * Counts the pending material requests for an administrator, once at the start and then at a fixed
 * interval. The check after sign-in stores the role, the address and the day range, which later
 * counts read. Timer ticks and manual refreshes go through the same fetch, which lets only one
 * request run at a time. A timer generation ends older loops, and the coroutines hold a guarded
 * pointer because the counter may be deleted while they wait.
 */
#include "core/transfers/PendingRequestCounter.h"

#include "core/api/ApiClient.h"
#include "core/format/Json.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/transfers/MaterialRequest.h"

#include <QJsonArray>
#include <QPointer>

namespace {

QString dayText(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

PendingRequestCounter::PendingRequestCounter(ApiClient &api, const ApiSession &session, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(session)
    , m_clock(clock)
{
}

PendingRequestCounter::~PendingRequestCounter()
{
    // Any waiting tick sees the new generation (or the counter gone) and ends.
    ++m_timerGeneration;
}

QString PendingRequestCounter::countText(int count)
{
    // Zero gives an empty text, so nothing is shown instead of a "0".
    return count > 0 ? QString::number(count) : QString();
}

PendingRequestCounter::Parsed PendingRequestCounter::countPending(const QJsonDocument &answer)
{
    Parsed out;
    const MaterialRequestRows rows = MaterialRequestRows::of(answer);
    if (!rows.ok) {
        out.error = rows.error;
        return out;
    }
    int count = 0;
    for (const QJsonValue &row : rows.rows) {
        // One bad row rejects the whole answer, since a count that skipped rows could be too low
        // without anyone noticing.
        if (!row.isObject()) {
            out.error = QStringLiteral("a request is not an object");
            return out;
        }
        const QJsonValue status = row.toObject().value(QLatin1String("status"));
        // Upper and lower case do not matter: the statuses "Pending", "PENDING" and "Stopped" give
        // a count of 2.
        if (Json::text(status).toLower() == QLatin1String("pending"))
            ++count;
    }
    out.ok = true;
    out.count = count;
    return out;
}

void PendingRequestCounter::checkUserAndStartCountChecker(bool signedIn, bool isAdmin, const QString &baseUrl)
{
    // Nothing is stored or signalled on this path or the next one; earlier settings stay as they
    // were.
    if (!signedIn)
        return;
    if (baseUrl.isEmpty()) {
        qCWarning(lcAppBar).noquote() << LogSym::Error
                                      << "Request counter not started: Base URL not configured. Please set up server URL first.";
        return;
    }
    qCInfo(lcAppBar).noquote() << LogSym::Info << "Request counter check: admin" << isAdmin << "base URL" << baseUrl;

    const QDate today = m_clock.today();
    // These must be set before the fetch below, which reads the role, the address and the range
    // from the members.
    m_isAdmin = isAdmin;
    m_storedBaseUrl = baseUrl;
    m_rangeStart = QDateTime(today, QTime(0, 0, 0));
    m_rangeEnd = QDateTime(today, QTime(23, 59, 59));
    Q_EMIT changed();

    // The first count is asked for directly because the timer waits a full interval before its
    // first tick. For someone who is not an administrator no loop is started, and one still
    // running does no counting, as the fetch checks the role again.
    if (m_isAdmin && !m_storedBaseUrl.isEmpty()) {
        qCInfo(lcAppBar).noquote() << LogSym::Start << "Starting the pending request counter";
        fetchRequestCount();
        startPeriodicCountChecker();
    } else {
        qCInfo(lcAppBar).noquote() << LogSym::Info << "Pending request counter skipped: not an administrator";
    }
}

void PendingRequestCounter::startPeriodicCountChecker()
{
    // Starting again retires the earlier loop: it holds 1, the new one gets 2, and the old loop
    // ends at its next tick. Two loops therefore do not go on counting side by side.
    const quint64 generation = ++m_timerGeneration;
    m_timerRunning = true;
    runTimer(generation);
    qCInfo(lcAppBar).noquote() << LogSym::Ok << "Pending request counter runs every"
                               << std::chrono::duration_cast<std::chrono::minutes>(kInterval).count() << "minutes";
}

QCoro::Task<> PendingRequestCounter::runTimer(quint64 generation)
{
    QPointer<PendingRequestCounter> self(this);
    // The clock is reached through a local reference, and it must outlive the wait even when the
    // counter does not.
    Clock &clock = m_clock;
    const std::chrono::milliseconds interval = kInterval;
    for (;;) {
        co_await clock.delay(interval);
        // The pointer is tested first, as the generation can only be read while the counter
        // exists.
        if (!self || self->m_timerGeneration != generation)
            co_return;
        qCInfo(lcAppBar).noquote() << LogSym::Info << "Periodic pending request count";
        // Not awaited, so the next interval starts at once and a slow server does not delay the
        // ticks.
        self->fetchRequestCount();
    }
}

void PendingRequestCounter::refreshCountManually()
{
    qCInfo(lcAppBar).noquote() << LogSym::Info << "Manual pending request count";
    fetchRequestCount();
}

QCoro::Task<> PendingRequestCounter::fetchRequestCount()
{
    if (!m_isAdmin || m_storedBaseUrl.isEmpty())
        co_return;
    // A tick or manual refresh during a running count is dropped, not queued; the running one
    // delivers the result.
    if (m_countLoading) {
        qCDebug(lcAppBar).noquote() << LogSym::Info << "Pending request count already running; skipped";
        co_return;
    }
    // Raised before the wait so that a second call sees it. Each way out on which the counter
    // still exists must lower it again.
    m_countLoading = true;
    Q_EMIT changed();

    QPointer<PendingRequestCounter> self(this);
    QString from;
    QString to;
    // An invalid range falls back to today for both ends.
    if (m_rangeStart.isValid() && m_rangeEnd.isValid()) {
        from = dayText(m_rangeStart.date());
        to = dayText(m_rangeEnd.date());
    } else {
        from = to = dayText(m_clock.today());
    }

    ApiRequest req = ApiRequest::get(QString::fromLatin1(kFunction), CredentialStyle::Basic);
    req.baseUrl = m_storedBaseUrl;
    req.credentials = m_session.apiCredentials();
    req.query.append(qMakePair(QStringLiteral("from_date"), from));
    req.query.append(qMakePair(QStringLiteral("to_date"), to));
    req.contentTypeJson = true;
    req.acceptJson = true;
    req.headers.append(qMakePair(QByteArray("Expect"), QByteArray("")));
    req.timeout = m_requestTimeout;

    ApiReply reply = co_await m_api.send(std::move(req));
    // Members may be touched only after this test, and from here on only through `self`.
    if (!self)
        co_return;

    if (reply.ok()) {
        const Parsed parsed = countPending(reply.json);
        if (parsed.ok) {
            // Count, error and flag are all set before the signal, so a listener does not see a
            // new count with an old error.
            self->m_requestCount = parsed.count;
            self->m_readError.clear();
            self->m_countLoading = false;
            Q_EMIT self->changed();
            qCInfo(lcAppBar).noquote() << LogSym::Ok << "Pending requests:" << parsed.count;
            co_return;
        }
        qCWarning(lcAppBar).noquote() << LogSym::Error << "Pending request count failed:" << parsed.error;
        // The exact reason goes to the log and the user gets a plain sentence. The last good count
        // is kept on this and the other failures.
        self->m_readError = QStringLiteral("The answer holds no list of requests");
    } else if (reply.answeredWithStatus()) {
        // The first 500 characters of the body go to the log; the stored error names only the
        // status, such as "Failed to load requests: 403".
        qCWarning(lcAppBar).noquote() << LogSym::Error << "Pending request count failed: status" << reply.httpStatus
                                      << reply.text.left(500);
        self->m_readError = QStringLiteral("Failed to load requests: %1").arg(reply.httpStatus);
    } else {
        qCWarning(lcAppBar).noquote() << LogSym::Error << "Pending request count failed:" << reply.errorMessage;
        self->m_readError = reply.errorMessage.isEmpty() ? QStringLiteral("The server did not answer") : reply.errorMessage;
    }
    // Shared end of the failures. Without this reset the check at the top would skip all later
    // counts.
    self->m_countLoading = false;
    Q_EMIT self->changed();
}
