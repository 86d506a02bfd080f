/*
 * Drives the selling page with real clicks and keys and checks what a cashier would see: layout at
 * several window sizes, customer search, item groups, cart, refreshes and notices. Env gives most
 * tests a server that answers inside the process with a small catalogue, and a clock that moves
 * only when a test advances it; the type-ahead tests build only the field and a clock. A test
 * shows the page, waits in real time until its loads have ended, and only then acts and measures.
 * Tests of the page within its window put the title bar above it and install a notification
 * overlay, by hand or through FramedPage.
 */
#include "PaintedText.h"
#include "TestDisplays.h"
#include "UnderNotice.h"
#include "PosTestEnv.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/pos/ItemListModel.h"
#include "core/platform/NotificationQueue.h"
#include "ui/pos/CartPanel.h"
#include "ui/pos/CustomerPanel.h"
#include "ui/pos/CustomerTypeAhead.h"
#include "ui/pos/ItemCardDelegate.h"
#include "ui/pos/ItemGridView.h"
#include "ui/pos/ItemGroupsDropdown.h"
#include "core/pos/PaymentModeService.h"
#include "core/pos/PosCustomerService.h"
#include "core/pos/PosLayoutRules.h"
#include "ui/pos/SupermarketPOS.h"
#include "core/pos/PosState.h"
#include "core/session/AuthProvider.h"
#include "core/storage/ServerAddressFile.h"
#include "ui/style/Fonts.h"
#include "ui/customers/CustomerBalancesDialog.h"
#include "ui/sales/ReceivePaymentBottomSheet.h"
#include "ui/shell/MenuDrawer.h"
#include "ui/app/MainWindow.h"
#include "ui/barcode/BarcodeOverlay.h"
#include "ui/shell/CustomNotification.h"
#include "ui/shell/CustomPosAppBar.h"
#include "ui/shell/NotificationCard.h"
#include "ui/shell/NotificationOverlay.h"
#include "ui/app/RootShell.h"
#include "ui/pos/CheckoutPopup.h"
#include "ui/pos/SaleButtons.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ElidingLineEdit.h"
#include "ui/widgets/ReadFailedView.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QWindow>
#include <QVBoxLayout>
#include "core/format/Money.h"
#include <QPainter>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

const QString kUser = QString::fromLatin1(SampleBackend::kDemoUser);

// One entry of an item's uom_details. item() passes a factor of 1 and the item's own price, so
// adding a card to the cart costs exactly the price on the card.
QJsonObject unit(const QString &uom, double factor, double price)
{
    QJsonObject u;
    u.insert(QStringLiteral("uom"), uom);
    u.insert(QStringLiteral("conversion_factor"), factor);
    u.insert(QStringLiteral("price"), price);
    return u;
}

// One catalogue row as the server sends it. It has a single unit, Pcs, the same as its stock unit:
// cartLinesFitItsWidth takes uomDetails.first() without a check, and cardStockReadsWhole looks for
// the text "Pcs", so both rely on this entry.
QJsonObject item(const QString &code, const QString &name, const QString &group, qint64 stock, double price)
{
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), code);
    o.insert(QStringLiteral("item_name"), name);
    o.insert(QStringLiteral("item_group"), group);
    o.insert(QStringLiteral("stock"), stock);
    o.insert(QStringLiteral("stock_uom"), QStringLiteral("Pcs"));
    o.insert(QStringLiteral("is_stock_item"), 1);
    o.insert(QStringLiteral("price"), price);
    o.insert(QStringLiteral("uom_details"), QJsonArray{unit(QStringLiteral("Pcs"), 1, price)});
    return o;
}

// The name serves as both the record's key and its display name, so tests can compare either with
// the same text. Without a mobile number the key is left out altogether instead of being sent
// empty.
QJsonObject customer(const QString &name, const QString &mobile = QString())
{
    QJsonObject c;
    c.insert(QStringLiteral("name"), name);
    c.insert(QStringLiteral("customer_name"), name);
    if (!mobile.isEmpty())
        c.insert(QStringLiteral("mobile_no"), mobile);
    return c;
}

// A signed-in cashier, the sample server with a small catalogue, and the page's services.
struct Env : PosTestEnv
{
    // `dearest`: the price of the last item when set; `stock`: the first item's stock.
    explicit Env(double dearest = 0.0, qint64 stock = 20, int count = 9)
    {
        // Item i costs 1500 * (i + 1) and holds stock + i: by default IT-0 is 1500 with 20 in
        // stock and IT-8 is 13500 with 28. A `dearest` above zero replaces the last price only.
        // Groups go round by i % 4, so of nine items Beverages gets three (0, 4, 8) and Household
        // Cleaning Supplies two (3, 7). Tests below count on these numbers.
        QJsonArray all;
        const char *groups[] = {"Beverages", "Food", "Pharmacy", "Household Cleaning Supplies"};
        for (int i = 0; i < count; ++i)
            all.append(item(QStringLiteral("IT-%1").arg(i), QStringLiteral("Sample product %1").arg(i),
                            QString::fromLatin1(groups[i % 4]), stock + i, i == count - 1 && dearest > 0 ? dearest : 1500.0 * (i + 1)));
        // The count is captured by value, as the handler is called long after this constructor's
        // locals are gone. It has to agree with the rows served below.
        server.onMethod("GET", QStringLiteral("item.get_item_count"),
                        [n = all.size()](const FakeRequest &) { return FakeResponse::message(n); });
        // Serves one page of the catalogue from its own copy of the array. With nine items, offset
        // 5 and limit 5 give rows 5 to 8; an offset past the end, or a limit that does not parse
        // and so reads as 0, gives an empty page and no error.
        server.onMethod("GET", QStringLiteral("item.get_item_details"), [all](const FakeRequest &req) {
            const int offset = req.queryValue(QStringLiteral("offset")).toInt();
            const int limit = req.queryValue(QStringLiteral("limit")).toInt();
            QJsonArray page;
            // The type is spelled out because size() is a qsizetype and offset + limit an int, and
            // std::min cannot deduce one type from the two.
            for (int i = offset; i < std::min<int>(all.size(), offset + limit); ++i)
                page.append(all.at(i));
            return FakeResponse::message(page);
        });
    }
};

// The centre of a card's add button, in the coordinates of the grid's viewport, which is the
// widget to click. The scroll must come before the rectangle is read, because it moves the cards.
// A point kept from an earlier call can be stale after another scroll or resize, so ask again for
// each click.
QPoint addButtonOf(const SupermarketPOS &screen, int row)
{
    screen.grid()->scrollTo(screen.itemModel().index(row));
    return ItemCardDelegate::geometry(screen.grid()->cardRect(row)).addButton.center();
}

