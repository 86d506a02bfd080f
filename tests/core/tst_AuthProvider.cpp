/*
 * Runs a session object through sign-in, restart, expiry, user list fetches, sign-out and a change
 * of server address. Tests that need a session build their own Env, which joins AuthProvider and
 * the catalogue service to the stores, clock and sample server it inherits. State comes in through
 * AuthProvider's own calls or is written straight into the stores. restart() then puts new objects
 * on the same stores, so the checks cover both what the session reports and what it left behind.
 */
#include "FakeConnectivity.h"
#include "LogCapture.h"
#include "MemoryCredentialStore.h"
#include "SampleBackend.h"
#include "SampleServerMachine.h"
#include "StoredSecrets.h"
#include "TestProfile.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/platform/SystemConnectivity.h"
#include "core/session/AuthProvider.h"
#include "core/storage/ServerAddressFile.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

const QString kDemoUser = QString::fromLatin1(SampleBackend::kDemoUser);
const QString kDemoFullName = QString::fromLatin1(SampleBackend::kDemoFullName);
const QString kKey = QString::fromLatin1(SampleBackend::kApiKey);
const QString kSecret = QString::fromLatin1(SampleBackend::kApiSecret);
const QString kSid = QString::fromLatin1(SampleBackend::kSessionId);

// A complete set, three secrets plus the profile values. It is returned by value, so a test can
// alter its copy, for instance clear sid to see the set refused.
SessionTokens demoTokens()
{
    SessionTokens t;
    t.apiKey = kKey;
    t.apiSecret = kSecret;
    t.sid = kSid;
    t.fullName = kDemoFullName;
    t.user = kDemoUser;
    t.userType = QStringLiteral("Admin");
    t.costCenter = QStringLiteral("Main - NS");
    return t;
}

// One computer: stores, the sample server and the session object, which can
// be restarted on the same stores.
struct Env : SampleServerMachine
{
    // Built before auth and destroyed after it: auth's signedOut signal sets off work in this
    // service, which must still exist while auth does.
    std::unique_ptr<ItemFetchService> items;
    std::unique_ptr<AuthProvider> auth;

    Env() { start(); }
    // The session object goes first, so no new sign-out can start a clearance; settle() then waits
    // for one already running, and only after that is the service with its cache destroyed. The
    // inherited stores and the api outlive this body, because base class members are destroyed
    // last.
    ~Env()
    {
        auth.reset();
        settle();
        items.reset();
    }
    // The catalogue clearance after a sign-out runs on by itself.
    void settle()
    {
        // qWaitFor keeps the event loop turning while it polls, so work that reports back to this
        // thread can finish. items is null once it has been reset, hence the first test. After
        // 5000 ms there is only a warning and the test goes on.
        if (items && !QTest::qWaitFor([this] { return !items->cache().isBusy(); }, 5000))
            qWarning("the catalogue cache was still busy");
    }

    void start()
    {
        // The service is created before the session object so that there is a receiver to connect
        // signedOut to. The api gets the new session before the restore is waited for, and because
        // of that wait a test can read the session as soon as Env() or restart() returns.
        items = std::make_unique<ItemFetchService>(api, *profile.prefs, clock);
        auth = std::make_unique<AuthProvider>(*profile.prefs, creds, addressFile, api, connectivity, clock);
        // The service is passed as context object besides being captured as a raw pointer. Qt
        // removes the connection when the context is destroyed, so the lambda cannot run on a
        // service that is gone.
        QObject::connect(auth.get(), &AuthProvider::signedOut, items.get(),
                         [s = items.get()](const QString &userKey) { s->clearCacheForUser(userKey); });
        api.setSession(auth.get());
        QCoro::waitFor(auth->waitUntilRestored());
    }
    // A program restart: new session object and catalogue service on the
    // preference file opened again.
    void restart()
    {
        // The api outlives the session object and was handed its raw pointer, so that is taken
        // back before auth is destroyed. Both auth and items were built on *profile.prefs and
        // therefore go before the store is opened again; settle() stands between them for the same
        // reason as in the destructor.
        api.setSession(nullptr);
        auth.reset();
        settle();
        items.reset();
        profile.reopenPrefs();
        start();
    }
    PreferenceStore &prefs() { return *profile.prefs; }
    // QVERIFY returns from this helper only: if the address cannot be saved, the test is marked as
    // failed but its body runs on.
    void useServer() { QVERIFY(auth->saveBaseUrl(server.baseUrl())); }
    // Counts what has reached the server so far, including the fetches that setTokens() and
    // checkLoginState() make by themselves.
    int userRequests() const { return server.requestsTo(QStringLiteral("user.get_enabled_users")).size(); }

