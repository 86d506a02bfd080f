/*
 * Lays a side menu over a page and dims the page behind it. The constructor draws the content once
 * and starts the slide; later changes of session, company record or pending count go through
 * scheduleRedraw() to redraw(), which replaces the whole body with one built from the view and
 * role it has just stored. Clicks on main entries run the caller's actions, while system entries
 * and the refresh button start coroutines that can outlive the menu and so take what they need
 * into locals before they wait. One animation serves opening and closing, told apart by m_closing.
 */
#include "ui/shell/MenuDrawer.h"

#include "core/AppContext.h"
#include "core/company/CompanyFetch.h"
#include "core/company/CompanyHolder.h"
#include "ui/company/CompanySettingsPopup.h"
#include "ui/inventory/InventoryDialog.h"
#include "core/platform/Clock.h"
#include "core/platform/InternetProbe.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "ui/purchasing/ManagementDashboard.h"
#include "core/session/AuthProvider.h"
#include "core/session/PermissionHelper.h"
#include "ui/shell/MenuParts.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"
#include "ui/style/Tones.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace MenuParts;

namespace {

// The menu's texts: they take the row's width and let presses through to it.
ElidedLabel *menuLabel(const QString &text, int maxLines, QWidget *parent)
{
    auto *l = new ElidedLabel(text, maxLines, parent);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// Shared by the refresh, which shows it as it stands, and by the system entries, which put their
// own error prefix in front.
const QString kNoBaseUrl = QStringLiteral("Base URL not configured. Please set up server URL first.");
constexpr int kBarrierAlpha = 138; // black at 54 %

// The switch has no default, so a compiler that checks enum switches can point out a new id
// without a glyph. The return after it covers a value outside the enumerators.
Icons::Glyph glyphFor(MenuEntryId id)
{
    switch (id) {
    case MenuEntryId::PosDashboard: return Icons::Glyph::Dashboard;
    case MenuEntryId::SalesReport: return Icons::Glyph::Chart;
    case MenuEntryId::Expenses: return Icons::Glyph::Wallet;
    case MenuEntryId::Procurement: return Icons::Glyph::Cart;
    case MenuEntryId::Inventory: return Icons::Glyph::Box;
    case MenuEntryId::StockLedger: return Icons::Glyph::Ledger;
    case MenuEntryId::CompanySettings: return Icons::Glyph::Settings;
    }
    return Icons::Glyph::Dashboard;
}

// The style is bound to the object name because a bare rule would cascade to the child widgets and
// draw the border and radius around each label in the card too.
QFrame *card(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("MenuCard"));
    frame->setStyleSheet(Palette::sheet(QStringLiteral("#MenuCard { background: white; border: 1px solid @mist; border-radius: 16px; }")));
    return frame;
}

// Plain text is forced because QLabel guesses the format by default: a company called
// "<b>Shop</b>" would otherwise be shown as bold markup instead of literally.
QLabel *plainLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = plainLabel(text,
                             Palette::sheet(QStringLiteral("font-family: Inter; font-size: 11px; font-weight: 700; color: @slate400;"
                                            " letter-spacing: 1.2px; padding: 14px 16px 6px 16px;")),
                             parent);
    return label;
}