// Saves a picture of the whole window that holds the widget, and only when POS_SCREENSHOT_DIR is
// set, so an ordinary run skips it. The directory must exist, or the save fails and the test with
// it. That failure returns from this helper only: the calling test goes on to its next line.
void grabTo(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("POS_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // Lets waiting layout and paint work finish, so the picture shows the state the test has just
    // checked.
    QCoreApplication::processEvents();
    QVERIFY(w->window()->grab().save(dir + u'/' + name + QStringLiteral(".png")));
}

} // namespace

// QtTest runs the slots in the order they are declared and calls a `_data` slot before its
// namesake, once to fill the table and then the test once for each row. Each test makes its own
// clock or Env and its own widgets, so a test can be run alone or moved.
class TestPosLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Fonts come first because later tests measure text widths, and a fallback font would give
    // other widths than the program's own.
    void initTestCase() { Fonts::registerFonts(); }
    void typeAheadDebounceBadgeAndFocus();
    void suggestionsFollowTheFieldWhenThePageMoves();
    void pickCustomerAndFillCartByClicks();
    void breakpointsMoveThePicker();
    void groupPickerChoosesAndCancels();
    void menuButtonOpensTheSideMenu();
    void refreshDataSaysSoOnlyWhenBothLoadsWorked();
    void aSearchOfCustomersThatCouldNotBeReadSaysSo_data();
    void aSearchOfCustomersThatCouldNotBeReadSaysSo();
    void fitsTheWindowOfA1024By700Screen();
    void cardStockReadsWhole_data();
    void cardStockReadsWhole();
    void cardPricesAreWhole_data();
    void cardPricesAreWhole();
    void pinnedNoticeLeavesTheHeaderUsable_data();
    void pinnedNoticeLeavesTheHeaderUsable();
    void passingToastLeavesItemCardsTheirClicks_data();
    void passingToastLeavesItemCardsTheirClicks();
    void cartLinesFitItsWidth_data();
    void cartLinesFitItsWidth();
};

void TestPosLayout::typeAheadDebounceBadgeAndFocus()
{
    // Declared before the window, so it is destroyed after it: the field inside the window holds a
    // pointer to this clock.
    ManualClock clock;
    QWidget window;
    window.resize(500, 500);
    // A second widget that can take the focus, so the test can leave the customer field without
    // closing the window.
    auto *other = new QLineEdit(&window);
    other->move(0, 300);
    auto *field = new CustomerTypeAhead(&clock, &window);
    field->setGeometry(10, 10, 400, 44);
    field->setDefaultCustomer(QStringLiteral("Walk-in"));
    // Two of the three names contain "ru" in any case, Apio Ruth and Ruth Stores. That is where
    // the two rows expected after typing come from.
    field->setCustomers({customer("Apio Ruth", "+256700"), customer("Walk-in"), customer("Ruth Stores")});
    window.show();
    window.activateWindow();
    // Focus is given only in an active window. Without this wait the focus checks below would
    // depend on the window system's timing.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The default customer, selected: the badge shows while the text is empty.
    field->setSelectedCustomer(customer("Walk-in"));
    QCOMPARE(field->field()->text(), QStringLiteral("Walk-in"));
    // The badge marks the default customer while the name is out of sight. With "Walk-in" readable
    // in the field it stays hidden.
    QVERIFY(field->defaultBadge()->isHidden());
    QTest::mouseClick(field->field(), Qt::LeftButton);
    QVERIFY(field->field()->hasFocus());
    // The click empties the text for typing but not the selection: the name moves to the
    // placeholder, and the badge comes up beside it.
    QCOMPARE(field->field()->text(), QString());
    QCOMPARE(field->field()->placeholderText(), QStringLiteral("Walk-in"));
    QVERIFY(!field->defaultBadge()->isHidden());

    // Typing: searching until 300 ms after the last key.
    QTest::keyClicks(field->field(), QStringLiteral("ru"));
    // The box opens on the first key with the searching line in it; the list waits for the
    // debounce.
    QVERIFY(field->suggestionBox()->isVisible());
    QVERIFY(field->suggestionStatus()->text().contains(QStringLiteral("Searching customers...")));
    // Checks the limit from both sides: 299 ms must not search, and 1 ms more must. Real time
    // spent by the test does not count, since this clock moves only through advance().
    clock.advance(299ms);
    QVERIFY(field->suggestionList()->isHidden());
    clock.advance(1ms);
    // The manual clock releases the search, but the list may need the event loop to appear, so
    // this wait runs in real time, for one second at most.
    QVERIFY(QTest::qWaitFor([&] { return field->suggestionList()->isVisible(); }, 1000));
    QCOMPARE(field->suggestionList()->model()->rowCount(), 2);
    QVERIFY(!field->clearButton()->isHidden());

    // A text that matches nothing.
    QTest::keyClicks(field->field(), QStringLiteral("zz"));
    // The text is now "ruzz". The new keys start a new debounce, so the clock has to move another
    // full 300 ms.
    clock.advance(300ms);
    QVERIFY(QTest::qWaitFor([&] { return field->suggestionStatus()->text() == QStringLiteral("No customers found"); }, 1000));

    // Leaving with a partial text keeps it and the previous selection.
    other->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return !field->field()->hasFocus(); }, 1000));
    // Partial text is neither thrown away nor taken as a choice: the field reads "ruzz" while the
    // selected customer is still Walk-in.
    QCOMPARE(field->field()->text(), QStringLiteral("ruzz"));
    QCOMPARE(PosLayout::customerName(field->selectedCustomer()), QStringLiteral("Walk-in"));
    QVERIFY(!field->suggestionBox()->isVisible());

    // Emptied and left: the name comes back.
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    // The clear button empties the text only. The selection stays, which is what lets the name
    // come back on leaving.
    QCOMPARE(field->field()->text(), QString());
    QCOMPARE(PosLayout::customerName(field->selectedCustomer()), QStringLiteral("Walk-in"));
    // The field is focused first so that it has a focus to lose; it is losing the focus while
    // empty that brings the name back.
    field->field()->setFocus();
    other->setFocus();
    QCOMPARE(field->field()->text(), QStringLiteral("Walk-in"));

    // Nobody selected: leaving picks the default customer.
    CustomerTypeAhead fresh(&clock, &window);
    // As a local declared after the window, this field is destroyed first and leaves its parent's
    // child list, so the window does not delete it again.
    fresh.setDefaultCustomer(QStringLiteral("Walk-in"));
    fresh.setCustomers({customer("Apio Ruth"), customer("Walk-in")});
    fresh.setGeometry(10, 100, 300, 44);
    // A child added to a window that is already visible stays hidden until it is shown itself, and
    // a hidden widget cannot take the focus.
    fresh.show();
    fresh.field()->setFocus();
    other->setFocus();
    // No selection was ever set on this field, so leaving it empty looks the default name up among
    // the customers and selects that record.
    QCOMPARE(PosLayout::customerName(fresh.selectedCustomer()), QStringLiteral("Walk-in"));
}

