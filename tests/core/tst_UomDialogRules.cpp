/*
 * Exercises the rules behind the dialog that picks a unit, rate and quantity for an item, without
 * showing a dialog. item() builds a catalogue record from a short text, forItem() or forCartLine()
 * opens the rules on it, and run() replays the cashier's input. The tests then read the resulting
 * figures and texts, or apply them with addTo() or updateIn() to a PosState, which holds the shelf
 * stock and the cart lines. Stock is counted in pieces throughout, so a box of 12 takes 12 from
 * it.
 */
#include "RecordingNotifier.h"
#include "core/pos/PosState.h"
#include "core/pos/UomDialogRules.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// "Pcs:1:500,Box:12:5500": the item's units in stored order (name, factor, price).
ItemRecord item(const QString &code, qint64 stock, const QString &units, bool stockItem = true)
{
    // The record is built as JSON and parsed by fromJson(), so the tests work on what the parser
    // makes of these keys and not on fields set by hand.
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), code);
    o.insert(QStringLiteral("item_name"), QStringLiteral("Item ") + code);
    o.insert(QStringLiteral("stock"), stock);
    // The stock unit is Pcs for all items, even when the unit list has no Pcs; this is why a
    // service card later reads "1 Svc = 1 Pcs".
    o.insert(QStringLiteral("stock_uom"), QStringLiteral("Pcs"));
    // The flag goes in as the number 1 or 0, not as a JSON boolean.
    o.insert(QStringLiteral("is_stock_item"), stockItem ? 1 : 0);
    QJsonArray uoms;
    // Skipping empty parts makes an empty text give an item with no units instead of one broken
    // entry.
    for (const QString &u : units.split(u',', Qt::SkipEmptyParts)) {
        // Each entry needs all three parts, since at(2) on a shorter list is out of range.
        const QStringList p = u.split(u':');
        QJsonObject e;
        e.insert(QStringLiteral("uom"), p.at(0));
        e.insert(QStringLiteral("conversion_factor"), p.at(1).toDouble());
        e.insert(QStringLiteral("price"), p.at(2).toDouble());
        // The barcode joins code and unit, such as "A-Box", so a test can see whether a catalogue
        // key survives the way into the cart.
        e.insert(QStringLiteral("barcode"), code + u'-' + p.at(0));
        uoms.append(e);
    }
    o.insert(QStringLiteral("uom_details"), uoms);
    return ItemRecord::fromJson(o);
}

UomDetail unitOf(const ItemRecord &r, const QString &uom)
{
    // The first unit with that name wins. An unknown name gives a default-constructed UomDetail
    // and no error here, so a misspelt unit shows up only in later checks.
    for (const UomDetail &u : r.uomDetails)
        if (u.uom == uom)
            return u;
    return {};
}

// Runs a script of the cashier's input, words separated by blanks:
// "q:5" types 5 into the quantity field, "r:00125" into the rate field,
// "sel:Box" taps a unit card, "custom" / "standard" the rate segments, "+" / "-".
void run(UomDialogRules &r, const QString &script)
{
    // A blank ends a step, so typed text cannot contain one. "q:" and "r:" with nothing after the
    // colon empty the field. An unknown word aborts the whole program, so that a typing error in a
    // script cannot pass as a step without effect.
    for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
        if (step.startsWith(QLatin1String("q:")))
            r.typeQuantity(step.mid(2));
        else if (step.startsWith(QLatin1String("r:")))
            r.typeRate(step.mid(2));
        else if (step.startsWith(QLatin1String("sel:")))
            r.selectUnit(step.mid(4));
        else if (step == QLatin1String("custom"))
            r.chooseCustomRate();
        else if (step == QLatin1String("standard"))
            r.chooseStandardRate();
        else if (step == QLatin1String("+"))
            r.increase();
        else if (step == QLatin1String("-"))
            r.decrease();
        else
            qFatal("unknown step %s", qPrintable(step));
    }
}

} // namespace

// Where a slot has a partner ending in _data, Qt Test runs it once for each row that the partner
// adds. The rows name their expected values by column, and QFETCH or QTEST looks them up by that
// same name, so a renamed column must be changed in both places.
class TestUomDialogRules : public QObject
{
    Q_OBJECT
private slots:
    void opening_data();
    void opening();
    void theTotalIsNeverCountedFromAnotherFigure_data();
    void theTotalIsNeverCountedFromAnotherFigure();
    void addDialogInput_data();
    void addDialogInput();
    void unitCards();
    void customRateReachesTheCart();
    void cartRefusesQuantitiesBelowOne();
    void lineDialogAvailableStock_data();
    void lineDialogAvailableStock();
    void lineDialogUpdateMovesTheDifference_data();
    void lineDialogUpdateMovesTheDifference();
    void lineDialogRefusals();
    void customRateLineKeepsRateAndTotalTogether();
};

// ---------------------------------------------------------------- add dialog