    // A stored session with the server at the address set now (none: no
    // address) as an earlier run would have left it.
    void seedSession(const std::optional<QDateTime> &expiry, bool flag = true)
    {
        // Writes to the stores behind the session object's back; a checkLoginState() or restart()
        // has to follow before the session shows it. The secrets are filed under the address saved
        // at this moment, so useServer() must come first if they are to belong to the sample
        // server.
        storeSecrets(creds, profile.paths, addressFile.load().value_or(QString()), {kKey, kSecret, kSid}, kDemoUser,
                     kDemoFullName);
        prefs().setString(QStringLiteral("fullName"), kDemoFullName);
        prefs().setString(QStringLiteral("userEmail"), kDemoUser);
        prefs().setString(QStringLiteral("userType"), QStringLiteral("Admin"));
        prefs().setString(QStringLiteral("costCenter"), QStringLiteral("Main - NS"));
        prefs().setBool(QStringLiteral("is_logged_in"), flag);
        // Without an expiry the key is not written, which gives a signed-in flag with no time
        // beside it. The text has milliseconds and no zone, like 2026-01-15T22:00:00.000, the same
        // form setTokens() stores.
        if (expiry)
            prefs().setString(QStringLiteral("tokenExpiry"), expiry->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    }
    // One user is enough for the list to count as loaded, which keeps checkLoginState() from
    // asking the server.
    void seedCachedUsers()
    {
        prefs().setString(QStringLiteral("cached_users"),
                          QStringLiteral("[{\"name\":\"a@x\",\"full_name\":\"A\",\"cost_center\":null}]"));
    }
};

// The preferences a sign-out must remove together. cached_users is not among them and is checked
// separately.
const QStringList kSessionPrefKeys = {QStringLiteral("fullName"),   QStringLiteral("userType"),
                                      QStringLiteral("userEmail"),  QStringLiteral("costCenter"),
                                      QStringLiteral("tokenExpiry"), QStringLiteral("is_logged_in")};

} // namespace

// QTest calls each slot as a test of its own, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class TestAuthProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void restoreStartsEmptyAndOnline();
    void sessionLastsTwelveHours_data();
    void sessionLastsTwelveHours();
    void newSessionDropsKeysItLacks();
    void setTokensRequiresCredentials();
    void refusedSecretsDoNotLeaveAStoredFlag();
    void checkLoginState_data();
    void checkLoginState();
    void userList_data();
    void userList();
    void userListUsesTokenStyle();
    void failedUserListKeepsEarlierUsers_data();
    void failedUserListKeepsEarlierUsers();
    void silentUserListTimesOut();
    void userListNeedsAddressAndCredentials();
    void damagedCachedUsersAreIgnored();
    void signOutKeepsAddressAndOtherData();
    void secretsOnlyInCredentialStore();
    void secretsNeverLogged();
    void secretsGoOnlyToTheServerThatIssuedThem();
    void secretsKeptUnderTheOldNamesAreDropped();
    void connectivityEvents();
    void readsAfterTheConnectionChangedOpenNewConnections();
    void systemMonitorWithoutBackendIsOnline();
};

void TestAuthProvider::restoreStartsEmptyAndOnline()
{
    Env env;
    QVERIFY(env.auth->isRestored());
    QVERIFY(env.auth->isOnline());
    QVERIFY(!env.auth->isLoggedIn());
    QVERIFY(!env.auth->usersLoaded());
    QVERIFY(env.auth->cachedUsers().isEmpty());
    QVERIFY(!env.auth->isBaseUrlConfigured());
    QVERIFY(env.auth->baseUrl().isEmpty());
    // No user type is stored yet, so the display text falls back to a plain word instead of being
    // empty.
    QCOMPARE(env.auth->userRoleDisplay(), QStringLiteral("User"));
}

void TestAuthProvider::sessionLastsTwelveHours_data()
{
    QTest::addColumn<QTime>("at");
    QTest::addColumn<bool>("expired");
    // The sign-in is at 10:00:00, so the stored expiry is 22:00:00. That moment itself still
    // counts as valid; the session has run out only when the clock is later than the expiry, first
    // seen here at 22:00:01.
    QTest::newRow("21:59:59") << QTime(21, 59, 59) << false;
    QTest::newRow("22:00:00") << QTime(22, 0, 0) << false;
    QTest::newRow("22:00:01") << QTime(22, 0, 1) << true;
}

