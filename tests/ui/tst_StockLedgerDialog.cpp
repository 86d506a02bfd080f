/*
 * Drives the stock ledger dialog in a real window against a test server and checks what the user
 * would see, what the server is asked for and which notices appear. Each test builds its own
 * Fixture, which signs a user in, seeds sample movements or a cached item catalogue where the test
 * needs them, and then opens the dialog. Seeding and choosing the user come before opening,
 * because the first fetch starts with the dialog. The tests then click and type on the page's
 * widgets, and poll with the QTRY macros where a result arrives through the event loop. Requests
 * to the ledger method are counted throughout, since much of the behaviour lies in which actions
 * fetch and which do not.
 */
#include <algorithm>
#include "SampleStockLedger.h"
#include "TestDisplays.h"
#include "ShellTestEnv.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/inventory/StockLedgerFormat.h"
#include "core/inventory/StockLedgerModel.h"
#include "ui/inventory/StockLedgerDelegate.h"
#include "ui/inventory/StockLedgerDialog.h"
#include "ui/widgets/DateRangePicker.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The server method that supplies the movements. The same name is used to count requests, to read
// back the last one and to replace its answer, so all three must agree.
const QString kLedger = QStringLiteral("stock.stock_ledger_movements.get_stock_ledger_movements");

// The page the ledger opens over.
struct Window
{
    QWidget window;
    Window()
    {
        // The sizes asserted later follow from the window: at 1400 by 900 the card is 1400 × 0.62
        // = 868 wide and 900 × 0.94 = 846 high.
        window.resize(1400, 900);
        window.show();
    }
};

// Holds the environment, the host window and the running dialog for one test. Members are
// destroyed in reverse order, so the window, and the page inside it, goes before the environment
// whose context the dialog was given.
struct Fixture
{
    ShellTestEnv env;
    Window host;
    QCoro::Task<> task;
    // The page is a child of the host window and is deleted when the dialog closes; the QPointer
    // then turns null instead of dangling, and closeEndsTheScreen relies on that.
    QPointer<StockLedgerPage> page;

    Fixture()
    {
        // Admin is the default user. A test that needs another type signs in again before it opens
        // the dialog.
        env.signIn(QStringLiteral("Admin"));
        env.clock.setAutoAdvance(true);
    }

    SampleStockLedger &ledger() { return SampleStockLedger::of(*env.backend); }

    // Starts the dialog without awaiting its task, then finds the page at once, so the page has to
    // exist by the time the call returns. Gives false if there is no page or if loading does not
    // finish within 5 seconds. Callers must verify the result before they touch the page. Tests
    // that look at the loading state itself start the dialog by hand instead.
    bool open(StockLedgerOptions options = {})
    {
        task = showStockLedgerDialog(env.server.baseUrl(), &host.window, env.ctx, options);
        page = host.window.findChild<StockLedgerPage *>();
        return page && QTest::qWaitFor([this] { return settled(); }, 5000);
    }

    // True once the first read, paging and the warehouse list have all finished and the page is on
    // screen. It dereferences the page, so call it only while the page exists. It says nothing
    // about the item catalogue, so tests that need the catalogue wait for it separately.
    bool settled() const
    {
        const StockLedgerState *s = page->state();
        return !s->isLoading() && !s->isLoadingMore() && !s->isLoadingWarehouses() && page->isVisible();
    }

    // Restricted to the ledger method, so that a warehouse request sent around the same time is
    // not mistaken for it.
    FakeRequest lastLedgerRequest() const { return env.server.lastRequestTo(kLedger); }

    // The centre of a cell of the table, in viewport coordinates.
    QPoint cell(int row, int column) const
    {
        QTableView *t = page->table();
        return t->visualRect(t->model()->index(row, column)).center();
    }

    void clickCell(int row, int column)
    {
        QTableView *t = page->table();
        // Scroll first: the cell's position depends on the scroll offset, and a click at a point
        // outside the viewport would not reach the row.
        t->scrollTo(t->model()->index(row, column));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell(row, column));
    }
};

// Whether one column of pixels of `image`, from `top` to `bottom`, is one plain colour.
bool plainColumn(const QImage &image, int x, int top, int bottom)
{
    // Both ends are included, and each pixel is compared with the one at the top. The colour
    // itself is not judged, so a caller that needs a certain colour must check one pixel as well.
    for (int y = top; y <= bottom; ++y)
        if (image.pixel(x, y) != image.pixel(x, top))
            return false;
    return true;
}

QStringList comboTexts(QComboBox *box)
{
    // Keeps the box's own order, so comparing the result checks the order of the choices as well
    // as their texts.
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// Qt Test runs the private slots one after another. A slot ending in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row with a fresh
// Fixture.
class TestStockLedgerDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensWithLastThirtyDaysAndFirstPage();
    void loadMoreUntilAllLoaded();
    void rowsPaintInOutTintsAndVoucherTapOnlyNotifies();
    void amountsAddUpToTheNetValue_data();
    void amountsAddUpToTheNetValue();
    void stockInAndOutAreTotalledPerUnit_data();
    void stockInAndOutAreTotalledPerUnit();
    void openedForAnItemShowsItsCode();
    void suggestionsChooseAnItem();
    void filterBarHidesKeepingValuesAndApplies();
    void emptyStateResetsFilters();
    void pasteAndDateRange();
    void closeEndsTheScreen();
    void resetInAnItemLedger_data();
    void resetInAnItemLedger();
    void heldItemLedgerFieldStaysOnItsItem();
    void silentServerEndsTheSpinners();
    void quantitiesFitTheirColumnAtTheSmallestWindow();
    void everyFigureAndTitleIsWholeAtTheSmallestWindow();
    void voucherNumbersBreakOnlyBetweenTheirParts_data();
    void voucherNumbersBreakOnlyBetweenTheirParts();
};

