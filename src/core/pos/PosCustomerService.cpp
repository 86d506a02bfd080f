/*
 * Holds one customer list and replaces it from the stored copy, from a caller or from the server.
 * fetchCustomers() is a coroutine that sends the request, sorts the reply into an Outcome and
 * updates the list, m_readError and m_owed before it lowers the loading count. Loads started by
 * the page share the cancel token m_pageLoads, which lineIsDown() fires when the probe reports the
 * server gone; loads asked for by the cashier do not carry it. Lists are stored under a key made
 * from the user id, so loadLocalCustomers() finds what an earlier fetch wrote for the same user.
 */
#include "core/pos/PosCustomerService.h"

#include "core/api/ReadFailure.h"

#include "core/api/LineFailure.h"
#include "core/format/Json.h"
#include "core/platform/InternetProbe.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/session/SessionInfo.h"
#include "core/storage/PreferenceStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <utility>

namespace {
const QString kFunction = QStringLiteral("customer.get_customer_details");

// Entries that are not objects are dropped without a message, so the result can be shorter than
// `rows`.
QList<QJsonObject> objectsOf(const QJsonArray &rows)
{
    QList<QJsonObject> list;
    list.reserve(rows.size());
    for (const QJsonValue &row : rows)
        if (row.isObject())
            list.append(row.toObject());
    return list;
}
} // namespace

