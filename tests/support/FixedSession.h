/*
 * Answers each session question from a public field read at the call, so a test changes the
 * session by assigning to it. The fields are independent: setting expired leaves loggedIn as it
 * was.
 */
#pragma once

#include "core/session/SessionInfo.h"

// A session with set values, for services tested without an AuthProvider.
struct FixedSession : SessionInfo
{
    QString base;
    ApiCredentials creds;
    QString user = QStringLiteral("cashier@shop.test");
    QString name = QStringLiteral("Test Cashier");
    QString center;
    bool loggedIn = true;
    bool expired = false;
    bool online = true;

    QString apiBaseUrl() const override { return base; }
    ApiCredentials apiCredentials() const override { return creds; }
    // An empty user falls back to the name, here "Test Cashier" by default.
    QString userKey() const override { return !user.isEmpty() ? user : name; }
    QString fullName() const override { return name; }
    QString costCenter() const override { return center; }
    bool isLoggedIn() const override { return loggedIn; }
    bool isTokenExpired() const override { return expired; }
    bool checkInternetConnection() const override { return online; }
};
