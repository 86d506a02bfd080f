/*
 * Draws the icons as vector shapes on a 24 x 24 grid and picks the icon for a role, expense,
 * status, payment method, category or part of the day. paint() sets up the grid, then one branch
 * of its switch issues the drawing calls in grid units. A branch starts with a 2-wide pen and no
 * brush; stroke() and fill() change that for the calls after them, until the grid object restores
 * the painter on return. pixmap() runs paint() into a transparent image and icon() wraps the
 * result. The for... functions only translate one enum value into a glyph, and nothing is kept
 * between calls.
 */
#include "ui/style/Icons.h"

#include "ui/style/GlyphCanvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace Icons {

namespace {

using GlyphCanvas::fill;
using GlyphCanvas::stroke;
using P = QPointF;

void line(QPainter &p, qreal x1, qreal y1, qreal x2, qreal y2)
{
    p.drawLine(P(x1, y1), P(x2, y2));
}

// An open line: the last point is not joined to the first. A caller that wants a closed shape
// repeats the first point, as the Cup glyph does, or uses polygon().
void poly(QPainter &p, std::initializer_list<P> points)
{
    p.drawPolyline(QPolygonF(QList<P>(points)));
}

// Joins the last point back to the first. With the grid's starting state this gives an outline;
// after fill() the same call gives a solid shape without an outline.
void polygon(QPainter &p, std::initializer_list<P> points)
{
    p.drawPolygon(QPolygonF(QList<P>(points)));
}

// The ring shared by the round marks. Radius 8.5 plus half of the 2-wide pen reaches 9.5, so the
// ring covers 2.5 to 21.5 and stays inside the grid.
void circle(QPainter &p)
{
    p.drawEllipse(P(12, 12), 8.5, 8.5);
}

void tick(QPainter &p)
{
    poly(p, {P(8, 12.2), P(10.8, 15), P(16, 9.5)});
}

// Head and shoulders, measured from the centre line cx and the top of the head. With top 3 and
// scale 1 the head runs from y 3 to 10 and the shoulders from x 5 to 19, ending at y 20. The scale
// changes the shape but not the pen width.
void person(QPainter &p, qreal cx, qreal top, qreal scale = 1.0)
{
    p.drawEllipse(P(cx, top + 3.5 * scale), 3.5 * scale, 3.5 * scale);
    QPainterPath body;
    body.moveTo(cx - 7 * scale, top + 17 * scale);
    // The curve does not reach its control points: with ends at y 20 and controls at y 13 its
    // highest point is 20 - 0.75 * 7 = 14.75, which leaves room below the head.
    body.cubicTo(cx - 7 * scale, top + 10 * scale, cx + 7 * scale, top + 10 * scale, cx + 7 * scale, top + 17 * scale);
    p.drawPath(body);
}

// A rectangle with a line across its middle: for y 11 and h 10 the line is at y 16.
void box(QPainter &p, qreal x, qreal y, qreal w, qreal h)
{
    p.drawRect(QRectF(x, y, w, h));
    line(p, x, y + h / 2, x + w, y + h / 2);
}

// A stroked line, as an area that can be cut out of a filled shape.
QPainterPath strokeArea(std::initializer_list<P> points, qreal width)
{
    QPainterPath path;
    bool first = true;
    for (const P &pt : points) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    // A path has no width of its own, so subtracting it would not cut out a line. The stroker
    // turns it into the outline of a thick line, and the round caps extend each end by half the
    // width.
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

// Draws the ring and fills one half of it. Path angles are whole degrees, counter-clockwise from
// three o'clock: a start of 90 sweeps to 270 and fills the left half, a start of 180 sweeps to 360
// and fills the lower half.
void halfFilled(QPainter &p, const QColor &color, qreal startAngle)
{
    circle(p);
    QPainterPath half;
    half.moveTo(12, 12);
    // The rectangle is the circle of circle(), 12 - 8.5 = 3.5 and 17 wide, so the filled half
    // meets the ring; a change of that radius must be made here too.
    half.arcTo(QRectF(3.5, 3.5, 17, 17), startAngle, 180);
    half.closeSubpath();
    // Takes the colour directly, so the painter's pen and brush stay as they were.
    p.fillPath(half, color);
}

} // namespace

// Draws one glyph centred in the area and leaves the painter's state as it found it. Numbers in
// the branches are grid units, pen widths included: in a 12-pixel area a 2-wide stroke comes out 1
// pixel wide.
void paint(QPainter &p, Glyph glyph, const QRectF &area, const QColor &color)
{
    // Needs a name although nothing refers to it: an unnamed temporary would end with this
    // statement and restore the painter before the glyph is drawn.
    const GlyphCanvas::Grid grid(p, area, color);

    // There is no default branch, so a compiler can warn about a glyph without a case; such a
    // value draws nothing.
    switch (glyph) {
    // controls and navigation
    case Glyph::ArrowBack:
        line(p, 19, 12, 5, 12);
        poly(p, {P(11, 6), P(5, 12), P(11, 18)});
        break;
    case Glyph::ArrowForward:
        line(p, 5, 12, 19, 12);
        poly(p, {P(13, 6), P(19, 12), P(13, 18)});
        break;
    case Glyph::ChevronRight:
        poly(p, {P(9.5, 6), P(15.5, 12), P(9.5, 18)});
        break;
    case Glyph::ExpandMore:
        poly(p, {P(6, 9.5), P(12, 15.5), P(18, 9.5)});
        break;
    case Glyph::ExpandLess:
        poly(p, {P(6, 14.5), P(12, 8.5), P(18, 14.5)});
        break;
    case Glyph::DropDown:
        // Needed before the polygon: with the starting pen and no brush the triangle would be an
        // outline only.
        fill(p, color);
        polygon(p, {P(7, 10), P(17, 10), P(12, 15)});
        break;
    case Glyph::Close:
        stroke(p, color, 1.8);
        line(p, 6.5, 6.5, 17.5, 17.5);
        line(p, 17.5, 6.5, 6.5, 17.5);
        break;
    // Minimise, Maximise and Restore share a pen width of 1.4 so that they look alike side by
    // side; change it in all three together.
    case Glyph::Minimise:
        stroke(p, color, 1.4);
        line(p, 7, 12, 17, 12);
        break;
    case Glyph::Maximise:
        stroke(p, color, 1.4);
        p.drawRect(QRectF(7, 7, 10, 10));
        break;
    case Glyph::Restore:
        stroke(p, color, 1.4);
        p.drawRect(QRectF(7, 9, 8, 8));
        // The window behind is an open line along the edges that the front one does not cover. A
        // full rectangle would show its hidden corner through the front window, which has no fill.
        poly(p, {P(9, 9), P(9, 7), P(17, 7), P(17, 15), P(15, 15)});
        break;
    case Glyph::Menu:
        line(p, 4, 6.5, 20, 6.5);
        line(p, 4, 12, 20, 12);
        line(p, 4, 17.5, 20, 17.5);
        break;
    case Glyph::Add:
        p.drawEllipse(P(12, 12), 9, 9);
        line(p, 12, 8, 12, 16);
        line(p, 8, 12, 16, 12);
        break;
    // A bare plus with a heavier pen, while Add is a thinner plus inside a ring.
    case Glyph::Plus:
        stroke(p, color, 2.6);
        line(p, 12, 5, 12, 19);
        line(p, 5, 12, 19, 12);
        break;
    case Glyph::Pause:
        fill(p, color);
        p.drawRoundedRect(QRectF(6, 4.5, 4, 15), 1, 1);
        p.drawRoundedRect(QRectF(14, 4.5, 4, 15), 1, 1);
        break;
    case Glyph::Search:
        p.drawEllipse(P(10.5, 10.5), 6.5, 6.5);
        // The lens edge on this diagonal is at 10.5 + 6.5 * 0.707 = 15.1, and its stroke reaches
        // about 15.8, so a handle that starts at 15.5 touches the lens without entering it.
        line(p, 15.5, 15.5, 20.5, 20.5);
        break;
    case Glyph::Filter:
        polygon(p, {P(4, 5), P(20, 5), P(14, 12.5), P(14, 19), P(10, 17), P(10, 12.5)});
        break;
    // The braces give the branch a scope of its own: C++ does not let a later case label jump past
    // initialised locals such as these.
    case Glyph::Refresh: {
        QPainterPath arc;
        // Moves to the start of the arc first; with arcTo() alone the path would begin with a
        // straight line from the origin. The arc then runs counter-clockwise from 60 to 360
        // degrees and leaves a gap of 60 degrees at the upper right.
        arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 60);
        arc.arcTo(QRectF(4.5, 4.5, 15, 15), 60, 300);
        p.drawPath(arc);
        fill(p, color);
        // The start of the arc at 60 degrees, about (15.75, 5.5). The sine is subtracted because y
        // grows downwards while the angle runs counter-clockwise. The arrowhead's corners are
        // offsets from this point, so they move with it.
        const P tip(12 + 7.5 * qCos(qDegreesToRadians(60.0)), 12 - 7.5 * qSin(qDegreesToRadians(60.0)));
        polygon(p, {tip + P(-3.8, -2.2), tip + P(1.5, -3.8), tip + P(0.6, 2.2)});
        break;
    }
    case Glyph::Sync:
        // drawArc() counts in sixteenths of a degree, hence the * 16, unlike the path calls, which
        // take whole degrees. The two arcs cover 30 to 180 and 210 to 360 degrees, with a gap of
        // 30 degrees after each.
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
        p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
        poly(p, {P(16.5, 2.5), P(19, 6), P(15, 7.5)});
        poly(p, {P(7.5, 21.5), P(5, 18), P(9, 16.5)});
        break;
    case Glyph::Logout:
        poly(p, {P(10, 4), P(5, 4), P(5, 20), P(10, 20)});
        line(p, 10, 12, 20, 12);
        poly(p, {P(16, 8), P(20, 12), P(16, 16)});
        break;
    case Glyph::Export:
        line(p, 12, 15, 12, 3.5);
        poly(p, {P(8, 7.5), P(12, 3.5), P(16, 7.5)});
        poly(p, {P(5, 12), P(5, 20), P(19, 20), P(19, 12)});
        break;
    case Glyph::Download:
        line(p, 12, 3.5, 12, 15);
        poly(p, {P(7.5, 10.5), P(12, 15), P(16.5, 10.5)});
        line(p, 4.5, 20, 19.5, 20);
        break;
    case Glyph::Barcode:
        stroke(p, color, 1.8);
        poly(p, {P(3, 8), P(3, 3), P(8, 3)});
        poly(p, {P(16, 3), P(21, 3), P(21, 8)});
        poly(p, {P(3, 16), P(3, 21), P(8, 21)});
        poly(p, {P(16, 21), P(21, 21), P(21, 16)});
        // The corner brackets above need the pen and the bars need the brush, so the switch to
        // filling comes between them.
        fill(p, color);
        {
            qreal x = 6.5;
            // The bars have different widths but equal gaps of 1, so x moves by the width plus 1:
            // the second bar starts at 6.5 + 1.8 + 1.0 = 9.3.
            for (qreal w : {1.8, 1.0, 2.2, 1.0, 1.4, 2.2}) {
                p.drawRect(QRectF(x, 7, w, 10));
                x += w + 1.0;
            }
        }
        break;
    case Glyph::Send:
        polygon(p, {P(3, 11), P(21, 3), P(14, 21), P(11, 13)});
        line(p, 11, 13, 21, 3);
        break;
    case Glyph::Printer:
        p.drawRect(QRectF(7, 3, 10, 5));
        p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case Glyph::Trash:
        line(p, 4, 6.5, 20, 6.5);
        poly(p, {P(9, 6.5), P(9, 3.5), P(15, 3.5), P(15, 6.5)});
        poly(p, {P(6, 6.5), P(7, 21), P(17, 21), P(18, 6.5)});
        break;
    case Glyph::Pencil:
        polygon(p, {P(4, 20), P(5, 15), P(16, 4), P(20, 8), P(9, 19)});
        line(p, 13.5, 6.5, 17.5, 10.5);
        break;
    case Glyph::Clipboard:
        p.drawRoundedRect(QRectF(5, 4.5, 14, 16.5), 2, 2);
        fill(p, color);
        p.drawRoundedRect(QRectF(8.5, 2.5, 7, 4), 1.5, 1.5);
        // fill() took the pen away for the solid clip, so without a new stroke() the text lines
        // below would not appear.
        stroke(p, color, 1.8);
        line(p, 8.5, 11, 15.5, 11);
        line(p, 8.5, 15, 13, 15);
        break;
    case Glyph::Eye:
    // Both eyes share one drawing and EyeOff adds a slash. A quadratic curve reaches half way to
    // its control point, so controls at y 2 and 22 give an eye from y 7 to 17, with the pupil from
    // 9 to 15 inside it.
    case Glyph::EyeOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        eye.quadTo(12, 2, 21.5, 12);
        eye.quadTo(12, 22, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(P(12, 12), 3, 3);
        if (glyph == Glyph::EyeOff)
            line(p, 4, 20, 20, 4);
        break;
    }
    case Glyph::Lock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
        // The upper half of an ellipse centred on y 9, so the shackle ends at (8, 9) and (16, 9);
        // the two short lines below carry it down to the body at y 10.5.
        p.drawArc(QRectF(8, 3.5, 8, 11), 0, 180 * 16);
        line(p, 8, 9, 8, 10.5);
        line(p, 16, 9, 16, 10.5);
        break;
    case Glyph::Settings: {
        fill(p, color);
        QPainterPath gear;
        for (int i = 0; i < 8; ++i) {
            QTransform t;
            t.translate(12, 12);
            t.rotate(i * 45.0);
            // One tooth, drawn upwards from the centre and turned by 45 degrees each time. It runs
            // from 5 to 10 units out, so its inner end lies within the disc of radius 6.8 and no
            // gap shows between them.
            gear.addPolygon(t.map(QPolygonF(QRectF(-1.9, -10, 3.8, 5))));
        }
        gear.addEllipse(P(12, 12), 6.8, 6.8);
        // The teeth overlap the disc. Under the default odd-even rule such overlaps would count as
        // holes; the winding rule keeps them solid. It has to be set before simplified(), which
        // uses it to merge the parts into one outline.
        gear.setFillRule(Qt::WindingFill);
        QPainterPath hole;
        hole.addEllipse(P(12, 12), 2.8, 2.8);
        // The hole is cut out of the shape rather than painted over it, so whatever lies behind
        // the icon shows through.
        p.drawPath(gear.simplified().subtracted(hole));
        break;
    }

    // marks and states
    case Glyph::Info:
        p.drawEllipse(P(12, 12), 9, 9);
        line(p, 12, 11, 12, 16.5);
        // From here on there is no pen, so the ring and the bar have to be drawn before this and
        // only the solid dot after it.
        fill(p, color);
        p.drawEllipse(P(12, 7.8), 1.2, 1.2);
        break;
    case Glyph::Warning:
        polygon(p, {P(12, 3), P(22, 20), P(2, 20)});
        line(p, 12, 9, 12, 14);
        fill(p, color);
        p.drawEllipse(P(12, 17), 1.1, 1.1);
        break;
    // A solid triangle with the exclamation mark cut out. Since the mark is a hole and not a
    // second colour, the icon works on any background.
    case Glyph::WarningFilled: {
        QPainterPath tri;
        tri.moveTo(12, 2.5);
        tri.lineTo(22.5, 21);
        tri.lineTo(1.5, 21);
        tri.closeSubpath();
        QPainterPath mark = strokeArea({P(12, 9), P(12, 14.5)}, 2.2);
        // The dot starts at y 16.5 and the bar, with its round end, stops at 14.5 + 1.1 = 15.6, so
        // 0.9 of the triangle stays between them.
        mark.addEllipse(P(12, 17.8), 1.3, 1.3);
        fill(p, color);
        p.drawPath(tri.subtracted(mark));
        break;
    }
    // Info turned upside down: here the bar is above and the dot below. The two glyphs differ in
    // nothing else but small distances, so keep the order of the parts.
    case Glyph::Error:
        p.drawEllipse(P(12, 12), 9, 9);
        line(p, 12, 7.5, 12, 13);
        fill(p, color);
        p.drawEllipse(P(12, 16.5), 1.2, 1.2);
        break;
    case Glyph::Exclamation:
        stroke(p, color, 3);
        // With a 3-wide pen the round end reaches y 16, and the dot below starts at 19.5 - 1.7 =
        // 17.8, which keeps the two apart.
        line(p, 12, 4, 12, 14.5);
        fill(p, color);
        p.drawEllipse(P(12, 19.5), 1.7, 1.7);
        break;
    case Glyph::Pin:
    case Glyph::PinFilled:
        // Moves the origin to the middle and turns the grid 45 degrees clockwise, so the pin is
        // described upright around (0, 0). Its needle ends at (0, 9), which lands near (5.6,
        // 18.4), at the lower left. The grid object undoes the turn on return.
        p.translate(12, 12);
        p.rotate(45);
        // Sets only the brush. fill() would also remove the pen, and then the bar and the needle,
        // which are plain lines, would vanish.
        if (glyph == Glyph::PinFilled)
            p.setBrush(color);
        p.drawRoundedRect(QRectF(-4.5, -10, 9, 9), 2, 2);
        line(p, -7, -1, 7, -1);
        line(p, 0, -1, 0, 9);
        break;
    case Glyph::Check:
        poly(p, {P(5, 12.5), P(10, 17.5), P(19.5, 7)});
        break;
    case Glyph::CheckCircle:
        circle(p);
        tick(p);
        break;
    // A solid disc with the tick cut out as a hole, so the background shows through it. There is
    // no pen here, so the radius of 11 is the full extent: the disc covers 1 to 23.
    case Glyph::CheckBadge: {
        QPainterPath disc;
        disc.addEllipse(P(12, 12), 11, 11);
        fill(p, color);
        p.drawPath(disc.subtracted(strokeArea({P(7, 12.5), P(10.5, 16), P(17, 8.5)}, 2.6)));
        break;
    }
    case Glyph::CrossCircle:
        circle(p);
        line(p, 9, 9, 15, 15);
        line(p, 15, 9, 9, 15);
        break;
    case Glyph::Ban:
        circle(p);
        // The ends are 6 units from the centre in both directions, a distance of about 8.49, so
        // the slash ends on the ring of radius 8.5.
        line(p, 6, 18, 18, 6);
        break;
    case Glyph::Dot:
        fill(p, color);
        p.drawEllipse(P(12, 12), 4, 4);
        break;
    case Glyph::DotCircle:
        circle(p);
        fill(p, color);
        p.drawEllipse(P(12, 12), 2.5, 2.5);
        break;
    case Glyph::HalfCircle:
        halfFilled(p, color, 90);
        break;
    case Glyph::HalfCircleLower:
        halfFilled(p, color, 180);
        break;
    case Glyph::StopCircle:
        circle(p);
        p.drawRect(QRectF(9, 9, 6, 6));
        break;
    case Glyph::Stop:
        // A square from 3 to 21 with 5 units cut off each corner, which gives the eight sides.
        polygon(p, {P(8, 3), P(16, 3), P(21, 8), P(21, 16), P(16, 21), P(8, 21), P(3, 16), P(3, 8)});
        line(p, 8, 12, 16, 12);
        break;
    case Glyph::Hourglass:
        // The order of the points matters: the second and fourth edges cross at (12, 12) and form
        // the waist. Listed around the edge, the same four points would give a rectangle.
        polygon(p, {P(6, 3), P(18, 3), P(6, 21), P(18, 21)});
        break;
    case Glyph::Clock:
        circle(p);
        poly(p, {P(12, 7), P(12, 12), P(15.5, 14)});
        break;
    case Glyph::History:
        // Runs from 100 to 400 degrees, which is 40 degrees past a full turn, and so leaves an
        // opening of 60 degrees at the top right.
        p.drawArc(QRectF(3, 3, 18, 18), 100 * 16, 300 * 16);
        poly(p, {P(12, 7.5), P(12, 12), P(15, 14)});
        poly(p, {P(3, 5), P(4.5, 8.5), P(8, 7.5)});
        break;
    case Glyph::Calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
        line(p, 3.5, 10, 20.5, 10);
        line(p, 8, 3, 8, 6.5);
        line(p, 16, 3, 16, 6.5);
        fill(p, color);
        // Two rows of three days, at x 8, 12 and 16 and at y 13.5 and 17. They come after fill(),
        // so the page and its rings must already be drawn.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawEllipse(P(8 + 4 * c, 13.5 + 3.5 * r), 1, 1);
        break;
    case Glyph::Star: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Even points are the tips at 9.5 and odd points the notches at 4.2, so ten points
            // make five tips.
            const qreal r = (i % 2 == 0) ? 9.5 : 4.2;
            // Starts at -90 degrees, which is straight up because y grows downwards, and moves on
            // by 36 degrees. The first tip is at (12, 3).
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            // The centre is at 12.5, not 12: the star reaches 9.5 up but only about 7.7 down, to y
            // 20.2, and the shift evens out the space.
            star << P(12 + r * qCos(a), 12.5 + r * qSin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case Glyph::Chat:
        p.drawRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        poly(p, {P(8, 17), P(7, 21), P(12, 17)});
        break;

    case Glyph::Sunrise:
    // Both share the horizon, the half sun and the side rays; only the arrow above differs, up for
    // Sunrise and down for Sunset.
    case Glyph::Sunset:
        line(p, 2.5, 19, 21.5, 19);
        p.drawArc(QRectF(6.5, 10.5, 11, 11), 0, 180 * 16);
        line(p, 4, 14, 5.5, 14);
        line(p, 18.5, 14, 20, 14);
        if (glyph == Glyph::Sunrise) {
            line(p, 12, 8, 12, 2.5);
            poly(p, {P(9.5, 5), P(12, 2.5), P(14.5, 5)});
        } else {
            line(p, 12, 2.5, 12, 8);
            poly(p, {P(9.5, 5.5), P(12, 8), P(14.5, 5.5)});
        }
        break;
    case Glyph::Sun:
        p.drawEllipse(P(12, 12), 4.5, 4.5);
        // Eight rays, 45 degrees apart, the first from (19.5, 12) to (22, 12). The disc's stroke
        // ends 5.5 from the centre and a ray's round end begins at 6.5, so a gap of 1 separates
        // them.
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            line(p, 12 + 7.5 * qCos(a), 12 + 7.5 * qSin(a), 12 + 10 * qCos(a), 12 + 10 * qSin(a));
        }
        break;
    case Glyph::Moon: {
        QPainterPath moon;
        moon.addEllipse(P(12, 12), 8.5, 8.5);
        QPainterPath bite;
        bite.addEllipse(P(17, 8), 7, 7);
        // Stroking the difference of the two discs gives a single crescent outline; two circles
        // drawn one over the other would show the arcs inside as well.
        p.drawPath(moon.subtracted(bite));
        break;
    }

    // people and places
    case Glyph::Person:
        person(p, 12, 3);
        break;
    case Glyph::People:
        person(p, 9, 4, 0.85);
        p.drawEllipse(P(16.5, 7.5), 2.6, 2.6);
        // The shoulder line of the person behind stops at 110 degrees, near x 16, just before the
        // front person's shoulder, which ends at x 14.95. A full half circle would run into it.
        p.drawArc(QRectF(13, 13, 9, 10), 0, 110 * 16);
        break;
    case Glyph::Welfare:
        person(p, 9, 4, 0.85);
        p.drawEllipse(P(18, 9), 2.5, 2.5);
        break;
    // The same figure as Person with a narrow diamond added below the head, so a change to
    // person() shows in both.
    case Glyph::Director:
        person(p, 12, 3);
        polygon(p, {P(12, 13), P(10.5, 17), P(12, 20), P(13.5, 17)});
        break;
    case Glyph::ShieldCheck: {
        QPainterPath sh;
        sh.moveTo(12, 2.5);
        sh.lineTo(20, 5.5);
        sh.lineTo(20, 11);
        // The two curves mirror each other about x 12: 20 pairs with 4 and 16.5 with 7.5. A change
        // on one side needs the matching change on the other, or the shield leans.
        sh.cubicTo(20, 16, 16.5, 19.8, 12, 21.5);
        sh.cubicTo(7.5, 19.8, 4, 16, 4, 11);
        sh.lineTo(4, 5.5);
        sh.closeSubpath();
        p.drawPath(sh);
        poly(p, {P(8.5, 12), P(11, 14.5), P(15.5, 9.5)});
        break;
    }
    case Glyph::Briefcase:
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2.5, 2.5);
        line(p, 3, 12.5, 21, 12.5);
        p.drawRoundedRect(QRectF(8.5, 3.5, 7, 3.5), 1.5, 1.5);
        break;
    case Glyph::Store:
        poly(p, {P(3, 9), P(5, 4), P(19, 4), P(21, 9)});
        line(p, 3, 9, 21, 9);
        poly(p, {P(4.5, 9), P(4.5, 20), P(19.5, 20), P(19.5, 9)});
        p.drawRect(QRectF(9.5, 13.5, 5, 6.5));
        break;
    case Glyph::Warehouse:
        poly(p, {P(3, 20), P(3, 9), P(12, 4), P(21, 9), P(21, 20)});
        p.drawRect(QRectF(7.5, 13, 9, 7));
        break;
    case Glyph::Building:
        p.drawRect(QRectF(5, 3, 14, 18));
        // Three rows of two windows. Each line is only 1 long, but the 2-wide round pen makes it a
        // mark 3 wide and 2 high.
        for (qreal y : {7.0, 11.0, 15.0}) {
            line(p, 9, y, 10, y);
            line(p, 14, y, 15, y);
        }
        break;
    case Glyph::House:
        poly(p, {P(3, 11), P(12, 3), P(21, 11)});
        poly(p, {P(5.5, 9.5), P(5.5, 21), P(18.5, 21), P(18.5, 9.5)});
        p.drawRect(QRectF(10, 14, 4, 7));
        break;
    case Glyph::Bank:
        polygon(p, {P(3, 9), P(12, 3), P(21, 9)});
        for (qreal x : {6.0, 10.0, 14.0, 18.0})
            line(p, x, 11, x, 18);
        line(p, 3, 21, 21, 21);
        break;
    case Glyph::Server:
        p.drawRoundedRect(QRectF(3, 3, 18, 7.5), 2, 2);
        p.drawRoundedRect(QRectF(3, 13.5, 18, 7.5), 2, 2);
        fill(p, color);
        // The lamps sit at the middle height of their units: 3 + 7.5 / 2 = 6.75 and 13.5 + 7.5 / 2
        // = 17.25. They move with the rectangles.
        p.drawEllipse(P(7, 6.75), 1.2, 1.2);
        p.drawEllipse(P(7, 17.25), 1.2, 1.2);
        break;
    case Glyph::Globe:
        p.drawEllipse(P(12, 12), 9, 9);
        p.drawEllipse(P(12, 12), 4, 9);
        line(p, 3, 12, 21, 12);
        break;
    case Glyph::Email:
        GlyphCanvas::envelope(p);
        break;
    case Glyph::Phone: {
        QPainterPath path;
        path.moveTo(6.5, 3.5);
        path.lineTo(9.5, 3.5);
        path.lineTo(11, 8);
        path.lineTo(9, 9.5);
        path.cubicTo(10, 12, 12, 14, 14.5, 15);
        path.lineTo(16, 13);
        path.lineTo(20.5, 14.5);
        path.lineTo(20.5, 17.5);
        path.cubicTo(20.5, 19.5, 19, 20.5, 17.5, 20.5);
        path.cubicTo(10, 20, 4, 14, 3.5, 6.5);
        // Ends on the starting point (6.5, 3.5), which is what closes the outline, as there is no
        // closeSubpath(). If the first point moves, this one has to follow.
        path.cubicTo(3.5, 5, 4.5, 3.5, 6.5, 3.5);
        p.drawPath(path);
        break;
    }
    case Glyph::Smartphone:
        p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
        line(p, 11, 18, 13, 18);
        break;
    case Glyph::Branch:
        p.drawEllipse(P(6, 5.5), 2.2, 2.2);
        p.drawEllipse(P(6, 18.5), 2.2, 2.2);
        p.drawEllipse(P(18, 8), 2.2, 2.2);
        line(p, 6, 7.7, 6, 16.3);
        p.drawArc(QRectF(6, 4, 12, 12), 270 * 16, 90 * 16);
        break;

