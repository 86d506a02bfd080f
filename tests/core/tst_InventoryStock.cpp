// Conversion of the catalogue into stock records, levels, counters and search.
#include "core/format/Decimal.h"
#include "core/inventory/InventoryStock.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// Passing an undefined value leaves that key out of the object altogether, so
// warehouse(QJsonValue::Undefined, 9) gives an entry with stock 9 and no warehouse_name. That
// keeps a missing name apart from a name that is present but has no text.
QJsonObject warehouse(const QJsonValue &name, const QJsonValue &stock)
{
    QJsonObject o;
    if (!name.isUndefined())
        o.insert(QStringLiteral("warehouse_name"), name);
    if (!stock.isUndefined())
        o.insert(QStringLiteral("stock"), stock);
    return o;
}

// Builds the record through ItemRecord::fromJson, so the tests start from the catalogue's JSON
// keys rather than from filled-in fields. A null code or name is left out of the object, while
// stock and price are written every time. The stock is a QJsonValue so that a test can pass it as
// a number or as text.
ItemRecord record(const QString &code, const QJsonValue &stock, const QJsonArray &others = {},
                  const QString &name = QString(), double price = 0.0)
{
    QJsonObject o;
    if (!code.isNull())
        o.insert(QStringLiteral("item_code"), code);
    if (!name.isNull())
        o.insert(QStringLiteral("item_name"), name);
    o.insert(QStringLiteral("stock"), stock);
    o.insert(QStringLiteral("price"), price);
    if (!others.isEmpty())
        o.insert(QStringLiteral("other_warehouse_stock"), others);
    return ItemRecord::fromJson(o);
}

// The positions are indexes into s.items, as filter() returns them, and are valid only for the
// snapshot that produced them. Their order is kept.
QStringList codes(const InventorySnapshot &s, const QList<int> &positions)
{
    QStringList out;
    for (int i : positions)
        out << s.items.at(i).itemCode;
    return out;
}

// Keeps the order of the items, so a comparison with an expected list checks the order as well as
// the selection.
QStringList codes(const InventorySnapshot &s)
{
    QStringList out;
    for (const StockItem &i : s.items)
        out << i.itemCode;
    return out;
}

} // namespace

// Each slot builds its own snapshots from records made on the spot and shares nothing with the
// others, so slots can be added, removed or run singly. A slot ending in _data fills the table for
// the slot of the same name, which runs once per row.
class TestInventoryStock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listsOnlyItemsWithCodeAndStockSomewhere();
    void otherWarehouseEntries();
    void sameCodeKeepsFirstPlaceWithLaterData();
    void readsKeysAndDefaults();
    void nonNumberFailsTheWholeConversion_data();
    void nonNumberFailsTheWholeConversion();
    void levelsAndCounters_data();
    void levelsAndCounters();
    void totalsAndCategories();
    void fractionalStockIsKept();
    void searchAndLevelFilterCombine();
    void statusTextsAndChips();
};

// Of the seven records, three are listed: those with a code and a quantity above zero in at least
// one warehouse, be it the item's own or another. The counters look at the item's own stock only,
// so ZERO-OTHER counts as out of stock although Annex holds 4.
void TestInventoryStock::listsOnlyItemsWithCodeAndStockSomewhere()
{
    const QJsonArray elsewhere{warehouse(QStringLiteral("Annex"), 4)};
    const QList<ItemRecord> catalogue{
        record(QString(), 50),                    // no code
        record(QStringLiteral(""), 50),           // empty code
        record(QStringLiteral("ZERO"), 0),        // nothing anywhere
        record(QStringLiteral("NEG"), -3),        // below zero, nothing elsewhere
        record(QStringLiteral("ZERO-OTHER"), 0, elsewhere),
        record(QStringLiteral("NEG-OTHER"), -2, elsewhere),
        record(QStringLiteral("PLAIN"), 12),
    };
    const auto snap = InventorySnapshot::build(catalogue);
    QVERIFY(snap);
    QCOMPARE(codes(*snap), (QStringList{"ZERO-OTHER", "NEG-OTHER", "PLAIN"}));
    // At 0 out of stock; below 0 in stock and in no alert count.
    QCOMPARE(snap->outOfStockCount, 1);
    QCOMPARE(snap->lowStockCount, 0);
    QCOMPARE(snap->criticalCount, 0);
    QCOMPARE(StockLevels::status(-2), StockLevels::Status::InStock);
}

