/*
 * Each pass walks the record list once and keeps no state; group names are compared exactly, so
 * "Tea" and "tea" are two groups.
 */
#include "core/catalogue/Categories.h"

#include <QSet>

namespace Categories {

bool hasPricedUom(const ItemRecord &item)
{
    for (const UomDetail &u : item.uomDetails)
        if (u.price > 0.0)
            return true;
    return false;
}

QStringList extractCategories(const QList<ItemRecord> &items)
{
    QStringList out;
    QSet<QString> seen;
    for (const ItemRecord &r : items) {
        if (seen.contains(r.itemGroup))
            continue;
        seen.insert(r.itemGroup);
        out.append(r.itemGroup);
    }
    return out;
}

// A group without a priced item gets no entry at all here, though extractCategories still lists
// it.
QHash<QString, int> getCategoryItemCounts(const QList<ItemRecord> &items)
{
    QHash<QString, int> counts;
    for (const ItemRecord &r : items)
        if (hasPricedUom(r))
            ++counts[r.itemGroup];
    return counts;
}

} // namespace Categories
