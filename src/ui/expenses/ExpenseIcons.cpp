/*
 * Draws each glyph as strokes in coordinates of a 24 by 24 grid, which GlyphCanvas::Grid fits to
 * the area and colour the caller gives. The two paint overloads, one for claim types and one for
 * controls, set up that grid and then pick a case, with shapes needed more than once kept in small
 * helpers. The pixmap overloads run paint on a canvas of the wanted size, and icon wraps such a
 * pixmap. Nothing is kept between calls, so a glyph depends on its arguments and the painter
 * alone.
 */
#include "ui/expenses/ExpenseIcons.h"

#include "ui/login/LoginIcons.h"
#include "ui/style/GlyphCanvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace ExpenseIcons {

namespace {

using P = QPointF;

void line(QPainter &p, qreal x1, qreal y1, qreal x2, qreal y2)
{
    p.drawLine(P(x1, y1), P(x2, y2));
}

// Joins the points in order but does not close the shape or lift the pen. A closed outline has to
// repeat its first point at the end, as the receipt does with (5, 3); an open one, such as the
// roof of the car, leaves it out.
void poly(QPainter &p, std::initializer_list<P> points)
{
    p.drawPolyline(QPolygonF(QList<P>(points)));
}

void car(QPainter &p)
{
    poly(p, {P(3, 15), P(5, 9), P(19, 9), P(21, 15)});
    p.drawRoundedRect(QRectF(2.5, 13, 19, 5), 1.5, 1.5);
    // The wheels straddle the lower edge of the body: centred at 19 with radius 1.6 they reach
    // from 17.4 to 20.6, and the body ends at 18.
    p.drawEllipse(P(7, 19), 1.6, 1.6);
    p.drawEllipse(P(17, 19), 1.6, 1.6);
}

void box(QPainter &p, qreal x, qreal y, qreal w, qreal h)
{
    p.drawRect(QRectF(x, y, w, h));
    // A line across the middle: for y 11 and h 10 it lies at 16.
    line(p, x, y + h / 2, x + w, y + h / 2);
}

// All measures grow from `top`, so `scale` shrinks the figure towards its head and keeps the
// head's upper edge in place. At scale 1 the head takes the first 7 units and the shoulders end 17
// below `top`; at 0.85 with top 4 they end at 18.45.
void person(QPainter &p, qreal cx, qreal top, qreal scale = 1.0)
{
    p.drawEllipse(P(cx, top + 3.5 * scale), 3.5 * scale, 3.5 * scale);
    QPainterPath body;
    body.moveTo(cx - 7 * scale, top + 17 * scale);
    // Both control points lie at the same height, so the shoulders form an even arch. It peaks at
    // top + 11.75 * scale, clear of the head, which ends at top + 7 * scale.
    body.cubicTo(cx - 7 * scale, top + 10 * scale, cx + 7 * scale, top + 10 * scale, cx + 7 * scale, top + 17 * scale);
    p.drawPath(body);
}

void document(QPainter &p)
{
    // One stroke for sheet and folded corner: it runs round the page back to (14, 3), then down to
    // (14, 7) and across to (18, 7) for the fold.
    poly(p, {P(14, 3), P(6, 3), P(6, 21), P(18, 21), P(18, 7), P(14, 3), P(14, 7), P(18, 7)});
    line(p, 9, 12, 15, 12);
    line(p, 9, 16, 15, 16);
}

void receipt(QPainter &p)
{
    // The lower edge zigzags between 21 and 19 to look torn off.
    poly(p, {P(5, 3), P(19, 3), P(19, 21), P(16.5, 19), P(14, 21), P(11.5, 19), P(9, 21), P(7, 19), P(5, 21), P(5, 3)});
    line(p, 8.5, 8, 15.5, 8);
    line(p, 8.5, 12, 15.5, 12);
}

void phone(QPainter &p)
{
    p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
    line(p, 11, 18, 13, 18);
}

} // namespace

