// The new purchase dialog on screen: steps, line fields as typed, the three
// line layouts, the empty catalogue, round amounts and a post that outlives
// the dialog.
#include "SamplePurchasing.h"
#include "FigureEntry.h"
#include "ShellTestEnv.h"
#include "ui/purchasing/NewPurchaseScreen.h"
#include "ui/purchasing/PurchaseItemsStep.h"
#include "core/purchasing/PurchaseLinesModel.h"
#include "core/format/Cents.h"
#include "ui/app/MainWindow.h"
#include "ui/style/AppStyle.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include "core/catalogue/ItemFetchService.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QJsonObject nailsAsServed()
{
    return QJsonDocument::fromJson(R"({"item_name": "Nails", "valuation_rate": 500,
        "uom_conversion_details": [{"uom": "Nos", "conversion_factor": 1}, {"uom": "Box", "conversion_factor": 12}]})")
        .object();
}

PurchaseItem nails()
{
    return *PurchaseItem::fromJson(QStringLiteral("NAILS"), nailsAsServed());
}

// Sold by the piece, the dozen and the carton.
PurchaseItem soap()
{
    return *PurchaseItem::fromJson(QStringLiteral("SOAP"),
                                   QJsonDocument::fromJson(R"({"item_name": "Geisha Bathing Soap 225g", "valuation_rate": 35568,
                                       "uom_conversion_details": [{"uom": "Pcs", "conversion_factor": 1},
                                                                  {"uom": "Dozen", "conversion_factor": 12},
                                                                  {"uom": "Carton", "conversion_factor": 24}]})")
                                       .object());
}

template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

struct Fixture
{
    ShellTestEnv env;
    QWidget window;
    int created = 0;
    std::unique_ptr<NewPurchaseScreen> screen;

    explicit Fixture(int width = 1400, QList<PurchaseItem> items = {nails()}, int height = 900)
    {
        env.signIn(QStringLiteral("Admin"));
        window.resize(width, height);
        window.show();
        screen = std::make_unique<NewPurchaseScreen>(env.server.baseUrl(), &window, env.ctx, items, [this] { ++created; },
                                                     QStringList{"Cash", "Bank Transfer"},
                                                     QList<Supplier>{{"Nile Breweries", "Nile Breweries"}});
        screen->open();
        QCoreApplication::processEvents();
    }

    void toItemsStep()
    {
        auto *options = child<QListWidget>(screen.get(), "SupplierOptions");
        QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, options->visualItemRect(options->item(0)).center());
        QTest::mouseClick(screen->mainButton(), Qt::LeftButton);
        QCOMPARE(screen->currentStep(), 1);
    }

    PurchaseLineEditor *addLine()
    {
        QTest::mouseClick(child<QPushButton>(screen.get(), "AddItem"), Qt::LeftButton);
        const int row = screen->lines().rowCount() - 1;
        PurchaseLineEditor *e = screen->itemsStep()->editorAt(row);
        if (e)
            screen->lines().chooseItem(row, nails());
        return e;
    }
};

} // namespace

class TestNewPurchaseScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void stepsAndTheMainButton();
    void quantityTypedKeyByKey();
    void theQuantityShownIsTheQuantityPosted_data();
    void theQuantityShownIsTheQuantityPosted();
    void paymentAmountStaysAsTyped_data();
    void paymentAmountStaysAsTyped();
    void removingTheMiddleLine();
    void layouts_data();
    void layouts();
    void unitAndAmountShowWhole_data();
    void unitAndAmountShowWhole();
    void emptyCatalogue();
    void roundAmountsArePlainDecimals();
    void closingDuringPost_data();
    void closingDuringPost();
};

void TestNewPurchaseScreen::initTestCase()
{
    AppStyle::install(*qApp); // as the program has it
}

