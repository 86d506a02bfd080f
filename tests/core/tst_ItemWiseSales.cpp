#include "core/reports/ItemwiseReport.h"
#include "core/reports/ItemwiseSales.h"
#include "core/reports/ItemwiseSalesModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(0, 0));
const QDateTime kEnd(QDate(2026, 3, 7), QTime(23, 59, 59));

QList<QJsonObject> invoices(const char *json)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(QByteArray(json)).array())
        out.append(v.toObject());
    return out;
}

QJsonObject invoice(const QString &owner, const QString &posted, const QJsonArray &items)
{
    QJsonObject o;
    if (!owner.isEmpty())
        o.insert(QStringLiteral("owner"), owner);
    o.insert(QStringLiteral("posting_date"), posted);
    o.insert(QStringLiteral("items"), items);
    return o;
}

QJsonObject line(const QString &code, double qty, double rate, double amount)
{
    QJsonObject l;
    l.insert(QStringLiteral("item_code"), code);
    l.insert(QStringLiteral("item_name"), code + QStringLiteral(" name"));
    l.insert(QStringLiteral("qty"), qty);
    l.insert(QStringLiteral("rate"), rate);
    l.insert(QStringLiteral("amount"), amount);
    return l;
}

QStringList codes(const QList<ItemwiseRow> &rows)
{
    QStringList out;
    for (const ItemwiseRow &r : rows)
        out << r.itemCode;
    return out;
}

// Amina sells sugar twice (once at a rate off its amount), Bob once; milk is
// Bob's alone; soap comes twice on one invoice (one transaction).
const char *kDay = R"([
  {"owner":"amina@shop.test","posting_date":"2026-03-02","items":[
     {"item_code":"SUGAR","item_name":"Sugar 1kg","uom":"Kg","qty":2,"rate":5000,"amount":9000}]},
  {"owner":"bob@shop.test","posting_date":"2026-03-03","items":[
     {"item_code":"SUGAR","item_name":"Sugar renamed","uom":"Kg","qty":3,"rate":5000,"amount":15000},
     {"item_code":"milk","item_name":"fresh Milk","stock_uom":"Ltr","qty":10,"rate":2000,"amount":20000}]},
  {"owner":"amina@shop.test","posting_date":"2026-03-04 10:30:00","items":[
     {"item_code":"SUGAR","uom":"Kg","qty":1,"rate":6000,"amount":6000},
     {"item_code":"SOAP","item_name":"Bar Soap","qty":1,"rate":3000,"amount":3000},
     {"item_code":"SOAP","item_name":"Bar Soap","qty":1,"rate":3000,"amount":3000},
     {"item_code":"","qty":9,"rate":1,"amount":9},
     {"item_name":"no code","qty":9,"rate":1,"amount":9}]},
  {"owner":"amina@shop.test","status":"CANCELED","posting_date":"2026-03-04","items":[
     {"item_code":"SUGAR","qty":100,"rate":1,"amount":100}]},
  {"owner":"bob@shop.test","status":"Cancelled","posting_date":"2026-03-04","items":[
     {"item_code":"SUGAR","qty":50,"rate":1,"amount":50}]}
])";

const QList<QJsonObject> kUsers = invoices(R"([{"email":"amina@shop.test","full_name":"Amina Nakato"},
                                               {"email":"bob@shop.test"}])");

} // namespace

class TestItemWiseSales : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aggregatesPerItemAndUser();
    void periodWindow_data();
    void periodWindow();
    void failures_data();
    void failures();
    void cancellingQuantitiesGiveAFiniteRate();
    void unitsAreNeverAdded();
    void namesThatAreNotTextReadAsMissing();
    void displayNames_data();
    void displayNames();
    void userFilter();
    void sorting();
    void search_data();
    void search();
    void modelFollowsTheReport();
};