// Sizes are in pixels, not points, so that they agree with the px sizes in the style sheets
// whatever the screen's DPI setting.
QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// Draws a round dot, with a paler halo if glow is set. The halo widens the box by 4 px on each
// side: size 8 with glow gives a 16 px box, a halo of radius 8 at 25 % opacity and a dot of radius
// 4. Without glow the dot fills its box.
QPixmap dotPixmap(const QColor &color, int size, bool glow)
{
    const int box = glow ? size + 8 : size;
    // Twice the pixels in each direction, for sharp edges on dense screens. With the ratio set to
    // 2 the painter still works in logical units, so a 16 px box is stored as 32 x 32 pixels and
    // its centre stays at (8, 8).
    QPixmap pm(QSize(box, box) * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c(box / 2.0, box / 2.0);
    if (glow) {
        QColor g = color;
        g.setAlphaF(0.25f);
        p.setBrush(g);
        p.drawEllipse(c, box / 2.0, box / 2.0);
    }
    p.setBrush(color);
    p.drawEllipse(c, size / 2.0, size / 2.0);
    return pm;
}

// After the company settings are saved: the record as stored, then a redraw.
QCoro::Task<> reloadCompanyAndRedraw(QPointer<MenuDrawer> menu, CompanyHolder *company)
{
    if (company)
        co_await company->loadCompanyFromDatabase();
    // Tested after the wait, not before it: the menu may have been closed and deleted while the
    // record was loading, and the QPointer is null then.
    if (menu)
        menu->scheduleRedraw();
}

} // namespace

// Each member can be replaced through setOpeners(), and openSystemEntry() skips one that is empty.
MenuDrawer::Openers MenuDrawer::Openers::defaults()
{
    Openers o;
    o.managementDashboard = &showManagementDashboard;
    o.inventory = &showInventoryDialog;
    o.stockLedger = &showStockLedgerDialog;
    o.companySettings = &CompanySettingsPopup::show;
    return o;
}

namespace {

// The menu lies over the page as a sibling, so that a style sheet of the page
// does not reach into it.
QWidget *hostOf(QWidget *page)
{
    // A page without a parent has no sibling place to offer, so the menu becomes its child;
    // followPage() tells the two cases apart. A null page gives a null host.
    return page && page->parentWidget() ? page->parentWidget() : page;
}

} // namespace

// The members are initialised in the order the header declares them, so m_panel must stay declared
// before m_panelLayout, which is installed on it. The page is held in a QPointer because the menu
// may be a sibling rather than a child, and nothing else would tell it that the page is gone.
MenuDrawer::MenuDrawer(AppContext &ctx, int pendingCount, Actions actions, QWidget *page)
    : QWidget(hostOf(page))
    , m_ctx(ctx)
    , m_pendingCount(pendingCount)
    , m_actions(std::move(actions))
    , m_openers(Openers::defaults())
    , m_page(page)
    , m_panel(new QWidget(this))
    , m_panelLayout(new QVBoxLayout(m_panel))
    , m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("MenuDrawer"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("MenuDrawerPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(Palette::sheet(QStringLiteral("#MenuDrawerPanel { background: @paper; }")));
    m_panel->setFixedWidth(kWidth);
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    m_panelLayout->setSpacing(0);

    if (m_page) {
        // Takes the page's size first, since the panel's starting geometry below uses the menu's
        // height. The filter then keeps the menu in step with the page.
        followPage();
        m_page->installEventFilter(this);
    }
    // Starts the panel just outside the left edge, at x = -410, where progress 0 also puts it.
    m_panel->setGeometry(-kWidth, 0, kWidth, height());

    // Both signals lead to the deferred redraw, so a change that fires the two of them together
    // costs one rebuild. With this as the context the connections end with the menu.
    connect(&m_ctx.auth, &AuthProvider::changed, this, &MenuDrawer::scheduleRedraw);
    connect(&m_ctx.company, &CompanyHolder::changed, this, &MenuDrawer::scheduleRedraw);

    m_slide->setDuration(250);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setProgress(v.toReal()); });
    // Reached at the end of the opening run as well, where m_closing is still false and nothing
    // happens. On closing, closed() goes out before the deletion is queued, so its direct
    // receivers still find a live menu.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_closing) {
            Q_EMIT closed();
            deleteLater();
        }
    });

    // Drawn directly, not through scheduleRedraw(), so the panel has its content before the slide
    // starts and the query methods work as soon as the constructor returns.
    redraw();
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->start();
}

MenuDrawer::~MenuDrawer()
{
    // The page may have been destroyed first; the QPointer is null then and there is no filter
    // left to remove.
    if (m_page)
        m_page->removeEventFilter(this);
}

