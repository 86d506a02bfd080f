/*
 * Drives the material request and material transfer forms through their widgets against a fake
 * shop server, and checks what the rows show, what holds back a submit, which JSON is posted and
 * which message the user gets. Each test builds its own Fixture, which signs in, can fill the item
 * catalogue and shows a host window. Its open() starts a form on that window and waits for the
 * loading to end, and choose() and typeQty() then work the row editors as a user would. Answers a
 * test puts on the fake server must be in place before the form asks for them. Tests that expect a
 * form to close hold it in a QPointer, which turns null when the form is deleted.
 */
#include "LogCapture.h"
#include "FigureEntry.h"
#include "SampleMaterialRequests.h"
#include "SampleMaterialTransfers.h"
#include "SampleShop.h"
#include "ShellTestEnv.h"
#include "core/transfers/MaterialRequestEvents.h"
#include "ui/inventory/InventoryDialog.h"
#include "ui/transfers/MaterialRequestDialog.h"
#include "ui/transfers/MaterialTransferDialog.h"
#include "ui/transfers/StockItemRows.h"
#include "ui/widgets/ElidedLabel.h"
#include "core/transfers/StockSuggestionModel.h"
#include "ui/transfers/ViewMaterialRequestsDialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QClipboard>
#include <QCompleter>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// These two names are taken from the service, so the handlers and request counts below follow it
// when a name changes there. The warehouse function is spelled out here and has to be kept in step
// by hand.
const QString kCreateRequest = QString::fromLatin1(StockRequestService::kCreateRequestFunction);
const QString kCreateTransfer = QString::fromLatin1(StockRequestService::kCreateTransferFunction);
const QString kWarehouses = QStringLiteral("stock_transfers.warehouses.get_warehouses");

// Builds one catalogue entry in the JSON form that ItemRecord::fromJson reads. An empty name falls
// back to the code, which is how an item "named by its code" is made. The stock parameter is an
// int and the stock unit is fixed to Nos, so tests that need 2.9 or another unit insert those keys
// again afterwards.
QJsonObject catalogueItem(const QString &code, int stock, const QJsonArray &uoms = {}, const QJsonArray &others = {},
                          const QString &name = {})
{
    QJsonObject o{{"item_code", code}, {"item_name", name.isEmpty() ? code : name}, {"stock", stock}, {"stock_uom", "Nos"},
                  {"uom_details", uoms}};
    // The key is left out when there is no list, so such an item names no other warehouse at all.
    if (!others.isEmpty())
        o.insert("other_warehouse_stock", others);
    return o;
}

// The figures here are what the expected texts below are worked out from. Changing a stock, a code
// or the number of entries changes badges, suggestion lists and messages in many tests.
QList<ItemRecord> sampleItems()
{
    // With this factor the 36 Nos of A1 are 36 / 12 = 3 Box, so a quantity of 4 is enough in one
    // unit and too much in the other.
    const QJsonArray box{QJsonObject{{"uom", "Nos"}, {"conversion_factor", 1}},
                         QJsonObject{{"uom", "Box"}, {"conversion_factor", 12}}};
    // SHOEBOX-1 and box2 share three letters in different case, for the search. A1 alone has units
    // to choose from and a name that differs from its code.
    const QJsonArray list{
        catalogueItem("A1", 36, box, {}, "Sugar 1kg"), catalogueItem("SHOEBOX-1", 5),
        catalogueItem("box2", 3, {}, QJsonArray{QJsonObject{{"warehouse_name", "Stores"}, {"name", "Stores - NS"}, {"stock", 3}}}),
        catalogueItem("B2", 10),
        catalogueItem("EMPTY", 0),
        // Request form: matched by warehouse_name; transfer form: by name.
        catalogueItem("SPLIT", 0, {},
                      QJsonArray{QJsonObject{{"warehouse_name", "Main"}, {"name", "Store 1 - NS"}, {"stock", 7}}}),
    };
    QList<ItemRecord> out;
    for (const QJsonValue &v : list)
        out.append(ItemRecord::fromJson(v.toObject()));
    return out;
}

// Five entries that try the filter and the cost centre texts. The group with is_group 1 and the
// entry whose is_group is the string "0" are dropped, which leaves three: one with a cost centre,
// one without the key and one with an empty value.
FakeResponse warehouses()
{
    return FakeResponse::json(QJsonDocument::fromJson(R"({"message":{"data":[
        {"name":"All - NS","is_group":1},
        {"name":"Stores - NS","is_group":0,"custom_cost_center":"Stores CC"},
        {"name":"Shop - NS","is_group":0},
        {"name":"Back - NS","is_group":0,"custom_cost_center":""},
        {"name":"Text - NS","is_group":"0"}
    ]}})").object());
}

// Holds the environment and the host window of one test. The window is declared after the
// environment and so is destroyed before it, which lets the widgets go while the server, the
// session and the context they use still exist.
struct Fixture
{
    ShellTestEnv env;
    QWidget window;

    // With primeCatalogue false the catalogue in memory stays empty: the form then has to download
    // it, or the test caches items of its own before opening one.
    explicit Fixture(bool primeCatalogue = true)
    {
        // Signing in comes first because the cache calls below take the signed-in session.
        env.signIn(QStringLiteral("Admin"));
        if (primeCatalogue) {
            // The items are written to the cache and then loaded from it. waitFor() runs both
            // tasks to their end, so the catalogue is in memory before a form is opened.
            QCoro::waitFor(env.items->cacheItems(*env.auth, sampleItems()));
            QCoro::waitFor(env.items->loadCachedItems(*env.auth));
        }
        window.resize(1300, 900);
        window.show();
    }
    // Closes the dialogs a test has left open, also after a failed check has returned early from
    // it.
    ~Fixture()
    {
        for (auto *d : window.findChildren<QDialog *>())
            d->reject();
        // Deletions asked for with deleteLater() otherwise wait for an event loop. Sending them
        // here removes the closed dialogs while env is still alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Starts a form through its public opener and returns it, or null when the window has no child
    // of that type afterwards. findChild() gives back one match, so a test that opened two forms
    // of the same type could get the earlier one.
    template <typename T>
    T *open(QCoro::Task<> (*opener)(QString, QWidget *, AppContext &))
    {
        // The returned task is dropped. A QCoro task starts at once and goes on without its
        // handle, so the opener has run up to its first wait when this line is done, and the form
        // is looked up right after.
        opener(env.server.baseUrl(), &window, env.ctx);
        T *form = window.findChild<T *>();
        // The result of the wait is ignored: after 10 seconds the form is returned even if it is
        // still loading. This covers the items alone, so transfer tests wait for their warehouses
        // separately.
        if (form)
            (void)QTest::qWaitFor([form] { return !form->loadingView()->isVisible() && !form->loader().isLoading(); }, 10000);
        return form;
    }
    QStringList messages() const { return env.notifier.messages(); }
};

// Types into a row's search field and clicks the suggestion `code`.
bool choose(StockRowEditor *editor, const QString &typed, const QString &code)
{
    // Selecting the old text first makes the first key replace it instead of adding to it.
    editor->searchField()->setFocus();
    editor->searchField()->selectAll();
    QTest::keyClicks(editor->searchField(), typed);
    // The suggestions are in the completer's popup, a separate view. If it does not show within 2
    // seconds the function returns false, and the caller's QVERIFY fails there instead of at a
    // later comparison.
    QAbstractItemView *popup = editor->completer()->popup();
    if (!QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000))
        return false;
    for (int r = 0; r < popup->model()->rowCount(); ++r) {
        const QModelIndex i = popup->model()->index(r, 0);
        // The code is compared exactly, although the search ignores case: typing "a1" has to be
        // paired with the code "A1".
        if (i.data().toString() == code) {
            // A row outside the viewport has no place that can be clicked, so it is scrolled into
            // view before its rectangle is read. The click goes to the viewport because that is
            // the widget in an item view that receives the mouse.
            popup->scrollTo(i);
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(i).center());
            // True means that the entry was found and clicked. Whether the row took the item is
            // for the caller to check.
            return true;
        }
    }
    // The popup opened but did not offer the code.
    return false;
}

