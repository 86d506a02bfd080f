/*
 * Checks how a customer statement message becomes ledger rows with a running balance, and how its
 * amounts, dates and file name are written. JSON text is parsed, passed through
 * StatementLedger::process() and flattened by describe() into one string per row, so a whole
 * ledger compares as a string list. Totals are checked apart from the rows, because the closing
 * balance does not come from them. The formatting functions are called on their own and need no
 * ledger.
 */
#include "core/accounts/StatementLedger.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that is not valid JSON gives an empty object instead of an error; grouping() checks for
// that, so a typo in a row's JSON cannot pass as a statement without entries.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// "voucher|debit|credit|balance|remarks|cost centre|type|date" per row.
QStringList describe(const StatementLedger &l)
{
    // Numbers use arg()'s default format, which drops trailing zeros and keeps six significant
    // digits: 2000.0 reads "2000" and 1500.75 just fits. The four texts go in with a single arg()
    // call, so a "%7" inside the remarks would not be replaced by the voucher type.
    QStringList out;
    for (const StatementLedgerRow &r : l.transactions)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                   .arg(r.voucherNo)
                   .arg(r.debit)
                   .arg(r.credit)
                   .arg(r.balance)
                   .arg(r.remarks, r.costCenter, r.voucherType, r.date);
    return out;
}

} // namespace

class TestStatementLedger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void grouping_data();
    void grouping();
    void totalsAndAbsentMessage();
    void money_data();
    void money();
    void dates_data();
    void dates();
    void fileName();
};

