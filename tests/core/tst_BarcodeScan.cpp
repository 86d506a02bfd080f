/*
 * Drives a barcode scan handler over a real cart state and checks what each scan does to the cart,
 * the stock and the message shown. A table test gives each row a fresh state loaded with one small
 * catalogue, replays the earlier scans, then compares the outcome, notification, cart lines and
 * stock of one last scan. Separate tests cover a line sold at a custom rate, the lookup index
 * after the catalogue is replaced, and a scan that arrives while another is being handled.
 * Expected positions, prices and stocks come from the order and numbers of that catalogue, so a
 * change there must be carried into the rows.
 */
#include "RecordingNotifier.h"
#include "core/catalogue/BarcodeIndex.h"
#include "core/pos/BarcodeScanHandler.h"
#include "core/pos/PosState.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

namespace {

// An empty barcode leaves the key out altogether, so the reader meets a missing key and not an
// empty text.
QJsonObject unit(const QString &uom, double factor, double price, const QString &barcode)
{
    QJsonObject u;
    u.insert(QStringLiteral("uom"), uom);
    u.insert(QStringLiteral("conversion_factor"), factor);
    u.insert(QStringLiteral("price"), price);
    if (!barcode.isEmpty())
        u.insert(QStringLiteral("barcode"), barcode);
    return u;
}

// The price here is the item's own, apart from the prices inside its units. It defaults to 0, so a
// record has a fallback price only where one is passed.
QJsonObject record(const QString &code, const QString &name, qint64 stock, const QString &barcode, QJsonArray units,
                   double price = 0, int isStock = 1)
{
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), code);
    o.insert(QStringLiteral("item_name"), name);
    o.insert(QStringLiteral("stock"), stock);
    o.insert(QStringLiteral("stock_uom"), QStringLiteral("Pcs"));
    o.insert(QStringLiteral("is_stock_item"), isStock);
    if (!barcode.isEmpty())
        o.insert(QStringLiteral("barcode"), barcode);
    o.insert(QStringLiteral("price"), price);
    o.insert(QStringLiteral("uom_details"), units);
    return o;
}

// The fixture catalogue, in order.
QList<ItemRecord> catalogue()
{
    // The order is part of the fixture: sugar must stay ahead of its duplicate, and the index test
    // expects bread at position 4 and oil right after it.
    QList<QJsonObject> j;
    // Sugar: pieces and a carton of 12 with its own barcode.
    j << record(QStringLiteral("SUG-1"), QStringLiteral("Kakira Sugar 1kg"), 30, QStringLiteral("6161000000011"),
                {unit(QStringLiteral("Pcs"), 1, 5000, QStringLiteral("6161000000011")),
                 unit(QStringLiteral("Carton"), 12, 57000, QStringLiteral("6165000000017"))});
    // Same item barcode as sugar: never reached, sugar comes first.
    j << record(QStringLiteral("DUP-1"), QStringLiteral("Duplicate"), 30, QStringLiteral("6161000000011"),
                {unit(QStringLiteral("Pcs"), 1, 100, {})});
    // The item has a price of its own but an empty unit list, which shows that a price alone is
    // not enough to sell it.
    j << record(QStringLiteral("NOU-1"), QStringLiteral("No Units Soap"), 10, QStringLiteral("1111"), {}, 2000);
    // Both the unit price and the item's own price are 0, so there is nothing to fall back on.
    j << record(QStringLiteral("ZERO-1"), QStringLiteral("Free Sample"), 10, QStringLiteral("2222"),
                {unit(QStringLiteral("Pcs"), 1, 0, {})});
    // Unpriced piece: the item's own price stands in; unpriced carton: refused.
    j << record(QStringLiteral("FALL-1"), QStringLiteral("Bread"), 40, QStringLiteral("3333"),
                {unit(QStringLiteral("Pcs"), 1, 0, {}), unit(QStringLiteral("Carton"), 12, 0, QStringLiteral("3334"))}, 2500);
    // A stock of 11 is one short of a carton of 12 but enough for eleven single litres, so the
    // same item serves a refusal and a long run of sales.
    j << record(QStringLiteral("OIL-1"), QStringLiteral("Mukwano Oil"), 11, QStringLiteral("4444"),
                {unit(QStringLiteral("Ltr"), 1, 9000, {}), unit(QStringLiteral("Carton"), 12, 100000, QStringLiteral("4445"))});
    j << record(QStringLiteral("GONE-1"), QStringLiteral("Sold Out Milk"), 0, QStringLiteral("5555"),
                {unit(QStringLiteral("Pcs"), 1, 1500, {})});
    j << record(QStringLiteral("LAST-1"), QStringLiteral("Last Pen"), 1, QStringLiteral("6666"),
                {unit(QStringLiteral("Pcs"), 1, 500, {})});
    // Stock 0 together with the non-stock flag: a scan must sell this although the shelf count is
    // zero.
    j << record(QStringLiteral("SVC-1"), QStringLiteral("Delivery"), 0, QStringLiteral("7777"),
                {unit(QStringLiteral("Trip"), 1, 3000, {})}, 0, 0);
    QList<ItemRecord> out;
    for (const QJsonObject &o : j)
        out << ItemRecord::fromJson(o);
    return out;
}