// Replaces the quantity key by key, so the field goes through each text on the way: "33" is first
// "3". The last key decides what the row holds.
void typeQty(StockRowEditor *editor, const QString &text)
{
    editor->qtyField()->setFocus();
    editor->qtyField()->selectAll();
    QTest::keyClicks(editor->qtyField(), text);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot whose name ends in _data fills the table for the slot of the same name without that ending,
// so the two names have to match to the letter.
class TestStockRequestForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newRowIsEmptyAndRed();
    void suggestionsSearchCodesInAnyCase();
    void suggestionsSearchAndShowNames();
    void unitsChangeStockAndStatus();
    void quantityFieldIgnoresWhatIsNotAQuantity_data();
    void quantityFieldIgnoresWhatIsNotAQuantity();
    void theQuantityShownIsTheQuantityBooked_data();
    void theQuantityShownIsTheQuantityBooked();
    void typingWithoutChoosingKeepsTheItem();
    void removingRenumbersRows();
    void requestChecksThenPostsTheRows();
    void requestAnswersKeepTheFormOpen();
    void closedRequestFormStillTellsTheAnswer();
    void emptyCatalogueFetchesAndReportsFailure();
    void formsAfterAStockChangeShowTheServersFigures_data();
    void formsAfterAStockChangeShowTheServersFigures();
    void transferWarehousesAndChoosers();
    void transferChecksInOrderThenPosts();
    void transferFiguresAreTheSourceWarehouses();
    void suggestionAndRowShowTheSourcesFigure_data();
    void suggestionAndRowShowTheSourcesFigure();
    void availabilityIsCutNeverRoundedUp();
    void quantityFieldShowsEveryDigit();
    void transferErrorTexts_data();
    void transferErrorTexts();
    void madeFromTheInventoryOverviewAndSeenInTheViewers();
};

// A form starts without rows and cannot be submitted. Adding a row does not change that, because a
// row without an item counts neither in the summary nor as something to send.
void TestStockRequestForms::newRowIsEmptyAndRed()
{
    Fixture f;
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    QVERIFY(form);
    QVERIFY(form->emptyState()->isVisible());
    QCOMPARE(form->footerLines(), QStringList{"Total Items: 0"});
    QVERIFY(!form->submitButton()->isEnabled());
    QCOMPARE(form->costCenterChip()->text(), QStringLiteral("Main - NS"));
    // EMPTY has no stock; SPLIT counts its "Main" entry by warehouse_name.
    QCOMPARE(form->stockCountBadge()->text(), QStringLiteral("5 items"));
    QTest::mouseClick(form->addItemButton(), Qt::LeftButton);
    StockRowEditor *row = form->rowsView()->editorAt(0);
    QVERIFY(row);
    QCOMPARE(row->numberBadge()->text(), QStringLiteral("1"));
    QCOMPARE(row->stockLabel()->text(), QStringLiteral("Stock: 0 Nos"));
    // Without an item there is nothing to judge, so the status is hidden, although the row itself
    // counts as insufficient below.
    QVERIFY(!row->statusLabel()->isVisible());
    // A row has two unit widgets and shows one of them: the fixed box while there are no units to
    // choose from, the chooser once an item such as A1 brings two.
    QVERIFY(row->fixedUomBox()->isVisible());
    QVERIFY(!row->uomBox()->isVisible());
    QVERIFY(!form->rows().isSufficient(0)); // painted with the red border
    // The row just added is not counted, since it has no item yet.
    QCOMPARE(form->summaryCount()->text(), QStringLiteral("0 items"));
    QVERIFY(!form->submitButton()->isEnabled());
}

// Calls suggest() directly, without keys or a popup, so what is tested is the filter and the order
// of its result.
void TestStockRequestForms::suggestionsSearchCodesInAnyCase()
{
    Fixture f;
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    form->addNewItemRow();
    StockRowEditor *row = form->rowsView()->editorAt(0);
    // Reads the matches by matchCount() and not by rowCount(), because the model also has a row
    // when nothing matches.
    const auto codes = [row] {
        QStringList out;
        for (int r = 0; r < row->suggestions()->matchCount(); ++r)
            out << row->suggestions()->codeAt(r);
        return out;
    };
    // The text may stand anywhere in the code and its case is ignored. A1 is not found although it
    // has a unit called Box: units are not searched.
    row->suggest(QStringLiteral("BOX"));
    QCOMPARE(codes(), (QStringList{"SHOEBOX-1", "box2"}));
    // An empty search offers the five items that have stock, without EMPTY. The order is
    // case-sensitive, so capitals come first and box2 is last.
    row->suggest(QString());
    QCOMPARE(codes(), (QStringList{"A1", "B2", "SHOEBOX-1", "SPLIT", "box2"}));
    // The leading blank is part of the search, so " a1" matches nothing although "a1" would.
    row->suggest(QStringLiteral(" a1"));
    QCOMPARE(row->suggestions()->matchCount(), 0);
    // No match still gives one row, which carries the message. It has no item flags, so it can be
    // neither selected nor clicked as an item.
    QCOMPARE(row->suggestions()->rowCount(), 1);
    QCOMPARE(row->suggestions()->index(0).data().toString(), QStringLiteral("No items found"));
    QCOMPARE(row->suggestions()->flags(row->suggestions()->index(0)), Qt::NoItemFlags);
}

// The forms search an item by its name as well as its code, and show the name
// of the item chosen.
void TestStockRequestForms::suggestionsSearchAndShowNames()
{
    Fixture f;
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    form->addNewItemRow();
    StockRowEditor *row = form->rowsView()->editorAt(0);
    QCOMPARE(row->searchField()->placeholderText(), QStringLiteral("Search item by code or name..."));
    // No code contains "sugar", so this match can come from the name "Sugar 1kg" alone. What the
    // model returns as the code is still A1.
    row->suggest(QStringLiteral("SUGAR"));
    QCOMPARE(row->suggestions()->matchCount(), 1);
    QCOMPARE(row->suggestions()->codeAt(0), QStringLiteral("A1"));
    QCOMPARE(row->suggestions()->index(0).data(StockSuggestionModel::NameRole).toString(), QStringLiteral("Sugar 1kg"));
    // The name label stays hidden until an item is chosen; searching for one does not fill it.
    QVERIFY(!row->itemNameLabel()->isVisible());
    // The panel draws its own entries (code and name, stock unit, stock, units).
    QCOMPARE(row->completer()->popup()->sizeHintForRow(0), 66);
    QVERIFY(choose(row, QStringLiteral("sugar"), QStringLiteral("A1")));
    QCOMPARE(row->searchField()->text(), QStringLiteral("A1"));
    QCOMPARE(row->itemNameLabel()->text(), QStringLiteral("Sugar 1kg"));
    QVERIFY(row->itemNameLabel()->isVisible());
    // An item named by its code shows the code once.
    form->addNewItemRow();
    // B2 was built without a name, so its name equals its code and the label would repeat the
    // search field.
    StockRowEditor *second = form->rowsView()->editorAt(1);
    QVERIFY(choose(second, QStringLiteral("b2"), QStringLiteral("B2")));
    QVERIFY(!second->itemNameLabel()->isVisible());
}

// The stock is shown in the chosen unit, and the quantity is compared in that unit without being
// converted. Choosing Box therefore turns 4 of 36 Nos into 4 of 3 Box.
void TestStockRequestForms::unitsChangeStockAndStatus()
{
    Fixture f;
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    form->addNewItemRow();
    StockRowEditor *row = form->rowsView()->editorAt(0);
    // The quantity is typed before there is an item. Choosing the item keeps it, as the 4 read
    // back below shows.
    typeQty(row, QStringLiteral("4"));
    QVERIFY(choose(row, QStringLiteral("a"), QStringLiteral("A1")));
    QCOMPARE(form->rows().item(0).itemCode, QStringLiteral("A1"));
    QCOMPARE(form->rows().item(0).qty, 4);
    QCOMPARE(row->stockLabel()->text(), QStringLiteral("Stock: 36 Nos"));
    QCOMPARE(row->statusLabel()->text(), QStringLiteral("Sufficient"));
    QVERIFY(row->uomBox()->isVisible());
    QCOMPARE(row->uomBox()->count(), 2);
    QCOMPARE(row->uomBox()->itemText(1), QStringLiteral("Box (12.00x)"));
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user.
    // The signal is sent by hand so that the form hears of the new unit.
    row->uomBox()->setCurrentIndex(1);
    Q_EMIT row->uomBox()->activated(1);
    QCOMPARE(row->stockLabel()->text(), QStringLiteral("Stock: 3 Box"));
    QCOMPARE(row->statusLabel()->text(), QStringLiteral("Insufficient"));
    QCOMPARE(form->rows().item(0).qty, 4); // not converted
    QCOMPARE(form->rows().item(0).conversionFactor, 12.0);
    // 4 - 1 = 3, equal to the 3 Box in stock. An equal quantity counts as sufficient.
    QTest::mouseClick(row->minusButton(), Qt::LeftButton);
    QCOMPARE(row->statusLabel()->text(), QStringLiteral("Sufficient"));
    QCOMPARE(row->qtyField()->text(), QStringLiteral("3"));
    // Minus stops at 1; plus has no upper limit.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(row->minusButton(), Qt::LeftButton);
    // Five clicks from 3 would give -2; the row stays at 1.
    QCOMPARE(form->rows().item(0).qty, 1);
    for (int i = 0; i < 100; ++i)
        QTest::mouseClick(row->plusButton(), Qt::LeftButton);
    // 1 + 100 = 101, far above the 3 Box there are. A quantity above the stock is allowed in the
    // row and is held back at submit.
    QCOMPARE(form->rows().item(0).qty, 101);
    // Clearing empties item and unit, keeps the quantity.
    row->clearItem();
    QCOMPARE(form->rows().item(0).itemCode, QString());
    QCOMPARE(form->rows().item(0).uom, QString());
    QCOMPARE(form->rows().item(0).qty, 101);
    QCOMPARE(row->stockLabel()->text(), QStringLiteral("Stock: 0 Nos"));
}

