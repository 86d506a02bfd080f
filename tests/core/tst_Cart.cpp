/*
 * Checks how cart changes, held sales and catalogue loads move the stock and the totals kept by
 * the cart state. Shelf stock is counted in single stock units: a line takes quantity times factor
 * when it goes in and gives the same back when it leaves. A fresh load starts from the server's
 * numbers and takes cart and held lines off again, so the order of loading, adding and holding
 * matters in these tests. Small builders turn texts such as "Box:2" or "SUG:Nos:1|TEA:Nos:4" into
 * lines and held sales, which keeps each table row readable as a scenario. The last tests cover
 * totals, counters, unit limits, the stored form and sign-out.
 */
#include "RecordingNotifier.h"
#include "core/pos/HeldTransaction.h"
#include "core/pos/PosState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Sugar sold by the kilo ("Nos", factor 1, 1,000) and by the box of 12
// (factor 12, 11,000); a delivery service that is not a stock item; tea.
QJsonObject unit(const QString &uom, double factor, double price)
{
    QJsonObject u;
    u.insert(QStringLiteral("uom"), uom);
    u.insert(QStringLiteral("conversion_factor"), factor);
    u.insert(QStringLiteral("price"), price);
    return u;
}

// Every item gets the same two units, priced from the one price given: at 1,000 a single costs
// 1,000 and a box of 12 costs 11,000.
QJsonObject itemJson(const QString &code, qint64 stock, bool stockItem, double price = 1000.0)
{
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), code);
    // Sugar alone has a name that differs from its code, so a message quoting "Brown sugar" shows
    // that the name was used. For the others the name is the code.
    o.insert(QStringLiteral("item_name"), code == QLatin1String("SUG") ? QStringLiteral("Brown sugar") : code);
    o.insert(QStringLiteral("item_group"), QStringLiteral("Food"));
    o.insert(QStringLiteral("stock"), stock);
    o.insert(QStringLiteral("stock_uom"), QStringLiteral("Nos"));
    // The flag is written only for non-stock items. Stock items leave it out and so rely on the
    // reader taking a missing flag as a stock item.
    if (!stockItem)
        o.insert(QStringLiteral("is_stock_item"), 0);
    o.insert(QStringLiteral("price"), price);
    QJsonArray uoms;
    uoms.append(unit(QStringLiteral("Nos"), 1, price));
    uoms.append(unit(QStringLiteral("Box"), 12, price * 11));
    o.insert(QStringLiteral("uom_details"), uoms);
    return o;
}

ItemRecord item(const QString &code, qint64 stock, bool stockItem = true, double price = 1000.0)
{
    return ItemRecord::fromJson(itemJson(code, stock, stockItem, price));
}

// Returns a copy, so a test can change its price without touching the catalogue. A unit the item
// does not list comes back with only its name filled in, so a misspelt unit in a row is not
// reported here.
UomDetail unitOf(const ItemRecord &r, const QString &uom)
{
    for (const UomDetail &u : r.uomDetails)
        if (u.uom == uom)
            return u;
    UomDetail u;
    u.uom = uom;
    return u;
}

// "Box:2,Nos:1": the cart lines of the first item, in order.
QString describeLines(const PosState &s)
{
    // Item codes are left out of the text, so it is clear only while the cart holds a single item.
    QStringList parts;
    for (const CartItem &l : s.cartItems())
        parts << l.uom.uom + u':' + QString::number(l.quantity);
    return parts.join(u',');
}

// One held line of `code` in `uom` (factor from the catalogue's units), as the
// store keeps it. "-" as the unit leaves the unit out; a quantity with a
// fraction is kept as written.
QJsonObject heldLine(const QString &code, const QString &uom, double quantity)
{
    const bool stockItem = code != QLatin1String("SVC");
    QJsonObject l;
    // The held copy of the item carries stock 0. Recounts must work from the shelf's number and
    // not from this one.
    l.insert(QStringLiteral("item"), itemJson(code, 0, stockItem));
    // A box gets 12 and any other unit name gets 1, so a "Crate" line has a usable factor of its
    // own even though no item lists that unit.
    if (uom != QLatin1String("-"))
        l.insert(QStringLiteral("uom"), unit(uom, uom == QLatin1String("Box") ? 12 : 1, 1000));
    l.insert(QStringLiteral("quantity"), quantity);
    return l;
}

