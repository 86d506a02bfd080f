/*
 * Draws the title bar of the application window and answers its clicks: brand, clock,
 * pending-request bubble, signed-in user and window buttons. The state lives in the sign-in, the
 * reachability probe, the request counter and the window; their signals and a one-second tick lead
 * to redraw(), which copies it into the widgets. redraw() also notices when the counter no longer
 * matches the user's role and queues a new check. Signing out runs as a coroutine that can outlast
 * the bar, so it tests a guarded pointer after each wait. The widgets must be built before the
 * first redraw(), which uses them without testing most of them.
 */
#include "ui/shell/CustomPosAppBar.h"

#include "core/AppContext.h"
#include "core/platform/Clock.h"
#include "core/platform/InternetProbe.h"
#include "core/platform/Logging.h"
#include "core/session/AuthProvider.h"
#include "core/session/PermissionHelper.h"
#include "ui/widgets/BarrierDialog.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/LayerArea.h"
#include "ui/widgets/SignOutGate.h"
#include "ui/style/Icons.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/shell/TitleBarParts.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "core/transfers/PendingRequestCounter.h"
#include "ui/widgets/ReadFailedView.h"
#include "ui/transfers/ViewMaterialRequestsDialog.h"
#include "ui/style/Tones.h"
#include "ui/style/Palette.h"
#include "ui/style/ShellStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

using namespace TitleBarParts;

namespace {

const QString kNotLoggedIn = QStringLiteral("Not Logged In");
constexpr QRgb kRed = Palette::red;
constexpr QRgb kAmber = Palette::amber;
constexpr QRgb kGreen = Palette::green;

// The three-value arg() fills the places in a single pass, so a percent sign inside one of the
// colours could not be taken for another place marker.
QString buttonStyle(const QString &bg, const QString &fg, const QString &hover)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                          " padding: 9px 20px; font-family: Inter; font-size: 13px; font-weight: 600; }"
                          "QPushButton:hover { background: %3; }")
        .arg(bg, fg, hover);
}

QLabel *textLabel(const QString &text, const QString &style, QWidget *parent)
{
    // Plain text keeps markup characters in a string visible as typed; by default a label guesses
    // whether its text is rich text.
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

// A glyph on a softly tinted round tile, for dialog titles.
QLabel *glyphTile(Icons::Glyph glyph, QRgb color, QWidget *parent)
{
    // Painted at twice the size for sharp edges on dense screens: 72 by 72 pixels with a ratio of
    // 2 measure 36 by 36 in layout units, and the painter below works in those units.
    QPixmap pm(QSize(36, 36) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while it is still being painted on.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = QColor::fromRgba(color);
        tint.setAlphaF(0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(0, 0, 36, 36), 10, 10);
        // The glyph is centred in the tile: 8 of margin, 20 of glyph and 8 of margin make up the
        // 36.
        Icons::paint(p, glyph, QRectF(8, 8, 20, 20), QColor::fromRgba(color));
    }
    auto *label = new QLabel(parent);
    label->setPixmap(pm);
    label->setFixedSize(36, 36);
    return label;
}

} // namespace

