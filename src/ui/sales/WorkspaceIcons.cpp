/*
 * Paints the sales workspace's glyphs from vector shapes, so one drawing serves any size and
 * colour. icon() wraps pixmap(), and pixmap() calls back into paint(), which therefore decides how
 * each glyph looks. paint() first asks shellGlyph() for a twin among the shell's icons and draws
 * the others itself in one switch. The small helpers set no pen or brush; they rely on the painter
 * state their caller has prepared.
 */
#include "ui/sales/WorkspaceIcons.h"

#include "ui/style/ShellIcons.h"
#include "ui/style/GlyphCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace WorkspaceIcons {

namespace {

using GlyphCanvas::fill;
using GlyphCanvas::stroke;

void person(QPainter &p, qreal cx, qreal scale)
{
    // The centre's height works out at 8 for any scale: 0.85 gives 6.8 + 1.2. Only the radius
    // shrinks, to 3.06, so heads of different scales stay level.
    p.drawEllipse(QPointF(cx, 8 * scale + (1 - scale) * 8), 3.6 * scale, 3.6 * scale);
    QPainterPath body;
    const qreal w = 7 * scale;
    body.moveTo(cx - w, 20);
    // Both control points lie straight above the end points, which gives a dome with its top at y
    // 15.875. The path stays open, so no line is drawn under the shoulders.
    body.cubicTo(cx - w, 14.5, cx + w, 14.5, cx + w, 20);
    p.drawPath(body);
}

void check(QPainter &p)
{
    p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
}

void coin(QPainter &p, const QPointF &c)
{
    p.drawEllipse(c, 6, 6);
    p.drawLine(c + QPointF(0, -3), c + QPointF(0, 3));
}

// The tip is the middle point of the polyline, so both strokes join there. For Back the tip (5,
// 12) is also the end of the shaft, which makes the two meet.
void arrowHead(QPainter &p, const QPointF &tip, const QPointF &a, const QPointF &b)
{
    p.drawPolyline(QPolygonF({a, tip, b}));
}

// Glyphs that look the same as the shell's.
bool shellGlyph(Glyph g, ShellIcons::Glyph *out)
{
    // *out is written only together with a true result, so the caller must not read it after
    // false. A glyph missing from this list needs its own case in paint().
    switch (g) {
    case Glyph::Close: *out = ShellIcons::Glyph::Close; return true;
    case Glyph::Refresh: *out = ShellIcons::Glyph::Refresh; return true;
    case Glyph::Calendar: *out = ShellIcons::Glyph::Calendar; return true;
    case Glyph::ChevronRight: *out = ShellIcons::Glyph::ChevronRight; return true;
    case Glyph::Overdue: *out = ShellIcons::Glyph::Clock; return true;
    case Glyph::Paid: *out = ShellIcons::Glyph::TaskDone; return true;
    case Glyph::CostCenter: *out = ShellIcons::Glyph::Store; return true;
    case Glyph::Invoices: *out = ShellIcons::Glyph::SalesReport; return true;
    case Glyph::Expenses: *out = ShellIcons::Glyph::Expenses; return true;
    case Glyph::All: *out = ShellIcons::Glyph::Dashboard; return true;
    default: return false;
    }
}

} // namespace

