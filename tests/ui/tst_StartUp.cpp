/*
 * Drives the application's window through a program start and checks which page it reaches, with
 * what data already loaded. Env adds a window, an application and a record of route changes to the
 * common test environment. Its callback fills the stores first, then start() builds the window and
 * lets the "/" page check the session and move on to "/login" or "/home". Tests steer from there
 * through a stub page's signal or navigateTo(), and compare the recorded routes with what the
 * sample server was asked. Route changes take effect at once, while the session check and the
 * disposal of old pages need the event loop, hence the QTRY macros.
 */
#include "AppTestEnv.h"
#include "core/AppContext.h"
#include "ui/app/AuthWrapper.h"
#include "ui/app/MainWindow.h"
#include "ui/app/MyApp.h"
#include "ui/app/RootShell.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/company/CompanyHolder.h"
#include "core/customers/CustomerDataService.h"
#include "core/platform/Haptics.h"
#include "core/pos/PendingQueue.h"
#include "core/storage/DatabaseHelper.h"
#include "core/storage/Settings.h"
#include "core/session/AuthProvider.h"
#include "core/storage/ServerAddressFile.h"
#include "ui/login/LoginField.h"
#include "ui/login/LoginScreen.h"
#include "ui/login/SignInCard.h"
#include "ui/widgets/GradientButton.h"
#include "ui/widgets/WheelGuard.h"
#include "SampleCatalogue.h"
#include "SampleCustomers.h"
#include "core/pos/PosState.h"
#include "ui/pos/SupermarketPOS.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

// Stands in for the sign-in and selling pages, which have their own tests.
class StubPage : public QWidget
{
    Q_OBJECT
public:
    StubPage(const QString &name, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(name);
    }
    void go(const QString &route) { Q_EMIT navigateTo(route); }
Q_SIGNALS:
    // Nothing here connects this signal; the tests rely on the application following it for the
    // page it has built, so keep its name and parameter.
    void navigateTo(const QString &route);
};

// What held at the moment a route changed. Reading the services later would not tell whether the
// users were there before the page was.
struct Navigation
{
    QString route;
    bool usersLoaded = false;
    int users = 0;
    // Counts from the start of the environment up to this navigation, not since the previous one.
    int userRequests = 0;
};

// Stores a session of the demo user that ends as `expiry` says ("future",
// "past", "garbage", anything else: no end stored).
void seedSession(AppTestEnv &env, const QString &expiry)
{
    AppTestEnv::storeDemoSession(env);
    PreferenceStore &p = *env.profile.prefs;
    // Writes local time without a zone. With the clock at 10:00 on 15 January 2026, "future"
    // becomes 2026-01-15T16:00:00.000 and "past" 2026-01-15T09:59:00.000.
    const auto iso = [](const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); };
    if (expiry == QLatin1String("future"))
        p.setString(QStringLiteral("tokenExpiry"), iso(env.clock.now().addSecs(6 * 3600)));
    else if (expiry == QLatin1String("past"))
        p.setString(QStringLiteral("tokenExpiry"), iso(env.clock.now().addSecs(-60)));
    else if (expiry == QLatin1String("garbage"))
        p.setString(QStringLiteral("tokenExpiry"), QStringLiteral("soon"));
}

// The server address set and a session valid for hours.
void signedIn(AppTestEnv &env)
{
    // A failed QVERIFY returns from this helper alone: the session is then not seeded, and the
    // calling test runs on, already marked as failed.
    QVERIFY(env.addressFile.save(env.server.baseUrl()));
    seedSession(env, QStringLiteral("future"));
}

// One computer with the sample server, the program's services and the
// application in its window. `beforeSession` prepares the stores that the
// session object reads, as they stand at a program start.
struct Env : AppTestEnv
{
    std::unique_ptr<MainWindow> window;
    // Created without a parent and handed to the window by setContent(); Env never deletes it
    // itself.
    MyApp *app = nullptr;
    QList<Navigation> navigations;

