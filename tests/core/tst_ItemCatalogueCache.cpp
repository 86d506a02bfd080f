#include "ManualClock.h"
#include "RecordingNotifier.h"
#include "SampleCatalogue.h"
#include "TestProfile.h"
#include "WorkerGate.h"
#include "core/catalogue/ItemCatalogueBinary.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemCatalogueJson.h"
#include "core/catalogue/ItemFetchService.h"

#include <QFile>
#include <QJsonDocument>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>
#include <cstring>
#include <limits>
#include <qcorotask.h>

Q_DECLARE_METATYPE(ItemRecord)

namespace {

const QString kUser = QStringLiteral("cashier@shop.test");

// One item whose catalogue text is exactly `length` characters long.
QList<ItemRecord> catalogueOfLength(qsizetype length, QChar filler = u'a')
{
    ItemRecord item;
    item.itemCode = QStringLiteral("X1");
    item.itemName = QStringLiteral("Padding");
    item.extra.insert(QStringLiteral("description"), QString());
    const qsizetype base = ItemCatalogueCache::encodeItemsJson({item}).size();
    item.extra.insert(QStringLiteral("description"), QString(length - base, filler));
    return {item};
}

QList<ItemRecord> sampleItems(int n)
{
    return *ItemFetchService::validateItems(SampleCatalogue::items(n, 7));
}

// `n` sample items and one whose description makes the catalogue's text too
// long for one value: the store writes the compact form, in pieces, without
// thousands of records to encode and read where their number proves nothing.
QList<ItemRecord> compactSized(int n)
{
    QList<ItemRecord> items = sampleItems(n);
    items.append(catalogueOfLength(ItemCatalogueCache::kSingleValueLimit + 100000, u'p').first());
    return items;
}

QByteArray canonical(const QList<ItemRecord> &items)
{
    QJsonArray a;
    for (const ItemRecord &i : items)
        a.append(i.toJson());
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

} // namespace

class TestItemCatalogueCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void singleValueUpTo500000Characters_data();
    void singleValueUpTo500000Characters();
    void newFormRemovesStalePieces();
    void missingPieceLeavesMemoryAsItWas();
    void piecesNeverSplitASurrogatePair();
    void writerAndReaderAgreeWithQtJson();
    void readerRejectsWhatIsNotAList_data();
    void readerRejectsWhatIsNotAList();
    void workersReadTheSameCatalogue();
    void workersCutOnlyBetweenItems_data();
    void workersCutOnlyBetweenItems();
    void readsWhatAnEarlierBuildStored_data();
    void readsWhatAnEarlierBuildStored();
    void storedTextReadsAsBefore();
    void compactFormKeepsEveryMember_data();
    void compactFormKeepsEveryMember();
    void byteOrderMarksReadBackAsRead_data();
    void byteOrderMarksReadBackAsRead();
    void damagedCompactFormIsRefused_data();
    void damagedCompactFormIsRefused();
    void readsTheCompactFormOfWholeStock();
    void aChangeInsideARecordIsRefused_data();
    void aChangeInsideARecordIsRefused();
    void aChangedCatalogueIsDroppedAndToldOnce_data();
    void aChangedCatalogueIsDroppedAndToldOnce();
    void loadsUnderWayShareOneRead();
    void workUnderWayEndsWhenTheCacheGoes();
    void clearAllTouchesOnlyCatalogueKeys();
    void userKeysAreExact_data();
    void userKeysAreExact();
};

void TestItemCatalogueCache::singleValueUpTo500000Characters_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<int>("pieces"); // 0: one value of JSON text; else pieces of the compact form
    QTest::newRow("500,000") << qsizetype(500000) << 0;
    QTest::newRow("500,001") << qsizetype(500001) << 2;
    QTest::newRow("1,000,000") << qsizetype(1000000) << 3;
}

void TestItemCatalogueCache::singleValueUpTo500000Characters()
{
    QFETCH(qsizetype, length);
    QFETCH(int, pieces);
    TestProfile p;
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    const QList<ItemRecord> items = catalogueOfLength(length);
    QCOMPARE(ItemCatalogueCache::encodeItemsJson(items).size(), length);
    QVERIFY(QCoro::waitFor(cache.store(kUser, items, false)));

    if (pieces == 0) {
        QCOMPARE(p.prefs->getString(ItemCatalogueCache::itemsKey(kUser)).value_or(QString()).size(), length);
        QVERIFY(!p.prefs->contains(ItemCatalogueCache::chunksCountKey(kUser)));
    } else {
        QVERIFY(!p.prefs->contains(ItemCatalogueCache::itemsKey(kUser)));
        QCOMPARE(p.prefs->getString(ItemCatalogueCache::chunksCountKey(kUser)).value_or(QString()),
                 QString::number(pieces));
        QStringList keys;
        for (int i = 0; i < pieces; ++i)
            keys << ItemCatalogueCache::chunkKey(kUser, i);
        const QList<QByteArray> stored = QCoro::waitFor(p.prefs->getUtf8ListAsync(keys));
        QVERIFY(ItemCatalogueBinary::isBinary(stored.first()));
        for (int i = 0; i + 1 < pieces; ++i)
            QCOMPARE(stored.at(i).size(), ItemCatalogueCache::kChunkLength);
        QVERIFY(stored.last().size() > 0 && stored.last().size() <= ItemCatalogueCache::kChunkLength);
    }
    QCOMPARE(p.prefs->getInt(ItemCatalogueCache::countKey(kUser)).value_or(0), 1);
    QCOMPARE(p.prefs->getInt(ItemCatalogueCache::timestampKey(kUser)).value_or(0), clock.nowMs());
    const auto back = QCoro::waitFor(cache.load(kUser));
    QVERIFY(back);
    QCOMPARE(canonical(*back), canonical(items));
}

void TestItemCatalogueCache::newFormRemovesStalePieces()
{
    TestProfile p;
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    QVERIFY(QCoro::waitFor(cache.store(kUser, catalogueOfLength(1000000), false))); // three pieces

    // Fewer pieces: the third is gone in the same write.
    QVERIFY(QCoro::waitFor(cache.store(kUser, catalogueOfLength(600000, u'b'), false)));
    QVERIFY(!p.prefs->contains(ItemCatalogueCache::chunkKey(kUser, 2)));

    // Then one value: no piece and no count remain, so no reader can take an older catalogue.
    const QList<ItemRecord> small = catalogueOfLength(1000, u'c');
    QVERIFY(QCoro::waitFor(cache.store(kUser, small, false)));
    for (const QString &key : p.prefs->keys())
        QVERIFY2(!key.startsWith(QStringLiteral("items_chunk")), qPrintable(key));
    QCOMPARE(canonical(QCoro::waitFor(cache.load(kUser)).value()), canonical(small));

    // And back to pieces: the single value goes.
    QVERIFY(QCoro::waitFor(cache.store(kUser, catalogueOfLength(700000), false)));
    QVERIFY(!p.prefs->contains(ItemCatalogueCache::itemsKey(kUser)));
}

