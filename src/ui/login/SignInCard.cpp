/*
 * Builds the sign-in form once in the constructor; after that the setters only change what it
 * shows, and clicks leave as signals for the owner to act on. The two field groups share one Block
 * layout: buildBlock fills it, and the error and validation setters write their text and then let
 * applyBlockState work out the colours. The quick-access card is in no layout. placeQuickAccess
 * gives it a geometry by hand, and eventFilter repeats this whenever a watched widget moves or
 * resizes.
 */
#include "ui/login/SignInCard.h"

#include "ui/style/Icons.h"
#include "core/login/LoginRules.h"
#include "ui/login/LoginStyle.h"
#include "ui/widgets/OffsetHost.h"
#include "ui/widgets/GradientButton.h"
#include "ui/login/LoginField.h"
#include "ui/login/QuickAccessCard.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace LoginStyle;

namespace {

// Serves both the validation line and the error line. Plain text keeps markup in a message from
// being interpreted, and word wrap lets a long message grow downwards instead of widening the
// card.
QLabel *errorTextLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(LoginStyle::typeface(12, QFont::Medium));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kErrorRed)));
    return l;
}

} // namespace

// Defined here because QPointer casts its stored QObject to QuickAccessCard, which needs the full
// class and not just the header's forward declaration. The result is null once the card has been
// deleted, for instance together with its host.
QuickAccessCard *SignInCard::quickAccess() const
{
    return m_quickAccess;
}

