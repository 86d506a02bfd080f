/*
 * Asks the server for stock movements and for warehouses, and turns each reply into a fetch
 * result. Static builders make the requests; the coroutines add the timeout and the cancel handle,
 * send them through the shared ApiClient and sort the reply into cancelled, failed or parsed. No
 * failure is thrown from here on purpose: callers look at `cancelled` first, then at whether the
 * payload or rows are there.
 */
#include "core/inventory/StockLedgerService.h"

#include "core/api/ReadFailure.h"

namespace {

QString serverDate(const QDateTime &t)
{
    // The day is taken in local time and the time of day is dropped. At UTC+3, 22:30 UTC on 5
    // March is sent as 6 March.
    return t.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

void addWhenSet(ApiRequest &req, const char *key, const QString &value)
{
    if (!value.isEmpty())
        req.withQuery(QString::fromLatin1(key), value);
}

} // namespace

ApiRequest StockLedgerService::movementsRequest(const QString &baseUrl, const StockLedgerFilters &filters)
{
    ApiRequest req = ApiRequest::get(QString::fromLatin1(kMovementsFunction), CredentialStyle::Token);
    req.baseUrl = baseUrl;
    // The first page is the only one requested, newest movement first, so a result longer than
    // kPageLength arrives without its oldest rows.
    req.withQuery(QStringLiteral("from_date"), serverDate(filters.fromDate))
        .withQuery(QStringLiteral("to_date"), serverDate(filters.toDate))
        .withQuery(QStringLiteral("limit_start"), QStringLiteral("0"))
        .withQuery(QStringLiteral("limit_page_length"), QString::number(kPageLength))
        .withQuery(QStringLiteral("order_by"), QStringLiteral("posting_date desc, posting_time desc"));
    addWhenSet(req, "item_code", filters.itemCode);
    addWhenSet(req, "warehouse", filters.warehouse);
    addWhenSet(req, "voucher_type", filters.voucherType);
    addWhenSet(req, "voucher_no", filters.voucherNo);
    req.withTimeout(CallTimeouts::kRead);
    return req;
}

ApiRequest StockLedgerService::warehousesRequest(const QString &baseUrl)
{
    ApiRequest req = ApiRequest::get(QString::fromLatin1(kWarehousesFunction), CredentialStyle::Token);
    req.baseUrl = baseUrl;
    req.withTimeout(CallTimeouts::kRead);
    return req;
}

// The text and filters are taken by value because the coroutine outlives the call: references to a
// caller's temporaries would dangle once it suspends at co_await.
QCoro::Task<StockLedgerFetch> StockLedgerService::getStockLedgerMovements(QString baseUrl, StockLedgerFilters filters,
                                                                         std::shared_ptr<ApiCancel> cancel)
{
    ApiRequest req = movementsRequest(baseUrl, filters);
    // Replaces the default timeout the builder has set, so setReadTimeout takes effect here.
    req.withTimeout(m_readTimeout);
    req.cancel = std::move(cancel);
    const ApiReply reply = co_await m_api.send(std::move(req));
    StockLedgerFetch out;
    // The order of the tests matters: a cancel is not reported as an error, and the body is parsed
    // only once the reply is known to be ok and a JSON object. The parser fills `error` itself
    // when it fails.
    if (reply.error == ApiError::Cancelled) {
        out.cancelled = true;
    } else if (reply.answeredWithStatus()) {
        out.error = QStringLiteral("Exception: Failed to load stock ledger data");
    } else if (!reply.ok()) {
        out.error = reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage;
    } else if (!reply.json.isObject()) {
        out.error = QStringLiteral("FormatException: the reply is not a JSON object");
    } else {
        out.payload = StockLedgerParse::movements(reply.message(), &out.error);
    }
    // A reply that is ok but gave no payload had a body of the wrong shape; otherwise the reason
    // comes from the call's own failure.
    if (!out.cancelled && !out.payload)
        out.reason = reply.ok() ? ReadFailure::unreadable() : ReadFailure::text(reply);
    co_return out;
}

QCoro::Task<WarehouseFetch> StockLedgerService::getWarehouses(QString baseUrl, std::shared_ptr<ApiCancel> cancel)
{
    ApiRequest req = warehousesRequest(baseUrl);
    req.withTimeout(m_readTimeout);
    req.cancel = std::move(cancel);
    const ApiReply reply = co_await m_api.send(std::move(req));
    WarehouseFetch out;
    if (reply.error == ApiError::Cancelled) {
        out.cancelled = true;
    } else if (reply.answeredWithStatus()) {
        // The status is kept apart from the text so that the caller can tell a server's answer
        // from a call that got none.
        out.httpStatus = reply.httpStatus;
        out.error = QStringLiteral("status %1").arg(reply.httpStatus);
    } else if (!reply.ok()) {
        out.error = reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage;
    } else if (!reply.json.isObject()) {
        out.error = QStringLiteral("FormatException: the reply is not a JSON object");
    } else {
        out.rows = StockLedgerParse::warehouses(reply.message(), &out.error);
    }
    co_return out;
}
