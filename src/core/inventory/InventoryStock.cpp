/*
 * Turns the catalogue's records into a read-only snapshot and answers searches on it. Each
 * catalogue record is converted on its own, then dropped, appended or put in place of an earlier
 * one with the same code. A second pass over the surviving records takes the counters, the sums
 * per unit and one long search text. The record list, the start offsets and the main stocks share
 * one numbering, so a position found by a search is also an index into the records. The small
 * functions beside them give the values, level names and quantity texts shown for a record.
 */
#include "core/inventory/InventoryStock.h"

#include "core/catalogue/CatalogueIndex.h"
#include "core/format/Cents.h"
#include "core/format/Decimal.h"
#include "core/format/Json.h"
#include "core/format/Whole.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QStringMatcher>
#include <algorithm>
#include <cmath>

namespace {

// These stand after the name and after the code in the search text, and a query holding either is
// refused, so a match can't run from a name into its code or from one record into the next.
constexpr char16_t kFieldSep = u'\x1f';
constexpr char16_t kRecordSep = u'\x1e';

// A number as the server sent it: missing or null is 0, a JSON number is read,
// anything else (numeric text included) fails.
bool strictNumber(const QJsonValue &v, double *out)
{
    if (v.isUndefined() || v.isNull()) {
        *out = 0.0;
        return true;
    }
    if (!v.isDouble())
        return false;
    *out = v.toDouble();
    return true;
}

// Works on a local record and moves it to `out` only at the end, so a failure leaves `out` as it
// was. `error` is written without a null check and must point to a string.
bool convert(const ItemRecord &r, StockItem *out, QString *error)
{
    StockItem s;
    s.itemCode = r.itemCode;
    s.itemName = r.itemName;
    s.description = Json::anyText(r.extra.value(QLatin1String("description")));
    s.itemGroup = r.itemGroup;
    s.stockUom = r.stockUom;
    s.stock = r.stockWithFraction(); // the till's whole-unit rule stays at the till
    s.price = r.price;
    if (!strictNumber(r.extra.value(QLatin1String("valuation_rate")), &s.valuationRate)) {
        *error = QStringLiteral("valuation_rate of item \"%1\" is not a number").arg(r.itemCode);
        return false;
    }
    // Anything but a list here counts as no other warehouses; it does not fail the record.
    const QJsonValue others = r.extra.value(QLatin1String("other_warehouse_stock"));
    if (others.isArray()) {
        const QJsonArray list = others.toArray();
        for (const QJsonValue &entry : list) {
            if (!entry.isObject())
                continue;
            const QJsonObject o = entry.toObject();
            const QString name = Json::anyText(o.value(QLatin1String("warehouse_name")));
            double qty = 0.0;
            // Checked before the name and the sign, so a broken quantity fails the conversion even
            // in an entry that would be skipped.
            if (!strictNumber(o.value(QLatin1String("stock")), &qty) || !Whole::fromReal(qty)) {
                *error = QStringLiteral("stock of warehouse \"%1\" for item \"%2\" is not a number").arg(name, r.itemCode);
                return false;
            }
            // Skipped entries do not touch earlier ones: A 5 then A 0 keeps 5, while A 5 then A 8
            // gives 8.
            if (name.isEmpty() || !(qty > 0.0))
                continue;
            // A later entry of the same warehouse replaces the earlier one's quantity in its place.
            auto same = std::find_if(s.otherWarehouseStock.begin(), s.otherWarehouseStock.end(),
                                     [&name](const QPair<QString, double> &w) { return w.first == name; });
            if (same != s.otherWarehouseStock.end())
                same->second = qty;
            else
                s.otherWarehouseStock.append(qMakePair(name, qty));
        }
    }
    s.uomDetails = r.uomDetails;
    *out = std::move(s);
    return true;
}

} // namespace

// A main stock below zero lowers the total: -2 here and 5 elsewhere give 3.
double StockItem::totalQuantity() const
{
    return stock + otherWarehouseTotal();
}

double StockItem::otherWarehouseTotal() const
{
    double total = 0.0;
    for (const auto &w : otherWarehouseStock)
        total += w.second;
    return total;
}

