#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct CachedUser;

// A user to whom a sale can be credited.
struct SalesPerson
{
    QString name;                      // the user id (the sign-in e-mail); "" when unknown
    QString fullName;                  // shown in lists
    std::optional<QString> costCenter; // absent when the user has none

    // From a cached user map: `name` as text or ""; `full_name`, else `name`,
    // else ""; `cost_center` as text, absent when missing or null. Values that
    // are not texts are taken in their text form.
    static SalesPerson fromCachedUser(const QJsonObject &map);
    static SalesPerson fromCachedUser(const CachedUser &user);
    static QList<SalesPerson> fromCachedUsers(const QList<CachedUser> &users);

    // {name, full_name, cost_center}; cost_center null when absent.
    QJsonObject toJson() const;

    bool operator==(const SalesPerson &) const = default;
};