PosCustomerService::PosCustomerService(ApiClient *api, PreferenceStore *prefs, Notifier *notifier,
                                       InternetProbe *probe, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_prefs(prefs)
    , m_notifier(notifier)
    , m_probe(probe)
    , m_pageLoads(std::make_shared<ApiCancel>())
{
    if (m_probe)
        connect(&m_probe->reachability(), &Reachability::changed, this, [this](bool online) {
            // Only the loss of the line is handled here. When it returns, nothing is sent from
            // this class; isOwed() tells the caller that a load is due.
            if (!online)
                lineIsDown();
        });
}

void PosCustomerService::lineIsDown()
{
    // Only the calls of this moment: a load the page starts later takes a fresh token.
    std::shared_ptr<ApiCancel> used = std::exchange(m_pageLoads, std::make_shared<ApiCancel>());
    // The member was swapped before this call, so even a load started while cancel() runs gets the
    // new token and is not cancelled with the old ones.
    used->cancel();
}

ApiRequest PosCustomerService::customersRequest(const SessionInfo &session)
{
    ApiRequest request = ApiRequest::get(kFunction, CredentialStyle::Basic);
    // One page of 1000 from offset 0 is the whole load; no further page is asked for.
    request.withQuery(QStringLiteral("limit"), QStringLiteral("1000"));
    request.withQuery(QStringLiteral("offset"), QStringLiteral("0"));
    request.withQuery(QStringLiteral("search"), QString());
    // Cache-Control and the "_" time parameter, plus Pragma for old proxies.
    request.noCache = true;
    request.pragmaNoCache = true;
    request.contentTypeJson = false;
    request.timeout = kTimeout;
    request.baseUrl = session.apiBaseUrl();
    request.credentials = session.apiCredentials();
    return request;
}

// On each false return the list in use is left untouched. A stored empty array parses and so
// counts as success, with an empty list.
bool PosCustomerService::loadLocalCustomers(const QString &userId)
{
    if (!m_prefs || userId.isEmpty())
        return false;
    const std::optional<QString> text = m_prefs->getString(cacheKey(userId));
    if (!text)
        return false;
    bool ok = false;
    const QJsonArray rows = Json::parseArray(text->toUtf8(), &ok);
    if (!ok) {
        qCWarning(lcCustomers).noquote() << LogSym::Warn << "Stored customer list cannot be read";
        return false;
    }
    setCustomers(objectsOf(rows));
    return true;
}

void PosCustomerService::setCustomers(QList<QJsonObject> customers)
{
    m_customers = std::move(customers);
    Q_EMIT customersChanged();
}

// Counts loads rather than keeping a flag, because they may overlap. With two loads the count goes
// 0, 1, 2, 1, 0, and loadingChanged is emitted only on the first step up and the last step down.
// Each call with true needs exactly one with false.
void PosCustomerService::setLoading(bool loading)
{
    const bool before = isLoadingCustomers();
    m_loadingCount += loading ? 1 : -1;
    if (before != isLoadingCustomers())
        Q_EMIT loadingChanged(isLoadingCustomers());
}

QCoro::Task<PosCustomerService::Outcome> PosCustomerService::fetchCustomers(const SessionInfo &session, Asked asked)
{
    // The service may be destroyed while the coroutine is suspended. After each co_await `self`
    // must be tested before a member is touched.
    QPointer<PosCustomerService> self(this);
    // Taken before the first co_await, so the answer is stored under the user the load was made
    // for. `session` is a reference and may no longer exist after a suspension; do not read it
    // further down.
    const QString userId = session.userKey();
    if (!m_api) {
        qCWarning(lcCustomers).noquote() << LogSym::Warn << "No server to load customers from";
        co_return Outcome::Failed;
    }
    const bool byPage = asked == Asked::ByPage;
    // The list in use serves at once; it is asked for again when the line returns.
    if (byPage && m_probe && m_probe->isKnownUnreachable()) {
        qCInfo(lcCustomers).noquote() << LogSym::Info
                                      << "Customers not fetched: the server cannot be reached; the list in use stays ("
                                      << m_customers.size() << "customers)";
        m_owed = true;
        setReadError(QStringLiteral("The server could not be reached. Check the connection, then try again."));
        co_return Outcome::Unreachable;
    }
    // Raised only after the early returns above, which therefore have nothing to lower. Every
    // later return with the service still alive must call setLoading(false).
    setLoading(true);
    qCInfo(lcCustomers).noquote() << LogSym::Start << "Fetching customers";

    ApiRequest request = customersRequest(session);
    if (byPage)
        request.cancel = m_pageLoads;
    ApiReply reply = co_await m_api->send(std::move(request));
    if (!self)
        co_return Outcome::Failed;

    // No answer because the line is down: the page's own load leaves the list
    // as it is and says nothing more (the page tells once that it works
    // offline). A server that still answers its check failed this call itself;
    // so did one that answered with a page that is not its own.
    bool lineDown = byPage && reply.error == ApiError::Cancelled;
    // Cancelled already means the line is down, since the token is fired from lineIsDown(). For
    // another line failure, or a page that may not be the server's, the probe decides: if it
    // reaches the server, the load goes on below as an ordinary failure. Without a probe it is
    // also treated as one.
    if (byPage && !lineDown && (isLineFailure(reply.error) || mayBeAnotherPage(reply)) && m_probe) {
        InternetProbe *probe = m_probe;
        const bool reachable = co_await probe->checkUnlessKnownUnreachable();
        if (!self)
            co_return Outcome::Failed;
        lineDown = !reachable;
    }
    if (lineDown) {
        qCWarning(lcCustomers).noquote() << LogSym::Warn << "Customers not fetched: the server cannot be reached ("
                                         << (reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage)
                                         << "); the list in use stays";
        m_owed = true;
        setReadError(QStringLiteral("The server could not be reached. Check the connection, then try again."));
        setLoading(false);
        co_return Outcome::Unreachable;
    }

    Outcome outcome = Outcome::Failed;
    QString error;
    if (reply.ok()) {
        const QJsonValue message = reply.message();
        if (message.isArray()) {
            // Cleared before the list is set, so a slot on customersChanged already finds
            // readError() empty.
            setReadError(QString());
            setCustomers(objectsOf(message.toArray()));
            outcome = Outcome::Loaded;
            m_owed = false;
            qCInfo(lcCustomers).noquote() << LogSym::Ok << "Loaded" << m_customers.size() << "customers";
            // An empty answer never replaces the stored copy.
            if (m_prefs && !userId.isEmpty() && !m_customers.isEmpty()) {
                QJsonArray rows;
                for (const QJsonObject &c : std::as_const(m_customers))
                    rows.append(c);
                m_prefs->setString(cacheKey(userId), QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
            }
        } else {
            // A reply that succeeded but carries no array is a failure too; the list in use and
            // the stored copy both stay.
            error = QStringLiteral("the customer list is not a list");
        }
    } else if (reply.answeredWithStatus() && reply.httpStatus == 417) {
        qCWarning(lcCustomers).noquote() << LogSym::Warn << "API Secret decryption error in customers fetch";
        outcome = Outcome::Rejected;
        // The server did answer, so the load is no longer owed, although the list was not read.
        // `error` stays empty, which skips the notifier below.
        m_owed = false;
        setReadError(ReadFailure::text(reply));
    } else if (reply.answeredWithStatus()) {
        error = QStringLiteral("Exception: Failed to load customers: %1").arg(reply.httpStatus);
    } else {
        error = reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage;
    }

    // Reached with a text for a reply without a list, another HTTP status or no answer at all.
    // m_owed is not changed here, so a load that was owed before stays owed.
    if (!error.isEmpty()) {
        qCWarning(lcCustomers).noquote() << LogSym::Error << "Error fetching customers:" << error;
        if (m_notifier)
            m_notifier->error(QStringLiteral("Error fetching customers: ") + error, kErrorDurationMs);
        // Beside the search: in plain words, what to do.
        setReadError(reply.ok() ? ReadFailure::unreadable() : ReadFailure::text(reply));
    }
    // Comes last, so a slot on loadingChanged(false) sees the new list or the new error.
    setLoading(false);
    co_return outcome;
}

void PosCustomerService::setReadError(const QString &error)
{
    // A failure told again is told again: the field waiting on a retry hears it.
    if (error.isEmpty() && m_readError.isEmpty())
        return;
    m_readError = error;
    Q_EMIT readErrorChanged();
}
