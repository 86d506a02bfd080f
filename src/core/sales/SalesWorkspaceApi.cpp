/*
 * Builds the workspace's GET requests and sends them through the ApiClient it was given, adding
 * only the dates that are valid.
 */
#include "core/sales/SalesWorkspaceApi.h"

namespace {
QString day(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

ApiRequest SalesWorkspaceApi::request(const char *function, const QDate &from, const QDate &to)
{
    ApiRequest req = ApiRequest::get(QString::fromLatin1(function), CredentialStyle::Basic);
    req.contentTypeJson = true;
    req.timeout = kReadTimeout;
    if (from.isValid())
        req.withQuery(QStringLiteral("from_date"), day(from));
    if (to.isValid())
        req.withQuery(QStringLiteral("to_date"), day(to));
    return req;
}

// Coroutine parameters are taken by value because they must outlive the suspension at co_await;
// request() finishes before it and can take references.
QCoro::Task<ApiReply> SalesWorkspaceApi::get(const char *function, QDate from, QDate to)
{
    ApiRequest req = request(function, from, to);
    ApiReply reply = co_await m_api.send(std::move(req));
    co_return reply;
}

QCoro::Task<ApiReply> SalesWorkspaceApi::ownerSummary(QDate from, QDate to)
{
    ApiRequest req = request(kOwnerSummary, from, to);
    req.expectJson = false;
    ApiReply reply = co_await m_api.send(std::move(req));
    co_return reply;
}
