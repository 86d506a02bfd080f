/*
 * Checks SalesFilters against fixed JSON records: which sales and payments pass a date range, a
 * status and a search text, and how records and user totals add up to the summary of one user or a
 * team. Small helpers turn JSON text into the record lists the filters take and reduce a result to
 * its names, so a comparison covers both membership and order. The date, invoice and payment tests
 * share one constant range, the whole of 15 January 2026. The current time is passed in rather
 * than read from the clock, so the results do not depend on the day of the run.
 */
#include "core/sales/SalesFilters.h"
#include "core/sales/SalesStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// The date, status and search filters and the summaries of the workspace.
class TestSalesWorkspaceFilters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls a `_data` slot first and then its test once for each row added there. The two
    // are matched by name, so rename them together or QFETCH finds no data.
    void dateTest_data();
    void dateTest();
    void invoiceFilter_data();
    void invoiceFilter();
    void paymentFilter_data();
    void paymentFilter();
    void filtersAgreeWithDateTest();
    void ownSummary();
    void teamSummary();
    void quickRanges_data();
    void quickRanges();
};

namespace {

QJsonObject obj(const QByteArray &json)
{
    // Text that is not a JSON object gives an empty object and no error, so a typing slip in a
    // fixture shows up only as a record without fields.
    return QJsonDocument::fromJson(json).object();
}

SalesRecordList list(const QByteArray &json)
{
    SalesRecordList out;
    // array() returns a value of its own, which the loop keeps alive after the document temporary
    // is gone. An element that is not an object becomes an empty record; it is not skipped.
    for (const QJsonValue &v : QJsonDocument::fromJson(json).array())
        out.append(v.toObject());
    return out;
}

QStringList names(const SalesRecordList &records)
{
    QStringList out;
    // A record without a name adds an empty string, so the result is as long as the record list
    // and a surplus record still makes the comparison fail.
    for (const SalesRecord &r : records)
        out << r.value(QStringLiteral("name")).toString();
    return out;
}

// Local time, the first and last whole second of one day. The expected lists rest on these two
// values: moving either end changes which of the records dated 14 to 17 January pass.
const QDateTime kFrom(QDate(2026, 1, 15), QTime(0, 0));
const QDateTime kTo(QDate(2026, 1, 15), QTime(23, 59, 59));

// INV-4 and INV-5 are Paid as well and drop out only by their dates, one too early and one
// missing. INV-3 has no status and two blanks in its customer. A record added inside the range
// changes the expected lists of several rows.
const QByteArray kInvoices = R"([
  {"name":"INV-1","customer":"Kato Traders","owner":"a@x","actual_owner":"b@x","status":"Paid","posting_date":"2026-01-15",
   "items":[{"item_code":"SUGAR-1KG","item_name":"Sugar 1kg"}]},
  {"name":"INV-2","customer":"Apio Grocery","owner":"a@x","status":"Unpaid","posting_date":"2026-01-16 18:00:00"},
  {"name":"INV-3","customer":"Mukasa  Stores","owner":"a@x","posting_date":"2026-01-15"},
  {"name":"INV-4","customer":"Old","owner":"a@x","status":"Paid","posting_date":"2026-01-14"},
  {"name":"INV-5","customer":"None","owner":"a@x","status":"Paid"},
  {"name":"RET-1","customer":"Kato Traders","owner":"a@x","status":"Return","is_return":1,"posting_date":"2026-01-15"}
])";

} // namespace

