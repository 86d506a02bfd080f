/*
 * Converts user objects between JSON and CachedUser, one at a time or as lists. Reading and
 * writing use the same three field names, so what toJson stores can be read back by the function
 * that reads the server's answer.
 */
#include "core/session/CachedUser.h"

#include "core/format/Json.h"

CachedUser CachedUser::fromServer(const QJsonObject &o)
{
    CachedUser u;
    u.name = Json::text(o.value(QLatin1String("name")));
    const QString full = Json::text(o.value(QLatin1String("full_name")));
    u.fullName = !full.isEmpty() ? full : u.name;
    // A missing key and an explicit null both leave hasCostCenter false, while an empty text
    // counts as present. toJson writes null for the first case, so the distinction survives being
    // stored and read again.
    const QJsonValue cc = o.value(QLatin1String("cost_center"));
    u.hasCostCenter = !cc.isNull() && !cc.isUndefined();
    if (u.hasCostCenter)
        u.costCenter = Json::text(cc);
    return u;
}

CachedUser CachedUser::fromJson(const QJsonObject &o)
{
    return fromServer(o);
}

QJsonObject CachedUser::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("full_name"), fullName);
    o.insert(QStringLiteral("cost_center"), hasCostCenter ? QJsonValue(costCenter) : QJsonValue(QJsonValue::Null));
    return o;
}

std::optional<QList<CachedUser>> CachedUser::listFromJson(const QJsonValue &list)
{
    if (!list.isArray())
        return std::nullopt;
    QList<CachedUser> users;
    const QJsonArray array = list.toArray();
    users.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            return std::nullopt;
        users.append(fromServer(v.toObject()));
    }
    return users;
}

QJsonArray CachedUser::listToJson(const QList<CachedUser> &users)
{
    QJsonArray array;
    for (const CachedUser &u : users)
        array.append(u.toJson());
    return array;
}
