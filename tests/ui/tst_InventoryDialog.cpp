// The inventory overview on screen: role-gated header, cards, filter chip,
// paging, the detail panel and the dialogs it opens.
#include "CardReach.h"
#include "TestDisplays.h"
#include "UnderNotice.h"
#include "SampleCatalogue.h"
#include "SampleShop.h"
#include "ShellTestEnv.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/inventory/InventoryListModel.h"
#include "ui/inventory/InventoryCards.h"
#include "ui/inventory/InventoryDetailPanel.h"
#include "ui/inventory/InventoryDialog.h"
#include "ui/inventory/InventoryItemDelegate.h"
#include "core/inventory/InventoryListModel.h"
#include "core/inventory/InventoryStock.h"
#include "ui/app/MainWindow.h"
#include "ui/inventory/InventoryPage.h"
#include "core/inventory/InventoryRequestCount.h"
#include "core/inventory/InventoryState.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "core/platform/NotificationQueue.h"
#include "ui/shell/CustomNotification.h"
#include "ui/shell/NotificationCard.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/FigureLabel.h"

#include <QApplication>
#include <QJsonArray>
#include <QVariantAnimation>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include "ui/widgets/ReadFailedView.h"

#include <QtTest>

namespace {

// Stands in for a dialog's coroutine: the task it returns has nothing to wait for, so an opener
// that returns it leaves the overview without a further window on top.
QCoro::Task<> noDialog()
{
    co_return;
}

// Builds one catalogue record as the server would send it. Unit Pcs, group Grocery and price 1000
// are the same for all records, so a value is the quantity times 1000: 30 in stock gives UGX
// 30,000. Tests that need another figure put it over the default with insert(), which replaces a
// key already there.
QJsonObject item(const QString &code, int stock, const QJsonArray &others = {})
{
    QJsonObject o{{QStringLiteral("item_code"), code},
                  {QStringLiteral("item_name"), QStringLiteral("Item ") + code},
                  {QStringLiteral("item_group"), QStringLiteral("Grocery")},
                  {QStringLiteral("stock"), stock},
                  {QStringLiteral("stock_uom"), QStringLiteral("Pcs")},
                  {QStringLiteral("price"), 1000}};
    // A record without other warehouses has no such key at all, rather than an empty array.
    if (!others.isEmpty())
        o.insert(QStringLiteral("other_warehouse_stock"), others);
    return o;
}

// One entry for the `others` array of item(). The stock is a double here, so a test can give a
// fraction such as 0.5.
QJsonObject warehouse(const QString &name, double stock)
{
    return QJsonObject{{QStringLiteral("warehouse_name"), name}, {QStringLiteral("stock"), stock}};
}

// Holds one signed-in environment, a window and the inventory dialog open over it, with openers
// that write down their calls instead of showing anything. The lambdas handed to the dialog keep
// `this`, so a Fixture has to stay where it was built.
struct Fixture
{
    // Declared first so that it is destroyed last: the dialog works with its context, clock and
    // server until the end.
    ShellTestEnv env;
    QWidget window;
    // One entry per opener called, in the order of the calls, each made of the opener's name, a
    // space and the base URL it was given.
    QStringList opened;
    // The options of the latest ledger call; empty until the ledger opener has run.
    std::optional<StockLedgerOptions> ledger;
    // Also a child of `window`. It has to be deleted before the window, which would otherwise
    // delete it a second time; being declared after it and reset in the destructor ensures that.
    std::unique_ptr<InventoryDialog> dialog;

    // An empty catalogue is not on the server either. While `unreadable` holds
    // true, the catalogue's reads are answered by a gateway's page.
    Fixture(const QString &userType, const QJsonArray &catalogue, std::shared_ptr<bool> unreadable = {})
    {
        // The clock and the sign-in come before the dialog is built, since the header it shows
        // depends on the role of the user signed in.
        env.clock.setAutoAdvance(true);
        env.signIn(userType);
        if (unreadable) {
            for (const QString &fn : {QStringLiteral("item.get_item_count"), QStringLiteral("item.get_item_details")}) {
                // The handler in place is fetched before it is replaced, so that the new one can
                // pass requests on to it. The flag is shared and read at each request: a test that
                // clears it later gets the normal answers without installing anything.
                FakeHandler served = env.server.route("GET", fn);
                env.server.onMethod("GET", fn, [served, unreadable](const FakeRequest &req) {
                    return *unreadable ? FakeResponse::raw("<html><body><h1>504 Gateway Time-out</h1></body></html>",
                                                           "text/html", 504)
                                       : served(req);
                });
            }
        } else if (catalogue.isEmpty()) {
            // Both reads have to agree that there is nothing, the count with 0 and the details
            // with an empty array. With a catalogue that is not empty the server's own handlers
            // stay, so a refresh brings the sample server's records in place of the ones given
            // here. With `unreadable` this branch is skipped, so the retry finds that sample
            // catalogue.
            env.server.onMethod("GET", QStringLiteral("item.get_item_count"),
                                [](const FakeRequest &) { return FakeResponse::message(0); });
            env.server.onMethod("GET", QStringLiteral("item.get_item_details"),
                                [](const FakeRequest &) { return FakeResponse::message(QJsonArray()); });
        }
        QList<ItemRecord> records;
        for (const QJsonValue &v : catalogue)
            records.append(ItemRecord::fromJson(v.toObject()));
        // The given records are stored and then loaded, each step waited for, so that they are in
        // memory before the dialog is built.
        if (!records.isEmpty()) {
            QCoro::waitFor(env.items->cacheItems(*env.auth, records));
            QCoro::waitFor(env.items->loadCachedItems(*env.auth));
        }
        window.resize(1400, 900);
        window.show();
        InventoryOpeners o;
        // The ledger has its own lambda because its opener takes options, which are kept for the
        // test to look at.
        o.stockLedger = [this](QString base, QWidget *, AppContext &, StockLedgerOptions options) {
            opened << QStringLiteral("ledger ") + base;
            ledger = options;
            return noDialog();
        };
        // Makes the openers that differ in name alone. The inner lambda copies `name`, because the
        // reference passed in ends with the call that makes the opener, long before a button is
        // clicked.
        const auto record = [this](const QString &name) {
            return [this, name](QString base, QWidget *, AppContext &) {
                opened << name + u' ' + base;
                return noDialog();
            };
        };
        o.viewRequests = record(QStringLiteral("requests"));
        o.viewTransfers = record(QStringLiteral("transfers"));
        o.transfer = record(QStringLiteral("transfer"));
        o.newRequest = record(QStringLiteral("new request"));
        dialog = std::make_unique<InventoryDialog>(env.server.baseUrl(), &window, env.ctx, o);
        dialog->open();
    }
    // Ends the dialog while the window, the environment and the lists its openers write to still
    // exist.
    ~Fixture() { dialog.reset(); }

