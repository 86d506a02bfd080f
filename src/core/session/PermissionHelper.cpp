/*
 * Lower-cases the user type and compares the whole text, so "ADMIN" matches and "admin " does not.
 * The provider tests fetch the type at each call and pass it on.
 */
#include "core/session/PermissionHelper.h"

#include "core/session/AuthProvider.h"

bool PermissionHelper::isAdminType(const QString &userType)
{
    return userType.toLower() == QLatin1String("admin");
}

bool PermissionHelper::isManagerType(const QString &userType)
{
    return userType.toLower() == QLatin1String("manager");
}

bool PermissionHelper::isAdmin(const AuthProvider &provider)
{
    return isAdminType(provider.userType());
}

bool PermissionHelper::isManager(const AuthProvider &provider)
{
    return isManagerType(provider.userType());
}
