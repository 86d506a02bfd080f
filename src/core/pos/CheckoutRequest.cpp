#include "core/pos/CheckoutRequest.h"

#include "core/pos/CartItem.h"

CheckoutLine CheckoutLine::fromCart(const CartItem &line)
{
    CheckoutLine l;
    l.name = line.item.itemName;
    if (l.name.isEmpty())
        l.name = line.item.itemCode;
    if (l.name.isEmpty())
        l.name = QStringLiteral("Unknown Item");
    l.itemCode = line.item.itemCode;
    l.quantity = static_cast<double>(line.quantity);
    l.price = line.discountedRate;
    l.uom = line.uom.uom;
    l.totalPrice = line.totalPrice;
    return l;
}

QList<CheckoutLine> CheckoutLine::fromCart(const QList<CartItem> &cart)
{
    QList<CheckoutLine> lines;
    lines.reserve(cart.size());
    for (const CartItem &line : cart)
        lines.append(fromCart(line));
    return lines;
}
