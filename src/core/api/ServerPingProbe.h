#pragma once

#include "core/platform/InternetProbe.h"

#include <chrono>

class ApiClient;

// "Online" means the shop's server answers: the configured server's
// unauthenticated `ping`, answered with status 200 within the time limit. A
// server on the shop's network counts without any public name service; a
// server that does not answer in time counts as offline.
class ServerPingProbe final : public InternetProbe
{
public:
    static constexpr std::chrono::milliseconds kTimeout{5000};
    static constexpr const char *kPath = "/api/method/ping";

    explicit ServerPingProbe(ApiClient &api, std::chrono::milliseconds timeout = kTimeout);

    QCoro::Task<bool> checkInternetConnection() override;

private:
    ApiClient &m_api;
    std::chrono::milliseconds m_timeout;
};