// "SUG:Nos:1,SUG:Box:2|TEA:Nos:4": held sales separated by "|", lines by ",".
QList<HeldTransaction> heldSales(const QString &layout)
{
    QList<HeldTransaction> out;
    // Without this, splitting an empty text would give one empty sale, whose line has no unit or
    // quantity part to read.
    if (layout.isEmpty())
        return out;
    for (const QString &sale : layout.split(u'|')) {
        QJsonArray lines;
        for (const QString &line : sale.split(u',')) {
            // The parts are code, unit and quantity, all required: "SUG:Box:2" gives two boxes of
            // sugar. The quantity is read as a double so that 1.5 reaches the store unchanged.
            const QStringList f = line.split(u':');
            lines.append(heldLine(f.at(0), f.at(1), f.at(2).toDouble()));
        }
        QJsonObject h;
        h.insert(QStringLiteral("items"), lines);
        h.insert(QStringLiteral("customer"), QStringLiteral("Walk-in"));
        // Through the stored text, as the held sales come back at start.
        const QJsonDocument doc(h);
        out.append(HeldTransaction::fromJson(QJsonDocument::fromJson(doc.toJson()).object()));
    }
    return out;
}

} // namespace

// Each test builds the state it needs, so the tests do not depend on the order they run in.
class TestCart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stockMoves_data();
    void stockMoves();
    void mergeRepricesTheLine();
    void unknownItemUsesItsOwnRecord();
    void recount_data();
    void recount();
    void recountRepointsLines();
    void heldSalesReadAfterTheLoadCountAtOnce();
    void calculateTotal_data();
    void calculateTotal();
    void removingTheLastLineDropsTheInvoiceDiscount();
    void stockCounters_data();
    void stockCounters();
    void maxQuantityForUom_data();
    void maxQuantityForUom();
    void heldTransactionStoredForm();
    void signOutForgetsWithoutMovingStock();
};

