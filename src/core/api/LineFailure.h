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
