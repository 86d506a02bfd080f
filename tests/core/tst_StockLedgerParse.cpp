/*
 * Turns short JSON literals into stock ledger rows, warehouses and items, and compares the results
 * with fixed expectations, with no server involved. The parsers return an optional: an empty one
 * means that the reply was refused, and an error text then goes with it. Later cases fill entries
 * by hand or take them from a parsed reply, and pass them on to the voucher list, the summary and
 * the table model. Where a slot has a partner ending in _data, Qt Test runs it once for each row
 * of that partner's table.
 */
#include "core/inventory/StockLedgerEntry.h"
#include "core/inventory/StockLedgerFormat.h"
#include "core/inventory/StockLedgerModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that is not valid JSON, or whose top level is not an object, becomes an empty object here
// without any message. A typing slip in a literal therefore looks like "{}", which the entry
// parser accepts with defaults.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Qt Test finds a table by name, so a test slot and its _data slot must be renamed together.
// Otherwise the test runs once without data and its QFETCH fails.
class TestStockLedgerParse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbersInPlaceOfAnItemsNamesAreNotShown();
    void numbersInPlaceOfAMovementsTextsAreNotShown_data();
    void numbersInPlaceOfAMovementsTextsAreNotShown();
    void entryReadsKeysAndDefaults();
    void entryRefusesNumbersOfAnotherKind_data();
    void entryRefusesNumbersOfAnotherKind();
    void movementsReply_data();
    void movementsReply();
    void warehouseNamesOfferedOnceSortedAndReal();
    void warehouseGroupFlagMustBeInteger();
    void ledgerItemNameFallsBackToCode();
    void voucherTypesDistinctSorted();
    void formats_data();
    void formats();
    void voucherTypeColours_data();
    void voucherTypeColours();
    void summaryOverRows();
    void modelRowsAndLoadMoreRow();
};

void TestStockLedgerParse::entryReadsKeysAndDefaults()
{
    QString error;
    // The row mixes whole and fractional numbers and carries a "project" key with null, which must
    // not make the parser refuse it. The balance 3 has to arrive as the double 3.0, and the
    // fraction of the posting time stays in the entry; only the formatter cuts it off.
    const auto full = StockLedgerEntry::fromJson(
        obj(R"({"item_code": "4711", "warehouse": "Stores - NS", "actual_qty": -12.75, "qty_after_transaction": 3,
                "stock_value_difference": -1500.5, "voucher_type": "Sales Invoice", "voucher_no": "ACC-SINV-1",
                "posting_date": "2026-01-14", "posting_time": "10:15:00.123", "batch_no": "B-1", "project": null})"),
        &error);
    QVERIFY2(full, qPrintable(error));
    QCOMPARE(full->itemCode, QStringLiteral("4711"));
    QCOMPARE(full->actualQty, -12.75);
    QCOMPARE(full->qtyAfterTransaction, 3.0);
    QCOMPARE(full->stockValueDifference, -1500.5);
    QCOMPARE(full->postingTime, QStringLiteral("10:15:00.123"));
    QCOMPARE(full->batchNo, std::optional<QString>(QStringLiteral("B-1")));

    // Null and missing keys count the same: numbers become 0 and texts become empty. The batch is
    // the exception, as it stays unset rather than turning into an empty text.
    const auto empty = StockLedgerEntry::fromJson(obj(R"({"actual_qty": null, "batch_no": null})"), &error);
    QVERIFY(empty);
    QCOMPARE(empty->itemCode, QString());
    QCOMPARE(empty->actualQty, 0.0);
    QCOMPARE(empty->postingDate, QString());
    QVERIFY(!empty->batchNo);
}

void TestStockLedgerParse::entryRefusesNumbersOfAnotherKind_data()
{
    QTest::addColumn<QByteArray>("row");
    // Null is accepted as zero, but a value of another JSON type is not converted: the text "5"
    // does not become 5, and true does not become 1.
    QTest::newRow("numeric text qty") << QByteArray(R"({"actual_qty": "5"})");
    QTest::newRow("flag balance") << QByteArray(R"({"qty_after_transaction": true})");
    QTest::newRow("list value") << QByteArray(R"({"stock_value_difference": [1]})");
}

void TestStockLedgerParse::entryRefusesNumbersOfAnotherKind()
{
    QFETCH(QByteArray, row);
    QString error;
    QVERIFY(!StockLedgerEntry::fromJson(obj(row.constData()), &error));
    // Callers show or log this text, so a refusal that left it empty would count as a failure here
    // too.
    QVERIFY(!error.isEmpty());
}