// The page moves while the customers are listed (its layout changes): the
// list goes with its field, under it, instead of staying over the field.
void TestPosLayout::suggestionsFollowTheFieldWhenThePageMoves()
{
    ManualClock clock;
    QWidget window;
    window.resize(600, 500);
    // Three levels, page, panel and field, so that the test can move an ancestor at either level
    // while the field keeps its place in its own parent.
    auto *page = new QWidget(&window);
    page->setGeometry(0, 0, 600, 400);
    auto *panel = new QWidget(page);
    panel->setGeometry(20, 20, 440, 60);
    auto *field = new CustomerTypeAhead(&clock, panel);
    field->setGeometry(10, 10, 400, 44);
    field->setCustomers({customer("Apio Ruth", "+256700"), customer("Ruth Stores")});
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(field->field(), Qt::LeftButton);
    QTest::keyClicks(field->field(), QStringLiteral("ru"));
    clock.advance(300ms);
    QVERIFY(QTest::qWaitFor([&] { return field->suggestionList()->isVisible(); }, 1000));
    // The distance from the field's lower left corner to the box's upper left corner. The field is
    // mapped to the window, while geometry() is relative to the box's parent, so the two can be
    // subtracted only because the window is where the box lives.
    const auto under = [&] {
        const QPoint fieldBottom = field->field()->mapTo(&window, QPoint(0, field->field()->height()));
        return field->suggestionBox()->geometry().topLeft() - fieldBottom;
    };
    // Taken before anything moves and used as the reference. Only its sign is checked, so a change
    // of spacing does not break the test, but a box lying over the field does.
    const QPoint gap = under();
    QVERIFY(gap.y() >= 0);

    // Qt sends a move event to the widget that moved and not to its children, so the field gets no
    // event of its own here. The box has to learn of the move from the ancestors.
    page->move(0, 112);
    QTRY_COMPARE(under(), gap);
    // The panel goes from (20, 20) to (40, 30), so the box must go 20 right and 10 down. The
    // retrying compare allows it to follow through the event loop.
    panel->move(40, 30);
    QTRY_COMPARE(under(), gap);
    QVERIFY(field->suggestionBox()->isVisible());
}

void TestPosLayout::pickCustomerAndFillCartByClicks()
{
    Env env;
    // The page uses the services in env.ctx, so it is declared after env and destroyed before it.
    // The other tests keep the same order.
    auto screen = std::make_unique<SupermarketPOS>(env.ctx);
    screen->resize(1824, 1026);
    screen->show();
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    // Both conditions are needed: the row count alone may be reached while a load is still
    // running, and a late load could change the page in the middle of the test.
    QVERIFY(QTest::qWaitFor([&] { return screen->itemModel().rowCount() == 9 && !screen->isLoading(); }, 10000));
    // Env replaces only the two item calls. The customers and the payment modes come from the
    // routes the server already had.
    QVERIFY(QTest::qWaitFor([&] { return screen->customers().customers().size() > 20; }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return screen->paymentModes().paymentModes().size() == 5; }, 10000));
    QVERIFY(!screen->customerPanel()->isShowingLoading());
    QVERIFY(screen->isWideLayout());
    // Without a default customer the first one is chosen.
    QCOMPARE(screen->selectedCustomer(), screen->customers().customers().first());
    grabTo(screen.get(), QStringLiteral("pos-wide"));

    // Pick a customer through the type-ahead, by clicks and keys.
    CustomerTypeAhead *field = screen->customerPanel()->typeAhead();
    QTest::mouseClick(field->field(), Qt::LeftButton);
    QCOMPARE(field->field()->text(), QString());
    QTest::keyClicks(field->field(), QStringLiteral("okello"));
    // The page's type-ahead runs on the Env's clock, so without this step the search would never
    // start, however long the test waited.
    env.clock.advance(300ms);
    QVERIFY(QTest::qWaitFor([&] { return field->suggestionList()->isVisible(); }, 2000));
    QListView *list = field->suggestionList();
    QVERIFY(list->model()->rowCount() >= 1);
    grabTo(screen.get(), QStringLiteral("pos-suggestions"));
    const QModelIndex first = list->model()->index(0, 0);
    // Read before the click, because choosing a name closes the list and its rows may not be there
    // afterwards.
    const QString expected = list->model()->data(first).toString();
    QVERIFY(expected.startsWith(QStringLiteral("Okello")));
    // visualRect() is in viewport coordinates, and the viewport is also the widget that receives
    // an item view's mouse events.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    QCOMPARE(PosLayout::customerName(screen->selectedCustomer()), expected);
    QCOMPARE(field->field()->text(), expected);
    // A choice ends the search completely: the field gives up the focus and the box closes, so the
    // next key does not change the customer.
    QVERIFY(!field->field()->hasFocus());
    QVERIFY(!field->suggestionBox()->isVisible());

    // Fill the cart by clicks on the cards' add buttons.
    QVERIFY(screen->cartPanel()->findChild<QWidget *>(QStringLiteral("CartEmptyState"))->isVisible());
    QVERIFY(!screen->cartPanel()->list()->isVisible());
    // Cards are painted by a delegate and are not widgets, so the clicks go to the viewport at a
    // point worked out from the card's geometry.
    QWidget *viewport = screen->grid()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, addButtonOf(*screen, 0));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, addButtonOf(*screen, 1));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, addButtonOf(*screen, 1));
    PosState &state = screen->state();
    // Three clicks make two lines, because the second click on IT-1 raises its quantity instead of
    // adding a line. The total is 1500 + 2 * 3000 = 7500.
    QCOMPARE(state.cartItems().size(), 2);
    QCOMPARE(state.cartItems().at(1).quantity, qint64(2));
    QCOMPARE(state.calculateTotal(), 1500.0 + 2 * 3000.0);
    QVERIFY(!screen->cartPanel()->findChild<QWidget *>(QStringLiteral("CartEmptyState"))->isVisible());
    // The choice survives the cart's changes.
    QCOMPARE(PosLayout::customerName(screen->selectedCustomer()), expected);
    grabTo(screen.get(), QStringLiteral("pos-cart"));

    // "Refresh Customers" says so only after a load that worked.
    env.notifier.clear();
    QTest::mouseClick(screen->customerPanel()->refreshButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return env.notifier.messages().contains(QStringLiteral("Customer list refreshed!")); }, 5000));
    // From here on every customer request in this test fails with 417. The handler replaces the
    // working one, so anything that needs a good load must stand above this line.
    env.server.onMethod("GET", QStringLiteral("customer.get_customer_details"),
                        [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 417); });
    // Empties the record of the first refresh, or its success message would still be there and the
    // check for its absence would fail.
    env.notifier.clear();
    QTest::mouseClick(screen->customerPanel()->refreshButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !env.notifier.messages().isEmpty(); }, 5000));
    QVERIFY(!env.notifier.messages().contains(QStringLiteral("Customer list refreshed!")));
    QVERIFY(env.notifier.lastShown().options.isError);
    // A failed refresh keeps the customers already loaded, so the cashier can go on selling with
    // the earlier list.
    QVERIFY(screen->customers().customers().size() > 20);
}

