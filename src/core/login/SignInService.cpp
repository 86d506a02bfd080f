/*
 * Carries out two server conversations, each a chain of awaited steps. Setting up an address pings
 * it, fetches its company record, compares domains, stores the record, saves the address and
 * reloads the record. Signing in reads that saved address, posts the credentials, has
 * parseSignInReply judge the reply, refreshes the company record with the new credentials and then
 * hands the tokens to the auth object. Both work through the API, auth and company members of the
 * shared context, held by reference, so the context must outlive a running call.
 */
#include "core/login/SignInService.h"

#include "core/AppContext.h"
#include "core/api/ServerPingProbe.h"
#include "core/company/CompanyFetch.h"
#include "core/company/CompanyHolder.h"
#include "core/format/Json.h"
#include "core/login/LoginRules.h"
#include "core/platform/Logging.h"
#include "core/session/AuthProvider.h"

#include <QJsonObject>

namespace {

// A member of the company answer: inside `message` first, else at the top level.
QString companyMember(const QJsonObject &answer, const QString &key)
{
    // toObject() gives an empty object when `message` is missing or of another kind, so the lookup
    // then falls through to the top level.
    const QJsonObject message = answer.value(QLatin1String("message")).toObject();
    // A null inside `message` counts as absent and does not hide a value at the top level.
    if (message.contains(key) && !message.value(key).isNull())
        return Json::text(message.value(key));
    return Json::text(answer.value(key));
}

ServerSetupResult setupFailure(QString text)
{
    ServerSetupResult r;
    r.error = std::move(text);
    return r;
}

ServerSetupResult connectionFailed(const QString &description)
{
    // The log gets the whole description, the screen only its first line.
    qCWarning(lcLoginScreen).noquote() << LogSym::Error << "Server set-up failed:" << description;
    return setupFailure(QStringLiteral("Connection failed: ") + LoginRules::firstLine(description));
}

} // namespace

SignInService::SignInService(AppContext &ctx)
    : m_ctx(ctx)
{
}

QCoro::Task<ServerSetupResult> SignInService::configureServer(QString address)
{

    // Reachability: only the server's own answer to its ping counts; a page
    // of the network's own in its place (a sign-in page) is not the server.
    ApiRequest ping;
    ping.verb = "GET";
    ping.rawPath = QStringLiteral("/api/method/ping");
    ping.style = CredentialStyle::None;
    ping.contentTypeJson = false;
    ping.baseUrl = address;
    ping.timeout = m_timeouts.ping;
    qCInfo(lcLoginScreen).noquote() << LogSym::Start << "Checking server" << address;
    const ApiReply pong = co_await m_ctx.api.send(std::move(ping));
    const ServerPingProbe::PingAnswer heard = ServerPingProbe::readPing(pong);
    // Tested before the status, because such a page can carry an HTTP status too and would
    // otherwise be reported with the less helpful "Server not reachable".
    if (heard == ServerPingProbe::PingAnswer::OtherPage) {
        qCWarning(lcLoginScreen).noquote() << LogSym::Error << "The address check was answered with HTTP"
                                           << pong.httpStatus << "by a page that is not the server's";
        co_return setupFailure(QString::fromLatin1(kAnsweredByPage));
    }
    if (pong.answeredWithStatus()) {
        qCWarning(lcLoginScreen).noquote() << LogSym::Error << "Server answered the address check with HTTP"
                                           << pong.httpStatus;
        co_return setupFailure(QStringLiteral("Server not reachable"));
    }
    // Neither the server's answer, another page nor a bare status: the reply's own error message
    // is the best description left.
    if (heard != ServerPingProbe::PingAnswer::Server)
        co_return connectionFailed(pong.errorMessage);

    // Empty because nobody has signed in to this server yet; signIn makes the same fetch with
    // credentials.
    std::optional<ApiCredentials> noCredentials;
    std::optional<QJsonObject> answer = co_await fetchCompanyInfo(m_ctx.api, address, std::move(noCredentials),
                                                                  m_timeouts.company);
    if (!answer)
        co_return setupFailure(QStringLiteral("Could not fetch company information"));

    const QString domain = companyMember(*answer, QStringLiteral("domain"));
    // Compared before anything is written, so a server that names another domain leaves the stored
    // record and address as they were.
    if (!LoginRules::verifyDomain(address, domain)) {
        qCWarning(lcLoginScreen).noquote() << LogSym::Error << "Domain mismatch: server names" << domain
                                           << "for" << address;
        co_return setupFailure(LoginRules::domainMismatchText(domain, address));
    }

    // The record first: an address is never kept without its company.
    const DbResult stored = co_await m_ctx.company.saveCompanyToDatabase(*answer);
    if (!stored) {
        qCWarning(lcLoginScreen).noquote() << LogSym::Error << "Could not store the company record:" << stored.error;
        co_return connectionFailed(stored.error);
    }
    qCInfo(lcLoginScreen).noquote() << LogSym::Ok << "Company record stored";

    QString fileError;
    // The company record is already stored here. A failed write is reported as a failed set-up,
    // with a general text when the auth object gives no reason.
    if (!m_ctx.auth.saveBaseUrl(address, &fileError))
        co_return connectionFailed(fileError.isEmpty() ? QStringLiteral("The server address could not be saved.")
                                                       : fileError);

    // Reached only when both writes succeeded, so the record loaded belongs to the saved address.
    co_await m_ctx.company.loadCompanyFromDatabase();
    qCInfo(lcLoginScreen).noquote() << LogSym::Ok << "Server configured:" << address;

    ServerSetupResult ok;
    ok.ok = true;
    ok.companyName = companyMember(*answer, QStringLiteral("company_name"));
    co_return ok;
}

