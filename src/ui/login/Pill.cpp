/*
 * Paints a one-line capsule by hand and turns a left click on it into a signal. The style picks
 * the font, height, glyph size and colours; the size hint and the painting repeat the same
 * offsets, so a change to one must be made in the other.
 */
#include "ui/login/Pill.h"

#include "ui/login/LoginStyle.h"

#include <QMouseEvent>
#include <QPainter>

Pill::Pill(Icons::Glyph glyph, const QString &text, const QColor &color, Style style, QWidget *parent)
    : QWidget(parent)
    , m_glyph(glyph)
    , m_text(text)
    , m_color(color)
    , m_style(style)
{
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
    // Left margin, glyph, gap, text and right margin: a filled pill with a 60 pixel text is 10 +
    // 13 + 6 + 60 + 12 = 101 wide.
    return {10 + icon + 6 + fm.horizontalAdvance(m_text) + 12, h};
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the border whole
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
    Icons::paint(p, m_glyph, QRectF(10, (height() - icon) / 2.0, icon, icon), iconColor);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(QRectF(10 + icon + 6, 0, width() - (10 + icon + 6), height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void Pill::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the pill cancels the click. The base class is called after the signal, so
    // a slot must not delete the pill directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}
