// Whole numbers read from server answers and stored records: values beyond
// what a whole number holds, NaN text and negative or zero factors must be
// read as unreadable values, never turned into garbage integers.
#include "RecordingNotifier.h"
#include "core/catalogue/ItemRecord.h"
#include "core/format/Json.h"
#include "core/format/Whole.h"
#include "core/inventory/InventoryStock.h"
#include "core/sales/SalesReturnRules.h"
#include "core/pos/HeldTransaction.h"
#include "core/pos/PosState.h"
#include "core/sales/ExcessCash.h"
#include "core/sales/SalesRecordActions.h"

#include <QJsonArray>
#include <cmath>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// One JSON value from its text ("1e22", "\"NaN\"").
QJsonValue value(const QByteArray &text)
{
    // The text is wrapped in an array because QJsonDocument parses only objects and arrays at the
    // top level. Text that does not parse gives an empty array, whose at(0) is an undefined value,
    // not a crash.
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// The factor is passed as a QJsonValue so that a number and a quoted text reach the reader in the
// form the test wrote them.
QJsonObject unit(const QString &uom, const QJsonValue &factor, double price)
{
    return {{QStringLiteral("uom"), uom}, {QStringLiteral("conversion_factor"), factor},
            {QStringLiteral("price"), price}};
}

// Rice with 10 in stock, sold by the kilo and by the crate of `factor`.
QJsonObject rice(const QJsonValue &crateFactor, qint64 stock = 10)
{
    // The kilo is entry 0 and the crate entry 1 of uom_details. Tests pick units by these
    // positions, so the order must stay.
    return {{QStringLiteral("item_code"), QStringLiteral("RICE")},
            {QStringLiteral("item_name"), QStringLiteral("Rice")},
            {QStringLiteral("stock"), stock},
            {QStringLiteral("stock_uom"), QStringLiteral("Kg")},
            {QStringLiteral("price"), 4000.0},
            {QStringLiteral("uom_details"),
             QJsonArray{unit(QStringLiteral("Kg"), 1, 4000.0), unit(QStringLiteral("Crate"), crateFactor, 40000.0)}}};
}

// The table every reader below is run against.
void addOutsideValues()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("1e22") << QByteArray("1e22");
    // This fits in a 64-bit integer, whose maximum is about 9.2e18, but lies far above 2^53. A
    // check against the integer type alone would let it pass.
    QTest::newRow("5e18") << QByteArray("5e18");
    QTest::newRow("1e300") << QByteArray("1e300");
    // The inner quotes belong to the JSON, so the reader gets a string here and a number in the
    // other rows.
    QTest::newRow("NaN text") << QByteArray("\"NaN\"");
    QTest::newRow("-5") << QByteArray("-5");
    QTest::newRow("0") << QByteArray("0");
}

} // namespace

// Feeds the same kind of outlying values to the basic conversion first, then to the cart, held
// sales, excess cash, returns and the inventory snapshot. What an unreadable value leads to
// differs by reader: a 0, a refused sale or a rejected answer.
class TestOutsideNumbers : public QObject
{
    Q_OBJECT

private slots:
    void wholeConversion_data();
    void wholeConversion();
    void saturatingArithmetic();
    // Has its own rows instead of the shared table because the NaN text gives a factor of 1 and so
    // a unit that can be sold. The 0.5 row is added, as a factor below one whole stock unit.
    void factorMakesUnitUnsellable_data()
    {
        // A factor that is not a number at all reads as 1, as it always has;
        // a number the stock accounting cannot use makes the unit unsellable.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("1e22") << QByteArray("1e22");
        QTest::newRow("5e18") << QByteArray("5e18");
        QTest::newRow("1e300") << QByteArray("1e300");
        QTest::newRow("-5") << QByteArray("-5");
        QTest::newRow("0") << QByteArray("0");
        QTest::newRow("0.5") << QByteArray("0.5");
    }
    void factorMakesUnitUnsellable();
    void sellableFactorStillSells();
    void largeFactorTimesQuantityIsRefused();
    void heldQuantity_data() { addOutsideValues(); }
    void heldQuantity();
    void excessCashRecordCount_data();
    void excessCashRecordCount();
    void returnLineAndReturnDialog_data();
    void returnLineAndReturnDialog();
    void otherWarehouseStock_data();
    void otherWarehouseStock();
};

