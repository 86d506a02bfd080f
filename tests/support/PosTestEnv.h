#pragma once

#include "AppTestEnv.h"

#include <QtGlobal>
#include <qcorotask.h>

// One computer with the demo cashier signed in (the session is seeded in the
// stores and restored, as at a program start), the selling page's services and
// an AppContext handing them out. Tests of the selling page derive from it to
// add their own server routes or services.
struct PosTestEnv : AppTestEnv
{
    PosTestEnv()
        : AppTestEnv(QDateTime(QDate(2026, 1, 15), QTime(10, 0)), {}, &seedSession)
    {
        if (!auth->saveBaseUrl(server.baseUrl()))
            qFatal("cannot set the server address");
        QCoro::waitFor(auth->waitUntilRestored());
        if (!auth->isLoggedIn())
            qFatal("the seeded session was not restored");
    }

private:
    static void seedSession(AppTestEnv &env)
    {
        if (!env.addressFile.save(env.server.baseUrl()))
            qFatal("cannot set the server address");
        storeDemoSession(env);
        PreferenceStore &prefs = *env.profile.prefs;
        prefs.setString(QStringLiteral("userType"), QStringLiteral("User"));
        prefs.setString(QStringLiteral("tokenExpiry"),
                        env.clock.now().addSecs(12 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        prefs.setString(QStringLiteral("cached_users"), QStringLiteral("[]"));
    }
};