void TestAuthProvider::sessionLastsTwelveHours()
{
    QFETCH(QTime, at);
    QFETCH(bool, expired);
    Env env;
    env.clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 0)));
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    QCOMPARE(env.auth->tokenExpiry(), QDateTime(QDate(2026, 1, 15), QTime(22, 0)));
    QCOMPARE(env.prefs().getString(QStringLiteral("tokenExpiry")).value_or(QString()),
             QStringLiteral("2026-01-15T22:00:00.000"));

    env.clock.setNow(QDateTime(QDate(2026, 1, 15), at));
    // The clock was moved without any call to the session object, so the answer has to be worked
    // out from the current time at each call and cannot be a value kept from the sign-in.
    QCOMPARE(env.auth->isTokenExpired(), expired);
    QCOMPARE(env.auth->isLoggedIn(), !expired);

    // The same after a restart at that moment.
    env.restart();
    QCOMPARE(env.auth->isTokenExpired(), expired);
    QCOMPARE(env.auth->isLoggedIn(), !expired);
    // Running out does not erase anything by itself: the key is read back after the restart even
    // in the row where the session has expired.
    QCOMPARE(env.auth->apiKey(), kKey);
}

void TestAuthProvider::newSessionDropsKeysItLacks()
{
    Env env;
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    QVERIFY(env.auth->isAdmin());

    // user, userType and costCenter stay empty. If setTokens() skipped empty values instead of
    // removing their keys, the second cashier would come back from the restart with the first
    // user's Admin type and cost centre.
    SessionTokens next;
    next.apiKey = QStringLiteral("k2");
    next.apiSecret = QStringLiteral("s2");
    next.sid = QStringLiteral("sid2");
    next.fullName = QStringLiteral("Second Cashier");
    QCoro::waitFor(env.auth->setTokens(next));
    QVERIFY(!env.prefs().contains(QStringLiteral("userType")));
    QVERIFY(!env.prefs().contains(QStringLiteral("userEmail")));
    QVERIFY(!env.prefs().contains(QStringLiteral("costCenter")));

    env.restart();
    QVERIFY(env.auth->isLoggedIn());
    QCOMPARE(env.auth->fullName(), QStringLiteral("Second Cashier"));
    QVERIFY(env.auth->userType().isEmpty());
    QVERIFY(!env.auth->isAdmin());
    QVERIFY(env.auth->user().isEmpty());
    QVERIFY(env.auth->costCenter().isEmpty());
    // With no user stored, the full name serves as the user key; when there is a user, as after
    // seedSession(), that is the key.
    QCOMPARE(env.auth->userKey(), QStringLiteral("Second Cashier"));
}

void TestAuthProvider::setTokensRequiresCredentials()
{
    Env env;
    SessionTokens t = demoTokens();
    // One missing secret is enough to refuse the whole set. Nothing may be taken over in part: no
    // key in memory, no entry in the store, no flag, and no signal to listeners.
    t.sid.clear();
    QSignalSpy changed(env.auth.get(), &AuthProvider::changed);
    QCoro::waitFor(env.auth->setTokens(t));
    QVERIFY(!env.auth->isLoggedIn());
    QVERIFY(env.auth->apiKey().isEmpty());
    QVERIFY(env.creds.values().isEmpty());
    QVERIFY(!env.prefs().contains(QStringLiteral("is_logged_in")));
    QCOMPARE(changed.count(), 0);
}

void TestAuthProvider::refusedSecretsDoNotLeaveAStoredFlag()
{
    Env env;
    env.seedSession(env.clock.now().addSecs(3600)); // an earlier, still valid session
    // Switched on after the seeding, which writes to the same store. The flag from the earlier
    // session is still set here, so a setTokens() that only gave up on the refused write would
    // leave it standing for the next start to find.
    env.creds.setFailWrites(true);
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    // Usable for this run...
    QVERIFY(env.auth->isLoggedIn());
    // ...but a restart must not find a signed-in flag beside secrets it could not store.
    QVERIFY(!env.prefs().contains(QStringLiteral("is_logged_in")));
    env.restart();
    QVERIFY(!env.auth->isLoggedIn());
}

void TestAuthProvider::checkLoginState_data()
{
    QTest::addColumn<QString>("expiry"); // "none", "future", "past", "garbage"
    QTest::addColumn<bool>("cachedUsers");
    QTest::addColumn<bool>("loggedIn");
    // Separate from loggedIn because the two can differ: an expired or unreadable time means not
    // signed in, yet preferences, secrets and catalogue cache all stay. Only a flag with no expiry
    // at all makes checkLoginState() clear the session.
    QTest::addColumn<bool>("keysKept");
    QTest::addColumn<int>("userRequests");
    QTest::newRow("valid, no cached users: fetched") << "future" << false << true << true << 1;
    QTest::newRow("valid, cached users: not fetched") << "future" << true << true << true << 0;
    QTest::newRow("flag without expiry: forgotten") << "none" << false << false << false << 0;
    QTest::newRow("expired: keys kept") << "past" << false << false << true << 0;
    QTest::newRow("unreadable expiry: keys kept") << "garbage" << false << false << true << 0;
}

