/*
 * Checks how text that is too wide for its place is handled: wrapped and cut with an ellipsis by a
 * label, cut by a line edit until it gets the focus, or set in a smaller size by the fitting
 * functions. Widths are mostly measured at run time with the same font the tested code is given,
 * so the expectations follow the font instead of fixed pixel counts. Slots ending in _data fill a
 * table, and Qt Test runs the slot of the same name once for each row. The application fonts have
 * to be registered before anything is measured.
 */
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ElidingLineEdit.h"
#include "ui/style/Fonts.h"
#include "ui/style/TextFit.h"

#include <QFont>
#include <QFontMetrics>
#include <QtTest>

class TestElidedLabel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot first and skips the others if it fails, so no width is measured with
    // a substitute font.
    void initTestCase() { QVERIFY(Fonts::registerFonts()); }
    void lines_data();
    void lines();
    void heightFollowsTheLinesShown();
    void fieldShowsTheStartOfALongText();
    void wholeAtItsOwnWidth_data();
    void wholeAtItsOwnWidth();
    void fittedNumberIsSetSmallerBeforeItIsCut_data();
    void fittedNumberIsSetSmallerBeforeItIsCut();
};

namespace {
// Long enough to overflow two lines in the wrapping test, and its first three words set the wrap
// points expected there.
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
    // Empty text still gives one line, an empty one, not an empty list.
    QTest::newRow("empty") << QString() << 2 << QStringList{QString()};
    QTest::newRow("line break folded on one line") << QStringLiteral("Main\nStore") << 1
                                                   << QStringList{QStringLiteral("Main Store")};
    // Text before the ellipsis is a required beginning, not the exact result: "Kampala Central
    // Su…" would pass too.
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
    // Ends in the middle of "Supermarket", so "Kampala Central" fits and the third word does not.
    const int width = fm.horizontalAdvance(QStringLiteral("Kampala Central Super"));
    const QStringList got = label.lines(width);
    // Must come before the loop: a failed comparison leaves the function, so expected.at(i) below
    // stays within range.
    QCOMPARE(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QVERIFY2(fm.horizontalAdvance(got.at(i)) <= width, qPrintable(got.at(i)));
        const QString &want = expected.at(i);
        if (want.endsWith(kEllipsis)) {
            QVERIFY2(got.at(i).endsWith(kEllipsis), qPrintable(got.at(i)));
            // chopped(1) drops the ellipsis, so "Supermarket…" asks only that the line begin with
            // "Supermarket".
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
    // The 10 spare pixels keep the whole name on one line, so the height below is that of one line
    // although three are allowed.
    const int wide = QFontMetrics(label.font()).horizontalAdvance(kLong) + 10;
    QVERIFY(label.hasHeightForWidth());
    QCOMPARE(label.heightForWidth(wide), lineHeight + 2);
    // Narrow: never more than the lines allowed.
    QCOMPARE(label.heightForWidth(40), 3 * lineHeight + 2);
    // The height has to follow the new text: at the same 40 pixels it drops from three lines to
    // one.
    label.setText(QStringLiteral("Shop"));
    QCOMPARE(label.heightForWidth(40), lineHeight + 2);
    // With a single line allowed, the height cannot depend on the width.
    QVERIFY(!ElidedLabel(kLong, 1).hasHeightForWidth());
}

// A name set into a field too narrow for it reads from its start, cut at its
// end, until the field is edited.
void TestElidedLabel::fieldShowsTheStartOfALongText()
{
    QWidget window;
    // Gives the focus somewhere else to go, because the tested field shows its cut text only while
    // it is not being edited.
    auto *other = new QLineEdit(&window);
    auto *field = new ElidingLineEdit(&window);
    field->setGeometry(0, 40, 160, 36);
    // The margins take 8 + 40 = 48 of the 160 pixels, which leaves at most 112 for the text, the
    // limit checked below.
    field->setTextMargins(8, 0, 40, 0);
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    field->setText(kLong);
    const QString shown = field->shownText();
    QVERIFY2(shown.endsWith(kEllipsis) && kLong.startsWith(shown.chopped(1)), qPrintable(shown));
    QVERIFY(QFontMetrics(field->font()).horizontalAdvance(shown) <= 160 - 48);
    // Focus brings back the full text; the cut is for display only and must not replace what is
    // edited.
    field->setFocus();
    QCOMPARE(field->shownText(), kLong);
    other->setFocus();
    QCOMPARE(field->shownText(), shown);
    field->setText(QStringLiteral("Ruth"));
    QCOMPARE(field->shownText(), QStringLiteral("Ruth"));
}

void TestElidedLabel::wholeAtItsOwnWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::newRow("signed out") << QStringLiteral("Not Logged In") << 13 << false;
    QTest::newRow("greeting") << QStringLiteral("Good Afternoon, Demo") << 13 << true;
    QTest::newRow("cart title") << QStringLiteral("Your Shopping Cart") << 16 << true;
    QTest::newRow("stock alert") << QStringLiteral("Out of Stock") << 12 << true;
    QTest::newRow("supplier") << QStringLiteral("Kampala Wholesalers") << 14 << false;
}

// Given the width it asks for, a short text is never cut.
void TestElidedLabel::wholeAtItsOwnWidth()
{
    QFETCH(QString, text);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    // Both families are tried because a width hint that is right for one font can be a pixel short
    // for another.
    for (const QString &family : {QStringLiteral("Inter"), QStringLiteral("Poppins")}) {
        QFont f(family);
        f.setPixelSize(pixels);
        f.setBold(bold);
        ElidedLabel label(text);
        label.setFont(f);
        // The hint is read after setFont, so it has to reflect the new font. value(0) gives an
        // empty string if there are no lines, which fails the comparison instead of reading out of
        // range.
        QCOMPARE(label.lines(label.sizeHint().width()).value(0), text);
    }
}

void TestElidedLabel::fittedNumberIsSetSmallerBeforeItIsCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("largest");
    QTest::addColumn<int>("smallest");
    QTest::addColumn<bool>("bold");
    QTest::newRow("invoice number") << QStringLiteral("ACC-SINV-2026-10001") << 16 << 10 << true;
    QTest::newRow("expense claim") << QStringLiteral("HR-EXP-2026-00003") << 15 << 11 << true;
    QTest::newRow("material request") << QStringLiteral("MAT-MR-2026-00042") << 14 << 10 << false;
    QTest::newRow("purchase invoice") << QStringLiteral("ACC-PINV-2026-00417") << 13 << 9 << false;
    QTest::newRow("amount") << QStringLiteral("UGX 12,345,678.50") << 18 << 11 << true;
}

