/*
 * Runs the sign-in page, which shows either the server address card or the sign-in card, depending
 * on whether an address is set. The cards only report what the user does; this class holds the
 * state, calls the service and pushes results back into them. Both requests are coroutines that
 * can outlive the page, so they check for it after waiting. The remembered identifiers fill the
 * form at the start and are updated after a successful sign-in. Layout depends on the window width
 * alone and is redone on each resize.
 */
#include "ui/login/LoginScreen.h"

#include "core/AppContext.h"
#include "core/company/CompanyHolder.h"
#include "core/customers/CustomerDataService.h"
#include "ui/login/BrandingPanel.h"
#include "ui/login/LoginBackground.h"
#include "core/login/LoginRules.h"
#include "ui/login/LoginStyle.h"
#include "ui/widgets/OffsetHost.h"
#include "ui/login/LoginField.h"
#include "ui/login/QuickAccessCard.h"
#include "ui/login/ServerSetupCard.h"
#include "ui/login/SignInCard.h"
#include "core/platform/Clock.h"
#include "core/platform/Haptics.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/session/AuthProvider.h"
#include "core/shell/MenuEntries.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace LoginStyle;

namespace {

constexpr int kColumnMargin = 24;
constexpr int kRecentUsersHideDelayMs = 200;

} // namespace

// The wider limit is tested first. The comparisons are strict, so a window of exactly
// kPanelMinWidth gets 380, which matches applyWidth() hiding the panel at that width.
int LoginScreen::cardMaxWidth(int windowWidth)
{
    if (windowWidth > kWideWidth)
        return 440;
    if (windowWidth > kPanelMinWidth)
        return 400;
    return 380;
}

