/*
 * Holds the moving, painted and wrapping parts of a login form. OffsetHost carries one child at a
 * shifted position while passing the child's size wishes to the outer layout, and Shaker animates
 * that shift. The button and the pill paint themselves from their state fields, while the input
 * field gets its look from a style sheet rebuilt when its glyph or error state changes. FlowLayout
 * measures and places its items with one shared routine, so that the height it announces matches
 * the rows it makes.
 */
#include "ui/widgets/LoginWidgets.h"

#include "ui/login/LoginStyle.h"
#include "ui/style/Palette.h"

#include <QAction>
#include <QEnterEvent>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <QtMath>

// ---------------------------------------------------------------- OffsetHost

OffsetHost::OffsetHost(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    // The host becomes the child's parent and thereby its owner. The child must not be null here;
    // the null checks in the other methods cover only m_child being null later.
    child->setParent(this);
    // Copied once, so that an outer layout stretches the host as it would have stretched the
    // child; a later change to the child's policy is not followed.
    setSizePolicy(child->sizePolicy());
    place();
}

void OffsetHost::setOffset(QPointF offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    place();
}

QSize OffsetHost::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QSize();
}

QSize OffsetHost::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QSize();
}

bool OffsetHost::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int OffsetHost::heightForWidth(int width) const
{
    // Qt's own value for a widget whose height does not depend on its width.
    return m_child ? m_child->heightForWidth(width) : -1;
}

bool OffsetHost::event(QEvent *event)
{
    // The child's size hint changed (an error line appeared): pass it on.
    if (event->type() == QEvent::LayoutRequest) {
        // The host has no layout of its own, so nobody else would tell the outer layout of the new
        // hint. Placing the child again covers the case where the host's size stays the same and
        // no resize follows.
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void OffsetHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void OffsetHost::place()
{
    if (!m_child)
        return;
    // The child keeps the host's full size and is only moved, so its contents do not reflow during
    // a shake; what passes the host's edge is clipped.
    m_child->setGeometry(QRect(QPoint(qRound(m_offset.x()), qRound(m_offset.y())), size()));
}

// ---------------------------------------------------------------- Shaker

Shaker::Shaker(OffsetHost *host)
    : QObject(host)
    , m_host(host)
    , m_anim(new QVariantAnimation(this))
{
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(kDurationMs);
    // Each animation step goes through offsetAt to the host, which moves its child only if the
    // offset differs from the last one.
    connect(m_anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_host->setOffset(QPointF(offsetAt(v.toReal()), 0)); });
    connect(m_anim, &QVariantAnimation::finished, this, [this] { m_host->setOffset(QPointF()); });
}

// Two full sine swings whose reach fades from 6 pixels to nothing. At 0.125 the offset is 6 x
// 0.875 = 5.25 to the right, at 0.375 it is 6 x 0.625 = 3.75 to the left. Both ends give exactly
// 0, so the child comes to rest where it started.
qreal Shaker::offsetAt(qreal t)
{
    if (t <= 0.0 || t >= 1.0)
        return 0.0;
    return 6.0 * (1.0 - t) * qSin(4.0 * M_PI * t);
}

void Shaker::shake()
{
    // A shake under way runs on from where it is to its end.
    if (m_anim->state() == QAbstractAnimation::Running)
        return;
    m_anim->start();
}

bool Shaker::isRunning() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

// ---------------------------------------------------------------- GradientButton

GradientButton::GradientButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(LoginStyle::typeface(15, QFont::DemiBold));
    setFocusPolicy(Qt::StrongFocus);
}

QSize GradientButton::sizeHint() const
{
    return {200, 44};
}

QSize GradientButton::minimumSizeHint() const
{
    return {120, 44};
}

// Enabled state and spinner follow the busy flag together. The spinner is made once and reused;
// after a stop it starts again from 0 degrees.
void GradientButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setEnabled(!busy);
    if (busy) {
        if (!m_spinner) {
            m_spinner = new QVariantAnimation(this);
            m_spinner->setStartValue(0.0);
            m_spinner->setEndValue(360.0);
            m_spinner->setDuration(900);
            m_spinner->setLoopCount(-1);
            connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                m_spin = v.toReal();
                update();
            });
        }
        m_spinner->start();
    } else if (m_spinner) {
        m_spinner->stop();
    }
    update();
}