void TestStockLedgerParse::movementsReply_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("count");
    // The word null is only a marker in this table: movementsReply() turns it into an undefined
    // value, which is what looking up an absent key gives. Such a reply is an empty result, not an
    // error.
    QTest::newRow("missing message") << QByteArray("null") << true << 0 << qint64(0);
    QTest::newRow("missing data") << QByteArray("{}") << true << 0 << qint64(0);
    // The count is the server's total and may exceed the rows sent, so it is kept as given: 2
    // rows, count 3450. The next row shows the fallback, where 3 rows without a count give 3.
    QTest::newRow("count above rows") << QByteArray(R"({"data": [{}, {}], "count": 3450})") << true << 2 << qint64(3450);
    QTest::newRow("no count: rows") << QByteArray(R"({"data": [{}, {}, {}]})") << true << 3 << qint64(3);
    QTest::newRow("message a text") << QByteArray(R"("oops")") << false << 0 << qint64(0);
    QTest::newRow("data an object") << QByteArray(R"({"data": {}})") << false << 0 << qint64(0);
    QTest::newRow("row not an object") << QByteArray(R"({"data": [1]})") << false << 0 << qint64(0);
    QTest::newRow("count a text") << QByteArray(R"({"data": [], "count": "4"})") << false << 0 << qint64(0);
    QTest::newRow("count a fraction") << QByteArray(R"({"data": [], "count": 4.5})") << false << 0 << qint64(0);
    // The first row is acceptable by itself, yet the text quantity in the second refuses the whole
    // reply. A partly read list would show wrong totals with nothing to tell the user.
    QTest::newRow("one bad row fails all") << QByteArray(R"({"data": [{}, {"actual_qty": "1"}]})") << false << 0 << qint64(0);
}

void TestStockLedgerParse::movementsReply()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, ok);
    QFETCH(int, rows);
    QFETCH(qint64, count);
    // The message is wrapped in an array and taken out again, so that a bare text such as "oops"
    // can be parsed even where the JSON reader wants an array or object at the top level.
    const QJsonValue value = message == "null" ? QJsonValue(QJsonValue::Undefined)
                                               : QJsonDocument::fromJson("[" + message + "]").array().at(0);
    QString error;
    const auto payload = StockLedgerParse::movements(value, &error);
    QCOMPARE(bool(payload), ok);
    // Refused replies stop here, because the checks below dereference the optional, which must
    // hold a value for that.
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(payload->entries.size(), rows);
    QCOMPARE(payload->count, count);
}

void TestStockLedgerParse::warehouseNamesOfferedOnceSortedAndReal()
{
    QString error;
    // One row for each case: a group, an empty name, a number as name, a name given twice (once
    // without its group flag), and a null in a key that the list does not need.
    const auto rows = StockLedgerParse::warehouses(
        obj(R"({"data": [{"name": "stores - NS", "is_group": 0}, {"name": "All - NS", "is_group": 1},
                         {"name": "", "is_group": 0}, {"name": "Main - NS"}, {"name": "Main - NS", "is_group": 0},
                         {"name": "Annex - NS", "is_group": 0, "custom_cost_center": null}, {"name": -1, "is_group": 0}]})"),
        &error);
    QVERIFY2(rows, qPrintable(error));
    // Reading keeps all 7 rows; leaving some out is the work of warehouseNames(). From these 7 it
    // drops the group, the empty name and the -1, and joins the two "Main - NS", which leaves 3.
    QCOMPARE(rows->size(), 7);
    QCOMPARE(StockLedgerParse::warehouseNames(*rows),
             QStringList({QStringLiteral("Annex - NS"), QStringLiteral("Main - NS"), QStringLiteral("stores - NS")}));
}

void TestStockLedgerParse::warehouseGroupFlagMustBeInteger()
{
    QString error;
    // A missing flag is allowed, as the test above shows, but one that is present must be a whole
    // number. "0" and 0.5 each refuse the whole list, and so does a reply that is a plain text.
    QVERIFY(!StockLedgerParse::warehouses(obj(R"({"data": [{"name": "A", "is_group": "0"}]})"), &error));
    QVERIFY(!StockLedgerParse::warehouses(obj(R"({"data": [{"name": "A", "is_group": 0.5}]})"), &error));
    QVERIFY(!StockLedgerParse::warehouses(QJsonValue(QStringLiteral("x")), &error));
}

