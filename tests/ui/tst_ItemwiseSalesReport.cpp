/*
 * Checks the itemwise sales report, first as a bare content widget and then inside its popup
 * window. Invoices, users and a period built by the helpers go into the content; the tests drive
 * its filter, search field, titles and rows, then read the result back from the report, the model
 * and the view. The expected figures rest on one sample: Sugar 10 + 4 = 14 sold by two users, Rice
 * 2 and Oil 1 by one user each. The popup tests also follow the coroutine that opens the popup
 * through to its end.
 */
#include "CardReach.h"
#include "Animations.h"
#include "AppTestEnv.h"
#include "TestDisplays.h"
#include "UnderNotice.h"
#include "core/reports/ItemwiseReport.h"
#include "ui/reports/ItemwiseSalesContent.h"
#include "ui/reports/ItemwiseSalesDelegate.h"
#include "core/reports/ItemwiseSalesModel.h"
#include "ui/reports/ItemwiseSalesPopup.h"
#include "core/AppContext.h"
#include "ui/app/MainWindow.h"
#include "ui/shell/CustomNotification.h"
#include "ui/shell/NotificationCard.h"
#include "ui/shell/NotificationOverlay.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>
#include <QtTest>
#include <qcorotask.h>

namespace {

// The period runs to the last second of 10 March, and the sample invoices, posted on 5 March, fall
// inside it. The period text the tests expect is written from these two values.
const QDateTime kStart(QDate(2026, 3, 1), QTime(0, 0));
const QDateTime kEnd(QDate(2026, 3, 10), QTime(23, 59, 59));

// The amount is worked out here, so it agrees with quantity and rate: Amina's Sugar line gives 10
// * 5000 = 50000. Over both invoices Sugar comes to 70000, Rice to 60000 and Oil to 12000.
QJsonObject line(const QString &code, const QString &name, double qty, double rate)
{
    return {{QStringLiteral("item_code"), code},
            {QStringLiteral("item_name"), name},
            {QStringLiteral("qty"), qty},
            {QStringLiteral("rate"), rate},
            {QStringLiteral("amount"), qty * rate}};
}

QJsonObject invoice(const QString &owner, const QJsonArray &items)
{
    return {{QStringLiteral("posting_date"), QStringLiteral("2026-03-05")},
            {QStringLiteral("status"), QStringLiteral("Paid")},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("items"), items}};
}

// Sugar sold by amina and bob; Rice by amina only; Oil by bob only.
QList<QJsonObject> sampleInvoices()
{
    return {invoice(QStringLiteral("amina@shop.test"),
                    QJsonArray{line(QStringLiteral("SUG-1"), QStringLiteral("Sugar 1kg"), 10, 5000),
                               line(QStringLiteral("RIC-1"), QStringLiteral("Rice 5kg"), 2, 30000)}),
            invoice(QStringLiteral("bob@shop.test"),
                    QJsonArray{line(QStringLiteral("SUG-1"), QStringLiteral("Sugar 1kg"), 4, 5000),
                               line(QStringLiteral("OIL-1"), QStringLiteral("Cooking Oil"), 1, 12000)})};
}

// Carl has no full name and no invoice. Tests use him for two edge cases: the name made up from an
// e-mail address, and a user filter that leaves no rows.
QList<QJsonObject> sampleUsers()
{
    return {{{QStringLiteral("email"), QStringLiteral("amina@shop.test")},
             {QStringLiteral("full_name"), QStringLiteral("Amina N")}},
            {{QStringLiteral("email"), QStringLiteral("bob@shop.test")},
             {QStringLiteral("full_name"), QStringLiteral("Bob K")}},
            {{QStringLiteral("email"), QStringLiteral("carl@shop.test")}}};
}

// Reads the rows left after filter and search, in their sorted order, straight from the report.
// Comparing this list therefore checks both which items remain and how they are ordered.
QStringList codes(const ItemwiseReportPopupContent &c)
{
    QStringList out;
    for (const ItemwiseRow &r : c.report().searchFilteredItems())
        out << r.itemCode;
    return out;
}

} // namespace

// QtTest runs the private slots in the order declared. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestItemwiseSalesReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filterBarAndBodies_data();
    void filterBarAndBodies();
    void userFilterAndClearAll();
    void searchRenumbersAndEmptyView();
    void sortTitles();
    void rowsExpandOnlyWithSeveralUsers();
    void popupOpensAndClosesOnOutsideClick();
    void whatStandsLeavesRatesAndAmountsInSight_data();
    void whatStandsLeavesRatesAndAmountsInSight();
};