void TestStatementLedger::grouping_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("rows");

    // 5000 + 2000 = 7000, then 7000 - 3000 = 4000. Rows keep the order of the message: PAY-1 stays
    // second although its date is earlier.
    QTest::newRow("running balance from the opening balance")
        << QByteArray(R"({"balance_brought_forward":5000,"gl_entries":[
            {"voucher_no":"SINV-1","voucher_type":"Sales Invoice","posting_date":"2025-01-03","debit":2000,"credit":0},
            {"voucher_no":"PAY-1","voucher_type":"Payment Entry","posting_date":"2025-01-02","debit":0,"credit":3000}]})")
        << QStringList{QStringLiteral("SINV-1|2000|0|7000|||Sales Invoice|2025-01-03"),
                       QStringLiteral("PAY-1|0|3000|4000|||Payment Entry|2025-01-02")};
    // V1 sums to 100 + 50 + 1 + 1 = 152 debit and 10 credit, so 142. It stands where it first
    // appeared and takes in its later entries before V2 is counted: 142 - 40 = 102. "late" is
    // already contained in "Sold goods, late", so just "Extra" is added.
    QTest::newRow("same voucher summed, remarks joined, equal and contained ones not repeated")
        << QByteArray(R"({"gl_entries":[
            {"voucher_no":"V1","debit":100,"remarks":"Sold goods, late"},
            {"voucher_no":"V2","credit":40,"remarks":"Cash"},
            {"voucher_no":"V1","debit":50,"credit":10,"remarks":"late"},
            {"voucher_no":"V1","debit":1,"remarks":"Sold goods, late"},
            {"voucher_no":"V1","debit":1,"remarks":"Extra"}]})")
        << QStringList{QStringLiteral("V1|152|10|142|Sold goods, late, Extra|||"),
                       QStringLiteral("V2|0|40|102|Cash|||")};
    // An entry with neither debit nor credit is dropped before grouping, so its remarks, date,
    // type and cost centre leave no trace. The amount sent as text, "1500.75", still counts as a
    // number.
    QTest::newRow("zero entry skipped: group takes the next entry's date, type and cost centre")
        << QByteArray(R"({"gl_entries":[
            {"voucher_no":"V1","voucher_type":"Journal Entry","posting_date":"2025-01-01","debit":0,"credit":0,"remarks":"ignored","cost_center":"A"},
            {"voucher_no":"V1","voucher_type":"Sales Invoice","posting_date":"2025-01-05","debit":"1500.75","cost_center":"B"}]})")
        << QStringList{QStringLiteral("V1|1500.75|0|1500.75||B|Sales Invoice|2025-01-05")};
    // S1 has no cost centre and takes "Main" from its invoice; S2 keeps "Own" whatever its two
    // invoices say; S3 has no invoice and stays blank. The entry with an empty voucher number must
    // not pick up "X" from the invoice with an empty name.
    QTest::newRow("cost centre looked up only when the entry has none")
        << QByteArray(R"({"sales_invoice_data":[{"invoice_name":"S1","cost_center":"Main"},{"invoice_name":"S2","cost_center":"Old"},
                            {"invoice_name":"S2","cost_center":"New"},{"invoice_name":"","cost_center":"X"}],
            "gl_entries":[{"voucher_no":"S1","debit":10},{"voucher_no":"S2","debit":10,"cost_center":"Own"},
                          {"voucher_no":"S3","debit":10},{"voucher_no":"","debit":1}]})")
        << QStringList{QStringLiteral("S1|10|0|10||Main||"), QStringLiteral("S2|10|0|20||Own||"),
                       QStringLiteral("S3|10|0|30||||"), QStringLiteral("|1|0|31||||")};
    // The first and third entries meet in one group, 5 - 2 = 3, and A follows with 3 + 1 = 4.
    QTest::newRow("entries without a voucher number form one group")
        << QByteArray(R"({"gl_entries":[{"debit":5},{"voucher_no":"A","debit":1},{"credit":2}]})")
        << QStringList{QStringLiteral("|5|2|3||||"), QStringLiteral("A|1|0|4||||")};
    // "1,500" is read as 0, as are true and null, so those entries are dropped like any zero
    // entry. The bare 5 is no object and is passed over, which leaves P alone.
    QTest::newRow("balance below zero; text amounts with commas count as 0; odd members tolerated")
        << QByteArray(R"({"gl_entries":[{"voucher_no":"P","credit":2500},{"voucher_no":"Q","debit":"1,500"},
                                          5, {"voucher_no":7,"debit":true,"credit":null}]})")
        << QStringList{QStringLiteral("P|0|2500|-2500||||")};
    // A voucher number sent as a number is shown as missing, yet stays its
    // own voucher's: it merges neither with the entries that have none nor
    // with another voucher, and each row keeps its own figures. Other texts
    // of another kind read as missing too.
    QTest::newRow("voucher numbers of another kind")
        << QByteArray(R"({"gl_entries":[{"voucher_no":-1,"voucher_type":7,"debit":100,"remarks":5,"cost_center":3},
                                          {"debit":10},
                                          {"voucher_no":-2,"debit":20,"posting_date":20250101},
                                          {"voucher_no":-1,"credit":40},
                                          {"voucher_no":["V9"],"debit":1},
                                          {"voucher_no":"-1","debit":2}]})")
        << QStringList{QStringLiteral("|100|40|60||||"), QStringLiteral("|10|0|70||||"), QStringLiteral("|20|0|90||||"),
                       QStringLiteral("|1|0|91||||"), QStringLiteral("-1|2|0|93||||")};
    // The object is not treated as a list of one entry: its voucher yields no row.
    QTest::newRow("gl_entries not a list") << QByteArray(R"({"gl_entries":{"voucher_no":"A","debit":1}})")
                                           << QStringList{};
}

void TestStatementLedger::grouping()
{
    QFETCH(QByteArray, message);
    QFETCH(QStringList, rows);
    const QJsonObject m = parse(message.constData());
    // Guards against a malformed message, which would otherwise satisfy the rows that expect an
    // empty list.
    QVERIFY(!m.isEmpty());
    QCOMPARE(describe(StatementLedger::process(m)), rows);
}

void TestStatementLedger::totalsAndAbsentMessage()
{
    const StatementLedger l = StatementLedger::process(parse(R"({"balance_brought_forward":"5000",
        "grand_total_amount":2000,"total_paid_amount":3000.5,"outstanding_amount":-300,
        "gl_entries":[{"voucher_no":"A","debit":999}]})"));
    QCOMPARE(l.openingBalance, 5000.0);
    // 5000 + 2000 - 3000.5 = 3999.5, with the opening balance sent as text. The last row reaches
    // 5000 + 999 = 5999, so the two figures may disagree.
    QCOMPARE(l.closingBalance, 3999.5); // from the totals, not from the rows
    QCOMPARE(l.outstandingAmount, -300.0);
    QCOMPARE(l.transactions.constLast().balance, 5999.0);
    QCOMPARE(l.totalDebit(), 999.0);
    QVERIFY(!l.isEmpty());

    const StatementLedger none = StatementLedger::process(std::nullopt);
    QVERIFY(none.isEmpty());
    QCOMPARE(none.closingBalance, 0.0);
    // An opening balance alone, without entries, already makes a statement worth showing;
    // isEmpty() is true for an absent message.
    QVERIFY(!StatementLedger::process(parse(R"({"balance_brought_forward":5000})")).isEmpty());
}

