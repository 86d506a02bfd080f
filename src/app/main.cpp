// Composition root: builds the stores, the services and the window, nothing else.
#include "core/AppContext.h"
#include "core/ServiceLinks.h"
#include "core/api/ApiClient.h"
#include "core/api/ServerPingProbe.h"
#include "ui/app/MainWindow.h"
#include "ui/app/MyApp.h"
#include "ui/app/ProfileGuard.h"
#include "ui/app/RootShell.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/company/CompanyHolder.h"
#include "core/customers/CustomerDataService.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/storage/Settings.h"
#include "core/platform/SystemConnectivity.h"
#include "core/platform/Haptics.h"
#include "core/platform/UrlLauncher.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/KeptSales.h"
#include "core/pos/PendingQueue.h"
#include "core/purchasing/PurchaseEvents.h"
#include "core/sales/SalesEvents.h"
#include "core/session/AuthProvider.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "ui/shell/CustomPosAppBar.h"
#include "ui/shell/StatusLine.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/shell/ToastNotifier.h"
#include "core/storage/CredentialStore.h"
#include "core/storage/DatabaseHelper.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/ServerAddressFile.h"
#include "ui/style/Fonts.h"

#include <QApplication>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QTimer>
#include <qcorotask.h>
#include <exception>
#include <stdexcept>

