/*
 * Checks how an amount of money becomes text and how amounts add up, both through Cents. The
 * format rows pin grouping, rounding to the cent and the cases that show no decimals. The total
 * rows turn each figure into whole cents, add those and write the sum as text.
 */
#include "core/format/Cents.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TestCents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void format_data();
    void format();
    void rowsAddUpToTheirTotal_data();
    void rowsAddUpToTheirTotal();
};

void TestCents::format_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole stays whole") << 2714.0 << "2,714";
    QTest::newRow("a fraction is written") << 2714.4 << "2,714.40";
    QTest::newRow("two decimals") << 1234567.89 << "1,234,567.89";
    // The nearest double lies just under 0.285 and times 100 gives 28.499999999999996, so plain
    // rounding would show 0.28.
    QTest::newRow("a tenth of a cent rounds") << 0.285 << "0.29";
    QTest::newRow("just below a cent") << 0.004 << "0";
    QTest::newRow("rounds up to the shilling") << 99.996 << "100";
    QTest::newRow("negative") << -15000.4 << "-15,000.40";
    QTest::newRow("negative tie away from zero") << -0.005 << "-0.01";
    QTest::newRow("tiny negative shows no minus") << -0.001 << "0";
    QTest::newRow("below a shilling") << 0.5 << "0.50";
    // This is 1e23 cents, far past what a qint64 holds (about 9.2e18).
    QTest::newRow("beyond cents") << 1e21 << "1,000,000,000,000,000,000,000";
    QTest::newRow("not a number") << std::nan("") << "0";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "0";
}

void TestCents::format()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(Cents::format(amount), expected);
}

// Figures read off the screen add up to the total shown with them.
void TestCents::rowsAddUpToTheirTotal_data()
{
    QTest::addColumn<QList<double>>("rows");
    QTest::addColumn<QString>("total");
    QTest::newRow("two of 2,714.4") << QList<double>{2714.4, 2714.4} << "5,428.80";
    QTest::newRow("three thirds") << QList<double>{333.33, 333.33, 333.34} << "1,000";
    QTest::newRow("in and out") << QList<double>{1000.6, -400.2} << "600.40";
}

void TestCents::rowsAddUpToTheirTotal()
{
    QFETCH(QList<double>, rows);
    QFETCH(QString, total);
    qint64 sum = 0;
    // Each row is rounded before it is added: 33333 + 33333 + 33334 is exactly 100000 cents, shown
    // as "1,000".
    for (double r : rows)
        sum = Cents::plus(sum, Cents::of(r));
    QCOMPARE(Cents::text(sum), total);
}

QTEST_GUILESS_MAIN(TestCents)
#include "tst_Cents.moc"
