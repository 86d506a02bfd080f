#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

// The inventory's record of one catalogue item: built once per conversion and
// never changed afterwards.
struct StockItem
{
    QString itemCode;    // never empty
    QString itemName;    // the item code when the catalogue has none
    QString description;
    QString itemGroup;
    QString stockUom;
    double stock = 0.0;  // main warehouse, in the stock unit; may be 0 or below
    double price = 0.0;  // selling price per stock unit
    double valuationRate = 0.0;
    // Quantity per other warehouse, in insertion order; only quantities above 0.
    QList<QPair<QString, double>> otherWarehouseStock;
    QList<UomDetail> uomDetails;

    double totalQuantity() const;
    // The other warehouses' quantities together.
    double otherWarehouseTotal() const;
    // Selling values in cents, as the screen writes them: a quantity at the
    // price; the main warehouse's; and the item's total, the sum of the main
    // warehouse's and each other warehouse's, so that the figures add up.
    qint64 valueCents(double quantity) const;
    qint64 mainValueCents() const { return valueCents(stock); }
    qint64 totalSellingValueCents() const;
};

// Levels, always taken on the main stock.
namespace StockLevels {

inline const QString kAll = QStringLiteral("all");
inline const QString kLowStock = QStringLiteral("low_stock");
inline const QString kOutOfStock = QStringLiteral("out_of_stock");
inline const QString kCritical = QStringLiteral("critical");

inline bool isOutOfStock(double stock) { return stock == 0.0; }
inline bool isCritical(double stock) { return stock > 0.0 && stock < 5.0; }
inline bool isLow(double stock) { return stock > 0.0 && stock < 10.0; }
// Whether a main stock passes a level filter key; "all" (and any unknown key) passes everything.
bool passes(const QString &filter, double stock);

// What a record shows: out of stock, low (critical included) or in stock
// (10 or more, and below zero).
enum class Status { OutOfStock, Low, InStock };
Status status(double stock);
QString listTag(Status s);     // "Out of Stock", "Low Stock", "In Stock"
QString detailBadge(Status s); // "OUT OF STOCK", "LOW STOCK", "IN STOCK"
// The chip of an active level filter: "Low Stock Items", "Out of Stock",
// "Critical Stock"; empty for "all".
QString filterLabel(const QString &filter);

} // namespace StockLevels

// One conversion of the catalogue: the records, the counters taken on the
// whole list, and the lower-cased search text of every record's code and name.
// Read-only once built, so a worker may build it.
struct InventorySnapshot
{
    QList<StockItem> items;
    int lowStockCount = 0;
    int outOfStockCount = 0;
    int criticalCount = 0;
    qint64 totalSellingValueCents = 0; // the records' totals as written, added up
    // The records' total quantities with their fractions, per stock unit (in
    // capitals, as shown), largest first: quantities of different units are
    // never added. Each held within ±Whole::kLimit.
    QList<QPair<QString, double>> quantityByUnit;
    int categoryCount = 0;    // distinct non-empty item groups, case-sensitive

    // Positions of the records that hold `searchQuery` (already lower-cased,
    // not trimmed) in their code or name and pass the level filter, in list order.
    QList<int> filter(const QString &searchQuery, const QString &levelFilter) const;

    // Converts a catalogue. Items without a code are skipped, and so are items
    // without stock anywhere; a later item of the same code replaces the
    // earlier one in its place. Nothing (and the reason in `error`) when a
    // valuation rate or an other-warehouse quantity is not a number.
    static std::shared_ptr<const InventorySnapshot> build(const QList<ItemRecord> &catalogue, QString *error = nullptr);

private:
    QString m_haystack;           // per record: name, field separator, code, record separator
    std::vector<int> m_starts;    // where each record begins; one more entry at the end
    std::vector<double> m_stocks; // main stock per record, for the level filter
};

// A quantity with its fraction and its unit in capitals: "1,250.5 PCS".
QString formatQuantity(double value, const QString &uom);
// One line per unit, "1,250.5 PCS"; "0" when there is none.
QStringList formatQuantities(const QList<QPair<QString, double>> &byUnit);
