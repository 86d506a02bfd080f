/*
 * Drives the barcode overlay with synthetic key presses, clicks and a hand-moved clock, and checks
 * which codes it emits, which keys it lets through and where the focus ends. Most cases are
 * one-line scripts: play() turns each word into key events or clock steps on a fresh Page, and
 * keyScripts() compares the emitted codes, the buffer and the fields with the row. The other tests
 * cover the mode switch, the focus after a tap, the count bubble and the whole selling page from
 * scan to cart. Scan gaps come from the manual clock, so they do not depend on the machine's
 * speed.
 */
#include "AppTestEnv.h"
#include "ManualClock.h"
#include "RecordingNotifier.h"
#include "core/AppContext.h"
#include "ui/barcode/BarcodeOverlay.h"
#include "core/platform/Haptics.h"
#include "ui/pos/SupermarketPOS.h"
#include "core/pos/BarcodeScanHandler.h"
#include "core/pos/PosState.h"
#include "ui/widgets/BarrierDialog.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A focusable control that handles no key itself but records what reaches it.
class KeySink : public QWidget
{
public:
    explicit KeySink(QWidget *parent)
        : QWidget(parent)
    {
        // A plain QWidget takes no focus; with StrongFocus a click gives it the focus, which
        // tapGivesTheFocusBack() relies on.
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("KeySink"));
    }
    // Keys in the order they arrived, such as "12<Enter><Esc>".
    QString seen;

protected:
    // Keys with a name become tags, printable ones their text, the rest "<k>". Ctrl+A therefore
    // leaves "<k>a": the Control key has no text, the A that follows has.
    void keyPressEvent(QKeyEvent *e) override
    {
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter; the two need
        // separate tags because the overlay treats them differently.
        if (e->key() == Qt::Key_Return)
            seen += QStringLiteral("<Enter>");
        else if (e->key() == Qt::Key_Enter)
            seen += QStringLiteral("<KpEnter>");
        else if (e->key() == Qt::Key_Escape)
            seen += QStringLiteral("<Esc>");
        else if (!e->text().isEmpty() && e->text().at(0).unicode() >= 32)
            seen += e->text();
        else
            seen += QStringLiteral("<k>");
        // Accepted, so the key stops here and does not travel on to the parent page.
        e->accept();
    }
};

// Counts the taps instead of making them; keyScripts() expects one for each code submitted and
// none for a dropped one.
class CountingHaptics final : public Haptics
{
public:
    int impacts = 0;
    void lightImpact() override { ++impacts; }
};

// The selling page as far as the overlay cares: a control, the item search,
// a customer field and a button.
struct Page
{
    ManualClock clock;
    RecordingNotifier notifier;
    CountingHaptics haptics;
    // Members are destroyed in reverse order, so the page and its child widgets go while the
    // clock, notifier and haptics handed to the overlay still exist.
    QWidget page;
    // The page is the parent of these controls and deletes them; they must stay declared below it.
    KeySink *sink = new KeySink(&page);
    QLineEdit *search = new QLineEdit(&page);
    QLineEdit *customer = new QLineEdit(&page);
    QPushButton *button = new QPushButton(QStringLiteral("Pay"), &page);
    BarcodeOverlay *overlay = nullptr;

    Page()
    {
        auto *l = new QVBoxLayout(&page);
        l->addWidget(sink);
        l->addWidget(search);
        l->addWidget(customer);
        l->addWidget(button);
        page.resize(600, 400);
        // The overlay is given the search field because switching scanning on empties it. It is
        // not told of the customer field and must recognise that as a text field by itself.
        overlay = new BarcodeOverlay(&page, &clock, &notifier, &haptics, search);
    }

    // Keys go where a user's would go, to the focused widget, or to the page when nothing has the
    // focus. The cast is needed because a const method sees page as const.
    QWidget *target() const
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f : const_cast<QWidget *>(&page);
    }
};