void TestNewPurchaseScreen::stepsAndTheMainButton()
{
    Fixture f;
    NewPurchaseScreen *s = f.screen.get();
    QCOMPARE(s->mainButton()->text(), QStringLiteral("Continue"));
    QVERIFY(!s->backButton()->isVisible());
    QTest::keyClicks(child<QLineEdit>(s, "SupplierSearch"), "Nile Breweries");
    QVERIFY(!s->mainButton()->isEnabled()); // typed, not chosen
    f.toItemsStep();
    QVERIFY(s->backButton()->isVisible());
    QVERIFY(child<QLabel>(s, "NoItemsAdded")->isVisible());
    QCOMPARE(child<QLabel>(s, "CatalogueBadge")->text(), QStringLiteral("1 item"));
    QTest::mouseClick(child<QPushButton>(s, "AddItem"), Qt::LeftButton);
    QVERIFY(!s->mainButton()->isEnabled()); // a line without an item
    QCOMPARE(child<QLabel>(s, "ItemsTotal")->text(), QStringLiteral("0"));
    s->lines().chooseItem(0, nails());
    QVERIFY(s->mainButton()->isEnabled());
    QTest::mouseClick(s->backButton(), Qt::LeftButton);
    QCOMPARE(s->currentStep(), 0);
    QVERIFY(child<QLabel>(s, "SelectedSupplierName")->isVisible()); // the choice stays
    QTest::mouseClick(s->mainButton(), Qt::LeftButton);
    QTest::mouseClick(s->mainButton(), Qt::LeftButton);
    QCOMPARE(s->currentStep(), 2);
    QCOMPARE(s->mainButton()->text(), QStringLiteral("Create Order"));
    QVERIFY(s->mainButton()->isEnabled()); // unpaid
    QCOMPARE(child<QLabel>(s, "SummaryItems")->text(), QStringLiteral("1 item"));
    QTest::mouseClick(child<QPushButton>(s, "PaidToggle"), Qt::LeftButton);
    QVERIFY(!s->mainButton()->isEnabled());
    for (QPushButton *chip : s->findChildren<QPushButton *>("ModeChip"))
        if (chip->text() == QStringLiteral("Bank Transfer"))
            QTest::mouseClick(chip, Qt::LeftButton);
    QVERIFY(child<QLineEdit>(s, "ReferenceField")->isVisible());
    QTest::keyClicks(child<QLineEdit>(s, "AmountField"), "500");
    QVERIFY(s->mainButton()->isEnabled()); // an empty reference is allowed
    for (QPushButton *chip : s->findChildren<QPushButton *>("ModeChip"))
        if (chip->text() == QStringLiteral("Cash"))
            QTest::mouseClick(chip, Qt::LeftButton);
    QVERIFY(!child<QLineEdit>(s, "ReferenceField")->isVisible());
    QTest::mouseClick(child<QPushButton>(s, "UnpaidToggle"), Qt::LeftButton);
    QVERIFY(!child<QLineEdit>(s, "AmountField")->isVisible());
    QCOMPARE(child<QLineEdit>(s, "AmountField")->text(), QStringLiteral("500")); // kept for a return to Paid
}

void TestNewPurchaseScreen::quantityTypedKeyByKey()
{
    Fixture f;
    f.toItemsStep();
    PurchaseLineEditor *e = f.addLine();
    QVERIFY(e);
    QLineEdit *qty = e->quantityField();
    QWidget *top = f.screen->window();
    top->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(top));
    qty->setFocus();
    qty->selectAll();
    QTest::keyClicks(qty, "12.5");
    QCOMPARE(qty->text(), QStringLiteral("12.5"));
    QCOMPARE(f.screen->lines().line(0).qty, 12.5);
    QCOMPARE(e->amountLabel()->text(), QStringLiteral("UGX 6250.0"));
    QTest::mouseClick(e->plusButton(), Qt::LeftButton);
    QCOMPARE(qty->text(), QStringLiteral("13.5"));
    qty->setFocus();
    qty->selectAll();
    QTest::keyClicks(qty, "abc");
    QCOMPARE(qty->text(), QStringLiteral("abc")); // kept as typed, with its reason
    QCOMPARE(e->quantityReason()->text(), QStringLiteral("Not a plain number"));
    QVERIFY(e->quantityReason()->isVisible());
    QCOMPARE(f.screen->lines().line(0).qty, 13.5);
    e->rateField()->setFocus(); // leaving the field keeps it and its reason
    QCOMPARE(qty->text(), QStringLiteral("abc"));
    QVERIFY(e->quantityReason()->isVisible());
    QVERIFY(!f.screen->mainButton()->isEnabled());
    QLineEdit *rate = e->rateField();
    rate->selectAll();
    QTest::keyClicks(rate, "2.5");
    QCOMPARE(rate->text(), QStringLiteral("2.5"));
    QCOMPARE(f.screen->lines().line(0).rate, 2.5);
}

