#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QList>
#include <QString>
#include <vector>

// What a scanned code can name: an item's own barcode, its item code, or the
// barcode of one of its units (a carton, a dozen). Built once per catalogue
// load, so a scan is a binary search instead of a pass over the catalogue.
//
// A code names the first record, in catalogue order, that carries it in any
// of the three places, which is what a pass over the list in order would find.
// Empty texts are not indexed: a missing barcode names nothing.
//
// The index keeps only a hash of each text with its record's position (no
// copies of the texts), sorted, so that building it for 50,000 items costs a
// few milliseconds; a look-up checks the candidate records' own fields, so a
// hash collision never gives a wrong item.
class BarcodeIndex
{
public:
    BarcodeIndex() = default;
    explicit BarcodeIndex(const QList<ItemRecord> &items) { rebuild(items); }

    void rebuild(const QList<ItemRecord> &items);
    void clear() { m_entries.clear(); }

    // Catalogue position of the first record of `items` (the list the index
    // was built from) matching `code` exactly (case matters); -1 when none does.
    int find(const QString &code, const QList<ItemRecord> &items) const;
    // Indexed texts, one per field that carries one.
    qsizetype size() const { return static_cast<qsizetype>(m_entries.size()); }

    static bool carries(const ItemRecord &item, const QString &code);

private:
    struct Entry
    {
        size_t hash;
        int index;
        bool operator<(const Entry &o) const { return hash != o.hash ? hash < o.hash : index < o.index; }
    };
    std::vector<Entry> m_entries; // sorted by hash, then by position
};
