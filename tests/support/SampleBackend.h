#pragma once

#include "FakeServer.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <typeindex>
#include <unordered_map>

// The server's functions answered statefully from sample data, on a FakeServer.
// Each area registers its routes in a file of its own with SAMPLE_BACKEND_ROUTES,
// so that adding an area never touches this class.
class SampleBackend
{
public:
    struct Options
    {
        int catalogueSize = 120;
        quint32 seed = 1;
        QVariantMap extra; // area-specific knobs
    };

    // The demo administrator, known to the tests and printed by the sample server.
    static constexpr const char *kDemoUser = "demo@nuvex.test";
    static constexpr const char *kDemoPassword = "demo1234";
    static constexpr const char *kDemoFullName = "Demo Cashier";
    static constexpr const char *kApiKey = "sample-api-key";
    static constexpr const char *kApiSecret = "sample-api-secret";
    static constexpr const char *kSessionId = "sample-session-id";

    // The shop's sign-in accounts, one for each role. Their passwords are demo
    // settings: the sample server prints them at start for the person trying
    // the program. The first is the demo administrator above.
    struct Account
    {
        const char *user;
        const char *password;
        const char *fullName;
        const char *userType; // "Admin", "Manager", or anything else for a team member
        const char *costCenter;
        const char *apiKey;
        const char *apiSecret;
        const char *sessionId;
    };
    static const QList<Account> &accounts();
    static const Account *accountNamed(const QString &user);

    explicit SampleBackend(FakeServer &server);
    SampleBackend(FakeServer &server, Options options);

    FakeServer &server() { return m_server; }
    const Options &options() const { return m_options; }

    // Whether the request carries the credentials of an account in the given style.
    bool hasBasicAuth(const FakeRequest &req) const;
    bool hasTokenAuth(const FakeRequest &req) const;
    // The account whose credentials (either style) the request carries; nullptr when none.
    static const Account *accountOf(const FakeRequest &req);
    // That account's user, the demo user when none: who the server records as a document's owner.
    static QString userOf(const FakeRequest &req);
    static FakeResponse unauthorised();
    // A refusal as the server throws it: the exception, and the message it
    // shows the user among its server messages (a JSON text of a list of JSON texts).
    static FakeResponse refused(const QString &type, const QString &message, int status = 417);

    // Per-area state, created on first use.
    template <typename T>
    T &state()
    {
        auto &slot = m_state[std::type_index(typeid(T))];
        if (!slot)
            slot = std::shared_ptr<void>(new T(), [](void *p) { delete static_cast<T *>(p); });
        return *static_cast<T *>(slot.get());
    }

    using Installer = void (*)(SampleBackend &);
    static int registerRoutes(const char *name, Installer installer);

private:
    FakeServer &m_server;
    Options m_options;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_state;
};

#define SAMPLE_BACKEND_CONCAT_(a, b) a##b
#define SAMPLE_BACKEND_CONCAT(a, b) SAMPLE_BACKEND_CONCAT_(a, b)
// Defines the route installer of one area:
//   SAMPLE_BACKEND_ROUTES(catalogue) { backend.server().onMethod(...); }
#define SAMPLE_BACKEND_ROUTES(name)                                                                          \
    static void SAMPLE_BACKEND_CONCAT(installRoutes_, name)(SampleBackend & backend);                        \
    [[maybe_unused]] static const int SAMPLE_BACKEND_CONCAT(registered_, name) =                              \
        SampleBackend::registerRoutes(#name, &SAMPLE_BACKEND_CONCAT(installRoutes_, name));                  \
    static void SAMPLE_BACKEND_CONCAT(installRoutes_, name)(SampleBackend & backend)
