/*
 * Sends the material-request calls to the server and turns each reply into an outcome for the
 * screen. The reads check the reply first, then the shape of its JSON, and hand over rows only
 * when both hold. Approval and stop share one path that sorts a reply into done, refused or
 * possibly done, so a caller can tell a plain failure from one that may have taken effect. A call
 * builds its request from the members before it suspends and afterwards works with its own locals
 * and arguments, so the service need not outlive the wait.
 */
#include "core/documents/ServerText.h"
#include "core/transfers/MaterialRequestService.h"

#include "core/api/ReadFailure.h"

#include "core/catalogue/ItemFetchService.h"
#include "core/format/Json.h"
#include "core/inventory/StockLedgerService.h"
#include "core/sales/PostFailure.h"

namespace {

QString exceptionText(const QString &message)
{
    return QStringLiteral("Exception: ") + message;
}

// A failed transport or a status other than 200.
QString failureText(const ApiReply &reply, const QString &statusMessage)
{
    // A bad status uses the caller's own message, so a failed warehouse load reads "Exception:
    // Failed to load warehouses". Other errors come without that prefix.
    if (reply.error == ApiError::HttpStatus)
        return exceptionText(statusMessage);
    return reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage;
}

// An action's answer: status 200 and the server's yes (message.status "success").
// `what` names the action where the server may have recorded it ("approval").
MaterialRequestOutcome actionOutcome(const ApiReply &reply, const QString &fallback, const QString &what)
{
    MaterialRequestOutcome out;
    // Neither the server's yes nor its no (none, a gateway's page, an answer
    // that cannot be read whole): it may have been done.
    out.mayBeRecorded = reply.unsure();
    // Tested before ok(): a reply that leaves the matter open must not be reported as a plain
    // failure, which would invite the user to do the action twice.
    if (out.mayBeRecorded) {
        out.errorText = PostFailure::text(reply, what, QStringLiteral("the material requests"));
        return out;
    }
    // From here a failure means the action was not done, so mayBeRecorded stays false.
    if (!reply.ok()) {
        out.errorText = failureText(reply, fallback);
        return out;
    }
    // The server's JSON read whole: a no in any of its words, its yes, or neither.
    const WriteAnswer::Said said = WriteAnswer::saidIn(reply.json);
    if (said == WriteAnswer::Said::Unsure) {
        // The server's own answer that says neither yes nor no (its status
        // garbled on the way, missing, or another word, an empty `message`,
        // a list, a number, a text): it may have been done.
        out.mayBeRecorded = true;
        out.errorText = PostFailure::neitherText(what, QStringLiteral("the material requests"));
        return out;
    }
    if (said == WriteAnswer::Said::No) {
        const QString reason = PostFailure::serverReason(reply);
        // The server's own reason is preferred; the caller's fallback stands in when there is
        // none, so the text does not end up as a bare "Exception: ".
        out.errorText = exceptionText(reason.isEmpty() ? fallback : reason);
        return out;
    }
    // Reached only when the JSON says yes, so ok and mayBeRecorded are never both true.
    out.ok = true;
    return out;
}

} // namespace

QList<MaterialRequestWarehouse> MaterialRequestWarehouse::stockHolding(const QJsonArray &rows)
{
    QList<MaterialRequestWarehouse> out;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        const QJsonValue group = row.value(QLatin1String("is_group"));
        if (!group.isDouble() || group.toDouble() != 0.0)
            continue;
        MaterialRequestWarehouse w;
        w.name = Json::anyText(row.value(QLatin1String("name")));
        w.label = Json::anyText(row.value(QLatin1String("warehouse_name")), w.name);
        w.row = row;
        out.append(w);
    }
    return out;
}

MaterialRequestService::MaterialRequestService(ApiClient &api, const ApiSession &session, QString baseUrl,
                                               ItemFetchService *catalogue)
    : m_api(&api)
    , m_session(&session)
    , m_baseUrl(std::move(baseUrl))
    , m_catalogue(catalogue)
{
}

// Sets what the calls have in common, replacing whatever the request already held in these fields.
// The credentials are read from the session here, so a call carries those in force when it starts.
ApiRequest MaterialRequestService::prepared(ApiRequest req, std::chrono::milliseconds timeout) const
{
    req.style = CredentialStyle::Token;
    req.baseUrl = m_baseUrl;
    req.credentials = m_session->apiCredentials();
    req.contentTypeJson = true;
    req.timeout = timeout;
    return req;
}

