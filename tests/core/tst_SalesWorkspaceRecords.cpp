/*
 * Checks how report data becomes lists and totals by user, with JSON text both as input and as
 * expected result. The attribution tests give a report to SalesRecords::attribute and compare the
 * lists and summaries it returns. The status tests pass invoice and payment maps to
 * SalesStatus::processInvoiceStatuses, which writes statuses and amounts into the records it is
 * given, so the results are read back from the same map. The excess cash tests parse an answer
 * into sums by user and by cost centre. Expected objects name only the keys that matter to a row,
 * and the current time is a fixed argument, so no result depends on the day of the run.
 */
#include "core/format/Json.h"
#include "core/sales/ExcessCash.h"
#include "core/sales/SalesRecords.h"
#include "core/sales/SalesStatus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Attribution of sales and payments to users, the user and cost-centre
// summaries, the invoice statuses and the excess cash of a range.
class TestSalesWorkspaceRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The tests share no records: each builds its own maps, which matters because the status step
    // changes the maps it receives.
    void toDouble_data();
    void toDouble();
    void formatCurrency_data();
    void formatCurrency();
    void attribution_data();
    void attribution();
    void attributedKeys();
    void costCenters();
    void statuses_data();
    void statuses();
    void userOverpaymentAndRefunds();
    void allocationOnlyFromOwnPayments();
    void unreadablePostingDateIsNotOverdue();
    void excessCash_data();
    void excessCash();
};

namespace {

QJsonObject obj(const char *json)
{
    // Malformed text gives an empty object without an error. Expectations pass through here too,
    // and an empty one has no keys to compare, so check the quoting when adding a row.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QJsonValue val(const char *json)
{
    // QJsonDocument takes an object or an array at the top level, so a bare 7 or null is wrapped
    // in an object and taken out again.
    const QByteArray wrapped = QByteArray("{\"v\":") + json + "}";
    return QJsonDocument::fromJson(wrapped).object().value(QStringLiteral("v"));
}

SalesOrderedMap<double> excessOf(const QJsonObject &o)
{
    SalesOrderedMap<double> m;
    // QJsonObject iterates its keys in sorted order, so the map is filled in that order whatever
    // the order in the JSON text.
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        m[it.key()] = it.value().toDouble();
    return m;
}

QHash<QString, QString> centersOf(const QJsonObject &o)
{
    QHash<QString, QString> m;
    // A value that is not text becomes an empty centre name; the user is still entered.
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        m.insert(it.key(), it.value().toString());
    return m;
}

QStringList names(const SalesRecordList &list)
{
    QStringList out;
    for (const SalesRecord &r : list)
        out << r.value(QStringLiteral("name")).toString();
    return out;
}

UserSummary summary(const QString &email, const QString &center = {}, double sales = 0.0)
{
    UserSummary s;
    s.email = email;
    s.costCenter = center;
    s.totalSales = sales;
    // Must follow the assignments: the net figures are derived from the totals and would otherwise
    // not reflect the sales set above.
    s.recomputeNet();
    return s;
}

// The pointer leads into the list passed in, so that list must outlive it and stay unchanged;
// never pass a temporary. Null means that the user has no summary, which some rows expect.
const UserSummary *find(const QList<UserSummary> &list, const QString &email)
{
    for (const UserSummary &s : list)
        if (s.email == email)
            return &s;
    return nullptr;
}

} // namespace

void TestSalesWorkspaceRecords::toDouble_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<double>("expected");
    // Numbers and numeric text keep their value and the other kinds give 0. A flag is not read as
    // 1, and a list is not read through its first element.
    QTest::newRow("numeric text") << "\"12.5\"" << 12.5;
    QTest::newRow("text that is not a number") << "\"abc\"" << 0.0;
    QTest::newRow("integer") << "7" << 7.0;
    QTest::newRow("null") << "null" << 0.0;
    QTest::newRow("flag") << "true" << 0.0;
    QTest::newRow("list") << "[1]" << 0.0;
}

void TestSalesWorkspaceRecords::toDouble()
{
    QFETCH(QString, json);
    QFETCH(double, expected);
    // constData() points into a temporary that lives until the end of this statement. val() copies
    // the text, so the pointer is not needed later; keeping it in a variable would leave it
    // dangling.
    QCOMPARE(SalesRecords::toDouble(val(json.toUtf8().constData())), expected);
    // An undefined value is what a lookup of a missing key returns, so absent amounts count as 0
    // too.
    QCOMPARE(SalesRecords::toDouble(QJsonValue(QJsonValue::Undefined)), 0.0);
}

void TestSalesWorkspaceRecords::formatCurrency_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << "null" << "0";
    // Whole amounts are shown without decimals and others with two: "2500" gives 2,500 while
    // 1234567.5 gives 1,234,567.50.
    QTest::newRow("numeric text") << "\"2500\"" << "2,500";
    QTest::newRow("text that is not a number") << "\"n/a\"" << "0";
    QTest::newRow("a fraction is kept") << "1234567.5" << "1,234,567.50";
    QTest::newRow("a half cent rounds away from zero") << "60750.505" << "60,750.51";
    // The sign is dropped, so a caller that needs to tell a return from a sale must show the
    // difference itself.
    QTest::newRow("negative shows its magnitude") << "-1500" << "1,500";
    QTest::newRow("small") << "999" << "999";
    QTest::newRow("below a shilling") << "0.4" << "0.40";
    // 0.004 rounds to nothing and is then shown as a whole amount, "0" and not "0.00". 0.4 in the
    // row above keeps its decimals.
    QTest::newRow("below a cent") << "0.004" << "0";
}