// The drop-down is expected only when the view is the team's and a user list was given; either one
// missing hides it. Having no invoices does not hide it, but turns the body into an error. The
// body travels as int, so the enum needs no registration as a meta type.
void TestItemwiseSalesReport::filterBarAndBodies_data()
{
    QTest::addColumn<bool>("teamView");
    QTest::addColumn<bool>("withUsers");
    QTest::addColumn<bool>("withInvoices");
    QTest::addColumn<bool>("dropDown");
    QTest::addColumn<int>("body");
    QTest::newRow("team view with users")
        << true << true << true << true << int(ItemwiseReportPopupContent::Body::Rows);
    QTest::newRow("own view") << false << true << true << false << int(ItemwiseReportPopupContent::Body::Rows);
    QTest::newRow("team view without users")
        << true << false << true << false << int(ItemwiseReportPopupContent::Body::Rows);
    QTest::newRow("no invoices") << true << true << false << true << int(ItemwiseReportPopupContent::Body::Error);
}

void TestItemwiseSalesReport::filterBarAndBodies()
{
    QFETCH(bool, teamView);
    QFETCH(bool, withUsers);
    QFETCH(bool, withInvoices);
    QFETCH(bool, dropDown);
    QFETCH(int, body);
    // The end of the period comes before its start in the argument list. Both are QDateTime, so
    // swapping them would still compile. A missing user list is nullopt, which is not the same as
    // an empty list.
    ItemwiseReportPopupContent c(withUsers ? std::optional(sampleUsers()) : std::nullopt, kEnd,
                                 withInvoices ? sampleInvoices() : QList<QJsonObject>(), teamView, kStart);
    c.resize(1400, 800);
    c.show();
    QCOMPARE(c.userFilter()->isVisibleTo(&c), dropDown);
    QVERIFY(c.searchField()->isVisibleTo(&c));
    QVERIFY(c.clearAllButton()->isVisibleTo(&c));
    QCOMPARE(int(c.bodyState()), body);
    QCOMPARE(c.periodText(), QStringLiteral("01 Mar 2026 - 10 Mar 2026"));
    QVERIFY(!c.filterTagShown());
    if (!withInvoices)
        QCOMPARE(c.errorText(), QStringLiteral("No invoice data available"));
    if (dropDown) {
        // "All Users", then the users in order; no full name: the part before "@".
        QCOMPARE(c.userFilter()->count(), 4);
        QCOMPARE(c.userFilter()->itemText(0), QStringLiteral("All Users"));
        QCOMPARE(c.userFilter()->itemText(1), QStringLiteral("Amina N"));
        QCOMPARE(c.userFilter()->itemText(3), QStringLiteral("carl"));
    }
    // Grabbing renders the widget into a pixmap, so the painting code runs for each body state as
    // well.
    QVERIFY(!c.grab().isNull());
}

void TestItemwiseSalesReport::userFilterAndClearAll()
{
    ItemwiseReportPopupContent c(sampleUsers(), kEnd, sampleInvoices(), true, kStart);
    c.resize(1400, 800);
    c.show();
    // Row 0 is Sugar, which has the largest quantity and two sellers, so it can be expanded. It is
    // opened before any filter is set because the end of the test checks that this state outlives
    // the filter.
    c.report().toggleExpandItem(*c.model()->rowAt(0));
    QVERIFY(c.model()->index(0, 0).data(ItemwiseSalesModel::ExpandedRole).toBool());
    QTest::keyClicks(c.searchField(), QStringLiteral("sug"));

    QComboBox *users = c.userFilter();
    users->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends the signal itself after moving the index.
    Q_EMIT users->activated(1); // Amina
    QVERIFY(c.filterTagShown());
    QCOMPARE(codes(c), QStringList{"SUG-1"});
    // Only Amina's share counts under her filter: 10, not the 14 of both sellers. With one seller
    // left the row offers nothing to expand, and it reads as closed although it was opened
    // earlier.
    QCOMPARE(c.report().searchFilteredItems().first().quantity, 10.0);
    QVERIFY(!c.model()->index(0, 0).data(ItemwiseSalesModel::ExpandableRole).toBool());
    QVERIFY(!c.model()->index(0, 0).data(ItemwiseSalesModel::ExpandedRole).toBool());

    users->setCurrentIndex(3);
    Q_EMIT users->activated(3); // carl sold nothing
    // The search text "sug" is still in the field here. With a user chosen the empty view speaks
    // of that user; searchRenumbersAndEmptyView expects the shorter title when only a search is
    // active.
    QCOMPARE(c.bodyState(), ItemwiseReportPopupContent::Body::Empty);
    QCOMPARE(c.emptyTitle(), QStringLiteral("No items found for this user"));

    QTest::mouseClick(c.clearAllButton(), Qt::LeftButton);
    QVERIFY(!c.filterTagShown());
    QCOMPARE(c.searchField()->text(), QString());
    QCOMPARE(users->currentIndex(), 0);
    QCOMPARE(codes(c).size(), 3);
    // The row opened before the filter is open again.
    const int sugar = int(codes(c).indexOf(QStringLiteral("SUG-1")));
    QVERIFY(c.model()->index(sugar, 0).data(ItemwiseSalesModel::ExpandedRole).toBool());
}