// QTest's key helpers send no auto-repeat, so the event is built by hand; the last argument marks
// it as a repeat. For digits and Latin letters the Qt key equals the upper-case character, so "a"
// gives Key_A. The text must not be empty.
void pressRepeat(QWidget *target, const QString &ch)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key(ch.at(0).toUpper().unicode()), Qt::NoModifier, ch, true);
    QApplication::sendEvent(target, &press);
}

// Plays a script: words separated by blanks; a plain word is typed character by
// character into the focused widget; <...> are keys and actions.
void play(Page &p, const QString &script, BarrierDialog **dialog)
{
    // Doubled blanks give no empty step. Since blanks separate the steps, a blank to be typed has
    // to be written as <space>.
    for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
        if (!step.startsWith(u'<')) {
            // The target is looked up anew at each step, so a focus step or a dialog decides where
            // the keys after it go.
            QTest::keyClicks(p.target(), step);
        } else if (step == QLatin1String("<on>") || step == QLatin1String("<off>")) {
            // The overlay only offers a toggle, so it is used only when the mode differs: a second
            // <on> changes nothing.
            if (p.overlay->isBarcodeMode() != (step == QLatin1String("<on>")))
                p.overlay->toggleBarcodeMode();
        } else if (step == QLatin1String("<Enter>")) {
            QTest::keyClick(p.target(), Qt::Key_Return);
        } else if (step == QLatin1String("<KpEnter>")) {
            QTest::keyClick(p.target(), Qt::Key_Enter, Qt::KeypadModifier);
        } else if (step == QLatin1String("<Esc>")) {
            QTest::keyClick(p.target(), Qt::Key_Escape);
        } else if (step == QLatin1String("<space>")) {
            QTest::keyClick(p.target(), ' ');
        } else if (step == QLatin1String("<ctrl-a>")) {
            QTest::keyClick(p.target(), Qt::Key_A, Qt::ControlModifier);
        } else if (step.startsWith(QLatin1String("<repeat:"))) {
            pressRepeat(p.target(), step.mid(8, 1));
        } else if (step.startsWith(QLatin1String("<wait"))) {
            // The clock moves on and the end-of-scan timer runs when due.
            p.clock.advance(std::chrono::milliseconds(step.mid(5, step.size() - 6).toInt()));
            // Lets queued work finish before the next step. The number is cut out from position 5
            // with size - 6 characters: "<wait50>" has 8, so 2 are taken, "50".
            QCoreApplication::processEvents();
        } else if (step.startsWith(QLatin1String("<jump"))) {
            // Time passes while the event loop is busy: no timer runs.
            p.clock.setNow(p.clock.now().addMSecs(step.mid(5, step.size() - 6).toInt()));
        } else if (step == QLatin1String("<focus:sink>")) {
            p.sink->setFocus();
        } else if (step == QLatin1String("<focus:customer>")) {
            p.customer->setFocus();
        } else if (step == QLatin1String("<dialog>")) {
            *dialog = new BarrierDialog(&p.page);
            (*dialog)->open();
            (*dialog)->setFocus();
        } else {
            // Ends the run, so that a misspelt step cannot pass as one that does nothing.
            qFatal("unknown step %s", qPrintable(step));
        }
    }
}

} // namespace

class TestBarcodeOverlay : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with keyScripts() by its name and runs that slot once for each row.
    void keyScripts_data();
    void keyScripts();
    void modeSwitch();
    void tapGivesTheFocusBack();
    void bubbleShowsTheCount();
    void sellingPageScansIntoTheCart();
};