void TestSalesWorkspaceRecords::formatCurrency()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);
    QCOMPARE(SalesRecords::formatCurrency(val(json.toUtf8().constData())), expected);
}

// Each row: the report's data, the enabled users' cost centres, the excess
// cash by user; expected: the invoice and payment lists by user and the
// summaries (only the keys given are compared; "absent" lists users without one).
void TestSalesWorkspaceRecords::attribution_data()
{
    // The columns are QString because a bare literal streamed into a row is stored as one; the
    // test turns them into JSON.
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("centers");
    QTest::addColumn<QString>("excess");
    QTest::addColumn<QString>("expectedLists");
    QTest::addColumn<QString>("expectedSummaries");

    // The full name comes from the report and the cost centre from the separate map of users. The
    // net balance is 1000, because there are no returns, payments, expenses or excess cash.
    QTest::newRow("credited to the report user itself: nothing moves")
        << R"({"a@x":{"full_name":"Ann","total_sales":1000,"total_paid_sales":1000,"sales":[
              {"name":"S1","custom_user":"a@x","grand_total":1000,"paid_amount":1000,"outstanding_amount":0}]}})"
        << R"({"a@x":"Main"})" << "{}"
        << R"({"invoices":{"a@x":["S1"]}})"
        << R"([{"email":"a@x","full_name":"Ann","cost_center":"Main","total_sales":1000,"total_paid_sales":1000,"net_balance":1000}])";

    // S1 takes its three amounts along. a@x keeps 1500 - 1000 = 500 in sales, 900 - 400 = 500 paid
    // and 600 - 600 = 0 on credit; b@x rises to 1200, 600 and 600. S3 has an empty custom_user and
    // stays where it is. S1 stands before S3 in the list of b@x because the entry of a@x is read
    // first.
    QTest::newRow("sale credited to another user moves with its amounts")
        << R"({"a@x":{"total_sales":1500,"total_paid_sales":900,"total_credit_sales":600,"sales":[
                 {"name":"S1","custom_user":"b@x","grand_total":1000,"paid_amount":400,"outstanding_amount":600},
                 {"name":"S2","grand_total":500,"paid_amount":500,"outstanding_amount":0}]},
              "b@x":{"full_name":"Ben","total_sales":200,"total_paid_sales":200,"sales":[
                 {"name":"S3","custom_user":"","grand_total":200,"paid_amount":200,"outstanding_amount":0}]}})"
        << "{}" << "{}"
        << R"({"invoices":{"a@x":["S2"],"b@x":["S1","S3"]}})"
        << R"([{"email":"a@x","full_name":"a","total_sales":500,"total_paid_sales":500,"total_credit_sales":0,"net_sales":500},
              {"email":"b@x","total_sales":1200,"total_paid_sales":600,"total_credit_sales":600,"net_sales":1200}])";

    // The server's totals leave a voided document out: it moves nothing, and
    // a payment naming it stays with its report user.
    QTest::newRow("voided sale and return credited to another user move nothing")
        << R"({"a@x":{"total_sales":500,"total_paid_sales":500,"total_payments":400,"sales":[
                 {"name":"S1","custom_user":"b@x","grand_total":1000,"paid_amount":1000,"outstanding_amount":0,"status":"Cancelled"},
                 {"name":"S2","grand_total":500,"paid_amount":500,"outstanding_amount":0},
                 {"name":"R1","is_return":1,"custom_user":"b@x","grand_total":-300,"status":"cancelled"}],
               "payments":[{"name":"P1","paid_amount":400,"payment_type":"Receive","references":[
                 {"reference_doctype":"Sales Invoice","reference_name":"S1"}]}]},
              "b@x":{"total_sales":200,"total_paid_sales":200,"sales":[
                 {"name":"S3","grand_total":200,"paid_amount":200,"outstanding_amount":0}]}})"
        << "{}" << "{}"
        << R"({"invoices":{"a@x":["S2"],"b@x":["S1","R1","S3"]},"payments":{"a@x":["P1"]}})"
        << R"([{"email":"a@x","total_sales":500,"total_paid_sales":500,"total_returns":0,"total_payments":400},
              {"email":"b@x","total_sales":200,"total_paid_sales":200,"total_returns":0,"total_payments":0}])";

    // The voided sale is listed under c@x, but its 700 counts for nobody, so a user can have an
    // invoice list and no summary.
    QTest::newRow("voided sale credited to a user without a report entry makes no summary")
        << R"({"a@x":{"total_sales":100,"sales":[{"name":"S1","grand_total":100},
                 {"name":"S2","custom_user":"c@x","grand_total":700,"status":"Cancelled"}]}})"
        << "{}" << "{}"
        << R"({"invoices":{"a@x":["S1"],"c@x":["S2"]}})"
        << R"([{"email":"a@x","total_sales":100},{"absent":"c@x"}])";

    // Once S1 has moved, a@x has no sale, payment or expense record left. Its total_expenses of 50
    // alone does not make a summary, and it does not move with the sale either. c.d@x gets its
    // name from the part before the @ and its centre from the map.
    QTest::newRow("sale credited to a user without a report entry")
        << R"({"a@x":{"total_sales":700,"total_expenses":50,"sales":[
                 {"name":"S1","custom_user":"c.d@x","grand_total":700,"paid_amount":0,"outstanding_amount":700}]}})"
        << R"({"c.d@x":"Kampala"})" << "{}"
        << R"({"invoices":{"a@x":[],"c.d@x":["S1"]}})"
        << R"([{"absent":"a@x"},
              {"email":"c.d@x","full_name":"c.d","cost_center":"Kampala","total_sales":700,"total_credit_sales":700,
               "total_expenses":0,"net_balance":700}])";

    // R1 carries -300 but moves as 300, since total_returns is kept positive. a@x drops from 300
    // to 0, and b@x ends with net sales of 100 - 300 = -200.
    QTest::newRow("returns move by their magnitude")
        << R"({"a@x":{"total_sales":1000,"total_returns":300,"sales":[
                 {"name":"S1","grand_total":1000,"paid_amount":1000},
                 {"name":"R1","is_return":1,"custom_user":"b@x","grand_total":-300}]},
              "b@x":{"total_sales":100,"sales":[{"name":"S2","grand_total":100}]}})"
        << "{}" << "{}"
        << R"({"invoices":{"a@x":["S1"],"b@x":["R1","S2"]}})"
        << R"([{"email":"a@x","total_returns":0,"net_sales":1000},{"email":"b@x","total_returns":300,"net_sales":-200}])";

    // The references are read in order. S1 belongs to the report user and the journal entry is not
    // a sales invoice even though it names S2, so the third reference decides. The 400 of b@x is
    // the moved sale alone: S9 is listed, but the report gives b@x no total, and totals are not
    // rebuilt from the lists.
    QTest::newRow("payment follows the first invoice credited elsewhere")
        << R"({"a@x":{"total_payments":500,"sales":[
                 {"name":"S1","grand_total":100},
                 {"name":"S2","custom_user":"b@x","grand_total":400}],
               "payments":[{"name":"P1","paid_amount":500,"payment_type":"Receive","references":[
                 {"reference_doctype":"Sales Invoice","reference_name":"S1"},
                 {"reference_doctype":"Journal Entry","reference_name":"S2"},
                 {"reference_doctype":"Sales Invoice","reference_name":"S2"}]}]},
              "b@x":{"sales":[{"name":"S9","grand_total":10}]}})"
        << "{}" << "{}"
        << R"({"payments":{"a@x":[],"b@x":["P1"]}})"
        << R"([{"email":"a@x","total_payments":0},{"email":"b@x","total_payments":500,"total_sales":400}])";

    // Both users must have a payment list, though an empty one. The 300 still leaves the total of
    // a@x and arrives at b@x, so the totals cannot be checked against the visible payments.
    QTest::newRow("payment that is not received is listed nowhere but still moves")
        << R"({"a@x":{"total_payments":300,"sales":[{"name":"S2","custom_user":"b@x","grand_total":400}],
               "payments":[{"name":"P1","paid_amount":300,"payment_type":"Pay","references":[
                 {"reference_doctype":"Sales Invoice","reference_name":"S2"}]}]}})"
        << "{}" << "{}"
        << R"({"payments":{"a@x":[],"b@x":[]}})"
        << R"([{"absent":"a@x"},{"email":"b@x","total_payments":300,"total_sales":400}])";

    // The sales list is empty, and still the 2500 from the separate excess map is enough for a
    // summary and is its whole net balance.
    QTest::newRow("excess cash alone makes a summary")
        << R"({"a@x":{"sales":[]}})" << "{}" << R"({"a@x":2500})"
        << R"({"invoices":{"a@x":[]}})"
        << R"([{"email":"a@x","total_excess_cash":2500,"net_balance":2500}])";

    // A number is not turned into text: -1 is treated as a missing name, and the part of the key
    // before the @ is used.
    QTest::newRow("a full name that is not text: the name part of the key")
        << R"({"a@x":{"full_name":-1,"total_sales":100,"sales":[{"name":"S1","grand_total":100}]}})" << "{}" << "{}"
        << R"({"invoices":{"a@x":["S1"]}})"
        << R"([{"email":"a@x","full_name":"a","total_sales":100}])";

    // Summaries are made for users found in the excess map as well as for those in the report, so
    // e@x appears although it has no entry there.
    QTest::newRow("excess cash of a user absent from the report")
        << R"({"a@x":{"total_sales":100,"sales":[{"name":"S1","grand_total":100}]}})" << "{}" << R"({"e@x":900})"
        << R"({"invoices":{"a@x":["S1"]}})"
        << R"([{"email":"a@x","net_balance":100},{"email":"e@x","full_name":"e","total_excess_cash":900,"net_balance":900}])";

    // 100 in sales + 20 in payments - 30 in expenses + 50 in excess cash gives 140; adding the
    // excess a second time would give 190.
    QTest::newRow("excess cash with sales counts once")
        << R"({"a@x":{"total_sales":100,"total_expenses":30,"total_payments":20,"sales":[{"name":"S1","grand_total":100}]}})"
        << "{}" << R"({"a@x":50})"
        << R"({"invoices":{"a@x":["S1"]}})"
        << R"([{"email":"a@x","total_excess_cash":50,"net_balance":140}])";

    // Records whose amounts are all 0 stay in the lists but are no activity. P1 has no
    // payment_type and is listed all the same, so a missing type does not hide a payment the way
    // "Pay" does.
    QTest::newRow("no activity: no summary")
        << R"({"a@x":{"total_sales":0,"sales":[{"name":"S1","grand_total":0}],
               "payments":[{"name":"P1","paid_amount":0}],
               "expenses":[{"name":"E1","grand_total":0,"items":[{"amount":0}]}]}})"
        << "{}" << "{}"
        << R"({"invoices":{"a@x":["S1"]},"payments":{"a@x":["P1"]}})"
        << R"([{"absent":"a@x"}])";

    // The station of an expense is used because the user's own centre is "Unknown". E1 names
    // "Unknown" again and is passed over, so E2 supplies Jinja. Expenses alone make the net
    // balance negative.
    QTest::newRow("an expense station names an unknown cost centre")
        << R"({"a@x":{"total_expenses":80,"expenses":[
                 {"name":"E1","station":"Unknown","grand_total":30,"items":[{"amount":30}]},
                 {"name":"E2","station":"Jinja","grand_total":50,"items":[{"amount":50}]}]}})"
        << R"({"a@x":"Unknown"})" << "{}"
        << "{}"
        << R"([{"email":"a@x","cost_center":"Jinja","total_expenses":80,"net_balance":-80}])";
}

