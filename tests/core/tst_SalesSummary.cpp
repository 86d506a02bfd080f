/*
 * Checks the figures and texts of the sales summary: totals per user and overall, the share
 * collected, averages per day, names, invoice tones and layout limits. JSON literals pass through
 * obj, list and records into a map of invoices keyed by e-mail, in which the totals and the
 * invoice mix look up the users they are given. Rate and day count are worked out first and then
 * handed to the functions that format or classify them. The tests share no state; those with many
 * cases take them from the matching _data function.
 */
#include "core/reports/SalesSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that is not a JSON object gives an empty object, so a mistyped literal behaves like a
// record with no fields.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// An array element that is not an object is kept as an empty object, so the list is as long as the
// array.
QList<QJsonObject> list(const char *json)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(QByteArray(json)).array())
        out.append(v.toObject());
    return out;
}

SalesRecordList records(const QList<QJsonObject> &maps)
{
    return SalesRecordList(maps.cbegin(), maps.cend());
}

} // namespace

class TestSalesSummary : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void userTotals_data();
    void userTotals();
    void overallTotalsCountListedUsersOnly();
    void collectionRate_data();
    void collectionRate();
    void periodFigures_data();
    void periodFigures();
    void names_data();
    void names();
    void avatarInitial();
    void handedOverUsers();
    void invoicesNote_data();
    void invoicesNote();
    void invoiceTone_data();
    void invoiceTone();
    void panelSizes();
    void texts();
};

// Credit is the sum of the outstanding amounts and paid is the total less that credit; the
// expected columns follow from this.
void TestSalesSummary::userTotals_data()
{
    QTest::addColumn<QString>("invoices");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("credit");
    QTest::addColumn<int>("count");

    // The null QString is a marker: userTotals then puts no entry for the user in the map, unlike
    // "[]", which gives an entry with an empty list.
    QTest::newRow("no entry for the user") << QString() << 0.0 << 0.0 << 0.0 << 0;
    QTest::newRow("empty list") << "[]" << 0.0 << 0.0 << 0.0 << 0;
    // 1000 + 2500.5 = 3500.5 sold, less 500.5 outstanding, leaves 3000 paid. The record without
    // amounts adds 0 but still counts as the third invoice.
    QTest::newRow("paid, part paid, absent amounts")
        << R"([{"grand_total": 1000, "outstanding_amount": 0},
               {"grand_total": 2500.5, "outstanding_amount": 500.5},
               {"name": "no amounts"}])"
        << 3500.5 << 3000.0 << 500.5 << 3;
    // A return lowers sales and paid and still counts as an invoice.
    QTest::newRow("return") << R"([{"grand_total": 2000, "outstanding_amount": 0},
                                   {"grand_total": -500, "return_against": "SINV-1"}])"
                            << 1500.0 << 1500.0 << 0.0 << 2;
    // Only the 700 remains. A cancelled invoice drops out of the amounts and the count alike, and
    // letter case does not matter.
    QTest::newRow("cancelled, either spelling: nothing")
        << R"([{"grand_total": 700, "outstanding_amount": 0},
               {"grand_total": 900, "outstanding_amount": 900, "status": "Cancelled"},
               {"grand_total": 400, "outstanding_amount": 0, "status": "canceled"}])"
        << 700.0 << 700.0 << 0.0 << 1;
    // Nothing is clamped: paid is 1000 - (-200) = 1200 and credit stays at -200.
    QTest::newRow("overpaid: negative outstanding")
        << R"([{"grand_total": 1000, "outstanding_amount": -200}])" << 1000.0 << 1200.0 << -200.0 << 1;
    QTest::newRow("numeric text amounts") << R"([{"grand_total": "300", "outstanding_amount": "100"}])" << 300.0
                                          << 200.0 << 100.0 << 1;
}