    InventoryPage *page() const { return dialog->page(); }
    InventoryState &state() const { return page()->state(); }
    template <typename T>
    T *find(const QString &name) const
    {
        return dialog->findChild<T *>(name);
    }
    // Reads a label by object name, trying a plain QLabel first and a FigureLabel next. If neither
    // is there it returns a marker text, so a comparison fails with a readable message instead of
    // a crash.
    QString text(const QString &name) const
    {
        if (QLabel *l = find<QLabel>(name))
            return l->text();
        FigureLabel *figure = find<FigureLabel>(name);
        return figure ? figure->text() : QStringLiteral("<none>");
    }
    // Tells whether a widget would be seen with the dialog on screen, taking hidden parents
    // between the two into account. A widget that does not exist counts as not shown, so a negated
    // check passes both for a hidden widget and for one that was not created.
    bool shown(const QString &name) const
    {
        QWidget *w = find<QWidget>(name);
        return w && w->isVisibleTo(dialog.get());
    }
    bool loaded() const { return !state().isLoading(); }
    // Clicks the middle of a row as a user would. The row is counted in the list as filtered at
    // that moment, not in the catalogue, and must be in view: visualRect() is in the viewport's
    // coordinates, which is why the click goes to the viewport and not to the list.
    void clickRow(int row) const
    {
        QListView *list = page()->listView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
    }
    // The figures of the card that holds `name`, as shown.
    QStringList cardFigures(const QString &name) const
    {
        QStringList out;
        for (FigureLabel *figure : find<QWidget>(name)->parentWidget()->findChildren<FigureLabel *>())
            if (figure->isVisibleTo(dialog.get()))
                out << figure->text();
        return out;
    }
    // Finds the chips by their `infoChip` property, since they are told apart by text and not by
    // object name. A label without the property yields an invalid variant, which reads as false.
    QStringList infoChips() const
    {
        QStringList out;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            if (l->property("infoChip").toBool() && l->isVisibleTo(dialog.get()))
                out << l->text();
        return out;
    }
};

// Makes n records with codes padded to two digits, N00, N01 and so on, each with the same stock;
// 25 of them end at N24.
QJsonArray numbered(int n, int stock)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i)
        out.append(item(QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0')), stock));
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the test of the same name without that ending. Each test that shows the dialog builds its
// own Fixture, so catalogue, role and handlers are set up anew.
class TestInventoryDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headerFollowsTheRole_data();
    void headerFollowsTheRole();
    void badgeTexts_data();
    void badgeTexts();
    void loadShowsCardsListAndFirstRecord();
    void figuresAreNeverCutAtTheSmallestWindow();
    void totalsReadAsTheyAddUp_data();
    void totalsReadAsTheyAddUp();
    void listRowsShowFiguresAndChipsWhole_data();
    void listRowsShowFiguresAndChipsWhole();
    void alertCardsShowTheirLabelsWhole_data();
    void alertCardsShowTheirLabelsWhole();
    void alertCardFiltersAndChipClears();
    void loadMoreCountsTheRemaining();
    void detailPanelWarehouses();
    void detailPanelOmitsRepeatsAndEmptyFigures();
    void openersGetTheBaseUrl();
    void refreshShowsProgressThenTheNewCatalogue();
    void figuresFollowStockMovedHere();
    void requestListAskedOncePerOpeningAndRefresh();
    void emptyCatalogueShowsEmptyStates();
    void unreadCatalogueSaysSoAndReadsAgain();
    void escapeClosesLikeAClickOutside_data();
    void escapeClosesLikeAClickOutside();
    void theDialogKeepsItsPlaceWhileSomethingStands_data();
    void theDialogKeepsItsPlaceWhileSomethingStands();
};

void TestInventoryDialog::headerFollowsTheRole_data()
{
    QTest::addColumn<QString>("userType");
    QTest::addColumn<bool>("admin");
    QTest::newRow("manager") << "Manager" << false;
    // Together with the lower-case row this pins that the role is compared without regard to case.
    QTest::newRow("admin in capitals") << "ADMIN" << true;
    QTest::newRow("admin") << "admin" << true;
}

void TestInventoryDialog::headerFollowsTheRole()
{
    QFETCH(QString, userType);
    QFETCH(bool, admin);
    Fixture f(userType, numbered(2, 20));
    QTRY_VERIFY(f.loaded());
    // The three buttons for requests, transfers and a new transfer are for admins; the three
    // checked after them are there for both roles.
    QCOMPARE(f.shown(QStringLiteral("ViewRequestsButton")), admin);
    QCOMPARE(f.shown(QStringLiteral("ViewTransfersButton")), admin);
    QCOMPARE(f.shown(QStringLiteral("TransferButton")), admin);
    QVERIFY(f.shown(QStringLiteral("NewRequestButton")));
    QVERIFY(f.shown(QStringLiteral("RefreshButton")));
    QVERIFY(f.shown(QStringLiteral("CloseButton")));
    const QString function = QString::fromLatin1(InventoryRequestCount::kFunction);
    if (admin) {
        // The sample server holds three requests pending today, one of the day before.
        QTRY_COMPARE(f.text(QStringLiteral("RequestBadge")), QStringLiteral("3"));
        QVERIFY(f.shown(QStringLiteral("RequestBadge")));
        // A request approved or stopped (here or from the title bar): the badge counts again.
        f.env.server.onMethod("GET", function, [](const FakeRequest &) {
            QJsonObject pending{{QStringLiteral("status"), QStringLiteral("Pending")},
                                {QStringLiteral("transaction_date"), QStringLiteral("2026-01-15")}};
            return FakeResponse::message(QJsonObject{{QStringLiteral("data"), QJsonArray{pending}}});
        });
        f.env.ctx.materialRequests.notifyChanged();
        QTRY_COMPARE(f.text(QStringLiteral("RequestBadge")), QStringLiteral("1"));
    } else {
        f.env.ctx.materialRequests.notifyChanged();
        // A request that should not be sent gives nothing to wait for. The short wait gives a late
        // one time to arrive; without it the count of 0 could be read too early and pass wrongly.
        QTest::qWait(50);
        QCOMPARE(f.env.requestsTo(function), 0);
        QVERIFY(!f.shown(QStringLiteral("RequestBadge")));
    }
}

void TestInventoryDialog::badgeTexts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // Nothing pending gives an empty text, not a zero.
    QTest::newRow("0") << 0 << "";
    QTest::newRow("7") << 7 << "7";
    QTest::newRow("99") << 99 << "99";
    // 99 and 100 are the two sides of the limit: the last count written out and the first one
    // shortened.
    QTest::newRow("100") << 100 << "99+";
    QTest::newRow("250") << 250 << "99+";
}

void TestInventoryDialog::badgeTexts()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(InventoryRequestCount::badgeText(count), text);
}