void TestPosLayout::breakpointsMoveThePicker()
{
    Env env;
    auto screen = std::make_unique<SupermarketPOS>(env.ctx);
    // The sizes fit a catalogue column of four sevenths of the page's width less 32: (1376 - 32) *
    // 4 / 7 = 768 and, further down, (872 - 32) * 4 / 7 = 480. Both are edge values: 768 still
    // counts as medium and 480 already as narrow, so a change of < to <= in the rules shows up
    // here.
    screen->resize(1376, 900); // catalogue column of exactly 768: medium
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    QVERIFY(QTest::qWaitFor([&] { return screen->itemModel().rowCount() == 9 && !screen->isLoading(); }, 10000));
    QVERIFY(!screen->isWideLayout());
    QVERIFY(!screen->isNarrowLayout());
    QVERIFY(!screen->groupPicker()->isWideLayout());
    // The hint tells the layouts apart: it ends in three dots here and has none in the wide layout
    // checked at the end.
    QCOMPARE(screen->searchField()->placeholderText(), QStringLiteral("Search Products..."));
    QVERIFY(screen->actionGroup()->isVisible());
    QVERIFY(!screen->mobileActionsRow()->isVisible());

    screen->resize(872, 900); // exactly 480: narrow
    // The new size reaches the layout through events, so the test waits for the mode to change; on
    // failure it prints the width the page really got.
    QVERIFY2(QTest::qWaitFor([&] { return screen->isNarrowLayout(); }, 1000), qPrintable(QString::number(screen->width())));
    QVERIFY(!screen->actionGroup()->isVisible());
    QVERIFY(screen->mobileActionsRow()->isVisible());
    // The picker is moved into the row for narrow pages rather than replaced by a second one, so
    // what matters is which row holds it, besides its being visible.
    QVERIFY(screen->mobileActionsRow()->isAncestorOf(screen->groupPicker()));
    QVERIFY(screen->groupPicker()->isVisible());
    // The button still exists and can be found by name; the narrow layout only hides it.
    QVERIFY(!screen->findChild<QPushButton *>(QStringLiteral("ClearItemsCache"))->isVisible());
    grabTo(screen.get(), QStringLiteral("pos-narrow"));

    // (1824 - 32) * 4 / 7 = 1024, well into the wide range. Going back from narrow checks that the
    // picker also leaves the row for narrow pages.
    screen->resize(1824, 1026);
    QVERIFY(QTest::qWaitFor([&] { return screen->isWideLayout(); }, 1000));
    QVERIFY(!screen->mobileActionsRow()->isAncestorOf(screen->groupPicker()));
    QVERIFY(screen->groupPicker()->isWideLayout());
    QCOMPARE(screen->searchField()->placeholderText(), QStringLiteral("Search Products"));
}

void TestPosLayout::groupPickerChoosesAndCancels()
{
    Env env;
    auto screen = std::make_unique<SupermarketPOS>(env.ctx);
    screen->resize(1824, 1026);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    QVERIFY(QTest::qWaitFor([&] { return screen->itemModel().rowCount() == 9 && !screen->isLoading(); }, 10000));
    ItemGroupsDropdown *picker = screen->groupPicker();
    QCOMPARE(picker->caption(), QStringLiteral("FILTER BY"));

    QTest::mouseClick(picker, Qt::LeftButton);
    // The dialog is found as a child of the page. The pointer is good only until the dialog
    // closes, as the waits below show that it is then deleted.
    auto *dialog = screen->findChild<CategoryPickerDialog *>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitFor([&] { return dialog->isVisible(); }, 1000));
    QCOMPARE(dialog->groupsChip()->text(), QStringLiteral("4 Categories"));
    QCOMPARE(dialog->itemsChip()->text(), QStringLiteral("9 Items"));
    // With no group chosen there is nothing to clear, and the button is not merely hidden but
    // absent: the accessor returns null.
    QVERIFY(!dialog->clearFilterButton());
    QCOMPARE(dialog->cards().first()->text(), QStringLiteral("All Items"));
    grabTo(dialog, QStringLiteral("pos-picker"));

    // Search ignores case; All Items stays first.
    QTest::keyClicks(dialog->searchField(), QStringLiteral("BEV"));
    // filteredCategories() holds only real groups, while cards() also counts All Items in front of
    // them, hence one category but two cards.
    QCOMPARE(dialog->filteredCategories(), QStringList{QStringLiteral("Beverages")});
    QCOMPARE(dialog->cards().size(), 2);
    // The search now reads "BEVzz". When no group matches, All Items goes too and the empty state
    // takes its place.
    QTest::keyClicks(dialog->searchField(), QStringLiteral("zz"));
    QVERIFY(dialog->filteredCategories().isEmpty());
    QVERIFY(!dialog->emptyState()->isHidden());
    QVERIFY(dialog->cards().isEmpty());
    dialog->searchField()->clear();
    // All Items and the four groups. They stand in the order in which the catalogue first names
    // them, not by alphabet, so the card at index 4 is Household Cleaning Supplies.
    QCOMPARE(dialog->cards().size(), 5);

    // A tap on a card chooses its group and closes the picker.
    QTest::mouseClick(dialog->cards().at(4), Qt::LeftButton);
    // Waits until the dialog is gone from the page's children, not just hidden. After this
    // `dialog` points to a deleted object and must be looked up again before use.
    QVERIFY(QTest::qWaitFor([&] { return screen->findChild<CategoryPickerDialog *>() == nullptr; }, 2000));
    QCOMPARE(screen->itemModel().selectedCategory(), std::optional<QString>(QStringLiteral("Household Cleaning Supplies")));
    QCOMPARE(picker->caption(), QStringLiteral("SELECTED"));
    // A long group name is cut after 12 characters and three dots are added: "Household Cl" and
    // "...".
    QCOMPARE(picker->label(), QStringLiteral("Household Cl..."));
    // Only items 3 and 7 are in this group, since groups go round by i % 4 over nine items.
    QCOMPARE(screen->itemModel().rowCount(), 2);

    // Cancel leaves the choice; Clear Filter drops it.
    picker->showModernCategoryPicker();
    // A new dialog is made each time the picker opens, so it has to be found afresh. This one has
    // a Clear Filter button because a group is now chosen.
    dialog = screen->findChild<CategoryPickerDialog *>();
    QVERIFY(dialog && dialog->clearFilterButton());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return screen->findChild<CategoryPickerDialog *>() == nullptr; }, 2000));
    // Cancelling closes the dialog without touching the model, so the group chosen earlier still
    // filters the grid.
    QVERIFY(screen->itemModel().selectedCategory().has_value());
    picker->showModernCategoryPicker();
    dialog = screen->findChild<CategoryPickerDialog *>();
    QTest::mouseClick(dialog->clearFilterButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return screen->findChild<CategoryPickerDialog *>() == nullptr; }, 2000));
    QVERIFY(!screen->itemModel().selectedCategory().has_value());
    QCOMPARE(screen->itemModel().rowCount(), 9);
}

