#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One enabled user of the server; the checkout builds its sales persons from it.
struct CachedUser
{
    QString name;        // the user id; "" when the server sent none
    QString fullName;    // `full_name`, else `name`, else ""
    QString costCenter;  // null QString when the server sent null
    bool hasCostCenter = false;

    static CachedUser fromServer(const QJsonObject &o);
    static CachedUser fromJson(const QJsonObject &o); // the stored form
    QJsonObject toJson() const;                       // name, full_name, cost_center

    // A JSON list of user objects (the server's answer or the stored form);
    // nothing when the value is not a list or holds anything but objects.
    static std::optional<QList<CachedUser>> listFromJson(const QJsonValue &list);
    static QJsonArray listToJson(const QList<CachedUser> &users);
};
