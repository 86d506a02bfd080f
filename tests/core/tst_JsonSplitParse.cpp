/*
 * Holds JsonSplitParse to the behaviour of QJsonDocument::fromJson: for the same bytes it must
 * give the same document, error code and error offset. The rows start from one generated report
 * and spoil or reshape one detail each, and each states how many members splitMembers should find,
 * with -1 standing for no value. The test checks that count first and then compares the two
 * parsers, so a row fixes both the way taken and its result.
 */
#include "core/format/JsonSplitParse.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

const QList<QByteArray> kPath{QByteArrayLiteral("message"), QByteArrayLiteral("data")};

// A report big enough to be read apart: `users` members of `sales` records
// each, with texts that hold brackets, quotes and escapes.
QByteArray report(int users, int sales, const QByteArray &between = QByteArray())
{
    // Record s of user u is numbered u * 1000 + s, so names stay distinct up to 1000 sales a user.
    // The text in `between` lands ahead of "data".
    QByteArray data;
    for (int u = 0; u < users; ++u) {
        QByteArray list;
        for (int s = 0; s < sales; ++s) {
            if (s)
                list += ',';
            list += R"({"name": "ACC-SINV-)" + QByteArray::number(u * 1000 + s)
                + R"(", "customer": "Kiosk {\"east\"} [2] \\ \u00e9", "grand_total": )" + QByteArray::number(s * 10.5)
                + R"(, "items": [{"qty": 1}, []], "ok": true, "none": null})";
        }
        if (u)
            data += ",\n  ";
        data += R"("user)" + QByteArray::number(u) + R"(@shop.test": {"full_name": "U", "sales": [)" + list + "]}";
    }
    return R"({"message": {"status": "success",)" + between + R"( "data": {)" + data + "}}, \"x\": [1]}";
}

} // namespace

class TestJsonSplitParse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsAsTheOrdinaryReaderDoes_data();
    void readsAsTheOrdinaryReaderDoes();
};

void TestJsonSplitParse::readsAsTheOrdinaryReaderDoes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("split"); // members read apart; -1: read whole

    const QByteArray big = report(12, 200);
    // Guards the rows below, which count on 12 * 200 records being large; the row read whole has
    // only 3 * 5.
    QVERIFY(big.size() > 300 * 1024);
    QTest::newRow("a report") << big << 12;
    QTest::newRow("indented") << QJsonDocument::fromJson(big).toJson(QJsonDocument::Indented) << 12;
    QTest::newRow("a small answer is read whole") << report(3, 5) << -1;

    QByteArray escaped = big;
    escaped.replace("\"user3@shop.test\"", "\"user3\\u0040shop.test\"");
    QTest::newRow("an escaped name") << escaped << -1;

    QByteArray repeated = big;
    repeated.replace("\"user3@shop.test\"", "\"user2@shop.test\"");
    QTest::newRow("a repeated name") << repeated << -1;

    // Both replacements must hit, or the brackets no longer pair up; the second relies on the
    // separator that report() writes.
    QByteArray notAnObject = big;
    notAnObject.replace("\"user4@shop.test\": {", "\"user4@shop.test\": [{");
    notAnObject.replace("}]},\n  \"user5", "}]}],\n  \"user5");
    QTest::newRow("a member that is not an object") << notAnObject << -1;

    // Record 2 of each user has 2 * 10.5 = 21, which becomes 2:1. Brackets still pair, so 12
    // members are found although none of them parses.
    QByteArray brokenInside = big;
    brokenInside.replace("\"grand_total\": 21", "\"grand_total\": 2:1");
    QTest::newRow("a fault inside a member") << brokenInside << 12;

    QTest::newRow("a fault after the report") << big + "x" << 12;
    QTest::newRow("a fault before the members") << report(12, 200, " \"a\": ,") << -1;
    // The last 40 bytes reach back into the last record, so its member never closes.
    QTest::newRow("cut short") << big.left(big.size() - 40) << -1;

    QByteArray noData = big;
    noData.replace("\"data\":", "\"rows\":");
    QTest::newRow("no member at the path") << noData << -1;
}

void TestJsonSplitParse::readsAsTheOrdinaryReaderDoes()
{
    QFETCH(QByteArray, json);
    QFETCH(int, split);

    const std::optional<qsizetype> members = JsonSplitParse::splitMembers(json, kPath);
    QCOMPARE(members.value_or(-1), qsizetype(split));

    QJsonParseError wantError{};
    const QJsonDocument want = QJsonDocument::fromJson(json, &wantError);
    QJsonParseError gotError{};
    // Starts from an error so that a good parse has to write NoError back; an untouched struct
    // would fail the comparison.
    gotError.error = QJsonParseError::GarbageAtEnd;
    const QJsonDocument got = JsonSplitParse::parse(json, kPath, &gotError);
    QCOMPARE(gotError.error, wantError.error);
    QCOMPARE(gotError.offset, wantError.offset);
    QCOMPARE(got, want);
    if (wantError.error == QJsonParseError::NoError)
        QCOMPARE(got.object().value("message").toObject().value("data").toObject().size(),
                 want.object().value("message").toObject().value("data").toObject().size());
}

QTEST_GUILESS_MAIN(TestJsonSplitParse)
#include "tst_JsonSplitParse.moc"