void TestSalesWorkspaceRecords::attribution()
{
    QFETCH(QString, data);
    QFETCH(QString, centers);
    QFETCH(QString, excess);
    QFETCH(QString, expectedLists);
    QFETCH(QString, expectedSummaries);

    const SalesAttribution out = SalesRecords::attribute(obj(data.toUtf8().constData()), centersOf(obj(centers.toUtf8().constData())),
                                                         excessOf(obj(excess.toUtf8().constData())));

    const QJsonObject lists = obj(expectedLists.toUtf8().constData());
    // Compares only the users named in the row. A failed check returns from this lambda alone; the
    // failure is recorded and the checks after the call still run.
    const auto checkLists = [&](const char *kind, const SalesRecordsByUser &actual) {
        const QJsonObject want = lists.value(QLatin1String(kind)).toObject();
        for (auto it = want.constBegin(); it != want.constEnd(); ++it) {
            // Asked separately because value() returns an empty list for an unknown user, which
            // would look the same as a list that is present but empty.
            QVERIFY2(actual.contains(it.key()), qPrintable(it.key()));
            QStringList expected;
            for (const QJsonValue &v : it.value().toArray())
                expected << v.toString();
            QCOMPARE(names(actual.value(it.key())), expected);
        }
    };
    checkLists("invoices", out.invoicesByUser);
    checkLists("payments", out.paymentsByUser);

    const QJsonArray summaries = QJsonDocument::fromJson(expectedSummaries.toUtf8()).array();
    for (const QJsonValue &v : summaries) {
        const QJsonObject want = v.toObject();
        // An "absent" object carries no other expectation, so the loop goes on before looking for
        // a summary to compare.
        if (want.contains(QLatin1String("absent"))) {
            QVERIFY2(!find(out.userSummaries, want.value(QLatin1String("absent")).toString()), "unexpected summary");
            continue;
        }
        const UserSummary *s = find(out.userSummaries, want.value(QLatin1String("email")).toString());
        // Leaves the test when the summary is missing, before the pointer is used below.
        QVERIFY2(s, qPrintable(want.value(QLatin1String("email")).toString()));
        // Compared in JSON form, so that a row can name fields by key. The values are compared
        // exactly, which holds because the amounts in the rows are exact in binary.
        const QJsonObject got = s->toJson();
        for (auto it = want.constBegin(); it != want.constEnd(); ++it)
            QVERIFY2(got.value(it.key()) == it.value(),
                     qPrintable(s->email + u' ' + it.key() + QStringLiteral(": ") + Json::anyText(got.value(it.key()))));
        // The invariants hold for every summary.
        QCOMPARE(s->netSales, s->totalSales - s->totalReturns);
        // Payments and excess cash raise the balance and expenses lower it; returns are already
        // taken off in the net sales.
        QCOMPARE(s->netBalance, s->netSales + s->totalPayments - s->totalExpenses + s->totalExcessCash);
    }
}