    // records and reports
    case Glyph::Dashboard:
        fill(p, color);
        // The left column has a tall tile over a short one and the right column the reverse. Both
        // keep a gap of 2, from 13 to 15 and from 9 to 11, and end at y 20.5.
        p.drawRoundedRect(QRectF(3.5, 3.5, 7.5, 9.5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 3.5, 7.5, 5.5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3.5, 15, 7.5, 5.5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 11, 7.5, 9.5), 1.5, 1.5);
        break;
    case Glyph::Chart:
        poly(p, {P(3.5, 3.5), P(3.5, 20.5), P(20.5, 20.5)});
        fill(p, color);
        // Top and height of each bar add up to 18, so all three stand on one line, clear of the
        // axis at y 20.5; a new height needs a new top.
        p.drawRoundedRect(QRectF(7, 12, 3, 6), 1, 1);
        p.drawRoundedRect(QRectF(12, 8, 3, 10), 1, 1);
        p.drawRoundedRect(QRectF(17, 5, 3, 13), 1, 1);
        break;
    case Glyph::Report:
        polygon(p, {P(5, 2.5), P(14.5, 2.5), P(19, 7), P(19, 21.5), P(5, 21.5)});
        poly(p, {P(14.5, 2.5), P(14.5, 7), P(19, 7)});
        line(p, 8.5, 17.5, 8.5, 14);
        line(p, 12, 17.5, 12, 11);
        line(p, 15.5, 17.5, 15.5, 13);
        break;
    case Glyph::TrendUp:
        poly(p, {P(4, 17), P(10, 11), P(13.5, 14.5), P(20, 8)});
        poly(p, {P(15.5, 8), P(20, 8), P(20, 12.5)});
        break;
    case Glyph::Scale:
        line(p, 12, 4, 12, 20);
        line(p, 5, 7, 19, 7);
        line(p, 8, 20, 16, 20);
        // Starts at 180 degrees and runs counter-clockwise through the bottom, so the pans are the
        // lower halves of the ellipses and open upwards.
        p.drawArc(QRectF(2.5, 9, 7, 5), 180 * 16, 180 * 16);
        p.drawArc(QRectF(14.5, 9, 7, 5), 180 * 16, 180 * 16);
        break;
    case Glyph::Ledger:
        p.drawRoundedRect(QRectF(4.5, 3, 15, 18), 2, 2);
        line(p, 8, 8, 16, 8);
        line(p, 8, 12, 16, 12);
        line(p, 8, 16, 13, 16);
        break;
    case Glyph::Document:
        // One line draws both the page and its folded corner: the sixth point returns to the start
        // at (14, 3), and the last two add the fold.
        poly(p, {P(14, 3), P(6, 3), P(6, 21), P(18, 21), P(18, 7), P(14, 3), P(14, 7), P(18, 7)});
        line(p, 9, 12, 15, 12);
        line(p, 9, 16, 15, 16);
        break;
    case Glyph::Receipt:
        polygon(p, {P(5, 3), P(19, 3), P(19, 21), P(16.5, 19.5), P(14, 21), P(12, 19.5), P(10, 21), P(7.5, 19.5),
                    P(5, 21)});
        line(p, 8.5, 8, 15.5, 8);
        line(p, 8.5, 12, 15.5, 12);
        break;
    case Glyph::Book:
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
        line(p, 8.5, 3, 8.5, 21);
        line(p, 11, 8, 16, 8);
        line(p, 11, 11.5, 16, 11.5);
        break;
    case Glyph::Box:
        polygon(p, {P(12, 3), P(20.5, 7.5), P(20.5, 16.5), P(12, 21), P(3.5, 16.5), P(3.5, 7.5)});
        // With the line below it, this adds three edges that meet in the centre (12, 12) and turn
        // the six-sided outline into a cube.
        poly(p, {P(3.5, 7.5), P(12, 12), P(20.5, 7.5)});
        line(p, 12, 12, 12, 21);
        break;
    // BoxUp and BoxDown have the same box and arrow shaft; the direction comes only from the end
    // that carries the head, y 3 here and y 9 in BoxDown.
    case Glyph::BoxUp:
        box(p, 4, 11, 16, 10);
        poly(p, {P(9, 6), P(12, 3), P(15, 6)});
        line(p, 12, 3, 12, 9);
        break;
    case Glyph::BoxDown:
        box(p, 4, 11, 16, 10);
        poly(p, {P(9, 6), P(12, 9), P(15, 6)});
        line(p, 12, 3, 12, 9);
        break;
    case Glyph::Tray:
        // A single line again: after the outline returns to (3, 13) it goes on across the front
        // and dips to y 15.5 for the opening.
        poly(p, {P(3, 13), P(6, 5), P(18, 5), P(21, 13), P(21, 19), P(3, 19), P(3, 13), P(8, 13), P(9.5, 15.5),
                 P(14.5, 15.5), P(16, 13), P(21, 13)});
        break;
    case Glyph::TrayIn:
        poly(p, {P(3, 13), P(3, 20), P(21, 20), P(21, 13)});
        line(p, 12, 3, 12, 14);
        poly(p, {P(8, 10), P(12, 14), P(16, 10)});
        break;
    case Glyph::Cart:
        poly(p, {P(2.5, 4), P(5.5, 4), P(8, 15.5), P(18.5, 15.5), P(20.5, 7.5), P(6.5, 7.5)});
        fill(p, color);
        p.drawEllipse(P(9, 19.5), 1.7, 1.7);
        p.drawEllipse(P(17.5, 19.5), 1.7, 1.7);
        break;
    case Glyph::Swap:
        line(p, 4, 8, 19, 8);
        poly(p, {P(15, 4), P(19, 8), P(15, 12)});
        line(p, 20, 16, 5, 16);
        poly(p, {P(9, 12), P(5, 16), P(9, 20)});
        break;
    case Glyph::Return: {
        QPainterPath path;
        path.moveTo(5, 10);
        path.lineTo(15, 10);
        // Both control points are at x 22, but the bend only reaches 15 + 0.75 * 7 = 20.25, so the
        // stroke stays inside the grid.
        path.cubicTo(22, 10, 22, 20, 15, 20);
        path.lineTo(9, 20);
        p.drawPath(path);
        poly(p, {P(9, 6), P(5, 10), P(9, 14)});
        break;
    }