// Writes the cart as code:unit:quantity@rate, lines joined by commas, for example
// "SUG-1:Carton:1@57000,SUG-1:Pcs:1@5000". The rate is formatted with six significant digits, so a
// rate of a million would come out as 1e+06; keep fixture prices below that.
QString describeCart(const PosState &s)
{
    QStringList parts;
    for (const CartItem &l : s.cartItems())
        parts << QStringLiteral("%1:%2:%3@%4").arg(l.item.itemCode, l.uom.uom).arg(l.quantity).arg(l.discountedRate);
    return parts.join(u',');
}

} // namespace

// Lets the enum travel in a QVariant, which is how a data column hands its value to QFETCH.
Q_DECLARE_METATYPE(BarcodeScanHandler::Outcome)

class TestBarcodeScan : public QObject
{
    Q_OBJECT
private slots:
    void handleBarcodeScan_data();
    void handleBarcodeScan();
    void customRateLineKeepsItsRate();
    void indexFollowsCatalogueLoads();
    void oneScanAtATime();
};

// Values are streamed into a row in the order the columns are declared, so a new column has to be
// added at the same place in every row.
void TestBarcodeScan::handleBarcodeScan_data()
{
    using O = BarcodeScanHandler::Outcome;
    // The word "locked" among the codes is not scanned; it locks the cart at that point.
    QTest::addColumn<QString>("before"); // codes scanned first, blank-separated
    QTest::addColumn<QString>("code");
    QTest::addColumn<O>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("isError");
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<QString>("cart");
    QTest::addColumn<QString>("stockOf"); // "CODE=stock" after the scan

    // One piece has factor 1, so stock goes from 30 to 29.
    QTest::newRow("item barcode") << "" << "6161000000011" << O::Added << "Added: Kakira Sugar 1kg\n1 Pcs @ UGX 5,000" << false
                                  << 2000 << "SUG-1:Pcs:1@5000" << "SUG-1=29";
    QTest::newRow("item code, first unit") << "" << "SUG-1" << O::Added << "Added: Kakira Sugar 1kg\n1 Pcs @ UGX 5,000"
                                           << false << 2000 << "SUG-1:Pcs:1@5000" << "SUG-1=29";
    // The barcode belongs to a unit, so that unit is sold and its factor is taken from stock: 30 -
    // 12 = 18.
    QTest::newRow("carton barcode sells a carton") << "" << "6165000000017" << O::Added
                                                   << "Added: Kakira Sugar 1kg\n1 Carton @ UGX 57,000" << false << 2000
                                                   << "SUG-1:Carton:1@57000" << "SUG-1=18";
    // The two earlier scans use the barcode and then the item code. Both lead to the pieces line,
    // so the third scan makes it 3 and leaves 30 - 3 = 27.
    QTest::newRow("existing line incremented") << "6161000000011 SUG-1" << "6161000000011" << O::Increased
                                               << "Added: Kakira Sugar 1kg\nQuantity: 3 Pcs" << false << 2000
                                               << "SUG-1:Pcs:3@5000" << "SUG-1=27";
    // Lines are told apart by unit as well as item. Stock is shared between them: 30 - 12 - 1 =
    // 17.
    QTest::newRow("pieces and cartons are separate lines") << "6165000000017" << "SUG-1" << O::Added
                                                           << "Added: Kakira Sugar 1kg\n1 Pcs @ UGX 5,000" << false << 2000
                                                           << "SUG-1:Carton:1@57000,SUG-1:Pcs:1@5000" << "SUG-1=17";
    // The stock checked is the duplicate's. It stays at 30 because the scan sold sugar.
    QTest::newRow("duplicate barcode: first in catalogue order")
        << "" << "6161000000011" << O::Added << "Added: Kakira Sugar 1kg\n1 Pcs @ UGX 5,000" << false << 2000
        << "SUG-1:Pcs:1@5000" << "DUP-1=30";
    QTest::newRow("not found") << "" << "0000" << O::NotFound << "Item not found!\nBarcode: \"0000\"" << true << 4000 << ""
                               << "SUG-1=30";
    // Codes are compared with case, so a lower-case item code does not match.
    QTest::newRow("exact case") << "" << "sug-1" << O::NotFound << "Item not found!\nBarcode: \"sug-1\"" << true << 4000
                                << "" << "SUG-1=30";
    QTest::newRow("no units") << "" << "1111" << O::NoUnits << "\"No Units Soap\" has no price/UOM configured!" << true
                              << 3000 << "" << "NOU-1=10";
    QTest::newRow("price 0") << "" << "ZERO-1" << O::NoPrice << "\"Free Sample\" has no valid price!" << true << 3000 << ""
                             << "ZERO-1=10";
    QTest::newRow("unpriced piece takes the item price") << "" << "3333" << O::Added << "Added: Bread\n1 Pcs @ UGX 2,500"
                                                         << false << 2000 << "FALL-1:Pcs:1@2500" << "FALL-1=39";
    // There are 40 in stock, enough for a carton of 12, so the refusal can only come from the
    // missing price.
    QTest::newRow("unpriced carton never takes the piece price") << "" << "3334" << O::NoPrice
                                                                 << "\"Bread\" has no valid price!" << true << 3000 << ""
                                                                 << "FALL-1=40";
    // Some stock is left, so this is reported as insufficient and not as out of stock, and the 11
    // stay where they are.
    QTest::newRow("short stock for a carton") << "" << "4445" << O::InsufficientStock
                                              << "Insufficient stock!\nAvailable: 11 Pcs\nNeed: 12 Carton" << true << 4000
                                              << "" << "OIL-1=11";
    QTest::newRow("out of stock") << "" << "5555" << O::OutOfStock << "\"Sold Out Milk\" is out of stock!" << true << 4000
                                  << "" << "GONE-1=0";
    QTest::newRow("the last one goes") << "" << "6666" << O::Added << "Added: Last Pen\n1 Pcs @ UGX 500" << false << 2000
                                       << "LAST-1:Pcs:1@500" << "LAST-1=0";
    // The earlier scan takes the only pen. The second is refused, and the line already in the cart
    // keeps its quantity of 1.
    QTest::newRow("then it is out of stock") << "6666" << "6666" << O::OutOfStock << "\"Last Pen\" is out of stock!" << true
                                             << 4000 << "LAST-1:Pcs:1@500" << "LAST-1=0";
    // Ten scans before and one more give 11 litres, which uses the stock up exactly: 11 - 11 = 0.
    QTest::newRow("oil: stock covers a few litres, not a carton")
        << "4444 4444 4444 4444 4444 4444 4444 4444 4444 4444" << "4444" << O::Increased
        << "Added: Mukwano Oil\nQuantity: 11 Ltr" << false << 2000 << "OIL-1:Ltr:11@9000" << "OIL-1=0";
    // A wait, not a failure: said calmly.
    QTest::newRow("while a sale is being posted") << "locked" << "SUG-1" << O::Refused
                                                  << "Please wait: the sale is being processed." << false << 3000 << ""
                                                  << "SUG-1=30";
    // The second scan grows the line to 2 but is still reported as added, with the price and not
    // the new quantity in the message. Stock stays at 0 throughout.
    QTest::newRow("non-stock goes through the cart again") << "7777" << "SVC-1" << O::Added
                                                           << "Added: Delivery\n1 Trip @ UGX 3,000" << false << 2000
                                                           << "SVC-1:Trip:2@3000" << "SVC-1=0";
}

