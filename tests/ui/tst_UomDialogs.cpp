/*
 * Tests the dialogs for choosing a unit, rate and quantity, and the barcode button with its manual
 * entry, by clicking and typing in real widgets. The unit tests fill a PosState with items made by
 * item(), open a dialog over a local window, and then compare the cart and the remaining stock
 * with what the dialog showed. Stock is counted in pieces, so a box takes 12 of them; a confirmed
 * line takes its pieces from the item and a removed one gives them back. The barcode tests replace
 * the camera with FakeCamera, whose answer and presence each test sets before it taps.
 */
#include "ProgramLook.h"
#include "FigureEntry.h"
#include "RecordingNotifier.h"
#include "ui/barcode/BarcodeInputDialog.h"
#include "ui/barcode/BarcodeScanButton.h"
#include "core/platform/CameraScanner.h"
#include "ui/pos/CartLineUomDialog.h"
#include "ui/pos/UomSelectionDialog.h"
#include "core/pos/PosState.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds the record through the same JSON reading the program uses. Every item gets the same two
// units in a fixed order, index 0 the piece at 500 and index 1 the box of 12 at 5,500, and the
// tests pick units by these indexes.
ItemRecord item(const QString &code, qint64 stock, bool stockItem = true)
{
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), code);
    o.insert(QStringLiteral("item_name"), QStringLiteral("Kakira Sugar 1kg"));
    o.insert(QStringLiteral("stock"), stock);
    o.insert(QStringLiteral("stock_uom"), QStringLiteral("Pcs"));
    o.insert(QStringLiteral("is_stock_item"), stockItem ? 1 : 0);
    QJsonArray uoms;
    for (const auto &[uom, factor, price] : {std::tuple{"Pcs", 1, 500}, std::tuple{"Box", 12, 5500}}) {
        QJsonObject u;
        u.insert(QStringLiteral("uom"), QString::fromLatin1(uom));
        u.insert(QStringLiteral("conversion_factor"), factor);
        u.insert(QStringLiteral("price"), price);
        uoms.append(u);
    }
    o.insert(QStringLiteral("uom_details"), uoms);
    return ItemRecord::fromJson(o);
}

// Gives the event loop one turn and then looks once, without waiting. Null means no such dialog is
// there, which a test can also use to show that opening was refused.
template <typename T>
T *openDialog(QWidget &window)
{
    QCoreApplication::processEvents();
    return window.findChild<T *>();
}

// Null when the dialog has no card for the unit; the callers use the result directly, so they ask
// only for the units item() sets up.
UnitCard *card(UomDialogBase *d, const QString &uom)
{
    for (UnitCard *c : d->unitCards())
        if (c->unit().uom == uom)
            return c;
    return nullptr;
}

class FakeCamera final : public CameraScanner
{
public:
    bool present = true;
    // No value stands for a cancelled scan, an empty text for a scan that read nothing. The button
    // has to treat both as no result.
    std::optional<QString> answer;
    int scans = 0;
    bool hasCamera() const override { return present; }
    // Answers without suspending, so by the time a simulated click returns the scan is over and
    // its signals can be counted straight away.
    QCoro::Task<std::optional<QString>> scanBarcode(QObject *) override
    {
        ++scans;
        co_return answer;
    }
};

} // namespace

class TestUomDialogs : public QObject
{
    Q_OBJECT
private slots:
    void addDialogPutsTheChoiceOnTheCart();
    void addDialogRefusesAndCancels();
    void cartLineDialogUpdatesAndRemoves();
    void theQuantityShownIsTheQuantityInTheCart_data();
    void theQuantityShownIsTheQuantityInTheCart();
    void controlsWearTheProgramsLook_data();
    void controlsWearTheProgramsLook();
    void scanButtonWithAndWithoutCamera();
    void manualEntry();
};

