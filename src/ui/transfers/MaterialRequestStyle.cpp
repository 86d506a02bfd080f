#include "ui/transfers/MaterialRequestStyle.h"

#include "ui/style/GlyphCanvas.h"
#include "ui/style/Palette.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

MaterialRequestColors MaterialRequestColors::light()
{
    return {QColor(Palette::slate900), QColor(Palette::white), QColor(Palette::slate400), QColor(Palette::slate100),
            QColor(Palette::slate200)};
}

MaterialRequestColors MaterialRequestColors::dark()
{
    return {QColor(Palette::white), QColor(Palette::slate800), QColor(Palette::slate400), QColor(Palette::slate800),
            QColor(Palette::slate300)};
}

MaterialRequestColors MaterialRequestColors::forWidget(const QWidget *widget)
{
    if (widget && widget->palette().color(QPalette::Window).lightness() < 128)
        return dark();
    return light();
}

namespace MaterialRequestGlyphs {

namespace {

void circle(QPainter &p)
{
    p.drawEllipse(QPointF(12, 12), 9, 9);
}

} // namespace

MaterialRequestStatusKind groupKind(MaterialRequestGroup group)
{
    switch (group) {
    case MaterialRequestGroup::Draft: return MaterialRequestStatusKind::Draft;
    case MaterialRequestGroup::Submitted: return MaterialRequestStatusKind::Submitted;
    case MaterialRequestGroup::Pending: return MaterialRequestStatusKind::Pending;
    case MaterialRequestGroup::Ordered: return MaterialRequestStatusKind::Ordered;
    case MaterialRequestGroup::Received: return MaterialRequestStatusKind::Received;
    case MaterialRequestGroup::Stopped: return MaterialRequestStatusKind::Stopped;
    case MaterialRequestGroup::Cancelled: return MaterialRequestStatusKind::Cancelled;
    case MaterialRequestGroup::Other: return MaterialRequestStatusKind::Other;
    }
    return MaterialRequestStatusKind::Other;
}

void paintStatus(QPainter &p, MaterialRequestStatusKind kind, const QRectF &box, const QColor &color)
{
    GlyphCanvas::Grid grid(p, box, color);
    using K = MaterialRequestStatusKind;
    switch (kind) {
    case K::Draft: // a pencil
        p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15), QPointF(16, 4), QPointF(20, 8), QPointF(9, 19)}));
        p.drawLine(QPointF(13.5, 6.5), QPointF(17.5, 10.5));
        break;
    case K::Submitted: // a paper plane
        p.drawPolygon(QPolygonF({QPointF(3, 11), QPointF(21, 3), QPointF(14, 21), QPointF(11, 13)}));
        p.drawLine(QPointF(11, 13), QPointF(21, 3));
        break;
    case K::Pending: // an hourglass
        p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(18, 3), QPointF(6, 21), QPointF(18, 21)}));
        break;
    case K::Ordered: // a cart
        p.drawPolyline(QPolygonF({QPointF(2, 4), QPointF(5, 4), QPointF(7.5, 15), QPointF(19, 15), QPointF(21, 7),
                                  QPointF(6, 7)}));
        p.drawEllipse(QPointF(9, 19), 1.5, 1.5);
        p.drawEllipse(QPointF(17, 19), 1.5, 1.5);
        break;
    case K::Received: // a tray with an arrow in
        p.drawPolyline(QPolygonF({QPointF(3, 13), QPointF(3, 20), QPointF(21, 20), QPointF(21, 13)}));
        p.drawLine(QPointF(12, 3), QPointF(12, 14));
        p.drawPolyline(QPolygonF({QPointF(8, 10), QPointF(12, 14), QPointF(16, 10)}));
        break;
    case K::Stopped: // a stop sign
        p.drawPolygon(QPolygonF({QPointF(8, 3), QPointF(16, 3), QPointF(21, 8), QPointF(21, 16), QPointF(16, 21),
                                 QPointF(8, 21), QPointF(3, 16), QPointF(3, 8)}));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case K::Cancelled: // a crossed circle
        circle(p);
        p.drawLine(QPointF(9, 9), QPointF(15, 15));
        p.drawLine(QPointF(15, 9), QPointF(9, 15));
        break;
    case K::PartiallyOrdered: { // a circle, left half filled
        circle(p);
        QPainterPath half;
        half.moveTo(12, 3);
        half.arcTo(QRectF(3, 3, 18, 18), 90, 180);
        half.closeSubpath();
        p.fillPath(half, color);
        break;
    }
    case K::PartiallyReceived: { // a circle, lower half filled
        circle(p);
        QPainterPath half;
        half.moveTo(3, 12);
        half.arcTo(QRectF(3, 3, 18, 18), 180, 180);
        half.closeSubpath();
        p.fillPath(half, color);
        break;
    }
    case K::Issued: // an arrow out of a box
        p.drawPolyline(QPolygonF({QPointF(3, 13), QPointF(3, 20), QPointF(21, 20), QPointF(21, 13)}));
        p.drawLine(QPointF(12, 15), QPointF(12, 3));
        p.drawPolyline(QPolygonF({QPointF(8, 7), QPointF(12, 3), QPointF(16, 7)}));
        break;
    case K::Transferred: // two opposite arrows
        p.drawLine(QPointF(4, 8), QPointF(19, 8));
        p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(19, 8), QPointF(15, 12)}));
        p.drawLine(QPointF(20, 16), QPointF(5, 16));
        p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(5, 16), QPointF(9, 20)}));
        break;
    case K::Other: // a circle with a dot
        circle(p);
        GlyphCanvas::fill(p, color);
        p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
        break;
    }
}