void TestStockLedgerParse::ledgerItemNameFallsBackToCode()
{
    QCOMPARE(LedgerItem::fromJson(obj(R"({"item_code": "A1", "item_name": "Apple"})")).itemName, QStringLiteral("Apple"));
    // A null name is replaced by the code, so the item still has something to show. With neither
    // present both stay empty, and the item parser has no error to report.
    QCOMPARE(LedgerItem::fromJson(obj(R"({"item_code": "A1", "item_name": null})")).itemName, QStringLiteral("A1"));
    const LedgerItem none = LedgerItem::fromJson(obj("{}"));
    QCOMPARE(none.itemCode, QString());
    QCOMPARE(none.itemName, QString());
}

void TestStockLedgerParse::voucherTypesDistinctSorted()
{
    QList<StockLedgerEntry> rows(5);
    rows[0].voucherType = QStringLiteral("Stock Entry");
    // The small first letter is deliberate test data: the order goes by character code, where
    // capitals come before small letters, so "delivery Note" ends up after "Stock Entry". The
    // empty type of the fourth row is not offered.
    rows[1].voucherType = QStringLiteral("delivery Note");
    rows[2].voucherType = QStringLiteral("Stock Entry");
    rows[3].voucherType = QString();
    rows[4].voucherType = QStringLiteral("Purchase Receipt");
    QCOMPARE(StockLedgerParse::voucherTypes(rows),
             QStringList({QStringLiteral("Purchase Receipt"), QStringLiteral("Stock Entry"), QStringLiteral("delivery Note")}));
}

void TestStockLedgerParse::formats_data()
{
    // The formatter is already called while this table is built, so the table holds finished texts
    // and formats() only compares them. A breakpoint for a wrong text belongs in the _data slot's
    // calls.
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("quantity -12.75") << StockLedgerFormat::quantity(-12.75) << QStringLiteral("-12.75");
    QTest::newRow("quantity -3.5") << StockLedgerFormat::quantity(-3.5) << QStringLiteral("-3.5");
    QTest::newRow("quantity -0.5") << StockLedgerFormat::quantity(-0.5) << QStringLiteral("-0.5");
    QTest::newRow("quantity 12345.9") << StockLedgerFormat::quantity(12345.9) << QStringLiteral("12,345.9");
    QTest::newRow("quantity 2") << StockLedgerFormat::quantity(2) << QStringLiteral("2");
    // A sum that comes out whole loses its decimals: 346.5 + 19.5 is shown as "366", not "366.0".
    QTest::newRow("balance 346.5 + 19.5") << StockLedgerFormat::quantity(346.5 + 19.5) << QStringLiteral("366");
    // Amounts differ from quantities in their decimals: with a fraction they get two places, so
    // -15000.4 becomes "-15,000.40", while a whole amount gets none.
    QTest::newRow("amount -15000.4") << StockLedgerFormat::amount(-15000.4) << QStringLiteral("-15,000.40");
    QTest::newRow("amount 1234567.6") << StockLedgerFormat::amount(1234567.6) << QStringLiteral("1,234,567.60");
    QTest::newRow("amount whole") << StockLedgerFormat::amount(-15000) << QStringLiteral("-15,000");
    QTest::newRow("date") << StockLedgerFormat::shortDate(QStringLiteral("2026-01-05")) << QStringLiteral("05 Jan");
    // A date that is not in the year-month-day form is passed through unchanged, so the user still
    // sees what the server sent.
    QTest::newRow("date unreadable") << StockLedgerFormat::shortDate(QStringLiteral("14/01/2026")) << QStringLiteral("14/01/2026");
    QTest::newRow("date empty") << StockLedgerFormat::shortDate(QString()) << QString();
    // The fraction of a second is cut off, and a time without one comes back as it was.
    QTest::newRow("time fraction") << StockLedgerFormat::shortTime(QStringLiteral("10:15:07.123456")) << QStringLiteral("10:15:07");
    QTest::newRow("time whole") << StockLedgerFormat::shortTime(QStringLiteral("10:15:07")) << QStringLiteral("10:15:07");
}