void TestStatementLedger::money_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("withSign");
    // A positive amount is money owed. signedBalance() turns the sign round, so a debt shows with
    // a minus and a credit without one.
    QTest::newRow("owed") << 1234.0 << QStringLiteral("1,234") << QStringLiteral("-1,234");
    QTest::newRow("credit") << -1234.0 << QStringLiteral("-1,234") << QStringLiteral("1,234");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0") << QStringLiteral("0");
    // A fraction is written to the cent; less than half a cent is nothing.
    QTest::newRow("fraction") << 1500.5 << QStringLiteral("1,500.50") << QStringLiteral("-1,500.50");
    QTest::newRow("tiny owed") << 0.2 << QStringLiteral("0.20") << QStringLiteral("-0.20");
    // Rounding goes by size and the sign is kept: 0.005 becomes one cent, shown as "-0.01" in the
    // signed form.
    QTest::newRow("half a cent rounds away") << 0.005 << QStringLiteral("0.01") << QStringLiteral("-0.01");
    // What rounds to zero cents is written as a plain "0", without decimals and without a minus in
    // the signed form.
    QTest::newRow("below half a cent") << 0.004 << QStringLiteral("0") << QStringLiteral("0");
    QTest::newRow("credit with a fraction") << -2714.4 << QStringLiteral("-2,714.40") << QStringLiteral("2,714.40");
}

void TestStatementLedger::money()
{
    QFETCH(double, amount);
    QFETCH(QString, plain);
    QFETCH(QString, withSign);
    QCOMPARE(StatementLedger::formatAmount(amount), plain);
    QCOMPARE(StatementLedger::signedBalance(amount), withSign);
}

void TestStatementLedger::dates_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("date") << QStringLiteral("2025-01-31") << QStringLiteral("31/01/25");
    // A time after the date is ignored, whether a blank or a "T" separates them.
    QTest::newRow("date and time") << QStringLiteral("2025-01-31 10:15:00") << QStringLiteral("31/01/25");
    QTest::newRow("iso date-time") << QStringLiteral("2025-12-01T23:59:59") << QStringLiteral("01/12/25");
    QTest::newRow("empty") << QString() << QString();
    // Only the year-first form is read here; a day-first date gives an empty text and is not
    // passed through unchanged.
    QTest::newRow("unreadable") << QStringLiteral("31/01/2025") << QString();
}

void TestStatementLedger::dates()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(StatementLedger::formatDate(in), out);
    QCOMPARE(StatementLedger::formatLongDate(QDate(2025, 1, 31)), QStringLiteral("31 Jan 2025"));
}

void TestStatementLedger::fileName()
{
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
    const QDateTime end(QDate(2025, 1, 31), QTime(23, 59, 59));
    // The name carries just the days of the range; the times 00:00 and 23:59:59 do not appear in
    // it.
    QCOMPARE(StatementLedger::fileName(QStringLiteral("Zed Kiosk"), start, end),
             QStringLiteral("Zed Kiosk_Customer_Statement_20250101_to_20250131.pdf"));
    // The leading dots are dropped and each character that is unfit for a file name becomes one
    // underscore: "/" before a, "\" before b, ":" before c, then six after c. The seventh
    // underscore there joins on "Customer".
    QCOMPARE(StatementLedger::fileName(QStringLiteral("../a\\b:c*?\"<>|"), start, end),
             QStringLiteral("_a_b_c_______Customer_Statement_20250101_to_20250131.pdf"));
    // A leading dot would make the saved file hidden on Unix-like systems, so it is removed
    // without an underscore in its place.
    QCOMPARE(StatementLedger::fileName(QStringLiteral(".hidden"), start, end),
             QStringLiteral("hidden_Customer_Statement_20250101_to_20250131.pdf"));
}

QTEST_GUILESS_MAIN(TestStatementLedger)
#include "tst_StatementLedger.moc"