void TestInventoryDialog::loadShowsCardsListAndFirstRecord()
{
    // The stocks are chosen around the alert limits: A with 3 counts as both low and critical, C
    // with 7 as low but not critical, D and E as neither. B has none of its own but 12 in another
    // warehouse.
    QJsonArray catalogue{item(QStringLiteral("A"), 3), item(QStringLiteral("B"), 0, {warehouse(QStringLiteral("Annex"), 12)}),
                         item(QStringLiteral("C"), 7), item(QStringLiteral("D"), 2500)};
    QJsonObject other = item(QStringLiteral("E"), 40);
    other.insert(QStringLiteral("item_group"), QStringLiteral("Pharmacy"));
    catalogue.append(other);
    Fixture f(QStringLiteral("manager"), catalogue);
    // The load may already be over when the constructor returns, so either state is accepted here.
    QVERIFY(f.shown(QStringLiteral("LoadingIndicator")) || f.loaded());
    QTRY_VERIFY(f.loaded());
    QVERIFY(!f.shown(QStringLiteral("LoadingIndicator")));
    QCOMPARE(f.text(QStringLiteral("TotalItemsValue")), QStringLiteral("5"));
    // 3 + 0 + 12 + 7 + 2,500 + 40 = 2,562: the 12 in the Annex count towards the total. At 1000
    // each that makes the selling value of 2,562,000 checked below.
    QCOMPARE(f.cardFigures(QStringLiteral("TotalQtyValue")), QStringList{"2,562 PCS"});
    QCOMPARE(f.text(QStringLiteral("TotalQtyCaption")), QStringLiteral("All Warehouses"));
    // When the figures were fetched: here, when the catalogue in memory was stored.
    QVERIFY(f.state().fetchedAt());
    QCOMPARE(f.text(QStringLiteral("UpdatedChip")), QStringLiteral("Updated: ") + f.state().fetchedAt()->toString(QStringLiteral("HH:mm")));
    QCOMPARE(f.text(QStringLiteral("SellingValueValue")), QStringLiteral("UGX 2,562,000"));
    // Grocery, shared by A to D, and Pharmacy for E.
    QCOMPARE(f.text(QStringLiteral("CategoriesValue")), QStringLiteral("2"));
    // A and C. B is not among them: with no stock of its own it belongs to the card for items out
    // of stock, whatever other warehouses hold.
    QCOMPARE(f.find<QPushButton>(QStringLiteral("LowStockCard"))->findChild<FigureLabel *>(QStringLiteral("AlertCount"))->text(),
             QStringLiteral("2"));
    QCOMPARE(f.find<QPushButton>(QStringLiteral("CriticalCard"))->findChild<FigureLabel *>(QStringLiteral("AlertCount"))->text(),
             QStringLiteral("1"));
    QCOMPARE(f.find<QPushButton>(QStringLiteral("OutOfStockCard"))->findChild<FigureLabel *>(QStringLiteral("AlertCount"))->text(),
             QStringLiteral("1"));
    QCOMPARE(f.text(QStringLiteral("ShownChip")), QStringLiteral("5 of 5"));
    QVERIFY(f.shown(QStringLiteral("UpdatedChip")));
    QCOMPARE(f.page()->listView()->model()->rowCount(), 5);
    // Nothing has been clicked yet: loading selects the first record by itself. Its stock of 3 is
    // also critical, but the panel's tag says low stock.
    QCOMPARE(f.text(QStringLiteral("DetailCode")), QStringLiteral("A"));
    QCOMPARE(f.text(QStringLiteral("StatusBadge")), QStringLiteral("LOW STOCK"));

    f.clickRow(1);
    QCOMPARE(f.text(QStringLiteral("DetailCode")), QStringLiteral("B"));
    QCOMPARE(f.text(QStringLiteral("StatusBadge")), QStringLiteral("OUT OF STOCK"));

    // Typing narrows the list; the detail panel keeps its record.
    QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("InventorySearch")), QStringLiteral("item d"));
    // The search ignores case and looks at the name, as "item d" finds "Item D".
    QCOMPARE(f.page()->listView()->model()->rowCount(), 1);
    // The second number counts the records the search matches, not the whole catalogue, so it
    // falls from 5 to 1 as well.
    QCOMPARE(f.text(QStringLiteral("ShownChip")), QStringLiteral("1 of 1"));
    QCOMPARE(f.text(QStringLiteral("DetailCode")), QStringLiteral("B"));
}

// At 1024×700 every figure of the cards is shown whole (its type shrinks when
// short of room), and a label that does not fit ends in an ellipsis.
void TestInventoryDialog::figuresAreNeverCutAtTheSmallestWindow()
{
    // A high price on a large stock gives the selling value card a long figure: 1,234 × 98,765 =
    // 121,876,010, and the 3 of A add 3,000.
    QJsonObject dear = item(QStringLiteral("GOLD"), 1234);
    dear.insert(QStringLiteral("price"), 98765);
    Fixture f(QStringLiteral("Admin"), {dear, item(QStringLiteral("A"), 3), item(QStringLiteral("B"), 0)});
    f.window.resize(1024, 700);
    QTRY_VERIFY(f.loaded());
    QTRY_COMPARE(f.text(QStringLiteral("SellingValueValue")), QStringLiteral("UGX 121,879,010"));
    // Lets the layout work set off by the resize finish, so that the widths measured below are
    // those on screen.
    QCoreApplication::processEvents();
    const QList<FigureLabel *> figures = f.page()->findChildren<FigureLabel *>();
    // Guards the loop below, which would pass without checking anything if no figure were found.
    QVERIFY(figures.size() >= 7);
    for (FigureLabel *figure : figures) {
        QVERIFY2(figure->isVisible(), qPrintable(figure->text()));
        // Measures the text at the pixel size it is really drawn with, since that size may be
        // smaller than the label's usual one.
        QVERIFY2(figure->widthAt(figure->shownPixelSize()) <= figure->width(), qPrintable(figure->text()));
    }
    for (const char *card : {"LowStockCard", "OutOfStockCard", "CriticalCard"}) {
        for (ElidedLabel *label : f.find<QPushButton>(QString::fromLatin1(card))->findChildren<ElidedLabel *>()) {
            // The wrapped lines joined by spaces give back the full text if nothing was dropped;
            // any other result has to end in an ellipsis.
            const QString shown = label->lines(label->width()).join(u' ');
            QVERIFY2(shown == label->text() || shown.endsWith(QChar(0x2026)), qPrintable(shown));
        }
    }
}

void TestInventoryDialog::totalsReadAsTheyAddUp_data()
{
    // Supplies the `display` column of sizes, so the test runs once for each display in the shared
    // list.
    addDisplayRows();
}

