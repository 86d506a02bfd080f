#pragma once

#include "core/platform/InternetProbe.h"

#include <chrono>
#include <optional>

class ApiClient;
struct ApiReply;
class Clock;
class Connectivity;

// "Online" means the shop's server answers: the configured server's
// unauthenticated `ping`, answered with the server's own JSON
// ({"message": "pong"}) within the time limit. A server on the shop's network
// counts without any public name service; a server that does not answer in
// time counts as offline, and so does one whose place a page of the network's
// own has taken (a guest network's sign-in page answers every address with
// status 200): the reachability then says so (isAnsweredByPage).
//
// A check that finds the server unreachable is remembered for kKnownFor,
// unless something says the line is back first: a call the server answered,
// the computer's connection coming back, or a check that succeeds. While the
// server is believed unreachable it is checked again every kWatchInterval,
// so that its return is told (reachability() turns online) without waiting
// for anyone to ask.
class ServerPingProbe final : public InternetProbe
{
public:
    static constexpr std::chrono::milliseconds kTimeout{5000};
    static constexpr std::chrono::seconds kKnownFor{30};
    static constexpr std::chrono::seconds kWatchInterval{10};
    static constexpr const char *kPath = "/api/method/ping";

    // What answered a ping: the server itself, something else in its place
    // (a page with status 200 that is not the server's answer, a redirect, a
    // network's 511), or nothing that could be heard as either.
    enum class PingAnswer { Server, OtherPage, None };
    static PingAnswer readPing(const ApiReply &reply);

    ServerPingProbe(ApiClient &api, Clock &clock, std::chrono::milliseconds timeout = kTimeout);

    QCoro::Task<bool> checkInternetConnection() override;
    bool isKnownUnreachable() const override;
    // The computer's connection coming back says the line may be back too.
    void followConnectivity(Connectivity &connectivity);

private:
    QCoro::Task<> watch();
    bool hasServerAddress() const;

    ApiClient &m_api;
    Clock &m_clock;
    std::chrono::milliseconds m_timeout;
    // When the last check found the server unreachable, and the answers the
    // client had received when that check began; nothing once the line is
    // known to be back.
    std::optional<qint64> m_unreachableAtMs;
    quint64 m_answersBeforeFailure = 0;
    bool m_watching = false;
};