// An entry counts only if it is an object with a name and a stock above zero; the rest are passed
// over without failing the conversion. Among entries of the same name, the last one that counts
// gives the figure.
void TestInventoryStock::otherWarehouseEntries()
{
    const QJsonArray others{
        warehouse(QStringLiteral("Annex"), 5),
        warehouse(QStringLiteral(""), 9),          // no name
        warehouse(QJsonValue::Undefined, 9),       // missing name
        warehouse(QStringLiteral("Shop"), 0),      // nothing there
        warehouse(QStringLiteral("Back"), -4),     // below zero
        QStringLiteral("not a map"),
        warehouse(QStringLiteral("Depot"), 2.5),
        warehouse(QStringLiteral("Annex"), 7),     // later entry of the same name
        warehouse(QStringLiteral("Depot"), 0),     // not above zero: the earlier stays
    };
    const auto snap = InventorySnapshot::build({record(QStringLiteral("A"), 1, others)});
    QVERIFY(snap);
    const StockItem &s = snap->items.first();
    // Annex comes before Depot although its 7 stems from an entry after Depot's 2.5. The later
    // Depot entry with 0 neither removes nor overwrites the 2.5.
    QCOMPARE(s.otherWarehouseStock, (QList<QPair<QString, double>>{{"Annex", 7.0}, {"Depot", 2.5}}));
    // 1 of its own + 7 in Annex + 2.5 in Depot; the replaced 5 must not be added as well.
    QCOMPARE(s.totalQuantity(), 10.5);

    // Not a list: no other warehouses.
    QJsonObject o{{QStringLiteral("item_code"), QStringLiteral("B")}, {QStringLiteral("stock"), 3},
                  {QStringLiteral("other_warehouse_stock"), QStringLiteral("x")}};
    // Text in place of the whole list is tolerated, whereas text in place of one warehouse's stock
    // fails the build, as nonNumberFailsTheWholeConversion checks. Item B is listed on its own
    // stock of 3.
    const auto second = InventorySnapshot::build({ItemRecord::fromJson(o)});
    QVERIFY(second && second->items.first().otherWarehouseStock.isEmpty());
}

void TestInventoryStock::sameCodeKeepsFirstPlaceWithLaterData()
{
    const auto snap = InventorySnapshot::build({
        record(QStringLiteral("A"), 1, {}, QStringLiteral("first")),
        record(QStringLiteral("B"), 2),
        record(QStringLiteral("A"), 30, {}, QStringLiteral("second")),
        record(QStringLiteral("B"), 0), // no stock: skipped, the earlier B stays
    });
    QVERIFY(snap);
    QCOMPARE(codes(*snap), (QStringList{"A", "B"}));
    // Name and stock both come from the later record: the quantities 1 and 30 are not added up.
    QCOMPARE(snap->items.at(0).itemName, QStringLiteral("second"));
    QCOMPARE(snap->items.at(0).stock, 30.0);
    // A record without stock has to be dropped before it can replace an earlier one. The other way
    // round, the last B would overwrite 2 with 0.
    QCOMPARE(snap->items.at(1).stock, 2.0);
}