namespace {

// One guarded stage of start-up: a failure is logged and start-up goes on.
template <typename Stage>
bool runStage(const char *name, Stage stage, bool failureIsWarning = false)
{
    try {
        stage();
        return true;
    } catch (const std::exception &e) {
        if (failureIsWarning)
            qCWarning(lcMain).noquote() << LogSym::Warn << name << "failed:" << e.what();
        else
            qCCritical(lcMain).noquote() << LogSym::Error << name << "failed:" << e.what();
    } catch (...) {
        qCCritical(lcMain).noquote() << LogSym::Error << name << "failed";
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // 1. Toolkit.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nuvex_pos"));
    QApplication::setOrganizationName(QStringLiteral("Nuvex"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(MyApp::kTitle));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Fonts::registerFonts();
    qCInfo(lcMain).noquote() << LogSym::Start << "Starting NUVEX POS" << POS_VERSION;

    SystemClock clock;
    AppPaths paths;
    // One program at a time owns a profile: a second start brings the open
    // program forward (or says that it is open) and ends, touching nothing.
    ProfileGuard profileGuard(paths.root());
    if (!profileGuard.claim())
        return profileGuard.exitCode();
    PreferenceStore prefs(paths.preferencesFile(), keptValues());
    KeychainCredentialStore credentials;
    Settings settings(&prefs);
    QNetworkAccessManager nam;
    ApiClient api(nam, clock);
    SystemConnectivity connectivity;
    ServerAddressFile addressFile(paths, clock);
    ServerPingProbe probe(api, clock);
    probe.followConnectivity(connectivity);
    PendingQueue pendingQueue(prefs, api, probe, clock);
    DesktopUrlLauncher urls;
    DesktopHaptics haptics;

    // 2. SQLite set-up.
    runStage("SQLite set-up", [] {
        if (!DatabaseHelper::initDatabaseFactory())
            throw std::runtime_error("the SQLite driver is not available");
        qCInfo(lcMain).noquote() << LogSym::Ok << "SQLite ready";
    });

    // 3. Window: frameless, 95 % of the primary display, centred, never smaller.
    MainWindow window;
    bool windowReady = false;
    if (RootShell::isDesktop()) {
        windowReady = runStage("Window set-up", [&window] {
            const QScreen *screen = QGuiApplication::primaryScreen();
            if (!screen)
                throw std::runtime_error("no primary display");
            const QSizeF size = MainWindow::windowSizeFor(screen->geometry().size());
            window.fitToDisplay(screen->geometry());
            // Shown once the event loop runs, while start-up goes on.
            QTimer::singleShot(0, &window, [&window, size] {
                window.showReady();
                qCInfo(lcMain).noquote() << LogSym::Ok << "Window" << size.width() << "x" << size.height();
            });
        });
    }

    // 4. Database and company record (currentCompany keeps its defaults when
    // the database cannot be opened).
    DatabaseHelper database(paths, clock);
    CompanyHolder company(database);
    runStage("Database and company record", [&database, &company] {
        if (!QCoro::waitFor(company.openAndLoad()))
            throw std::runtime_error(database.lastError().toStdString());
        qCInfo(lcMain).noquote() << LogSym::Ok << "Company" << company.currentCompany().companyName << "|"
                                 << company.currentCompany().docInfo.size() << "document types |"
                                 << company.currentCompany().currency;
    });

    // 5. Customer cache.
    CustomerDataService customers(api, prefs, clock);
    runStage(
        "Customer cache",
        [&customers] {
            customers.loadFromCache();
            qCInfo(lcMain).noquote() << LogSym::Ok << "Loaded" << customers.customers().size() << "cached customers";
        },
        true);

    // 6. The application with its one session object.
    NotificationOverlay::install(&window, clock);
    ToastNotifier notifier(&window);
    SalesEvents sales;
    PurchaseEvents purchases;
    AuthProvider auth(prefs, credentials, addressFile, api, connectivity, clock);
    api.setSession(&auth);
    // After the session: a download under way when the program closes is
    // cancelled while the session it reads still exists.
    ItemFetchService items(api, prefs, clock, &notifier);
    items.setProbe(&probe);

    MaterialRequestEvents materialRequests;
    AppContext ctx{
        .clock = clock,
        .paths = paths,
        .prefs = prefs,
        .credentials = credentials,
        .api = api,
        .settings = settings,
        .notifier = notifier,
        .connectivity = connectivity,
        .probe = probe,
        .urls = urls,
        .haptics = haptics,
        .auth = auth,
        .database = database,
        .company = company,
        .items = items,
        .customers = customers,
        .pendingQueue = pendingQueue,
        .materialRequests = materialRequests,
        .sales = sales,
        .purchases = purchases,
    };
    // A booked sale reaches the stock, the balances and the sales records;
    // signing out removes that user's catalogue.
    ServiceLinks::connect(ctx);

    window.guardClosing(ctx);
    auto *myApp = new MyApp(ctx);
    myApp->setTitleBarFactory([](AppContext &c, const MyApp::Navigate &navigate, QWidget *parent) -> QWidget * {
        return new CustomPosAppBar(c, navigate, parent);
    });
    window.setContent(myApp);
    // What stands has its own place along the window's bottom edge.
    window.setStatusLine(new StatusLine(notifier.standing()));
    myApp->start();
    // A replaced or read-only settings store is told once, and stands until closed.
    if (const std::optional<QString> notice = prefs.takeStartupNotice())
        notifier.untilClosed().addForTill(*notice);
    if (!windowReady) {
        // Without the display's size the window still has to appear.
        window.resize(1280, 800);
        QTimer::singleShot(0, &window, [&window] { window.showReady(); });
    }
    // Not before the window shows: a store made before free pages were given
    // back gives them back now, on a worker, while the till works.
    QTimer::singleShot(std::chrono::seconds(3), &window, [&prefs] { prefs.giveSpaceBackAfterStart(); });

    // The title bar and the side menu show the probe's last answer: asked
    // now and then, besides every checkout and sync.
    QTimer reachabilityTimer;
    reachabilityTimer.setInterval(std::chrono::seconds(30));
    QObject::connect(&reachabilityTimer, &QTimer::timeout, &window, [&probe, &auth] {
        if (!auth.apiBaseUrl().isEmpty())
            probe.checkInternetConnection();
    });
    reachabilityTimer.start();

    const int rc = app.exec();
    // The pages go before the services they hold references to.
    delete window.content();
    api.setSession(nullptr);
    return rc;
}
