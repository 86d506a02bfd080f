/*
 * Gathers the palette colours, the font and the colour strings for style sheets that the sign-in
 * widgets share, so one edit here changes them together.
 */
#pragma once

#include "ui/style/Palette.h"

#include <QColor>
#include <QFont>
#include <QString>

// Colours and type of the sign-in screen.
namespace LoginStyle {

inline const QColor kNavy{Palette::navy};
inline const QColor kBlue{Palette::navyLight};
inline const QColor kOrange{Palette::amber};
inline const QColor kSky{Palette::skyBlue};
inline const QColor kGreen{Palette::green};
inline const QColor kErrorRed{Palette::red};
inline const QColor kLabelGrey{Palette::gray500};
inline const QColor kTextDark{Palette::gray800};
inline const QColor kBorder{Palette::gray200};
inline const QColor kFieldFill{Palette::gray50};
inline const QColor kPageTop{Palette::slate50};
inline const QColor kPageBottom{Palette::paleSlate};

inline QString versionLabel()
{
    // The literals are joined at compile time, so POS_VERSION must be a quoted string: "1.2" gives
    // v1.2.
    return QStringLiteral("v" POS_VERSION);
}

inline QString rgb(const QColor &c)
{
    // Drops any alpha; a see-through colour needs rgba(), which takes it as a separate fraction
    // such as 0.08.
    return c.name(QColor::HexRgb);
}

inline QString rgba(const QColor &c, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

inline QFont typeface(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

} // namespace LoginStyle
