/*
 * Checks the rules that decide what a shop's selling screen shows: column and panel widths, search
 * hints, progress and badge texts, customer suggestions and the category picker. Rules are called
 * with plain values and their answers compared, so no window is needed. The tests share no state
 * and can run in any order. Where a rule has boundaries, a data function supplies rows on both
 * sides of them and QtTest runs the matching test once per row. Customers are small JSON objects
 * built by a helper, which lets a test leave a field out altogether.
 */
#include "core/pos/PosLayoutRules.h"

#include <QJsonObject>
#include <QtTest>

using namespace PosLayout;

namespace {
// The two fields are left out on different conditions: an empty name is dropped, but customer_name
// is dropped only when null. So customer(QString()) yields an object with no keys at all, while an
// empty non-null string would still insert customer_name.
QJsonObject customer(const QString &customerName, const QString &name = QString())
{
    QJsonObject c;
    if (!name.isEmpty())
        c.insert(QStringLiteral("name"), name);
    if (!customerName.isNull())
        c.insert(QStringLiteral("customer_name"), customerName);
    return c;
}

// Uses the displayed title, which falls back to name, so a record without customer_name that
// slipped through a filter would show up in the compared list.
QStringList titles(const QList<QJsonObject> &list)
{
    QStringList out;
    for (const QJsonObject &o : list)
        out << suggestionTitle(o);
    return out;
}
} // namespace

// QtTest pairs a slot with its namesake ending in _data by name, and QFETCH finds columns by their
// quoted names, so a rename must be made in both places.
class TestPosLayoutRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void breakpoints_data();
    void breakpoints();
    void searchBarRules();
    void progressDots_data();
    void progressDots();
    void pendingBadges_data();
    void pendingBadges();
    void heldBadgeAndCheckoutLabel();
    void panelWidths_data();
    void panelWidths();

    void suggestionFilter();
    void suggestionTitles();
    void fieldSuffixAndHint();
    void focusRules();
    void defaultOrFirst();

    void pickerLabels_data();
    void pickerLabels();
    void pickerFilter();
    void pickerTables();
    void pickerCounts();
};

void TestPosLayoutRules::breakpoints_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("catalogue");
    QTest::addColumn<int>("breakpoint");
    // The breakpoint is stored as int to match the declared column type. The widths follow from
    // taking 32 off the page and giving the catalogue four sevenths: (1376 - 32) * 4 / 7 = 768,
    // the last medium width, and 1378 gives 769, the first wide one.
    QTest::newRow("1376 → exactly 768, medium") << 1376 << 768 << int(Breakpoint::Medium);
    QTest::newRow("1378 → wide") << 1378 << 769 << int(Breakpoint::Wide);
    QTest::newRow("872 → exactly 480, narrow") << 872 << 480 << int(Breakpoint::Narrow);
    QTest::newRow("874 → medium") << 874 << 481 << int(Breakpoint::Medium);
    QTest::newRow("1824 → wide") << 1824 << 1024 << int(Breakpoint::Wide);
    // A page narrower than the 32 taken off must give 0, not a negative width.
    QTest::newRow("tiny") << 20 << 0 << int(Breakpoint::Narrow);
}

void TestPosLayoutRules::breakpoints()
{
    QFETCH(int, page);
    QFETCH(int, catalogue);
    QFETCH(int, breakpoint);
    QCOMPARE(catalogueColumnWidth(page), catalogue);
    QCOMPARE(int(breakpointFor(catalogue)), breakpoint);
    // Whatever the rounding, the two columns and the 32 between or around them must fill the page
    // exactly. For 1376 that leaves the cart 576; for a page of 20 both columns are 0 and the sum
    // stays at 32.
    QCOMPARE(catalogueColumnWidth(page) + cartColumnWidth(page) + 32, std::max(page, 32));
}