CustomPosAppBar::CustomPosAppBar(AppContext &ctx, Navigate navigate, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_navigate(std::move(navigate))
    , m_counter(new PendingRequestCounter(ctx.api, ctx.auth, ctx.clock, this))
    , m_currentTime(ctx.clock.now())
{
    setObjectName(QStringLiteral("CustomPosAppBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The window buttons stay reachable while toasts show.
    NotificationOverlay::keepClear(this);
    // And while a sheet is open over the page.
    LayerArea::markTitleBar(this);
    // Has to come before the connections and initWindowState(), since the slots and redraw() write
    // to the widgets created here.
    build();

    // Sign-in, reachability and counter all end in the same full redraw, so no signal needs to
    // know which part of the bar it affects. With the bar as receiver, Qt drops the connections
    // when it is destroyed.
    connect(&m_ctx.auth, &AuthProvider::changed, this, &CustomPosAppBar::redraw);
    connect(&m_ctx.probe.reachability(), &Reachability::changed, this, &CustomPosAppBar::redraw);
    connect(m_counter, &PendingRequestCounter::changed, this, &CustomPosAppBar::redraw);
    // A request created, approved or stopped anywhere: the count is stale.
    connect(&m_ctx.materialRequests, &MaterialRequestEvents::requestsChanged, m_counter,
            &PendingRequestCounter::refreshCountManually);

    initWindowState();
    // Runs only up to its first wait and then returns here; the loop goes on from the event loop.
    startTimeUpdater();
    // After the first frame.
    QTimer::singleShot(0, this, [this] { checkUserAndStartCountChecker(); });
    redraw();
}

CustomPosAppBar::~CustomPosAppBar()
{
    // The window can outlive the bar, so the filter is taken off it. A bar that is its own window
    // never installed one, see initWindowState().
    if (m_watchedWindow && m_watchedWindow != this)
        m_watchedWindow->removeEventFilter(this);
    // The counter (a child) stops its timer as it goes.
}

// Decided at compile time. Where it is false there are no window buttons, no tracking of the
// window state and no dragging or maximising by mouse.
bool CustomPosAppBar::isDesktop()
{
#if defined(Q_OS_WIN) || defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
    return true;
#else
    return false;
#endif
}

void CustomPosAppBar::build()
{
    // Lays the bar out from left to right: brand, a stretch that pushes the rest to the right,
    // then clock, bubble, user block and window buttons. There is no right margin, so the last
    // button touches the window's edge. Texts and colours that depend on state are left to
    // redraw().
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 0, 0);
    row->setSpacing(0);

    // Brand.
    auto *logo = new BrandLogo(this);
    row->addWidget(logo, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    auto *name = textLabel(QStringLiteral("NUVEX POS"),
                           Palette::sheet(QStringLiteral("font-family: Inter; font-size: 15px; font-weight: 800; color: @navy;"
                                          " letter-spacing: 0.4px;")),
                           this);
    // Presses on the name fall through to the bar, so the window can be dragged by it. The
    // greeting below does the same.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(new TextPill(QString::fromLatin1(kVersion), QColor(Palette::navy), Palette::withAlpha(Palette::navy, 28), this),
                   0, Qt::AlignVCenter);

    row->addStretch(1);

    m_dateTime = new DateTimePill(this);
    row->addWidget(m_dateTime, 0, Qt::AlignVCenter);
    row->addSpacing(12);

    // Hidden until redraw() finds a signed-in admin; the two callbacks open the request list and
    // the count dialog.
    m_bubble = new RequestBubble([this] { openMaterialRequestsDialog(); }, [this] { showCountInfoDialog(); }, this);
    m_bubble->setVisible(false);
    row->addWidget(m_bubble, 0, Qt::AlignVCenter);
    row->addSpacing(12);

    // User block.
    m_statusDot = new StatusDot(this);
    row->addWidget(m_statusDot, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    // On a small screen the greeting gives way (cut with an ellipsis) before
    // the clock, the bubble or the window buttons do.
    m_greeting = new ElidedLabel(QString(), 1, this);
    m_greeting->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_greeting, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    m_roleChip = new RoleChip(this);
    row->addWidget(m_roleChip, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    // The avatar starts the sign-out, and a click on it while nobody is signed in does nothing.
    m_avatar = new AvatarBadge([this] {
        if (m_ctx.auth.isLoggedIn())
            requestSignOut();
    }, this);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    row->addSpacing(10);

    if (isDesktop()) {
        m_minimise = new WindowButton(WindowButton::Kind::Minimise, this);
        m_maximise = new WindowButton(WindowButton::Kind::MaximiseRestore, this);
        m_close = new WindowButton(WindowButton::Kind::Close, this);
        // window() is looked up at the click rather than kept, so the button acts on the window
        // the bar is in by then, even if it was placed there after being built.
        connect(m_minimise, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
        connect(m_maximise, &QAbstractButton::clicked, this, &CustomPosAppBar::toggleMaximise);
        connect(m_close, &QAbstractButton::clicked, this, [this] { requestClose(); });
        row->addWidget(m_minimise);
        row->addWidget(m_maximise);
        row->addWidget(m_close);
    }
}

// Brings every widget in line with the current state. It runs at least once a second besides the
// signals, so it must be cheap, give the same result when repeated, and not start work on every
// call.
void CustomPosAppBar::redraw()
{
    const AuthProvider &auth = m_ctx.auth;
    const bool signedIn = auth.isLoggedIn();
    const RolePresentation::TitleBarRole look = RolePresentation::titleBarRole(signedIn, RolePresentation::roleOf(auth.userType()));

    m_dateTime->setDateTime(m_currentTime);

    m_bubble->setState(m_counter->requestCount(), m_counter->isLoading());
    // Both conditions are needed: a signed-out user gets no counter check from the end of this
    // method, so the counter's admin flag alone is not enough to hide the bubble.
    m_bubble->setVisible(m_counter->isAdmin() && signedIn);

    // Online is the shop's server answering, as the checkout finds it.
    const bool online = auth.isOnline() && (m_ctx.probe.reachability().isOnline());
    m_statusDot->setColor(Palette::tone(RolePresentation::statusDotTone(signedIn, online)).rgba());
    if (signedIn) {
        m_greeting->setText(getGreeting() + QStringLiteral(", ") + RolePresentation::firstName(auth.fullName(), auth.user()));
        m_greeting->setFont(ShellStyle::font(13, QFont::Bold));
        m_greeting->setColor(QColor(Palette::slate800));
    } else {
        m_greeting->setText(kNotLoggedIn);
        m_greeting->setFont(ShellStyle::font(13, QFont::Normal));
        m_greeting->setColor(QColor(Palette::slate400));
    }

    const QRgb roleColour = Palette::tone(look.roleTone).rgba();
    m_roleChip->setRole(look.text, look.glyph, roleColour);
    // A role without a text gets no chip, rather than an empty one.
    m_roleChip->setVisible(signedIn && !look.text.isEmpty());
    m_avatar->setLook(Palette::tone(look.avatarTone).rgba(), look.glyph, look.special, roleColour);

    // Zero stands for "no tint" here, in paintEvent() and in backgroundColor(). Only a role marked
    // special colours the bar.
    const QRgb tint = look.special ? roleColour : 0;
    // The background is repainted only when its tint changes; otherwise each tick of the clock
    // would repaint the whole bar.
    if (tint != m_tint) {
        m_tint = tint;
        update();
    }
    // The window buttons exist only on a desktop, hence the test.
    if (m_maximise)
        m_maximise->setRestoreGlyph(m_maximised);

    // A sign-in or a change of role reaches the counter here. A check that
    // could not start (no server address) is not repeated on every tick.
    if (signedIn && PermissionHelper::isAdmin(auth) != m_counter->isAdmin() && checkKey() != m_lastCheck)
        scheduleCountChecker();
}

// Names the circumstances of a counter check as the admin flag and the server address joined by a
// bar: an admin without a configured address gives "1|", another user "0|". When a role or an
// address changes the key changes too, and redraw() may try again.
QString CustomPosAppBar::checkKey() const
{
    const AuthProvider &auth = m_ctx.auth;
    return QString::number(PermissionHelper::isAdmin(auth)) + u'|' + (auth.isBaseUrlConfigured() ? auth.baseUrl() : QString());
}

QString CustomPosAppBar::getGreeting() const
{
    return RolePresentation::greeting(m_ctx.clock.now());
}

void CustomPosAppBar::scheduleCountChecker()
{
    // Several redraws before the event loop turns lead to one check. It is queued rather than
    // called, because redraw() may be running inside the counter's own changed signal.
    if (m_checkScheduled)
        return;
    m_checkScheduled = true;
    QTimer::singleShot(0, this, [this] { checkUserAndStartCountChecker(); });
}

void CustomPosAppBar::checkUserAndStartCountChecker()
{
    // Cleared first, so that a change noticed during the check can queue another one.
    m_checkScheduled = false;
    const AuthProvider &auth = m_ctx.auth;
    // The key is stored before the counter is called: a redraw set off by that call then finds the
    // check already made and does not queue it again. While signed out the previous key stays.
    if (auth.isLoggedIn())
        m_lastCheck = checkKey();
    m_counter->checkUserAndStartCountChecker(auth.isLoggedIn(), PermissionHelper::isAdmin(auth),
                                             auth.isBaseUrlConfigured() ? auth.baseUrl() : QString());
}

QCoro::Task<> CustomPosAppBar::startTimeUpdater()
{
    // The bar may be destroyed during a wait. The guarded pointer is tested after each one, before
    // any member is used, and ends the loop. The clock is taken as a reference beforehand, so the
    // loop does not reach through the bar for it.
    QPointer<CustomPosAppBar> self(this);
    Clock &clock = m_ctx.clock;
    const std::chrono::milliseconds second(1000);
    for (;;) {
        co_await clock.delay(second);
        if (!self)
            co_return;
        self->m_currentTime = clock.now();
        // The full redraw, not just the clock, also lets the greeting follow the time of day and
        // picks up a role change that came without a signal.
        self->redraw();
    }
}

// --- Window -----------------------------------------------------------------

void CustomPosAppBar::initWindowState()
{
    if (!isDesktop())
        return;
    // Until the bar is placed into a window, window() is the bar itself. Called again from
    // showEvent(), this moves the filter from the old window to the new one; for an unchanged
    // window it returns early, so repeated shows do no work.
    QWidget *win = window();
    if (win == m_watchedWindow)
        return;
    if (m_watchedWindow && m_watchedWindow != this)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = win;
    if (win != this)
        win->installEventFilter(this);
    // The window may already be maximised when the bar joins it, and no state-change event would
    // report that.
    m_maximised = win->isMaximized();
    if (m_maximise)
        m_maximise->setRestoreGlyph(m_maximised);
}

void CustomPosAppBar::showEvent(QShowEvent *event)
{
    // The bar may have been placed into its window after it was built.
    initWindowState();
    QWidget::showEvent(event);
}

bool CustomPosAppBar::eventFilter(QObject *watched, QEvent *event)
{
    // Follows state changes however they come about, by these buttons, a double click or the
    // system. The event is only observed: the base class's answer is passed on, so the window
    // still handles it.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange) {
        m_maximised = m_watchedWindow->isMaximized();
        redraw();
    }
    return QWidget::eventFilter(watched, event);
}

void CustomPosAppBar::toggleMaximise()
{
    // The flag itself follows the window's state-change events.
    if (m_maximised)
        window()->showNormal();
    else
        window()->showMaximized();
}

void CustomPosAppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The layers go on in order: opaque white, the role's tint at 8 %, then the shadow over both.
    // backgroundColor() works out the first two by hand, so a change of strength has to be made in
    // both places.
    p.fillRect(rect(), Qt::white);
    if (m_tint) {
        QColor tint = QColor::fromRgba(m_tint);
        tint.setAlphaF(0.08f);
        p.fillRect(rect(), tint);
    }
    // A light shadow along the bottom edge.
    QLinearGradient shade(0, height() - 4, 0, height());
    shade.setColorAt(0, Palette::withAlpha(Palette::slate900, 0));
    shade.setColorAt(1, Palette::withAlpha(Palette::slate900, 22));
    p.fillRect(QRect(0, height() - 4, width(), 4), shade);
}

void CustomPosAppBar::mousePressEvent(QMouseEvent *event)
{
    // Presses that no child widget took end up here. The system carries out the move itself, so
    // there is no mouse-move handling in the bar. A window without a native handle yet cannot be
    // moved, but the press still counts as handled.
    if (event->button() == Qt::LeftButton && isDesktop()) {
        if (QWindow *handle = window()->windowHandle())
            handle->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CustomPosAppBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Stands in for the double click on a native title bar.
    if (event->button() == Qt::LeftButton && isDesktop()) {
        toggleMaximise();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

// --- Sign-out ---------------------------------------------------------------

void CustomPosAppBar::requestSignOut()
{
    // Something at stake (a cart with lines, a sale being posted) has its own
    // question, which is then the only one: never two questions for one sign-out.
    if (signOutAsks(this, m_ctx))
        confirmLogout({});
    else
        showLogoutDialog();
}

void CustomPosAppBar::showLogoutDialog()
{
    // One logout question at a time: a second request while the dialog is open changes nothing.
    if (m_logoutDialog)
        return;
    auto *dialog = new BarrierDialog(this);
    dialog->setObjectName(QStringLiteral("LogoutDialog"));
    dialog->setCardWidth(380);
    m_logoutDialog = dialog;

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(glyphTile(Icons::Glyph::Logout, kRed, dialog->card()));
    titleRow->addWidget(textLabel(QStringLiteral("Logout"),
                                  Palette::sheet(QStringLiteral("font-family: Inter; font-size: 18px; font-weight: 700; color: @slate800;")),
                                  dialog->card()),
                        1);
    dialog->body()->addLayout(titleRow);
    dialog->body()->addWidget(textLabel(QStringLiteral("Are you sure you want to logout?"),
                                        Palette::sheet(QStringLiteral("font-family: Inter; font-size: 14px; color: @slate;")),
                                        dialog->card()));
    dialog->body()->addSpacing(6);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog->card());
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(buttonStyle(QStringLiteral("transparent"), Palette::sheet(QStringLiteral("@slate")), Palette::sheet(QStringLiteral("@slate100"))));
    auto *logout = new QPushButton(QStringLiteral("Logout"), dialog->card());
    logout->setCursor(Qt::PointingHandCursor);
    logout->setStyleSheet(buttonStyle(Palette::sheet(QStringLiteral("@red")), QStringLiteral("white"), Palette::sheet(QStringLiteral("@darkRed"))));
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addWidget(logout);
    dialog->body()->addLayout(actions);

    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The dialog can be closed and deleted while the sign-out is still waiting, so confirmLogout()
    // gets a guarded pointer. The button does not close the dialog itself: it stays open until the
    // sign-out is through, or for another try if that is declined.
    QPointer<QDialog> guard(dialog);
    connect(logout, &QPushButton::clicked, this, [this, guard] { confirmLogout(guard); });
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // open() returns at once, so the dialog lives on the heap and deletes itself through the
    // finished signal above.
    dialog->open();
}

QCoro::Task<> CustomPosAppBar::confirmLogout(QPointer<QDialog> dialog)
{
    // The flag spans both waits below, so a second click on Logout or on the avatar cannot start a
    // second sign-out. Each way out that leaves the bar alive has to reset it.
    if (m_loggingOut)
        co_return;
    m_loggingOut = true;
    QPointer<CustomPosAppBar> self(this);
    AuthProvider &auth = m_ctx.auth;
    const bool go = co_await confirmSignOut(this, m_ctx);
    // Tested after each wait and before any member is touched, as the bar may have gone with its
    // page meanwhile.
    if (!self)
        co_return;
    if (!go) {
        m_loggingOut = false;
        co_return;
    }
    qCInfo(lcAppBar).noquote() << LogSym::Start << "Signing out from the title bar";
    co_await auth.logout();
    if (!self)
        co_return;
    self->m_loggingOut = false;
    // Null when requestSignOut() skipped the logout dialog, or when that has been deleted since.
    if (dialog)
        dialog->accept();
    // Comes last, because changing the page may take this bar away with it; nothing after it uses
    // a member.
    if (self->m_navigate)
        self->m_navigate(QStringLiteral("/login"));
}

// --- Request counter ----------------------------------------------------------

void CustomPosAppBar::showCountInfoDialog()
{
    // Builds the dialog once with empty labels and lets redrawCount fill them, now and on each
    // change of the counter, so an open dialog stays current.
    auto *dialog = new BarrierDialog(this);
    dialog->setObjectName(QStringLiteral("RequestCountDialog"));
    dialog->setCardWidth(360);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(glyphTile(Icons::Glyph::Clipboard, kAmber, dialog->card()));
    titleRow->addWidget(textLabel(QStringLiteral("Request Count"),
                                  Palette::sheet(QStringLiteral("font-family: Inter; font-size: 18px; font-weight: 700; color: @slate800;")),
                                  dialog->card()),
                        1);
    dialog->body()->addLayout(titleRow);
    auto *caption = textLabel(QStringLiteral("Pending requests in date range:"),
                              Palette::sheet(QStringLiteral("font-family: Inter; font-size: 13px; color: @slate;")),
                              dialog->card());
    dialog->body()->addWidget(caption);

    auto *box = new QFrame(dialog->card());
    box->setObjectName(QStringLiteral("CountBox"));
    auto *boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(16, 14, 16, 14);
    boxCol->setSpacing(4);
    auto *countRow = new QHBoxLayout;
    countRow->addStretch(1);
    auto *glyph = new QLabel(box);
    countRow->addWidget(glyph);
    auto *number = textLabel(QString(), QString(), box);
    number->setObjectName(QStringLiteral("CountNumber"));
    countRow->addWidget(number);
    countRow->addStretch(1);
    boxCol->addLayout(countRow);
    auto *state = textLabel(QString(), QString(), box);
    state->setObjectName(QStringLiteral("CountState"));
    state->setAlignment(Qt::AlignCenter);
    boxCol->addWidget(state);
    dialog->body()->addWidget(box);

    // A count that could not be read is no count: the dialog says so and
    // offers to read it again, never "0" or "No pending requests".
    auto *failed = new ReadFailedView(QStringLiteral("pending requests"), dialog->card(), ReadFailedView::Size::Inline);
    dialog->body()->addWidget(failed);

    const QString small = Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; color: @slate500;"));
    dialog->body()->addWidget(textLabel(QStringLiteral("Tap the badge to view all requests"), small, dialog->card()));
    auto *updated = textLabel(QString(), small, dialog->card());
    updated->setObjectName(QStringLiteral("CountUpdated"));
    dialog->body()->addWidget(updated);
    dialog->body()->addWidget(textLabel(QStringLiteral("Auto-refreshes every 20 minutes"), small, dialog->card()));

    auto *refresh = new QPushButton(QStringLiteral("Refresh Now"), dialog->card());
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setStyleSheet(buttonStyle(Palette::sheet(QStringLiteral("@navy")), QStringLiteral("white"), Palette::sheet(QStringLiteral("@navyLight"))));
    auto *close = new QPushButton(QStringLiteral("Close"), dialog->card());
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(buttonStyle(QStringLiteral("transparent"), Palette::sheet(QStringLiteral("@slate")), Palette::sheet(QStringLiteral("@slate100"))));
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(close);
    actions->addWidget(refresh);
    dialog->body()->addLayout(actions);

    QPointer<PendingRequestCounter> counter(m_counter);
    Clock &clock = m_ctx.clock;
    // Captures plain pointers to the dialog's children. That holds because the connection below
    // has the dialog as its receiver and so ends with it; the counter belongs to the bar and is
    // guarded separately.
    const auto redrawCount = [counter, caption, box, glyph, number, state, failed, updated, refresh, &clock] {
        if (!counter)
            return;
        const QString error = counter->readError();
        // While it is read again the failure stands, its Try Again held.
        const bool unread = !error.isEmpty();
        // Either the count with its time and Refresh button shows, or the failure with its reason,
        // never both.
        caption->setVisible(!unread);
        box->setVisible(!unread);
        updated->setVisible(!unread);
        refresh->setVisible(!unread);
        failed->setVisible(unread);
        failed->setReason(error);
        // Held back while a read is running, so that impatient clicks do not ask for more reads.
        failed->retryButton()->setEnabled(!counter->isLoading());
        if (unread)
            return;
        const int count = counter->requestCount();
        const QColor tint = QColor::fromRgba(count > 0 ? kAmber : kGreen);
        // Each arg() replaces every occurrence of the lowest place number, so the three values
        // serve both the background and the border: a tint of 10, 20, 30 gives rgba(10, 20, 30,
        // 0.10) and rgba(10, 20, 30, 0.35).
        box->setStyleSheet(QStringLiteral("#CountBox { background: rgba(%1, %2, %3, 0.10); border: 1px solid rgba(%1, %2, %3, 0.35);"
                                          " border-radius: 12px; }")
                               .arg(tint.red())
                               .arg(tint.green())
                               .arg(tint.blue()));
        glyph->setPixmap(Icons::pixmap(count > 0 ? Icons::Glyph::Clipboard : Icons::Glyph::CheckCircle, 30, tint));
        number->setText(QString::number(count));
        number->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 34px; font-weight: 800; color: %1;").arg(tint.name()));
        state->setText(count == 0 ? QStringLiteral("No pending requests") : QStringLiteral("Pending requests need attention"));
        state->setStyleSheet(QStringLiteral("font-family: Inter; font-size: 13px; font-weight: 600; color: %1;").arg(tint.name()));
        // A fixed locale keeps the AM/PM form whatever the system's language: 14:05 reads "2:05
        // PM".
        const QLocale en(QLocale::English, QLocale::UnitedStates);
        updated->setText(QStringLiteral("Last updated: ") + en.toString(clock.now(), QStringLiteral("h:mm AP")));
    };
    // Fills the dialog before it opens; the connection alone would leave it blank until the
    // counter next changes.
    redrawCount();
    connect(m_counter, &PendingRequestCounter::changed, dialog, redrawCount);
    // Read again with the dialog open: the count, or the failure, shows in it.
    connect(failed, &ReadFailedView::retryRequested, dialog, [counter] {
        if (counter)
            counter->refreshCountManually();
    });

    // Unlike Try Again, this closes the dialog at once; the new count then appears in the bar's
    // bubble through redraw().
    connect(refresh, &QPushButton::clicked, dialog, [dialog, counter] {
        if (counter)
            counter->refreshCountManually();
        dialog->accept();
    });
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

void CustomPosAppBar::openMaterialRequestsDialog()
{
    // The address comes from the counter, not from the sign-in. Without one the click is only
    // logged and no dialog opens.
    const QString base = m_counter->storedBaseUrl();
    if (base.isEmpty()) {
        qCWarning(lcAppBar).noquote() << LogSym::Error << "Cannot open the material requests: no base URL";
        return;
    }
    qCInfo(lcAppBar).noquote() << LogSym::Info << "Opening the material requests";
    showViewMaterialRequestsDialog(base, this, m_ctx);
}

// --- What the bar shows ---------------------------------------------------------

QString CustomPosAppBar::greetingText() const
{
    return m_greeting->text();
}

bool CustomPosAppBar::isGreetingBold() const
{
    return m_greeting->font().bold();
}

QString CustomPosAppBar::roleChipText() const
{
    // Asks whether the chip would show if the bar did, so the answer is right even before the bar
    // itself is on screen. A hidden chip reads as an empty text.
    return m_roleChip->isVisibleTo(this) ? m_roleChip->text() : QString();
}

QRgb CustomPosAppBar::statusDotColor() const
{
    return m_statusDot->color();
}

QRgb CustomPosAppBar::avatarColor() const
{
    return m_avatar->fillColor();
}

RoleGlyph CustomPosAppBar::avatarGlyph() const
{
    return m_avatar->glyph();
}

QColor CustomPosAppBar::backgroundColor() const
{
    if (!m_tint)
        return Qt::white;
    // The tint at 8 % over white.
    const QColor t = QColor::fromRgba(m_tint);
    // Mixes one channel as paintEvent() does: 0 becomes 255 - 20.4 = 234.6, rounded to 235, while
    // 255 stays 255.
    const auto over = [](int c) { return qRound(255 + (c - 255) * 0.08); };
    return QColor(over(t.red()), over(t.green()), over(t.blue()));
}

bool CustomPosAppBar::isRequestBubbleShown() const
{
    // Relative to the bar, as in roleChipText(), so a bar not yet shown can still be asked.
    return m_bubble->isVisibleTo(this);
}

QString CustomPosAppBar::requestBubbleText() const
{
    return m_bubble->countText();
}

QString CustomPosAppBar::dateText() const
{
    return m_dateTime->dateText();
}

QString CustomPosAppBar::timeText() const
{
    return m_dateTime->timeText();
}

QWidget *CustomPosAppBar::avatar() const
{
    return m_avatar;
}

QWidget *CustomPosAppBar::requestBubble() const
{
    return m_bubble;
}

QAbstractButton *CustomPosAppBar::minimiseButton() const
{
    // This button and the two below are created only where isDesktop() holds.
    return m_minimise;
}

QAbstractButton *CustomPosAppBar::maximiseButton() const
{
    return m_maximise;
}

QAbstractButton *CustomPosAppBar::closeButton() const
{
    return m_close;
}

QCoro::Task<> CustomPosAppBar::requestClose()
{
    // The window asks about sales still being posted, whichever way it is closed.
    window()->close();
    co_return;
}
