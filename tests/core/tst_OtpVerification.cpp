/*
 * Tests one-time-code requests and checks from the success rule up to whole calls, then the
 * countdown that holds back a resend. The table tests pass hand-written answers straight to the
 * pure functions, so no server takes part. The call tests go through the api object of a test
 * environment to a fake server, which records requests and answers from a sample backend. That
 * environment is built anew for each run, so references start at the same number and replaced
 * handlers do not carry over. Time comes from a clock that moves when a test advances it.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "SampleOtp.h"
#include "core/otp/OtpService.h"
#include "core/otp/ResendCountdown.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

// Text that does not hold a JSON object comes back as an empty object, without an error. A typing
// mistake in a table row would therefore look like an empty answer instead of stopping the test.
QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Builds by hand the reply that Otp::outcomeOf takes, so that status codes and broken bodies can
// be tried without a call. Body, text and parsed JSON are all filled in, whatever the status.
ApiReply replyOf(int status, const QByteArray &body)
{
    ApiReply r;
    r.httpStatus = status;
    r.body = body;
    r.text = QString::fromUtf8(body);
    QJsonParseError err{};
    r.json = QJsonDocument::fromJson(body, &err);
    // An error-free parse is enough here, so an array counts as JSON too. Whether the payload is
    // an object is left to the code under test.
    r.isJson = err.error == QJsonParseError::NoError && !r.json.isNull();
    // The status is looked at before the body. A 502 with an HTML page is thus an HTTP error and
    // not a NotJson error, which is kept for a 200 with an unreadable body such as OK.
    if (status != 200) {
        r.error = ApiError::HttpStatus;
        r.errorMessage = QStringLiteral("Server error (HTTP %1)").arg(status);
    } else if (!r.isJson) {
        r.error = ApiError::NotJson;
        r.errorMessage = apiErrorText(ApiError::NotJson);
    }
    return r;
}

} // namespace

// Each private slot is a test run by QtTest, and a slot named with _data fills the table for the
// test of the same name. Renaming one of such a pair without the other leaves the test without its
// rows.
class TestOtpVerification : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and again before each table row, so no row sees
    // the requests, references or clock time of the row before it.
    void init();
    void cleanup();

    void successTest_data();
    void successTest();
    void outcomeTexts_data();
    void outcomeTexts();

    void createRequestAndReference();
    void verifyBody();
    void verifyWithoutReferenceSendsTheCode();
    void verifyAgainstSampleBackend_data();
    void verifyAgainstSampleBackend();
    void noServerAddressIsANetworkError();
    void codeNeverLogged();

    void countdownRunsDownOnTheClock();
    void countdownStopsAndRestarts();

private:
    // Owned here and alive only between init and cleanup. Objects that hold its clock or server
    // must be gone before cleanup resets it, which is why the tests keep them as locals.
    std::unique_ptr<ApiTestEnv> m_env;
};

void TestOtpVerification::init()
{
    // The clock starts 30 seconds before midnight on 9 March 2026. Tests that send a date read it
    // from this clock, so the expected text 2026-03-09 does not depend on the day the tests run.
    m_env = std::make_unique<ApiTestEnv>(QDateTime(QDate(2026, 3, 9), QTime(23, 59, 30)));
}

void TestOtpVerification::cleanup()
{
    m_env.reset();
}

// One answer is judged twice, once as a reply to Create and once as a reply to Verify. The two
// columns differ in the rows where a data member is the only sign of success, because that is
// enough for Verify but not for Create.
void TestOtpVerification::successTest_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("verify");

    QTest::newRow("status success") << QByteArray(R"({"message":{"status":"success"}})") << true << true;
    // The text is matched without regard to case, unlike the status two groups below, where
    // Success with a capital letter is refused.
    QTest::newRow("message says success, any case")
        << QByteArray(R"({"message":{"message":"OTP Verified SUCCESSFULLY"}})") << true << true;
    QTest::newRow("data member (verify only)") << QByteArray(R"({"message":{"data":{"ok":1}}})") << false << true;
    // A data member that is present but null counts as absent, so Verify fails here although it
    // passes with an object in the same place.
    QTest::newRow("data null") << QByteArray(R"({"message":{"data":null}})") << false << false;
    // Without a message member the answer itself is taken as the payload, so its own status is
    // read.
    QTest::newRow("whole answer when no message") << QByteArray(R"({"status":"success"})") << true << true;
    QTest::newRow("status Success is not success") << QByteArray(R"({"message":{"status":"Success"}})") << false << false;
    QTest::newRow("nothing") << QByteArray(R"({"message":{"status":"pending"}})") << false << false;
    // The text would pass if it sat in message.message. Here message is itself a string, and there
    // is no fallback to the text or to the envelope.
    QTest::newRow("payload not an object") << QByteArray(R"({"message":"OTP verified successfully"})") << false << false;

    // A failure never passes, whatever else the answer holds.
    QTest::newRow("unsuccessful")
        << QByteArray(R"({"message":{"message":"OTP verification unsuccessful"}})") << false << false;
    // The word unsuccessful contains success, so a plain search for the latter would let this
    // through. The empty data object would also satisfy Verify if the refusal were not looked at
    // first.
    QTest::newRow("Unsuccessful with data")
        << QByteArray(R"({"message":{"message":"Verification Unsuccessful","data":{}}})") << false << false;
    QTest::newRow("failed with status success")
        << QByteArray(R"({"message":{"status":"success","message":"Verification FAILED"}})") << false << false;
    QTest::newRow("invalid")
        << QByteArray(R"({"message":{"message":"Invalid OTP - not a success","data":{}}})") << false << false;
    QTest::newRow("expired")
        << QByteArray(R"({"message":{"status":"success","message":"Success? No: OTP Expired"}})") << false << false;
    // The data object alone would make Verify pass, so this row and those after it with data show
    // that a failed status, a false success flag or a refusing text outranks it.
    QTest::newRow("status failed with data")
        << QByteArray(R"({"message":{"status":"failed","data":{"x":1}}})") << false << false;
    QTest::newRow("status error with data")
        << QByteArray(R"({"message":{"status":"error","data":{"x":1}}})") << false << false;
    QTest::newRow("status error with an empty data")
        << QByteArray(R"({"message":{"status":"error","data":{}}})") << false << false;
    QTest::newRow("success false with data")
        << QByteArray(R"({"message":{"success":false,"data":{"x":1}}})") << false << false;
    // The flag lies outside the message payload. Reading the payload alone would find data and
    // accept the code.
    QTest::newRow("success false on the envelope")
        << QByteArray(R"({"success":false,"message":{"data":{"x":1}}})") << false << false;
    QTest::newRow("incorrect code with data")
        << QByteArray(R"({"message":{"message":"Incorrect OTP","data":{"x":1}}})") << false << false;
    // For Create, a true success flag is not enough by itself: with data beside it the answer
    // still passes for Verify only.
    QTest::newRow("success true with data") << QByteArray(R"({"message":{"success":true,"data":{"x":1}}})") << false << true;
    QTest::newRow("error member") << QByteArray(R"({"message":{"status":"success","error":"wrong code"}})") << false << false;
    QTest::newRow("exc member") << QByteArray(R"({"message":{"status":"success","exc":"Traceback"}})") << false << false;
    QTest::newRow("exc on the envelope")
        << QByteArray(R"({"message":{"status":"success"},"exc":"[\"Traceback\"]"})") << false << false;
    // A null error is treated as no error, so the success status decides. In the rows above, a
    // filled error or exc member turns the same status into a failure.
    QTest::newRow("null error is no error") << QByteArray(R"({"message":{"status":"success","error":null}})") << true << true;
}

void TestOtpVerification::successTest()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, create);
    QFETCH(bool, verify);
    // The call kind is the only thing that differs between the two checks, so a row with unequal
    // columns pins down the rule that depends on it.
    QCOMPARE(Otp::isSuccess(Otp::Call::Create, parse(answer)), create);
    QCOMPARE(Otp::isSuccess(Otp::Call::Verify, parse(answer)), verify);
}

void TestOtpVerification::outcomeTexts_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    // The enum values travel through the table as plain int, which QFETCH can read and QCOMPARE
    // can print without registering the types. The test casts the call back before using it.
    const int create = int(Otp::Call::Create);
    const int verify = int(Otp::Call::Verify);
    using K = Otp::Outcome::Kind;
    QTest::newRow("verify refused with text") << verify << 200
        << QByteArray(R"({"message":{"status":"error","message":"OTP verification unsuccessful"}})") << int(K::Rejected)
        << QStringLiteral("OTP verification unsuccessful");
    QTest::newRow("verify refused without text") << verify << 200 << QByteArray(R"({"message":{"status":"error"}})")
                                                 << int(K::Rejected) << QStringLiteral("Invalid OTP. Please try again.");
    // The error member supplies the text shown to the user, even though message.message is present
    // and reads like a success.
    QTest::newRow("verify error member wins over a success text") << verify << 200
        << QByteArray(R"({"message":{"message":"OTP verified successfully","error":"Code already used"}})")
        << int(K::Rejected) << QStringLiteral("Code already used");
    // An exc member makes this a refusal, but its traceback is not shown, and neither is the
    // success text. The standard sentence for Verify takes their place.
    QTest::newRow("verify success text with exc is not shown as the error") << verify << 200
        << QByteArray(R"({"message":{"message":"OTP verified successfully","exc":"Traceback"}})") << int(K::Rejected)
        << QStringLiteral("Invalid OTP. Please try again.");
    QTest::newRow("create refused without text") << create << 200 << QByteArray(R"({"message":{"status":"queued"}})")
                                                 << int(K::Rejected) << QStringLiteral("Failed to send OTP. Please try again.");
    // A non-200 answer is an HttpError, yet a message found in its body is still preferred to the
    // text with the status number.
    QTest::newRow("create 500 with message.message") << create << 500
        << QByteArray(R"({"message":{"message":"SMS gateway down"}})") << int(K::HttpError)
        << QStringLiteral("SMS gateway down");
    QTest::newRow("create 417 without detail") << create << 417 << QByteArray(R"({"exc_type":"ValidationError"})")
                                               << int(K::HttpError) << QStringLiteral("Failed to send OTP. Status: 417");
    QTest::newRow("verify 502 not JSON") << verify << 502 << QByteArray("<html>Bad gateway</html>") << int(K::HttpError)
                                         << QStringLiteral("Verification failed. Status: 502");
    // Unreadable content under status 200 is a Failure, not a Rejected: the server has not refused
    // the code, its answer could not be understood.
    QTest::newRow("200 not JSON") << verify << 200 << QByteArray("OK") << int(K::Failure)
                                  << QStringLiteral("Network error: ") + apiErrorText(ApiError::NotJson);
    QTest::newRow("200 payload a text") << create << 200 << QByteArray(R"({"message":"sent"})") << int(K::Failure)
                                        << QStringLiteral("Network error: The server's answer holds no object.");
}

void TestOtpVerification::outcomeTexts()
{
    QFETCH(int, call);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, text);
    // The reply is made by replyOf, so kind and text are worked out from status and body alone.
    const Otp::Outcome out = Otp::outcomeOf(Otp::Call(call), replyOf(status, body));
    QCOMPARE(int(out.kind), kind);
    QCOMPARE(out.errorText, text);
}

void TestOtpVerification::createRequestAndReference()
{
    const Otp::Outcome out = QCoro::waitFor(Otp::requestCode(m_env->api, QStringLiteral("Backdating request for invoice 00042")));
    // Printing errorText shows why the call failed, which a bare false would not.
    QVERIFY2(out.succeeded(), qPrintable(out.errorText));
    QCOMPARE(out.otpReference.value_or(QString()), QStringLiteral("SMS-OTP-00001"));

    const QList<FakeRequest> sent = m_env->server.requestsTo(QString::fromLatin1(Otp::kCreateFunction));
    // The size is checked first because a failed QCOMPARE leaves the function, so first() below is
    // not reached with an empty list.
    QCOMPARE(sent.size(), 1);
    const FakeRequest &req = sent.first();
    QCOMPARE(req.method, QByteArray("POST"));
    // The whole object is compared, so an extra member in the request body fails the test as well
    // as a missing one.
    QCOMPARE(req.json(), QJsonObject({{QStringLiteral("reason"), QStringLiteral("Backdating request for invoice 00042")}}));
    QCOMPARE(req.header("authorization"),
             QByteArray("Basic ") + QByteArray("sample-api-key:sample-api-secret").toBase64());
    QCOMPARE(req.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
    QCOMPARE(req.header("accept"), QByteArray("application/json"));
    // The 45 seconds are converted to milliseconds because QCOMPARE needs the same type on both
    // sides.
    QCOMPARE(Otp::createRequest(QString()).timeout, std::chrono::milliseconds(45s));

    // A create answer without otp_code keeps an empty reference.
    m_env->server.onMethod("POST", QString::fromLatin1(Otp::kCreateFunction), [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}});
    });
    const Otp::Outcome bare = QCoro::waitFor(Otp::requestCode(m_env->api, QStringLiteral("r")));
    QVERIFY(bare.succeeded());
    // Compared as an optional on purpose. An empty reference is a set value, and value_or would
    // make it look the same as no reference at all.
    QCOMPARE(bare.otpReference, std::optional<QString>(QString()));
}

void TestOtpVerification::verifyBody()
{
    // The body is built before a code has been requested. It can name SMS-OTP-00001 in advance
    // because that is the first reference a fresh backend gives out.
    const QJsonObject body = Otp::verifyBody(QStringLiteral("SMS-OTP-00001"), QStringLiteral("123456"),
                                             QStringLiteral("cashier@shop.test"), m_env->clock.today());
    const QJsonObject expected{{QStringLiteral("name"), QStringLiteral("SMS-OTP-00001")},
                               {QStringLiteral("user_email"), QStringLiteral("cashier@shop.test")},
                               {QStringLiteral("date"), QStringLiteral("2026-03-09")},
                               {QStringLiteral("otp_code"), QStringLiteral("123456")}};
    QCOMPARE(body, expected);

    // Makes the backend issue the reference that the body already names, so that the check below
    // has something to match.
    QCoro::waitFor(Otp::requestCode(m_env->api, QStringLiteral("why")));
    const Otp::Outcome out = QCoro::waitFor(Otp::verifyCode(m_env->api, body));
    QVERIFY2(out.succeeded(), qPrintable(out.errorText));
    const FakeRequest req = m_env->server.lastRequestTo(QString::fromLatin1(Otp::kVerifyFunction));
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.json(), expected);
    QCOMPARE(req.header("accept"), QByteArray("application/json"));
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
    QVERIFY(req.header("authorization").startsWith("Basic "));
    QCOMPARE(Otp::verifyRequest(body).timeout, std::chrono::milliseconds(45s));
}

void TestOtpVerification::verifyWithoutReferenceSendsTheCode()
{
    const QJsonObject body = Otp::verifyBody(QString(), QStringLiteral("123456"), QStringLiteral("a@b.c"), m_env->clock.today());
    // With an empty reference the name member falls back to the code itself. No code is requested
    // in this test, and the sample backend still accepts the body.
    QCOMPARE(body.value(QStringLiteral("name")).toString(), QStringLiteral("123456"));
    QVERIFY(QCoro::waitFor(Otp::verifyCode(m_env->api, body)).succeeded());
}

void TestOtpVerification::verifyAgainstSampleBackend_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("reuse");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::newRow("known code") << QStringLiteral("123456") << false << true << QString();
    // The server's refusal reads "OTP verification unsuccessful": it must not pass.
    QTest::newRow("wrong code") << QStringLiteral("654321") << false << false
                                << QStringLiteral("OTP verification unsuccessful");
    // The first use succeeds and spends the reference, so the second one with the same right code
    // is refused as expired.
    QTest::newRow("reference used twice") << QStringLiteral("123456") << true << false << QStringLiteral("OTP has expired");
}

void TestOtpVerification::verifyAgainstSampleBackend()
{
    QFETCH(QString, code);
    QFETCH(bool, reuse);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const Otp::Outcome created = QCoro::waitFor(Otp::requestCode(m_env->api, QStringLiteral("why")));
    const QJsonObject body = Otp::verifyBody(created.otpReference.value_or(QString()), code, QStringLiteral("a@b.c"),
                                             m_env->clock.today());
    // Sends the identical body once beforehand, and insists that it passes. Otherwise a refusal
    // below could come from a wrong body and not from the reuse.
    if (reuse)
        QVERIFY(QCoro::waitFor(Otp::verifyCode(m_env->api, body)).succeeded());
    const Otp::Outcome out = QCoro::waitFor(Otp::verifyCode(m_env->api, body));
    QCOMPARE(out.succeeded(), ok);
    // For the accepted row the expected text is empty, so a success must not leave an error text
    // behind.
    QCOMPARE(out.errorText, text);
    if (!ok)
        QCOMPARE(out.kind, Otp::Outcome::Kind::Rejected);
}

void TestOtpVerification::noServerAddressIsANetworkError()
{
    m_env->session.base.clear();
    const Otp::Outcome out = QCoro::waitFor(Otp::requestCode(m_env->api, QStringLiteral("why")));
    QCOMPARE(out.kind, Otp::Outcome::Kind::Failure);
    QCOMPARE(out.errorText, QStringLiteral("Network error: Base URL not configured. Please set up server URL first."));
    // The failure must come before anything is sent. An address error reported after a request had
    // gone out would still match the text above but fail here.
    QVERIFY(m_env->server.requests().isEmpty());
}

void TestOtpVerification::codeNeverLogged()
{
    const QString code = QStringLiteral("918273");
    SampleBackend::Options options;
    options.extra.insert(QStringLiteral("otp_code"), code);
    // The new backend is constructed on the same server before the old one is destroyed, which is
    // the order in which make_unique and the assignment run.
    m_env->backend = std::make_unique<SampleBackend>(m_env->server, options);

    // Capturing starts after the backend is replaced, and before the first call that carries the
    // code or the reference.
    LogCapture log;
    const Otp::Outcome created = QCoro::waitFor(Otp::requestCode(m_env->api, QStringLiteral("why")));
    const QString reference = created.otpReference.value_or(QString());
    QVERIFY(!reference.isEmpty());
    // A wrong code, the right one, and a refusal that quotes the code back.
    QVERIFY(!QCoro::waitFor(Otp::verifyCode(m_env->api, Otp::verifyBody(reference, QStringLiteral("555111"), "a@b.c", m_env->clock.today())))
                 .succeeded());
    // The same reference still works after the wrong try above, so a refusal does not use it up.
    QVERIFY(QCoro::waitFor(Otp::verifyCode(m_env->api, Otp::verifyBody(reference, code, "a@b.c", m_env->clock.today()))).succeeded());
    // The handler stays with the server after this statement, so it holds its own copy of the
    // code.
    m_env->server.onMethod("POST", QString::fromLatin1(Otp::kVerifyFunction), [code](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("message"), QStringLiteral("Code %1 is invalid").arg(code)}});
    });
    QVERIFY(!QCoro::waitFor(Otp::verifyCode(m_env->api, Otp::verifyBody(reference, code, "a@b.c", m_env->clock.today())))
                 .succeeded());

    // Guards the search below: with nothing logged, no leak could be found and the test would pass
    // without having shown anything.
    QVERIFY(log.lines().size() > 3);
    const QString leak = log.findLeak({code, QStringLiteral("555111"), reference, QString::fromLatin1(SampleBackend::kApiKey),
                                       QString::fromLatin1(SampleBackend::kApiSecret),
                                       QString::fromLatin1(SampleBackend::kSessionId)});
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestOtpVerification::countdownRunsDownOnTheClock()
{
    ResendCountdown countdown(m_env->clock);
    // The spy is attached before start, so that a change signalled by start itself is counted too.
    QSignalSpy changed(&countdown, &ResendCountdown::changed);
    countdown.start();
    QCOMPARE(countdown.remaining(), 60);
    QVERIFY(!countdown.canResend());

    QList<int> seen;
    // Takes 59 single steps from 60 down to 1, checking after each that resending is still barred.
    for (int i = 0; i < 59; ++i) {
        m_env->clock.advance(1s);
        seen << countdown.remaining();
        QVERIFY(!countdown.canResend());
    }
    QCOMPARE(seen.first(), 59);
    QCOMPARE(seen.last(), 1);
    // The time is now 59.999 seconds, and the last second must not end early. The single
    // millisecond that follows completes the minute and frees the resend.
    m_env->clock.advance(999ms);
    QCOMPARE(countdown.remaining(), 1);
    m_env->clock.advance(1ms);
    QCOMPARE(countdown.remaining(), 0);
    QVERIFY(countdown.canResend());
    QVERIFY(!countdown.isRunning());
    // The count agrees with one change for the start and one for each of the 60 steps.
    QCOMPARE(changed.size(), 61);
    // The countdown has ended: no wait is left on the clock.
    QCOMPARE(m_env->clock.pendingDelays(), 0);
}

void TestOtpVerification::countdownStopsAndRestarts()
{
    // Held by pointer so that the countdown can be destroyed in mid-count while the clock lives
    // on.
    auto countdown = std::make_unique<ResendCountdown>(m_env->clock);
    countdown->start();
    m_env->clock.advance(10s);
    QCOMPARE(countdown->remaining(), 50);
    countdown->stop();
    m_env->clock.advance(5s);
    // Stopping keeps the value reached: five more seconds pass and 50 stays 50. The wait is also
    // withdrawn from the clock instead of being left to run out.
    QCOMPARE(countdown->remaining(), 50);
    QCOMPARE(m_env->clock.pendingDelays(), 0);

    // A restart counts from 60 again, with only one step a second.
    countdown->start();
    m_env->clock.advance(3s);
    QCOMPARE(countdown->remaining(), 57);
    // Started again while still running. If the earlier wait stayed active beside the new one, the
    // next second would take two steps and give 58 instead of 59.
    countdown->start();
    m_env->clock.advance(1s);
    QCOMPARE(countdown->remaining(), 59);

    // Gone while counting: the pending step does nothing.
    countdown.reset();
    m_env->clock.advance(2s);
    QCOMPARE(m_env->clock.pendingDelays(), 0);
}

// Runs without a GUI but with an application object, whose event loop the waiting calls need. The
// moc file is included after it because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestOtpVerification)
#include "tst_OtpVerification.moc"