    // The callback goes to the base class constructor and so takes an AppTestEnv: the window, the
    // application and the navigation list do not exist yet when the base is built.
    explicit Env(const std::function<void(AppTestEnv &)> &beforeSession = {})
        : AppTestEnv(QDateTime(QDate(2026, 1, 15), QTime(10, 0)), {}, beforeSession)
    {
        // Keeps the case of a server that never answers short. startPage() raises the limit again
        // for lists that do answer.
        auth->setUserListTimeout(300ms);
    }
    // Members die in reverse order, which would destroy the navigation list before the window.
    // Resetting here takes the window down while the list its route handler appends to, and the
    // services of the base class, still exist.
    ~Env() { window.reset(); }

    int userRequests() const { return server.requestsTo(QStringLiteral("user.get_enabled_users")).size(); }

    // Builds the application, as start-up does, and shows the start page.
    // The routes in `stubbed` get stand-ins.
    void start(const QStringList &stubbed = {QStringLiteral("/login"), QStringLiteral("/home")})
    {
        window = std::make_unique<MainWindow>();
        // A fixed display makes the layout independent of the machine's screen. By the 95 % rule
        // that windowSize_data() pins down, this one gives a window of 1216 by 684.
        window->fitToDisplay(QRect(0, 0, 1280, 720));
        app = new MyApp(ctx);
        for (const QString &name : stubbed)
            app->setPageFactory(name, [name](AppContext &, QWidget *parent) { return new StubPage(name, parent); });
        // Connected before start(), so the opening "/" is recorded as the first navigation. With
        // the application as context object, the connection ends when it is destroyed.
        QObject::connect(app, &MyApp::routeChanged, app, [this](const QString &route) {
            navigations.append({route, auth->usersLoaded(), static_cast<int>(auth->cachedUsers().size()),
                                userRequests()});
        });
        window->setContent(app);
        app->start();
        window->showReady();
    }

    // Oldest first, with repeated visits kept, so a test can compare the whole path and notice a
    // detour.
    QStringList routes() const
    {
        QStringList out;
        for (const Navigation &n : navigations)
            out << n.route;
        return out;
    }
    // Null while a real page is on display, such as the session check on "/". Wait for a stubbed
    // route before using the result.
    StubPage *stub() const { return qobject_cast<StubPage *>(app->currentPage()); }
};

} // namespace

// Qt Test calls a slot's _data partner first and then runs the slot once per row. Tests that need
// a running program build their own Env, so no session or route carries over from one row to the
// next.
class TestStartUp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowSize_data();
    void windowSize();
    void windowIsFramelessAndKeepsItsMinimum();
    void routeTable_data();
    void routeTable();
    void titleBarAbovePageAndNewPerRoute();
    void startPage_data();
    void startPage();
    void unknownRouteChecksAgain();
    void signOutLeadsToSignInWithAddressKept();
    void replacedPageCannotNavigate();
    void balanceRefreshIsNotAwaited();
    void balancesAreFetchedWhicheverWayIn_data();
    void balancesAreFetchedWhicheverWayIn();
    void aChangedCatalogueIsNeverShown_data();
    void aChangedCatalogueIsNeverShown();
};

// Each side of the window is 95 % of the display's and the rest is split evenly: 1920 × 0.95 =
// 1824, which leaves 96 and so a left edge at 48; 1080 × 0.95 = 1026 leaves 54 and a top edge at
// 27.
void TestStartUp::windowSize_data()
{
    QTest::addColumn<QRect>("display");
    QTest::addColumn<QSizeF>("exact");
    QTest::addColumn<QRect>("window");
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QSizeF(1824, 1026) << QRect(48, 27, 1824, 1026);
    // 1297.7 and 729.6 round to 1298 by 730. The margins follow from the rounded size: (1366 -
    // 1298) / 2 = 34 and (768 - 730) / 2 = 19.
    QTest::newRow("1366x768 rounds up") << QRect(0, 0, 1366, 768) << QSizeF(1297.7, 729.6)
                                        << QRect(34, 19, 1298, 730);
    // The display's own origin is added to the margin, so the window lands on that display and not
    // on the first one.
    QTest::newRow("second display") << QRect(1920, 0, 2560, 1440) << QSizeF(2432, 1368)
                                    << QRect(1920 + 64, 36, 2432, 1368);
}