void TestUomDialogRules::opening_data()
{
    // Rows that expect a message are compared only on the message and the number of offered units;
    // their remaining columns are placeholders.
    QTest::addColumn<qint64>("stock");
    QTest::addColumn<QString>("units");
    QTest::addColumn<bool>("stockItem");
    QTest::addColumn<QString>("message");   // instead of the dialog; "" opens it
    QTest::addColumn<QString>("selected");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<int>("offered");
    QTest::addColumn<bool>("unitList");
    QTest::addColumn<QString>("confirm");

    // A unit counts as offered when it has a price, whatever the stock: one unit is offered here
    // although the dialog does not open.
    QTest::newRow("stock 0") << qint64(0) << "Pcs:1:500" << true << "This item is out of stock!" << "" << qint64(1) << 1
                             << true << "Add to Cart";
    QTest::newRow("non-stock at stock 0 opens") << qint64(0) << "Svc:1:2000" << false << "" << "Svc" << qint64(1) << 1
                                                << false << "Add to Cart";
    // Units priced at 0 are not offered. With none left the dialog gives way to a message that
    // quotes the item's name.
    QTest::newRow("no priced unit") << qint64(5) << "Pcs:1:0,Box:12:0" << true
                                    << "\"Item A\" has no valid price configured for any UOM!" << "" << qint64(1) << 0
                                    << true << "Add to Cart";
    // A negative price is treated like 0, so just Pcs remains. A stock item shows its unit list
    // even with one unit in it.
    QTest::newRow("only the first of three priced") << qint64(5) << "Pcs:1:500,Box:12:0,Crate:24:-1" << true << "" << "Pcs"
                                                    << qint64(1) << 1 << true << "Add to Cart";
    // The unit list is hidden for a non-stock item with a single priced unit, as there is nothing
    // to choose.
    QTest::newRow("non-stock, one priced: no list") << qint64(0) << "Pcs:1:500,Box:12:0" << false << "" << "Pcs"
                                                    << qint64(1) << 1 << false << "Add to Cart";
    // The first offered unit cannot be sold: the dialog starts on the first that can, at 1.
    QTest::newRow("starts on the first sellable unit") << qint64(10) << "Box:12:5500,Pcs:1:500" << true << "" << "Pcs"
                                                       << qint64(1) << 2 << true << "Add to Cart";
    // Nothing sellable: the quantity still never drops to 0, and nothing can be added.
    QTest::newRow("nothing sellable stays at 1") << qint64(5) << "Box:12:5500" << true << "" << "Box" << qint64(1) << 1
                                                 << true << "Add to Cart";
    // Stock of exactly 0 gives the out-of-stock message, but -2 still opens the dialog, with the
    // add blocked because the selected unit is not sellable.
    QTest::newRow("negative stock opens, nothing sellable") << qint64(-2) << "Pcs:1:500" << true << "" << "Pcs" << qint64(1)
                                                            << 1 << true << "Add to Cart";
}

void TestUomDialogRules::opening()
{
    QFETCH(qint64, stock);
    QFETCH(QString, units);
    QFETCH(bool, stockItem);
    QFETCH(QString, message);
    QFETCH(QString, selected);
    QFETCH(qint64, quantity);
    QFETCH(int, offered);
    QFETCH(bool, unitList);
    QFETCH(QString, confirm);

    const UomDialogRules r = UomDialogRules::forItem(item(QStringLiteral("A"), stock, units, stockItem));
    QCOMPARE(r.openingMessage(), message);
    QCOMPARE(r.offeredUnits().size(), offered);
    // When a message replaces the dialog, confirming has to be impossible as well; no figures are
    // checked, since there is no dialog to show them.
    if (!message.isEmpty()) {
        QVERIFY(r.opening() != UomDialogRules::Opening::Open);
        QVERIFY(!r.canConfirm());
        return;
    }
    QCOMPARE(r.selectedUnit(), selected);
    QCOMPARE(r.quantity(), quantity);
    QCOMPARE(r.quantityText(), QString::number(quantity));
    QCOMPARE(r.isCustomMode(), false);
    // A newly opened dialog is in standard mode, so its rate is the catalogue price of the
    // selected unit.
    QCOMPARE(r.rate(), r.selectedEntry()->price);
    QCOMPARE(r.showsUnitList(), unitList);
    QCOMPARE(r.confirmText(), confirm);
    // Both fields hold valid figures at the start, so whether the add is allowed depends on the
    // selected unit alone.
    QCOMPARE(r.canConfirm(), r.isSelectedSellable());
    QCOMPARE(r.title(), stockItem ? QStringLiteral("SELECT UOM & RATE") : QStringLiteral("NON-STOCK ITEM DETAILS"));
}