void TestStockLedgerDialog::opensWithLastThirtyDaysAndFirstPage()
{
    Fixture f;
    StockLedgerOptions options;
    // 2,592,000 seconds are 30 days of 86,400. Counted back from 15 Jan 2026 that gives 16 Dec
    // 2025, the start shown in the date box below.
    options.fromDate = f.env.clock.now().addSecs(-2592000);
    options.toDate = f.env.clock.now();
    QVERIFY(f.open(options));
    StockLedgerPage *page = f.page;
    const qint64 total = page->state()->totalCount();
    QVERIFY(total > 25);
    // The first page holds 25 entries whatever the total, so the total must be above 25 for the
    // paging controls to have something left to load.
    QCOMPARE(page->countLabel()->text(), QStringLiteral("25 of %1 entries").arg(total));
    QCOMPARE(page->bodyStack()->currentWidget(), page->tablePage());
    // 25 entries plus one extra row at the end that offers to load more.
    QCOMPARE(page->table()->model()->rowCount(), 26);
    QCOMPARE(page->table()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
    QCOMPARE(page->dateBox()->text(), QStringLiteral("16 Dec 2025 - 15 Jan 2026"));
    QCOMPARE(comboTexts(page->warehouseBox()),
             QStringList({"All Warehouses", "Kampala Road - NS", "Main Store - NS", "Shop Floor - NS", "Stores - NS"}));
    QCOMPARE(comboTexts(page->voucherTypeBox()).constFirst(), QStringLiteral("All Types"));
    QVERIFY(page->warehouseBox()->isVisible());
    QVERIFY(!page->warehouseLoading()->isVisible());
    // The number on the button is what has been fetched but not yet shown, so it is worked out
    // from the state's entries and not written as a fixed figure.
    QCOMPARE(page->footerLoadMore()->text(), QStringLiteral("Load More (%1)").arg(page->state()->allEntries().size() - 25));
    QVERIFY(page->footerLoadMore()->isEnabled());
    // Footer values are addressed by position: 0 is stock in, 1 stock out, 2 the net value and 3
    // the number of entries shown.
    QCOMPARE(page->footerValue(3)->text(), QStringLiteral("25"));
    QVERIFY(page->footerValue(2)->text().startsWith(QStringLiteral("UGX ")));
    QCOMPARE(page->card()->width(), static_cast<int>(f.host.window.width() * 0.62));
    QCOMPARE(page->card()->height(), static_cast<int>(f.host.window.height() * 0.94));
    // The columns share the table's width by their weights.
    QTableView *t = page->table();
    QVERIFY(t->columnWidth(1) > 2 * t->columnWidth(0));
    QVERIFY(f.env.notifier.messages().contains(QStringLiteral("Loaded %1 entries").arg(page->state()->allEntries().size())));
    const QPointer<StockLedgerPage> guard = page;
    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    // Closing the page is what completes the task returned to the caller. Completion may need a
    // turn of the event loop, so it is polled.
    QTRY_VERIFY(f.task.isReady());
}

void TestStockLedgerDialog::loadMoreUntilAllLoaded()
{
    Fixture f;
    // A fixed set of 60 movements makes the paging exact: 25 shown at first, then 50, then 60,
    // with a last step of only 10.
    f.ledger().replaceMovements(SampleStockLedger::series(60, QDate(2026, 1, 14)));
    QVERIFY(f.open());
    StockLedgerPage *page = f.page;
    // Rows count from zero, so index 25 is the row after the 25 entries. Its text gives 60 − 25 =
    // 35 remaining.
    QCOMPARE(page->table()->model()->data(page->table()->model()->index(25, 0)).toString(),
             QStringLiteral("Load More (35 remaining)"));
    QCOMPARE(page->footerLoadMore()->text(), QStringLiteral("Load More (35)"));
    // Taken before any further page is shown and compared at the end: both steps must be served
    // from entries already fetched, without asking the server again.
    const int requests = f.env.requestsTo(kLedger);
    f.clickCell(25, 3); // the load-more row spans the table
    QTRY_COMPARE(page->state()->displayedEntries().size(), 50);
    QTest::mouseClick(page->footerLoadMore(), Qt::LeftButton);
    QTRY_COMPARE(page->state()->displayedEntries().size(), 60);
    // With nothing left to load the extra row is gone, so the model has 60 rows and not 61.
    QCOMPARE(page->table()->model()->rowCount(), 60);
    QCOMPARE(page->footerLoadMore()->text(), QStringLiteral("All Loaded"));
    QVERIFY(!page->footerLoadMore()->isEnabled());
    QCOMPARE(page->countLabel()->text(), QStringLiteral("60 of 60 entries"));
    QCOMPARE(page->footerValue(0)->text(), QStringLiteral("300"));
    QCOMPARE(page->footerValue(1)->text(), QStringLiteral("120"));
    QCOMPARE(page->footerValue(2)->text(), QStringLiteral("UGX 180,000"));
    QCOMPARE(f.env.requestsTo(kLedger), requests);
}

void TestStockLedgerDialog::rowsPaintInOutTintsAndVoucherTapOnlyNotifies()
{
    Fixture f;
    const QDate day(2026, 1, 14);
    QJsonArray rows;
    // One row of each kind, newest first: stock in, a zero quantity and stock out. After the
    // warehouse come the quantity, the balance after it and the value. Only the last row carries a
    // batch, which is why it should be taller than the first.
    rows.append(SampleStockLedger::movement("SKU-1", "Stores - NS", 5, 5, 500, "Purchase Receipt", "PR-1", day, "11:00:00"));
    rows.append(SampleStockLedger::movement("SKU-1", "Stores - NS", 0, 5, 0, "Stock Reconciliation", "RECO-1", day, "10:00:00.5"));
    rows.append(SampleStockLedger::movement("SKU-1", "Stores - NS", -12.75, -3.5, -15000.4, "Sales Invoice", "SINV-1", day,
                                            "09:00:00", "B-7"));
    f.ledger().replaceMovements(rows);
    QVERIFY(f.open());
    StockLedgerPage *page = f.page;
    // 500 + 0 − 15,000.4 = −14,500.4, written with two decimals because the sum has a fraction.
    QCOMPARE(page->footerValue(2)->text(), QStringLiteral("UGX -14,500.40"));
    QTableView *t = page->table();
    QVERIFY(t->rowHeight(2) > t->rowHeight(0)); // the batch tag needs room
    const QImage image = t->viewport()->grab().toImage();
    // Samples a point two pixels inside the cell's top left corner, away from the figure, so that
    // it reads the background. The cell's rectangle is in viewport coordinates and the image is of
    // the viewport, so the two match at a device pixel ratio of 1.
    const auto tintAt = [&](int row) {
        const QRect r = t->visualRect(t->model()->index(row, StockLedgerModel::BalanceColumn));
        return image.pixelColor(r.left() + 2, r.top() + 2);
    };
    QCOMPARE(tintAt(0), QColor(0xFFF0FDF4)); // in: green tint
    QCOMPARE(tintAt(1), QColor(0xFFFEF2F2)); // zero counts as out
    QCOMPARE(tintAt(2), QColor(0xFFFEF2F2));

    // Counts requests to every method, not just the ledger's, because tapping a voucher must not
    // reach the server at all. Earlier notices are cleared so that the message list can be
    // compared exactly.
    const int requests = f.env.server.requests().size();
    f.env.notifier.clear();
    f.clickCell(2, StockLedgerModel::VoucherNoColumn);
    QCOMPARE(f.env.notifier.messages(), QStringList({QStringLiteral("Opening voucher: SINV-1")}));
    QVERIFY(!f.env.notifier.firstShown().options.isError);
    QCOMPARE(f.env.server.requests().size(), requests);
    QVERIFY(page->isVisible());
}

void TestStockLedgerDialog::amountsAddUpToTheNetValue_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("netValue");
    // 2,714.4 + 2,714.4 = 5,428.8. If the rows were rounded to 2,714 they would seem to add up to
    // 5,428.
    QTest::newRow("two of 2,714.4") << QList<double>{2714.4, 2714.4} << QStringList{"2,714.40", "2,714.40"}
                                    << QStringLiteral("UGX 5,428.80");
    // The parts have fractions but the sum is exactly 1,000, so the total is written without
    // decimals while its rows keep theirs.
    QTest::newRow("thirds of a thousand") << QList<double>{333.33, 333.33, 333.34}
                                          << QStringList{"333.33", "333.33", "333.34"} << QStringLiteral("UGX 1,000");
    QTest::newRow("in and out") << QList<double>{1000.6, -400.2} << QStringList{"1,000.60", "-400.20"}
                                << QStringLiteral("UGX 600.40");
    // The opposite case: no value has a fraction, so neither the rows nor the total gain decimals.
    QTest::newRow("whole amounts stay whole") << QList<double>{1500, -250} << QStringList{"1,500", "-250"}
                                              << QStringLiteral("UGX 1,250");
}