void TestItemCatalogueCache::missingPieceLeavesMemoryAsItWas()
{
    TestProfile p;
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    QVERIFY(QCoro::waitFor(cache.store(kUser, compactSized(20), false)));
    QVERIFY(p.prefs->contains(ItemCatalogueCache::chunkKey(kUser, 1)));
    p.prefs->remove(ItemCatalogueCache::chunkKey(kUser, 0));
    QVERIFY(!QCoro::waitFor(cache.load(kUser)));
    // An unreadable text leaves nothing half-read either.
    p.prefs->setString(ItemCatalogueCache::chunkKey(kUser, 1), QStringLiteral("not json"));
    QVERIFY(!QCoro::waitFor(cache.load(kUser)));
    // Nor does a catalogue that lost its last piece.
    QVERIFY(QCoro::waitFor(cache.store(kUser, compactSized(20), false)));
    const int pieces = p.prefs->getString(ItemCatalogueCache::chunksCountKey(kUser)).value_or(QString()).toInt();
    QVERIFY(pieces > 1);
    QVERIFY(QCoro::waitFor(cache.load(kUser)));
    p.prefs->remove(ItemCatalogueCache::chunkKey(kUser, pieces - 1));
    QVERIFY(!QCoro::waitFor(cache.load(kUser)));
}

void TestItemCatalogueCache::piecesNeverSplitASurrogatePair()
{
    // An emoji (two UTF-16 units) across the 450,000 mark.
    QList<ItemRecord> items = catalogueOfLength(700000);
    const QString text = ItemCatalogueCache::encodeItemsJson(items);
    const qsizetype at = text.indexOf(QStringLiteral("aaaa"));
    QString description = items.first().extra.value(QStringLiteral("description")).toString();
    description.replace(449999 - at, 2, QStringLiteral("😀"));
    items.first().extra.insert(QStringLiteral("description"), description);
    const QString withEmoji = ItemCatalogueCache::encodeItemsJson(items);
    QVERIFY(withEmoji.at(449999).isHighSurrogate());

    const QStringList pieces = ItemCatalogueCache::splitJsonIntoChunks(withEmoji);
    QCOMPARE(pieces.first().size(), 449999);
    QCOMPARE(pieces.join(QString()), withEmoji);

    TestProfile p;
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    QVERIFY(QCoro::waitFor(cache.store(kUser, items, false)));
    QCOMPARE(QCoro::waitFor(cache.load(kUser)).value().first().extra.value(QStringLiteral("description")).toString(),
             description);
}

void TestItemCatalogueCache::writerAndReaderAgreeWithQtJson()
{
    QList<ItemRecord> items = sampleItems(300);
    // Values that need care: escapes, non-ASCII, nested extras, reals, nulls, big integers.
    QJsonObject odd{
        {QStringLiteral("item_code"), QStringLiteral("Q\"1\\/\n")},
        {QStringLiteral("item_name"), QStringLiteral("Café Ñame \u0001 😀")},
        {QStringLiteral("stock"), QStringLiteral("7.9")},
        {QStringLiteral("is_stock_item"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("price"), 1234.5},
        {QStringLiteral("valuation_rate"), 9007199254740993LL},
        {QStringLiteral("other_warehouse_stock"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("W")}, {QStringLiteral("stock"), -1.25}},
                    QJsonValue(true), QJsonValue(QJsonValue::Null)}},
        {QStringLiteral("uom_details"),
         QJsonArray{QJsonObject{{QStringLiteral("uom"), QStringLiteral("Box")},
                                {QStringLiteral("conversion_factor"), QJsonValue(QJsonValue::Null)},
                                {QStringLiteral("note"), QStringLiteral("x")}},
                    42}},
    };
    items.append(ItemRecord::fromJson(odd));

    const QString ours = ItemCatalogueCache::encodeItemsJson(items);
    // Same document as Qt writes from toJson().
    QCOMPARE(QJsonDocument::fromJson(ours.toUtf8()), QJsonDocument::fromJson(canonical(items)));
    // Our reader gives what fromJson gives on Qt's reading of the same text.
    const auto read = ItemCatalogueJson::decode(canonical(items));
    QVERIFY(read);
    QList<ItemRecord> viaQt;
    for (const QJsonValue &v : QJsonDocument::fromJson(canonical(items)).array())
        viaQt.append(ItemRecord::fromJson(v.toObject()));
    QCOMPARE(canonical(*read), canonical(viaQt));
    QCOMPARE(read->last().itemCode, QStringLiteral("Q\"1\\/\n"));
    QCOMPARE(read->last().stock, 7);
    QCOMPARE(read->last().stockWithFraction(), 7.9);
    QCOMPARE(read->last().uomDetails.size(), 1);
    QCOMPARE(read->last().uomDetails.first().conversionFactor, 1.0);
}

void TestItemCatalogueCache::readerRejectsWhatIsNotAList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("items"); // -1: rejected
    QTest::newRow("empty list") << QByteArray(" [ ] ") << 0;
    QTest::newRow("objects and others") << QByteArray(R"([{"item_code":"A"}, 3, "x", {"item_code":"B"}])") << 2;
    QTest::newRow("escaped pair") << QByteArray(R"([{"item_code":"\ud83d\ude00"}])") << 1;
    QTest::newRow("object") << QByteArray(R"({"item_code":"A"})") << -1;
    QTest::newRow("nothing") << QByteArray("") << -1;
    QTest::newRow("trailing comma") << QByteArray(R"([{"item_code":"A"},])") << -1;
    QTest::newRow("double comma") << QByteArray(R"([{"item_code":"A"},,{"item_code":"B"}])") << -1;
    QTest::newRow("not closed") << QByteArray(R"([{"item_code":"A"})") << -1;
    QTest::newRow("text after") << QByteArray(R"([{"item_code":"A"}] x)") << -1;
    QTest::newRow("bad literal") << QByteArray(R"([{"item_code":tru}])") << -1;
    QTest::newRow("bad number") << QByteArray(R"([{"stock":01}])") << -1;
    QTest::newRow("raw newline in text") << QByteArray("[{\"item_code\":\"A\nB\"}]") << 1; // Qt reads it too
    // Text is well-formed UTF-8 or the list does not read: a changed byte
    // must not turn into a replacement character (a member name that no
    // longer matches drops its value).
    QTest::newRow("two-, three- and four-byte text") << QByteArray("[{\"item_code\":\"A\",\"item_name\":\"Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"}]") << 1;
    QTest::newRow("member name not UTF-8") << QByteArray("[{\"item_code\":\"A\",\"pr\xFF" "ce\":5500}]") << -1;
    QTest::newRow("text not UTF-8") << QByteArray("[{\"item_code\":\"A\",\"item_name\":\"Sug\xE1r\"}]") << -1;
    QTest::newRow("text with escapes not UTF-8") << QByteArray("[{\"item_code\":\"A\",\"item_name\":\"a\\n\x80\"}]") << -1;
    QTest::newRow("sequence cut at the end of a text") << QByteArray("[{\"item_code\":\"A\xC3\"}]") << -1;
    QTest::newRow("overlong form") << QByteArray("[{\"item_code\":\"\xC0\xAF\"}]") << -1;
    QTest::newRow("surrogate written as UTF-8") << QByteArray("[{\"item_code\":\"\xED\xA0\x80\"}]") << -1;
    QTest::newRow("beyond U+10FFFF") << QByteArray("[{\"item_code\":\"\xF4\x90\x80\x80\"}]") << -1;
    QTest::newRow("name of a unit's member not UTF-8")
        << QByteArray("[{\"item_code\":\"A\",\"uom_details\":[{\"uom\":\"Kg\",\"pr\xC3" "ce\":5}]}]") << -1;
}