// Quantities of different units are totalled per unit, with thousands
// separators and their fractions; selling values are written to the cent
// wherever they have a fraction, so that an item's warehouses add up to its
// total and the items' totals to the card's; nothing is cut.
void TestInventoryDialog::totalsReadAsTheyAddUp()
{
    QFETCH(QSize, display);
    QJsonObject rice = item(QStringLiteral("RICE"), 0, {warehouse(QStringLiteral("Main Store"), 0.5)});
    // Replaces the whole number that item() put in, as its stock parameter is an int and cannot
    // carry 2.5.
    rice.insert(QStringLiteral("stock"), 2.5);
    rice.insert(QStringLiteral("stock_uom"), QStringLiteral("Kg"));
    rice.insert(QStringLiteral("price"), 1000.5);
    QJsonObject oil = item(QStringLiteral("OIL"), 80000);
    oil.insert(QStringLiteral("stock_uom"), QStringLiteral("Ltr"));
    oil.insert(QStringLiteral("stock"), 80329.8);
    Fixture f(QStringLiteral("Admin"), {rice, oil, item(QStringLiteral("SOAP"), 2500)});
    f.window.resize(display);
    QTRY_VERIFY(f.loaded());
    // Rice adds up to 2.5 + 0.5 = 3 over its two places. The units come with the largest total
    // first, not in the order of the catalogue, where rice stands at the front.
    QTRY_COMPARE(f.cardFigures(QStringLiteral("TotalQtyValue")), (QStringList{"80,329.8 LTR", "2,500 PCS", "3 KG"}));
    QCOMPARE(f.text(QStringLiteral("TotalQtyCaption")), QStringLiteral("All Warehouses, by unit"));
    // 2,501.25 + 500.25 + 80,329,800 + 2,500,000.
    QCOMPARE(f.text(QStringLiteral("SellingValueValue")), QStringLiteral("UGX 82,832,801.50"));
    // The panel figures below belong to rice, which the load selected as the first record. Its
    // parts are 2.5 × 1,000.50 = 2,501.25 and 0.5 × 1,000.50 = 500.25, and together they must give
    // exactly the 3,001.50 of the total.
    QCOMPARE(f.state().selectedItem()->itemCode, QStringLiteral("RICE"));
    QTRY_COMPARE(f.text(QStringLiteral("MainValue")), QStringLiteral("UGX 2,501.25"));
    QCOMPARE(f.text(QStringLiteral("TotalSellingValue")), QStringLiteral("UGX 3,001.50"));
    // Collects the amounts from the warehouse tiles by their currency prefix. Rice has one other
    // warehouse, so exactly one amount is expected; a second one would mean that the main stock
    // was shown as a tile too.
    QStringList tileValues;
    for (QWidget *tile : f.dialog->findChildren<QWidget *>(QStringLiteral("WarehouseTile")))
        for (QLabel *l : tile->findChildren<QLabel *>())
            if (l->text().startsWith(QStringLiteral("UGX ")))
                tileValues << l->text();
    QCOMPARE(tileValues, QStringList{"UGX 500.25"});
    QCoreApplication::processEvents();
    for (FigureLabel *figure : f.find<QWidget>(QStringLiteral("TotalQtyValue"))->parentWidget()->findChildren<FigureLabel *>())
        QVERIFY2(figure->widthAt(figure->shownPixelSize()) <= figure->width(), qPrintable(figure->text()));
}

void TestInventoryDialog::listRowsShowFiguresAndChipsWhole_data()
{
    addDisplayRows();
}

// Rows of large stock and value kept in several warehouses: each row's value
// is drawn whole, and its stock chip and its count of other warehouses stand
// whole side by side, clear of the status tag and inside the card.
void TestInventoryDialog::listRowsShowFiguresAndChipsWhole()
{
    QFETCH(QSize, display);
    // The four records cover the cases of a row: three other warehouses with a large value and a
    // long name, one other warehouse, none at all, and a seven-digit stock with a long unit name.
    const QJsonArray three{warehouse(QStringLiteral("Annex"), 12), warehouse(QStringLiteral("Depot"), 4),
                           warehouse(QStringLiteral("Shop 2"), 9)};
    QJsonObject dear = item(QStringLiteral("ITM-000011"), 13584, three);
    dear.insert(QStringLiteral("price"), 1000);
    dear.insert(QStringLiteral("item_name"), QStringLiteral("Weetabix Millet Flour 25kg Family Pack"));
    QJsonObject plain = item(QStringLiteral("ITM-000012"), 378, {warehouse(QStringLiteral("Annex"), 204)});
    QJsonObject bulk = item(QStringLiteral("ITM-000014"), 1234567, three);
    bulk.insert(QStringLiteral("stock_uom"), QStringLiteral("Kilogram"));
    Fixture f(QStringLiteral("Admin"), {dear, plain, item(QStringLiteral("ITM-000013"), 5), bulk});
    // The window gets the size the program itself would use on such a display, not the display's
    // full size.
    f.window.resize(MainWindow::windowPixelsFor(display));
    QTRY_VERIFY(f.loaded());
    QListView *list = f.page()->listView();
    // Row rectangles mean something only once the list is on screen with its rows, so this has to
    // hold before any geometry is read.
    QTRY_VERIFY(list->isVisible() && list->model()->rowCount() == 4);
    QCoreApplication::processEvents();
    // The loop needs itemAt(), which the general model interface lacks; the cast yields null, and
    // the test stops, if the list shows some other model.
    const auto *model = qobject_cast<const InventoryListModel *>(list->model());
    QVERIFY(model);
    const QFontMetrics chipMetrics(InventoryItemDelegate::chipFont());
    for (int row = 0; row < model->rowCount(); ++row) {
        const StockItem &stock = model->itemAt(row);
        // The card is the row's rectangle less 2 pixels at each side and 3 above and below. It is
        // both what layoutFor() divides up and what the checks below measure against.
        const QRect card = list->visualRect(model->index(row, 0)).adjusted(2, 3, -2, -3);
        // right() is the last pixel inside the rectangle, so it has to be less than the width of
        // the viewport, not equal to it.
        QVERIFY2(card.right() < list->viewport()->width(), qPrintable(QStringLiteral("%1 of %2").arg(card.right()).arg(list->viewport()->width())));
        const InventoryItemDelegate::Layout l = InventoryItemDelegate::layoutFor(card, stock);
        const QString context = stock.itemCode + QStringLiteral(": ");
        QVERIFY2(l.value.startsWith(QStringLiteral("UGX ")) && !l.value.contains(QChar(0x2026)), qPrintable(context + l.value));
        QVERIFY2(QFontMetrics(l.valueFont).horizontalAdvance(l.value) <= l.valueRect.width(), qPrintable(context + l.value));
        QVERIFY(card.contains(l.valueRect));
        QStringList chips;
        // Starts as a null rectangle, which intersects nothing, so the first chip passes the check
        // against its predecessor.
        QRect previous;
        for (const InventoryItemDelegate::Chip &chip : l.chips) {
            chips << chip.text;
            // The chip needs at least 8 pixels beyond its text, so that the text does not touch
            // the edges.
            QVERIFY2(chip.rect.width() >= chipMetrics.horizontalAdvance(chip.text) + 8, qPrintable(context + chip.text));
            QVERIFY2(card.contains(chip.rect) && !chip.rect.intersects(l.tag.rect) && !chip.rect.intersects(previous),
                     qPrintable(context + chip.text));
            previous = chip.rect;
        }
        const QString others = stock.otherWarehouseStock.isEmpty()
                                   ? QString()
                                   : QStringLiteral("+%1").arg(stock.otherWarehouseStock.size());
        // The stock chip is there for each row; the one for other warehouses joins it just when
        // there are any, so ITM-000013 has a single chip.
        QCOMPARE(chips.size(), others.isEmpty() ? 1 : 2);
        // The stock is whole; only its unit may end in an ellipsis.
        const QString quantity = formatQuantity(stock.stock, stock.stockUom);
        // section() takes the part before the first space, which is the number. A chip such as
        // "378 P…" therefore passes, while "37…" fails because the number itself was cut.
        QVERIFY2(chips.first() == quantity || (chips.first().startsWith(quantity.section(u' ', 0, 0) + u' ') &&
                                               chips.first().endsWith(QChar(0x2026))),
                 qPrintable(context + chips.first()));
        if (!others.isEmpty())
            QCOMPARE(chips.last(), others);
    }
}

