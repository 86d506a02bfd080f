/*
 * Checks how item records turn into stock figures that a form can offer, how the rows of a
 * material request or transfer are judged against those figures, and how the posted bodies are
 * built and the server's answers put into words. The helpers in the unnamed namespace feed small
 * JSON values through the record and warehouse parsers, and one of them builds a reply already
 * sorted by error kind. Most cases are tables: a slot ending in _data declares columns and fills
 * rows, and Qt Test then runs the slot of the same name once per row. The order and types of the
 * streamed values must therefore match the declared columns, and the fetched names must match too.
 * The tests share no state, so each one builds its own records, models and replies.
 */
#include "core/transfers/StockRequestRows.h"
#include "core/transfers/StockRequestService.h"
#include "core/transfers/StockSelectItem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

ItemRecord item(const QString &code, qint64 stock, const QJsonArray &others = {}, const QString &stockUom = "Nos",
                const QJsonArray &uoms = {})
{
    QJsonObject o{{"item_code", code}, {"stock", stock}, {"stock_uom", stockUom}, {"uom_details", uoms}};
    // An empty list leaves the key out altogether, so a record built without other warehouses has
    // no other_warehouse_stock at all.
    if (!others.isEmpty())
        o.insert("other_warehouse_stock", others);
    return ItemRecord::fromJson(o);
}

// An undefined name leaves its key out, while an empty text is stored as given. The warehouse rule
// needs both forms, since a missing name and a blank one must each match nothing.
QJsonObject entry(const QJsonValue &warehouseName, const QJsonValue &name, double stock)
{
    QJsonObject e{{"stock", stock}};
    if (!warehouseName.isUndefined())
        e.insert("warehouse_name", warehouseName);
    if (!name.isUndefined())
        e.insert("name", name);
    return e;
}

// Offers Nos with factor 1 and Box with the given factor. The factor is a raw JSON value, so texts
// such as "6" or "abc" reach the real unit parsing. The item is filled in by hand and skips
// processItemsData, so no warehouse rule touches the available figure and it may be a fraction.
StockSelectItem boxItem(double available, const QJsonValue &factor = 12)
{
    const ItemRecord r = item("A1", 0, {}, "Nos", QJsonArray{QJsonObject{{"uom", "Nos"}, {"conversion_factor", 1}},
                                                             QJsonObject{{"uom", "Box"}, {"conversion_factor", factor}}});
    StockSelectItem s;
    s.itemCode = r.itemCode;
    s.stockUom = r.stockUom;
    s.availableStock = available;
    s.uomDetails = r.uomDetails;
    s.baseUom = s.stockUom;
    return s;
}

// Available stock of one item, or -1 when it is not offered.
double offered(const ItemRecord &r, const QString &costCenter, WarehouseKey key)
{
    const auto done = StockSelectItems::processItemsData({r}, costCenter, key);
    // A failed load gets its own value, so it cannot pass for the -1 that several rows expect for
    // an item that is not offered.
    if (!done.ok)
        return -2;
    return done.items.isEmpty() ? -1 : done.items.first().availableStock;
}

// Builds the reply that the answer readers receive, with its error kind worked out from status and
// body. When the caller passes an error such as Timeout, the sorting below is skipped and that
// error stays as it is.
ApiReply reply(int status, const QByteArray &body, ApiError error = ApiError::None)
{
    ApiReply r;
    r.httpStatus = status;
    r.body = body;
    r.text = QString::fromUtf8(body);
    QJsonParseError pe;
    r.json = QJsonDocument::fromJson(body, &pe);
    r.isJson = pe.error == QJsonParseError::NoError;
    r.error = error;
    // As the client says it: a gateway's answer, or the server's own refusal.
    const bool serversOwn = r.isJson && r.json.isObject();
    // 502 and 504 count as the gateway's whatever the body holds. Other codes from 500 up, except
    // 503, do so when the body is not a JSON object: a 500 with an empty body becomes Gateway,
    // while a 500 carrying {"exc_type":...} goes on to HttpStatus.
    if (error == ApiError::None && (status == 502 || status == 504 || (status >= 500 && status != 503 && !serversOwn))) {
        r.error = ApiError::Gateway;
        r.errorMessage = status == 502 || status == 504
            ? QStringLiteral("The server's gateway answered %1.").arg(ApiClient::statusWords(status))
            : QStringLiteral("The server answered %1 without its own answer.").arg(ApiClient::statusWords(status));
        // A gateway may answer in JSON too. Clearing the flag keeps such a body from being marked
        // as a readable answer.
        r.isJson = false;
    } else if (error == ApiError::None && status != 200) {
        // Takes what is left outside 200: for example 417, a 503 with an HTML page, or a 500 whose
        // body is a JSON object.
        r.error = ApiError::HttpStatus;
    }
    // An empty body does not parse either, so a 200 without content ends up here as well. A JSON
    // array does parse and keeps the error None.
    if (error == ApiError::None && status == 200 && !r.isJson) {
        r.error = ApiError::NotJson;
        r.errorMessage = apiErrorText(ApiError::NotJson);
    }
    return r;
}