// Each text is typed over a 2, which is the 1 of a new row and one click on plus. A stored 2
// therefore means that the row kept its quantity or, for "2.5" and "2,5", that the first key gave
// the same number.
void TestStockRequestForms::quantityFieldIgnoresWhatIsNotAQuantity_data()
{
    QTest::addColumn<QString>("typed");  // "" empties the field
    QTest::addColumn<QString>("shown");  // what the field shows after it
    QTest::addColumn<QString>("reason"); // said under the field; "" when it shows the row's quantity
    QTest::addColumn<qint64>("stored");
    // Quantities are whole: every key stays, and a text that is no whole
    // quantity above 0 says why while the row keeps its quantity.
    QTest::newRow("0") << "0" << "0" << "Must be above 0" << qint64(2);
    QTest::newRow("-3") << "-3" << "-3" << "Must be above 0" << qint64(2);
    QTest::newRow("2.5") << "2.5" << "2.5" << "Whole numbers only" << qint64(2);
    QTest::newRow("2,5") << "2,5" << "2,5" << "Not a plain number" << qint64(2);
    QTest::newRow("abc") << "abc" << "abc" << "Not a plain number" << qint64(2);
    QTest::newRow("1e3") << "1e3" << "1e3" << "Not a plain number" << qint64(1); // the 1 before the e was a quantity
    QTest::newRow("emptied") << "" << "" << "Enter a number" << qint64(2);
    // The 0 alone is refused, but with the 5 the text is a whole quantity, and the field is
    // rewritten without the leading zero.
    QTest::newRow("05") << "05" << "5" << "" << qint64(5);
}

// Checks one text in three steps: while it is typed, after the field is left, and after a click on
// plus, which has to bring the field and the row together again.
void TestStockRequestForms::quantityFieldIgnoresWhatIsNotAQuantity()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, reason);
    QFETCH(qint64, stored);
    Fixture f;
    auto *form = f.open<MaterialTransferDialog>(&showMaterialTransferDialog);
    form->addNewItemRow();
    StockRowEditor *row = form->rowsView()->editorAt(0);
    // Takes the new row from 1 to 2, so that a kept quantity can be told from the starting value.
    QTest::mouseClick(row->plusButton(), Qt::LeftButton);
    QLineEdit *field = row->qtyField();
    field->setFocus();
    field->selectAll();
    // keyClicks() with an empty string sends no key. Backspace on the selected text is what
    // empties the field.
    if (typed.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), shown);
    QCOMPARE(form->rows().item(0).qty, stored);
    QCOMPARE(row->qtyProblemLabel()->text(), reason);
    QCOMPARE(row->qtyProblemLabel()->isVisible(), !reason.isEmpty());
    // Leaving the field keeps what it shows and why.
    row->searchField()->setFocus();
    // Sent by hand so that the handling for leaving the field runs even where the test window is
    // not active and gets no focus events.
    Q_EMIT field->editingFinished();
    QCOMPARE(field->text(), shown);
    QCOMPARE(row->qtyProblemLabel()->isVisible(), !reason.isEmpty());
    // Plus counts from the row's quantity and writes it again.
    QTest::mouseClick(row->plusButton(), Qt::LeftButton);
    // Plus ignores the text and adds to the stored number: "abc" over 2 becomes 3, "1e3" with its
    // stored 1 becomes 2, and "05" becomes 6.
    QCOMPARE(field->text(), QString::number(stored + 1));
    QVERIFY(!row->qtyProblemLabel()->isVisible());
}

// Gives 18 rows: for each of the two forms, four texts entered in two ways, and the emptied field
// once, since there is nothing to paste for it.
void TestStockRequestForms::theQuantityShownIsTheQuantityBooked_data()
{
    QTest::addColumn<bool>("transfer");
    QTest::addColumn<QString>("typed"); // over the field's 3; "" empties it
    QTest::addColumn<bool>("pasted");   // put in at once, else key by key
    QTest::addColumn<QString>("reason");

    for (const bool transfer : {false, true}) {
        const char *form = transfer ? "transfer" : "request";
        for (const bool pasted : {false, true}) {
            const char *how = pasted ? "pasted" : "typed";
            QTest::addRow("%s, 2.5 %s", form, how) << transfer << "2.5" << pasted << "Whole numbers only";
            QTest::addRow("%s, 1e3 %s", form, how) << transfer << "1e3" << pasted << "Not a plain number";
            QTest::addRow("%s, -1 %s", form, how) << transfer << "-1" << pasted << "Must be above 0";
            QTest::addRow("%s, abc %s", form, how) << transfer << "abc" << pasted << "Not a plain number";
        }
        QTest::addRow("%s, emptied", form) << transfer << "" << false << "Enter a number";
    }
}

// A quantity typed or pasted that is no whole quantity stays in the field
// with its reason, and the form sends nothing while it stands; the quantity
// typed over it is the one the field, the footer and the shop's books say.
void TestStockRequestForms::theQuantityShownIsTheQuantityBooked()
{
    QFETCH(bool, transfer);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, reason);
    Fixture f;
    const QString function = transfer ? kCreateTransfer : kCreateRequest;
    f.env.server.onMethod("GET", kWarehouses, [](const FakeRequest &) { return warehouses(); });
    // The handler in place is fetched before onMethod() puts another on the same function. The new
    // one notes the body and passes the request on, so the sample shop still books it and answers.
    const FakeHandler shop = f.env.server.route("POST", function);
    QVERIFY(shop);
    QList<QJsonObject> bodies;
    f.env.server.onMethod("POST", function, [&](const FakeRequest &req) {
        bodies.append(req.json());
        return shop(req);
    });
    StockFormDialog *form = nullptr;
    if (transfer) {
        auto *t = f.open<MaterialTransferDialog>(&showMaterialTransferDialog);
        // open() has waited for the items, but the warehouses are loaded separately. The source
        // and target are set once that list is there.
        QTRY_VERIFY(!t->isLoadingWarehouses());
        // Without both warehouses the transfer could not be submitted for that reason, and the
        // check on the quantity would show nothing.
        t->setSourceWarehouse(QStringLiteral("Stores - NS"));
        t->setTargetWarehouse(QStringLiteral("Shop - NS"));
        form = t;
    } else {
        form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    }
    QVERIFY(form);
    form->addNewItemRow();
    StockRowEditor *row = form->rowsView()->editorAt(0);
    QVERIFY(choose(row, QStringLiteral("a1"), QStringLiteral("A1")));
    // Two clicks take the new row from 1 to 3, the quantity the text is then put over.
    QTest::mouseClick(row->plusButton(), Qt::LeftButton);
    QTest::mouseClick(row->plusButton(), Qt::LeftButton);
    QLineEdit *field = row->qtyField();
    enterFigure(field, typed, pasted);

    QCOMPARE(field->text(), typed);
    // Pasted, the row keeps its 3; key by key, the last quantity the field
    // showed ("2" of "2.5"). Either way nothing is sent while the text stands.
    if (pasted)
        QCOMPARE(form->rows().item(0).qty, qint64(3));
    QCOMPARE(row->qtyProblemLabel()->text(), reason);
    QVERIFY(row->qtyProblemLabel()->isVisible());
    QVERIFY(!form->submitButton()->isEnabled());
    // Nothing beside the field counts or judges a quantity it does not show.
    QCOMPARE(form->footerLines().value(1), QStringLiteral("Total Quantity: —"));
    // isHidden() asks about the label itself. isVisible() would also be false if a parent were not
    // shown.
    QVERIFY(row->statusLabel()->isHidden());
    // A click on a disabled button does nothing. The events are run afterwards so that a post, had
    // one been started, could show before the list is checked.
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(bodies.isEmpty());

    // Typing a whole quantity over the refused text clears the reason and brings back the total
    // and the submit button, without touching the row in another way.
    typeQty(row, QStringLiteral("2"));
    QCOMPARE(field->text(), QStringLiteral("2"));
    QVERIFY(!row->qtyProblemLabel()->isVisible());
    QCOMPARE(form->rows().item(0).qty, qint64(2));
    QCOMPARE(form->footerLines().value(1), QStringLiteral("Total Quantity: 2"));
    QVERIFY(form->submitButton()->isEnabled());
    // Guards the form because a successful answer closes and deletes it; the raw pointer may not
    // be used after this click.
    QPointer<StockFormDialog> guard(form);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    // One body in all: the click on the disabled button sent nothing, and the valid one was sent
    // once.
    QCOMPARE(bodies.size(), 1);
    const QJsonArray items = bodies.constFirst().value(QLatin1String("items")).toArray();
    QCOMPARE(items.size(), 1);
    // The type is checked as well as the value, because a quantity sent as the string "2" would
    // not be a JSON number.
    QVERIFY(items.at(0).toObject().value(QLatin1String("qty")).isDouble());
    QCOMPARE(items.at(0).toObject().value(QLatin1String("qty")).toDouble(), 2.0);
}