void TestStockLedgerParse::formats()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestStockLedgerParse::voucherTypeColours_data()
{
    using T = StockLedgerFormat::VoucherTone;
    QTest::addColumn<QString>("type");
    // The tone travels as an int, since a plain int column needs no metatype registration for the
    // enum.
    QTest::addColumn<int>("tone");
    QTest::newRow("sales") << QStringLiteral("Sales Invoice") << int(T::Sales);
    // This text fits two tones, and sales must win over return. "Customer Return" below, which has
    // no sales word, is what reaches the return tone; swapping the two tests in the formatter
    // would break this row.
    QTest::newRow("sales return is red") << QStringLiteral("Sales Return") << int(T::Sales);
    QTest::newRow("sinv") << QStringLiteral("ACC-SINV") << int(T::Sales);
    QTest::newRow("purchase") << QStringLiteral("Purchase Receipt") << int(T::Purchase);
    QTest::newRow("payment") << QStringLiteral("Payment Entry") << int(T::Payment);
    QTest::newRow("return") << QStringLiteral("Customer Return") << int(T::Return);
    QTest::newRow("stock entry") << QStringLiteral("Stock Entry") << int(T::Stock);
    QTest::newRow("reconciliation") << QStringLiteral("Stock Reconciliation") << int(T::Stock);
    // A type that matches no known word falls through to the neutral tone.
    QTest::newRow("delivery note") << QStringLiteral("Delivery Note") << int(T::Other);
}

void TestStockLedgerParse::voucherTypeColours()
{
    QFETCH(QString, type);
    QFETCH(int, tone);
    QCOMPARE(int(StockLedgerFormat::voucherTone(type)), tone);
}

void TestStockLedgerParse::summaryOverRows()
{
    QList<StockLedgerEntry> rows(4);
    // In is 10 + 2.5 = 12.5, and out is reported as a positive 5. The value is 1000 - 16000.4 =
    // -15000.4. The row with quantity 0 adds to neither side but still counts as an entry, hence
    // 4.
    rows[0].actualQty = 10;
    rows[0].stockValueDifference = 1000;
    rows[1].actualQty = 0;
    rows[2].actualQty = -5;
    rows[2].stockValueDifference = -16000.4;
    rows[3].actualQty = 2.5;
    const StockLedgerSummary s = StockLedgerSummary::of(rows);
    QCOMPARE(s.totalIn, 12.5);
    QCOMPARE(s.totalOut, 5.0);
    QCOMPARE(s.totalValue, -15000.4);
    QCOMPARE(s.entryCount, 4);
    QCOMPARE(StockLedgerSummary::of({}).entryCount, 0);
}

void TestStockLedgerParse::modelRowsAndLoadMoreRow()
{
    StockLedgerModel model;
    QList<StockLedgerEntry> rows(2);
    rows[0].actualQty = 0;
    rows[1].actualQty = -12.75;
    rows[1].qtyAfterTransaction = -3.5;
    model.setEntries(rows);
    // The extra row sits after the entries, so 2 entries give 3 rows. The number passed here is
    // only put into its text; the model does not work it out from the entries.
    model.setLoadMore(true, false, 35);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(0, StockLedgerModel::QtyColumn)).toString(), QStringLiteral("0"));
    // A quantity of zero is not a stock-in movement. The quantity column shows -12.75 without its
    // sign, so this role is how a view can tell the direction, while the balance column keeps its
    // minus.
    QCOMPARE(model.data(model.index(0, 0), StockLedgerModel::StockInRole).toBool(), false);
    QCOMPARE(model.data(model.index(1, StockLedgerModel::QtyColumn)).toString(), QStringLiteral("12.75"));
    QCOMPARE(model.data(model.index(1, StockLedgerModel::BalanceColumn)).toString(), QStringLiteral("-3.5"));
    QVERIFY(model.isLoadMoreRow(2));
    QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("Load More (35 remaining)"));
    // Appended entries must go in before the extra row: 4 entries put it at index 4. Turning it
    // off afterwards removes that row alone.
    model.appendEntries(rows);
    QCOMPARE(model.rowCount(), 5);
    QVERIFY(model.isLoadMoreRow(4));
    model.setLoadMore(false, false, 0);
    QCOMPARE(model.rowCount(), 4);
    double sum = 0;
    for (int c = 0; c < StockLedgerModel::ColumnCount; ++c)
        sum += StockLedgerModel::columnWeight(c);
    // The weights are fractions added as doubles, so the total is compared with a tolerance.
    // Changing one column's weight means changing this total as well.
    QVERIFY(qAbs(sum - 6.05) < 1e-9);
}

// An item whose name or unit comes as a number is shown by its code and
// without a unit, never as "-1".
void TestStockLedgerParse::numbersInPlaceOfAnItemsNamesAreNotShown()
{
    const LedgerItem item =
        LedgerItem::fromJson(QJsonObject{{"item_code", "ITM-000001"}, {"item_name", -1}, {"stock_uom", -1}});
    QCOMPARE(item.itemName, QStringLiteral("ITM-000001"));
    QCOMPARE(item.stockUom, QString());
    // The fallback goes one way only: a missing name takes the code, but an unreadable code is not
    // filled from the name.
    const LedgerItem numbered = LedgerItem::fromJson(QJsonObject{{"item_code", -1}, {"item_name", "Apple"}});
    QCOMPARE(numbered.itemCode, QString());
    QCOMPARE(numbered.itemName, QStringLiteral("Apple"));
}