// The row carries is_group as the number 0 because stockHolding drops other rows, and first()
// needs a list that is not empty. An undefined cost centre leaves the key out; null and empty text
// are stored, so three kinds of missing mapping can be told apart.
MaterialRequestWarehouse warehouse(const QString &name, const QJsonValue &costCenter)
{
    QJsonObject row{{"name", name}, {"is_group", 0}};
    if (!costCenter.isUndefined())
        row.insert("custom_cost_center", costCenter);
    return MaterialRequestWarehouse::stockHolding(QJsonArray{row}).first();
}

} // namespace

// Qt Test finds the tests through the private slots and runs them in the order they are declared.
// A slot whose name ends in _data is not a test itself but is called before its partner to fill
// the table.
class TestStockSelectItem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitArithmetic_data();
    void unitArithmetic();
    void unitsListStockUnitFirst();
    void warehouseRule_data();
    void warehouseRule();
    void unreadableWarehouseListFailsTheLoad();
    void duplicatesAndOrder();
    void insufficientStockMessage();
    void availabilityIsCutNeverRoundedUp_data();
    void availabilityIsCutNeverRoundedUp();
    void sourceWarehouseFigures();
    void quantityText_data();
    void quantityText();
    void requestBodyIsJson();
    void requestAnswer_data();
    void requestAnswer();
    void transferWarehouses();
    void transferBody();
    void transferAnswer_data();
    void transferAnswer();
};

// Values are wrapped in qint64 and QJsonValue because Qt Test checks each streamed value against
// its column type at run time and does not convert a plain int.
void TestStockSelectItem::unitArithmetic_data()
{
    QTest::addColumn<double>("available");
    QTest::addColumn<QJsonValue>("factor");
    QTest::addColumn<QString>("uom");
    QTest::addColumn<double>("stockInUom");
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<bool>("sufficient");
    // 30 Nos divided by 12 gives 2.5 boxes, which covers 2 but not the 3 of the next row.
    QTest::newRow("box of 12, 30 available") << 30.0 << QJsonValue(12) << "Box" << 2.5 << qint64(2) << true;
    QTest::newRow("3 box not covered") << 30.0 << QJsonValue(12) << "Box" << 2.5 << qint64(3) << false;
    QTest::newRow("stock unit") << 30.0 << QJsonValue(12) << "Nos" << 30.0 << qint64(30) << true;
    QTest::newRow("empty unit is the stock unit") << 30.0 << QJsonValue(12) << "" << 30.0 << qint64(31) << false;
    // The quotient is expected in full, 0.8333..., not cut to two decimals. Cutting belongs to the
    // figures that are shown, which availabilityIsCutNeverRoundedUp covers.
    QTest::newRow("0.83 does not cover 1") << 10.0 << QJsonValue(12) << "Box" << 10.0 / 12 << qint64(1) << false;
    // 30 / 6 gives exactly 5, and asking for exactly what is there counts as covered.
    QTest::newRow("factor as numeric text") << 30.0 << QJsonValue("6") << "Box" << 5.0 << qint64(5) << true;
    QTest::newRow("factor not a number counts 1") << 30.0 << QJsonValue("abc") << "Box" << 30.0 << qint64(30) << true;
    // Dividing by a factor of 0 would give infinity, which covers every quantity; the expected 0
    // makes the row insufficient instead.
    QTest::newRow("factor 0 gives 0") << 30.0 << QJsonValue(0) << "Box" << 0.0 << qint64(1) << false;
    // A unit missing from the item's list is counted like the stock unit, so 30 Nos reads as 30
    // Crate.
    QTest::newRow("unknown unit counts 1") << 30.0 << QJsonValue(12) << "Crate" << 30.0 << qint64(30) << true;
}

void TestStockSelectItem::unitArithmetic()
{
    QFETCH(double, available);
    QFETCH(QJsonValue, factor);
    QFETCH(QString, uom);
    QFETCH(double, stockInUom);
    QFETCH(qint64, qty);
    QFETCH(bool, sufficient);
    const StockSelectItem s = boxItem(available, factor);
    // QCOMPARE on doubles allows a tiny relative difference, so quotients such as 10 / 12 can be
    // compared directly.
    QCOMPARE(s.getStockInUom(uom), stockInUom);
    QCOMPARE(s.hasSufficientStock(qty, uom), sufficient);
}

void TestStockSelectItem::unitsListStockUnitFirst()
{
    QCOMPARE(boxItem(30).availableUoms(), (QStringList{"Nos", "Box"}));
    // The list names the stock unit third, repeats Box and holds a blank unit. Pcs must still come
    // first, the blank must vanish and Box must appear once.
    const ItemRecord r = item("A", 5, {}, "Pcs", QJsonArray{QJsonObject{{"uom", "Box"}}, QJsonObject{{"uom", ""}},
                                                            QJsonObject{{"uom", "Pcs"}}, QJsonObject{{"uom", "Box"}}});
    const auto done = StockSelectItems::processItemsData({r}, {}, WarehouseKey::Name);
    QCOMPARE(done.items.first().availableUoms(), (QStringList{"Pcs", "Box"}));
    QCOMPARE(done.items.first().baseUom, QStringLiteral("Pcs"));
    // The list holds only item A, so looking up B must give a placeholder that callers can
    // recognise, not a failure.
    QVERIFY(StockSelectItems::find(done.items, "B").isPlaceholder());
    QCOMPARE(StockSelectItem::placeholder().baseUom, QStringLiteral("Nos"));
}