void TestUomDialogRules::addDialogInput_data()
{
    // The rate and quantity columns hold the figures in force, the two text columns what the
    // fields show. They differ after input that was refused.
    QTest::addColumn<qint64>("stock");
    QTest::addColumn<QString>("units");
    QTest::addColumn<bool>("stockItem");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("rateText");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<QString>("quantityText");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("canConfirm");

    // Most rows use this item with a stock of 25. That covers 25 pieces but only 2 boxes, because
    // 25 / 12 is rounded down.
    const QString pcsBox = QStringLiteral("Pcs:1:500,Box:12:5500");
    // Quantity: clamped to what the stock covers in the chosen unit.
    QTest::newRow("typing above the maximum takes the maximum")
        << qint64(25) << pcsBox << true << "sel:Box q:5" << "Box" << 5500.0 << "5500" << qint64(2) << "2" << "Add 2 Items" << true;
    // From 1 the first plus gives 2, and the other two change nothing. The button names a count
    // only above 1: "Add 2 Items", but "Add to Cart" for a single one.
    QTest::newRow("plus stops at the maximum")
        << qint64(25) << pcsBox << true << "sel:Box + + +" << "Box" << 5500.0 << "5500" << qint64(2) << "2" << "Add 2 Items" << true;
    // 20 pieces are allowed, but the switch to boxes brings the limit down to 2, and the quantity
    // is cut to it at once.
    QTest::newRow("changing unit lowers the quantity")
        << qint64(25) << pcsBox << true << "q:20 sel:Box" << "Box" << 5500.0 << "5500" << qint64(2) << "2" << "Add 2 Items" << true;
    // A text that is no whole quantity stays as typed; the quantity in force
    // stays too, and nothing is added until the field shows one again.
    QTest::newRow("abc stays and stops the add")
        << qint64(25) << pcsBox << true << "q:7 q:abc" << "Pcs" << 500.0 << "500" << qint64(7) << "abc" << "Add to Cart" << false;
    QTest::newRow("0 stays and stops the add") << qint64(25) << pcsBox << true << "q:3 q:0" << "Pcs" << 500.0 << "500" << qint64(3)
                                               << "0" << "Add to Cart" << false;
    QTest::newRow("-3 stays and stops the add") << qint64(25) << pcsBox << true << "q:3 q:-3" << "Pcs" << 500.0 << "500"
                                                << qint64(3) << "-3" << "Add to Cart" << false;
    QTest::newRow("2.5 stays and stops the add") << qint64(25) << pcsBox << true << "q:3 q:2.5" << "Pcs" << 500.0 << "500"
                                                 << qint64(3) << "2.5" << "Add to Cart" << false;
    QTest::newRow("1e3 stays and stops the add") << qint64(25) << pcsBox << true << "q:3 q:1e3" << "Pcs" << 500.0 << "500"
                                                 << qint64(3) << "1e3" << "Add to Cart" << false;
    // An empty field is refused like any other text that is no quantity: 3 remains in force and
    // the add is blocked.
    QTest::newRow("emptied stops the add") << qint64(25) << pcsBox << true << "q:3 q:" << "Pcs" << 500.0 << "500" << qint64(3)
                                           << "" << "Add to Cart" << false;
    // Plus counts from the quantity in force, 3, and not from the text "2.5". It gives 4 and
    // overwrites the refused text, which allows the add again.
    QTest::newRow("plus after 2.5 writes the quantity again")
        << qint64(25) << pcsBox << true << "q:3 q:2.5 +" << "Pcs" << 500.0 << "500" << qint64(4) << "4" << "Add 4 Items" << true;
    QTest::newRow("minus stops at 1") << qint64(25) << pcsBox << true << "q:2 - - -" << "Pcs" << 500.0 << "500" << qint64(1)
                                      << "1" << "Add to Cart" << true;
    // Stock is 0 but not tracked, so 400 is accepted in full and two steps up give 402.
    QTest::newRow("non-stock has no maximum") << qint64(0) << "Svc:1:2000" << false << "q:400 + +" << "Svc" << 2000.0 << "2000"
                                              << qint64(402) << "402" << "Add 402 Items" << true;
    // 10 pieces do not fill a box of 12, so the tap is ignored and Pcs stays selected.
    QTest::newRow("unsellable card cannot be tapped")
        << qint64(10) << pcsBox << true << "sel:Box" << "Pcs" << 500.0 << "500" << qint64(1) << "1" << "Add to Cart" << true;

    // Rate: digits only, whole numbers.
    QTest::newRow("leading zeros vanish") << qint64(25) << pcsBox << true << "custom r:00125" << "Pcs" << 125.0 << "125"
                                          << qint64(1) << "1" << "Add to Cart" << true;
    // Commas that group thousands are dropped, and the field shows the plain digits "12500".
    QTest::newRow("pasted commas arrive as digits") << qint64(25) << pcsBox << true << "custom r:12,500" << "Pcs" << 12500.0
                                                    << "12500" << qint64(1) << "1" << "Add to Cart" << true;
    // An empty rate puts 0 in force. This differs from an empty quantity, where the earlier figure
    // stays.
    QTest::newRow("emptied rate is invalid") << qint64(25) << pcsBox << true << "custom r:" << "Pcs" << 0.0 << "" << qint64(1)
                                             << "1" << "Invalid Rate" << false;
    // Leading zeros are removed down to a single one, so "000" is shown as "0". It reads as a
    // number but cannot be used as a rate.
    QTest::newRow("rate 0 is invalid") << qint64(25) << pcsBox << true << "custom r:000" << "Pcs" << 0.0 << "0" << qint64(1)
                                       << "1" << "Invalid Rate" << false;
    // The 24 digits stay visible while 750 remains the rate in force. The button still reports an
    // invalid rate, so the old 750 cannot be added by mistake.
    QTest::newRow("too long a number stays and stops the add")
        << qint64(25) << pcsBox << true << "custom r:750 r:123456789012345678901234" << "Pcs" << 750.0
        << "123456789012345678901234" << qint64(1) << "1" << "Invalid Rate" << false;
    QTest::newRow("a rate of 2.5 stays and stops the add") << qint64(25) << pcsBox << true << "custom r:750 r:2.5" << "Pcs"
                                                           << 750.0 << "2.5" << qint64(1) << "1" << "Invalid Rate" << false;
    QTest::newRow("a rate of -4 stays and stops the add") << qint64(25) << pcsBox << true << "custom r:750 r:-4" << "Pcs"
                                                          << 750.0 << "-4" << qint64(1) << "1" << "Invalid Rate" << false;
    QTest::newRow("a rate of 1e3 stays and stops the add") << qint64(25) << pcsBox << true << "custom r:750 r:1e3" << "Pcs"
                                                           << 750.0 << "1e3" << qint64(1) << "1" << "Invalid Rate" << false;
    // A comma is accepted only where it separates thousands; reading "1,5" as 15 would charge a
    // rate nobody typed.
    QTest::newRow("a comma that groups no thousands stays") << qint64(25) << pcsBox << true << "custom r:750 r:1,5" << "Pcs"
                                                            << 750.0 << "1,5" << qint64(1) << "1" << "Invalid Rate" << false;
    // Going back to the standard rate discards the refused text together with the custom rate, so
    // nothing blocks the add any longer.
    QTest::newRow("standard after a refused rate takes the price") << qint64(25) << pcsBox << true << "custom r:2.5 standard"
                                                                   << "Pcs" << 500.0 << "500" << qint64(1) << "1"
                                                                   << "Add to Cart" << true;
    QTest::newRow("standard restores the price") << qint64(25) << pcsBox << true << "custom r:90 standard" << "Pcs" << 500.0
                                                 << "500" << qint64(1) << "1" << "Add to Cart" << true;
    // The field shows the rate the line carries, to the cent.
    QTest::newRow("custom keeps the rate") << qint64(25) << "Pcs:1:1234.56" << true << "custom" << "Pcs" << 1234.56 << "1234.56"
                                           << qint64(1) << "1" << "Add to Cart" << true;
    // Selecting another unit replaces the typed 90 with the price of the box. The field shows
    // "5,500" here, whereas standard mode shows the same rate as "5500".
    QTest::newRow("selecting a unit in custom mode shows its price with commas")
        << qint64(25) << pcsBox << true << "custom r:90 sel:Box" << "Box" << 5500.0 << "5,500" << qint64(1) << "1"
        << "Add to Cart" << true;
}

