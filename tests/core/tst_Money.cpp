/*
 * Checks how amounts, whole numbers and quantities are turned into text, how typed numbers are
 * read back, and how sums and products are worked out. Each test is a table of inputs with the
 * expected text, and a slot that passes one row at a time to the function under test. Money is
 * rounded to whole units, while decimals and quantities keep their fraction. The rows share no
 * state, so they can be added or reordered freely.
 */
#include "core/format/Decimal.h"
#include "core/format/Json.h"
#include "core/format/Money.h"

#include <QtTest>
#include <cmath>
#include <limits>

// Column names and types in a _data slot must match the QFETCH lines of its test exactly; a
// mismatch shows only when the test runs, not when it is compiled.
class TestMoney : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formatCurrency_data();
    void formatCurrency();
    void ugx_data();
    void ugx();
    void formatNumberWithSeparator_data();
    void formatNumberWithSeparator();
    void decimalText_data();
    void decimalText();
    void decimalRead_data();
    void decimalRead();
    void decimalArithmetic_data();
    void decimalArithmetic();
    void quantityText_data();
    void quantityText();
};

// Amounts are rounded first and grouped afterwards: 999.5 becomes 1000 and then "1,000". Ties move
// away from zero, so 2.5 gives 3 and -2.5 gives -3.
void TestMoney::formatCurrency_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rounds up") << 1234567.6 << "1,234,568";
    QTest::newRow("rounds down") << 1234567.4 << "1,234,567";
    QTest::newRow("whole") << 999.0 << "999";
    QTest::newRow("exactly a thousand") << 1000.0 << "1,000";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("tie goes away from zero") << 2.5 << "3";
    QTest::newRow("tie across a thousand") << 999.5 << "1,000";
    QTest::newRow("negative tie goes away from zero") << -2.5 << "-3";
    QTest::newRow("negative thousands") << -1234.0 << "-1,234";
    QTest::newRow("negative million") << -1234567.6 << "-1,234,568";
    QTest::newRow("negative below a thousand") << -999.0 << "-999";
    // The sign has to come from the rounded value: -0.4 rounds to zero, and "-0" must not be
    // shown.
    QTest::newRow("small negative shows no minus") << -0.4 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("six digits") << 123456.0 << "123,456";
    QTest::newRow("seven digits") << 1000000.0 << "1,000,000";
    // The largest 64-bit integer is about 9.2e18, so the digits cannot be obtained by converting
    // the amount to one.
    QTest::newRow("beyond 64-bit integers") << 1e20 << "100,000,000,000,000,000,000";
    // Values that are no finite number show as zero instead of as a word.
    QTest::newRow("not a number") << std::nan("") << "0";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "0";
}

void TestMoney::formatCurrency()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(Money::formatCurrency(amount), expected);
}

void TestMoney::ugx_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("positive") << 3250.0 << "UGX 3,250";
    // The minus stands next to the digits, after the currency code.
    QTest::newRow("negative") << -1234.0 << "UGX -1,234";
    QTest::newRow("zero") << 0.0 << "UGX 0";
    QTest::newRow("tie") << 1500.5 << "UGX 1,501";
}

void TestMoney::ugx()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(Money::ugx(amount), expected);
}

void TestMoney::formatNumberWithSeparator_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("expected");
    // The cast is needed because the column holds qint64; a plain 7 is an int and would not match
    // its type.
    QTest::newRow("below a thousand") << qint64(7) << "7";
    QTest::newRow("three digits") << qint64(999) << "999";
    QTest::newRow("a thousand") << qint64(1000) << "1,000";
    QTest::newRow("stock level") << qint64(1250) << "1,250";
    QTest::newRow("fifty thousand") << qint64(50000) << "50,000";
    QTest::newRow("negative") << qint64(-1234567) << "-1,234,567";
    // A double cannot hold all 19 digits of this number, so the grouping has to work on the
    // integer itself.
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9,223,372,036,854,775,807";
}

void TestMoney::formatNumberWithSeparator()
{
    QFETCH(qint64, n);
    QFETCH(QString, expected);
    QCOMPARE(Money::formatNumberWithSeparator(n), expected);
}

// Numbers a person reads are plain decimals, never in exponent form.
void TestMoney::decimalText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("round hundred thousand") << 200000.0 << "200000";
    QTest::newRow("half a million") << 500000.0 << "500000";
    QTest::newRow("a billion") << 1e9 << "1000000000";
    QTest::newRow("fraction") << 12.5 << "12.5";
    // The shortest digits that still give the same double, not the long binary expansion behind
    // 0.1.
    QTest::newRow("shortest exact") << 0.1 << "0.1";
    QTest::newRow("tiny") << 0.0000001 << "0.0000001";
    QTest::newRow("negative") << -2500000.0 << "-2500000";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("not a number") << std::nan("") << "0";
}

void TestMoney::decimalText()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Decimal::text(value), expected);
    // A number that comes from the server as text for a person reads the same way.
    if (std::isfinite(value) && value != 0.0 && std::trunc(value) != value)
        QCOMPARE(Json::text(QJsonValue(value)), expected);
}