// Follows one sale through the dialog: choose the box, set a custom rate, run into the stock
// limit, then confirm and check the cart line, the stock and the total.
void TestUomDialogs::addDialogPutsTheChoiceOnTheCart()
{
    QWidget window;
    window.resize(900, 800);
    window.show();
    RecordingNotifier notifier;
    PosState state(&notifier);
    state.setItems({item(QStringLiteral("SUG"), 30)});

    showUOMSelectionDialog(&window, state, &notifier, 0);
    auto *d = openDialog<UomSelectionDialog>(window);
    QVERIFY(d);
    QCOMPARE(d->titleLabel()->text(), QStringLiteral("SELECT UOM & RATE"));
    QCOMPARE(d->stockBadge()->text(), QStringLiteral("30 available"));
    QCOMPARE(d->confirmButton()->text(), QStringLiteral("Add to Cart"));
    QVERIFY(!d->customPanel()->isVisible());
    QCOMPARE(card(d, QStringLiteral("Box"))->badges(), QStringList());
    // 30 pieces hold two full boxes of 12, with 6 left over, so the most that can be chosen is 2.
    QCOMPARE(card(d, QStringLiteral("Box"))->detailText(), QStringLiteral("1 Box = 12 Pcs • Max: 2"));

    // A box at a custom rate of 5,000, two of them.
    QTest::mouseClick(card(d, QStringLiteral("Box")), Qt::LeftButton);
    QCOMPARE(d->rules().selectedUnit(), QStringLiteral("Box"));
    QTest::mouseClick(d->customButton(), Qt::LeftButton);
    QVERIFY(d->customPanel()->isVisible());
    // The rate field starts from the price of the chosen unit. The box was selected before the
    // panel was opened, hence 5500 and not the 500 of a piece.
    QCOMPARE(d->rateField()->text(), QStringLiteral("5500"));
    d->rateField()->selectAll();
    // A rate that is no whole number stays as typed, says why and is not taken.
    QTest::keyClicks(d->rateField(), QStringLiteral("0,05a000"));
    QCOMPARE(d->rateField()->text(), QStringLiteral("0,05a000"));
    QVERIFY(d->rateWarning()->isVisible());
    QCOMPARE(d->rateWarning()->text(), QStringLiteral("Not a plain number"));
    QVERIFY(!d->confirmButton()->isEnabled());
    QCOMPARE(d->confirmButton()->text(), QStringLiteral("Invalid Rate"));
    d->rateField()->selectAll();
    QTest::keyClicks(d->rateField(), QStringLiteral("5000"));
    QCOMPARE(d->rateField()->text(), QStringLiteral("5000"));
    QVERIFY(!d->rateWarning()->isVisible());
    QCOMPARE(card(d, QStringLiteral("Box"))->badges(), QStringList{QStringLiteral("CUSTOM RATE")});
    // The card keeps showing the standard price next to the custom one, so the seller sees what
    // was changed.
    QVERIFY(card(d, QStringLiteral("Box"))->showsStandardPrice());
    d->quantityField()->selectAll();
    QTest::keyClicks(d->quantityField(), QStringLiteral("9"));
    // The typed 9 is brought down to the limit in the field itself, and plus is switched off
    // there. The total follows the corrected figure: 2 x 5,000 = 10,000.
    QCOMPARE(d->quantityField()->text(), QStringLiteral("2")); // the most 30 covers
    QVERIFY(!d->plusButton()->isEnabled());
    QCOMPARE(d->totalLabel()->text(), QStringLiteral("UGX 10,000"));
    QCOMPARE(d->confirmButton()->text(), QStringLiteral("Add 2 Items"));

    // Enter in a field confirms nothing.
    QTest::keyClick(d->quantityField(), Qt::Key_Return);
    QVERIFY(d->isVisible());
    QVERIFY(state.cartItems().isEmpty());

    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(state.cartItems().size(), 1);
    const CartItem &line = state.cartItems().first();
    QCOMPARE(line.uom.uom, QStringLiteral("Box"));
    QCOMPARE(line.quantity, qint64(2));
    QCOMPARE(line.discountedRate, 5000.0);
    QVERIFY(line.uom.isCustomRate);
    // The line keeps the standard price beside the rate charged, so a custom rate does not wipe
    // out what it departed from.
    QCOMPARE(line.uom.standardPrice, 5500.0);
    // Two boxes take 24 of the 30 pieces.
    QCOMPARE(state.items().first().stock, qint64(6));
    QCOMPARE(state.calculateTotal(), 10000.0);
    QTRY_VERIFY(!window.findChild<UomSelectionDialog *>());
}

