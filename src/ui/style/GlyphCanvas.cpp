/*
 * Gives icons a common 24 x 24 coordinate grid, pen and brush presets, and a way to paint into a
 * pixmap of any density.
 */
#include "ui/style/GlyphCanvas.h"

#include <QPainter>
#include <QPolygonF>

namespace GlyphCanvas {

Grid::Grid(QPainter &p, const QRectF &box, const QColor &color)
    : m_p(p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale, so nothing is stretched. A 48 x 30 box gives 30 / 24 = 1.25
    // and an origin at (24 - 15, 15 - 15) = (9, 0).
    const qreal s = qMin(box.width(), box.height()) / 24.0;
    p.translate(box.center().x() - 12 * s, box.center().y() - 12 * s);
    p.scale(s, s);
    stroke(p, color);
}

Grid::~Grid()
{
    m_p.restore();
}

void stroke(QPainter &p, const QColor &color, qreal width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

void fill(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

void envelope(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
    p.drawPolyline(QPolygonF({QPointF(3.5, 7), QPointF(12, 13), QPointF(20.5, 7)}));
}

QPixmap pixmap(int size, qreal dpr, const std::function<void(QPainter &, const QRectF &)> &paint)
{
    QPixmap pm(QSize(size, size) * dpr);
    // Set before the painter opens, so that it works in logical units: size 16 at 2.0 is 32
    // pixels, yet paint gets a 16-wide box.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, size, size));
    return pm;
}

} // namespace GlyphCanvas
