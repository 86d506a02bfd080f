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
    ManualClock clock;
    FakeServer server;
    std::unique_ptr<SampleBackend> backend;
    QNetworkAccessManager nam;
    FixedSession session;
    ApiClient api{nam, clock, &session};

    explicit ApiTestEnv(const QDateTime &now = QDateTime(QDate(2026, 1, 15), QTime(10, 0)),
                        SampleBackend::Options options = {})
        : clock(now)
    {
        if (!server.listen())
            qFatal("cannot listen");
        backend = std::make_unique<SampleBackend>(server, std::move(options));
        session.base = server.baseUrl();
        session.creds = {QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret),
                         QString::fromLatin1(SampleBackend::kSessionId)};
    }

    ApiTestEnv(const ApiTestEnv &) = delete;
    ApiTestEnv &operator=(const ApiTestEnv &) = delete;

    // Requests the server received for one server function (or path).
    int requestsTo(const QString &function) const { return server.requestsTo(function).size(); }
};