void TestStartUp::windowSize()
{
    QFETCH(QRect, display);
    QFETCH(QSizeF, exact);
    QFETCH(QRect, window);
    const QSizeF size = MainWindow::windowSizeFor(display.size());
    // windowSizeFor() gives the size before rounding, and a product such as 1366 × 0.95 has no
    // exact binary form, hence a tolerance. The rounded geometry below is compared exactly.
    QVERIFY(qAbs(size.width() - exact.width()) < 1e-6);
    QVERIFY(qAbs(size.height() - exact.height()) < 1e-6);
    QCOMPARE(MainWindow::geometryFor(display), window);
}

void TestStartUp::windowIsFramelessAndKeepsItsMinimum()
{
    MainWindow w;
    QCOMPARE(w.fitToDisplay(QRect(0, 0, 1920, 1080)), QRect(48, 27, 1824, 1026));
    QCOMPARE(w.size(), QSize(1824, 1026));
    QCOMPARE(w.minimumSize(), QSize(1824, 1026));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w.isWindow());
    QCOMPARE(w.windowTitle(), QStringLiteral("NUVEX POS v6"));
    w.showReady();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The minimum equals the fitted size, so Qt holds this smaller request at 1824 by 1026.
    w.resize(800, 600);
    QCOMPARE(w.size(), QSize(1824, 1026));
}

// Three names are routes and the other names tried fall back to "/", where the session is checked.
// The last column holds class names as the meta-object reports them, so renaming a page class
// means changing it here too.
void TestStartUp::routeTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("page");
    QTest::newRow("/") << "/" << "/" << "AuthWrapper";
    QTest::newRow("/login") << "/login" << "/login" << "LoginScreen";
    QTest::newRow("/home") << "/home" << "/home" << "SupermarketPOS";
    QTest::newRow("unknown") << "/reports" << "/" << "AuthWrapper";
    QTest::newRow("empty") << "" << "/" << "AuthWrapper";
    QTest::newRow("compared exactly") << "/Home" << "/" << "AuthWrapper";
    QTest::newRow("trailing slash") << "/login/" << "/" << "AuthWrapper";
}

void TestStartUp::routeTable()
{
    QFETCH(QString, name);
    QFETCH(QString, route);
    QFETCH(QString, page);
    QCOMPARE(MyApp::routeFor(name), route);

    // The real pages, built but not shown.
    Env env;
    // Declared after env and so destroyed before the services it uses. No window and no start():
    // navigateTo() alone has to build the shell and the page.
    MyApp app(env.ctx);
    // The wheel guard serves every window of the program.
    QVERIFY(qApp->findChild<WheelGuard *>(QString(), Qt::FindDirectChildrenOnly));
    app.navigateTo(name);
    QCOMPARE(app.currentRoute(), route);
    QVERIFY(app.currentShell());
    QCOMPARE(app.currentShell()->page(), app.currentPage());
    QCOMPARE(QString::fromLatin1(app.currentPage()->metaObject()->className()), page);
}

void TestStartUp::titleBarAbovePageAndNewPerRoute()
{
    Env env;
    // QPointer turns null when a bar is deleted, which is how the test sees the disposal.
    QList<QPointer<QWidget>> bars;
    MyApp::Navigate lastNavigate;
    env.start();
    // Installed after start(), so the "/" page already has its shell and the first bar counted
    // belongs to "/login".
    env.app->setTitleBarFactory([&](AppContext &, const MyApp::Navigate &navigate, QWidget *parent) {
        auto *bar = new QLabel(QStringLiteral("bar"), parent);
        bar->setFixedHeight(48);
        bars << bar;
        lastNavigate = navigate;
        return bar;
    });
    env.app->navigateTo(QStringLiteral("/login"));
    RootShell *shell = env.app->currentShell();
    QCOMPARE(bars.size(), 1);
    QCOMPARE(shell->titleBar(), bars.at(0).data());
    auto *column = qobject_cast<QVBoxLayout *>(shell->layout());
    QVERIFY(column);
    QCOMPARE(column->indexOf(bars.at(0)), 0);
    QCOMPARE(column->indexOf(env.app->currentPage()), 1);
    // The positions below mean something only once the layout has run, so wait until the bar is on
    // display.
    QTRY_VERIFY(bars.at(0)->isVisible());
    // bottom() is the last row inside the bar: a bar of 48 pixels at the top ends at 47 and the
    // page may begin at 48, so the strict comparison still lets them touch.
    QVERIFY(bars.at(0)->geometry().bottom() < env.app->currentPage()->geometry().top());
    QCOMPARE(bars.at(0)->height(), 48);
    // The page takes the remaining height. With 48 pixels for the bar, a limit of 60 leaves less
    // than 12 for margins and spacing.
    QVERIFY(env.app->currentPage()->height() > shell->height() - 60);

    // The bar's sign-out navigates; the new page has a new bar, the old one is disposed.
    const MyApp::Navigate firstNavigate = lastNavigate;
    // This call builds the second bar and overwrites lastNavigate, so the copy taken above is what
    // still belongs to the first bar.
    firstNavigate(QStringLiteral("/home"));
    QCOMPARE(env.app->currentRoute(), QStringLiteral("/home"));
    QCOMPARE(bars.size(), 2);
    QCOMPARE(env.app->currentShell()->titleBar(), bars.at(1).data());
    QTRY_VERIFY(bars.at(0).isNull());
    // A disposed bar's navigation is ignored.
    firstNavigate(QStringLiteral("/login"));
    QCOMPARE(env.app->currentRoute(), QStringLiteral("/home"));
}