void TestAuthProvider::checkLoginState()
{
    QFETCH(QString, expiry);
    QFETCH(bool, cachedUsers);
    QFETCH(bool, loggedIn);
    QFETCH(bool, keysKept);
    QFETCH(int, userRequests);

    Env env;
    env.useServer();
    std::optional<QDateTime> stored;
    if (expiry == QLatin1String("future"))
        stored = env.clock.now().addSecs(3600);
    else if (expiry == QLatin1String("past"))
        stored = env.clock.now().addSecs(-1);
    env.seedSession(stored);
    // In this row stored is still empty, so seedSession() wrote no expiry; the unparsable text is
    // put in afterwards.
    if (expiry == QLatin1String("garbage"))
        env.prefs().setString(QStringLiteral("tokenExpiry"), QStringLiteral("tomorrow"));
    if (cachedUsers)
        env.seedCachedUsers();
    // The user's catalogue cache, and another user's.
    env.prefs().setString(QStringLiteral("cached_items_") + kDemoUser, QStringLiteral("[]"));
    env.prefs().setString(QStringLiteral("cached_items_other@x"), QStringLiteral("[]"));

    QSignalSpy changed(env.auth.get(), &AuthProvider::changed);
    QCoro::waitFor(env.auth->checkLoginState());

    QCOMPARE(env.auth->isLoggedIn(), loggedIn);
    QCOMPARE(env.userRequests(), userRequests);
    // A lower bound and not an exact count, since the rows take different paths through
    // checkLoginState().
    QVERIFY(changed.count() >= 2);
    for (const QString &key : kSessionPrefKeys) {
        // This row never had a tokenExpiry, so finding none would prove nothing about the
        // clearing.
        if (key == QLatin1String("tokenExpiry") && expiry == QLatin1String("none"))
            continue;
        QVERIFY2(env.prefs().contains(key) == keysKept, qPrintable(key));
    }
    // The three secrets share one entry in the store, so the count is 1 when they are kept, not 3.
    QCOMPARE(env.creds.values().size(), keysKept ? 1 : 0);
    // The catalogue cache goes off the UI thread, after the sign-out.
    QTRY_COMPARE(env.prefs().contains(QStringLiteral("cached_items_") + kDemoUser), keysKept);
    // The clearing must go by the whole user key: removing everything that begins with
    // cached_items_ would take the other user's catalogue too.
    QVERIFY(env.prefs().contains(QStringLiteral("cached_items_other@x")));
    QVERIFY(env.auth->isBaseUrlConfigured());
    if (loggedIn) {
        QVERIFY(env.auth->usersLoaded());
        QVERIFY(!env.auth->cachedUsers().isEmpty());
        QCOMPARE(env.auth->userKey(), kDemoUser);
    }
    if (!keysKept) {
        QVERIFY(env.auth->fullName().isEmpty());
        QVERIFY(env.auth->userKey().isEmpty());
        QVERIFY(!env.auth->usersLoaded());
    }
}

void TestAuthProvider::userList_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("fullNames"); // "name|full_name|cost_center", "~" for null
    QTest::newRow("no message: empty list") << QByteArray("{}") << QStringList();
    QTest::newRow("null message: empty list") << QByteArray("{\"message\":null}") << QStringList();
    // A missing full_name is filled from the name, so z@x appears twice in the expected text.
    QTest::newRow("full_name missing: name")
        << QByteArray(R"({"message":[{"name":"z@x","cost_center":"C1"}]})") << QStringList{"z@x|z@x|C1"};
    // Nothing is filled in the other way round: the name stays empty. A cost centre that is
    // missing reads the same as one that is null, both giving ~.
    QTest::newRow("nothing but full_name") << QByteArray(R"({"message":[{"full_name":"Zed"}]})")
                                           << QStringList{"|Zed|~"};
    // Numbers are accepted and turned into text, 7 into "7" and 12 into "12", instead of the entry
    // being refused.
    QTest::newRow("values as text")
        << QByteArray(R"({"message":[{"name":7,"full_name":"Seven","cost_center":12}]})")
        << QStringList{"7|Seven|12"};
    QTest::newRow("null cost centre") << QByteArray(R"({"message":[{"name":"n","full_name":"N","cost_center":null}]})")
                                      << QStringList{"n|N|~"};
}

