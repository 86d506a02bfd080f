/*
 * Checks the sale record that CheckoutData builds from a CheckoutInput: how payments are cut down
 * to the total, which lines keep a reference, what fills empty fields, and how cart lines are
 * written. Most tests get their input from sale(), which makes a one-line cart and reads the
 * payments from a short text, then change the fields they are about. The last test goes through
 * CheckoutInput::fromCheckout instead. Qt Test runs the _data slot of a test first and then the
 * test once for each row.
 */
#include "core/pos/CheckoutData.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// "Cash:7000, Mobile Money:5000:MM-1" -> payment lines (mode, amount, reference).
QList<PaymentEntry> lines(const QString &text)
{
    QList<PaymentEntry> out;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        // Only the part as a whole is trimmed, so a space next to a colon would stay in the mode
        // or reference.
        const QStringList f = part.trimmed().split(u':');
        PaymentEntry e;
        e.mode = f.value(0);
        // value() gives an empty string past the end of the list, so "Mobile Money:100" yields an
        // empty reference, and a missing amount reads as 0.
        e.amount = f.value(1).toDouble();
        e.referenceNo = f.value(2);
        out << e;
    }
    return out;
}

CartItem cartLine(const QString &code, const QString &name, qint64 qty, double rate, const QString &uom = QStringLiteral("Nos"))
{
    CartItem c;
    c.item.itemCode = code;
    c.item.itemName = name;
    c.uom.uom = uom;
    // List price and selling rate start out equal; a test of a discounted line has to set the list
    // price apart afterwards.
    c.uom.price = rate;
    c.quantity = qty;
    c.discountedRate = rate;
    c.totalPrice = rate * static_cast<double>(qty);
    return c;
}

// The amount paid is not summed from the payments text, so a caller has to pass a figure that
// agrees with it.
CheckoutInput sale(double total, const QString &payments, double paid)
{
    CheckoutInput in;
    in.pendingId = QStringLiteral("1768467600000");
    in.customer = QJsonObject{{QStringLiteral("customer_name"), QStringLiteral("Nakato Grace")},
                              {QStringLiteral("name"), QStringLiteral("CUST-00001")}};
    // One unit priced at the whole total keeps the cart in step with cartTotal, whatever total a
    // row asks for.
    in.cartItems = {cartLine(QStringLiteral("SUG-1"), QStringLiteral("Sugar 1kg"), 1, total)};
    in.cartTotal = total;
    in.paymentEntries = lines(payments);
    in.amountPaid = paid;
    in.date = QDateTime(QDate(2026, 1, 14), QTime(9, 5, 3, 7));
    in.remarks = QStringLiteral("1768467600000: late entry");
    in.currentUser = QStringLiteral("cashier@shop.test");
    return in;
}

// A payment without a numeric amount reads as 0 here, but still counts as an entry, so list
// lengths must match too.
QList<double> amounts(const QJsonArray &payments)
{
    QList<double> out;
    for (const QJsonValue &p : payments)
        out << p.toObject().value(QLatin1String("amount")).toDouble();
    return out;
}

} // namespace

class TestCheckoutData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void payments_data();
    void payments();
    void referenceRule_data();
    void referenceRule();
    void remarksAndSalesPerson_data();
    void remarksAndSalesPerson();
    void dateText_data();
    void dateText();
    void linesFollowTheCart();
    void fromCheckoutResult();
};

