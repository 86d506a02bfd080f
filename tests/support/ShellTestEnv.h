#pragma once

#include "core/AppContext.h"
#include "FakeConnectivity.h"
#include "FakeServer.h"
#include "ManualClock.h"
#include "MemoryCredentialStore.h"
#include "RecordingNotifier.h"
#include "SampleBackend.h"
#include "TestProfile.h"
#include "core/api/ApiClient.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/company/CompanyHolder.h"
#include "core/session/AuthProvider.h"
#include "core/storage/DatabaseHelper.h"
#include "core/storage/ServerAddressFile.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTest>
#include <chrono>
#include <memory>
#include <qcorotask.h>

// One computer for tests of the shell (title bar, side menu): a profile, the
// sample server, a real session object and company record, a manual clock and
// a notifier that records what it shows.
struct ShellTestEnv
{
    TestProfile profile;
    ManualClock clock;
    MemoryCredentialStore creds;
    FakeServer server;
    std::unique_ptr<SampleBackend> backend;
    QNetworkAccessManager nam;
    ApiClient api{nam, clock};
    FakeConnectivity connectivity;
    ServerAddressFile addressFile{profile.paths, clock};
    ItemFetchService items{api, *profile.prefs, clock};
    DatabaseHelper database{profile.paths, clock};
    CompanyHolder company{database};
    RecordingNotifier notifier;
    std::unique_ptr<AuthProvider> auth;
    AppContext ctx;

    explicit ShellTestEnv(const QDateTime &now = QDateTime(QDate(2026, 1, 15), QTime(10, 0)))
        : clock(now)
    {
        if (!server.listen())
            qFatal("cannot listen");
        SampleBackend::Options options;
        options.extra.insert(QStringLiteral("material_requests_date"), now.date());
        options.extra.insert(QStringLiteral("purchasing_date"), now.date());
        backend = std::make_unique<SampleBackend>(server, options);
        auth = std::make_unique<AuthProvider>(*profile.prefs, creds, addressFile, api, connectivity, clock);
        auth->setUserListTimeout(std::chrono::milliseconds(2000));
        api.setSession(auth.get());
        QObject::connect(auth.get(), &AuthProvider::signedOut, &items,
                         [this](const QString &userKey) { items.clearCacheForUser(userKey); });
        QCoro::waitFor(auth->waitUntilRestored());
        ctx.clock = &clock;
        ctx.paths = &profile.paths;
        ctx.prefs = profile.prefs.get();
        ctx.credentials = &creds;
        ctx.api = &api;
        ctx.notifier = &notifier;
        ctx.connectivity = &connectivity;
        ctx.auth = auth.get();
        ctx.database = &database;
        ctx.company = &company;
        ctx.items = &items;
    }

    ~ShellTestEnv()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (void)QTest::qWaitFor([this] { return !items.cache().isBusy(); }, 5000);
        api.setSession(nullptr);
        auth.reset();
    }

    void setServerAddress() { auth->saveBaseUrl(server.baseUrl()); }

    // Signs the demo user in with the given user type (the server address is set first).
    void signIn(const QString &userType, const QString &fullName = QStringLiteral("Jane Achieng"),
                const QString &user = QString::fromLatin1(SampleBackend::kDemoUser))
    {
        setServerAddress();
        SessionTokens t;
        t.apiKey = QString::fromLatin1(SampleBackend::kApiKey);
        t.apiSecret = QString::fromLatin1(SampleBackend::kApiSecret);
        t.sid = QString::fromLatin1(SampleBackend::kSessionId);
        t.fullName = fullName;
        t.user = user;
        t.userType = userType;
        t.costCenter = QStringLiteral("Main - NS");
        QCoro::waitFor(auth->setTokens(t));
    }

    int requestsTo(const QString &function) const { return server.requestsTo(function).size(); }
};