void TestAuthProvider::userList()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, fullNames);
    Env env;
    env.useServer();
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    // Replaces the handler only after setTokens(), which has already fetched the sample server's
    // own list. The fetch below therefore has earlier users to overwrite, and the rows with an
    // empty list show that a good but empty answer replaces them.
    env.server.onMethod("GET", QStringLiteral("user.get_enabled_users"), [body](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json");
    });

    QSignalSpy changed(env.auth.get(), &AuthProvider::changed);
    QCoro::waitFor(env.auth->fetchAndCacheUsers());
    QCOMPARE(changed.count(), 1);
    // Holds for the empty rows too: usersLoaded() says that a list was taken over, not that there
    // is anybody in it. The same must be true after the restart, where the stored list is an empty
    // array.
    QVERIFY(env.auth->usersLoaded());
    QStringList got;
    for (const CachedUser &u : env.auth->cachedUsers())
        got << u.name + u'|' + u.fullName + u'|' + (u.hasCostCenter ? u.costCenter : QStringLiteral("~"));
    QCOMPARE(got, fullNames);

    // Stored, and read back the same after a restart.
    const QJsonArray stored =
        QJsonDocument::fromJson(env.prefs().getString(QStringLiteral("cached_users")).value_or(QString()).toUtf8())
            .array();
    QCOMPARE(stored.size(), fullNames.size());
    env.restart();
    QCOMPARE(env.auth->usersLoaded(), true);
    QStringList again;
    for (const CachedUser &u : env.auth->cachedUsers())
        again << u.name + u'|' + u.fullName + u'|' + (u.hasCostCenter ? u.costCenter : QStringLiteral("~"));
    QCOMPARE(again, fullNames);
}

void TestAuthProvider::userListUsesTokenStyle()
{
    Env env;
    env.useServer();
    QCoro::waitFor(env.auth->setTokens(demoTokens())); // fetches the list itself
    QCOMPARE(env.userRequests(), 1);
    const FakeRequest req = env.server.firstRequestTo(QStringLiteral("user.get_enabled_users"));
    QCOMPARE(req.method, QByteArray("GET"));
    QCOMPARE(req.header("authorization"), QByteArray("token ") + kKey.toUtf8() + ':' + kSecret.toUtf8());
    QCOMPARE(req.header("cookie"), QByteArray("sid=") + kSid.toUtf8());
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
    QVERIFY(env.auth->usersLoaded());
    // The demo user is looked for anywhere in the list, so the test depends neither on the order
    // nor on the number of users the sample server returns.
    bool demo = false;
    for (const CachedUser &u : env.auth->cachedUsers())
        demo = demo || (u.name == kDemoUser && u.fullName == kDemoFullName);
    QVERIFY(demo);
}

void TestAuthProvider::failedUserListKeepsEarlierUsers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The body alone would pass as a valid empty list, so the earlier users would be wiped if the
    // status were not looked at.
    QTest::newRow("500") << 500 << QByteArray(R"({"message":[]})");
    // Success means exactly 200 here: another 2xx status with a well-formed list is refused as
    // well.
    QTest::newRow("201 with users") << 201 << QByteArray(R"({"message":[{"name":"x"}]})");
    QTest::newRow("not JSON") << 200 << QByteArray("<html>oops</html>");
    QTest::newRow("message is an object") << 200 << QByteArray(R"({"message":{"name":"x"}})");
    // An array is not enough, its entries must be objects. This one is refused as a whole and does
    // not become an empty list.
    QTest::newRow("list of texts") << 200 << QByteArray(R"({"message":["x","y"]})");
}