// Steps are separated by ";". "add" takes a unit and a quantity, "inc", "dec" and "rm" take a line
// position counted from 0, and "clear" stands alone. The expected message is the last one shown,
// or empty when there was none.
void TestCart::stockMoves_data()
{
    QTest::addColumn<qint64>("stock");
    QTest::addColumn<bool>("stockItem");
    QTest::addColumn<QString>("ops");
    QTest::addColumn<qint64>("expectedStock");
    QTest::addColumn<QString>("expectedLines");
    QTest::addColumn<QString>("expectedMessage");

    QTest::newRow("add a new line") << qint64(100) << true << "add Nos 3" << qint64(97) << "Nos:3" << "";
    // 2 boxes take 2 x 12 = 24, leaving 76.
    QTest::newRow("add in a unit of 12") << qint64(100) << true << "add Box 2" << qint64(76) << "Box:2" << "";
    QTest::newRow("30 in stock, 2 of 12 fit") << qint64(30) << true << "add Box 2" << qint64(6) << "Box:2" << "";
    // 3 x 12 = 36 is more than 30, and the whole request is refused; it is not cut down to the two
    // boxes that would fit.
    QTest::newRow("30 in stock, 3 of 12 refused")
        << qint64(30) << true << "add Box 3" << qint64(30) << "" << "Cannot add 3 Box. Only 30 Nos available.";
    // The limit itself is allowed: 24 needed, 24 there.
    QTest::newRow("stock exactly used up") << qint64(24) << true << "add Box 2" << qint64(0) << "Box:2" << "";
    QTest::newRow("merge into the same unit") << qint64(100) << true << "add Nos 2;add Nos 1" << qint64(97) << "Nos:3" << "";
    // Both lines draw on one stock: 100 - 2 - 12 = 86.
    QTest::newRow("another unit is another line")
        << qint64(100) << true << "add Nos 2;add Box 1" << qint64(86) << "Nos:2,Box:1" << "";
    // After two boxes 6 are left, too few for another 12. The refusal leaves the existing line at
    // 2.
    QTest::newRow("merge refused when the rest does not fit")
        << qint64(30) << true << "add Box 2;add Box 1" << qint64(6) << "Box:2"
        << "Cannot add 1 Box. Only 6 Nos available.";
    QTest::newRow("out of stock") << qint64(0) << true << "add Nos 1" << qint64(0) << ""
                                  << "\"Brown sugar\" is out of stock!";
    // The out of stock wording is for exactly 0; a negative count gets the message with the number
    // in it.
    QTest::newRow("negative stock") << qint64(-2) << true << "add Nos 1" << qint64(-2) << ""
                                    << "Cannot add 1 Nos. Only -2 Nos available.";
    // A quantity of 0 is ignored without a message, and no empty line appears.
    QTest::newRow("no units are not a line") << qint64(100) << true << "add Nos 0" << qint64(100) << "" << "";
    QTest::newRow("one more") << qint64(100) << true << "add Box 1;inc 0" << qint64(76) << "Box:2" << "";
    // The first box leaves 13 - 12 = 1. Adding one more needs 12 again, so the line stays at 1 and
    // the message names what is left.
    QTest::newRow("one more refused")
        << qint64(13) << true << "add Box 1;inc 0" << qint64(1) << "Box:1" << "Cannot add more than available stock: 1";
    QTest::newRow("one less") << qint64(100) << true << "add Box 2;dec 0" << qint64(88) << "Box:1" << "";
    // Quantity never drops to 0 this way; taking a line out is a separate step.
    QTest::newRow("one less at 1 does nothing") << qint64(100) << true << "add Box 1;dec 0" << qint64(88) << "Box:1" << "";
    // 100 - 24 - 3 = 73, and removing the boxes returns 24, which makes 97. The other line moves
    // up to position 0.
    QTest::newRow("remove gives quantity x factor back")
        << qint64(100) << true << "add Box 2;add Nos 3;rm 0" << qint64(97) << "Nos:3" << "";
    QTest::newRow("clear gives every line back") << qint64(100) << true << "add Box 2;add Nos 3;clear" << qint64(100) << ""
                                                 << "";
    QTest::newRow("non-stock add") << qint64(0) << false << "add Box 5" << qint64(0) << "Box:5" << "";
    // The quantity goes 5, 6, 7, 6 while the single line comes and goes. The stock of 3 neither
    // limits the boxes nor moves.
    QTest::newRow("non-stock more, less, remove")
        << qint64(3) << false << "add Box 5;inc 0;inc 0;dec 0;add Nos 1;rm 1" << qint64(3) << "Box:6" << "";
    QTest::newRow("non-stock clear") << qint64(3) << false << "add Box 5;clear" << qint64(3) << "" << "";
}

// Plays the steps of a row on a fresh state, then checks the shelf, the lines and the last
// message, and that each line agrees with the shelf.
void TestCart::stockMoves()
{
    QFETCH(qint64, stock);
    QFETCH(bool, stockItem);
    QFETCH(QString, ops);
    QFETCH(qint64, expectedStock);
    QFETCH(QString, expectedLines);
    QFETCH(QString, expectedMessage);

    RecordingNotifier notifier;
    PosState s(&notifier);
    // Tea is loaded first so that sugar is not at position 0, where a mix-up of line and catalogue
    // positions would go unnoticed. It also serves as the item that must not move.
    s.setItems({item(QStringLiteral("TEA"), 40), item(QStringLiteral("SUG"), stock, stockItem)});
    const int sug = s.indexOfItem(QStringLiteral("SUG"));

    for (const QString &op : ops.split(u';')) {
        const QStringList w = op.split(u' ');
        if (w[0] == QLatin1String("add"))
            s.addToCart(s.items().at(sug), unitOf(s.items().at(sug), w[1]), w[2].toLongLong());
        else if (w[0] == QLatin1String("inc"))
            s.increaseQuantity(w[1].toInt());
        else if (w[0] == QLatin1String("dec"))
            s.decreaseQuantity(w[1].toInt());
        else if (w[0] == QLatin1String("rm"))
            s.removeFromCart(w[1].toInt());
        else if (w[0] == QLatin1String("clear"))
            s.clearCart();
    }

    QCOMPARE(s.items().at(sug).stock, expectedStock);
    QCOMPARE(describeLines(s), expectedLines);
    // With no messages the position is -1, and value() then gives an empty text, which matches
    // rows that expect silence.
    QCOMPARE(notifier.messages().value(notifier.messages().size() - 1), expectedMessage);
    if (!expectedMessage.isEmpty())
        QVERIFY(notifier.lastShown().options.isError);
    // The other item never moves; every line's record shows the shelf's stock.
    QCOMPARE(s.items().at(s.indexOfItem(QStringLiteral("TEA"))).stock, qint64(40));
    for (const CartItem &l : s.cartItems()) {
        QCOMPARE(l.item.stock, expectedStock);
        QCOMPARE(l.totalPrice, l.discountedRate * double(l.quantity));
    }
    // Quantities are summed as sold, without the factor: "Nos:2,Box:1" counts as 3 and not as 14.
    qint64 inCart = 0;
    for (const CartItem &l : s.cartItems())
        inCart += l.quantity;
    QCOMPARE(s.cartQuantityOf(QStringLiteral("SUG")), inCart);
}

