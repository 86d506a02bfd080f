/*
 * Draws line glyphs from fixed coordinates and turns them into pixmaps and icons. Control runs
 * from icon() through pixmap() to paint(), which holds the shapes; callers with a painter of their
 * own can use paint() directly. The coordinates are centred near (12, 12) and stay the same at
 * each size, since the grid is built from the target box.
 */
#include "ui/login/LoginIcons.h"

#include "ui/style/GlyphCanvas.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace LoginIcons {

using GlyphCanvas::fill;

void paint(QPainter &p, Glyph glyph, const QRectF &box, const QColor &color)
{
    // A named object, so it lives until the function returns; an unnamed one would be destroyed
    // before the first shape is drawn.
    const GlyphCanvas::Grid grid(p, box, color);

    // There is no default branch, so an enumerator added without a case here draws nothing.
    switch (glyph) {
    case Glyph::Server:
        p.drawRoundedRect(QRectF(3, 3, 18, 7.5), 2, 2);
        p.drawRoundedRect(QRectF(3, 13.5, 18, 7.5), 2, 2);
        // Comes after the outlines, because a painter's state affects only what is drawn next. The
        // dots sit at mid-height of their boxes: 3 + 7.5 / 2 = 6.75 and 13.5 + 7.5 / 2 = 17.25.
        fill(p, color);
        p.drawEllipse(QPointF(7, 6.75), 1.2, 1.2);
        p.drawEllipse(QPointF(7, 17.25), 1.2, 1.2);
        break;
    case Glyph::Error:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        fill(p, color);
        p.drawEllipse(QPointF(12, 16.5), 1.2, 1.2);
        break;
    case Glyph::Email:
        GlyphCanvas::envelope(p);
        break;
    case Glyph::Person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // is the upper half of the ellipse, from y = 21 at the sides up to y = 14.
        p.drawArc(QRectF(4.5, 14, 15, 14), 0, 180 * 16);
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
        // Ends on the starting point (6.5, 3.5), so the outline is closed without closeSubpath().
        path.cubicTo(3.5, 5, 4.5, 3.5, 6.5, 3.5);
        p.drawPath(path);
        break;
    }
    case Glyph::Lock:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
        // The ellipse's centre is at y = 3.5 + 11 / 2 = 9, so the half arc ends at (8, 9) and (16,
        // 9). The two lines carry it down to the body's top edge at 10.5.
        p.drawArc(QRectF(8, 3.5, 8, 11), 0, 180 * 16);
        p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
        break;
    case Glyph::Eye:
    case Glyph::EyeOff: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        // A quadratic curve reaches only halfway to its control point: the lid peaks at y = 7, not
        // 2, and the lower one at 17.
        eye.quadTo(12, 2, 21.5, 12);
        eye.quadTo(12, 22, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        // Both glyphs share the eye; the crossed-out one only adds the slash.
        if (glyph == Glyph::EyeOff)
            p.drawLine(QPointF(4, 20), QPointF(20, 4));
        break;
    }
    case Glyph::Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case Glyph::History:
        // Runs anticlockwise from 100° to 400°, which is 40°, leaving a gap at the upper right.
        p.drawArc(QRectF(3, 3, 18, 18), 100 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14)}));
        p.drawPolyline(QPolygonF({QPointF(3, 5), QPointF(4.5, 8.5), QPointF(8, 7.5)}));
        break;
    case Glyph::Globe:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        // A narrower ellipse of the same height serves as the meridian.
        p.drawEllipse(QPointF(12, 12), 4, 9);
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        break;
    case Glyph::Store:
        p.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(5, 4), QPointF(19, 4), QPointF(21, 9)}));
        p.drawLine(QPointF(3, 9), QPointF(21, 9));
        p.drawPolyline(QPolygonF({QPointF(4.5, 9), QPointF(4.5, 20), QPointF(19.5, 20), QPointF(19.5, 9)}));
        // The door ends at 13.5 + 6.5 = 20, on the shop's floor line.
        p.drawRect(QRectF(9.5, 13.5, 5, 6.5));
        break;
    case Glyph::Calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
        // The two rings straddle the calendar's top edge at y = 5.
        p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
        p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
        break;
    case Glyph::Sync:
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
        // The second arc and arrowhead are the first ones turned by half a turn about (12, 12):
        // the point (16.5, 2.5) becomes (7.5, 21.5). Change both together.
        p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
        p.drawPolyline(QPolygonF({QPointF(16.5, 2.5), QPointF(19, 6), QPointF(15, 7.5)}));
        p.drawPolyline(QPolygonF({QPointF(7.5, 21.5), QPointF(5, 18), QPointF(9, 16.5)}));
        break;
    case Glyph::People:
        p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
        p.drawArc(QRectF(3, 13.5, 12, 12), 0, 180 * 16);
        p.drawEllipse(QPointF(16.5, 9), 2.6, 2.6);
        // Stops at 120° instead of 180°, at x = 17.5 - 4.5 / 2 = 15.25, just short of the front
        // figure's right edge at 15.
        p.drawArc(QRectF(13, 14.5, 9, 10), 0, 120 * 16);
        break;
    case Glyph::Card:
        p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13), 2, 2);
        p.drawLine(QPointF(2.5, 9.5), QPointF(21.5, 9.5));
        p.drawLine(QPointF(6, 15), QPointF(10, 15));
        break;
    case Glyph::Branch:
        p.drawEllipse(QPointF(6, 5.5), 2.2, 2.2);
        p.drawEllipse(QPointF(6, 18.5), 2.2, 2.2);
        p.drawEllipse(QPointF(18, 8), 2.2, 2.2);
        p.drawLine(QPointF(6, 7.7), QPointF(6, 16.3));
        p.drawArc(QRectF(6, 4, 12, 12), 270 * 16, 90 * 16);
        break;
    case Glyph::Chart:
        p.drawLine(QPointF(3.5, 20.5), QPointF(20.5, 20.5));
        p.drawLine(QPointF(6.5, 20), QPointF(6.5, 13));
        p.drawLine(QPointF(11, 20), QPointF(11, 8));
        p.drawLine(QPointF(15.5, 20), QPointF(15.5, 11));
        p.drawLine(QPointF(20, 20), QPointF(20, 4.5));
        break;
    case Glyph::Book:
        p.drawRoundedRect(QRectF(5, 3, 14, 18), 1.5, 1.5);
        p.drawLine(QPointF(8.5, 3), QPointF(8.5, 21));
        p.drawLine(QPointF(11, 8), QPointF(16, 8));
        p.drawLine(QPointF(11, 11.5), QPointF(16, 11.5));
        break;
    case Glyph::Box:
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(20.5, 7.5), QPointF(20.5, 16.5), QPointF(12, 21),
                                 QPointF(3.5, 16.5), QPointF(3.5, 7.5)}));
        // These edges meet in the middle of the hexagon, which makes it read as a cube.
        p.drawPolyline(QPolygonF({QPointF(3.5, 7.5), QPointF(12, 12), QPointF(20.5, 7.5)}));
        p.drawLine(QPointF(12, 12), QPointF(12, 21));
        break;
    case Glyph::Receipt:
        // The bottom edge alternates between y = 21 and 19.5 for a torn look.
        p.drawPolygon(QPolygonF({QPointF(5, 3), QPointF(19, 3), QPointF(19, 21), QPointF(16.5, 19.5), QPointF(14, 21),
                                 QPointF(12, 19.5), QPointF(10, 21), QPointF(7.5, 19.5), QPointF(5, 21)}));
        p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        break;
    case Glyph::Shield: {
        QPainterPath sh;
        sh.moveTo(12, 2.5);
        sh.lineTo(20, 5.5);
        sh.cubicTo(20, 13, 17, 18.5, 12, 21.5);
        sh.cubicTo(7, 18.5, 4, 13, 4, 5.5);
        // Draws the last edge, from (4, 5.5) back to the top.
        sh.closeSubpath();
        p.drawPath(sh);
        p.drawPolyline(QPolygonF({QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)}));
        break;
    }
    case Glyph::Report:
        p.drawPolygon(QPolygonF({QPointF(5, 2.5), QPointF(14.5, 2.5), QPointF(19, 7), QPointF(19, 21.5),
                                 QPointF(5, 21.5)}));
        // Follows the cut corner of the sheet to form the folded flap.
        p.drawPolyline(QPolygonF({QPointF(14.5, 2.5), QPointF(14.5, 7), QPointF(19, 7)}));
        p.drawLine(QPointF(8.5, 17.5), QPointF(8.5, 14));
        p.drawLine(QPointF(12, 17.5), QPointF(12, 11));
        p.drawLine(QPointF(15.5, 17.5), QPointF(15.5, 13));
        break;
    case Glyph::Star: {
        QPolygonF star;
        // Ten corners, 36° apart, alternate between the outer and the inner radius. Starting at
        // -90° puts the first one on top, since y grows downwards: i = 0 gives (12, 3), i = 1
        // about (14.5, 9.1).
        for (int i = 0; i < 10; ++i) {
            const qreal r = (i % 2 == 0) ? 9.5 : 4.2;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(12 + r * qCos(a), 12.5 + r * qSin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case Glyph::Chat: {
        QPainterPath c;
        c.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        p.drawPath(c);
        // The tail starts and ends on the bubble's bottom edge, 4 + 13 = 17.
        p.drawPolyline(QPolygonF({QPointF(8, 17), QPointF(7, 21), QPointF(12, 17)}));
        break;
    }
    case Glyph::Check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
        break;
    }
}

QPixmap pixmap(Glyph glyph, int size, const QColor &color, qreal dpr)
{
    return GlyphCanvas::pixmap(size, dpr, [&](QPainter &p, const QRectF &box) { paint(p, glyph, box, color); });
}

QIcon icon(Glyph glyph, int size, const QColor &color)
{
    // The icon holds a single pixmap, so it is drawn at the application's pixel ratio. Without an
    // application object, the ratio falls back to 1.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    return QIcon(pixmap(glyph, size, color, qMax<qreal>(1.0, dpr)));
}

} // namespace LoginIcons