void TestInventoryDialog::alertCardsShowTheirLabelsWhole_data()
{
    addDisplayRows();
}

// Each alert card's label, and the tag repeating it beside the count, read
// whole inside the card: in a narrow card they wrap and set smaller instead
// of ending in an ellipsis.
void TestInventoryDialog::alertCardsShowTheirLabelsWhole()
{
    QFETCH(QSize, display);
    // One record for each level, with A counted as low and as critical, so all three cards have a
    // count of 1 to place beside their labels.
    Fixture f(QStringLiteral("Admin"), {item(QStringLiteral("A"), 3), item(QStringLiteral("B"), 0), item(QStringLiteral("C"), 30)});
    f.window.resize(MainWindow::windowPixelsFor(display));
    QTRY_VERIFY(f.loaded());
    QCoreApplication::processEvents();
    for (const char *name : {"LowStockCard", "OutOfStockCard", "CriticalCard"}) {
        auto *card = f.find<QPushButton>(QString::fromLatin1(name));
        QVERIFY(card && card->isVisible());
        // The count may sit in a nested widget, so its corner is translated into the card's
        // coordinates before it is compared with the labels, which are translated the same way.
        const QRect count(card->findChild<FigureLabel *>(QStringLiteral("AlertCount"))->mapTo(card, QPoint()),
                          card->findChild<FigureLabel *>(QStringLiteral("AlertCount"))->size());
        const QList<ElidedLabel *> labels = card->findChildren<ElidedLabel *>();
        QCOMPARE(labels.size(), 2); // the label and the tag's
        for (ElidedLabel *label : labels) {
            const QString context = QString::fromLatin1(name) + QStringLiteral(": ");
            const QStringList lines = label->lines(label->width());
            // Equality with the full text rules out both an ellipsis and a lost word; unlike at
            // the smallest window above, a shortened label is not accepted here.
            QVERIFY2(lines.join(u' ') == label->text(), qPrintable(context + lines.join(u'|')));
            // The widths are measured with a copy of the label's font set to the size chosen for
            // its present width, since font() does not tell about that shrinking.
            QFont shown = label->font();
            shown.setPixelSize(label->shownPixelSize(label->width()));
            for (const QString &line : lines)
                QVERIFY2(QFontMetrics(shown).horizontalAdvance(line) <= label->width(), qPrintable(context + line));
            // Wrapped text needs height as well: a label lower than its wrapped lines would cut
            // off the last one even though each line fits in width.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(context + lines.join(u'|')));
            const QRect place(label->mapTo(card, QPoint()), label->size());
            QVERIFY2(card->rect().contains(place) && !place.intersects(count), qPrintable(context + lines.join(u'|')));
        }
    }
}

void TestInventoryDialog::alertCardFiltersAndChipClears()
{
    Fixture f(QStringLiteral("manager"), QJsonArray{item(QStringLiteral("A"), 3), item(QStringLiteral("B"), 4),
                                                    item(QStringLiteral("C"), 8), item(QStringLiteral("D"), 30)});
    QTRY_VERIFY(f.loaded());
    QVERIFY(!f.shown(QStringLiteral("FilterChip")));
    // 3 and 4 count as critical, 8 and 30 do not, so two rows remain and the chip names the filter
    // that did it.
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("CriticalCard")), Qt::LeftButton);
    QVERIFY(f.shown(QStringLiteral("FilterChip")));
    QCOMPARE(f.text(QStringLiteral("FilterChip")), QStringLiteral("Critical Stock"));
    QCOMPARE(f.text(QStringLiteral("FilterCount")), QStringLiteral("2 items"));
    QCOMPARE(f.page()->listView()->model()->rowCount(), 2);
    QTest::mouseClick(f.find<QToolButton>(QStringLiteral("ClearFilterButton")), Qt::LeftButton);
    QVERIFY(!f.shown(QStringLiteral("FilterChip")));
    // Clearing the filter brings back all four records, without a new load being waited for.
    QCOMPARE(f.page()->listView()->model()->rowCount(), 4);

    // A search that keeps nothing shows the empty list state.
    QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("InventorySearch")), QStringLiteral("zzz"));
    QVERIFY(f.shown(QStringLiteral("EmptyListState")));
    // Both numbers are counted after the search, so nothing found reads as 0 of 0 and not 0 of 4.
    QCOMPARE(f.text(QStringLiteral("ShownChip")), QStringLiteral("0 of 0"));
}

void TestInventoryDialog::loadMoreCountsTheRemaining()
{
    // 25 records are five more than the 20 the list shows at first, so a single further page
    // completes it and the button has nothing left to offer.
    Fixture f(QStringLiteral("manager"), numbered(25, 50));
    QTRY_VERIFY(f.loaded());
    auto *more = f.find<QPushButton>(QStringLiteral("LoadMoreButton"));
    QVERIFY(f.shown(QStringLiteral("LoadMoreButton")));
    QCOMPARE(more->text(), QStringLiteral("Load More (5 remaining)"));
    QCOMPARE(f.text(QStringLiteral("ShownChip")), QStringLiteral("20 of 25"));
    QTest::mouseClick(more, Qt::LeftButton);
    QCOMPARE(f.text(QStringLiteral("ShownChip")), QStringLiteral("25 of 25"));
    QVERIFY(!f.shown(QStringLiteral("LoadMoreButton")));
    QCOMPARE(f.page()->listView()->model()->rowCount(), 25);
}

