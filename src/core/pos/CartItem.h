#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QJsonObject>
#include <QString>

// One cart line: a whole number of one unit of one catalogue item at one rate.
// A line is identified by its item code together with its unit name. The same
// value is a line of a held sale, which may also carry `print_name`.
//
// `item` is a copy of the catalogue record; the owner of the cart keeps its
// `stock` equal to the catalogue's after every stock move.
struct CartItem
{
    ItemRecord item;
    UomDetail uom;
    qint64 quantity = 0;
    double discountAmount = 0.0;
    double discountedRate = 0.0;
    double totalPrice = 0.0;
    QJsonObject extra; // any other key (print_name, ...), written back unchanged

    // What a stored line lacked; such lines are kept but never count against stock.
    bool hasItem = true;
    bool hasUom = true;
    bool wholeQuantity = true; // false when the stored quantity had a fraction or was unreadable

    QString itemCode() const { return item.itemCode; }
    QString uomName() const { return uom.uom; }
    // Stock units this line holds: quantity times the whole conversion factor.
    qint64 stockUnits() const { return Whole::times(quantity, uom.factor()); }
    bool isSameLine(const QString &code, const QString &uomName) const
    {
        return item.itemCode == code && uom.uom == uomName;
    }

    // Missing amounts: discount 0.0, rate the unit's price, total rate x quantity.
    static CartItem fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
};