void paint(QPainter &p, ExpenseIcon role, const QRectF &area, const QColor &color)
{
    // The cases below draw in grid units and do not use `area`, so the grid must be in place
    // before the first stroke. The switch has no default: a role without a case leaves the area
    // blank.
    GlyphCanvas::Grid grid(p, area, color);
    switch (role) {
    case ExpenseIcon::Airtime:
        phone(p);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // quarter runs from (22, 5) up to (19, 2), a signal wave at the phone's corner.
        p.drawArc(QRectF(16, 2, 6, 6), 0 * 16, 90 * 16);
        break;
    case ExpenseIcon::Meal: // fork and knife
        line(p, 8, 3, 8, 21);
        poly(p, {P(5, 3), P(5, 8), P(11, 8), P(11, 3)});
        poly(p, {P(16, 21), P(16, 3), P(19, 7), P(19, 13), P(16, 13)});
        break;
    case ExpenseIcon::Electricity:
        poly(p, {P(13, 2), P(5, 13), P(12, 13), P(11, 22), P(19, 10), P(12, 10), P(13, 2)});
        break;
    case ExpenseIcon::Water: {
        QPainterPath drop;
        drop.moveTo(12, 3);
        // The first control point equals the start, which gives the drop its pointed tip. The
        // other three curves carry on round the bottom and mirror this one on the right.
        drop.cubicTo(12, 3, 5, 11, 5, 15);
        drop.cubicTo(5, 19, 8, 21.5, 12, 21.5);
        drop.cubicTo(16, 21.5, 19, 19, 19, 15);
        drop.cubicTo(19, 11, 12, 3, 12, 3);
        p.drawPath(drop);
        break;
    }
    case ExpenseIcon::Vehicle:
        car(p);
        break;
    case ExpenseIcon::Internet:
        p.drawEllipse(P(12, 12), 9, 9);
        // As tall as the circle but only 4 to each side, so it touches the circle at top and
        // bottom like a meridian.
        p.drawEllipse(P(12, 12), 4, 9);
        line(p, 3, 12, 21, 12);
        break;
    case ExpenseIcon::Licence: // card with a seal
        p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
        p.drawEllipse(P(8, 12), 2.5, 2.5);
        line(p, 13, 10, 18, 10);
        line(p, 13, 14, 18, 14);
        break;
    case ExpenseIcon::Fuel: // fuel pump
        p.drawRect(QRectF(4, 4, 10, 17));
        line(p, 4, 10, 14, 10);
        poly(p, {P(14, 8), P(18, 11), P(18, 17), P(20, 17), P(20, 9)});
        break;
    case ExpenseIcon::Loading: // box and upward arrow
        box(p, 4, 11, 16, 10);
        poly(p, {P(9, 6), P(12, 3), P(15, 6)});
        line(p, 12, 3, 12, 9);
        break;
    case ExpenseIcon::GoodsTransport: // lorry
        p.drawRect(QRectF(2, 6, 12, 10));
        poly(p, {P(14, 9), P(18, 9), P(21, 12.5), P(21, 16), P(14, 16)});
        p.drawEllipse(P(6.5, 18.5), 1.8, 1.8);
        p.drawEllipse(P(17, 18.5), 1.8, 1.8);
        break;
    case ExpenseIcon::Staff: // two people
        // The shoulders reach from 3.05 to 14.95 here and from 10.75 to 21.25 for the smaller
        // figure, so the two overlap as a group.
        person(p, 9, 4, 0.85);
        person(p, 16, 6, 0.75);
        break;
    case ExpenseIcon::Donation: { // heart
        QPainterPath heart;
        heart.moveTo(12, 20);
        heart.cubicTo(3, 14, 2, 8, 6, 5.5);
        heart.cubicTo(9, 4, 11, 6, 12, 8);
        heart.cubicTo(13, 6, 15, 4, 18, 5.5);
        heart.cubicTo(22, 8, 21, 14, 12, 20);
        p.drawPath(heart);
        break;
    }
    case ExpenseIcon::Parking: // P in a square
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
        poly(p, {P(9.5, 17), P(9.5, 7), P(13.5, 7)});
        // Starts at the bottom (-90 degrees) and turns 180 degrees through the right side, from
        // (13.5, 13) to (13.5, 7). Those are the ends of the two bars, so the bowl of the P closes
        // without a gap.
        p.drawArc(QRectF(11, 7, 5, 6), -90 * 16, 180 * 16);
        line(p, 9.5, 13, 13.5, 13);
        break;
    case ExpenseIcon::StaffWelfare: // person with heart
        person(p, 9, 4, 0.85);
        p.drawEllipse(P(18, 9), 2.5, 2.5);
        break;
    case ExpenseIcon::Office: // building
        p.drawRect(QRectF(5, 3, 14, 18));
        for (qreal y : {7.0, 11.0, 15.0}) {
            line(p, 9, y, 10, y);
            line(p, 14, y, 15, y);
        }
        break;
    case ExpenseIcon::LoadingExpense: // box and downward arrow
        box(p, 4, 11, 16, 10);
        // Same shaft as Loading; only the head differs, with its tip at the lower end (9) instead
        // of the upper (3).
        poly(p, {P(9, 6), P(12, 9), P(15, 6)});
        line(p, 12, 3, 12, 9);
        break;
    case ExpenseIcon::Director: // person with tie
        person(p, 12, 3);
        poly(p, {P(12, 13), P(10.5, 17), P(12, 20), P(13.5, 17), P(12, 13)});
        break;
    case ExpenseIcon::Receipt:
        receipt(p);
        break;
    case ExpenseIcon::Telephone: // the sign-in screen's handset
        // The painter already works in grid units here, so the glyph gets the whole grid as its
        // box. Passing `area` would apply the caller's position and size twice.
        LoginIcons::paint(p, LoginIcons::Glyph::Phone, QRectF(0, 0, 24, 24), color);
        break;
    case ExpenseIcon::Security: // shield
        poly(p, {P(12, 2.5), P(20, 6), P(20, 12), P(12, 21.5), P(4, 12), P(4, 6), P(12, 2.5)});
        break;
    case ExpenseIcon::Rent: // house
        poly(p, {P(3, 11), P(12, 3), P(21, 11)});
        poly(p, {P(5.5, 9.5), P(5.5, 21), P(18.5, 21), P(18.5, 9.5)});
        p.drawRect(QRectF(10, 14, 4, 7));
        break;
    case ExpenseIcon::Salary: // wallet
        p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
        p.drawRect(QRectF(14, 11, 7, 4));
        line(p, 5, 6, 16, 3);
        break;
    case ExpenseIcon::Bank: // columns under a roof
        poly(p, {P(3, 9), P(12, 3), P(21, 9), P(3, 9)});
        for (qreal x : {6.0, 10.0, 14.0, 18.0})
            line(p, x, 11, x, 18);
        line(p, 3, 21, 21, 21);
        break;
    case ExpenseIcon::RubberBand: // loop
        p.drawEllipse(P(12, 12), 9, 5);
        p.drawEllipse(P(12, 12), 6, 2.5);
        break;
    case ExpenseIcon::Accommodation: // bed
        line(p, 3, 6, 3, 20);
        line(p, 3, 16, 21, 16);
        poly(p, {P(21, 20), P(21, 12), P(10, 12), P(10, 16)});
        p.drawEllipse(P(6.5, 13), 1.6, 1.6);
        break;
    case ExpenseIcon::Printer:
        p.drawRect(QRectF(7, 3, 10, 5));
        p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
        p.drawRect(QRectF(7, 14, 10, 7));
        break;
    case ExpenseIcon::Computer:
        p.drawRoundedRect(QRectF(3, 4, 18, 12), 1.5, 1.5);
        line(p, 12, 16, 12, 20);
        line(p, 8, 20, 16, 20);
        break;
    case ExpenseIcon::LoanInterest: // percent sign
        line(p, 18, 5, 6, 19);
        p.drawEllipse(P(7, 7), 2.5, 2.5);
        p.drawEllipse(P(17, 17), 2.5, 2.5);
        break;
    case ExpenseIcon::Vat: // tag
        poly(p, {P(3, 3), P(11, 3), P(21, 13), P(13, 21), P(3, 11), P(3, 3)});
        p.drawEllipse(P(7.5, 7.5), 1.5, 1.5);
        break;
    case ExpenseIcon::GeneralExpense: // banknote
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        p.drawEllipse(P(12, 12), 3, 3);
        line(p, 5.5, 9, 5.5, 9);
        line(p, 18.5, 15, 18.5, 15);
        break;
    case ExpenseIcon::Document:
        document(p);
        break;
    }
}