void TestInventoryDialog::detailPanelWarehouses()
{
    Fixture f(QStringLiteral("manager"),
              QJsonArray{item(QStringLiteral("A"), 30, {warehouse(QStringLiteral("Small"), 10), warehouse(QStringLiteral("Big"), 60)}),
                         item(QStringLiteral("B"), 0, {warehouse(QStringLiteral("Only"), 12)})});
    QTRY_VERIFY(f.loaded());
    QStringList order;
    QStringList shares;
    for (QWidget *tile : f.dialog->findChildren<QWidget *>(QStringLiteral("WarehouseTile"))) {
        order << tile->property("warehouse").toString();
        QLabel *share = tile->findChild<QLabel *>(QStringLiteral("ShareText"));
        shares << (share ? share->text() : QString());
    }
    QCOMPARE(order, (QStringList{"Big", "Small"}));
    // Shares are taken of the total that includes the main stock: 30 + 10 + 60 = 100, which gives
    // 60.0% and 10.0%, not parts of the 70 held elsewhere.
    QCOMPARE(shares, (QStringList{"60.0%", "10.0%"}));
    QCOMPARE(f.text(QStringLiteral("OtherTotal")), QStringLiteral("70 PCS"));
    QCOMPARE(f.text(QStringLiteral("TotalQuantity")), QStringLiteral("100 PCS"));
    // Counts the other warehouses alone; the main one is not a location here.
    QCOMPARE(f.text(QStringLiteral("LocationsChip")), QStringLiteral("2 locations"));
    QCOMPARE(f.text(QStringLiteral("TotalSellingValue")), QStringLiteral("UGX 100,000"));
    QCOMPARE(f.text(QStringLiteral("MainValue")), QStringLiteral("UGX 30,000"));

    f.clickRow(1);
    QTRY_COMPARE(f.text(QStringLiteral("DetailCode")), QStringLiteral("B"));
    // Looks for the tile by warehouse name and visibility, so that a tile of the record selected
    // before cannot be taken for one of B.
    const QList<QWidget *> tiles = f.dialog->findChildren<QWidget *>(QStringLiteral("WarehouseTile"));
    QWidget *only = nullptr;
    for (QWidget *t : tiles)
        if (t->property("warehouse").toString() == QLatin1String("Only") && t->isVisibleTo(f.dialog.get()))
            only = t;
    QVERIFY(only);
    QVERIFY(!only->findChild<QProgressBar *>(QStringLiteral("ShareBar"))); // a share of 100: no bar
    QVERIFY(f.infoChips().contains(QStringLiteral("+1 warehouses")));
}

void TestInventoryDialog::detailPanelOmitsRepeatsAndEmptyFigures()
{
    QJsonObject same = item(QStringLiteral("SAME"), 15);
    // Name and description repeat the code, and the cost is 0, so the panel has nothing new to say
    // with any of them.
    same.insert(QStringLiteral("item_name"), QStringLiteral("SAME"));
    same.insert(QStringLiteral("description"), QStringLiteral("SAME"));
    same.insert(QStringLiteral("valuation_rate"), 0);
    Fixture f(QStringLiteral("manager"), QJsonArray{same});
    QTRY_VERIFY(f.loaded());
    QCOMPARE(f.text(QStringLiteral("DetailCode")), QStringLiteral("SAME"));
    // The labels must not exist at all; being hidden would not be enough for this check.
    QVERIFY(!f.find<QLabel>(QStringLiteral("DetailName")));
    QVERIFY(!f.find<QLabel>(QStringLiteral("DetailDescription")));
    QCOMPARE(f.text(QStringLiteral("DetailGroup")), QStringLiteral("Group: Grocery"));
    // The list is compared as a whole, which also proves that a cost of 0 gives no chip and that
    // an item without further units gives none for them.
    QCOMPARE(f.infoChips(), (QStringList{"15 PCS", "UGX 1,000/Pcs"}));
    QVERIFY(f.shown(QStringLiteral("NoOtherStock")));

    QJsonObject costed = item(QStringLiteral("COST"), 15);
    costed.insert(QStringLiteral("valuation_rate"), 750);
    costed.insert(QStringLiteral("uom_details"), QJsonArray{QJsonObject{{QStringLiteral("uom"), QStringLiteral("Box")}},
                                                            QJsonObject{{QStringLiteral("uom"), QStringLiteral("Pcs")}}});
    // A second, separate fixture, as the catalogue is fixed when the dialog is built. The cost of
    // 750 and the two units now add their chips after the two for stock and price.
    Fixture g(QStringLiteral("manager"), QJsonArray{costed});
    QTRY_VERIFY(g.loaded());
    QCOMPARE(g.infoChips(), (QStringList{"15 PCS", "UGX 1,000/Pcs", "Cost: UGX 750", "2 UOMs"}));
}

void TestInventoryDialog::openersGetTheBaseUrl()
{
    Fixture f(QStringLiteral("admin"), QJsonArray{item(QStringLiteral("MILK"), 20)});
    QTRY_VERIFY(f.loaded());
    // Taken from the fake server, the same value the dialog was built with; each opener has to
    // hand it on unchanged.
    const QString base = f.env.server.baseUrl();
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("ViewLedgerButton")), Qt::LeftButton);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("ViewRequestsButton")), Qt::LeftButton);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("ViewTransfersButton")), Qt::LeftButton);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("TransferButton")), Qt::LeftButton);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("NewRequestButton")), Qt::LeftButton);
    // Comparing the full list checks the order too, and that no click called an opener twice or
    // called a wrong one.
    QCOMPARE(f.opened, (QStringList{"ledger " + base, "requests " + base, "transfers " + base, "transfer " + base,
                                    "new request " + base}));
    QVERIFY(f.ledger);
    // The ledger opens on the record selected in the panel, here the only one, and leaves the
    // dates unset.
    QCOMPARE(f.ledger->initialItemCode, std::optional<QString>(QStringLiteral("MILK")));
    QVERIFY(!f.ledger->fromDate && !f.ledger->toDate);
    // Opening another dialog leaves the overview open beneath it.
    QVERIFY(f.dialog->isVisible());

    // The spy has to be in place before the click, or the signal would be missed.
    QSignalSpy finished(f.dialog.get(), &QDialog::finished);
    QTest::mouseClick(f.find<QToolButton>(QStringLiteral("CloseButton")), Qt::LeftButton);
    QCOMPARE(finished.size(), 1);
}

void TestInventoryDialog::refreshShowsProgressThenTheNewCatalogue()
{
    Fixture f(QStringLiteral("manager"), numbered(2, 20));
    QTRY_VERIFY(f.loaded());
    QCOMPARE(f.text(QStringLiteral("TotalItemsValue")), QStringLiteral("2"));
    QTest::mouseClick(f.find<QToolButton>(QStringLiteral("RefreshButton")), Qt::LeftButton);
    // Checked straight after the click with no waiting: the indicator must take the button's place
    // at once, before the server has answered.
    QVERIFY(f.shown(QStringLiteral("RefreshingIndicator")));
    QVERIFY(!f.shown(QStringLiteral("RefreshButton")));
    QTRY_VERIFY(!f.state().isRefreshing());
    QVERIFY(f.shown(QStringLiteral("RefreshButton")));
    QVERIFY(!f.shown(QStringLiteral("RefreshingIndicator")));
    // The sample server's catalogue replaces the two records.
    QVERIFY(f.text(QStringLiteral("TotalItemsValue")).toInt() > 2);
    QVERIFY(f.env.notifier.messages().contains(QStringLiteral("Inventory refreshed successfully")));
}

