#pragma once

#include "core/catalogue/AppColors.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

// Colours and type of the shared dialogs (pickers and
// the confirmation overlay).
namespace ShellStyle {

inline const QColor kAccent = QColor::fromRgba(AppColors::navy);
inline const QColor kAmber = QColor::fromRgba(AppColors::amber);
inline const QColor kGreen = QColor::fromRgba(AppColors::green);
inline const QColor kMuted{0x94, 0xA3, 0xB8};
inline const QColor kTextDark{0x0F, 0x17, 0x2A};
inline const QColor kTextMid{0x64, 0x74, 0x8B};
inline const QColor kTitleGrey{0x33, 0x41, 0x55};
inline const QColor kBorder{0xE2, 0xE8, 0xF0};
inline const QColor kPanel{0xF8, 0xFA, 0xFC};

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

// Style sheets of the two footer buttons and the round navigation buttons.
QString outlinedButtonStyle();
QString filledButtonStyle(const QColor &fill);
QString roundButtonStyle();

} // namespace ShellStyle