// The order of the last steps matters: setLoginType needs the badge and the field, applyBlockState
// needs the labels made by buildBlock, and setQuickAccessHost walks up from both group hosts.
SignInCard::SignInCard(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("signInCard"));
    // The "#signInCard" selector keeps the border and background on this frame; without it the
    // child labels and frames would inherit them.
    setStyleSheet(QStringLiteral("#signInCard { background: white; border-radius: 20px; border: 1px solid %1; }")
                      .arg(rgb(kBorder)));
    // Maximum makes the size hint the upper limit, so a tall page leaves the card at its natural
    // height instead of stretching it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(28, 24, 28, 20);
    col->setSpacing(0);

    // 1. Header: greeting tile, greeting, date badge.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_emoji = new QLabel(this);
    m_emoji->setFixedSize(44, 44);
    m_emoji->setAlignment(Qt::AlignCenter);
    m_emoji->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(rgba(kOrange, 0.15)));
    header->addWidget(m_emoji);
    auto *greet = new QVBoxLayout;
    greet->setSpacing(2);
    m_greeting = new QLabel(this);
    m_greeting->setObjectName(QStringLiteral("greeting"));
    m_greeting->setFont(LoginStyle::typeface(19, QFont::Bold));
    m_greeting->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kNavy)));
    auto *sub = new QLabel(QStringLiteral("Sign in to continue"), this);
    sub->setFont(LoginStyle::typeface(13));
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kLabelGrey)));
    greet->addWidget(m_greeting);
    greet->addWidget(sub);
    header->addLayout(greet, 1);
    auto *badge = new QFrame(this);
    badge->setObjectName(QStringLiteral("dateBadge"));
    badge->setStyleSheet(QStringLiteral("#dateBadge { background: %1; border-radius: 10px; }").arg(rgb(kNavy)));
    badge->setFixedSize(48, 50);
    auto *bcol = new QVBoxLayout(badge);
    bcol->setContentsMargins(0, 4, 0, 4);
    bcol->setSpacing(0);
    m_day = new QLabel(badge);
    m_day->setAlignment(Qt::AlignCenter);
    m_day->setFont(LoginStyle::typeface(18, QFont::Bold));
    m_day->setStyleSheet(QStringLiteral("color: white;"));
    m_month = new QLabel(badge);
    m_month->setAlignment(Qt::AlignCenter);
    m_month->setFont(LoginStyle::typeface(11, QFont::DemiBold));
    m_month->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kOrange)));
    bcol->addWidget(m_day);
    bcol->addWidget(m_month);
    header->addWidget(badge, 0, Qt::AlignTop);
    col->addLayout(header);
    col->addSpacing(22);

    // 2. Quick access: it lies over the card when shown (placeQuickAccess),
    // so the column keeps its place for it empty.
    m_quickAccess = new QuickAccessCard(this);
    // An explicit hide keeps the card hidden when its parent is shown; otherwise Qt would show it
    // along with the other children.
    m_quickAccess->hide();
    m_fadeAnimation = new QVariantAnimation(this);
    m_fadeAnimation->setDuration(300);
    m_fadeAnimation->setStartValue(0.0);
    m_fadeAnimation->setEndValue(1.0);
    m_fadeAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // The effect is looked up at each tick because setGraphicsEffect deletes the one before it, so
    // a stored pointer would dangle. If the card is gone or wears the shadow, the lookup gives
    // null and the tick does nothing.
    connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (auto *fade = m_quickAccess ? qobject_cast<QGraphicsOpacityEffect *>(m_quickAccess->graphicsEffect()) : nullptr)
            fade->setOpacity(v.toReal());
    });
    // Faded in, it casts a shadow: it lies on top of the card.
    connect(m_fadeAnimation, &QVariantAnimation::finished, this, [this] {
        if (!m_quickAccess)
            return;
        // A widget holds one graphics effect at a time, so the shadow has to wait for the end of
        // the fade. Setting it deletes the opacity effect, and the card takes ownership of the
        // shadow.
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 6);
        QColor shade = kNavy;
        shade.setAlphaF(0.18f);
        shadow->setColor(shade);
        m_quickAccess->setGraphicsEffect(shadow);
    });

    // 3. The form.
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("loginTypeBadge"));
    m_badge->setFont(LoginStyle::typeface(9, QFont::Bold));
    m_badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 1px 6px;")
                               .arg(rgb(kBlue), rgba(kBlue, 0.12)));
    // Made without a parent: buildBlock puts the field into its group, and the group's host
    // belongs to this card.
    m_username = new LoginField(Icons::Glyph::Email, nullptr);
    m_username->setObjectName(QStringLiteral("usernameField"));
    col->addWidget(buildBlock(m_userBlock, QStringLiteral("LOGIN ID"), m_username, m_badge));
    // The validation and error labels exist only after buildBlock has run, so their names are set
    // here.
    m_userBlock.validation->setObjectName(QStringLiteral("usernameValidation"));
    m_userBlock.errorText->setObjectName(QStringLiteral("usernameError"));
    col->addSpacing(14);

    m_password = new LoginField(Icons::Glyph::Lock, nullptr);
    m_password->setObjectName(QStringLiteral("passwordField"));
    // Hidden text, the Eye glyph and "Show password" together match m_passwordVisible, which
    // starts as false.
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("Enter your password"));
    m_eye = m_password->addTrailingAction(Icons::Glyph::Eye);
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    m_eye->setToolTip(QStringLiteral("Show password"));
    // The click is only reported. Echo mode, glyph and tooltip change when the owner calls
    // setPasswordVisible.
    connect(m_eye, &QAction::triggered, this, &SignInCard::passwordVisibilityToggled);
    col->addWidget(buildBlock(m_passBlock, QStringLiteral("PASSWORD"), m_password, nullptr));
    m_passBlock.validation->setObjectName(QStringLiteral("passwordValidation"));
    m_passBlock.errorText->setObjectName(QStringLiteral("passwordError"));
    col->addSpacing(10);

    auto *options = new QHBoxLayout;
    m_remember = new QCheckBox(QStringLiteral("Remember me"), this);
    m_remember->setObjectName(QStringLiteral("rememberMe"));
    m_remember->setFont(LoginStyle::typeface(13));
    m_remember->setCursor(Qt::PointingHandCursor);
    m_remember->setStyleSheet(QStringLiteral("QCheckBox { color: %1; }").arg(rgb(kTextDark)));
    options->addWidget(m_remember);
    options->addStretch(1);
    m_forgot = new QPushButton(QStringLiteral("Forgot password?"), this);
    m_forgot->setObjectName(QStringLiteral("forgotPassword"));
    m_forgot->setFlat(true);
    m_forgot->setCursor(Qt::PointingHandCursor);
    m_forgot->setFont(LoginStyle::typeface(13, QFont::DemiBold));
    m_forgot->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px; }"
                                           "QPushButton:hover { color: %2; }")
                                .arg(rgb(kBlue), rgb(kOrange)));
    connect(m_forgot, &QPushButton::clicked, this, &SignInCard::forgotPasswordClicked);
    options->addWidget(m_forgot);
    col->addLayout(options);
    col->addSpacing(16);

    m_signIn = new GradientButton(QStringLiteral("Sign In"), this);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setPulsing(true);
    connect(m_signIn, &QAbstractButton::clicked, this, &SignInCard::signInRequested);
    col->addWidget(m_signIn);
    col->addSpacing(18);

    // 4. Footer.
    m_footer = new QLabel(this);
    m_footer->setObjectName(QStringLiteral("footerLine"));
    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setAlignment(Qt::AlignCenter);
    m_footer->setFont(LoginStyle::typeface(11));
    m_footer->setStyleSheet(QStringLiteral("color: %1;").arg(rgb(kLabelGrey)));
    col->addWidget(m_footer);

    setLoginType(LoginRules::kEmail, LoginRules::kEmail);
    // The block labels get their colour nowhere but in applyBlockState, so it runs once here even
    // though no error is shown yet.
    applyBlockState(m_userBlock, m_username);
    applyBlockState(m_passBlock, m_password);
    setQuickAccessHost(this);
}

