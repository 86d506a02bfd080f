#pragma once

#include "core/platform/AppPaths.h"
#include "core/session/SessionSecrets.h"
#include "core/storage/CredentialStore.h"

#include <QString>
#include <qcorotask.h>

// A session's secrets in the credential store as an earlier run of the
// program left them: the one entry of the profile's session with the server
// at `baseUrl`, issued to `user` (its e-mail) and `fullName`.
inline bool storeSecrets(CredentialStore &store, const AppPaths &paths, const QString &baseUrl,
                         const ApiCredentials &credentials, const QString &user, const QString &fullName)
{
    SessionSecrets::Entry entry;
    entry.credentials = credentials;
    entry.user = user;
    entry.fullName = fullName;
    return QCoro::waitFor(store.write(SessionSecrets::entryKey(paths.dataDir(), baseUrl), SessionSecrets::encode(entry)));
}

inline QString secretsKey(const AppPaths &paths, const QString &baseUrl)
{
    return SessionSecrets::entryKey(paths.dataDir(), baseUrl);
}