// Adding the same unit at another price merges into the existing line, and the newest price then
// applies to the whole line, including the units added earlier.
void TestCart::mergeRepricesTheLine()
{
    PosState s;
    s.setItems({item(QStringLiteral("SUG"), 100)});
    // Taken as a copy, so it keeps the state from before the first add.
    const ItemRecord sugar = s.items().at(0);
    UomDetail custom = unitOf(sugar, QStringLiteral("Nos"));
    s.addToCart(sugar, custom, 2);
    custom.price = 1200;
    custom.isCustomRate = true;
    custom.standardPrice = 1000;
    s.addToCart(s.items().at(0), custom, 1);

    QCOMPARE(s.cartItems().size(), 1);
    const CartItem &line = s.cartItems().at(0);
    QCOMPARE(line.quantity, qint64(3));
    QCOMPARE(line.discountedRate, 1200.0);
    // 3 x 1,200 = 3,600; keeping the first two at 1,000 would give 3,200.
    QCOMPARE(line.totalPrice, 3600.0);
    QVERIFY(line.uom.isCustomRate);
    QCOMPARE(s.calculateTotal(), 3600.0);
    QCOMPARE(s.items().at(0).stock, qint64(97));
}

void TestCart::unknownItemUsesItsOwnRecord()
{
    // A record the catalogue does not hold (a scan from a stale list): its own
    // stock is the one checked and moved.
    PosState s;
    s.setItems({item(QStringLiteral("TEA"), 40)});
    s.addToCart(item(QStringLiteral("SUG"), 30), unitOf(item(QStringLiteral("SUG"), 30), QStringLiteral("Box")), 2);
    QCOMPARE(s.cartItems().size(), 1);
    // The line's own copy of the record went from 30 to 30 - 24 = 6.
    QCOMPARE(s.cartItems().at(0).item.stock, qint64(6));
    s.removeFromCart(0);
    QVERIFY(s.cartItems().isEmpty());
    // Sugar has no place in the catalogue to give its stock back to, and removing it must not
    // credit tea instead.
    QCOMPARE(s.items().at(0).stock, qint64(40));
}

