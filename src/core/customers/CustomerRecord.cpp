#include "core/customers/CustomerRecord.h"

#include "core/format/Json.h"

CustomerRecord CustomerRecord::fromJson(const QJsonObject &o)
{
    CustomerRecord r;
    r.name = Json::text(o.value(QLatin1String("name")));
    r.customerName = Json::text(o.value(QLatin1String("customer_name")));
    r.partyName = Json::text(o.value(QLatin1String("party_name")));
    r.mobileNo = Json::text(o.value(QLatin1String("mobile_no")));
    r.emailId = Json::text(o.value(QLatin1String("email_id")));
    r.raw = o;
    return r;
}

QString CustomerRecord::displayName() const
{
    // A blank party name falls through to the customer name: an entry with an
    // empty name would otherwise be dropped and the customer lost.
    if (!partyName.trimmed().isEmpty())
        return partyName;
    if (!customerName.trimmed().isEmpty())
        return customerName;
    return QStringLiteral("Unknown");
}