// Each row states two results for the same entries, because requests compare warehouse_name and
// transfers compare name. The columns differ where the two names of an entry differ.
void TestStockSelectItem::warehouseRule_data()
{
    QTest::addColumn<QJsonArray>("others");
    QTest::addColumn<qint64>("own");
    QTest::addColumn<QString>("costCenter");
    QTest::addColumn<double>("request"); // warehouse_name compared; -1: not offered
    QTest::addColumn<double>("transfer"); // name compared
    const QJsonValue none(QJsonValue::Undefined);
    // The entry of the matching warehouse decides, so the result is 3 and not the 8 held elsewhere
    // or the sum of 11.
    QTest::newRow("matching entry") << QJsonArray{entry("Stores - KV", "Stores - KV", 8), entry("Main - KV", "Main - KV", 3)}
                                    << qint64(0) << "Main - KV" << 3.0 << 3.0;
    // When no entry matches the cost centre, the item's own stock of 5 is used and the 8 in the
    // other warehouse is left out.
    QTest::newRow("no match: own stock") << QJsonArray{entry("Stores - KV", "Stores - KV", 8)} << qint64(5) << "Main - KV"
                                         << 5.0 << 5.0;
    QTest::newRow("matching 0 and own 0") << QJsonArray{entry("Main - KV", "Main - KV", 0)} << qint64(0) << "Main - KV"
                                          << -1.0 << -1.0;
    // The matching entry's -2 is not replaced by the own stock of 9. An item below zero is not
    // offered, hence -1 in both columns.
    QTest::newRow("matching negative stays") << QJsonArray{entry("Main - KV", "Main - KV", -2)} << qint64(9) << "Main - KV"
                                             << -1.0 << -1.0;
    // Without a cost centre the entries are added up, 2 + 3 = 5, and the own stock of 40 does not
    // count. In the next row the sum is 0, so the own stock of 7 steps in.
    QTest::newRow("no cost centre: sum") << QJsonArray{entry("A", "A", 2), entry("B", "B", 3)} << qint64(40) << ""
                                         << 5.0 << 5.0;
    QTest::newRow("no cost centre: zero sum, own") << QJsonArray{entry("A", "A", 0), entry("B", "B", 0)} << qint64(7) << ""
                                                   << 7.0 << 7.0;
    // "Branch A" is contained in "Branch A - KV", so the request sees 4. "Store 1 - KV" does not
    // match, which leaves the transfer with the own stock of 0 and therefore no offer.
    QTest::newRow("each form its key") << QJsonArray{entry("Branch A", "Store 1 - KV", 4)} << qint64(0) << "Branch A - KV"
                                       << 4.0 << -1.0;
    // Upper and lower case, spaces around the dash and spaces at either end must not matter, on
    // the entry's side or on the cost centre's.
    QTest::newRow("spacing of dashes") << QJsonArray{entry("main-kv", "MAIN  -  KV", 6)} << qint64(0) << " Main - KV "
                                       << 6.0 << 6.0;
    // An unnamed entry would be contained in every cost centre: it matches none.
    QTest::newRow("unnamed entry matches nothing") << QJsonArray{entry(none, none, 9)} << qint64(0) << "Main - KV"
                                                   << -1.0 << -1.0;
    // A name of nothing but spaces counts as empty. Its 9 is ignored and the properly named entry
    // gives 2.
    QTest::newRow("empty names match nothing") << QJsonArray{entry("", "  ", 9), entry("Main - KV", "Main - KV", 2)}
                                               << qint64(0) << "Main - KV" << 2.0 << 2.0;
}

void TestStockSelectItem::warehouseRule()
{
    QFETCH(QJsonArray, others);
    QFETCH(qint64, own);
    QFETCH(QString, costCenter);
    QFETCH(double, request);
    QFETCH(double, transfer);
    const ItemRecord r = item("A1", own, others);
    QCOMPARE(offered(r, costCenter, WarehouseKey::WarehouseName), request);
    QCOMPARE(offered(r, costCenter, WarehouseKey::Name), transfer);
    // These two checks do not depend on the row. They test the matching itself: an empty name
    // matches nothing although every text contains it, and a shorter name matches a cost centre
    // that contains it.
    QVERIFY(!StockSelectItems::warehousesMatch(QString(), QStringLiteral("Main - KV")));
    QVERIFY(StockSelectItems::warehousesMatch(QStringLiteral("Branch A"), QStringLiteral("Branch A - KV")));
}

// One bad record spoils the whole load. Item B is fine with 3 in stock, yet the result must hold
// no items, so a form cannot work from a partial list.
void TestStockSelectItem::unreadableWarehouseListFailsTheLoad()
{
    // The text stands where an array belongs. ItemRecord::fromJson still returns a record for it,
    // and processItemsData is the step that reports the error.
    QJsonObject o{{"item_code", "A"}, {"stock", 4}, {"other_warehouse_stock", "oops"}};
    const auto done = StockSelectItems::processItemsData({item("B", 3), ItemRecord::fromJson(o)}, {}, WarehouseKey::Name);
    QVERIFY(!done.ok);
    QVERIFY(done.items.isEmpty());
    QVERIFY(done.error.contains("not a list"));
}

