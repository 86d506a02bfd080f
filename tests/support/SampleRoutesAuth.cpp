#include "SampleBackend.h"

#include <QJsonObject>

// Sign-in: the demo user gets a session; anything else is refused the way the
// server refuses (HTTP 200, success_key 0 and a text).
SAMPLE_BACKEND_ROUTES(auth)
{
    backend.server().onMethod("POST", QStringLiteral("auth.login"), [](const FakeRequest &req) {
        const QJsonObject body = req.json();
        const QString usr = body.value(QLatin1String("usr")).toString();
        const QString pwd = body.value(QLatin1String("pwd")).toString();
        if (usr != QLatin1String(SampleBackend::kDemoUser)) {
            return FakeResponse::message(QJsonObject{
                {QStringLiteral("success_key"), 0},
                {QStringLiteral("message"), QStringLiteral("User not found or disabled")},
            });
        }
        if (pwd != QLatin1String(SampleBackend::kDemoPassword)) {
            return FakeResponse::message(QJsonObject{
                {QStringLiteral("success_key"), 0},
                {QStringLiteral("message"), QStringLiteral("Incorrect password")},
            });
        }
        return FakeResponse::message(QJsonObject{
            {QStringLiteral("success_key"), 1},
            {QStringLiteral("message"), QStringLiteral("Authentication success")},
            {QStringLiteral("sid"), QLatin1String(SampleBackend::kSessionId)},
            {QStringLiteral("api_key"), QLatin1String(SampleBackend::kApiKey)},
            {QStringLiteral("api_secret"), QLatin1String(SampleBackend::kApiSecret)},
            {QStringLiteral("user"), QLatin1String(SampleBackend::kDemoUser)},
            {QStringLiteral("username"), QStringLiteral("demo")},
            {QStringLiteral("full_name"), QLatin1String(SampleBackend::kDemoFullName)},
            {QStringLiteral("user_type"), QStringLiteral("Admin")},
            {QStringLiteral("cost_center"), QStringLiteral("Main - NX")},
        });
    });
}