void TestAuthProvider::failedUserListKeepsEarlierUsers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Env env;
    env.useServer();
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    const QList<CachedUser> before = env.auth->cachedUsers();
    const QString storedBefore = env.prefs().getString(QStringLiteral("cached_users")).value_or(QString());
    // The sign-in fetched these users. Without this check the size comparison at the end could
    // hold as 0 against 0 and prove nothing.
    QVERIFY(!before.isEmpty());

    env.server.onMethod("GET", QStringLiteral("user.get_enabled_users"), [status, body](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    QSignalSpy changed(env.auth.get(), &AuthProvider::changed);
    QCoro::waitFor(env.auth->fetchAndCacheUsers());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(env.auth->cachedUsers().size(), before.size());
    QCOMPARE(env.prefs().getString(QStringLiteral("cached_users")).value_or(QString()), storedBefore);
}

void TestAuthProvider::silentUserListTimesOut()
{
    Env env;
    QCOMPARE(env.auth->userListTimeout(), 30000ms);
    env.useServer();
    env.server.onMethod("GET", QStringLiteral("user.get_enabled_users"),
                        [](const FakeRequest &) { return FakeResponse::silence(); });
    // Has to be set before setTokens(), which waits for the user list as part of the sign-in. The
    // silent server then holds it up for about 300 ms; the bound of 5000 ms leaves room for a slow
    // machine and is still far below the default of 30000 ms.
    env.auth->setUserListTimeout(300ms);
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    QVERIFY(timer.elapsed() < 5000);
    // The sign-in does not hang on the list: the session stands without it, and the list stays
    // marked as not loaded.
    QVERIFY(env.auth->isLoggedIn());
    QVERIFY(!env.auth->usersLoaded());
}

void TestAuthProvider::userListNeedsAddressAndCredentials()
{
    Env env;
    // No address: nothing is asked.
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    QCOMPARE(env.server.requests().size(), 0);
    QVERIFY(!env.auth->usersLoaded());
    // Address but no session: nothing is asked either.
    QCoro::waitFor(env.auth->logout());
    // The address is saved only after the logout, so address and credentials are never present
    // together and the request count can stay at 0 from the start of the test.
    env.useServer();
    QCoro::waitFor(env.auth->fetchAndCacheUsers());
    QCOMPARE(env.server.requests().size(), 0);
}

void TestAuthProvider::damagedCachedUsersAreIgnored()
{
    Env env;
    // Both texts are valid JSON of the wrong shape, first an object in place of a list, then a
    // list of numbers. They must leave the users marked as not loaded, the state in which
    // checkLoginState() fetches them for a valid session.
    env.prefs().setString(QStringLiteral("cached_users"), QStringLiteral("{\"not\":\"a list\"}"));
    QCoro::waitFor(env.auth->loadCachedUsers());
    QVERIFY(!env.auth->usersLoaded());
    env.prefs().setString(QStringLiteral("cached_users"), QStringLiteral("[1,2]"));
    QCoro::waitFor(env.auth->loadCachedUsers());
    QVERIFY(!env.auth->usersLoaded());
    QVERIFY(env.auth->cachedUsers().isEmpty());
}

void TestAuthProvider::signOutKeepsAddressAndOtherData()
{
    Env env;
    env.useServer();
    // Read back from the session object, so the later comparisons hold in whatever form
    // saveBaseUrl() keeps the address.
    const QString address = env.auth->baseUrl();
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    env.prefs().setString(QStringLiteral("cached_items_") + kDemoUser, QStringLiteral("[]"));
    env.prefs().setString(QStringLiteral("cached_items_other@x"), QStringLiteral("[]"));
    env.prefs().setString(QStringLiteral("savedUsername"), kDemoUser);
    env.prefs().setString(QStringLiteral("cached_customers_light_v3"), QStringLiteral("[]"));
    env.prefs().setString(QStringLiteral("pendingTransactions"), QStringLiteral("[]"));

    QSignalSpy changed(env.auth.get(), &AuthProvider::changed);
    QCoro::waitFor(env.auth->logout());
    // An exact count: a change that adds or merges signals in logout() has to change this number
    // as well.
    QCOMPARE(changed.count(), 2);
    QVERIFY(!env.auth->isLoggedIn());
    QVERIFY(env.auth->cachedUsers().isEmpty());
    QVERIFY(!env.auth->usersLoaded());
    QVERIFY(env.creds.values().isEmpty());
    for (const QString &key : kSessionPrefKeys)
        QVERIFY2(!env.prefs().contains(key), qPrintable(key));
    QVERIFY(!env.prefs().contains(QStringLiteral("cached_users")));
    QTRY_VERIFY(!env.prefs().contains(QStringLiteral("cached_items_") + kDemoUser));
    // savedUsername holds the same text as the userEmail that was removed, so what goes is decided
    // by key and not by value.
    for (const char *kept : {"cached_items_other@x", "savedUsername", "cached_customers_light_v3", "pendingTransactions"})
        QVERIFY2(env.prefs().contains(QString::fromLatin1(kept)), kept);

    // The next start knows the server but nobody is signed in.
    env.restart();
    QVERIFY(env.auth->isBaseUrlSet());
    QCOMPARE(env.auth->baseUrl(), address);
    QVERIFY(!env.auth->isLoggedIn());
    // With no session stored, this call must neither sign anybody in nor take the address away.
    QCoro::waitFor(env.auth->checkLoginState());
    QVERIFY(!env.auth->isLoggedIn());
    QCOMPARE(env.auth->baseUrl(), address);
}

void TestAuthProvider::secretsOnlyInCredentialStore()
{
    Env env;
    env.useServer();
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    env.restart();
    QCoro::waitFor(env.auth->checkLoginState());
    QVERIFY(env.auth->isLoggedIn());
    QCOMPARE(env.auth->apiKey(), kKey);
    QCOMPARE(env.auth->apiSecret(), kSecret);
    QCOMPARE(env.auth->sidToken(), kSid);

    // One entry, for this profile and this server.
    QCOMPARE(env.creds.values().keys(), QStringList{secretsKey(env.profile.paths, env.server.baseUrl())});
    const std::optional<SessionSecrets::Entry> entry =
        SessionSecrets::decode(env.creds.values().value(secretsKey(env.profile.paths, env.server.baseUrl())));
    // decode() may give no value; QVERIFY leaves the test before the arrows below would read an
    // empty optional.
    QVERIFY(entry);
    QCOMPARE(entry->credentials.apiKey, kKey);
    QCOMPARE(entry->credentials.apiSecret, kSecret);
    QCOMPARE(entry->credentials.sessionId, kSid);
    for (const QString &key : env.prefs().keys()) {
        const QString value = env.prefs().getString(key).value_or(QString());
        for (const QString &secret : {kKey, kSecret, kSid})
            QVERIFY2(!value.contains(secret), qPrintable(key));
    }
    // Nor anywhere in the profile's files (the preference database, its
    // journal, the server address file).
    env.profile.reopenPrefs();
    // Searches the raw bytes of each file for the secrets' UTF-8 form. That also finds text left
    // in the database file outside any current key, which the loop over the preferences cannot
    // see.
    QDirIterator it(env.profile.dir.path(), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        ++files;
        for (const QString &secret : {kKey, kSecret, kSid})
            QVERIFY2(!raw.contains(secret.toUtf8()), qPrintable(f.fileName()));
    }
    // Reading no file at all would let the loop pass without having checked anything.
    QVERIFY(files >= 2);
    env.auth.reset(); // before the store it was built on is gone
    env.settle();
    env.items.reset();
}

void TestAuthProvider::secretsNeverLogged()
{
    // Secrets sharing no six-letter run with ordinary log words.
    SessionTokens t = demoTokens();
    t.apiKey = QStringLiteral("Kq7ZpX2vLm9R");
    t.apiSecret = QStringLiteral("Sx4Wn8TjY3bQe");
    t.sid = QStringLiteral("Dg5Hq2Pk7MzV");
    // Declared outside the block so that it outlives Env and also catches what is logged while the
    // session and the server are taken down.
    LogCapture log;
    {
        Env env;
        env.useServer();
        int answered = 0;
        env.server.onMethod("GET", QStringLiteral("user.get_enabled_users"), [&answered, t](const FakeRequest &req) {
            // Only a request with the right key and secret is counted, so the total below also
            // shows that the secrets were really in use while the log was being written.
            if (req.header("authorization") != "token " + (t.apiKey + u':' + t.apiSecret).toUtf8())
                return SampleBackend::unauthorised();
            ++answered;
            return FakeResponse::message(QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("u")}}});
        });
        QCoro::waitFor(env.auth->setTokens(t));
        env.restart();
        QCoro::waitFor(env.auth->checkLoginState());
        QCoro::waitFor(env.auth->fetchAndCacheUsers());
        // One fetch comes from setTokens() and one from the explicit call. checkLoginState() adds
        // none, because the list stored by the first fetch is read back after the restart.
        QCOMPARE(answered, 2);
        // From here the fetch fails, so the log also covers an error answer and the sign-out.
        env.server.onMethod("GET", QStringLiteral("user.get_enabled_users"),
                            [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("x"), 500); });
        QCoro::waitFor(env.auth->fetchAndCacheUsers());
        QCoro::waitFor(env.auth->logout());
    }
    // An empty log would contain no secret either; this makes sure there was something to search.
    QVERIFY(log.lines().size() > 5);
    QCOMPARE(log.findLeak({t.apiKey, t.apiSecret, t.sid}), QString());
}