// The rows' amounts, as the table writes them, add up to the footer's net
// value: a fraction is written wherever it is part of the sum.
void TestStockLedgerDialog::amountsAddUpToTheNetValue()
{
    QFETCH(QList<double>, values);
    QFETCH(QStringList, amounts);
    QFETCH(QString, netValue);
    Fixture f;
    const QDate day(2026, 1, 14);
    QJsonArray rows;
    double balance = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // The quantity takes its sign from the value, so that an incoming amount comes with an
        // incoming quantity and a receipt, and an outgoing one with an issue and an invoice.
        const double qty = values.at(i) > 0 ? 4.5 : -1.5;
        balance += qty;
        // For i = 0 this gives MAT-2026-00001 at 20:00:00, for i = 1 MAT-2026-00002 at 19:00:00.
        // The falling hour keeps the listed order the same as the order of the expected amounts.
        rows.append(SampleStockLedger::movement("ITM-000001", "Stores - NS", qty, balance, values.at(i),
                                                values.at(i) > 0 ? "Purchase Receipt" : "Sales Invoice",
                                                QStringLiteral("MAT-2026-%1").arg(i + 1, 5, 10, QLatin1Char('0')), day,
                                                QStringLiteral("%1:00:00").arg(20 - i))); // newest first, as listed
    }
    f.ledger().replaceMovements(rows);
    StockLedgerOptions options;
    options.initialItemCode = QStringLiteral("ITM-000001");
    QVERIFY(f.open(options));
    QTableView *t = f.page->table();
    QStringList shown;
    // The few rows fit on the first page, so there is no load-more row to add a stray text to the
    // list.
    for (int row = 0; row < t->model()->rowCount(); ++row)
        shown << t->model()->index(row, StockLedgerModel::AmountColumn).data().toString();
    QCOMPARE(shown, amounts);
    QCOMPARE(f.page->footerValue(2)->text(), netValue);
}

void TestStockLedgerDialog::stockInAndOutAreTotalledPerUnit_data()
{
    QTest::addColumn<QString>("item"); // the ledger held to one item, or all items
    QTest::addColumn<QString>("totalIn");
    QTest::addColumn<QString>("totalOut");
    // With all items, 2,500 and 12 come from the soap and 233.5 and 0.5 from the rice. A single
    // sum would read 2,733.5 in, a figure with no meaning. Held to the rice, the soap's unit must
    // vanish from both totals.
    QTest::newRow("every item") << QString() << QStringLiteral("2,500 PCS + 233.5 KG") << QStringLiteral("12 PCS + 0.5 KG");
    QTest::newRow("one item") << QStringLiteral("RICE") << QStringLiteral("233.5 KG") << QStringLiteral("0.5 KG");
}

