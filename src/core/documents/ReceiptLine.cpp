/*
 * Converts a sold line from and to its JSON object, using on reading the same defaults that a
 * fresh ReceiptLine has.
 */
#include "core/documents/ReceiptLine.h"

#include "core/format/Json.h"

namespace {

// An empty text is passed over like a missing one: with an empty item_name and a name of "Sugar"
// the result is "Sugar".
QString firstText(const QJsonObject &o, std::initializer_list<const char *> keys, const QString &fallback)
{
    for (const char *k : keys) {
        const QString s = Json::text(o.value(QLatin1String(k)));
        if (!s.isEmpty())
            return s;
    }
    return fallback;
}

} // namespace

ReceiptLine ReceiptLine::fromJson(const QJsonObject &o)
{
    ReceiptLine l;
    l.itemName = firstText(o, {"item_name", "name"}, QStringLiteral("Unknown Item"));
    l.quantity = Json::number(o.value(QLatin1String("quantity")), 1.0);
    l.price = Json::number(o.value(QLatin1String("price")), 0.0);
    l.uom = firstText(o, {"selected_uom", "stock_uom", "uom"}, QStringLiteral("PCS"));
    return l;
}

QJsonObject ReceiptLine::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("item_name"), itemName);
    o.insert(QStringLiteral("quantity"), quantity);
    o.insert(QStringLiteral("price"), price);
    o.insert(QStringLiteral("uom"), uom);
    // The unit goes under all three keys, so fromJson, which looks at selected_uom first, reads
    // the same unit back.
    o.insert(QStringLiteral("selected_uom"), uom);
    o.insert(QStringLiteral("stock_uom"), uom);
    return o;
}
