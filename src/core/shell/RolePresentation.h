#pragma once

#include "core/format/Tone.h"

#include <QDateTime>
#include <QString>

// How the signed-in user's role is shown by the title bar and the side menu.
// Both places use the same three glyphs and the same two role colours.
enum class UserRole { Admin, Manager, TeamMember };
enum class RoleGlyph { Admin, Manager, User };

namespace RolePresentation {

// Administrators amber, managers sky blue, team members green in the title
// bar (never drawn) and navy in the side menu; nobody signed in is grey.
inline constexpr Tone kAdminTone = Tone::Warning;
inline constexpr Tone kManagerTone = Tone::Info;
inline constexpr Tone kTeamMemberTone = Tone::Positive;
inline constexpr Tone kSignedOutTone = Tone::Neutral;
inline constexpr Tone kMenuMemberTone = Tone::Accent;

// The administrator test comes before the manager test; anyone else is a team member.
UserRole roleOf(const QString &userType);

// What the title bar draws for the user.
struct TitleBarRole
{
    QString text;      // role chip text; empty means no chip
    RoleGlyph glyph;   // chip icon and avatar glyph
    Tone roleTone;     // chip, tint and avatar glow
    Tone avatarTone;   // avatar fill
    bool special;      // administrators and managers: chip, tint and glow are drawn
};
TitleBarRole titleBarRole(bool signedIn, UserRole role);

// What the side menu draws for the user.
struct MenuRole
{
    QString headerChip;  // "Admin", "Manager" or "User"
    QString profileChip; // "Administrator", "Manager" or "Team Member"
    RoleGlyph glyph;
    Tone tone;
};
MenuRole menuRole(UserRole role);

// "Good Morning" (0-11), "Good Afternoon" (12-16), "Good Evening" (17-23), by the local hour.
QString greeting(const QDateTime &now);

// The full name's text before its first blank; else the e-mail's text before
// its "@"; else "User".
QString firstName(const QString &fullName, const QString &email);

// The title bar's status dot: positive online, negative offline, warning when nobody is signed in.
Tone statusDotTone(bool signedIn, bool online);

} // namespace RolePresentation
