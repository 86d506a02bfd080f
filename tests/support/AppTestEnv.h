#pragma once

#include "FakeInternetProbe.h"
#include "RecordingNotifier.h"
#include "RecordingUrlLauncher.h"
#include "SampleServerMachine.h"
#include "StoredSecrets.h"
#include "core/AppContext.h"
#include "core/ServiceLinks.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/company/CompanyHolder.h"
#include "core/customers/CustomerDataService.h"
#include "core/platform/Haptics.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/PendingQueue.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "core/purchasing/PurchaseEvents.h"
#include "core/sales/SalesEvents.h"
#include "core/session/AuthProvider.h"
#include "core/storage/DatabaseHelper.h"
#include "core/storage/Settings.h"

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <qcorotask.h>

// One computer running the program's services over the sample server, with
// the AppContext that hands them to the pages, as the composition root builds
// them: a real session object, catalogue, customers, company record and
// offline queue; a probe, notifier and URL launcher that tests steer and read.
// Nobody is signed in unless a test environment built on this one seeds it.
struct AppTestEnv : SampleServerMachine
{
    Settings settings{profile.prefs.get()};
    RecordingNotifier notifier;
    FakeInternetProbe probe;
    RecordingUrlLauncher urls;
    DesktopHaptics haptics;
    DatabaseHelper database{profile.paths, clock};
    CompanyHolder company{database};
    std::unique_ptr<ItemFetchService> items = std::make_unique<ItemFetchService>(api, *profile.prefs, clock, &notifier);
    std::unique_ptr<CustomerDataService> customers = std::make_unique<CustomerDataService>(api, *profile.prefs, clock);
    std::unique_ptr<PendingQueue> pendingQueue = std::make_unique<PendingQueue>(*profile.prefs, api, probe, clock);
    MaterialRequestEvents materialRequests;
    SalesEvents sales;
    PurchaseEvents purchases;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<AppContext> context;
    AppContext &ctx;

    // `beforeSession` runs on the stores before the session object reads them.
    explicit AppTestEnv(const QDateTime &now = QDateTime(QDate(2026, 1, 15), QTime(10, 0)),
                        SampleBackend::Options options = {}, const std::function<void(AppTestEnv &)> &beforeSession = {})
        : AppTestEnv(Setup{.now = now, .backend = std::move(options)}, beforeSession)
    {
    }

    explicit AppTestEnv(Setup setup, const std::function<void(AppTestEnv &)> &beforeSession = {})
        : SampleServerMachine(std::move(setup))
        , auth(makeAuth(beforeSession))
        , context(std::make_unique<AppContext>(AppContext{
              .clock = clock,
              .paths = profile.paths,
              .prefs = *profile.prefs,
              .credentials = creds,
              .api = api,
              .settings = settings,
              .notifier = notifier,
              .connectivity = connectivity,
              .probe = probe,
              .urls = urls,
              .haptics = haptics,
              .auth = *auth,
              .database = database,
              .company = company,
              .items = *items,
              .customers = *customers,
              .pendingQueue = *pendingQueue,
              .materialRequests = materialRequests,
              .sales = sales,
              .purchases = purchases,
          }))
        , ctx(*context)
    {
        api.setSession(auth.get());
        // As at start-up: a booked sale reaches the stock, the customer's
        // balance and the sales records; signing out clears that user's catalogue.
        ServiceLinks::connect(ctx);
    }

    ~AppTestEnv()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A catalogue load, the clearance after a sign-out or a queue write
        // still running reads the session and the store: let it end first.
        if (!QTest::qWaitFor([this] { return !items->isFetching() && !items->cache().isBusy() && pendingQueue->isIdle(); },
                             5000))
            qWarning("background work was still running at teardown");
        api.setSession(nullptr);
        context.reset();
        auth.reset();
    }

    // The same context with some services replaced by a test's own (a page
    // tested over its own clock, notifier, offline queue, haptics or customer
    // balances).
    struct Parts
    {
        Clock *clock = nullptr;
        PreferenceStore *prefs = nullptr;
        ApiClient *api = nullptr;
        Notifier *notifier = nullptr;
        InternetProbe *probe = nullptr;
        PendingQueue *pendingQueue = nullptr;
        Haptics *haptics = nullptr;
        CustomerDataService *customers = nullptr;
    };
    AppContext contextWith(const Parts &p) const
    {
        return AppContext{
            .clock = p.clock ? *p.clock : ctx.clock,
            .paths = ctx.paths,
            .prefs = p.prefs ? *p.prefs : ctx.prefs,
            .credentials = ctx.credentials,
            .api = p.api ? *p.api : ctx.api,
            .settings = ctx.settings,
            .notifier = p.notifier ? *p.notifier : ctx.notifier,
            .connectivity = ctx.connectivity,
            .probe = p.probe ? *p.probe : ctx.probe,
            .urls = ctx.urls,
            .haptics = p.haptics ? *p.haptics : ctx.haptics,
            .auth = ctx.auth,
            .database = ctx.database,
            .company = ctx.company,
            .items = ctx.items,
            .customers = p.customers ? *p.customers : ctx.customers,
            .pendingQueue = p.pendingQueue ? *p.pendingQueue : ctx.pendingQueue,
            .materialRequests = ctx.materialRequests,
            .sales = ctx.sales,
            .purchases = ctx.purchases,
        };
    }

    // The demo user's session with the sample server as an earlier run leaves
    // it in the stores: the secrets the server issued, the name, the e-mail
    // and the signed-in flag. Its end and role, and the server's address, are
    // the caller's to store.
    static void storeDemoSession(AppTestEnv &env)
    {
        storeSecrets(env.creds, env.profile.paths, env.server.baseUrl(), ApiTestEnv::demoCredentials(),
                     QString::fromLatin1(SampleBackend::kDemoUser), QString::fromLatin1(SampleBackend::kDemoFullName));
        PreferenceStore &prefs = *env.profile.prefs;
        prefs.setString(QStringLiteral("fullName"), QString::fromLatin1(SampleBackend::kDemoFullName));
        prefs.setString(QStringLiteral("userEmail"), QString::fromLatin1(SampleBackend::kDemoUser));
        prefs.setBool(QStringLiteral("is_logged_in"), true);
    }

    AppTestEnv(const AppTestEnv &) = delete;
    AppTestEnv &operator=(const AppTestEnv &) = delete;

private:
    std::unique_ptr<AuthProvider> makeAuth(const std::function<void(AppTestEnv &)> &beforeSession)
    {
        if (beforeSession)
            beforeSession(*this);
        return std::make_unique<AuthProvider>(*profile.prefs, creds, addressFile, api, connectivity, clock);
    }
};