// Quantities of different units are never added: stock in and out are
// totalled per unit, as the catalogue names the items' units.
void TestStockLedgerDialog::stockInAndOutAreTotalledPerUnit()
{
    QFETCH(QString, item);
    QFETCH(QString, totalIn);
    QFETCH(QString, totalOut);
    Fixture f;
    // The units are given here as "Pcs" and "Kg" but expected in capitals in the footer, so the
    // test also covers how the unit is written.
    const QJsonArray items{QJsonObject{{"item_code", "SOAP"}, {"item_name", "Soap"}, {"stock_uom", "Pcs"}},
                           QJsonObject{{"item_code", "RICE"}, {"item_name", "Rice"}, {"stock_uom", "Kg"}}};
    // The movements are seeded without a unit, so it has to come from the item catalogue. The
    // catalogue is stored under the signed-in demo user's key before the dialog opens.
    f.env.profile.prefs->setString(ItemCatalogueCache::itemsKey(QString::fromLatin1(SampleBackend::kDemoUser)),
                                   QString::fromUtf8(QJsonDocument(items).toJson()));
    const QDate day(2026, 1, 14);
    QJsonArray rows;
    rows.append(SampleStockLedger::movement("SOAP", "Stores - NS", 2500, 2500, 250000, "Purchase Receipt", "PR-1", day, "12:00:00"));
    rows.append(SampleStockLedger::movement("RICE", "Stores - NS", 233.5, 233.5, 70050, "Purchase Receipt", "PR-2", day, "11:00:00"));
    rows.append(SampleStockLedger::movement("SOAP", "Stores - NS", -12, 2488, -1200, "Sales Invoice", "SINV-1", day, "10:00:00"));
    rows.append(SampleStockLedger::movement("RICE", "Stores - NS", -0.5, 233, -150, "Sales Invoice", "SINV-2", day, "09:00:00"));
    f.ledger().replaceMovements(rows);
    StockLedgerOptions options;
    // Without an item the option stays unset, which opens the ledger of all items.
    if (!item.isEmpty())
        options.initialItemCode = item;
    QVERIFY(f.open(options));
    // Polled because settled() does not wait for the catalogue, and the totals cannot name their
    // units before it has been read.
    QTRY_COMPARE(f.page->footerValue(0)->text(), totalIn);
    QCOMPARE(f.page->footerValue(1)->text(), totalOut);
}

void TestStockLedgerDialog::openedForAnItemShowsItsCode()
{
    Fixture f;
    // Takes the code from a movement in the sample data, so the ledger is sure to have at least
    // one row for it.
    const QString code = f.ledger().movements.at(3).toObject().value(QStringLiteral("item_code")).toString();
    StockLedgerOptions options;
    options.initialItemCode = code;
    QVERIFY(f.open(options));
    QCOMPARE(f.page->itemSearchField()->text(), code);
    QCOMPARE(f.lastLedgerRequest().queryValue(QStringLiteral("item_code")), code);
    for (const StockLedgerEntry &e : f.page->state()->displayedEntries())
        QCOMPARE(e.itemCode, code);
}

void TestStockLedgerDialog::suggestionsChooseAnItem()
{
    Fixture f;
    // All 15 names contain "Sugar" while the codes contain just "SUG", so typing "sugar" matches
    // by name and without regard to case. Having 15 matches lets the limit of 10 suggestions show.
    QJsonArray items;
    for (int i = 1; i <= 15; ++i)
        items.append(QJsonObject{{QStringLiteral("item_code"), QStringLiteral("SUG-%1").arg(i)},
                                 {QStringLiteral("item_name"), QStringLiteral("Sugar Pack %1").arg(i)}});
    f.env.profile.prefs->setString(ItemCatalogueCache::itemsKey(QString::fromLatin1(SampleBackend::kDemoUser)),
                                   QString::fromUtf8(QJsonDocument(items).toJson()));
    QVERIFY(f.open());
    QTRY_COMPARE(f.page->state()->allItems().size(), 15);
    QVERIFY(!f.page->suggestionList()->isVisible());
    // Makes a stray press visible: if Return triggered the paste button the field would read CLIP,
    // and if it triggered the close button the page would be gone.
    QApplication::clipboard()->setText(QStringLiteral("CLIP"));
    QTest::keyClicks(f.page->itemSearchField(), QStringLiteral("sugar"));
    QTest::keyClick(f.page->itemSearchField(), Qt::Key_Return); // presses no button
    QCOMPARE(f.page->itemSearchField()->text(), QStringLiteral("sugar"));
    QVERIFY(f.page->isVisible());
    QVERIFY(f.page->suggestionList()->isVisible());
    QCOMPARE(f.page->suggestionList()->model()->rowCount(), 10);
    QVERIFY(f.page->suggestionList()->height() <= 200);
    const int requests = f.env.requestsTo(kLedger);
    QCOMPARE(requests, 1); // typing does not fetch

    QListView *list = f.page->suggestionList();
    // Row 1 is the second suggestion, SUG-2. Choosing it fetches at once, without the apply
    // button. The request carries the item's code while the field shows its name.
    const QModelIndex second = list->model()->index(1, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
    QTRY_COMPARE(f.env.requestsTo(kLedger), 2);
    QCOMPARE(f.lastLedgerRequest().queryValue(QStringLiteral("item_code")), QStringLiteral("SUG-2"));
    QCOMPARE(f.page->itemSearchField()->text(), QStringLiteral("Sugar Pack 2"));
    QVERIFY(!f.page->suggestionList()->isVisible());
}

void TestStockLedgerDialog::filterBarHidesKeepingValuesAndApplies()
{
    Fixture f;
    QVERIFY(f.open());
    StockLedgerPage *page = f.page;
    page->warehouseBox()->setCurrentIndex(page->warehouseBox()->findText(QStringLiteral("Stores - NS")));
    // Setting the index in code does not send activated, which Qt keeps for a choice made by the
    // user, so the test sends it to act as one.
    emit page->warehouseBox()->activated(page->warehouseBox()->currentIndex());
    QTest::keyClicks(page->voucherNoField(), QStringLiteral("STE"));

    QVERIFY(page->filterButton()->isChecked());
    QTest::mouseClick(page->filterButton(), Qt::LeftButton);
    QVERIFY(!page->filterBar()->isVisible());
    QVERIFY(!page->filterButton()->isChecked());
    // Refreshing repeats the read with the filters last applied. The warehouse and voucher number
    // just entered stay pending until the apply button is clicked, even though the bar that holds
    // them is hidden.
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    QTRY_COMPARE(f.env.requestsTo(kLedger), 2);
    QVERIFY(!f.lastLedgerRequest().hasQuery(QStringLiteral("warehouse"))); // not applied yet
    QTest::mouseClick(page->filterButton(), Qt::LeftButton);
    QVERIFY(page->filterBar()->isVisible());
    QCOMPARE(page->voucherNoField()->text(), QStringLiteral("STE"));
    QCOMPARE(page->warehouseBox()->currentText(), QStringLiteral("Stores - NS"));

    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    QTRY_COMPARE(f.env.requestsTo(kLedger), 3);
    // The count rises as soon as the request arrives, before its answer has been read, so the page
    // must also settle.
    QTRY_VERIFY(f.settled());
    QCOMPARE(f.lastLedgerRequest().queryValue(QStringLiteral("warehouse")), QStringLiteral("Stores - NS"));
    QCOMPARE(f.lastLedgerRequest().queryValue(QStringLiteral("voucher_no")), QStringLiteral("STE"));
    // The old rows stay on screen until the first page of the new result
    // replaces them (a short paging delay), so wait for that page.
    const auto onlyStores = [page] {
        // An empty list has to be refused explicitly, because all_of is true for one and the check
        // would pass before there were rows to judge.
        const auto rows = page->state()->displayedEntries();
        return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), [](const StockLedgerEntry &e) {
            return e.warehouse == QStringLiteral("Stores - NS");
        });
    };
    QTRY_VERIFY(onlyStores());
    // The voucher types on offer follow the result: with the number filter matching just stock
    // entries, that type is the only one left beside "All Types".
    QCOMPARE(comboTexts(page->voucherTypeBox()), QStringList({"All Types", "Stock Entry"}));
}

