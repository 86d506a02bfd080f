/*
 * Checks a sales record that lays members worked out by the program over the JSON object received
 * from the server. A member set later hides the server's one of the same name in lookups and in
 * the JSON output, while the server's object stays as it came. Copies must then be free to differ
 * in what was set on them. The first test goes through members by key, the second through the
 * typed field setters.
 */
#include "core/sales/SalesRecord.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Text that does not parse gives an empty object, so a typing error in a row shows as a failed
// comparison.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TestSalesRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void workedOutMembersStandInForTheServers_data();
    void workedOutMembersStandInForTheServers();
    void copiesKeepTheirOwnMembers();
};

void TestSalesRecord::workedOutMembersStandInForTheServers_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("inserted");
    QTest::addColumn<QString>("expected"); // the whole record afterwards, as toJson() gives it

    QTest::newRow("status replaces the server's")
        << R"({"name": "S1", "status": "Unpaid"})" << "status" << QJsonValue("Paid")
        << R"({"name": "S1", "status": "Paid"})";
    QTest::newRow("a number where there was none")
        << R"({"name": "S1"})" << "paid_amount" << QJsonValue(250.5) << R"({"name": "S1", "paid_amount": 250.5})";
    QTest::newRow("a flag")
        << R"({"name": "P1"})" << "is_refund" << QJsonValue(true) << R"({"name": "P1", "is_refund": true})";
    // Nothing is converted to the kind the member had before: the number 10 gives way to the text
    // "ten".
    QTest::newRow("a value of another kind is kept as given")
        << R"({"name": "S1", "paid_amount": 10})" << "paid_amount" << QJsonValue("ten")
        << R"({"name": "S1", "paid_amount": "ten"})";
    QTest::newRow("a member the workspace does not work out goes into the record")
        << R"({"name": "S1"})" << "remarks" << QJsonValue("x") << R"({"name": "S1", "remarks": "x"})";
    // An empty text must hide the server's "a@x", not count as unset and let it through.
    QTest::newRow("an empty text is still a text")
        << R"({"custom_user": "a@x"})" << "custom_user" << QJsonValue("") << R"({"custom_user": ""})";
}

void TestSalesRecord::workedOutMembersStandInForTheServers()
{
    QFETCH(QString, server);
    QFETCH(QString, key);
    QFETCH(QJsonValue, inserted);
    QFETCH(QString, expected);

    SalesRecord r(obj(server.toUtf8().constData()));
    r.insert(key, inserted);
    const QJsonObject want = obj(expected.toUtf8().constData());
    QCOMPARE(r.toJson(), want);
    QCOMPARE(r.value(key), want.value(key));
    // Lookup by Latin-1 view must agree with lookup by QString. The view points into a temporary
    // that lives until the end of this statement, so it must not be kept.
    QCOMPARE(r.value(QLatin1StringView(key.toLatin1())), want.value(key));
    QVERIFY(r.contains(QLatin1StringView(key.toLatin1())));
    QCOMPARE(r.value(QStringLiteral("missing")), QJsonValue(QJsonValue::Undefined));
}

void TestSalesRecord::copiesKeepTheirOwnMembers()
{
    SalesRecord a(obj(R"({"name": "S1", "grand_total": 500})"));
    a.setText(SalesRecord::Field::Status, QStringLiteral("Paid"));
    SalesRecord b = a;
    b.setText(SalesRecord::Field::Status, QStringLiteral("Return"));
    b.setNumber(SalesRecord::Field::DisplayAmount, -500);
    QCOMPARE(a.value("status").toString(), QStringLiteral("Paid"));
    // The amount was set on the copy after copying, so it must not appear in the source.
    QVERIFY(!a.has(SalesRecord::Field::DisplayAmount));
    QCOMPARE(b.value("status").toString(), QStringLiteral("Return"));
    QCOMPARE(b.value("display_amount").toDouble(), -500.0);
    // What was set differs, yet both still carry the same server object; equality of whole records
    // takes in the set members too.
    QCOMPARE(a.serverRecord(), b.serverRecord());
    QVERIFY(!(a == b));
    QVERIFY(SalesRecord().isEmpty());
}

QTEST_GUILESS_MAIN(TestSalesRecord)
#include "tst_SalesRecord.moc"