// The caller must not delete the menu after closing it, since it deletes itself when the closing
// run ends. A pointer kept for longer belongs in a QPointer.
MenuDrawer *MenuDrawer::open(QWidget *page, AppContext &ctx, int pendingCount, Actions actions)
{
    auto *menu = new MenuDrawer(ctx, pendingCount, std::move(actions), page);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    menu->show();
    menu->raise();
    // Key events go to the focused widget, so without this Escape would not reach keyPressEvent()
    // until the user had clicked into the menu.
    menu->setFocus(Qt::PopupFocusReason);
    return menu;
}

void MenuDrawer::setPendingCount(int pendingCount)
{
    // An unchanged count is dropped here, because any redraw rebuilds the whole body, not just the
    // badge.
    if (pendingCount == m_pendingCount)
        return;
    m_pendingCount = pendingCount;
    scheduleRedraw();
}

void MenuDrawer::closeMenu()
{
    // Closing happens once: a second tap or Escape during the closing run would otherwise restart
    // the animation and put off closed().
    if (m_closing)
        return;
    m_closing = true;
    m_slide->stop();
    m_slide->setStartValue(m_progress);
    m_slide->setEndValue(0.0);
    m_slide->setDuration(qMax(1, static_cast<int>(200 * m_progress)));
    m_slide->start();
}

// Progress runs from 0 (hidden) to 1 (open) and drives both the panel's position and, through the
// repaint, the dimming. At 0.5 the panel stands at x = -205 and the barrier is painted with alpha
// 69.
void MenuDrawer::setProgress(qreal progress)
{
    m_progress = progress;
    m_panel->move(qRound(-kWidth * (1.0 - progress)), 0);
    update();
}

// Paints the dimming alone; the panel is a child widget and so is drawn on top of it. The fill is
// translucent, which lets the page show through.
void MenuDrawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::withAlpha(Palette::black, qRound(kBarrierAlpha * m_progress)));
}

void MenuDrawer::mousePressEvent(QMouseEvent *event)
{
    // Compared with the panel's present geometry, so during the slide a press on the part it has
    // not yet covered counts as outside. Accepting the event keeps the press from going on to the
    // parent widget.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        closeMenu();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MenuDrawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeMenu();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuDrawer::followPage()
{
    if (!m_page)
        return;
    // geometry() is relative to the page's parent and fits a sibling, while a child of the page
    // needs coordinates that start at 0. For a page at (0, 48) sized 1280 x 752, a sibling gets
    // exactly that rectangle and a child gets (0, 0) with the same size.
    setGeometry(parentWidget() == m_page.data() ? m_page->rect() : m_page->geometry());
    // The width stays fixed and the position is left alone, as setProgress() owns it; a resize in
    // mid-slide therefore does not make the panel jump.
    m_panel->resize(kWidth, height());
}

bool MenuDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        followPage();
    // The base class returns false here, so the page still receives its own resize and move
    // events.
    return QWidget::eventFilter(watched, event);
}

// --- Drawing ------------------------------------------------------------------

void MenuDrawer::scheduleRedraw()
{
    // Deferred: a notification may come from inside a click on a child that
    // the redraw replaces.
    if (m_redrawScheduled)
        return;
    // Further requests are swallowed until redraw() clears the flag, so several changes in one
    // pass of the event loop end in a single rebuild.
    m_redrawScheduled = true;
    // The timer is tied to this, so a menu deleted before it fires is not touched.
    QTimer::singleShot(0, this, [this] { redraw(); });
}

