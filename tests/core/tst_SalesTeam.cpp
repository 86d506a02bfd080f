/*
 * Calls the TeamRules functions directly on records and summaries built in memory, with no server
 * or workspace behind them. Table functions ending in _data fill rows, and the slot of the
 * matching name runs once per row and fetches the values by column name. A row's values must
 * therefore follow the order and the types of its addColumn calls. JSON records come from rec(),
 * and search and card results are reduced to their names, so one comparison checks membership,
 * count and order together.
 */
#include "core/sales/TeamRules.h"

#include <QJsonArray>
#include <QtTest>

// The ordering and figure rules of the team view, on hand-made records.
class TestSalesTeam : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ranking_data();
    void ranking();
    void managerSeesOwnCentreOnly();
    void costCenterFigures_data();
    void costCenterFigures();
    void userTiles_data();
    void userTiles();
    void userCardFigures();
    void search();
};

namespace {

const QString kAna = QStringLiteral("ana@shop.test");
const QString kBen = QStringLiteral("ben@shop.test");

// Builds a record from key and value pairs. A repeated key keeps its last value, and an empty list
// gives an empty object, which stands for a record with no fields set.
QJsonObject rec(std::initializer_list<std::pair<const char *, QJsonValue>> pairs)
{
    QJsonObject o;
    for (const auto &[k, v] : pairs)
        o.insert(QLatin1String(k), v);
    return o;
}

// Keeps the order of the records. One without a name adds an empty string, so the length still
// equals the number of records.
QStringList names(const SalesRecordList &records)
{
    QStringList out;
    for (const SalesRecord &r : records)
        out << r.value(QStringLiteral("name")).toString();
    return out;
}

} // namespace

void TestSalesTeam::ranking_data()
{
    QTest::addColumn<QStringList>("centres");
    QTest::addColumn<QList<double>>("balances");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("highest first") << QStringList{"A", "B", "C"} << QList<double>{10, 30, 20} << QStringList{"B", "C", "A"};
    // Z went into the map before A and both have 5, so Z staying ahead shows that ties are not
    // broken by name. M leads with 7.
    QTest::newRow("ties keep map order") << QStringList{"Z", "A", "M"} << QList<double>{5, 5, 7}
                                         << QStringList{"M", "Z", "A"};
    // Balances are ranked with their sign: 0 stands above -1.
    QTest::newRow("negative last") << QStringList{"Neg", "Zero"} << QList<double>{-1, 0} << QStringList{"Zero", "Neg"};
}

void TestSalesTeam::ranking()
{
    QFETCH(QStringList, centres);
    QFETCH(QList<double>, balances);
    QFETCH(QStringList, expected);
    SalesOrderedMap<CostCenterSummary> map;
    // Filling the map in row order matters, since the tie row depends on insertion order. Both
    // lists need the same length, because the balances are read by the index of the centres.
    for (int i = 0; i < centres.size(); ++i)
        map[centres.at(i)].netBalance = balances.at(i);
    QCOMPARE(TeamRules::rankedCostCenters(map), expected);
}

// With the flag true the whole map comes back and the centre is ignored. With false one matching
// centre is left, and an empty or unknown centre gives an empty map, not the full one.
void TestSalesTeam::managerSeesOwnCentreOnly()
{
    SalesOrderedMap<CostCenterSummary> map;
    map[QStringLiteral("Main")].netBalance = 1;
    map[QStringLiteral("Road")].netBalance = 2;
    QCOMPARE(TeamRules::visibleCostCenters(map, true, QString()).keys(), (QStringList{"Main", "Road"}));
    QCOMPARE(TeamRules::visibleCostCenters(map, false, QStringLiteral("Road")).keys(), QStringList{"Road"});
    QVERIFY(TeamRules::visibleCostCenters(map, false, QString()).isEmpty());
    QVERIFY(TeamRules::visibleCostCenters(map, false, QStringLiteral("Elsewhere")).isEmpty());
}

