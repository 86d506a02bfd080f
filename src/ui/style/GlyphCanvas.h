#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>

#include <functional>

class QPainter;

// The drawing grid of the icon set: glyphs are drawn on a 24 x 24 grid scaled
// into their box, with round-capped strokes.
namespace GlyphCanvas {

// For the life of this object the painter draws on the 24 x 24 grid centred in
// `box`, antialiased, with a 2-wide stroke of `color` and no fill; the painter's
// state is restored when it goes.
class Grid
{
public:
    Grid(QPainter &p, const QRectF &box, const QColor &color);
    ~Grid();
    Grid(const Grid &) = delete;
    Grid &operator=(const Grid &) = delete;

private:
    QPainter &m_p;
};

// Stroke with round caps and joins, no fill.
void stroke(QPainter &p, const QColor &color, qreal width = 2.0);
// Fill, no stroke.
void fill(QPainter &p, const QColor &color);

// An envelope: the mail glyph.
void envelope(QPainter &p);

// A transparent square pixmap of `size` logical pixels at `dpr`, painted by
// `paint` into its whole area.
QPixmap pixmap(int size, qreal dpr, const std::function<void(QPainter &, const QRectF &)> &paint);

} // namespace GlyphCanvas
