#pragma once

#include "core/api/ApiClient.h"
#include "core/session/AuthProvider.h"

#include <QString>

// What a sign-in came to: a session, or a failure text shown on one field.
struct SignInOutcome
{
    enum class Field { Username, Password };

    bool success = false;
    Field field = Field::Username;
    QString text;         // the failure text
    SessionTokens tokens; // the session, on success
    QString serverText;   // the server's own refusal text, when it gave one
    bool noBaseUrl = false; // no server address is configured: nothing was sent

    static SignInOutcome failure(QString text, Field field = Field::Username)
    {
        SignInOutcome o;
        o.text = std::move(text);
        o.field = field;
        return o;
    }
};

// Reads the answer of `auth.login` into an outcome. `identifier` is the
// identifier as sent; it names the session's user when the answer names none.
SignInOutcome parseSignInReply(const ApiReply &reply, const QString &identifier);

// The text of a call that ended without an answer (time-out, TLS, network,
// body not JSON).
QString signInTransportErrorText(ApiError error);