// Stacks label row, field, validation line and error row, and stores the parts that change later
// in the block. besideLabel may be null. The caller must add the returned widget to its layout: it
// is the OffsetHost around the group, the same one the Shaker is given.
QWidget *SignInCard::buildBlock(Block &block, const QString &label, LoginField *field, QWidget *besideLabel)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(8);
    block.label = new QLabel(label, w);
    block.label->setFont(LoginStyle::typeface(11, QFont::Bold));
    labelRow->addWidget(block.label);
    if (besideLabel) {
        besideLabel->setParent(w);
        labelRow->addWidget(besideLabel);
    }
    labelRow->addStretch(1);
    v->addLayout(labelRow);
    field->setParent(w);
    v->addWidget(field);

    // Hidden widgets take no room in a layout, so the group grows only while there is a message to
    // show.
    block.validation = errorTextLabel(w, "");
    block.validation->hide();
    v->addWidget(block.validation);

    // Icon and text share one row widget, so a single setVisible shows or hides both.
    block.errorRow = new QWidget(w);
    auto *er = new QHBoxLayout(block.errorRow);
    er->setContentsMargins(2, 0, 0, 0);
    er->setSpacing(6);
    auto *icon = new QLabel(block.errorRow);
    icon->setPixmap(Icons::pixmap(Icons::Glyph::Error, 16, kErrorRed));
    er->addWidget(icon, 0, Qt::AlignTop);
    block.errorText = errorTextLabel(block.errorRow, "");
    er->addWidget(block.errorText, 1);
    block.errorRow->hide();
    v->addWidget(block.errorRow);

    block.host = new OffsetHost(w, this);
    block.shaker = new Shaker(block.host);
    return block.host;
}

// Reads the state back from the widgets, so callers must set text and visibility first. An error
// turns both the label and the field red; a validation text alone gives error = false and invalid
// = true, so the field is marked while the label stays grey. isVisibleTo(this) looks only at
// widgets below the card, not at whether the card itself is on screen.
void SignInCard::applyBlockState(Block &block, LoginField *field)
{
    const bool error = !block.errorText->text().isEmpty() && block.errorRow->isVisibleTo(this);
    const bool invalid = block.validation->isVisibleTo(this);
    block.label->setStyleSheet(
        QStringLiteral("color: %1; letter-spacing: 1px;").arg(rgb(error ? kErrorRed : kLabelGrey)));
    field->setErrorState(error || invalid);
}