// The handler and the state get the same notifier, so the check for exactly one message also
// catches a second one coming from the state.
void TestBarcodeScan::handleBarcodeScan()
{
    QFETCH(QString, before);
    QFETCH(QString, code);
    QFETCH(BarcodeScanHandler::Outcome, outcome);
    QFETCH(QString, message);
    QFETCH(bool, isError);
    QFETCH(int, durationMs);
    QFETCH(QString, cart);
    QFETCH(QString, stockOf);

    RecordingNotifier notifier;
    PosState state(&notifier);
    state.setItems(catalogue());
    BarcodeScanHandler handler(state, &notifier);
    // Skipping empty parts matters for rows without earlier scans: splitting "" would otherwise
    // give one empty code to scan. The check inside stops the row when an earlier code is
    // mistyped, since the row would then test something else.
    for (const QString &c : before.split(u' ', Qt::SkipEmptyParts)) {
        if (c == QLatin1String("locked"))
            state.setCartLocked(true); // the cart is the sale being posted
        else
            QVERIFY(handler.handleBarcodeScan(c).outcome != BarcodeScanHandler::Outcome::NotFound);
    }
    // Drops the messages of the earlier scans, so the count below covers the last scan alone.
    notifier.clear();

    const BarcodeScanHandler::Result r = handler.handleBarcodeScan(code);
    QCOMPARE(r.outcome, outcome);
    QCOMPARE(r.message, message);
    QCOMPARE(notifier.shown().size(), 1);
    QCOMPARE(notifier.firstShown().message, message);
    QCOMPARE(notifier.firstShown().options.isError, isError);
    // Nothing was added: told neither as a success nor as a failure.
    QCOMPARE(notifier.firstShown().options.calm, outcome == BarcodeScanHandler::Outcome::Refused);
    QCOMPARE(notifier.firstShown().options.durationMs, durationMs);
    QCOMPARE(describeCart(state), cart);
    // "SUG-1=18" splits into the code and the number 18. The code must be in the catalogue,
    // because its position goes straight into at().
    const QString stockCode = stockOf.section(u'=', 0, 0);
    QCOMPARE(state.items().at(state.indexOfItem(stockCode)).stock, stockOf.section(u'=', 1).toLongLong());
    // The lines' copies of the record hold the same stock as the catalogue.
    for (const CartItem &l : state.cartItems())
        QCOMPARE(l.item.stock, state.items().at(state.indexOfItem(l.item.itemCode)).stock);
    // The busy flag has to be down again after refusals too, or the next scan would be dropped.
    QVERIFY(!handler.isProcessingScan());
}

