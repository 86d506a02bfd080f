/*
 * Builds the blank pixmap that glyphs are painted on and the style sheet texts of three kinds of
 * button. The sheets are put together anew on each call from the shared colours, and the caller
 * applies them.
 */
#include "ui/style/ShellStyle.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace ShellStyle {

QPixmap iconCanvas(int size)
{
    // Without an application object the ratio falls back to 1. At 1.5, size 20 gives 30 device
    // pixels.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's contents are undefined until filled.
    pm.fill(Qt::transparent);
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
    // The radius of 16 makes a full circle on a 32 pixel square button.
    return QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px;"
                          " font-size: 16px; font-weight: 700; }"
                          "QToolButton:hover { background: %4; }")
        .arg(rgb(kPanel), rgb(kAccent), rgb(kBorder), rgba(kAccent, 0.1));
}

} // namespace ShellStyle