    // money
    case Glyph::Card:
        p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13), 2, 2);
        line(p, 2.5, 9.5, 21.5, 9.5);
        line(p, 6, 15, 10, 15);
        break;
    case Glyph::Cash:
        p.drawEllipse(P(10, 13), 6, 6);
        line(p, 10, 10, 10, 16);
        // The coin behind is drawn from -60 to 140 degrees only. Both ends stop about 8 units from
        // the front coin's centre, outside its radius of 6, so no line crosses the front coin.
        p.drawArc(QRectF(9, 3, 12, 12), -60 * 16, 200 * 16);
        break;
    case Glyph::Banknote:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        p.drawEllipse(P(12, 12), 3, 3);
        fill(p, color);
        p.drawEllipse(P(6, 12), 1, 1);
        p.drawEllipse(P(18, 12), 1, 1);
        break;
    case Glyph::Wallet:
        p.drawRoundedRect(QRectF(3, 6, 18, 13.5), 2.5, 2.5);
        poly(p, {P(5, 6), P(15, 3), P(17, 6)});
        fill(p, color);
        p.drawRoundedRect(QRectF(14.5, 10.5, 6.5, 5), 1.5, 1.5);
        break;
    case Glyph::Cheque:
        p.drawRect(QRectF(2.5, 7, 19, 10));
        line(p, 5, 10, 13, 10);
        line(p, 12, 14, 19, 14);
        break;
    case Glyph::Percent:
        line(p, 18, 5, 6, 19);
        p.drawEllipse(P(7, 7), 2.5, 2.5);
        p.drawEllipse(P(17, 17), 2.5, 2.5);
        break;
    case Glyph::Tag:
        polygon(p, {P(3, 3), P(11, 3), P(21, 13), P(13, 21), P(3, 11)});
        p.drawEllipse(P(7.5, 7.5), 1.5, 1.5);
        break;

    // expense kinds and item groups
    case Glyph::Meal:
        line(p, 8, 3, 8, 21);
        poly(p, {P(5, 3), P(5, 8), P(11, 8), P(11, 3)});
        poly(p, {P(16, 21), P(16, 3), P(19, 7), P(19, 13), P(16, 13)});
        break;
    case Glyph::Cup:
        poly(p, {P(4, 8), P(5.5, 20), P(15.5, 20), P(17, 8), P(4, 8)});
        // From -90 degrees, straight down, half a turn counter-clockwise to straight up: the right
        // half of the circle, which forms the handle.
        p.drawArc(QRectF(14, 9.5, 7, 7), -90 * 16, 180 * 16);
        line(p, 8, 3, 8, 5);
        line(p, 12, 3, 12, 5);
        break;
    case Glyph::Bolt:
        polygon(p, {P(13, 2), P(5, 13), P(12, 13), P(11, 22), P(19, 10), P(12, 10)});
        break;
    case Glyph::Drop: {
        QPainterPath drop;
        drop.moveTo(12, 3);
        // The first control point equals the start, so the two sides leave the tip towards (5, 11)
        // and (19, 11) and form a point. At the bottom the controls are level with (12, 21.5),
        // which makes the base round.
        drop.cubicTo(12, 3, 5, 11, 5, 15);
        drop.cubicTo(5, 19, 8, 21.5, 12, 21.5);
        drop.cubicTo(16, 21.5, 19, 19, 19, 15);
        drop.cubicTo(19, 11, 12, 3, 12, 3);
        p.drawPath(drop);
        break;
    }
    case Glyph::Car:
        poly(p, {P(3, 15), P(5, 9), P(19, 9), P(21, 15)});
        p.drawRoundedRect(QRectF(2.5, 13, 19, 5), 1.5, 1.5);
        p.drawEllipse(P(7, 19), 1.6, 1.6);
        p.drawEllipse(P(17, 19), 1.6, 1.6);
        break;
    case Glyph::Truck:
        p.drawRect(QRectF(2, 6, 12, 10));
        poly(p, {P(14, 9), P(18, 9), P(21, 12.5), P(21, 16), P(14, 16)});
        p.drawEllipse(P(6.5, 18.5), 1.8, 1.8);
        p.drawEllipse(P(17, 18.5), 1.8, 1.8);
        break;
    case Glyph::Fuel:
        p.drawRect(QRectF(4, 4, 10, 17));
        line(p, 4, 10, 14, 10);
        poly(p, {P(14, 8), P(18, 11), P(18, 17), P(20, 17), P(20, 9)});
        break;
    case Glyph::Licence:
        p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
        p.drawEllipse(P(8, 12), 2.5, 2.5);
        line(p, 13, 10, 18, 10);
        line(p, 13, 14, 18, 14);
        break;
    case Glyph::Heart: {
        QPainterPath heart;
        heart.moveTo(12, 20);
        // The left and right halves mirror each other about x 12, for example 3 with 21 and 6 with
        // 18. They meet at the notch (12, 8) and at the tip (12, 20); change them in pairs.
        heart.cubicTo(3, 14, 2, 8, 6, 5.5);
        heart.cubicTo(9, 4, 11, 6, 12, 8);
        heart.cubicTo(13, 6, 15, 4, 18, 5.5);
        heart.cubicTo(22, 8, 21, 14, 12, 20);
        p.drawPath(heart);
        break;
    }
    case Glyph::Parking:
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
        poly(p, {P(9.5, 17), P(9.5, 7), P(13.5, 7)});
        // The right half of an ellipse centred on (13.5, 10). It starts at (13.5, 13) and ends at
        // (13.5, 7), exactly where the two straight strokes of the letter end.
        p.drawArc(QRectF(11, 7, 5, 6), -90 * 16, 180 * 16);
        line(p, 9.5, 13, 13.5, 13);
        break;
    case Glyph::Loop:
        p.drawEllipse(P(12, 12), 9, 5);
        p.drawEllipse(P(12, 12), 6, 2.5);
        break;
    case Glyph::Bed:
        line(p, 3, 6, 3, 20);
        line(p, 3, 16, 21, 16);
        poly(p, {P(21, 20), P(21, 12), P(10, 12), P(10, 16)});
        p.drawEllipse(P(6.5, 13), 1.6, 1.6);
        break;
    case Glyph::Computer:
        p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
        line(p, 12, 16, 12, 20);
        line(p, 8, 20, 16, 20);
        break;
    case Glyph::Scissors:
        p.drawEllipse(P(6.5, 17.5), 3, 3);
        p.drawEllipse(P(17.5, 17.5), 3, 3);
        line(p, 8.5, 15, 18, 3);
        line(p, 15.5, 15, 6, 3);
        break;
    case Glyph::Leaf: {
        QPainterPath leaf;
        leaf.moveTo(4, 20);
        leaf.cubicTo(4, 9, 10, 4, 20, 4);
        leaf.cubicTo(20, 14, 15, 20, 4, 20);
        p.drawPath(leaf);
        // The vein starts at the stem and stops at (14, 10), short of the tip at (20, 4), where
        // the two edges already meet.
        line(p, 4, 20, 14, 10);
        break;
    }
    case Glyph::MedicalCross:
        // Twelve corners built from four values, 3.5, 9, 15 and 20.5, so the arms are 6 wide and
        // the cross is the same in both directions.
        polygon(p, {P(9, 3.5), P(15, 3.5), P(15, 9), P(20.5, 9), P(20.5, 15), P(15, 15), P(15, 20.5), P(9, 20.5),
                    P(9, 15), P(3.5, 15), P(3.5, 9), P(9, 9)});
        break;
    case Glyph::Gift:
        p.drawRect(QRectF(4, 10, 16, 11));
        p.drawRect(QRectF(3, 7, 18, 3));
        line(p, 12, 7, 12, 21);
        p.drawArc(QRectF(7, 3, 5, 4.5), 0, 180 * 16);
        p.drawArc(QRectF(12, 3, 5, 4.5), 0, 180 * 16);
        break;
    case Glyph::Grid:
        // Four equal tiles, 7 wide with a gap of 3 between them: 3.5 + 7 + 3 = 13.5. This glyph
        // has nothing to do with the GlyphCanvas::Grid object used above.
        p.drawRoundedRect(QRectF(3.5, 3.5, 7, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13.5, 3.5, 7, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3.5, 13.5, 7, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13.5, 13.5, 7, 7), 1.5, 1.5);
        break;
    }
}

