/*
 * Checks SalesReturnSelection, which turns the items of an invoice into rows with a returnable
 * quantity, steps those quantities up and down, and yields the lines to post. Invoices come from
 * JSON text through invoiceWithItems, and the tests then compare rows, counts, amounts and lines
 * after the changes. A selection is built afresh in each test, so no state passes from one to the
 * next.
 */
#include "core/sales/SalesReturnRules.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// The text must be a JSON array: anything else parses to an empty array, so a typo shows up as
// missing rows and not as a parse error.
QJsonObject invoiceWithItems(const char *itemsJson)
{
    QJsonObject invoice;
    invoice.insert(QStringLiteral("name"), QStringLiteral("ACC-SINV-2026-00001"));
    invoice.insert(QStringLiteral("items"), QJsonDocument::fromJson(QByteArray(itemsJson)).array());
    return invoice;
}

} // namespace

class TestSalesReturnRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rowsFromInvoice_data();
    void rowsFromInvoice();
    void stepsStayWithinBounds();
    void returnAllAndClearAll();
    void returnLines();
};

void TestSalesReturnRules::rowsFromInvoice_data()
{
    QTest::addColumn<QJsonObject>("invoice");
    QTest::addColumn<QList<double>>("maxReturnable");
    QTest::addColumn<bool>("returnable");

    QTest::newRow("no items key") << QJsonObject{} << QList<double>{} << false;
    QJsonObject notList;
    notList.insert(QStringLiteral("items"), QStringLiteral("x"));
    QTest::newRow("items not a list") << notList << QList<double>{} << false;
    QTest::newRow("partly returned") << invoiceWithItems(R"([{"item_code":"A","qty":5,"returned_qty":2,"rate":100}])")
                                     << QList<double>{3.0} << true;
    // B would come to 1 - 3 = -2 and is held at 0; C has neither number and counts as 0. All three
    // rows are still listed.
    QTest::newRow("all returned, over-returned, missing numbers")
        << invoiceWithItems(R"([{"item_code":"A","qty":2,"returned_qty":2},{"item_code":"B","qty":1,"returned_qty":3},{"item_code":"C"}])")
        << QList<double>{0.0, 0.0, 0.0} << false;
    // 2.5 is cut to 2, and the text "4" is read as a number: 4 - 1 = 3.
    QTest::newRow("fraction, text quantity")
        << invoiceWithItems(R"([{"item_code":"A","qty":2.5},{"item_code":"B","qty":"4","returned_qty":1}])")
        << QList<double>{2.0, 3.0} << true;
    // 0.5 and 3 - 2.25 = 0.75 both round down to 0, so nothing is returnable although something is
    // left.
    QTest::newRow("less than a whole unit left")
        << invoiceWithItems(R"([{"item_code":"A","qty":0.5},{"item_code":"B","qty":3,"returned_qty":2.25}])")
        << QList<double>{0.0, 0.0} << false;
}

void TestSalesReturnRules::rowsFromInvoice()
{
    QFETCH(QJsonObject, invoice);
    QFETCH(QList<double>, maxReturnable);
    QFETCH(bool, returnable);

    const SalesReturnSelection selection(invoice);
    QList<double> actual;
    for (const ReturnItemRow &row : selection.rows()) {
        actual << row.maxReturnable;
        // A new selection starts with nothing chosen.
        QCOMPARE(row.qty, 0.0);
    }
    QCOMPARE(actual, maxReturnable);
    QCOMPARE(selection.hasReturnableItems(), returnable);
}

