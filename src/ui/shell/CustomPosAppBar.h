#pragma once

#include "core/shell/RolePresentation.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcorotask.h>

struct AppContext;
class PendingRequestCounter;
class QAbstractButton;
class QDialog;
class ElidedLabel;
class QLabel;

namespace TitleBarParts {
class DateTimePill;
class RequestBubble;
class StatusDot;
class RoleChip;
class AvatarBadge;
class WindowButton;
} // namespace TitleBarParts

// The title bar of the frameless window, 48 px high above every page: brand,
// live date and time, the administrator's pending-request bubble, greeting,
// role chip, avatar (hold it to sign out) and the window controls. The whole
// bar moves the window. It redraws on every change of the session, every
// second, on window state changes and on hover.
class CustomPosAppBar : public QWidget
{
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &route)>;

    static constexpr int kHeight = 48;
    static constexpr const char *kVersion = "v" POS_VERSION;

    // `navigate` replaces the current page (sign-out goes to "/login").
    explicit CustomPosAppBar(AppContext &ctx, Navigate navigate = {}, QWidget *parent = nullptr);
    ~CustomPosAppBar() override;

    // Linux, macOS and Windows: the platforms that get this bar.
    static bool isDesktop();

    // What the bar shows now.
    QString greetingText() const;
    bool isGreetingBold() const;
    QString roleChipText() const; // empty when no chip is shown
    QRgb statusDotColor() const;
    QRgb avatarColor() const;
    RoleGlyph avatarGlyph() const;
    QColor backgroundColor() const;
    bool isRequestBubbleShown() const;
    QString requestBubbleText() const;
    QString dateText() const;
    QString timeText() const;
    bool isMaximised() const { return m_maximised; }

    PendingRequestCounter &counter() const { return *m_counter; }
    QWidget *avatar() const;
    QWidget *requestBubble() const;
    QAbstractButton *minimiseButton() const;
    QAbstractButton *maximiseButton() const;
    QAbstractButton *closeButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void redraw();
    void initWindowState();
    QCoro::Task<> startTimeUpdater();
    QString getGreeting() const;
    void checkUserAndStartCountChecker();
    void scheduleCountChecker();
    QString checkKey() const;
    void toggleMaximise();

    // Hold on the avatar: asks what signing out would lose when something is
    // at stake, else asks to confirm (showLogoutDialog).
    void requestSignOut();
    void showLogoutDialog();
    QCoro::Task<> requestClose();
    QCoro::Task<> confirmLogout(QPointer<QDialog> dialog);
    void showCountInfoDialog();
    void openMaterialRequestsDialog();

    AppContext &m_ctx;
    Navigate m_navigate;
    PendingRequestCounter *m_counter;

    bool m_maximised = false;
    QDateTime m_currentTime;
    QRgb m_tint = 0; // role colour of the tint; 0 for a white bar
    bool m_checkScheduled = false;
    QString m_lastCheck; // role test and address of the last check of a signed-in user
    bool m_loggingOut = false;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QDialog> m_logoutDialog;

    TitleBarParts::DateTimePill *m_dateTime = nullptr;
    TitleBarParts::RequestBubble *m_bubble = nullptr;
    TitleBarParts::StatusDot *m_statusDot = nullptr;
    ElidedLabel *m_greeting = nullptr;
    TitleBarParts::RoleChip *m_roleChip = nullptr;
    TitleBarParts::AvatarBadge *m_avatar = nullptr;
    TitleBarParts::WindowButton *m_minimise = nullptr;
    TitleBarParts::WindowButton *m_maximise = nullptr;
    TitleBarParts::WindowButton *m_close = nullptr;
};
