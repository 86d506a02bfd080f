#pragma once

#include "AppTestEnv.h"

#include <chrono>
#include <qcorotask.h>

// One computer for tests of the shell (title bar, side menu) and the pages it
// opens: the program's services over the sample server, nobody signed in yet.
struct ShellTestEnv : AppTestEnv
{
    explicit ShellTestEnv(const QDateTime &now = QDateTime(QDate(2026, 1, 15), QTime(10, 0)))
        : AppTestEnv(now, backendOptions(now))
    {
        auth->setUserListTimeout(std::chrono::milliseconds(2000));
        QCoro::waitFor(auth->waitUntilRestored());
    }

    void setServerAddress() { auth->saveBaseUrl(server.baseUrl()); }

    // Signs the demo user in with the given user type (the server address is set first).
    void signIn(const QString &userType, const QString &fullName = QStringLiteral("Jane Achieng"),
                const QString &user = QString::fromLatin1(SampleBackend::kDemoUser))
    {
        setServerAddress();
        SessionTokens t;
        t.apiKey = QString::fromLatin1(SampleBackend::kApiKey);
        t.apiSecret = QString::fromLatin1(SampleBackend::kApiSecret);
        t.sid = QString::fromLatin1(SampleBackend::kSessionId);
        t.fullName = fullName;
        t.user = user;
        t.userType = userType;
        t.costCenter = QStringLiteral("Main - NS");
        QCoro::waitFor(auth->setTokens(t));
    }

private:
    static SampleBackend::Options backendOptions(const QDateTime &now)
    {
        SampleBackend::Options options;
        options.extra.insert(QStringLiteral("material_requests_date"), now.date());
        options.extra.insert(QStringLiteral("purchasing_date"), now.date());
        return options;
    }
};