// The second argument after the notifier's place is the item's position in the list: 0 is the item
// without stock, which gets a notice and no dialog, and 1 the item with 5 pieces, which opens.
void TestUomDialogs::addDialogRefusesAndCancels()
{
    QWidget window;
    window.resize(900, 800);
    window.show();
    RecordingNotifier notifier;
    PosState state(&notifier);
    state.setItems({item(QStringLiteral("SUG"), 0), item(QStringLiteral("TEA"), 5)});

    showUOMSelectionDialog(&window, state, &notifier, 0);
    QVERIFY(!openDialog<UomSelectionDialog>(window));
    QCOMPARE(notifier.messages(), QStringList{QStringLiteral("This item is out of stock!")});

    showUOMSelectionDialog(&window, state, &notifier, 1);
    auto *d = openDialog<UomSelectionDialog>(window);
    QVERIFY(d);
    // The box is out of stock at 5 and cannot be chosen.
    QCOMPARE(card(d, QStringLiteral("Box"))->badges(), QStringList{QStringLiteral("OUT OF STOCK")});
    QTest::mouseClick(card(d, QStringLiteral("Box")), Qt::LeftButton);
    QCOMPARE(d->rules().selectedUnit(), QStringLiteral("Pcs"));
    // An emptied custom rate cannot be added.
    QTest::mouseClick(d->customButton(), Qt::LeftButton);
    d->rateField()->clear();
    QTest::keyClick(d->rateField(), Qt::Key_Backspace);
    // At the checks the field holds "x", a text that is no number, so the reason is shown and the
    // button is blocked.
    QTest::keyClicks(d->rateField(), QStringLiteral("x"));
    QVERIFY(d->rateWarning()->isVisible());
    QVERIFY(!d->confirmButton()->isEnabled());
    QCOMPARE(d->confirmButton()->text(), QStringLiteral("Invalid Rate"));
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.findChild<UomSelectionDialog *>());
    QVERIFY(state.cartItems().isEmpty());
    // Cancelling leaves the stock as it was: choices made in the dialog take nothing until they
    // are confirmed.
    QCOMPARE(state.items().at(1).stock, qint64(5));
}

void TestUomDialogs::cartLineDialogUpdatesAndRemoves()
{
    QWidget window;
    window.resize(900, 800);
    window.show();
    RecordingNotifier notifier;
    PosState state(&notifier);
    state.setItems({item(QStringLiteral("SUG"), 30)});
    // A copy taken before anything is sold, so its units stay at hand while the stock in the state
    // goes down. The second call below reads the item again, to add against the lowered stock.
    const ItemRecord sugar = state.items().first();
    QVERIFY(state.addToCart(sugar, sugar.uomDetails.at(1), 2)); // 2 boxes
    QVERIFY(state.addToCart(state.items().first(), sugar.uomDetails.at(0), 1)); // 1 piece
    // 30 - 2 x 12 - 1 = 5.
    QCOMPARE(state.items().first().stock, qint64(5));

    showUOMSelectionDialogForCartItem(&window, state, &notifier, 0);
    auto *d = openDialog<CartLineUomDialog>(window);
    QVERIFY(d);
    QCOMPARE(d->titleLabel()->text(), QStringLiteral("EDIT ITEM"));
    // The line being edited counts its own pieces as available again: 5 left plus the 24 in its
    // two boxes makes 29. Otherwise a line could not even be kept at its present quantity.
    QCOMPARE(d->stockBadge()->text(), QStringLiteral("29 available"));
    QCOMPARE(card(d, QStringLiteral("Pcs"))->badges(), QStringList{QStringLiteral("ALREADY IN CART")});
    QTest::mouseClick(card(d, QStringLiteral("Pcs")), Qt::LeftButton);
    // The piece already has a line of its own in the cart, so this line cannot be switched to it
    // and stays on the box.
    QCOMPARE(d->rules().selectedUnit(), QStringLiteral("Box"));
    QCOMPARE(d->confirmButton()->text(), QStringLiteral("Update"));
    QTest::mouseClick(d->minusButton(), Qt::LeftButton);
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE(state.cartItems().first().quantity, qint64(1));
    // One box fewer gives 12 pieces back: 5 + 12 = 17.
    QCOMPARE(state.items().first().stock, qint64(17));
    // The first dialog has to be gone before the next is opened, or the search by type could find
    // the old one.
    QTRY_VERIFY(!window.findChild<CartLineUomDialog *>());

    showUOMSelectionDialogForCartItem(&window, state, &notifier, 0);
    d = openDialog<CartLineUomDialog>(window);
    QVERIFY(d);
    QTest::mouseClick(d->removeButton(), Qt::LeftButton);
    QTRY_COMPARE(state.cartItems().size(), 1);
    QCOMPARE(state.cartItems().first().uom.uom, QStringLiteral("Pcs"));
    // Removing the last box returns its 12 pieces: 17 + 12 = 29. The one piece still in the cart
    // accounts for the rest.
    QCOMPARE(state.items().first().stock, qint64(29));
}

