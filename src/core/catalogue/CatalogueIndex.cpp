/*
 * Prepares a catalogue for fast searching. build() walks the records once, filling per-record
 * tables and one long folded text with each record's name, code and barcode, and returns the
 * result as const. `starts` ties that text to the records: it holds each record's byte offset plus
 * the end of the text. search() looks for a substring in the UTF-8 bytes and turns a hit back into
 * a record through `starts`, so its needle must have gone through fold() as well.
 */
#include "core/catalogue/CatalogueIndex.h"

#include "core/catalogue/Categories.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>

QString CatalogueIndex::fold(QStringView text)
{
    // The result has as many UTF-16 units as the input, which build() relies on: offsets taken
    // before folding still fit afterwards.
    QString out(text.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c < 0x80) {
            dst[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            // Half a pair has no lower case of its own, so both halves are folded as one character
            // and the second is skipped.
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(c, src[i + 1]));
            dst[i] = QChar::highSurrogate(lower);
            dst[i + 1] = QChar::lowSurrogate(lower);
            ++i;
        } else {
            dst[i] = QChar::toLower(c);
        }
    }
    return out;
}

std::shared_ptr<const CatalogueIndex> CatalogueIndex::build(const QList<ItemRecord> &items)
{
    auto index = std::make_shared<CatalogueIndex>();
    const qsizetype n = items.size();
    // The barcode index is a pass of its own (hashing and a sort): beside the
    // rest on another worker when the catalogue is large.
    QFuture<void> barcodes;
    // The worker writes only to `barcodes` and holds references to locals, so the loop below must
    // leave that member alone and the function must wait before it returns.
    if (n >= kParallelFrom)
        barcodes = QtConcurrent::run([&items, &index] { index->barcodes.rebuild(items); });
    else
        index->barcodes.rebuild(items);
    index->indexByCode.reserve(n);
    index->priced.reserve(static_cast<size_t>(n));
    index->starts.reserve(static_cast<size_t>(n) + 1);
    index->groupIds.reserve(static_cast<size_t>(n));

    qsizetype length = 0;
    // The 3 stands for two field separators and one record separator.
    for (const ItemRecord &r : items)
        length += r.itemName.size() + r.itemCode.size() + r.barcode.size() + 3;
    QString haystack;
    haystack.reserve(length);

    // Groups by their text as written: a catalogue has few, usually in runs.
    QHash<QString, int> rawIds;   // group text -> position in categories
    std::vector<int> foldedIdOf;  // per position in categories
    std::vector<int> pricedCount; // per position in categories
    const QString *lastGroup = nullptr;
    int lastRaw = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const ItemRecord &r = items.at(i);
        const qsizetype codes = index->indexByCode.size();
        int &slot = index->indexByCode[r.itemCode];
        // operator[] adds a missing code, so a grown size means a new one; a repeated code keeps
        // its earlier position.
        if (index->indexByCode.size() != codes)
            slot = static_cast<int>(i); // the first record of a code wins
        const bool priced = Categories::hasPricedUom(r);
        index->priced.push_back(priced ? 1 : 0);

        // Within a run of one group the last result is reused, without hashing the text again.
        if (!lastGroup || *lastGroup != r.itemGroup) {
            auto raw = rawIds.constFind(r.itemGroup);
            if (raw == rawIds.cend()) {
                // Spellings that differ in case are separate categories with one shared id: "Food"
                // then "FOOD" take positions 0 and 1 in `categories`, both with folded id 0.
                const QString folded = fold(r.itemGroup);
                auto it = index->groupIdByFolded.constFind(folded);
                if (it == index->groupIdByFolded.cend())
                    it = index->groupIdByFolded.insert(folded, static_cast<int>(index->groupIdByFolded.size()));
                raw = rawIds.insert(r.itemGroup, static_cast<int>(index->categories.size()));
                index->categories.append(r.itemGroup);
                foldedIdOf.push_back(it.value());
                pricedCount.push_back(0);
            }
            lastRaw = raw.value();
            lastGroup = &r.itemGroup;
        }
        index->groupIds.push_back(foldedIdOf[static_cast<size_t>(lastRaw)]);
        if (priced)
            ++pricedCount[static_cast<size_t>(lastRaw)];

        index->starts.push_back(static_cast<int>(haystack.size()));
        // The separators keep a match inside one field: a name ending in "ab" before a code "cd"
        // is not found by "abcd".
        haystack.append(r.itemName)
            .append(QChar(kFieldSeparator))
            .append(r.itemCode)
            .append(QChar(kFieldSeparator))
            .append(r.barcode)
            .append(QChar(kRecordSeparator));
    }
    // This extra entry closes the last record, so search() can read a next start for every hit.
    index->starts.push_back(static_cast<int>(haystack.size()));
    haystack = fold(haystack);
    index->haystack = haystack.toUtf8();
    // UTF-8 needs at least one byte per unit and more for anything beyond ASCII, so equal sizes
    // mean the offsets already fit.
    if (index->haystack.size() != haystack.size()) {
        // Not all ASCII: the records' starts move to their byte offsets.
        const char16_t *p = reinterpret_cast<const char16_t *>(haystack.constData());
        const qsizetype units = haystack.size();
        size_t k = 0;
        int bytes = 0;
        // Runs one step past the text to move the closing entry too. An "é" is one unit but two
        // bytes, so it pushes every later start up by one.
        for (qsizetype i = 0; i <= units; ++i) {
            while (k < index->starts.size() && index->starts[k] == i)
                index->starts[k++] = bytes;
            if (i == units)
                break;
            const char16_t c = p[i];
            if (c < 0x80)
                bytes += 1;
            else if (c < 0x800)
                bytes += 2;
            else if (QChar::isHighSurrogate(c) && i + 1 < units && QChar::isLowSurrogate(p[i + 1])) {
                bytes += 4;
                ++i;
            } else {
                bytes += 3; // a lone surrogate is written as U+FFFD
            }
        }
    }
    // A group without a priced record gets no entry.
    for (size_t g = 0; g < pricedCount.size(); ++g)
        if (pricedCount[g] > 0)
            index->categoryCounts.insert(index->categories.at(static_cast<qsizetype>(g)), pricedCount[g]);
    // Also returns at once when no worker was started, as the future is then empty.
    barcodes.waitForFinished();
    return index;
}

