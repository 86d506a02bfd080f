#pragma once

#include "core/catalogue/BarcodeIndex.h"
#include "core/catalogue/ItemRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <vector>

// What the selling screen derives once from a catalogue: positions by item
// code, priced flags, item groups with their counts, the search text and the
// barcode index.
// Built from a list that is not changed meanwhile (a worker may build it);
// read-only afterwards. Stock plays no part, so stock moves never stale it.
struct CatalogueIndex
{
    QHash<QString, int> indexByCode;  // first record of each code
    std::vector<char> priced;         // a unit priced above 0
    QStringList categories;           // first-occurrence order
    QHash<QString, int> categoryCounts;

    // Every record's name, code and barcode lower-cased, fields separated by
    // kFieldSeparator and records by kRecordSeparator, so that a query is one
    // pass over one text; starts[i] is where record i begins (one more entry
    // at the end). UTF-8: half the bytes of UTF-16 to hold and to scan, and a
    // match of whole characters can only start on a character's first byte.
    QByteArray haystack;
    std::vector<int> starts;
    std::vector<int> groupIds;        // per record: its case-folded item group
    QHash<QString, int> groupIdByFolded;
    BarcodeIndex barcodes;            // what a scanned code names

    static constexpr char16_t kFieldSeparator = u'\x1f';
    static constexpr char16_t kRecordSeparator = u'\x1e';
    static constexpr qsizetype kParallelFrom = 20000; // records

    static std::shared_ptr<const CatalogueIndex> build(const QList<ItemRecord> &items);
    // A copy of the records that shares no list with `items` (each record's
    // texts are still shared), made in parts side by side when the catalogue
    // is large: a copy of 200,000 records waits on memory, not on arithmetic.
    static QList<ItemRecord> copyRecords(const QList<ItemRecord> &items);

    // Case folding of the search: each character to its lower case, one for
    // one (the length never changes), the same for the records and the query.
    static QString fold(QStringView text);

    int size() const { return static_cast<int>(groupIds.size()); }
    // Group id of an item group compared case-folded; -1 when no record has it.
    int groupId(const QString &group) const { return groupIdByFolded.value(fold(group), -1); }
    // Positions of the records whose name, code or barcode holds `folded` (a
    // query folded by fold(), without separators), in catalogue order;
    // groupId < 0: any group.
    QList<int> search(QStringView folded, int groupId) const;
};