void TestSalesWorkspaceRecords::attributedKeys()
{
    const QJsonObject data = obj(R"({"a@x":{"sales":[
        {"name":"S1","custom_user":"b@x","cost_center":"Shop A","grand_total":10},
        {"name":"S2","grand_total":5,"extra":"kept"}],
      "payments":[{"name":"P1","paid_amount":5,"remarks":"Customer REFUND"},{"name":"P2","paid_amount":5}]}})");
    // Only b@x has a cost centre in the map. a@x is left out on purpose, to show what a user
    // without one gets.
    const SalesAttribution out = SalesRecords::attribute(data, {{QStringLiteral("b@x"), QStringLiteral("Main")}}, {});
    const QJsonObject s1 = out.invoicesByUser.value(QStringLiteral("b@x")).constFirst().toJson();
    // The report user is kept as original_owner although the sale is now listed under b@x, so its
    // origin can still be traced.
    QCOMPARE(s1.value(QLatin1String("original_owner")).toString(), QStringLiteral("a@x"));
    QCOMPARE(s1.value(QLatin1String("actual_owner")).toString(), QStringLiteral("b@x"));
    QCOMPARE(s1.value(QLatin1String("user_cost_center")).toString(), QStringLiteral("Main"));
    // cost_center is overwritten with the centre of the credited user, and the invoice's own "Shop
    // A" survives only under this key.
    QCOMPARE(s1.value(QLatin1String("invoice_cost_center")).toString(), QStringLiteral("Shop A"));
    QCOMPARE(s1.value(QLatin1String("cost_center")).toString(), QStringLiteral("Main"));
    const QJsonObject s2 = out.invoicesByUser.value(QStringLiteral("a@x")).constFirst().toJson();
    // S2 had no custom_user and reads as empty, not as a@x: the sale staying with its report user
    // is not written down as a credit.
    QCOMPARE(s2.value(QLatin1String("custom_user")).toString(), QString());
    QCOMPARE(s2.value(QLatin1String("user_cost_center")).toString(), QStringLiteral("Unknown"));
    QCOMPARE(s2.value(QLatin1String("invoice_cost_center")).toString(), QStringLiteral("Unknown"));
    // Keys that the attribution does not know pass through unchanged.
    QCOMPARE(s2.value(QLatin1String("extra")).toString(), QStringLiteral("kept"));
    const SalesRecordList payments = out.paymentsByUser.value(QStringLiteral("a@x"));
    // The word in the remarks marks the refund, here in capitals and after other text. P2 has no
    // remarks and is no refund. Both stay in the list.
    QCOMPARE(payments.at(0).value(QLatin1String("is_refund")).toBool(), true);
    QCOMPARE(payments.at(1).value(QLatin1String("is_refund")).toBool(), false);
}