LoginScreen::LoginScreen(AppContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_service(ctx)
    , m_loginType(LoginRules::kEmail)
{
    setObjectName(QStringLiteral("LoginScreen"));
    setAutoFillBackground(false);
    // Must come before loadSavedCredentials() below, which does nothing without it.
    m_remembered = std::make_unique<RememberedIdentifiers>(ctx.prefs);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    m_panel = new BrandingPanel(ctx, this);
    m_row->addWidget(m_panel, 1);

    // The card column: scrolls when the window is too low.
    m_column = new QScrollArea(this);
    m_column->setObjectName(QStringLiteral("cardColumn"));
    m_column->setFrameShape(QFrame::NoFrame);
    m_column->setWidgetResizable(true);
    m_column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column->setStyleSheet(QStringLiteral("QScrollArea, #cardColumnContent { background: transparent; }"));
    m_column->viewport()->setAutoFillBackground(false);
    // Wide windows split evenly between the panel and the column, whatever
    // their contents would like.
    m_column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    // Created without a parent; it reaches the scroll area through the slide host further down.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cardColumnContent"));
    content->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(kColumnMargin, kColumnMargin, kColumnMargin, kColumnMargin);
    v->addStretch(1);

    m_cards = new QWidget;
    auto *cardsLayout = new QVBoxLayout(m_cards);
    cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_serverCard = new ServerSetupCard(m_cards);
    m_signInCard = new SignInCard(m_cards);
    cardsLayout->addWidget(m_serverCard);
    cardsLayout->addWidget(m_signInCard);
    // Hidden until checkBaseUrlSetup() decides which of the two cards is shown.
    m_serverCard->hide();
    // Preferred, not Maximum: the cards are as tall as their wrapped lines need.
    m_cards->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred: as wide as the column allows, up to the card's maximum.
    auto *centre = new QHBoxLayout;
    centre->addStretch(0);
    centre->addWidget(m_cards, 1);
    centre->addStretch(0);
    v->addLayout(centre);
    v->addStretch(1);
    // The whole column content slides in; the column clips it.
    m_slideHost = new OffsetHost(content);
    // The scroll area takes ownership of the host.
    m_column->setWidget(m_slideHost);
    m_slideHost->setAutoFillBackground(false); // the page's background shows through
    m_row->addWidget(m_column, 1);
    // This spacer is the third item of the row, after the panel and the column. The setStretch(2,
    // …) calls here and in applyWidth() rely on that position.
    m_rest = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_row->addSpacerItem(m_rest);
    m_row->setStretch(2, 0);

    // The slide-in of the card column, once after the first frame.
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(700);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // The animated value is a fraction of the host's width, not a distance: with a host 600 wide,
    // 0.5 means 300 to the right. The width is read at each step, so a resize during the slide
    // still ends at 0.
    m_slide->setStartValue(0.5);
    m_slide->setEndValue(0.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &f) { m_slideHost->setOffset(QPointF(f.toReal() * m_slideHost->width(), 0)); });

    // Server card.
    connect(m_serverCard, &ServerSetupCard::connectRequested, this, [this] { saveBaseUrl(); });
    // The signal also fires for cursor moves, so the error is reset only when there is one.
    connect(m_serverCard->field(), &LoginField::valueChanged, this, [this] {
        if (!m_serverCard->error().isEmpty())
            m_serverCard->setError(QString());
    });

    // Sign-in card.
    connect(m_signInCard, &SignInCard::signInRequested, this, [this] { login(); });
    connect(m_signInCard, &SignInCard::forgotPasswordClicked, this, &LoginScreen::forgotPassword);
    // The flag lives here; the card only reports the click and shows the state it is given.
    connect(m_signInCard, &SignInCard::passwordVisibilityToggled, this, [this] {
        m_isPasswordVisible = !m_isPasswordVisible;
        m_signInCard->setPasswordVisible(m_isPasswordVisible);
    });
    // Connected before the saved identifier is loaded, so ticking the box from there passes
    // through this handler too. It arrives as on = true and forgets nothing.
    connect(m_signInCard->rememberBox(), &QCheckBox::toggled, this, [this](bool on) {
        m_rememberMe = on;
        // Unticking forgets at once; ticking stores nothing before a sign-in.
        if (!on && m_remembered)
            m_remembered->forgetUsername();
    });
    // The quick-access card lies over the page, free to reach past the
    // sign-in card's top edge.
    m_signInCard->setQuickAccessHost(this);
    QuickAccessCard *quick = m_signInCard->quickAccess();
    connect(quick, &QuickAccessCard::entryChosen, this, &LoginScreen::chooseCredential);
    connect(quick, &QuickAccessCard::removeRequested, this, &LoginScreen::removeCredential);
    // Giving up the focus matters: the card opens on a FocusIn event, which a field that kept the
    // focus would not get on the next click.
    connect(quick, &QuickAccessCard::closeRequested, this, [this] {
        setShowRecentUsers(false);
        m_signInCard->usernameField()->clearFocus();
    });

    // Start: remembered identifiers, greeting, the server address check.
    loadSavedCredentials();
    updateGreeting();
    checkBaseUrlSetup();
    updateFooter();
    // Called directly because textChanged is connected only further down, so a saved identifier
    // filled in above has not reached this method yet.
    updateLoginTypeDisplay();
    connect(&ctx.company, &CompanyHolder::changed, this, &LoginScreen::updateFooter);

    // Listeners: the identifier field's focus, and each field's own error line.
    m_signInCard->usernameField()->installEventFilter(this);
    // Reacts to cursor and selection changes as well as to typing, so merely moving within the
    // field clears its error.
    connect(m_signInCard->usernameField(), &LoginField::valueChanged, this, [this] {
        if (!m_usernameError.isEmpty())
            setUsernameError(QString());
    });
    connect(m_signInCard->usernameField(), &QLineEdit::textChanged, this, &LoginScreen::updateLoginTypeDisplay);
    connect(m_signInCard->passwordField(), &LoginField::valueChanged, this, [this] {
        if (!m_passwordError.isEmpty())
            setPasswordError(QString());
    });

    applyWidth(width());
}

LoginScreen::~LoginScreen()
{
    // Children go after this object; their focus changes must not reach it.
    m_signInCard->usernameField()->removeEventFilter(this);
}

QString LoginScreen::baseUrlError() const
{
    return m_serverCard->error();
}

// ------------------------------------------------------------------ layout

void LoginScreen::applyWidth(int w)
{
    // Has two layouts. Above the limit, panel and column share the row evenly; otherwise the panel
    // is hidden and the column gets a fixed width, with the spacer taking the rest.
    const bool wide = w > kPanelMinWidth;
    const int cardMax = cardMaxWidth(w);
    m_panel->setVisible(wide);
    if (wide) {
        // Undoes setFixedWidth() from the narrow layout, which sets both limits; without this the
        // column would keep its narrow width after the window grows.
        m_column->setMinimumWidth(0);
        m_column->setMaximumWidth(QWIDGETSIZE_MAX);
        m_row->setStretchFactor(m_column, 1);
        m_row->setStretch(2, 0);
        m_rest->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    } else {
        // Only as wide as the card, at the left edge.
        const int scroll = m_column->verticalScrollBar()->sizeHint().width();
        // The scroll bar's width is always reserved, so the card does not become narrower when the
        // bar appears. With a card of 380 and a bar of 15, the column is 380 + 48 + 15 = 443 wide,
        // or as wide as the window if that is less.
        const int columnWidth = qMin(w, cardMax + 2 * kColumnMargin + scroll);
        m_column->setFixedWidth(qMax(0, columnWidth));
        m_row->setStretchFactor(m_column, 0);
        m_rest->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_row->setStretch(2, 1);
    }
    m_cards->setMaximumWidth(cardMax);
    // A layout does not notice changeSize() on its spacer by itself, so it has to be told to
    // recompute.
    m_row->invalidate();
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth(width());
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, such as after the window was hidden, neither reload the company nor repeat the
    // slide.
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    // A zero timer lets the event loop take over before the load and the slide start. With this
    // object as context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_ctx.company.loadCompanyFromDatabase();
        startSlideIn();
    });
}

