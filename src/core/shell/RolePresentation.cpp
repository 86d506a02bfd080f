/*
 * Turns a user type into a role, and a role into the texts, glyphs and tones that the title bar
 * and the side menu draw. roleOf is where text becomes a UserRole; the two role functions then
 * work on the enum alone. The greeting, first name and status dot depend only on their arguments.
 */
#include "core/shell/RolePresentation.h"

#include "core/session/PermissionHelper.h"

namespace RolePresentation {

UserRole roleOf(const QString &userType)
{
    if (PermissionHelper::isAdminType(userType))
        return UserRole::Admin;
    if (PermissionHelper::isManagerType(userType))
        return UserRole::Manager;
    return UserRole::TeamMember;
}

TitleBarRole titleBarRole(bool signedIn, UserRole role)
{
    // Comes before the switch, so the role argument has no effect while nobody is signed in.
    if (!signedIn)
        return {QString(), RoleGlyph::User, kSignedOutTone, kSignedOutTone, false};
    switch (role) {
    case UserRole::Admin:
        return {QStringLiteral("Admin"), RoleGlyph::Admin, kAdminTone, kAdminTone, true};
    case UserRole::Manager:
        return {QStringLiteral("Manager"), RoleGlyph::Manager, kManagerTone, kManagerTone, true};
    case UserRole::TeamMember:
        break;
    }
    // A team member's avatar is amber like an administrator's.
    return {QString(), RoleGlyph::User, kTeamMemberTone, kAdminTone, false};
}

MenuRole menuRole(UserRole role)
{
    switch (role) {
    case UserRole::Admin:
        return {QStringLiteral("Admin"), QStringLiteral("Administrator"), RoleGlyph::Admin, kAdminTone};
    case UserRole::Manager:
        return {QStringLiteral("Manager"), QStringLiteral("Manager"), RoleGlyph::Manager, kManagerTone};
    case UserRole::TeamMember:
        break;
    }
    return {QStringLiteral("User"), QStringLiteral("Team Member"), RoleGlyph::User, kMenuMemberTone};
}

QString greeting(const QDateTime &now)
{
    const int hour = now.time().hour();
    // The tests run upwards and need only their upper bounds: 11:59 is still morning, 12:00 is
    // afternoon and 17:00 is evening.
    if (hour < 12)
        return QStringLiteral("Good Morning");
    if (hour < 17)
        return QStringLiteral("Good Afternoon");
    return QStringLiteral("Good Evening");
}

QString firstName(const QString &fullName, const QString &email)
{
    // section() returns the whole text when the separator is missing, so a one-word name comes
    // back unchanged.
    if (!fullName.isEmpty())
        return fullName.section(u' ', 0, 0);
    if (!email.isEmpty())
        return email.section(u'@', 0, 0);
    return QStringLiteral("User");
}

Tone statusDotTone(bool signedIn, bool online)
{
    if (!signedIn)
        return Tone::Warning;
    return online ? Tone::Positive : Tone::Negative;
}

} // namespace RolePresentation