void TestUomDialogRules::addDialogInput()
{
    QFETCH(qint64, stock);
    QFETCH(QString, units);
    QFETCH(bool, stockItem);
    QFETCH(QString, script);

    UomDialogRules r = UomDialogRules::forItem(item(QStringLiteral("A"), stock, units, stockItem));
    // A row of this table must describe an item whose dialog opens, otherwise the script would run
    // against a dialog that is not there.
    QCOMPARE(r.opening(), UomDialogRules::Opening::Open);
    run(r, script);
    QTEST(r.selectedUnit(), "selected");
    QTEST(r.rate(), "rate");
    QTEST(r.rateText(), "rateText");
    QTEST(r.quantity(), "quantity");
    QTEST(r.quantityText(), "quantityText");
    QTEST(r.confirmText(), "confirm");
    QTEST(r.canConfirm(), "canConfirm");
    // A field whose text is no figure says why.
    QCOMPARE(r.quantityProblem().isEmpty(), r.quantityText() == QString::number(r.quantity()));
    // A rate text is in order when it is empty or, without its commas, equals the rate in force:
    // "5,500" matches 5500, while "2.5" over a rate of 750 does not. An empty field gets no
    // problem text, although the button then reads "Invalid Rate".
    if (r.isCustomMode())
        QCOMPARE(r.rateProblem().isEmpty(), r.rateText().isEmpty() || QString(r.rateText()).remove(u',') == UomDialogRules::plainRate(r.rate()));
    // total() counts with the figures in force even while a field shows refused text: after "q:7
    // q:abc" it is 500 * 7 = 3500. What the cashier sees is totalText(), which has its own test.
    QCOMPARE(r.total(), r.rate() * double(r.quantity()));
    // The warning depends on the rate in force, so a refused text over 750 does not raise it,
    // while an emptied field does.
    QCOMPARE(r.showsRateWarning(), r.isCustomMode() && r.rate() <= 0.0);
    // No value means no maximum, as for non-stock items, and then the quantity can always be
    // raised.
    const std::optional<qint64> max = r.maxQuantity();
    QCOMPARE(r.canIncrease(), !max || r.quantity() < *max);
    QVERIFY(r.quantity() >= 1);
}

void TestUomDialogRules::theTotalIsNeverCountedFromAnotherFigure_data()
{
    // The scripts run on an item with a stock of 25 and prices of 500 and 5500, with Pcs selected
    // from the start.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("total");     // as shown beside the fields
    QTest::addColumn<QString>("cardPrice"); // the selected card's price

    const QString dash = QStringLiteral("\u2014");
    // While a field shows a text that is no figure, the total shows none
    // either, and comes back as soon as the field reads again.
    QTest::newRow("2 typed") << "q:2" << "UGX 1,000" << "UGX 500";
    // A refused quantity blanks the total but not the card, whose price does not depend on the
    // quantity.
    QTest::newRow("2.5 after 2") << "q:2 q:2.5" << dash << "UGX 500";
    QTest::newRow("1e3 after 2") << "q:2 q:1e3" << dash << "UGX 500";
    QTest::newRow("-1 after 2") << "q:2 q:-1" << dash << "UGX 500";
    QTest::newRow("abc after 2") << "q:2 q:abc" << dash << "UGX 500";
    QTest::newRow("emptied after 2") << "q:2 q:" << dash << "UGX 500";
    QTest::newRow("2.5 mended to 3") << "q:2 q:2.5 q:3" << "UGX 1,500" << "UGX 500";
    // The quantity in force is still 2, so plus gives 3 and the total returns as 3 * 500.
    QTest::newRow("plus after abc") << "q:2 q:abc +" << "UGX 1,500" << "UGX 500";
    // In custom mode the selected card shows the typed rate: 400 on the card and 2 * 400 = 800 as
    // the total.
    QTest::newRow("custom rate 400") << "q:2 custom r:400" << "UGX 800" << "UGX 400";
    // A refused rate blanks both figures, because the selected card and the total are each built
    // on the rate.
    QTest::newRow("custom rate 2.5 after 400") << "q:2 custom r:400 r:2.5" << dash << dash;
    QTest::newRow("custom rate 1e3 after 400") << "q:2 custom r:400 r:1e3" << dash << dash;
    QTest::newRow("custom rate -1 after 400") << "q:2 custom r:400 r:-1" << dash << dash;
    QTest::newRow("custom rate abc after 400") << "q:2 custom r:400 r:abc" << dash << dash;
    // The emptied rate puts 0 in force, yet a dash is shown and not "UGX 0".
    QTest::newRow("custom rate emptied") << "q:2 custom r:400 r:" << dash << dash;
    QTest::newRow("custom rate mended") << "q:2 custom r:400 r:abc r:450" << "UGX 900" << "UGX 450";
    QTest::newRow("standard after a refused rate") << "q:2 custom r:abc standard" << "UGX 1,000" << "UGX 500";
}

