#pragma once

#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The decorations behind the sign-in screen: eight faint orange circles and
// the orange wave band along the bottom edge.
namespace LoginBackground {

struct Circle
{
    QRectF rect;
    qreal opacity;
};

// Diameter 60 + 30·i, left (30 + 80·i) mod W, top (20 + 60·i) mod H/2,
// opacity 0.02 + 0.01·(i mod 4), for i = 0 … 7.
QList<Circle> backgroundCircles(const QSizeF &page);
// One of the three wave shapes (1 lowest and strongest … 3 tallest and
// faintest) for a band of the given size, in band coordinates.
QPainterPath waveShape(int shape, const QSizeF &band);
// Draws the three waves into the band, faintest first.
void paintOrangeWaves(QPainter &p, const QRectF &band);

} // namespace LoginBackground