// Rebuilds the body from scratch. The stored view and role must be set before the build functions
// run, because these read m_view and m_role instead of asking the session again.
void MenuDrawer::redraw()
{
    // Cleared first, so that a change reported while the body is being built schedules another
    // redraw rather than getting lost.
    m_redrawScheduled = false;
    const AuthProvider &auth = m_ctx.auth;
    const CompanyInfo company = m_ctx.company.currentCompany();
    m_view = MenuEntries::view(company.companyName, company.abbr, company.currency, auth.fullName(), auth.user());
    m_role = RolePresentation::roleOf(auth.userType());
    const RolePresentation::MenuRole role = RolePresentation::menuRole(m_role);
    m_headerRole = role.headerChip;
    m_profileRole = role.profileChip;

    // Read while the old scroll area still exists; the first draw has none and starts at 0. The
    // value is handed to the new scroll bar at the end, which clamps it to its own range.
    const int scroll = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    if (m_body) {
        // deleteLater() waits for the event loop, so the old body is hidden at once to keep it
        // from showing beside the new one. It cannot be deleted directly, as one of its buttons
        // may still be handling a click.
        m_body->hide();
        m_body->deleteLater();
    }
    // From here the query methods see the new widgets alone, since they search below m_body and
    // not below the panel.
    m_body = new QWidget(m_panel);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(m_body));

    m_scroll = new QScrollArea(m_body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(Palette::sheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 2px 4px 0; }"
        "QScrollBar::handle:vertical { background: @slate300; border-radius: 3px; min-height: 40px; }"
        "QScrollBar::handle:vertical:hover { background: @slate400; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")));
    // Created without a parent because setWidget() further down hands it to the scroll area, which
    // then owns it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("MenuContent"));
    content->setStyleSheet(Palette::sheet(QStringLiteral("#MenuContent { background: @paper; }")));
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 12);
    list->setSpacing(14);
    list->addWidget(buildUserProfile(content));
    list->addWidget(buildNavigationSection(content));
    // The section is left out entirely for other users, not disabled. A session change triggers a
    // redraw, so it comes and goes with the user's rights.
    if (auth.isAdminOrManager())
        list->addWidget(buildSystemSection(content));
    list->addWidget(buildLogoutSection(content));
    // The scroll area stretches its content to the visible height; this spacer takes up the
    // surplus and pushes the footer to the bottom. When the list is taller than the view the
    // spacer shrinks to nothing.
    list->addStretch(1);
    list->addWidget(buildStatusFooter(content));
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);

    m_panelLayout->addWidget(m_body);
    m_body->show();
    m_scroll->verticalScrollBar()->setValue(scroll);
}

