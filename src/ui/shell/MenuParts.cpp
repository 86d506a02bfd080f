/*
 * Draws the rows of a side menu by hand, along with two helpers that render an avatar and a chip
 * into pixmaps. The buttons keep their state in plain flags; setters and hover events change a
 * flag and call update(), and the next paintEvent reads the flags and derives all positions from
 * the current width and height. Row heights are fixed, so a state change needs a repaint but no
 * new layout. Clicks, the pressed state and the label text come from QAbstractButton. The pixmap
 * helpers keep no state and draw at twice the logical resolution.
 */
#include "ui/shell/MenuParts.h"
#include "ui/style/Icons.h"
#include "ui/style/Palette.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace MenuParts {

namespace {

// Built from plain QRgb values, which QColor's constructor makes fully opaque whatever their alpha
// byte holds.
const QColor kTextDark(Palette::slate800);
const QColor kTextMuted(Palette::slate400);
const QColor kDivider(Palette::paleGrey);
const QColor kHover(Palette::slate50);
// Kept as QRgb rather than QColor because alpha() takes the raw value and derives the translucent
// tints from it.
constexpr QRgb kRed = Palette::red;

// Sizes are in pixels, not points, so the text keeps its proportion to the fixed pixel heights of
// the rows whatever the screen's DPI setting.
QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// The given opacity replaces the one in the colour and does not multiply it: alpha(c, 0.7) is 70 %
// opaque for any c. It must lie between 0 and 1.
QColor alpha(QRgb rgb, qreal a)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(static_cast<float>(a));
    return c;
}

} // namespace

// ---------------------------------------------------------------------------

NavItem::NavItem(Icons::Glyph glyph, const QString &label, QRgb accent, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_accent(accent)
{
    // The label lives in QAbstractButton's own text property, so paintEvent reads it back with
    // text() and a later setText() changes the row as well.
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // Must agree with the height in sizeHint(); the vertical offsets in paintEvent are chosen for
    // this height.
    setFixedHeight(72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NavItem::setBadge(const QString &badge)
{
    m_badge = badge;
    update();
}

void NavItem::setActive(bool active)
{
    m_active = active;
    update();
}

// Besides dropping the divider this moves the content by half a pixel, because the divider's row
// no longer counts when paintEvent centres it.
void NavItem::setLast(bool last)
{
    m_last = last;
    update();
}

QString NavItem::subtitle() const
{
    return m_active ? QStringLiteral("Currently active") : QStringLiteral("Click to open");
}

// The flag is kept here since the row paints itself entirely and needs to know on the next paint
// whether the pointer is over it.
void NavItem::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavItem::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight stops one pixel short of the bottom unless this is the last row, leaving the
    // divider's line uncovered. Pressed wins over hovered.
    if (m_hover || isDown())
        p.fillRect(rect().adjusted(0, 0, 0, m_last ? 0 : -1), isDown() ? kDivider : kHover);

    const QColor accent = QColor::fromRgba(m_accent);
    // Vertical centre of the area above the divider: (72 - 1) / 2 = 35.5 for an ordinary row, 36
    // for the last one.
    const qreal cy = (height() - (m_last ? 0 : 1)) / 2.0;
    const QRectF tile(16, cy - 22, 44, 44);
    if (m_active) {
        // Three rounded rectangles form a soft glow, the widest and faintest first: i = 3 grows
        // the tile by 4.5 at 0.033 opacity, i = 1 by 1.5 at 0.10. They overlap, so the tint builds
        // up towards the tile, and the shift of 2 makes it fall downwards.
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(alpha(m_accent, 0.10 / i));
            p.drawRoundedRect(tile.adjusted(-i * 1.5, -i * 1.5 + 2, i * 1.5, i * 1.5 + 2), 12 + i, 12 + i);
        }
        QLinearGradient g(tile.topLeft(), tile.bottomRight());
        g.setColorAt(0, accent);
        g.setColorAt(1, alpha(m_accent, 0.7));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(tile, 12, 12);
        Icons::paint(p, m_glyph, tile.adjusted(11, 11, -11, -11), Qt::white);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(m_accent, 0.08));
        p.drawRoundedRect(tile, 12, 12);
        Icons::paint(p, m_glyph, tile.adjusted(11, 11, -11, -11), accent);
    }

    // Label, badge and subtitle.
    const qreal x = tile.right() + 14;
    // The weight depends on the active state, so the label has to be measured with this same font;
    // the badge's position follows from that width.
    const QFont labelFont = uiFont(14, m_active ? QFont::Bold : QFont::Medium);
    p.setFont(labelFont);
    p.setPen(m_active ? accent : kTextDark);
    const QFontMetrics lfm(labelFont);
    // Left edge of the 28 pixel trailing tile, which keeps 16 pixels from the right. At a width of
    // 360 it is 316, and the subtitle starting at x = 74 gets 242 pixels.
    const qreal trailingLeft = width() - 16 - 28;
    const int labelW = lfm.horizontalAdvance(text());
    p.drawText(QRectF(x, cy - 20, labelW + 2, 20), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!m_badge.isEmpty()) {
        const QFont bf = uiFont(11, QFont::Bold);
        // Six pixels of padding on each side, but never narrower than 20, so a single digit still
        // gives a rounded badge: a text 7 wide would need 19 and gets 20.
        const int bw = qMax(20, QFontMetrics(bf).horizontalAdvance(m_badge) + 12);
        const QRectF badge(x + labelW + 8, cy - 19, bw, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kRed));
        p.drawRoundedRect(badge, 9, 9);
        p.setFont(bf);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, m_badge);
    }
    p.setFont(uiFont(12, m_active ? QFont::Medium : QFont::Normal));
    p.setPen(m_active ? accent : kTextMuted);
    p.drawText(QRectF(x, cy + 1, trailingLeft - x, 18), Qt::AlignLeft | Qt::AlignVCenter, subtitle());

    // Trailing tile.
    const QRectF trail(trailingLeft, cy - 14, 28, 28);
    // The pen still holds the subtitle's colour and would outline the tile if it were not cleared.
    p.setPen(Qt::NoPen);
    p.setBrush(m_active ? alpha(m_accent, 0.12) : QColor(Palette::slate100));
    p.drawRoundedRect(trail, 8, 8);
    Icons::paint(p, m_active ? Icons::Glyph::Dot : Icons::Glyph::ChevronRight,
                      trail.adjusted(7, 7, -7, -7), m_active ? accent : kTextMuted);

    if (!m_last) {
        p.setPen(QPen(kDivider, 1));
        // A one pixel pen centred on a half coordinate covers exactly one pixel row; on a whole
        // coordinate antialiasing would smear it over two. The line starts under the label, not
        // under the icon.
        p.drawLine(QPointF(x, height() - 0.5), QPointF(width() - 16, height() - 0.5));
    }
}