// Each row gives what the computer has stored and how the server answers the user list, then the
// route that follows, the list requests made by then, the users known by then, and whether the
// stored session survives.
void TestStartUp::startPage_data()
{
    QTest::addColumn<bool>("address");
    QTest::addColumn<QString>("session"); // "none", "future", "past", "noexpiry", "garbage"
    QTest::addColumn<bool>("cachedUsers");
    QTest::addColumn<QString>("userList"); // "sample", "500", "silent"
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("userRequests");
    QTest::addColumn<int>("usersAtNavigation");
    QTest::addColumn<bool>("sessionKept");

    QTest::newRow("first start") << false << "none" << false << "sample" << "/login" << 0 << 0 << false;
    // Without a server address the session cannot be used, but it is not thrown away either.
    QTest::newRow("session without address") << false << "future" << false << "sample" << "/login" << 0 << 0 << true;
    // The one user seeded in the preferences is enough: no request goes out before the selling
    // page opens.
    QTest::newRow("valid, users cached") << true << "future" << true << "sample" << "/home" << 0 << 1 << true;
    // One request goes out and is waited for, so the sample server's four users are there when the
    // route changes.
    QTest::newRow("valid, users fetched first") << true << "future" << false << "sample" << "/home" << 1 << 4 << true;
    QTest::newRow("valid, user list fails") << true << "future" << false << "500" << "/home" << 1 << 0 << true;
    // Silence ends with the 300 ms limit set by Env. As with the failed list above, the cashier
    // gets in with no users loaded.
    QTest::newRow("valid, user list silent") << true << "future" << false << "silent" << "/home" << 1 << 0 << true;
    QTest::newRow("expired") << true << "past" << false << "sample" << "/login" << 0 << 0 << true;
    // A session with no stored end is cleared, whereas one that has ended or whose end cannot be
    // read leads to sign-in with its data kept.
    QTest::newRow("flag without expiry") << true << "noexpiry" << false << "sample" << "/login" << 0 << 0 << false;
    QTest::newRow("unreadable expiry") << true << "garbage" << false << "sample" << "/login" << 0 << 0 << true;
}