void TestSalesSummary::userTotals()
{
    QFETCH(QString, invoices);
    SalesRecordsByUser byUser;
    // A large invoice of someone else, which would show in every amount if the lookup did not go
    // by e-mail.
    byUser[QStringLiteral("other@shop.test")] = records(list(R"([{"grand_total": 99999}])"));
    if (!invoices.isNull())
        byUser[QStringLiteral("ann@shop.test")] = records(list(invoices.toUtf8().constData()));
    const SalesSummaryUserTotals t =
        SalesSummary::calculateUserTotals(obj(R"({"email": "ann@shop.test", "full_name": "Ann"})"), byUser);
    // QTEST fetches the expected column by its name, so these columns need no QFETCH.
    QTEST(t.total, "total");
    QTEST(t.paid, "paid");
    QTEST(t.credit, "credit");
    QTEST(t.invoiceCount, "count");
}

void TestSalesSummary::overallTotalsCountListedUsersOnly()
{
    SalesRecordsByUser byUser;
    byUser[QStringLiteral("ann@shop.test")] = records(list(R"([{"grand_total": 1000, "outstanding_amount": 400}])"));
    byUser[QStringLiteral("bob@shop.test")] = records(list(R"([{"grand_total": 3000}, {"grand_total": -500}])"));
    byUser[QStringLiteral("gone@shop.test")] = records(list(R"([{"grand_total": 70000}])")); // no listed user
    // Filed under the empty key: it must stay out of the first totals and is what the users
    // without an e-mail find further down.
    byUser[QString()] = records(list(R"([{"grand_total": 10}])"));

    const QList<QJsonObject> users = list(R"([{"email": "ann@shop.test"}, {"email": "bob@shop.test"}])");
    const SalesSummaryOverallTotals o = SalesSummary::calculateOverallTotals(users, byUser);
    // Total 1000 + 3000 - 500, credit 400, paid 3500 - 400 = 3100, three invoices. The 70000 and
    // the 10 belong to no listed user.
    QCOMPARE(o, (SalesSummaryOverallTotals{3500.0, 3100.0, 400.0, 3}));

    // Users without an e-mail are both looked up under the empty text.
    const QList<QJsonObject> anonymous = list(R"([{"full_name": "A"}, {"email": null}])");
    // Both users find the same invoice of 10, so it is counted twice: the totals go through the
    // users, not through the entries of the map.
    QCOMPARE(SalesSummary::calculateOverallTotals(anonymous, byUser), (SalesSummaryOverallTotals{20.0, 20.0, 0.0, 2}));
    // With no users the result equals default-made totals, whatever the map holds.
    QCOMPARE(SalesSummary::calculateOverallTotals({}, byUser), SalesSummaryOverallTotals{});
}

// The bands start at their limits: 80 is already High and 50 already Middle. The band is kept as
// an int, so both sides of the later comparison are cast to match the column.
void TestSalesSummary::collectionRate_data()
{
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("band");

    using B = SalesSummary::RateBand;
    QTest::newRow("nothing sold") << 0.0 << 0.0 << "0.0%" << int(B::Low);
    // Dividing would give 20%, but a total of zero or less yields a rate of 0.
    QTest::newRow("total below zero") << -100.0 << -500.0 << "0.0%" << int(B::Low);
    QTest::newRow("80 is high") << 80.0 << 100.0 << "80.0%" << int(B::High);
    QTest::newRow("just under 80") << 799.0 << 1000.0 << "79.9%" << int(B::Middle);
    QTest::newRow("50 is middle") << 1.0 << 2.0 << "50.0%" << int(B::Middle);
    QTest::newRow("low") << 1.0 << 3.0 << "33.3%" << int(B::Low);
    // The rate is not capped at 100: 1200 / 1000 gives 120.0%.
    QTest::newRow("payments above the total") << 1200.0 << 1000.0 << "120.0%" << int(B::High);
    // The rate is 99.96%, which ordinary rounding would print as 100.0%. That text is kept for a
    // total that is paid in full.
    QTest::newRow("all but 100 of 250,000") << 249900.0 << 250000.0 << "99.9%" << int(B::High);
    // The opposite end: 0.04% would round to 0.0%, yet something was paid, so the smallest text is
    // 0.1%.
    QTest::newRow("100 of 250,000") << 100.0 << 250000.0 << "0.1%" << int(B::Low);
    QTest::newRow("everything") << 250000.0 << 250000.0 << "100.0%" << int(B::High);
}

void TestSalesSummary::collectionRate()
{
    QFETCH(double, paid);
    QFETCH(double, total);
    const double rate = SalesSummary::collectionRate(paid, total);
    QTEST(SalesSummary::formatPercent(rate), "text");
    QTEST(int(SalesSummary::rateBand(rate)), "band");
}