QWidget *MenuDrawer::buildHeader(QWidget *parent)
{
    auto *header = new QFrame(parent);
    header->setObjectName(QStringLiteral("MenuHeader"));
    header->setStyleSheet(Palette::sheet(QStringLiteral("#MenuHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                         " stop:0 @navy, stop:1 @navyDark); }")));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 22, 14, 20);
    row->setSpacing(14);

    auto *badge = plainLabel(m_view.badgeLetter,
                             Palette::sheet(QStringLiteral("background: @white/0.16; border: 1px solid @white/0.28;"
                                            " border-radius: 14px; color: white; font-family: Inter; font-size: 24px;"
                                            " font-weight: 800;")),
                             header);
    // The object names set in the build functions are also lookup keys: footerText() and
    // refreshButton() find their widgets by them, so renaming one there makes the lookup come back
    // empty.
    badge->setObjectName(QStringLiteral("CompanyBadge"));
    badge->setFixedSize(56, 56);
    badge->setAlignment(Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    auto *name = menuLabel(m_view.companyName, 2, header);
    name->setObjectName(QStringLiteral("CompanyName"));
    name->setFont(uiFont(17, QFont::Bold));
    name->setColor(Qt::white);
    // Reserves two lines even for a short name, so the header keeps its height when the company
    // changes. The 2 px on top are slack against clipping.
    name->setMinimumHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 2);
    texts->addWidget(name);
    const RolePresentation::MenuRole role = RolePresentation::menuRole(m_role);
    auto *chip = new QLabel(header);
    chip->setObjectName(QStringLiteral("HeaderRoleChip"));
    chip->setPixmap(chipPixmap(Icons::forRole(role.glyph), role.headerChip, Qt::white, Palette::withAlpha(Palette::white, 40), 11,
                               Palette::withAlpha(Palette::white, 70)));
    // The chip's text is painted into a pixmap, where a screen reader cannot find it; the
    // accessible name supplies it as text.
    chip->setAccessibleName(role.headerChip);
    texts->addWidget(chip, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);

    auto *refresh = new QToolButton(header);
    refresh->setObjectName(QStringLiteral("RefreshCompany"));
    refresh->setToolTip(QStringLiteral("Refresh company information"));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setIcon(Icons::icon(Icons::Glyph::Refresh, 18, Qt::white));
    refresh->setIconSize(QSize(18, 18));
    refresh->setFixedSize(34, 34);
    refresh->setStyleSheet(Palette::sheet(QStringLiteral("QToolButton { background: @white/0.12; border: none; border-radius: 10px; }"
                                          "QToolButton:hover { background: @white/0.24; }")));
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without its task object.
    connect(refresh, &QToolButton::clicked, this, [this] { refreshCompanyData(); });
    row->addWidget(refresh, 0, Qt::AlignTop);
    return header;
}

// Shows the avatar, name, line and role chip from the stored view. Avatar and chip share the
// role's tone, so they change colour together when the role does.
QWidget *MenuDrawer::buildUserProfile(QWidget *parent)
{
    const RolePresentation::MenuRole role = RolePresentation::menuRole(m_role);
    QFrame *profile = card(parent);
    auto *row = new QHBoxLayout(profile);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);

    auto *avatar = new QLabel(profile);
    avatar->setObjectName(QStringLiteral("ProfileAvatar"));
    avatar->setPixmap(avatarPixmap(52, 14, Palette::tone(role.tone).rgba(), m_view.avatarLetter));
    avatar->setAccessibleName(m_view.avatarLetter);
    row->addWidget(avatar, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *name = menuLabel(m_view.userName, 1, profile);
    name->setObjectName(QStringLiteral("ProfileName"));
    name->setFont(uiFont(15, QFont::Bold));
    texts->addWidget(name);
    auto *lineRow = new QHBoxLayout;
    lineRow->setSpacing(6);
    auto *mailIcon = new QLabel(profile);
    mailIcon->setPixmap(Icons::pixmap(Icons::Glyph::Email, 13, QColor(Palette::slate400)));
    lineRow->addWidget(mailIcon);
    auto *line = menuLabel(m_view.userLine, 1, profile);
    line->setObjectName(QStringLiteral("ProfileLine"));
    line->setFont(uiFont(12));
    line->setColor(QColor(Palette::slate500));
    lineRow->addWidget(line, 1);
    texts->addLayout(lineRow);
    // One tone gives all three chip colours: full strength for the text and glyph, 12 % opacity
    // for the fill and 30 % for the border.
    QColor tint = Palette::tone(role.tone);
    QColor bg = tint;
    bg.setAlphaF(0.12f);
    QColor border = tint;
    border.setAlphaF(0.3f);
    auto *chip = new QLabel(profile);
    chip->setObjectName(QStringLiteral("ProfileRoleChip"));
    chip->setPixmap(chipPixmap(Icons::forRole(role.glyph), role.profileChip, tint, bg, 11, border));
    chip->setAccessibleName(role.profileChip);
    texts->addSpacing(2);
    texts->addWidget(chip, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    return profile;
}

QWidget *MenuDrawer::buildNavigationSection(QWidget *parent)
{
    QFrame *section = card(parent);
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 6);
    col->setSpacing(0);
    col->addWidget(sectionTitle(QStringLiteral("MAIN MENU"), section));
    for (const MenuEntry &e : MenuEntries::mainEntries(m_pendingCount)) {
        auto *item = new NavItem(glyphFor(e.id), e.label, Palette::tone(e.accent).rgba(), section);
        item->setActive(e.isActive);
        item->setLast(e.isLast);
        item->setBadge(MenuEntries::badgeText(e.badge));
        // The action is copied into the click handler, so the handler does not depend on the loop
        // variable or on m_actions later. An id without a case leaves it empty.
        std::function<void()> action;
        switch (e.id) {
        case MenuEntryId::PosDashboard: action = m_actions.onPosDashboard; break;
        case MenuEntryId::SalesReport: action = m_actions.onSalesReport; break;
        case MenuEntryId::Expenses: action = m_actions.onExpenses; break;
        default: break;
        }
        connect(item, &QAbstractButton::clicked, this, [action] {
            // Calling an empty std::function throws, and a caller may leave any of the actions
            // unset; such an entry simply does nothing.
            if (action)
                action();
        });
        col->addWidget(item);
    }
    return section;
}

QWidget *MenuDrawer::buildSystemSection(QWidget *parent)
{
    QFrame *section = card(parent);
    // The marker by which hasSystemSection() recognises this card, since all cards share the same
    // object name.
    section->setProperty("systemSection", true);
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 6);
    col->setSpacing(0);
    col->addWidget(sectionTitle(QStringLiteral("SYSTEM"), section));
    // The administrator test of the session decides "Stock Ledger".
    const UserRole role = PermissionHelper::isAdmin(m_ctx.auth) ? UserRole::Admin : UserRole::Manager;
    // redraw() comes here just for administrators and managers, so whoever fails the administrator
    // test above is treated as a manager.
    for (const MenuEntry &e : MenuEntries::systemEntries(role)) {
        auto *item = new SystemNavItem(glyphFor(e.id), e.label, Palette::tone(e.accent).rgba(), section);
        item->setLast(e.isLast);
        // Copied because e refers to an element of a list that is gone once the loop ends, whereas
        // the click comes much later.
        const MenuEntryId id = e.id;
        connect(item, &QAbstractButton::clicked, this, [this, id] { openSystemEntry(id); });
        col->addWidget(item);
    }
    return section;
}