void TestPosLayout::menuButtonOpensTheSideMenu()
{
    Env env;
    auto screen = std::make_unique<SupermarketPOS>(env.ctx);
    screen->resize(1400, 900);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    QVERIFY(QTest::qWaitFor([&] { return screen->itemModel().rowCount() == 9 && !screen->isLoading(); }, 10000));
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("MenuButton")), Qt::LeftButton);
    MenuDrawer *menu = nullptr;
    // The drawer appears some time after the click, so the lambda looks for it again and again and
    // stores the pointer it finds for the lines below. It is searched for from the window, since
    // it need not be a child of the page itself.
    QVERIFY(QTest::qWaitFor([&] { return (menu = screen->window()->findChild<MenuDrawer *>()) != nullptr; }, 2000));
    QCOMPARE(menu->pendingCount(), 0);
    menu->closeMenu();
}

void TestPosLayout::refreshDataSaysSoOnlyWhenBothLoadsWorked()
{
    Env env;
    auto screen = std::make_unique<SupermarketPOS>(env.ctx);
    screen->resize(1400, 900);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    QVERIFY(QTest::qWaitFor([&] { return screen->itemModel().rowCount() == 9 && !screen->isLoading(); }, 10000));
    // The page loads its customers when it opens. That load must be over, or its notices could be
    // mixed with those of the refresh.
    QVERIFY(QTest::qWaitFor([&] { return !screen->customers().isLoadingCustomers(); }, 10000));
    auto *refresh = screen->findChild<QPushButton *>(QStringLiteral("RefreshData"));
    QVERIFY(refresh && refresh->isVisible());
    const QString done = QStringLiteral("Data refreshed successfully!");

    env.notifier.clear();
    QTest::mouseClick(refresh, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return env.notifier.messages().contains(done); }, 10000));
    QCOMPARE(env.notifier.firstMessage(), QStringLiteral("Refreshing items and customers..."));
    // One refresh, one success; its steps (the download's too) share its toast
    // and are not told as successes.
    QStringList successes;
    // Each notice must carry the same work key, which is what lets them share one toast. Those
    // that are neither errors nor in progress are collected as successes.
    for (const RecordingNotifier::Shown &shown : env.notifier.shown()) {
        QCOMPARE(shown.options.work, QString::fromLatin1(ItemFetchService::kNoticeWork));
        if (!shown.options.isError && !shown.options.inProgress)
            successes << shown.message;
    }
    // Two notices pass the filter, in this order: the download's "Loaded 9 items in ..." and then
    // the closing message of the refresh. The time in the first varies, so only its start is
    // compared.
    QCOMPARE(successes.size(), 2);
    QVERIFY2(successes.first().startsWith(QStringLiteral("Loaded 9 items in ")), qPrintable(successes.first()));
    QCOMPARE(successes.last(), done);

    // The customer load fails: it reports that, and the refresh does not claim success.
    env.server.onMethod("GET", QStringLiteral("customer.get_customer_details"),
                        [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
    // The second click must start from rest; a download still running from the first refresh could
    // leave its notices among the new ones.
    QVERIFY(QTest::qWaitFor([&] { return !env.items->isFetching(); }, 5000));
    env.notifier.clear();
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Waits for the error and for both loads to end. That a success message is missing proves
    // something only when nothing is left running that could still send it.
    QVERIFY(QTest::qWaitFor(
        [&] { return env.notifier.messages().contains(QStringLiteral("Error fetching customers: Exception: Failed to load customers: 500"))
                  && !screen->customers().isLoadingCustomers() && !screen->isLoading(); },
        10000));
    QVERIFY(QTest::qWaitFor([&] { return env.notifier.messages().size() >= 3; }, 5000));
    QVERIFY(!env.notifier.messages().contains(done));
    QVERIFY(env.notifier.lastShown().options.isError);
}

// `loss` is the HTTP status sent with the HTML page. With 504 the status already tells of the
// failure; with 200 only the body does, as it is not the JSON the page expects.
void TestPosLayout::aSearchOfCustomersThatCouldNotBeReadSaysSo_data()
{
    QTest::addColumn<int>("loss");
    // A gateway's page in the server's place, or a sign-in page sent with 200.
    QTest::newRow("504 page") << 504;
    QTest::newRow("200 page") << 200;
}

// The till's customer search over a list that could not be read says that it
// could not be loaded, never "No customers found", and reads it again on Try
// Again, the field keeping its text and its focus.
void TestPosLayout::aSearchOfCustomersThatCouldNotBeReadSaysSo()
{
    QFETCH(int, loss);
    Env env;
    const QString function = QStringLiteral("customer.get_customer_details");
    // Keeps the working handler before it is replaced, so the wrapper below can pass requests on
    // to it once the fault is over.
    const FakeHandler served = env.server.route("GET", function);
    QVERIFY(served);
    // Shared, because the handler is copied into the server while the test still has to change the
    // flag: both copies point to the same value.
    auto broken = std::make_shared<bool>(true);
    // Must be in place before the page is built, since the page reads its customers by itself and
    // that first read has to fail.
    env.server.onMethod("GET", function, [served, broken, loss](const FakeRequest &req) {
        if (!*broken)
            return served(req);
        return FakeResponse::raw("<html><body><h1>Gateway</h1></body></html>", "text/html", loss);
    });
    auto screen = std::make_unique<SupermarketPOS>(env.ctx);
    screen->resize(1400, 900);
    screen->show();
    screen->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    // "Not loading" is also true before the first read has begun, so the wait also asks for a
    // request that has reached the server.
    QVERIFY(QTest::qWaitFor([&] { return !env.server.requestsTo(function).isEmpty() && !screen->customers().isLoadingCustomers(); },
                            10000));
    QVERIFY(screen->customers().customers().isEmpty());

    CustomerTypeAhead *field = screen->customerPanel()->typeAhead();
    QTest::mouseClick(field->field(), Qt::LeftButton);
    QTest::keyClicks(field->field(), QStringLiteral("okello"));
    env.clock.advance(300ms);
    // Finds the failure view that is on show now, or null. Hidden ones are passed over, so the
    // same call proves later that the view has gone away.
    const auto failedView = [field]() -> ReadFailedView * {
        for (ReadFailedView *v : field->suggestionBox()->findChildren<ReadFailedView *>())
            if (v->isVisible())
                return v;
        return nullptr;
    };
    QVERIFY(QTest::qWaitFor([&] { return failedView() != nullptr; }, 2000));
    ReadFailedView *failed = failedView();
    QCOMPARE(failed->titleLabel()->text(), QStringLiteral("Could not load customers"));
    QVERIFY(!failed->reasonLabel()->text().isEmpty());
    // The server's reply is a page of markup, and none of it may reach the cashier as the reason.
    QVERIFY2(!failed->reasonLabel()->text().contains(QLatin1String("<html"), Qt::CaseInsensitive),
             qPrintable(failed->reasonLabel()->text()));
    // One plain sentence that says what to do, not an exception's text.
    QVERIFY2(!failed->reasonLabel()->text().contains(QLatin1String("Exception")), qPrintable(failed->reasonLabel()->text()));
    QVERIFY2(failed->reasonLabel()->text().contains(QLatin1String("try again"), Qt::CaseInsensitive),
             qPrintable(failed->reasonLabel()->text()));
    // The failure view replaces the status line. The loop below goes further and looks at all
    // visible labels in the box, so the wrong message cannot stand anywhere else in it.
    QVERIFY(!field->suggestionStatus()->isVisible());
    for (QLabel *l : field->suggestionBox()->findChildren<QLabel *>())
        QVERIFY2(!(l->isVisible() && l->text() == QStringLiteral("No customers found")), qPrintable(l->text()));
    // The whole of it within the box.
    QVERIFY(field->suggestionBox()->rect().contains(QRect(failed->retryButton()->mapTo(field->suggestionBox(), QPoint(0, 0)),
                                                          failed->retryButton()->size())));

    // The failed read at the start is already counted, so the check is that the number grows, not
    // that it is above zero.
    const qsizetype readsBefore = env.server.requestsTo(function).size();
    *broken = false;
    QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
    // The clock is not advanced and nothing is typed again: once the customers are read, the list
    // for the text still in the field shows without another debounce.
    QVERIFY(QTest::qWaitFor([&] { return field->suggestionList()->isVisible(); }, 5000));
    QVERIFY(env.server.requestsTo(function).size() > readsBefore);
    QVERIFY(field->suggestionList()->model()->rowCount() >= 1);
    QVERIFY(field->suggestionList()->model()->index(0, 0).data().toString().startsWith(QStringLiteral("Okello")));
    QVERIFY(!failedView());
    QCOMPARE(field->field()->text(), QStringLiteral("okello"));
}

// The program's window on a 1024 x 700 screen: the title bar above the page.
// Every text is whole or cut at its end, the cart gets its three sevenths, no
// item card hides under the scanner pill, and toasts stay off the cart.
void TestPosLayout::fitsTheWindowOfA1024By700Screen()
{
    Env env;
    QWidget window;
    // The bar keeps its own height and the page, with a stretch of 1, takes the rest. Margins and
    // spacing are zero, or the page would be narrower than the 973 pixels checked below.
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new CustomPosAppBar(env.ctx, {}, &window);
    auto *screen = new SupermarketPOS(env.ctx, &window);
    column->addWidget(bar);
    column->addWidget(screen, 1);
    NotificationOverlay *overlay = NotificationOverlay::install(&window, env.clock);
    // Held at that size, as the program's window is.
    window.setFixedSize(MainWindow::windowPixelsFor(QSize(1024, 700)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitFor([&] { return screen->itemModel().rowCount() == 9 && !screen->isLoading(); }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return !screen->customers().customers().isEmpty(); }, 10000));
    // windowPixelsFor() makes a window smaller than the screen, 973 wide for 1024. The catalogue
    // column is then about (973 - 32) * 4 / 7 = 537, between 480 and 768, which is why the layout
    // is medium.
    QCOMPARE(screen->width(), 973);
    QVERIFY(!screen->isWideLayout() && !screen->isNarrowLayout());
    QCoreApplication::processEvents();

    // The catalogue's header no longer squeezes the cart.
    QWidget *cart = screen->cartPanel()->parentWidget();
    // One pixel is allowed for rounding when the width is divided between the two columns.
    QVERIFY2(cart->width() >= PosLayout::cartColumnWidth(screen->width()) - 1, qPrintable(QString::number(cart->width())));
    // At this width the header's tools have a row of their own that holds the group picker, which
    // leaves the first row to the search field.
    QVERIFY(screen->headerToolsRow()->isVisible());
    QVERIFY(screen->headerToolsRow()->isAncestorOf(screen->groupPicker()));

    // The search field shows its whole hint.
    QLineEdit *search = screen->searchField();
    QVERIFY(search->isEnabled());
    const int hint = search->fontMetrics().horizontalAdvance(search->placeholderText());
    // The text must fit with 8 pixels to spare, as the field's width also includes its frame and
    // margins.
    QVERIFY2(hint + 8 <= search->width(), qPrintable(QStringLiteral("%1 > %2").arg(hint).arg(search->width())));

    // The customer's name reads from its start; a long one is cut at its end.
    auto *customer = qobject_cast<ElidingLineEdit *>(screen->customerPanel()->typeAhead()->field());
    QVERIFY(customer);
    QVERIFY(!customer->text().isEmpty());
    // shownText() is what the field paints and text() what it holds. Equal means nothing was cut.
    QCOMPARE(customer->shownText(), customer->text());
    customer->setText(QStringLiteral("Kampala Central Supermarket and Wholesale Distributors Limited"));
    QVERIFY(customer->shownText().endsWith(QChar(0x2026)));
    // chopped(1) takes off the ellipsis. What is left must be the beginning of the name, so the
    // field has not scrolled to the name's end.
    QVERIFY(customer->text().startsWith(customer->shownText().chopped(1)));

    // The cart's title is whole.
    auto *title = screen->cartPanel()->findChild<ElidedLabel *>(QStringLiteral("CartTitle"));
    QVERIFY(title);
    // Asks how the label breaks its text at its present width. value(0) gives an empty string when
    // there are no lines, so that case fails the compare instead of reading out of range.
    QCOMPARE(title->lines(title->width()).value(0), QStringLiteral("Your Shopping Cart"));

    // The scanner pill stands below the grid.
    const QRect grid(screen->grid()->viewport()->mapTo(screen, QPoint(0, 0)), screen->grid()->viewport()->size());
    // The grid's rectangle was mapped to the page, and the pill's geometry is relative to its
    // parent, so the two compare as long as the pill sits directly on the page.
    BarcodeOverlay *pill = screen->barcodeOverlay();
    QVERIFY(pill->isVisible());
    QVERIFY2(!grid.intersects(pill->geometry()), qPrintable(QStringLiteral("grid bottom %1, pill top %2").arg(grid.bottom()).arg(pill->y())));

    // A toast after an added item stays off the cart and the title bar.
    QTest::mouseClick(screen->grid()->viewport(), Qt::LeftButton, {}, addButtonOf(*screen, 0));
    QCOMPARE(screen->state().cartItems().size(), 1);
    CustomNotification::show(&window, QStringLiteral("Sample product 0 added to cart"), 3000, false);
    const QRect cartInWindow(cart->mapTo(&window, QPoint(0, 0)), cart->size());
    // target() is the place where a card comes to rest, so the check need not wait for the slide.
    // The cart and the bar are given in window coordinates, like the target.
    for (NotificationCard *card : overlay->cards()) {
        QVERIFY(!card->target().intersects(cartInWindow));
        QVERIFY(card->target().top() > bar->geometry().bottom());
    }
    grabTo(screen, QStringLiteral("pos-1024x700"));
}

// Fills the `display` column that the test fetches, one row for each screen size.
// cardStockReadsWhole, passingToastLeavesItemCardsTheirClicks and cartLinesFitItsWidth use the
// same rows, so a size added there reaches all of them.
void TestPosLayout::cardPricesAreWhole_data()
{
    addDisplayRows();
}

// Every card's price, a seven-figure one too, is drawn whole in its place
// beside the add button.
void TestPosLayout::cardPricesAreWhole()
{
    QFETCH(QSize, display);
    // Only the last item gets this price; the others run from 1500 to 12000, so short and long
    // prices are measured in the same grid.
    Env env(1234500);
    SupermarketPOS screen(env.ctx);
    screen.resize(MainWindow::windowPixelsFor(display) - QSize(0, 60)); // below the title bar
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QVERIFY(QTest::qWaitFor([&] { return screen.itemModel().rowCount() == 9 && !screen.isLoading(); }, 10000));
    QCoreApplication::processEvents();
    for (int row = 0; row < screen.itemModel().rowCount(); ++row) {
        const ItemRecord &record = screen.itemModel().itemAt(row);
        const QString price = QStringLiteral("UGX ") + Money::formatCurrency(record.price);
        const QRect area = ItemCardDelegate::geometry(screen.grid()->cardRect(row)).priceArea;
        // The font is chosen from the price and the width it has, so it is asked for card by card.
        // One font measured for the whole grid would not show what a long price gets.
        const QFont font = ItemCardDelegate::priceFont(price, area.width());
        QVERIFY2(QFontMetrics(font).horizontalAdvance(price) <= area.width(),
                 qPrintable(QStringLiteral("%1 in %2").arg(price).arg(area.width())));
    }
}

void TestPosLayout::cardStockReadsWhole_data()
{
    addDisplayRows();
}

// Every card paints its stock whole with its unit ("1,978 Pcs", not
// "1,978 P…"), inside the card; the group's tag gets what is left.
void TestPosLayout::cardStockReadsWhole()
{
    QFETCH(QSize, display);
    // Stocks run from 1970 to 1978, so each needs the thousands separator. The 0.0 leaves the last
    // price at its usual value.
    Env env(0.0, 1970);
    SupermarketPOS screen(env.ctx);
    screen.resize(MainWindow::windowPixelsFor(display) - QSize(0, 60)); // below the title bar
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QVERIFY(QTest::qWaitFor([&] { return screen.itemModel().rowCount() == 9 && !screen.isLoading(); }, 10000));
    QCoreApplication::processEvents();
    ItemGridView *grid = screen.grid();
    for (int row = 0; row < screen.itemModel().rowCount(); ++row) {
        const ItemRecord &record = screen.itemModel().itemAt(row);
        const QString stock = Money::formatNumberWithSeparator(record.stock) + QStringLiteral(" Pcs");
        // The delegate is called directly with an option made by hand, so rows the view has not
        // scrolled to are checked as well.
        QStyleOptionViewItem option;
        option.rect = grid->cardRect(row);
        option.state = QStyle::State_Enabled;
        // Cards further down lie below the viewport. Adding the card's bottom edge to the height
        // keeps such a card within the paint device.
        PaintedTexts painted(grid->viewport()->size() + QSize(0, option.rect.bottom()));
        {
            // The braces end the painter before the recorded texts are read and before the device
            // itself goes away.
            QPainter p(&painted);
            grid->cardDelegate()->paint(&p, option, screen.itemModel().index(row));
        }
        // Looks for the stock and its unit in one painted run. A text cut with an ellipsis does
        // not match, and the failure message then lists what was painted instead.
        const QList<PaintedTexts::Run> runs = painted.runsWith(stock);
        QVERIFY2(!runs.isEmpty(), qPrintable(stock + QStringLiteral(" painted as ") + painted.texts().join(u'|')));
        QVERIFY(QRectF(ItemCardDelegate::geometry(option.rect).card).contains(runs.first().rect));
    }
}

// A roomy screen and the small one. Different header buttons may be visible on each, so the test
// checks those it finds.
void TestPosLayout::pinnedNoticeLeavesTheHeaderUsable_data()
{
    QTest::addColumn<QSize>("screenSize");
    QTest::newRow("1600 x 1000") << QSize(1600, 1000);
    QTest::newRow("1024 x 700") << QSize(1024, 700);
}

// A pinned notice stays until closed: it never covers the page's header, so
// search, refresh, the queued sales and sign-out stay within reach.
void TestPosLayout::pinnedNoticeLeavesTheHeaderUsable()
{
    QFETCH(QSize, screenSize);
    Env env;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new CustomPosAppBar(env.ctx, {}, &window);
    auto *screen = new SupermarketPOS(env.ctx, &window);
    column->addWidget(bar);
    column->addWidget(screen, 1);
    NotificationOverlay *overlay = NotificationOverlay::install(&window, env.clock);
    window.setFixedSize(MainWindow::windowPixelsFor(screenSize));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitFor([&] { return screen->itemModel().rowCount() == 9 && !screen->isLoading(); }, 10000));
    CustomNotification::show(&window, QStringLiteral("A sale was interrupted while it was being posted: Transaction 1 "
                                                     "(Walk-in Customer) is in Held sales (the Load button)."),
                             4000, true, true);
    // A passing notice on top of the pinned one: with two cards the stack is taller, and neither
    // may reach the header.
    CustomNotification::show(&window, QStringLiteral("Loaded 9 items in 0.2s"), 3000, false);
    QCoreApplication::processEvents();
    QTRY_COMPARE(overlay->cards().size(), 2);
    int checked = 0;
    // A button that does not exist or is hidden at this size is skipped. The count at the end
    // demands at least three, so the test cannot pass by skipping them all.
    for (const char *name : {"ItemSearch", "RefreshData", "SignOut", "MenuButton", "CustomerBalancesButton"}) {
        auto *w = screen->findChild<QWidget *>(QLatin1String(name));
        if (!w || !w->isVisible())
            continue;
        ++checked;
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        for (NotificationCard *card : overlay->cards())
            QVERIFY2(!card->target().intersects(r), name);
        // And a click there reaches it.
        QWidget *hit = window.childAt(r.center());
        // childAt() returns the innermost widget at the point, which may be a part inside the
        // button, so a descendant counts too. Anything else means that something lies over the
        // button.
        QVERIFY2(hit == w || w->isAncestorOf(hit), name);
    }
    QVERIFY(checked >= 3);
}