void SignInCard::setGreeting(const QString &greeting, LoginRules::DayPart part)
{
    m_greeting->setText(greeting + u',');
    m_emoji->setPixmap(Icons::pixmap(Icons::forDayPart(part), 24, kOrange));
}

// The fixed English locale keeps the badge independent of the system's language: 5 March gives
// "05" over "Mar".
void SignInCard::setDate(const QDate &date)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    m_day->setText(en.toString(date, QStringLiteral("dd")));
    m_month->setText(en.toString(date, QStringLiteral("MMM")));
}

void SignInCard::setFooter(const QString &companyName)
{
    m_footer->setText(versionLabel() + QStringLiteral(" • ") + companyName);
}

// Phone and username are tested by name; any other field type, email included, keeps the Email
// glyph.
void SignInCard::setLoginType(const QString &badgeType, const QString &fieldType)
{
    m_badge->setText(LoginRules::loginTypeBadge(badgeType));
    m_username->setPlaceholderText(LoginRules::loginTypeHint(fieldType));
    Icons::Glyph g = Icons::Glyph::Email;
    if (fieldType == LoginRules::kPhone)
        g = Icons::Glyph::Phone;
    else if (fieldType == LoginRules::kUsername)
        g = Icons::Glyph::Person;
    m_username->setGlyph(g);
}

// Clearing the error does not always clear the field's mark: a validation text still showing keeps
// it in the error state.
void SignInCard::setUsernameError(const QString &text)
{
    m_userBlock.errorText->setText(text);
    m_userBlock.errorRow->setVisible(!text.isEmpty());
    applyBlockState(m_userBlock, m_username);
}

void SignInCard::setPasswordError(const QString &text)
{
    m_passBlock.errorText->setText(text);
    m_passBlock.errorRow->setVisible(!text.isEmpty());
    applyBlockState(m_passBlock, m_password);
}

// Kept apart from the error line, so both can show at once and removing one leaves the other.
void SignInCard::setUsernameValidation(const QString &text)
{
    m_userBlock.validation->setText(text);
    m_userBlock.validation->setVisible(!text.isEmpty());
    applyBlockState(m_userBlock, m_username);
}

void SignInCard::setPasswordValidation(const QString &text)
{
    m_passBlock.validation->setText(text);
    m_passBlock.validation->setVisible(!text.isEmpty());
    applyBlockState(m_passBlock, m_password);
}

