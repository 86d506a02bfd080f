#pragma once

#include "core/login/SignInReply.h"

#include <QString>
#include <chrono>
#include <qcorotask.h>

struct AppContext;

struct ServerSetupResult
{
    bool ok = false;
    QString error;       // the failure text shown on the address field
    QString companyName; // from the company answer, when it named one
};

// The server work of the sign-in screen: checking and storing a new server
// address, and signing in. Screens call these; nothing here touches a widget.
class SignInService
{
public:
    static constexpr std::chrono::milliseconds kPingTimeout{10000};
    static constexpr std::chrono::milliseconds kCompanyTimeout{15000};
    static constexpr std::chrono::milliseconds kLoginTimeout{20000};

    struct Timeouts
    {
        std::chrono::milliseconds ping = kPingTimeout;
        std::chrono::milliseconds company = kCompanyTimeout;
        std::chrono::milliseconds login = kLoginTimeout;
    };

    // Uses ctx.api, ctx.auth and ctx.company.
    explicit SignInService(AppContext &ctx);

    // Shorter waits let tests reach a time-out quickly.
    void setTimeouts(Timeouts timeouts) { m_timeouts = timeouts; }
    Timeouts timeouts() const { return m_timeouts; }

    // The address check answered by a page that is not the server's.
    static constexpr const char *kAnsweredByPage =
        "Server not reachable: the network answered with a page of its own instead of the server (perhaps a "
        "sign-in page to accept in a web browser first).";

    // For an address already normalised: the server must answer
    // /api/method/ping with its own answer, its company record must name the address's domain;
    // then the record is stored, and only after it the address. Nothing is
    // stored when a check fails.
    QCoro::Task<ServerSetupResult> configureServer(QString address);

    // auth.login without credentials; on success the company record is
    // fetched with the new credentials and stored (failures there are only
    // logged), and the session goes to AuthProvider::setTokens. The password
    // is sent exactly as typed.
    QCoro::Task<SignInOutcome> signIn(QString identifier, QString password);

private:
    AppContext &m_ctx;
    Timeouts m_timeouts;
};