namespace {

// The selling page in the program's frame (title bar above, overlay installed)
// on a screen of `screenSize`, its catalogue loaded.
struct FramedPage
{
    // Held by value, so it takes its child widgets with it when the struct goes. Declare the Env
    // before the FramedPage, since the page uses the Env's services until then. The pointers below
    // are null until open() has run.
    QWidget window;
    SupermarketPOS *screen = nullptr;
    RootShell *shell = nullptr;
    NotificationOverlay *overlay = nullptr;

    // Builds the frame, shows it and waits for the catalogue. `items` must equal the number of
    // items in the Env, or the wait runs its full ten seconds and the result is false; callers
    // have to check it before using the pointers. Call it once, as each call lays out a new page
    // in the same window.
    bool open(Env &env, const QSize &screenSize, int items = 9)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        screen = new SupermarketPOS(env.ctx);
        shell = new RootShell(screen, &window);
        shell->setTitleBar(new CustomPosAppBar(env.ctx, {}, shell));
        column->addWidget(shell);
        overlay = NotificationOverlay::install(&window, env.clock);
        window.setFixedSize(MainWindow::windowPixelsFor(screenSize));
        window.show();
        return QTest::qWaitForWindowExposed(&window)
               && QTest::qWaitFor([&] { return screen->itemModel().rowCount() == items && !screen->isLoading(); }, 10000);
    }
};

} // namespace




