/*
 * Hands out numbered references for one-time codes and verifies a code against them. The two
 * handlers share SampleOtpState: creating a code records its reference as unused, and a successful
 * verification by reference marks it used. The expected code is the same for all references and
 * comes from the options or a default, so no message has to be sent or read.
 */
#include "SampleBackend.h"
#include "SampleOtp.h"

#include <QDate>
#include <QJsonObject>

namespace {

// The otp_code option wins over the default, and is read at each verification.
QString knownCode(const SampleBackend &backend)
{
    return backend.options().extra.value(QStringLiteral("otp_code"), QString::fromLatin1(SampleOtpState::kDefaultCode))
        .toString();
}

FakeResponse refused(const QString &text)
{
    // The server's refusal: HTTP 200 with a status that is not "success".
    QJsonObject m;
    m.insert(QStringLiteral("status"), QStringLiteral("error"));
    m.insert(QStringLiteral("message"), text);
    return FakeResponse::message(m);
}

} // namespace

// One-time codes sent by SMS and their verification.
SAMPLE_BACKEND_ROUTES(otp)
{
    SampleBackend *b = &backend;

    b->server().onMethod("POST", QStringLiteral("otp.sms_otp.create_otp_code"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        const QString reason = req.json().value(QStringLiteral("reason")).toString();
        // A reason of blanks alone is refused as well, before a reference number is used up.
        if (reason.trimmed().isEmpty()) {
            QJsonObject err;
            err.insert(QStringLiteral("exc_type"), QStringLiteral("ValidationError"));
            err.insert(QStringLiteral("message"), QJsonObject{{QStringLiteral("message"), QStringLiteral("Reason is required")}});
            return FakeResponse::json(err, 417);
        }
        SampleOtpState &state = b->state<SampleOtpState>();
        const QString reference = QStringLiteral("SMS-OTP-%1").arg(state.next++, 5, 10, QLatin1Char('0'));
        state.reasons.append(reason);
        // True means not yet used; verification turns it to false.
        state.references.insert(reference, true);
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        m.insert(QStringLiteral("message"), QStringLiteral("OTP sent successfully"));
        // Despite its key, this member carries the reference, such as SMS-OTP-00007, and not the
        // code to type in.
        m.insert(QStringLiteral("otp_code"), reference);
        return FakeResponse::message(m);
    });

    b->server().onMethod("POST", QStringLiteral("otp.sms_otp.verify_otp_code"), [b](const FakeRequest &req) {
        if (!b->hasBasicAuth(req))
            return SampleBackend::unauthorised();
        SampleOtpState &state = b->state<SampleOtpState>();
        // Counts each signed-in attempt, refused ones included, while verified counts the
        // successes.
        ++state.verifications;
        const QJsonObject body = req.json();
        const QString name = body.value(QStringLiteral("name")).toString();
        const QString code = body.value(QStringLiteral("otp_code")).toString();
        const QString email = body.value(QStringLiteral("user_email")).toString();
        const QDate date = QDate::fromString(body.value(QStringLiteral("date")).toString(), QStringLiteral("yyyy-MM-dd"));
        if (email.isEmpty() || !date.isValid())
            return refused(QStringLiteral("OTP verification unsuccessful"));
        // Compared before the reference is looked at, so a mistyped code leaves the reference
        // unused and the client can try again with it.
        if (code != knownCode(*b))
            return refused(QStringLiteral("OTP verification unsuccessful"));
        // By reference, or by the code itself when the client kept no reference.
        if (name != code) {
            if (!state.references.contains(name))
                return refused(QStringLiteral("OTP verification unsuccessful"));
            // A reference that was issued but already used gets its own text, unlike one that was
            // never issued.
            if (!state.references.value(name))
                return refused(QStringLiteral("OTP has expired"));
            // Marked instead of removed, so that a second try is told the code has expired.
            state.references.insert(name, false);
        }
        ++state.verified;
        QJsonObject data;
        data.insert(QStringLiteral("user_email"), email);
        data.insert(QStringLiteral("date"), date.toString(QStringLiteral("yyyy-MM-dd")));
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        m.insert(QStringLiteral("message"), QStringLiteral("OTP verified successfully"));
        m.insert(QStringLiteral("data"), data);
        return FakeResponse::message(m);
    });
}