// Both the first and the last day count, so the length is the days between them plus one. The
// averages divide by that number.
void TestSalesSummary::periodFigures_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<double>("sales");
    QTest::addColumn<int>("invoices");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("avgSales");
    QTest::addColumn<QString>("avgInvoices");

    const QDate d(2025, 1, 5);
    QTest::newRow("one day") << QDateTime(d, QTime(0, 0)) << QDateTime(d, QTime(23, 59, 59)) << 1500.0 << 3
                             << "1 day" << "UGX 1,500" << "3.0";
    // 5 to 11 January makes 7 days: 70000 / 7 = 10,000 and 12 / 7 = 1.71, shown as 1.7.
    QTest::newRow("a week") << QDateTime(d, QTime(0, 0)) << QDateTime(d.addDays(6), QTime(23, 59, 59)) << 70000.0
                            << 12 << "7 days" << "UGX 10,000" << "1.7";
    QTest::newRow("nothing sold") << QDateTime(d, QTime(0, 0)) << QDateTime(d, QTime(23, 59, 59)) << 0.0 << 0
                                  << "1 day" << "UGX 0" << "0.0";
    // The end day counts even at its first moment: 5, 6 and 7 January make 3 days, and 300 / 3 =
    // 100.
    QTest::newRow("exactly two days apart") << QDateTime(d, QTime(0, 0)) << QDateTime(d.addDays(2), QTime(0, 0))
                                            << 300.0 << 3 << "3 days" << "UGX 100" << "1.0";
    // An end before the start never divides by zero or a negative count.
    QTest::newRow("end before start") << QDateTime(d, QTime(0, 0)) << QDateTime(d.addDays(-3), QTime(0, 0))
                                      << 900.0 << 2 << "1 day" << "UGX 900" << "2.0";
    // Invalid dates also count as one day, so the averages equal the plain figures.
    QTest::newRow("no range") << QDateTime() << QDateTime() << 900.0 << 2 << "1 day" << "UGX 900" << "2.0";
}

void TestSalesSummary::periodFigures()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(double, sales);
    QFETCH(int, invoices);
    // The averages take this result, so a wrong day count shows in all three texts.
    const int days = SalesSummary::periodDays(start, end);
    QTEST(SalesSummary::periodDaysText(days), "days");
    QTEST(SalesSummary::averageSalesPerDay(sales, days), "avgSales");
    QTEST(SalesSummary::averageInvoicesPerDay(invoices, days), "avgInvoices");
}

// Three readings of one user: the name for display, the name for the details and the key for the
// invoice map. The first two differ only when there is neither name nor e-mail.
void TestSalesSummary::names_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("key");

    QTest::newRow("full name") << R"({"email": "ann@shop.test", "full_name": "Ann Mukasa"})" << "Ann Mukasa"
                               << "Ann Mukasa" << "ann@shop.test";
    // Only a missing full name falls back on the e-mail. One that is present but empty is used as
    // it stands, and so is one made of blanks.
    QTest::newRow("empty full name stays") << R"({"email": "ann@shop.test", "full_name": ""})" << "" << ""
                                           << "ann@shop.test";
    QTest::newRow("blank full name") << R"({"email": "ann@shop.test", "full_name": "  "})" << "  " << "  "
                                     << "ann@shop.test";
    QTest::newRow("e-mail before the at sign") << R"({"email": "bob@shop.test"})" << "bob" << "bob" << "bob@shop.test";
    QTest::newRow("e-mail without at sign") << R"({"email": "Cashier One"})" << "Cashier One" << "Cashier One"
                                            << "Cashier One";
    // Display says "Unknown" here, while details and key stay empty. A null e-mail is treated in
    // the same way as a missing one.
    QTest::newRow("neither") << R"({})" << "Unknown" << "" << "";
    QTest::newRow("null e-mail") << R"({"email": null})" << "Unknown" << "" << "";
    QTest::newRow("numeric e-mail in text form") << R"({"email": 42})" << "42" << "42" << "42";
}

