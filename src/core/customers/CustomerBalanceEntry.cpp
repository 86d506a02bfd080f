/*
 * Turns a customer's name and balance into a JSON object and back, with the same two keys both
 * ways so that stored entries can be read again.
 */
#include "core/customers/CustomerBalanceEntry.h"

#include "core/format/Json.h"

CustomerBalanceEntry CustomerBalanceEntry::fromJson(const QJsonObject &o)
{
    CustomerBalanceEntry e;
    e.partyName = Json::text(o.value(QLatin1String("party_name")));
    e.balance = Json::number(o.value(QLatin1String("balance")));
    return e;
}

QJsonObject CustomerBalanceEntry::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("party_name"), partyName);
    o.insert(QLatin1String("balance"), balance);
    return o;
}