void TestSalesWorkspaceFilters::dateTest_data()
{
    // A bare literal streamed into a row is stored as a QString, so the values of this QByteArray
    // column have to be wrapped explicitly.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("passes");
    // The rows put the limits a day outside the range. Midnight on the 14th, exactly one day
    // before the start, fails, and one second later passes. At the other end 16 January 23:59:58
    // passes and midnight on the 17th fails.
    QTest::newRow("the day itself") << QByteArray(R"({"posting_date":"2026-01-15"})") << true;
    QTest::newRow("the following day") << QByteArray(R"({"posting_date":"2026-01-16"})") << true;
    QTest::newRow("late on the following day") << QByteArray(R"({"posting_date":"2026-01-16 23:59:58"})") << true;
    QTest::newRow("the day after that") << QByteArray(R"({"posting_date":"2026-01-17"})") << false;
    QTest::newRow("the previous day") << QByteArray(R"({"posting_date":"2026-01-14"})") << false;
    QTest::newRow("the previous day, just after midnight") << QByteArray(R"({"posting_date":"2026-01-14T00:00:01"})") << true;
    // Without a readable date a record belongs to no range: a missing key, a number and a text
    // with month 13 are turned down alike.
    QTest::newRow("missing") << QByteArray(R"({})") << false;
    QTest::newRow("not a text") << QByteArray(R"({"posting_date":20260115})") << false;
    QTest::newRow("not a date") << QByteArray(R"({"posting_date":"2026-13-45"})") << false;
}

void TestSalesWorkspaceFilters::dateTest()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, passes);
    QCOMPARE(SalesFilters::passesDateTest(obj(record), kFrom, kTo), passes);
}

void TestSalesWorkspaceFilters::invoiceFilter_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // "All" switches the status test off, so INV-3 stays although it has no status.
    QTest::newRow("all: returns stay, dates apply") << "All" << "" << QStringList{"INV-1", "INV-2", "INV-3", "RET-1"};
    QTest::newRow("status is exact") << "Paid" << "" << QStringList{"INV-1"};
    QTest::newRow("status in another letter case") << "paid" << "" << QStringList{};
    QTest::newRow("customer") << "All" << "kato" << QStringList{"INV-1", "RET-1"};
    // b@x occurs only in the actual_owner of INV-1, so this row shows that the search reads that
    // key.
    QTest::newRow("credited user") << "All" << "b@x" << QStringList{"INV-1"};
    QTest::newRow("item name") << "All" << "sugar" << QStringList{"INV-1"};
    // The search text is not trimmed. "mukasa " finds the first of the two blanks in "Mukasa
    // Stores", while " apio" misses "Apio Grocery" because no blank stands before the name.
    QTest::newRow("a blank is matched as typed") << "All" << "mukasa " << QStringList{"INV-3"};
    QTest::newRow("leading blank matches nothing else") << "All" << " apio" << QStringList{};
    QTest::newRow("status and search together") << "Unpaid" << "inv" << QStringList{"INV-2"};
}

void TestSalesWorkspaceFilters::invoiceFilter()
{
    QFETCH(QString, status);
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QCOMPARE(names(SalesFilters::filterInvoices(list(kInvoices), status, query, kFrom, kTo)), expected);
}

void TestSalesWorkspaceFilters::paymentFilter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no search: the date test alone") << "" << QStringList{"P1", "P2"};
    // P3 and P4 are cash payments too, but 10 January and a missing date keep them out: the search
    // narrows what the date test lets through.
    QTest::newRow("mode of payment") << "cash" << QStringList{"P1"};
    QTest::newRow("party") << "kato" << QStringList{"P2"};
    QTest::newRow("payment type") << "receive" << QStringList{"P1", "P2"};
}

void TestSalesWorkspaceFilters::paymentFilter()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    const SalesRecordList payments = list(R"([
        {"name":"P1","party":"Apio","mode_of_payment":"Cash","payment_type":"Receive","posting_date":"2026-01-15"},
        {"name":"P2","party":"Kato","mode_of_payment":"Mobile Money","payment_type":"receive","posting_date":"2026-01-15"},
        {"name":"P3","party":"Kato","mode_of_payment":"Cash","posting_date":"2026-01-10"},
        {"name":"P4","party":"Kato","mode_of_payment":"Cash"}])");
    QCOMPARE(names(SalesFilters::filterPayments(payments, query, kFrom, kTo)), expected);
}

