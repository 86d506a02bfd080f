#include "core/catalogue/Categories.h"
#include "core/pos/ItemListModel.h"
#include "core/catalogue/PictureAddress.h"
#include "core/pos/PosState.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <optional>

namespace {

ItemRecord record(const QString &code, const QString &name, const QString &group, const QString &barcode = {},
                  double unitPrice = 1000.0, qint64 stock = 10)
{
    QJsonObject u;
    u.insert(QStringLiteral("uom"), QStringLiteral("Nos"));
    u.insert(QStringLiteral("conversion_factor"), 1);
    u.insert(QStringLiteral("price"), unitPrice);
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), code);
    o.insert(QStringLiteral("item_name"), name);
    if (!group.isNull())
        o.insert(QStringLiteral("item_group"), group);
    if (!barcode.isEmpty())
        o.insert(QStringLiteral("barcode"), barcode);
    o.insert(QStringLiteral("stock"), stock);
    o.insert(QStringLiteral("price"), unitPrice);
    o.insert(QStringLiteral("uom_details"), QJsonArray{u});
    return ItemRecord::fromJson(o);
}

QList<ItemRecord> shelf()
{
    return {
        record(QStringLiteral("SUG-01"), QStringLiteral("Brown sugar"), QStringLiteral("Food"), QStringLiteral("600100")),
        record(QStringLiteral("XSUGX"), QStringLiteral("Kettle"), QStringLiteral("Home")),
        record(QStringLiteral("TEA-1"), QStringLiteral("Green tea"), QStringLiteral("Beverages"), QStringLiteral("55sug77")),
        record(QStringLiteral("SALT"), QStringLiteral("Table salt"), QStringLiteral("food")),
        record(QStringLiteral("RICE5"), QStringLiteral("Rice"), QStringLiteral("FOOD")),
        record(QStringLiteral("CAFE"), QStringLiteral("CAFÉ NOIR"), QStringLiteral("Beverages")),
    };
}

QStringList codes(const ItemListModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r), ItemListModel::ItemCodeRole).toString();
    return out;
}

} // namespace

class TestItemListModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filter_data();
    void filter();
    void emptyQueryShowsTheCatalogueItself();
    void foldingThatChangesLength();
    void lettersOfSeveralBytesBeforeAMatch();
    void rowsFollowLoadsAndStockMoves();
    void badges();
    void categories();
    void categoryCounts();
    void pictureAddress_data();
    void pictureAddress();
};

void TestItemListModel::filter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("category"); // null: none chosen
    QTest::addColumn<QStringList>("expected");

    const QString none;
    QTest::newRow("name, code or barcode, any case")
        << "SUG" << none << QStringList{"SUG-01", "XSUGX", "TEA-1"};
    QTest::newRow("with a group") << "SUG" << "Food" << QStringList{"SUG-01"};
    QTest::newRow("group compared without case")
        << "" << "fOOD" << QStringList{"SUG-01", "SALT", "RICE5"};
    QTest::newRow("query and case-folded group") << "s" << "FOOD" << QStringList{"SUG-01", "SALT"};
    QTest::newRow("not trimmed: a blank matches blanks only")
        << " " << none << QStringList{"SUG-01", "TEA-1", "SALT", "CAFE"};
    QTest::newRow("letters beyond ASCII fold too") << "café" << none << QStringList{"CAFE"};
    QTest::newRow("barcode digits") << "6001" << none << QStringList{"SUG-01"};
    QTest::newRow("no match") << "zzz" << none << QStringList{};
    QTest::newRow("unknown group") << "" << "Toys" << QStringList{};
    QTest::newRow("a query never spans two fields") << QStringLiteral("r\x1fs") << none << QStringList{};
    QTest::newRow("name end and code start do not join") << "sugarsug" << none << QStringList{};
}

void TestItemListModel::filter()
{
    QFETCH(QString, query);
    QFETCH(QString, category);
    QFETCH(QStringList, expected);

    PosState state;
    state.setItems(shelf());
    ItemListModel model(state);
    model.setSelectedCategory(category.isNull() ? std::nullopt : std::optional<QString>(category));
    model.setSearchText(query);
    QCOMPARE(codes(model), expected);

    QStringList direct;
    for (int i : model.filterItems(query))
        direct << state.items().at(i).itemCode;
    QCOMPARE(direct, expected);
}

void TestItemListModel::emptyQueryShowsTheCatalogueItself()
{
    PosState state;
    state.setItems(shelf());
    ItemListModel model(state);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(codes(model), (QStringList{"SUG-01", "XSUGX", "TEA-1", "SALT", "RICE5", "CAFE"}));

    model.setSearchText(QStringLiteral("tea"));
    QCOMPARE(model.rowCount(), 1);
    model.setSearchText(QString());
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.catalogueIndex(4), 4);
}