void GradientButton::setPulsing(bool on)
{
    if (on && !m_pulse) {
        // 1.00 to 1.03 in 2 s and back, easing in and out each way.
        m_pulse = new QVariantAnimation(this);
        m_pulse->setDuration(4000);
        m_pulse->setStartValue(0.0);
        m_pulse->setEndValue(2.0);
        m_pulse->setLoopCount(-1);
        connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            static const QEasingCurve ease(QEasingCurve::InOutSine);
            // The second half of the run mirrors the first: 0.4 and 1.6 both give 0.4, so the size
            // has no jump where the loop starts over.
            const qreal t = v.toReal() <= 1.0 ? v.toReal() : 2.0 - v.toReal();
            m_scale = 1.0 + 0.03 * ease.valueForProgress(t);
            update();
        });
        m_pulse->start();
    } else if (!on && m_pulse) {
        m_pulse->stop();
        m_scale = 1.0;
        update();
    }
}

void GradientButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GradientButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn at 1/1.03 of the widget so that the largest pulse still fits.
    const QRectF full = rect();
    // Scaling about the centre keeps the button from drifting as it pulses, and dividing by 1.03
    // leaves room for the largest size.
    const qreal s = m_scale / 1.03;
    QRectF r(0, 0, full.width() * s, full.height() * s);
    r.moveCenter(full.center());

    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, LoginStyle::kNavy);
    g.setColorAt(1, LoginStyle::kBlue);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.setOpacity(m_busy ? 0.85 : (isEnabled() ? 1.0 : 0.6));
    p.drawRoundedRect(r, 12, 12);
    if (m_hover && isEnabled()) {
        p.setBrush(Palette::withAlpha(Palette::white, 24));
        p.drawRoundedRect(r, 12, 12);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(LoginStyle::kOrange, 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 11, 11);
    }
    // The fading applies to the button's body and focus ring only; the text and the ring of the
    // busy state are drawn at full strength.
    p.setOpacity(1.0);

    if (m_busy) {
        const QRectF ring(r.center().x() - 10, r.center().y() - 10, 20, 20);
        p.setPen(QPen(Palette::withAlpha(Palette::white, 70), 2.5));
        p.drawEllipse(ring);
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(ring, qRound(-m_spin * 16), 100 * 16);
        // No text is drawn while busy, as it would lie under the ring.
        return;
    }
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(qRound(15 * m_scale));
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, text());
}

// ---------------------------------------------------------------- LoginField

LoginField::LoginField(LoginIcons::Glyph glyph, QWidget *parent)
    : QLineEdit(parent)
    , m_glyph(glyph)
{
    setFont(LoginStyle::typeface(14));
    setMinimumHeight(44);
    // Made without an icon; restyle fills it in, so it must exist before restyle is called.
    m_leading = addAction(QIcon(), QLineEdit::LeadingPosition);
    // Typing, moving the cursor and changing the selection all arrive at valueChanged, so one
    // connection to it follows everything the user does to the text.
    connect(this, &QLineEdit::textChanged, this, &LoginField::valueChanged);
    connect(this, &QLineEdit::cursorPositionChanged, this, &LoginField::valueChanged);
    connect(this, &QLineEdit::selectionChanged, this, &LoginField::valueChanged);
    restyle();
}

void LoginField::setGlyph(LoginIcons::Glyph glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    restyle();
}

void LoginField::setErrorState(bool error)
{
    if (error == m_error)
        return;
    m_error = error;
    restyle();
}

QAction *LoginField::addTrailingAction(LoginIcons::Glyph glyph)
{
    // The field owns the action it creates; the caller only connects to it and may later swap its
    // icon through setTrailingGlyph.
    QAction *a = addAction(LoginIcons::icon(glyph, 20, LoginStyle::kLabelGrey), QLineEdit::TrailingPosition);
    return a;
}

void LoginField::setTrailingGlyph(QAction *action, LoginIcons::Glyph glyph)
{
    action->setIcon(LoginIcons::icon(glyph, 20, LoginStyle::kLabelGrey));
}

// Icon and borders both depend on the error state, so each setter that changes anything comes
// here. In an error both border colours are red and focus shows only by the wider border. On the
// left, border and padding make 1 + 6 = 7 unfocused and 2 + 5 = 7 focused.
void LoginField::restyle()
{
    using namespace LoginStyle;
    m_leading->setIcon(LoginIcons::icon(m_glyph, 20, m_error ? kErrorRed : kNavy));
    const QString normal = m_error ? rgb(kErrorRed) : rgb(kBorder);
    const QString focus = m_error ? rgb(kErrorRed) : rgb(kNavy);
    // The focused border is 2 wide; the padding shrinks by 1 so that the text stays put.
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                 " padding: 0px 10px 0px 6px; selection-background-color: %5; }"
                                 "QLineEdit:focus { border: 2px solid %4; padding: 0px 9px 0px 5px; background: white; }")
                      .arg(rgb(kFieldFill), rgb(kTextDark), normal, focus, rgb(kBlue)));
}