void TestOutsideNumbers::wholeConversion_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint64>("expected");
    // In the unreadable rows the expected number is only a filler. The test compares it when a
    // value was read.
    QTest::newRow("1e22") << QByteArray("1e22") << false << qint64(0);
    QTest::newRow("5e18") << QByteArray("5e18") << false << qint64(0);
    QTest::newRow("1e300") << QByteArray("1e300") << false << qint64(0);
    QTest::newRow("-1e300") << QByteArray("-1e300") << false << qint64(0);
    QTest::newRow("NaN text") << QByteArray("\"NaN\"") << false << qint64(0);
    QTest::newRow("infinite text") << QByteArray("\"inf\"") << false << qint64(0);
    // Negative numbers and zero are whole numbers and are read as such. Refusing them is left to
    // the callers for which they make no sense.
    QTest::newRow("-5") << QByteArray("-5") << true << qint64(-5);
    QTest::newRow("0") << QByteArray("0") << true << qint64(0);
    QTest::newRow("fraction cut toward zero") << QByteArray("-2.9") << true << qint64(-2);
    // Blanks around a number in text are ignored, so this reads as 12.
    QTest::newRow("numeric text") << QByteArray("\" 12 \"") << true << qint64(12);
    // Up to 2^53 a double holds each whole number exactly. Above it neighbouring integers fall
    // together, so a value read from JSON could no longer be relied on.
    QTest::newRow("2^53 is the largest") << QByteArray("9007199254740992") << true << qint64(9007199254740992);
    QTest::newRow("text") << QByteArray("\"abc\"") << false << qint64(0);
    QTest::newRow("null") << QByteArray("null") << false << qint64(0);
}

void TestOutsideNumbers::wholeConversion()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, readable);
    QFETCH(qint64, expected);
    // This reader cuts fractions off, while the lenient one checked at the end rounds to the
    // nearest: for -2.9 the first gives -2 and the second -3. Code that swaps one for the other
    // changes results.
    const std::optional<qint64> n = Whole::read(value(text));
    QCOMPARE(n.has_value(), readable);
    if (n)
        QCOMPARE(*n, expected);
    // The lenient reader gives its fallback for the same values.
    QCOMPARE(Json::integer(value(text), 77), readable ? qint64(std::llround(Json::number(value(text)))) : qint64(77));
}

void TestOutsideNumbers::saturatingArithmetic()
{
    // The product 1e16 would fit in 64 bits but passes the limit of 9007199254740992, so the limit
    // is returned.
    QCOMPARE(Whole::times(qint64(5e15), 2), Whole::kLimit);
    // The true product is about -8.1e31, beyond 64 bits, so the overflow has to be noticed without
    // first computing it in qint64. The sign is kept.
    QCOMPARE(Whole::times(Whole::kLimit, -Whole::kLimit), -Whole::kLimit);
    QCOMPARE(Whole::times(12, 3), qint64(36));
    // Sums are held to the same limit as products, although twice the limit is still far from
    // overflowing a 64-bit integer.
    QCOMPARE(Whole::plus(Whole::kLimit, Whole::kLimit), Whole::kLimit);
    QCOMPARE(Whole::plus(-Whole::kLimit, -1), -Whole::kLimit);
    QCOMPARE(Whole::plus(40, 2), qint64(42));
}