void TestStockLedgerParse::numbersInPlaceOfAMovementsTextsAreNotShown_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    // Seven keys with four values each give 28 rows, so a key that is read by a different path
    // from the others cannot slip through.
    for (const char *key : {"item_code", "warehouse", "voucher_type", "voucher_no", "posting_date", "posting_time",
                            "batch_no"}) {
        QTest::newRow(QByteArray(key).append(" -1").constData()) << QString::fromLatin1(key) << QJsonValue(-1);
        QTest::newRow(QByteArray(key).append(" 4711").constData()) << QString::fromLatin1(key) << QJsonValue(4711);
        QTest::newRow(QByteArray(key).append(" true").constData()) << QString::fromLatin1(key) << QJsonValue(true);
        QTest::newRow(QByteArray(key).append(" list").constData())
            << QString::fromLatin1(key) << QJsonValue(QJsonArray{QStringLiteral("A")});
    }
}

// A movement whose item code, warehouse, voucher type or number, date, time or
// batch comes as a number (or a flag, or a list) is still listed, with that
// text left empty: the ledger never shows "-1", and offers no such voucher type.
void TestStockLedgerParse::numbersInPlaceOfAMovementsTextsAreNotShown()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    // These values are picked so that a correct row shows no "-1": the quantity is -2 and the
    // value -3120. The raw date does contain "-1", so the search below also relies on the table
    // showing dates in their short form.
    QJsonObject row{{"item_code", "ITM-7"},         {"warehouse", "Stores - NS"},  {"actual_qty", -2},
                    {"qty_after_transaction", 8},   {"stock_value_difference", -3120}, {"voucher_type", "Sales Invoice"},
                    {"voucher_no", "ACC-SINV-7"},   {"posting_date", "2026-01-14"}, {"posting_time", "10:15:00"},
                    {"batch_no", "B-7"}};
    // Inserting under an existing key replaces its value, so the row differs from a good one in
    // exactly one text.
    row.insert(key, value);
    QString error;
    const auto payload = StockLedgerParse::movements(QJsonObject{{"data", QJsonArray{row}}, {"count", 1}}, &error);
    QVERIFY2(payload, qPrintable(error));
    QCOMPARE(payload->entries.size(), 1);
    StockLedgerModel model;
    model.setEntries(payload->entries);
    QStringList shown;
    // A cell can carry text in its second line or its batch as well as in its main text, so those
    // roles are searched too.
    for (int c = 0; c < StockLedgerModel::ColumnCount; ++c)
        for (int role : {int(Qt::DisplayRole), int(StockLedgerModel::SecondLineRole), int(StockLedgerModel::BatchRole)})
            shown << model.data(model.index(0, c), role).toString();
    // The four marks belong to the four values of the table: -1, 4711, true and the bracket of a
    // list.
    for (const QString &text : std::as_const(shown))
        QVERIFY2(!text.contains(QLatin1String("-1")) && !text.contains(QLatin1String("4711"))
                     && !text.contains(QLatin1String("true")) && !text.contains(u'['),
                 qPrintable(shown.join(QStringLiteral(" | "))));
    const StockLedgerEntry &e = payload->entries.first();
    const QHash<QString, QString> texts{{"item_code", e.itemCode},       {"warehouse", e.warehouse},
                                        {"voucher_type", e.voucherType}, {"voucher_no", e.voucherNo},
                                        {"posting_date", e.postingDate}, {"posting_time", e.postingTime},
                                        {"batch_no", e.batchNo.value_or(QString())}};
    // Checked in both directions: the replaced text must be empty, and the other six must have
    // survived.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        QCOMPARE(it.value().isEmpty(), it.key() == key);
    QCOMPARE(StockLedgerParse::voucherTypes(payload->entries).isEmpty(), key == QLatin1String("voucher_type"));
}

// Runs the slots under a QCoreApplication, so no display is needed. The include after it is
// required because a Q_OBJECT class declared in a .cpp file gets its meta-object code from the
// generated .moc file.
QTEST_GUILESS_MAIN(TestStockLedgerParse)
#include "tst_StockLedgerParse.moc"
