/*
 * Builds the two one-time-code requests, sends them and sorts each reply into success, rejection,
 * HTTP error or failure. Both calls pass their reply to outcomeOf, which separates HTTP errors and
 * answers without an object before it asks isSuccess. That test lets a sign of failure, found by
 * saysFailure, outweigh the signs of success. No state is kept between calls, so the caller has to
 * carry otpReference from the code request into verifyBody.
 */
#include "core/otp/OtpService.h"

#include "core/format/Json.h"
#include "core/platform/Logging.h"
#include "core/sales/PostFailure.h"

#include <QStringList>

namespace {

const QString kMessage = QStringLiteral("message");

// Only missing and null count as no value. An empty text, 0 or false is a value, so the mere
// presence of a non-null `error` marks an answer as failed.
bool hasValue(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return !v.isUndefined() && !v.isNull();
}

bool textSaysFailure(const QString &text)
{
    // Matched as parts of words: "fail" also finds "failed" and "failure". "unsuccess" is needed
    // because "unsuccessful" contains "success" and would otherwise pass as good news.
    static const QStringList markers = {QStringLiteral("unsuccess"), QStringLiteral("fail"),
                                        QStringLiteral("invalid"),   QStringLiteral("expired"),
                                        QStringLiteral("error"),     QStringLiteral("incorrect"),
                                        QStringLiteral("wrong"),     QStringLiteral("reject"),
                                        QStringLiteral("denied")};
    const QString lower = text.toLower();
    for (const QString &m : markers)
        if (lower.contains(m))
            return true;
    return false;
}

// A `success` member that says no: false, 0 or the text "false".
bool successSaysNo(const QJsonObject &o)
{
    // A missing member is undefined, passes both kind checks and ends as false at the last line:
    // silence is not a no. The text " False " is a no, the text "no" is not.
    const QJsonValue v = o.value(QStringLiteral("success"));
    if (v.isBool())
        return !v.toBool();
    if (v.isDouble())
        return v.toDouble() == 0.0;
    return v.isString() && v.toString().trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

// Applied to the envelope and to the payload alike, since either may carry the error.
bool carriesError(const QJsonObject &o)
{
    return hasValue(o, QStringLiteral("error")) || hasValue(o, QStringLiteral("exc"))
        || hasValue(o, QStringLiteral("exc_type")) || successSaysNo(o);
}

// The text a rejected answer shows: the server's error text, else its message
// (unless that message itself reads as a success), else the fallback.
QString rejectionText(const QJsonObject &payload, const QString &fallback)
{
    // The server's own words, without markup.
    const QString error = PostFailure::plainText(Otp::valueText(payload.value(QStringLiteral("error"))));
    // Only an `error` that is text is shown. An object or a number there is skipped in favour of
    // the message, so the user does not see raw JSON.
    if (!error.isEmpty() && payload.value(QStringLiteral("error")).isString())
        return error;
    const QString message = Otp::valueText(payload.value(kMessage));
    // An answer can be rejected for an `exc` member while its message says "OTP sent
    // successfully"; showing that as an error would confuse, so the fallback is used.
    // "Unsuccessful attempt" also contains "success" but has a failure marker, so it is shown.
    if (!message.trimmed().isEmpty()
        && !(message.toLower().contains(QLatin1String("success")) && !textSaysFailure(message)))
        return PostFailure::plainText(message);
    return fallback;
}

} // namespace

namespace Otp {

QString valueText(const QJsonValue &v)
{
    return Json::anyText(v);
}

ApiRequest createRequest(const QString &reason)
{
    QJsonObject body;
    body.insert(QStringLiteral("reason"), reason);
    ApiRequest r = ApiRequest::post(QString::fromLatin1(kCreateFunction), body, CredentialStyle::Basic);
    r.contentTypeJson = true;
    r.acceptJson = true;
    r.timeout = kTimeout;
    return r;
}

QJsonObject verifyBody(const QString &otpReference, const QString &code, const QString &userEmail, const QDate &today)
{
    QJsonObject body;
    body.insert(QStringLiteral("name"), otpReference.isEmpty() ? code : otpReference);
    body.insert(QStringLiteral("user_email"), userEmail);
    body.insert(QStringLiteral("date"), today.toString(QStringLiteral("yyyy-MM-dd")));
    body.insert(QStringLiteral("otp_code"), code);
    return body;
}

ApiRequest verifyRequest(QJsonObject body)
{
    ApiRequest r = ApiRequest::post(QString::fromLatin1(kVerifyFunction), std::move(body), CredentialStyle::Basic);
    r.contentTypeJson = true;
    r.acceptJson = true;
    r.timeout = kTimeout;
    return r;
}

std::optional<QJsonObject> payloadOf(const QJsonObject &answer)
{
    return Json::messageRecord(answer);
}

bool saysFailure(const QJsonObject &answer)
{
    if (carriesError(answer))
        return true;
    const std::optional<QJsonObject> payload = payloadOf(answer);
    // Without an object payload `message` may still be plain text, such as "Invalid OTP", and that
    // is judged by its words.
    if (!payload)
        return textSaysFailure(valueText(answer.value(kMessage)));
    return carriesError(*payload) || textSaysFailure(valueText(payload->value(kMessage)))
        || textSaysFailure(valueText(payload->value(QStringLiteral("status"))));
}

bool isSuccess(Call call, const QJsonObject &answer)
{
    const std::optional<QJsonObject> payload = payloadOf(answer);
    // Failure is ruled out before the signs of success are looked at: a `status` of "success"
    // beside an `exc` on the envelope gives false.
    if (!payload || saysFailure(answer))
        return false;
    // An exact, case-sensitive match on text. "Success" does not match here and needs the message
    // or data test below.
    if (payload->value(QStringLiteral("status")).toString() == QLatin1String("success"))
        return true;
    if (valueText(payload->value(kMessage)).toLower().contains(QLatin1String("success")))
        return true;
    // For a code request `data` alone proves nothing, so the call decides whether it counts.
    return call == Call::Verify && hasValue(*payload, QStringLiteral("data"));
}

Outcome outcomeOf(Call call, const ApiReply &reply)
{
    Outcome out;
    out.httpStatus = reply.httpStatus;

    if (reply.error == ApiError::HttpStatus) {
        out.kind = Outcome::Kind::HttpError;
        QString text;
        // The server's text is taken only from a `message` nested in a `message` object. With
        // status 429, {"message": {"message": "Too many"}} shows "Too many", while {"message":
        // "Too many"} shows the fallback ending in "Status: 429".
        if (reply.isJson && reply.json.isObject()) {
            const QJsonValue message = reply.json.object().value(kMessage);
            if (message.isObject())
                text = PostFailure::plainText(valueText(message.toObject().value(kMessage)));
        }
        if (text.trimmed().isEmpty())
            text = (call == Call::Create ? QStringLiteral("Failed to send OTP. Status: ")
                                         : QStringLiteral("Verification failed. Status: "))
                + QString::number(reply.httpStatus);
        out.errorText = text;
        return out;
    }

    // Three causes end in the same exit below, each leaving `payload` empty: no usable reply, JSON
    // that is not an object, and an object without an object payload.
    QString failure;
    std::optional<QJsonObject> payload;
    if (!reply.ok()) {
        failure = reply.errorMessage;
    } else if (!reply.json.isObject()) {
        failure = QStringLiteral("The server's answer is not a JSON object.");
    } else {
        payload = payloadOf(reply.json.object());
        if (!payload)
            failure = QStringLiteral("The server's answer holds no object.");
    }
    if (!payload) {
        out.kind = Outcome::Kind::Failure;
        out.errorText = QStringLiteral("Network error: ") + failure;
        return out;
    }

    // Set before the success test, so a rejected code request can carry a reference too. An absent
    // `otp_code` gives "", which differs from no value at all.
    if (call == Call::Create)
        out.otpReference = valueText(payload->value(QStringLiteral("otp_code")));
    // Gets the whole answer, not the payload, because errors on the envelope must count as well.
    if (isSuccess(call, reply.json.object())) {
        out.kind = Outcome::Kind::Success;
        return out;
    }
    out.kind = Outcome::Kind::Rejected;
    out.errorText = rejectionText(*payload, call == Call::Create ? QStringLiteral("Failed to send OTP. Please try again.")
                                                                 : QStringLiteral("Invalid OTP. Please try again."));
    return out;
}

namespace {

// Words for the log only. The switch has no default, so a compiler can warn when a new kind is not
// handled; the last return serves values outside the enumeration.
const char *kindName(Outcome::Kind k)
{
    switch (k) {
    case Outcome::Kind::Success: return "success";
    case Outcome::Kind::Rejected: return "refused";
    case Outcome::Kind::HttpError: return "server error";
    case Outcome::Kind::Failure: return "failed";
    }
    return "";
}

} // namespace

QCoro::Task<Outcome> requestCode(ApiClient &api, QString reason)
{
    ApiRequest req = createRequest(reason);
    qCInfo(lcOtp).noquote() << LogSym::Start << "Requesting a one-time code";
    const ApiReply reply = co_await api.send(std::move(req));
    Outcome out = outcomeOf(Call::Create, reply);
    // Neither the code nor its reference is ever logged; nor the server's texts,
    // which may quote them.
    if (out.succeeded())
        qCInfo(lcOtp).noquote() << LogSym::Ok << "One-time code sent";
    else
        qCWarning(lcOtp).noquote() << LogSym::Error << "Code request" << kindName(out.kind) << "(HTTP"
                                   << reply.httpStatus << ")";
    co_return out;
}

// Logs the kind of outcome and the status but not errorText, which may hold the server's words.
QCoro::Task<Outcome> verifyCode(ApiClient &api, QJsonObject body)
{
    ApiRequest req = verifyRequest(std::move(body));
    qCInfo(lcOtp).noquote() << LogSym::Start << "Verifying a one-time code";
    const ApiReply reply = co_await api.send(std::move(req));
    Outcome out = outcomeOf(Call::Verify, reply);
    if (out.succeeded())
        qCInfo(lcOtp).noquote() << LogSym::Ok << "One-time code verified";
    else
        qCWarning(lcOtp).noquote() << LogSym::Error << "Verification" << kindName(out.kind) << "(HTTP"
                                   << reply.httpStatus << ")";
    co_return out;
}

} // namespace Otp