// The text in the search field is just a search. The row changes its item when a suggestion is
// chosen, so typing "B2" over A1 leaves the item and its 36 Nos in place.
void TestStockRequestForms::typingWithoutChoosingKeepsTheItem()
{
    Fixture f;
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    form->addNewItemRow();
    StockRowEditor *row = form->rowsView()->editorAt(0);
    QVERIFY(choose(row, QStringLiteral("A1"), QStringLiteral("A1")));
    row->searchField()->setFocus();
    row->searchField()->selectAll();
    QTest::keyClicks(row->searchField(), QStringLiteral("B2"));
    QCOMPARE(form->rows().item(0).itemCode, QStringLiteral("A1"));
    QCOMPARE(row->stockLabel()->text(), QStringLiteral("Stock: 36 Nos"));
}

void TestStockRequestForms::removingRenumbersRows()
{
    Fixture f;
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    for (int i = 0; i < 3; ++i)
        form->addNewItemRow();
    // B2 goes into the third row, so that the row can be recognised after the one before it is
    // removed.
    QVERIFY(choose(form->rowsView()->editorAt(2), QStringLiteral("b2"), QStringLiteral("B2")));
    QTest::mouseClick(form->rowsView()->editorAt(1)->removeButton(), Qt::LeftButton);
    QCOMPARE(form->rows().rowCount(), 2);
    // The editor is asked for anew on each try, since the view may take a moment to catch up with
    // the model. Row 3 has become row 2, with its item.
    QTRY_COMPARE(form->rowsView()->editorAt(1)->numberBadge()->text(), QStringLiteral("2"));
    QCOMPARE(form->rows().item(1).itemCode, QStringLiteral("B2"));
    // Two rows are left, but one of them has no item and is not counted.
    QCOMPARE(form->summaryCount()->text(), QStringLiteral("1 item"));
    // The rows move up after a removal, so index 0 removes the first row and then the one that
    // followed it.
    form->removeItemRow(0);
    form->removeItemRow(0);
    QVERIFY(form->emptyState()->isVisible());
}

// Follows one request from a refusal on stock to the posted JSON. Rows are changed through
// updateCartItem() here, so the fields and the unit chooser play no part.
void TestStockRequestForms::requestChecksThenPostsTheRows()
{
    Fixture f;
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    form->addNewItemRow();
    form->addNewItemRow();
    form->addNewItemRow(); // left without an item: neither counted nor sent
    QVERIFY(choose(form->rowsView()->editorAt(0), QStringLiteral("A1"), QStringLiteral("A1")));
    QVERIFY(choose(form->rowsView()->editorAt(1), QStringLiteral("spl"), QStringLiteral("SPLIT")));
    // Just the fields that are set are applied. The later update with a quantity alone keeps the
    // Box and the factor 12 given here, as the posted row shows.
    StockRowUpdate box;
    box.uom = QStringLiteral("Box");
    box.conversionFactor = 12;
    box.qty = 4;
    form->updateCartItem(0, box);
    // 4 Box and 1 Nos are never added into one number.
    QCOMPARE(form->footerLines(), (QStringList{"Total Items: 2", "Total Quantity: 4 Box + 1 Nos"}));
    QVERIFY(form->submitButton()->isEnabled());
    // The button is enabled although A1 asks for 4 Box of 3, because stock is checked on submit.
    // The message gives two decimals where the row's label says "3 Box".
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QCOMPARE(f.messages().last(), QStringLiteral("Insufficient stock for A1. Available: 3.00 Box"));
    QCOMPARE(f.env.requestsTo(kCreateRequest), 0);

    StockRowUpdate three;
    three.qty = 3;
    form->updateCartItem(0, three); // equal to the stock: passes
    QPointer<MaterialRequestDialog> guard(form);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    const FakeRequest req = f.env.server.requestsTo(kCreateRequest).at(0);
    // The request form posts with Basic credentials, while the transfer form's calls are checked
    // for a token.
    QVERIFY(req.header("authorization").startsWith("Basic "));
    // The comparison ignores the order of keys but not that of the items, which follow the rows.
    // The quantity goes out in the chosen unit, 3 Box and not 36 Nos, together with its factor and
    // the base unit.
    QCOMPARE(req.json(), QJsonDocument::fromJson(R"({"items":[
        {"item_code":"A1","qty":3,"uom":"Box","conversion_factor":12.0,"base_uom":"Nos"},
        {"item_code":"SPLIT","qty":1,"uom":"Nos","conversion_factor":1.0,"base_uom":"Nos"}],
        "cost_center":"Main - NS"})").object());
    QCOMPARE(f.messages().last(), QStringLiteral("Material Request created successfully!"));
    QVERIFY(!f.env.notifier.shown().last().options.isError);
}

// After an answer that refuses the request, the form stays open with its rows so that it can be
// sent again. After no answer at all it closes, because sending again could record the request
// twice.
void TestStockRequestForms::requestAnswersKeepTheFormOpen()
{
    Fixture f;
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton); // disabled: nothing
    // Called directly, past the disabled button, to reach the check inside the method itself.
    form->submitMaterialRequest();
    QCOMPARE(f.messages().last(), QStringLiteral("Please add at least one valid item to the request"));
    form->addNewItemRow();
    QVERIFY(choose(form->rowsView()->editorAt(0), QStringLiteral("b2"), QStringLiteral("B2")));
    // Each answer is paired with its message: the server's own text, a general text where the
    // server gives none, and the status alone where the answer is an HTML page.
    const QList<QPair<FakeResponse, QString>> answers{
        {FakeResponse::message(QJsonObject{{"status", "Failed"}, {"message", "Nope"}}), "Error: Exception: Nope"},
        {FakeResponse::message(QJsonObject{{"status", "error"}}), "Error: Exception: Failed to create request"},
        {FakeResponse::raw("<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>", "text/html", 503),
         "Error: Exception: Server error: 503"},
    };
    for (const auto &a : answers) {
        // The answer is copied into the handler, which replaces the one from the turn before.
        f.env.server.onMethod("POST", kCreateRequest, [r = a.first](const FakeRequest &) { return r; });
        form->submitMaterialRequest();
        QTRY_VERIFY(!form->isSubmitting());
        QCOMPARE(f.messages().last(), a.second);
        QCOMPARE(form->rows().item(0).itemCode, QStringLiteral("B2"));
        QVERIFY(form->isVisible());
    }
    // A post without an answer gives up and says, naming it, that the server
    // may have recorded it; it is sent once, and the form closes rather than
    // send it again.
    f.env.server.onMethod("POST", kCreateRequest, [](const FakeRequest &) { return FakeResponse::silence(); });
    // Shortens the waiting to one second, so that the silent server does not hold up the test for
    // the usual time.
    form->service().setTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(1000));
    // The three answers above have already been posted to this function, so the check at the end
    // compares with this count and not with 1.
    const int posts = f.env.requestsTo(kCreateRequest);
    QPointer<MaterialRequestDialog> open = form;
    form->submitMaterialRequest();
    // Closing may hide the form before it is deleted, and either counts. The null test comes first
    // so that a deleted form is not asked whether it is visible.
    QTRY_VERIFY_WITH_TIMEOUT(!open || !open->isVisible(), 10000);
    // Told at once, and it stands until the cashier has checked and closes it.
    const QString unsure = QStringLiteral("Material request for 1 item: The request may have been recorded already: "
                                          "check the material requests before sending it again. The server did not "
                                          "answer in time.");
    QVERIFY(f.env.notifier.stood().contains(unsure));
    QVERIFY(f.env.notifier.untilClosedTexts().contains(unsure));
    QCOMPARE(f.messages().last(), unsure);
    QVERIFY(f.env.notifier.lastShown().options.warning);
    // One post more than before: the timeout did not make the form try again.
    QCOMPARE(f.env.requestsTo(kCreateRequest), posts + 1);
}

