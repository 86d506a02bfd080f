/*
 * Pins down the colours that the styles are built from. Palette::sheet() is checked as a text
 * replacement of @name and @name/alpha in a style sheet, and the two category lookups are checked
 * group by group, including the grey they fall back to. Each test reads its rows from the _data
 * slot of the same name, so a new case needs only a new row.
 */
#include "core/pos/PosLayoutRules.h"
#include "ui/style/Palette.h"
#include "ui/style/Tones.h"

#include <QtTest>

class TestPalette : public QObject
{
    Q_OBJECT
private slots:
    void sheet_data();
    void sheet();
    void categoryColour_data();
    void categoryColour();
    void pickerCategoryColour_data();
    void pickerCategoryColour();
};

void TestPalette::sheet_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("expected");
    QTest::newRow("colour") << "color: @navy;" << "color: #1E3A5F;";
    QTest::newRow("several") << "border: 1px solid @slate300; background: @slate50;"
                             << "border: 1px solid #CBD5E1; background: #F8FAFC;";
    // The hex pairs become decimal numbers: #E53935 gives 229, 57 and 53, followed by the alpha as
    // written.
    QTest::newRow("alpha") << "background: @red/0.08;" << "background: rgba(229, 57, 53, 0.08);";
    // The alpha is copied, not scaled: 22 stays 22 and is not turned into a fraction.
    QTest::newRow("whole-number alpha kept") << "background: @green/22;" << "background: rgba(46, 125, 50, 22);";
    QTest::newRow("unknown name kept") << "color: @nosuch; x@y" << "color: @nosuch; x@y";
    // The name slate50 is also the start of slate500. Replacing the shorter one first would turn
    // the second token into #F8FAFC0.
    QTest::newRow("longest name wins") << "@slate50 @slate500" << "#F8FAFC #64748B";
    QTest::newRow("back-office names") << "color: @navyLight; background: @amber100/0.5;"
                                       << "color: #2E5B8C; background: rgba(254, 243, 199, 0.5);";
    QTest::newRow("no token") << "font-size: 12px;" << "font-size: 12px;";
}

void TestPalette::sheet()
{
    QFETCH(QString, css);
    QFETCH(QString, expected);
    QCOMPARE(Palette::sheet(css), expected);
}

void TestPalette::categoryColour_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<quint32>("argb");

    // Values are written as 0xAARRGGBB, the layout of QColor::rgba(), so the leading FF means
    // opaque.
    QTest::newRow("Electronics") << "Electronics" << 0xFF0284C7u;
    QTest::newRow("Clothing") << "Clothing" << 0xFFEC4899u;
    QTest::newRow("Food") << "Food" << 0xFFF5A623u;
    QTest::newRow("Beverages") << "Beverages" << 0xFF2E7D32u;
    QTest::newRow("Books") << "Books" << 0xFF1E3A5Fu;
    QTest::newRow("Home shares Books' colour") << "Home" << 0xFF1E3A5Fu;
    QTest::newRow("Sports") << "Sports" << 0xFFE53935u;
    QTest::newRow("Beauty shares Clothing's colour") << "Beauty" << 0xFFEC4899u;
    QTest::newRow("Toys") << "Toys" << 0xFFF57C00u;
    QTest::newRow("Furniture") << "Furniture" << 0xFF795548u;
    QTest::newRow("Office") << "Office" << 0xFF475569u;
    QTest::newRow("Tools") << "Tools" << 0xFF9CA3AFu;
    QTest::newRow("Automotive") << "Automotive" << 0xFFC62828u;
    QTest::newRow("Healthcare") << "Healthcare" << 0xFF0891B2u;

    // Exact and case-sensitive: anything else is the default slate.
    QTest::newRow("small letters") << "electronics" << 0xFF64748Bu;
    QTest::newRow("capitals") << "FOOD" << 0xFF64748Bu;
    QTest::newRow("trailing blank") << "Toys " << 0xFF64748Bu;
    QTest::newRow("empty") << "" << 0xFF64748Bu;
    QTest::newRow("unknown") << "Groceries" << 0xFF64748Bu;
}

void TestPalette::categoryColour()
{
    QFETCH(QString, group);
    QFETCH(quint32, argb);
    const QColor c = Palette::categoryColour(group);
    QCOMPARE(c.rgba(), argb);
    QCOMPARE(c.alpha(), 255);
}

// The picker's colours follow the core's group order.
void TestPalette::pickerCategoryColour_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<quint32>("argb");
    QTest::newRow("Electronics") << "Electronics" << 0xFF2563EBu;
    QTest::newRow("Sports") << "Sports" << 0xFFEF4444u;
    QTest::newRow("Beauty apart from Sports") << "Beauty" << 0xFFF43F5Eu;
    QTest::newRow("Pharmacy") << "Pharmacy" << 0xFF06B6D4u;
    // Group names are case-sensitive here too, but the fallback is another grey than the slate of
    // categoryColour().
    QTest::newRow("other case") << "food" << 0xFF6B7280u;
    QTest::newRow("empty") << "" << 0xFF6B7280u;
}

void TestPalette::pickerCategoryColour()
{
    QFETCH(QString, group);
    QFETCH(quint32, argb);
    // The colour is looked up by position, not by name, so this covers the core's group order and
    // the palette's list together. Reordering only one of them makes rows fail.
    QCOMPARE(Palette::pickerCategoryColour(PosLayout::categoryIndex(group)).rgba(), argb);
}

// Only strings and colour values are used, no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestPalette)
#include "tst_Palette.moc"
