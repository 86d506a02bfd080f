/*
 * Answers POST auth.login by looking the posted user up among the backend's fixed accounts,
 * comparing the password and sending back that account's own session id, API key pair and role.
 * The handler captures and stores nothing, so repeated sign-ins get the same answer. Both refusals
 * return early, which leaves a single success path.
 */
#include "SampleBackend.h"

#include <QJsonObject>

// Sign-in: each of the shop's accounts gets its own session and role; anything
// else is refused the way the server refuses (HTTP 200, success_key 0 and a text).
SAMPLE_BACKEND_ROUTES(auth)
{
    backend.server().onMethod("POST", QStringLiteral("auth.login"), [](const FakeRequest &req) {
        const QJsonObject body = req.json();
        const QString usr = body.value(QLatin1String("usr")).toString();
        const QString pwd = body.value(QLatin1String("pwd")).toString();
        const SampleBackend::Account *account = SampleBackend::accountNamed(usr);
        // accountNamed gives nullptr for an unknown user, so this must come before the password
        // check reads the account. A body without "usr" goes through the same lookup with an empty
        // name.
        if (!account) {
            return FakeResponse::message(QJsonObject{
                {QStringLiteral("success_key"), 0},
                {QStringLiteral("message"), QStringLiteral("User not found or disabled")},
            });
        }
        if (pwd != QLatin1String(account->password)) {
            return FakeResponse::message(QJsonObject{
                {QStringLiteral("success_key"), 0},
                {QStringLiteral("message"), QStringLiteral("Incorrect password")},
            });
        }
        const QString user = QString::fromLatin1(account->user);
        return FakeResponse::message(QJsonObject{
            {QStringLiteral("success_key"), 1},
            {QStringLiteral("message"), QStringLiteral("Authentication success")},
            {QStringLiteral("sid"), QLatin1String(account->sessionId)},
            {QStringLiteral("api_key"), QLatin1String(account->apiKey)},
            {QStringLiteral("api_secret"), QLatin1String(account->apiSecret)},
            {QStringLiteral("user"), user},
            {QStringLiteral("username"), user.section(u'@', 0, 0)},
            {QStringLiteral("full_name"), QLatin1String(account->fullName)},
            {QStringLiteral("user_type"), QLatin1String(account->userType)},
            {QStringLiteral("cost_center"), QLatin1String(account->costCenter)},
        });
    });
}