// Closing the form while its post is under way does not cancel the request. The answer is still
// handled after the form is gone, which is why the signal and the messages are watched outside it.
void TestStockRequestForms::closedRequestFormStillTellsTheAnswer()
{
    Fixture f;
    // The answer is held for 300 ms, which leaves time to close the form before it arrives.
    f.env.server.onMethod("POST", kCreateRequest, [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{"status", "success"}}).after(300);
    });
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    form->addNewItemRow();
    QVERIFY(choose(form->rowsView()->editorAt(0), QStringLiteral("b2"), QStringLiteral("B2")));
    QPointer<MaterialRequestDialog> guard(form);
    // The spy listens to the context's event object, which outlives the form, and is set up before
    // the submit so that no signal is missed.
    QSignalSpy recount(&f.env.ctx.materialRequests, &MaterialRequestEvents::requestsChanged);
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QVERIFY(form->isSubmitting());
    // Cancel is locked while the post runs, but the close button still works, and the test goes
    // that way.
    QVERIFY(!form->cancelButton()->isEnabled());
    // Counted before the form is closed, so that the check below proves exactly one message after
    // it.
    const qsizetype before = f.messages().size();
    QTest::mouseClick(form->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    QTRY_COMPARE(f.env.requestsTo(kCreateRequest), 1);
    // The pending counters still count again, and the request is still told
    // (by what it asked for: this answer names no request).
    QTRY_COMPARE(recount.count(), 1);
    QTRY_COMPARE(f.messages().size(), before + 1);
    QCOMPARE(f.messages().last(), QStringLiteral("Material request for 1 item was recorded."));
    QVERIFY(!f.env.notifier.lastShown().options.isError);
}

// A failed download still gives a usable form object, with no items in it and a message. open()
// returns it because the failure ends the loading as well.
void TestStockRequestForms::emptyCatalogueFetchesAndReportsFailure()
{
    Fixture f(false);
    // The download consists of a count and the item pages. Both are answered with status 500,
    // whichever is asked first.
    for (const char *function : {"item.get_item_count", "item.get_item_details"})
        f.env.server.onMethod("GET", QString::fromLatin1(function),
                              [](const FakeRequest &) { return FakeResponse::raw("", "text/plain", 500); });
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    QVERIFY(form);
    QVERIFY(form->loader().stockItems().isEmpty());
    // The rest of the message depends on the error, so just its beginning is compared.
    QVERIFY(f.messages().last().startsWith(QStringLiteral("Failed to fetch items: ")));
}

void TestStockRequestForms::formsAfterAStockChangeShowTheServersFigures_data()
{
    QTest::addColumn<bool>("transfer");
    // True when another owner's download is already running as the form opens.
    QTest::addColumn<bool>("downloadRunning");
    // True when the item pages are answered with status 500; the count is still answered.
    QTest::addColumn<bool>("serverDown");
    QTest::newRow("request") << false << false << false;
    QTest::newRow("request, the inventory's download running") << false << true << false;
    QTest::newRow("transfer") << true << false << false;
    QTest::newRow("transfer, the inventory's download running") << true << true << false;
    // The failure is told, and the figures in memory are still offered.
    QTest::newRow("request, server down") << false << false << true;
}

// A stock change made here (a purchase of 12) leaves the catalogue in memory
// out of date: a form opened after it shows the server's figure, waiting for
// a download already under way (an open inventory's) instead of failing
// beside it.
void TestStockRequestForms::formsAfterAStockChangeShowTheServersFigures()
{
    QFETCH(bool, transfer);
    QFETCH(bool, downloadRunning);
    QFETCH(bool, serverDown);
    QJsonArray served;
    // Copies the sample catalogue with one change: A1 goes from 36 to 36 + 12 = 48, which tells
    // the server's figure from the one in memory.
    for (const ItemRecord &r : sampleItems()) {
        QJsonObject o = r.toJson();
        if (r.itemCode == QLatin1String("A1"))
            o.insert("stock", 48);
        served.append(o);
    }
    // Declared before the fixture so that both are destroyed after it: the server's handler refers
    // to the gate, and the running download is started with this object as its owner.
    FakeGate held;
    QObject inventory;
    Fixture f;
    f.env.server.onMethod("GET", QStringLiteral("item.get_item_count"),
                          [&served](const FakeRequest &) { return FakeResponse::message(served.size()); });
    f.env.server.onMethod("GET", QStringLiteral("item.get_item_details"), [&](const FakeRequest &req) {
        if (serverDown)
            return FakeResponse::raw("", "text/plain", 500);
        // The whole catalogue is on the first page. A request with another offset gets an empty
        // one, so no item is handed out twice.
        FakeResponse page = FakeResponse::message(req.queryValue("offset") == QLatin1String("0") ? served : QJsonArray());
        return downloadRunning ? page.heldBy(held) : page;
    });
    // Marks the figures in memory as out of date. Without it the form could go on with the primed
    // 36 and the test would not see a download.
    f.env.items->markStockChanged();
    std::optional<QCoro::Task<FetchResult>> running;
    if (downloadRunning) {
        // Started before the form, and held at the gate so that it is still running when the form
        // opens.
        running.emplace(f.env.items->fetchAllItems(*f.env.auth, &inventory, true, false));
        QVERIFY(f.env.items->isFetching());
        // The gate opens from the event loop 50 ms later, while open() is already waiting. Opening
        // it here at once could let the download finish before the form had to wait for it.
        QTimer::singleShot(50, &held, &FakeGate::open);
    }
    // The two branches have different pointer types, so one is cast to the common base and the
    // other converts to it.
    StockFormDialog *form = transfer ? static_cast<StockFormDialog *>(f.open<MaterialTransferDialog>(&showMaterialTransferDialog))
                                     : f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    QTRY_VERIFY(!f.env.items->isFetching());
    QVERIFY(form);
    QVERIFY(!form->loader().isLoading());
    // With the server down, the form falls back to the old 36.
    QCOMPARE(form->loader().find("A1").availableStock, serverDown ? 36.0 : 48.0);
    QCOMPARE(f.messages().filter(QStringLiteral("Failed to fetch items: ")).size(), serverDown ? 1 : 0);
    // After a failed download the mark stays set; after a successful one it is gone.
    QCOMPARE(f.env.items->isMemoryStale(), serverDown);
}