QCoro::Task<SignInOutcome> SignInService::signIn(QString identifier, QString password)
{
    // Copied once, so the sign-in and the company fetch after it go to the same address even if
    // the setting changes during a wait.
    const QString baseUrl = m_ctx.auth.baseUrl();
    if (baseUrl.isEmpty()) {
        SignInOutcome o = SignInOutcome::failure(QStringLiteral("Base URL not configured. Please set up your server URL."));
        o.noBaseUrl = true;
        co_return o;
    }

    // The trimmed form is what is sent and also what parseSignInReply falls back on, so " anna "
    // gives the user "anna" when the answer names none.
    const QString user = identifier.trimmed();
    // Used for the log line alone; the request is the same for each kind of identifier.
    const QString kind = LoginRules::detectLoginType(user);
    QJsonObject body;
    body.insert(QStringLiteral("usr"), user);
    body.insert(QStringLiteral("pwd"), password);
    ApiRequest req = ApiRequest::post(QStringLiteral("auth.login"), body, CredentialStyle::None);
    req.baseUrl = baseUrl;
    req.timeout = m_timeouts.login;
    qCInfo(lcLoginScreen).noquote() << LogSym::Start << "Sending sign-in request (" << kind << ")";
    const ApiReply reply = co_await m_ctx.api.send(std::move(req));
    // Logged before parsing, so the status is on record whatever the outcome turns out to be.
    qCInfo(lcLoginScreen).noquote() << LogSym::Info << "Sign-in answered with status" << reply.httpStatus;

    SignInOutcome outcome = parseSignInReply(reply, user);
    if (!outcome.success) {
        if (!outcome.serverText.isEmpty())
            qCWarning(lcLoginScreen).noquote() << LogSym::Error << "Sign-in refused:" << outcome.serverText;
        else
            qCWarning(lcLoginScreen).noquote() << LogSym::Error << "Sign-in failed:" << outcome.text;
        co_return outcome;
    }
    qCInfo(lcLoginScreen).noquote() << LogSym::Ok << "Sign-in accepted for" << outcome.tokens.fullName;

    // The company record with the new credentials; a failure here does not
    // stop the sign-in.
    std::optional<ApiCredentials> creds = ApiCredentials{outcome.tokens.apiKey, outcome.tokens.apiSecret,
                                                         outcome.tokens.sid};
    std::optional<QJsonObject> company = co_await fetchCompanyInfo(m_ctx.api, baseUrl, std::move(creds),
                                                                   m_timeouts.company);
    if (company) {
        const DbResult stored = co_await m_ctx.company.saveCompanyToDatabase(*company);
        if (stored)
            qCInfo(lcLoginScreen).noquote() << LogSym::Ok << "Company record stored after sign-in";
        else
            qCWarning(lcLoginScreen).noquote() << LogSym::Error << "Could not store the company record:"
                                               << stored.error;
    } else {
        qCWarning(lcLoginScreen).noquote() << LogSym::Error << "Company record not fetched after sign-in";
    }

    // Comes after the company work, so that the new session is handed over only when the attempt
    // to refresh the record has ended.
    co_await m_ctx.auth.setTokens(outcome.tokens);
    // The login state is read back to learn whether the session was kept.
    if (!m_ctx.auth.isLoggedIn()) {
        qCWarning(lcLoginScreen).noquote() << LogSym::Error << "The session could not be saved";
        // A fresh failure, not `outcome`, which would still say success and carry the tokens.
        co_return SignInOutcome::failure(QStringLiteral("Connection error"));
    }
    co_return outcome;
}