void TestBarcodeOverlay::keyScripts_data()
{
    // The column names must match the QFETCH names in keyScripts(), and each row gives its values
    // in this order.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("buffer");      // left over at the end
    QTest::addColumn<QString>("sinkSaw");     // keys that reached the focused control
    QTest::addColumn<QString>("customerText");

    QTest::newRow("Enter ends a code") << "<on> 6161000000011 <Enter>" << QStringList{"6161000000011"} << "" << "" << "";
    QTest::newRow("keypad Enter passes; the pause ends the code")
        << "<on> <focus:sink> 4445 <KpEnter> <wait50>" << QStringList{"4445"} << "" << "<KpEnter>" << "";
    // The same keys without the pause: the four digits are still waiting in the buffer, and no
    // code has been sent.
    QTest::newRow("keypad Enter alone submits nothing") << "<on> <focus:sink> 4445 <KpEnter>" << QStringList{} << "4445"
                                                        << "<KpEnter>" << "";
    QTest::newRow("Escape drops the code") << "<on> 123 <Esc> 456 <Enter>" << QStringList{"456"} << "" << "" << "";
    QTest::newRow("Escape drops the pending timer too") << "<on> 123 <Esc> <wait60>" << QStringList{} << "" << "" << "";
    // Exactly 50 ms is already enough to end a code; the next row stays 1 ms below that.
    QTest::newRow("a 50 ms gap ends a code") << "<on> 12 <wait50> 34 <Enter>" << QStringList{"12", "34"} << "" << "" << "";
    // The two gaps add up to 98 ms, yet the code stays whole: the limit runs from the latest
    // character, not from the first.
    QTest::newRow("49 ms gaps keep it going") << "<on> 12 <wait49> 3 <wait49> 4 <Enter>" << QStringList{"1234"} << "" << ""
                                              << "";
    // The timer never ran, so the overlay has to see the 60 ms when the 3 arrives, send "12" first
    // and start a new code with the 3.
    QTest::newRow("a gap the timer missed still ends the code") << "<on> 12 <jump60> 3 <Enter>" << QStringList{"12", "3"}
                                                                << "" << "" << "";
    QTest::newRow("hand typing: every character alone") << "<on> 7 <wait80> 8 <wait80>" << QStringList{"7", "8"} << "" << ""
                                                        << "";
    QTest::newRow("a focused text field takes the keys") << "<on> <focus:customer> 123 <Enter> <wait60>" << QStringList{}
                                                         << "" << "" << "123";
    // The digits typed before the move are neither sent as a code nor passed on to the field.
    QTest::newRow("the field taking focus mid-code drops it") << "<on> 12 <focus:customer> <wait60>" << QStringList{} << ""
                                                              << "" << "";
    QTest::newRow("mode off: every key passes") << "<focus:sink> 12 <Enter> <Esc> <wait60>" << QStringList{} << ""
                                                << "12<Enter><Esc>" << "";
    QTest::newRow("mode on: a focused control loses the keys") << "<on> <focus:sink> 12 <Enter>" << QStringList{"12"} << ""
                                                               << "" << "";
    // The repeated 2 reaches the control and stays out of the code, which is only "1".
    QTest::newRow("key repeats pass") << "<on> <focus:sink> 1 <repeat:2> <Enter>" << QStringList{"1"} << "" << "2" << "";
    // The Control key itself (no text), then Ctrl+A: a shortcut, not a character.
    QTest::newRow("control chords pass") << "<on> <focus:sink> <ctrl-a> 5 <Enter>" << QStringList{"5"} << "" << "<k>a" << "";
    QTest::newRow("a space is a character") << "<on> A <space> b <Enter>" << QStringList{"A b"} << "" << "" << "";
    QTest::newRow("Enter on an empty buffer does nothing") << "<on> <Enter> <Enter>" << QStringList{} << "" << "" << "";
    // The wait shows that no timer fires after switching off; the next code is "3", not "123".
    QTest::newRow("switching off drops the code") << "<on> 12 <off> <wait60> <on> 3 <Enter>" << QStringList{"3"} << "" << ""
                                                  << "";
    // Scanning is on, but the focus is in the dialog, so its digits and Enter make no code.
    QTest::newRow("a dialog over the page keeps its keys") << "<on> <dialog> 12 <Enter>" << QStringList{} << "" << "" << "";
}