// The secrets in memory were issued by the server the address named at the
// sign-in: with another address set they go nowhere, and the session does
// not pass for signed in; the entry stored for the first server is that
// server's alone.
void TestAuthProvider::secretsGoOnlyToTheServerThatIssuedThem()
{
    Env env;
    env.useServer();
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    QVERIFY(env.auth->isLoggedIn());
    QCOMPARE(env.auth->apiCredentials().apiKey, kKey);

    const QString other = QStringLiteral("https://erp.other-shop.example");
    QVERIFY(env.auth->saveBaseUrl(other));
    // Takes effect at once, with the secrets still in memory, so the login state and
    // apiCredentials() have to depend on the address set now and not just on what was loaded.
    QVERIFY(!env.auth->isLoggedIn());
    QVERIFY(env.auth->apiCredentials().apiKey.isEmpty());
    QVERIFY(env.auth->apiCredentials().apiSecret.isEmpty());
    QVERIFY(env.auth->apiCredentials().sessionId.isEmpty());
    // The restart looks under the new address, where nothing is stored. The first server's entry
    // is left alone, as the return to that address shows.
    env.restart();
    QVERIFY(!env.auth->isLoggedIn());
    QVERIFY(env.auth->apiCredentials().apiKey.isEmpty());

    // Back at the server that issued them, they serve again.
    env.useServer();
    env.restart();
    QVERIFY(env.auth->isLoggedIn());
    QCOMPARE(env.auth->apiCredentials().apiKey, kKey);
}