void TestSalesTeam::costCenterFigures_data()
{
    QTest::addColumn<SalesRecordList>("invoices"); // Ana's
    QTest::addColumn<double>("sales");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("excess");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("hasContent");
    QTest::addColumn<double>("paidPercent");

    const QJsonObject sale = rec({{"name", "S1"}, {"grand_total", 100}});
    const QJsonObject ret = rec({{"name", "R1"}, {"grand_total", -50}});
    QTest::newRow("nothing at all: hidden") << SalesRecordList{} << 0.0 << 0.0 << 0.0 << true << false << 0.0;
    // Excess cash by itself is enough to show the centre and give it content, without a sale or a
    // payment.
    QTest::newRow("excess alone shows and opens") << SalesRecordList{} << 0.0 << 0.0 << 5000.0 << false << true << 0.0;
    // 150 paid on sales of 100 is 150 percent; the share is not capped at 100.
    QTest::newRow("overpaid sales: 150%") << SalesRecordList{sale} << 100.0 << 150.0 << 0.0 << false << true << 150.0;
    // The return leaves every figure at zero, yet its presence in the list keeps the centre from
    // being hidden.
    QTest::newRow("a return alone: shown, no content") << SalesRecordList{ret} << 0.0 << 0.0 << 0.0 << false << false
                                                       << 0.0;
}

void TestSalesTeam::costCenterFigures()
{
    QFETCH(SalesRecordList, invoices);
    QFETCH(double, sales);
    QFETCH(double, paid);
    QFETCH(double, excess);
    QFETCH(bool, hidden);
    QFETCH(bool, hasContent);
    QFETCH(double, paidPercent);

    CostCenterSummary summary;
    summary.users = {kAna, kBen};
    summary.totalSales = sales;
    summary.totalPaidSales = paid;
    SalesRecordsByUser byUser;
    // Rows without invoices leave Ana's key out of the map altogether, so the rule must cope with
    // a missing user and not just an empty list.
    if (!invoices.isEmpty())
        byUser[kAna] = invoices;
    SalesOrderedMap<double> excessByCentre;
    // A centre missing from this map has to read as an excess of 0.
    if (excess != 0)
        excessByCentre[QStringLiteral("Main")] = excess;
    const TeamCostCenterFigures f =
        TeamRules::costCenterFigures(QStringLiteral("Main"), summary, excessByCentre, byUser, {}, {});
    QCOMPARE(f.hidden, hidden);
    QCOMPARE(f.hasContent, hasContent);
    QCOMPARE(f.paidPercent, paidPercent);
    // Both users come from the summary, so Ben counts although he has no records.
    QCOMPARE(f.userCount, 2);
    QCOMPARE(f.excess, excess);
}

void TestSalesTeam::userTiles_data()
{
    QTest::addColumn<bool>("withSummary");
    QTest::addColumn<double>("summarySales");
    QTest::addColumn<QList<double>>("excessAmounts");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<bool>("excessOnly");
    QTest::addColumn<bool>("opens"); // content or excess only
    QTest::addColumn<double>("netBalance");
    QTest::addColumn<QString>("fullName");

    // Nothing is drawn here, so the columns after "drawn" are fillers that the test never
    // compares.
    QTest::newRow("no summary, no excess: no tile") << false << 0.0 << QList<double>{} << false << false << false << 0.0
                                                    << QString();
    // Without a summary the tile takes its name from the part of the address before the @, and its
    // balance is 3000 + 2000 = 5000.
    QTest::newRow("no summary, excess 5000: made-up tile")
        << false << 0.0 << QList<double>{3000, 2000} << true << true << true << 5000.0 << QStringLiteral("ana");
    QTest::newRow("summary without figures, excess 5000")
        << true << 0.0 << QList<double>{5000} << true << true << true << 5000.0 << QStringLiteral("Ana N");
    // The balance follows the negative amount, but excess makes a tile openable just when it is
    // above zero.
    QTest::newRow("negative excess only: drawn but cannot open")
        << true << 0.0 << QList<double>{-700} << true << false << false << -700.0 << QStringLiteral("Ana N");
    QTest::newRow("sales in the summary, no records")
        << true << 900.0 << QList<double>{} << true << false << true << 900.0 << QStringLiteral("Ana N");
}

