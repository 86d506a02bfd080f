#pragma once

#include <QString>

class AuthProvider;

// Role tests on the session: the user type compared case-insensitively with
// "admin" and "manager". Anyone else (no type, or any other text, blanks
// included) is a team member.
class PermissionHelper
{
public:
    static bool isAdmin(const AuthProvider &provider);
    static bool isManager(const AuthProvider &provider);

    // The same tests on a bare user type.
    static bool isAdminType(const QString &userType);
    static bool isManagerType(const QString &userType);
};
