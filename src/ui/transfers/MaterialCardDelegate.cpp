/*
 * Helpers for measuring and painting cards, all static, so what they need comes in as arguments.
 * Both pill functions paint their background through roundedFill and then set the painter's font
 * and pen, which stay changed afterwards. A delegate must use cardHeight with the same line count
 * it paints, or chips and card will not match.
 */
#include "ui/transfers/MaterialCardDelegate.h"

#include "core/format/Counted.h"

#include <QPainter>
#include <QPainterPath>

QString MaterialCardDelegate::moreItemsText(qsizetype lines)
{
    const qsizetype more = lines - kShownLines;
    return more > 0 ? QStringLiteral("+ ") + Counted::of(more, QStringLiteral("more item"), QStringLiteral("more items")) : QString();
}

QFont MaterialCardDelegate::sized(QFont f, int px, int weight)
{
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QColor MaterialCardDelegate::tinted(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

void MaterialCardDelegate::roundedFill(QPainter *p, const QRectF &r, qreal radius, const QColor &fill, const QPen &pen)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p->fillPath(path, fill);
    // With NoPen the painter's own pen is left untouched.
    if (pen.style() != Qt::NoPen) {
        p->setPen(pen);
        p->drawPath(path);
    }
}

int MaterialCardDelegate::pill(QPainter *p, int right, int top, int height, const QString &text, const QFont &font,
                               const QColor &fg, const QColor &bg, const QPixmap &icon)
{
    const QFontMetrics fm(font);
    // The icon is a square 8 less than the height, plus a gap of 4. At height 20 that is 12 + 4 =
    // 16, so a text 40 wide makes a pill of 72; with right at 200 it starts at 128, and the text
    // gets exactly 40 from x 152.
    const int iconWidth = icon.isNull() ? 0 : height - 8 + 4;
    const int width = fm.horizontalAdvance(text) + 16 + iconWidth;
    const QRect r(right - width, top, width, height);
    roundedFill(p, r, height / 2.0, bg);
    int x = r.left() + 8;
    if (!icon.isNull()) {
        p->drawPixmap(QRect(x, top + 4, height - 8, height - 8), icon);
        x += iconWidth;
    }
    p->setFont(font);
    p->setPen(fg);
    p->drawText(QRect(x, top, width - (x - r.left()) - 8, height), Qt::AlignCenter, text);
    // Passing this, less a gap, as the next right lines pills up leftwards.
    return r.left();
}

int MaterialCardDelegate::pillFrom(QPainter *p, int left, int top, int height, const QString &text, const QFont &font,
                                   const QColor &fg, const QColor &bg)
{
    const int width = QFontMetrics(font).horizontalAdvance(text) + 16;
    roundedFill(p, QRect(left, top, width, height), height / 2.0, bg);
    p->setFont(font);
    p->setPen(fg);
    p->drawText(QRect(left, top, width, height), Qt::AlignCenter, text);
    return left + width;
}

int MaterialCardDelegate::cardHeight(int base, int chipBox, int moreLine, qsizetype lines)
{
    // No lines give base, one or two add chipBox, and three or more add moreLine too.
    if (lines == 0)
        return base;
    return base + chipBox + (moreItemsText(lines).isEmpty() ? 0 : moreLine);
}