void TestSalesSummary::names()
{
    QFETCH(QString, user);
    const QJsonObject u = obj(user.toUtf8().constData());
    QTEST(SalesSummary::displayName(u), "display");
    QTEST(SalesSummary::detailsName(u), "details");
    QTEST(SalesSummary::userKey(u), "key");
}

void TestSalesSummary::avatarInitial()
{
    // An empty or blank display name never leaves the avatar blank.
    QCOMPARE(SalesSummary::avatarInitial(QString()), QStringLiteral("?"));
    // Blanks are skipped before the first letter is taken, so a name of blanks alone counts as
    // empty.
    QCOMPARE(SalesSummary::avatarInitial(QStringLiteral("  ")), QStringLiteral("?"));
    QCOMPARE(SalesSummary::avatarInitial(QStringLiteral("ann Mukasa")), QStringLiteral("A"));
    // Upper-casing must work beyond ASCII, and the leading blank must not become the initial.
    QCOMPARE(SalesSummary::avatarInitial(QStringLiteral(" émile")), QStringLiteral("É"));
}

// Users can also be built from a plain e-mail and name or from UserSummary values. Either way the
// resulting objects must be readable by userKey and displayName.
void TestSalesSummary::handedOverUsers()
{
    // Joins key and display name with a bar, so that one comparison covers both.
    const auto own = [](const char *email, const char *name) {
        const QJsonObject u = SalesSummary::ownViewUser(QString::fromUtf8(email), QString::fromUtf8(name));
        return SalesSummary::userKey(u) + u'|' + SalesSummary::displayName(u);
    };
    QCOMPARE(own("ann@shop.test", "Ann Mukasa"), QStringLiteral("ann@shop.test|Ann Mukasa"));
    // displayName keeps an empty full_name, so the fallback to "ann" works only if ownViewUser
    // does not hand on the empty name as one.
    QCOMPARE(own("ann@shop.test", ""), QStringLiteral("ann@shop.test|ann"));
    // Without an e-mail the name serves as the key too.
    QCOMPARE(own("", "Ann Mukasa"), QStringLiteral("Ann Mukasa|Ann Mukasa"));
    // Here the display name is empty and not "Unknown", unlike that of a user object with no
    // fields at all.
    QCOMPARE(own("", ""), QStringLiteral("|"));

    UserSummary s;
    s.email = QStringLiteral("bob@shop.test");
    s.fullName = QStringLiteral("Bob K");
    const QList<QJsonObject> maps = SalesSummary::userMaps({s});
    QCOMPARE(maps.size(), 1);
    QCOMPARE(SalesSummary::userKey(maps.first()), s.email);
    QCOMPARE(SalesSummary::displayName(maps.first()), s.fullName);
}

// Returns are part of the count and cancelled invoices are not; the note explains both, and is
// empty when there are neither.
void TestSalesSummary::invoicesNote_data()
{
    QTest::addColumn<QString>("invoices");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("note");
    QTest::newRow("sales only") << R"([{"grand_total": 10}, {"grand_total": 20}])" << 2 << QString();
    QTest::newRow("a return") << R"([{"grand_total": 10}, {"grand_total": -5, "return_against": "S1"}])" << 2
                              << "incl. 1 return";
    // Either sign makes a return: a negative total or a return_against. Four records less one
    // cancelled leave a count of 3.
    QTest::newRow("two returns and a void")
        << R"([{"grand_total": 10}, {"grand_total": -5}, {"grand_total": -1, "return_against": "S1"},
               {"grand_total": 900, "status": "Cancelled"}])"
        << 3 << "incl. 2 returns, 1 cancelled not counted";
    // With nothing counted there is no "incl." part, only the cancelled ones.
    QTest::newRow("voids only") << R"([{"grand_total": 900, "status": "Cancelled"}, {"grand_total": 9, "status": "canceled"}])"
                                << 0 << "2 cancelled not counted";
}

void TestSalesSummary::invoicesNote()
{
    QFETCH(QString, invoices);
    SalesRecordsByUser byUser;
    byUser[QStringLiteral("ann@shop.test")] = records(list(invoices.toUtf8().constData()));
    // This user is not listed, so the return and the cancelled invoice here must alter neither
    // count nor note.
    byUser[QStringLiteral("gone@shop.test")] = records(list(R"([{"grand_total": -1}, {"status": "Cancelled"}])"));
    const QList<QJsonObject> users{obj(R"({"email": "ann@shop.test"})")};
    // The count less its returns is the number of sales that stand.
    QTEST(SalesSummary::calculateOverallTotals(users, byUser).totalInvoices, "count");
    // Count and note are taken from the same users and map, so they describe the same set of
    // invoices.
    QTEST(SalesSummary::invoicesNote(SalesSummary::invoiceMix(users, byUser)), "note");
}