void TestNewPurchaseScreen::theQuantityShownIsTheQuantityPosted_data()
{
    QTest::addColumn<bool>("rate"); // the rate field, else the quantity field
    QTest::addColumn<QString>("typed"); // "" empties the field
    QTest::addColumn<bool>("pasted");   // put in at once, else key by key
    QTest::addColumn<QString>("reason"); // said under the field; "" when the text is the line's figure
    QTest::addColumn<double>("posted");  // what the line holds and the shop is sent

    // Fractions are quantities here, written as plain decimals. Every key
    // stays; a text that is no such figure says why and the step waits.
    for (const bool pasted : {false, true}) {
        const char *how = pasted ? "pasted" : "typed";
        QTest::addRow("quantity, 2.5 %s", how) << false << "2.5" << pasted << "" << 2.5;
        QTest::addRow("quantity, 2,5 %s", how) << false << "2,5" << pasted << "Not a plain number" << 1.0;
        QTest::addRow("quantity, 1e3 %s", how) << false << "1e3" << pasted << "Not a plain number" << 1.0;
        QTest::addRow("quantity, -1 %s", how) << false << "-1" << pasted << "Must be above 0" << 1.0;
        QTest::addRow("quantity, abc %s", how) << false << "abc" << pasted << "Not a plain number" << 1.0;
        QTest::addRow("rate, 2.5 %s", how) << true << "2.5" << pasted << "" << 2.5;
        QTest::addRow("rate, 2,5 %s", how) << true << "2,5" << pasted << "Not a plain number" << 500.0;
        QTest::addRow("rate, 1e3 %s", how) << true << "1e3" << pasted << "Not a plain number" << 500.0;
        QTest::addRow("rate, -1 %s", how) << true << "-1" << pasted << "Must be above 0" << 500.0;
        QTest::addRow("rate, abc %s", how) << true << "abc" << pasted << "Not a plain number" << 500.0;
    }
    QTest::newRow("quantity, .5 typed") << false << ".5" << false << "" << 0.5;
    QTest::newRow("quantity, -4 typed") << false << "-4" << false << "Must be above 0" << 1.0;
    QTest::newRow("quantity, emptied") << false << "" << false << "Enter a number" << 1.0;
    QTest::newRow("rate, emptied") << true << "" << false << "Enter a number" << 500.0;
    // More digits than a line keeps.
    QTest::newRow("quantity, 0.1000000000000000001 typed") << false << "0.1000000000000000001" << false << "Too many digits" << 1.0;
    QTest::newRow("quantity, 12345678901234567 pasted") << false << "12345678901234567" << true << "Too many digits" << 1.0;
}

// What the quantity and rate fields show is what the line holds, its amount
// counts and the shop is sent, to the last digit; while a field shows a text
// that is no figure, it says why and the purchase goes no further.
void TestNewPurchaseScreen::theQuantityShownIsTheQuantityPosted()
{
    QFETCH(bool, rate);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, reason);
    QFETCH(double, posted);
    Fixture f;
    SamplePurchasing &purchasing = SamplePurchasing::of(*f.env.backend);
    purchasing.items.insert(QStringLiteral("NAILS"), nailsAsServed());
    const qsizetype invoicesBefore = purchasing.invoices.size();
    f.toItemsStep();
    PurchaseLineEditor *e = f.addLine();
    QVERIFY(e);
    QLineEdit *field = rate ? e->rateField() : e->quantityField();
    QLabel *why = rate ? e->rateReason() : e->quantityReason();
    enterFigure(field, typed, pasted);
    // Every keystroke stays, also once the field is left (a figure is then
    // written as the line holds it: .5 as 0.5).
    QCOMPARE(field->text(), typed);
    Q_EMIT field->editingFinished();
    if (!reason.isEmpty())
        QCOMPARE(field->text(), typed);
    QCOMPARE(why->isVisible(), !reason.isEmpty());
    QCOMPARE(why->text(), reason);
    if (reason.isEmpty() || pasted) {
        // Key by key, the line holds the last figure the field showed ("2" of "2,5").
        QCOMPARE(rate ? f.screen->lines().line(0).rate : f.screen->lines().line(0).qty, posted);
        QCOMPARE(f.screen->lines().line(0).amount, posted * (rate ? 1 : 500));
    }
    QCOMPARE(f.screen->mainButton()->isEnabled(), reason.isEmpty());
    // The line's amount and the total count no figure the field does not show.
    QLabel *total = child<QLabel>(f.screen.get(), "ItemsTotal");
    if (!reason.isEmpty()) {
        QCOMPARE(e->amountLabel()->text(), QStringLiteral("—"));
        QCOMPARE(total->text(), QStringLiteral("—"));
    } else {
        QCOMPARE(total->text(), Cents::format(f.screen->lines().line(0).amount));
    }

    QTest::mouseClick(f.screen->mainButton(), Qt::LeftButton);
    if (!reason.isEmpty()) {
        // Nothing goes on while the field shows another figure than its line.
        QCOMPARE(f.screen->currentStep(), 1);
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("3"));
        posted = 3;
        QCOMPARE(e->amountLabel()->text(), rate ? QStringLiteral("UGX 3.0") : QStringLiteral("UGX 1500.0"));
        QCOMPARE(total->text(), Cents::format(rate ? 3.0 : 1500.0));
        QVERIFY(!why->isVisible());
        QVERIFY(f.screen->mainButton()->isEnabled());
        QTest::mouseClick(f.screen->mainButton(), Qt::LeftButton);
    }
    QCOMPARE(f.screen->currentStep(), 2);
    QTest::mouseClick(f.screen->mainButton(), Qt::LeftButton);
    // Booked by the shop's own route as the field showed it.
    QTRY_COMPARE(f.created, 1);
    QCOMPARE(purchasing.invoices.size(), invoicesBefore + 1);
    const QJsonArray lines = purchasing.invoices.last().toObject().value(QLatin1String("items")).toArray();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0).toObject().value(QLatin1String(rate ? "rate" : "qty")).toDouble(), posted);
}