// Secrets an earlier version kept for the whole computer account under fixed
// names: whose they are cannot be told, so they are sent to no server and
// removed from the store; the user signs in again.
void TestAuthProvider::secretsKeptUnderTheOldNamesAreDropped()
{
    Env env;
    env.useServer();
    env.seedSession(env.clock.now().addSecs(3600));
    // seedSession() also stored a proper entry. It is removed so that the flag, the expiry and the
    // profile values of a valid session remain while the secrets exist under the old names alone.
    // keys() returns a list of its own, so entries can be removed while looping over it.
    for (const QString &key : env.creds.values().keys())
        QCoro::waitFor(env.creds.remove(key));
    QCoro::waitFor(env.creds.write(QStringLiteral("sidToken"), kSid));
    QCoro::waitFor(env.creds.write(QStringLiteral("apiKey"), kKey));
    QCoro::waitFor(env.creds.write(QStringLiteral("apiSecret"), kSecret));
    env.restart();
    QCoro::waitFor(env.auth->checkLoginState());
    QVERIFY(!env.auth->isLoggedIn());
    QVERIFY(env.auth->apiCredentials().apiKey.isEmpty());
    QVERIFY(env.creds.values().isEmpty());
    QCoro::waitFor(env.auth->fetchAndCacheUsers());
    // What is forbidden is not a request as such but one that carries a credential, whichever of
    // the three headers it would travel in.
    for (const FakeRequest &r : env.server.requests())
        QVERIFY2(!r.hasHeader("authorization") && !r.hasHeader("sidtoken") && !r.hasHeader("cookie"), qPrintable(r.path));

    // Signing in again keeps the new session for this profile and server only.
    QCoro::waitFor(env.auth->setTokens(demoTokens()));
    QCOMPARE(env.creds.values().keys(), QStringList{secretsKey(env.profile.paths, env.server.baseUrl())});
}

void TestAuthProvider::connectivityEvents()
{
    Env env;
    env.connectivity.setConnected(false);
    env.restart(); // no initial query: online until the first event
    // isOnline() repeats what the last event said, while checkInternetConnection() asks the
    // monitor at the time of the call. Right after this restart they disagree, because no event
    // has arrived yet.
    QVERIFY(env.auth->isOnline());
    QVERIFY(!env.auth->checkInternetConnection());

    QSignalSpy changed(env.auth.get(), &AuthProvider::changed);
    env.connectivity.setConnected(false);
    QVERIFY(!env.auth->isOnline());
    // The signal follows a change of state and not each event: true to false makes 1, a repeated
    // false leaves it at 1, and false to true makes 2.
    QCOMPARE(changed.count(), 1);
    env.connectivity.setConnected(false);
    QCOMPARE(changed.count(), 1);
    env.connectivity.setConnected(true);
    QVERIFY(env.auth->isOnline());
    QVERIFY(env.auth->checkInternetConnection());
    QCOMPARE(changed.count(), 2);
}

// An ordinary read left its connection open; the computer lost its
// connection and got it back, and the server forgot the connection without
// either end hearing of it. The next read opens a connection of its own and
// is answered instead of waiting on the dead one for its whole time-out.
void TestAuthProvider::readsAfterTheConnectionChangedOpenNewConnections()
{
    Env env;
    // Sent without credentials and with its own base address, since this Env has neither a sign-in
    // nor a saved server address.
    ApiRequest ping = ApiRequest::get(QString(), CredentialStyle::None);
    ping.rawPath = QStringLiteral("/api/method/ping");
    ping.baseUrl = env.server.baseUrl();
    // Bounds the failure: a second read stuck on the lost connection would end as an error after
    // three seconds, which the last check reports.
    ping.timeout = 3s;
    // This read must be answered first, as it leaves behind the open connection that is then lost.
    QVERIFY(QCoro::waitFor(env.api.send(ping)).ok());
    env.server.loseOpenConnections();
    // The two events come between the loss and the second read. They are the program's only hint
    // that the old connection may be dead.
    env.connectivity.setConnected(false);
    env.connectivity.setConnected(true);
    const ApiReply read = QCoro::waitFor(env.api.send(ping));
    QVERIFY2(read.ok(), qPrintable(read.errorMessage));
}

void TestAuthProvider::systemMonitorWithoutBackendIsOnline()
{
    // Whatever the machine offers (often no backend at all in a test run),
    // building the real monitor never fails, and without a backend it reports
    // a connection.
    SystemConnectivity monitor;
    // With a backend either answer can be right, depending on the machine, so only the case
    // without one is fixed.
    if (!monitor.hasBackend())
        QVERIFY(monitor.hasConnection());
    SystemConnectivity second; // a second instance shares the loaded backend
    QCOMPARE(second.hasBackend(), monitor.hasBackend());
    QCOMPARE(second.hasConnection(), monitor.hasConnection());
}

// A QCoreApplication is enough: timers, sockets and coroutines need its event loop, but nothing
// here needs a GUI. The moc file is included below because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(TestAuthProvider)
#include "tst_AuthProvider.moc"
