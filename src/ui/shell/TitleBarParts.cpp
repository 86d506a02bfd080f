/*
 * Hand-paints the small widgets of a title bar with QPainter and turns mouse presses on two of
 * them into taps and long presses. Setters compare new values with the kept ones, return when
 * nothing differs, and otherwise store them and ask for a repaint, adding updateGeometry() where
 * the width can change. Widgets that carry text measure it in sizeHint() and step through the same
 * pieces again in paintEvent(), so paddings, gaps and fonts must be changed in both places
 * together. Purely informative widgets let the mouse through to whatever lies under them, while
 * the bubble and the avatar pass left-button events to their PressGesture.
 */
#include "ui/shell/TitleBarParts.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace TitleBarParts {

namespace {

const QColor kTextDark(Palette::slate800);
const QColor kTextMid(Palette::slate);
const QColor kPillBg(Palette::slate100);
const QColor kPillBorder(Palette::slate200);

// The size is in pixels, not points, because the widgets that use it have fixed pixel heights.
QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// Replaces the alpha that rgb carries rather than multiplying it: 0.35 gives 35% opacity whatever
// the colour had before.
QColor withAlpha(QRgb rgb, qreal alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// A soft glow: a few widening translucent rounded rectangles.
void paintGlow(QPainter &p, const QRectF &r, qreal radius, const QColor &color, int rings = 4)
{
    p.setPen(Qt::NoPen);
    // Goes from the widest ring to the narrowest, so the layers add up towards the shape. With 3
    // rings and a colour alpha of 0.8 the rings get about 0.09, 0.14 and 0.28, growing by 3.6, 2.4
    // and 1.2 pixels. The extra 1 in both vertical offsets moves the glow down by a pixel.
    for (int i = rings; i >= 1; --i) {
        QColor c = color;
        c.setAlphaF(color.alphaF() * 0.35f / static_cast<float>(i));
        p.setBrush(c);
        const qreal grow = i * 1.2;
        p.drawRoundedRect(r.adjusted(-grow, -grow + 1, grow, grow + 1), radius + grow, radius + grow);
    }
}

} // namespace

// ---------------------------------------------------------------------------

PressGesture::PressGesture(QWidget *owner, std::function<void()> onTap, std::function<void()> onLongPress)
    : m_timer(new QTimer(owner))
    , m_onTap(std::move(onTap))
    , m_onLongPress(std::move(onLongPress))
{
    // Single shot, so one press gives at most one long press, however long the button is held.
    m_timer->setSingleShot(true);
    m_timer->setInterval(kLongPressMs);
    // The lambda keeps a pointer to this gesture, so the gesture must stay at one address while
    // its owner receives events; here it is a plain member of the owning widget. The flag is set
    // before the callback, so that a release arriving while the callback still runs is not taken
    // for a tap.
    QObject::connect(m_timer, &QTimer::timeout, owner, [this] {
        m_longPressed = true;
        if (m_onLongPress)
            m_onLongPress();
    });
}

// Starts a fresh press: the flag of an earlier long press is dropped and the timer counts from
// zero again.
void PressGesture::press()
{
    m_pressed = true;
    m_longPressed = false;
    m_timer->start();
}

// Decides whether the press was a tap: it needs a press before it, a release inside the widget,
// and a timer that has not fired yet. A press held past kLongPressMs has already run
// m_onLongPress, so its release runs nothing. m_onTap must not delete the owner directly, because
// a member is still written after it returns.
void PressGesture::release(bool inside)
{
    // The press is cleared and the timer stopped before the callback runs, so a callback that
    // takes long cannot be followed by a long press from the same press.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    m_timer->stop();
    if (wasPressed && inside && !m_longPressed && m_onTap)
        m_onTap();
    m_longPressed = false;
}

// Drops the press without running a callback; a release that still comes finds m_pressed false and
// does nothing.
void PressGesture::cancel()
{
    m_pressed = false;
    m_longPressed = false;
    m_timer->stop();
}

// ---------------------------------------------------------------------------

BrandLogo::BrandLogo(QWidget *parent)
    : QWidget(parent)
    , m_image(QStringLiteral(":/logo_nuvex.png"))
{
    setFixedSize(32, 32);
    // Presses on the logo go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrandLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(0, 0, 32, 32);
    QPainterPath clip;
    clip.addRoundedRect(r, 8, 8);
    if (!m_image.isNull()) {
        // The clip has to be in place before the pixmap is drawn, as it is what rounds the image's
        // corners. The pixmap is scaled to 32 x 32 whatever its own size.
        p.setClipPath(clip);
        p.drawPixmap(r.toRect(), m_image);
        return;
    }
    // When the image could not be loaded, an amber tile of the same shape takes its place, with an
    // 18 x 18 glyph (32 less 7 on both sides).
    p.fillPath(clip, QColor::fromRgba(Palette::amber));
    Icons::paint(p, Icons::Glyph::Store, r.adjusted(7, 7, -7, -7), Qt::white);
}

// ---------------------------------------------------------------------------

TextPill::TextPill(const QString &text, const QColor &fg, const QColor &bg, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_fg(fg)
    , m_bg(bg)
{
    // sizeHint() measures with the widget's own font, so it is set here and not just on the
    // painter.
    setFont(uiFont(10, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize TextPill::sizeHint() const
{
    // Leaves 7 pixels on both sides of the centred text: a text 40 wide gives a pill of 54 x 18.
    return {fontMetrics().horizontalAdvance(m_text) + 14, 18};
}

void TextPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_bg);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(m_fg);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

// ---------------------------------------------------------------------------

DateTimePill::DateTimePill(QWidget *parent)
    : QWidget(parent)
{
    setFont(uiFont(12, QFont::Medium));
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DateTimePill::setDateTime(const QDateTime &time)
{
    // A fixed locale keeps the day, month and AM/PM texts in English whatever the system's
    // language, as in "Monday, Mar 3" and "2:05 PM".
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QString date = en.toString(time, QStringLiteral("dddd, MMM d"));
    const QString clock = en.toString(time, QStringLiteral("h:mm AP"));
    // Seconds are not shown, so calls within the same minute end here without a repaint.
    if (date == m_date && clock == m_time)
        return;
    const bool resize = date.size() != m_date.size() || clock.size() != m_time.size();
    m_date = date;
    m_time = clock;
    if (resize)
        updateGeometry();
    update();
}

QSize DateTimePill::sizeHint() const
{
    // The time is measured in DemiBold because paintEvent() draws it so. The fixed parts come to
    // 87 pixels: a date 100 wide and a time 50 wide give 237.
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics fmb(bold);
    // padding, glyph, gap, date, gap, divider, gap, glyph, gap, time, padding
    const int w = 12 + 15 + 6 + fm.horizontalAdvance(m_date) + 10 + 1 + 10 + 15 + 6 + fmb.horizontalAdvance(m_time) + 12;
    return {w, 30};
}

void DateTimePill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on the outline, so the half-pixel inset makes the border cover
    // whole pixels and keeps it inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(kPillBorder, 1));
    p.setBrush(kPillBg);
    p.drawRoundedRect(r, 10, 10);

    const QColor accent(Palette::navy);
    // x walks from left to right in the steps summed in sizeHint(). With a date 100 wide the date
    // starts at 33, the divider at 143, the clock glyph at 154 and the time at 175, which leaves
    // 12 pixels after the time.
    qreal x = 12;
    const qreal cy = height() / 2.0;
    Icons::paint(p, Icons::Glyph::Calendar, QRectF(x, cy - 7.5, 15, 15), accent);
    x += 15 + 6;
    p.setFont(font());
    p.setPen(kTextMid);
    const int dateW = fontMetrics().horizontalAdvance(m_date);
    // The 2 spare pixels only widen the text's box; x moves on by the measured width alone, to
    // stay in step with sizeHint().
    p.drawText(QRectF(x, 0, dateW + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, m_date);
    x += dateW + 10;
    p.setPen(QPen(kPillBorder.darker(112), 1));
    p.drawLine(QPointF(x + 0.5, cy - 8), QPointF(x + 0.5, cy + 8));
    x += 1 + 10;
    Icons::paint(p, Icons::Glyph::Clock, QRectF(x, cy - 7.5, 15, 15), accent);
    x += 15 + 6;
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    p.setFont(bold);
    p.setPen(kTextDark);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_time);
}

// ---------------------------------------------------------------------------

RequestBubble::RequestBubble(std::function<void()> onTap, std::function<void()> onLongPress, QWidget *parent)
    : QWidget(parent)
    , m_spinner(new QVariantAnimation(this))
    , m_gesture(this, std::move(onTap), std::move(onLongPress))
{
    setFont(uiFont(12, QFont::DemiBold));
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Pending material requests"));
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(360.0);
    m_spinner->setDuration(900);
    // Loops until setState() stops it. A full turn ends where it began, so the restart does not
    // show.
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_spin = v.toReal();
        update();
    });
}

void RequestBubble::setState(int count, bool loading)
{
    // With nothing changed the spinner is left alone and no repaint is asked for.
    if (count == m_count && loading == m_loading)
        return;
    const bool textChanged = count != m_count;
    m_count = count;
    m_loading = loading;
    // Starting an animation that already runs does nothing, so a count that changes during loading
    // does not make the spinner jump.
    if (m_loading)
        m_spinner->start();
    else
        m_spinner->stop();
    // Only the count affects the width; the spinner takes the same 14-pixel place as the icon.
    if (textChanged)
        updateGeometry();
    update();
}

// Empty for zero or less, matching the m_count > 0 tests by which sizeHint() and paintEvent()
// leave the number out.
QString RequestBubble::countText() const
{
    return m_count > 0 ? QString::number(m_count) : QString();
}

QSize RequestBubble::sizeHint() const
{
    // The number is measured in bold and the label in the widget's font, as they are painted. A
    // number 14 wide and a label 56 wide give 30 + 19 + 56 + 24 = 129.
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    const QFontMetrics fmb(bold);
    const QFontMetrics fm(font());
    int w = 10 + 14 + 6; // padding, icon or spinner, gap
    if (m_count > 0)
        w += fmb.horizontalAdvance(countText()) + 5;
    w += fm.horizontalAdvance(QStringLiteral("Requests")) + 4 + 12 + 8;
    return {w, 30};
}

void RequestBubble::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves a margin for the glow and makes the pill itself 24 pixels high.
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    const QRgb base = m_count > 0 ? Palette::amber : Palette::green;
    // The glow goes first, so that the pill covers its middle. paintGlow() leaves its own pen and
    // brush in the painter, hence both are set again below.
    paintGlow(p, r, r.height() / 2, withAlpha(base, 0.8), 3);
    if (m_count > 0) {
        p.setBrush(QColor::fromRgba(base));
    } else {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, withAlpha(base, 0.6));
        g.setColorAt(1, QColor::fromRgba(base));
        p.setBrush(g);
    }
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);

    // Starts 11 pixels from the widget's left edge. In a bubble 129 wide, with a number of 14 and
    // a label of 56, the number starts at 31, the label at 50 and the chevron at 109, ending 5
    // pixels before the pill's right edge.
    qreal x = r.left() + 8;
    const qreal cy = r.center().y();
    const QRectF iconBox(x, cy - 7, 14, 14);
    if (m_loading) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // the minus sign makes the spinner turn clockwise: at m_spin 90 the arc starts at six
        // o'clock. Its span of 270 degrees leaves a quarter open.
        p.drawArc(iconBox.adjusted(1, 1, -1, -1), static_cast<int>(-m_spin * 16), 270 * 16);
    } else {
        Icons::paint(p, m_count > 0 ? Icons::Glyph::Clipboard : Icons::Glyph::CheckCircle, iconBox,
                          Qt::white);
    }
    x += 14 + 6;
    p.setPen(Qt::white);
    if (m_count > 0) {
        QFont bold = font();
        bold.setWeight(QFont::Bold);
        p.setFont(bold);
        const int w = QFontMetrics(bold).horizontalAdvance(countText());
        p.drawText(QRectF(x, r.top(), w + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, countText());
        x += w + 5;
    }
    p.setFont(font());
    const QString label = QStringLiteral("Requests");
    const int lw = fontMetrics().horizontalAdvance(label);
    p.drawText(QRectF(x, r.top(), lw + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    x += lw + 3;
    Icons::paint(p, Icons::Glyph::ChevronRight, QRectF(x, cy - 6, 12, 12), withAlpha(Palette::white, 0.85));
}

void RequestBubble::mousePressEvent(QMouseEvent *event)
{
    // Only the left button takes part in the gesture; other buttons get QWidget's default
    // handling.
    if (event->button() == Qt::LeftButton) {
        m_gesture.press();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RequestBubble::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The widget holds the mouse from press to release, so the release also comes here when
        // the pointer has left. Sliding off before letting go thus gives up the tap.
        m_gesture.release(rect().contains(event->position().toPoint()));
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------

StatusDot::StatusDot(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(14, 14);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusDot::setColor(QRgb color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void StatusDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2.0, height() / 2.0);
    p.setPen(Qt::NoPen);
    // The faint halo of radius 6.5 is drawn before the solid core of radius 4; at 13 pixels across
    // it just fits the 14-pixel widget.
    p.setBrush(withAlpha(m_color, 0.22));
    p.drawEllipse(c, 6.5, 6.5);
    p.setBrush(QColor::fromRgba(m_color));
    p.drawEllipse(c, 4, 4);
}

// ---------------------------------------------------------------------------

RoleChip::RoleChip(QWidget *parent)
    : QWidget(parent)
{
    setFont(uiFont(11, QFont::DemiBold));
    setFixedHeight(24);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RoleChip::setRole(const QString &text, RoleGlyph glyph, QRgb color)
{
    if (text == m_text && glyph == m_glyph && color == m_color)
        return;
    m_text = text;
    m_glyph = glyph;
    m_color = color;
    updateGeometry();
    update();
}

QSize RoleChip::sizeHint() const
{
    // The fixed parts come to 36 pixels, 26 of them before the text, where paintEvent() starts it.
    // A text 50 wide gives a chip of 86.
    return {8 + 13 + 5 + fontMetrics().horizontalAdvance(m_text) + 10, 24};
}

void RoleChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // One colour makes the whole chip: 35% opaque for the border, 12% for the fill, and in full
    // for glyph and text.
    p.setPen(QPen(withAlpha(m_color, 0.35), 1));
    p.setBrush(withAlpha(m_color, 0.12));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor fg = QColor::fromRgba(m_color);
    Icons::paint(p, Icons::forRole(m_glyph), QRectF(8, (height() - 13) / 2.0, 13, 13), fg);
    p.setPen(fg);
    p.drawText(QRectF(8 + 13 + 5, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

// ---------------------------------------------------------------------------

AvatarBadge::AvatarBadge(std::function<void()> onLongPress, QWidget *parent)
    : QWidget(parent)
    , m_gesture(this, nullptr, std::move(onLongPress))
{
    // The gesture was given no tap callback, so a short click does nothing and only holding has an
    // effect.
    setFixedSize(38, 38); // 30 x 30 and room for the glow
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Hold to sign out"));
}

void AvatarBadge::setLook(QRgb fill, RoleGlyph glyph, bool special, QRgb roleColor)
{
    if (fill == m_fill && glyph == m_glyph && special == m_special && roleColor == m_roleColor)
        return;
    m_fill = fill;
    m_glyph = glyph;
    m_special = special;
    m_roleColor = roleColor;
    // The size is fixed, so a new look needs a repaint but no new layout.
    update();
}

void AvatarBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(4, 4, 30, 30);
    if (m_special)
        paintGlow(p, r, 8, withAlpha(m_roleColor, 0.7), 3);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor::fromRgba(m_fill));
    g.setColorAt(1, withAlpha(m_fill, 0.7));
    // Brush and pen are set after the glow, which changes both. The pen is chosen in both cases,
    // so a badge that is not special gets no outline.
    p.setBrush(g);
    if (m_special)
        p.setPen(QPen(withAlpha(m_roleColor, 0.9), 1.5));
    else
        p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, 8, 8);
    Icons::paint(p, Icons::forRole(m_glyph), r.adjusted(7, 7, -7, -7), Qt::white);
}

void AvatarBadge::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_gesture.press();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AvatarBadge::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_gesture.release(rect().contains(event->position().toPoint()));
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------

WindowButton::WindowButton(Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_fade(new QVariantAnimation(this))
{
    setFixedSize(46, 48);
    setCursor(Qt::PointingHandCursor);
    // Clicking the button does not take the keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    m_fade->setDuration(150);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hover = v.toReal();
        update();
    });
    // The button paints a glyph and has no text, so the accessible name is what a screen reader
    // can read out.
    switch (kind) {
    case Kind::Minimise:
        setToolTip(QStringLiteral("Minimise"));
        setAccessibleName(QStringLiteral("Minimise"));
        break;
    case Kind::MaximiseRestore:
        setToolTip(QStringLiteral("Maximise"));
        setAccessibleName(QStringLiteral("Maximise"));
        break;
    case Kind::Close:
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
        break;
    }
}

// Meant for the MaximiseRestore kind: paintEvent() looks at m_restore for that kind alone, while
// the tooltip and accessible name would change on a button of another kind too.
void WindowButton::setRestoreGlyph(bool restore)
{
    if (restore == m_restore)
        return;
    m_restore = restore;
    setToolTip(restore ? QStringLiteral("Restore") : QStringLiteral("Maximise"));
    setAccessibleName(toolTip());
    update();
}

// Fades from the present m_hover, not from an end of the range, so turning back midway does not
// jump: a pointer leaving at 0.4 fades from 0.4 to 0. The running fade is stopped first, because
// start() would do nothing on it.
void WindowButton::fadeTo(qreal target)
{
    m_fade->stop();
    m_fade->setStartValue(m_hover);
    m_fade->setEndValue(target);
    m_fade->start();
}

void WindowButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    fadeTo(1.0);
    QAbstractButton::enterEvent(event);
}

void WindowButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    fadeTo(0.0);
    QAbstractButton::leaveEvent(event);
}

void WindowButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor hoverFill = m_kind == Kind::Close ? QColor::fromRgba(Palette::red) : QColor::fromRgba(Palette::slate100);
    // At 0 nothing is filled, and the background behind the button shows.
    if (m_hover > 0) {
        QColor c = hoverFill;
        c.setAlphaF(static_cast<float>(m_hover));
        p.fillRect(rect(), c);
    }
    QColor glyphColor(Palette::slate);
    if (m_kind == Kind::Close && m_hover > 0) {
        // Blends the glyph towards white as the red fill comes in: at m_hover 0.5 a channel of 100
        // becomes 177. The other kinds get a light fill, on which the slate glyph stays readable.
        const auto mix = [this](int a, int b) { return static_cast<int>(a + (b - a) * m_hover); };
        glyphColor = QColor(mix(glyphColor.red(), 255), mix(glyphColor.green(), 255), mix(glyphColor.blue(), 255));
    }
    // This value stands for Kind::Minimise, which the branches below do not touch.
    Icons::Glyph glyph = Icons::Glyph::Minimise;
    if (m_kind == Kind::MaximiseRestore)
        glyph = m_restore ? Icons::Glyph::Restore : Icons::Glyph::Maximise;
    else if (m_kind == Kind::Close)
        glyph = Icons::Glyph::Close;
    Icons::paint(p, glyph, QRectF((width() - 20) / 2.0, (height() - 20) / 2.0, 20, 20), glyphColor);
}

} // namespace TitleBarParts