// Sugar reaches the last load with the row's server stock, and tea with 40. The expected numbers
// are what remains after cart and held lines are taken off.
void TestCart::recount_data()
{
    QTest::addColumn<QString>("cart");  // "Box:2" lines of SUG added before the load
    QTest::addColumn<QString>("held");  // held sales, see heldSales()
    QTest::addColumn<qint64>("serverStock");
    QTest::addColumn<qint64>("expectedSugar");
    QTest::addColumn<qint64>("expectedTea");

    QTest::newRow("nothing held keeps the server's stock") << "" << "" << qint64(50) << qint64(50) << qint64(40);
    // 50 - 24 - 1 = 25.
    QTest::newRow("cart 2 x 12 and held 1 x 1") << "Box:2" << "SUG:Nos:1" << qint64(50) << qint64(25) << qint64(40);
    // 5 boxes and one single need 61 of 50, so the count stops at 0 and does not become -11.
    QTest::newRow("never below zero") << "Box:5" << "SUG:Nos:1" << qint64(50) << qint64(0) << qint64(40);
    // Held sales add up across each other and with the cart: sugar 50 - 3 - 12 - 2 = 33, tea 40 -
    // 4 - 1 = 35.
    QTest::newRow("two held sales and two items")
        << "Nos:3" << "SUG:Box:1,TEA:Nos:4|SUG:Nos:2,TEA:Nos:1" << qint64(50) << qint64(33) << qint64(35);
    // The factor comes from the item as loaded now, not from the held line. The crates count for
    // nothing, and only the single is taken: 50 - 1 = 49.
    QTest::newRow("a unit the item no longer lists is not subtracted")
        << "" << "SUG:Crate:3,SUG:Nos:1" << qint64(50) << qint64(49) << qint64(40);
    QTest::newRow("non-stock held lines are skipped") << "" << "SVC:Nos:5,SUG:Nos:1" << qint64(50) << qint64(49)
                                                      << qint64(40);
    // The line is left out whole; 1.5 is not rounded to 1 or 2. The tea line after it still
    // counts, so one odd line does not stop the rest.
    QTest::newRow("a held quantity with a fraction is skipped")
        << "" << "SUG:Nos:1.5,TEA:Nos:2" << qint64(50) << qint64(50) << qint64(38);
    QTest::newRow("a held line without its unit is skipped")
        << "" << "SUG:-:7,TEA:Nos:2" << qint64(50) << qint64(50) << qint64(38);
    QTest::newRow("server stock already zero") << "" << "SUG:Nos:4" << qint64(0) << qint64(0) << qint64(40);
}

void TestCart::recount()
{
    QFETCH(QString, cart);
    QFETCH(QString, held);
    QFETCH(qint64, serverStock);
    QFETCH(qint64, expectedSugar);
    QFETCH(qint64, expectedTea);

    PosState s;
    // The first load has plenty of stock so that any cart in the table can be filled, even the 60
    // singles that the later stock of 50 could not cover.
    s.setItems({item(QStringLiteral("SUG"), 1000), item(QStringLiteral("TEA"), 1000),
                item(QStringLiteral("SVC"), 0, false)});
    if (!cart.isEmpty())
        for (const QString &l : cart.split(u',')) {
            const QStringList f = l.split(u':');
            QVERIFY(s.addToCart(s.items().at(0), unitOf(s.items().at(0), f[0]), f[1].toLongLong()));
        }
    // Held sales are set before the second load, so that load has both cart and held lines to take
    // off.
    s.setHeldTransactions(heldSales(held));

    // A fresh catalogue with the server's stock.
    s.setItems({item(QStringLiteral("SUG"), serverStock), item(QStringLiteral("TEA"), 40),
                item(QStringLiteral("SVC"), 0, false)});
    QCOMPARE(s.items().at(0).stock, expectedSugar);
    QCOMPARE(s.items().at(1).stock, expectedTea);
    QCOMPARE(s.items().at(2).stock, qint64(0));

    // Loading the same catalogue again gives the same counts: nothing is subtracted twice.
    s.setItems({item(QStringLiteral("SUG"), serverStock), item(QStringLiteral("TEA"), 40),
                item(QStringLiteral("SVC"), 0, false)});
    QCOMPARE(s.items().at(0).stock, expectedSugar);
    QCOMPARE(s.items().at(1).stock, expectedTea);
}

