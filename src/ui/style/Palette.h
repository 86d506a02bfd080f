/*
 * Gives C++ code its colours as compile-time numbers and lets style sheets use the same colours by
 * name. Code takes a constant directly, or through withAlpha() when it should be translucent,
 * while style sheet text goes through sheet(), which looks names up in a separate table in
 * Palette.cpp. Adding or renaming a colour for use in sheets therefore means changing that table
 * too. Each value is laid out as 0xAARRGGBB with a top byte of FF, which is fully opaque.
 */
#pragma once

#include <QColor>
#include <QRgb>
#include <QString>

// The colours of the screens, by name. Constants, so that style sheets built
// at static initialisation can use them safely.
namespace Palette {

// Status and chip hues shared by the screens and the tone map below.
inline constexpr QRgb green = 0xFF2E7D32;
// Same value as `sky`. Several colours here exist under two names as independent constants, so
// changing one leaves the other as it was.
inline constexpr QRgb skyBlue = 0xFF0284C7;
inline constexpr QRgb navyLight = 0xFF2E5B8C;
// Equal to slate600, not to the middle step slate500.
inline constexpr QRgb slate = 0xFF475569;
// Equal to gray400 and slightly blue, unlike the neutral grey400 (BDBDBD).
inline constexpr QRgb grey = 0xFF9CA3AF;
inline constexpr QRgb orange = 0xFFF57C00;
inline constexpr QRgb deepOrange = 0xFFE64A19;
inline constexpr QRgb darkRed = 0xFFC62828;
inline constexpr QRgb pink = 0xFFEC4899;
inline constexpr QRgb brown = 0xFF795548;
inline constexpr QRgb cyan = 0xFF0891B2;
inline constexpr QRgb brightCyan = 0xFF00BCD4;
// Equal to slate500.
inline constexpr QRgb categoryDefault = 0xFF64748B;
inline constexpr QRgb indigo900 = 0xFF1A237E;
inline constexpr QRgb lightBlue = 0xFF039BE5;
inline constexpr QRgb amberDark = 0xFFFFA000;
inline constexpr QRgb steelBlue = 0xFF4682B4;
inline constexpr QRgb purple800 = 0xFF6A1B9A;
inline constexpr QRgb green700 = 0xFF388E3C;
// The number in a name is a label, not a strict scale of darkness: blue700 has more green than
// this colour (0x76 against 0x63).
inline constexpr QRgb blue600 = 0xFF2563EB;
// The group picker's colour per known item group.
inline constexpr QRgb pickerBlue = 0xFF2563EB;
// Some picker colours repeat general ones, here `pink`, and pickerAmber repeats amber500. As they
// are separate constants, the picker can be recoloured without touching other users of those
// shades.
inline constexpr QRgb pickerPink = 0xFFEC4899;
inline constexpr QRgb pickerOrange = 0xFFF97316;
inline constexpr QRgb pickerAmber = 0xFFF59E0B;
inline constexpr QRgb pickerEmerald = 0xFF10B981;
inline constexpr QRgb pickerViolet = 0xFF8B5CF6;
inline constexpr QRgb pickerRed = 0xFFEF4444;
inline constexpr QRgb pickerRose = 0xFFF43F5E;
inline constexpr QRgb pickerTeal = 0xFF14B8A6;
inline constexpr QRgb pickerStone = 0xFF78716C;
inline constexpr QRgb pickerLime = 0xFF84CC16;
inline constexpr QRgb pickerCyan = 0xFF06B6D4;
// The checkout's live receipt preview.
inline constexpr QRgb gray200 = 0xFFE5E7EB;
inline constexpr QRgb amberTint = 0xFFFEF6E7;
// Tints and shades of the sign-in, the selling counter and the shell.
inline constexpr QRgb paleSlate = 0xFFEEF2F7;
// Same value as greenWash.
inline constexpr QRgb greenMist = 0xFFE8F5E9;
inline constexpr QRgb redMist = 0xFFFFEBEE;
inline constexpr QRgb orange600 = 0xFFFB8C00;
inline constexpr QRgb green900 = 0xFF1B5E20;
// One step of blue away from navyWash (F6 against F5), so the two look alike but do not compare
// equal.
inline constexpr QRgb navyMist = 0xFFE8EEF6;
inline constexpr QRgb paleGrey = 0xFFEEF1F5;
// Same value as red50.
inline constexpr QRgb redTint = 0xFFFEF2F2;
inline constexpr QRgb red400 = 0xFFEF5350;
inline constexpr QRgb cyan800 = 0xFF00838F;
inline constexpr QRgb navyMid = 0xFF2C5282;
inline constexpr QRgb teal900 = 0xFF004D40;
inline constexpr QRgb navyHaze = 0xFFEEF4FB;
inline constexpr QRgb amber100 = 0xFFFEF3C7;
inline constexpr QRgb amber800 = 0xFF92400E;
inline constexpr QRgb sky100 = 0xFFE0F2FE;
inline constexpr QRgb sky700 = 0xFF0369A1;
// "gray" and "grey" are different families: gray50 is F9FAFB and grey50 is FAFAFA. Both spellings
// are valid names, so a slip gives another colour instead of an error.
inline constexpr QRgb gray50 = 0xFFF9FAFB;
inline constexpr QRgb leafGreen = 0xFF43A047;
inline constexpr QRgb grey50 = 0xFFFAFAFA;
inline constexpr QRgb redBlush = 0xFFEF9A9A;
inline constexpr QRgb yellowAmber = 0xFFFFC107;
inline constexpr QRgb amber400 = 0xFFFFCA28;
inline constexpr QRgb blueGrey200 = 0xFFB0BEC5;
inline constexpr QRgb gray100 = 0xFFF3F4F6;
inline constexpr QRgb redPale = 0xFFFCA5A5;
inline constexpr QRgb grey400 = 0xFFBDBDBD;
inline constexpr QRgb lightGrey = 0xFFF1F1F1;
inline constexpr QRgb mediumBlue = 0xFF1E88E5;
inline constexpr QRgb blue700 = 0xFF1976D2;
inline constexpr QRgb nearWhite = 0xFFFBFCFE;
// Greys of printed documents.
inline constexpr QRgb grey100 = 0xFFF5F5F5;
// The numbered "grey" shades have equal red, green and blue, so they carry no tint; gray200
// (E5E7EB) is both darker and bluish.
inline constexpr QRgb grey200 = 0xFFEEEEEE;
inline constexpr QRgb grey300 = 0xFFE0E0E0;
inline constexpr QRgb grey500 = 0xFF9E9E9E;
inline constexpr QRgb grey600 = 0xFF757575;
inline constexpr QRgb grey700 = 0xFF616161;
inline constexpr QRgb grey800 = 0xFF424242;
inline constexpr QRgb material500Blue = 0xFF2196F3;

inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;
inline constexpr QRgb navy = 0xFF1E3A5F;
// Differs from navyHaze only by one step of red (EF against EE).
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
// Same value as `green`.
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

// A palette colour with an alpha of 0-255.
inline QColor withAlpha(QRgb rgb, int alpha)
{
    // fromRgb() ignores the top byte and yields an opaque colour, so the alpha has to be set
    // afterwards. withAlpha(navy, 128) gives red 30, green 58, blue 95 at about half strength. The
    // alpha is a whole number here: a fraction such as 0.08, which sheet() accepts in text, would
    // convert to 0 and make the colour invisible.
    QColor c = QColor::fromRgb(rgb);
    c.setAlpha(alpha);
    return c;
}

// A style sheet with its colour names filled in: "@navy" becomes "#1E3A5F"
// and "@red/0.08" becomes "rgba(229, 57, 53, 0.08)"; the alpha is passed on
// as written, so "@red/20" is Qt's whole-number alpha of 20 out of 255. An
// unknown name is left as written (Qt then ignores that declaration).
QString sheet(const QString &css);

// Back office
inline constexpr QRgb red50 = 0xFFFEF2F2;
// These constants can follow the functions because neither declaration above names them, and the
// table in Palette.cpp sees the whole header.
inline constexpr QRgb red200 = 0xFFFECACA;
inline constexpr QRgb red300 = 0xFFE57373;
inline constexpr QRgb red500 = 0xFFF44336;
// Same value as darkRed.
inline constexpr QRgb red800 = 0xFFC62828;
inline constexpr QRgb green50 = 0xFFF0FDF4;
inline constexpr QRgb green200 = 0xFFBBF7D0;
inline constexpr QRgb green300 = 0xFF81C784;
inline constexpr QRgb greenWash = 0xFFE8F5E9;
inline constexpr QRgb lightGreen300 = 0xFFAED581;
inline constexpr QRgb amberSoft = 0xFFFFD54F;
inline constexpr QRgb amberPale = 0xFFFFF7E6;
inline constexpr QRgb orange300 = 0xFFFFB74D;
inline constexpr QRgb blue300 = 0xFF93C5FD;
inline constexpr QRgb blueTint = 0xFFDBEAFE;
// Same value as steelBlue.
inline constexpr QRgb steel = 0xFF4682B4;
inline constexpr QRgb navyWash = 0xFFE8EEF5;
// Same value as paleSlate.
inline constexpr QRgb slateWash = 0xFFEEF2F7;
// Same value as nearWhite; a change meant for both near-white shades has to be made in both
// places.
inline constexpr QRgb snow = 0xFFFBFCFE;
inline constexpr QRgb charcoal = 0xFF333333;


} // namespace Palette
