/*
 * Finds a record by a scanned code through a sorted list of hash and position pairs. rebuild()
 * fills and sorts the list, and find() searches it by halves, then confirms each candidate with
 * carries() against the record's own fields, so both need the same item list.
 */
#include "core/catalogue/BarcodeIndex.h"

#include <QHashFunctions>
#include <algorithm>

namespace {
size_t hashOf(const QString &text)
{
    // The fixed seed keeps the hashes of rebuild() and find() comparable.
    return qHash(QStringView(text), 0);
}
} // namespace

void BarcodeIndex::rebuild(const QList<ItemRecord> &items)
{
    m_entries.clear();
    m_entries.reserve(static_cast<size_t>(items.size()) * 3);
    const qsizetype n = items.size();
    for (qsizetype i = 0; i < n; ++i) {
        const ItemRecord &r = items.at(i);
        const int index = static_cast<int>(i);
        if (!r.barcode.isEmpty())
            m_entries.push_back({hashOf(r.barcode), index});
        if (!r.itemCode.isEmpty())
            m_entries.push_back({hashOf(r.itemCode), index});
        // A unit barcode equal to the item's own is already indexed.
        for (const UomDetail &u : r.uomDetails)
            if (!u.barcode.isEmpty() && u.barcode != r.barcode)
                m_entries.push_back({hashOf(u.barcode), index});
    }
    std::sort(m_entries.begin(), m_entries.end());
}

bool BarcodeIndex::carries(const ItemRecord &item, const QString &code)
{
    if (item.barcode == code || item.itemCode == code)
        return true;
    return std::any_of(item.uomDetails.cbegin(), item.uomDetails.cend(),
                       [&code](const UomDetail &u) { return u.barcode == code; });
}

int BarcodeIndex::find(const QString &code, const QList<ItemRecord> &items) const
{
    if (code.isEmpty())
        return -1;
    // Position -1 sorts before every real one, so lower_bound() lands on the first entry with this
    // hash.
    const Entry key{hashOf(code), -1};
    // Candidates come in catalogue order: the first that really carries the code wins.
    for (auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key);
         it != m_entries.cend() && it->hash == key.hash; ++it) {
        if (it->index < items.size() && carries(items.at(it->index), code))
            return it->index;
    }
    return -1;
}