// ---------------------------------------------------------------- FlowLayout

FlowLayout::FlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpacing(hSpacing)
    , m_vSpacing(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// QLayout does not delete the items of a subclass, so the layout does it here. The widgets behind
// them belong to their parent widget and are not touched.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Gives null for an index out of range, which Qt relies on when it walks a layout until no
    // item is left.
    return m_items.value(index);
}

// The caller becomes the owner of the item returned.
QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    // Runs the same pass as the real placing, but moves nothing.
    return doLayout(QRect(0, 0, width, 0), true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The widest and tallest single item set the minimum, since in the narrowest case every item
    // stands on a row of its own.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    // Only the items' height is dropped; the margins are still added below.
    if (m_dropRows)
        size.setHeight(0);
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

// Walks the items from left to right and starts a new row when the next one would pass the right
// edge. With a width of 200, gaps of 8, no margins and items 90, 90 and 60 wide and 32 high, the
// first two end at 90 and 188; the third would end at 256, so it goes to y = 40 and the height
// returned is 72.
int FlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        // Hidden widgets count as empty and take neither room nor a gap.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + m_hSpacing;
        // QRect's right edge is x + width - 1, hence the 1 added. The row height test keeps an
        // item wider than the whole area from leaving an empty row above it.
        if (nextX - m_hSpacing > area.right() + 1 && lineHeight > 0) {
            x = area.x();
            y += lineHeight + m_vSpacing;
            nextX = x + hint.width() + m_hSpacing;
            lineHeight = 0;
        }
        if (!testOnly) {
            // In the example above a height of 60 keeps the first row, which ends at 32, and drops
            // the second, which would end at 72. A dropped item gets an empty rectangle instead of
            // being hidden: hiding it would make it count as empty and change the layout itself.
            const bool fits = !m_dropRows || rect.height() <= 0 || y + hint.height() <= rect.bottom() + 1;
            item->setGeometry(fits ? QRect(QPoint(x, y), hint) : QRect(QPoint(x, y), QSize(0, 0)));
        }
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // Measured from the top of the given rectangle, so the top margin is already in y.
    return y + lineHeight - rect.y() + m.bottom();
}

// ---------------------------------------------------------------- Pill

Pill::Pill(LoginIcons::Glyph glyph, const QString &text, const QColor &color, Style style, QWidget *parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_text(text)
    , m_color(color)
    , m_style(style)
{
    // Set before anything measures the pill, because sizeHint takes the text's width from this
    // font.
    setFont(LoginStyle::typeface(style == Style::Filled ? 11 : 12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (style == Style::Tinted)
        setCursor(Qt::PointingHandCursor);
    setToolTip(style == Style::Tinted ? text : QString());
}

QSize Pill::sizeHint() const
{
    const QFontMetrics fm(font());
    const int h = m_style == Style::Filled ? 26 : 32;
    const int icon = m_style == Style::Filled ? 13 : 15;
    // Left margin, icon, gap, text and right margin: a filled pill with a text 60 wide is 10 + 13
    // + 6 + 60 + 12 = 101 wide. paintEvent uses the same figures, so change both together or the
    // text is cut.
    return {10 + icon + 6 + fm.horizontalAdvance(m_text) + 12, h};
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset centres the 1 pixel border on whole pixels, which keeps it sharp and
    // inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    if (m_style == Style::Filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
    } else {
        QColor fill = m_color;
        fill.setAlphaF(0.22);
        QColor border = m_color;
        border.setAlphaF(0.6);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
    }
    p.drawRoundedRect(r, radius, radius);
    const int icon = m_style == Style::Filled ? 13 : 15;
    QColor iconColor = m_style == Style::Filled ? QColor(Qt::white) : m_color.lighter(150);
    LoginIcons::paint(p, m_glyph, QRectF(10, (height() - icon) / 2.0, icon, icon), iconColor);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(QRectF(10 + icon + 6, 0, width() - (10 + icon + 6), height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void Pill::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the pill does not count as a click. Both styles emit the signal, though
    // only the tinted one shows the hand cursor.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}