void TestStockLedgerDialog::emptyStateResetsFilters()
{
    Fixture f;
    QVERIFY(f.open());
    StockLedgerPage *page = f.page;
    page->voucherTypeBox()->setCurrentIndex(page->voucherTypeBox()->findText(QStringLiteral("Stock Entry")));
    emit page->voucherTypeBox()->activated(page->voucherTypeBox()->currentIndex());
    // A number that matches nothing brings up the empty page, whose own reset button is tested
    // next.
    QTest::keyClicks(page->voucherNoField(), QStringLiteral("no such voucher"));
    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    QTRY_COMPARE(page->bodyStack()->currentWidget(), page->emptyPage());
    QCOMPARE(page->countLabel()->text(), QStringLiteral("0 of 0 entries"));
    // The chosen type stays shown although the empty result offers none.
    QCOMPARE(page->voucherTypeBox()->currentText(), QStringLiteral("Stock Entry"));

    QTest::mouseClick(page->emptyResetButton(), Qt::LeftButton);
    QTRY_COMPARE(page->bodyStack()->currentWidget(), page->tablePage());
    QCOMPARE(page->voucherNoField()->text(), QString());
    QCOMPARE(page->voucherTypeBox()->currentText(), QStringLiteral("All Types"));
    // The five parameters of an unfiltered read. A voucher number or type left over from before
    // the reset would show up as a sixth.
    QCOMPARE(f.lastLedgerRequest().query.size(), 5);
}

void TestStockLedgerDialog::pasteAndDateRange()
{
    Fixture f;
    QVERIFY(f.open());
    StockLedgerPage *page = f.page;
    QApplication::clipboard()->setText(QStringLiteral(" SKU-X "));
    QTest::mouseClick(page->pasteButton(), Qt::LeftButton);
    // The text is pasted as it stands, with its spaces, and pasting alone does not fetch.
    QCOMPARE(page->itemSearchField()->text(), QStringLiteral(" SKU-X "));
    QCOMPARE(f.env.requestsTo(kLedger), 1);

    QTest::mouseClick(page->dateBox(), Qt::LeftButton);
    CustomDateRangePicker *picker = nullptr;
    // The picker may appear a little after the click, so the search is repeated until it is found.
    // The last assignment leaves the pointer set for the clicks below.
    QTRY_VERIFY((picker = f.host.window.findChild<CustomDateRangePicker *>()) != nullptr);
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("chip_Last7Days")), Qt::LeftButton);
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("applyButton")), Qt::LeftButton);
    QTRY_COMPARE(f.env.requestsTo(kLedger), 2);
    const FakeRequest req = f.lastLedgerRequest();
    // Both ends count: 9 to 15 January is seven days, so the start lies six days before today.
    // Applying the range fetches at once, and the item text pasted earlier goes out with it
    // although the apply button was never clicked.
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-09"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
    QCOMPARE(req.queryValue(QStringLiteral("item_code")), QStringLiteral(" SKU-X "));
    QTRY_COMPARE(page->dateBox()->text(), QStringLiteral("09 Jan 2026 - 15 Jan 2026"));

    // Clearing the search field fetches nothing and drops the item filter.
    QAction *clear = page->itemSearchField()->findChild<QAction *>(QStringLiteral("StockLedgerClearSearch"));
    QVERIFY(clear && clear->isVisible());
    clear->trigger();
    QCOMPARE(page->itemSearchField()->text(), QString());
    QCOMPARE(f.env.requestsTo(kLedger), 2);
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    QTRY_COMPARE(f.env.requestsTo(kLedger), 3);
    QVERIFY(!f.lastLedgerRequest().hasQuery(QStringLiteral("item_code")));
}