// Covers how the warehouse list is filtered and described, and how the two choosers limit each
// other: a warehouse chosen on one side disappears from the other.
void TestStockRequestForms::transferWarehousesAndChoosers()
{
    Fixture f;
    f.env.server.onMethod("GET", kWarehouses, [](const FakeRequest &) { return warehouses(); });
    auto *form = f.open<MaterialTransferDialog>(&showMaterialTransferDialog);
    QVERIFY(form);
    QTRY_VERIFY(!form->isLoadingWarehouses());
    // Only the three warehouses whose is_group is the number 0, in the server's order.
    QCOMPARE(form->sourceChooser()->count(), 3);
    QCOMPARE(form->sourceChooser()->itemText(0), QStringLiteral("Stores - NS"));
    // A missing cost centre is described as "No mapping", while an empty one shows the bare label.
    // The two are told apart here although both fall back to the warehouse's name further down.
    QCOMPARE(form->sourceChooser()->itemData(1, Qt::UserRole + 1).toString(), QStringLiteral("Cost Center: No mapping"));
    QCOMPARE(form->sourceChooser()->itemData(2, Qt::UserRole + 1).toString(), QStringLiteral("Cost Center: "));
    // Nothing is chosen in advance, so the placeholder is what the user sees.
    QCOMPARE(form->sourceChooser()->currentIndex(), -1);
    QCOMPARE(form->sourceChooser()->placeholderText(), QStringLiteral("Select Source"));
    // SPLIT's entry counts by name in this form, not by warehouse_name.
    QVERIFY(StockSelectItems::find(form->loader().stockItems(), "SPLIT").isPlaceholder());

    // Sent by hand as the user's choice. Index 1 is the second of the three warehouses left by the
    // filter.
    Q_EMIT form->sourceChooser()->activated(1); // Shop - NS
    QCOMPARE(form->sourceWarehouse(), std::optional<QString>("Shop - NS"));
    // Three warehouses less the chosen source leave two targets.
    QCOMPARE(form->targetChooser()->count(), 2);
    QCOMPARE(form->targetChooser()->findData(QStringLiteral("Shop - NS")), -1);
    // Shop - NS has no cost centre of its own, so its name stands in for it. The footer follows
    // the source and does not wait for a target.
    QCOMPARE(form->footerLines(), (QStringList{"Total Items: 0", "Cost Center: Shop - NS"}));
    form->setTargetWarehouse(QStringLiteral("Stores - NS"));
    QCOMPARE(form->sourceChooser()->findData(QStringLiteral("Stores - NS")), -1);
    // A mapped warehouse gives its cost centre; one with an empty value gives its own name.
    QCOMPARE(form->getCostCenterFromWarehouse("Stores - NS"), QStringLiteral("Stores CC"));
    QCOMPARE(form->getCostCenterFromWarehouse("Back - NS"), QStringLiteral("Back - NS"));
    QCOMPARE(form->footerLines(),
             (QStringList{"Total Items: 0", "Shop - NS → Stores - NS", "Cost Center: Shop - NS"}));
    QVERIFY(!form->submitButton()->isEnabled()); // no valid row yet
    QVERIFY(f.env.server.requestsTo(kWarehouses).at(0).header("authorization").startsWith("token "));
}

// Removes one reason for refusal at a time, which fixes the order of the checks: source, target,
// the two being different, a valid row, and then stock.
void TestStockRequestForms::transferChecksInOrderThenPosts()
{
    Fixture f;
    f.env.server.onMethod("GET", kWarehouses, [](const FakeRequest &) { return warehouses(); });
    auto *form = f.open<MaterialTransferDialog>(&showMaterialTransferDialog);
    QTRY_VERIFY(!form->isLoadingWarehouses());
    QCOMPARE(form->postingDate(), QStringLiteral("2026-01-15"));
    // Reads the last message straight after the call, which works because a refusal is told before
    // the method returns. Nothing is waited for.
    const auto attempt = [&] {
        form->submitMaterialTransfer();
        return f.messages().last();
    };
    QCOMPARE(attempt(), QStringLiteral("Please select a source warehouse"));
    form->setSourceWarehouse(QStringLiteral("Stores - NS"));
    QCOMPARE(attempt(), QStringLiteral("Please select a target warehouse"));
    // The choosers would not offer this pair, but the setter accepts it, so the check in the
    // submit is reached.
    form->setTargetWarehouse(QStringLiteral("Stores - NS"));
    QCOMPARE(attempt(), QStringLiteral("Source and target warehouses cannot be the same"));
    form->setTargetWarehouse(QStringLiteral("Shop - NS"));
    QCOMPARE(attempt(), QStringLiteral("Please add at least one valid item to the transfer"));
    form->addNewItemRow();
    form->addNewItemRow();
    QVERIFY(choose(form->rowsView()->editorAt(0), QStringLiteral("a1"), QStringLiteral("A1")));
    QVERIFY(choose(form->rowsView()->editorAt(1), QStringLiteral("box2"), QStringLiteral("box2")));
    StockRowUpdate four;
    four.qty = 4;
    form->updateCartItem(1, four);
    // A1 is the first row but is not refused, because its list does not name Stores - NS and the
    // form has no figure for it there. box2 is listed there with 3, and 4 are asked for.
    QCOMPARE(attempt(), QStringLiteral("Insufficient stock for box2. Available: 3.00 Nos"));
    QCOMPARE(f.env.requestsTo(kCreateTransfer), 0);
    // No conversion factor is set, and the posted rows of a transfer carry none, unlike those of a
    // request.
    StockRowUpdate boxes;
    boxes.uom = QStringLiteral("Box");
    boxes.qty = 2;
    form->updateCartItem(0, boxes);
    StockRowUpdate three;
    three.qty = 3;
    form->updateCartItem(1, three);
    // Replaces the form's starting date, to show that the chosen one is posted.
    form->setPostingDate(QDate(2026, 2, 1));
    QPointer<MaterialTransferDialog> guard(form);
    QVERIFY(form->submitButton()->isEnabled());
    QTest::mouseClick(form->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!guard);
    const FakeRequest req = f.env.server.requestsTo(kCreateTransfer).at(0);
    QVERIFY(req.header("authorization").startsWith("token "));
    // The cost centre comes from the source warehouse and is repeated in each item. The quantities
    // stay in the units of the rows.
    QCOMPARE(req.json(), QJsonDocument::fromJson(R"({"source_warehouse":"Stores - NS","target_warehouse":"Shop - NS",
        "cost_center":"Stores CC","posting_date":"2026-02-01","items":[
        {"item_code":"A1","qty":2,"uom":"Box","cost_center":"Stores CC"},
        {"item_code":"box2","qty":3,"uom":"Nos","cost_center":"Stores CC"}]})").object());
    QVERIFY(f.messages().last().startsWith(QStringLiteral("Material Transfer MAT-STE-2026-")));
}

// The rows of a transfer show what the chosen source holds, and say which
// warehouse that is; the check before posting uses the same figure.
void TestStockRequestForms::transferFiguresAreTheSourceWarehouses()
{
    // Nothing is primed, so the catalogue is made up of the two items cached below.
    Fixture f(false);
    const QJsonArray litres{QJsonObject{{"uom", "Ltr"}, {"conversion_factor", 1}}};
    // OIL has 363 of its own and 90 in Shop - NS. The 200 typed later lies between the two, so the
    // status tells which figure was used.
    QJsonObject oil = catalogueItem("OIL", 363, litres, QJsonArray{QJsonObject{{"name", "Shop - NS"}, {"stock", 90}}});
    // Replaces the Nos that catalogueItem() writes.
    oil.insert("stock_uom", "Ltr");
    // SOAP is here to make Back - NS a warehouse that some item lists, while OIL does not.
    const QJsonObject soap = catalogueItem("SOAP", 5, {}, QJsonArray{QJsonObject{{"name", "Back - NS"}, {"stock", 4}}});
    QCoro::waitFor(f.env.items->cacheItems(*f.env.auth, {ItemRecord::fromJson(oil), ItemRecord::fromJson(soap)}));
    QCoro::waitFor(f.env.items->loadCachedItems(*f.env.auth));
    f.env.server.onMethod("GET", kWarehouses, [](const FakeRequest &) { return warehouses(); });
    auto *form = f.open<MaterialTransferDialog>(&showMaterialTransferDialog);
    QTRY_VERIFY(!form->isLoadingWarehouses());
    form->addNewItemRow();
    StockRowEditor *row = form->rowsView()->editorAt(0);
    QVERIFY(choose(row, QStringLiteral("oil"), QStringLiteral("OIL")));
    // Before a source is chosen the row uses the item's own 363, so 200 are sufficient and no
    // warehouse is named.
    typeQty(row, QStringLiteral("200"));
    QCOMPARE(row->stockLabel()->text(), QStringLiteral("Stock: 363 Ltr"));
    QVERIFY(form->rows().isSufficient(0));
    QVERIFY(!row->stockWhereLabel()->isVisible());

    struct Case { const char *source; const char *stock; bool sufficient; };
    for (const Case &c : {Case{"Shop - NS", "Stock: 90 Ltr", false},      // the catalogue's figure for that warehouse
                          Case{"Back - NS", "No stock listed", false},    // listed for other items only
                          Case{"Stores - NS", "No stock listed", false}}) { // listed for none: never the till's figure
        // The item and quantity are already in the row. Changing the source has to refresh its
        // stock, status and warehouse label by itself.
        form->setSourceWarehouse(QString::fromLatin1(c.source));
        QCOMPARE(row->stockLabel()->text(), QString::fromLatin1(c.stock));
        QCOMPARE(form->rows().isSufficient(0), c.sufficient);
        QVERIFY(row->stockWhereLabel()->isVisible());
        QCOMPARE(row->stockWhereLabel()->text(), QStringLiteral("in ") + QString::fromLatin1(c.source));
    }
    // Goes back to the source with a known figure, because a source that is not listed would not
    // be refused here.
    form->setSourceWarehouse(QStringLiteral("Shop - NS"));
    form->setTargetWarehouse(QStringLiteral("Stores - NS"));
    form->submitMaterialTransfer();
    QCOMPARE(f.messages().last(), QStringLiteral("Insufficient stock for OIL. Available: 90.00 Ltr"));
    QCOMPARE(f.env.requestsTo(kCreateTransfer), 0);
}

