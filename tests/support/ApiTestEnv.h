#pragma once

#include "FakeServer.h"
#include "FixedSession.h"
#include "ManualClock.h"
#include "SampleBackend.h"
#include "core/api/ApiClient.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QtGlobal>
#include <memory>

// The client's end of a conversation with the sample server: the server on
// loopback answering from sample data, one network manager, a hand-set clock,
// a session carrying the demo credentials, and the API client over them.
// Tests add the service under test after (and so destroy it before) these.
struct ApiTestEnv
{
    // Where a test's set-up differs from the usual one.
    struct Setup
    {
        QDateTime now = QDateTime(QDate(2026, 1, 15), QTime(10, 0));
        // Off: the server answers only the routes the test scripts (or a
        // backend the test adds later).
        bool sampleBackend = true;
        SampleBackend::Options backend;
        FakeServer::Tls tls = FakeServer::Tls::Off;
        // Off: the client signs nothing itself; for services that are handed
        // the session and pass its address and credentials on each call.
        bool clientSession = true;
    };

    ManualClock clock;
    FakeServer server;
    std::unique_ptr<SampleBackend> backend;
    QNetworkAccessManager nam;
    FixedSession session;
    ApiClient api{nam, clock, &session};

    explicit ApiTestEnv(const QDateTime &now = QDateTime(QDate(2026, 1, 15), QTime(10, 0)),
                        SampleBackend::Options options = {})
        : ApiTestEnv(Setup{.now = now, .backend = std::move(options)})
    {
    }

    explicit ApiTestEnv(Setup setup)
        : clock(setup.now)
    {
        if (!server.listen(setup.tls))
            qFatal("cannot listen");
        if (setup.sampleBackend)
            backend = std::make_unique<SampleBackend>(server, std::move(setup.backend));
        session.base = server.baseUrl();
        session.creds = demoCredentials();
        if (!setup.clientSession)
            api.setSession(nullptr);
    }

    ApiTestEnv(const ApiTestEnv &) = delete;
    ApiTestEnv &operator=(const ApiTestEnv &) = delete;

    // Requests the server received for one server function (or path).
    int requestsTo(const QString &function) const { return server.requestsTo(function).size(); }

    // The demo account's credentials, which the sample server accepts.
    static ApiCredentials demoCredentials()
    {
        return {QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret),
                QString::fromLatin1(SampleBackend::kSessionId)};
    }

    // Sample data options with one area's knob set (a date, a count).
    static SampleBackend::Options sampleWith(const QString &knob, const QVariant &value)
    {
        SampleBackend::Options options;
        options.extra.insert(knob, value);
        return options;
    }
};
