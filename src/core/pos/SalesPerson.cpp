/*
 * Turns a signed-in user's cached details into a person a sale can be credited to, either from a
 * JSON map or from a typed record, and writes that person back to JSON. The map reader fills gaps
 * and the typed one copies fields as they are.
 */
#include "core/pos/SalesPerson.h"

#include "core/format/Json.h"
#include "core/session/CachedUser.h"

namespace {

// A missing key reads as undefined and a stored null as null; both count as absent. An empty text
// is present, so a `full_name` of "" stays "" instead of falling back to `name`.
bool present(const QJsonValue &v)
{
    return !v.isNull() && !v.isUndefined();
}

} // namespace

SalesPerson SalesPerson::fromCachedUser(const QJsonObject &map)
{
    SalesPerson p;
    const QJsonValue name = map.value(QLatin1String("name"));
    const QJsonValue full = map.value(QLatin1String("full_name"));
    const QJsonValue cc = map.value(QLatin1String("cost_center"));
    p.name = present(name) ? Json::anyText(name) : QString();
    p.fullName = present(full) ? Json::anyText(full) : p.name;
    if (present(cc))
        p.costCenter = Json::anyText(cc);
    return p;
}

SalesPerson SalesPerson::fromCachedUser(const CachedUser &user)
{
    SalesPerson p;
    p.name = user.name;
    p.fullName = user.fullName;
    // The flag alone decides, so an empty cost centre with the flag set is still kept.
    if (user.hasCostCenter)
        p.costCenter = user.costCenter;
    return p;
}

QList<SalesPerson> SalesPerson::fromCachedUsers(const QList<CachedUser> &users)
{
    QList<SalesPerson> out;
    out.reserve(users.size());
    for (const CachedUser &u : users)
        out.append(fromCachedUser(u));
    return out;
}

QJsonObject SalesPerson::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("full_name"), fullName);
    // The key is written even without a cost centre; its null reads back as absent in
    // fromCachedUser.
    o.insert(QStringLiteral("cost_center"), costCenter ? QJsonValue(*costCenter) : QJsonValue(QJsonValue::Null));
    return o;
}