void TestOutsideNumbers::factorMakesUnitUnsellable()
{
    QFETCH(QByteArray, text);
    // Declared before the PosState that gets its address. Locals are destroyed in reverse order,
    // so the notifier outlives its user.
    RecordingNotifier notes;
    PosState s(&notes);
    s.setItems({ItemRecord::fromJson(rice(value(text)))});
    // A copy, so its stock stays at 10 when the cart changes. The checks on remaining stock
    // therefore read s.items() again.
    const ItemRecord item = s.items().at(0);
    const UomDetail crate = item.uomDetails.at(1);

    QVERIFY(!crate.isSellableUnit());
    QVERIFY(!s.addToCart(item, crate, 1));
    // Tries a second quantity, so the refusal does not hang on a quantity of one.
    QVERIFY(!s.addToCart(item, crate, 2));
    QVERIFY(s.cartItems().isEmpty());
    // A refused sale must leave the shelf as it was. A negative factor in particular could
    // otherwise add stock when the crate is sold.
    QCOMPARE(s.items().at(0).stock, qint64(10));
    QVERIFY(!notes.messages().isEmpty());
    QVERIFY(notes.lastMessage().contains(QLatin1String("Crate cannot be sold")));
    // The static helpers have to agree with the cart: with 10 in stock, no crate may be offered at
    // all.
    QCOMPARE(PosState::getMaxQuantityForUOM(crate, 10), qint64(0));
    QVERIFY(!PosState::isUOMAllowed(crate, 10));

    // Written back as it came, so the stored catalogue keeps the server's value.
    QCOMPARE(ItemRecord::fromJson(item.toJson()).uomDetails.at(1).factor(), crate.factor());
    // The kilo is still sold.
    QVERIFY(s.addToCart(item, item.uomDetails.at(0), 3));
    // Three kilos at factor 1 leave 7 of 10. One bad unit bars itself, not the whole item.
    QCOMPARE(s.items().at(0).stock, qint64(7));
}

void TestOutsideNumbers::sellableFactorStillSells()
{
    PosState s;
    // The factor arrives as the text 4 in quotes, so this also shows that numeric text is accepted
    // as a factor.
    s.setItems({ItemRecord::fromJson(rice(value("\"4\"")))});
    QVERIFY(s.addToCart(s.items().at(0), s.items().at(0).uomDetails.at(1), 2));
    // Two crates of 4 take 8 of the 10 in stock.
    QCOMPARE(s.items().at(0).stock, qint64(2));
    // Text that is no number, NaN included, is the unit factor of 1.
    for (const char *text : {"\"NaN\"", "\"abc\"", "\"inf\""})
        QCOMPARE(ItemRecord::fromJson(rice(value(text))).uomDetails.at(1).factor(), qint64(1));
}

void TestOutsideNumbers::largeFactorTimesQuantityIsRefused()
{
    // A readable factor whose product with the quantity passes every whole
    // number: the stock check refuses it instead of wrapping around.
    RecordingNotifier notes;
    PosState s(&notes);
    // Both factor and stock are 9e15, just under the limit of about 9.007e15, so the two are still
    // read as they are written.
    s.setItems({ItemRecord::fromJson(rice(value("9e15"), 9000000000000000))});
    const ItemRecord item = s.items().at(0);
    // Two crates need 1.8e16. Even cut down to the limit, that stays above the 9e15 in stock, so
    // the sale is refused in either case.
    QVERIFY(!s.addToCart(item, item.uomDetails.at(1), 2));
    QCOMPARE(s.items().at(0).stock, qint64(9000000000000000));
    // One crate needs exactly what is there. Equal amounts are allowed and leave 0.
    QVERIFY(s.addToCart(item, item.uomDetails.at(1), 1));
    QCOMPARE(s.items().at(0).stock, qint64(0));
}