QList<ItemRecord> CatalogueIndex::copyRecords(const QList<ItemRecord> &items)
{
    const qsizetype n = items.size();
    QList<ItemRecord> out(n);
    // data() detaches the list once, here; the workers then write through the plain pointer, each
    // to its own slots.
    ItemRecord *dst = out.data();
    const ItemRecord *src = items.constData();
    const int parts = n >= kParallelFrom ? std::clamp(QThread::idealThreadCount(), 1, 4) : 1;
    auto copyPart = [dst, src, n, parts](int k) {
        // Each part ends where the next begins, with no gap or overlap: 10 records in 4 parts give
        // 0-2, 2-5, 5-7 and 7-10, ends excluded.
        const qsizetype to = n * (k + 1) / parts;
        for (qsizetype i = n * k / parts; i < to; ++i)
            dst[i] = src[i];
    };
    std::vector<QFuture<void>> jobs;
    for (int k = 1; k < parts; ++k)
        jobs.push_back(QtConcurrent::run(copyPart, k));
    // The calling thread copies the first part itself, then waits, since the workers point into
    // `out`.
    copyPart(0);
    for (QFuture<void> &job : jobs)
        job.waitForFinished();
    return out;
}

QList<int> CatalogueIndex::search(QStringView folded, int groupId) const
{
    QList<int> out;
    const int n = size();
    // An empty needle matches every record; a negative groupId leaves the group open.
    if (folded.isEmpty()) {
        for (int i = 0; i < n; ++i)
            if (groupId < 0 || groupIds[static_cast<size_t>(i)] == groupId)
                out.append(i);
        return out;
    }
    const QByteArray needle = folded.toUtf8();
    const char *text = haystack.constData();
    const qsizetype size = haystack.size();
    qsizetype from = 0;
    while (from < size) {
#if defined(__GLIBC__)
        const void *hit = memmem(text + from, static_cast<size_t>(size - from), needle.constData(),
                                 static_cast<size_t>(needle.size()));
        if (!hit)
            break;
        const qsizetype pos = static_cast<const char *>(hit) - text;
#else
        const qsizetype pos = haystack.indexOf(needle, from);
        if (pos < 0)
            break;
#endif
        // The record holding the match; the search goes on after it.
        const auto next = std::upper_bound(starts.cbegin(), starts.cend(), static_cast<int>(pos));
        // With starts 0, 12, 20 and a hit at 14, `next` points at 20, the third entry, which gives
        // record 1.
        const int record = static_cast<int>(next - starts.cbegin()) - 1;
        if (groupId < 0 || groupIds[static_cast<size_t>(record)] == groupId)
            out.append(record);
        // Jumping to the next record lists each one at most once, in catalogue order, however
        // often it matches.
        from = *next;
    }
    return out;
}