void TestStockRequestForms::suggestionAndRowShowTheSourcesFigure_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("listed"); // the item's stock list names the source
    QTest::newRow("a warehouse that holds the item") << QStringLiteral("Shop Floor - NS") << true;
    QTest::newRow("a warehouse no item's list names") << QStringLiteral("Main Store - NS") << false;
}

// With a source chosen, an item's suggestion and the row it goes into show
// one figure, the source warehouse's as the server holds it. A warehouse the
// item's list does not name shows that no stock is listed there, never the
// till's stock, and the server is left to judge the transfer.
void TestStockRequestForms::suggestionAndRowShowTheSourcesFigure()
{
    QFETCH(QString, source);
    QFETCH(bool, listed);
    Fixture f(false); // the form downloads the sample shop's catalogue
    auto *form = f.open<MaterialTransferDialog>(&showMaterialTransferDialog);
    QVERIFY(form);
    QTRY_VERIFY(!form->isLoadingWarehouses());
    QVERIFY(form->sourceChooser()->findData(source) >= 0);
    // Looks for an item whose stock in the source differs from its own stock. With equal figures
    // the test could not tell which of the two is shown.
    const StockSelectItem *item = nullptr;
    for (const StockSelectItem &s : form->loader().stockItems()) {
        const bool names = std::any_of(s.warehouseStock.cbegin(), s.warehouseStock.cend(),
                                       [&](const auto &w) { return w.first == source; });
        // The item's list has to name the source in one data row and leave it out in the other.
        if (names == listed && SampleShop::stockOf(*f.env.backend, s.itemCode, source) != s.ownStock) {
            item = &s;
            break;
        }
    }
    QVERIFY(item);
    const QString code = item->itemCode;
    const double there = SampleShop::stockOf(*f.env.backend, code, source);
    if (!listed)
        QCOMPARE(there, 0.0); // the catalogue lists the warehouses that hold or held an item

    form->setSourceWarehouse(source);
    form->setTargetWarehouse(QString::fromLatin1(SampleShop::kTillWarehouse));
    form->addNewItemRow();
    StockRowEditor *row = form->rowsView()->editorAt(0);
    // Does by hand what choose() does, because the suggestion's data are read before it is
    // clicked.
    row->searchField()->setFocus();
    QTest::keyClicks(row->searchField(), code);
    QAbstractItemView *popup = row->completer()->popup();
    QTRY_VERIFY(popup->isVisible());
    QModelIndex suggestion;
    for (int r = 0; r < popup->model()->rowCount() && !suggestion.isValid(); ++r)
        if (popup->model()->index(r, 0).data().toString() == code)
            suggestion = popup->model()->index(r, 0);
    QVERIFY(suggestion.isValid());
    // An unlisted warehouse gives an invalid value and not 0, so "nothing known" can be told from
    // "none left".
    const QVariant offered = suggestion.data(StockSuggestionModel::AvailableStockRole);
    QCOMPARE(offered.isValid(), listed);
    if (listed)
        QCOMPARE(offered.toDouble(), there);
    QCOMPARE(suggestion.data(StockSuggestionModel::WhereRole).toString(), source);
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, popup->visualRect(suggestion).center());
    QTRY_COMPARE(form->rows().item(0).itemCode, code);
    // The expected text is put together with the model's own formatting, since the figure comes
    // from the sample shop and is not fixed here.
    QCOMPARE(row->stockLabel()->text(), listed ? QStringLiteral("Stock: ") + StockRowListModel::availableText(there) + u' '
                                                     + item->stockUom
                                               : StockRowListModel::notListedText());
    QCOMPARE(row->stockWhereLabel()->text(), QStringLiteral("in ") + source);
    // The new row asks for 1, so the source must be listed and hold at least that.
    QCOMPARE(form->rows().isSufficient(0), listed && there >= 1);
    if (!listed) {
        // Not refused here on a figure the form does not have: the server judges it.
        form->submitMaterialTransfer();
        // The post does go out this time. The server refuses it, and the stock in the source is
        // still 0 afterwards.
        QTRY_COMPARE(f.env.requestsTo(kCreateTransfer), 1);
        QTRY_VERIFY(!form->isSubmitting());
        QVERIFY(f.env.notifier.shown().last().options.isError);
        QCOMPARE(SampleShop::stockOf(*f.env.backend, code, source), 0.0);
    }
}

// What a form offers is cut to two decimals, never rounded up: 390 Pcs are
// 32.5 Dozen, so 33 Dozen are not there.
void TestStockRequestForms::availabilityIsCutNeverRoundedUp()
{
    Fixture f(false);
    const QJsonArray dozens{QJsonObject{{"uom", "Pcs"}, {"conversion_factor", 1}},
                            QJsonObject{{"uom", "Dozen"}, {"conversion_factor", 12}}};
    // 390 / 12 = 32.5, a figure that rounding to whole dozens would raise to 33.
    QJsonObject soap = catalogueItem("SOAP", 390, dozens);
    soap.insert("stock_uom", "Pcs");
    QJsonObject water = catalogueItem("WATER", 0);
    // Put in afterwards because catalogueItem() takes whole stock.
    water.insert("stock", 2.9);
    QCoro::waitFor(f.env.items->cacheItems(*f.env.auth, {ItemRecord::fromJson(soap), ItemRecord::fromJson(water)}));
    QCoro::waitFor(f.env.items->loadCachedItems(*f.env.auth));
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    QVERIFY(form);
    form->addNewItemRow();
    form->addNewItemRow();
    StockRowEditor *row = form->rowsView()->editorAt(0);
    QVERIFY(choose(row, QStringLiteral("soap"), QStringLiteral("SOAP")));
    QCOMPARE(row->stockLabel()->text(), QStringLiteral("Stock: 390 Pcs"));
    // The unit is found by its data and not by its position, then activated by hand as a user's
    // choice.
    row->uomBox()->setCurrentIndex(row->uomBox()->findData(QStringLiteral("Dozen")));
    Q_EMIT row->uomBox()->activated(row->uomBox()->currentIndex());
    // 33 is more than 32.5, so the row is insufficient, which a stock rounded up to 33 would hide.
    typeQty(row, QStringLiteral("33"));
    QCOMPARE(row->stockLabel()->text(), QStringLiteral("Stock: 32.5 Dozen"));
    QCOMPARE(row->statusLabel()->text(), QStringLiteral("Insufficient"));
    StockRowEditor *bottles = form->rowsView()->editorAt(1);
    QVERIFY(choose(bottles, QStringLiteral("water"), QStringLiteral("WATER")));
    QCOMPARE(bottles->stockLabel()->text(), QStringLiteral("Stock: 2.9 Nos"));
    // Both rows have an item, but the first already fails. The message writes the same figure with
    // two decimals, 32.50.
    form->submitMaterialRequest();
    QCOMPARE(f.messages().last(), QStringLiteral("Insufficient stock for SOAP. Available: 32.50 Dozen"));
    // 32 fit into 32.5. Nothing is submitted after this, so the count below stays 0.
    typeQty(row, QStringLiteral("32"));
    QCOMPARE(row->statusLabel()->text(), QStringLiteral("Sufficient"));
    QCOMPARE(f.env.requestsTo(kCreateRequest), 0);
}

