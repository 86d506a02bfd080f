/*
 * Drives the one-time-code page against a fake server, a clock the test moves by hand and a
 * recording notifier. Each test opens the page through Opened, which starts the page's coroutine
 * and keeps the callback count and the final outcome for the test to read. Server answers arrive
 * through the event loop, so the tests wait for them with the QTRY macros, while the countdown and
 * the closing delay move with m_env->clock.advance(). Handlers that replace a server answer must
 * be in place before the page sends the request concerned.
 */
#include "LogCapture.h"
#include "SampleOtp.h"
#include "ShellTestEnv.h"
#include "ui/otp/OTPVerificationPage.h"
#include "core/otp/OtpService.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString kReason = QStringLiteral("Backdating request for invoice 00042");
const QString kEmail = QStringLiteral("demo@nuvex.test");

// Opens the page the way the checkout does and keeps what it reports.
struct Opened
{
    QWidget window;
    int verifiedCalls = 0;
    // Empty while the page's flow runs, so "not finished" stays distinct from "finished with
    // false".
    std::optional<bool> result;
    // Turns null when the page is deleted, which lets a test wait for that and keeps the
    // destructor off a dead page.
    QPointer<OTPVerificationPage> page;

    explicit Opened(AppContext &ctx)
    {
        window.resize(1000, 700);
        window.show();
        // run() comes back at its first suspension with the page already built, so the lookup has
        // to follow it. The dropped task does not stop the coroutine, which goes on from the event
        // loop.
        run(ctx);
        page = window.findChild<OTPVerificationPage *>();
    }

    // A check that failed returns early: the page's flow must end while this
    // object still exists, since it writes its outcome here.
    ~Opened()
    {
        if (result)
            return;
        // The cast yields null for a page that is already gone, and then only the wait below
        // remains.
        if (auto *dialog = qobject_cast<QDialog *>(page.data()))
            dialog->reject();
        // Rejecting only starts the end of the flow; the coroutine needs the event loop to resume
        // and store its result. Aborting after 5 s is better than letting it write into a
        // destroyed object.
        if (!QTest::qWaitFor([this] { return result.has_value(); }, 5000))
            qFatal("the one-time-code page's flow did not end");
    }

    QCoro::Task<> run(AppContext &ctx)
    {
        // Counts calls instead of setting a flag, so a second authorisation would show as 2.
        std::function<void()> onVerified = [this] { ++verifiedCalls; };
        const bool verified = co_await showOTPVerificationPage(&window, ctx, kReason, kEmail, std::move(onVerified));
        // Written last: once result has a value, run() no longer touches this object.
        result = verified;
    }
};

} // namespace

class TestOTPVerificationPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void asksForACodeOnOpenAndCountsDown();
    void verifiedCodeAuthorisesOnceAfterHalfASecond();
    void unsuccessfulAnswerNeverAuthorises_data();
    void unsuccessfulAnswerNeverAuthorises();
    void blankCodeSendsNothing();
    void failedRequestLeavesResendLocked();
    void closingEndsCountdownAndIgnoresLateAnswers();

private:
    std::unique_ptr<ShellTestEnv> m_env;
};

void TestOTPVerificationPage::init()
{
    // The fixed day comes back as "2026-02-03" in the verification request.
    m_env = std::make_unique<ShellTestEnv>(QDateTime(QDate(2026, 2, 3), QTime(9, 30)));
    m_env->signIn(QStringLiteral("Admin"));
    // Request counts in the tests start from zero, whatever the set-up sent.
    m_env->server.clearRequests();
}

void TestOTPVerificationPage::cleanup()
{
    // Each test's Opened is a local and is gone by now, so the context outlives the page that uses
    // it.
    m_env.reset();
}

