#pragma once

#include "FakeConnectivity.h"
#include "FakeServer.h"
#include "ManualClock.h"
#include "MemoryCredentialStore.h"
#include "SampleBackend.h"
#include "TestProfile.h"
#include "core/api/ApiClient.h"
#include "core/storage/ServerAddressFile.h"

#include <QNetworkAccessManager>
#include <QtGlobal>

// One computer talking to the sample server: a throw-away profile, a hand-set
// clock, in-memory secrets, the sample server listening on loopback, the API
// client and a switchable connection. Test environments derive from it and add
// the objects under test (which are then built after, and destroyed before,
// all of these).
struct SampleServerMachine
{
    TestProfile profile;
    ManualClock clock;
    MemoryCredentialStore creds;
    FakeServer server;
    SampleBackend backend{server};
    QNetworkAccessManager nam;
    ApiClient api{nam, clock};
    FakeConnectivity connectivity;
    ServerAddressFile addressFile{profile.paths, clock};

    SampleServerMachine()
    {
        if (!server.listen())
            qFatal("cannot listen");
    }
};
