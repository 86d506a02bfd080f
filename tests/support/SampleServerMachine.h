#pragma once

#include "ApiTestEnv.h"
#include "FakeConnectivity.h"
#include "MemoryCredentialStore.h"
#include "TestProfile.h"
#include "core/storage/ServerAddressFile.h"

// One computer talking to the sample server: besides the API client, a
// throw-away profile, in-memory secrets, a switchable connection and the server
// address file. The API client starts without a session: the environments
// built on this one hand it their session object.
struct SampleServerMachine : ApiTestEnv
{
    TestProfile profile;
    MemoryCredentialStore creds;
    FakeConnectivity connectivity;
    ServerAddressFile addressFile{profile.paths, clock};

    explicit SampleServerMachine(const QDateTime &now = QDateTime(QDate(2026, 1, 15), QTime(10, 0)),
                                 SampleBackend::Options options = {})
        : SampleServerMachine(Setup{.now = now, .backend = std::move(options)})
    {
    }

    explicit SampleServerMachine(Setup setup)
        : ApiTestEnv(std::move(setup))
    {
        api.setSession(nullptr);
    }
};