void TestSalesWorkspaceRecords::costCenters()
{
    // Enabled users: empty or "Unknown" centres are Unknown, nameless users skipped.
    const QHash<QString, QString> map = SalesRecords::userCostCenters(val(R"([
        {"name":"a@x","cost_center":"Main"},{"name":"b@x","cost_center":""},{"name":"c@x","cost_center":"Unknown"},
        {"name":"d@x"},{"name":"","cost_center":"Main"},"junk"])"));
    // Six entries leave four users: the one with an empty name and the plain text are skipped,
    // while d@x is kept although it has no centre.
    QCOMPARE(map.size(), 4);
    QCOMPARE(map.value(QStringLiteral("a@x")), QStringLiteral("Main"));
    QCOMPARE(map.value(QStringLiteral("b@x")), QStringLiteral("Unknown"));
    QCOMPARE(map.value(QStringLiteral("c@x")), QStringLiteral("Unknown"));
    QCOMPARE(map.value(QStringLiteral("d@x")), QStringLiteral("Unknown"));

    const UserSummary a = summary(QStringLiteral("a@x"), QStringLiteral("Main"), 100);
    const UserSummary b = summary(QStringLiteral("b@x"), QStringLiteral("No Transactions"), 50);
    const UserSummary c = summary(QStringLiteral("c@x"), QString(), 20);
    const UserSummary d = summary(QStringLiteral("d@x"), QStringLiteral("Main"), 30);
    const SalesOrderedMap<CostCenterSummary> centers = SalesRecords::costCenterSummaries({a, b, c, d});
    // b@x with "No Transactions" is left out altogether, so its 50 appears under no centre. c@x
    // has an empty centre and is grouped under "Unknown".
    QCOMPARE(centers.keys(), (QStringList{QStringLiteral("Main"), QStringLiteral("Unknown")}));
    QCOMPARE(centers.value(QStringLiteral("Main")).totalSales, 130.0);
    QCOMPARE(centers.value(QStringLiteral("Main")).netBalance, 130.0);
    // The users stand in the order of the summaries, and their totals add up: 100 + 30 = 130.
    QCOMPARE(centers.value(QStringLiteral("Main")).users, (QStringList{QStringLiteral("a@x"), QStringLiteral("d@x")}));
}