void TestBarcodeOverlay::keyScripts()
{
    QFETCH(QString, script);
    QFETCH(QStringList, codes);
    QFETCH(QString, buffer);
    QFETCH(QString, sinkSaw);
    QFETCH(QString, customerText);

    Page p;
    p.page.show();
    // Without an active window there is no focus widget, and play() would send every key to the
    // page itself.
    QApplication::setActiveWindow(&p.page);
    QVERIFY(QTest::qWaitForWindowActive(&p.page));
    // A spy records only what is emitted after it is made, so it has to come before play().
    QSignalSpy scanned(p.overlay, &BarcodeOverlay::barcodeScanned);
    BarrierDialog *dialog = nullptr;

    play(p, script, &dialog);

    QStringList got;
    for (const QList<QVariant> &args : scanned)
        got << args.at(0).toString();
    // The lists are compared whole, so a missing, extra or reordered code fails the row.
    QCOMPARE(got, codes);
    QCOMPARE(p.overlay->buffer(), buffer);
    QCOMPARE(p.sink->seen, sinkSaw);
    QCOMPARE(p.customer->text(), customerText);
    QCOMPARE(p.haptics.impacts, codes.size());
    // Null unless the script had a <dialog> step; deleting null does nothing.
    delete dialog;
}

void TestBarcodeOverlay::modeSwitch()
{
    Page p;
    p.page.show();
    // Made before the event loop runs, since the first signal comes only after a frame has been
    // drawn.
    QSignalSpy mode(p.overlay, &BarcodeOverlay::barcodeModeChanged);
    // After the first frame the page learns that scanner mode is off.
    QVERIFY(mode.wait(1000));
    // takeFirst() also removes the entry, so each later check reads the next change of mode.
    QCOMPARE(mode.takeFirst().at(0).toBool(), false);

    p.search->setText(QStringLiteral("sugar"));
    p.overlay->toggleBarcodeMode();
    QVERIFY(p.overlay->isBarcodeMode());
    QCOMPARE(mode.takeFirst().at(0).toBool(), true);
    QCOMPARE(p.search->text(), QString()); // scanning empties the search
    QCOMPARE(p.notifier.lastShown().message, QStringLiteral("Barcode Scanner Activated\nSearch is disabled while scanning"));
    QCOMPARE(p.notifier.lastShown().options.isError, false);
    QCOMPARE(p.notifier.lastShown().options.durationMs, 3000);
    // Polled, because the dot may need some time to reach its new colour.
    QTRY_COMPARE(p.overlay->dotColour(), QColor(0x2E, 0x7D, 0x32));

    p.search->setText(QStringLiteral("rice"));
    QTest::mouseClick(p.overlay, Qt::LeftButton); // the pill
    QVERIFY(!p.overlay->isBarcodeMode());
    QCOMPARE(mode.takeFirst().at(0).toBool(), false);
    QCOMPARE(p.search->text(), QStringLiteral("rice")); // switching off leaves it
    QCOMPARE(p.notifier.lastShown().message,
             QStringLiteral("Barcode Scanner Deactivated\nYou can now search and type normally"));
    QCOMPARE(p.notifier.lastShown().options.isError, true);
    QTRY_COMPARE(p.overlay->dotColour(), QColor(0xE5, 0x39, 0x35));
    // Bottom left of the page, 16 from both edges.
    QCOMPARE(p.overlay->geometry().bottomLeft(), QPoint(16, p.page.height() - 16 - 1));
}

