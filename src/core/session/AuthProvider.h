#pragma once

#include "core/session/CachedUser.h"
#include "core/session/SessionInfo.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <qcorotask.h>

class Clock;
class Connectivity;
class CredentialStore;
class PreferenceStore;
class ServerAddressFile;

// The session handed over by the sign-in screen.
struct SessionTokens
{
    QString apiKey;
    QString apiSecret;
    QString costCenter; // may be empty (absent)
    QString fullName;
    QString sid;
    QString user;       // may be empty (absent)
    QString userType;   // may be empty (absent)
};

// The change-notifying session object: server address, credentials, identity,
// expiry, online flag and the cached users. One instance, owned by the
// composition root; changed() is its "notify".
class AuthProvider : public QObject, public SessionInfo
{
    Q_OBJECT
public:
    AuthProvider(PreferenceStore &prefs, CredentialStore &credentials, ServerAddressFile &addressFile,
                 ApiClient &api, Connectivity &connectivity, const Clock &clock,
                 QObject *parent = nullptr);
    ~AuthProvider() override;

    // ApiSession / SessionInfo
    QString apiBaseUrl() const override { return baseUrl(); }
    // Only to the server that issued them: none while the address is another's.
    ApiCredentials apiCredentials() const override;

    // Empty when no address is configured (calls then fail with
    // "Base URL not configured. Please set up server URL first.").
    QString baseUrl() const { return m_baseUrl; }
    bool isBaseUrlConfigured() const { return !m_baseUrl.isEmpty(); }

    QString sidToken() const { return m_sidToken; }
    QString apiKey() const { return m_apiKey; }
    QString apiSecret() const { return m_apiSecret; }
    QString fullName() const override { return m_fullName; }
    QString userType() const { return m_userType; }
    QString user() const { return m_user; }
    QString costCenter() const override { return m_costCenter; }
    QDateTime tokenExpiry() const { return m_tokenExpiry; }
    bool isOnline() const { return m_isOnline; }
    QList<CachedUser> cachedUsers() const { return m_cachedUsers; }
    bool usersLoaded() const { return m_usersLoaded; }

    // `user`, else `fullName`; the catalogue cache is kept per user key.
    QString userKey() const override { return !m_user.isEmpty() ? m_user : m_fullName; }

    bool isLoggedIn() const override;
    bool isTokenExpired() const override;
    bool isAdmin() const;
    bool isManager() const;
    bool isAdminOrManager() const;
    QString userRoleDisplay() const; // "Admin", "Manager" or "User"

    // Saves a new session for 12 hours and downloads the user list. apiKey,
    // apiSecret, fullName and sid must be present: without them nothing
    // changes (isLoggedIn() stays as it was) and the failure is logged.
    QCoro::Task<> setTokens(SessionTokens tokens);
    QCoro::Task<> checkLoginState();
    QCoro::Task<> fetchAndCacheUsers();
    QCoro::Task<> loadCachedUsers();
    QCoro::Task<> clearTokens();
    QCoro::Task<> logout();
    // Has the listeners redraw from the company record.
    void loadCompanyInfo();
    bool checkInternetConnection() const override;

    // The server address file.
    bool saveBaseUrl(const QString &url, QString *error = nullptr);
    bool isBaseUrlSet() const;

    // The constructor's restore; waitUntilRestored() completes when it is done.
    bool isRestored() const { return m_restored; }
    QCoro::Task<> waitUntilRestored();

    // The user-list download gives up after this long (start-up and sign-in
    // wait for it, so a silent server must not hang them).
    static constexpr std::chrono::milliseconds kUserListTimeout{30000};
    std::chrono::milliseconds userListTimeout() const { return m_userListTimeout; }
    void setUserListTimeout(std::chrono::milliseconds timeout) { m_userListTimeout = timeout; }

Q_SIGNALS:
    void changed();
    void restoredChanged();
    // The session of `userKey` has ended: what the program keeps for that user
    // alone (the catalogue cache) goes. Emitted before the changed() of the
    // sign-out.
    void signedOut(const QString &userKey);

private:
    QCoro::Task<> loadBaseUrlAndTokens();
    void loadBaseUrl();
    QCoro::Task<bool> loadTokens();
    QCoro::Task<> dropLegacySecrets();
    QCoro::Task<bool> saveTokensToStorage();
    // The credential store's entry of this profile's session with a server.
    QString secretsKey(const QString &baseUrl) const;
    // The secrets in memory were issued by the server at the address now set.
    bool credentialsFit() const;
    bool saveCachedUsers(const QList<CachedUser> &users);
    void initConnectivityListener();

    PreferenceStore &m_prefs;
    CredentialStore &m_credentials;
    ServerAddressFile &m_addressFile;
    ApiClient &m_api;
    Connectivity &m_connectivity;
    const Clock &m_clock;

    QString m_baseUrl;
    // The profile's data folder, which names its entry in the credential store.
    QString m_profileFolder;
    // The server the secrets in memory were issued by (SessionSecrets::serverOf).
    QString m_secretsServer;
    QString m_sidToken;
    QString m_apiKey;
    QString m_apiSecret;
    QString m_fullName;
    QString m_userType;
    QString m_user;
    QString m_costCenter;
    QDateTime m_tokenExpiry;
    bool m_isOnline = true;
    bool m_isLoggedIn = false;
    QList<CachedUser> m_cachedUsers;
    bool m_usersLoaded = false;
    bool m_restored = false;
    std::chrono::milliseconds m_userListTimeout = kUserListTimeout;
};