void TestCheckoutData::payments_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("lines");
    // What the customer handed over; the next column is what the record may call paid, which
    // leaves out the change.
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("paidAmount");
    QTest::addColumn<QList<double>>("sent");
    QTest::addColumn<double>("change");
    QTest::addColumn<bool>("credit");

    // The zero line is dropped, not sent as a payment of 0. Compare the row below where change
    // empties a cash line: that line stays.
    QTest::newRow("credit sale sends no payments") << 50000.0 << "Cash:0" << 0.0 << 0.0 << QList<double>{} << 0.0 << true;
    QTest::newRow("cash, exact") << 25000.0 << "Cash:25000" << 25000.0 << 25000.0 << QList<double>{25000} << 0.0 << false;
    // Paying too little does not make a credit sale: 4,000 of 10,000 is sent as it is and the sale
    // still counts as POS.
    QTest::newRow("part paid stays part paid")
        << 10000.0 << "Cash:4000" << 4000.0 << 4000.0 << QList<double>{4000} << 0.0 << false;
    QTest::newRow("two modes, exact")
        << 10000.0 << "Cash:6000, Mobile Money:4000:MM-1" << 10000.0 << 10000.0 << QList<double>{6000, 4000} << 0.0 << false;
    QTest::newRow("overpaid in cash: capped, change due")
        << 50000.0 << "Cash:60000" << 60000.0 << 50000.0 << QList<double>{50000} << 10000.0 << false;
    // The change is handed back from the drawer: it comes off the cash, and
    // every other mode is booked with what came in by it.
    QTest::newRow("overpaid over two modes: the change comes off the cash")
        << 10000.0 << "Cash:7000, Mobile Money:5000:MM-1" << 12000.0 << 10000.0 << QList<double>{5000, 5000} << 2000.0
        << false;
    // The change is 3,000 - 2,000 = 1,000, all of the cash. The emptied line keeps its place, so
    // the payments still match the typed lines one for one.
    QTest::newRow("change equal to the cash line leaves it at 0")
        << 2000.0 << "Cash:1000, Mobile Money:1000:M1, Bank:1000:B1" << 3000.0 << 2000.0
        << QList<double>{0, 1000, 1000} << 1000.0 << false;
    // Change is 2,500 - 2,000 = 500, so the cash goes from 1,000 to 500 and the bank line before
    // it is untouched.
    QTest::newRow("cash line last: still the one that gives the change")
        << 2000.0 << "Bank:1500:B1, Cash:1000" << 2500.0 << 2000.0 << QList<double>{1500, 500} << 500.0 << false;
    // The first cash line can cover the 2,000 alone and drops to 1,000, so Petty Cash keeps its
    // full 2,000.
    QTest::newRow("any mode named cash counts, in line order")
        << 4000.0 << "Cash:3000, Mobile Money:1000:M1, Petty Cash:2000" << 6000.0 << 4000.0
        << QList<double>{1000, 1000, 2000} << 2000.0 << false;
    // Change of 1,000 takes 500 from "Cash" and 500 from "cash": the letter case of the mode makes
    // no difference here.
    QTest::newRow("two cash lines emptied before the others share")
        << 4000.0 << "Cash:500, Mobile Money:3000:M1, cash:500, Bank:1000:B1" << 5000.0 << 4000.0
        << QList<double>{0, 3000, 0, 1000} << 1000.0 << false;
    // Change beyond the cash: the cash line gives all it has, the other lines
    // share what is left in proportion, as without a cash line.
    QTest::newRow("change more than the cash lines hold")
        << 3000.0 << "Cash:500, Mobile Money:2000:M1, Bank:2000:B1" << 4500.0 << 3000.0
        << QList<double>{0, 1500, 1500} << 1500.0 << false;
    // Rounding each line on its own would send 667 three times (2,001).
    QTest::newRow("no cash line, three equal lines: rounding allocated")
        << 2000.0 << "Airtel Money:1000:A1, Bank:1000:B1, Card:1000:C1" << 3000.0 << 2000.0
        << QList<double>{667, 667, 666} << 1000.0 << false;
    // 1,000 - 499.5 leaves 500.5 on the cash line, with no rounding to whole units.
    QTest::newRow("total with a fraction: the cash line keeps it")
        << 1500.5 << "Cash:1000, Bank:1000:B1" << 2000.0 << 1500.5 << QList<double>{500.5, 1000} << 499.5 << false;
    // An even split would be 750.25 each. Both lines get a whole 750 instead, and the spare 0.5
    // goes to the first.
    QTest::newRow("total with a fraction, no cash: the fraction is kept")
        << 1500.5 << "Card:1000:C1, Bank:1000:B1" << 2000.0 << 1500.5 << QList<double>{750.5, 750} << 499.5 << false;
    // Units a double no longer counts one by one: the few left over are handed out at once.
    QTest::newRow("overpaid by amounts beyond whole units")
        << 1e29 << "Card:1e28:C1, Bank:2.1e29:B1" << 2.2e29 << 1e29
        << QList<double>{4.5454545454545445e+27, 9.545454545454544e+28} << 1.2e29 << false;
    // Each share is 3/7, less than one unit, so the three units go one each to the first three
    // lines and the rest stay at 0.
    QTest::newRow("seven lines of one")
        << 3.0 << "A:1,B:1:x,C:1:x,D:1:x,E:1:x,F:1:x,G:1:x" << 7.0 << 3.0 << QList<double>{1, 1, 1, 0, 0, 0, 0} << 4.0
        << false;
    QTest::newRow("no change: every mode as typed")
        << 9000.0 << "Cash:2000, Mobile Money:3000:M1, Bank:4000:B1" << 9000.0 << 9000.0
        << QList<double>{2000, 3000, 4000} << 0.0 << false;
}

