/*
 * Checks how text is split into lines of a given width: at blanks, never within a figure or
 * between a money sign and its number, and inside a word only when the word alone is too wide.
 * Widths are measured from sample texts in the same font that is handed to the code, so no row
 * holds a pixel count.
 */
#include "core/documents/LineBreaking.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtTest>

class TestLineBreaking : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void breaksBetweenWordsNeverInsideAFigure_data();
    void breaksBetweenWordsNeverInsideAFigure();
    void widestFigure();
};

namespace {

QFont font()
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

double advance(const QString &text)
{
    return QFontMetricsF(font()).horizontalAdvance(text);
}

} // namespace

void TestLineBreaking::breaksBetweenWordsNeverInsideAFigure_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf"); // the line is as wide as this text, less a pixel
    QTest::addColumn<QStringList>("expected"); // none: where it breaks depends on the face

    // One digit too narrow: the amount stays in one piece and runs over the width.
    QTest::newRow("an amount narrower than its place keeps its sign")
        << QStringLiteral("UGX 1,076,800") << QStringLiteral("UGX 1,076,80") << QStringList{QStringLiteral("UGX 1,076,800")};
    QTest::newRow("an amount narrower than its number alone")
        << QStringLiteral("UGX 1,076,800") << QStringLiteral("1,076") << QStringList{QStringLiteral("UGX 1,076,800")};
    // The break takes the place of the blank, which appears in neither line.
    QTest::newRow("a date and a time break between them")
        << QStringLiteral("15/12/2026 19:53") << QStringLiteral("15/12/202")
        << QStringList{QStringLiteral("15/12/2026"), QStringLiteral("19:53")};
    // "Mobile Money: UGX 20,000" is too wide, so the line ends before UGX and the sign moves down
    // with its number.
    QTest::newRow("payments break between their amounts")
        << QStringLiteral("Cash: UGX 1,000, Mobile Money: UGX 20,000") << QStringLiteral("Mobile Money: UGX 2")
        << QStringList{QStringLiteral("Cash: UGX 1,000,"), QStringLiteral("Mobile Money:"), QStringLiteral("UGX 20,000")};
    QTest::newRow("a word too long for any line breaks inside")
        << QStringLiteral("Supercalifragilistic") << QStringLiteral("Supercali") << QStringList{};
    // With no number after it, UGX has nothing to hold on to and may stand alone.
    QTest::newRow("a money sign before a word is a word") << QStringLiteral("UGX Total") << QStringLiteral("UGX T")
                                                           << QStringList{QStringLiteral("UGX"), QStringLiteral("Total")};
}

void TestLineBreaking::breaksBetweenWordsNeverInsideAFigure()
{
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(QStringList, expected);
    // The pixel less makes sure the sample text itself does not fit.
    const double width = advance(widthOf) - 1;
    const QStringList lines = LineBreaking::lines(text, font(), width);
    // Joining without blanks restores the text only because this row is a single word. The half
    // pixel allows for rounding in the measurement.
    if (expected.isEmpty()) {
        // Every piece fits and nothing is lost.
        QVERIFY(lines.size() > 1);
        QCOMPARE(lines.join(QString()), text);
        for (const QString &l : lines)
            QVERIFY2(advance(l) <= width + 0.5, qPrintable(l));
        return;
    }
    QCOMPARE(lines, expected);
}

void TestLineBreaking::widestFigure()
{
    QCOMPARE(LineBreaking::widestFigure(QStringLiteral("ITEM DETAILS"), font()), 0.0);
    // Of 134,600 and 8 the wider counts, without its label.
    QCOMPARE(LineBreaking::widestFigure(QStringLiteral("Rate: 134,600  Qty: 8"), font()), advance(QStringLiteral("134,600")));
    // A money sign before the number is part of the measured figure.
    QCOMPARE(LineBreaking::widestFigure(QStringLiteral("Paid UGX 1,076,800 of 2"), font()),
             advance(QStringLiteral("UGX 1,076,800")));
    QVERIFY(LineBreaking::isFigure(QStringLiteral("-1,500")));
    // A unit written onto the number makes the whole a word, which may then be broken.
    QVERIFY(!LineBreaking::isFigure(QStringLiteral("25kg")));
}

// Measuring fonts needs a QGuiApplication, so the guiless main would not do here.
QTEST_MAIN(TestLineBreaking)
#include "tst_LineBreaking.moc"