void paint(QPainter &p, Role role, const QRectF &box, const QColor &color)
{
    GlyphCanvas::Grid grid(p, box, color);
    switch (role) {
    case Role::Viewer:
        p.drawRoundedRect(QRectF(5, 4, 14, 17), 2, 2);
        p.drawRect(QRectF(9, 2.5, 6, 3));
        p.drawLine(QPointF(8.5, 10), QPointF(15.5, 10));
        p.drawLine(QPointF(8.5, 14), QPointF(15.5, 14));
        p.drawLine(QPointF(8.5, 18), QPointF(12.5, 18));
        break;
    case Role::Person:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        p.drawArc(QRectF(4, 14, 16, 14), 0, 180 * 16);
        break;
    case Role::Calendar:
        p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
        p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        break;
    case Role::Items:
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(20.5, 7.5), QPointF(20.5, 16.5), QPointF(12, 21),
                                 QPointF(3.5, 16.5), QPointF(3.5, 7.5)}));
        p.drawPolyline(QPolygonF({QPointF(3.5, 7.5), QPointF(12, 12), QPointF(20.5, 7.5)}));
        p.drawLine(QPointF(12, 12), QPointF(12, 21));
        break;
    case Role::Warehouse:
        p.drawPolyline(QPolygonF({QPointF(3, 20), QPointF(3, 9), QPointF(12, 4), QPointF(21, 9), QPointF(21, 20)}));
        p.drawRect(QRectF(7.5, 13, 9, 7));
        break;
    case Role::Approve:
        p.drawPolyline(QPolygonF({QPointF(4.5, 12.5), QPointF(9.5, 17.5), QPointF(19.5, 6.5)}));
        break;
    case Role::Stop:
        circle(p);
        p.drawRect(QRectF(9, 9, 6, 6));
        break;
    case Role::Warning:
        p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(22, 20), QPointF(2, 20)}));
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17));
        break;
    case Role::Chevron:
        p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
        break;
    case Role::Expanded:
        p.drawPolyline(QPolygonF({QPointF(5, 9), QPointF(12, 16), QPointF(19, 9)}));
        break;
    case Role::Collapsed:
        p.drawPolyline(QPolygonF({QPointF(5, 15), QPointF(12, 8), QPointF(19, 15)}));
        break;
    case Role::Search:
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        p.drawLine(QPointF(15.5, 15.5), QPointF(20.5, 20.5));
        break;
    }
}

QPixmap status(MaterialRequestStatusKind kind, int size, const QColor &color)
{
    return GlyphCanvas::pixmap(size, 2.0, [&](QPainter &p, const QRectF &box) { paintStatus(p, kind, box, color); });
}

QPixmap pixmap(Role role, int size, const QColor &color)
{
    return GlyphCanvas::pixmap(size, 2.0, [&](QPainter &p, const QRectF &box) { paint(p, role, box, color); });
}

} // namespace MaterialRequestGlyphs

namespace MaterialRequestStyle {

QLabel *label(const QString &text, int px, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; background: transparent; }")
                         .arg(color.name(QColor::HexArgb))
                         .arg(px)
                         .arg(weight));
    return l;
}

QString rgba(const QColor &c, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

} // namespace MaterialRequestStyle