qint64 StockItem::valueCents(double quantity) const
{
    return Cents::of(quantity * price);
}

// Adds amounts already turned into cents per warehouse. Multiplying the total quantity by the
// price once could differ from the sum of the figures shown.
qint64 StockItem::totalSellingValueCents() const
{
    qint64 total = mainValueCents();
    for (const auto &w : otherWarehouseStock)
        total = Cents::plus(total, valueCents(w.second));
    return total;
}

// The levels overlap: a stock of 3 passes both the low and the critical filter. A stock below zero
// passes none of the three and appears only when no level is chosen.
bool StockLevels::passes(const QString &filter, double stock)
{
    if (filter == kLowStock)
        return isLow(stock);
    if (filter == kOutOfStock)
        return isOutOfStock(stock);
    if (filter == kCritical)
        return isCritical(stock);
    return true;
}

StockLevels::Status StockLevels::status(double stock)
{
    if (isOutOfStock(stock))
        return Status::OutOfStock;
    if (isLow(stock))
        return Status::Low;
    return Status::InStock;
}

QString StockLevels::listTag(Status s)
{
    switch (s) {
    case Status::OutOfStock: return QStringLiteral("Out of Stock");
    case Status::Low: return QStringLiteral("Low Stock");
    case Status::InStock: break;
    }
    return QStringLiteral("In Stock");
}

// Derived from the list tag, so the two wordings can't drift apart.
QString StockLevels::detailBadge(Status s)
{
    return listTag(s).toUpper();
}

QString StockLevels::filterLabel(const QString &filter)
{
    if (filter == kLowStock)
        return QStringLiteral("Low Stock Items");
    if (filter == kOutOfStock)
        return QStringLiteral("Out of Stock");
    if (filter == kCritical)
        return QStringLiteral("Critical Stock");
    return {};
}