void TestItemWiseSales::aggregatesPerItemAndUser()
{
    const Itemwise::Aggregation a = Itemwise::aggregate(invoices(kDay), kStart, kEnd, kUsers);
    QCOMPARE(a.errorMessage, QString());
    QCOMPARE(codes(a.rows), (QStringList{"SUGAR", "milk", "SOAP"}));

    const ItemwiseRow &sugar = a.rows.at(0);
    QCOMPARE(sugar.itemName, QStringLiteral("Sugar 1kg"));
    QCOMPARE(sugar.uom, QStringLiteral("Kg"));
    QCOMPARE(sugar.quantity, 6.0);
    QCOMPARE(sugar.amount, 30000.0);
    QCOMPARE(sugar.rate, 5000.0);
    QCOMPARE(sugar.transactions, 3);
    QCOMPARE(sugar.users, (QStringList{"amina@shop.test", "bob@shop.test"}));
    // Amina: two lines, so amount / quantity; Bob: one line keeps its own rate.
    QCOMPARE(sugar.userEntry("amina@shop.test")->rate, 15000.0 / 3);
    QCOMPARE(sugar.userEntry("bob@shop.test")->rate, 5000.0);
    QCOMPARE(sugar.userEntry("bob@shop.test")->fullName, QStringLiteral("bob")); // an entry without full_name
    QCOMPARE(sugar.breakdown().first().email, QStringLiteral("amina@shop.test"));

    const ItemwiseRow &milk = a.rows.at(1);
    QCOMPARE(milk.uom, QStringLiteral("Ltr"));
    QCOMPARE(milk.transactions, 1);

    const ItemwiseRow &soap = a.rows.at(2);
    QCOMPARE(soap.transactions, 1); // two lines of one invoice
    QCOMPARE(soap.quantity, 2.0);

    // A single line keeps its rate even when amount / qty differs.
    const Itemwise::Aggregation single =
        Itemwise::aggregate({invoice("a@x", "2026-03-02", QJsonArray{line("X", 2, 5000, 9000)})}, kStart, kEnd, {});
    QCOMPARE(single.rows.first().rate, 5000.0);

    // Missing numbers count 0; no owner is "Unknown".
    const Itemwise::Aggregation bare = Itemwise::aggregate(
        invoices(R"([{"posting_date":"2026-03-02","items":[{"item_code":"Y","qty":null}]}])"), kStart, kEnd, kUsers);
    QCOMPARE(bare.errorMessage, QString());
    QCOMPARE(bare.rows.first().quantity, 0.0);
    QCOMPARE(bare.rows.first().itemName, QStringLiteral("Y"));
    QCOMPARE(bare.rows.first().uom, QStringLiteral("Nos"));
    QCOMPARE(bare.rows.first().users, QStringList{"Unknown"});
    QCOMPARE(bare.rows.first().userQuantities.first().fullName, QStringLiteral("Unknown"));
}

void TestItemWiseSales::periodWindow_data()
{
    QTest::addColumn<QJsonValue>("posted");
    QTest::addColumn<bool>("counted");
    QTest::newRow("day before first") << QJsonValue(QStringLiteral("2026-02-28")) << false;
    QTest::newRow("first day") << QJsonValue(QStringLiteral("2026-03-01")) << true;
    QTest::newRow("last day, late") << QJsonValue(QStringLiteral("2026-03-07 23:59:59")) << true;
    QTest::newRow("day after last") << QJsonValue(QStringLiteral("2026-03-08")) << false;
    QTest::newRow("unreadable") << QJsonValue(QStringLiteral("07/03/2026")) << false;
    QTest::newRow("not a text") << QJsonValue(20260303) << false;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestItemWiseSales::periodWindow()
{
    QFETCH(QJsonValue, posted);
    QFETCH(bool, counted);
    QJsonObject inv = invoice(QStringLiteral("a@x"), QString(), QJsonArray{line("X", 1, 10, 10)});
    inv.remove(QStringLiteral("posting_date"));
    if (!posted.isUndefined())
        inv.insert(QStringLiteral("posting_date"), posted);
    QJsonObject other = invoice(QStringLiteral("a@x"), QStringLiteral("2026-03-03"), QJsonArray{line("Y", 1, 10, 10)});
    const Itemwise::Aggregation a = Itemwise::aggregate({inv, other}, kStart, kEnd, {});
    QCOMPARE(a.errorMessage, QString());
    QCOMPARE(codes(a.rows).contains(QStringLiteral("X")), counted);
}

void TestItemWiseSales::failures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("no invoices") << QByteArray("[]") << "No invoice data available";
    QTest::newRow("items not a list") << QByteArray(R"([{"name":"INV1","posting_date":"2026-03-02","items":{}}])")
                                      << "Error processing data: the items of invoice INV1 are not a list";
    QTest::newRow("qty as text") << QByteArray(R"([{"posting_date":"2026-03-02","items":[{"item_code":"A","qty":"2"}]}])")
                                 << "Error processing data: qty of item A is not a number";
    QTest::newRow("amount as flag")
        << QByteArray(R"([{"posting_date":"2026-03-02","items":[{"item_code":"A","qty":1,"amount":true}]}])")
        << "Error processing data: amount of item A is not a number";
    QTest::newRow("line not an object") << QByteArray(R"([{"name":"INV2","posting_date":"2026-03-02","items":[5]}])")
                                        << "Error processing data: a line of invoice INV2 is not an object";
    QTest::newRow("bad line outside the period is not read")
        << QByteArray(R"([{"posting_date":"2026-01-02","items":[{"item_code":"A","qty":"x"}]}])") << QString();
}

