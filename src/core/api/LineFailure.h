#pragma once

#include "core/api/ApiClient.h"

// A call that got no answer at all because of the line between the till and
// the server (refused, no route, cut, or nothing back in time), as opposed to
// an answer the server gave. Such a failure says nothing about the call
// itself: made again once the line is back, it may well go through.
inline bool isLineFailure(ApiError error)
{
    switch (error) {
    case ApiError::Timeout:
    case ApiError::ConnectionRefused:
    case ApiError::HostNotFound:
    case ApiError::Connection:
        return true;
    default:
        return false;
    }
}

// An answer with status 200 that is not the server's JSON may not be the
// server's at all: a shop network's sign-in page answers every address so.
// Whether the server still answers its own check tells which.
inline bool mayBeAnotherPage(const ApiReply &reply)
{
    return reply.error == ApiError::NotJson && reply.httpStatus == 200;
}
