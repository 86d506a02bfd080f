#pragma once

#include "ui/style/Palette.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

// Colours and type of the shared dialogs (pickers and
// the confirmation overlay).
namespace ShellStyle {

inline const QColor kAccent = QColor::fromRgba(Palette::navy);
inline const QColor kAmber = QColor::fromRgba(Palette::amber);
inline const QColor kGreen = QColor::fromRgba(Palette::green);
inline const QColor kMuted = QColor::fromRgb(Palette::slate400);
inline const QColor kTextDark = QColor::fromRgb(Palette::slate900);
inline const QColor kTextMid = QColor::fromRgb(Palette::slate500);
inline const QColor kTitleGrey = QColor::fromRgb(Palette::slate700);
inline const QColor kBorder = QColor::fromRgb(Palette::slate200);
inline const QColor kPanel = QColor::fromRgb(Palette::slate50);

inline QString rgb(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

inline QString rgba(const QColor &c, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

inline QFont font(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

// A transparent square of `size` logical pixels at the screen's pixel ratio,
// to paint a glyph on.
QPixmap iconCanvas(int size);

// Style sheets of the two footer buttons and the round navigation buttons,
// for widgets that build their own sheet around them; others set the
// "variant" property of the application style sheet (AppStyle).
QString outlinedButtonStyle();
QString filledButtonStyle(const QColor &fill);
QString roundButtonStyle();

} // namespace ShellStyle