void TestItemWiseSales::failures()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    ItemwiseReport report(kStart, kEnd, invoices(json.constData()), false, std::nullopt);
    QVERIFY(!report.isLoading());
    QCOMPARE(report.errorMessage().value_or(QString()), error);
    if (!error.isEmpty())
        QVERIFY(report.allRows().isEmpty());
}

void TestItemWiseSales::cancellingQuantitiesGiveAFiniteRate()
{
    const Itemwise::Aggregation a = Itemwise::aggregate(
        {invoice("a@x", "2026-03-02", QJsonArray{line("X", 2, 100, 200), line("X", -2, 100, -200)})}, kStart, kEnd, {});
    const ItemwiseRow &x = a.rows.first();
    QCOMPARE(x.quantity, 0.0);
    QCOMPARE(x.rate, 0.0);
    QCOMPARE(x.userQuantities.first().rate, 0.0);
}

void TestItemWiseSales::unitsAreNeverAdded()
{
    // Two pieces and a dozen of one item on one invoice, the dozen rung up on
    // two lines; a dozen more on another invoice.
    QJsonObject pcs = line("EGG", 2, 500, 1000);
    pcs.insert(QStringLiteral("uom"), QStringLiteral("Pcs"));
    pcs.insert(QStringLiteral("stock_uom"), QStringLiteral("Pcs"));
    QJsonObject dozen = line("EGG", 1, 5500, 5500);
    dozen.insert(QStringLiteral("uom"), QStringLiteral("Dozen"));
    dozen.insert(QStringLiteral("stock_uom"), QStringLiteral("Pcs"));
    QJsonObject first = invoice("a@x", "2026-03-02", QJsonArray{pcs, dozen, dozen});
    first.insert(QStringLiteral("name"), QStringLiteral("INV-1"));
    QJsonObject second = invoice("b@x", "2026-03-03", QJsonArray{dozen});
    second.insert(QStringLiteral("name"), QStringLiteral("INV-2"));
    ItemwiseReport report(kStart, kEnd, {first, second}, false, std::nullopt);
    const QList<ItemwiseRow> &rows = report.allRows();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).uom, QStringLiteral("Pcs"));
    QCOMPARE(rows.at(0).quantity, 2.0);
    QCOMPARE(rows.at(0).rate, 500.0);
    QCOMPARE(rows.at(0).transactions, 1);
    QCOMPARE(rows.at(1).uom, QStringLiteral("Dozen"));
    QCOMPARE(rows.at(1).quantity, 3.0);
    QCOMPARE(rows.at(1).rate, 5500.0);
    QCOMPARE(rows.at(1).transactions, 2); // invoices, not lines

    ItemwiseSalesModel model(report);
    QStringList shown;
    for (int r = 0; r < model.rowCount(); ++r)
        shown << model.index(r, ItemwiseSalesModel::QuantityColumn).data().toString() + QStringLiteral(" in ")
                     + model.index(r, ItemwiseSalesModel::TransactionsColumn).data().toString();
    shown.sort();
    QCOMPARE(shown, (QStringList{"2 Pcs in 1", "3 Dozen in 2"}));

    // Each row opens on its own.
    report.toggleExpandItem(rows.at(1));
    QVERIFY(report.isExpanded(rows.at(1)));
    QVERIFY(!report.isExpanded(rows.at(0)));
}