void TestUomDialogRules::theTotalIsNeverCountedFromAnotherFigure()
{
    QFETCH(QString, script);
    UomDialogRules r = UomDialogRules::forItem(item(QStringLiteral("A"), 25, QStringLiteral("Pcs:1:500,Box:12:5500")));
    run(r, script);
    // The first offered unit is Pcs, which is the selected one in all of these scripts.
    QTEST(r.totalText(), "total");
    QTEST(r.cardPriceText(r.offeredUnits().first()), "cardPrice");
    // The other card never follows the rate field.
    QCOMPARE(r.cardPriceText(r.offeredUnits().at(1)), QStringLiteral("UGX 5,500"));
}

void TestUomDialogRules::unitCards()
{
    // Stock 10: a box of 12 is out of stock, the piece allows 10.
    UomDialogRules r = UomDialogRules::forItem(item(QStringLiteral("A"), 10, QStringLiteral("Pcs:1:500,Box:12:5500")));
    // These are copies taken before any input, so they keep the list prices 500 and 5500 when a
    // custom rate is typed later.
    const UomDetail pcs = r.offeredUnits().at(0);
    const UomDetail box = r.offeredUnits().at(1);
    // 10 / 12 rounds down to 0 boxes, which makes the card unavailable although the item itself is
    // in stock.
    QCOMPARE(r.cardState(box), UomDialogRules::CardState::OutOfStock);
    QCOMPARE(r.cardDetail(box), QStringLiteral("1 Box = 12 Pcs • Max: 0"));
    QCOMPARE(r.cardDetail(pcs), QStringLiteral("1 Pcs = 1 Pcs • Max: 10"));
    // The badge and the conversion line below describe the selected unit, Pcs, so the maximum is
    // 10 and not the 0 of the box.
    QCOMPARE(r.maxBadge(), QStringLiteral("Max: 10"));
    QCOMPARE(r.stockBadge(), QStringLiteral("10 available"));
    QCOMPARE(r.conversionLine(), QStringLiteral("Stock: 10 | Conversion: 1 Pcs = 1 Pcs"));

    // Custom rate on the selected card: the rate shown, the list price struck through.
    run(r, QStringLiteral("custom r:400"));
    // The copy handed in still holds 500; the 400 comes from the rate field, and only for the
    // selected card.
    QCOMPARE(r.cardPrice(pcs), 400.0);
    QVERIFY(r.cardShowsStandardPrice(pcs));
    QCOMPARE(r.cardPrice(box), 5500.0);
    QVERIFY(!r.cardShowsStandardPrice(box));

    // A non-stock item has no limit to show, so its card says "Unlimited" and the maximum badge is
    // empty, even with a stock of 0.
    const UomDialogRules svc = UomDialogRules::forItem(item(QStringLiteral("S"), 0, QStringLiteral("Svc:1:2000"), false));
    QCOMPARE(svc.cardDetail(svc.offeredUnits().first()), QStringLiteral("1 Svc = 1 Pcs • Max: Unlimited"));
    QCOMPARE(svc.maxBadge(), QString());
    QCOMPARE(svc.stockBadge(), QStringLiteral("NON-STOCK ITEM - No Stock Tracking"));
    QCOMPARE(svc.conversionLine(), QStringLiteral("Non-Stock Item - No stock tracking. Unlimited quantity allowed."));
}

void TestUomDialogRules::customRateReachesTheCart()
{
    PosState s;
    s.setItems({item(QStringLiteral("A"), 100, QStringLiteral("Pcs:1:500,Box:12:5500"))});
    UomDialogRules r = UomDialogRules::forItem(s.items().first());
    // The unit has to be selected before the rate is typed, because a change of unit replaces the
    // rate with that unit's price.
    run(r, QStringLiteral("sel:Box custom r:4000 q:2"));
    const UomDetail entry = r.makeUnitEntry();
    QCOMPARE(entry.uom, QStringLiteral("Box"));
    // The entry carries the custom rate as its price and keeps the list price in standardPrice, so
    // the price given up is not lost.
    QCOMPARE(entry.price, 4000.0);
    QVERIFY(entry.isCustomRate);
    QCOMPARE(entry.standardPrice, 5500.0);
    QCOMPARE(entry.barcode, QStringLiteral("A-Box")); // every key of the catalogue entry
    QCOMPARE(entry.toJson().value(QStringLiteral("is_custom_rate")).toBool(), true);

    QVERIFY(r.addTo(s));
    QCOMPARE(s.cartItems().size(), 1);
    QCOMPARE(s.cartItems().first().discountedRate, 4000.0);
    QCOMPARE(s.cartItems().first().quantity, qint64(2));
    // Two boxes take 2 * 12 = 24 pieces, which leaves 100 - 24 = 76.
    QCOMPARE(s.items().first().stock, qint64(76));
    QCOMPARE(s.calculateTotal(), 8000.0);

    // Standard mode hands the catalogue entry itself.
    UomDialogRules plain = UomDialogRules::forItem(s.items().first());
    QVERIFY(!plain.makeUnitEntry().isCustomRate);
    // Without a custom rate the entry equals the one in the catalogue in all compared fields, with
    // no custom-rate mark on it.
    QCOMPARE(plain.makeUnitEntry(), unitOf(s.items().first(), QStringLiteral("Pcs")));
}