void TestSalesReturnRules::stepsStayWithinBounds()
{
    SalesReturnSelection s(invoiceWithItems(R"([{"item_code":"A","qty":5,"returned_qty":2,"rate":10},{"item_code":"B","qty":2.5,"rate":4}])"));
    s.changeQuantity(0, -1);
    QCOMPARE(s.rows().at(0).qty, 0.0);
    // Five steps against a limit of 3: the surplus ones must change nothing.
    for (int i = 0; i < 5; ++i)
        s.changeQuantity(0, +1);
    QCOMPARE(s.rows().at(0).qty, 3.0);

    // Whole units only: 2.5 left stops at 2, never a fraction.
    QList<double> steps;
    for (int i = 0; i < 4; ++i) {
        s.changeQuantity(1, +1);
        steps << s.rows().at(1).qty;
    }
    QCOMPARE(steps, (QList<double>{1.0, 2.0, 2.0, 2.0}));
    s.changeQuantity(1, -1);
    QCOMPARE(s.rows().at(1).qty, 1.0);

    s.changeQuantity(7, +1); // no such row
    s.changeQuantity(-1, +1);
    QCOMPARE(s.selectedCount(), 2);
    // A gives 3 x 10 and B 1 x 4; the two calls with bad indexes have left both alone.
    QCOMPARE(s.totalReturnAmount(), 3 * 10.0 + 1 * 4.0);
}

void TestSalesReturnRules::returnAllAndClearAll()
{
    SalesReturnSelection s(invoiceWithItems(
        R"([{"item_code":"A","qty":5,"returned_qty":2,"rate":10},{"item_code":"B","qty":1,"returned_qty":1,"rate":99},{"item_code":"C","qty":2,"rate":7}])"));
    s.returnAll();
    QCOMPARE(s.rows().at(1).qty, 0.0); // nothing returnable stays at 0
    QCOMPARE(s.selectedCount(), 2);
    // A gives 3 x 10 and C 2 x 7. B has nothing left, so its rate of 99 adds nothing.
    QCOMPARE(s.totalReturnAmount(), 44.0);
    QCOMPARE(s.returnLines().size(), 2);
    s.clearAll();
    QCOMPARE(s.selectedCount(), 0);
    QCOMPARE(s.totalReturnAmount(), 0.0);
    QVERIFY(s.returnLines().isEmpty());
}

void TestSalesReturnRules::returnLines()
{
    SalesReturnSelection s(invoiceWithItems(R"([
        {"item_code":"A","qty":2.5,"rate":1999.99,"batch_no":null},
        {"item_code":"B","qty":1,"rate":500,"batch_no":""},
        {"item_code":"C","qty":3,"rate":20,"batch_no":"B-7"},
        {"item_code":"D","qty":0.5,"rate":20},
        {"item_code":"E","qty":4,"rate":1}
    ])"));
    s.returnAll();
    s.changeQuantity(4, -1);
    s.changeQuantity(4, -1);
    s.changeQuantity(4, -1);
    s.changeQuantity(4, -1); // E back to 0: not sent

    const QJsonArray lines = s.returnLines();
    // A null batch_no is dropped while an empty one is kept, and the rate 1999.99 is cut to 1999.
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        {"item_code":"A","qty":2,"rate":1999},
        {"item_code":"B","qty":1,"rate":500,"batch_no":""},
        {"item_code":"C","qty":3,"rate":20,"batch_no":"B-7"}
    ])").array();
    QCOMPARE(lines, expected);
    // Whole numbers on the wire, not reals.
    QCOMPARE(QJsonDocument(lines.at(0).toObject()).toJson(QJsonDocument::Compact),
             QByteArray(R"({"item_code":"A","qty":2,"rate":1999})"));
    // Half a unit (D) is not offered; what is shown is what is posted.
    QCOMPARE(s.rows().at(3).qty, 0.0);
    QCOMPARE(s.selectedCount(), 3);
    double posted = 0.0;
    for (const QJsonValue &v : lines)
        posted += v.toObject().value("qty").toDouble() * v.toObject().value("rate").toDouble();
    // The total must use the cut rate too, 2 x 1999 and not 2 x 1999.99, or it would differ from
    // the lines posted.
    QCOMPARE(s.totalReturnAmount(), posted);
    QCOMPARE(posted, 2 * 1999.0 + 500.0 + 60.0);
}

QTEST_GUILESS_MAIN(TestSalesReturnRules)
#include "tst_SalesReturnRules.moc"