void TestItemListModel::foldingThatChangesLength()
{
    // Lower-casing "İ" gives two code units: the records after it must still
    // be told apart correctly.
    PosState state;
    state.setItems({record(QStringLiteral("A1"), QStringLiteral("İİİİ Tea"), QStringLiteral("Beverages")),
                    record(QStringLiteral("B2"), QStringLiteral("Teapot"), QStringLiteral("Home")),
                    record(QStringLiteral("C3"), QStringLiteral("Kettle"), QStringLiteral("Home"), QStringLiteral("b2b2"))});
    ItemListModel model(state);
    model.setSearchText(QStringLiteral("b2"));
    QCOMPARE(codes(model), (QStringList{"B2", "C3"}));
    model.setSearchText(QStringLiteral("tea"));
    QCOMPARE(codes(model), (QStringList{"A1", "B2"}));
    model.setSearchText(QStringLiteral("a1"));
    QCOMPARE(codes(model), QStringList{"A1"});
}

void TestItemListModel::lettersOfSeveralBytesBeforeAMatch()
{
    // Letters written with two, three and four bytes in the records before
    // short ones: each match must still name its own record.
    PosState state;
    state.setItems({record(QStringLiteral("W1"), QString(20, QChar(0x65E5)) + QStringLiteral(" \u00C4pfel"), QStringLiteral("Food")),
                    record(QStringLiteral("W2"), QStringLiteral("\U0001D4D0\U0001D4D1 Tea"), QStringLiteral("Food")),
                    record(QStringLiteral("X1"), QStringLiteral("Pan"), QStringLiteral("Home")),
                    record(QStringLiteral("B2"), QStringLiteral("Pot"), QStringLiteral("Home")),
                    record(QStringLiteral("C3"), QStringLiteral("Cup"), QStringLiteral("Home")),
                    record(QStringLiteral("D4"), QStringLiteral("Jug"), QStringLiteral("Home"))});
    ItemListModel model(state);
    const QList<std::pair<QString, QStringList>> cases = {
        {QStringLiteral("b2"), {"B2"}},
        {QStringLiteral("pot"), {"B2"}},
        {QStringLiteral("\u00E4pf"), {"W1"}},
        {QString(QChar(0x65E5)), {"W1"}},
        {QStringLiteral("\U0001D4D1 t"), {"W2"}},
        {QStringLiteral("u"), {"C3", "D4"}},
    };
    for (const auto &[query, expected] : cases) {
        model.setSearchText(query);
        QCOMPARE(codes(model), expected);
    }
}

void TestItemListModel::rowsFollowLoadsAndStockMoves()
{
    PosState state;
    state.setItems(shelf());
    ItemListModel model(state);
    model.setSearchText(QStringLiteral("s"));
    const QStringList before = codes(model);
    QVERIFY(before.contains(QStringLiteral("SALT")));

    // A stock move repaints only the row of that record.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const int salt = state.indexOfItem(QStringLiteral("SALT"));
    QVERIFY(state.addToCart(state.items().at(salt), state.items().at(salt).uomDetails.at(0), 3));
    QCOMPARE(changed.size(), 1);
    const int row = model.rowOfCatalogueIndex(salt);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), row);
    QCOMPARE(model.data(model.index(row), ItemListModel::StockRole).toLongLong(), qint64(7));
    QCOMPARE(model.data(model.index(row), ItemListModel::CartQuantityRole).toLongLong(), qint64(3));

    // A record filtered out is not a row.
    QCOMPARE(model.rowOfCatalogueIndex(state.indexOfItem(QStringLiteral("XSUGX"))), 1);
    QCOMPARE(model.rowOfCatalogueIndex(state.indexOfItem(QStringLiteral("RICE5"))), -1);

    // A new catalogue keeps the search and the recounted stock.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QList<ItemRecord> next = shelf();
    next.append(record(QStringLiteral("SOAP"), QStringLiteral("Bar soap"), QStringLiteral("Home")));
    state.setItems(next);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(codes(model), QStringList(before) << QStringLiteral("SOAP"));
    QCOMPARE(model.data(model.index(model.rowOfCatalogueIndex(salt)), ItemListModel::StockRole).toLongLong(),
             qint64(7));
}

void TestItemListModel::badges()
{
    PosState state;
    QList<ItemRecord> items = shelf();
    QJsonObject box;
    box.insert(QStringLiteral("uom"), QStringLiteral("Box"));
    box.insert(QStringLiteral("conversion_factor"), 1);
    box.insert(QStringLiteral("price"), 900);
    items[0].uomDetails.append(UomDetail::fromJson(box));
    state.setItems(items);
    ItemListModel model(state);

    // Two lines of one item in different units: 2 + 3.
    state.addToCart(state.items().at(0), state.items().at(0).uomDetails.at(0), 2);
    state.addToCart(state.items().at(0), state.items().at(0).uomDetails.at(1), 3);
    QCOMPARE(model.data(model.index(0), ItemListModel::CartQuantityRole).toLongLong(), qint64(5));

    // Per held sale only its first line of the item counts: 4 (and 1 ignored), plus 2.
    QList<HeldTransaction> held(2);
    CartItem line;
    line.item = state.items().at(1);
    line.uom = line.item.uomDetails.at(0);
    line.quantity = 4;
    held[0].items << line;
    line.quantity = 1;
    held[0].items << line;
    line.quantity = 2;
    held[1].items << line;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    state.setHeldTransactions(held);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(model.data(model.index(1), ItemListModel::HeldQuantityRole).toLongLong(), qint64(6));
    QCOMPARE(model.data(model.index(1), ItemListModel::CartQuantityRole).toLongLong(), qint64(0));
}