// Row: invoice, returns against it, allocation by a listed payment, days since posting.
void TestSalesWorkspaceRecords::statuses_data()
{
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QString>("returns");
    // A row value must have exactly the type of its column, so allocations are written 0.0 and
    // 700.0; a bare 0 would be an int.
    QTest::addColumn<double>("allocated");
    QTest::addColumn<QString>("expected");

    QTest::newRow("partly paid") << R"({"grand_total":1000,"paid_amount":400,"posting_date":"2026-01-14"})" << "[]" << 0.0
                                 << R"({"status":"Partly Paid","outstanding_amount":600,"display_amount":1000,"adjusted_amount":1000})";
    // Age outranks the partial payment: 400 of 1000 is paid, but after 31 days the status is
    // Overdue and not Partly Paid.
    QTest::newRow("partly paid, posted 31 days ago") << R"({"grand_total":1000,"paid_amount":400,"posting_date":"2025-12-15"})"
                                                     << "[]" << 0.0 << R"({"status":"Overdue"})";
    // This row and the next hold the limit: from 17 December to 15 January is 29 days and still
    // Unpaid, from 16 December it is 30 days and Overdue.
    QTest::newRow("unpaid, 29 days") << R"({"grand_total":1000,"paid_amount":0,"posting_date":"2025-12-17"})" << "[]" << 0.0
                                     << R"({"status":"Unpaid","outstanding_amount":1000})";
    QTest::newRow("unpaid, 30 days") << R"({"grand_total":1000,"paid_amount":0,"posting_date":"2025-12-16"})" << "[]" << 0.0
                                     << R"({"status":"Overdue"})";
    // The 300 on the invoice and the 700 allocated by the payment make 1000. Nothing is left to
    // pay, so the old posting date no longer matters.
    QTest::newRow("paid through a listed payment") << R"({"grand_total":1000,"paid_amount":300,"posting_date":"2025-01-01"})"
                                                   << "[]" << 700.0
                                                   << R"({"status":"Paid","paid_amount":1000,"outstanding_amount":0})";
    QTest::newRow("overpaid") << R"({"grand_total":1000,"paid_amount":1200})" << "[]" << 0.0
                              << R"({"status":"Overpaid","overpayment":200,"overpaid":true,"outstanding_amount":0})";
    QTest::newRow("nothing due") << R"({"grand_total":0,"paid_amount":0})" << "[]" << 0.0 << R"({"status":"Paid"})";
    // Text amounts are read as numbers, and the derived amount is a number again: 1000 - 250.5 =
    // 749.5.
    QTest::newRow("amounts as text") << R"({"grand_total":"1000","paid_amount":"250.5"})" << "[]" << 0.0
                                     << R"({"status":"Partly Paid","outstanding_amount":749.5})";
    // The return brings the adjusted amount to 0, so the whole 1000 paid is due back. It is
    // reported as a refund and not as an overpayment, so the same money is not counted twice.
    QTest::newRow("wholly returned after paying")
        << R"({"grand_total":1000,"paid_amount":1000,"posting_date":"2025-01-01"})" << R"([{"grand_total":-1000}])" << 0.0
        << R"({"status":"Returned","returned_amount":1000,"adjusted_amount":0,"display_amount":0,"refund_due":1000,
              "has_refund":true,"has_return":true,"overpaid":false})";
    // 1000 - 300 leaves 700, and the 500 paid stays below it, so no refund is due. The outstanding
    // amount is still taken from the full total: 1000 - 500 = 500. The return also outranks the
    // old posting date.
    QTest::newRow("partially returned")
        << R"({"grand_total":1000,"paid_amount":500,"posting_date":"2025-01-01"})" << R"([{"grand_total":-300}])" << 0.0
        << R"({"status":"Partially Returned","adjusted_amount":700,"refund_due":0,"overpayment":0,"outstanding_amount":500})";
    // The returns are summed before they are compared with the total: neither 400 nor 600 is the
    // whole, together they are.
    QTest::newRow("two returns make it whole")
        << R"({"grand_total":1000,"paid_amount":0})" << R"([{"grand_total":-400},{"grand_total":-600}])" << 0.0
        << R"({"status":"Returned","returned_amount":1000})";
    QTest::newRow("cancelled after paying") << R"({"grand_total":1000,"paid_amount":1000,"status":"Cancelled"})" << "[]"
                                            << 0.0 << R"({"status":"Cancelled","outstanding_amount":0})";
    // A voided invoice keeps its status in the spelling it came with and does not become overdue,
    // however old. Nothing is outstanding, while the display amount stays at the full total.
    QTest::newRow("canceled, unpaid and old")
        << R"({"grand_total":1000,"paid_amount":0,"status":"canceled","posting_date":"2025-01-01"})" << "[]" << 0.0
        << R"({"status":"canceled","outstanding_amount":0,"display_amount":1000})";
    // The payment still raises the paid amount to 1200, but the 200 above the total is no
    // overpayment on a voided invoice.
    QTest::newRow("CANCELLED with a payment")
        << R"({"grand_total":1000,"paid_amount":0,"status":"CANCELLED"})" << "[]" << 1200.0
        << R"({"status":"CANCELLED","paid_amount":1200,"outstanding_amount":0,"overpayment":0,"overpaid":false})";
    // A return of 0 still counts as a return for the status. As it takes nothing off the total,
    // the 100 paid above it is an overpayment and not a refund.
    QTest::newRow("returns of nothing, paid above the total")
        << R"({"grand_total":1000,"paid_amount":1100})" << R"([{"grand_total":0,"is_return":1}])" << 0.0
        << R"({"status":"Partially Returned","overpayment":100,"overpaid":true,"refund_due":0})";
}

void TestSalesWorkspaceRecords::statuses()
{
    QFETCH(QString, invoice);
    QFETCH(QString, returns);
    QFETCH(double, allocated);
    QFETCH(QString, expected);

    QJsonObject inv = obj(invoice.toUtf8().constData());
    inv.insert(QStringLiteral("name"), QStringLiteral("INV-1"));
    SalesRecordsByUser invoices;
    invoices[QStringLiteral("u@x")].append(inv);
    for (const QJsonValue &r : QJsonDocument::fromJson(returns.toUtf8()).array()) {
        QJsonObject ret = r.toObject();
        ret.insert(QStringLiteral("return_against"), QStringLiteral("INV-1"));
        // Rows may set the flag themselves; the others get it here, so that a return with an
        // amount of 0 is still recognised.
        if (!ret.contains(QLatin1String("is_return")))
            ret.insert(QStringLiteral("is_return"), 1);
        // The returns sit under another user than the invoice on purpose: they are matched by
        // return_against across users.
        invoices[QStringLiteral("other@x")].append(ret);
    }
    SalesRecordsByUser payments;
    // Without an allocation there is no payment at all, rather than one that allocates 0.
    if (allocated > 0) {
        QJsonObject ref;
        ref.insert(QStringLiteral("reference_doctype"), QStringLiteral("Sales Invoice"));
        ref.insert(QStringLiteral("reference_name"), QStringLiteral("INV-1"));
        ref.insert(QStringLiteral("allocated_amount"), allocated);
        QJsonObject p;
        p.insert(QStringLiteral("name"), QStringLiteral("P1"));
        p.insert(QStringLiteral("references"), QJsonArray{ref});
        // Listed under the same user as the invoice, because an allocation counts only there;
        // allocationOnlyFromOwnPayments covers the other case.
        payments[QStringLiteral("u@x")].append(p);
    }
    QList<UserSummary> summaries;
    // One second past midnight, so a date that lies 30 days back is just over 30 full days old and
    // one of 29 days stays clearly below the limit.
    const QDateTime now(QDate(2026, 1, 15), QTime(0, 0, 1));
    // Changes the records inside `invoices`, which is why the map is not const. The summaries are
    // empty here, so an invoice whose user has no summary must be accepted.
    const auto byInvoice = SalesStatus::processInvoiceStatuses(invoices, payments, summaries, now);
    // With no returns the invoice may be missing from the result; value() then gives an empty list
    // and its size of 0 still matches.
    QCOMPARE(byInvoice.value(QStringLiteral("INV-1")).size(), QJsonDocument::fromJson(returns.toUtf8()).array().size());

    const QJsonObject got = invoices.value(QStringLiteral("u@x")).constFirst().toJson();
    const QJsonObject want = obj(expected.toUtf8().constData());
    for (auto it = want.constBegin(); it != want.constEnd(); ++it)
        QVERIFY2(got.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(": ") + Json::anyText(got.value(it.key()))));
    for (const SalesRecord &ret : invoices.value(QStringLiteral("other@x"))) {
        QCOMPARE(ret.value(QLatin1String("status")).toString(), QStringLiteral("Return"));
        // A return keeps its sign in the display amount, so it can be set off against the sales.
        QCOMPARE(ret.value(QLatin1String("display_amount")), ret.value(QLatin1String("grand_total")));
    }
}