// One record gives all the keys read here, the other only a code and a stock, to show which fields
// have a fallback and which stay at zero or empty.
void TestInventoryStock::readsKeysAndDefaults()
{
    QJsonObject full{
        {QStringLiteral("item_code"), QStringLiteral("MILK")},
        {QStringLiteral("item_name"), QStringLiteral("Fresh Milk")},
        {QStringLiteral("description"), QStringLiteral("Long life")},
        {QStringLiteral("item_group"), QStringLiteral("Dairy")},
        {QStringLiteral("stock_uom"), QStringLiteral("Ltr")},
        {QStringLiteral("stock"), 12},
        {QStringLiteral("price"), QStringLiteral("2500")},
        {QStringLiteral("valuation_rate"), 1800.5},
        {QStringLiteral("uom_details"), QJsonArray{QJsonObject{{QStringLiteral("uom"), QStringLiteral("Crate")}}, 5}},
    };
    const auto snap = InventorySnapshot::build({ItemRecord::fromJson(full),
                                                ItemRecord::fromJson({{QStringLiteral("item_code"), QStringLiteral("X")},
                                                                      {QStringLiteral("stock"), 1}})});
    QVERIFY(snap);
    const StockItem &s = snap->items.at(0);
    QCOMPARE(s.itemName, QStringLiteral("Fresh Milk"));
    QCOMPARE(s.description, QStringLiteral("Long life"));
    QCOMPARE(s.itemGroup, QStringLiteral("Dairy"));
    QCOMPARE(s.stockUom, QStringLiteral("Ltr"));
    // The price was given as the text "2500" and still reads as a number. The valuation rate has
    // no such tolerance.
    QCOMPARE(s.price, 2500.0);
    QCOMPARE(s.valuationRate, 1800.5);
    // uom_details held an object and the bare number 5; only the object is kept.
    QCOMPARE(s.uomDetails.size(), 1);
    const StockItem &bare = snap->items.at(1);
    QCOMPARE(bare.itemName, QStringLiteral("X")); // the code when the catalogue has no name
    QCOMPARE(bare.description, QString());
    QCOMPARE(bare.valuationRate, 0.0);
    QVERIFY(bare.uomDetails.isEmpty());
}

// Each row is one record that must make the whole build fail, not just drop out of the list.
void TestInventoryStock::nonNumberFailsTheWholeConversion_data()
{
    QTest::addColumn<QJsonObject>("bad");
    // Even text that looks like a number is refused here, although the price may be "2500" and the
    // stock "9.5" as text.
    QTest::newRow("valuation rate as text")
        << QJsonObject{{QStringLiteral("item_code"), QStringLiteral("BAD")}, {QStringLiteral("stock"), 3},
                       {QStringLiteral("valuation_rate"), QStringLiteral("12")}};
    QTest::newRow("warehouse stock as text")
        << QJsonObject{{QStringLiteral("item_code"), QStringLiteral("BAD")}, {QStringLiteral("stock"), 3},
                       {QStringLiteral("other_warehouse_stock"),
                        QJsonArray{warehouse(QStringLiteral("Annex"), QStringLiteral("4"))}}};
    // A record without a code would never be listed, yet its valuation rate is still checked.
    // Skipping such records before the check would let this row pass as a good build.
    QTest::newRow("even on an item without a code")
        << QJsonObject{{QStringLiteral("valuation_rate"), QJsonArray{}}};
}

void TestInventoryStock::nonNumberFailsTheWholeConversion()
{
    QFETCH(QJsonObject, bad);
    QString error;
    // The good record comes first, so this also shows that no partial snapshot with GOOD alone is
    // returned.
    const auto snap = InventorySnapshot::build({record(QStringLiteral("GOOD"), 5), ItemRecord::fromJson(bad)}, &error);
    QVERIFY(!snap);
    QVERIFY(error.contains(QStringLiteral("not a number")));
}