void TestItemListModel::categories()
{
    PosState state;
    QSignalSpy spy(&state, &PosState::categoriesChanged);
    QList<ItemRecord> items = shelf();
    items.append(record(QStringLiteral("NOGROUP"), QStringLiteral("Mystery"), QString()));
    state.setItems(items);
    // First-occurrence order, not sorted; letter case keeps groups apart.
    QCOMPARE(state.categories(), (QStringList{"Food", "Home", "Beverages", "food", "FOOD", "Uncategorized"}));
    QCOMPARE(spy.size(), 1);
}

void TestItemListModel::categoryCounts()
{
    QList<ItemRecord> items = {
        record(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("Food"), {}, 1500, 0), // priced, no stock: counted
        record(QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("Food"), {}, 200, 4),
        record(QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("Services"), {}, 0, 0), // no priced unit
        record(QStringLiteral("D"), QStringLiteral("d"), QStringLiteral("Home"), {}, 0, 3),
        record(QStringLiteral("E"), QStringLiteral("e"), QStringLiteral("Home"), {}, 10, 3),
    };
    const QHash<QString, int> counts = Categories::getCategoryItemCounts(items);
    QCOMPARE(counts.value(QStringLiteral("Food")), 2);
    QCOMPARE(counts.value(QStringLiteral("Home")), 1);
    QVERIFY(!counts.contains(QStringLiteral("Services")));
    QCOMPARE(counts.size(), 2);

    PosState state;
    state.setItems(items);
    QCOMPARE(state.getCategoryItemCounts(), counts);
}

void TestItemListModel::pictureAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("plain join") << "https://shop.example.com" << "files/sugar.jpg"
                                << "https://shop.example.com/files/sugar.jpg";
    QTest::newRow("a server path's leading slash is not doubled")
        << "https://shop.example.com" << "/files/items/sugar.jpg" << "https://shop.example.com/files/items/sugar.jpg";
    QTest::newRow("base written with a trailing slash")
        << "https://shop.example.com/" << "/files/sugar.jpg" << "https://shop.example.com/files/sugar.jpg";
    QTest::newRow("base with a path and a trailing slash")
        << "http://127.0.0.1:8000/erp/" << "files/a.jpg" << "http://127.0.0.1:8000/erp/files/a.jpg";
    QTest::newRow("base with a path and a port") << "http://127.0.0.1:8000/erp" << "files/a b.png"
                                                 << "http://127.0.0.1:8000/erp/files/a%20b.png";
    QTest::newRow("an address as the path stays on the server")
        << "https://shop.example.com" << "https://evil.example/x.jpg"
        << "https://shop.example.com/https://evil.example/x.jpg";
    QTest::newRow("an at sign stays in the path") << "https://shop.example.com" << "@evil.example/x.jpg"
                                                  << "https://shop.example.com/@evil.example/x.jpg";
    QTest::newRow("climbing stays on the server") << "https://shop.example.com/erp" << "../../../x.jpg"
                                                  << "https://shop.example.com/erp/../../../x.jpg";
    QTest::newRow("no credentials from the base") << "https://key:secret@shop.example.com" << "files/a.jpg"
                                                  << "https://shop.example.com/files/a.jpg";
    QTest::newRow("base ending in a fragment mark") << "https://shop.example.com:8443/#" << "files/a.jpg"
                                                    << "https://shop.example.com:8443/#/files/a.jpg";
    QTest::newRow("no picture") << "https://shop.example.com" << "" << "";
    QTest::newRow("blank picture") << "https://shop.example.com" << "  " << "";
    QTest::newRow("slashes only") << "https://shop.example.com" << "//" << "";
    QTest::newRow("no server address") << "" << "files/a.jpg" << "";
    QTest::newRow("not a web address") << "file:///etc" << "passwd" << "";
    QTest::newRow("address without a host") << "shop.example.com" << "files/a.jpg" << "";
    QTest::newRow("an address whose host would be the picture path")
        << "https://user@" << "evil.example/x.jpg" << "";
}

void TestItemListModel::pictureAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, image);
    QFETCH(QString, expected);
    const QUrl url = PictureAddress::pictureUrl(base, image);
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    if (!expected.isEmpty()) {
        QVERIFY(url.userInfo().isEmpty());
        QCOMPARE(url.host(), QUrl(base).host());
    }
}

QTEST_GUILESS_MAIN(TestItemListModel)
#include "tst_ItemListModel.moc"
