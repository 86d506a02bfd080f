#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// Colours and type of the sign-in screen.
namespace LoginStyle {

inline const QColor kNavy{0x1E, 0x3A, 0x5F};
inline const QColor kBlue{0x2E, 0x5B, 0x8C};
inline const QColor kOrange{0xF5, 0xA6, 0x23};
inline const QColor kSky{0x02, 0x84, 0xC7};
inline const QColor kGreen{0x2E, 0x7D, 0x32};
inline const QColor kErrorRed{0xE5, 0x39, 0x35};
inline const QColor kLabelGrey{0x6B, 0x72, 0x80};
inline const QColor kTextDark{0x1F, 0x29, 0x37};
inline const QColor kBorder{0xE5, 0xE7, 0xEB};
inline const QColor kFieldFill{0xF9, 0xFA, 0xFB};
inline const QColor kPageTop{0xF8, 0xFA, 0xFC};
inline const QColor kPageBottom{0xEE, 0xF2, 0xF7};

inline QString versionLabel()
{
    return QStringLiteral("v" POS_VERSION);
}

inline QString rgb(const QColor &c)
{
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
