#pragma once

#include <QColor>
#include <QRgb>
#include <QString>

// Shared colours, as opaque ARGB values, and the colour of an item group.
class AppColors
{
public:
    AppColors() = delete;

    static constexpr QRgb navy = 0xFF1E3A5F;
    static constexpr QRgb navyLight = 0xFF2E5B8C;
    static constexpr QRgb skyBlue = 0xFF0284C7;
    static constexpr QRgb amber = 0xFFF5A623;
    static constexpr QRgb pink = 0xFFEC4899;
    static constexpr QRgb green = 0xFF2E7D32;
    static constexpr QRgb red = 0xFFE53935;
    static constexpr QRgb orange = 0xFFF57C00;
    static constexpr QRgb brown = 0xFF795548;
    static constexpr QRgb slate = 0xFF475569;
    static constexpr QRgb grey = 0xFF9CA3AF;
    static constexpr QRgb darkRed = 0xFFC62828;
    static constexpr QRgb cyan = 0xFF0891B2;
    static constexpr QRgb categoryDefault = 0xFF64748B;
    // Payment method chips and printed documents.
    static constexpr QRgb indigo900 = 0xFF1A237E;
    static constexpr QRgb lightBlue = 0xFF039BE5;
    static constexpr QRgb amberDark = 0xFFFFA000;
    static constexpr QRgb steelBlue = 0xFF4682B4;
    static constexpr QRgb red700 = 0xFFD32F2F;
    static constexpr QRgb orange800 = 0xFFEF6C00;
    static constexpr QRgb blue800 = 0xFF1565C0;
    static constexpr QRgb purple800 = 0xFF6A1B9A;
    static constexpr QRgb green700 = 0xFF388E3C;
    static constexpr QRgb grey600 = 0xFF757575;
    static constexpr QRgb grey500 = 0xFF9E9E9E;
    static constexpr QRgb grey300 = 0xFFE0E0E0;
    static constexpr QRgb grey100 = 0xFFF5F5F5;

    // The colour of an item group: exact, case-sensitive lookup; any other
    // name, the empty one included, gives categoryDefault.
    static QColor getCategoryColor(const QString &group);
};