// The item stands directly in the list without a card. The menu does not close itself on a click:
// that is up to the action.
QWidget *MenuDrawer::buildLogoutSection(QWidget *parent)
{
    auto *item = new SignOutItem(parent);
    connect(item, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onLogout)
            m_actions.onLogout();
    });
    return item;
}

QWidget *MenuDrawer::buildStatusFooter(QWidget *parent)
{
    auto *footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("MenuFooter"));
    auto *col = new QVBoxLayout(footer);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(10);
    auto *divider = new QFrame(footer);
    divider->setFixedHeight(1);
    divider->setStyleSheet(Palette::sheet(QStringLiteral("background: @slate200;")));
    col->addWidget(divider);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    // The probe's last answer: the shop's server answered (or not).
    const bool reachable = m_ctx.probe.reachability().isOnline();
    const QColor stateColour = reachable ? QColor(Palette::green800) : QColor(Palette::red);
    auto *online = new QLabel(footer);
    online->setPixmap(dotPixmap(stateColour, 8, true));
    row->addWidget(online);
    auto *stateLabel = plainLabel(reachable ? QStringLiteral("Online") : QStringLiteral("Offline"),
                                  QStringLiteral("font-family: Inter; font-size: 12px; font-weight: 600; color: %1;")
                                      .arg(stateColour.name()),
                                  footer);
    stateLabel->setObjectName(QStringLiteral("FooterOnline"));
    row->addWidget(stateLabel);
    const QPixmap small = dotPixmap(QColor(Palette::slate300), 4, false);
    auto *dot1 = new QLabel(footer);
    dot1->setPixmap(small);
    row->addWidget(dot1);
    auto *currency = plainLabel(m_view.currency,
                                Palette::sheet(QStringLiteral("font-family: Inter; font-size: 12px; font-weight: 600; color: @slate600;")), footer);
    currency->setObjectName(QStringLiteral("FooterCurrency"));
    row->addWidget(currency);
    auto *dot2 = new QLabel(footer);
    dot2->setPixmap(small);
    row->addWidget(dot2);
    auto *version = plainLabel(QString::fromLatin1(MenuEntries::kMenuVersion),
                               Palette::sheet(QStringLiteral("font-family: Inter; font-size: 11px; font-weight: 700; color: @navy;"
                                              " background: @navy/0.10; border-radius: 8px; padding: 2px 8px;")),
                               footer);
    row->addWidget(version);
    row->addStretch(1);
    col->addLayout(row);

    const int year = m_ctx.clock.now().date().year();
    // The year is filled in before the name is appended, so a company name that happens to contain
    // "%1" is not taken for a placeholder.
    auto *copyright = plainLabel(QStringLiteral("© %1 ").arg(year) + m_view.companyName,
                                 Palette::sheet(QStringLiteral("font-family: Inter; font-size: 11px; color: @slate400;")), footer);
    copyright->setObjectName(QStringLiteral("FooterCopyright"));
    copyright->setAlignment(Qt::AlignCenter);
    col->addWidget(copyright);
    return footer;
}