void TestStockSelectItem::duplicatesAndOrder()
{
    // Loads two records with the same code in the given order. Neither has a warehouse list, so
    // each one's own stock is its figure.
    const auto twice = [](qint64 first, qint64 second) {
        return StockSelectItems::processItemsData({item("A1", first), item("A1", second)}, {}, WarehouseKey::Name).items;
    };
    // The later record replaces the earlier one: 4 then 6 gives one item with 6, not 10. A later
    // record with 0 is not offered and so leaves the 4 in place.
    QCOMPARE(twice(4, 6).size(), 1);
    QCOMPARE(twice(4, 6).first().availableStock, 6.0);
    QCOMPARE(twice(4, 0).size(), 1);
    QCOMPARE(twice(4, 0).first().availableStock, 4.0);
    // The record without a code is dropped despite its stock of 9. Sorting follows character
    // codes, where capitals come before small letters, so B1 stands before a3.
    const auto done = StockSelectItems::processItemsData({item("b2", 1), item("B1", 1), item("", 9), item("a3", 1)}, {},
                                                         WarehouseKey::Name);
    QStringList codes;
    for (const auto &s : done.items)
        codes << s.itemCode;
    QCOMPARE(codes, (QStringList{"B1", "a3", "b2"}));
}

// Each row is compared in its own unit with the 30 Nos in stock, and the message names the first
// shortfall with two decimals: 30 / 12 is written as 2.50 Box.
void TestStockSelectItem::insufficientStockMessage()
{
    const QList<StockSelectItem> stock{boxItem(30)};
    const auto rows = [](qint64 qty, const QString &uom) {
        MaterialRequestItem r;
        r.itemCode = "A1";
        r.qty = qty;
        r.uom = uom;
        return QList<MaterialRequestItem>{r};
    };
    QCOMPARE(StockRequestRules::insufficientStock(rows(3, "Box"), stock),
             std::optional<QString>("Insufficient stock for A1. Available: 2.50 Box"));
    QCOMPARE(StockRequestRules::insufficientStock(rows(30, "Nos"), stock), std::nullopt);
    // An empty unit is counted in the stock unit, but the message repeats the row's own unit. That
    // is why the expected text ends in a space after 30.00.
    QCOMPARE(StockRequestRules::insufficientStock(rows(31, ""), stock),
             std::optional<QString>("Insufficient stock for A1. Available: 30.00 "));
    // Two rows each within the stock pass although together they are above it.
    QList<MaterialRequestItem> two = rows(20, "Nos") + rows(20, "Nos");
    QCOMPARE(StockRequestRules::insufficientStock(two, stock), std::nullopt);
    // An item no longer in the list passes without a test.
    MaterialRequestItem unknown;
    unknown.itemCode = "ZZ";
    unknown.qty = 1000;
    QCOMPARE(StockRequestRules::insufficientStock({unknown}, stock), std::nullopt);
}

// The shown column is the form's text and the refusal column is the end of the message before
// posting. The first drops trailing zeros (32.5), the second keeps two decimals (32.50), and both
// come from the same cut figure.
void TestStockSelectItem::availabilityIsCutNeverRoundedUp_data()
{
    QTest::addColumn<double>("available"); // in the stock unit, Nos
    QTest::addColumn<QString>("uom");      // Box holds 12
    QTest::addColumn<qint64>("qty");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refusal");  // empty: the quantity is covered
    QTest::newRow("390 in dozens, 33 asked") << 390.0 << "Box" << qint64(33) << "Stock: 32.5 Box" << "32.50 Box";
    QTest::newRow("390 in dozens, 32 asked") << 390.0 << "Box" << qint64(32) << "Stock: 32.5 Box" << "";
    QTest::newRow("10 in dozens") << 10.0 << "Box" << qint64(1) << "Stock: 0.83 Box" << "0.83 Box";
    // 8 / 12 is 0.666..., which rounding would turn into 0.67. The cut gives 0.66 in both texts.
    QTest::newRow("two thirds of a dozen") << 8.0 << "Box" << qint64(1) << "Stock: 0.66 Box" << "0.66 Box";
    // A double holds 2.9 as a value slightly below it, so a careless cut could show 2.89. The
    // expected texts pin it to 2.9.
    QTest::newRow("bottles with a fraction") << 2.9 << "Nos" << qint64(3) << "Stock: 2.9 Nos" << "2.90 Nos";
    // The form groups thousands with a comma, and a quantity equal to the stock is covered.
    QTest::newRow("thousands") << 12500.0 << "Nos" << qint64(12500) << "Stock: 12,500 Nos" << "";
}

