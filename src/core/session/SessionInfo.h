#pragma once

#include "core/api/ApiClient.h"

#include <QString>

// What services read of the session (AuthProvider implements it; tests use a
// fixed one): address and credentials for calls, the user key and the state.
class SessionInfo : public ApiSession
{
public:
    // `user`, else `fullName`; empty when nobody is signed in.
    virtual QString userKey() const = 0;
    virtual QString fullName() const = 0;
    virtual QString costCenter() const = 0;
    virtual bool isLoggedIn() const = 0;
    virtual bool isTokenExpired() const = 0;
    // False only when the connectivity monitor reports no connection at all.
    virtual bool checkInternetConnection() const = 0;
};