// For unreadable texts the value column is only a filler and is not compared.
void TestMoney::decimalRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << "250000" << true << 250000.0;
    QTest::newRow("blanks and point") << " 12.5 " << true << 12.5;
    // Accepted so that a number can be typed digit by digit without being refused at the point.
    QTest::newRow("point on its way") << "12." << true << 12.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("sign") << "-3" << true << -3.0;
    QTest::newRow("exponent") << "2e+05" << false << 0.0;
    // What is left when a digit is typed behind "2e+05". Read as an exponent it would be a hugely
    // larger number, so the form is refused altogether.
    QTest::newRow("digit after an exponent") << "2e+050" << false << 0.0;
    QTest::newRow("capital exponent") << "1E3" << false << 0.0;
    // Grouped output cannot be read back: a comma makes the text unreadable and is not skipped.
    QTest::newRow("thousands comma") << "1,500" << false << 0.0;
    // Common number parsers take "inf" and "nan" as values, so these words have to be refused
    // explicitly.
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
}

void TestMoney::decimalRead()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(double, value);
    const std::optional<double> read = Decimal::read(text);
    QCOMPARE(read.has_value(), readable);
    if (readable)
        QCOMPARE(*read, value);
}

// Sums and products of typed figures read as a person works them out.
void TestMoney::decimalArithmetic_data()
{
    QTest::addColumn<bool>("isProduct");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<QString>("expected");
    // Plain double arithmetic gives 1.2000000000000002 here, and 0.30000000000000004 for the
    // tenths below. The result has to be the double that reads as the short decimal.
    QTest::newRow("minus one from 2.2") << false << 2.2 << -1.0 << "1.2";
    QTest::newRow("plus one to 4.4") << false << 4.4 << 1.0 << "5.4";
    QTest::newRow("tenths") << false << 0.1 << 0.2 << "0.3";
    QTest::newRow("amounts of two lines") << false << 8821.8 << 99.9 << "8921.7";
    QTest::newRow("whole") << false << 250000.0 << 1500.0 << "251500";
    QTest::newRow("0.7 at 1,100") << true << 0.7 << 1100.0 << "770";
    QTest::newRow("2.9 at 3,042") << true << 2.9 << 3042.0 << "8821.8";
    QTest::newRow("half at 1,248") << true << 0.5 << 1248.0 << "624";
    QTest::newRow("0.7 a piece, box of 12") << true << 0.7 << 12.0 << "8.4";
    QTest::newRow("both with fractions") << true << 1.25 << 0.5 << "0.625";
    QTest::newRow("0.3 at 3") << true << 0.3 << 3.0 << "0.9";
    QTest::newRow("whole at whole") << true << 3.0 << 6000.0 << "18000";
}

void TestMoney::decimalArithmetic()
{
    QFETCH(bool, isProduct);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(QString, expected);
    const double result = isProduct ? Decimal::product(a, b) : Decimal::sum(a, b);
    QCOMPARE(Decimal::text(result), expected); // the text, not a near value
    // Counts the digits behind the point in the expected text: "8921.7" has 6 characters with the
    // point at index 4, so 6 - 4 - 1 = 1. Without a point it is 0.
    QCOMPARE(Decimal::places(result), int(expected.contains(u'.') ? expected.size() - expected.indexOf(u'.') - 1 : 0));
}

// Quantities keep their fraction, and a sum reads as its parts add up; an
// availability is cut, never rounded up.
void TestMoney::quantityText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("grouped");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("cutFixed");
    // The double nearest to 2.9 lies slightly below it, yet the cut must give 2.9 and not 2.89.
    QTest::newRow("bottles") << 2.9 << "2.9" << "2.9" << "2.9" << "2.90";
    QTest::newRow("running balance") << 346.5 + 19.5 << "366" << "366" << "366" << "366.00";
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.3" << "0.3" << "0.3" << "0.30";
    QTest::newRow("dozens of 390 pieces") << 390.0 / 12.0 << "32.5" << "32.5" << "32.5" << "32.50";
    // The plain text is rounded at nine decimals and ends in 7, while the cut drops everything
    // after the second decimal: 0.666... becomes 0.66, not 0.67.
    QTest::newRow("two thirds never rounds up") << 2.0 / 3.0 << "0.666666667" << "0.666666667" << "0.66" << "0.66";
    QTest::newRow("ten pieces in dozens") << 10.0 / 12.0 << "0.833333333" << "0.833333333" << "0.83" << "0.83";
    // Only the grouped form has commas; both cut forms stay without them.
    QTest::newRow("thousands") << 1250.5 << "1250.5" << "1,250.5" << "1250.5" << "1250.50";
    QTest::newRow("whole million") << 1234567.0 << "1234567" << "1,234,567" << "1234567" << "1234567.00";
    QTest::newRow("below zero") << -3.5 << "-3.5" << "-3.5" << "-3.5" << "-3.50";
    // Rounded at nine decimals nothing is left of this value, and its minus sign has to go as
    // well.
    QTest::newRow("noise around zero") << -1e-12 << "0" << "0" << "0" << "0.00";
    QTest::newRow("a billion") << 1e9 << "1000000000" << "1,000,000,000" << "1000000000" << "1000000000.00";
    QTest::newRow("not a number") << std::nan("") << "0" << "0" << "0" << "0.00";
}

void TestMoney::quantityText()
{
    QFETCH(double, value);
    QFETCH(QString, plain);
    QFETCH(QString, grouped);
    QFETCH(QString, cut);
    QFETCH(QString, cutFixed);
    QCOMPARE(Decimal::quantity(value), plain);
    QCOMPARE(Decimal::groupedQuantity(value), grouped);
    QCOMPARE(Decimal::atMostTwoDecimals(value), cut);
    // With true the text is filled up to two decimals, so 32.5 reads "32.50"; without it, zeros at
    // the end are left off.
    QCOMPARE(Decimal::atMostTwoDecimals(value, true), cutFixed);
}

// No display is needed, as the class only tests functions that work on numbers and text.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_Money.moc"
