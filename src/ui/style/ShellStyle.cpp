#include "ui/style/ShellStyle.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace ShellStyle {

QPixmap iconCanvas(int size)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap calendarIcon(int size, const QColor &color)
{
    QPixmap pm = iconCanvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPen pen(color, s * 0.09);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF body(s * 0.14, s * 0.2, s * 0.72, s * 0.66);
    p.drawRoundedRect(body, s * 0.1, s * 0.1);
    p.drawLine(QPointF(s * 0.14, s * 0.4), QPointF(s * 0.86, s * 0.4));
    p.drawLine(QPointF(s * 0.34, s * 0.1), QPointF(s * 0.34, s * 0.26));
    p.drawLine(QPointF(s * 0.66, s * 0.1), QPointF(s * 0.66, s * 0.26));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawEllipse(QPointF(s * (0.32 + 0.18 * c), s * (0.56 + 0.16 * r)), s * 0.045, s * 0.045);
    return pm;
}

QPixmap warningIcon(int size, const QColor &color)
{
    QPixmap pm = iconCanvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPainterPath tri;
    tri.moveTo(s * 0.5, s * 0.08);
    tri.lineTo(s * 0.95, s * 0.88);
    tri.lineTo(s * 0.05, s * 0.88);
    tri.closeSubpath();
    QPen edge(color, s * 0.06);
    edge.setJoinStyle(Qt::RoundJoin);
    p.setPen(edge);
    p.setBrush(color);
    p.drawPath(tri);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(s * 0.455, s * 0.34, s * 0.09, s * 0.3), s * 0.04, s * 0.04);
    p.drawEllipse(QPointF(s * 0.5, s * 0.75), s * 0.055, s * 0.055);
    return pm;
}

QPixmap tickIcon(int size, const QColor &color)
{
    QPixmap pm = iconCanvas(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, s, s));
    QPen pen(Qt::white, s * 0.12);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(s * 0.28, s * 0.52);
    tick.lineTo(s * 0.44, s * 0.68);
    tick.lineTo(s * 0.73, s * 0.36);
    p.drawPath(tick);
    return pm;
}

QString outlinedButtonStyle()
{
    return QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 10px;"
                          " padding: 0 16px; font-weight: 600; }"
                          "QPushButton:hover { background: %3; }")
        .arg(rgb(kTitleGrey), rgb(kBorder), rgb(kPanel));
}

QString filledButtonStyle(const QColor &fill)
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                          " padding: 0 16px; font-weight: 700; }"
                          "QPushButton:hover { background: %2; }")
        .arg(rgb(fill), rgb(fill.lighter(115)));
}

QString roundButtonStyle()
{
    return QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px;"
                          " font-size: 16px; font-weight: 700; }"
                          "QToolButton:hover { background: %4; }")
        .arg(rgb(kPanel), rgb(kAccent), rgb(kBorder), rgba(kAccent, 0.1));
}

} // namespace ShellStyle
