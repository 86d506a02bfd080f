/*
 * Maps JSON rows to TaxDetail values in array order, listFromJson handing each object to fromJson,
 * which reads the members by name.
 */
#include "core/documents/TaxDetail.h"

#include "core/documents/ServerText.h"
#include "core/format/Json.h"

TaxDetail TaxDetail::fromJson(const QJsonObject &o)
{
    TaxDetail t;
    t.taxCategory = ServerText::read(o, "taxCategory", QString());
    t.taxRate = Json::number(o.value(QLatin1String("taxRate")));
    t.taxAmount = Json::number(o.value(QLatin1String("taxAmount")));
    t.grossAmount = Json::number(o.value(QLatin1String("grossAmount")));
    t.netAmount = Json::number(o.value(QLatin1String("netAmount")));
    return t;
}

QList<TaxDetail> TaxDetail::listFromJson(const QJsonArray &a)
{
    QList<TaxDetail> out;
    for (const QJsonValue &v : a) {
        // Only the element's type is tested, so an empty object still yields a row with zero
        // figures.
        if (v.isObject())
            out.append(fromJson(v.toObject()));
    }
    return out;
}