// A number given less room than it needs at its largest size is set smaller
// until it is whole, and only cut when even the smallest size is too wide;
// "whole" counts the last fraction of a pixel the text takes.
void TestElidedLabel::fittedNumberIsSetSmallerBeforeItIsCut()
{
    QFETCH(QString, text);
    QFETCH(int, largest);
    QFETCH(int, smallest);
    QFETCH(bool, bold);
    // Handed to the fitting functions as well, so they and the test measure the same fonts.
    const auto fontAt = [bold](int px) {
        QFont f(Fonts::interFamily());
        f.setPixelSize(px);
        f.setBold(bold);
        return f;
    };
    // QFontMetricsF keeps the fraction of a pixel that the integer QFontMetrics would lose.
    const auto advance = [&](int px) { return QFontMetricsF(fontAt(px)).horizontalAdvance(text); };
    const auto sizes = [&](int width) { return QStringLiteral("%1 px wide: %2").arg(width).arg(text); };

    // Room for it at each smaller size: set at that size, whole.
    for (int px = largest - 1; px >= smallest; --px) {
        const int room = int(std::ceil(advance(px)));
        // Guards the test itself: if the largest size also fitted this room, nothing would need to
        // shrink.
        QVERIFY2(room < int(std::ceil(advance(largest))), qPrintable(sizes(room)));
        QCOMPARE(TextFit::wholeWidth(fontAt(px), text), room);
        const TextFit::Fitted fitted = TextFit::number(text, room, largest, smallest, fontAt);
        QVERIFY2(fitted.text == text, qPrintable(sizes(room) + QStringLiteral(" shown as ") + fitted.text));
        // A size above px is accepted as long as it fits, since two sizes may take the same room
        // once rounded up.
        QVERIFY2(fitted.px >= px && advance(fitted.px) <= room, qPrintable(sizes(room) + QStringLiteral(" at %1 px").arg(fitted.px)));
    }

    // One pixel short of a size whose width ends in a fraction of a pixel:
    // that size is too wide, whatever its width rounded down says.
    int fractional = 0;
    // Stops above the smallest size, because the check below expects a still smaller size to be
    // available.
    for (int px = largest; px > smallest; --px) {
        const qreal exact = advance(px);
        if (exact == std::floor(exact))
            continue;
        ++fractional;
        // For an exact width of 120.4 this gives 121 - 1 = 120: rounding down would call it a fit,
        // yet 0.4 of a pixel is missing.
        const int room = int(std::ceil(exact)) - 1;
        const int chosen = TextFit::pixelSize(text, room, largest, smallest, fontAt);
        // The smallest size is allowed even when it does not fit, as there is nothing below it to
        // choose.
        QVERIFY2(chosen < px && (advance(chosen) <= room || chosen == smallest),
                 qPrintable(sizes(room) + QStringLiteral(": %1 px chosen, %2 px needs %3").arg(chosen).arg(px).arg(exact)));
        const TextFit::Fitted fitted = TextFit::number(text, room, largest, smallest, fontAt);
        QVERIFY2(advance(fitted.px) <= room || fitted.text != text,
                 qPrintable(sizes(room) + QStringLiteral(" kept whole at %1 px").arg(fitted.px)));
    }
    // Without this, a font whose widths are all whole numbers would skip every size and pass
    // without testing anything.
    QVERIFY2(fractional > 0, "no size of this text ends in a fraction of a pixel: the rounding goes untested");

    // Too narrow for the smallest size: cut at that size, its last part kept.
    const int tooNarrow = int(std::ceil(advance(smallest))) - 12;
    const TextFit::Fitted cut = TextFit::number(text, tooNarrow, largest, smallest, fontAt);
    QCOMPARE(cut.px, smallest);
    // Looks for the ellipsis anywhere, not at the end, because the last part of the number stays
    // readable.
    QVERIFY2(cut.text != text && cut.text.contains(kEllipsis), qPrintable(cut.text));
    QVERIFY2(QFontMetrics(fontAt(smallest)).horizontalAdvance(cut.text) <= tooNarrow, qPrintable(cut.text));
}

QTEST_MAIN(TestElidedLabel)
#include "tst_ElidedLabel.moc"
