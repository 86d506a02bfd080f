#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// The warehouse a transfer takes its stock from (by `name`).
struct StockSource
{
    QString warehouse;
};

// A stock item that the request and transfer forms offer: the stock the user
// may take, in the item's stock unit, and the item's units. Made once by the
// processing below and never changed.

struct StockSelectItem
{
    QString itemCode;             // empty only in the placeholder
    QString itemName;             // the catalogue's name; the code when it has none
    QString stockUom;
    double availableStock = 0.0;  // in stockUom; above 0 for every loaded item
    QList<UomDetail> uomDetails;  // copied from the catalogue item
    QString baseUom = QStringLiteral("Nos");
    double ownStock = 0.0;                        // the catalogue item's own stock (the till's), with its fraction
    QList<QPair<QString, double>> warehouseStock; // each other warehouse's stock as the catalogue lists it, by `name`

    // The placeholder a failed look-up yields: empty code, no stock, base unit "Nos".
    static const StockSelectItem &placeholder();
    bool isPlaceholder() const { return itemCode.isEmpty(); }

    // Stock units in one `uom`: 1 for the stock unit, an empty unit or a unit
    // without an entry; the first matching entry's factor otherwise.
    double getConversionFactor(const QString &uom) const;
    // The available stock in `uom`, unrounded; 0 when the unit's factor is 0.
    double getStockInUom(const QString &uom) const;
    // A stock in stockUom expressed in `uom` the same way.
    double inUom(double stock, const QString &uom) const;
    // What the item holds in the source warehouse, in stockUom: the
    // catalogue's figure for that warehouse; none when the item's list does
    // not name it. Never another warehouse's figure: the item's own stock is
    // the till's, and which warehouse that is the catalogue does not say.
    std::optional<double> stockIn(const StockSource &source) const;
    // The stock unit first, then the entries' units, no empties, no repeats.
    QStringList availableUoms() const;
    bool hasSufficientStock(qint64 qty, const QString &uom) const;
};

// Which name of an other-warehouse entry stands for the user's cost centre:
// the request form compares `warehouse_name`, the transfer form `name`.
enum class WarehouseKey { WarehouseName, Name };

namespace StockSelectItems {

// Trimmed; " - ", " -" and "- " closed up to "-"; runs of white space as one blank.
QString normalizeWarehouse(const QString &name);
// Equal, or one containing the other, after normalising and lower-casing.
// An empty name matches nothing: it would be contained in every cost centre.
bool warehousesMatch(const QString &a, const QString &b);

struct Processed
{
    bool ok = false;
    QList<StockSelectItem> items; // sorted by item code (character codes)
    QStringList lowerCodes;       // the items' codes in lower case, in the same order (the search)
    QStringList lowerNames;       // and their names
    QString error;
};

// The stock available to `costCenter` (none or empty: every warehouse) of
// each catalogue item; items without a code or stock are left out, a later
// kept item of a code replaces an earlier one. Pure: may run on a worker.
Processed processItemsData(const QList<ItemRecord> &catalogue, const QString &costCenter, WarehouseKey key);

// The first item of a sorted list with that code; the placeholder when none.
const StockSelectItem &find(const QList<StockSelectItem> &items, const QString &itemCode);

} // namespace StockSelectItems