void TestBarcodeOverlay::tapGivesTheFocusBack()
{
    Page p;
    p.page.show();
    QApplication::setActiveWindow(&p.page);
    QVERIFY(QTest::qWaitForWindowActive(&p.page));
    p.overlay->toggleBarcodeMode();
    QSignalSpy clicked(p.button, &QPushButton::clicked);
    QSignalSpy scanned(p.overlay, &BarcodeOverlay::barcodeScanned);

    // The button still works, and scanning goes on after it.
    QTest::mouseClick(p.button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    // Polled, as the focus may come back only after the click has returned.
    QTRY_COMPARE(QApplication::focusWidget(), p.overlay);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("99"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(scanned.size(), 1);

    // A tap into a text field leaves the focus there.
    QTest::mouseClick(p.customer, Qt::LeftButton);
    // Gives the overlay its chance to take the focus back, so that the next check proves it did
    // not.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), p.customer);
    QVERIFY(p.overlay->isTextFieldFocused());

    // Mode off: a tap leaves the focus where it went.
    p.overlay->toggleBarcodeMode();
    QTest::mouseClick(p.sink, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), p.sink);
}

void TestBarcodeOverlay::bubbleShowsTheCount()
{
    Page p;
    p.page.show();
    QApplication::setActiveWindow(&p.page);
    QVERIFY(QTest::qWaitForWindowActive(&p.page));
    auto *bubble = p.page.findChild<QWidget *>(QStringLiteral("ScanBubble"));
    QVERIFY(bubble);
    QVERIFY(!bubble->isVisible());
    p.overlay->toggleBarcodeMode();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6161"));
    QVERIFY(bubble->isVisible());
    // The bubble's lower edge is 60 above the page's: 400 - 60 - 1 = 339.
    QCOMPARE(bubble->geometry().bottom(), p.page.height() - 60 - 1);
    // No event loop turn follows, so advance() itself has to run the timer that ends the code and
    // hides the bubble.
    p.clock.advance(50ms);
    QVERIFY(!bubble->isVisible());
}

void TestBarcodeOverlay::sellingPageScansIntoTheCart()
{
    // Declared before the page, so the page is destroyed first and never outlives the clock,
    // notifier and environment it uses.
    ManualClock clock;
    RecordingNotifier notifier;
    AppTestEnv env;
    AppContext ctx = env.contextWith({.clock = &clock, .notifier = &notifier});
    SupermarketPOS page(ctx);
    QJsonObject unit;
    unit.insert(QStringLiteral("uom"), QStringLiteral("Pcs"));
    unit.insert(QStringLiteral("conversion_factor"), 1);
    unit.insert(QStringLiteral("price"), 5000);
    QJsonObject sugar;
    sugar.insert(QStringLiteral("item_code"), QStringLiteral("SUG-1"));
    sugar.insert(QStringLiteral("item_name"), QStringLiteral("Kakira Sugar 1kg"));
    sugar.insert(QStringLiteral("stock"), 10);
    sugar.insert(QStringLiteral("barcode"), QStringLiteral("6161000000011"));
    sugar.insert(QStringLiteral("uom_details"), QJsonArray{unit});
    // The item goes straight into the page's state, so no server answer is needed.
    page.state().setItems({ItemRecord::fromJson(sugar)});
    page.resize(1200, 800);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    // The overlay is not there at once after show(), so it is polled for before its first use.
    QTRY_VERIFY(page.barcodeOverlay());
    QVERIFY(!page.barcodeMode());
    QVERIFY(page.searchField()->isEnabled());

    page.barcodeOverlay()->toggleBarcodeMode();
    QVERIFY(page.barcodeMode());
    QVERIFY(!page.searchField()->isEnabled());
    QCOMPARE(page.searchField()->placeholderText(), QStringLiteral("Scanner Active - Search Disabled"));

    // Two scans of one item by different routes: its barcode ended by Enter, then its item code
    // ended by the 50 ms pause.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("6161000000011"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SUG-1"));
    clock.advance(std::chrono::milliseconds(50));
    // Both scans land on one cart line: quantity 2, and the stock falls from 10 to 8. The message
    // gives the line's new quantity, not the one just added.
    QCOMPARE(page.state().cartItems().size(), 1);
    QCOMPARE(page.state().cartItems().first().quantity, qint64(2));
    QCOMPARE(page.state().items().first().stock, qint64(8));
    QCOMPARE(notifier.lastMessage(), QStringLiteral("Added: Kakira Sugar 1kg\nQuantity: 2 Pcs"));
    QVERIFY(!page.scanHandler().isProcessingScan());
}

// The Q_OBJECT class is declared in a .cpp file, so the generated .moc has to be included below
// it.
QTEST_MAIN(TestBarcodeOverlay)
#include "tst_BarcodeOverlay.moc"