void TestSalesWorkspaceRecords::userOverpaymentAndRefunds()
{
    SalesRecordsByUser invoices;
    // A is overpaid by 200, B is paid and wholly returned by R. N has neither a flag nor a
    // return_against; only its negative total makes it a return.
    invoices[QStringLiteral("u@x")] = {obj(R"({"name":"A","grand_total":1000,"paid_amount":1200})"),
                                       obj(R"({"name":"B","grand_total":1000,"paid_amount":1000})"),
                                       obj(R"({"name":"R","is_return":1,"return_against":"B","grand_total":-1000})"),
                                       obj(R"({"name":"N","grand_total":-50})")};
    // The summary must be in the list beforehand, since the figures of u@x are added to it.
    QList<UserSummary> summaries{summary(QStringLiteral("u@x"))};
    const auto byInvoice = SalesStatus::processInvoiceStatuses(invoices, {}, summaries, QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
    // Only A contributes: 1200 - 1000. B was paid exactly, and its return leads to a refund
    // instead.
    QCOMPARE(summaries.first().overpayment, 200.0);
    QCOMPARE(summaries.first().refundsDue, 1000.0);
    // A return without `return_against` belongs to no invoice.
    QCOMPARE(byInvoice.size(), 1);
    QCOMPARE(invoices.value(QStringLiteral("u@x")).at(3).value(QLatin1String("status")).toString(), QStringLiteral("Return"));
    QCOMPARE(invoices.value(QStringLiteral("u@x")).at(3).value(QLatin1String("display_amount")).toDouble(), -50.0);
}

void TestSalesWorkspaceRecords::allocationOnlyFromOwnPayments()
{
    // The payment is listed under another user than the invoice: it does not raise its paid amount.
    SalesRecordsByUser invoices;
    invoices[QStringLiteral("a@x")] = {obj(R"({"name":"INV-9","grand_total":1000,"paid_amount":0})")};
    SalesRecordsByUser payments;
    payments[QStringLiteral("b@x")] = {obj(R"({"name":"P1","references":[{"reference_name":"INV-9","allocated_amount":700}]})")};
    QList<UserSummary> summaries;
    SalesStatus::processInvoiceStatuses(invoices, payments, summaries, QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
    QCOMPARE(invoices.value(QStringLiteral("a@x")).first().value(QLatin1String("paid_amount")).toDouble(), 0.0);
    // INV-9 has no posting date and cannot be overdue, so with nothing paid it stays Unpaid.
    QCOMPARE(invoices.value(QStringLiteral("a@x")).first().value(QLatin1String("status")).toString(), QStringLiteral("Unpaid"));
}

void TestSalesWorkspaceRecords::unreadablePostingDateIsNotOverdue()
{
    SalesRecordsByUser invoices;
    invoices[QStringLiteral("a@x")] = {obj(R"({"name":"X","grand_total":10,"paid_amount":0,"posting_date":"someday"})"),
                                       obj(R"({"name":"Y","grand_total":10,"paid_amount":0,"posting_date":"2025-01-01"})")};
    // The same dates again, and a recent one, under another user.
    invoices[QStringLiteral("b@x")] = {obj(R"({"name":"Z","grand_total":10,"paid_amount":0,"posting_date":"2025-01-01"})"),
                                       obj(R"({"name":"W","grand_total":10,"paid_amount":0,"posting_date":"someday"})"),
                                       obj(R"({"name":"V","grand_total":10,"paid_amount":0,"posting_date":"2026-01-10"})")};
    QList<UserSummary> summaries;
    SalesStatus::processInvoiceStatuses(invoices, {}, summaries, QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
    // A date that cannot be read gives no age, so the invoice stays Unpaid; it must not be taken
    // for a very old one.
    QCOMPARE(invoices.value(QStringLiteral("a@x")).at(0).value(QLatin1String("status")).toString(), QStringLiteral("Unpaid"));
    QCOMPARE(invoices.value(QStringLiteral("a@x")).at(1).value(QLatin1String("status")).toString(), QStringLiteral("Overdue"));
    // Under b@x the old date comes first and the unreadable one second, the reverse of a@x. A
    // verdict carried over from the record before, or tied to its position, would show here.
    QCOMPARE(invoices.value(QStringLiteral("b@x")).at(0).value(QLatin1String("status")).toString(), QStringLiteral("Overdue"));
    QCOMPARE(invoices.value(QStringLiteral("b@x")).at(1).value(QLatin1String("status")).toString(), QStringLiteral("Unpaid"));
    QCOMPARE(invoices.value(QStringLiteral("b@x")).at(2).value(QLatin1String("status")).toString(), QStringLiteral("Unpaid"));
}

void TestSalesWorkspaceRecords::excessCash_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("ownUser"); // "" = team view
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("byUser");
    QTest::addColumn<QString>("byCenter");
    QTest::addColumn<int>("entries");
    // The count the answer itself states in total_records, not the number of entries kept.
    QTest::addColumn<int>("records");

    // The total of a@x is taken as stated, 999, although its entries add up to 250. J1 comes twice
    // and counts once for its cost centre, which is the first one not empty among its accounts, so
    // Main gets 100 and not 200. J2 names no centre and is left out of the sums by centre, but all
    // four entries stay listed.
    const char *groups = R"({"success":true,"total_records":4,"groups":[
        {"user":"a@x","total_excess_cash":999,"entries":[
            {"name":"J1","amount":"100","accounts":[{"cost_center":""},{"cost_center":"Main"}]},
            {"name":"J1","amount":100,"accounts":[{"cost_center":"Main"}]},
            {"name":"J2","amount":50,"accounts":[{"account":"Cash"}]}]},
        {"user":"b@x","total_excess_cash":30,"entries":[{"name":"J3","amount":30,"accounts":[{"cost_center":"Shop"}]}]}]})";
    QTest::newRow("team view keeps every group") << groups << "" << true << R"({"a@x":999,"b@x":30})"
                                                 << R"({"Main":100,"Shop":30})" << 4 << 4;
    // Skipping a@x removes its total, its centre and its three entries. The record count stays at
    // 4 because it describes the whole answer.
    QTest::newRow("own view skips other users") << groups << "b@x" << true << R"({"b@x":30})" << R"({"Shop":30})" << 1 << 4;
    // An answer about a single user has no groups; its user and total stand at the top level. A
    // missing total_records counts as 0 and is no error.
    QTest::newRow("direct user answer") << R"({"success":true,"user":"a@x","total_excess_cash":5,"entries":[]})" << "a@x"
                                        << true << R"({"a@x":5})" << "{}" << 0 << 0;
    // Parsed but empty: the answer is well formed, and only its user does not belong to the own
    // view.
    QTest::newRow("direct answer of someone else, own view") << R"({"success":true,"user":"b@x","total_excess_cash":5})"
                                                            << "a@x" << true << "{}" << "{}" << 0 << 0;
    QTest::newRow("neither groups nor user: empty result") << R"({"success":true,"total_records":0})" << "" << true << "{}"
                                                           << "{}" << 0 << 0;
    // An entry whose number is not text has none: it is listed but summed by no cost centre.
    QTest::newRow("numbers as names are left out")
        << R"({"success":true,"total_records":1,"groups":[{"user":"a@x","total_excess_cash":5,"entries":[
               {"name":-1,"owner":7,"amount":5,"accounts":[{"cost_center":"Main"}]}]}]})"
        << "" << true << R"({"a@x":5})" << "{}" << 1 << 1;
    // These last two rows give no result at all, which a caller can tell from an empty one. The
    // count "3" is text, and unlike the amounts it is not converted.
    QTest::newRow("not a success") << R"({"success":false,"groups":[]})" << "" << false << "{}" << "{}" << 0 << 0;
    QTest::newRow("record count that is not a whole number") << R"({"success":true,"total_records":"3","groups":[]})" << ""
                                                              << false << "{}" << "{}" << 0 << 0;
}