// What a form offers is cut to two decimals, never rounded up, so that the
// figure, the row's status and the refusal before posting agree.
void TestStockSelectItem::availabilityIsCutNeverRoundedUp()
{
    QFETCH(double, available);
    QFETCH(QString, uom);
    QFETCH(qint64, qty);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);
    const QList<StockSelectItem> stock{boxItem(available)};
    StockRowListModel rows(stock, true);
    rows.addNewItemRow();
    StockRowUpdate u;
    u.itemCode = QStringLiteral("A1");
    u.uom = uom;
    u.qty = qty;
    rows.updateCartItem(0, u);
    QCOMPARE(StockRowListModel::stockText(rows.shownStock(0), uom), shown);
    QCOMPARE(rows.isSufficient(0), refusal.isEmpty());
    // The check before posting gets the rows from the model itself, so the shown text, the row's
    // status and the refusal all rest on one and the same row.
    const std::optional<QString> refused = StockRequestRules::insufficientStock(rows.items(), stock);
    QCOMPARE(refused.value_or(QString()),
             refusal.isEmpty() ? QString() : QStringLiteral("Insufficient stock for A1. Available: ") + refusal);
}

// A transfer's rows count what the source warehouse holds: the catalogue's
// figure for it. When the item's list does not name it, whether or not other
// items' lists do, there is no figure: the item's own stock is the till's,
// never another warehouse's; such a row is not refused here.
void TestStockSelectItem::sourceWarehouseFigures()
{
    // Under the Name key, "Main - NS" matches neither item's list, so both fall back to their own
    // stock and OIL gets 363. The 90 in Main Store stays reachable through stockIn.
    const auto done = StockSelectItems::processItemsData(
        {item("OIL", 363, QJsonArray{entry("Main Store", "Main Store - NS", 90)}, "Ltr"),
         item("SOAP", 5, QJsonArray{entry("Shop Floor", "Shop Floor - NS", 4)})},
        QStringLiteral("Main - NS"), WarehouseKey::Name);
    QVERIFY(done.ok);
    const StockSelectItem &oil = StockSelectItems::find(done.items, QStringLiteral("OIL"));
    QCOMPARE(oil.availableStock, 363.0);
    const auto in = [](const char *warehouse) { return StockSource{QString::fromLatin1(warehouse)}; };
    // stockIn returns an optional, so a warehouse the list does not name stays distinct from one
    // that holds 0. The -1 makes a missing figure fail this comparison visibly.
    QCOMPARE(oil.stockIn(in("Main Store - NS")).value_or(-1), 90.0);
    QVERIFY(!oil.stockIn(in("Shop Floor - NS"))); // listed for SOAP only
    QVERIFY(!oil.stockIn(in("Stores - NS")));     // listed for none

    StockRowListModel rows(done.items, false);
    rows.addNewItemRow();
    StockRowUpdate u;
    u.itemCode = QStringLiteral("OIL");
    u.uom = QStringLiteral("Ltr");
    u.qty = 200;
    rows.updateCartItem(0, u);
    // No source is set yet, so the 200 asked for are measured against the own stock of 363 and are
    // covered.
    QVERIFY(rows.isSufficient(0));
    // From here on the same row is measured against the 90 in Main Store. The shown figure, the
    // status, the model role and the refusal must all follow the new source without the row being
    // entered again.
    rows.setSource(in("Main Store - NS"));
    QCOMPARE(rows.shownStock(0), 90.0);
    QVERIFY(!rows.isSufficient(0));
    QCOMPARE(rows.data(rows.index(0), StockRowListModel::ShownStockRole).toDouble(), 90.0);
    QCOMPARE(StockRequestRules::insufficientStock(rows.items(), done.items, rows.source()),
             std::optional<QString>("Insufficient stock for OIL. Available: 90.00 Ltr"));
    // A warehouse listed for another item and one listed for none must behave alike. The row shows
    // 0 and is not sufficient, yet the check before posting returns nothing; isListed tells this
    // case from a real stock of 0.
    for (const char *unlisted : {"Shop Floor - NS", "Stores - NS"}) {
        rows.setSource(in(unlisted));
        QVERIFY(!rows.isListed(0));
        QVERIFY(!rows.isSufficient(0));
        QCOMPARE(rows.shownStock(0), 0.0);
        QCOMPARE(StockRequestRules::insufficientStock(rows.items(), done.items, rows.source()), std::nullopt);
    }
    // Clearing the source brings the row back to the item's own figure, so nothing of the unlisted
    // warehouses may linger in the model.
    rows.setSource(std::nullopt);
    QVERIFY(rows.isListed(0));
    QCOMPARE(rows.shownStock(0), 363.0);
}

void TestStockSelectItem::quantityText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("qty"); // 0: ignored
    QTest::newRow("0") << "0" << qint64(0);
    QTest::newRow("-3") << "-3" << qint64(0);
    QTest::newRow("2.5") << "2.5" << qint64(0);
    QTest::newRow("abc") << "abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    // A leading zero does not make the number octal or invalid; it is read as plain 5.
    QTest::newRow("05") << "05" << qint64(5);
    QTest::newRow("12") << "12" << qint64(12);
}

void TestStockSelectItem::quantityText()
{
    QFETCH(QString, text);
    QFETCH(qint64, qty);
    // A text that gives no quantity is folded into 0, the value the table uses for ignored input.
    QCOMPARE(StockRowListModel::readQuantity(text).value_or(0), qty);
}

