#include "catalogue/ItemRecord.h"

#include "format/Json.h"

#include <QJsonArray>

namespace {
const QString kUom = QStringLiteral("uom");
const QString kFactor = QStringLiteral("conversion_factor");
const QString kPrice = QStringLiteral("price");
const QString kBarcode = QStringLiteral("barcode");
const QString kIsCustom = QStringLiteral("is_custom_rate");
const QString kStandard = QStringLiteral("standard_price");

const QString kCode = QStringLiteral("item_code");
const QString kName = QStringLiteral("item_name");
const QString kGroup = QStringLiteral("item_group");
const QString kStock = QStringLiteral("stock");
const QString kStockUom = QStringLiteral("stock_uom");
const QString kIsStock = QStringLiteral("is_stock_item");
const QString kImage = QStringLiteral("image");
const QString kUomDetails = QStringLiteral("uom_details");
} // namespace

UomDetail UomDetail::fromJson(const QJsonObject &o)
{
    UomDetail u;
    u.uom = Json::text(o.value(kUom));
    u.conversionFactor = o.contains(kFactor) && !o.value(kFactor).isNull() ? Json::number(o.value(kFactor), 1.0) : 1.0;
    u.price = Json::number(o.value(kPrice));
    u.barcode = Json::text(o.value(kBarcode));
    u.isCustomRate = Json::boolean(o.value(kIsCustom));
    u.standardPrice = Json::number(o.value(kStandard));
    u.extra = o;
    for (const QString &k : {kUom, kFactor, kPrice, kBarcode, kIsCustom, kStandard})
        u.extra.remove(k);
    return u;
}

QJsonObject UomDetail::toJson() const
{
    QJsonObject o = extra;
    o.insert(kUom, uom);
    o.insert(kFactor, conversionFactor);
    o.insert(kPrice, price);
    o.insert(kBarcode, barcode);
    if (isCustomRate) {
        o.insert(kIsCustom, true);
        o.insert(kStandard, standardPrice);
    }
    return o;
}

ItemRecord ItemRecord::fromJson(const QJsonObject &o)
{
    ItemRecord r;
    r.itemCode = Json::text(o.value(kCode));
    r.itemName = o.contains(kName) && !o.value(kName).isNull() ? Json::text(o.value(kName)) : r.itemCode;
    if (o.contains(kGroup) && !o.value(kGroup).isNull())
        r.itemGroup = Json::text(o.value(kGroup));
    r.stock = Json::integer(o.value(kStock));
    if (o.contains(kStockUom) && !o.value(kStockUom).isNull())
        r.stockUom = Json::text(o.value(kStockUom));
    r.hasIsStockItem = o.contains(kIsStock);
    if (r.hasIsStockItem) {
        r.rawIsStockItem = o.value(kIsStock);
        r.isStockItem = Json::integer(r.rawIsStockItem, -1) == 1;
    }
    r.barcode = Json::text(o.value(kBarcode));
    r.image = Json::text(o.value(kImage));
    r.price = Json::number(o.value(kPrice));
    const QJsonArray uoms = o.value(kUomDetails).toArray();
    r.uomDetails.reserve(uoms.size());
    for (const auto &u : uoms)
        if (u.isObject())
            r.uomDetails.append(UomDetail::fromJson(u.toObject()));
    r.extra = o;
    for (const QString &k : {kCode, kName, kGroup, kStock, kStockUom, kIsStock, kBarcode, kImage, kPrice, kUomDetails})
        r.extra.remove(k);
    return r;
}

QJsonObject ItemRecord::toJson() const
{
    QJsonObject o = extra;
    o.insert(kCode, itemCode);
    o.insert(kName, itemName);
    o.insert(kGroup, itemGroup);
    o.insert(kStock, stock);
    o.insert(kStockUom, stockUom);
    if (hasIsStockItem)
        o.insert(kIsStock, rawIsStockItem);
    if (!barcode.isEmpty())
        o.insert(kBarcode, barcode);
    if (!image.isEmpty())
        o.insert(kImage, image);
    o.insert(kPrice, price);
    QJsonArray uoms;
    for (const auto &u : uomDetails)
        uoms.append(u.toJson());
    o.insert(kUomDetails, uoms);
    return o;
}