void TestOutsideNumbers::heldQuantity()
{
    QFETCH(QByteArray, text);
    PosState s;
    // This is the shelf stock of 50. The item inside the held sales carries a stock of 0, so the
    // two cannot be mistaken for each other.
    s.setItems({ItemRecord::fromJson(rice(1, 50))});
    // Two held sales with that quantity, as they come back from the store.
    QList<HeldTransaction> held;
    for (int i = 0; i < 2; ++i) {
        // The quantity is the one outlying value in the line. The factor is 1, so a wrong result
        // cannot come from the unit.
        const QJsonObject line{{QStringLiteral("item"), rice(1, 0)},
                               {QStringLiteral("uom"), unit(QStringLiteral("Kg"), 1, 4000.0)},
                               {QStringLiteral("quantity"), value(text)}};
        const QJsonObject sale{{QStringLiteral("items"), QJsonArray{line}},
                               {QStringLiteral("customer"), QStringLiteral("Walk-in")}};
        held.append(HeldTransaction::fromJson(sale));
        // Casting 1e22 or NaN to an integer unchecked is undefined in C++ and often yields the
        // lowest 64-bit number. This lower bound would catch that, where the check for at most 0
        // would not.
        QVERIFY(held.constLast().items.at(0).quantity > -Whole::kLimit);
        QVERIFY(held.constLast().items.at(0).quantity <= 0); // unreadable, or as written (-5, 0)
    }
    // The items must be set before this, as the held quantities are checked against them. With -5
    // the two sales add up to -10, and the shelf must not rise to 60.
    s.setHeldTransactions(held);
    // None of them takes stock from the shelf, and none gives stock to it.
    QCOMPARE(s.items().at(0).stock, qint64(50));
    QVERIFY(s.heldQuantityOf(QStringLiteral("RICE")) <= 0);
}

void TestOutsideNumbers::excessCashRecordCount_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("parsed");
    // An unreadable count rejects the whole answer. It is not replaced by 0, which would look like
    // a true report of no records.
    QTest::newRow("1e22") << QByteArray("1e22") << false;
    QTest::newRow("5e18") << QByteArray("5e18") << false;
    QTest::newRow("1e300") << QByteArray("1e300") << false;
    QTest::newRow("NaN text") << QByteArray("\"NaN\"") << false;
    QTest::newRow("-5") << QByteArray("-5") << true;
    QTest::newRow("0") << QByteArray("0") << true;
}

void TestOutsideNumbers::excessCashRecordCount()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, parsed);
    // The value is pasted into the text as it stands, quotes included, so the parser sees it as if
    // the server had sent it. The rest of the answer is valid, which leaves the count as the only
    // reason for a rejection.
    const QJsonObject message = QJsonDocument::fromJson(R"({"success":true,"groups":[],"total_records":)" + text +
                                                        "}")
                                    .object();
    const auto result = ExcessCash::parse(message, std::nullopt);
    QCOMPARE(result.has_value(), parsed);
    // The count is compared with the shared reader, so -5 must come through as -5 and not be
    // raised to 0.
    if (result)
        QCOMPARE(result->recordCount, Whole::read(value(text)).value());
}

void TestOutsideNumbers::returnLineAndReturnDialog_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("whole"); // what the return line sends
    QTest::newRow("1e22") << QByteArray("1e22") << qint64(0);
    QTest::newRow("5e18") << QByteArray("5e18") << qint64(0);
    QTest::newRow("1e300") << QByteArray("1e300") << qint64(0);
    QTest::newRow("NaN text") << QByteArray("\"NaN\"") << qint64(0);
    QTest::newRow("-5") << QByteArray("-5") << qint64(-5);
    QTest::newRow("0") << QByteArray("0") << qint64(0);
    // An ordinary fraction is cut to 12, in the rate as well as in the quantity, because the same
    // value is used for both.
    QTest::newRow("12.7") << QByteArray("12.7") << qint64(12);
}