void TestUomDialogRules::cartRefusesQuantitiesBelowOne()
{
    // PosState receives a pointer to the notifier, so the notifier is declared first and is
    // destroyed last.
    RecordingNotifier notifier;
    PosState s(&notifier);
    s.setItems({item(QStringLiteral("A"), 10, QStringLiteral("Pcs:1:500"))});
    const UomDetail pcs = unitOf(s.items().first(), QStringLiteral("Pcs"));
    // PosState refuses such quantities itself and does not rely on the dialog's checks. Taking -2
    // off the stock would raise it from 10 to 12.
    QVERIFY(!s.addToCart(s.items().first(), pcs, 0));
    QVERIFY(!s.addToCart(s.items().first(), pcs, -2));
    QVERIFY(s.cartItems().isEmpty());
    QCOMPARE(s.items().first().stock, qint64(10));
}

// ---------------------------------------------------------------- cart-line dialog

void TestUomDialogRules::lineDialogAvailableStock_data()
{
    // In this dialog the available stock is the shelf plus what the edited line itself holds,
    // since an update gives that share back. Shares of other lines stay taken.
    QTest::addColumn<QString>("cart");   // "Box:2,Pcs:1": lines of item A, in order
    QTest::addColumn<qint64>("shelf");   // A's stock after the cart took its share
    QTest::addColumn<int>("line");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<QString>("maxima");  // per offered unit
    QTest::addColumn<QString>("cards");   // per offered unit: S(electable) O(ut of stock) C(already in cart)
    QTest::addColumn<QString>("message");

    // Server stock 30: 2 boxes on the cart leave 6 on the shelf.
    QTest::newRow("own line counts") << "Box:2" << qint64(6) << 0 << qint64(30) << "30,2" << "SS" << "";
    QTest::newRow("other line's unit is taken") << "Box:2,Pcs:1" << qint64(5) << 0 << qint64(29) << "29,2" << "CS" << "";
    // Seen from the single piece, 5 + 1 = 6 are available, too few for a box. The card still reads
    // as already in the cart, so that state goes before out of stock.
    QTest::newRow("the other line sees the box taken") << "Box:2,Pcs:1" << qint64(5) << 1 << qint64(6) << "6,0" << "SC" << "";
    // With an empty shelf the line's own 3 pieces are all there is. The line may keep them, but a
    // box is out of reach.
    QTest::newRow("own unit beyond the shelf") << "Pcs:3" << qint64(0) << 0 << qint64(3) << "3,0" << "SO" << "";
}

void TestUomDialogRules::lineDialogAvailableStock()
{
    QFETCH(QString, cart);
    QFETCH(qint64, shelf);
    QFETCH(int, line);
    QFETCH(qint64, available);
    QFETCH(QString, maxima);
    QFETCH(QString, cards);

    PosState s;
    // The starting stock is worked back from the shelf: for "Box:2,Pcs:1" it is 5 + 24 + 1 = 30.
    // The factor 12 must agree with the unit list given to item() below.
    const qint64 server = shelf + [&] {
        qint64 held = 0;
        for (const QString &l : cart.split(u','))
            held += l.section(u':', 1, 1).toLongLong() * (l.startsWith(QLatin1String("Box")) ? 12 : 1);
        return held;
    }();
    s.setItems({item(QStringLiteral("A"), server, QStringLiteral("Pcs:1:500,Box:12:5500"))});
    // The item is read from the state again for each line, because every addToCart() lowers its
    // stock.
    for (const QString &l : cart.split(u','))
        QVERIFY(s.addToCart(s.items().first(), unitOf(s.items().first(), l.section(u':', 0, 0)),
                            l.section(u':', 1, 1).toLongLong()));
    // Confirms that the cart has taken the expected share, so that a failure further down points
    // at the dialog rules.
    QCOMPARE(s.items().first().stock, shelf);

    const UomDialogRules r = UomDialogRules::forCartLine(s.cartItems(), line, s.items().first().stock);
    QCOMPARE(r.opening(), UomDialogRules::Opening::Open);
    QCOMPARE(r.availableStock(), available);
    QCOMPARE(r.stockBadge(), QString::number(available) + QStringLiteral(" available"));
    QCOMPARE(r.title(), QStringLiteral("EDIT ITEM"));
    // The dialog opens with the line's own unit and quantity, not with the first sellable unit at
    // 1 as when adding.
    QCOMPARE(r.selectedUnit(), s.cartItems().at(line).uom.uom);
    QCOMPARE(r.quantity(), s.cartItems().at(line).quantity);
    QStringList gotMax;
    QString gotCards;
    for (const UomDetail &u : r.offeredUnits()) {
        // The -1 marks a unit without a maximum; no row expects it, so a limit missing by mistake
        // is noticed.
        gotMax << QString::number(r.maxQuantityOf(u).value_or(-1));
        switch (r.cardState(u)) {
        case UomDialogRules::CardState::Selectable: gotCards += u'S'; break;
        case UomDialogRules::CardState::OutOfStock: gotCards += u'O'; break;
        case UomDialogRules::CardState::AlreadyInCart: gotCards += u'C'; break;
        }
    }
    QCOMPARE(gotMax.join(u','), maxima);
    QCOMPARE(gotCards, cards);
    // The button says "Update" at any quantity, where the add dialog would say "Add 2 Items" for
    // two boxes.
    QCOMPARE(r.confirmText(), QStringLiteral("Update"));
    QVERIFY(r.canConfirm());
}