void TestNewPurchaseScreen::paymentAmountStaysAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason"); // "" when the amount is what was typed
    QTest::newRow("1e3") << "1e3" << "Not a plain number";
    QTest::newRow("2,5") << "2,5" << "Not a plain number";
    QTest::newRow("-5") << "-5" << "Must be above 0";
    QTest::newRow("abc") << "abc" << "Not a plain number";
    QTest::newRow("250.5") << "250.5" << "";
}

// The amount paid is what the field shows: a text that is none says why
// under the field and the order is not made on it.
void TestNewPurchaseScreen::paymentAmountStaysAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    Fixture f;
    NewPurchaseScreen *s = f.screen.get();
    f.toItemsStep();
    QVERIFY(f.addLine());
    QTest::mouseClick(s->mainButton(), Qt::LeftButton);
    QCOMPARE(s->currentStep(), 2);
    QTest::mouseClick(child<QPushButton>(s, "PaidToggle"), Qt::LeftButton);
    for (QPushButton *chip : s->findChildren<QPushButton *>("ModeChip"))
        if (chip->text() == QStringLiteral("Cash"))
            QTest::mouseClick(chip, Qt::LeftButton);
    auto *amount = child<QLineEdit>(s, "AmountField");
    QTest::keyClicks(amount, typed);
    QCOMPARE(amount->text(), typed);
    auto *why = child<QLabel>(s, "AmountReason");
    QCOMPARE(why->isVisible(), !reason.isEmpty());
    QCOMPARE(why->text(), reason);
    QCOMPARE(s->mainButton()->isEnabled(), reason.isEmpty());
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("300"));
    QVERIFY(!why->isVisible());
    QVERIFY(s->mainButton()->isEnabled());
}

void TestNewPurchaseScreen::removingTheMiddleLine()
{
    Fixture f;
    f.toItemsStep();
    for (int i = 0; i < 3; ++i)
        QVERIFY(f.addLine());
    f.screen->lines().typeQuantity(2, "7");
    QTest::mouseClick(f.screen->itemsStep()->editorAt(1)->deleteButton(), Qt::LeftButton);
    QCOMPARE(f.screen->lines().rowCount(), 2);
    PurchaseLineEditor *moved = f.screen->itemsStep()->editorAt(1);
    QCOMPARE(moved->positionLabel()->text(), QStringLiteral("2"));
    QCOMPARE(moved->quantityField()->text(), QStringLiteral("7"));
    QCOMPARE(child<QLabel>(f.screen.get(), "ItemsTotal")->text(), QStringLiteral("4,000"));
    QTest::mouseClick(f.screen->itemsStep()->editorAt(0)->deleteButton(), Qt::LeftButton);
    QTest::mouseClick(f.screen->itemsStep()->editorAt(0)->deleteButton(), Qt::LeftButton);
    QVERIFY(child<QLabel>(f.screen.get(), "NoItemsAdded")->isVisible());
}