// The filters judge each posting date once per filtering: records that share
// a date, in two different ranges, still pass exactly as the date test says.
void TestSalesWorkspaceFilters::filtersAgreeWithDateTest()
{
    const QStringList dates = {"2026-01-15", "2026-01-16 23:59:58", "2026-01-17", "2026-01-14",
                               "2026-01-14T00:00:01", "2026-13-45", "2026-01-15", "2026-01-17"};
    SalesRecordList records;
    // Eight dates repeated three times make 24 records. In the first range positions 0, 1, 4 and 6
    // of the dates pass, which gives records 0, 1, 4, 6, 9, 12, 14, 17, 20 and 22.
    for (int i = 0; i < 3 * dates.size(); ++i) {
        QJsonObject r{{"name", QString::number(i)}};
        // Records 8 and 16 would repeat the first date; they get a number instead, so a value that
        // is not text sits among dates already judged.
        if (i % dates.size() != 0 || i == 0)
            r.insert(QStringLiteral("posting_date"), dates.at(i % dates.size()));
        else
            r.insert(QStringLiteral("posting_date"), 20260115);
        records.append(r);
    }
    // The same texts change their verdict between ranges: "2026-01-15" passes the first and fails
    // the second, "2026-01-17" the reverse. A verdict kept from one call to the next would show
    // here.
    const QList<std::pair<QDateTime, QDateTime>> ranges = {
        {kFrom, kTo}, {kFrom.addDays(2), kTo.addDays(2)}, {kFrom.addDays(-1), kTo}};
    for (const auto &[from, to] : ranges) {
        QStringList expected;
        for (const SalesRecord &r : records)
            if (SalesFilters::passesDateTest(r, from, to))
                expected << r.value(QStringLiteral("name")).toString();
        // Each range has to let some records through and stop others; otherwise a filter that
        // passes everything or nothing could agree by accident.
        QVERIFY(!expected.isEmpty() && expected.size() < records.size());
        QCOMPARE(names(SalesFilters::filterInvoices(records, "All", "", from, to)), expected);
        QCOMPARE(names(SalesFilters::filterPayments(records, "", from, to)), expected);
    }
}

void TestSalesWorkspaceFilters::ownSummary()
{
    UserSummary own;
    own.email = QStringLiteral("a@x");
    own.totalSales = 1000;
    own.totalReturns = 100;
    own.totalPayments = 50;
    own.recomputeNet();
    const SalesRecordList filtered = list(R"([
        {"name":"A","status":"Paid","display_amount":600},
        {"name":"B","status":"Returned","display_amount":0},
        {"name":"C","grand_total":"400"},
        {"name":"V","status":"Cancelled","display_amount":500},
        {"name":"R","status":"Return","is_return":1,"display_amount":-100}])");

    const SalesStatusSummary s = SalesFilters::ownSummary(&own, filtered);
    // A wholly returned sale (and one without a display amount) counts under
    // its status but not in the invoice count; a voided one counts nowhere.
    QCOMPARE(s.invoiceCount, 1);
    QCOMPARE(s.counts.keys(), (QStringList{"Paid", "Returned", "Unknown"}));
    QCOMPARE(s.counts.value(QStringLiteral("Returned")), 1);
    // C has neither a status nor a display amount, so it goes under "Unknown" with its grand
    // total, given as text, as the amount.
    QCOMPARE(s.amounts.value(QStringLiteral("Unknown")), 400.0);
    QCOMPARE(s.totals.sales, 1000.0);
    QCOMPARE(s.totals.netSales, 900.0);
    // The payments come from the user's summary; the filtered records hold sales only.
    QCOMPARE(s.totals.payments, 50.0);

    // Shares of the breakdown: they can pass 100 % in the own view; none without invoices.
    QCOMPARE(SalesStatus::share(s.counts.value(QStringLiteral("Paid")), s.invoiceCount), 100.0);
    QCOMPARE(SalesStatus::share(3, 2), 150.0);
    // Without invoices the share is 0, not a division by zero.
    QCOMPARE(SalesStatus::share(1, 0), 0.0);

    // Without a summary of the user the result stays empty, even though the filtered list has
    // records.
    const SalesStatusSummary none = SalesFilters::ownSummary(nullptr, filtered);
    QCOMPARE(none.invoiceCount, 0);
    QVERIFY(none.counts.isEmpty());
    QCOMPARE(none.totals, SalesTotals());
}