void TestStockLedgerDialog::closeEndsTheScreen()
{
    Fixture f;
    // Holds the answer back for 150 ms, so that the dialog is closed while its first read is still
    // under way.
    f.env.server.onMethod("GET", kLedger, [](const FakeRequest &) {
        QJsonObject message;
        message.insert(QStringLiteral("data"), SampleStockLedger::series(3, QDate(2026, 1, 14)));
        return FakeResponse::message(message).after(150);
    });
    // Not opened through open(), which would wait until loading had ended and so miss the state to
    // be tested.
    f.task = showStockLedgerDialog(f.env.server.baseUrl(), &f.host.window, f.env.ctx, {});
    f.page = f.host.window.findChild<StockLedgerPage *>();
    QVERIFY(f.page);
    QCOMPARE(f.page->bodyStack()->currentWidget(), f.page->loadingPage());
    // Nothing read yet: no count.
    QCOMPARE(f.page->countLabel()->text(), QString());
    // A tap on the barrier outside the card closes it.
    QTest::mouseClick(f.page, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(f.task.isReady());
    // The page must be destroyed, not just hidden. The QPointer becomes null when that has
    // happened.
    QTRY_VERIFY(f.page.isNull());
    f.env.notifier.clear();
    // 250 ms is longer than the 150 ms delay, so the late answer has had time to arrive. It must
    // neither reach the deleted page nor raise a notice.
    QTest::qWait(250);
    QVERIFY(f.env.notifier.shown().isEmpty());
}

void TestStockLedgerDialog::resetInAnItemLedger_data()
{
    QTest::addColumn<QString>("userType");
    QTest::addColumn<bool>("kept");
    // The same reset ends differently by user type: a manager's ledger is tied to the item it was
    // opened for, while an administrator's starting item is an ordinary filter that a reset
    // removes.
    QTest::newRow("manager keeps the item") << QStringLiteral("Manager") << true;
    QTest::newRow("administrator sees the whole ledger") << QStringLiteral("Admin") << false;
}

void TestStockLedgerDialog::resetInAnItemLedger()
{
    QFETCH(QString, userType);
    QFETCH(bool, kept);
    Fixture f;
    // Replaces the Admin sign-in made by the Fixture. It has to come before opening, as the page's
    // rules depend on the user type.
    f.env.signIn(userType);
    const QString code = f.ledger().movements.at(3).toObject().value(QStringLiteral("item_code")).toString();
    StockLedgerOptions options;
    options.initialItemCode = code;
    QVERIFY(f.open(options));
    StockLedgerPage *page = f.page;
    QTest::keyClicks(page->voucherNoField(), QStringLiteral("STE"));
    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    QTRY_COMPARE(f.env.requestsTo(kLedger), 2);
    QTRY_VERIFY(f.settled());

    // Reset fetches by itself; no click on apply is needed for the third request.
    QTest::mouseClick(page->resetButton(), Qt::LeftButton);
    QTRY_COMPARE(f.env.requestsTo(kLedger), 3);
    QTRY_VERIFY(f.settled());
    const FakeRequest reset = f.lastLedgerRequest();
    QVERIFY(!reset.hasQuery(QStringLiteral("voucher_no")));
    QCOMPARE(page->voucherNoField()->text(), QString());
    if (!kept) {
        QVERIFY(!reset.hasQuery(QStringLiteral("item_code")));
        QCOMPARE(page->itemSearchField()->text(), QString());
        return;
    }
    QCOMPARE(reset.queryValue(QStringLiteral("item_code")), code);
    QCOMPARE(page->itemSearchField()->text(), code);
    const auto onlyTheItem = [page, code] {
        const auto rows = page->state()->displayedEntries();
        return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), [&](const StockLedgerEntry &e) {
            return e.itemCode == code;
        });
    };
    // The request already has the right item, but the rows on screen may still be changing, so
    // they are polled too.
    QTRY_VERIFY(onlyTheItem());

    // Emptying the item field and applying does not lift the item either.
    page->itemSearchField()->clear();
    QTest::mouseClick(page->applyButton(), Qt::LeftButton);
    QTRY_COMPARE(f.env.requestsTo(kLedger), 4);
    QCOMPARE(f.lastLedgerRequest().queryValue(QStringLiteral("item_code")), code);
}

// A manager's ledger of one item never names another item over its rows:
// pasting, typing, clearing or choosing a suggestion leaves the field on it.
void TestStockLedgerDialog::heldItemLedgerFieldStaysOnItsItem()
{
    Fixture f;
    f.env.signIn(QStringLiteral("Manager"));
    const QString code = f.ledger().movements.at(3).toObject().value(QStringLiteral("item_code")).toString();
    // The only item in the catalogue is a different one, so each attempt below would show if it
    // took hold.
    const QJsonArray items{QJsonObject{{QStringLiteral("item_code"), QStringLiteral("OTHER-1")},
                                       {QStringLiteral("item_name"), QStringLiteral("Other Item")}}};
    f.env.profile.prefs->setString(ItemCatalogueCache::itemsKey(QString::fromLatin1(SampleBackend::kDemoUser)),
                                   QString::fromUtf8(QJsonDocument(items).toJson()));
    StockLedgerOptions options;
    options.initialItemCode = code;
    QVERIFY(f.open(options));
    // The list must be filled before its first item is passed to chooseSuggestion further down,
    // since taking the first of an empty list is not allowed.
    QTRY_COMPARE(f.page->state()->allItems().size(), 1);
    StockLedgerPage *page = f.page;
    QVERIFY(page->itemSearchField()->isReadOnly());
    QVERIFY(!page->pasteButton()->isEnabled());

    // The widgets are locked, so the test calls the state directly. This checks that the state
    // itself holds the item, and not just that the controls are disabled.
    page->state()->pasteItemCode(QStringLiteral("OTHER-1"));
    QCOMPARE(page->itemSearchField()->text(), code);
    page->state()->setItemSearchText(QStringLiteral("other"));
    QVERIFY(!page->suggestionList()->isVisible());
    page->state()->clearItemSearch();
    QCOMPARE(page->itemSearchField()->text(), code);
    // Runs the event loop until the coroutine is done, so the comparisons that follow see its
    // final effect.
    QCoro::waitFor(page->state()->chooseSuggestion(page->state()->allItems().constFirst()));
    QCOMPARE(page->itemSearchField()->text(), code);
    QCOMPARE(page->state()->itemSearchText(), code);

    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    QTRY_VERIFY(f.settled());
    QCOMPARE(f.lastLedgerRequest().queryValue(QStringLiteral("item_code")), code);
    QCOMPARE(page->itemSearchField()->text(), code);
}