// A load replaces the records inside cart and held lines with the new ones, but leaves the unit
// and price each line was sold at.
void TestCart::recountRepointsLines()
{
    PosState s;
    s.setItems({item(QStringLiteral("SUG"), 100)});
    s.addToCart(s.items().at(0), unitOf(s.items().at(0), QStringLiteral("Box")), 2);
    s.setHeldTransactions(heldSales(QStringLiteral("SUG:Nos:1")));

    // The server now sells sugar at 1,100 and has 60.
    s.setItems({item(QStringLiteral("SUG"), 60, true, 1100)});
    // 60 from the server, less 24 in the cart and 1 held, is 35.
    QCOMPARE(s.items().at(0).stock, qint64(35));
    const CartItem &line = s.cartItems().at(0);
    QCOMPARE(line.item.price, 1100.0);
    QCOMPARE(line.item.stock, qint64(35));
    // A box from the new record would cost 12,100.
    QCOMPARE(line.uom.price, 11000.0); // the line keeps the unit it was sold in
    QCOMPARE(s.heldTransactions().at(0).items.at(0).item.price, 1100.0);

    // After a cart change the line still follows the shelf.
    s.increaseQuantity(0);
    // One more box takes 12 from the shelf: 35 - 12 = 23.
    QCOMPARE(s.items().at(0).stock, qint64(23));
    QCOMPARE(s.cartItems().at(0).item.stock, qint64(23));
}

void TestCart::heldSalesReadAfterTheLoadCountAtOnce()
{
    // The stored held sales may be read after the catalogue was applied; their
    // lines must still count against the shelf.
    PosState s;
    s.setItems({item(QStringLiteral("SUG"), 50)});
    s.addToCart(s.items().at(0), unitOf(s.items().at(0), QStringLiteral("Nos")), 5);
    QCOMPARE(s.items().at(0).stock, qint64(45));
    s.setHeldTransactions(heldSales(QStringLiteral("SUG:Box:2")));
    // The cart's 5 are already off the shelf, so only the held boxes go now: 45 - 24 = 21. Taking
    // the cart off again would give 16.
    QCOMPARE(s.items().at(0).stock, qint64(21));
    // Counted in the units held, so two boxes are 2 and not 24.
    QCOMPARE(s.heldQuantityOf(QStringLiteral("SUG")), qint64(2));
    QCOMPARE(s.availableItemCount(), 1);
}

void TestCart::calculateTotal_data()
{
    QTest::addColumn<QString>("lines"); // price x quantity, one per catalogue item
    QTest::addColumn<double>("invoiceDiscount");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty") << "" << 0.0 << 0.0;
    QTest::newRow("2 x 1,500 and 1 x 250") << "1500x2,250x1" << 0.0 << 3250.0;
    QTest::newRow("fractions kept") << "999.5x3" << 0.0 << 2998.5;
    // The discount comes off the sum of the lines once: 3,000 + 250 - 250 = 3,000.
    QTest::newRow("invoice discount subtracted") << "1500x2,250x1" << 250.0 << 3000.0;
    // A discount larger than the lines gives 0, not -750.
    QTest::newRow("never below zero") << "250x1" << 1000.0 << 0.0;
    QTest::newRow("free items") << "0x4" << 0.0 << 0.0;
}

void TestCart::calculateTotal()
{
    QFETCH(QString, lines);
    QFETCH(double, invoiceDiscount);
    QFETCH(double, expected);

    PosState s;
    QList<ItemRecord> items;
    // An empty row must give no parts at all; splitting it would produce one part and so an item
    // priced 0.
    const QStringList parts = lines.isEmpty() ? QStringList() : lines.split(u',');
    for (int i = 0; i < parts.size(); ++i)
        items << item(QStringLiteral("I%1").arg(i), 100, true, parts[i].section(u'x', 0, 0).toDouble());
    s.setItems(items);
    // Part and catalogue record share a position, because the items were made in the same order.
    // "1500x2" gives the price before the x and the quantity after it.
    for (int i = 0; i < parts.size(); ++i)
        QVERIFY(s.addToCart(s.items().at(i), unitOf(s.items().at(i), QStringLiteral("Nos")),
                            parts[i].section(u'x', 1, 1).toLongLong()));
    s.setInvoiceDiscount(invoiceDiscount);
    QCOMPARE(s.calculateTotal(), expected);
}