void LoginScreen::startSlideIn()
{
    // Puts the column at its starting position before the animation begins.
    m_slideHost->setOffset(QPointF(0.5 * m_slideHost->width(), 0));
    m_slide->start();
}

// Everything is computed from the current size, so nothing has to be updated on a resize. The wave
// band covers the bottom fifth: 180 of a height of 900, starting at y = 720.
void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, kPageTop);
    g.setColorAt(1, kPageBottom);
    p.fillRect(rect(), g);

    p.setPen(Qt::NoPen);
    for (const LoginBackground::Circle &c : LoginBackground::backgroundCircles(QSizeF(size()))) {
        QColor fill = kOrange;
        fill.setAlphaF(c.opacity);
        p.setBrush(fill);
        p.drawEllipse(c.rect);
    }
    const qreal band = height() * 0.2;
    LoginBackground::paintOrangeWaves(p, QRectF(0, height() - band, width(), band));
}

// ------------------------------------------------------------------ server address

void LoginScreen::checkBaseUrlSetup()
{
    const bool set = m_ctx.auth.isBaseUrlSet();
    setShowBaseUrlSetup(!set);
}

// The one place that switches cards, so exactly one of them is set visible. Showing the address
// card also closes the quick-access card, which belongs to the sign-in form.
void LoginScreen::setShowBaseUrlSetup(bool show)
{
    m_showBaseUrlSetup = show;
    m_serverCard->setVisible(show);
    m_signInCard->setVisible(!show);
    if (show)
        setShowRecentUsers(false);
}

// Checks the address locally, then has the service configure it while the card is busy. A failure
// leaves the card open with the message; success switches to the sign-in card and names the
// company.
QCoro::Task<> LoginScreen::saveBaseUrl()
{
    // A second request while one is running is ignored. Nothing suspends between this test and
    // setting the flag, so two runs cannot both get past it.
    if (m_isSavingBaseUrl)
        co_return;
    const LoginRules::AddressInput input = LoginRules::normaliseServerAddress(m_serverCard->field()->text());
    if (!input.ok()) {
        triggerBaseUrlVibration(input.error);
        co_return;
    }
    m_isSavingBaseUrl = true;
    m_serverCard->setBusy(true);
    m_serverCard->setError(QString());

    // The page may be destroyed while the coroutine waits. After the wait, no member may be
    // touched until this pointer has been checked.
    QPointer<LoginScreen> self(this);
    const QString address = input.address;
    const ServerSetupResult result = co_await m_service.configureServer(address);
    if (!self)
        co_return;
    if (!result.ok) {
        triggerBaseUrlVibration(result.error);
        m_isSavingBaseUrl = false;
        m_serverCard->setBusy(false);
        co_return;
    }

    m_isSavingBaseUrl = false;
    m_serverCard->setBusy(false);
    setShowBaseUrlSetup(false);
    // The service's answer comes first, then the name of the current company, then a fixed word,
    // so the message never ends in a blank.
    QString name = result.companyName;
    if (name.isEmpty())
        name = m_ctx.company.currentCompany().displayName();
    if (name.isEmpty())
        name = QStringLiteral("Unknown");
    Notifier::Options o;
    o.isError = false;
    m_ctx.notifier.show(QStringLiteral("Server configured!\nCompany: ") + name, o);
    // Asks for the stored state again: if no address is set after all, the address card returns.
    checkBaseUrlSetup();
}

// Used for a malformed address and for a refused one alike, so both give the same feedback on the
// card and as a notification.
void LoginScreen::triggerBaseUrlVibration(const QString &message)
{
    m_serverCard->setError(message);
    haptic();
    m_serverCard->shake();
    m_ctx.notifier.error(message);
}

// ------------------------------------------------------------------ sign-in