void TestStartUp::startPage()
{
    QFETCH(bool, address);
    QFETCH(QString, session);
    QFETCH(bool, cachedUsers);
    QFETCH(QString, userList);
    QFETCH(QString, route);
    QFETCH(int, userRequests);
    QFETCH(int, usersAtNavigation);
    QFETCH(bool, sessionKept);

    // Runs while Env is being constructed, so the session object finds these stores as it would at
    // a program start. The captured row values must therefore be fetched before this line.
    Env env([&](AppTestEnv &e) {
        if (address)
            QVERIFY(e.addressFile.save(e.server.baseUrl()));
        if (session != QLatin1String("none"))
            seedSession(e, session);
        if (cachedUsers)
            e.profile.prefs->setString(QStringLiteral("cached_users"),
                                       QStringLiteral("[{\"name\":\"a@x\",\"full_name\":\"A\",\"cost_center\":\"C\"}]"));
    });
    // The replies are replaced before start(), ahead of the session check that asks for the list.
    if (userList == QLatin1String("500"))
        env.server.onMethod("GET", QStringLiteral("user.get_enabled_users"),
                            [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("boom"), 500); });
    else if (userList == QLatin1String("silent"))
        env.server.onMethod("GET", QStringLiteral("user.get_enabled_users"),
                            [](const FakeRequest &) { return FakeResponse::silence(); });
    // Only a list that never answers should meet the short wait; one that
    // answers must not miss it on a slow (sanitizer, loaded) machine.
    if (userList != QLatin1String("silent"))
        env.auth->setUserListTimeout(20s);

    env.start();
    // start() returns with the check still under way, so "/" is the current route until the event
    // loop runs.
    QCOMPARE(env.app->currentRoute(), QStringLiteral("/"));
    QVERIFY(qobject_cast<AuthWrapper *>(env.app->currentPage()));
    QTRY_COMPARE_WITH_TIMEOUT(env.navigations.size(), 2, 5000);
    QCOMPARE(env.routes(), (QStringList{QStringLiteral("/"), route}));
    QCOMPARE(env.app->currentPage()->objectName(), route);

    // Taken when the destination was opened; requests made after that do not count here.
    const Navigation &last = env.navigations.last();
    // The list is asked for once, by the session check, even when it fails.
    QCOMPARE(last.userRequests, userRequests);
    QCOMPARE(last.users, usersAtNavigation);
    if (route == QLatin1String("/home") && userList == QLatin1String("sample"))
        QVERIFY(last.usersLoaded);

    // One preference and the number of stored credentials stand for the session, so a clearing
    // that forgets either place is noticed.
    QCOMPARE(env.profile.prefs->contains(QStringLiteral("fullName")), sessionKept);
    QCOMPARE(env.creds.values().size(), sessionKept ? 1 : 0);
    QCOMPARE(env.auth->isBaseUrlSet(), address);
}

void TestStartUp::unknownRouteChecksAgain()
{
    Env env(&signedIn);
    env.start();
    QTRY_COMPARE(env.routes(), (QStringList{"/", "/home"}));
    env.stub()->go(QStringLiteral("/somewhere"));
    // The fallback to "/" happens within the emit; the check that follows needs the event loop,
    // hence the waiting comparison below.
    QCOMPARE(env.app->currentRoute(), QStringLiteral("/"));
    QVERIFY(qobject_cast<AuthWrapper *>(env.app->currentPage()));
    QTRY_COMPARE(env.routes(), (QStringList{"/", "/home", "/", "/home"}));

    // The session expires meanwhile: the next check leads to sign-in.
    env.clock.setNow(env.clock.now().addSecs(7 * 3600));
    // signedIn() stored an end six hours after 10:00, that is 16:00, and the clock now stands at
    // 17:00.
    env.stub()->go(QStringLiteral("/unknown"));
    QTRY_COMPARE(env.routes().last(), QStringLiteral("/login"));
}

void TestStartUp::signOutLeadsToSignInWithAddressKept()
{
    Env env(&signedIn);
    env.start();
    QTRY_COMPARE(env.app->currentRoute(), QStringLiteral("/home"));

    // What the title bar's and the menu's sign-out do.
    QCoro::waitFor(env.auth->logout());
    // Logging out has ended the session but the page is still "/home"; changing the route is a
    // separate step.
    env.stub()->go(QStringLiteral("/login"));
    QCOMPARE(env.app->currentRoute(), QStringLiteral("/login"));
    QVERIFY(!env.auth->isLoggedIn());

    // The next start: sign-in, with the server address still there.
    env.stub()->go(QStringLiteral("/"));
    // The emit above has already appended "/", so this wait cannot be satisfied by the earlier
    // "/login".
    QTRY_COMPARE(env.routes().last(), QStringLiteral("/login"));
    QCOMPARE(env.routes().size(), 5); // "/", "/home", "/login", "/", "/login"
    QVERIFY(env.auth->isBaseUrlSet());
    QVERIFY(env.auth->isBaseUrlConfigured());
}