// --- Actions ------------------------------------------------------------------

QCoro::Task<> MenuDrawer::refreshCompanyData()
{
    // The user may close the menu while the request is running. Everything used after the wait is
    // therefore a local: ctx refers to the application's context and not to a member, and self
    // tells whether the menu still exists.
    QPointer<MenuDrawer> self(this);
    AppContext &ctx = m_ctx;
    ctx.notifier.progress(QStringLiteral("Refreshing company information..."),
                          QString::fromLatin1(CompanyFetch::kRefreshWork), 2000);
    // Checked after the progress message, so that a click on the button gets a visible answer in
    // this case too.
    if (!ctx.auth.isBaseUrlConfigured()) {
        qCWarning(lcMenu).noquote() << LogSym::Error << "Refresh failed:" << kNoBaseUrl;
        // The refresh said it had started: it also says why it stopped.
        ctx.notifier.error(kNoBaseUrl, 3000, QString::fromLatin1(CompanyFetch::kRefreshWork));
        co_return;
    }
    const QString base = ctx.auth.baseUrl();
    const QPointer<QObject> context(this);
    const SessionInfo &session = ctx.auth;
    CompanyRefreshResult result =
        co_await refreshCompanyInfoFromApi(ctx.api, ctx.company, &ctx.notifier, base, context, session);
    if (result.failed()) {
        // A failure leaves the menu as it is: neither the session's company data is reloaded nor a
        // redraw asked for.
        qCWarning(lcMenu).noquote() << LogSym::Error << "Refresh failed:" << result.error;
        co_return;
    }
    // Runs even when the menu is gone, because it updates the session and not this widget; the
    // redraw alone depends on self.
    ctx.auth.loadCompanyInfo();
    if (self)
        self->scheduleRedraw();
}

// Opens the screen behind a system entry and waits until its opener is done. No member is touched
// after a wait, as the menu may have been deleted by then. Without a configured server address it
// reports the error and opens nothing.
QCoro::Task<> MenuDrawer::openSystemEntry(MenuEntryId id)
{
    QPointer<MenuDrawer> self(this);
    AppContext &ctx = m_ctx;
    const QString prefix = MenuEntries::openErrorPrefix(id);
    if (!ctx.auth.isBaseUrlConfigured()) {
        qCWarning(lcMenu).noquote() << LogSym::Error << prefix + kNoBaseUrl;
        ctx.notifier.error(prefix + kNoBaseUrl, 3000);
        co_return;
    }
    const QString base = ctx.auth.baseUrl();
    // A copy: the menu may be gone before the dialog closes.
    const Openers openers = m_openers;
    QWidget *context = this;

    switch (id) {
    case MenuEntryId::Procurement: {
        std::function<void()> onUpdate = [] {
            qCInfo(lcMenu).noquote() << LogSym::Ok << "Management dashboard data updated";
        };
        if (openers.managementDashboard)
            co_await openers.managementDashboard(base, context, ctx, onUpdate);
        break;
    }
    case MenuEntryId::Inventory:
        if (openers.inventory)
            co_await openers.inventory(base, context, ctx);
        break;
    case MenuEntryId::StockLedger: {
        // The range is worked out at the moment of the click, so a menu left open past midnight
        // does not pass on yesterday's range.
        const MenuEntries::DateRange range = MenuEntries::stockLedgerRange(ctx.clock.now());
        StockLedgerOptions options;
        options.fromDate = range.from;
        options.toDate = range.to;
        if (openers.stockLedger)
            co_await openers.stockLedger(base, context, ctx, options);
        break;
    }
    case MenuEntryId::CompanySettings: {
        CompanyHolder *company = &ctx.company;
        // Called by the settings screen, possibly after the menu has gone, so it holds the guarded
        // pointer instead of this. The record is then reloaded all the same and the redraw is
        // skipped.
        std::function<void()> onSaved = [self, company] { reloadCompanyAndRedraw(self, company); };
        if (openers.companySettings)
            co_await openers.companySettings(base, context, ctx, onSaved);
        break;
    }
    // The clicks of these entries go to the caller's actions in buildNavigationSection(). They are
    // listed instead of using a default, so that a compiler can warn about a new id that is not
    // handled.
    case MenuEntryId::PosDashboard:
    case MenuEntryId::SalesReport:
    case MenuEntryId::Expenses:
        break;
    }
}