void TestItemwiseSalesReport::searchRenumbersAndEmptyView()
{
    ItemwiseReportPopupContent c(std::nullopt, kEnd, sampleInvoices(), false, kStart);
    c.resize(1400, 800);
    c.show();
    // The inner parentheses are needed: without them the preprocessor would take the commas in the
    // braces for separators between macro arguments.
    QCOMPARE(codes(c), (QStringList{"SUG-1", "RIC-1", "OIL-1"})); // quantity, largest first
    QTest::keyClicks(c.searchField(), QStringLiteral("  OIL "));
    QCOMPARE(codes(c), QStringList{"OIL-1"});
    // Oil stood third before the search. Its number is now 1, so numbering follows the rows shown
    // and not the place in the full list.
    QCOMPARE(c.model()->index(0, ItemwiseSalesModel::IndexColumn).data().toString(), QStringLiteral("1"));
    c.searchField()->setText(QStringLiteral("nos"));
    QCOMPARE(c.bodyState(), ItemwiseReportPopupContent::Body::Empty);
    QCOMPARE(c.emptyTitle(), QStringLiteral("No items found"));
    c.searchField()->clear();
    QCOMPARE(c.bodyState(), ItemwiseReportPopupContent::Body::Rows);
    QCOMPARE(codes(c).size(), 3);
}

void TestItemwiseSalesReport::sortTitles()
{
    ItemwiseReportPopupContent c(std::nullopt, kEnd, sampleInvoices(), false, kStart);
    c.resize(1400, 800);
    c.show();
    ItemwiseSortBar *bar = c.sortBar();
    // Quantity is already the sort column, largest first, so a click on its title only turns the
    // direction: 1, 2, 14. A click on another title changes the column and starts descending,
    // which puts Sugar before Rice before Cooking Oil.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->titleCentre(ItemwiseSalesModel::QuantityColumn));
    QCOMPARE(c.report().sortColumn(), ItemwiseSortColumn::Quantity);
    QVERIFY(c.report().isAscending());
    QCOMPARE(codes(c), (QStringList{"OIL-1", "RIC-1", "SUG-1"}));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->titleCentre(ItemwiseSalesModel::ItemColumn));
    QCOMPARE(c.report().sortColumn(), ItemwiseSortColumn::Name);
    QVERIFY(!c.report().isAscending());
    QCOMPARE(codes(c), (QStringList{"SUG-1", "RIC-1", "OIL-1"}));
    // "#" does not sort.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->titleCentre(ItemwiseSalesModel::IndexColumn));
    QCOMPARE(c.report().sortColumn(), ItemwiseSortColumn::Name);
    QVERIFY(!c.report().isAscending());
}

void TestItemwiseSalesReport::rowsExpandOnlyWithSeveralUsers()
{
    ItemwiseReportPopupContent c(sampleUsers(), kEnd, sampleInvoices(), true, kStart);
    c.resize(1400, 800);
    c.show();
    QListView *view = c.rowsView();
    // The row's rectangle is looked up at each click. Once row 0 is open the rows below it have
    // moved, and a position kept from before would hit the wrong row.
    const auto click = [&](int row) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(c.model()->index(row, 0)).center());
    };
    QCOMPARE(codes(c).first(), QStringLiteral("SUG-1"));
    const int closedHeight = view->visualRect(c.model()->index(0, 0)).height();
    click(0);
    QVERIFY(c.report().isExpanded(*c.model()->rowAt(0)));
    // Two contributors: the strip, the titles, two lines and the total.
    QCOMPARE(view->visualRect(c.model()->index(0, 0)).height(),
             closedHeight + ItemwiseSalesDelegate::kStripHeight + ItemwiseSalesDelegate::kHeaderHeight
                 + 2 * ItemwiseSalesDelegate::kEntryHeight + ItemwiseSalesDelegate::kTotalHeight + 16);
    QVERIFY(!c.grab().isNull());
    click(1); // Rice: one user, nothing happens
    QVERIFY(!c.report().isExpanded(*c.model()->rowAt(1)));
    click(0);
    QVERIFY(!c.report().isExpanded(*c.model()->rowAt(0)));
}