QCoro::Task<MaterialRequestFetch> MaterialRequestService::fetchMaterialRequests(QDate from, QDate to,
                                                                               QDateTime now) const
{
    ApiRequest req = prepared(ApiRequest::get(QString::fromLatin1(kListFunction)), m_timeouts.read);
    // Days go out year first, so 5 March 2025 is sent as 2025-03-05, without a time of day.
    req.query.append(qMakePair(QStringLiteral("from_date"), from.toString(QStringLiteral("yyyy-MM-dd"))));
    req.query.append(qMakePair(QStringLiteral("to_date"), to.toString(QStringLiteral("yyyy-MM-dd"))));
    // Held in a local so that nothing from the wait onward goes through the service. The by-value
    // parameters live in the coroutine for the same reason.
    ApiClient *api = m_api;
    const ApiReply reply = co_await api->send(std::move(req));

    MaterialRequestFetch out;
    if (!reply.ok()) {
        out.errorText = failureText(reply, QStringLiteral("Failed to load material requests"));
        out.reason = ReadFailure::text(reply);
        co_return out;
    }
    // A good status can still bring JSON of the wrong shape; the reader's error then goes to
    // errorText and the screen gets the general wording for an unreadable answer.
    MaterialRequestParse parsed = MaterialRequestParse::of(reply.json, now);
    if (!parsed.ok) {
        out.errorText = parsed.error;
        out.reason = ReadFailure::unreadable();
        co_return out;
    }
    out.ok = true;
    out.requests = std::move(parsed.requests);
    co_return out;
}

QCoro::Task<MaterialRequestWarehouseFetch> MaterialRequestService::fetchWarehouses() const
{
    ApiRequest req = prepared(StockLedgerService::warehousesRequest(m_baseUrl), m_timeouts.read);
    ApiClient *api = m_api;
    const ApiReply reply = co_await api->send(std::move(req));

    MaterialRequestWarehouseFetch out;
    if (!reply.ok()) {
        out.errorText = failureText(reply, QStringLiteral("Failed to load warehouses"));
        co_return out;
    }
    const MaterialRequestRows rows = MaterialRequestRows::of(reply.json);
    if (!rows.ok) {
        out.errorText = rows.error;
        co_return out;
    }
    out.ok = true;
    // Groups are dropped only here, so a successful fetch may still carry an empty list.
    out.warehouses = MaterialRequestWarehouse::stockHolding(rows.rows);
    co_return out;
}

QCoro::Task<MaterialRequestOutcome> MaterialRequestService::approveRequest(QJsonObject body) const
{
    ApiRequest req = prepared(ApiRequest::post(QString::fromLatin1(kApproveFunction), std::move(body)), m_timeouts.post);
    ApiClient *api = m_api;
    // Copied before the wait, as the member cannot be read once the service is gone. The QPointer
    // turns null by itself if the catalogue is deleted meanwhile.
    const QPointer<ItemFetchService> catalogue = m_catalogue;
    const ApiReply reply = co_await api->send(std::move(req));
    MaterialRequestOutcome outcome = actionOutcome(reply, QStringLiteral("Failed to approve request"), QStringLiteral("approval"));
    // An unsure approval counts too, because the catalogue's quantities are out of date if it did
    // go through. A certain refusal leaves the catalogue alone.
    if (catalogue && (outcome.ok || outcome.mayBeRecorded))
        catalogue->markStockChanged(); // the approved quantities moved (or may have)
    co_return outcome;
}

QCoro::Task<MaterialRequestOutcome> MaterialRequestService::stopRequest(QString materialRequestName) const
{
    QJsonObject body;
    body.insert(QStringLiteral("material_request_name"), materialRequestName);
    ApiRequest req = prepared(ApiRequest::post(QString::fromLatin1(kStopFunction), std::move(body)), m_timeouts.post);
    ApiClient *api = m_api;
    const ApiReply reply = co_await api->send(std::move(req));
    // Replies are sorted as for an approval, but a stop leaves the catalogue unmarked.
    co_return actionOutcome(reply, QStringLiteral("Failed to stop request"), QStringLiteral("stop"));
}