// A quantity field is as wide as the number it holds.
void TestStockRequestForms::quantityFieldShowsEveryDigit()
{
    Fixture f;
    auto *form = f.open<MaterialRequestDialog>(&showMaterialRequestDialog);
    QVERIFY(form);
    form->addNewItemRow();
    StockRowEditor *row = form->rowsView()->editorAt(0);
    QVERIFY(choose(row, QStringLiteral("a1"), QStringLiteral("A1")));
    // The second number does not fit into 32 bits, so the row has to keep it in 64. The 8 after it
    // replaces twelve digits with one.
    for (const QString &typed : {QStringLiteral("1234567"), QStringLiteral("999999999999"), QStringLiteral("8")}) {
        typeQty(row, typed);
        QLineEdit *field = row->qtyField();
        QCOMPARE(field->text(), typed);
        QCOMPARE(form->rows().item(0).qty, typed.toLongLong());
        // Measured in the field's own font, so the check holds whichever font the machine uses.
        // The field has to be at least 8 px wider than the digits.
        const int needed = QFontMetrics(field->font()).horizontalAdvance(typed);
        QVERIFY2(field->width() >= needed + 8, qPrintable(QStringLiteral("%1 px for %2 px of digits").arg(field->width()).arg(needed)));
    }
}

void TestStockRequestForms::transferErrorTexts_data()
{
    // The failure is stored as an int, a type the test table knows without being registered, and
    // is turned back into the enum by the test.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("durationMs");
    using F = SampleMaterialTransfers::Failure;
    QTest::newRow("server messages") << int(F::ServerMessages)
                                     << "Could not create the transfer\nInsufficient stock in the source warehouse" << 8000;
    QTest::newRow("error detail") << int(F::ErrorDetail) << "Validation failed\nPosting date is closed" << 8000;
    QTest::newRow("417") << int(F::Status417) << "Not permitted\nThe user may not move stock from this warehouse" << 8000;
    // Turned away with a page: its status, never the page.
    QTest::newRow("503 page") << int(F::Page503) << "Server error: 503" << 8000;
}

// Makes the sample shop refuse one transfer in a given way and checks the text, how long it
// stands, and that the form keeps its row and can be submitted again.
void TestStockRequestForms::transferErrorTexts()
{
    QFETCH(int, failure);
    QFETCH(QString, text);
    QFETCH(int, durationMs);
    Fixture f;
    auto *form = f.open<MaterialTransferDialog>(&showMaterialTransferDialog);
    // No warehouse handler is set in this test, so the names used below are those of the sample
    // shop.
    QTRY_VERIFY(!form->isLoadingWarehouses());
    form->setSourceWarehouse(QStringLiteral("Stores - NS"));
    form->setTargetWarehouse(QStringLiteral("Main Store - NS"));
    form->addNewItemRow();
    QVERIFY(choose(form->rowsView()->editorAt(0), QStringLiteral("b2"), QStringLiteral("B2")));
    // Set just before the submit, so that it meets this transfer.
    f.env.backend->state<SampleMaterialTransfers>().nextFailure = SampleMaterialTransfers::Failure(failure);
    form->submitMaterialTransfer();
    QTRY_VERIFY(!form->isSubmitting());
    QCOMPARE(f.messages().last(), text);
    QCOMPARE(f.env.notifier.shown().last().options.durationMs, durationMs);
    QVERIFY(f.env.notifier.shown().last().options.isError);
    QVERIFY(form->isVisible());
    QCOMPARE(form->rows().item(0).itemCode, QStringLiteral("B2"));
    QVERIFY(form->submitButton()->isEnabled());
}

// Goes the user's whole way: from the inventory's buttons to a request and a transfer, then to the
// viewers that list them, and last through the log that has been written meanwhile.
void TestStockRequestForms::madeFromTheInventoryOverviewAndSeenInTheViewers()
{
    // Created before the fixture, so the log of signing in is captured too.
    LogCapture log;
    Fixture f;
    QCoro::waitFor(f.env.items->cacheItems(*f.env.auth, sampleItems()));
    showInventoryDialog(f.env.server.baseUrl(), &f.window, f.env.ctx);
    auto *overview = f.window.findChild<InventoryDialog *>();
    QVERIFY(overview);
    // The buttons are looked up by object name at each use, so these names are part of what the
    // test relies on.
    const auto button = [overview](const char *name) {
        return overview->findChild<QPushButton *>(QString::fromLatin1(name));
    };
    QTRY_VERIFY(button("NewRequestButton")->isVisible());

    // A request.
    QTest::mouseClick(button("NewRequestButton"), Qt::LeftButton);
    auto *request = f.window.findChild<MaterialRequestDialog *>();
    QVERIFY(request);
    // The form was opened by the button and not by open(), so its loading is waited for here.
    QTRY_VERIFY_WITH_TIMEOUT(!request->loader().isLoading(), 10000);
    QTest::mouseClick(request->addItemButton(), Qt::LeftButton);
    QVERIFY(choose(request->rowsView()->editorAt(0), QStringLiteral("shoe"), QStringLiteral("SHOEBOX-1")));
    typeQty(request->rowsView()->editorAt(0), QStringLiteral("2"));
    QPointer<MaterialRequestDialog> requestGuard(request);
    QTest::mouseClick(request->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!requestGuard);
    QCOMPARE(f.messages().last(), QStringLiteral("Material Request created successfully!"));

    QTest::mouseClick(button("ViewRequestsButton"), Qt::LeftButton);
    auto *requests = f.window.findChild<ViewMaterialRequestsDialog *>();
    QVERIFY(requests);
    QTRY_VERIFY(!requests->isLoading());
    // The search leaves the one request holding SHOEBOX-1, the one made above. The total beside it
    // is not narrowed by the search.
    QTest::keyClicks(requests->searchField(), QStringLiteral("shoebox-1"));
    QCOMPARE(requests->countsLabel()->text(), QStringLiteral("9 total • 1 shown"));
    // Closes the viewer and carries out its deletion before the next form is opened from the
    // inventory.
    requests->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A transfer.
    QTest::mouseClick(button("TransferButton"), Qt::LeftButton);
    auto *transfer = f.window.findChild<MaterialTransferDialog *>();
    QVERIFY(transfer);
    QTRY_VERIFY_WITH_TIMEOUT(!transfer->loader().isLoading() && !transfer->isLoadingWarehouses(), 10000);
    // The order matters: once the source is Stores - NS, it is gone from the target list, and
    // index 0 there is Main Store - NS.
    Q_EMIT transfer->sourceChooser()->activated(0);
    Q_EMIT transfer->targetChooser()->activated(0);
    QCOMPARE(transfer->sourceWarehouse(), std::optional<QString>("Stores - NS"));
    QCOMPARE(transfer->targetWarehouse(), std::optional<QString>("Main Store - NS"));
    QTest::mouseClick(transfer->addItemButton(), Qt::LeftButton);
    QVERIFY(choose(transfer->rowsView()->editorAt(0), QStringLiteral("a1"), QStringLiteral("A1")));
    QPointer<MaterialTransferDialog> transferGuard(transfer);
    QTest::mouseClick(transfer->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(!transferGuard);
    QVERIFY(f.messages().last().startsWith(QStringLiteral("Material Transfer MAT-STE-2026-")));

    QTest::mouseClick(button("ViewTransfersButton"), Qt::LeftButton);
    // Found by object name as a plain QDialog, because the viewer's class is not included here.
    auto *viewer = f.window.findChild<QDialog *>(QStringLiteral("ViewMaterialTransfersDialog"));
    QVERIFY(viewer);
    auto *list = viewer->findChild<QListView *>(QStringLiteral("TransferList"));
    QTRY_VERIFY(list->isVisible());
    // The new transfer may stand anywhere in the list, so the rows are searched for one whose text
    // begins with its number.
    bool found = false;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        found = found || list->model()->index(r, 0).data().toString().startsWith(QStringLiteral("MAT-STE-2026-001"));
    QVERIFY(found);

    // Both payloads and answers are logged, never a credential or an answer header.
    QVERIFY(log.contains(QStringLiteral("Payload:")));
    QVERIFY(log.contains(QStringLiteral("\"source_warehouse\": \"Stores - NS\"")));
    // findLeak() returns an empty string when it finds none of the given values, so a failure
    // prints what it found.
    QCOMPARE(log.findLeak({QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret)}),
             QString());
    // Pieces of this one are ordinary words ("session"): the whole id is looked for.
    QVERIFY(!log.contains(QString::fromLatin1(SampleBackend::kSessionId)));
    // This header name would appear in the log if the headers of an answer were written out.
    QVERIFY(!log.text().contains(QStringLiteral("Content-Type"), Qt::CaseInsensitive));
}

// Makes the main function with a QApplication, which widgets need. The .moc file is included
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestStockRequestForms)
#include "tst_StockRequestForms.moc"