void TestOTPVerificationPage::asksForACodeOnOpenAndCountsDown()
{
    Opened opened(m_env->ctx);
    OTPVerificationPage *page = opened.page;
    QVERIFY(page);
    QVERIFY(page->isVisible());

    // Asked at once, before anything is typed.
    QVERIFY(page->isRequesting());
    QCOMPARE(page->resendButton()->text(), QStringLiteral("Sending..."));
    QVERIFY(!page->resendButton()->isEnabled());
    QVERIFY(page->verifyButton()->isEnabled());

    QTRY_VERIFY(!page->isRequesting());
    const QList<FakeRequest> creates = m_env->server.requestsTo(QString::fromLatin1(Otp::kCreateFunction));
    QCOMPARE(creates.size(), 1);
    QCOMPARE(creates.first().json().value(QStringLiteral("reason")).toString(), kReason);
    QCOMPARE(page->successMessage(), QStringLiteral("OTP sent successfully! Enter the code to verify."));
    QCOMPARE(m_env->notifier.messages().last(), QStringLiteral("OTP sent successfully to your registered phone number"));

    QCOMPARE(page->resendButton()->text(), QStringLiteral("Resend in 60s"));
    QVERIFY(!page->resendButton()->isEnabled());
    // Steps one second at a time so that every label from 59 down to 1 is seen; the 60th second,
    // after the loop, unlocks the button.
    for (int left = 59; left >= 1; --left) {
        m_env->clock.advance(1s);
        QCOMPARE(page->resendButton()->text(), QStringLiteral("Resend in %1s").arg(left));
        QVERIFY(!page->resendButton()->isEnabled());
    }
    m_env->clock.advance(1s);
    QVERIFY(page->canResend());
    QVERIFY(page->resendButton()->isEnabled());
    QVERIFY(page->resendButton()->text().endsWith(QStringLiteral("Resend OTP")));

    // A resend asks again and starts a new countdown.
    QTest::mouseClick(page->resendButton(), Qt::LeftButton);
    // The log was not cleared, so 2 is the request made on opening plus this one.
    QTRY_COMPARE(m_env->server.requestsTo(QString::fromLatin1(Otp::kCreateFunction)).size(), 2);
    QTRY_COMPARE(page->resendButton()->text(), QStringLiteral("Resend in 60s"));
    page->closeButton()->click();
    QTRY_VERIFY(opened.result.has_value());
}

void TestOTPVerificationPage::verifiedCodeAuthorisesOnceAfterHalfASecond()
{
    // Created before the page so that it covers the whole flow.
    LogCapture log;
    Opened opened(m_env->ctx);
    OTPVerificationPage *page = opened.page;
    QTRY_VERIFY(!page->isRequesting());

    // The spaces around the code must be gone from the request: the body below carries "123456".
    QTest::keyClicks(page->codeField(), QStringLiteral(" 123456 "));
    QTest::keyClick(page->codeField(), Qt::Key_Return);
    QVERIFY(page->isVerifying());
    QCOMPARE(page->verifyButton()->text(), QStringLiteral("Verifying..."));
    QVERIFY(!page->verifyButton()->isEnabled());
    // Enter again while the first check is out sends nothing more.
    QTest::keyClick(page->codeField(), Qt::Key_Return);
    QTRY_COMPARE(page->successMessage(), QStringLiteral("OTP verified successfully! Date selection authorized."));

    const QList<FakeRequest> verifies = m_env->server.requestsTo(QString::fromLatin1(Otp::kVerifyFunction));
    QCOMPARE(verifies.size(), 1);
    const QJsonObject expected{{QStringLiteral("name"), QStringLiteral("SMS-OTP-00001")},
                               {QStringLiteral("user_email"), kEmail},
                               {QStringLiteral("date"), QStringLiteral("2026-02-03")},
                               {QStringLiteral("otp_code"), QStringLiteral("123456")}};
    QCOMPARE(verifies.first().json(), expected);
    QCOMPARE(m_env->notifier.messages().last(), QStringLiteral("OTP verified successfully! Date selection authorized."));

    // The success text stays for 500 ms before the page closes with true.
    m_env->clock.advance(499ms);
    QCOMPARE(opened.verifiedCalls, 0);
    QVERIFY(page->isVisible());
    m_env->clock.advance(1ms);
    // Compared without waiting, so the callback has to run within advance() itself; the outcome
    // and the page's deletion may take further turns of the event loop.
    QCOMPARE(opened.verifiedCalls, 1);
    QTRY_VERIFY(opened.result.has_value());
    QCOMPARE(*opened.result, true);
    QTRY_VERIFY(opened.page.isNull());

    const QString leak = log.findLeak({QStringLiteral("123456"), QStringLiteral("SMS-OTP-00001")});
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestOTPVerificationPage::unsuccessfulAnswerNeverAuthorises_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unsuccessful") << QByteArray(R"({"message":{"status":"error","message":"OTP verification unsuccessful"}})")
                                  << QStringLiteral("OTP verification unsuccessful");
    // No status at all: the data object alone must not count as success.
    QTest::newRow("data but expired") << QByteArray(R"({"message":{"message":"OTP expired","data":{"name":"X"}}})")
                                      << QStringLiteral("OTP expired");
    // The error member outweighs the success status, and its text is what the page shows.
    QTest::newRow("success with an error member")
        << QByteArray(R"({"message":{"status":"success","error":"Wrong user"}})") << QStringLiteral("Wrong user");
}

