/*
 * Turns the reply to a sign-in request into either session tokens or a failure text tied to one
 * input field. The checks run from the outside in: HTTP status, transport error, the shape of the
 * `message` member, an explicit refusal, then the session members, and the first that fails
 * decides the text. The result depends on the reply and the identifier alone; sending, storing and
 * logging are left to the caller.
 */
#include "core/login/SignInReply.h"

#include "core/format/Json.h"

#include <QJsonDocument>

namespace {

// A member that must be text when present; a member of another kind makes the
// whole answer unreadable.
bool optionalText(const QJsonObject &m, const char *key, QString &out)
{
    // A missing key reads as undefined and is treated like null: the text is cleared and the call
    // still succeeds. Whether an empty text is acceptable is for the caller to decide.
    const QJsonValue v = m.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out.clear();
        return true;
    }
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

// Unlike optionalText this has no way to fail, so a cost centre of an unexpected kind cannot spoil
// a sign-in.
QString anyValueAsText(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return {};
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return Json::text(v);
}

} // namespace

QString signInTransportErrorText(ApiError error)
{
    switch (error) {
    case ApiError::Tls:
        return QStringLiteral("SSL Certificate Error. Please check server configuration.");
    case ApiError::HostNotFound:
    case ApiError::ConnectionRefused:
    case ApiError::Connection:
        return QStringLiteral("Network error. Please check your internet connection.");
    case ApiError::Timeout:
        return QStringLiteral("Connection timeout. Server is taking too long to respond.");
    case ApiError::NotJson:
        return QStringLiteral("Invalid response format from server.");
    default:
        return QStringLiteral("Connection error");
    }
}

SignInOutcome parseSignInReply(const ApiReply &reply, const QString &identifier)
{
    using Field = SignInOutcome::Field;
    // Tested first so that the text can carry the number, as in "Server error: 500".
    if (reply.answeredWithStatus())
        return SignInOutcome::failure(QStringLiteral("Server error: ") + QString::number(reply.httpStatus));
    if (!reply.ok())
        return SignInOutcome::failure(signInTransportErrorText(reply.error));

    const QJsonValue message = reply.message();
    if (message.isUndefined())
        return SignInOutcome::failure(QStringLiteral("Login failed"));
    if (!message.isObject())
        return SignInOutcome::failure(QStringLiteral("Connection error"));
    const QJsonObject m = message.toObject();

    const QJsonValue successKey = m.value(QLatin1String("success_key"));
    // Only a numeric zero is a refusal. A missing key, false or the text "0" goes on and is judged
    // by the session members below.
    if (successKey.isDouble() && successKey.toDouble() == 0.0) {
        const QJsonValue text = m.value(QLatin1String("message"));
        if (!text.isString())
            return SignInOutcome::failure(QStringLiteral("Connection error"));
        // The field is picked by one word: "Incorrect password" marks the password field, "User
        // disabled" the username field.
        SignInOutcome o = SignInOutcome::failure(
            text.toString(), text.toString().toLower().contains(QLatin1String("password")) ? Field::Password : Field::Username);
        o.serverText = text.toString();
        return o;
    }

    SessionTokens t;
    QString user;
    // The user type and user may stay empty; the other four are required below.
    if (!optionalText(m, "sid", t.sid) || !optionalText(m, "api_key", t.apiKey)
        || !optionalText(m, "api_secret", t.apiSecret) || !optionalText(m, "full_name", t.fullName)
        || !optionalText(m, "user_type", t.userType) || !optionalText(m, "user", user))
        return SignInOutcome::failure(QStringLiteral("Connection error"));
    // An empty key, secret or session id is no session either: every later call
    // would be refused.
    if (t.sid.isEmpty() || t.apiKey.isEmpty() || t.apiSecret.isEmpty() || t.fullName.isEmpty())
        return SignInOutcome::failure(QStringLiteral("Invalid login details"));
    t.costCenter = anyValueAsText(m.value(QLatin1String("cost_center")));
    t.user = user.isEmpty() ? identifier : user;

    SignInOutcome o;
    o.success = true;
    o.tokens = std::move(t);
    return o;
}
