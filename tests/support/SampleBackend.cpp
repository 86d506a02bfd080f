#include "SampleBackend.h"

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

bool SampleBackend::hasBasicAuth(const FakeRequest &req) const
{
    const QByteArray expected = "Basic " + QByteArray(kApiKey).append(':').append(kApiSecret).toBase64();
    return req.header("authorization") == expected;
}

bool SampleBackend::hasTokenAuth(const FakeRequest &req) const
{
    return req.header("authorization") == QByteArray("token ") + kApiKey + ':' + kApiSecret;
}

FakeResponse SampleBackend::unauthorised()
{
    return FakeResponse::json(QJsonObject{{QStringLiteral("exc_type"), QStringLiteral("AuthenticationError")},
                                          {QStringLiteral("message"), QStringLiteral("Not permitted")}},
                              401);
}