bool LoginScreen::validateForm()
{
    // Both fields are checked before either result is used, so two faulty fields show two messages
    // at once. A valid field passes an empty string, which clears its earlier message.
    const auto user = LoginRules::validateUsername(m_signInCard->usernameField()->text());
    const auto pass = LoginRules::validatePassword(m_signInCard->passwordField()->text());
    m_signInCard->setUsernameValidation(user.value_or(QString()));
    m_signInCard->setPasswordValidation(pass.value_or(QString()));
    return !user && !pass;
}

// Validates the form, signs in through the service and then takes one of three ways: back to the
// address card, an error on a field, or saving the identifier and moving on to the home page.
QCoro::Task<> LoginScreen::login()
{
    if (m_isLoading)
        co_return;
    if (!validateForm())
        co_return;
    setUsernameError(QString());
    setPasswordError(QString());
    setLoading(true);

    QPointer<LoginScreen> self(this);
    // The identifier loses its outer spaces, while the password is taken exactly as typed, since
    // spaces may belong to it. Working on copies also means that what is remembered later is what
    // was sent, even if the field changes during the wait.
    const QString identifier = m_signInCard->usernameField()->text().trimmed();
    const QString password = m_signInCard->passwordField()->text();
    const QString type = LoginRules::detectLoginType(identifier);
    const SignInOutcome outcome = co_await m_service.signIn(identifier, password);
    if (!self)
        co_return;

    // Without a server address no field is to blame, so the user is sent to the address card
    // instead of getting a field error.
    if (outcome.noBaseUrl) {
        setLoading(false);
        setShowBaseUrlSetup(true);
        m_ctx.notifier.error(outcome.text);
        co_return;
    }
    if (!outcome.success) {
        setLoading(false);
        triggerGentleVibrationAndShake(outcome.field, outcome.text);
        co_return;
    }

    // Reached only after a successful sign-in, so mistyped identifiers do not enter the
    // quick-access list.
    saveToQuickAccess(identifier, type);
    saveRememberMe(identifier);
    Notifier::Options o;
    o.isError = false;
    m_ctx.notifier.show(QStringLiteral("Login successful! Welcome back, ") + outcome.tokens.fullName + u'.', o);
    // As after a restored session: the customer balances are fetched in the
    // background, without waiting.
    qCInfo(lcLoginScreen).noquote() << LogSym::Start << "Refreshing customer balances";
    m_ctx.customers.fetchCustomerBalances(m_ctx.auth);
    // Busy until the page is replaced.
    Q_EMIT navigateTo(QStringLiteral("/home"));
}

// The flag blocks a second login() and the card shows the same state; set them together through
// here.
void LoginScreen::setLoading(bool loading)
{
    m_isLoading = loading;
    m_signInCard->setBusy(loading);
}

// Any outcome other than Password is shown on the identifier field, so a failure not tied to a
// field still has a place. The other field's error is cleared, so only one is marked.
void LoginScreen::triggerGentleVibrationAndShake(SignInOutcome::Field field, const QString &message)
{
    const bool onPassword = field == SignInOutcome::Field::Password;
    if (onPassword) {
        setPasswordError(message);
        setUsernameError(QString());
    } else {
        setUsernameError(message);
        setPasswordError(QString());
    }
    haptic();
    if (onPassword) {
        m_signInCard->shakePassword();
        // The focus reason matters: a Tab reason would make the line edit select its text, which
        // emits valueChanged() and would clear the error that was just set.
        m_signInCard->passwordField()->setFocus(Qt::OtherFocusReason);
    } else {
        m_signInCard->shakeUsername();
        m_signInCard->usernameField()->setFocus(Qt::OtherFocusReason);
    }
    m_ctx.notifier.error(message);
}

void LoginScreen::setUsernameError(const QString &text)
{
    // The valueChanged handler tests this copy to see whether there is an error to clear, so set
    // errors through this method and not on the card.
    m_usernameError = text;
    m_signInCard->setUsernameError(text);
}

void LoginScreen::setPasswordError(const QString &text)
{
    m_passwordError = text;
    m_signInCard->setPasswordError(text);
}

void LoginScreen::updateGreeting()
{
    // The clock is read once, so the greeting and the date agree even around midnight.
    const QDateTime now = m_ctx.clock.now();
    const LoginRules::Greeting g = LoginRules::greetingForHour(now.time().hour());
    m_greeting = g.text;
    m_signInCard->setGreeting(m_greeting, g.part);
    m_signInCard->setDate(now.date());
}