QPixmap pixmap(Glyph glyph, int size, const QColor &color)
{
    const qreal screen = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Draws with at least two pixels per unit, more if the screen asks for it: size 16 gives 32 x
    // 32 pixels at a ratio of 1.0 and 48 x 48 at 3.0. The lambda may hold references to the
    // arguments because it is called before GlyphCanvas::pixmap() returns.
    return GlyphCanvas::pixmap(size, qMax<qreal>(2.0, screen),
                               [&](QPainter &p, const QRectF &box) { paint(p, glyph, box, color); });
}

QIcon icon(Glyph glyph, int size, const QColor &color)
{
    // The icon holds this one pixmap and Qt does not enlarge it for a bigger request, so size
    // should be the size at which the icon is shown.
    return QIcon(pixmap(glyph, size, color));
}

Glyph forRole(RoleGlyph role)
{
    switch (role) {
    case RoleGlyph::Admin: return Glyph::ShieldCheck;
    case RoleGlyph::Manager: return Glyph::Briefcase;
    // Leaves the switch for the return below, which also serves a value outside the enum. As there
    // is no default, a compiler can point out a new role that has no case.
    case RoleGlyph::User: break;
    }
    return Glyph::Person;
}

// Several kinds borrow glyphs that other mappings use too, such as ShieldCheck for Security and
// for the Admin role. Redrawing a glyph therefore changes it in all those places; to change one
// kind only, map it to another glyph. Document is the fallback.
Glyph forExpense(ExpenseIcon role)
{
    switch (role) {
    case ExpenseIcon::Airtime: return Glyph::Smartphone;
    case ExpenseIcon::Meal: return Glyph::Meal;
    case ExpenseIcon::Electricity: return Glyph::Bolt;
    case ExpenseIcon::Water: return Glyph::Drop;
    case ExpenseIcon::Vehicle: return Glyph::Car;
    case ExpenseIcon::Internet: return Glyph::Globe;
    case ExpenseIcon::Licence: return Glyph::Licence;
    case ExpenseIcon::Fuel: return Glyph::Fuel;
    case ExpenseIcon::Loading: return Glyph::BoxUp;
    case ExpenseIcon::GoodsTransport: return Glyph::Truck;
    case ExpenseIcon::Staff: return Glyph::People;
    case ExpenseIcon::Donation: return Glyph::Heart;
    case ExpenseIcon::Parking: return Glyph::Parking;
    case ExpenseIcon::StaffWelfare: return Glyph::Welfare;
    case ExpenseIcon::Office: return Glyph::Building;
    case ExpenseIcon::LoadingExpense: return Glyph::BoxDown;
    case ExpenseIcon::Director: return Glyph::Director;
    case ExpenseIcon::Receipt: return Glyph::Receipt;
    case ExpenseIcon::Telephone: return Glyph::Phone;
    case ExpenseIcon::Security: return Glyph::ShieldCheck;
    case ExpenseIcon::Rent: return Glyph::House;
    case ExpenseIcon::Salary: return Glyph::Wallet;
    case ExpenseIcon::Bank: return Glyph::Bank;
    case ExpenseIcon::RubberBand: return Glyph::Loop;
    case ExpenseIcon::Accommodation: return Glyph::Bed;
    case ExpenseIcon::Printer: return Glyph::Printer;
    case ExpenseIcon::Computer: return Glyph::Computer;
    case ExpenseIcon::LoanInterest: return Glyph::Percent;
    case ExpenseIcon::Vat: return Glyph::Tag;
    case ExpenseIcon::GeneralExpense: return Glyph::Banknote;
    case ExpenseIcon::Document: break;
    }
    return Glyph::Document;
}