void TestPosLayoutRules::searchBarRules()
{
    // The arguments are ranked: the scanner's message wins over loading, and loading wins over the
    // plain prompt.
    QCOMPARE(searchHint(true, true, true), QStringLiteral("Scanner Active - Search Disabled"));
    QCOMPARE(searchHint(false, true, true), QStringLiteral("Loading items..."));
    QCOMPARE(searchHint(false, false, true), QStringLiteral("Search Products"));
    // 768 itself is not wide, matching the medium row above, so the prompt takes its other form,
    // with dots.
    QCOMPARE(searchHint(false, false, isWide(768)), QStringLiteral("Search Products..."));
    QVERIFY(searchEnabled(false, false));
    QVERIFY(!searchEnabled(true, false));
    QVERIFY(!searchEnabled(false, true));
}

void TestPosLayoutRules::progressDots_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<int>("lit");
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("0.16 not past") << 0.16 << 0;
    // Half way lights two dots, not the three that 0.5 * 6 would suggest, while 1.0 still lights
    // all six.
    QTest::newRow("0.5 → two") << 0.5 << 2;
    QTest::newRow("0.95 → five") << 0.95 << 5;
    QTest::newRow("1.0 → six") << 1.0 << 6;
}

void TestPosLayoutRules::progressDots()
{
    QFETCH(double, progress);
    QFETCH(int, lit);
    QCOMPARE(litProgressDots(progress), lit);
    // With no status text there is no percentage, however far the progress is.
    QCOMPARE(progressPercent(progress, QString()), QString());
    QCOMPARE(progressPercent(0.456, QStringLiteral("Loading")), QStringLiteral("46%"));
    // A download under way is neither at 0% nor at 100%.
    QCOMPARE(progressPercent(0.002, QStringLiteral("Loading")), QStringLiteral("1%"));
    // 99.8 would round to 100, so it is held at 99 until progress really reaches 1.0.
    QCOMPARE(progressPercent(0.998, QStringLiteral("Loading")), QStringLiteral("99%"));
    QCOMPARE(progressPercent(1.0, QStringLiteral("Loading")), QStringLiteral("100%"));
}

void TestPosLayoutRules::pendingBadges_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("badge");
    const QString ok = QStringLiteral(R"({"state":"pending"})");
    const QString bad = QStringLiteral(R"({"state":"failed"})");
    QTest::newRow("none") << QStringList{} << 0 << QString();
    QTest::newRow("one failed of three") << QStringList{ok, bad, ok} << 1 << QStringLiteral("3");
    QTest::newRow("nine") << QStringList(9, ok) << 0 << QStringLiteral("9");
    QTest::newRow("ten") << QStringList(10, ok) << 0 << QStringLiteral("9+");
    // The first string is not valid JSON and the second is an array, not an object. Both still
    // count towards the total, so an unreadable entry stays visible in the badge.
    QTest::newRow("undecodable counts, never failed") << QStringList{QStringLiteral("{state: failed"), QStringLiteral("[]")}
                                                      << 0 << QStringLiteral("2");
}

void TestPosLayoutRules::pendingBadges()
{
    QFETCH(QStringList, entries);
    QFETCH(int, failed);
    QFETCH(QString, badge);
    const PendingCounts counts = countPending(entries);
    QCOMPARE(counts.total, entries.size());
    QCOMPARE(counts.failed, failed);
    QCOMPARE(pendingBadgeText(counts.total), badge);
}

void TestPosLayoutRules::heldBadgeAndCheckoutLabel()
{
    QCOMPARE(heldBadgeText(0), QString());
    // Unlike the pending badge, which turns to 9+ from ten, this one shows the full number.
    QCOMPARE(heldBadgeText(12), QStringLiteral("12"));
    // Disabled outranks credit when both flags are set.
    QCOMPARE(checkoutLabel(true, true), CheckoutLabel::Disabled);
    QCOMPARE(checkoutLabel(false, true), CheckoutLabel::Credit);
    QCOMPARE(checkoutLabel(false, false), CheckoutLabel::Checkout);
    QCOMPARE(checkoutText(CheckoutLabel::Disabled), QStringLiteral("Disabled"));
}