void TestSalesWorkspaceRecords::excessCash()
{
    QFETCH(QString, message);
    QFETCH(QString, ownUser);
    QFETCH(bool, parsed);
    QFETCH(QString, byUser);
    QFETCH(QString, byCenter);
    QFETCH(int, entries);
    QFETCH(int, records);

    // An empty name in the row stands for the team view, which the parser expects as no user at
    // all and not as an empty one.
    const auto result = ExcessCash::parse(obj(message.toUtf8().constData()),
                                          ownUser.isEmpty() ? std::nullopt : std::optional<QString>(ownUser));
    // Compared before the early return, so a row that should parse fails here instead of ending
    // quietly; below this point the result may be used.
    QCOMPARE(result.has_value(), parsed);
    if (!result)
        return;
    QCOMPARE(result->byUser, excessOf(obj(byUser.toUtf8().constData())));
    QCOMPARE(result->byCostCenter, excessOf(obj(byCenter.toUtf8().constData())));
    QCOMPARE(result->entries.size(), entries);
    QCOMPARE(result->recordCount, records);
    for (const QJsonObject &e : result->entries) {
        // The amounts are numbers by now: J1 came with the text "100".
        QVERIFY(e.value(QLatin1String("amount")).isDouble());
        QVERIFY(e.value(QLatin1String("accounts")).isArray());
        // The entries in the answer carry no user of their own; it is filled in from their group,
        // so an entry can still be attributed once the groups are gone.
        QVERIFY(!e.value(QLatin1String("user")).toString().isEmpty());
        QVERIFY(e.value(QLatin1String("name")).isString() && e.value(QLatin1String("owner")).isString());
        // A number in place of a name or an owner must end up as a text, but not as its digits, or
        // -1 could pass for an entry number.
        QVERIFY(e.value(QLatin1String("name")).toString() != QLatin1String("-1"));
        QVERIFY(e.value(QLatin1String("owner")).toString() != QLatin1String("7"));
    }
    // Only the team view has four entries. The third is J2, whose account names no cost centre:
    // the entry shows "Unknown" although no sum by centre includes it.
    if (entries == 4)
        QCOMPARE(result->entries.at(2).value(QLatin1String("cost_center")).toString(), QStringLiteral("Unknown"));
}

QTEST_GUILESS_MAIN(TestSalesWorkspaceRecords)
#include "tst_SalesWorkspaceRecords.moc"