void TestOTPVerificationPage::unsuccessfulAnswerNeverAuthorises()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    // The answer is captured by value because the handler stays with the server after this
    // function returns.
    m_env->server.onMethod("POST", QString::fromLatin1(Otp::kVerifyFunction), [answer](const FakeRequest &) {
        return FakeResponse::raw(answer, "application/json");
    });
    Opened opened(m_env->ctx);
    OTPVerificationPage *page = opened.page;
    QTRY_VERIFY(!page->isRequesting());

    QTest::keyClicks(page->codeField(), QStringLiteral("123456"));
    QTest::mouseClick(page->verifyButton(), Qt::LeftButton);
    QTRY_VERIFY(!page->isVerifying());
    QCOMPARE(page->errorMessage(), shown);
    QCOMPARE(page->successMessage(), QString());
    QCOMPARE(m_env->notifier.shown().last().message, shown);
    QVERIFY(m_env->notifier.shown().last().options.isError);
    QCOMPARE(page->codeField()->text(), QStringLiteral("123456"));

    // Four times the 500 ms after which a verified code would close the page.
    m_env->clock.advance(2s);
    QCoreApplication::processEvents();
    QCOMPARE(opened.verifiedCalls, 0);
    QVERIFY(!opened.result.has_value());
    QVERIFY(page->isVisible());

    // Typing clears the error.
    QTest::keyClick(page->codeField(), Qt::Key_Backspace);
    QCOMPARE(page->errorMessage(), QString());
    page->closeButton()->click();
    QTRY_VERIFY(opened.result.has_value());
    QCOMPARE(*opened.result, false);
}

void TestOTPVerificationPage::blankCodeSendsNothing()
{
    Opened opened(m_env->ctx);
    OTPVerificationPage *page = opened.page;
    QTRY_VERIFY(!page->isRequesting());
    QTest::keyClicks(page->codeField(), QStringLiteral("   "));
    QTest::mouseClick(page->verifyButton(), Qt::LeftButton);
    QCOMPARE(page->errorMessage(), QStringLiteral("Please enter the OTP code"));
    QCOMPARE(m_env->notifier.shown().last().options.durationMs, 3000);
    // Gives a request that was merely queued the chance to go out, so that the zero below means
    // something.
    QCoreApplication::processEvents();
    QCOMPARE(m_env->server.requestsTo(QString::fromLatin1(Otp::kVerifyFunction)).size(), 0);
    page->closeButton()->click();
    QTRY_VERIFY(opened.result.has_value());
}

void TestOTPVerificationPage::failedRequestLeavesResendLocked()
{
    // Set before the page opens, since opening already sends the request.
    m_env->server.onMethod("POST", QString::fromLatin1(Otp::kCreateFunction), [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{QStringLiteral("message"),
                                               QJsonObject{{QStringLiteral("message"), QStringLiteral("SMS gateway down")}}}},
                                  500);
    });
    Opened opened(m_env->ctx);
    OTPVerificationPage *page = opened.page;
    QTRY_VERIFY(!page->isRequesting());
    QCOMPARE(page->errorMessage(), QStringLiteral("SMS gateway down"));
    QCOMPARE(m_env->notifier.shown().last().options.durationMs, 4000);
    QCOMPARE(page->resendButton()->text(), QStringLiteral("Resend in 60s"));
    // Twice the full countdown: the label still reads 60s, so no countdown runs after a failed
    // request and the button stays locked.
    m_env->clock.advance(120s);
    QVERIFY(!page->resendButton()->isEnabled());
    QCOMPARE(page->resendButton()->text(), QStringLiteral("Resend in 60s"));
    page->closeButton()->click();
    QTRY_VERIFY(opened.result.has_value());
}

void TestOTPVerificationPage::closingEndsCountdownAndIgnoresLateAnswers()
{
    Opened opened(m_env->ctx);
    QPointer<OTPVerificationPage> page = opened.page;
    QTRY_VERIFY(!page->isRequesting());
    m_env->clock.advance(5s);
    QCOMPARE(page->resendCountdown(), 55);

    // A slow verification, then the close button while it is out.
    m_env->server.onMethod("POST", QString::fromLatin1(Otp::kVerifyFunction), [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}}).after(150);
    });
    QTest::keyClicks(page->codeField(), QStringLiteral("123456"));
    QTest::mouseClick(page->verifyButton(), Qt::LeftButton);
    // Taken after the click and before closing, so any notice the late answer caused would raise
    // the count.
    const int shownBefore = static_cast<int>(m_env->notifier.shown().size());
    page->closeButton()->click();
    QTRY_VERIFY(opened.result.has_value());
    QCOMPARE(*opened.result, false);

    QTRY_COMPARE(m_env->server.requestsTo(QString::fromLatin1(Otp::kVerifyFunction)).size(), 1);
    // Real time, longer than the answer's delay of 150, so the success does arrive after the page
    // was closed.
    QTest::qWait(300);
    m_env->clock.advance(2s);
    QCOMPARE(opened.verifiedCalls, 0);
    QCOMPARE(static_cast<int>(m_env->notifier.shown().size()), shownBefore);
    // The countdown still had most of its 55 seconds left, so nothing pending means that closing
    // ended it.
    QCOMPARE(m_env->clock.pendingDelays(), 0);
}

// The test class is declared in this source file, so its generated moc code has to be included
// below.
QTEST_MAIN(TestOTPVerificationPage)
#include "tst_OTPVerificationPage.moc"
