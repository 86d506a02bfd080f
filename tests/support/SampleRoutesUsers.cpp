#include "SampleBackend.h"

#include <QJsonArray>

// The enabled users of the server (token credential style).
SAMPLE_BACKEND_ROUTES(users)
{
    backend.server().onMethod("GET", QStringLiteral("user.get_enabled_users"), [&backend](const FakeRequest &req) {
        // The session keeps the list with the token style; the sales workspace reads it with the Basic style.
        // Either way the session id is the one of the account whose keys are sent.
        const SampleBackend::Account *account = SampleBackend::accountOf(req);
        if (!account)
            return SampleBackend::unauthorised();
        const QByteArray sid(account->sessionId);
        const bool token = backend.hasTokenAuth(req) && req.header("cookie") == QByteArray("sid=") + sid;
        const bool basic = backend.hasBasicAuth(req) && req.header("sidtoken") == sid;
        if (!token && !basic)
            return SampleBackend::unauthorised();
        const auto user = [](const char *name, const char *fullName, const QJsonValue &costCenter) {
            QJsonObject o;
            o.insert(QStringLiteral("name"), QString::fromUtf8(name));
            o.insert(QStringLiteral("full_name"), QString::fromUtf8(fullName));
            o.insert(QStringLiteral("cost_center"), costCenter);
            return o;
        };
        QJsonArray users;
        users.append(user(SampleBackend::kDemoUser, SampleBackend::kDemoFullName, QStringLiteral("Main - NS")));
        users.append(user("amina@nuvex.test", "Amina Nakato", QStringLiteral("Main - NS")));
        users.append(user("okello@nuvex.test", "Okello Peter", QStringLiteral("Kampala Road - NS")));
        users.append(user("manager@nuvex.test", "Grace Namuli", QJsonValue(QJsonValue::Null)));
        return FakeResponse::message(users);
    });
}