void TestOutsideNumbers::returnLineAndReturnDialog()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, whole);
    const QJsonObject line{{QStringLiteral("item_code"), QStringLiteral("RICE")},
                           {QStringLiteral("qty"), value(text)},
                           {QStringLiteral("rate"), value(text)}};
    const QJsonObject out = SalesRecordActions::returnLine(line);
    // QJsonValue::toInteger gives 0 for a number with a fraction. A line that still held 12.7
    // would therefore fail here instead of being rounded by the test.
    QCOMPARE(out.value(QLatin1String("qty")).toInteger(), whole);
    QCOMPARE(out.value(QLatin1String("rate")).toInteger(), whole);

    // The return dialog: the quantities and the rate it reads become 0 when unreadable.
    QJsonObject item = line;
    // The returned quantity equals the quantity sold, so for a readable value such as 12.7 nothing
    // is left to return.
    item.insert(QStringLiteral("returned_qty"), value(text));
    SalesReturnSelection sel(QJsonObject{{QStringLiteral("items"), QJsonArray{item}}});
    sel.returnAll();
    const ReturnItemRow &row = sel.rows().at(0);
    // Only the size is checked, since the dialog keeps these as double. A NaN fails this
    // comparison too, because comparing it gives false.
    QVERIFY(std::abs(row.maxReturnable) <= static_cast<double>(Whole::kLimit));
    QVERIFY(std::abs(row.rate) <= static_cast<double>(Whole::kLimit));
    // The list may be empty, and then nothing is checked here. A line that is given must carry a
    // positive quantity, so rows with nothing to return may not appear as 0 or less.
    for (const QJsonValue &l : sel.returnLines()) {
        QVERIFY(l.toObject().value(QLatin1String("qty")).toInteger() > 0);
        QVERIFY(std::abs(l.toObject().value(QLatin1String("rate")).toDouble()) <= static_cast<double>(Whole::kLimit));
    }
}

void TestOutsideNumbers::otherWarehouseStock_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("built");
    QTest::newRow("1e22") << QByteArray("1e22") << false;
    QTest::newRow("5e18") << QByteArray("5e18") << false;
    QTest::newRow("1e300") << QByteArray("1e300") << false;
    QTest::newRow("NaN text") << QByteArray("\"NaN\"") << false;
    QTest::newRow("-5") << QByteArray("-5") << true;
    QTest::newRow("0") << QByteArray("0") << true;
    // Each value is readable on its own, but the two together make 1.8e16. The snapshot is still
    // built, and the total has to stop at the limit.
    QTest::newRow("9e15 on two items") << QByteArray("9e15") << true;
}

void TestOutsideNumbers::otherWarehouseStock()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, built);
    QList<ItemRecord> catalogue;
    // Two items are needed so that the stock of the other warehouse is added up and not just
    // copied.
    for (const char *code : {"A", "B"}) {
        // Each item has 3 of its own, which gives the 6 that the total is later checked against.
        QJsonObject o = rice(1, 3);
        o.insert(QStringLiteral("item_code"), QString::fromLatin1(code));
        o.insert(QStringLiteral("valuation_rate"), 100);
        o.insert(QStringLiteral("other_warehouse_stock"),
                 QJsonArray{QJsonObject{{QStringLiteral("warehouse_name"), QStringLiteral("Annex")},
                                        {QStringLiteral("stock"), value(text)}}});
        catalogue.append(ItemRecord::fromJson(o));
    }
    QString error;
    const auto snap = InventorySnapshot::build(catalogue, &error);
    QCOMPARE(snap != nullptr, built);
    if (!snap) {
        // The error has to name the warehouse, so that the user can find the record that could not
        // be read.
        QVERIFY(error.contains(QLatin1String("Annex")));
        return;
    }
    // Both items are stocked by the kilo, so their quantities are gathered in a single entry.
    QCOMPARE(snap->quantityByUnit.size(), 1);
    // With 0 elsewhere the total is the 3 + 3 on hand. The -5 row must reach 6 as well, so
    // negative stock in another warehouse may not reduce it.
    QVERIFY(snap->quantityByUnit.first().second >= 6);
    QVERIFY(snap->quantityByUnit.first().second <= Whole::kLimit);
}

QTEST_GUILESS_MAIN(TestOutsideNumbers)
#include "tst_OutsideNumbers.moc"
