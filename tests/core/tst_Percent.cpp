/*
 * Table test of Percent::text(), in which each row gives a percentage, a number of decimals and
 * the text expected for them.
 */
#include "core/format/Percent.h"

#include <QtTest>
#include <limits>

// Shares and progress as people read them: nothing short of complete reads
// "100%", nothing started reads "0%".
class TestPercent : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void text_data();
    void text();
};

void TestPercent::text_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain rounding") << 41.6 << 0 << "42%";
    QTest::newRow("plain rounding, one place") << 42.86 << 1 << "42.9%";
    // Plain rounding would give 100, so the text stops one step of the last shown place short: 99%
    // without decimals, 99.9% with one.
    QTest::newRow("almost all") << 99.96 << 0 << "99%";
    QTest::newRow("almost all, one place") << 99.96 << 1 << "99.9%";
    // The mirror case: 0.04 would round to 0, so the smallest step that can be shown is used.
    QTest::newRow("hardly started") << 0.04 << 0 << "1%";
    QTest::newRow("hardly started, one place") << 0.04 << 1 << "0.1%";
    QTest::newRow("complete") << 100.0 << 0 << "100%";
    // A gap of 1e-12 counts as complete, unlike the 0.04 missing above.
    QTest::newRow("complete but for a rounding error of the sum") << 100.0 - 1e-12 << 0 << "100%";
    QTest::newRow("nothing") << 0.0 << 1 << "0.0%";
    QTest::newRow("beyond complete") << 120.0 << 1 << "120.0%";
    QTest::newRow("a little below zero") << -0.4 << 0 << "0%";
    // NaN and values too large for a whole number fall back to zero.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0 << "0%";
    QTest::newRow("beyond any whole number") << 1e30 << 0 << "0%";
}

void TestPercent::text()
{
    QFETCH(double, percent);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    QCOMPARE(Percent::text(percent, decimals), shown);
}

QTEST_GUILESS_MAIN(TestPercent)
#include "tst_Percent.moc"
