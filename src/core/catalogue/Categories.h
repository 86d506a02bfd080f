#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Item groups of a catalogue, as the item grid's group picker offers them.
namespace Categories {

// Whether one of the item's units has a price above 0.
bool hasPricedUom(const ItemRecord &item);
// The distinct item groups, in the order the catalogue first mentions them.
QStringList extractCategories(const QList<ItemRecord> &items);
// Items with a priced unit, counted per item group (stock plays no part).
QHash<QString, int> getCategoryItemCounts(const QList<ItemRecord> &items);

} // namespace Categories