void TestItemWiseSales::namesThatAreNotTextReadAsMissing()
{
    // An item's name and unit sent as numbers or lists are no name and no unit.
    QJsonObject odd = line("EGG", 2, 500, 1000);
    odd.insert(QStringLiteral("item_name"), -1);
    odd.insert(QStringLiteral("uom"), QJsonArray{QStringLiteral("Dozen")});
    odd.insert(QStringLiteral("stock_uom"), 12);
    ItemwiseReport report(kStart, kEnd, {invoice("a@x", "2026-03-02", QJsonArray{odd})}, false, std::nullopt);
    QCOMPARE(report.allRows().size(), 1);
    QCOMPARE(report.allRows().first().itemName, QStringLiteral("EGG"));
    QCOMPARE(report.allRows().first().uom, QStringLiteral("Nos"));
}

void TestItemWiseSales::displayNames_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("teamView");
    QTest::addColumn<QString>("shown");
    QTest::newRow("outside team view") << "amina@shop.test" << false << "amina";
    QTest::newRow("team view full name") << "amina@shop.test" << true << "Amina Nakato";
    QTest::newRow("entry without full name") << "bob@shop.test" << true << "bob";
    QTest::newRow("letter case counts") << "Amina@shop.test" << true << "Amina";
    QTest::newRow("no entry") << "carl@shop.test" << true << "carl";
    QTest::newRow("no at sign") << "carl" << true << "carl";
}

void TestItemWiseSales::displayNames()
{
    QFETCH(QString, user);
    QFETCH(bool, teamView);
    QFETCH(QString, shown);
    ItemwiseReport report(kStart, kEnd, {invoice(user, "2026-03-02", QJsonArray{line("X", 1, 1, 1)})}, teamView, kUsers);
    QCOMPARE(report.allRows().first().userQuantities.first().fullName, shown);
    QCOMPARE(report.showsUserFilter(), teamView);
}

void TestItemWiseSales::userFilter()
{
    ItemwiseReport report(kStart, kEnd, invoices(kDay), true, kUsers);
    QSignalSpy changes(&report, &ItemwiseReport::changed);
    report.toggleExpandItem(report.allRows().first());
    QVERIFY(report.canExpand(report.allRows().first()));

    report.selectUser(QStringLiteral("bob@shop.test"));
    QCOMPARE(codes(report.searchFilteredItems()), (QStringList{"milk", "SUGAR"}));
    const ItemwiseRow &sugar = report.searchFilteredItems().at(1);
    QCOMPARE(sugar.quantity, 3.0);
    QCOMPARE(sugar.amount, 15000.0);
    QCOMPARE(sugar.rate, 5000.0);
    QCOMPARE(sugar.transactions, 3); // over all users
    QCOMPARE(sugar.users, QStringList{"bob@shop.test"});
    QVERIFY(!report.canExpand(sugar));
    QCOMPARE(report.allRows().first().quantity, 6.0); // stored rows unchanged

    report.selectUser(QStringLiteral("nobody@shop.test"));
    QVERIFY(report.searchFilteredItems().isEmpty());

    report.selectUser(std::nullopt);
    QCOMPARE(codes(report.searchFilteredItems()), (QStringList{"milk", "SUGAR", "SOAP"}));
    QVERIFY(report.isExpanded(report.allRows().first()));
    QCOMPARE(changes.size(), 4);
}

