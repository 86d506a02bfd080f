#pragma once

#include "core/format/Whole.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One unit of measure of an item (an entry of `uom_details`), also the unit of a
// cart line (which may carry a custom rate).
struct UomDetail
{
    QString uom;
    double conversionFactor = 1.0; // stock units in one such unit; 1 when missing
    double price = 0.0;            // rate of one such unit
    QString barcode;
    bool isCustomRate = false;     // cart copy under a custom rate
    double standardPrice = 0.0;    // the list price when isCustomRate
    QJsonObject extra;             // any other key, kept as the server sent it

    // The factor as the whole number the stock accounting uses; 0 when it is
    // unreadable. A unit whose factor is 0 or less cannot be sold.
    qint64 factor() const { return Whole::fromReal(conversionFactor).value_or(0); }
    bool isSellableUnit() const { return factor() > 0; }

    static UomDetail fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    // Appends toJson() as compact JSON text (UTF-8), written straight from the members.
    void appendJson(QByteArray &out) const;
    bool operator==(const UomDetail &o) const = default;
};
// Only implicitly shared Qt values and plain numbers: lists of units and of
// records grow by moving their memory, not each element.
Q_DECLARE_TYPEINFO(UomDetail, Q_RELOCATABLE_TYPE);

// One catalogue item as downloaded and cached. Typed members for what the
// screens read; every other key is kept in `extra` and written back unchanged.
struct ItemRecord
{
    // How deep lists and objects may nest in a member's value (of the item or
    // of one of its units): what the stored catalogue reads back. A deeper
    // member is left out when a record is read, so that one odd item can
    // never make the whole stored catalogue unreadable.
    static constexpr int kMaxNesting = 256;

    QString itemCode;
    QString itemName;
    QString itemGroup = QStringLiteral("Uncategorized");
    qint64 stock = 0;                      // in the stock unit, whole: what the till sells from
    double stockQuantity = 0.0;            // the same stock with its fraction (2.9 where `stock` is 2): what the inventory shows
    QString stockUom = QStringLiteral("Nos");
    bool isStockItem = true;               // `is_stock_item` 1, or missing
    QString barcode;
    QString image;                         // picture path on the server
    double price = 0.0;
    QList<UomDetail> uomDetails;
    QJsonObject extra;                     // description, valuation_rate, other_warehouse_stock, ...

    bool hasIsStockItem = false;           // whether the server sent `is_stock_item`
    QJsonValue rawIsStockItem;             // as sent, for writing back unchanged

    // Reads a record; missing members take the defaults above, members that
    // nest deeper than kMaxNesting are left out.
    static ItemRecord fromJson(const QJsonObject &o);
    // Stock as the server may send it: an integer stays, a real or a text with
    // a "." is cut toward zero, other text is read as an integer; anything
    // unreadable gives nothing.
    static std::optional<qint64> readStock(const QJsonValue &v);
    // Sets `stock` and `stockQuantity` from the server's value; both 0 when unreadable.
    void setStock(const QJsonValue &v);
    // `stockQuantity` when it belongs to `stock` (`stock` is its whole part),
    // else `stock` (a record whose whole stock was set alone): what the
    // inventory shows and what is written back.
    double stockWithFraction() const;
    QJsonObject toJson() const;
    // Appends toJson() as compact JSON text (UTF-8), written straight from the
    // members: what the catalogue cache stores.
    void appendJson(QByteArray &out) const;

    QString description() const { return extra.value(QLatin1String("description")).toString(); }
};
Q_DECLARE_TYPEINFO(ItemRecord, Q_RELOCATABLE_TYPE);