void TestItemCatalogueCache::readerRejectsWhatIsNotAList()
{
    QFETCH(QByteArray, text);
    QFETCH(int, items);
    const auto read = ItemCatalogueJson::decode(text);
    QCOMPARE(read.has_value(), items >= 0);
    QCOMPARE(QJsonDocument::fromJson(text).isArray(), items >= 0); // the same verdict as Qt's reader
    if (read)
        QCOMPARE(read->size(), items);
}

void TestItemCatalogueCache::workersReadTheSameCatalogue()
{
    const QList<ItemRecord> items = sampleItems(6000);
    const QString text = QCoro::waitFor(ItemCatalogueCache::encodeItemsJsonInWorkers(items));
    QCOMPARE(text, ItemCatalogueCache::encodeItemsJson(items));
    QVERIFY(text.size() > 2000000); // large enough to be read by several workers
    const QStringList pieces = ItemCatalogueCache::splitJsonIntoChunks(text);
    const auto read = QCoro::waitFor(ItemCatalogueCache::decodeItemsJsonInWorkers(pieces));
    QVERIFY(read);
    QCOMPARE(canonical(*read), canonical(items));

    // A fault anywhere fails the whole read, whichever worker met it.
    QString broken = text;
    broken[broken.indexOf(QStringLiteral("},{"), broken.size() * 3 / 4) + 1] = u';';
    QVERIFY(!QCoro::waitFor(ItemCatalogueCache::decodeItemsJsonInWorkers({broken})));
}

void TestItemCatalogueCache::workersCutOnlyBetweenItems_data()
{
    QTest::addColumn<int>("nested");   // objects in a list of each item that end as items end: "]},{"
    QTest::addColumn<QString>("text"); // a name and an extra member that look like a cut
    QTest::addColumn<int>("count");    // items: enough text for several workers
    QTest::newRow("mostly nested lists") << 40 << QStringLiteral("A") << 1500;
    QTest::newRow("texts that look like cuts") << 0 << QStringLiteral("]},{\"item_code\":\"") << 4000;
}

// The workers' cuts are guessed from the text; wherever a guess falls inside
// an item, the catalogue still reads whole and unchanged.
void TestItemCatalogueCache::workersCutOnlyBetweenItems()
{
    QFETCH(int, nested);
    QFETCH(QString, text);
    QFETCH(int, count);
    QList<ItemRecord> items;
    for (int i = 0; i < count; ++i) {
        ItemRecord item;
        item.itemCode = QStringLiteral("C%1").arg(i);
        item.itemName = text + QString::number(i);
        item.extra.insert(text + QStringLiteral("]},{"), QStringLiteral("]},{"));
        QJsonArray zones;
        for (int z = 0; z < nested; ++z)
            zones.append(QJsonObject{{QStringLiteral("zone"), z}, {QStringLiteral("zone_bins"), QJsonArray{z, z + 1}}});
        item.extra.insert(QStringLiteral("zones"), zones);
        UomDetail unit;
        unit.uom = QStringLiteral("Box");
        unit.conversionFactor = 12;
        unit.price = 1200;
        item.uomDetails = {UomDetail(), unit};
        items.append(item);
    }
    const QByteArray json = QCoro::waitFor(ItemCatalogueCache::encodeUtf8InWorkers(items));
    QVERIFY(json.size() > 1000000); // read by several workers
    const auto read = QCoro::waitFor(ItemCatalogueCache::decodeUtf8InWorkers(json));
    QVERIFY(read);
    QCOMPARE(canonical(*read), canonical(items));
}

// A catalogue as earlier builds wrote it: the JSON text as UTF-16 strings
// through the string calls of the store, one value or pieces of 450,000, and
// the members of each item in their order of then (the kept ones first).
void TestItemCatalogueCache::readsWhatAnEarlierBuildStored_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("staged"); // only a download's pages, no catalogue yet
    QTest::addColumn<int>("count");
    const QString literal = QStringLiteral(
        R"([{"valuation_rate":780,"description":"Kakira sugar, 1 kg.","item_code":"SUGAR-1KG","item_name":"Kakira Sugar 1 kg",)"
        R"("item_group":"Groceries","stock":40,"stock_uom":"Nos","is_stock_item":1,"barcode":"6161000000017",)"
        R"("price":5500,"uom_details":[{"uom":"Nos","conversion_factor":1,"price":5500,"barcode":"6161000000017"},)"
        R"({"uom":"Carton","conversion_factor":12,"price":62700,"barcode":"6165000000011"}]},)"
        R"({"other_warehouse_stock":[{"name":"Stores - NS","warehouse_name":"Stores - NS","stock":7}],)"
        R"("item_code":"CAFÉ-😀","item_name":"Café \"Noir\"","item_group":"Drinks","stock":0,"stock_uom":"Kg",)"
        R"("price":12000.5,"uom_details":[]}])");
    QTest::newRow("one value") << literal << false << 2;
    QTest::newRow("staged page") << literal << true << 2;
    // Pieces, with a pair of UTF-16 units right at the first cut.
    QList<ItemRecord> items = sampleItems(300);
    items.first().itemName = QString(440000, u'x') + QStringLiteral("😀");
    QString text = ItemCatalogueCache::encodeItemsJson(items);
    const qsizetype pair = text.indexOf(QStringLiteral("😀"));
    text.insert(pair, QString(449999 - pair, u'y'));
    QVERIFY(text.at(449999).isHighSurrogate());
    QVERIFY(text.size() > ItemCatalogueCache::kSingleValueLimit);
    QTest::newRow("pieces") << text << false << 300;
}