// Counters wait for the second pass because a later duplicate may still replace a record; counting
// during the first pass would include the replaced one.
std::shared_ptr<const InventorySnapshot> InventorySnapshot::build(const QList<ItemRecord> &catalogue, QString *error)
{
    auto snap = std::make_shared<InventorySnapshot>();
    // Item code to index in `items`; the indexes stay valid because records are only appended or
    // replaced, never removed.
    QHash<QString, qsizetype> positionOf;
    positionOf.reserve(catalogue.size());
    QList<StockItem> &items = snap->items;
    items.reserve(catalogue.size());
    // convert() needs a string to write to, while the caller's `error` may be null.
    QString reason;
    for (const ItemRecord &r : catalogue) {
        StockItem s;
        // One bad record gives up the whole snapshot, even a record without a code, since
        // conversion comes before the skips.
        if (!convert(r, &s, &reason)) {
            if (error)
                *error = reason;
            return nullptr;
        }
        if (s.itemCode.isEmpty())
            continue;
        // Tested before the duplicate lookup, so a later copy without stock leaves the earlier one
        // standing. It also means that a record kept with a main stock of 0 has stock in another
        // warehouse.
        if (s.stock <= 0.0 && s.otherWarehouseStock.isEmpty())
            continue;
        auto it = positionOf.constFind(s.itemCode);
        if (it != positionOf.cend()) {
            items[it.value()] = std::move(s);
        } else {
            // The size before the append is the new record's index, and the code must be read
            // before the record is moved away.
            positionOf.insert(s.itemCode, items.size());
            items.append(std::move(s));
        }
    }

    qsizetype length = 0;
    for (const StockItem &s : items)
        length += s.itemName.size() + s.itemCode.size() + 2;
    QString haystack;
    haystack.reserve(length);
    snap->m_starts.reserve(static_cast<size_t>(items.size()) + 1);
    snap->m_stocks.reserve(static_cast<size_t>(items.size()));
    QSet<QString> groups;
    QHash<QString, double> byUnit;
    QStringList units; // in the order they first come
    for (const StockItem &s : items) {
        // Taken before the text is appended. "Tea"/"T1" fills 3+1+2+1 = 7 characters and
        // "Milk"/"M2" 8, so the starts are 0 and 7, and the closing entry is 15.
        snap->m_starts.push_back(static_cast<int>(haystack.size()));
        snap->m_stocks.push_back(s.stock);
        haystack.append(s.itemName).append(QChar(kFieldSep)).append(s.itemCode).append(QChar(kRecordSep));
        if (StockLevels::isOutOfStock(s.stock))
            ++snap->outOfStockCount;
        // Separate tests on purpose: a stock of 3 adds to both the critical and the low counter.
        if (StockLevels::isCritical(s.stock))
            ++snap->criticalCount;
        if (StockLevels::isLow(s.stock))
            ++snap->lowStockCount;
        snap->totalSellingValueCents = Cents::plus(snap->totalSellingValueCents, s.totalSellingValueCents());
        const double limit = static_cast<double>(Whole::kLimit);
        // Units that differ only in case share one sum.
        const QString unit = s.stockUom.toUpper();
        // Must come before byUnit[unit], which creates the key and would make every unit look
        // known.
        if (!byUnit.contains(unit))
            units.append(unit);
        double &sum = byUnit[unit];
        // Both the record's quantity and the running sum are held within the limit.
        sum = std::clamp(Decimal::sum(sum, std::clamp(s.totalQuantity(), -limit, limit)), -limit, limit);
        if (!s.itemGroup.isEmpty())
            groups.insert(s.itemGroup);
    }
    for (const QString &unit : std::as_const(units))
        snap->quantityByUnit.append({unit, byUnit.value(unit)});
    // Stable, so units with equal quantities stay in the order they first came; the hash alone has
    // no such order.
    std::stable_sort(snap->quantityByUnit.begin(), snap->quantityByUnit.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    // The closing entry gives the last record an end, so the search can read the start after any
    // match.
    snap->m_starts.push_back(static_cast<int>(haystack.size()));
    // The starts were measured on the unfolded text, so filter() relies on folding to keep every
    // character at its position.
    snap->m_haystack = CatalogueIndex::fold(haystack);
    snap->categoryCount = static_cast<int>(groups.size());
    return snap;
}

QList<int> InventorySnapshot::filter(const QString &searchQuery, const QString &levelFilter) const
{
    QList<int> out;
    const int n = static_cast<int>(m_stocks.size());
    // Applies the level filter to a record that already matched the text.
    const auto keep = [&](int i) {
        if (StockLevels::passes(levelFilter, m_stocks[static_cast<size_t>(i)]))
            out.append(i);
    };
    if (searchQuery.isEmpty()) {
        out.reserve(n);
        for (int i = 0; i < n; ++i)
            keep(i);
        return out;
    }
    // A separator in the query could only match across two fields.
    if (searchQuery.contains(QChar(kFieldSep)) || searchQuery.contains(QChar(kRecordSep)))
        return out;
    // Query and search text go through the same folding, which is why the matcher can compare
    // exactly.
    const QString folded = CatalogueIndex::fold(searchQuery);
    const QStringMatcher matcher(folded, Qt::CaseSensitive);
    qsizetype from = 0;
    while (from < m_haystack.size()) {
        const qsizetype pos = matcher.indexIn(m_haystack, from);
        if (pos < 0)
            break;
        // Finds the first start beyond the match; the record is the one before it. With starts 0,
        // 7, 15 a match at 9 finds 15 at index 2, so record 1.
        const auto next = std::upper_bound(m_starts.cbegin(), m_starts.cend(), static_cast<int>(pos));
        keep(static_cast<int>(next - m_starts.cbegin()) - 1);
        // Jumping to the next record lists a record once however often it matches, and keeps the
        // result in list order.
        from = *next;
    }
    return out;
}

QString formatQuantity(double value, const QString &uom)
{
    return Decimal::groupedQuantity(value) + u' ' + uom.toUpper();
}

QStringList formatQuantities(const QList<QPair<QString, double>> &byUnit)
{
    QStringList lines;
    for (const auto &[unit, quantity] : byUnit)
        lines << formatQuantity(quantity, unit);
    if (lines.isEmpty())
        lines << QStringLiteral("0");
    return lines;
}
