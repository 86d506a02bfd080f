#pragma once

#include <chrono>

// How long a call waits for the server when its own rules set nothing: a read
// gives up after 30 s without a byte moving, a post after 120 s (a post that
// times out may still have been recorded by the server, and says so to the
// user). A call's time-out counts silence, not the whole call: an answer
// that keeps arriving on a slow link is read to its end, up to a generous
// ceiling of kWholeCallFactor times the time-out.
namespace CallTimeouts {

inline constexpr std::chrono::milliseconds kRead{30000};
inline constexpr std::chrono::milliseconds kPost{120000};
inline constexpr int kWholeCallFactor = 10;

// The pair a service uses; tests shorten them against a silent server.
struct Limits
{
    std::chrono::milliseconds read = kRead;
    std::chrono::milliseconds post = kPost;
};

} // namespace CallTimeouts