// The order of the checks matters: cancelled comes before return, and return before paid. Whatever
// fits none of these is Other.
void TestSalesSummary::invoiceTone_data()
{
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<int>("tone");
    using T = SalesSummary::InvoiceTone;
    QTest::newRow("paid any case") << R"({"grand_total": 10, "status": "PAID"})" << int(T::Paid);
    QTest::newRow("partly paid") << R"({"grand_total": 10, "status": "Partly Paid"})" << int(T::Other);
    QTest::newRow("no status") << R"({"grand_total": 10})" << int(T::Other);
    // A negative total makes it a return although the status says "Paid".
    QTest::newRow("negative total") << R"({"grand_total": -500, "status": "Paid"})" << int(T::Return);
    // The reference alone is enough: a total of 0 has no sign to go by.
    QTest::newRow("return against") << R"({"grand_total": 0, "return_against": "SINV-9", "status": "Return"})"
                                    << int(T::Return);
    QTest::newRow("null return against") << R"({"grand_total": 10, "return_against": null, "status": "Paid"})"
                                         << int(T::Paid);
    // An empty or null reference does not make a return.
    QTest::newRow("empty return against") << R"({"grand_total": 10, "return_against": ""})" << int(T::Other);
    QTest::newRow("voided") << R"({"grand_total": 10, "status": "Cancelled"})" << int(T::Cancelled);
    QTest::newRow("voided, other spelling") << R"({"grand_total": 10, "status": "CANCELED"})" << int(T::Cancelled);
    // It meets the conditions for both a return and a cancellation, and the cancellation wins.
    QTest::newRow("voided return") << R"({"grand_total": -10, "return_against": "SINV-9", "status": "Cancelled"})"
                                   << int(T::Cancelled);
}

void TestSalesSummary::invoiceTone()
{
    QFETCH(QString, invoice);
    QTEST(int(SalesSummary::invoiceTone(obj(invoice.toUtf8().constData()))), "tone");
}

void TestSalesSummary::panelSizes()
{
    // The width is 1200 for 2000, 90% for 1400 (1260) and 95% for 1200 and 800 (1140 and 760), so
    // it does not grow steadily with the value given.
    QCOMPARE(SalesSummary::panelWidth(2000), 1200.0);
    QCOMPARE(SalesSummary::panelWidth(1400), 1260.0);
    QCOMPARE(SalesSummary::panelWidth(1200), 1140.0);
    QCOMPARE(SalesSummary::panelWidth(800), 760.0);
    // 900 and 500 are the first values that pass; 899 and 499 fix the limits from below.
    QVERIFY(SalesSummary::usesWideLayout(900));
    QVERIFY(!SalesSummary::usesWideLayout(899));
    QVERIFY(SalesSummary::tilesInOneRow(500));
    QVERIFY(!SalesSummary::tilesInOneRow(499));
}

void TestSalesSummary::texts()
{
    QCOMPARE(SalesSummary::formatCurrency(1234567), QStringLiteral("UGX 1,234,567"));
    QCOMPARE(SalesSummary::formatCurrency(-1500), QStringLiteral("UGX -1,500"));
    // Decimals appear only when there is a fraction, and then as two digits.
    QCOMPARE(SalesSummary::formatCurrency(999.5), QStringLiteral("UGX 999.50"));
    // The times of day are left out of the text, so an end at 23:59:59 still shows as its own
    // date.
    QCOMPARE(SalesSummary::rangeText(QDateTime(QDate(2025, 1, 5), QTime(0, 0)),
                                     QDateTime(QDate(2025, 1, 11), QTime(23, 59, 59))),
             QStringLiteral("05 Jan 2025 - 11 Jan 2025"));
}

QTEST_GUILESS_MAIN(TestSalesSummary)
#include "tst_SalesSummary.moc"
