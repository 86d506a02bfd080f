#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

// How the signed-in user's role is shown by the title bar and the side menu.
// Both places use the same three glyphs and the same two role colours.
enum class UserRole { Admin, Manager, TeamMember };
enum class RoleGlyph { Admin, Manager, User };

namespace RolePresentation {

inline constexpr QRgb kAdminColor = 0xFFF5A623;     // amber
inline constexpr QRgb kManagerColor = 0xFF0284C7;   // sky blue
inline constexpr QRgb kTeamMemberColor = 0xFF2E7D32; // green (title bar's role colour; never drawn)
inline constexpr QRgb kSignedOutColor = 0xFF64748B; // slate grey
inline constexpr QRgb kMenuMemberColor = 0xFF1E3A5F; // navy (side menu's colour of a team member)

inline constexpr QRgb kOnlineDot = 0xFF2E7D32;
inline constexpr QRgb kOfflineDot = 0xFFE53935;
inline constexpr QRgb kSignedOutDot = 0xFFF5A623;

// The administrator test comes before the manager test; anyone else is a team member.
UserRole roleOf(const QString &userType);

// What the title bar draws for the user.
struct TitleBarRole
{
    QString text;      // role chip text; empty means no chip
    RoleGlyph glyph;   // chip icon and avatar glyph
    QRgb roleColor;    // chip, tint and avatar glow
    QRgb avatarColor;  // avatar fill
    bool special;      // administrators and managers: chip, tint and glow are drawn
};
TitleBarRole titleBarRole(bool signedIn, UserRole role);

// What the side menu draws for the user.
struct MenuRole
{
    QString headerChip;  // "Admin", "Manager" or "User"
    QString profileChip; // "Administrator", "Manager" or "Team Member"
    RoleGlyph glyph;
    QRgb color;
};
MenuRole menuRole(UserRole role);

// "Good Morning" (0-11), "Good Afternoon" (12-16), "Good Evening" (17-23), by the local hour.
QString greeting(const QDateTime &now);

// The full name's text before its first blank; else the e-mail's text before
// its "@"; else "User".
QString firstName(const QString &fullName, const QString &email);

// The title bar's status dot: green online, red offline, amber when nobody is signed in.
QRgb statusDotColor(bool signedIn, bool online);

} // namespace RolePresentation