// A scan finds the pieces unit at the catalogue's 5,000, but the line already in the cart was
// agreed at 4,500 and must stay there.
void TestBarcodeScan::customRateLineKeepsItsRate()
{
    RecordingNotifier notifier;
    PosState state(&notifier);
    state.setItems(catalogue());
    BarcodeScanHandler handler(state, &notifier);
    // A line sold at a custom rate through the unit dialog.
    UomDetail pcs = state.items().first().uomDetails.first();
    // This changes a copy of the unit; the catalogue still lists 5,000.
    pcs.price = 4500;
    pcs.isCustomRate = true;
    pcs.standardPrice = 5000;
    QVERIFY(state.addToCart(state.items().first(), pcs, 2));

    QCOMPARE(handler.handleBarcodeScan(QStringLiteral("6161000000011")).outcome, BarcodeScanHandler::Outcome::Increased);
    QCOMPARE(describeCart(state), QStringLiteral("SUG-1:Pcs:3@4500"));
    // 3 x 4,500 = 13,500. Taking the catalogue's price for the line would give 15,000.
    QCOMPARE(state.cartItems().first().totalPrice, 13500.0);
    QVERIFY(state.cartItems().first().uom.isCustomRate);
    QCOMPARE(state.calculateTotal(), 13500.0);
}