void TestSalesTeam::userTiles()
{
    QFETCH(bool, withSummary);
    QFETCH(double, summarySales);
    QFETCH(QList<double>, excessAmounts);
    QFETCH(bool, drawn);
    QFETCH(bool, excessOnly);
    QFETCH(bool, opens);
    QFETCH(double, netBalance);
    QFETCH(QString, fullName);

    QList<UserSummary> summaries;
    if (withSummary) {
        UserSummary s;
        s.email = kAna;
        s.fullName = QStringLiteral("Ana N");
        s.totalSales = summarySales;
        // The net balance is derived from the totals, so this has to come after they are set.
        // Sales of 900 give the 900 expected in the last row.
        s.recomputeNet();
        summaries.append(s);
    }
    QList<QJsonObject> excess;
    for (double a : excessAmounts)
        excess.append(rec({{"owner", kAna}, {"amount", a}}));
    // Present in every row: a rule that ignored the owner would add 99999 to Ana's balance and one
    // entry to her list.
    excess.append(rec({{"owner", kBen}, {"amount", 99999}})); // someone else's
    const std::optional<TeamUserTile> tile = TeamRules::userTile(kAna, summaries, excess, {}, {}, {});
    QCOMPARE(tile.has_value(), drawn);
    // An absent tile ends the row here, since the checks below dereference it.
    if (!tile)
        return;
    QCOMPARE(tile->excessOnly, excessOnly);
    QCOMPARE(tile->hasContent || tile->excessOnly, opens);
    QCOMPARE(tile->summary.netBalance, netBalance);
    QCOMPARE(tile->summary.fullName, fullName);
    QCOMPARE(tile->excessEntries.size(), excessAmounts.size());
}

void TestSalesTeam::userCardFigures()
{
    UserSummary s;
    s.email = kAna;
    s.totalExpenses = 20;
    s.totalExcessCash = 5;
    // Sales are 100 + 200 + 0 = 300, with the return left out. The first sale takes its amount
    // from display_amount and counts as collected up to 100, the other 30 being overpaid.
    // Collected is thus 100 + 100 = 200, and 200 of 300 rounds to 67 percent.
    const SalesRecordList invoices{
        rec({{"name", "over"}, {"display_amount", 100}, {"paid_amount", 130}}),
        rec({{"name", "half"}, {"grand_total", 200}, {"paid_amount", 100}}),
        rec({{"name", "zero"}, {"grand_total", 0}, {"paid_amount", 0}}),
        rec({{"name", "ret"}, {"grand_total", -40}, {"is_return", 1}}),
    };
    const SalesRecordList payments{rec({{"name", "P1"}}), rec({{"name", "P2"}, {"is_refund", true}})};
    const TeamUserCardFigures f = TeamRules::userCardFigures(s, invoices, payments);
    QCOMPARE(names(f.sales), (QStringList{"over", "half", "zero"})); // the zero sale counts in the badge
    QCOMPARE(names(f.payments), QStringList{"P1"});
    QCOMPARE(f.totalSales, 300.0);
    QCOMPARE(f.collected, 200.0);
    QCOMPARE(f.overpaid, 30.0);
    QCOMPARE(f.net, 200.0 - 20 + 5);
    QCOMPARE(qRound(f.paidPercent), 67);

    // With no sales there is nothing to divide by, and the share must be 0.
    const TeamUserCardFigures nothing = TeamRules::userCardFigures(s, {}, {});
    QCOMPARE(nothing.paidPercent, 0.0);

    // The type is compared without regard to case, and an empty or missing type counts as
    // incoming.
    QVERIFY(TeamRules::isIncomingPayment(rec({{"payment_type", "RECEIVE"}})));
    QVERIFY(TeamRules::isIncomingPayment(rec({{"payment_type", ""}})));
    QVERIFY(TeamRules::isIncomingPayment(rec({})));
    QVERIFY(!TeamRules::isIncomingPayment(rec({{"payment_type", "Pay"}})));
    // The items decide over the grand total: 4000 plus the text "5000" gives 9000, not 10000.
    QCOMPARE(TeamRules::expenseClaimAmount(rec({{"grand_total", 10000},
                                                {"items", QJsonArray{rec({{"amount", 4000}}), rec({{"amount", "5000"}})}}})),
             9000.0);
}