void TestItemwiseSalesReport::popupOpensAndClosesOnOutsideClick()
{
    QWidget window;
    window.resize(1600, 900);
    window.show();
    AppTestEnv env;
    AppContext &app = env.ctx;
    QCoro::Task<> task = showItemwiseReportPopup(&window, app, sampleUsers(), kEnd, sampleInvoices(), true, kStart);
    // The popup is looked up right after the call, so it has to exist by the time the coroutine
    // first suspends. QPointer turns null when the popup is deleted, which the last check of this
    // test waits for.
    QPointer<ItemwiseReportPopup> popup = window.findChild<ItemwiseReportPopup *>();
    QVERIFY(popup);
    QTRY_COMPARE(popup->card()->width(), ItemwiseReportPopup::kCardWidth);
    QCOMPARE(codes(*popup->content()).size(), 3);
    // A point in the popup's own corner, away from the card. The click has to finish the awaiting
    // task and also get the popup deleted.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_VERIFY(task.isReady());
    QTRY_VERIFY(!popup);
}

void TestItemwiseSalesReport::whatStandsLeavesRatesAndAmountsInSight_data()
{
    // The shared rows must supply a QSize column named "display", as the test fetches it.
    addDisplayRows();
}

// With what stands told along the window's bottom the report's card stands
// above it: the rates and amounts at its right, its close button and the
// column titles are in sight, and a click on the "Amount" title sorts
// instead of landing on the line.
void TestItemwiseSalesReport::whatStandsLeavesRatesAndAmountsInSight()
{
    QFETCH(QSize, display);
    QWidget window;
    AppTestEnv env;
    StatusLine *line = standTallestNotice(&window, env.notifier, display);
    QVERIFY(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Measured after the window is exposed, in window coordinates. The popup's widgets are mapped
    // to the same coordinates below before they are compared with it.
    const QRect noticeArea = areaIn(line, &window);
    QCoro::Task<> task = showItemwiseReportPopup(&window, env.ctx, sampleUsers(), kEnd, sampleInvoices(), true, kStart);
    QPointer<ItemwiseReportPopup> popup = window.findChild<ItemwiseReportPopup *>();
    QVERIFY(popup);
    QTRY_VERIFY(!Animations::running(popup)); // opened
    QTRY_COMPARE(widgetsUnder(popup, &window, noticeArea), QStringList());
    // The card, its figures included, stands whole in the window.
    QVERIFY(window.rect().contains(shownIn(popup->card(), &window)));
    // Each row, its rate and amount at its right end, lies clear of the notice.
    QListView *rows = popup->content()->rowsView();
    for (int row = 0; row < rows->model()->rowCount(); ++row) {
        const QRect r = rows->visualRect(rows->model()->index(row, 0));
        // QRect::right() is left + width - 1, so a row filling the viewport ends at width - 1. The
        // check allows one pixel less than that.
        QVERIFY(r.right() >= rows->viewport()->width() - 2);
        QVERIFY(!noticeArea.intersects(QRect(rows->viewport()->mapTo(&window, r.topLeft()), r.size())));
    }

    ItemwiseSortBar *bar = popup->content()->sortBar();
    const QPoint title = bar->mapTo(&window, bar->titleCentre(ItemwiseSalesModel::AmountColumn));
    QCOMPARE(window.childAt(title), bar);
    // The click goes to the native window and not to the sort bar, so it reaches whatever lies on
    // top at that point. Sent to the bar directly, it would sort even if the notice covered the
    // title.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, title);
    QCOMPARE(popup->content()->report().sortColumn(), ItemwiseSortColumn::Amount);
    if (const QString dir = qEnvironmentVariable("POS_SCREENSHOT_DIR"); !dir.isEmpty())
        window.grab().save(dir + QStringLiteral("/itemwise-report-pinned-notice-%1x%2.png").arg(display.width()).arg(display.height()));
    // Closes the popup and lets the coroutine finish while env and window, which it was given, are
    // still alive.
    popup->reject();
    QCoro::waitFor(task);
}

QTEST_MAIN(TestItemwiseSalesReport)
#include "tst_ItemwiseSalesReport.moc"