void TestItemWiseSales::sorting()
{
    ItemwiseReport report(kStart, kEnd, invoices(kDay), false, std::nullopt);
    // First order: quantity, largest first.
    QCOMPARE(codes(report.shownRows()), (QStringList{"milk", "SUGAR", "SOAP"}));
    report.toggleSort(ItemwiseSortColumn::Name);
    QVERIFY(!report.isAscending());
    QCOMPARE(codes(report.shownRows()), (QStringList{"milk", "SUGAR", "SOAP"})); // "fresh Milk" > "Sugar 1kg" > "Bar Soap"
    report.toggleSort(ItemwiseSortColumn::Name);
    QVERIFY(report.isAscending());
    QCOMPARE(codes(report.shownRows()), (QStringList{"SOAP", "SUGAR", "milk"}));
    report.toggleSort(ItemwiseSortColumn::Amount);
    QVERIFY(!report.isAscending());
    QCOMPARE(codes(report.shownRows()), (QStringList{"SUGAR", "milk", "SOAP"}));
    report.toggleSort(ItemwiseSortColumn::Rate);
    QCOMPARE(codes(report.shownRows()), (QStringList{"SUGAR", "SOAP", "milk"}));
    report.selectUser(QStringLiteral("amina@shop.test"));
    report.setSearchText(QStringLiteral("s"));
    report.clearAllFilters();
    QCOMPARE(report.sortColumn(), ItemwiseSortColumn::Rate);
    QCOMPARE(codes(report.searchFilteredItems()), (QStringList{"SUGAR", "SOAP", "milk"}));
    QCOMPARE(report.searchText(), QString());
}

void TestItemWiseSales::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("capitals and blanks") << "  SUGar " << QStringList{"SUGAR"};
    QTest::newRow("by code") << "MILK" << QStringList{"milk"};
    QTest::newRow("by name") << "bar so" << QStringList{"SOAP"};
    QTest::newRow("unit is not searched") << "ltr" << QStringList{};
    QTest::newRow("empty keeps all") << "   " << QStringList{"milk", "SUGAR", "SOAP"};
}

void TestItemWiseSales::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    ItemwiseReport report(kStart, kEnd, invoices(kDay), false, std::nullopt);
    report.setSearchText(text);
    QCOMPARE(codes(report.searchFilteredItems()), found);
}

void TestItemWiseSales::modelFollowsTheReport()
{
    ItemwiseReport report(kStart, kEnd, invoices(kDay), true, kUsers);
    ItemwiseSalesModel model(report);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.headerData(ItemwiseSalesModel::RateColumn, Qt::Horizontal).toString(), QStringLiteral("Rate (UGX)"));
    QCOMPARE(ItemwiseSalesModel::sortColumnFor(ItemwiseSalesModel::ItemColumn), ItemwiseSortColumn::Name);
    QVERIFY(!ItemwiseSalesModel::sortColumnFor(ItemwiseSalesModel::IndexColumn));

    const int sugar = 1;
    auto cell = [&](int row, int column, int role = Qt::DisplayRole) { return model.index(row, column).data(role); };
    QCOMPARE(cell(sugar, ItemwiseSalesModel::IndexColumn).toString(), QStringLiteral("2"));
    QCOMPARE(cell(sugar, ItemwiseSalesModel::QuantityColumn).toString(), QStringLiteral("6 Kg"));
    QCOMPARE(cell(sugar, ItemwiseSalesModel::AmountColumn).toString(), QStringLiteral("UGX 30,000"));
    QCOMPARE(cell(sugar, ItemwiseSalesModel::RateColumn).toString(), QStringLiteral("UGX 5,000"));
    QCOMPARE(cell(0, ItemwiseSalesModel::ItemColumn, ItemwiseSalesModel::BadgeLetterRole).toString(),
             QStringLiteral("F"));
    QVERIFY(cell(sugar, 0, ItemwiseSalesModel::ExpandableRole).toBool());
    QVERIFY(!cell(0, 0, ItemwiseSalesModel::ExpandableRole).toBool());
    QCOMPARE(model.breakdownAt(sugar).size(), 2);

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    report.toggleExpandItem(*model.rowAt(sugar));
    QVERIFY(cell(sugar, 0, ItemwiseSalesModel::ExpandedRole).toBool());
    report.setSearchText(QStringLiteral("soap"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(cell(0, ItemwiseSalesModel::IndexColumn).toString(), QStringLiteral("1"));
    QCOMPARE(resets.size(), 2);

    QCOMPARE(Itemwise::formatQuantity(-2.5), QStringLiteral("-3"));
    QCOMPARE(Itemwise::formatQuantity(12345.4), QStringLiteral("12345"));
    QCOMPARE(report.periodText(), QStringLiteral("01 Mar 2026 - 07 Mar 2026"));
}

QTEST_GUILESS_MAIN(TestItemWiseSales)
#include "tst_ItemWiseSales.moc"