void TestUomDialogs::theQuantityShownIsTheQuantityInTheCart_data()
{
    QTest::addColumn<bool>("cartLine"); // the dialog of a cart line of 3 pieces, else adding the item
    QTest::addColumn<QString>("typed");  // "" empties the field
    QTest::addColumn<bool>("pasted");    // put in at once, else key by key
    QTest::addColumn<QString>("reason"); // said under the field; "" when the text is the quantity

    // Whole quantities: a text that is none stays as typed, says why, and
    // nothing reaches the cart until the field shows a quantity again.
    for (const bool cartLine : {false, true}) {
        // Every text is tried in both dialogs and both ways of entry, because typing passes
        // through intermediate texts that pasting does not. The row names carry all three, so a
        // failure says which combination broke.
        const char *dialog = cartLine ? "cart line" : "adding";
        for (const bool pasted : {false, true}) {
            const char *how = pasted ? "pasted" : "typed";
            QTest::addRow("%s, 2.5 %s", dialog, how) << cartLine << "2.5" << pasted << "Whole numbers only";
            QTest::addRow("%s, 1e3 %s", dialog, how) << cartLine << "1e3" << pasted << "Not a plain number";
            QTest::addRow("%s, -1 %s", dialog, how) << cartLine << "-1" << pasted << "Must be above 0";
            QTest::addRow("%s, -4 %s", dialog, how) << cartLine << "-4" << pasted << "Must be above 0";
            QTest::addRow("%s, abc %s", dialog, how) << cartLine << "abc" << pasted << "Not a plain number";
            QTest::addRow("%s, 7 %s", dialog, how) << cartLine << "7" << pasted << "";
        }
        // Emptying is tried once for each dialog, as there is no text to paste.
        QTest::addRow("%s, emptied", dialog) << cartLine << "" << false << "Enter a number";
    }
}

