/*
 * Fetches the company record over HTTP, either handing the answer back to the caller or storing it
 * and telling the user. Both coroutines build the same request, wait for the reply and accept only
 * a JSON object with a `message` member. The refresh then saves that object through CompanyHolder,
 * reads the current company back and shows a notice of the outcome. The client and the holder are
 * held by reference, so they have to stay valid until the task ends.
 */
#include "core/company/CompanyFetch.h"

#include "core/company/CompanyHolder.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/session/SessionInfo.h"

namespace {

constexpr int kNoticeMs = 3000;

QString firstLine(const QString &s)
{
    return s.section(u'\n', 0, 0);
}

// `context` turns null when its object is destroyed during a wait, and the notice is then dropped;
// a context that was null from the start silences the refresh as well.
void notify(Notifier *notifier, const QPointer<QObject> &context, const QString &message, bool isError)
{
    if (!notifier || !context)
        return;
    Notifier::Options o;
    o.durationMs = kNoticeMs;
    o.isError = isError;
    o.work = QString::fromLatin1(CompanyFetch::kRefreshWork);
    notifier->show(message, o);
}

} // namespace

namespace CompanyFetch {

ApiRequest request(const QString &baseUrl, const std::optional<ApiCredentials> &credentials,
                   std::chrono::milliseconds timeout)
{
    // Without credentials the style is None, and the empty ApiCredentials set below merely fills
    // the field.
    ApiRequest r = ApiRequest::get(QString::fromLatin1(kFunction),
                                   credentials ? CredentialStyle::Basic : CredentialStyle::None);
    r.baseUrl = baseUrl;
    r.credentials = credentials.value_or(ApiCredentials{});
    r.contentTypeJson = true;
    r.timeout = timeout;
    return r;
}

std::optional<ApiCredentials> sessionCredentials(const SessionInfo &session)
{
    const ApiCredentials c = session.apiCredentials();
    // One non-empty part of the three is enough for the session's credentials to be used.
    if (c.apiKey.isEmpty() && c.apiSecret.isEmpty() && c.sessionId.isEmpty())
        return std::nullopt;
    return c;
}

} // namespace CompanyFetch

// The address and credentials are taken by value, since references to a caller's temporaries could
// dangle once the coroutine is suspended.
QCoro::Task<std::optional<QJsonObject>> fetchCompanyInfo(ApiClient &api, QString baseUrl,
                                                         std::optional<ApiCredentials> credentials,
                                                         std::chrono::milliseconds timeout)
{
    ApiRequest req = CompanyFetch::request(baseUrl, credentials, timeout);
    qCInfo(lcCompany).noquote() << LogSym::Start << "Fetching the company record from" << baseUrl;
    const ApiReply reply = co_await api.send(std::move(req));
    if (!reply.ok()) {
        if (reply.answeredWithStatus())
            qCWarning(lcCompany).noquote() << LogSym::Error << "Company record: server answered HTTP" << reply.httpStatus;
        else
            qCWarning(lcCompany).noquote() << LogSym::Error << "Company record fetch failed:" << reply.errorMessage;
        co_return std::nullopt;
    }
    qCInfo(lcCompany).noquote() << LogSym::Ok << "Company record answer received";
    // Only the presence of `message` is tested, so a null one passes too.
    if (!reply.json.isObject() || !reply.json.object().contains(QStringLiteral("message"))) {
        qCWarning(lcCompany).noquote() << LogSym::Warn << "Company answer has no message";
        co_return std::nullopt;
    }
    co_return reply.json.object();
}

QCoro::Task<CompanyRefreshResult> refreshCompanyInfoFromApi(ApiClient &api, CompanyHolder &company, Notifier *notifier,
                                                            QString baseUrl, QPointer<QObject> context,
                                                            std::optional<ApiCredentials> credentials)
{
    // The status starts as Failed, so the connection and storage branches below set just the error
    // text.
    CompanyRefreshResult result;
    ApiRequest req = CompanyFetch::request(baseUrl, credentials, std::chrono::seconds(10));
    qCInfo(lcCompany).noquote() << LogSym::Start << "Refreshing the company record";
    const ApiReply reply = co_await api.send(std::move(req));
    result.httpStatus = reply.httpStatus;

    // Tested before ok() so that an HTTP error status becomes ServerError, with `error` left
    // empty, and does not end in the Failed branch below.
    if (reply.answeredWithStatus()) {
        result.status = CompanyRefreshResult::Status::ServerError;
        qCWarning(lcCompany).noquote() << LogSym::Error << "Company refresh: server answered HTTP" << reply.httpStatus;
        notify(notifier, context, QStringLiteral("Server error: %1").arg(reply.httpStatus), true);
        co_return result;
    }
    if (!reply.ok()) {
        // The result and the log keep the whole message; the notice shows its first line.
        result.error = reply.errorMessage;
        qCWarning(lcCompany).noquote() << LogSym::Error << "Company refresh failed:" << reply.errorMessage;
        notify(notifier, context, QStringLiteral("Connection failed: ") + firstLine(reply.errorMessage), true);
        co_return result;
    }
    if (!reply.json.isObject() || !reply.json.object().contains(QStringLiteral("message"))) {
        result.status = CompanyRefreshResult::Status::NoRecord;
        qCWarning(lcCompany).noquote() << LogSym::Warn << "Company refresh: the answer has no message";
        notify(notifier, context, QStringLiteral("Failed to refresh company information"), true);
        co_return result;
    }

    // The whole answer is passed on, not just the content of `message`.
    const DbResult stored = co_await company.saveCompanyToDatabase(reply.json.object());
    if (!stored) {
        result.error = stored.error;
        qCWarning(lcCompany).noquote() << LogSym::Error << "Company refresh: storing failed:" << stored.error;
        notify(notifier, context, QStringLiteral("Connection failed: ") + firstLine(stored.error), true);
        co_return result;
    }
    // Read after the save, which reloads the current company, so the log and the notice show the
    // stored record.
    const CompanyInfo &now = company.currentCompany();
    qCInfo(lcCompany).noquote() << LogSym::Ok << "Company refreshed:" << now.companyName << "/" << now.email
                                << "/ show header" << now.showHeader;
    result.status = CompanyRefreshResult::Status::Refreshed;
    notify(notifier, context,
           QStringLiteral("Company information refreshed successfully!\nCompany: ") + now.displayName(), false);
    co_return result;
}

// Not a coroutine itself: the credentials are taken from the session during the call, so `session`
// need not outlive the wait.
QCoro::Task<CompanyRefreshResult> refreshCompanyInfoFromApi(ApiClient &api, CompanyHolder &company, Notifier *notifier,
                                                            QString baseUrl, QPointer<QObject> context,
                                                            const SessionInfo &session)
{
    return refreshCompanyInfoFromApi(api, company, notifier, std::move(baseUrl), std::move(context),
                                     CompanyFetch::sessionCredentials(session));
}
