#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QString>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class ResendCountdown;

// The one-time-code page: authorises one action (a change of posting date at
// checkout) with a code the server sends to the signed-in user's phone. It
// asks for a code as soon as it is shown, lets the user ask again 60 seconds
// after a code was sent, and verifies the code typed. After a verified code it
// runs `onVerified` once and closes accepted; its close button closes it
// rejected at any time. A click outside does not close it.
class OTPVerificationPage : public BarrierDialog
{
    Q_OBJECT
public:
    OTPVerificationPage(AppContext &ctx, QString reason, QString userEmail, std::function<void()> onVerified,
                        QWidget *context);
    ~OTPVerificationPage() override;

    const QString &reason() const { return m_reason; }
    const QString &userEmail() const { return m_userEmail; }

    // What the page shows now.
    QString errorMessage() const { return m_errorMessage; }
    QString successMessage() const { return m_successMessage; }
    bool isRequesting() const { return m_isRequesting; }
    bool isVerifying() const { return m_isVerifying; }
    int resendCountdown() const;
    bool canResend() const;
    QLineEdit *codeField() const { return m_codeField; }
    QPushButton *resendButton() const { return m_resendButton; }
    QPushButton *verifyButton() const { return m_verifyButton; }
    QToolButton *closeButton() const { return m_closeButton; }

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> requestOTP();
    QCoro::Task<> verifyOTP();
    void startResendTimer();
    void refresh();
    void fitCard();
    void showNotice(const QString &text, bool isError, int durationMs);
    bool isOpen() const { return !m_closed; }

    AppContext &m_ctx;
    const QString m_reason;
    const QString m_userEmail;
    std::function<void()> m_onVerified;

    bool m_isVerifying = false;
    bool m_isRequesting = false;
    QString m_errorMessage;
    QString m_successMessage;
    QString m_otpReference;
    ResendCountdown *m_countdown;
    bool m_started = false;
    bool m_closed = false;
    bool m_verified = false;

    QWidget *m_content = nullptr;
    QFrame *m_codeBox = nullptr;
    QLabel *m_codeIcon = nullptr;
    QLineEdit *m_codeField = nullptr;
    QLabel *m_codeCheck = nullptr;
    QFrame *m_errorBox = nullptr;
    QLabel *m_errorText = nullptr;
    QFrame *m_successBox = nullptr;
    QLabel *m_successText = nullptr;
    QPushButton *m_resendButton = nullptr;
    QPushButton *m_verifyButton = nullptr;
    QToolButton *m_closeButton = nullptr;
};

// Opens the page over `context`'s window and completes when it has closed:
// true after a verified code (once `onVerified` has run), false otherwise.
QCoro::Task<bool> showOTPVerificationPage(QWidget *context, AppContext &ctx, QString reason, QString userEmail,
                                          std::function<void()> onVerified);