void TestItemCatalogueCache::readsWhatAnEarlierBuildStored()
{
    QFETCH(QString, text);
    QFETCH(bool, staged);
    QFETCH(int, count);
    TestProfile p;
    if (staged) {
        p.prefs->setInt(ItemCatalogueCache::totalKey(kUser), 500);
        p.prefs->setStringList(ItemCatalogueCache::offsetsKey(kUser), {QStringLiteral("0")});
        p.prefs->setString(ItemCatalogueCache::pageKey(kUser, 0), text);
    } else if (text.size() <= ItemCatalogueCache::kSingleValueLimit) {
        p.prefs->setString(ItemCatalogueCache::itemsKey(kUser), text);
    } else {
        const QStringList pieces = ItemCatalogueCache::splitJsonIntoChunks(text);
        p.prefs->setString(ItemCatalogueCache::chunksCountKey(kUser), QString::number(pieces.size()));
        for (int i = 0; i < pieces.size(); ++i)
            p.prefs->setString(ItemCatalogueCache::chunkKey(kUser, i), pieces.at(i));
    }
    p.reopenPrefs();
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    const auto items = QCoro::waitFor(cache.load(kUser));
    QVERIFY(items);
    QCOMPARE(items->size(), count);
    // Exactly what Qt's own reader makes of the stored text.
    QList<ItemRecord> expected;
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array())
        expected.append(ItemRecord::fromJson(v.toObject()));
    QCOMPARE(canonical(*items), canonical(expected));
    if (count == 2) {
        QCOMPARE(items->at(1).itemCode, QStringLiteral("CAFÉ-😀"));
        QCOMPARE(items->at(0).uomDetails.at(1).factor(), 12);
        QCOMPARE(items->at(0).description(), QStringLiteral("Kakira sugar, 1 kg."));
    }
    if (staged)
        return;
    // The next store rewrites a large catalogue in the compact form; a small one stays JSON text.
    QVERIFY(QCoro::waitFor(cache.store(kUser, *items, false)));
    const QString key = count > 2 ? ItemCatalogueCache::chunkKey(kUser, 0) : ItemCatalogueCache::itemsKey(kUser);
    QCOMPARE(ItemCatalogueBinary::isBinary(QCoro::waitFor(p.prefs->getUtf8Async(key)).value_or(QByteArray())), count > 2);
    QCOMPARE(canonical(QCoro::waitFor(cache.load(kUser)).value()), canonical(expected));
}

void TestItemCatalogueCache::storedTextReadsAsBefore()
{
    // What is stored now reads back through the string calls as the same text
    // (other readers take cached_items_<user> as a plain string).
    TestProfile p;
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    QList<ItemRecord> items = sampleItems(20);
    items.first().itemName = QStringLiteral("Café Ñame 😀 \"quoted\"");
    QVERIFY(QCoro::waitFor(cache.store(kUser, items, false)));
    QCOMPARE(p.prefs->getString(ItemCatalogueCache::itemsKey(kUser)).value_or(QString()),
             ItemCatalogueCache::encodeItemsJson(items));
    QCOMPARE(QCoro::waitFor(p.prefs->getStringAsync(ItemCatalogueCache::itemsKey(kUser))).value_or(QString()),
             ItemCatalogueCache::encodeItemsJson(items));

    // Staged pages, which nobody else reads, are kept in the compact form
    // with its check, and read back as they were.
    QVERIFY(QCoro::waitFor(cache.startRecord(kUser, 1000, false)));
    QList<ItemCatalogueCache::StagedPage> staged{{500, sampleItems(3)}};
    QVERIFY(QCoro::waitFor(cache.stagePages(kUser, staged, 1000, false)));
    QCOMPARE(QCoro::waitFor(p.prefs->getUtf8Async(ItemCatalogueCache::pageKey(kUser, 500))).value_or(QByteArray()),
             ItemCatalogueBinary::encode(staged.first().items));
    QCOMPARE(canonical(QCoro::waitFor(cache.loadStagedPage(kUser, 500)).value()), canonical(staged.first().items));
}

namespace {

void compareRecords(const ItemRecord &a, const ItemRecord &b)
{
    QCOMPARE(a.itemCode, b.itemCode);
    QCOMPARE(a.itemName, b.itemName);
    QCOMPARE(a.itemGroup, b.itemGroup);
    QCOMPARE(a.stock, b.stock);
    QCOMPARE(a.stockWithFraction(), b.stockWithFraction());
    QCOMPARE(a.stockUom, b.stockUom);
    QCOMPARE(a.isStockItem, b.isStockItem);
    QCOMPARE(a.barcode, b.barcode);
    QCOMPARE(a.image, b.image);
    QCOMPARE(a.price, b.price);
    QCOMPARE(a.uomDetails, b.uomDetails);
    QCOMPARE(a.extra, b.extra);
    QCOMPARE(a.hasIsStockItem, b.hasIsStockItem);
    QCOMPARE(a.rawIsStockItem, b.rawIsStockItem);
}

ItemRecord oddRecord(const QString &code)
{
    ItemRecord r;
    r.itemCode = code;
    return r;
}

} // namespace