void TestNewPurchaseScreen::layouts_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("wide") << 1400 << QStringList{};
    QTest::newRow("medium") << 1000 << QStringList{"Qty", "Rate", "UOM", "Amount"};
    QTest::newRow("narrow") << 760 << QStringList{"Quantity", "Rate", "Unit", "Amount", "Line Total"};
}

void TestNewPurchaseScreen::layouts()
{
    QFETCH(int, width);
    QFETCH(QStringList, captions);
    Fixture f(width);
    f.toItemsStep();
    PurchaseLineEditor *e = f.addLine();
    QStringList shown;
    for (QLabel *l : e->findChildren<QLabel *>())
        if (l->isVisible() && QStringList{"Qty", "Quantity", "Rate", "UOM", "Unit", "Amount", "Line Total"}.contains(l->text()))
            shown << l->text();
    std::sort(shown.begin(), shown.end());
    std::sort(captions.begin(), captions.end());
    QCOMPARE(shown, captions);
    QCOMPARE(e->unitSelector()->itemText(0), QStringLiteral("NOS"));
}

void TestNewPurchaseScreen::unitAndAmountShowWhole_data()
{
    QTest::addColumn<QSize>("display");
    QTest::newRow("1600 x 1000") << QSize(1600, 1000);
    QTest::newRow("1024 x 700") << QSize(1024, 700);
}

// A line bought by the carton: the unit box has room for "CARTON" beside its
// mark, and the line's amount is not cut, whatever the window.
void TestNewPurchaseScreen::unitAndAmountShowWhole()
{
    QFETCH(QSize, display);
    const QSize window = MainWindow::windowPixelsFor(display);
    Fixture f(window.width(), {soap()}, window.height());
    f.toItemsStep();
    QTest::mouseClick(child<QPushButton>(f.screen.get(), "AddItem"), Qt::LeftButton);
    f.screen->lines().chooseItem(0, soap());
    f.screen->lines().pickUom(0, QStringLiteral("Carton"));
    f.screen->lines().typeQuantity(0, QStringLiteral("30"));
    PurchaseLineEditor *e = f.screen->itemsStep()->editorAt(0);
    QVERIFY(e);
    QComboBox *unit = e->unitSelector();
    QTRY_VERIFY(unit->isVisible());
    QCOMPARE(unit->currentText(), QStringLiteral("CARTON"));
    QStyleOptionComboBox option;
    option.initFrom(unit);
    option.currentText = unit->currentText();
    option.subControls = QStyle::SC_All;
    const QRect field = unit->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, unit);
    QVERIFY2(field.width() >= unit->fontMetrics().horizontalAdvance(unit->currentText()),
             qPrintable(QStringLiteral("%1 of %2").arg(field.width()).arg(unit->fontMetrics().horizontalAdvance(unit->currentText()))));
    QLabel *amount = e->amountLabel();
    QVERIFY(amount->isVisible());
    QVERIFY(amount->text().size() > 12); // a large amount
    QVERIFY2(amount->width() >= amount->sizeHint().width(),
             qPrintable(QStringLiteral("%1: %2 of %3").arg(amount->text()).arg(amount->width()).arg(amount->sizeHint().width())));
}

void TestNewPurchaseScreen::emptyCatalogue()
{
    Fixture f(1400, {});
    f.toItemsStep();
    QTRY_VERIFY(child<QWidget>(f.screen.get(), "ItemsErrorPanel")->isVisible());
    QCOMPARE(child<QLabel>(f.screen.get(), "ItemsError")->text(), QStringLiteral("Items are still loading. Please wait or refresh."));
    QTest::mouseClick(child<QPushButton>(f.screen.get(), "RefreshItems"), Qt::LeftButton);
    QCOMPARE(f.env.notifier.messages(), QStringList{"Cannot refresh items. Please close and reopen."});
    QVERIFY(!f.screen->mainButton()->isEnabled());
    QTest::mouseClick(child<QPushButton>(f.screen.get(), "GoBack"), Qt::LeftButton);
    QCOMPARE(f.screen->currentStep(), 0);
}