// Builds one full row, one without an item and one with nothing but a code, and compares the body
// as JSON objects, so the order of the keys does not matter.
void TestStockSelectItem::requestBodyIsJson()
{
    MaterialRequestItem a;
    a.itemCode = "A1";
    a.qty = 4;
    a.uom = "Box";
    a.conversionFactor = 12;
    a.baseUom = "Nos";
    MaterialRequestItem empty; // no item: not sent
    // Shows the defaults of an otherwise untouched row: quantity 1, unit and base unit Nos, factor
    // 1.
    MaterialRequestItem noUnit;
    noUnit.itemCode = "B2";
    const QJsonObject body = materialRequestBody({a, empty, noUnit}, "Main - KV");
    const QJsonObject expected = QJsonDocument::fromJson(R"({"items":[
        {"item_code":"A1","qty":4,"uom":"Box","conversion_factor":12.0,"base_uom":"Nos"},
        {"item_code":"B2","qty":1,"uom":"Nos","conversion_factor":1.0,"base_uom":"Nos"}],
        "cost_center":"Main - KV"})").object();
    QCOMPARE(body, expected);
    // Looks at the written text, because comparing objects says nothing about how the number is
    // spelled. The quantity must go out as 4 and not as 4.0.
    QVERIFY(QJsonDocument(body).toJson(QJsonDocument::Compact).contains("\"qty\":4,"));
    // An empty cost centre is sent as null. A key left out would read as undefined, for which
    // isNull() is false, so this also proves that the key is present.
    QVERIFY(materialRequestBody({a}, QString()).value("cost_center").isNull());
}

// The rows fall into three groups: a clear yes, a clear refusal that starts with "Exception: ",
// and an unclear outcome that warns the user to check before sending again. Mixing up the last two
// could lead to a request being made twice.
void TestStockSelectItem::requestAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    const int none = int(ApiError::None);
    QTest::newRow("success") << 200 << QByteArray(R"({"message":{"status":"success","name":"MR-1"}})") << none << true
                             << "Material Request created successfully!";
    QTest::newRow("refused with words") << 200 << QByteArray(R"({"message":{"status":"Failed","message":"no"}})") << none
                                        << false << "Exception: no";
    QTest::newRow("no message text") << 200 << QByteArray(R"({"message":{"status":"error"}})") << none << false
                                     << "Exception: Failed to create request";
    // The server's own answer that says neither yes nor no (another word, its
    // status garbled on the way or missing): the request may have been made.
    const QString neither = QStringLiteral("The request may have been recorded already: check the material requests "
                                           "before sending it again. The server's answer said neither yes nor no.");
    // The word for success is compared with its case. "Success" is not taken as a yes, and its
    // message "no" does not make it a refusal either, so the outcome stays open.
    QTest::newRow("Success is neither") << 200 << QByteArray(R"({"message":{"status":"Success","message":"no"}})") << none
                                        << false << neither;
    QTest::newRow("status garbled") << 200 << QByteArray(R"({"message":{"status":"suc\ufffdess","name":"MR-1"}})") << none
                                    << false << neither;
    QTest::newRow("no message object") << 200 << QByteArray(R"({"ok":1})") << none << false << neither;
    // A message that is not text must not be shown as -1; the default wording takes its place.
    QTest::newRow("a number in place of the text") << 200 << QByteArray(R"({"message":{"status":"error","message":-1}})")
                                                   << none << false << "Exception: Failed to create request";
    // The body is a JSON object, so the server itself refused and the outcome is certain. The
    // empty 500 below comes out as Gateway and is uncertain.
    QTest::newRow("500 with the server's own error") << 500 << QByteArray(R"({"exc_type":"ValidationError"})") << none
                                                     << false << "Exception: Server error: 500";
    QTest::newRow("500 without the server's answer")
        << 500 << QByteArray() << none << false
        << "The request may have been recorded already: check the material requests before sending it again. The "
           "server answered 500 Internal Server Error without its own answer.";
    // No answer read: what matters first (it may be made), then why.
    QTest::newRow("not json") << 200 << QByteArray("<html>") << none << false
                              << "The request may have been recorded already: check the material requests before sending it "
                                 "again. The server's answer could not be read.";
    // Status 0 means that no HTTP answer arrived. The closing sentence follows from the Timeout
    // that is passed in, as there is no body to read.
    QTest::newRow("timed out") << 0 << QByteArray() << int(ApiError::Timeout) << false
                               << "The request may have been recorded already: check the material requests before sending it "
                                  "again. The server did not answer in time.";
}

void TestStockSelectItem::requestAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, error);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    const StockPostOutcome out = StockPostAnswer::request(reply(status, body, ApiError(error)));
    QCOMPARE(out.ok, ok);
    QCOMPARE(out.text, text);
    // A request's message stays 3000 ms on success and 4000 ms otherwise; a transfer's failure
    // stays 8000 ms.
    QCOMPARE(out.durationMs, ok ? 3000 : 4000);
    // The flag is compared with the wording, so an outcome that warns of a possible record must
    // also set mayBeRecorded, and a certain one must not.
    QCOMPARE(out.mayBeRecorded, text.contains(QLatin1String("may have been recorded")));
}

