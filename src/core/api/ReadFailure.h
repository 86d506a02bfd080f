#pragma once

#include "core/api/ApiClient.h"

#include <QString>

// Why a read failed, in one plain sentence that says what to do: what a
// screen shows under "Could not load …" or beside figures kept from the last
// load. Never the server's or a gateway's page, never "Exception: …".
namespace ReadFailure {

// The failure of an answer that did not come back as the server's own yes.
QString text(const ApiReply &reply);
// An answer the server gave that does not hold what was asked for.
QString unreadable();
// Whether a status-200 answer that is not JSON is a page of some other
// server's (a network's sign-in page, a proxy's notice) rather than an answer
// cut short.
bool isPage(const ApiReply &reply);

} // namespace ReadFailure
