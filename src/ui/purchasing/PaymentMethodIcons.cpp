/*
 * Draws the small outline icons for the payment methods at whatever size and colour the caller
 * asks. The icon function prepares a square canvas, turns on antialiasing and hands the painter to
 * a helper that strokes the shape for the given kind. The tick comes ready drawn from ShellStyle
 * and is only wrapped as an icon. Nothing is cached here, so each call paints anew.
 */
#include "ui/purchasing/PaymentMethodIcons.h"

#include "ui/style/ShellStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace PaymentMethodIcons {

namespace {

// Every coordinate is a fraction of the side `s`, so one drawing serves all sizes. There is no
// default case: a kind without one of its own would leave the canvas as it was.
void paintGlyph(QPainter &p, SupplierPayment::MethodKind kind, double s, const QColor &c)
{
    using SupplierPayment::MethodKind;
    // The stroke grows with the icon, 1.28 px at 16 and 1.92 px at 24, and the empty brush below
    // keeps the shapes as outlines.
    QPen pen(c, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case MethodKind::Cash: // a note with a coin in its middle
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.28, s * 0.8, s * 0.44), s * 0.06, s * 0.06);
        p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.1, s * 0.1);
        break;
    case MethodKind::Bank: { // a roof over three pillars
        QPainterPath roof;
        roof.moveTo(s * 0.1, s * 0.36);
        roof.lineTo(s * 0.5, s * 0.14);
        roof.lineTo(s * 0.9, s * 0.36);
        roof.closeSubpath();
        p.drawPath(roof);
        for (double x : {0.25, 0.5, 0.75})
            p.drawLine(QPointF(s * x, s * 0.42), QPointF(s * x, s * 0.74));
        p.drawLine(QPointF(s * 0.1, s * 0.84), QPointF(s * 0.9, s * 0.84));
        break;
    }
    case MethodKind::Mobile: // a phone
        p.drawRoundedRect(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.8), s * 0.07, s * 0.07);
        p.drawLine(QPointF(s * 0.45, s * 0.78), QPointF(s * 0.55, s * 0.78));
        break;
    case MethodKind::Card: // a card with its stripe
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.24, s * 0.8, s * 0.52), s * 0.06, s * 0.06);
        p.drawLine(QPointF(s * 0.1, s * 0.4), QPointF(s * 0.9, s * 0.4));
        p.drawLine(QPointF(s * 0.2, s * 0.62), QPointF(s * 0.42, s * 0.62));
        break;
    case MethodKind::Cheque: // a slip with a signature line
        p.drawRect(QRectF(s * 0.1, s * 0.3, s * 0.8, s * 0.4));
        p.drawLine(QPointF(s * 0.2, s * 0.42), QPointF(s * 0.55, s * 0.42));
        p.drawLine(QPointF(s * 0.5, s * 0.58), QPointF(s * 0.8, s * 0.58));
        break;
    case MethodKind::General: // a wallet
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.26, s * 0.76, s * 0.52), s * 0.08, s * 0.08);
        // The clasp ends flush with the wallet's right edge: 0.6 + 0.28 and 0.12 + 0.76 both give
        // 0.88.
        p.drawRect(QRectF(s * 0.6, s * 0.42, s * 0.28, s * 0.18));
        break;
    }
}

} // namespace

QIcon icon(SupplierPayment::MethodKind kind, int size, const QColor &colour)
{
    // The colour is painted in, so a chip that changes colour needs a new icon.
    QPixmap pm = ShellStyle::iconCanvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paintGlyph(p, kind, size, colour);
    return QIcon(pm);
}

QIcon check(int size, const QColor &colour)
{
    return QIcon(ShellStyle::tickIcon(size, colour));
}

} // namespace PaymentMethodIcons