void TestPosLayout::passingToastLeavesItemCardsTheirClicks_data()
{
    addDisplayRows();
}

// A toast that counts down ("No pending transactions to sync" after sign-in)
// may stand over item cards; the pointer resting on it holds its countdown,
// and a click there still reaches the card under it.
void TestPosLayout::passingToastLeavesItemCardsTheirClicks()
{
    QFETCH(QSize, display);
    Env env;
    FramedPage page;
    QVERIFY(page.open(env, display));
    // The id names this toast in both places asked below: the overlay for its card and the queue
    // for its countdown.
    const quint64 id = CustomNotification::show(&page.window, QStringLiteral("No pending transactions to sync"), 3000, false);
    NotificationCard *toast = page.overlay->card(id);
    QVERIFY(toast);
    // The toast slides in from the side, and the pointer must not be placed before it has stopped.
    // The card's geometry starts kShadow to the left of its target, because the widget also
    // includes the shadow.
    QTRY_COMPARE(toast->geometry().left(), toast->target().left() - NotificationCard::kShadow); // slid in
    ItemGridView *grid = page.screen->grid();
    grid->scrollToTop();
    QCoreApplication::processEvents();
    // A point of a card, beside its quick-add, under the toast's text.
    int row = -1;
    QPoint pos;
    // Leaves out the right third: of a toast 300 wide, the left 200 are used.
    const QRect text = toast->target().adjusted(0, 0, -toast->target().width() / 3, 0);
    // Takes the first card that shares more than 8 pixels each way with that part of the toast. If
    // the middle of the shared area falls on the add button, the card is passed over, as a click
    // there would not open the item.
    for (int r = 0; r < grid->model()->rowCount() && row < 0; ++r) {
        // Cards are mapped from the viewport to the window, the coordinates in which the toast's
        // target is given.
        const QRect card = QRect(grid->viewport()->mapTo(&page.window, grid->cardRect(r).topLeft()), grid->cardRect(r).size());
        const QRect add(grid->viewport()->mapTo(&page.window, ItemCardDelegate::geometry(grid->cardRect(r)).addButton.topLeft()),
                        ItemCardDelegate::geometry(grid->cardRect(r)).addButton.size());
        const QRect shared = card.intersected(text);
        if (shared.height() > 8 && shared.width() > 8 && !add.contains(shared.center())) {
            row = r;
            pos = shared.center();
        }
    }
    QVERIFY2(row >= 0, "the toast stands over no card");
    QSignalSpy opened(grid, &ItemGridView::itemActivated);
    QWindow *window = page.window.windowHandle();
    // The mouse events go to the native window and not to the grid, so Qt itself finds the widget
    // under the pointer. Sent straight to the viewport, the click would pass even if the toast
    // swallowed it.
    QTest::mouseMove(window, pos);
    QTRY_VERIFY(toast->isHovered());
    // The queue, which runs the countdown, must know of the hover too; otherwise the toast could
    // vanish under the pointer.
    QVERIFY(page.overlay->queue().find(id)->isPaused);
    grabTo(&page.window, QStringLiteral("toast-over-cards-%1x%2").arg(display.width()).arg(display.height()));
    QTest::mouseClick(window, Qt::LeftButton, {}, pos);
    QCOMPARE(opened.size(), 1);
    // The signal carries the item's index in the whole catalogue, not its row in the grid, hence
    // the conversion.
    QCOMPARE(opened.first().first().toInt(), page.screen->itemModel().catalogueIndex(row));
}