// The rows sit on the edges of the levels: out of stock at exactly 0, critical from 1 to 4, low
// from 1 to 9, in stock from 10. Critical lies inside low, so a stock of 3 raises both counters.
void TestInventoryStock::levelsAndCounters_data()
{
    QTest::addColumn<int>("stock");
    QTest::addColumn<bool>("low");
    QTest::addColumn<bool>("critical");
    QTest::addColumn<bool>("out");
    QTest::addColumn<QString>("tag");
    QTest::newRow("0") << 0 << false << false << true << "Out of Stock";
    QTest::newRow("1") << 1 << true << true << false << "Low Stock";
    QTest::newRow("3") << 3 << true << true << false << "Low Stock";
    QTest::newRow("4") << 4 << true << true << false << "Low Stock";
    QTest::newRow("5") << 5 << true << false << false << "Low Stock";
    QTest::newRow("7") << 7 << true << false << false << "Low Stock";
    QTest::newRow("9") << 9 << true << false << false << "Low Stock";
    QTest::newRow("10") << 10 << false << false << false << "In Stock";
    QTest::newRow("-2") << -2 << false << false << false << "In Stock";
}

void TestInventoryStock::levelsAndCounters()
{
    QFETCH(int, stock);
    QFETCH(bool, low);
    QFETCH(bool, critical);
    QFETCH(bool, out);
    QFETCH(QString, tag);
    // One unit elsewhere keeps the item in the snapshot. Without it the rows for 0 and -2 would
    // build an empty list, and the out-of-stock count for 0 would be 0 instead of 1.
    const QJsonArray elsewhere{warehouse(QStringLiteral("Annex"), 1)};
    const auto snap = InventorySnapshot::build({record(QStringLiteral("A"), stock, elsewhere)});
    QVERIFY(snap);
    QCOMPARE(snap->lowStockCount, low ? 1 : 0);
    QCOMPARE(snap->criticalCount, critical ? 1 : 0);
    QCOMPARE(snap->outOfStockCount, out ? 1 : 0);
    // With no search text the filter depends on the level alone, so each filtered list must be as
    // long as its counter says.
    QCOMPARE(snap->filter({}, StockLevels::kLowStock).size(), low ? 1 : 0);
    QCOMPARE(snap->filter({}, StockLevels::kCritical).size(), critical ? 1 : 0);
    QCOMPARE(snap->filter({}, StockLevels::kOutOfStock).size(), out ? 1 : 0);
    // Critical has no tag of its own: a stock of 3 is shown as "Low Stock", just like 7.
    QCOMPARE(StockLevels::listTag(StockLevels::status(stock)), tag);
    QCOMPARE(StockLevels::detailBadge(StockLevels::status(stock)), tag.toUpper());
}