void TestNewPurchaseScreen::roundAmountsArePlainDecimals()
{
    Fixture f;
    f.toItemsStep();
    PurchaseLineEditor *e = f.addLine();
    QVERIFY(e);
    QLineEdit *qty = e->quantityField();
    qty->selectAll();
    QTest::keyClicks(qty, "400");
    QCOMPARE(f.screen->lines().line(0).qty, 400.0);
    QCOMPARE(e->amountLabel()->text(), QStringLiteral("UGX 200000.0"));
    QLineEdit *rate = e->rateField();
    rate->selectAll();
    QTest::keyClicks(rate, "1250000");
    QCOMPARE(f.screen->lines().line(0).rate, 1250000.0);
    QCOMPARE(e->amountLabel()->text(), QStringLiteral("UGX 500000000.0"));
    QTest::mouseClick(e->plusButton(), Qt::LeftButton);
    e->rateField()->setFocus(); // the field shows the line again
    QCOMPARE(qty->text(), QStringLiteral("401"));
    QCOMPARE(rate->text(), QStringLiteral("1250000"));
    // An exponent is no number here: "2e+050" is never 2×10⁵⁰ nor 2050; it
    // stays as typed, says why, and the purchase waits.
    qty->setFocus();
    qty->selectAll();
    QTest::keyClicks(qty, "2e+050");
    QCOMPARE(qty->text(), QStringLiteral("2e+050"));
    QCOMPARE(e->quantityReason()->text(), QStringLiteral("Not a plain number"));
    QCOMPARE(f.screen->lines().line(0).qty, 2.0); // the last figure the field showed
    QVERIFY(!f.screen->mainButton()->isEnabled());
}

void TestNewPurchaseScreen::closingDuringPost_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<bool>("deleted"); // the dialog is gone, not only closed
    QTest::newRow("recorded") << true << false;
    QTest::newRow("recorded, dialog deleted") << true << true;
    QTest::newRow("refused") << false << false;
    QTest::newRow("refused, dialog deleted") << false << true;
}

void TestNewPurchaseScreen::closingDuringPost()
{
    QFETCH(bool, recorded);
    QFETCH(bool, deleted);
    Fixture f;
    const QString post = QStringLiteral("stock.purchase_order.create_purchase_invoices_updated");
    f.env.server.onMethod("POST", post, [recorded](const FakeRequest &) {
        FakeResponse r = recorded ? FakeResponse::message(QStringLiteral("success"))
                                  : FakeResponse::message(QJsonObject{{QStringLiteral("error"), QStringLiteral("Supplier is frozen")}});
        r.delayMs = 300;
        return r;
    });
    f.toItemsStep();
    QVERIFY(f.addLine());
    f.screen->lines().typeQuantity(0, "500");
    QSignalSpy stockChanged(f.env.items.get(), &ItemFetchService::stockChanged);
    QTest::mouseClick(f.screen->mainButton(), Qt::LeftButton);
    QTest::mouseClick(f.screen->mainButton(), Qt::LeftButton);
    QVERIFY(f.screen->isSubmitting());
    QVERIFY(!f.screen->mainButton()->isEnabled());
    f.screen->reject();
    if (deleted)
        f.screen.reset();
    QTRY_COMPARE(f.env.server.requestsTo(post).size(), 1);
    // The outcome is still applied and told: the dashboard reloads after a
    // recorded purchase, a refusal names the supplier and the amount.
    QTRY_COMPARE(f.env.notifier.messages().size(), 1);
    QCOMPARE(f.created, recorded ? 1 : 0);
    // Goods that came in make the catalogue's figures out of date (the inventory reloads).
    QCOMPARE(stockChanged.size(), recorded ? 1 : 0);
    QCOMPARE(f.env.items->isMemoryStale(), recorded);
    const RecordingNotifier::Shown shown = f.env.notifier.shown().constFirst();
    if (recorded) {
        // Named by its supplier and amount (this answer names no invoice).
        QCOMPARE(shown.message, QStringLiteral("Purchase from Nile Breweries for UGX 250,000 was recorded."));
        QVERIFY(!shown.options.isError);
    } else {
        QCOMPARE(shown.message, QStringLiteral("Purchase from Nile Breweries for UGX 250,000: Supplier is frozen"));
        // A refusal passes, long enough to read.
        QVERIFY(shown.options.isError);
        QVERIFY(!shown.options.sticky);
    }
}

QTEST_MAIN(TestNewPurchaseScreen)
#include "tst_NewPurchaseScreen.moc"