Glyph forStatus(MaterialRequestStatusKind kind)
{
    using K = MaterialRequestStatusKind;
    switch (kind) {
    case K::Draft: return Glyph::Pencil;
    case K::Submitted: return Glyph::Send;
    case K::Pending: return Glyph::Hourglass;
    case K::Ordered: return Glyph::Cart;
    case K::Received: return Glyph::TrayIn;
    case K::Stopped: return Glyph::Stop;
    case K::Cancelled: return Glyph::CrossCircle;
    // The two partial states differ only in which half is filled: the left half for ordered, the
    // lower half for received.
    case K::PartiallyOrdered: return Glyph::HalfCircle;
    case K::PartiallyReceived: return Glyph::HalfCircleLower;
    case K::Issued: return Glyph::Export;
    case K::Transferred: return Glyph::Swap;
    // A status without a glyph of its own gets the ring with a dot, which no named status uses.
    case K::Other: break;
    }
    return Glyph::DotCircle;
}

Glyph forMethod(SupplierPayment::MethodKind kind)
{
    using SupplierPayment::MethodKind;
    switch (kind) {
    // Cash payments use the banknote; Glyph::Cash, the pair of coins, is not used in this mapping.
    // General falls through to the wallet.
    case MethodKind::Cash: return Glyph::Banknote;
    case MethodKind::Bank: return Glyph::Bank;
    case MethodKind::Mobile: return Glyph::Smartphone;
    case MethodKind::Card: return Glyph::Card;
    case MethodKind::Cheque: return Glyph::Cheque;
    case MethodKind::General: break;
    }
    return Glyph::Wallet;
}

