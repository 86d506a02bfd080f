#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The sample backend's one-time codes (otp.sms_otp). Every code "sent" is the
// one the tests know: SampleBackend::Options::extra["otp_code"], "123456" by
// default. Each request gets a reference ("SMS-OTP-00001", …), answered as
// `otp_code`; a reference verifies once.
struct SampleOtpState
{
    static constexpr const char *kDefaultCode = "123456";

    int next = 1;
    QStringList reasons;               // the reason of every code request, in order
    QHash<QString, bool> references;   // reference -> still usable
    int verifications = 0;
    int verified = 0;
};