void TestStockSelectItem::transferWarehouses()
{
    // The four warehouses differ in their cost centre: a text, null, an empty text and no key at
    // all.
    const QList<MaterialRequestWarehouse> list{warehouse("Stores - KV", "Stores CC"), warehouse("Shop - KV", QJsonValue()),
                                               warehouse("Back - KV", ""), warehouse("Yard - KV", QJsonValue::Undefined)};
    QCOMPARE(TransferWarehouses::costCenterOf(list, "Stores - KV"), QStringLiteral("Stores CC"));
    // Where the mapping is null or empty, or the warehouse is not in the list, the warehouse's own
    // name serves as the cost centre.
    QCOMPARE(TransferWarehouses::costCenterOf(list, "Shop - KV"), QStringLiteral("Shop - KV"));
    QCOMPARE(TransferWarehouses::costCenterOf(list, "Back - KV"), QStringLiteral("Back - KV"));
    QCOMPARE(TransferWarehouses::costCenterOf(list, "Gone"), QStringLiteral("Gone"));
    QCOMPARE(TransferWarehouses::optionCostCenterText(list.at(0)), QStringLiteral("Cost Center: Stores CC"));
    // The option text keeps an empty mapping apart from a missing one: the first leaves nothing
    // after the colon, the second says "No mapping".
    QCOMPARE(TransferWarehouses::optionCostCenterText(list.at(2)), QStringLiteral("Cost Center: "));
    QCOMPARE(TransferWarehouses::optionCostCenterText(list.at(3)), QStringLiteral("Cost Center: No mapping"));
    QCOMPARE(TransferWarehouses::optionsExcluding(list, "Shop - KV").size(), 3);
    // Excluding an empty name removes nothing, so all four stay on offer while no other warehouse
    // has been picked.
    QCOMPARE(TransferWarehouses::optionsExcluding(list, {}).size(), 4);
    // Only warehouses whose is_group is the number 0 can be chosen.
    const auto kept = MaterialRequestWarehouse::stockHolding(QJsonDocument::fromJson(R"([
        {"name":"G","is_group":1},{"name":"T","is_group":"0"},{"name":"B","is_group":false},{"name":"W","is_group":0}])")
                                                                   .array());
    // The number 1, the text "0" and the value false are all dropped. A loose conversion would let
    // the last two through as 0.
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().name, QStringLiteral("W"));
}

// The row without a code is left out, an empty unit is sent as Nos, and the cost centre appears
// both at the top and in every item.
void TestStockSelectItem::transferBody()
{
    MaterialTransferItem a{"A1", 3, "Box"};
    MaterialTransferItem b{"B2", 1, ""};
    MaterialTransferItem empty;
    const QJsonObject body = materialTransferBody({a, empty, b}, "Stores - KV", "Shop - KV", "Stores CC", "2026-01-20");
    const QJsonObject expected = QJsonDocument::fromJson(R"({"source_warehouse":"Stores - KV",
        "target_warehouse":"Shop - KV","cost_center":"Stores CC","posting_date":"2026-01-20","items":[
        {"item_code":"A1","qty":3,"uom":"Box","cost_center":"Stores CC"},
        {"item_code":"B2","qty":1,"uom":"Nos","cost_center":"Stores CC"}]})").object();
    QCOMPARE(body, expected);
}

