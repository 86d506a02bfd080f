#pragma once

#include <QColor>
#include <QRgb>
#include <QString>

// The colours of the screens, by name. Constants, so that style sheets built
// at static initialisation can use them safely.
namespace Palette {

inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;
inline constexpr QRgb navy = 0xFF1E3A5F;
inline constexpr QRgb navyTint = 0xFFEFF4FB;
inline constexpr QRgb slate50 = 0xFFF8FAFC;
inline constexpr QRgb slate100 = 0xFFF1F5F9;
inline constexpr QRgb slate200 = 0xFFE2E8F0;
inline constexpr QRgb slate300 = 0xFFCBD5E1;
inline constexpr QRgb slate400 = 0xFF94A3B8;
inline constexpr QRgb slate500 = 0xFF64748B;
inline constexpr QRgb slate600 = 0xFF475569;
inline constexpr QRgb slate700 = 0xFF334155;
inline constexpr QRgb slate800 = 0xFF1E293B;
inline constexpr QRgb slate900 = 0xFF0F172A;
inline constexpr QRgb gray400 = 0xFF9CA3AF;
inline constexpr QRgb gray500 = 0xFF6B7280;
inline constexpr QRgb gray800 = 0xFF1F2937;
inline constexpr QRgb green100 = 0xFFDCFCE7;
inline constexpr QRgb green600 = 0xFF16A34A;
inline constexpr QRgb red100 = 0xFFFEE2E2;
inline constexpr QRgb red = 0xFFE53935;
inline constexpr QRgb red600 = 0xFFDC2626;
inline constexpr QRgb amber50 = 0xFFFFFBEB;
inline constexpr QRgb amber300 = 0xFFFCD34D;
inline constexpr QRgb amber500 = 0xFFF59E0B;
inline constexpr QRgb amber600 = 0xFFD97706;
inline constexpr QRgb amber700 = 0xFFB45309;
inline constexpr QRgb indigo100 = 0xFFE0E7FF;
inline constexpr QRgb blue50 = 0xFFEFF6FF;
inline constexpr QRgb gold = 0xFFD4A017;
inline constexpr QRgb bronze = 0xFFCD7F32;
inline constexpr QRgb sky = 0xFF0284C7;
inline constexpr QRgb navyDark = 0xFF0F2440;
inline constexpr QRgb blue800 = 0xFF1565C0;
inline constexpr QRgb green800 = 0xFF2E7D32;
inline constexpr QRgb purple700 = 0xFF7B1FA2;
inline constexpr QRgb ochre = 0xFFB26A00;
inline constexpr QRgb red700 = 0xFFD32F2F;
inline constexpr QRgb blue100 = 0xFFE3F2FD;
inline constexpr QRgb orange900 = 0xFFE65100;
inline constexpr QRgb mist = 0xFFE6EBF1;
inline constexpr QRgb orange800 = 0xFFEF6C00;
inline constexpr QRgb lime50 = 0xFFF1F8E9;
inline constexpr QRgb purple50 = 0xFFF3E5F5;
inline constexpr QRgb paper = 0xFFF4F6FA;
inline constexpr QRgb amber = 0xFFF5A623;

// A style sheet with its colour names filled in: "@navy" becomes "#1E3A5F"
// and "@red/0.08" becomes "rgba(229, 57, 53, 0.08)". An unknown name is left
// as written (Qt then ignores that declaration).
QString sheet(const QString &css);

// Back office
inline constexpr QRgb red50 = 0xFFFEF2F2;
inline constexpr QRgb red200 = 0xFFFECACA;
inline constexpr QRgb red300 = 0xFFE57373;
inline constexpr QRgb red500 = 0xFFF44336;
inline constexpr QRgb red800 = 0xFFC62828;
inline constexpr QRgb green50 = 0xFFF0FDF4;
inline constexpr QRgb green200 = 0xFFBBF7D0;
inline constexpr QRgb green300 = 0xFF81C784;
inline constexpr QRgb greenWash = 0xFFE8F5E9;
inline constexpr QRgb lightGreen300 = 0xFFAED581;
inline constexpr QRgb amber100 = 0xFFFEF3C7;
inline constexpr QRgb amber800 = 0xFF92400E;
inline constexpr QRgb amberSoft = 0xFFFFD54F;
inline constexpr QRgb amberPale = 0xFFFFF7E6;
inline constexpr QRgb orange300 = 0xFFFFB74D;
inline constexpr QRgb orange600 = 0xFFFB8C00;
inline constexpr QRgb sky100 = 0xFFE0F2FE;
inline constexpr QRgb sky700 = 0xFF0369A1;
inline constexpr QRgb cyan800 = 0xFF00838F;
inline constexpr QRgb blue300 = 0xFF93C5FD;
inline constexpr QRgb blue600 = 0xFF2563EB;
inline constexpr QRgb blueTint = 0xFFDBEAFE;
inline constexpr QRgb steel = 0xFF4682B4;
inline constexpr QRgb navyLight = 0xFF2E5B8C;
inline constexpr QRgb navyWash = 0xFFE8EEF5;
inline constexpr QRgb slateWash = 0xFFEEF2F7;
inline constexpr QRgb snow = 0xFFFBFCFE;
inline constexpr QRgb charcoal = 0xFF333333;

// A named colour at `alpha` (0-255), for painting.
inline QColor withAlpha(QRgb rgb, int alpha)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(alpha);
    return c;
}

} // namespace Palette