void TestStartUp::replacedPageCannotNavigate()
{
    Env env;
    env.start();
    QTRY_COMPARE(env.app->currentRoute(), QStringLiteral("/login"));
    // The stub of the route about to be left, held by QPointer because the application will delete
    // it.
    QPointer<StubPage> old = env.stub();
    env.app->navigateTo(QStringLiteral("/home"));
    QVERIFY(old); // disposed later, from the event loop
    // The old page still exists and still emits, so what is tested is that the application no
    // longer listens to it.
    old->go(QStringLiteral("/login"));
    QCOMPARE(env.app->currentRoute(), QStringLiteral("/home"));
    QTRY_VERIFY(old.isNull());
}

void TestStartUp::balanceRefreshIsNotAwaited()
{
    Env env(&signedIn);
    // Customer details are never answered, so a start that waited for them would not reach
    // "/home".
    env.server.onMethod("GET", QStringLiteral("customer.get_customer_details"),
                        [](const FakeRequest &) { return FakeResponse::silence(); });
    env.start();
    QTRY_COMPARE(env.app->currentRoute(), QStringLiteral("/home"));
    QTRY_VERIFY(!env.server.requestsTo(QStringLiteral("customer.get_customer_details")).isEmpty());
    // Still loading after the page has opened: the request is outstanding and the way in did not
    // depend on it.
    QVERIFY(env.customers->isLoading());
}

void TestStartUp::balancesAreFetchedWhicheverWayIn_data()
{
    QTest::addColumn<bool>("restored");
    QTest::newRow("restored session") << true;
    QTest::newRow("signed in on the sign-in page") << false;
}