void TestItemCatalogueCache::compactFormKeepsEveryMember_data()
{
    QTest::addColumn<ItemRecord>("record");
    ItemRecord empty = oddRecord(QStringLiteral("E"));
    empty.itemName = QStringLiteral("");
    empty.itemGroup = QStringLiteral("");
    empty.stockUom = QString();
    empty.isStockItem = false;
    QTest::newRow("empty texts") << empty;

    ItemRecord text = oddRecord(QStringLiteral("CAFÉ-😀"));
    text.itemName = QStringLiteral("Ñame \"q\" \\ \n\t\u0001 Кофе 咖啡");
    text.itemGroup = QStringLiteral("Épicerie");
    text.stockUom = QStringLiteral("Кг");
    text.barcode = QStringLiteral("0000\u00000");
    text.image = QStringLiteral("/files/café 😀.png");
    text.extra.insert(QStringLiteral("описание"), QStringLiteral("😀😀"));
    text.uomDetails << UomDetail{QStringLiteral("Коробка"), 12, 62700.25, QStringLiteral("Ω1"), false, 0, {}};
    QTest::newRow("non-ASCII") << text;

    ItemRecord big = oddRecord(QStringLiteral("BIG"));
    big.stock = std::numeric_limits<qint64>::max();
    big.price = 1e308;
    big.extra.insert(QStringLiteral("big"), qint64(9007199254740993));
    big.extra.insert(QStringLiteral("low"), std::numeric_limits<qint64>::min());
    big.extra.insert(QStringLiteral("real"), 0.1);
    big.extra.insert(QStringLiteral("null"), QJsonValue());
    big.extra.insert(QStringLiteral("nested"),
                     QJsonArray{1, QStringLiteral("x"), true, false, QJsonObject{{QStringLiteral("b"), QJsonArray()}}});
    big.uomDetails << UomDetail{QStringLiteral("Nos"), 0.000001, -5.5, QString(), true, 12.5,
                                QJsonObject{{QStringLiteral("k"), QStringLiteral("v")}}};
    QTest::newRow("large numbers, nested values") << big;

    ItemRecord low = oddRecord(QStringLiteral("LOW"));
    low.stock = std::numeric_limits<qint64>::min();
    low.price = -0.5;
    low.hasIsStockItem = true;
    low.rawIsStockItem = QStringLiteral("1");
    QTest::newRow("is_stock_item as text") << low;
    ItemRecord zero = oddRecord(QStringLiteral("ZERO"));
    zero.isStockItem = false;
    zero.hasIsStockItem = true;
    zero.rawIsStockItem = 0;
    QTest::newRow("is_stock_item 0") << zero;
    // The inventory's figure keeps its fraction; the till's stays whole.
    ItemRecord part = oddRecord(QStringLiteral("PART"));
    part.setStock(2.9);
    QTest::newRow("fractional stock") << part;
    ItemRecord negative = oddRecord(QStringLiteral("NEG"));
    negative.setStock(-0.25);
    QTest::newRow("negative fraction") << negative;
}

void TestItemCatalogueCache::byteOrderMarksReadBackAsRead_data()
{
    QTest::addColumn<bool>("compact"); // the store's compact form, else one value of JSON text
    QTest::newRow("JSON text") << false;
    QTest::newRow("compact form") << true;
}

// Names and texts of the server's that open with a byte-order mark (U+FEFF,
// sent escaped) are kept as read: written, they read back the same in either
// form the store keeps, by our reader and by Qt's, and again after that.
void TestItemCatalogueCache::byteOrderMarksReadBackAsRead()
{
    QFETCH(bool, compact);
    const QString mark(QChar(0xFEFF));
    const QByteArray answer = R"([{"item_code":"\ufeffA-1","item_name":"\ufeffSugar","\ufeffnote":"\ufeffkept",)"
                              R"("uom_details":[{"uom":"\ufeffNos","conversion_factor":1,"price":100,"\ufeffx":1}]}])";
    QList<ItemRecord> items;
    for (const QJsonValue &v : QJsonDocument::fromJson(answer).array())
        items.append(ItemRecord::fromJson(v.toObject()));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().itemCode, mark + QStringLiteral("A-1"));
    QCOMPARE(items.first().extra.value(mark + QStringLiteral("note")).toString(), mark + QStringLiteral("kept"));

    // Raw marks in an answer are read by our reader as Qt's reads them:
    // dropped where they open a text without escapes, kept where it has some.
    const QByteArray raw = "[{\"\xEF\xBB\xBFitem_code\":\"\xEF\xBB\xBF" "A-2\",\"item_name\":\"\xEF\xBB\xBF\\tSugar\","
                           "\"uom_details\":[]}]";
    const auto fast = ItemCatalogueJson::decode(raw);
    QVERIFY(fast && fast->size() == 1);
    QCOMPARE(fast->first().itemCode, QStringLiteral("A-2"));
    QCOMPARE(fast->first().itemName, mark + QStringLiteral("\tSugar"));
    QCOMPARE(fast->first().toJson(), ItemRecord::fromJson(QJsonDocument::fromJson(raw).array().first().toObject()).toJson());

    // Written and read back, twice over.
    QList<ItemRecord> round = items;
    for (int pass = 0; pass < 2; ++pass) {
        if (compact) {
            const auto back = ItemCatalogueBinary::decode(ItemCatalogueBinary::encode(round));
            QVERIFY(back && back->size() == 1);
            round = *back;
        } else {
            const QByteArray text = '[' + ItemCatalogueJson::encodeRange(round, 0, round.size()) + ']';
            const auto back = ItemCatalogueJson::decode(text);
            QVERIFY(back && back->size() == 1);
            // Qt's reader reads the same text the same.
            QCOMPARE(ItemRecord::fromJson(QJsonDocument::fromJson(text).array().first().toObject()).toJson(),
                     back->first().toJson());
            round = *back;
        }
        compareRecords(round.first(), items.first());
        QCOMPARE(round.first().toJson(), items.first().toJson());
    }

    // Through the store and back.
    const QList<ItemRecord> stored = compact ? [&] {
        QList<ItemRecord> all = compactSized(5);
        all.prepend(items.first());
        return all;
    }() : items;
    TestProfile p;
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    QVERIFY(QCoro::waitFor(cache.store(kUser, stored, false)));
    QCOMPARE(p.prefs->contains(ItemCatalogueCache::chunksCountKey(kUser)), compact);
    const auto back = QCoro::waitFor(cache.load(kUser));
    QVERIFY(back);
    QCOMPARE(canonical(*back), canonical(stored));
}