// What the quantity field shows is the quantity the dialog counts with and
// puts on the cart: a text that is no quantity is kept with its reason, and
// the dialog confirms nothing while it stands.
void TestUomDialogs::theQuantityShownIsTheQuantityInTheCart()
{
    QFETCH(bool, cartLine);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, reason);
    QWidget window;
    window.resize(900, 800);
    window.show();
    RecordingNotifier notifier;
    PosState state(&notifier);
    state.setItems({item(QStringLiteral("SUG"), 30)});
    UomDialogBase *d = nullptr;
    if (cartLine) {
        QVERIFY(state.addToCart(state.items().first(), state.items().first().uomDetails.at(0), 3));
        showUOMSelectionDialogForCartItem(&window, state, &notifier, 0);
        d = openDialog<CartLineUomDialog>(window);
    } else {
        showUOMSelectionDialog(&window, state, &notifier, 0);
        d = openDialog<UomSelectionDialog>(window);
    }
    QVERIFY(d);
    // The quantity each dialog opens with: the 3 pieces of the cart line, or 1 when an item is
    // being added.
    const qint64 before = cartLine ? 3 : 1;
    QLineEdit *field = d->quantityField();
    enterFigure(field, typed, pasted);
    // Every keystroke stays.
    QCOMPARE(field->text(), typed);
    // A usable text counts as its own number. Any other leaves the opening quantity as the one to
    // expect, for instance 3 after "-4" is pasted in a cart line.
    const qint64 shown = reason.isEmpty() ? typed.toLongLong() : before;
    // Key by key the dialog holds the last quantity the field showed ("2" of
    // "2.5"); pasted, the one it had. Either way nothing reaches the cart.
    if (reason.isEmpty() || pasted)
        QCOMPARE(d->rules().quantity(), shown);
    QCOMPARE(d->quantityProblemLabel()->isVisible(), !reason.isEmpty());
    QCOMPARE(d->quantityProblemLabel()->text(), reason);
    QCOMPARE(d->confirmButton()->isEnabled(), reason.isEmpty());
    // Clicked even when it should be disabled: a refused text must hold against a press on the
    // button, not just look refused.
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    if (!reason.isEmpty()) {
        // Nothing added or changed while the field shows no quantity.
        QVERIFY(d->isVisible());
        QCOMPARE(state.cartItems().size(), cartLine ? 1 : 0);
        if (cartLine)
            QCOMPARE(state.cartItems().first().quantity, before);
        // The starting stock less what the cart already holds: 30 when adding, 27 for the line of
        // three.
        QCOMPARE(state.items().first().stock, 30 - (cartLine ? before : 0));
        // The total counts no quantity the field does not show.
        QCOMPARE(d->totalLabel()->text(), QStringLiteral("—"));
        // A quantity typed over it is the one the cart gets.
        field->selectAll();
        // The dialog must recover without being reopened. Two pieces at 500 make 1,000, and 28
        // remain in both dialogs, as the edited line replaces its three pieces instead of adding
        // to them.
        QTest::keyClicks(field, QStringLiteral("2"));
        QCOMPARE(d->totalLabel()->text(), QStringLiteral("UGX 1,000"));
        QVERIFY(!d->quantityProblemLabel()->isVisible());
        QVERIFY(d->confirmButton()->isEnabled());
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(state.cartItems().size(), 1);
        QTRY_COMPARE(state.cartItems().first().quantity, qint64(2));
        QCOMPARE(state.items().first().stock, qint64(28));
        return;
    }
    // For "7" this is 7 x 500, written "UGX 3,500". The English locale is named so that the
    // separator does not depend on the machine's settings.
    QCOMPARE(d->totalLabel()->text(), QStringLiteral("UGX ") + QLocale(QLocale::English).toString(shown * 500));
    QTRY_COMPARE(state.cartItems().size(), 1);
    QTRY_COMPARE(state.cartItems().first().quantity, shown);
    // 30 - 7 = 23 in both dialogs: the edited line goes from 3 to 7, it does not become 10.
    QCOMPARE(state.items().first().stock, 30 - shown);
}

void TestUomDialogs::controlsWearTheProgramsLook_data()
{
    QTest::addColumn<bool>("cartLine");
    QTest::newRow("adding an item") << false;
    QTest::newRow("a cart line") << true;
}

// The quantity box, its minus and plus, the rate box and Cancel are drawn in
// the program's own look, like the buttons beside them, not as the system's
// plain controls.
void TestUomDialogs::controlsWearTheProgramsLook()
{
    QFETCH(bool, cartLine);
    QWidget window;
    window.resize(900, 800);
    window.show();
    RecordingNotifier notifier;
    PosState state(&notifier);
    state.setItems({item(QStringLiteral("SUG"), 30)});
    UomDialogBase *d = nullptr;
    if (cartLine) {
        const ItemRecord sugar = state.items().first();
        QVERIFY(state.addToCart(sugar, sugar.uomDetails.at(0), 1));
        showUOMSelectionDialogForCartItem(&window, state, &notifier, 0);
        d = openDialog<CartLineUomDialog>(window);
    } else {
        showUOMSelectionDialog(&window, state, &notifier, 0);
        d = openDialog<UomSelectionDialog>(window);
    }
    QVERIFY(d);
    // Checks the style name on the widget rather than its pixels. The rate field is included
    // without its panel being opened.
    for (QLineEdit *field : {d->quantityField(), d->rateField()})
        QCOMPARE(field->property("variant").toString(), QStringLiteral("field"));
    for (QPushButton *step : {d->minusButton(), d->plusButton()})
        QCOMPARE(step->property("variant").toString(), QStringLiteral("stepper"));
    // Goes through whatever buttons the dialog contains, so one added later is checked too. The
    // message names the button that falls short.
    for (QPushButton *button : d->findChildren<QPushButton *>())
        QVERIFY2(hasProgramLook(button), qPrintable(button->objectName() + u' ' + button->text()));
    d->reject();
    // Searching for the common base type finds either of the two dialogs, so one wait serves both
    // rows.
    QTRY_VERIFY(!window.findChild<UomDialogBase *>());
}