void TestPosLayoutRules::panelWidths_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("invoices");
    QTest::addColumn<int>("expenses");
    QTest::newRow("1920") << 1920 << 1824 << 1344;
    // A width equal to a limit belongs to the band below it. Here invoices get 90% (1260) and
    // expenses 75% (1050); the 1920 row gets 95% and 70%. The invoice share is not monotonic: it
    // is 95% again at 1200 and 900.
    QTest::newRow("1400 is not above 1400") << 1400 << 1260 << 1050;
    QTest::newRow("1200 is not above 1200") << 1200 << 1140 << 960;
    QTest::newRow("900 is not above 900") << 900 << 855 << 765;
}

void TestPosLayoutRules::panelWidths()
{
    QFETCH(int, screen);
    QFETCH(int, invoices);
    QFETCH(int, expenses);
    QCOMPARE(invoicesPanelWidth(screen), invoices);
    QCOMPARE(expensePanelWidth(screen), expenses);
}

void TestPosLayoutRules::suggestionFilter()
{
    const QList<QJsonObject> all{customer("Walk-in Customer"), customer("Apio Ruth"), customer(QString(), "CUST-RUTH"),
                                 customer("RUTH Stores")};
    // An empty query keeps all records, even the one without customer_name.
    QCOMPARE(filterCustomers(all, QString()).size(), 4);
    // Any case; a record without customer_name never matches, even by its name.
    QCOMPARE(titles(filterCustomers(all, QStringLiteral("ruth"))), (QStringList{"Apio Ruth", "RUTH Stores"}));
    QVERIFY(filterCustomers(all, QStringLiteral("zzz")).isEmpty());
}

void TestPosLayoutRules::suggestionTitles()
{
    QCOMPARE(suggestionTitle(customer("Apio")), QStringLiteral("Apio"));
    QCOMPARE(suggestionTitle(customer(QString(), "C-9")), QStringLiteral("C-9"));
    QCOMPARE(suggestionTitle(QJsonObject()), QStringLiteral("Unknown"));
    QCOMPARE(chosenText(customer(QString(), "C-9")), QStringLiteral("C-9"));
}

void TestPosLayoutRules::fieldSuffixAndHint()
{
    const QString def = QStringLiteral("Walk-in Customer");
    QCOMPARE(fieldSuffix(QString(), customer(def), def), FieldSuffix::DefaultBadge);
    // Typed text wins over the badge, even while the default customer is selected.
    QCOMPARE(fieldSuffix(QStringLiteral("wa"), customer(def), def), FieldSuffix::Clear);
    QCOMPARE(fieldSuffix(QString(), customer("Apio"), def), FieldSuffix::None);
    // Exact comparison; no default customer configured means no badge.
    QCOMPARE(fieldSuffix(QString(), customer("walk-in customer"), def), FieldSuffix::None);
    // Both names are empty here, so a bare equality test would wrongly show the badge.
    QCOMPARE(fieldSuffix(QString(), customer(QString()), QString()), FieldSuffix::None);
    QCOMPARE(customerHint(QJsonObject()), QStringLiteral("Search for a customer..."));
    QCOMPARE(customerHint(customer(def)), def);
}

void TestPosLayoutRules::focusRules()
{
    // Only a selected customer with an emptied field gets its name restored; typed text is left
    // alone. Without a selection the text does not matter.
    QCOMPARE(focusLossAction(QString(), customer("Apio")), FocusLossAction::RestoreSelectedName);
    QCOMPARE(focusLossAction(QStringLiteral("ap"), customer("Apio")), FocusLossAction::Nothing);
    QCOMPARE(focusLossAction(QString(), QJsonObject()), FocusLossAction::EnsureSelected);
    QCOMPARE(focusLossAction(QStringLiteral("ap"), QJsonObject()), FocusLossAction::EnsureSelected);
}