void LoginScreen::updateLoginTypeDisplay()
{
    // For an empty field the second argument is the stored type, at first email and later that of
    // the last chosen entry. With text in the field, both arguments are the detected type.
    const QString text = m_signInCard->usernameField()->text().trimmed();
    const QString typed = LoginRules::detectLoginType(text);
    m_signInCard->setLoginType(typed, text.isEmpty() ? m_loginType : typed);
}

// Runs once in the constructor and again whenever the company changes; until there is a name, the
// placeholder stands in.
void LoginScreen::updateFooter()
{
    const QString name = m_ctx.company.currentCompany().companyName;
    m_signInCard->setFooter(name.isEmpty() ? MenuEntries::placeholderCompanyName() : name);
}

void LoginScreen::forgotPassword()
{
    m_ctx.notifier.error(QStringLiteral("Please contact your administrator to reset your password."));
}

void LoginScreen::haptic()
{
    m_ctx.haptics.lightImpact();
}

// ------------------------------------------------------------------ remembered identifiers

void LoginScreen::loadSavedCredentials()
{
    if (!m_remembered)
        return;
    const QString saved = m_remembered->savedUsername();
    if (!saved.isEmpty()) {
        m_signInCard->usernameField()->setText(saved);
        m_signInCard->rememberBox()->setChecked(true);
        // The toggled signal fires only on a change, so the flag is set here as well and does not
        // depend on the box's earlier state.
        m_rememberMe = true;
    }
    m_savedCredentials = m_remembered->savedCredentials();
    m_signInCard->quickAccess()->setEntries(m_savedCredentials);
}

// The returned list replaces the old one and goes to the card as well. The two must stay equal,
// because setShowRecentUsers() decides by the list held here.
void LoginScreen::saveToQuickAccess(const QString &identifier, const QString &type)
{
    if (!m_remembered)
        return;
    m_savedCredentials = m_remembered->saveToQuickAccess(m_savedCredentials, identifier, type);
    m_signInCard->quickAccess()->setEntries(m_savedCredentials);
}

// The current state of the tick box goes along with the identifier, so this is called whether or
// not the box is ticked.
void LoginScreen::saveRememberMe(const QString &identifier)
{
    if (m_remembered)
        m_remembered->saveRememberMe(m_rememberMe, identifier);
}

void LoginScreen::removeCredential(const QString &identifier)
{
    if (!m_remembered)
        return;
    m_savedCredentials = m_remembered->removeCredential(m_savedCredentials, identifier);
    m_signInCard->quickAccess()->setEntries(m_savedCredentials);
    // Removing the last entry closes the card, which would otherwise stay open with nothing in it.
    if (m_savedCredentials.isEmpty())
        setShowRecentUsers(false);
}

// Setting the text already updates the type display through textChanged. The entry's own type is
// kept for the moment when the field is emptied again.
void LoginScreen::chooseCredential(const QString &identifier, const QString &type)
{
    m_signInCard->usernameField()->setText(identifier);
    setShowRecentUsers(false);
    m_loginType = type;
    setUsernameError(QString());
    setPasswordError(QString());
    updateLoginTypeDisplay();
    // Starts the delayed hide through the FocusOut event, which is harmless here because the card
    // is already closed.
    m_signInCard->usernameField()->clearFocus();
}

// A request to show is granted only if there are entries and the address card is not up. Hiding
// always succeeds, so callers need not check first.
void LoginScreen::setShowRecentUsers(bool show)
{
    const bool shown = show && !m_savedCredentials.isEmpty() && !m_showBaseUrlSetup;
    m_showRecentUsers = shown;
    m_signInCard->setQuickAccessVisible(shown);
}

void LoginScreen::onUsernameFocusChanged(bool focused)
{
    // A focused field with nothing to offer falls through to the timer, which then finds the focus
    // still there and does nothing.
    if (focused && !m_savedCredentials.isEmpty() && !m_showBaseUrlSetup) {
        setShowRecentUsers(true);
        return;
    }
    // Later, so that a click on an entry still finds the card there.
    QTimer::singleShot(kRecentUsersHideDelayMs, this, [this] {
        // The focus is checked again when the timer fires: a user who leaves the field and returns
        // within the 200 ms keeps the card open.
        if (!m_signInCard->usernameField()->hasFocus())
            setShowRecentUsers(false);
    });
}

// Only watches the focus events and passes the base class's result on, so the field still handles
// them itself.
bool LoginScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_signInCard->usernameField()) {
        if (event->type() == QEvent::FocusIn)
            onUsernameFocusChanged(true);
        else if (event->type() == QEvent::FocusOut)
            onUsernameFocusChanged(false);
    }
    return QWidget::eventFilter(watched, event);
}
