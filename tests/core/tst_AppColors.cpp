/*
 * Checks which colour AppColors gives for a category name. Each table row carries a group and the
 * ARGB value expected for it, and one test body asks for the colour and compares. Named categories
 * come first, then near misses that must fall through to the default.
 */
#include "core/catalogue/AppColors.h"

#include <QtTest>

class TestAppColors : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void categoryColour_data();
    void categoryColour();
};

void TestAppColors::categoryColour_data()
{
    QTest::addColumn<QString>("group");
    // QTest checks each streamed value against the column's type at run time; the rows' u literals
    // are unsigned int, which is quint32.
    QTest::addColumn<quint32>("argb");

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

void TestAppColors::categoryColour()
{
    QFETCH(QString, group);
    QFETCH(quint32, argb);
    const QColor c = AppColors::getCategoryColor(group);
    // rgba() packs alpha, red, green and blue from the top byte down: 0xFF0284C7 is alpha 255, red
    // 2, green 132, blue 199.
    QCOMPARE(c.rgba(), argb);
    QCOMPARE(c.alpha(), 255);
}

QTEST_GUILESS_MAIN(TestAppColors)
#include "tst_AppColors.moc"
