/*
 * Turns catalogue records into a code-sorted list of stock items and answers unit and stock
 * questions about one item. processItemsData works out each record's stock, drops records without
 * a code or stock, then sorts and removes duplicates; find later relies on that order for its
 * binary search. Quantities stay in the stock unit and are converted only on request, through
 * inUom. Look-ups that fail share one static placeholder, so callers get a reference and not a
 * null pointer.
 */
#include "core/transfers/StockSelectItem.h"

#include "core/format/Json.h"

#include <QJsonArray>
#include <algorithm>
#include <vector>

const StockSelectItem &StockSelectItem::placeholder()
{
    static const StockSelectItem none;
    return none;
}

double StockSelectItem::getConversionFactor(const QString &uom) const
{
    // The stock unit is tested before the entries, so an entry that repeats it with another factor
    // has no effect.
    if (uom == stockUom || uom.isEmpty())
        return 1.0;
    for (const UomDetail &d : uomDetails) {
        if (d.uom == uom)
            return d.conversionFactor; // the catalogue reads a factor that is not a number as 1
    }
    return 1.0;
}

double StockSelectItem::getStockInUom(const QString &uom) const
{
    return inUom(availableStock, uom);
}

// With a factor of 12 for Box, 24 Nos give 2 Box. A unit without an entry has factor 1, so its
// figure comes back unchanged.
double StockSelectItem::inUom(double stock, const QString &uom) const
{
    if (uom == stockUom || uom.isEmpty())
        return stock;
    const double factor = getConversionFactor(uom);
    // Without this a positive stock would divide to infinity, and hasSufficientStock would accept
    // any quantity.
    if (factor == 0.0)
        return 0.0;
    return stock / factor;
}

std::optional<double> StockSelectItem::stockIn(const StockSource &source) const
{
    // Names are compared exactly here, without normalizeWarehouse, and the first entry of a name
    // wins. A listed warehouse holding 0 returns 0, which differs from nullopt for one not listed.
    for (const auto &w : warehouseStock)
        if (w.first == source.warehouse)
            return w.second;
    return std::nullopt;
}

QStringList StockSelectItem::availableUoms() const
{
    QStringList out;
    out.append(stockUom);
    for (const UomDetail &d : uomDetails) {
        if (!d.uom.isEmpty() && !out.contains(d.uom))
            out.append(d.uom);
    }
    return out;
}

bool StockSelectItem::hasSufficientStock(qint64 qty, const QString &uom) const
{
    // The converted stock is not rounded: 30 Nos at 12 per Box is 2.5 Box, enough for 2 but not
    // for 3.
    return getStockInUom(uom) >= static_cast<double>(qty);
}