// Takes one button through its states in order, so the counts add up: three taps start a scan and
// one of them yields a code. The busy tap and the tap without a camera leave the counts where they
// were.
void TestUomDialogs::scanButtonWithAndWithoutCamera()
{
    FakeCamera camera;
    BarcodeScanButton button(&camera);
    button.show();
    QSignalSpy started(&button, &BarcodeScanButton::started);
    QSignalSpy scanned(&button, &BarcodeScanButton::scanned);

    camera.answer = QStringLiteral("6161000000011");
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(started.size(), 1);
    QCOMPARE(scanned.size(), 1);
    QCOMPARE(scanned.at(0).at(0).toString(), QStringLiteral("6161000000011"));

    // Cancelled, or an empty answer: nothing reaches the page.
    camera.answer.reset();
    QTest::mouseClick(&button, Qt::LeftButton);
    camera.answer = QString();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(scanned.size(), 1);

    // Busy: a tap does nothing.
    button.setBusy(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(camera.scans, 3);
    button.setBusy(false);

    // No camera: the button says so and nothing starts.
    camera.present = false;
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(camera.scans, 3);
    // The cancelled and the empty scan did start, so they count here although they gave no code.
    QCOMPARE(started.size(), 3);
    QCOMPARE(button.toolTip(), BarcodeScanButton::noCameraText());
}

// Covers typing a code instead of scanning it. The result leaves through the same scanned signal,
// so a page need not know which way it came.
void TestUomDialogs::manualEntry()
{
    QWidget window;
    window.resize(600, 400);
    FakeCamera camera;
    auto *button = new BarcodeScanButton(&camera, 20, &window);
    window.show();
    QSignalSpy scanned(button, &BarcodeScanButton::scanned);

    // A long press opens "Enter Barcode"; the camera is not asked.
    QTest::mousePress(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<BarcodeInputDialog *>(), 2000);
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(camera.scans, 0);
    auto *d = window.findChild<BarcodeInputDialog *>();
    QVERIFY(d->isVisible());
    QCOMPARE(d->field()->placeholderText(), QStringLiteral("Enter barcode number"));

    // "Add" with nothing typed keeps it open.
    QTest::mouseClick(d->addButton(), Qt::LeftButton);
    QVERIFY(d->isVisible());
    // Enter submits the text as typed.
    QTest::keyClicks(d->field(), QStringLiteral(" 4445 "));
    QTest::keyClick(d->field(), Qt::Key_Return);
    QTRY_COMPARE(scanned.size(), 1);
    // The spaces are kept: the button passes on the text unchanged, and any trimming is left to
    // whoever receives it.
    QCOMPARE(scanned.at(0).at(0).toString(), QStringLiteral(" 4445 "));

    // Cancel gives nothing.
    button->enterManually();
    d = openDialog<BarcodeInputDialog>(window);
    QVERIFY(d);
    QTest::keyClicks(d->field(), QStringLiteral("99"));
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!window.findChild<BarcodeInputDialog *>());
    // Still the one code from before: the typed 99 is dropped with the dialog.
    QCOMPARE(scanned.size(), 1);
}

QTEST_MAIN(TestUomDialogs)
#include "tst_UomDialogs.moc"
