/*
 * Draws small monochrome icons as vector shapes and wraps them as pixmaps or icons. The calls
 * nest: icon asks pixmap, pixmap hands paint to the canvas as a callback, and paint draws one
 * glyph with shapes laid out around the point (12, 12). Nothing is cached, so a repeated request
 * draws again. The cases share the painter's pen and brush: fill and stroke switch them, and a
 * case that calls neither before drawing uses the state in force once the grid is set up. Within a
 * case, the order of these calls therefore matters.
 */
#include "ui/style/ShellIcons.h"

#include "ui/style/GlyphCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace ShellIcons {

namespace {

using GlyphCanvas::fill;
using GlyphCanvas::stroke;

void person(QPainter &p, const QColor &color, qreal cx, qreal top, qreal scale)
{
    fill(p, color);
    p.drawEllipse(QPointF(cx, top + 4 * scale), 4 * scale, 4 * scale);
    QPainterPath body;
    body.moveTo(cx - 7.5 * scale, top + 17 * scale);
    body.cubicTo(cx - 7.5 * scale, top + 11 * scale, cx + 7.5 * scale, top + 11 * scale, cx + 7.5 * scale, top + 17 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

// A stroked line, as an area that can be cut out of a filled shape.
QPainterPath strokeArea(const QPainterPath &line, qreal width)
{
    QPainterPathStroker stroker;
    // The width is the full one, half on either side of the line, and the round caps reach half a
    // width past its ends.
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &pt : points) {
        // The first point has to be a move: a lineTo on an empty path would start from (0, 0). An
        // empty list gives an empty path.
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    return path;
}

} // namespace

Glyph roleGlyph(RoleGlyph role)
{
    switch (role) {
    case RoleGlyph::Admin:
        return Glyph::Admin;
    case RoleGlyph::Manager:
        return Glyph::Manager;
    // User leaves the switch for the shared return, so a value outside the enumerators gets the
    // person too. With no default label, a compiler can warn when a new role is not handled.
    case RoleGlyph::User:
        break;
    }
    return Glyph::User;
}

void paint(QPainter &p, Glyph glyph, const QRectF &box, const QColor &color)
{
    // Named so that it lives until the function returns; an unnamed temporary would be destroyed
    // before the first shape is drawn.
    const GlyphCanvas::Grid grid(p, box, color);

    switch (glyph) {
    case Glyph::Admin: {
        QPainterPath shield;
        shield.moveTo(12, 2.5);
        shield.lineTo(20, 5.5);
        shield.lineTo(20, 11);
        shield.cubicTo(20, 16, 16.5, 19.8, 12, 21.5);
        shield.cubicTo(7.5, 19.8, 4, 16, 4, 11);
        shield.lineTo(4, 5.5);
        shield.closeSubpath();
        // The check is cut out of the shield.
        const QPainterPath check = strokeArea(polyline({QPointF(8.3, 11.8), QPointF(11, 14.5), QPointF(15.8, 9.2)}), 2.2);
        fill(p, color);
        // Subtracting leaves a real hole, so the check shows whatever lies behind the icon and
        // needs no background colour.
        p.drawPath(shield.subtracted(check));
        break;
    }
    case Glyph::Manager: {
        QPainterPath bag;
        bag.addRoundedRect(QRectF(3, 7, 18, 13), 2.5, 2.5);
        // The seam runs from x 2 to 22, past the bag's 3 to 21, so it splits the bag from edge to
        // edge, with its round caps outside.
        const QPainterPath seam = strokeArea(polyline({QPointF(2, 12.5), QPointF(22, 12.5)}), 1.6);
        fill(p, color);
        p.drawPath(bag.subtracted(seam));
        // The handle is an outline, so the painter has to go back from fill to stroke. Its lower
        // edge at y 8 falls inside the bag, which starts at y 7, and merges with it.
        stroke(p, color, 2);
        p.drawRoundedRect(QRectF(8.5, 3.5, 7, 4.5), 1.5, 1.5);
        break;
    }
    case Glyph::User:
        person(p, color, 12, 3, 1.0);
        break;
    case Glyph::Store: {
        fill(p, color);
        QPainterPath awning;
        awning.moveTo(4, 4);
        awning.lineTo(20, 4);
        awning.lineTo(21.5, 9.5);
        // Five scallops from right to left, 4, 3.5, 4, 3.5 and 4 wide, which together make the 19
        // between x 21.5 and 2.5. Each hangs down to y 11, leaving a gap of 1 above the shop front
        // at y 12.
        awning.cubicTo(21.5, 11.5, 17.5, 11.5, 17.5, 9.5);
        awning.cubicTo(17.5, 11.5, 14, 11.5, 14, 9.5);
        awning.cubicTo(14, 11.5, 10, 11.5, 10, 9.5);
        awning.cubicTo(10, 11.5, 6.5, 11.5, 6.5, 9.5);
        awning.cubicTo(6.5, 11.5, 2.5, 11.5, 2.5, 9.5);
        awning.closeSubpath();
        p.drawPath(awning);
        QPainterPath front;
        front.addRect(QRectF(4, 12, 16, 8.5));
        QPainterPath door;
        // The door ends at y 21.5, below the front's 20.5, so the cut is open at the bottom and no
        // thin strip is left under it.
        door.addRect(QRectF(10, 14.5, 4, 7));
        p.drawPath(front.subtracted(door));
        break;
    }
    case Glyph::Calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
        p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        break;
    case Glyph::Clock:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
        break;
    case Glyph::Minimise:
        stroke(p, color, 1.4);
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
        break;
    case Glyph::Maximise:
        stroke(p, color, 1.4);
        p.drawRect(QRectF(7, 7, 10, 10));
        break;
    case Glyph::Restore:
        stroke(p, color, 1.4);
        p.drawRect(QRectF(7, 9, 8, 8));
        // The rear window is the front square moved 2 right and 2 up. Just its visible part is
        // drawn, starting and ending on the front square's edges at (9, 9) and (15, 15), so no
        // line crosses the front window.
        p.drawPolyline(QPolygonF({QPointF(9, 9), QPointF(9, 7), QPointF(17, 7), QPointF(17, 15), QPointF(15, 15)}));
        break;
    case Glyph::Close:
        stroke(p, color, 1.4);
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
        break;
    case Glyph::Logout:
        p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(5, 4), QPointF(5, 20), QPointF(10, 20)}));
        p.drawLine(QPointF(10, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
        break;
    case Glyph::PendingActions:
        p.drawRoundedRect(QRectF(5, 4.5, 14, 16.5), 2, 2);
        fill(p, color);
        p.drawRoundedRect(QRectF(8.5, 2.5, 7, 4), 1.5, 1.5);
        // The clip above was filled, so the painter must be set to stroke again before the text
        // lines.
        stroke(p, color, 1.8);
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 15), QPointF(13, 15));
        break;
    case Glyph::TaskDone:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawPolyline(QPolygonF({QPointF(8, 12.2), QPointF(10.8, 15), QPointF(16, 9.5)}));
        break;
    case Glyph::ChevronRight:
        p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(15.5, 12), QPointF(9.5, 18)}));
        break;
    case Glyph::ArrowForward:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    case Glyph::DotActive:
        fill(p, color);
        p.drawEllipse(QPointF(12, 12), 4, 4);
        break;
    case Glyph::Refresh: {
        QPainterPath arc;
        // Angles run anticlockwise from three o'clock: the arc starts at 60 degrees and sweeps
        // 300, leaving the gap between 0 and 60. Without arcMoveTo, arcTo would first draw a line
        // from the path's origin to the arc.
        arc.arcMoveTo(QRectF(4.5, 4.5, 15, 15), 60);
        arc.arcTo(QRectF(4.5, 4.5, 15, 15), 60, 300);
        p.drawPath(arc);
        fill(p, color);
        // The point where the arc starts, on its radius of 7.5: about (15.75, 5.5). The sine is
        // subtracted because y grows downwards. A change to the arc's rectangle or start angle has
        // to be made here as well.
        const QPointF tip(12 + 7.5 * qCos(qDegreesToRadians(60.0)), 12 - 7.5 * qSin(qDegreesToRadians(60.0)));
        p.drawPolygon(QPolygonF({tip + QPointF(-3.8, -2.2), tip + QPointF(1.5, -3.8), tip + QPointF(0.6, 2.2)}));
        break;
    }
    case Glyph::Email:
        GlyphCanvas::envelope(p);
        break;
    case Glyph::Dashboard:
        fill(p, color);
        // Both columns run from y 3.5 to 20.5 with a gap of 2 between tiles: 9.5 above 5.5 on the
        // left, 5.5 above 9.5 on the right.
        p.drawRoundedRect(QRectF(3.5, 3.5, 7.5, 9.5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 3.5, 7.5, 5.5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3.5, 15, 7.5, 5.5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13, 11, 7.5, 9.5), 1.5, 1.5);
        break;
    case Glyph::SalesReport:
        p.drawPolyline(QPolygonF({QPointF(3.5, 3.5), QPointF(3.5, 20.5), QPointF(20.5, 20.5)}));
        fill(p, color);
        // Top and height add up to 18 for all three bars, so they share a base line just above the
        // axis.
        p.drawRoundedRect(QRectF(7, 12, 3, 6), 1, 1);
        p.drawRoundedRect(QRectF(12, 8, 3, 10), 1, 1);
        p.drawRoundedRect(QRectF(17, 5, 3, 13), 1, 1);
        break;
    case Glyph::Expenses:
        p.drawRoundedRect(QRectF(3, 6, 18, 13.5), 2.5, 2.5);
        p.drawPolyline(QPolygonF({QPointF(5, 6), QPointF(15, 3), QPointF(17, 6)}));
        fill(p, color);
        p.drawRoundedRect(QRectF(14.5, 10.5, 6.5, 5), 1.5, 1.5);
        break;
    case Glyph::Procurement:
        p.drawPolyline(QPolygonF({QPointF(2.5, 4), QPointF(5.5, 4), QPointF(8, 15.5), QPointF(18.5, 15.5),
                                  QPointF(20.5, 7.5), QPointF(6.5, 7.5)}));
        fill(p, color);
        p.drawEllipse(QPointF(9, 19.5), 1.7, 1.7);
        p.drawEllipse(QPointF(17.5, 19.5), 1.7, 1.7);
        break;
    case Glyph::Inventory:
        p.drawPolygon(QPolygonF({QPointF(12, 2.8), QPointF(20.5, 7.3), QPointF(20.5, 16.7), QPointF(12, 21.2),
                                 QPointF(3.5, 16.7), QPointF(3.5, 7.3)}));
        p.drawPolyline(QPolygonF({QPointF(3.8, 7.5), QPointF(12, 12), QPointF(20.2, 7.5)}));
        p.drawLine(QPointF(12, 12), QPointF(12, 21));
        break;
    case Glyph::StockLedger:
        p.drawRoundedRect(QRectF(4.5, 3, 15, 18), 2, 2);
        p.drawLine(QPointF(8, 8), QPointF(16, 8));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        p.drawLine(QPointF(8, 16), QPointF(13, 16));
        break;
    case Glyph::Settings: {
        fill(p, color);
        QPainterPath gear;
        for (int i = 0; i < 8; ++i) {
            QTransform t;
            // Points are mapped through the rotation first and the translation second, so the
            // teeth turn about (12, 12). Swapping the two calls would swing them round the origin
            // instead.
            t.translate(12, 12);
            t.rotate(i * 45.0);
            // A tooth reaches from radius 10 in to 5, below the rim of the 6.8 disc, so no gap
            // shows at its root.
            gear.addPolygon(t.map(QPolygonF(QRectF(-1.9, -10, 3.8, 5))));
        }
        gear.addEllipse(QPointF(12, 12), 6.8, 6.8);
        // Teeth and disc overlap; the default odd-even rule would leave those overlaps empty. The
        // rule must be set before simplified() merges the shapes into one outline.
        gear.setFillRule(Qt::WindingFill);
        QPainterPath hole;
        hole.addEllipse(QPointF(12, 12), 2.8, 2.8);
        p.drawPath(gear.simplified().subtracted(hole));
        break;
    }
    case Glyph::Info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        fill(p, color);
        p.drawEllipse(QPointF(12, 7.8), 1.2, 1.2);
        break;
    }
}

QPixmap pixmap(Glyph glyph, int size, const QColor &color, qreal dpr)
{
    // The lambda captures by reference, so it is valid just for the duration of this call.
    return GlyphCanvas::pixmap(size, dpr, [&](QPainter &p, const QRectF &box) { paint(p, glyph, box, color); });
}

QIcon icon(Glyph glyph, int size, const QColor &color)
{
    // The pixel ratio is left at pixmap's default of 2.0, whatever the screen. The icon holds this
    // one pixmap, from which QIcon derives other sizes and the disabled look.
    return QIcon(pixmap(glyph, size, color));
}

} // namespace ShellIcons
