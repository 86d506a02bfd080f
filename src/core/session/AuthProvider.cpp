/*
 * Keeps one user's signed-in session and brings it back after a restart. Its state is split over
 * three stores: the server address in a file, the secrets in the credential store, and the
 * identity, expiry, login flag and cached user list in the preferences. The constructor starts a
 * restore that reads the address first, since it names the secrets entry, then the session, then
 * the users; callers can wait for its end. Signing in fills the members, stores them and downloads
 * the users, while signing out empties the members before it clears the stores. Whether someone
 * counts as logged in is worked out anew at each question from the flag, the expiry and the server
 * the secrets came from.
 */
#include "core/session/AuthProvider.h"
#include "core/platform/SignalWait.h"

#include "core/api/ApiClient.h"
#include "core/platform/Clock.h"
#include "core/platform/Connectivity.h"
#include "core/platform/Logging.h"
#include "core/platform/AppPaths.h"
#include "core/session/PermissionHelper.h"
#include "core/session/SessionSecrets.h"
#include "core/storage/CredentialStore.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/ServerAddressFile.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

// Secrets: credential store only, one entry per profile and server
// (SessionSecrets). Everything else of the session: preference store.
const QString kFullName = QStringLiteral("fullName");
// Removed before a new session is written and set again only after everything else is stored, so
// its presence marks a complete session.
const QString kIsLoggedIn = QStringLiteral("is_logged_in");
const QString kUserType = QStringLiteral("userType");
const QString kUserEmail = QStringLiteral("userEmail");
const QString kCostCenter = QStringLiteral("costCenter");
const QString kTokenExpiry = QStringLiteral("tokenExpiry");
const QString kCachedUsers = QStringLiteral("cached_users");

// 12 × 3600 = 43200 seconds: a sign-in at 09:00 lasts until 21:00.
constexpr qint64 kSessionSeconds = 12 * 60 * 60;

