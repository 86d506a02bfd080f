#pragma once

#include "core/api/ApiClient.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>
#include <qcorotask.h>

// The one-time codes of the server's otp.sms_otp module: a code sent by SMS to
// the signed-in user's phone, and its verification. Both are POSTs in the Basic
// credential style with JSON in and out, and a 45-second time-out.
namespace Otp {

inline constexpr const char *kCreateFunction = "otp.sms_otp.create_otp_code";
inline constexpr const char *kVerifyFunction = "otp.sms_otp.verify_otp_code";
inline constexpr std::chrono::seconds kTimeout{45};

enum class Call { Create, Verify };

ApiRequest createRequest(const QString &reason);
// `name` is the reference of the last code request when there is one, else the
// code itself (the server then looks the code up by its value).
QJsonObject verifyBody(const QString &otpReference, const QString &code, const QString &userEmail, const QDate &today);
ApiRequest verifyRequest(QJsonObject body);

// The payload of an answer: its `message` member, or the whole answer when it
// has none. Nothing when that is not an object.
std::optional<QJsonObject> payloadOf(const QJsonObject &answer);

// Whether an answer says anything of failure: an `error`, `exc` or `exc_type`
// member or a `success` member that is false (on the payload or the
// envelope), or a `message` or `status` text containing a refusal word
// ("unsuccess", "fail", "invalid", "expired", "error", "incorrect", "wrong",
// "reject", "denied") in any case. Such an answer never counts as success,
// whatever else it holds: not the word "success" ("OTP verification
// unsuccessful"), nor a `data` member beside a `status` of "error".
bool saysFailure(const QJsonObject &answer);

// The success test of an HTTP 200 answer (the whole top-level object):
// payload `status` "success", or a `message` text containing "success" in any
// case, or (verification only) a non-null `data` member; and never an answer
// that says it failed.
bool isSuccess(Call call, const QJsonObject &answer);

// A JSON value as text: texts as they are, numbers and flags written out,
// objects and lists as compact JSON; null and missing give "".
QString valueText(const QJsonValue &v);

struct Outcome
{
    enum class Kind {
        Success,   // HTTP 200 and the success test holds
        Rejected,  // HTTP 200 without success
        HttpError, // any other status
        Failure,   // no address, no connection, time-out, an answer that is not an object
    };
    Kind kind = Kind::Failure;
    int httpStatus = 0;
    // What the page shows in its error box and error notification (empty on success).
    QString errorText;
    // Create only: `otp_code` of a 200 answer's payload ("" when absent); nothing
    // when the answer had no object payload.
    std::optional<QString> otpReference;

    bool succeeded() const { return kind == Kind::Success; }
};

// Reads a reply of either call into its outcome (pure; tested on fixture answers).
Outcome outcomeOf(Call call, const ApiReply &reply);

// Has the server send a code for `reason`.
QCoro::Task<Outcome> requestCode(ApiClient &api, QString reason);
// Has the server check a code; `body` from verifyBody().
QCoro::Task<Outcome> verifyCode(ApiClient &api, QJsonObject body);

} // namespace Otp