void TestInventoryStock::totalsAndCategories()
{
    QJsonObject a{{QStringLiteral("item_code"), QStringLiteral("A")}, {QStringLiteral("stock"), 2},
                  {QStringLiteral("price"), 1000}, {QStringLiteral("item_group"), QStringLiteral("Dairy")},
                  {QStringLiteral("other_warehouse_stock"), QJsonArray{warehouse(QStringLiteral("W"), 0.5)}}};
    QJsonObject b{{QStringLiteral("item_code"), QStringLiteral("B")}, {QStringLiteral("stock"), 4},
                  {QStringLiteral("price"), 10}, {QStringLiteral("item_group"), QStringLiteral("dairy")},
                  {QStringLiteral("other_warehouse_stock"), QJsonArray{warehouse(QStringLiteral("W"), 1.5)}}};
    QJsonObject c{{QStringLiteral("item_code"), QStringLiteral("C")}, {QStringLiteral("stock"), 1},
                  {QStringLiteral("item_group"), QStringLiteral("Dairy")}};
    // Rice and flour write their unit as "Kg" and "kg" and must end up under one KG total. A, B
    // and C give no unit and are counted under NOS.
    QJsonObject rice{{QStringLiteral("item_code"), QStringLiteral("RICE")}, {QStringLiteral("stock"), 12.25},
                     {QStringLiteral("stock_uom"), QStringLiteral("Kg")}, {QStringLiteral("price"), 3333.33},
                     {QStringLiteral("item_group"), QStringLiteral("Dairy")},
                     {QStringLiteral("other_warehouse_stock"), QJsonArray{warehouse(QStringLiteral("W"), 0.5)}}};
    QJsonObject flour{{QStringLiteral("item_code"), QStringLiteral("FLOUR")}, {QStringLiteral("stock"), 0.5},
                      {QStringLiteral("stock_uom"), QStringLiteral("kg")},
                      {QStringLiteral("item_group"), QStringLiteral("Dairy")}};
    const auto snap = InventorySnapshot::build({ItemRecord::fromJson(a), ItemRecord::fromJson(b), ItemRecord::fromJson(c),
                                                ItemRecord::fromJson(rice), ItemRecord::fromJson(flour)});
    QVERIFY(snap);
    // Each total with its fraction, per unit and never across units: 2.5 +
    // 5.5 + 1 pieces; 12.75 + 0.5 kilograms, however the unit is written.
    QCOMPARE(snap->quantityByUnit, (QList<QPair<QString, double>>{{"KG", 13.25}, {"NOS", 9.0}}));
    // A whole total is shown without decimals, so 9.0 becomes "9". The KG entry comes first
    // although the catalogue starts with the pieces.
    QCOMPARE(formatQuantities(snap->quantityByUnit), (QStringList{"13.25 KG", "9 NOS"}));
    // Without any unit total there is still one text, "0", rather than an empty list.
    QCOMPARE(formatQuantities({}), QStringList{"0"});
    // Selling value over all warehouses, each warehouse's figure to the cent
    // as shown: 2.5 × 1000 + 5.5 × 10 + 40,833.29 (12.25 × 3,333.33) +
    // 1,666.67 (0.5 × 3,333.33, rounded on its own).
    QCOMPARE(snap->items.at(3).mainValueCents(), qint64(4083329));
    QCOMPARE(snap->items.at(3).valueCents(0.5), qint64(166667));
    QCOMPARE(snap->items.at(3).totalSellingValueCents(), qint64(4249996));
    // A gives 2,500.00 and B 55.00, together 255500 cents, and rice adds its 4249996. C and flour
    // have no price and add nothing.
    QCOMPARE(snap->totalSellingValueCents, qint64(255500 + 4249996));
    // "Dairy" and "dairy" stay two categories, while the spellings of a unit are merged.
    QCOMPARE(snap->categoryCount, 2); // case-sensitive
}

// Inventory quantities are real numbers: the till's whole-unit rule is the
// till's, the catalogue keeps the fraction for the inventory.
void TestInventoryStock::fractionalStockIsKept()
{
    const auto snap = InventorySnapshot::build({record(QStringLiteral("A"), 2.9, {warehouse(QStringLiteral("W"), 0.5)}, {}, 100),
                                                record(QStringLiteral("B"), 4.6, {warehouse(QStringLiteral("W"), 1.5)}),
                                                record(QStringLiteral("HALF"), 0.5),
                                                record(QStringLiteral("TEXT"), QStringLiteral("9.5"))});
    QVERIFY(snap);
    QCOMPARE(codes(*snap), (QStringList{"A", "B", "HALF", "TEXT"})); // 0.5 in stock is stock
    QCOMPARE(snap->items.at(0).stock, 2.9);
    // QCOMPARE compares single doubles with a tolerance, so the binary rounding of 2.9 + 0.5 does
    // not matter here.
    QCOMPARE(snap->items.at(0).totalQuantity(), 3.4);
    QCOMPARE(snap->items.at(3).stock, 9.5);
    // Each record's total with its fraction, so that the card agrees with the
    // rows: 3.4 + 6.1 + 0.5 + 9.5.
    QCOMPARE(snap->quantityByUnit, (QList<QPair<QString, double>>{{"NOS", 19.5}}));
    // Only A has a price: 3.4 × 100 = 340.00, which is 34000 cents.
    QCOMPARE(snap->totalSellingValueCents, qint64(34000));
    QCOMPARE(snap->criticalCount, 3); // 2.9, 4.6 and 0.5, as the figures are
    // TEXT with 9.5 is the fourth, as it is still below 10. HALF with 0.5 is above zero and so
    // counts as low and critical, not as out of stock.
    QCOMPARE(snap->lowStockCount, 4);
    QCOMPARE(StockLevels::listTag(StockLevels::status(snap->items.at(2).stock)), QStringLiteral("Low Stock"));
    // The till still sells whole units.
    QCOMPARE(record(QStringLiteral("A"), 2.9).stock, qint64(2));
}

