// Placeholder implementation; the session behaviour is built on top of it.
#include "session/AuthProvider.h"

#include "platform/Clock.h"

AuthProvider::AuthProvider(PreferenceStore &prefs, CredentialStore &credentials, ServerAddressFile &addressFile,
                           ApiClient &api, Connectivity &connectivity, const Clock &clock, ItemFetchService *items,
                           QObject *parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_credentials(credentials)
    , m_addressFile(addressFile)
    , m_api(api)
    , m_connectivity(connectivity)
    , m_clock(clock)
    , m_itemFetchService(items)
{
}

AuthProvider::~AuthProvider() = default;

bool AuthProvider::isLoggedIn() const { return m_isLoggedIn && !isTokenExpired(); }
bool AuthProvider::isTokenExpired() const { return !m_tokenExpiry.isValid() || m_tokenExpiry < m_clock.now(); }
bool AuthProvider::checkInternetConnection() const { return true; }