// Stock moved by this program (here a purchase of 2.9 into the till) is shown
// at once with its fraction, in the list and in the selected record's panel,
// and the chip says when the figures were fetched; a refresh takes the
// selected record's new figures too.
void TestInventoryDialog::figuresFollowStockMovedHere()
{
    Fixture f(QStringLiteral("Admin"), numbered(2, 20));
    QTRY_VERIFY(f.loaded());
    SampleBackend &backend = *f.env.backend;
    // The sample server's own catalogue replaces the two records.
    f.env.items->markStockChanged();
    // Not refreshing by itself would also be true before the read has begun; with the figures no
    // longer stale and more than the two cached records present, the new catalogue is certain to
    // be in.
    QTRY_VERIFY(!f.state().isRefreshing() && !f.state().isStale() && f.state().totalItems() > 2);
    QString code;
    // Takes the first stock item with at least 10 pieces from what the server serves, rather than
    // a fixed code that the sample data might drop.
    for (const QJsonValue &v : SampleCatalogue::served(backend)) {
        const QJsonObject item = v.toObject();
        if (item.value(QStringLiteral("is_stock_item")).toInt() == 1 && item.value(QStringLiteral("stock")).toDouble() >= 10) {
            code = item.value(QStringLiteral("item_code")).toString();
            break;
        }
    }
    QVERIFY(!code.isEmpty());
    // Searching for the code brings the item's row into view for the click. Other records could
    // match too, so the code in the panel is checked after it.
    QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("InventorySearch")), code);
    QTRY_VERIFY(f.page()->listView()->model()->rowCount() >= 1);
    QTRY_VERIFY(f.page()->listView()->isVisible());
    f.clickRow(0);
    QCOMPARE(f.text(QStringLiteral("DetailCode")), code);
    const QString till = QString::fromLatin1(SampleShop::kTillWarehouse);
    // The expected figures start from what the server holds in the till's warehouse, read before
    // anything is moved.
    const double before = SampleShop::stockOf(backend, code, till);
    const QString uom = f.state().selectedItem()->stockUom;
    QCOMPARE(f.text(QStringLiteral("MainQuantity")), formatQuantity(before, uom));

    SampleShop::moveStock(backend, code, till, 2.9, QStringLiteral("Purchase Invoice"), QStringLiteral("ACC-PINV-9"),
                          f.env.clock.today());
    f.env.items->markStockChanged(); // as a purchase posted here does
    // The chip has to say so immediately, while the new figures are still on their way; that is
    // why this line does not wait.
    QVERIFY(f.text(QStringLiteral("UpdatedChip")).endsWith(QStringLiteral("out of date")));
    QTRY_COMPARE(f.text(QStringLiteral("MainQuantity")), formatQuantity(before + 2.9, uom));
    // Checks that the fraction is really written out and not rounded away on both sides of the
    // comparison above. It relies on a whole number before the move: 40 + 2.9 would read 42.9.
    QVERIFY(f.text(QStringLiteral("MainQuantity")).contains(QStringLiteral(".9 ")));
    QCOMPARE(f.text(QStringLiteral("DetailCode")), code);
    // The list has its own copy of the figure to show, so it is checked apart from the panel. The
    // search is still in force, which keeps the item at row 0.
    QCOMPARE(f.page()->listView()->model()->index(0, 0).data(InventoryListModel::StockRole).toDouble(), before + 2.9);
    QCOMPARE(f.text(QStringLiteral("UpdatedChip")),
             InventoryState::updatedText(f.state().fetchedAt(), false, f.env.clock.now()));
    QVERIFY(f.text(QStringLiteral("UpdatedChip")).startsWith(QStringLiteral("Updated: ")));

    // This move is not announced with markStockChanged(), so it is the refresh button that has to
    // bring it in: 2.9 + 1 makes the 3.9 expected below.
    SampleShop::moveStock(backend, code, till, 1, QStringLiteral("Stock Entry"), QStringLiteral("MAT-STE-9"), f.env.clock.today());
    QTest::mouseClick(f.find<QToolButton>(QStringLiteral("RefreshButton")), Qt::LeftButton);
    QTRY_VERIFY(!f.state().isRefreshing());
    QTRY_COMPARE(f.text(QStringLiteral("MainQuantity")), formatQuantity(before + 3.9, uom));
}

// The request badge's count asks for the whole request list: once when the
// overview opens and once per refresh, never per keystroke or redraw.
void TestInventoryDialog::requestListAskedOncePerOpeningAndRefresh()
{
    Fixture f(QStringLiteral("Admin"), numbered(30, 20));
    QTRY_VERIFY(f.loaded());
    const QString function = QString::fromLatin1(InventoryRequestCount::kFunction);
    QTRY_COMPARE(f.text(QStringLiteral("RequestBadge")), QStringLiteral("3"));
    // The badge already shows its number, so the first request has been answered and the count is
    // settled.
    QCOMPARE(f.env.requestsTo(function), 1);
    QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("InventorySearch")), QStringLiteral("Omo"));
    // Emptying the field brings all rows back, so that row 1 exists for the click. Typing,
    // clearing and selecting all redraw the dialog, and none of them may ask the server.
    f.find<QLineEdit>(QStringLiteral("InventorySearch"))->clear();
    f.clickRow(1);
    // Gives an unwanted request time to show up before the count is compared again.
    QTest::qWait(200);
    QCOMPARE(f.env.requestsTo(function), 1);
    QTest::mouseClick(f.find<QToolButton>(QStringLiteral("RefreshButton")), Qt::LeftButton);
    QTRY_VERIFY(!f.state().isRefreshing());
    QTest::qWait(200);
    // One for the opening and one for the refresh. The second wait would also reveal a request
    // sent twice.
    QCOMPARE(f.env.requestsTo(function), 2);
}

