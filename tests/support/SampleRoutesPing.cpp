#include "SampleBackend.h"

// The server's own reachability method.
SAMPLE_BACKEND_ROUTES(ping)
{
    backend.server().on("GET", QStringLiteral("/api/method/ping"), [](const FakeRequest &) {
        return FakeResponse::message(QStringLiteral("pong"));
    });
}
