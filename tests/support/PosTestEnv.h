#pragma once

#include "core/AppContext.h"
#include "RecordingNotifier.h"
#include "SampleServerMachine.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/session/AuthProvider.h"

#include <QTest>
#include <QtGlobal>
#include <memory>
#include <qcorotask.h>

// One computer with the demo cashier signed in (the session is seeded in the
// stores and restored, as at a program start), the selling page's services and
// an AppContext handing them out. Tests of the selling page derive from it to
// add their own server routes or services.
struct PosTestEnv : SampleServerMachine
{
    RecordingNotifier notifier;
    std::unique_ptr<ItemFetchService> items;
    std::unique_ptr<AuthProvider> auth;
    AppContext ctx;

    PosTestEnv()
    {
        QCoro::waitFor(creds.write(QStringLiteral("sidToken"), QString::fromLatin1(SampleBackend::kSessionId)));
        QCoro::waitFor(creds.write(QStringLiteral("apiKey"), QString::fromLatin1(SampleBackend::kApiKey)));
        QCoro::waitFor(creds.write(QStringLiteral("apiSecret"), QString::fromLatin1(SampleBackend::kApiSecret)));
        PreferenceStore &prefs = *profile.prefs;
        prefs.setString(QStringLiteral("fullName"), QString::fromLatin1(SampleBackend::kDemoFullName));
        prefs.setString(QStringLiteral("userEmail"), QString::fromLatin1(SampleBackend::kDemoUser));
        prefs.setString(QStringLiteral("userType"), QStringLiteral("User"));
        prefs.setBool(QStringLiteral("is_logged_in"), true);
        prefs.setString(QStringLiteral("tokenExpiry"),
                        clock.now().addSecs(12 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        prefs.setString(QStringLiteral("cached_users"), QStringLiteral("[]"));

        items = std::make_unique<ItemFetchService>(api, prefs, clock, &notifier);
        auth = std::make_unique<AuthProvider>(prefs, creds, addressFile, api, connectivity, clock);
        api.setSession(auth.get());
        QObject::connect(auth.get(), &AuthProvider::signedOut, items.get(),
                         [s = items.get()](const QString &userKey) { s->clearCacheForUser(userKey); });
        if (!auth->saveBaseUrl(server.baseUrl()))
            qFatal("cannot set the server address");
        QCoro::waitFor(auth->waitUntilRestored());
        if (!auth->isLoggedIn())
            qFatal("the seeded session was not restored");

        ctx.clock = &clock;
        ctx.paths = &profile.paths;
        ctx.prefs = &prefs;
        ctx.credentials = &creds;
        ctx.api = &api;
        ctx.notifier = &notifier;
        ctx.connectivity = &connectivity;
        ctx.auth = auth.get();
        ctx.items = items.get();
    }

    ~PosTestEnv()
    {
        // A catalogue load still running reads the session: let it end
        // before the session object goes.
        // A catalogue load, or the clearance after a sign-out, still running
        // reads the session and the store: let it end first.
        if (items && !QTest::qWaitFor([this] { return !items->isFetching() && !items->cache().isBusy(); }, 5000))
            qWarning("a catalogue load was still running at teardown");
        api.setSession(nullptr);
        auth.reset();
        items.reset();
    }

    PosTestEnv(const PosTestEnv &) = delete;
    PosTestEnv &operator=(const PosTestEnv &) = delete;
};
