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

    // The colour of an item group: exact, case-sensitive lookup; any other
    // name, the empty one included, gives categoryDefault.
    static QColor getCategoryColor(const QString &group);
};
