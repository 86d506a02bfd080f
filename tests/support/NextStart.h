#pragma once

#include "AppTestEnv.h"
#include "core/ServiceLinks.h"

#include <QStringList>

// The program started again on the same computer: the notifier and the
// session object new, everything else read from the stores as a start reads
// them. What stands until closed is what the store kept.
struct NextStart
{
    RecordingNotifier notifier;
    AuthProvider auth;

    explicit NextStart(AppTestEnv &env)
        : auth(*env.profile.prefs, env.creds, env.addressFile, env.api, env.connectivity, env.clock)
    {
        ServiceLinks::keepUntilClosed(notifier.untilClosed(), *env.profile.prefs, auth);
        QCoro::waitFor(auth.waitUntilRestored());
    }

    // Signs `user` in as the sign-in page does, in place of whoever was.
    void signIn(const QString &user, const QString &fullName, const QString &userType)
    {
        SessionTokens t;
        t.apiKey = QString::fromLatin1(SampleBackend::kApiKey);
        t.apiSecret = QString::fromLatin1(SampleBackend::kApiSecret);
        t.sid = QString::fromLatin1(SampleBackend::kSessionId);
        t.fullName = fullName;
        t.user = user;
        t.userType = userType;
        t.costCenter = QStringLiteral("Main - NS");
        QCoro::waitFor(auth.setTokens(t));
    }

    // What stands now, as texts.
    QStringList standing() { return notifier.standingTexts(); }
};
