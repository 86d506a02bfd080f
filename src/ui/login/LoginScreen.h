/*
 * Declares the page widget that joins the sign-in service, the remembered identifiers and the two
 * cards. Its state is kept in plain members with public accessors, so a caller can check it
 * without looking into the widgets. Saving the server address and signing in are coroutines: while
 * one waits, control can return to the event loop, so the page may be resized, edited or closed
 * before the rest runs. Moving to another page is left to whoever listens to the signal that
 * carries a route.
 */
#pragma once

#include "core/login/RememberedIdentifiers.h"
#include "core/login/SignInReply.h"
#include "core/login/SignInService.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <qcorotask.h>

struct AppContext;
class BrandingPanel;
class OffsetHost;
class QHBoxLayout;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;
class QVariantAnimation;
class ServerSetupCard;
class SignInCard;

// The server set-up and sign-in page ("/login"). It shows the server card
// while no server address is configured, else the sign-in card; on wide
// windows the branding panel fills the left half.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(AppContext &ctx, QWidget *parent = nullptr);
    ~LoginScreen() override;

    // Windows wider than this show the branding panel.
    static constexpr int kPanelMinWidth = 800;
    static constexpr int kWideWidth = 1000;
    // Maximum card width for a window width: 440 wide, 400 medium, 380 narrow.
    static int cardMaxWidth(int windowWidth);

    // State, for tests and accessibility.
    bool showsServerCard() const { return m_showBaseUrlSetup; }
    bool isLoading() const { return m_isLoading; }
    bool isSavingBaseUrl() const { return m_isSavingBaseUrl; }
    bool showsRecentUsers() const { return m_showRecentUsers; }
    bool rememberMe() const { return m_rememberMe; }
    QString loginType() const { return m_loginType; }
    QString usernameError() const { return m_usernameError; }
    QString passwordError() const { return m_passwordError; }
    QString baseUrlError() const;
    // Returns a copy of the list, so changing it leaves the screen's own entries as they are.
    QList<RememberedIdentifiers::Entry> savedCredentials() const { return m_savedCredentials; }
    BrandingPanel *brandingPanel() const { return m_panel; }
    ServerSetupCard *serverCard() const { return m_serverCard; }
    SignInCard *signInCard() const { return m_signInCard; }
    // Hands out the member itself, so the reference is good only while the screen lives.
    SignInService &service() { return m_service; }

Q_SIGNALS:
    void navigateTo(const QString &route);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Qt calls this at each show, not just the first, so work meant to run once needs a guard.
    void showEvent(QShowEvent *event) override;
    // Sees only the objects on which this screen was installed as an event filter; returning true
    // keeps the event from the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Server address set-up.
    QCoro::Task<> saveBaseUrl();
    void checkBaseUrlSetup();
    void triggerBaseUrlVibration(const QString &message);
    void setShowBaseUrlSetup(bool show);

    // Sign-in.
    QCoro::Task<> login();
    bool validateForm();
    void triggerGentleVibrationAndShake(SignInOutcome::Field field, const QString &message);
    void setUsernameError(const QString &text);
    void setPasswordError(const QString &text);
    void setLoading(bool loading);
    void updateGreeting();
    void updateLoginTypeDisplay();
    void updateFooter();
    void forgotPassword();

    // Remembered identifiers.
    void loadSavedCredentials();
    void saveToQuickAccess(const QString &identifier, const QString &type);
    void saveRememberMe(const QString &identifier);
    void removeCredential(const QString &identifier);
    void chooseCredential(const QString &identifier, const QString &type);
    void setShowRecentUsers(bool show);
    void onUsernameFocusChanged(bool focused);

    void haptic();
    void applyWidth(int width);
    void startSlideIn();

    // A reference, not owned: the context has to outlive the screen.
    AppContext &m_ctx;
    SignInService m_service;
    // Owned here and freed before the QWidget base deletes the child widgets, so a child must not
    // reach for it while it is torn down.
    std::unique_ptr<RememberedIdentifiers> m_remembered;

    QHBoxLayout *m_row = nullptr;
    BrandingPanel *m_panel = nullptr;
    QScrollArea *m_column = nullptr;
    // Not a QObject, so no parent widget frees it; the layout it is added to does.
    QSpacerItem *m_rest = nullptr;
    QWidget *m_cards = nullptr;
    OffsetHost *m_slideHost = nullptr;
    QVariantAnimation *m_slide = nullptr;
    ServerSetupCard *m_serverCard = nullptr;
    SignInCard *m_signInCard = nullptr;

    bool m_isLoading = false;
    bool m_isPasswordVisible = false;
    bool m_rememberMe = false;
    bool m_showRecentUsers = false;
    bool m_showBaseUrlSetup = false;
    bool m_isSavingBaseUrl = false;
    bool m_firstFrameDone = false;
    QString m_loginType;
    QString m_greeting;
    QString m_usernameError;
    QString m_passwordError;
    QList<RememberedIdentifiers::Entry> m_savedCredentials;
};