void TestUomDialogRules::lineDialogUpdateMovesTheDifference_data()
{
    QTest::addColumn<QString>("from");   // "Box:2"
    QTest::addColumn<QString>("script");
    // The difference is what goes back to the shelf: pieces held before minus pieces held after.
    // Two boxes turned into 5 pieces give 24 - 5 = 19, and the shelf rises from 6 to 25.
    QTest::addColumn<qint64>("difference");
    QTest::addColumn<qint64>("shelfAfter");
    QTest::addColumn<QString>("lineAfter");

    // Server stock 30, the line 2 boxes: shelf 6.
    QTest::newRow("boxes to 5 pieces") << "Box:2" << "sel:Pcs q:5" << qint64(19) << qint64(25) << "Pcs:5@500";
    QTest::newRow("one box less") << "Box:2" << "-" << qint64(12) << qint64(18) << "Box:1@5500";
    // 99 is cut to the 30 available. The line then holds 6 pieces more than before, so the
    // difference is -6 and the shelf ends at 0.
    QTest::newRow("pieces to the most they can be") << "Box:2" << "sel:Pcs q:99" << qint64(-6) << qint64(0) << "Pcs:30@500";
    // The switch to boxes cuts the quantity of 24 to 30 / 12 = 2. Both forms hold 24 pieces, so
    // only the unit and the rate change, not the stock.
    QTest::newRow("pieces to 2 boxes at a custom rate") << "Pcs:24" << "sel:Box custom r:5000" << qint64(0) << qint64(6)
                                                        << "Box:2@5000";
}

void TestUomDialogRules::lineDialogUpdateMovesTheDifference()
{
    QFETCH(QString, from);
    QFETCH(QString, script);

    PosState s;
    // Both items start with the same stock and units, so only the line index tells the update
    // which one to change.
    s.setItems({item(QStringLiteral("T"), 30, QStringLiteral("Pcs:1:500,Box:12:5500")),
                item(QStringLiteral("A"), 30, QStringLiteral("Pcs:1:500,Box:12:5500"))});
    // Another item's line first: the edited line keeps its place.
    QVERIFY(s.addToCart(s.items().at(0), unitOf(s.items().at(0), QStringLiteral("Pcs")), 1));
    QVERIFY(s.addToCart(s.items().at(1), unitOf(s.items().at(1), from.section(u':', 0, 0)), from.section(u':', 1).toLongLong()));

    // Index 1 is the line of item A, and the stock passed must be that item's own shelf stock
    // after the cart took its share.
    UomDialogRules r = UomDialogRules::forCartLine(s.cartItems(), 1, s.items().at(1).stock);
    run(r, script);
    QTEST(r.stockDifference(), "difference");
    QVERIFY(r.updateIn(s));
    QTEST(s.items().at(1).stock, "shelfAfter");
    QCOMPARE(s.cartItems().size(), 2);
    // The reference is taken after updateIn(), so it shows the line as updated.
    const CartItem &line = s.cartItems().at(1);
    QTEST(QStringLiteral("%1:%2@%3").arg(line.uom.uom).arg(line.quantity).arg(line.discountedRate), "lineAfter");
    QCOMPARE(line.totalPrice, line.discountedRate * double(line.quantity));
    // The cart line carries its own copy of the item, and its stock has to follow the shelf.
    QCOMPARE(line.item.stock, s.items().at(1).stock);
    // The 500 is the untouched line of item T, one piece at the standard price.
    QCOMPARE(s.calculateTotal(), 500.0 + line.totalPrice);
    // The counters follow the update.
    QCOMPARE(s.availableItemCount() + s.outOfStockCount(), 2);
    // An item is out of stock below 1. T keeps 29, so only A can be counted, and that happens in
    // the row that takes all 30 pieces.
    QCOMPARE(s.outOfStockCount(), s.items().at(1).stock < 1 ? 1 : 0);
}