// The text carries no zone or offset, so parseIsoLocal reads it back as local time.
QString isoLocal(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Local ISO-8601 text, with or without fractional seconds (any number of digits).
QDateTime parseIsoLocal(const QString &text)
{
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

// Stands in for empty values in log lines only; the result is not stored or compared.
QString orAbsent(const QString &s)
{
    return s.isEmpty() ? QStringLiteral("(none)") : s;
}

} // namespace

AuthProvider::AuthProvider(PreferenceStore &prefs, CredentialStore &credentials, ServerAddressFile &addressFile,
                           ApiClient &api, Connectivity &connectivity, const Clock &clock,
                           QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_credentials(credentials)
    , m_addressFile(addressFile)
    , m_api(api)
    , m_connectivity(connectivity)
    , m_clock(clock)
    , m_profileFolder(addressFile.paths().dataDir())
{
    // The restore builds its credential-store key from the profile folder, so that member has to
    // be initialised before this body runs.
    initConnectivityListener();
    // Runs on its own; waitUntilRestored() lets callers wait for it.
    loadBaseUrlAndTokens();
}

AuthProvider::~AuthProvider() = default;

// ---- state -------------------------------------------------------------------

bool AuthProvider::isLoggedIn() const
{
    // Three separate conditions, so a session can end without any write: when the clock passes the
    // expiry, or when the address is changed to another server. Setting the address back makes the
    // same secrets count again as long as the expiry has not passed.
    return m_isLoggedIn && !isTokenExpired() && credentialsFit();
}

ApiCredentials AuthProvider::apiCredentials() const
{
    if (!credentialsFit())
        return {};
    return {m_apiKey, m_apiSecret, m_sidToken};
}

bool AuthProvider::credentialsFit() const
{
    // Compares servers as reduced by serverOf, not the raw address texts. m_secretsServer is set
    // whenever secrets are loaded or received, so an address changed later is noticed here.
    return SessionSecrets::serverOf(m_baseUrl) == m_secretsServer;
}

QString AuthProvider::secretsKey(const QString &baseUrl) const
{
    return SessionSecrets::entryKey(m_profileFolder, baseUrl);
}

bool AuthProvider::isTokenExpired() const
{
    // An unknown expiry counts as expired. The comparison is strict: with an expiry of
    // 21:00:00.000 the session still holds at that instant and has ended one millisecond later.
    return !m_tokenExpiry.isValid() || m_tokenExpiry < m_clock.now();
}

bool AuthProvider::isAdmin() const
{
    return PermissionHelper::isAdminType(m_userType);
}

bool AuthProvider::isManager() const
{
    return PermissionHelper::isManagerType(m_userType);
}

bool AuthProvider::isAdminOrManager() const
{
    return isAdmin() || isManager();
}

QString AuthProvider::userRoleDisplay() const
{
    // Administrator is tested first, so it wins should a type satisfy both checks.
    if (isAdmin())
        return QStringLiteral("Admin");
    if (isManager())
        return QStringLiteral("Manager");
    return QStringLiteral("User");
}

bool AuthProvider::checkInternetConnection() const
{
    return m_connectivity.hasConnection();
}

void AuthProvider::loadCompanyInfo()
{
    // Loads nothing itself; it only raises the notification.
    Q_EMIT changed();
}

// ---- server address ------------------------------------------------------------

bool AuthProvider::saveBaseUrl(const QString &url, QString *error)
{
    // A refused address leaves the current one in use and emits nothing.
    const std::optional<QString> saved = m_addressFile.save(url, error);
    if (!saved)
        return false;
    // Takes the address as save() returned it, not the text passed in. The secrets in memory stay,
    // but credentialsFit() withholds them if this names a different server.
    m_baseUrl = *saved;
    Q_EMIT changed();
    return true;
}

bool AuthProvider::isBaseUrlSet() const
{
    return m_addressFile.isSet();
}

void AuthProvider::loadBaseUrl()
{
    // No stored address becomes an empty string, which fetchAndCacheUsers and isBaseUrlConfigured
    // treat as not configured.
    m_baseUrl = m_addressFile.load().value_or(QString());
}

// ---- restore -------------------------------------------------------------------

QCoro::Task<> AuthProvider::waitUntilRestored()
{
    // The flag has to be looked at first: restoredChanged is emitted once per object, so waiting
    // for it after the restore would never finish.
    if (m_restored)
        co_return;
    co_await nextEmission(this, &AuthProvider::restoredChanged);
}

QCoro::Task<> AuthProvider::loadBaseUrlAndTokens()
{
    // The object can be destroyed while a coroutine is suspended. This guarded pointer lives in
    // the coroutine's own frame, so it can still be tested after each co_await, before a member is
    // touched. The other coroutines here follow the same pattern, and a new co_await needs the
    // same check.
    QPointer<AuthProvider> self(this);
    loadBaseUrl();
    const bool tokensRead = co_await loadTokens();
    if (!self)
        co_return;
    if (tokensRead) {
        co_await loadCachedUsers();
        if (!self)
            co_return;
    }
    // Set before the signals, so that a listener asking isRestored() or calling
    // waitUntilRestored() already finds the restore done. It is set after a failed read too,
    // otherwise waiting callers would hang.
    m_restored = true;
    // A stored session that cannot be read stops the restore without a
    // notification; the start page's own check then shows the sign-in screen.
    if (tokensRead)
        Q_EMIT changed();
    Q_EMIT restoredChanged();
}

QCoro::Task<bool> AuthProvider::loadTokens()
{
    // False means that the object has gone or that the stored expiry cannot be read. An expired or
    // missing session is still a successful read and gives true with the flag off.
    QPointer<AuthProvider> self(this);
    co_await dropLegacySecrets();
    if (!self)
        co_return false;
    // Taken before the wait, from the same address as the key read below. If the address changes
    // while the store answers, the secrets stay tied to the server they were stored for.
    const QString server = SessionSecrets::serverOf(m_baseUrl);
    const std::optional<QString> stored = co_await m_credentials.read(secretsKey(m_baseUrl));
    if (!self)
        co_return false;
    // A missing entry and one that cannot be decoded end up alike: no secrets.
    const std::optional<SessionSecrets::Entry> entry = stored ? SessionSecrets::decode(*stored) : std::nullopt;

    // No suspension follows from here to the end, so other code sees either the previous session
    // or the newly read one, not a half-filled mixture.
    m_sidToken.clear();
    m_apiKey.clear();
    m_apiSecret.clear();
    m_secretsServer = server;
    m_fullName = m_prefs.getString(kFullName).value_or(QString());
    m_userType = m_prefs.getString(kUserType).value_or(QString());
    m_user = m_prefs.getString(kUserEmail).value_or(QString());
    m_costCenter = m_prefs.getString(kCostCenter).value_or(QString());
    m_isLoggedIn = m_prefs.getBool(kIsLoggedIn).value_or(false);

    m_tokenExpiry = QDateTime();
    // Without a stored expiry the member stays invalid and the flag stays as read; checkLoginState
    // recognises this combination and signs out.
    if (const std::optional<QString> expiry = m_prefs.getString(kTokenExpiry)) {
        const QDateTime parsed = parseIsoLocal(*expiry);
        if (!parsed.isValid()) {
            // Nothing is removed: the next sign-in overwrites it.
            m_isLoggedIn = false;
            qCWarning(lcAuth).noquote() << LogSym::Error << "Stored session expiry cannot be read:" << *expiry;
            co_return false;
        }
        m_tokenExpiry = parsed;
        // Only the flag in memory is cleared; the stored one remains.
        if (m_tokenExpiry < m_clock.now())
            m_isLoggedIn = false;
    }

    // The secrets count only beside the greeting of the same sign-in: the
    // entry names the user and the name they were issued to.
    const bool sameSignIn = entry && entry->user == m_user && entry->fullName == m_fullName;
    // Secrets and identity lie in different stores and are written one after the other. If the
    // program stops in between, the entry may name user B while the preferences still name user A;
    // the secrets are then left out, so B's key is not used under A's name and role.
    if (sameSignIn) {
        m_apiKey = entry->credentials.apiKey;
        m_apiSecret = entry->credentials.apiSecret;
        m_sidToken = entry->credentials.sessionId;
    } else if (m_isLoggedIn && m_tokenExpiry.isValid()) {
        // (A flag without an end is forgotten by checkLoginState as it is.)
        m_isLoggedIn = false;
        qCWarning(lcAuth).noquote() << LogSym::Warn
                                    << (entry ? "The stored secrets belong to another sign-in"
                                              : "No secrets are stored for this profile and server")
                                    << "; signing in again is needed";
    }

    // Logs only whether a session id is present, not its value.
    qCInfo(lcAuth).noquote() << LogSym::Info << "Session restored: logged in" << m_isLoggedIn
                             << "| session id present" << !m_sidToken.isEmpty() << "| cost centre"
                             << orAbsent(m_costCenter) << "| user type" << orAbsent(m_userType);
    co_return true;
}

QCoro::Task<> AuthProvider::dropLegacySecrets()
{
    // Kept once for the whole computer account under fixed names: which
    // profile and server they belong to cannot be told, so they are never
    // sent anywhere. The user signs in again.
    QPointer<AuthProvider> self(this);
    bool found = false;
    for (const QString &key : SessionSecrets::legacyKeys()) {
        const std::optional<QString> value = co_await m_credentials.read(key);
        if (!self)
            co_return;
        // Once the old entries are removed, later passes find nothing and stay silent. This runs
        // at every loadTokens().
        if (!value)
            continue;
        found = true;
        co_await m_credentials.remove(key);
        if (!self)
            co_return;
    }
    if (found)
        qCInfo(lcAuth).noquote() << LogSym::Warn
                                 << "Secrets stored without their profile and server were removed; sign in again";
}

QCoro::Task<> AuthProvider::checkLoginState()
{
    QPointer<AuthProvider> self(this);
    // Lets listeners redraw from the present state before the stores are read. A listener may
    // destroy this object, hence the check straight after.
    Q_EMIT changed();
    if (!self)
        co_return;

    // Reads address and session afresh, so values held only in memory are replaced by what is
    // stored.
    loadBaseUrl();
    const bool tokensRead = co_await loadTokens();
    if (!self)
        co_return;
    if (!tokensRead) {
        qCWarning(lcAuth).noquote() << LogSym::Error << "Session check failed: the stored session cannot be read";
        Q_EMIT changed();
        co_return;
    }
    co_await loadCachedUsers();
    if (!self)
        co_return;

    // An expiry that had passed when loadTokens() ran has already cleared the flag, so that case
    // goes to the last branch and not to the sign-out in the middle.
    if (m_isLoggedIn && !isTokenExpired()) {
        qCInfo(lcAuth).noquote() << LogSym::Ok << "User logged in: type" << orAbsent(m_userType) << "| e-mail"
                                 << orAbsent(m_user) << "| name" << orAbsent(m_fullName) << "| cost centre"
                                 << orAbsent(m_costCenter) << "| admin" << isAdmin() << "| manager" << isManager();
        // The download happens only without a cached list; otherwise start-up makes no request and
        // goes on with the stored users.
        if (m_cachedUsers.isEmpty()) {
            co_await fetchAndCacheUsers();
            if (!self)
                co_return;
        }
    } else if (m_isLoggedIn) {
        // The flag is stored but no expiry is known: the session cannot be trusted.
        qCInfo(lcAuth).noquote() << LogSym::Warn << "Session expired (no expiry stored); signing out";
        co_await clearTokens();
        if (!self)
            co_return;
    } else {
        // An expired session keeps its stored values until the next sign-in
        // or sign-out overwrites or removes them.
        qCInfo(lcAuth).noquote() << LogSym::Info << "No user logged in";
    }
    Q_EMIT changed();
}

// ---- new session -----------------------------------------------------------------

QCoro::Task<> AuthProvider::setTokens(SessionTokens tokens)
{
    QPointer<AuthProvider> self(this);
    // Checked before the first assignment, so a refused sign-in leaves the earlier session whole.
    // User, type and cost centre may be empty.
    if (tokens.apiKey.isEmpty() || tokens.apiSecret.isEmpty() || tokens.fullName.isEmpty() || tokens.sid.isEmpty()) {
        qCWarning(lcAuth).noquote() << LogSym::Error
                                    << "Session not saved: API key, API secret, full name and session id are required";
        co_return;
    }

    m_sidToken = tokens.sid;
    // Ties the new secrets to the address set at this moment; without it credentialsFit() would
    // compare with the server of the earlier session.
    m_secretsServer = SessionSecrets::serverOf(m_baseUrl);
    m_apiKey = tokens.apiKey;
    m_apiSecret = tokens.apiSecret;
    m_fullName = tokens.fullName;
    m_userType = tokens.userType;
    m_user = tokens.user;
    m_costCenter = tokens.costCenter;
    m_tokenExpiry = m_clock.now().addSecs(kSessionSeconds);
    m_isLoggedIn = true;

    // The members are already filled, so a storage failure does not undo the sign-in; it only
    // keeps the session from surviving a restart.
    const bool stored = co_await saveTokensToStorage();
    if (!self)
        co_return;
    if (!stored)
        qCWarning(lcAuth).noquote() << LogSym::Error
                                    << "Session could not be stored; it lasts until the program closes";

    // Needs the credentials set above. A failed download is logged inside and does not end the
    // session.
    co_await fetchAndCacheUsers();
    if (!self)
        co_return;

    Q_EMIT changed();
    qCInfo(lcAuth).noquote() << LogSym::Ok << "Session saved: user" << orAbsent(m_user) << "| type"
                             << orAbsent(m_userType) << "| cost centre" << orAbsent(m_costCenter) << "| expires"
                             << isoLocal(m_tokenExpiry) << "| admin" << isAdmin() << "| manager" << isManager();
}

QCoro::Task<bool> AuthProvider::saveTokensToStorage()
{
    QPointer<AuthProvider> self(this);
    // Until everything is written, a restart must not find a logged-in flag
    // next to a mixture of the old and the new session.
    m_prefs.remove(kIsLoggedIn);

    SessionSecrets::Entry entry;
    // User and full name go into the entry beside the secrets, because loadTokens() compares both
    // with the preferences before it accepts the entry.
    entry.credentials = {m_apiKey, m_apiSecret, m_sidToken};
    entry.user = m_user;
    entry.fullName = m_fullName;
    const bool secretsStored = co_await m_credentials.write(secretsKey(m_baseUrl), SessionSecrets::encode(entry));
    if (!self)
        co_return false;
    if (!secretsStored) {
        // Without its secrets the stored session could not be used after a
        // restart; leave the flag unset so that start-up asks to sign in.
        qCWarning(lcCredentials).noquote() << LogSym::Error << "Credential store refused the session's secrets";
        co_return false;
    }

    // Keys the new session lacks are removed, so that nobody inherits an
    // earlier user's role, e-mail or cost centre after a restart.
    PreferenceStore::Batch batch;
    batch.strings.append({kFullName, m_fullName});
    // An empty value becomes a removal. Signing in without a cost centre after a user with one
    // deletes the old value instead of leaving it in place.
    const auto setOrRemove = [&batch](const QString &name, const QString &value) {
        if (value.isEmpty())
            batch.removals << name;
        else
            batch.strings.append({name, value});
    };
    setOrRemove(kUserType, m_userType);
    setOrRemove(kUserEmail, m_user);
    setOrRemove(kCostCenter, m_costCenter);
    batch.strings.append({kTokenExpiry, isoLocal(m_tokenExpiry)});
    // The order matters: the flag is set only if the batch was applied, because the || stops at
    // the first failure. After a failure here the next start finds no flag and asks for a sign-in.
    if (!m_prefs.apply(batch) || !m_prefs.setBool(kIsLoggedIn, true)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Preference store refused the session";
        co_return false;
    }
    co_return true;
}

// ---- users ---------------------------------------------------------------------------

QCoro::Task<> AuthProvider::fetchAndCacheUsers()
{
    QPointer<AuthProvider> self(this);
    if (m_baseUrl.isEmpty()) {
        qCWarning(lcAuth).noquote() << LogSym::Warn << "User list not fetched: no server address configured";
        co_return;
    }
    // Looks at the members, not at isLoggedIn(), so the expiry plays no part here.
    if (m_apiKey.isEmpty() || m_apiSecret.isEmpty() || m_sidToken.isEmpty()) {
        qCWarning(lcAuth).noquote() << LogSym::Warn << "User list not fetched: user not authenticated";
        co_return;
    }

    ApiRequest request = ApiRequest::get(QStringLiteral("user.get_enabled_users"), CredentialStyle::Token);
    request.baseUrl = m_baseUrl;
    // Goes through the server check, so the request carries no secrets if the address now belongs
    // to another server.
    request.credentials = apiCredentials();
    request.timeout = m_userListTimeout;
    const ApiReply reply = co_await m_api.send(std::move(request));
    if (!self)
        co_return;

    if (reply.answeredWithStatus()) {
        qCWarning(lcAuth).noquote() << LogSym::Error << "User list failed with status" << reply.httpStatus;
        co_return;
    }
    if (!reply.ok()) {
        qCWarning(lcAuth).noquote() << LogSym::Error << "User list failed:" << reply.errorMessage;
        co_return;
    }

    const QJsonValue message = reply.message();
    std::optional<QList<CachedUser>> users;
    // An answer without a message counts as an empty list and replaces the cached users; any other
    // message that is not a user list is refused below and leaves them as they are.
    if (message.isUndefined() || message.isNull())
        users = QList<CachedUser>();
    else
        users = CachedUser::listFromJson(message);
    if (!users) {
        qCWarning(lcAuth).noquote() << LogSym::Error << "User list answer is not a list of users";
        co_return;
    }
    // If the list cannot be stored, the previous one stays in memory and no notification goes out.
    if (!saveCachedUsers(*users))
        co_return;
    Q_EMIT changed();
    qCInfo(lcAuth).noquote() << LogSym::Ok << "Cached" << m_cachedUsers.size() << "users";
}

bool AuthProvider::saveCachedUsers(const QList<CachedUser> &users)
{
    const QString text = QString::fromUtf8(QJsonDocument(CachedUser::listToJson(users)).toJson(QJsonDocument::Compact));
    if (!m_prefs.setString(kCachedUsers, text)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Could not store the user list";
        return false;
    }
    // Memory follows only after the preferences accepted the text, so both hold the same list.
    m_cachedUsers = users;
    m_usersLoaded = true;
    return true;
}

QCoro::Task<> AuthProvider::loadCachedUsers()
{
    // Does not suspend. A missing or unreadable text leaves the list in memory and the loaded flag
    // untouched.
    const std::optional<QString> text = m_prefs.getString(kCachedUsers);
    if (!text) {
        qCInfo(lcAuth).noquote() << LogSym::Info << "No cached users";
        co_return;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &err);
    // Valid JSON is not enough: an object such as {"a":1} parses without error but is no array,
    // and is treated as unreadable.
    const std::optional<QList<CachedUser>> users =
        err.error == QJsonParseError::NoError && doc.isArray() ? CachedUser::listFromJson(doc.array()) : std::nullopt;
    if (!users) {
        qCWarning(lcAuth).noquote() << LogSym::Error << "Cached users cannot be read";
        co_return;
    }
    m_cachedUsers = *users;
    m_usersLoaded = true;
    qCInfo(lcAuth).noquote() << LogSym::Ok << "Loaded" << m_cachedUsers.size() << "cached users";
}

// ---- sign-out ----------------------------------------------------------------------------

QCoro::Task<> AuthProvider::clearTokens()
{
    QPointer<AuthProvider> self(this);
    // Read before the members are cleared, because userKey() is made from the user and full name;
    // afterwards it would be empty and signedOut could not name whose session ended.
    const QString key = userKey();
    // The entry of the server the address names, and of the one that issued
    // the secrets in memory where that is another.
    QStringList entries{secretsKey(m_baseUrl)};
    // Signed in to server A with the address since changed to B, both entries are removed; with
    // the address unchanged there is only one.
    if (m_secretsServer != SessionSecrets::serverOf(m_baseUrl))
        entries << secretsKey(m_secretsServer);

    // Memory is emptied before the first wait, so isLoggedIn() is already false and no secrets are
    // handed out while the stores are still working.
    m_sidToken.clear();
    m_apiKey.clear();
    m_apiSecret.clear();
    m_fullName.clear();
    m_userType.clear();
    m_user.clear();
    m_costCenter.clear();
    m_tokenExpiry = QDateTime();
    m_isLoggedIn = false;
    m_cachedUsers.clear();
    m_usersLoaded = false;

    for (const QString &entry : std::as_const(entries)) {
        co_await m_credentials.remove(entry);
        if (!self)
            co_return;
    }

    PreferenceStore::Batch batch;
    batch.removals << kFullName << kUserType << kUserEmail << kCostCenter << kTokenExpiry << kIsLoggedIn
                   << kCachedUsers;
    // A failure is only logged and the sign-out goes on. Should the login flag remain stored, the
    // next loadTokens() still needs a matching secrets entry to accept it.
    if (!m_prefs.apply(batch))
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Could not remove the stored session";

    // Skipped when nobody was signed in, since there is no user whose data could be dropped.
    if (!key.isEmpty())
        Q_EMIT signedOut(key);
    qCInfo(lcAuth).noquote() << LogSym::Ok << "Session cleared";
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::logout()
{
    QPointer<AuthProvider> self(this);
    co_await clearTokens();
    if (!self)
        co_return;
    Q_EMIT changed();
}

// ---- connectivity ---------------------------------------------------------------------------

void AuthProvider::initConnectivityListener()
{
    // Passing this as the context ends the connection with the object, so the lambda cannot run on
    // a destroyed one.
    connect(&m_connectivity, &Connectivity::connectionChanged, this, [this](bool connected) {
        // Repeated reports of the same state are ignored. The member starts as online, so a first
        // report of "connected" does nothing, while a first "disconnected" is logged and passed
        // on.
        if (connected == m_isOnline)
            return;
        m_isOnline = connected;
        qCInfo(lcAuth).noquote() << (connected ? LogSym::Ok : LogSym::Warn)
                                 << (connected ? "Connection restored" : "Connection lost");
        // Connections opened before the change may have died with it.
        m_api.renewKeptConnections();
        Q_EMIT changed();
    });
}