// Works like the request's table with a duration column added. A transfer's refusal can take two
// lines, the message and then a detail, so the expected texts also fix which source supplies each
// line.
void TestStockSelectItem::transferAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("durationMs");
    const int none = int(ApiError::None);
    QTest::newRow("success with text") << 200 << QByteArray(R"({"message":{"status":"success","message":"Made STE-1"}})")
                                       << none << true << "Made STE-1" << 3000;
    QTest::newRow("success without text") << 200 << QByteArray(R"({"message":{"status":"success"}})") << none << true
                                          << "Material Transfer created successfully!" << 3000;
    QTest::newRow("success with a number in place of the text")
        << 200 << QByteArray(R"({"message":{"status":"success","message":-1}})") << none << true
        << "Material Transfer created successfully!" << 3000;
    // _server_messages is JSON text inside JSON: an array whose entries are JSON texts again.
    // "bad" does not parse and is skipped, the second entry yields "Stock short", and that line is
    // used instead of the error_detail "detail".
    QTest::newRow("refused, server messages first")
        << 200
        << QByteArray(R"({"message":{"status":"error","message":"Could not","error_detail":"detail"},)"
                      R"("_server_messages":"[\"bad\", \"{\\\"message\\\": \\\"Stock short\\\"}\"]"})")
        << none << false << "Could not\nStock short" << 8000;
    // Without a message text the default wording forms the first line, and error_detail follows as
    // the second.
    QTest::newRow("refused, error detail") << 200
                                           << QByteArray(R"({"message":{"status":"error","error_detail":"Qty short"}})")
                                           << none << false << "Failed to create transfer\nQty short" << 8000;
    QTest::newRow("refused, nothing more") << 200 << QByteArray(R"({"message":{"status":"Failed"}})") << none << false
                                           << "Failed to create transfer" << 8000;
    // The server's own answer that says neither yes nor no, with no error
    // beside it: the transfer may have been made.
    const QString neither = QStringLiteral("The transfer may have been recorded already: check the material transfers "
                                           "before sending it again. The server's answer said neither yes nor no.");
    QTest::newRow("Success is neither") << 200 << QByteArray(R"({"message":{"status":"Success"}})") << none << false
                                        << neither << 8000;
    QTest::newRow("status garbled") << 200 << QByteArray(R"({"message":{"status":"suc\ufffdess","name":"STE-1"}})")
                                    << none << false << neither << 8000;
    QTest::newRow("status missing") << 200 << QByteArray(R"({"message":{"name":"STE-1"}})") << none << false << neither
                                    << 8000;
    // With a 417 the refusal is certain even though the body has no status word. Message and
    // detail are joined just as for a refusal with 200.
    QTest::newRow("417 message and detail")
        << 417 << QByteArray(R"({"message":{"message":"Validation failed","error_detail":"Row 1: no stock"}})") << none
        << false << "Validation failed\nRow 1: no stock" << 8000;
    // The message may also be a plain text instead of an object, and is then shown as it stands.
    QTest::newRow("417 message text") << 417 << QByteArray(R"({"message":"Not permitted"})") << none << false
                                      << "Not permitted" << 8000;
    QTest::newRow("417 without message") << 417 << QByteArray(R"({"exc_type":"ValidationError"})") << none << false
                                         << "Server error: 417" << 8000;
    QTest::newRow("500 with the server's own error") << 500 << QByteArray(R"({"exc_type":"ValidationError"})") << none
                                                     << false << "Server error: 500" << 8000;
    // A 503 counts as a certain refusal even with an HTML body, unlike 500 or 502. The text names
    // the status code and leaves the page out.
    QTest::newRow("503 page") << 503 << QByteArray("<html>Service Unavailable</html>") << none << false
                              << "Server error: 503" << 8000;
    // Not the server's own answer: it may have made the transfer; the page is never shown.
    QTest::newRow("500 empty") << 500 << QByteArray() << none << false
                               << "The transfer may have been recorded already: check the material transfers before "
                                  "sending it again. The server answered 500 Internal Server Error without its own answer."
                               << 8000;
    QTest::newRow("502 not json") << 502 << QByteArray("Bad Gateway") << none << false
                                  << "The transfer may have been recorded already: check the material transfers before "
                                     "sending it again. The server's gateway answered 502 Bad Gateway."
                                  << 8000;
    QTest::newRow("200 not json") << 200 << QByteArray("<html>") << none << false
                                  << "The transfer may have been recorded already: check the material transfers before "
                                     "sending it again. The server's answer could not be read."
                                  << 8000;
    // The server's own JSON of another shape, or empty: it says neither.
    QTest::newRow("200 message a list") << 200 << QByteArray(R"({"message":[1]})") << none << false << neither << 8000;
    QTest::newRow("200 message a number") << 200 << QByteArray(R"({"message":1})") << none << false << neither << 8000;
    QTest::newRow("200 message empty") << 200 << QByteArray(R"({"message":{}})") << none << false << neither << 8000;
    // Its no in any of its words, told in them.
    QTest::newRow("refused by status Error") << 200 << QByteArray(R"({"message":{"status":"Error","message":"Closed period"}})")
                                             << none << false << "Closed period" << 8000;
    // A false in success refuses without any status word, and the message beside it is what the
    // user reads.
    QTest::newRow("refused by success false") << 200 << QByteArray(R"({"message":{"success":false,"message":"Closed period"}})")
                                              << none << false << "Closed period" << 8000;
    QTest::newRow("refused by its error") << 200 << QByteArray(R"({"message":{"error":"Closed period"}})") << none << false
                                          << "Closed period" << 8000;
    // An error text outweighs both the status "success" and the name of a document, so this must
    // not be reported as made.
    QTest::newRow("refused by an error beside success")
        << 200 << QByteArray(R"({"message":{"status":"success","name":"STE-1","error":"Closed period"}})") << none << false
        << "Closed period" << 8000;
    // Here the message of a 200 is itself a text. Beginning with "Error:", it is a refusal and is
    // shown whole, whereas the list and the number further up say neither yes nor no.
    QTest::newRow("refused by a text") << 200 << QByteArray(R"({"message":"Error: closed period"})") << none << false
                                       << "Error: closed period" << 8000;
    QTest::newRow("lost answer") << 0 << QByteArray() << int(ApiError::Connection) << false
                                 << "The transfer may have been recorded already: check the material transfers before "
                                    "sending it again. The connection was lost before the server answered."
                                 << 8000;
}

void TestStockSelectItem::transferAnswer()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, error);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(int, durationMs);
    const StockPostOutcome out = StockPostAnswer::transfer(reply(status, body, ApiError(error)));
    QCOMPARE(out.ok, ok);
    QCOMPARE(out.text, text);
    QCOMPARE(out.durationMs, durationMs);
    // As with requests, the flag must agree with the wording in every row; a certain refusal such
    // as a 417 must leave it unset.
    QCOMPARE(out.mayBeRecorded, text.contains(QLatin1String("may have been recorded")));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestStockSelectItem)
#include "tst_StockSelectItem.moc"