// --- What the menu shows --------------------------------------------------------

QStringList MenuDrawer::entryLabels() const
{
    QStringList out;
    if (!m_body)
        return out;
    // Children are found in the order they were created, which here is the order on screen: main
    // entries, system entries, then the sign-out item.
    const auto buttons = m_body->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        // Leaves out the header's refresh button, the one tool button in the body, because it is
        // not a menu entry.
        if (!qobject_cast<QToolButton *>(b))
            out << b->text();
    }
    return out;
}

// Returns the first entry with exactly this text, or null. The pointer is good until the next
// redraw replaces the body, so it should not be kept.
QAbstractButton *MenuDrawer::entry(const QString &label) const
{
    if (!m_body)
        return nullptr;
    const auto buttons = m_body->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        if (b->text() == label && !qobject_cast<QToolButton *>(b))
            return b;
    }
    return nullptr;
}

QString MenuDrawer::badgeOf(const QString &label) const
{
    // An unknown label makes entry() return null, which dynamic_cast passes on as null; the result
    // is then an empty string, the same as for an entry of another type.
    if (auto *item = dynamic_cast<NavItem *>(entry(label)))
        return item->badge();
    return {};
}

bool MenuDrawer::hasSystemSection() const
{
    if (!m_body)
        return false;
    const auto frames = m_body->findChildren<QFrame *>();
    for (QFrame *f : frames) {
        // Labels and the scroll area are frames as well and are visited too; a property that was
        // never set reads as false, so they do not count.
        if (f->property("systemSection").toBool())
            return true;
    }
    return false;
}

QString MenuDrawer::footerText() const
{
    if (!m_body)
        return {};
    auto *currency = m_body->findChild<QLabel *>(QStringLiteral("FooterCurrency"));
    auto *copyright = m_body->findChild<QLabel *>(QStringLiteral("FooterCopyright"));
    auto *state = m_body->findChild<QLabel *>(QStringLiteral("FooterOnline"));
    // All four texts go into a single arg() call, which replaces the placeholders in one pass: a
    // "%2" inside a company name stays as it is. A label that is not found leaves its place empty
    // but keeps the separators.
    return QStringLiteral("%1 · %2 · %3 · %4")
        .arg(state ? state->text() : QString(), currency ? currency->text() : QString(), QString::fromLatin1(MenuEntries::kMenuVersion),
             copyright ? copyright->text() : QString());
}

// Like entry(), this gives a pointer that lasts until the next redraw, since the header is rebuilt
// with the rest of the body.
QAbstractButton *MenuDrawer::refreshButton() const
{
    return m_body ? m_body->findChild<QToolButton *>(QStringLiteral("RefreshCompany")) : nullptr;
}