void TestSalesTeam::search()
{
    UserSummary ana;
    ana.email = kAna;
    UserSummary ben;
    ben.email = kBen;
    SalesRecordsByUser byUser;
    byUser[kAna] = {
        rec({{"name", "INV-1"}, {"customer", "Kato"}, {"posting_date", "2026-03-01"}}),
        rec({{"name", "INV-2"}, {"customer", "Other"}, {"posting_date", "2026-03-05"},
             {"items", QJsonArray{rec({{"item_code", "KATO-SOAP"}})}}}),
        rec({{"name", "RET-1"}, {"customer", "Kato"}, {"is_return", 1}}),
    };
    byUser[kBen] = {
        rec({{"name", "INV-3"}, {"customer", "kato traders"}}), // no date: counts as now
        rec({{"name", "INV-4"}, {"customer", "Nobody"}, {"actual_owner", "Kato@x"}, {"posting_date", "2026-02-01"}}),
    };
    // Passed in as a fixed moment so that the place of an undated invoice does not depend on the
    // day the test runs.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    // Newest first across both users: INV-3 at 10 March, INV-2 at 5 March through its item code,
    // INV-1 at 1 March, INV-4 at 1 February through its actual owner. RET-1 has the customer too
    // but is a return.
    QCOMPARE(names(TeamRules::searchInvoices({ana, ben}, byUser, QStringLiteral("kato"), now)),
             (QStringList{"INV-3", "INV-2", "INV-1", "INV-4"}));
    // Only the listed users are searched.
    QCOMPARE(names(TeamRules::searchInvoices({ben}, byUser, QStringLiteral("inv-"), now)), (QStringList{"INV-3", "INV-4"}));
    QVERIFY(TeamRules::searchInvoices({ana, ben}, byUser, QStringLiteral("zzz"), now).isEmpty());

    // Unreadable dates go last, in listed order, wherever they sit in the lists.
    SalesRecordsByUser mixed;
    mixed[kAna] = {
        rec({{"name", "BAD-1"}, {"customer", "Kato"}, {"posting_date", "soon"}}),
        rec({{"name", "OLD"}, {"customer", "Kato"}, {"posting_date", "2026-01-01"}}),
        rec({{"name", "BAD-2"}, {"customer", "Kato"}, {"posting_date", "13/13/2026"}}),
        rec({{"name", "NEW"}, {"customer", "Kato"}, {"posting_date", "2026-03-01"}}),
    };
    // An empty date is unreadable and goes last, unlike a date field that is absent, which counts
    // as now.
    mixed[kBen] = {
        rec({{"name", "MID"}, {"customer", "Kato"}, {"posting_date", "2026-02-01"}}),
        rec({{"name", "BAD-3"}, {"customer", "Kato"}, {"posting_date", ""}}),
    };
    QCOMPARE(names(TeamRules::searchInvoices({ana, ben}, mixed, QStringLiteral("kato"), now)),
             (QStringList{"NEW", "MID", "OLD", "BAD-1", "BAD-2", "BAD-3"}));
}

QTEST_GUILESS_MAIN(TestSalesTeam)
#include "tst_SalesTeam.moc"