void TestCheckoutData::payments()
{
    QFETCH(double, total);
    QFETCH(QString, lines);
    QFETCH(double, paid);
    QFETCH(double, paidAmount);
    QFETCH(QList<double>, sent);
    QFETCH(double, change);
    QFETCH(bool, credit);

    // sale() sets nothing about credit; the record has to work that out from the amounts.
    const CheckoutInput in = sale(total, lines, paid);
    const QJsonObject record = CheckoutData::build(in);

    QCOMPARE(record.value("paid_amount").toDouble(), paidAmount);
    QCOMPARE(amounts(record.value("payments").toArray()), sent);
    QCOMPARE(CheckoutData::changeDue(in), change);
    QCOMPARE(record.value("is_credit_sale").toBool(), credit);
    QCOMPARE(record.value("is_pos").toInt(), credit ? 0 : 1);
    // The invoice amount stays the full total, also when less was paid or nothing at all.
    QCOMPARE(record.value("invoiceAmount").toDouble(), total);

    // Whatever the split, the payments add up to what the invoice says was paid.
    double sum = 0.0;
    // Adding up the expected list is enough, since it was just compared with the payments in the
    // record.
    for (double a : sent)
        sum += a;
    QCOMPARE(sum, paidAmount);
}

void TestCheckoutData::referenceRule_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("hasReference");

    // The match here is on exactly "Cash", narrower than the rule for giving change, where "cash"
    // and "Petty Cash" count as cash too.
    QTest::newRow("Cash never carries one") << "Cash:100:R-1" << false;
    QTest::newRow("lower-case cash carries it") << "cash:100:R-1" << true;
    QTest::newRow("Petty Cash carries it") << "Petty Cash:100:R-1" << true;
    QTest::newRow("mobile money with reference") << "Mobile Money:100:MM-9" << true;
    QTest::newRow("mobile money without reference") << "Mobile Money:100" << false;
}

void TestCheckoutData::referenceRule()
{
    QFETCH(QString, line);
    QFETCH(bool, hasReference);
    // The second argument equals the amount of the one line in every row, so there is no change to
    // take off.
    const QJsonArray payments = CheckoutData::buildPayments(lines(line), 100.0);
    QCOMPARE(payments.size(), 1);
    const QJsonObject p = payments.first().toObject();
    // Looks for the key itself: a missing key and an empty reference would both read as an empty
    // string.
    QCOMPARE(p.contains("reference_no"), hasReference);
    if (hasReference)
        QCOMPARE(p.value("reference_no").toString(), lines(line).first().referenceNo);
    QCOMPARE(p.value("mode_of_payment").toString(), lines(line).first().mode);
}

void TestCheckoutData::remarksAndSalesPerson_data()
{
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QString>("salesPerson"); // "<none>" for no choice
    QTest::addColumn<QString>("expectedRemarks");
    QTest::addColumn<QString>("expectedPerson");

    QTest::newRow("given") << "1768467600000: late" << "okello@shop.test" << "1768467600000: late" << "okello@shop.test";
    // The pending id stands in for empty remarks, so the record always has some remark to tell the
    // sale by.
    QTest::newRow("empty remarks become the pending id") << "" << "okello@shop.test" << "1768467600000"
                                                          << "okello@shop.test";
    QTest::newRow("no sales person: the cashier") << "x" << "<none>" << "x" << "cashier@shop.test";
    QTest::newRow("empty sales person: the cashier") << "x" << "" << "x" << "cashier@shop.test";
}

void TestCheckoutData::remarksAndSalesPerson()
{
    QFETCH(QString, remarks);
    QFETCH(QString, salesPerson);
    QFETCH(QString, expectedRemarks);
    QFETCH(QString, expectedPerson);
    CheckoutInput in = sale(1000, QStringLiteral("Cash:1000"), 1000);
    in.remarks = remarks;
    // A QString column cannot hold "no value", so the marker text becomes nullopt. This keeps it
    // apart from the empty string, which has a row of its own.
    in.salesPerson = salesPerson == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(salesPerson);
    const QJsonObject record = CheckoutData::build(in);
    QCOMPARE(record.value("remarks").toString(), expectedRemarks);
    QCOMPARE(record.value("sales_person").toString(), expectedPerson);
}

void TestCheckoutData::dateText_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("milliseconds") << QDateTime(QDate(2026, 1, 14), QTime(9, 5, 3, 7)) << "2026-01-14T09:05:03.007";
    // Milliseconds are written even when they are zero, and the text carries no time zone.
    QTest::newRow("whole second") << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << "2025-12-31T23:59:59.000";
    QTest::newRow("midnight of a backdated day") << QDateTime(QDate(2026, 1, 2), QTime(0, 0)) << "2026-01-02T00:00:00.000";
}

void TestCheckoutData::dateText()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, text);
    QCOMPARE(CheckoutData::dateText(date), text);
    // The same text is expected from the helper and from the full record, so the two cannot drift
    // apart.
    CheckoutInput in = sale(1000, QStringLiteral("Cash:1000"), 1000);
    in.date = date;
    QCOMPARE(CheckoutData::build(in).value("date").toString(), text);
}

