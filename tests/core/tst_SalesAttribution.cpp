/*
 * Runs the sales attribution over one generated month and compares the totals with fixed figures.
 * Each user summary and each cost centre summary is flattened into one text line, so a mismatch
 * shows up as a readable row. The month comes from fixed arguments, and the expected rows hold for
 * exactly those, so changing an argument or the generator means working the rows out again.
 */
#include "BusySalesMonth.h"
#include "core/sales/SalesRecords.h"

#include <QtTest>

// The attribution of a generated month (sales credited to other users,
// payments that follow the invoice they reference) gives the same totals per
// user and per cost centre as the straightforward scan it replaces.
class TestSalesAttribution : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sumsPerUserAndCostCentre();
};

namespace {

// The invoice and payment counts are passed in because they come from the per-user lists, not from
// the summary.
QString line(const UserSummary &s, qsizetype invoices, qsizetype payments)
{
    // The two texts are filled in by one call, so a percent sign in either is not taken for a
    // later placeholder. Amounts are printed without decimals.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(s.email, s.costCenter)
        .arg(s.totalSales, 0, 'f', 0)
        .arg(s.totalPaidSales, 0, 'f', 0)
        .arg(s.totalCreditSales, 0, 'f', 0)
        .arg(s.totalPayments, 0, 'f', 0)
        .arg(s.totalReturns, 0, 'f', 0)
        .arg(invoices)
        .arg(payments);
}

QString centreLine(const QString &name, const CostCenterSummary &c)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(name)
        .arg(c.totalSales, 0, 'f', 0)
        .arg(c.totalReturns, 0, 'f', 0)
        .arg(c.totalPayments, 0, 'f', 0)
        .arg(c.netBalance, 0, 'f', 0)
        .arg(c.users.join(u','));
}

} // namespace

void TestSalesAttribution::sumsPerUserAndCostCentre()
{
    const BusySalesMonth month = makeBusySalesMonth(300, 200, 6, 3);
    const SalesAttribution a = SalesRecords::attribute(month.data, month.userCentres, SalesOrderedMap<double>());
    QStringList users;
    for (const UserSummary &s : a.userSummaries)
        users << line(s, a.invoicesByUser.value(s.email).size(), a.paymentsByUser.value(s.email).size());
    // Centres add up their users: Branch 0 sells 2623500 + 2601500 = 5225000. Its net balance is
    // sales less returns plus payments, 5225000 - 563500 + 274200 = 4935700.
    QStringList centres;
    for (const QString &name : a.costCenterSummaries.keys())
        centres << centreLine(name, a.costCenterSummaries.value(name));
    // email|centre|sales|paid|credit|payments|returns|invoices listed|payments listed
    QCOMPARE(users, (QStringList{
                        "cashier0@shop.test|Branch 0|2623500|2248000|375500|153000|362500|57|32",
                        "cashier1@shop.test|Branch 1|2472500|2193250|279250|166500|100000|60|30",
                        "cashier2@shop.test|Branch 2|2019000|1750750|268250|249600|79500|44|43",
                        "cashier3@shop.test|Branch 0|2601500|2213000|388500|121200|201000|51|22",
                        "cashier4@shop.test|Branch 1|1778000|1410000|368000|217000|195000|44|37",
                        "cashier5@shop.test|Branch 2|2032500|1656500|376000|189300|320500|44|36",
                    }));
    // centre|sales|returns|payments|net balance|users
    QCOMPARE(centres, (QStringList{
                          "Branch 0|5225000|563500|274200|4935700|cashier0@shop.test,cashier3@shop.test",
                          "Branch 1|4250500|295000|383500|4339000|cashier1@shop.test,cashier4@shop.test",
                          "Branch 2|4051500|400000|438900|4090400|cashier2@shop.test,cashier5@shop.test",
                      }));
}

QTEST_GUILESS_MAIN(TestSalesAttribution)
#include "tst_SalesAttribution.moc"