void TestSalesWorkspaceFilters::teamSummary()
{
    UserSummary a;
    a.email = QStringLiteral("a@x");
    a.totalSales = 100;
    UserSummary b;
    b.email = QStringLiteral("b@x");
    b.totalSales = 50;
    SalesRecordsByUser byUser;
    // The Paid sale has a display amount of 0 and still counts in the team view, unlike the wholly
    // returned one in the own view. The return beside it does not count.
    byUser[QStringLiteral("a@x")] = list(R"([{"status":"Paid","display_amount":0},{"is_return":1,"grand_total":-5}])");
    byUser[QStringLiteral("b@x")] = list(R"([{"status":"Unpaid","display_amount":50},{"status":"canceled","display_amount":80}])");
    byUser[QStringLiteral("c@x")] = list(R"([{"status":"Paid","display_amount":70}])");

    // c@x has records but is not listed, so its Paid sale stays out. a@x is listed twice and its
    // records are still counted once.
    const SalesStatusSummary s = SalesFilters::teamSummary({a, b, a}, byUser);
    QCOMPARE(s.invoiceCount, 2); // every sale of the scope's users, each user once
    QCOMPARE(s.counts.value(QStringLiteral("Paid")), 1);
    QCOMPARE(s.counts.value(QStringLiteral("Unpaid")), 1);
    QVERIFY(!s.counts.contains(QStringLiteral("canceled")));
    // 100 + 50 + 100: the totals follow the list, so the repeated summary adds its sales again.
    QCOMPARE(s.totals.sales, 250.0); // summed per listed summary
}

void TestSalesWorkspaceFilters::quickRanges_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("range");
    QTest::addColumn<QDate>("first");
    QTest::newRow("today") << QDate(2026, 1, 15) << int(SalesQuickRange::Today) << QDate(2026, 1, 15);
    // Weeks start on Monday. 12 January 2026 is a Monday and its own first day; Sunday the 18th
    // goes back six days to the same date.
    QTest::newRow("week on a Monday") << QDate(2026, 1, 12) << int(SalesQuickRange::Week) << QDate(2026, 1, 12);
    QTest::newRow("week on a Sunday") << QDate(2026, 1, 18) << int(SalesQuickRange::Week) << QDate(2026, 1, 12);
    QTest::newRow("month on the first") << QDate(2026, 2, 1) << int(SalesQuickRange::Month) << QDate(2026, 2, 1);
    QTest::newRow("month") << QDate(2026, 2, 20) << int(SalesQuickRange::Month) << QDate(2026, 2, 1);
}

void TestSalesWorkspaceFilters::quickRanges()
{
    QFETCH(QDate, today);
    QFETCH(int, range);
    QFETCH(QDate, first);
    // The clock stands at 15:30, yet the range starts at midnight and runs to the last second of
    // the day, so the time of day must not leak into either end.
    const auto [from, to] = SalesFilters::quickRange(SalesQuickRange(range), QDateTime(today, QTime(15, 30)));
    QCOMPARE(from, QDateTime(first, QTime(0, 0)));
    QCOMPARE(to, QDateTime(today, QTime(23, 59, 59)));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSalesWorkspaceFilters)
#include "tst_SalesWorkspaceFilters.moc"
