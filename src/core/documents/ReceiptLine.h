#pragma once

#include <QJsonObject>
#include <QString>

// One sold line as the sale receipt prints it.
struct ReceiptLine
{
    QString itemName = QStringLiteral("Unknown Item");
    double quantity = 1.0;
    double price = 0.0; // the unit rate charged
    QString uom = QStringLiteral("PCS");

    double amount() const { return quantity * price; }

    // item_name, else name, else "Unknown Item"; quantity (missing: 1);
    // price (missing: 0); selected_uom, else stock_uom, else uom, else "PCS".
    static ReceiptLine fromJson(const QJsonObject &o);
    // The map form: item_name, quantity, price, and uom, selected_uom and stock_uom alike.
    QJsonObject toJson() const;
};
