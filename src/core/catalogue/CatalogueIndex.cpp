#include "catalogue/CatalogueIndex.h"

#include "catalogue/Categories.h"

#include <QSet>
#include <QStringMatcher>
#include <algorithm>

std::shared_ptr<const CatalogueIndex> CatalogueIndex::build(const QList<ItemRecord> &items)
{
    auto index = std::make_shared<CatalogueIndex>();
    const qsizetype n = items.size();
    index->indexByCode.reserve(n);
    index->priced.reserve(static_cast<size_t>(n));
    index->starts.reserve(static_cast<size_t>(n) + 1);
    index->groupIds.reserve(static_cast<size_t>(n));

    qsizetype length = 0;
    for (const ItemRecord &r : items)
        length += r.itemName.size() + r.itemCode.size() + r.barcode.size() + 3;
    QString haystack;
    haystack.reserve(length);

    QSet<QString> groupsSeen;
    for (qsizetype i = 0; i < n; ++i) {
        const ItemRecord &r = items.at(i);
        if (!index->indexByCode.contains(r.itemCode))
            index->indexByCode.insert(r.itemCode, static_cast<int>(i));
        const bool priced = Categories::hasPricedUom(r);
        index->priced.push_back(priced ? 1 : 0);
        if (!groupsSeen.contains(r.itemGroup)) {
            groupsSeen.insert(r.itemGroup);
            index->categories.append(r.itemGroup);
        }
        if (priced)
            ++index->categoryCounts[r.itemGroup];

        // Lower-cased record by record: folding may change a text's length.
        index->starts.push_back(static_cast<int>(haystack.size()));
        QString record;
        record.reserve(r.itemName.size() + r.itemCode.size() + r.barcode.size() + 2);
        record.append(r.itemName).append(QChar(kFieldSeparator)).append(r.itemCode).append(QChar(kFieldSeparator)).append(r.barcode);
        haystack.append(std::move(record).toLower()).append(QChar(kRecordSeparator));

        const QString group = r.itemGroup.toLower();
        auto it = index->groupIdByFolded.constFind(group);
        if (it == index->groupIdByFolded.cend())
            it = index->groupIdByFolded.insert(group, static_cast<int>(index->groupIdByFolded.size()));
        index->groupIds.push_back(it.value());
    }
    index->starts.push_back(static_cast<int>(haystack.size()));
    index->haystack = std::move(haystack);
    return index;
}

QList<int> CatalogueIndex::search(QStringView folded, int groupId) const
{
    QList<int> out;
    const int n = size();
    if (folded.isEmpty()) {
        for (int i = 0; i < n; ++i)
            if (groupId < 0 || groupIds[static_cast<size_t>(i)] == groupId)
                out.append(i);
        return out;
    }
    const QStringMatcher matcher(folded, Qt::CaseSensitive);
    qsizetype from = 0;
    for (;;) {
        const qsizetype pos = matcher.indexIn(haystack, from);
        if (pos < 0)
            break;
        // The record holding the match; the search goes on after it.
        const auto next = std::upper_bound(starts.cbegin(), starts.cend(), static_cast<int>(pos));
        const int record = static_cast<int>(next - starts.cbegin()) - 1;
        if (groupId < 0 || groupIds[static_cast<size_t>(record)] == groupId)
            out.append(record);
        from = *next;
    }
    return out;
}