void paint(QPainter &p, Glyph glyph, const QRectF &box, const QColor &color)
{
    ShellIcons::Glyph shell;
    if (shellGlyph(glyph, &shell)) {
        ShellIcons::paint(p, shell, box, color);
        return;
    }
    GlyphCanvas::Grid grid(p, box, color);
    switch (glyph) {
    case Glyph::Back:
        p.drawLine(QPointF(19, 12), QPointF(5, 12));
        arrowHead(p, QPointF(5, 12), QPointF(11, 6), QPointF(11, 18));
        break;
    case Glyph::Person:
        person(p, 12, 1.0);
        break;
    case Glyph::Group:
        person(p, 9, 0.85);
        p.drawEllipse(QPointF(16.5, 7.5), 2.6, 2.6);
        // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock. The 110
        // degrees end near x 16, short of the front person's shoulder at 14.95, so the two figures
        // do not touch.
        p.drawArc(QRectF(13, 13, 9, 10), 0, 110 * 16);
        break;
    case Glyph::Search:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        p.drawLine(QPointF(15, 15), QPointF(20, 20));
        break;
    case Glyph::Filter:
        p.drawPolygon(QPolygonF({QPointF(4, 5), QPointF(20, 5), QPointF(14, 12.5), QPointF(14, 19), QPointF(10, 17),
                                 QPointF(10, 12.5)}));
        break;
    case Glyph::DropDown:
        fill(p, color);
        p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)}));
        break;
    case Glyph::ExpandMore:
        p.drawPolyline(QPolygonF({QPointF(6, 9.5), QPointF(12, 15.5), QPointF(18, 9.5)}));
        break;
    case Glyph::ExpandLess:
        p.drawPolyline(QPolygonF({QPointF(6, 14.5), QPointF(12, 8.5), QPointF(18, 14.5)}));
        break;
    case Glyph::Chart:
    case Glyph::Sales:
        p.drawLine(QPointF(4, 20), QPointF(20, 20));
        p.drawLine(QPointF(7, 17), QPointF(7, 12));
        p.drawLine(QPointF(12, 17), QPointF(12, 6));
        p.drawLine(QPointF(17, 17), QPointF(17, 9));
        break;
    case Glyph::Export:
        p.drawLine(QPointF(12, 15), QPointF(12, 3.5));
        arrowHead(p, QPointF(12, 3.5), QPointF(8, 7.5), QPointF(16, 7.5));
        p.drawPolyline(QPolygonF({QPointF(5, 12), QPointF(5, 20), QPointF(19, 20), QPointF(19, 12)}));
        break;
    case Glyph::Unpaid:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(9, 9), QPointF(15, 15));
        p.drawLine(QPointF(15, 9), QPointF(9, 15));
        break;
    case Glyph::PartlyPaid: {
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        fill(p, color);
        QPainterPath half;
        half.moveTo(12, 3.5);
        // Unlike drawArc(), arcTo() takes whole degrees. It starts at the top and sweeps clockwise
        // to the bottom, and closing the path adds the vertical diameter, so the right half is
        // filled.
        half.arcTo(QRectF(3.5, 3.5, 17, 17), 90, -180);
        half.closeSubpath();
        p.drawPath(half);
        break;
    }
    case Glyph::Canceled:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        p.drawLine(QPointF(6, 18), QPointF(18, 6));
        break;
    case Glyph::Return: {
        QPainterPath path;
        path.moveTo(5, 10);
        path.lineTo(15, 10);
        path.cubicTo(22, 10, 22, 20, 15, 20);
        path.lineTo(9, 20);
        p.drawPath(path);
        arrowHead(p, QPointF(5, 10), QPointF(9, 6), QPointF(9, 14));
        break;
    }
    case Glyph::OverPayment:
    case Glyph::Cash:
        coin(p, QPointF(10, 13));
        // A second coin around (15, 9), drawn only from -60 to 140 degrees. Both ends stop outside
        // the first coin's circle, so it seems to lie behind it.
        p.drawArc(QRectF(9, 3, 12, 12), -60 * 16, 200 * 16);
        break;
    case Glyph::Backdated: {
        p.drawArc(QRectF(3.5, 3.5, 17, 17), 120 * 16, 270 * 16);
        arrowHead(p, QPointF(4.5, 8.5), QPointF(4, 3.5), QPointF(9, 5));
        p.drawPolyline(QPolygonF({QPointF(12, 8), QPointF(12, 12.5), QPointF(15, 14.5)}));
        break;
    }
    case Glyph::StatusDefault:
    case Glyph::Inbox:
        p.drawRoundedRect(QRectF(5, 3.5, 14, 17), 2, 2);
        p.drawLine(QPointF(8.5, 9), QPointF(15.5, 9));
        p.drawLine(QPointF(8.5, 12.5), QPointF(15.5, 12.5));
        p.drawLine(QPointF(8.5, 16), QPointF(12.5, 16));
        break;
    case Glyph::PaymentReceived:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        check(p);
        break;
    case Glyph::PaymentMode:
    case Glyph::Credit:
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(6.5, 14.5), QPointF(10, 14.5));
        break;
    case Glyph::Eye:
        p.drawEllipse(QPointF(12, 12), 3, 3);
        // The two lids cover 20 to 160 and 200 to 340 degrees of one ellipse, leaving a 40 degree
        // gap at either corner.
        p.drawArc(QRectF(2.5, 5, 19, 14), 20 * 16, 140 * 16);
        p.drawArc(QRectF(2.5, 5, 19, 14), 200 * 16, 140 * 16);
        break;
    case Glyph::NetSales:
        p.drawPolyline(QPolygonF({QPointF(4, 17), QPointF(10, 11), QPointF(13.5, 14.5), QPointF(20, 8)}));
        arrowHead(p, QPointF(20, 8), QPointF(15.5, 8), QPointF(20, 12.5));
        break;
    case Glyph::Balance:
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawLine(QPointF(5, 7), QPointF(19, 7));
        p.drawLine(QPointF(8, 20), QPointF(16, 20));
        p.drawArc(QRectF(2.5, 9, 7, 5), 180 * 16, 180 * 16);
        p.drawArc(QRectF(14.5, 9, 7, 5), 180 * 16, 180 * 16);
        break;
    // Every present enumerator has a case here or in shellGlyph(); this small circle stands in for
    // one added without either.
    default:
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    // Runs after whichever case was drawn, so a fill() call made for DropDown or PartlyPaid is not
    // the last setting applied.
    stroke(p, color);
}

QPixmap pixmap(Glyph glyph, int size, const QColor &color)
{
    return GlyphCanvas::pixmap(size, 2.0, [&](QPainter &p, const QRectF &r) { paint(p, glyph, r, color); });
}

QIcon icon(Glyph glyph, int size, const QColor &color)
{
    return QIcon(pixmap(glyph, size, color));
}

} // namespace WorkspaceIcons