void TestCheckoutData::linesFollowTheCart()
{
    CheckoutInput in = sale(0, QStringLiteral("Cash:16000"), 16000);
    CartItem discounted = cartLine(QStringLiteral("RICE-5"), QStringLiteral("Rice 5kg"), 2, 6000, QStringLiteral("Bag"));
    discounted.uom.price = 6500; // list price; the line sells at its discounted rate
    discounted.discountAmount = 1000;
    CartItem codeOnly = cartLine(QStringLiteral("EGG-30"), QString(), 1, 4000, QStringLiteral("Tray"));
    // With no name and no code this line reaches the last fallback. Its rate of 0 keeps the cart
    // at 12,000 + 4,000 = 16,000.
    CartItem nameless = cartLine(QString(), QString(), 1, 0);
    in.cartItems = {discounted, codeOnly, nameless};
    in.cartTotal = 16000;
    in.invoiceDiscount = 250;

    const QJsonObject r = CheckoutData::build(in);
    const QJsonArray items = r.value("items").toArray();
    const QJsonArray cart = r.value("cartItems").toArray();
    QCOMPARE(items.size(), 3);
    QCOMPARE(cart.size(), 3);

    const QJsonObject i0 = items.at(0).toObject();
    QCOMPARE(i0.value("item_code").toString(), "RICE-5");
    QCOMPARE(i0.value("name").toString(), "Rice 5kg");
    QCOMPARE(i0.value("item_name").toString(), "Rice 5kg");
    QCOMPARE(i0.value("qty").toInt(), 2);
    // The selling rate of 6,000, not the list price of 6,500 set above.
    QCOMPARE(i0.value("rate").toDouble(), 6000.0);
    QCOMPARE(i0.value("discountedRate").toDouble(), 6000.0);
    QCOMPARE(i0.value("uom").toString(), "Bag");
    QCOMPARE(i0.value("discount_amount").toDouble(), 1000.0);

    const QJsonObject c0 = cart.at(0).toObject();
    QCOMPARE(c0.value("name").toString(), "Rice 5kg");
    QCOMPARE(c0.value("quantity").toInt(), 2);
    QCOMPARE(c0.value("price").toDouble(), 6000.0);
    QCOMPARE(c0.value("totalPrice").toDouble(), 12000.0);
    // The name falls back to the item code first, and to a fixed text only when that is empty as
    // well.
    QCOMPARE(cart.at(1).toObject().value("name").toString(), "EGG-30");
    QCOMPARE(cart.at(2).toObject().value("name").toString(), "Unknown Item");

    QCOMPARE(r.value("pendingId").toString(), "1768467600000");
    QCOMPARE(r.value("customer_name").toString(), "Nakato Grace");
    QCOMPARE(r.value("update_stock").toInt(), 1);
    // The discount on the whole invoice; the 1,000 on the first line is kept apart, in that item's
    // own discount_amount.
    QCOMPARE(r.value("discount_amount").toDouble(), 250.0);
    QCOMPARE(r.value("state").toString(), "pending");
}

void TestCheckoutData::fromCheckoutResult()
{
    CheckoutResult result;
    result.paidAmount = 0.0;
    result.isCreditSale = true;
    result.paymentEntries = lines(QStringLiteral("Cash:0"));
    result.selectedCustomer =
        CustomerRecord::fromJson(QJsonObject{{QStringLiteral("customer_name"), QStringLiteral("Okello Peter")}});
    result.date = QDateTime(QDate(2026, 1, 15), QTime(10, 0));
    result.remarks = QStringLiteral("1768467600000");
    // Differs from the cashier passed below, so the check on sales_person shows that the assigned
    // person wins over the signed-in user.
    result.assignedSalesPerson = QStringLiteral("atim@shop.test");

    const CheckoutInput in = CheckoutInput::fromCheckout(QStringLiteral("1768467600000"), result,
                                                         {cartLine(QStringLiteral("A"), QStringLiteral("A"), 1, 900)},
                                                         900, 0, QStringLiteral("cashier@shop.test"));
    const QJsonObject r = CheckoutData::build(in);
    QCOMPARE(r.value("customer_name").toString(), "Okello Peter");
    QVERIFY(r.value("is_credit_sale").toBool());
    QCOMPARE(r.value("payments").toArray().size(), 0);
    QCOMPARE(r.value("sales_person").toString(), "atim@shop.test");
    // Comes from the total handed to fromCheckout, as the result itself only says that 0 was paid.
    QCOMPARE(r.value("invoiceAmount").toDouble(), 900.0);
}

QTEST_GUILESS_MAIN(TestCheckoutData)
#include "tst_CheckoutData.moc"