void TestStockLedgerDialog::silentServerEndsTheSpinners()
{
    Fixture f;
    // Both reads are silenced, because the warehouse box has a spinner of its own and settled() is
    // true only when both have stopped.
    for (const QString &fn : {kLedger, QStringLiteral("stock_transfers.warehouses.get_warehouses")})
        f.env.server.onMethod("GET", fn, [](const FakeRequest &) { return FakeResponse::silence(); });
    StockLedgerOptions options;
    // A short limit makes the silence count as a failure after 300 ms, well within the time
    // QTRY_VERIFY keeps trying.
    options.readTimeout = 300ms;
    f.task = showStockLedgerDialog(f.env.server.baseUrl(), &f.host.window, f.env.ctx, options);
    f.page = f.host.window.findChild<StockLedgerPage *>();
    QVERIFY(f.page);
    QVERIFY(f.page->state()->isLoading());
    QTRY_VERIFY(f.settled());
    QTRY_VERIFY(f.env.notifier.messages().contains(
        QStringLiteral("Could not load the stock ledger. The server did not answer in time. Check the connection, then try again.")));
}

// At 1024×700 a quantity keeps its fraction and is still shown whole in its column.
void TestStockLedgerDialog::quantitiesFitTheirColumnAtTheSmallestWindow()
{
    Fixture f;
    f.host.window.resize(1024, 700);
    QVERIFY(f.open());
    QTableView *t = f.page->table();
    // The room is worked out from the real column width, so the test follows any change to the
    // columns' weights.
    const int room = StockLedgerDelegate::quantityTagRoom(t->columnWidth(StockLedgerModel::QtyColumn));
    // From two digits to six, each with a fraction, so that the longest figures have to shrink to
    // fit. The arrow passed along takes room as well and belongs to the measured width.
    for (double value : {2.9, 21.5, 346.5, 1234.75, 12345.5}) {
        const QString qty = StockLedgerFormat::quantity(value);
        const StockLedgerDelegate::FigureFit fit = StockLedgerDelegate::fitFigure(qty, QStringLiteral("↑"), room);
        QVERIFY2(fit.width <= room, qPrintable(QStringLiteral("%1 needs %2 of %3 px").arg(qty).arg(fit.width).arg(room)));
    }
}