// The glyph and tooltip name what the next click will do, not the present state: visible text goes
// with EyeOff and "Hide password".
void SignInCard::setPasswordVisible(bool visible)
{
    m_passwordVisible = visible;
    m_password->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    m_password->setTrailingGlyph(m_eye, visible ? Icons::Glyph::EyeOff : Icons::Glyph::Eye);
    m_eye->setToolTip(visible ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
}

// Only the button changes; the card leaves its fields enabled.
void SignInCard::setBusy(bool busy)
{
    m_signIn->setBusy(busy);
}

void SignInCard::shakeUsername()
{
    m_userBlock.shaker->shake();
}

void SignInCard::shakePassword()
{
    m_passBlock.shaker->shake();
}

// Asking for the current state returns early, so a repeated call does not restart the fade. Each
// opening needs a new opacity effect, since the last finished fade put a shadow in its place.
void SignInCard::setQuickAccessVisible(bool visible)
{
    if (visible == isQuickAccessVisible())
        return;
    if (visible) {
        auto *fade = new QGraphicsOpacityEffect;
        fade->setOpacity(0.0);
        m_quickAccess->setGraphicsEffect(fade);
        // Effect and geometry are set before show(), so the card never appears opaque or in its
        // old place. raise() then lifts it above its siblings.
        placeQuickAccess();
        m_quickAccess->show();
        m_quickAccess->raise();
        m_fadeAnimation->start();
    } else {
        // Stopping halfway does not emit finished(), so no shadow is put on a card that was closed
        // during its fade.
        m_fadeAnimation->stop();
        m_quickAccess->hide();
    }
}

// isHidden() tells whether the card itself was hidden, so the answer does not change when the page
// around it leaves the screen.
bool SignInCard::isQuickAccessVisible() const
{
    return m_quickAccess && !m_quickAccess->isHidden();
}

// The host must be this card or one of its ancestors, because mapTo and the walk below go up the
// parent chain. The host becomes the quick-access card's parent and so deletes it with itself,
// which the QPointer notices. A null or unchanged host is ignored.
void SignInCard::setQuickAccessHost(QWidget *host)
{
    if (!host || host == m_quickHost)
        return;
    const bool shown = isQuickAccessVisible();
    m_quickHost = host;
    // setParent hides a widget, which is why the state was read before it and is restored after
    // it.
    m_quickAccess->setParent(host);
    m_quickAccess->setVisible(shown);
    // Whatever moves the fields on the host (a scroll, the slide-in, a
    // resize, an error line) moves the card with them.
    for (QWidget *w : {m_userBlock.host, m_passBlock.host}) {
        // Both walks pass through the same upper parents. Installing a filter twice on one object
        // does not make it fire twice, so the overlap is harmless.
        for (; w && w != host; w = w->parentWidget())
            w->installEventFilter(this);
    }
    host->installEventFilter(this);
    // Its own height changes with its rows.
    m_quickAccess->installEventFilter(this);
    if (shown)
        placeQuickAccess();
}

// For the quick-access card only LayoutRequest counts: its Move and Resize events come from
// placeQuickAccess itself, and the filter would be answering its own work. Events go on to the
// base class, so none is swallowed here.
bool SignInCard::eventFilter(QObject *watched, QEvent *event)
{
    const bool relayout = watched == m_quickAccess ? event->type() == QEvent::LayoutRequest
                                                   : event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (relayout && isQuickAccessVisible())
        placeQuickAccess();
    return QFrame::eventFilter(watched, event);
}

// Picks a place above the identifier group if there is room, else below the password group. With
// the group at y = 200, above is 200 - 6 - 8 = 186: a natural height of 150 fits whole with its
// top at 44, while 300 is cut to 186 with its top at 8, just the edge gap.
void SignInCard::placeQuickAccess()
{
    constexpr int kGap = 6;  // from the field group it belongs to
    constexpr int kEdge = 8; // from the host's edge
    QWidget *host = m_quickHost ? m_quickHost : this;
    const QWidget *anchor = m_userBlock.host;
    // setGeometry works in the parent's coordinates, and the host is the parent, so the positions
    // are mapped to it.
    const QPoint at = anchor->mapTo(host, QPoint(0, 0));
    const int natural = m_quickAccess->naturalHeight();
    const int above = at.y() - kGap - kEdge;
    QRect r;
    // A card whose natural height is below its smallest height needs only the natural one, hence
    // the minimum of the two.
    if (above >= std::min(natural, m_quickAccess->smallestHeight())) {
        // Over the greeting, its foot just above "LOGIN ID": the fields keep
        // their places and stay uncovered.
        const int h = std::min(natural, above);
        r = QRect(at.x(), at.y() - kGap - h, anchor->width(), h);
    } else {
        // A low window scrolled to the form: under the password field, which
        // stays uncovered.
        const QPoint below = m_passBlock.host->mapTo(host, QPoint(0, m_passBlock.host->height()));
        // Ends at most kEdge above the host's bottom: host height 500 and below.y() = 300 leave
        // 500 - 8 - 300 - 6 = 186. When the password group reaches too far down the result would
        // be negative, and the height becomes 0.
        const int h = std::max(0, std::min(natural, host->height() - kEdge - below.y() - kGap));
        r = QRect(at.x(), below.y() + kGap, anchor->width(), h);
    }
    m_quickAccess->setGeometry(r);
}
