/*
 * Converts a cart line from and to JSON. Reading records what was missing or not whole in the
 * has... and wholeQuantity flags instead of rejecting the line, and puts unknown keys into extra;
 * writing starts from extra and lays the known fields over it.
 */
#include "core/pos/CartItem.h"

#include "core/format/Json.h"

#include <cmath>

namespace {
const QString kItem = QStringLiteral("item");
const QString kUom = QStringLiteral("uom");
const QString kQuantity = QStringLiteral("quantity");
const QString kDiscountAmount = QStringLiteral("discountAmount");
const QString kDiscountedRate = QStringLiteral("discountedRate");
const QString kTotalPrice = QStringLiteral("totalPrice");
} // namespace

CartItem CartItem::fromJson(const QJsonObject &o)
{
    CartItem c;
    const QJsonValue item = o.value(kItem);
    c.hasItem = item.isObject();
    if (c.hasItem)
        c.item = ItemRecord::fromJson(item.toObject());
    const QJsonValue uom = o.value(kUom);
    c.hasUom = uom.isObject();
    if (c.hasUom)
        c.uom = UomDetail::fromJson(uom.toObject());

    const QJsonValue q = o.value(kQuantity);
    const double qd = Json::number(q, 0.0);
    const std::optional<qint64> whole = Whole::fromReal(qd);
    // A stored 2.5 differs from its truncated 2, so the line is marked as not whole; a number that
    // fits no qint64 leaves the quantity at 0.
    c.wholeQuantity = whole && std::trunc(qd) == qd;
    c.quantity = whole.value_or(0);

    c.discountAmount = Json::number(o.value(kDiscountAmount), 0.0);
    // An explicit null counts as missing. The order matters: the rate needs the unit read above,
    // and the total needs rate and quantity. With a price of 500, a quantity of 3 and neither
    // amount stored, the rate is 500 and the total 1500.
    c.discountedRate = o.contains(kDiscountedRate) && !o.value(kDiscountedRate).isNull()
        ? Json::number(o.value(kDiscountedRate))
        : c.uom.price;
    c.totalPrice = o.contains(kTotalPrice) && !o.value(kTotalPrice).isNull()
        ? Json::number(o.value(kTotalPrice))
        : c.discountedRate * static_cast<double>(c.quantity);

    c.extra = o;
    for (const QString &k : {kItem, kUom, kQuantity, kDiscountAmount, kDiscountedRate, kTotalPrice})
        c.extra.remove(k);
    return c;
}

QJsonObject CartItem::toJson() const
{
    QJsonObject o = extra;
    // A part that was absent on reading stays absent, rather than coming back as an empty record.
    if (hasItem)
        o.insert(kItem, item.toJson());
    if (hasUom)
        o.insert(kUom, uom.toJson());
    o.insert(kQuantity, quantity);
    o.insert(kDiscountAmount, discountAmount);
    o.insert(kDiscountedRate, discountedRate);
    o.insert(kTotalPrice, totalPrice);
    return o;
}