// The customer balances are fetched in the background once the cashier is
// in, whether the stored session was restored or the cashier signed in.
void TestStartUp::balancesAreFetchedWhicheverWayIn()
{
    QFETCH(bool, restored);
    Env env([restored](AppTestEnv &e) {
        if (restored)
            signedIn(e);
        else
            QVERIFY(e.addressFile.save(e.server.baseUrl()));
    });
    // A small shop: the refresh asks every balance at once.
    SampleCustomersState &shop = sampleCustomers(*env.backend);
    // Emptied before start(), so the two customers added here are the whole shop and the expected
    // count below is 2. One balance is positive and one negative, to see that the sign survives.
    shop.customers.clear();
    shop.add(QStringLiteral("Kato Traders"), 50000.0);
    shop.add(QStringLiteral("Okello Peter"), -4900.0);
    // "/login" is left out of the stubs because the second row types into the real sign-in page.
    env.start({QStringLiteral("/home")});
    if (!restored) {
        QTRY_COMPARE(env.app->currentRoute(), QStringLiteral("/login"));
        auto *login = qobject_cast<LoginScreen *>(env.app->currentPage());
        QVERIFY(login);
        QTRY_VERIFY(login->isVisible());
        // Nothing may be fetched before sign-in; otherwise the balances found later would not
        // prove that signing in started the refresh.
        QVERIFY(env.customers->customers().isEmpty());
        QTest::keyClicks(login->signInCard()->usernameField(), QLatin1String(SampleBackend::kDemoUser));
        QTest::keyClicks(login->signInCard()->passwordField(), QLatin1String(SampleBackend::kDemoPassword));
        QTest::mouseClick(login->signInCard()->signInButton(), Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(env.app->currentRoute(), QStringLiteral("/home"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(env.customers->customers().size(), 2, 10000);
    QCOMPARE(env.customers->balances().value(QStringLiteral("Okello Peter")), -4900.0);
    // The time comes from the test clock, so it can be compared exactly.
    QCOMPARE(env.customers->lastFetchTime(), std::optional<QDateTime>(env.clock.now()));
}

void TestStartUp::aChangedCatalogueIsNeverShown_data()
{
    QTest::addColumn<bool>("online");

    QTest::newRow("online: fetched again") << true;
    QTest::newRow("offline") << false;
}

// The catalogue an earlier session stored was changed in the store (a name
// of it): the selling page never shows it, the cashier is told once, and
// online the shop's catalogue is fetched again and stored in its place.
void TestStartUp::aChangedCatalogueIsNeverShown()
{
    QFETCH(bool, online);

    const QString user = QString::fromLatin1(SampleBackend::kDemoUser);
    QList<ItemRecord> shop;
    QString changed;
    // Plays the earlier session: the real cache stores the catalogue, then one name is altered in
    // the preferences behind its back. The shop list and the altered name are kept in the captured
    // variables for the checks at the end.
    Env env([&](AppTestEnv &e) {
        signedIn(e);
        shop = *ItemFetchService::validateItems(SampleCatalogue::served(*e.backend));
        QVERIFY(QCoro::waitFor(e.items->cache().store(user, shop, true)));
        const QString key = ItemCatalogueCache::itemsKey(user);
        // A missing entry becomes an empty array, in which the search below finds nothing and
        // gives -1, so the check on the position fails instead of an unchanged catalogue being
        // tested.
        QByteArray value = QCoro::waitFor(e.profile.prefs->getUtf8Async(key)).value_or(QByteArray());
        const QByteArray name = shop.first().itemName.toUtf8();
        QByteArray other = name;
        // Swaps the second byte for 'x', or for 'y' if it is 'x' already, so the name differs yet
        // keeps its length: "Sugar" would become "Sxgar". The name needs at least two bytes.
        other[1] = other.at(1) == 'x' ? 'y' : 'x';
        changed = QString::fromUtf8(other);
        const qsizetype at = value.indexOf(name);
        QVERIFY(at > 0);
        value.replace(at, name.size(), other);
        PreferenceStore::Batch batch;
        batch.utf8.append({key, value});
        QVERIFY(e.profile.prefs->apply(batch));
    });
    // Set before start(), so the selling page meets this state from its first load.
    env.connectivity.setConnected(online);
    env.start({QStringLiteral("/login")});
    // The names on the selling page each time its catalogue changes.
    QList<QStringList> shown;
    QObject::connect(env.app, &MyApp::routeChanged, env.app, [&env, &shown] {
        auto *pos = qobject_cast<SupermarketPOS *>(env.app->currentPage());
        if (!pos)
            return;
        // Connected as soon as the page is current, to catch a damaged list that is displayed
        // briefly and then replaced. Looking at the final items alone would miss it.
        QObject::connect(&pos->state(), &PosState::itemsReset, pos, [pos, &shown] {
            QStringList names;
            for (const ItemRecord &r : pos->state().items())
                names << r.itemName;
            shown << names;
        });
    });
    const auto told = [&env] {
        return env.notifier.messages().filter(QStringLiteral("kept on this computer were found damaged"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SupermarketPOS *>(env.app->currentPage()), 10000);
    auto *pos = qobject_cast<SupermarketPOS *>(env.app->currentPage());
    // Both conditions matter: the message may come while the page is still loading, and the checks
    // below need the load to be over.
    QTRY_VERIFY_WITH_TIMEOUT(!told().isEmpty() && !pos->isLoading(), 20000);
    if (online) {
        QTRY_COMPARE_WITH_TIMEOUT(pos->state().items().size(), shop.size(), 20000);
        // Without at least one recorded list, the search for the altered name at the end would
        // pass without having looked at anything.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(pos->state().items().first().itemName, shop.first().itemName);
        // The fetched catalogue may still be on its way into the store, so wait for the cache to
        // be idle before reading it back.
        QTRY_VERIFY(!env.items->cache().isBusy());
        const std::optional<QList<ItemRecord>> stored = QCoro::waitFor(env.items->cache().load(user));
        QVERIFY(stored);
        QCOMPARE(stored->first().itemName, shop.first().itemName);
    } else {
        // Offline there is nothing to replace the damaged catalogue with, so the page stays empty
        // instead of selling from it.
        QVERIFY(pos->state().items().isEmpty());
    }
    for (const QStringList &names : std::as_const(shown))
        QVERIFY2(!names.contains(changed), qPrintable(changed));
    // Counted at the very end, so a second message caused by the new fetch or by reading the store
    // back would be noticed.
    QCOMPARE(told().size(), 1);
}

// The Q_OBJECT classes are defined in this source, so moc's output has to be included after them.
QTEST_MAIN(TestStartUp)
#include "tst_StartUp.moc"
