#include "ui/widgets/ElidedLabel.h"

#include <QFont>
#include <QFontMetrics>
#include <QtTest>

class TestElidedLabel : public QObject
{
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void heightFollowsTheLinesShown();
    void givenItsHintItShowsEverything_data();
    void givenItsHintItShowsEverything();
};

namespace {
const QString kLong = QStringLiteral("Kampala Central Supermarket and Wholesale Distributors Limited of Nakasero Road");
const QChar kEllipsis(0x2026);
} // namespace

void TestElidedLabel::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("expected"); // "…" at the end: cut there
    QTest::newRow("short, one line") << QStringLiteral("Main Store") << 1 << QStringList{QStringLiteral("Main Store")};
    QTest::newRow("short, two allowed") << QStringLiteral("Main Store") << 2 << QStringList{QStringLiteral("Main Store")};
    QTest::newRow("empty") << QString() << 2 << QStringList{QString()};
    QTest::newRow("line break folded on one line") << QStringLiteral("Main\nStore") << 1
                                                   << QStringList{QStringLiteral("Main Store")};
    QTest::newRow("long, one line cut") << kLong << 1 << QStringList{QStringLiteral("Kampala Central…")};
    QTest::newRow("long, wrapped onto two and cut") << kLong << 2
                                                    << QStringList{QStringLiteral("Kampala Central"), QStringLiteral("Supermarket…")};
}

// Lines of the text at a width that holds "Kampala Central" but not the whole name.
void TestElidedLabel::lines()
{
    QFETCH(QString, text);
    QFETCH(int, maxLines);
    QFETCH(QStringList, expected);
    ElidedLabel label(text, maxLines);
    const QFontMetrics fm(label.font());
    const int width = fm.horizontalAdvance(QStringLiteral("Kampala Central Super"));
    const QStringList got = label.lines(width);
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QVERIFY2(fm.horizontalAdvance(got.at(i)) <= width, qPrintable(got.at(i)));
        const QString &want = expected.at(i);
        if (want.endsWith(kEllipsis)) {
            QVERIFY2(got.at(i).endsWith(kEllipsis), qPrintable(got.at(i)));
            QVERIFY2(got.at(i).startsWith(want.chopped(1)), qPrintable(got.at(i)));
        } else {
            QCOMPARE(got.at(i), want);
        }
    }
}

void TestElidedLabel::heightFollowsTheLinesShown()
{
    ElidedLabel label(kLong, 3);
    const int lineHeight = QFontMetrics(label.font()).lineSpacing();
    const int wide = QFontMetrics(label.font()).horizontalAdvance(kLong) + 10;
    QVERIFY(label.hasHeightForWidth());
    QCOMPARE(label.heightForWidth(wide), lineHeight + 2);
    // Narrow: never more than the lines allowed.
    QCOMPARE(label.heightForWidth(40), 3 * lineHeight + 2);
    label.setText(QStringLiteral("Shop"));
    QCOMPARE(label.heightForWidth(40), lineHeight + 2);
    QVERIFY(!ElidedLabel(kLong, 1).hasHeightForWidth());
}

void TestElidedLabel::givenItsHintItShowsEverything_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("weight");
    for (const char *t : {"Low Stock", "Out of Stock", "Critical", "Main Store", "Kampala Wholesalers"})
        for (int px : {11, 12, 13, 14})
            for (int weight : {int(QFont::Normal), int(QFont::DemiBold), int(QFont::Bold)})
                QTest::addRow("%s %dpx %d", t, px, weight) << QString::fromLatin1(t) << px << weight;
}

// A label laid out at its own preferred width is never cut: the width of the
// text rounded up, not its rounded advance, which may fall short of it.
void TestElidedLabel::givenItsHintItShowsEverything()
{
    QFETCH(QString, text);
    QFETCH(int, px);
    QFETCH(int, weight);
    ElidedLabel label(text, 1);
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(px);
    f.setWeight(static_cast<QFont::Weight>(weight));
    label.setFont(f);
    QCOMPARE(label.lines(label.sizeHint().width()), QStringList{text});
}

QTEST_MAIN(TestElidedLabel)
#include "tst_ElidedLabel.moc"