void paint(QPainter &p, Control control, const QRectF &area, const QColor &color)
{
    GlyphCanvas::Grid grid(p, area, color);
    switch (control) {
    case Control::Add:
        p.drawEllipse(P(12, 12), 9, 9);
        line(p, 12, 8, 12, 16);
        line(p, 8, 12, 16, 12);
        break;
    case Control::Close:
        line(p, 6, 6, 18, 18);
        line(p, 18, 6, 6, 18);
        break;
    case Control::Search:
        p.drawEllipse(P(10.5, 10.5), 6, 6);
        line(p, 15, 15, 20.5, 20.5);
        break;
    case Control::Money:
        p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
        line(p, 12, 8.5, 12, 15.5);
        // The upper half of one flat ellipse and, below it, the lower half of another, as the two
        // curves of a currency sign round the upright.
        p.drawArc(QRectF(9.5, 9, 5, 3), 0, 180 * 16);
        p.drawArc(QRectF(9.5, 12, 5, 3), 180 * 16, 180 * 16);
        break;
    case Control::Calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 16), 2, 2);
        line(p, 3.5, 10, 20.5, 10);
        line(p, 8, 3, 8, 7);
        line(p, 16, 3, 16, 7);
        break;
    case Control::Tick:
        poly(p, {P(5, 12.5), P(10, 17.5), P(19.5, 7)});
        break;
    case Control::Delete:
        line(p, 4, 6.5, 20, 6.5);
        poly(p, {P(9, 6.5), P(9, 3.5), P(15, 3.5), P(15, 6.5)});
        poly(p, {P(6, 6.5), P(7, 21), P(17, 21), P(18, 6.5)});
        break;
    case Control::Send:
        poly(p, {P(3, 11), P(21, 3), P(14, 21), P(11, 13), P(3, 11)});
        line(p, 11, 13, 21, 3);
        break;
    case Control::Print:
        p.drawRect(QRectF(7, 3, 10, 5));
        p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
        p.drawRect(QRectF(7, 14, 10, 7));
        line(p, 17.5, 11, 18, 11);
        break;
    case Control::Reload:
        // From 30 degrees anticlockwise over 300, which leaves a gap of 60 degrees at the right.
        // The arc begins near (18.9, 8), where the corner of the arrowhead sits.
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 300 * 16);
        poly(p, {P(19.5, 3.5), P(19.5, 8.5), P(14.5, 8.5)});
        break;
    case Control::Person:
        person(p, 12, 3);
        break;
    case Control::Marker:
        p.drawEllipse(P(12, 12), 8, 8);
        poly(p, {P(8, 12), P(11, 15), P(16.5, 9)});
        break;
    case Control::Empty: // tray
        // The outline closes at (3, 13), then the same stroke goes on along the front edge and
        // dips to 15.5 between 8 and 16 for the tray's opening.
        poly(p, {P(3, 13), P(6, 5), P(18, 5), P(21, 13), P(21, 19), P(3, 19), P(3, 13), P(8, 13), P(9.5, 15.5),
                 P(14.5, 15.5), P(16, 13), P(21, 13)});
        break;
    }
}

QPixmap pixmap(ExpenseIcon role, int size, const QColor &color)
{
    // The type of `role` picks the paint overload; the Control version below differs in that
    // alone.
    return GlyphCanvas::pixmap(size, 2.0, [&](QPainter &p, const QRectF &r) { paint(p, role, r, color); });
}

QPixmap pixmap(Control control, int size, const QColor &color)
{
    return GlyphCanvas::pixmap(size, 2.0, [&](QPainter &p, const QRectF &r) { paint(p, control, r, color); });
}

QIcon icon(Control control, int size, const QColor &color)
{
    return QIcon(pixmap(control, size, color));
}

} // namespace ExpenseIcons