// ---------------------------------------------------------------------------

SystemNavItem::SystemNavItem(Icons::Glyph glyph, const QString &label, QRgb accent, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_accent(accent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SystemNavItem::setLast(bool last)
{
    m_last = last;
    update();
}

void SystemNavItem::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SystemNavItem::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The same scheme as the main entry's painting, with smaller measures and no active state: the
// tile spans 16 to 52, so the text starts at 66.
void SystemNavItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hover || isDown())
        p.fillRect(rect().adjusted(0, 0, 0, m_last ? 0 : -1), isDown() ? kDivider : kHover);
    const qreal cy = (height() - (m_last ? 0 : 1)) / 2.0;
    const QRectF tile(16, cy - 18, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(m_accent, 0.10));
    p.drawRoundedRect(tile, 10, 10);
    Icons::paint(p, m_glyph, tile.adjusted(9, 9, -9, -9), QColor::fromRgba(m_accent));

    const qreal x = tile.right() + 14;
    p.setFont(uiFont(14, QFont::Medium));
    p.setPen(kTextDark);
    // The 44 held back on the right cover the 16 pixel chevron, its 16 pixel margin and a gap of
    // 12 between text and glyph.
    p.drawText(QRectF(x, 0, width() - x - 44, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    Icons::paint(p, Icons::Glyph::ChevronRight, QRectF(width() - 16 - 16, cy - 8, 16, 16), kTextMuted);

    if (!m_last) {
        p.setPen(QPen(kDivider, 1));
        p.drawLine(QPointF(x, height() - 0.5), QPointF(width() - 16, height() - 0.5));
    }
}

// ---------------------------------------------------------------------------

SignOutItem::SignOutItem(QWidget *parent)
    : QAbstractButton(parent)
{
    setText(QStringLiteral("Sign Out"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(68);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SignOutItem::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SignOutItem::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SignOutItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the one pixel outline falls on whole pixels and is not cut
    // off at the widget's edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(alpha(kRed, 0.25), 1));
    // Hovered and pressed look alike here: both double the tint from 0.06 to 0.12.
    p.setBrush(alpha(kRed, m_hover || isDown() ? 0.12 : 0.06));
    p.drawRoundedRect(card, 14, 14);

    // There is no divider to leave out, so the centre is that of the whole height, 34 for 68.
    const qreal cy = height() / 2.0;
    const QRectF tile(14, cy - 20, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(kRed, 0.14));
    p.drawRoundedRect(tile, 11, 11);
    const QColor red = QColor::fromRgba(kRed);
    Icons::paint(p, Icons::Glyph::Logout, tile.adjusted(10, 10, -10, -10), red);

    const qreal x = tile.right() + 14;
    p.setFont(uiFont(14, QFont::Bold));
    p.setPen(red);
    p.drawText(QRectF(x, cy - 19, width() - x - 40, 19), Qt::AlignLeft | Qt::AlignVCenter, text());
    p.setFont(uiFont(12));
    p.setPen(alpha(kRed, 0.75));
    p.drawText(QRectF(x, cy + 1, width() - x - 40, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("End current session"));
    Icons::paint(p, Icons::Glyph::ArrowForward, QRectF(width() - 14 - 18, cy - 9, 18, 18), red);
}

// ---------------------------------------------------------------------------

QPixmap avatarPixmap(int size, qreal radius, QRgb color, const QString &letter, bool glow)
{
    // The glow needs room around the square, so the result is 12 logical pixels larger each way
    // than size: 40 becomes 52, stored as 104 device pixels. Whoever places the pixmap has to
    // allow for it.
    const int pad = glow ? 6 : 0;
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size + 2 * pad, size + 2 * pad) * dpr);
    // Set before the painter is opened, so that everything below is drawn in logical coordinates.
    // The fill is needed too, as a new pixmap's content is undefined.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(pad, pad, size, size);
    if (glow) {
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(alpha(color, 0.12 / i));
            p.drawRoundedRect(r.adjusted(-i * 1.6, -i * 1.6 + 2, i * 1.6, i * 1.6 + 2), radius + i, radius + i);
        }
    }
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor::fromRgba(color));
    g.setColorAt(1, alpha(color, 0.7));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
    p.setPen(Qt::white);
    // The letter scales with the square: a size of 40 gives 16.8, rounded to 17 pixels.
    p.setFont(uiFont(qRound(size * 0.42), QFont::Bold));
    p.drawText(r, Qt::AlignCenter, letter);
    return pm;
}

QPixmap chipPixmap(Icons::Glyph glyph, const QString &text, const QColor &fg, const QColor &bg, int pixelSize,
                   const QColor &border)
{
    const QFont f = uiFont(pixelSize, QFont::DemiBold);
    const QFontMetrics fm(f);
    const int iconSize = pixelSize + 2;
    const int h = pixelSize + 12;
    // Left margin, icon, gap, text and right margin. With a pixelSize of 12 the icon is 14, the
    // height 24 and the width 37 plus the text's advance.
    const int w = 8 + iconSize + 5 + fm.horizontalAdvance(text) + 10;
    const qreal dpr = 2.0;
    QPixmap pm(QSize(w, h) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(0, 0, w, h).adjusted(0.5, 0.5, -0.5, -0.5);
    // A fully transparent border, which is the default, means no pen at all.
    p.setPen(border.alpha() ? QPen(border, 1) : QPen(Qt::NoPen));
    p.setBrush(bg);
    p.drawRoundedRect(r, h / 2.0, h / 2.0);
    Icons::paint(p, glyph, QRectF(8, (h - iconSize) / 2.0, iconSize, iconSize), fg);
    p.setPen(fg);
    p.setFont(f);
    // The rectangle reaches past the right edge, which does no harm: the text is left aligned and
    // the width was measured from it.
    p.drawText(QRectF(8 + iconSize + 5, 0, w, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    return pm;
}

} // namespace MenuParts