namespace StockSelectItems {

// For example, "Main  Store - AB" becomes "Main Store-AB". Case is kept; callers lower-case the
// result before matching.
QString normalizeWarehouse(const QString &name)
{
    QString s = name.trimmed();
    s.replace(QStringLiteral(" - "), QStringLiteral("-"));
    s.replace(QStringLiteral(" -"), QStringLiteral("-"));
    s.replace(QStringLiteral("- "), QStringLiteral("-"));
    // Each run of white space as one blank, in one pass (no pattern engine:
    // this runs for every warehouse entry of the catalogue).
    QString out;
    out.reserve(s.size());
    bool inSpace = false;
    for (const QChar c : std::as_const(s)) {
        if (c.isSpace()) {
            if (!inSpace)
                out.append(u' ');
            inSpace = true;
        } else {
            out.append(c);
            inSpace = false;
        }
    }
    return out;
}

namespace {

// Both names normalised and lower-cased already.
bool normalisedMatch(const QString &x, const QString &y)
{
    if (x.isEmpty() || y.isEmpty())
        return false;
    // Containment works both ways, so "stores" and "stores-ab" match whichever is given first.
    return x == y || x.contains(y) || y.contains(x);
}

} // namespace

bool warehousesMatch(const QString &a, const QString &b)
{
    return normalisedMatch(normalizeWarehouse(a).toLower(), normalizeWarehouse(b).toLower());
}

namespace {

// The stock of one item that the user may take; false with `error` when the
// item's warehouse list cannot be read.
// `center` is the cost centre normalised and lower-cased; `hasCenter` whether one is set.
bool availableStock(const ItemRecord &item, bool hasCenter, const QString &center, WarehouseKey key, double *out,
                    QString *error)
{
    const QJsonValue others = item.extra.value(QLatin1String("other_warehouse_stock"));
    // A missing or null list is accepted and read as empty, leaving only the item's own stock. Any
    // other non-list value fails the whole load.
    if (!others.isUndefined() && !others.isNull() && !others.isArray()) {
        *error = QStringLiteral("other_warehouse_stock of item \"%1\" is not a list").arg(item.itemCode);
        return false;
    }
    const QJsonArray entries = others.toArray();
    const double own = item.stockWithFraction();
    const QLatin1String nameKey = key == WarehouseKey::WarehouseName ? QLatin1String("warehouse_name")
                                                                      : QLatin1String("name");
    if (hasCenter) {
        double stock = 0.0;
        // The first matching entry decides; later matches are not added to it.
        for (const QJsonValue &v : entries) {
            const QJsonObject entry = v.toObject();
            if (normalisedMatch(normalizeWarehouse(Json::anyText(entry.value(nameKey))).toLower(), center)) {
                stock = Json::number(entry.value(QLatin1String("stock")));
                break;
            }
        }
        // Own stock steps in both when no entry matches and when the matching entry says 0.
        if (stock == 0.0 && own > 0.0)
            stock = own;
        *out = stock;
        return true;
    }
    // Own stock is a fallback, not a part of the sum: entries of 3 and 4 with 5 of its own give 7,
    // and no entries give 5.
    double sum = 0.0;
    for (const QJsonValue &v : entries)
        sum += Json::number(v.toObject().value(QLatin1String("stock")));
    *out = sum == 0.0 ? own : sum;
    return true;
}

} // namespace

Processed processItemsData(const QList<ItemRecord> &catalogue, const QString &costCenter, WarehouseKey key)
{
    Processed result;
    const QString center = normalizeWarehouse(costCenter).toLower();
    QList<StockSelectItem> kept;
    kept.reserve(catalogue.size());
    for (const ItemRecord &item : catalogue) {
        if (item.itemCode.isEmpty())
            continue;
        double stock = 0.0;
        // One unreadable list ends the run with ok false and no items, since result.items is
        // filled only after this loop.
        if (!availableStock(item, !costCenter.isEmpty(), center, key, &stock, &result.error))
            return result;
        // Each other warehouse's figure by its `name`, whatever the form's key:
        // the transfer form's source is chosen by that name.
        QList<QPair<QString, double>> warehouses;
        for (const QJsonValue &v : item.extra.value(QLatin1String("other_warehouse_stock")).toArray()) {
            const QJsonObject entry = v.toObject();
            const QString name = Json::anyText(entry.value(QLatin1String("name")));
            if (name.isEmpty())
                continue;
            warehouses.append({name, Json::number(entry.value(QLatin1String("stock")))});
        }
        // Written as a negation so that a NaN would be dropped too, along with zero and negative
        // stock.
        if (!(stock > 0.0))
            continue;
        StockSelectItem s;
        s.itemCode = item.itemCode;
        s.itemName = item.itemName.isEmpty() ? item.itemCode : item.itemName;
        s.stockUom = item.stockUom.isEmpty() ? QStringLiteral("Nos") : item.stockUom;
        s.availableStock = stock;
        s.uomDetails = item.uomDetails; // shared until either side changes: the catalogue's changes never reach the form
        s.baseUom = s.stockUom;
        s.ownStock = item.stockWithFraction();
        s.warehouseStock = std::move(warehouses);
        kept.append(std::move(s));
    }
    // Sorted by code through a permutation (no record is moved); of equal
    // codes the stable order keeps the catalogue's, and the last one wins.
    std::vector<qsizetype> order(static_cast<size_t>(kept.size()));
    for (qsizetype i = 0; i < kept.size(); ++i)
        order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&kept](qsizetype a, qsizetype b) { return kept.at(a).itemCode < kept.at(b).itemCode; });
    result.items.reserve(kept.size());
    result.lowerCodes.reserve(kept.size());
    result.lowerNames.reserve(kept.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // Only the last of a run of equal codes passes. Codes A, B, A sort to positions 0, 2, 1;
        // position 0 is skipped and 2 is kept. Records without stock are already gone, so they
        // cannot replace an earlier one.
        if (i + 1 < order.size() && kept.at(order[i + 1]).itemCode == kept.at(order[i]).itemCode)
            continue;
        // Moving is possible because later rounds compare only entries further on in the order.
        // The lower-case lists must read from result.items, as the kept entry is now moved from.
        result.items.append(std::move(kept[order[i]]));
        result.lowerCodes.append(result.items.last().itemCode.toLower());
        result.lowerNames.append(result.items.last().itemName.toLower());
    }
    result.ok = true;
    return result;
}

// The list must be sorted by the same case-sensitive comparison as in processItemsData. The
// reference points into the caller's list and lasts only while that list lives unchanged.
const StockSelectItem &find(const QList<StockSelectItem> &items, const QString &itemCode)
{
    if (itemCode.isEmpty())
        return StockSelectItem::placeholder();
    const auto it = std::lower_bound(items.cbegin(), items.cend(), itemCode,
                                     [](const StockSelectItem &s, const QString &code) { return s.itemCode < code; });
    // lower_bound yields the first code not below the one sought, which may be a different code,
    // so equality is checked as well.
    if (it != items.cend() && it->itemCode == itemCode)
        return *it;
    return StockSelectItem::placeholder();
}

} // namespace StockSelectItems