void TestCart::removingTheLastLineDropsTheInvoiceDiscount()
{
    PosState s;
    s.setItems({item(QStringLiteral("SUG"), 100), item(QStringLiteral("TEA"), 100)});
    s.addToCart(s.items().at(0), unitOf(s.items().at(0), QStringLiteral("Nos")), 1);
    s.addToCart(s.items().at(1), unitOf(s.items().at(1), QStringLiteral("Nos")), 1);
    s.setInvoiceDiscount(100);
    // Tea moves up to position 0 after this, which is why the second removal uses the same
    // position. The discount stays as long as one line is left.
    s.removeFromCart(0);
    QCOMPARE(s.invoiceDiscount(), 100.0);
    s.removeFromCart(0);
    QCOMPARE(s.invoiceDiscount(), 0.0);
}

void TestCart::stockCounters_data()
{
    QTest::addColumn<qint64>("stock");
    QTest::addColumn<bool>("stockItem");
    QTest::addColumn<double>("uomPrice");
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("outOfStock");

    QTest::newRow("priced stock item with stock") << qint64(5) << true << 1000.0 << 1 << 0;
    QTest::newRow("priced stock item without stock") << qint64(0) << true << 1000.0 << 0 << 1;
    // An item that cannot be priced is counted as out of stock even with 5 on the shelf.
    QTest::newRow("stock item priced only at 0") << qint64(5) << true << 0.0 << 0 << 1;
    QTest::newRow("priced non-stock item") << qint64(0) << false << 1000.0 << 1 << 0;
    // Without a price it is not available, and being a non-stock item it is not out of stock
    // either, so neither counter includes it.
    QTest::newRow("non-stock item without a price") << qint64(0) << false << 0.0 << 0 << 0;
}

void TestCart::stockCounters()
{
    QFETCH(qint64, stock);
    QFETCH(bool, stockItem);
    QFETCH(double, uomPrice);
    QFETCH(int, available);
    QFETCH(int, outOfStock);

    PosState s;
    // Attached before the load so that the signal sent during it is caught. The test asks for at
    // least one, not for an exact number.
    QSignalSpy counts(&s, &PosState::countsChanged);
    s.setItems({item(QStringLiteral("X"), stock, stockItem, uomPrice)});
    QCOMPARE(s.availableItemCount(), available);
    QCOMPARE(s.outOfStockCount(), outOfStock);
    QVERIFY(!counts.isEmpty());
}

void TestCart::maxQuantityForUom_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<qint64>("stock");
    QTest::addColumn<qint64>("max");
    QTest::addColumn<bool>("allowed");

    // Only whole boxes count: 25 / 12 gives 2, and the odd single is left over.
    QTest::newRow("25 in boxes of 12") << 12.0 << qint64(25) << qint64(2) << true;
    QTest::newRow("11 in boxes of 12") << 12.0 << qint64(11) << qint64(0) << false;
    // A factor of 0 must be caught before the division; it allows nothing.
    QTest::newRow("factor 0") << 0.0 << qint64(25) << qint64(0) << false;
    QTest::newRow("negative factor") << -5.0 << qint64(25) << qint64(0) << false;
    // The value does not fit a 64-bit whole number, so it has to be refused before it is
    // converted.
    QTest::newRow("factor beyond a whole number") << 1e22 << qint64(25) << qint64(0) << false;
    // The factor is cut to 2 before dividing, so 5 / 2 gives 2. Dividing by 2.9 would give 1.
    QTest::newRow("whole part of the factor") << 2.9 << qint64(5) << qint64(2) << true;
    // Whole-number division cuts towards zero, so -13 / 12 is -1. The unit is allowed only when at
    // least one fits.
    QTest::newRow("negative stock") << 12.0 << qint64(-13) << qint64(-1) << false;
}

void TestCart::maxQuantityForUom()
{
    QFETCH(double, factor);
    QFETCH(qint64, stock);
    QFETCH(qint64, max);
    QFETCH(bool, allowed);
    UomDetail u;
    u.uom = QStringLiteral("Box");
    u.conversionFactor = factor;
    QCOMPARE(PosState::getMaxQuantityForUOM(u, stock), max);
    QCOMPARE(PosState::isUOMAllowed(u, stock), allowed);
}

