#include "SampleBackend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace {

QMap<QString, SampleBackend::Installer> &installers()
{
    static QMap<QString, SampleBackend::Installer> map;
    return map;
}

} // namespace

int SampleBackend::registerRoutes(const char *name, Installer installer)
{
    installers().insert(QString::fromLatin1(name), installer);
    return installers().size();
}

SampleBackend::SampleBackend(FakeServer &server)
    : SampleBackend(server, Options{})
{
}

SampleBackend::SampleBackend(FakeServer &server, Options options)
    : m_server(server)
    , m_options(std::move(options))
{
    // Installed in name order, so the set of routes never depends on link order.
    for (auto it = installers().cbegin(); it != installers().cend(); ++it)
        it.value()(*this);
}

const QList<SampleBackend::Account> &SampleBackend::accounts()
{
    static const QList<Account> list{
        {kDemoUser, kDemoPassword, kDemoFullName, "Admin", "Main - NS", kApiKey, kApiSecret, kSessionId},
        {"manager@nuvex.test", "manager1234", "Grace Namuli", "Manager", "Main - NS", "sample-manager-key",
         "sample-manager-secret", "sample-manager-session"},
        {"amina@nuvex.test", "amina1234", "Amina Nakato", "User", "Main - NS", "sample-member-key",
         "sample-member-secret", "sample-member-session"},
    };
    return list;
}

const SampleBackend::Account *SampleBackend::accountNamed(const QString &user)
{
    for (const Account &a : accounts())
        if (user == QLatin1String(a.user))
            return &a;
    return nullptr;
}

namespace {

QByteArray basicOf(const SampleBackend::Account &a)
{
    return "Basic " + QByteArray(a.apiKey).append(':').append(a.apiSecret).toBase64();
}

QByteArray tokenOf(const SampleBackend::Account &a)
{
    return QByteArray("token ") + a.apiKey + ':' + a.apiSecret;
}

} // namespace

bool SampleBackend::hasBasicAuth(const FakeRequest &req) const
{
    const QByteArray given = req.header("authorization");
    for (const Account &a : accounts())
        if (given == basicOf(a))
            return true;
    return false;
}

bool SampleBackend::hasTokenAuth(const FakeRequest &req) const
{
    const QByteArray given = req.header("authorization");
    for (const Account &a : accounts())
        if (given == tokenOf(a))
            return true;
    return false;
}

const SampleBackend::Account *SampleBackend::accountOf(const FakeRequest &req)
{
    const QByteArray given = req.header("authorization");
    for (const Account &a : accounts())
        if (given == basicOf(a) || given == tokenOf(a))
            return &a;
    return nullptr;
}

QString SampleBackend::userOf(const FakeRequest &req)
{
    const Account *a = accountOf(req);
    return QString::fromLatin1(a ? a->user : kDemoUser);
}

FakeResponse SampleBackend::unauthorised()
{
    return FakeResponse::json(QJsonObject{{QStringLiteral("exc_type"), QStringLiteral("AuthenticationError")},
                                          {QStringLiteral("message"), QStringLiteral("Not permitted")}},
                              401);
}

FakeResponse SampleBackend::refused(const QString &type, const QString &message, int status)
{
    QJsonObject err;
    err.insert(QStringLiteral("exc_type"), type);
    err.insert(QStringLiteral("exception"), QStringLiteral("frappe.exceptions.%1: %2").arg(type, message));
    const QJsonObject shown{{QStringLiteral("message"), message},
                            {QStringLiteral("title"), QStringLiteral("Message")},
                            {QStringLiteral("indicator"), QStringLiteral("red")},
                            {QStringLiteral("raise_exception"), 1}};
    const QJsonArray messages{QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact))};
    err.insert(QStringLiteral("_server_messages"), QString::fromUtf8(QJsonDocument(messages).toJson(QJsonDocument::Compact)));
    return FakeResponse::json(err, status);
}