// The handler is made once and is not told about the later loads here, so its index has to keep up
// with the state by itself.
void TestBarcodeScan::indexFollowsCatalogueLoads()
{
    PosState state;
    state.setItems(catalogue());
    BarcodeScanHandler handler(state);
    // A carton's barcode leads to the position of its item; the unit is not part of this answer.
    QCOMPARE(handler.index().find(QStringLiteral("6165000000017"), state.items()), 0);
    QCOMPARE(handler.index().find(QStringLiteral("FALL-1"), state.items()), 4);
    QCOMPARE(handler.index().find(QString(), state.items()), -1); // items without a barcode are not found by ""

    // A new load: old codes are gone, new ones found, positions follow the new order.
    QList<ItemRecord> next = catalogue().mid(4);
    // Leaving out the first four records moves bread from 4 to 0 and oil from 5 to 1, and takes
    // sugar and its carton barcode away.
    state.setItems(next);
    QCOMPARE(handler.index().find(QStringLiteral("6165000000017"), state.items()), -1);
    QCOMPARE(handler.index().find(QStringLiteral("FALL-1"), state.items()), 0);
    QCOMPARE(handler.index().find(QStringLiteral("4445"), state.items()), 1);

    state.clearItems();
    QCOMPARE(handler.index().size(), 0);
    // With the catalogue empty a scan must still end normally, as not found.
    QCOMPARE(handler.handleBarcodeScan(QStringLiteral("4445")).outcome, BarcodeScanHandler::Outcome::NotFound);

    // An index built on its own agrees with a pass over the list in order.
    const QList<ItemRecord> all = catalogue();
    const BarcodeIndex index(all);
    for (const QString &code : {QStringLiteral("6161000000011"), QStringLiteral("DUP-1"), QStringLiteral("3334"),
                                QStringLiteral("7777"), QStringLiteral("nope")}) {
        // The plain pass stops at the first record that matches by barcode, item code or unit
        // barcode. That gives 0 for the shared sugar barcode, 1 for DUP-1, 4 for 3334, 8 for 7777
        // and -1 for the unknown code.
        int expected = -1;
        for (int i = 0; i < all.size() && expected < 0; ++i) {
            const ItemRecord &r = all.at(i);
            bool hit = r.barcode == code || r.itemCode == code;
            for (const UomDetail &u : r.uomDetails)
                hit = hit || u.barcode == code;
            if (hit)
                expected = i;
        }
        QCOMPARE(index.find(code, all), expected);
    }
}

void TestBarcodeScan::oneScanAtATime()
{
    // A scan arriving while one is handled (a notification that runs the event
    // loop, say) is dropped without a message.
    class ReentrantNotifier final : public Notifier
    {
    public:
        // Null until the handler exists: the notifier has to be built first, because the handler
        // takes its address.
        BarcodeScanHandler *handler = nullptr;
        QList<BarcodeScanHandler::Outcome> nested;
        QStringList messages;
        // Scans again from inside the message of the outer scan. If the inner scan showed a
        // message too, this would call itself again, so the single recorded message proves that it
        // stayed silent.
        void show(const QString &message, const Options &) override
        {
            messages << message;
            if (handler)
                nested << handler->handleBarcodeScan(QStringLiteral("SUG-1")).outcome;
        }
        void withdraw(const QString &) override {}
    } notifier;
    PosState state(&notifier);
    state.setItems(catalogue());
    BarcodeScanHandler handler(state, &notifier);
    notifier.handler = &handler;
    // Exactly two changes are expected, true and then false. A dropped scan that touched the flag
    // would add more, or lower it while the outer scan is still running.
    QSignalSpy busy(&handler, &BarcodeScanHandler::processingChanged);

    QCOMPARE(handler.handleBarcodeScan(QStringLiteral("SUG-1")).outcome, BarcodeScanHandler::Outcome::Added);
    QCOMPARE(notifier.nested, QList<BarcodeScanHandler::Outcome>{BarcodeScanHandler::Outcome::Dropped});
    QCOMPARE(notifier.messages.size(), 1);
    // The quantity is 1, so the inner scan sold nothing.
    QCOMPARE(describeCart(state), QStringLiteral("SUG-1:Pcs:1@5000"));
    QCOMPARE(busy.size(), 2);
    QCOMPARE(busy.at(0).at(0).toBool(), true);
    QCOMPARE(busy.at(1).at(0).toBool(), false);
}

// Runs with a core application only, so the tests need no display.
QTEST_GUILESS_MAIN(TestBarcodeScan)
#include "tst_BarcodeScan.moc"
