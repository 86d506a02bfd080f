#include "core/catalogue/CatalogueIndex.h"

#include "core/catalogue/Categories.h"

#include <QStringMatcher>
#include <algorithm>

QString CatalogueIndex::fold(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c < 0x80) {
            dst[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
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
    index->indexByCode.reserve(n);
    index->priced.reserve(static_cast<size_t>(n));
    index->starts.reserve(static_cast<size_t>(n) + 1);
    index->groupIds.reserve(static_cast<size_t>(n));

    qsizetype length = 0;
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
        if (index->indexByCode.size() != codes)
            slot = static_cast<int>(i); // the first record of a code wins
        const bool priced = Categories::hasPricedUom(r);
        index->priced.push_back(priced ? 1 : 0);

        if (!lastGroup || *lastGroup != r.itemGroup) {
            auto raw = rawIds.constFind(r.itemGroup);
            if (raw == rawIds.cend()) {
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
        haystack.append(r.itemName)
            .append(QChar(kFieldSeparator))
            .append(r.itemCode)
            .append(QChar(kFieldSeparator))
            .append(r.barcode)
            .append(QChar(kRecordSeparator));
    }
    index->starts.push_back(static_cast<int>(haystack.size()));
    for (size_t g = 0; g < pricedCount.size(); ++g)
        if (pricedCount[g] > 0)
            index->categoryCounts.insert(index->categories.at(static_cast<qsizetype>(g)), pricedCount[g]);
    index->haystack = fold(haystack);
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