void TestInventoryDialog::emptyCatalogueShowsEmptyStates()
{
    Fixture f(QStringLiteral("manager"), QJsonArray{});
    QTRY_VERIFY(f.loaded());
    // Waiting for a size of exactly 1 also catches a notice that is given more than once.
    QTRY_COMPARE(f.env.notifier.messages().size(), 1);
    QCOMPARE(f.env.notifier.firstMessage(), QStringLiteral("The server holds no items."));
    QVERIFY(f.shown(QStringLiteral("EmptyListState")));
    // With no first record to select, the panel invites the user to choose one instead of showing
    // a blank record.
    QCOMPARE(f.text(QStringLiteral("EmptyDetailTitle")), QStringLiteral("Select an item"));
    QVERIFY(f.shown(QStringLiteral("EmptyDetailTitle")));
    QCOMPARE(f.text(QStringLiteral("TotalItemsValue")), QStringLiteral("0"));
    // No figures were fetched that could have a time, so the chip stays away.
    QVERIFY(!f.shown(QStringLiteral("UpdatedChip")));
}

// A catalogue that could not be read is not an empty shop: the list says it
// could not be loaded, and Try Again reads it.
void TestInventoryDialog::unreadCatalogueSaysSoAndReadsAgain()
{
    // Shared with the server's handlers, so clearing it below changes their answers while the
    // dialog is open.
    auto unreadable = std::make_shared<bool>(true);
    Fixture f(QStringLiteral("manager"), QJsonArray{}, unreadable);
    QTRY_VERIFY(f.loaded());
    auto *failed = f.page()->findChild<ReadFailedView *>();
    // Tests the pointer too: the view is looked up once, so it has to exist by the time loading
    // has ended.
    QTRY_VERIFY(failed && failed->isVisible());
    QCOMPARE(failed->titleLabel()->text(), QStringLiteral("Could not load items"));
    QVERIFY(!failed->reasonLabel()->text().isEmpty());
    QVERIFY(!f.shown(QStringLiteral("EmptyListState")));

    *unreadable = false;
    // The flag is lowered before the click, so the retry is passed on to the handlers the fixture
    // kept and gets the sample catalogue.
    QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(f.page()->listView()->model()->rowCount() > 0);
    QTRY_VERIFY(!failed->isVisible());
    QVERIFY(!f.shown(QStringLiteral("EmptyListState")));
}

// Escape closes the overview as a click beside its card does, wherever the
// keyboard focus is inside it.
void TestInventoryDialog::escapeClosesLikeAClickOutside_data()
{
    QTest::addColumn<QString>("focus");
    // An empty name matches neither branch of the test, so the focus stays where opening the
    // dialog put it.
    QTest::newRow("just opened") << QString();
    QTest::newRow("after a search") << QStringLiteral("search");
    QTest::newRow("after choosing a row") << QStringLiteral("row");
}

void TestInventoryDialog::escapeClosesLikeAClickOutside()
{
    QFETCH(QString, focus);
    Fixture f(QStringLiteral("Manager"), numbered(3, 20));
    // focusWidget() is null as long as no window of the program is active, so the window is
    // activated and waited for first.
    QApplication::setActiveWindow(&f.window);
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QTRY_VERIFY(f.loaded());
    if (focus == QLatin1String("search")) {
        auto *search = f.find<QLineEdit>(QStringLiteral("InventorySearch"));
        QTest::mouseClick(search, Qt::LeftButton);
        // Matches N00 to N02, so Escape meets a field that holds text and a list that still has
        // rows. It has to close the dialog, not merely clear the search.
        QTest::keyClicks(search, QStringLiteral("N0"));
    } else if (focus == QLatin1String("row")) {
        f.clickRow(1);
    }
    // The key goes to whichever widget has the focus and not to the dialog, so the test covers the
    // way it travels up from there.
    QWidget *keyboard = QApplication::focusWidget();
    QVERIFY(keyboard);
    QTest::keyClick(keyboard, Qt::Key_Escape);
    QTRY_VERIFY(!f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
}

void TestInventoryDialog::theDialogKeepsItsPlaceWhileSomethingStands_data()
{
    addDisplayRows();
}

// The inventory over a window whose line tells what stands: the card stands
// inside the window above the line, and keeps its place and size while
// notices come and go there; what it holds stays inside it.
void TestInventoryDialog::theDialogKeepsItsPlaceWhileSomethingStands()
{
    QFETCH(QSize, display);
    Fixture f(QStringLiteral("Admin"), numbered(30, 5));
    // The notice stands before the dialog is measured, so the first place of the card already
    // takes the line into account.
    StatusLine *line = standTallestNotice(&f.window, f.env.notifier, display);
    QVERIFY(line);
    QTRY_VERIFY(f.loaded());
    // Yields false as well when there is no animation, so the wait below fails instead of
    // measuring a card that is still growing.
    const auto opened = [&] {
        const auto *opening = f.dialog->findChild<QVariantAnimation *>();
        return opening && opening->state() == QAbstractAnimation::Stopped;
    };
    QTRY_VERIFY(opened());
    // The opening's last step sizes the card; its place follows with the
    // layout request that step posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QFrame *card = f.dialog->card();
    // Both areas are in the window's coordinates, which allows the bottom of one to be compared
    // with the top of the other.
    const QRect lineArea = areaIn(line, &f.window);
    const QRect placed = areaIn(card, &f.window);
    QVERIFY2(f.window.rect().contains(placed) && placed.bottom() < lineArea.top(),
             qPrintable(QStringLiteral("card %1..%2, line from %3").arg(placed.top()).arg(placed.bottom()).arg(lineArea.top())));
    // The quantities 2, 3 and 4 make three different texts, so they stand as separate notices and
    // not as one repeated.
    for (int i = 0; i < 3; ++i)
        f.env.notifier.untilClosed().add(QStringLiteral("Transfer of %1 Ltr: it may have been recorded.").arg(i + 2));
    QCoreApplication::processEvents();
    // Place and size must match to the pixel, first with more notices standing and then again
    // after all have been closed, so the card may neither shrink for them nor grow into the space
    // they free.
    QCOMPARE(areaIn(card, &f.window), placed);
    for (const StandingItem &i : f.env.notifier.standing().items())
        f.env.notifier.standing().close(i.key);
    QCoreApplication::processEvents();
    QCOMPARE(areaIn(card, &f.window), placed);
    // What the card holds shows inside it: the search, the list, the close button.
    for (QWidget *w : {f.find<QWidget>(QStringLiteral("InventorySearch")), static_cast<QWidget *>(f.page()->listView())}) {
        QVERIFY(w && w->isVisible());
        // Takes the part of the widget that can be seen in the window; it has to be there and lie
        // within the card as first placed.
        const QRect shown = shownIn(w, &f.window);
        QVERIFY2(!shown.isEmpty() && placed.contains(shown), qPrintable(w->objectName()));
    }
    for (QAbstractButton *b : f.dialog->findChildren<QAbstractButton *>()) {
        const QRect shown = shownIn(b, &f.window);
        if (b->isVisible() && !shown.isEmpty()) // not scrolled out of sight
            QVERIFY2(placed.contains(shown), qPrintable(b->objectName()));
    }
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because a class with Q_OBJECT is declared in a source file here, not in a header.
QTEST_MAIN(TestInventoryDialog)
#include "tst_InventoryDialog.moc"