void TestInventoryStock::searchAndLevelFilterCombine()
{
    const auto snap = InventorySnapshot::build({
        record(QStringLiteral("SUG-1"), 3, {}, QStringLiteral("Sugar 1kg")),
        record(QStringLiteral("SUG-2"), 8, {}, QStringLiteral("Sugar 2kg")),
        record(QStringLiteral("RICE"), 2, {}, QStringLiteral("Brown sugar rice")),
        record(QStringLiteral("SALT"), 1, {}, QStringLiteral("Salt")),
        record(QStringLiteral("ÉCLAIR"), 40, {}, QStringLiteral("Éclair")),
    });
    QVERIFY(snap);
    // The search ignores case and looks in code and name alike: RICE is found through "Brown sugar
    // rice". The hits keep the order of the catalogue.
    QCOMPARE(codes(*snap, snap->filter(QStringLiteral("sug"), StockLevels::kAll)), (QStringList{"SUG-1", "SUG-2", "RICE"}));
    // Both conditions must hold. SUG-2 matches the text but has 8 in stock, above the critical
    // range, so only the items with 3 and 2 remain.
    QCOMPARE(codes(*snap, snap->filter(QStringLiteral("SUGAR"), StockLevels::kCritical)), (QStringList{"SUG-1", "RICE"}));
    // Ignoring case has to work beyond ASCII as well, here for É and é.
    QCOMPARE(codes(*snap, snap->filter(QStringLiteral("éclair"), StockLevels::kAll)), QStringList{"ÉCLAIR"});
    // Not trimmed, and never matching across code and name.
    QVERIFY(snap->filter(QStringLiteral(" salt"), StockLevels::kAll).isEmpty());
    QVERIFY(snap->filter(QStringLiteral("kgsug"), StockLevels::kAll).isEmpty());
    // Tries the control character 0x1F as a joint between name and code, which a search over one
    // combined text could let through. The escape ends before the s because s is not a hex digit;
    // a text starting with a to f would be swallowed into it.
    QVERIFY(snap->filter(QStringLiteral("kg\x1fsug"), StockLevels::kAll).isEmpty());
    QVERIFY(snap->filter(QStringLiteral("zzz"), StockLevels::kAll).isEmpty());
}

void TestInventoryStock::statusTextsAndChips()
{
    // The filter's label differs from the item's tag for the same level, "Low Stock Items" against
    // "Low Stock", so the two texts cannot be shared.
    QCOMPARE(StockLevels::filterLabel(StockLevels::kLowStock), QStringLiteral("Low Stock Items"));
    QCOMPARE(StockLevels::filterLabel(StockLevels::kOutOfStock), QStringLiteral("Out of Stock"));
    QCOMPARE(StockLevels::filterLabel(StockLevels::kCritical), QStringLiteral("Critical Stock"));
    // The unit is put in capitals, thousands are grouped, and decimals appear only when the
    // quantity has a fraction.
    QCOMPARE(formatQuantity(1234.5, QStringLiteral("pcs")), QStringLiteral("1,234.5 PCS"));
    QCOMPARE(formatQuantity(2.9, QStringLiteral("Btl")), QStringLiteral("2.9 BTL"));
    QCOMPARE(formatQuantity(1250, QStringLiteral("Pcs")), QStringLiteral("1,250 PCS"));
}

// Runs under QCoreApplication, so the test needs no display and must not use widgets. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestInventoryStock)
#include "tst_InventoryStock.moc"