// At 1024×700 the ledger's columns are narrow: a large amount and balance,
// a time with its seconds, a long voucher number and a long voucher type are
// drawn whole inside their cells (the type shrinks, a long number wraps, a
// voucher type wraps between its words), the column titles are
// set to fit, and the footer's totals and button are not squeezed.
void TestStockLedgerDialog::everyFigureAndTitleIsWholeAtTheSmallestWindow()
{
    Fixture f;
    f.host.window.resize(1024, 700);
    // Dated today with a late hour and put in front, so that it is the first row. The amount
    // compared after opening confirms that row 0 is really this one.
    f.ledger().movements.prepend(SampleStockLedger::movement(QStringLiteral("ITM-000001"), QStringLiteral("Stores - NS"),
                                                             -2.9, 12345.1, -1234567, QStringLiteral("Stock Entry"),
                                                             QStringLiteral("MAT-STE-2026-00109"), f.env.clock.today(),
                                                             QStringLiteral("23:58:58")));
    f.ledger().movements.append(SampleStockLedger::movement(QStringLiteral("ITM-000001"), QStringLiteral("Stores - NS"),
                                                            240, 240, 0, QStringLiteral("Stock Reconciliation"),
                                                            QStringLiteral("MAT-RECO-2026-00003"), f.env.clock.today(),
                                                            QStringLiteral("08:00:00")));
    QVERIFY(f.open());
    QTableView *t = f.page->table();
    QCOMPARE(t->model()->index(0, StockLedgerModel::AmountColumn).data().toString(), QStringLiteral("-1,234,567"));
    // A voucher type too long for its column wraps with every word whole.
    int reconciliation = -1;
    // Stops at the first match. If there is none the index stays −1 and the next check fails,
    // instead of an invalid row being painted.
    for (int row = 0; row < t->model()->rowCount() && reconciliation < 0; ++row)
        if (t->model()->index(row, StockLedgerModel::VoucherTypeColumn).data().toString() == QStringLiteral("Stock Reconciliation"))
            reconciliation = row;
    QVERIFY(reconciliation >= 0);
    QCOMPARE(StockLedgerDelegate::fitVoucherType(QStringLiteral("Stock Reconciliation"),
                                                 t->columnWidth(StockLedgerModel::VoucherTypeColumn)).lines,
             (QStringList{QStringLiteral("Stock"), QStringLiteral("Reconciliation")}));
    // Each cell painted alone with room around it, so that what runs out of
    // the cell shows there instead of being hidden by its neighbours (the
    // divider under the row, its bottom pixels, may touch the room).
    for (const auto &[row, column] : {std::pair{0, int(StockLedgerModel::AmountColumn)}, std::pair{0, int(StockLedgerModel::BalanceColumn)},
                                      std::pair{0, int(StockLedgerModel::DateColumn)}, std::pair{0, int(StockLedgerModel::VoucherNoColumn)},
                                      std::pair{reconciliation, int(StockLedgerModel::VoucherTypeColumn)}}) {
        const QModelIndex index = t->model()->index(row, column);
        const QSize size = t->visualRect(index).size();
        constexpr int kAround = 200;
        // The cell is painted 200 pixels from the left of a white canvas, with another 200 to its
        // right. The canvas is exactly as tall as the cell, so only spilling to the sides is
        // looked for.
        QImage canvas(size.width() + 2 * kAround, size.height(), QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        QStyleOptionViewItem option;
        option.rect = QRect(QPoint(kAround, 0), size);
        t->itemDelegate()->paint(&p, option, index);
        p.end();
        // Walks the two margins and jumps over the cell: for a cell 90 wide, x goes from 199
        // straight to 290. Stopping at height − 3 leaves out the bottom two pixel rows, where the
        // divider lies. The test for white is needed too, because a fill over the full height
        // would count as one plain colour.
        for (int x = 0; x < canvas.width(); x = x + 1 == kAround ? kAround + size.width() : x + 1)
            QVERIFY2(plainColumn(canvas, x, 0, canvas.height() - 3) && canvas.pixel(x, 0) == QColor(Qt::white).rgb(),
                     qPrintable(QStringLiteral("column %1 runs out of its cell at x %2").arg(column).arg(x - kAround)));
    }
    auto *titles = qobject_cast<StockLedgerHeader *>(t->horizontalHeader());
    QVERIFY(titles);
    for (int column = 0; column < StockLedgerModel::ColumnCount; ++column) {
        const QString title = t->model()->headerData(column, Qt::Horizontal).toString();
        // The fitted text must equal the title, so a title may be set smaller but not shortened.
        QCOMPARE(StockLedgerHeader::fitTitle(title, t->columnWidth(column)).text, title);
    }
    // The casts give the button and the label one common type, which the list in braces needs. A
    // widget narrower than its size hint would have been squeezed by the layout.
    for (QWidget *w : {static_cast<QWidget *>(f.page->findChild<QPushButton *>(QStringLiteral("StockLedgerFooterLoadMore"))),
                       static_cast<QWidget *>(f.page->findChild<QLabel *>(QStringLiteral("StockLedgerFooterValue2")))})
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
}

void TestStockLedgerDialog::voucherNumbersBreakOnlyBetweenTheirParts_data()
{
    // Supplies the rows of window sizes that the test reads as "display".
    addDisplayRows();
}

// A voucher number or an item code is set whole on its lines, broken only
// after a separator: "2026-0 / 0006" would read like another voucher.
void TestStockLedgerDialog::voucherNumbersBreakOnlyBetweenTheirParts()
{
    QFETCH(QSize, display);
    Fixture f;
    f.host.window.resize(display);
    QJsonArray rows;
    // Covers the three separators: hyphens, slashes and spaces. A space needs its own treatment
    // below, because it can disappear where a line breaks.
    const QStringList numbers{"MAT-STE-2026-00006", "ACC-SINV-2026-10201", "MAT-RECO-2026-00003", "ACC-PINV-2026-00003",
                              "PAY/2026/000012345", "SR 2026 00012"};
    for (qsizetype i = 0; i < numbers.size(); ++i)
        rows.append(SampleStockLedger::movement(QStringLiteral("ITM-000%1").arg(101 + i), "Stores - NS", 1, 1, 10, "Stock Entry",
                                                numbers.at(i), QDate(2026, 1, 14),
                                                QStringLiteral("%1:00:00").arg(20 - i)));
    f.ledger().replaceMovements(rows);
    QVERIFY(f.open());
    QTableView *t = f.page->table();
    // Each line but the last must end in a hyphen or slash, or be followed by a space in the text.
    // "MAT-STE-2026-" then "00006" passes, while "MAT-STE-2026-0" then "0006" fails; "SR 2026"
    // then "00012" passes because the text contains "SR 2026 ". No line may be empty, since its
    // last character is read.
    const auto wholePieces = [](const QStringList &lines, const QString &text) {
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QChar last = lines.at(i).back();
            if (last != u'-' && last != u'/' && !text.contains(lines.at(i) + u' '))
                return false;
        }
        // Also makes sure that nothing is lost or shortened. Spaces are left out on both sides, as
        // a break may have swallowed one.
        return lines.join(QString()).remove(u' ') == QString(text).remove(u' ');
    };
    for (int row = 0; row < t->model()->rowCount(); ++row) {
        const QString number = t->model()->index(row, StockLedgerModel::VoucherNoColumn).data().toString();
        const int width = t->columnWidth(StockLedgerModel::VoucherNoColumn);
        const StockLedgerDelegate::WordsFit fit = StockLedgerDelegate::fitVoucherNo(number, width);
        QVERIFY2(wholePieces(fit.lines, number), qPrintable(number + " as " + fit.lines.join(" / ")));
        QVERIFY(fit.lines.size() <= 3);
        // Measures the lines again with the size the fit chose, so the result does not rest on the
        // fit's own word. The font must match the one used for drawing, or the widths would mean
        // nothing.
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(fit.px);
        font.setWeight(QFont::DemiBold);
        for (const QString &line : fit.lines)
            QVERIFY2(QFontMetrics(font).horizontalAdvance(line) <= width - 16 - 2 * fit.padX, qPrintable(line));
        const QString code = t->model()->index(row, StockLedgerModel::ItemColumn).data().toString();
        const StockLedgerDelegate::IdentifierFit item =
            StockLedgerDelegate::fitIdentifier(code, QFont::DemiBold, t->columnWidth(StockLedgerModel::ItemColumn) - 36, 2, 12);
        // Both parts count: the fit must report success, and its lines must still make up the
        // whole code, broken only at separators.
        QVERIFY2(item.fits && wholePieces(item.lines, code), qPrintable(code));
    }
}

// Provides main(), creates the application object that widgets need and runs the tests. The class
// with Q_OBJECT is declared in a source file and not in a header, so its generated moc code has to
// be included after it.
QTEST_MAIN(TestStockLedgerDialog)
#include "tst_StockLedgerDialog.moc"