// Chooses by the category's icon kind, not by its name. Generic and values without a case get the
// plain box.
Glyph forCategory(PosLayout::CategoryIcon icon)
{
    using I = PosLayout::CategoryIcon;
    switch (icon) {
    case I::Electronics: return Glyph::Bolt;
    case I::Clothing: return Glyph::Scissors;
    case I::Food: return Glyph::Meal;
    case I::Beverages: return Glyph::Cup;
    case I::Books: return Glyph::Book;
    case I::Home: return Glyph::House;
    case I::SportsBeauty: return Glyph::Star;
    case I::Toys: return Glyph::Gift;
    case I::Furniture: return Glyph::Bed;
    case I::Groceries: return Glyph::Leaf;
    case I::Pharmacy: return Glyph::MedicalCross;
    case I::Generic: break;
    }
    return Glyph::Box;
}

Glyph forDayPart(LoginRules::DayPart part)
{
    switch (part) {
    case LoginRules::DayPart::Morning: return Glyph::Sunrise;
    case LoginRules::DayPart::Afternoon: return Glyph::Sun;
    case LoginRules::DayPart::Evening: return Glyph::Sunset;
    // Night takes the return below, so an unexpected value also shows the moon.
    case LoginRules::DayPart::Night: break;
    }
    return Glyph::Moon;
}

} // namespace Icons