void TestPosLayout::cartLinesFitItsWidth_data()
{
    addDisplayRows();
}

// More lines than the cart shows: they scroll up and down only, each as
// wide as the list, and no sideways bar lies over the last one.
void TestPosLayout::cartLinesFitItsWidth()
{
    QFETCH(QSize, display);
    // Sixteen different items make sixteen cart lines, more than the cart can show. The same
    // number is passed to open(), which waits for that many rows.
    Env env(0.0, 20, 16);
    FramedPage page;
    QVERIFY(page.open(env, display, 16));
    PosState &state = page.screen->state();
    for (int i = 0; i < page.screen->itemModel().rowCount(); ++i) {
        const ItemRecord &record = page.screen->itemModel().itemAt(i);
        // Lines are added through the state rather than by clicks, which is quicker and brings up
        // no toast from a card. Each item is new to the cart, so none merges with an earlier line.
        QVERIFY(state.addToCart(record, record.uomDetails.first(), 1));
    }
    QListView *list = page.screen->cartPanel()->list();
    QCoreApplication::processEvents();
    // The condition the rest depends on: without a vertical bar the lines do not overflow, and the
    // checks below would prove little.
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    QVERIFY(!list->horizontalScrollBar()->isVisible());
    // A maximum of 0 means there is nothing to scroll to sideways, so a wheel or a key cannot
    // shift the lines either, whether or not the bar is shown.
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    list->scrollToBottom();
    QCoreApplication::processEvents();
    const int last = list->model()->rowCount() - 1;
    // After the scroll the first line lies above the visible part, but its left and right edges
    // are still true, and only those are checked here.
    for (int line : {0, last}) {
        const QRect r = list->visualRect(list->model()->index(line, 0));
        // QRect's right() is left + width - 1, so a line exactly as wide as the viewport ends at
        // width - 1 and passes, and one pixel more fails.
        QVERIFY2(r.left() >= 0 && r.right() < list->viewport()->width(),
                 qPrintable(QStringLiteral("line %1: %2..%3 in %4").arg(line).arg(r.left()).arg(r.right()).arg(list->viewport()->width())));
    }
    const QRect lastLine = list->visualRect(list->model()->index(last, 0));
    // With the list at its end, the last line must stand wholly inside the viewport, not partly
    // below its edge.
    QVERIFY(lastLine.bottom() < list->viewport()->height());
    grabTo(&page.window, QStringLiteral("cart-overflowing-%1x%2").arg(display.width()).arg(display.height()));
}

// Makes the main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestPosLayout)
#include "tst_PosLayout.moc"