void TestPosLayoutRules::defaultOrFirst()
{
    const QList<QJsonObject> all{customer("Apio"), customer("Walk-in")};
    // The wanted customer is second on purpose, so returning the first entry would not pass. The
    // first is only the fallback for an unknown name.
    QCOMPARE(customerName(defaultOrFirstCustomer(all, "Walk-in")), QStringLiteral("Walk-in"));
    QCOMPARE(customerName(defaultOrFirstCustomer(all, "Nobody")), QStringLiteral("Apio"));
    QVERIFY(defaultOrFirstCustomer({}, "Walk-in").isEmpty());
}

void TestPosLayoutRules::pickerLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("15 whole") << "ABCDEFGHIJKLMNO" << "ABCDEFGHIJKLMNO";
    // One character over the limit of 15 cuts to 12 plus three dots, which is 15 again.
    QTest::newRow("16 cut") << "ABCDEFGHIJKLMNOP" << "ABCDEFGHIJKL...";
    QTest::newRow("short") << "Food" << "Food";
}

void TestPosLayoutRules::pickerLabels()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    QCOMPARE(categoryButtonLabel(&name), label);
    QCOMPARE(categoryButtonCaption(&name), QStringLiteral("SELECTED"));
    // A null pointer means that no category is chosen, which changes both the label and the
    // caption.
    QCOMPARE(categoryButtonLabel(nullptr), QStringLiteral("Category"));
    QCOMPARE(categoryButtonCaption(nullptr), QStringLiteral("FILTER BY"));
}

void TestPosLayoutRules::pickerFilter()
{
    const QStringList groups{"Beverages", "Food", "Bakery", "beverage kits"};
    // Matches keep the order of the input list.
    QCOMPARE(filterCategories(groups, "bev"), (QStringList{"Beverages", "beverage kits"}));
    QCOMPARE(filterCategories(groups, QString()), groups);
    QVERIFY(filterCategories(groups, "zzz").isEmpty());
    QVERIFY(filterCategories({}, QString()).isEmpty());
}

void TestPosLayoutRules::pickerTables()
{
    QCOMPARE(categoryIndex("Electronics"), 0);
    // Fixes positions in the table: inserting an entry ahead of this one shifts its index and
    // fails here.
    QCOMPARE(categoryIndex("Pharmacy"), 11);
    QCOMPARE(categoryDescription("Groceries"), QStringLiteral("Daily essentials"));
    // Case-sensitive: "food" is any other name.
    QCOMPARE(categoryIndex("food"), -1);
    QCOMPARE(categoryDescription("food"), QStringLiteral("Browse products in this category"));
    QCOMPARE(categoryIcon("food"), CategoryIcon::Generic);
    // Categories may share an icon, so an icon does not identify its category.
    QCOMPARE(categoryIcon("Sports"), categoryIcon("Beauty"));
    QVERIFY(categoryIcon("Food") != categoryIcon("Beverages"));
}

void TestPosLayoutRules::pickerCounts()
{
    const QHash<QString, int> counts{{"Food", 1234}, {"Drinks", 1000}};
    QCOMPARE(categoryItemCount(counts, "Food"), 1234);
    QCOMPARE(categoryItemCount(counts, "Missing"), 0);
    QCOMPARE(totalItemsCount(counts), 2234);
    QCOMPARE(formatCount(0), QStringLiteral("0"));
    QCOMPARE(formatCount(1234), QStringLiteral("1,234"));
    QCOMPARE(formatCount(1234567), QStringLiteral("1,234,567"));
    QCOMPARE(formatCount(999), QStringLiteral("999"));
}

// Runs on QCoreApplication, without a display. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestPosLayoutRules)
#include "tst_PosLayoutRules.moc"