void TestItemCatalogueCache::compactFormKeepsEveryMember()
{
    QFETCH(ItemRecord, record);
    // Alone, and among a catalogue that goes through the store in the compact form.
    const auto alone = ItemCatalogueBinary::decode(ItemCatalogueBinary::encode({record}));
    QVERIFY(alone && alone->size() == 1);
    compareRecords(alone->first(), record);

    QList<ItemRecord> items = compactSized(20);
    items.insert(items.size() / 2, record);
    TestProfile p;
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    QVERIFY(QCoro::waitFor(cache.store(kUser, items, false)));
    QVERIFY(ItemCatalogueBinary::isBinary(
        QCoro::waitFor(p.prefs->getUtf8Async(ItemCatalogueCache::chunkKey(kUser, 0))).value_or(QByteArray())));
    p.reopenPrefs();
    ItemCatalogueCache reopened(*p.prefs, clock);
    const auto back = QCoro::waitFor(reopened.load(kUser));
    QVERIFY(back);
    QCOMPARE(back->size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        compareRecords(back->at(i), items.at(i));
}

void TestItemCatalogueCache::damagedCompactFormIsRefused_data()
{
    QTest::addColumn<int>("at");    // byte to change; -1: none
    QTest::addColumn<int>("value"); // its new value
    QTest::addColumn<bool>("truncations"); // also every shorter value
    QTest::newRow("every truncation") << -1 << 0 << true;
    QTest::newRow("magic") << 0 << int('x') << false;
    QTest::newRow("version") << 4 << 9 << false;
    QTest::newRow("item count") << 8 << 7 << false;
    QTest::newRow("part count") << 12 << 9 << false;
    QTest::newRow("part length") << 16 << 0xff << false;
    QTest::newRow("check of the part") << 24 << 0x5a << false;
    QTest::newRow("text count of the part") << 36 << 0xff << false;
}

void TestItemCatalogueCache::damagedCompactFormIsRefused()
{
    QFETCH(int, at);
    QFETCH(int, value);
    QFETCH(bool, truncations);
    QList<ItemRecord> items = sampleItems(3);
    items[1].extra.insert(QStringLiteral("nested"), QJsonArray{QJsonObject{{QStringLiteral("a"), 1}}});
    QByteArray good = ItemCatalogueBinary::encode(items);
    QVERIFY(ItemCatalogueBinary::decode(good));
    if (truncations) {
        for (qsizetype n = 0; n < good.size(); ++n)
            QVERIFY2(!ItemCatalogueBinary::decode(good.left(n)), qPrintable(QString::number(n)));
        QVERIFY(!ItemCatalogueBinary::decode(good + '\0'));
    } else {
        QByteArray bad = good;
        bad[at] = char(value);
        QVERIFY(!ItemCatalogueBinary::decode(bad));
    }

    // Through the store: a damaged value gives no catalogue, never part of one.
    TestProfile p;
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    QVERIFY(QCoro::waitFor(cache.store(kUser, compactSized(20), false)));
    const QString first = ItemCatalogueCache::chunkKey(kUser, 0);
    QByteArray stored = QCoro::waitFor(p.prefs->getUtf8Async(first)).value_or(QByteArray());
    QVERIFY(ItemCatalogueBinary::isBinary(stored));
    if (truncations)
        stored.chop(1);
    else
        stored[at] = char(value);
    PreferenceStore::Batch batch;
    batch.utf8.append({first, stored});
    QVERIFY(p.prefs->apply(batch));
    QVERIFY(!QCoro::waitFor(cache.load(kUser)));
}

namespace {

// The compact value as its first version wrote it, byte by byte: each
// record's stock is whole, with no fraction after it. Two records, the
// second with a negative stock and a price that is not whole.
QByteArray wholeStockValue()
{
    QByteArray part;
    auto var = [&part](quint64 v) {
        for (; v >= 0x80; v >>= 7)
            part += char((v & 0x7f) | 0x80);
        part += char(v);
    };
    auto zigzag = [&var](qint64 v) { var((quint64(v) << 1) ^ quint64(v >> 63)); };
    auto text = [&](const QString &s) {
        const QByteArray utf8 = s.toUtf8();
        var(quint64(utf8.size()));
        part += utf8;
    };
    auto whole = [&](qint64 v) { part += '\0'; zigzag(v); };
    auto u32 = [](QByteArray &to, quint32 v) {
        for (int i = 0; i < 4; ++i)
            to += char((v >> (8 * i)) & 0xff);
    };
    enum : quint8 { Integer = 3, Text = 5 }; // value tags

    // Part head: two records, then the texts they share (referred to by index + 1).
    u32(part, 2);
    const QStringList shared = {"Groceries", "Kg", "description", "6161000000017", "Carton", "6165000000011", "Drinks"};
    u32(part, quint32(shared.size()));
    for (const QString &s : shared)
        text(s);

    text("SUGAR-1KG");
    text("Kakira Sugar 1 kg");
    var(1);      // Groceries
    zigzag(40);  // stock, whole: nothing follows it in this version
    var(2);      // Kg
    part += '\3'; // a stock item, is_stock_item sent ...
    part += char(Integer);
    zigzag(1);   // ... as 1
    text("6161000000017");
    text("");    // no picture
    whole(5500);
    var(1);      // one other member:
    var(3);      // description
    part += char(Text);
    text("Kakira sugar, 1 kg.");
    auto unit = [&](quint64 uom, qint64 factor, qint64 unitPrice, quint64 barcode) {
        var(uom);
        whole(factor);
        whole(unitPrice);
        var(barcode);
        part += '\0'; // no custom rate
        whole(0);     // standard price
        var(0);       // no other member
    };
    var(2);      // two units
    unit(2, 1, 5500, 4);    // Kg, its barcode
    unit(5, 12, 62700, 6);  // Carton, its barcode

    text("CAFÉ-😀");
    text("Café \"Noir\"");
    var(7);      // Drinks
    zigzag(-3);
    var(2);      // Kg
    part += '\0'; // not a stock item, is_stock_item not sent
    text("");
    text("/files/café.jpg");
    part += '\1'; // a price that is not whole, as its bits
    const double price = 12000.5;
    quint64 bits;
    std::memcpy(&bits, &price, sizeof bits);
    for (int i = 0; i < 8; ++i)
        part += char((bits >> (8 * i)) & 0xff);
    var(0);      // no other member
    var(0);      // no unit

    QByteArray value("\x7f" "ICB");
    u32(value, 1); // version
    u32(value, 2); // records
    u32(value, 1); // parts
    u32(value, quint32(part.size()));
    u32(value, 0); // (the part's length is 64 bits)
    return value + part;
}

QList<ItemRecord> wholeStockItems()
{
    ItemRecord sugar;
    sugar.itemCode = QStringLiteral("SUGAR-1KG");
    sugar.itemName = QStringLiteral("Kakira Sugar 1 kg");
    sugar.itemGroup = QStringLiteral("Groceries");
    sugar.setStock(40);
    sugar.stockUom = QStringLiteral("Kg");
    sugar.hasIsStockItem = true;
    sugar.rawIsStockItem = 1;
    sugar.barcode = QStringLiteral("6161000000017");
    sugar.price = 5500;
    sugar.extra.insert(QStringLiteral("description"), QStringLiteral("Kakira sugar, 1 kg."));
    sugar.uomDetails = {UomDetail{QStringLiteral("Kg"), 1, 5500, QStringLiteral("6161000000017"), false, 0, {}},
                        UomDetail{QStringLiteral("Carton"), 12, 62700, QStringLiteral("6165000000011"), false, 0, {}}};
    ItemRecord coffee;
    coffee.itemCode = QStringLiteral("CAFÉ-😀");
    coffee.itemName = QStringLiteral("Café \"Noir\"");
    coffee.itemGroup = QStringLiteral("Drinks");
    coffee.setStock(-3);
    coffee.stockUom = QStringLiteral("Kg");
    coffee.isStockItem = false;
    coffee.image = QStringLiteral("/files/café.jpg");
    coffee.price = 12000.5;
    return {sugar, coffee};
}

// A value of today's version as the second version wrote it: each part
// without the check that begins it now.
QByteArray withoutChecks(const QByteArray &value)
{
    QByteArray out = value.left(16);
    const quint32 second = 2;
    std::memcpy(out.data() + 4, &second, sizeof second);
    for (qsizetype at = 16; at + 8 <= value.size();) {
        quint64 length = 0;
        std::memcpy(&length, value.constData() + at, sizeof length);
        const quint64 shorter = length - 8;
        out.append(reinterpret_cast<const char *>(&shorter), sizeof shorter);
        out.append(value.mid(at + 16, qsizetype(shorter)));
        at += 8 + qsizetype(length);
    }
    return out;
}

} // namespace

void TestItemCatalogueCache::readsTheCompactFormOfWholeStock()
{
    // Its twins in the second version and today's hold the same items, each
    // with a fraction of 0; today's parts begin with their check.
    const QList<ItemRecord> items = wholeStockItems();
    const QByteArray twin = ItemCatalogueBinary::encode(items);
    const QByteArray second = withoutChecks(twin);
    const QByteArray old = wholeStockValue();
    QCOMPARE(twin.mid(4, 4), QByteArray("\3\0\0\0", 4));
    QCOMPARE(second.size(), twin.size() - 8);
    QCOMPARE(old.size(), second.size() - 2 * 2); // two bytes of fraction a record

    for (const QByteArray &value : {old, second, twin}) {
        const auto read = ItemCatalogueBinary::decode(value);
        QVERIFY(read);
        QCOMPARE(read->size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i)
            compareRecords(read->at(i), items.at(i));
    }

    // As the store holds them: read as they are, nothing told, and written
    // back in today's version at the next store.
    for (const QByteArray &value : {old, second}) {
        TestProfile p;
        PreferenceStore::Batch batch;
        batch.strings.append({ItemCatalogueCache::chunksCountKey(kUser), QStringLiteral("1")});
        batch.utf8.append({ItemCatalogueCache::chunkKey(kUser, 0), value});
        QVERIFY(p.prefs->apply(batch));
        ManualClock clock;
        RecordingNotifier notifier;
        ItemCatalogueCache cache(*p.prefs, clock, &notifier);
        const auto loaded = QCoro::waitFor(cache.load(kUser));
        QVERIFY(loaded);
        QCOMPARE(canonical(*loaded), canonical(items));
        QCOMPARE(loaded->at(1).stockWithFraction(), -3.0);
        QVERIFY(notifier.shown().isEmpty());

        QVERIFY(QCoro::waitFor(cache.store(kUser, *loaded, false)));
        // Two items: one JSON value, with its check beside it.
        QVERIFY(p.prefs->contains(ItemCatalogueCache::itemsKey(kUser)));
        QVERIFY(p.prefs->contains(ItemCatalogueCache::checkKey(kUser)));
        QCOMPARE(canonical(QCoro::waitFor(cache.load(kUser)).value()), canonical(items));
    }
}

void TestItemCatalogueCache::aChangeInsideARecordIsRefused_data()
{
    QTest::addColumn<QByteArray>("was");
    QTest::addColumn<QByteArray>("is");

    QTest::newRow("a letter of a name") << QByteArray("Kakira Sugar") << QByteArray("Kakira Sxgar");
    QTest::newRow("a digit of a barcode") << QByteArray("6161000000017") << QByteArray("6161000000018");
    QTest::newRow("a picture's path") << QByteArray("/files/caf") << QByteArray("/files/cof");
}

// Bytes changed inside a record, where what is left still reads as records:
// the value no longer reads back as it was written, so none of it is taken.
void TestItemCatalogueCache::aChangeInsideARecordIsRefused()
{
    QFETCH(QByteArray, was);
    QFETCH(QByteArray, is);
    QByteArray value = ItemCatalogueBinary::encode(wholeStockItems());
    const qsizetype at = value.indexOf(was);
    QVERIFY(at > 0);
    value.replace(at, was.size(), is);
    QVERIFY(!ItemCatalogueBinary::decode(value));
}

void TestItemCatalogueCache::aChangedCatalogueIsDroppedAndToldOnce_data()
{
    QTest::addColumn<bool>("compact"); // stored in the compact form, in pieces; else as one JSON value
    QTest::addColumn<QString>("change"); // what is changed in the store's file: "name", "stock", "member"

    // Letters and digits for letters and digits: the value still reads as a catalogue.
    QTest::newRow("one JSON value, a name") << false << "name";
    QTest::newRow("one JSON value, a stock") << false << "stock";
    QTest::newRow("one JSON value, a member's name") << false << "member";
    QTest::newRow("compact pieces, a name") << true << "name";
}

// A catalogue changed inside the store's file, the file itself whole: it is
// not taken, it is dropped (so that it is fetched again) and the cashier is
// told once; a catalogue stored afterwards reads as usual.
void TestItemCatalogueCache::aChangedCatalogueIsDroppedAndToldOnce()
{
    QFETCH(bool, compact);
    QFETCH(QString, change);

    TestProfile p;
    ManualClock clock;
    const QList<ItemRecord> catalogue = compact ? compactSized(40) : sampleItems(40);
    {
        ItemCatalogueCache cache(*p.prefs, clock);
        QVERIFY(QCoro::waitFor(cache.store(kUser, catalogue, true)));
    }
    const QString key = compact ? ItemCatalogueCache::chunkKey(kUser, 0) : ItemCatalogueCache::itemsKey(kUser);
    const QByteArray stored = QCoro::waitFor(p.prefs->getUtf8Async(key)).value_or(QByteArray());
    QByteArray was;
    if (change == QLatin1String("name"))
        was = catalogue.at(3).itemName.toUtf8();
    else if (change == QLatin1String("stock"))
        was = "\"stock\":" + QByteArray::number(catalogue.at(3).stock);
    else
        was = "\"item_code\"";
    QByteArray is = was;
    is[is.size() - 2] = is.at(is.size() - 2) == '7' ? '8' : '7';

    // Closed, so that the whole value is in the file; one place of it changed.
    const QString file = p.paths.preferencesFile();
    p.prefs.reset();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qsizetype at = f.readAll().indexOf(was);
    QVERIFY(at > 0);
    QVERIFY(f.seek(at) && f.write(is) == is.size());
    f.close();
    p.reopenPrefs();
    QVERIFY(QCoro::waitFor(p.prefs->getUtf8Async(key)).value_or(QByteArray()) != stored);

    RecordingNotifier notifier;
    ItemCatalogueCache cache(*p.prefs, clock, &notifier);
    QVERIFY(!QCoro::waitFor(cache.load(kUser)));
    QCOMPARE(notifier.shown().size(), 1);
    QVERIFY2(notifier.lastMessage().contains(QStringLiteral("damaged")), qPrintable(notifier.lastMessage()));
    QVERIFY(notifier.lastShown().options.isError);
    // Dropped: nothing of it is left to be read or taken as fresh.
    QTRY_VERIFY(!cache.isBusy());
    for (const QString &k : p.prefs->keys())
        QVERIFY2(!ItemCatalogueCache::isUserCatalogueKey(k, kUser), qPrintable(k));
    QVERIFY(!cache.isFresh(kUser));
    QVERIFY(!QCoro::waitFor(cache.load(kUser)));
    QCOMPARE(notifier.shown().size(), 1);

    // Fetched again and stored: it reads back whole.
    QVERIFY(QCoro::waitFor(cache.store(kUser, catalogue, true)));
    QCOMPARE(canonical(QCoro::waitFor(cache.load(kUser)).value()), canonical(catalogue));
    QCOMPARE(notifier.shown().size(), 1);
}

void TestItemCatalogueCache::loadsUnderWayShareOneRead()
{
    TestProfile p;
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    const QList<ItemRecord> first = sampleItems(300);
    QVERIFY(QCoro::waitFor(cache.store(kUser, first, false)));

    // Two readers at once (the screen and the service at start-up): one read, one answer.
    QCoro::Task<std::optional<QList<ItemRecord>>> a = cache.load(kUser);
    QCoro::Task<std::optional<QList<ItemRecord>>> b = cache.load(kUser);
    const auto fromA = QCoro::waitFor(std::move(a));
    const auto fromB = QCoro::waitFor(std::move(b));
    QVERIFY(fromA && fromB);
    QCOMPARE(canonical(*fromA), canonical(first));
    QCOMPARE(fromB->constData(), fromA->constData());

    // A write asked for after the first read began: the next reader sees it, not the older answer.
    const QList<ItemRecord> second = sampleItems(120);
    QCoro::Task<std::optional<QList<ItemRecord>>> before = cache.load(kUser);
    QCoro::Task<bool> write = cache.store(kUser, second, false);
    QCoro::Task<std::optional<QList<ItemRecord>>> after = cache.load(kUser);
    const auto old = QCoro::waitFor(std::move(before));
    QVERIFY(QCoro::waitFor(std::move(write)));
    const auto fresh = QCoro::waitFor(std::move(after));
    QVERIFY(old && fresh);
    QCOMPARE(canonical(*old), canonical(first));
    QCOMPARE(canonical(*fresh), canonical(second));

    // Another user's load never takes this user's answer.
    QCoro::Task<std::optional<QList<ItemRecord>>> mine = cache.load(kUser);
    QCoro::Task<std::optional<QList<ItemRecord>>> theirs = cache.load(QStringLiteral("other@shop.test"));
    QVERIFY(QCoro::waitFor(std::move(mine)));
    QVERIFY(!QCoro::waitFor(std::move(theirs)));
}

void TestItemCatalogueCache::workUnderWayEndsWhenTheCacheGoes()
{
    TestProfile p;
    ManualClock clock;
    auto cache = std::make_unique<ItemCatalogueCache>(*p.prefs, clock);
    const QList<ItemRecord> first = sampleItems(300);
    const QList<ItemRecord> second = sampleItems(120);
    QVERIFY(QCoro::waitFor(cache->store(kUser, first, false)));

    // A read under way and two writes waiting their turn when the cache's
    // owner goes: each ends without touching the cache, and nothing is written.
    // The workers are held meanwhile, so that the read is still under way
    // when the cache goes, however quickly it would otherwise end.
    WorkerGate workers;
    QCoro::Task<std::optional<QList<ItemRecord>>> load = cache->load(kUser);
    QCoro::Task<bool> store = cache->store(kUser, second, false);
    QCoro::Task<> clear = cache->clearUser(kUser);
    QVERIFY(cache->isBusy());
    cache.reset();
    workers.open();
    QVERIFY(!QCoro::waitFor(std::move(load)));
    QVERIFY(!QCoro::waitFor(std::move(store)));
    QCoro::waitFor(std::move(clear));

    ItemCatalogueCache again(*p.prefs, clock);
    const auto kept = QCoro::waitFor(again.load(kUser));
    QVERIFY(kept);
    QCOMPARE(canonical(*kept), canonical(first));
}

void TestItemCatalogueCache::clearAllTouchesOnlyCatalogueKeys()
{
    TestProfile p;
    ManualClock clock;
    ItemCatalogueCache cache(*p.prefs, clock);
    QVERIFY(QCoro::waitFor(cache.store(kUser, catalogueOfLength(600000), false)));
    QVERIFY(QCoro::waitFor(cache.store(QStringLiteral("Other Cashier"), sampleItems(5), false)));
    QVERIFY(QCoro::waitFor(cache.startRecord(kUser, 2000, false)));
    QList<ItemCatalogueCache::StagedPage> staged{{0, sampleItems(3)}};
    QVERIFY(QCoro::waitFor(cache.stagePages(kUser, staged, 2000, false)));
    const QStringList others = {QStringLiteral("userEmail"), QStringLiteral("pendingTransactions"),
                                QStringLiteral("held_transactions"), QStringLiteral("cached_customers_light_v3"),
                                QStringLiteral("cached_users")};
    for (const QString &key : others)
        p.prefs->setString(key, QStringLiteral("keep"));

    QCoro::waitFor(cache.clearAll());
    QStringList left = p.prefs->keys();
    left.sort();
    QStringList expected = others;
    expected.sort();
    QCOMPARE(left, expected);
}

void TestItemCatalogueCache::userKeysAreExact_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("mine");
    QTest::newRow("value") << "cached_items_a" << true;
    QTest::newRow("piece") << "items_chunk_a_3" << true;
    QTest::newRow("staged page") << "fetched_page_a_1500" << true;
    QTest::newRow("record") << "fetched_offsets_a" << true;
    QTest::newRow("piece of user a_1") << "items_chunk_a_1_0" << false;
    QTest::newRow("value of user a_1") << "cached_items_a_1" << false;
    QTest::newRow("page of user a_b") << "fetched_page_a_b_0" << false;
    QTest::newRow("session") << "userEmail" << false;
}

void TestItemCatalogueCache::userKeysAreExact()
{
    QFETCH(QString, key);
    QFETCH(bool, mine);
    QCOMPARE(ItemCatalogueCache::isUserCatalogueKey(key, QStringLiteral("a")), mine);
}

QTEST_GUILESS_MAIN(TestItemCatalogueCache)
#include "tst_ItemCatalogueCache.moc"