// Takes a held sale to its stored form and back, then reads a line that was stored with fewer
// fields.
void TestCart::heldTransactionStoredForm()
{
    PosState s;
    s.setItems({item(QStringLiteral("SUG"), 100)});
    s.addToCart(s.items().at(0), unitOf(s.items().at(0), QStringLiteral("Box")), 2);

    HeldTransaction h;
    h.items = s.cartItems();
    // An extra key on a line has to survive the round trip, although the line has no field of its
    // own for it.
    h.items[0].extra.insert(QStringLiteral("print_name"), QStringLiteral("Brown sugar"));
    h.total = s.calculateTotal();
    h.isCreditSale = true;
    h.invoiceDiscount = 500;
    // Too large for 32 bits, so the comparison after reading also shows that the value was not
    // narrowed.
    h.timestamp = 1768471200000;
    // The error belongs to the running program only: it is absent from the stored keys and empty
    // after reading back.
    h.error = QStringLiteral("Server said no");

    const QJsonObject stored = h.toJson(QStringLiteral("Walk-in Customer"));
    // A JSON object lists its keys in sorted order, so the expected list has to be sorted as well.
    QCOMPARE(QStringList(stored.keys()),
             (QStringList{"customer", "invoice_discount", "isCreditSale", "items", "timestamp", "total"}));
    QCOMPARE(stored.value(QStringLiteral("customer")).toString(), QStringLiteral("Walk-in Customer"));

    const HeldTransaction back = HeldTransaction::fromJson(stored);
    QCOMPARE(back.items.size(), 1);
    const CartItem &line = back.items.at(0);
    QCOMPARE(line.item.itemCode, QStringLiteral("SUG"));
    // The record was copied into the line after the two boxes left the shelf, so it is stored with
    // 100 - 24 = 76.
    QCOMPARE(line.item.stock, qint64(76));
    QCOMPARE(line.uom.uom, QStringLiteral("Box"));
    QCOMPARE(line.uom.factor(), qint64(12));
    QCOMPARE(line.quantity, qint64(2));
    QCOMPARE(line.totalPrice, 22000.0);
    QCOMPARE(line.extra.value(QStringLiteral("print_name")).toString(), QStringLiteral("Brown sugar"));
    QCOMPARE(back.total, 22000.0);
    QVERIFY(back.isCreditSale);
    QCOMPARE(back.invoiceDiscount, 500.0);
    QCOMPARE(back.timestamp, qint64(1768471200000));
    QCOMPARE(back.customerName(), QStringLiteral("Walk-in Customer"));
    QVERIFY(back.error.isEmpty());

    // A line stored without its rate and total takes the unit's price.
    QJsonObject bare;
    bare.insert(QStringLiteral("item"), itemJson(QStringLiteral("SUG"), 0, true));
    bare.insert(QStringLiteral("uom"), unit(QStringLiteral("Box"), 12, 11000));
    bare.insert(QStringLiteral("quantity"), 3);
    const CartItem l2 = CartItem::fromJson(bare);
    QCOMPARE(l2.discountedRate, 11000.0);
    // 3 x 11,000, worked out from the quantity and the unit's price, since no total was stored.
    QCOMPARE(l2.totalPrice, 33000.0);
    QCOMPARE(l2.discountAmount, 0.0);
}

// Signing out empties the catalogue, cart, held sales, discount, counters and categories together,
// starting from a state where a cart line, a held sale and a discount are all present.
void TestCart::signOutForgetsWithoutMovingStock()
{
    PosState s;
    s.setItems({item(QStringLiteral("SUG"), 100)});
    s.addToCart(s.items().at(0), unitOf(s.items().at(0), QStringLiteral("Box")), 2);
    s.setHeldTransactions(heldSales(QStringLiteral("SUG:Nos:1")));
    s.setInvoiceDiscount(10);
    s.reset();
    QVERIFY(s.items().isEmpty());
    QVERIFY(s.cartItems().isEmpty());
    QVERIFY(s.heldTransactions().isEmpty());
    QCOMPARE(s.invoiceDiscount(), 0.0);
    QCOMPARE(s.availableItemCount(), 0);
    QVERIFY(s.categories().isEmpty());
}

// The test class is declared in a source file, so its generated meta-object code has to be
// included after it.
QTEST_GUILESS_MAIN(TestCart)
#include "tst_Cart.moc"
