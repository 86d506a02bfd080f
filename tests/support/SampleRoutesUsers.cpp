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
        // Every sign-in account is a sales person of its own cost centre; Okello sells at the branch.
        const auto user = [](const char *name, const char *fullName, const char *costCenter) {
            QJsonObject o;
            o.insert(QStringLiteral("name"), QString::fromUtf8(name));
            o.insert(QStringLiteral("full_name"), QString::fromUtf8(fullName));
            o.insert(QStringLiteral("cost_center"), QString::fromUtf8(costCenter));
            return o;
        };
        const auto accountUser = [&user](const char *name) {
            const SampleBackend::Account *a = SampleBackend::accountNamed(QString::fromLatin1(name));
            return user(a->user, a->fullName, a->costCenter);
        };
        QJsonArray users;
        users.append(accountUser(SampleBackend::kDemoUser));
        users.append(accountUser("amina@nuvex.test"));
        users.append(user("okello@nuvex.test", "Okello Peter", "Kampala Road - NS"));
        users.append(accountUser("manager@nuvex.test"));
        return FakeResponse::message(users);
    });
}