void TestUomDialogRules::lineDialogRefusals()
{
    RecordingNotifier notifier;
    PosState s(&notifier);
    s.setItems({item(QStringLiteral("A"), 24, QStringLiteral("Pcs:1:500,Box:12:5500")),
                item(QStringLiteral("S"), 0, QStringLiteral("Svc:1:2000,Visit:1:3000"), false)});
    // Two boxes use up all 24 pieces, which prepares the case of an empty shelf with a full line.
    QVERIFY(s.addToCart(s.items().at(0), unitOf(s.items().at(0), QStringLiteral("Box")), 2));
    QVERIFY(s.addToCart(s.items().at(0), unitOf(s.items().at(0), QStringLiteral("Pcs")), 0) == false);
    QCOMPARE(s.items().at(0).stock, qint64(0));

    // Shelf empty but the line holds 24: the dialog opens with 24 available.
    UomDialogRules r = UomDialogRules::forCartLine(s.cartItems(), 0, 0);
    // 0 on the shelf plus 2 * 12 on the line.
    QCOMPARE(r.availableStock(), qint64(24));

    // The cart-line dialog refuses a rate of 0, as the add dialog does.
    run(r, QStringLiteral("custom r:"));
    QVERIFY(r.showsRateWarning());
    QCOMPARE(r.confirmText(), QStringLiteral("Invalid Rate"));
    QVERIFY(!r.canConfirm());
    QVERIFY(!r.updateIn(s));
    // The state refuses a rate of 0 by itself as well, so the rule holds for a caller that skips
    // the dialog.
    QVERIFY(!s.updateCartLine(0, QStringLiteral("A"), QStringLiteral("Box"), unitOf(s.items().at(0), QStringLiteral("Box")), 2,
                              0.0));
    // After both refusals the line still has its old rate, with nothing partly written.
    QCOMPARE(s.cartItems().first().discountedRate, 5500.0);

    // The line's unit since priced at 0: no dialog.
    s.setItems({item(QStringLiteral("A"), 24, QStringLiteral("Pcs:1:500,Box:12:0")),
                item(QStringLiteral("S"), 0, QStringLiteral("Svc:1:2000,Visit:1:3000"), false)});
    // forCartLine() sees only the cart and a stock figure, so setItems() must also have brought
    // the new prices to the lines already in the cart.
    const UomDialogRules unpriced = UomDialogRules::forCartLine(s.cartItems(), 0, s.items().at(0).stock);
    QCOMPARE(unpriced.opening(), UomDialogRules::Opening::CurrentUnitUnpriced);
    QCOMPARE(unpriced.openingMessage(), QStringLiteral("Current UOM \"Box\" has no valid price!"));
    QCOMPARE(unpriced.openingMessageDurationMs(), 3000);

    // Nothing on the shelf and nothing on the line: out of stock.
    PosState empty;
    empty.setItems({item(QStringLiteral("A"), 5, QStringLiteral("Pcs:1:500"))});
    QVERIFY(empty.addToCart(empty.items().at(0), unitOf(empty.items().at(0), QStringLiteral("Pcs")), 5));
    // The shelf figure is set to -5 on purpose: with the 5 on the line, exactly 0 is available,
    // which is the condition for the message.
    const UomDialogRules none = UomDialogRules::forCartLine(empty.cartItems(), 0, -5);
    QCOMPARE(none.opening(), UomDialogRules::Opening::OutOfStock);
    QCOMPARE(none.openingMessage(), QStringLiteral("This item is out of stock!"));

    // A stale update (the line changed under the dialog) changes nothing.
    UomDialogRules stale = UomDialogRules::forCartLine(empty.cartItems(), 0, 0);
    empty.removeFromCart(0);
    QVERIFY(!stale.updateIn(empty));
    // If the stale update went through, the stock would be adjusted a second time for a line that
    // no longer exists.
    QCOMPARE(empty.items().at(0).stock, qint64(5));

    // A non-stock line: the stock is never touched.
    QVERIFY(s.addToCart(s.items().at(1), unitOf(s.items().at(1), QStringLiteral("Svc")), 1));
    // The new unit gets a line of its own at the end of the cart, so its index is the last one.
    const int svcLine = static_cast<int>(s.cartItems().size()) - 1;
    UomDialogRules svc = UomDialogRules::forCartLine(s.cartItems(), svcLine, s.items().at(1).stock);
    QCOMPARE(svc.title(), QStringLiteral("EDIT NON-STOCK ITEM"));
    // The shelf is at 0, yet 4 visits are accepted because no stock limit applies: 4 * 3000 =
    // 12000.
    run(svc, QStringLiteral("sel:Visit q:4"));
    QVERIFY(svc.updateIn(s));
    QCOMPARE(s.items().at(1).stock, qint64(0));
    QCOMPARE(s.cartItems().at(svcLine).uom.uom, QStringLiteral("Visit"));
    QCOMPARE(s.cartItems().at(svcLine).totalPrice, 12000.0);
}

void TestUomDialogRules::customRateLineKeepsRateAndTotalTogether()
{
    PosState s;
    s.setItems({item(QStringLiteral("A"), 100, QStringLiteral("Pcs:1:500,Box:12:5500"))});
    UomDialogRules add = UomDialogRules::forItem(s.items().first());
    run(add, QStringLiteral("custom r:450 q:4"));
    QVERIFY(add.addTo(s));
    // Four pieces at the custom 450 give 1800, where the list price would give 2000.
    QCOMPARE(s.calculateTotal(), 1800.0);

    // The custom-rate line reopens in custom mode with its own rate.
    UomDialogRules edit = UomDialogRules::forCartLine(s.cartItems(), 0, s.items().first().stock);
    // The mode is taken from the custom-rate mark on the line's entry, so an edit that leaves the
    // rate alone does not fall back to 500.
    QVERIFY(edit.isCustomMode());
    QCOMPARE(edit.rate(), 450.0);
    QCOMPARE(edit.rateText(), QStringLiteral("450"));
    QCOMPARE(edit.total(), 1800.0);

    // Updating only the quantity keeps the custom rate on the line and in the total.
    run(edit, QStringLiteral("q:6"));
    QVERIFY(edit.updateIn(s));
    // Rate, entry and total are stored separately on the line, so the checks below make sure that
    // an update changes them together: 6 * 450 = 2700.
    const CartItem &line = s.cartItems().first();
    QCOMPARE(line.discountedRate, 450.0);
    QCOMPARE(line.uom.price, 450.0);
    QVERIFY(line.uom.isCustomRate);
    // The list price stays beside the custom one through the update.
    QCOMPARE(line.uom.standardPrice, 500.0);
    QCOMPARE(line.totalPrice, 2700.0);
    QCOMPARE(s.calculateTotal(), 2700.0);
    // Only two more pieces leave the shelf when 4 become 6: 96 - 2 = 94.
    QCOMPARE(s.items().first().stock, qint64(94));

    // Back to the standard rate: rate, entry and total follow the list price.
    UomDialogRules back = UomDialogRules::forCartLine(s.cartItems(), 0, s.items().first().stock);
    run(back, QStringLiteral("standard"));
    QVERIFY(back.updateIn(s));
    // The line takes the list price again and drops the custom-rate mark, and the total becomes 6
    // * 500 = 3000.
    QCOMPARE(s.cartItems().first().discountedRate, 500.0);
    QVERIFY(!s.cartItems().first().uom.isCustomRate);
    QCOMPARE(s.calculateTotal(), 3000.0);

    // A plain line opens in standard mode.
    QVERIFY(!UomDialogRules::forCartLine(s.cartItems(), 0, s.items().first().stock).isCustomMode());
}

// A core application without GUI is enough, because the rules are tested apart from any window.
QTEST_GUILESS_MAIN(TestUomDialogRules)
#include "tst_UomDialogRules.moc"
