// The rules, the post body, the answer reading and the line editing of a new purchase.
#include "core/api/ApiClient.h"
#include "core/format/Decimal.h"
#include "core/purchasing/NewPurchase.h"
#include "core/purchasing/ProcurementModels.h"
#include "core/purchasing/PurchaseLinesModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Turns a JSON literal into an object. Text that does not parse, or whose top level is not an
// object, gives an empty object and no error, so a slip in a fixture shows only as a failed
// compare further on.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The item picked in the line tests. Its valuation rate counts per stock unit, so a line in Nos is
// rated 500 and a line in Box 12 × 500 = 6000.
PurchaseItem boxedItem()
{
    // Stock unit Nos, a Box of 12, 500 a unit.
    return *PurchaseItem::fromJson(QStringLiteral("NAILS"),
                                   obj(R"({"item_name": "Nails", "valuation_rate": 500,
                                           "uom_conversion_details": [{"uom": "Nos", "conversion_factor": 1}, {"uom": "Box", "conversion_factor": 12}]})"));
}

// Builds a line without going through the model: the amount is a plain product of doubles, and the
// unit and the original item stay at their defaults. The code doubles as the name, so an empty
// code gives a line with neither.
EditablePurchaseItem line(const QString &code, double qty, double rate)
{
    EditablePurchaseItem l;
    l.itemCode = code;
    l.itemName = code;
    l.qty = qty;
    l.rate = rate;
    l.amount = qty * rate;
    return l;
}

// Builds a reply for readReply() without a network. Whether it counts as JSON follows from the
// body: an empty body does not parse and leaves isJson false, while "[1]" parses and sets it,
// although it holds no object.
ApiReply answer(int status, const QByteArray &body, ApiError error = ApiError::None)
{
    ApiReply r;
    r.httpStatus = status;
    r.error = error;
    r.body = body;
    r.json = QJsonDocument::fromJson(body);
    r.isJson = !r.json.isNull();
    return r;
}

} // namespace

// Qt Test runs each private slot as a case. A slot ending in _data fills a table first, and the
// slot of the same name then runs once for each row, fetching the columns by name and type. The
// cases share no state: each builds the models and values it needs.
class TestNewPurchase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void canProceedToStep2_data();
    void canProceedToStep2();
    void canSubmit_data();
    void canSubmit();
    void fieldReading();
    void supplierOptions();
    void postBody_data();
    void postBody();
    void answers_data();
    void answers();
    void reRatingByUnit();
    void minusButton_data();
    void minusButton();
    void lineFiguresAsWritten_data();
    void lineFiguresAsWritten();
    void typedTextStaysUntilLeft();
    void removingMiddleLine();
    void clearingSearch();
    void suggestions();
};

void TestNewPurchase::canProceedToStep2_data()
{
    QTest::addColumn<QList<EditablePurchaseItem>>("lines");
    QTest::addColumn<bool>("expected");
    // An empty list must be refused on its own account: a check that only looks for a bad line
    // would find none here and let it through.
    QTest::newRow("no line") << QList<EditablePurchaseItem>{} << false;
    // A quantity below 1 is still complete, as goods may be bought in fractions.
    QTest::newRow("complete") << QList<EditablePurchaseItem>{line("A", 1, 10), line("B", 0.5, 3)} << true;
    // One unfinished line holds back the whole purchase, even beside a complete one.
    QTest::newRow("line without item") << QList<EditablePurchaseItem>{line("A", 1, 10), line("", 1, 10)} << false;
    QTest::newRow("rate 0") << QList<EditablePurchaseItem>{line("A", 1, 0)} << false;
    QTest::newRow("quantity 0") << QList<EditablePurchaseItem>{line("A", 0, 10)} << false;
}

void TestNewPurchase::canProceedToStep2()
{
    QFETCH(QList<EditablePurchaseItem>, lines);
    QFETCH(bool, expected);
    QCOMPARE(NewPurchase::canProceedToStep2(lines), expected);
}

// The amount is given as text because it passes through readAmount() first: each row checks the
// reading of the field and the rule for paying together.
void TestNewPurchase::canSubmit_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("amountText");
    QTest::addColumn<bool>("expected");
    // The subtotal is 1500.
    QTest::newRow("unpaid") << "unpaid" << "" << "" << true;
    QTest::newRow("paid, no mode") << "paid" << "" << "1500" << false;
    QTest::newRow("paid, equal to total") << "paid" << "Cash" << "1500" << true;
    // One cent above the subtotal is already too much, while the row before it shows that the
    // exact total passes.
    QTest::newRow("paid, above total") << "paid" << "Cash" << "1500.01" << false;
    QTest::newRow("paid, empty amount") << "paid" << "Cash" << "" << false;
    // With the comma dropped this would read 1500 and be allowed, so the row shows that the comma
    // is not skipped over.
    QTest::newRow("paid, thousands comma") << "paid" << "Cash" << "1,500" << false;
    QTest::newRow("paid, negative") << "paid" << "Cash" << "-5" << false;
    // Blanks around the figure are ignored, and 700 of 1500 passes: a purchase may be paid in
    // part.
    QTest::newRow("paid, blanks around") << "paid" << "Bank Transfer" << " 700 " << true;
}

void TestNewPurchase::canSubmit()
{
    QFETCH(QString, status);
    QFETCH(QString, mode);
    QFETCH(QString, amountText);
    QFETCH(bool, expected);
    PurchasePayment p;
    p.status = status;
    // An empty column leaves the mode as a new payment has it, which stands for a form where none
    // was chosen yet.
    if (!mode.isEmpty())
        p.mode = mode;
    p.amount = NewPurchase::readAmount(amountText);
    QCOMPARE(NewPurchase::canSubmit(p, 1500), expected);
}

// Covers how typed text becomes a figure, and which payment modes ask for a reference.
void TestNewPurchase::fieldReading()
{
    QCOMPARE(NewPurchase::readPositive(" 2.5 "), std::optional<double>(2.5));
    // Zero is refused because the figure must be above it. "1e2" and "inf" are refused although
    // common number parsers take them: only plain digits and a point count. The text is also
    // handed over as the failure message, so a failing entry names itself.
    for (const char *bad : {"", "0", "-1", "abc", "1,5", "1e2", "2e+050", "inf"})
        QVERIFY2(!NewPurchase::readPositive(bad), bad);
    QCOMPARE(NewPurchase::readPositive("12."), std::optional<double>(12)); // a point on its way to 12.5
    // The mode is matched whatever its capitals: "MOBILE money" and "wire transfer" ask for a
    // reference just like "Bank Transfer".
    for (const char *mode : {"Bank Transfer", "MOBILE money", "Cheque", "wire transfer"})
        QVERIFY(NewPurchase::requiresReference(mode));
    QVERIFY(!NewPurchase::requiresReference("Cash"));
}

void TestNewPurchase::supplierOptions()
{
    QList<Supplier> all;
    for (const char *n : {"Acme", "Pacific Traders", "Nile", "Kampala", "Mukwano", "Zeta"})
        all.append(Supplier{n, n});
    // With nothing searched, the six suppliers are cut to the five that are offered.
    QCOMPARE(NewPurchase::supplierOptions(all, {}).size(), 5);
    // The search ignores case and looks inside the name: "AC" finds Acme at its start and Pacific
    // Traders in its middle, in the order of the list.
    const auto ac = NewPurchase::supplierOptions(all, "AC");
    QCOMPARE(ac.size(), 2);
    QCOMPARE(ac.at(1).supplierName, QStringLiteral("Pacific Traders"));
    QVERIFY(NewPurchase::supplierOptions(all, " acme").isEmpty()); // blanks are searched
}

// The expected payments are JSON text that is parsed before the compare, so spacing and the order
// of keys do not matter, but an extra or missing key does.
void TestNewPurchase::postBody_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QByteArray>("payments"); // the expected `payments`, or empty for none
    // Mode, reference and remarks are all filled in here, as when the user switches back to unpaid
    // after typing them. None of it may bring `payments` into the body.
    QTest::newRow("unpaid") << "unpaid" << "Cash" << "R1" << "note" << QByteArray();
    // The reference R1 is left out, because Cash does not ask for one.
    QTest::newRow("paid with Cash") << "paid" << "Cash" << "R1" << "" << QByteArray(R"([{"amount": 1000, "mode_of_payment": "Cash"}])");
    // An empty reference leaves the key out altogether instead of sending an empty string.
    QTest::newRow("Bank with an empty reference: none sent")
        << "paid" << "Bank Transfer" << "" << "" << QByteArray(R"([{"amount": 1000, "mode_of_payment": "Bank Transfer"}])");
    // The blanks around the reference are kept, unlike those around an amount, which are dropped
    // on reading.
    QTest::newRow("Bank with a reference") << "paid" << "Bank Transfer" << " TX-9 " << ""
                                           << QByteArray(R"([{"amount": 1000, "mode_of_payment": "Bank Transfer", "reference_no": " TX-9 "}])");
    QTest::newRow("remarks as typed") << "paid" << "Cash" << "" << " paid at gate "
                                      << QByteArray(R"([{"amount": 1000, "mode_of_payment": "Cash", "remarks": " paid at gate "}])");
}

void TestNewPurchase::postBody()
{
    QFETCH(QString, status);
    QFETCH(QString, mode);
    QFETCH(QString, reference);
    QFETCH(QString, remarks);
    QFETCH(QByteArray, payments);
    PurchasePayment p;
    p.status = status;
    p.mode = mode;
    // The flag is worked out from the mode by the same function the form rules use, so the two
    // agree in each row.
    p.requiresReference = NewPurchase::requiresReference(mode);
    p.amount = 1000;
    p.reference = reference;
    p.remarks = remarks;
    EditablePurchaseItem l = line("NAILS", 2, 6000);
    l.uom = "Box";
    // The supplier is given an id and a different shown name, so that the next check can tell
    // which of the two is sent.
    const QJsonObject body = NewPurchase::buildBody(Supplier{"SUP-1", "Shown Name"}, QDate(2026, 1, 15), {l}, p);
    QCOMPARE(body.value("supplier").toString(), QStringLiteral("SUP-1"));
    QCOMPARE(body.value("posting_date").toString(), QStringLiteral("2026-01-15"));
    // The whole array is compared: the line goes out with code, quantity, rate and unit, and
    // neither its name nor its amount is sent along.
    QCOMPARE(body.value("items_json").toArray(),
             QJsonDocument::fromJson(R"([{"item_code": "NAILS", "qty": 2, "rate": 6000, "uom": "Box"}])").array());
    // Presence is checked apart from the content, because reading a missing key as an array gives
    // an empty one, which would look the same as an empty `payments` in the body.
    QCOMPARE(body.contains("payments"), !payments.isEmpty());
    if (!payments.isEmpty())
        QCOMPARE(body.value("payments").toArray(), QJsonDocument::fromJson(payments).array());

    // A session id is passed along with the key and the secret, and the request must still be
    // marked for the token style.
    const ApiRequest req = NewPurchase::buildRequest("http://shop", ApiCredentials{"k", "s", "sid"}, body);
    QCOMPARE(req.verb, QByteArray("POST"));
    QCOMPARE(req.style, CredentialStyle::Token);
    // Two minutes. When even this runs out, the outcome is unknown, which is the "timed out" row
    // of answers_data().
    QCOMPARE(req.timeout, std::chrono::milliseconds(120000));
    QCOMPARE(req.function, QStringLiteral("stock.purchase_order.create_purchase_invoices_updated"));
}

// Each row pairs a server reply with the verdict and the text shown for it. The replies fall into
// three groups: a clear yes, a clear no with the server's reason, and those that leave open
// whether an invoice was made. The last group must warn against a blind retry, which could record
// the purchase twice.
void TestNewPurchase::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    const int none = int(ApiError::None);
    const QString created = "Purchase order created successfully!";
    // The 200 in the body is what counts as the yes here. The HTTP status is 200 in the refused
    // rows too, so it proves nothing by itself.
    QTest::newRow("status 200") << 200 << QByteArray(R"({"status": 200})") << none << true << created;
    QTest::newRow("message success") << 200 << QByteArray(R"({"message": "success"})") << none << true << created;
    QTest::newRow("object with success") << 200 << QByteArray(R"({"message": {"status": "success", "name": "P-1"}})") << none << true << created;
    // "Unsuccessful" contains "success", so looking for that word alone would turn this refusal
    // into a yes.
    QTest::newRow("Unsuccessful") << 200 << QByteArray(R"({"message": "Unsuccessful: stock frozen"})") << none << false
                                  << "Unsuccessful: stock frozen";
    // With no text to show, the object itself is written out as compact JSON, so the user still
    // sees what the server sent.
    QTest::newRow("success false") << 200 << QByteArray(R"({"message": {"success": false}})") << none << false << R"({"success":false})";
    QTest::newRow("success false with text") << 200 << QByteArray(R"({"message": {"success": false, "message": "Period closed"}})") << none
                                             << false << "Period closed";
    // An error member outweighs a status of success in the same object.
    QTest::newRow("error member") << 200 << QByteArray(R"({"message": {"status": "success", "error": "Item X disabled"}})") << none << false
                                  << "Item X disabled";
    // A traceback beside the message also outweighs its "success", and its text becomes the
    // message.
    QTest::newRow("exc at top") << 200 << QByteArray(R"({"message": "success", "exc": "Traceback"})") << none << false << "Traceback";
    // Where words of success and of failure meet in one text, the failure wins.
    QTest::newRow("failed text") << 200 << QByteArray(R"({"message": "Successfully failed"})") << none << false << "Successfully failed";
    QTest::newRow("invalid text") << 200 << QByteArray(R"({"message": "Invalid supplier"})") << none << false << "Invalid supplier";
    // A failing status makes the answer a refusal, and the object's own message is shown instead
    // of the status word.
    QTest::newRow("status Error") << 200 << QByteArray(R"({"message": {"status": "Error", "message": "Period closed"}})") << none
                                  << false << "Period closed";
    QTest::newRow("status failed") << 200 << QByteArray(R"({"message": {"status": "failed", "message": "Period closed"}})")
                                   << none << false << "Period closed";
    // The exception's class path is cut off: "frappe.exceptions.ValidationError: Period closed" is
    // shown as "Period closed".
    QTest::newRow("exception at top") << 200 << QByteArray(R"({"message": "success", "exception": "frappe.exceptions.ValidationError: Period closed"})")
                                      << none << false << "Period closed";
    // The server's own answer that says neither yes nor no (a status garbled
    // on the way or missing, another word): it may have made the invoice.
    const QString neither = QStringLiteral("The server's answer said neither yes nor no. The purchase "
                                           "may have been recorded: check the purchase invoices before retrying.");
    QTest::newRow("other text") << 200 << QByteArray(R"({"message": "Pending approval"})") << none << false << neither;
    QTest::newRow("no message") << 200 << QByteArray(R"({"data": 1})") << none << false << neither;
    QTest::newRow("empty message") << 200 << QByteArray(R"({"message": {}})") << none << false << neither;
    // A name inside a list may well be an invoice, but it is no plain yes, so the user is told to
    // check.
    QTest::newRow("message a list") << 200 << QByteArray(R"({"message": ["P-1"]})") << none << false << neither;
    QTest::newRow("message a number") << 200 << QByteArray(R"({"message": 1})") << none << false << neither;
    // The escape stands for the replacement character, as left by damaged text. Neither the near
    // miss on "success" nor the invoice name beside it is taken as a yes.
    QTest::newRow("garbled status") << 200 << QByteArray(R"({"message": {"status": "succ\ufffdss", "purchase_invoice": "P-1"}})")
                                    << none << false << neither;
    QTest::newRow("no status") << 200 << QByteArray(R"({"message": {"purchase_invoice": "P-1"}})") << none << false << neither;
    // An HTTP error counts as a plain failure with a fixed text and without the warning to check
    // the invoices first.
    QTest::newRow("status 417") << 417 << QByteArray(R"({"exc_type": "ValidationError"})") << int(ApiError::HttpStatus) << false
                                << "Failed to create purchase order";
    // No status and no body arrive, yet the request may have reached the server, so this failure
    // does carry the warning.
    QTest::newRow("timed out") << 0 << QByteArray() << int(ApiError::Timeout) << false
                               << "The server did not answer in time. The purchase may have been recorded: check the purchase invoices before retrying.";
    // The body is valid JSON but not an object, so it has a text of its own, apart from the one
    // for an answer that says neither yes nor no.
    QTest::newRow("not an object") << 200 << QByteArray("[1]") << none << false
                                   << "The server's answer could not be read. The purchase may have been recorded: check "
                                      "the purchase invoices before retrying.";
}

void TestNewPurchase::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, error);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    const NewPurchase::PostResult r = NewPurchase::readReply(answer(status, body, ApiError(error)));
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.message, message);
    // The flag and the wording must agree in each row. The expected flag is read from the expected
    // text, so a new warning has to keep the phrase "may have been recorded".
    QCOMPARE(r.mayBeRecorded, message.contains(QLatin1String("may have been recorded")));
}

// Follows one line through a change of units. The unit sets the rate as conversion factor ×
// valuation rate, and the amount follows the rate and the quantity.
void TestNewPurchase::reRatingByUnit()
{
    PurchaseLinesModel m;
    m.addNewItemRow();
    // Before an item is chosen there are no conversions to offer, so "pcs" is the only unit.
    QCOMPARE(m.offeredUnits(0), QStringList{"pcs"});
    m.chooseItem(0, boxedItem());
    QCOMPARE(m.line(0).uom, QStringLiteral("Nos"));
    QCOMPARE(m.line(0).amount, 500.0);
    QCOMPARE(m.rateText(0), QStringLiteral("500"));
    m.typeRate(0, "450"); // a typed rate gives way to the unit's
    // 12 × 500 = 6000. Had the typed 450 been scaled instead, the rate would be 5400.
    m.pickUom(0, "Box");
    QCOMPARE(m.line(0).rate, 6000.0);
    QCOMPARE(m.line(0).amount, 6000.0);
    QCOMPARE(m.rateText(0), QStringLiteral("6000"));
    m.typeQuantity(0, "3");
    QCOMPARE(m.line(0).amount, 18000.0);
    QCOMPARE(m.subtotal(), 18000.0);
    m.pickUom(0, "Crate"); // not offered: nothing changes
    QCOMPARE(m.line(0).uom, QStringLiteral("Box"));
    // The quantity of 3 outlives the change of unit: 3 × 500 = 1500.
    m.pickUom(0, "Nos");
    QCOMPARE(m.line(0).amount, 1500.0);
    // The line stands at Nos, which this list does not offer, so the offered Box is taken. With
    // nothing offered, the next check falls back to "pcs".
    QCOMPARE(PurchaseLinesModel::getValidUOM(m.line(0), {"Box", "Box"}), QStringLiteral("Box"));
    QCOMPARE(PurchaseLinesModel::getValidUOM(m.line(0), {}), QStringLiteral("pcs"));
}

// The button takes off one, but not where less than 1 would be left: 1.5 stays 1.5 instead of
// going to 0.5, while 2.5 goes to 1.5.
void TestNewPurchase::minusButton_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("after");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1.0 << 1.0 << "1";
    QTest::newRow("1.5") << 1.5 << 1.5 << "1.5";
    QTest::newRow("2.5") << 2.5 << 1.5 << "1.5";
    QTest::newRow("3") << 3.0 << 2.0 << "2";
    // In plain doubles 2.2 - 1 comes to 1.2000000000000002, and 4.9 - 1 to 3.9000000000000004. The
    // text column makes sure that no such tail reaches the field.
    QTest::newRow("2.2") << 2.2 << 1.2 << "1.2";
    QTest::newRow("4.9") << 4.9 << 3.9 << "3.9";
}

void TestNewPurchase::minusButton()
{
    QFETCH(double, qty);
    QFETCH(double, after);
    QFETCH(QString, text);
    PurchaseLinesModel m;
    m.addNewItemRow();
    m.chooseItem(0, boxedItem());
    // The quantity goes in as typed text, so the button is tried on a line that still has an edit
    // open.
    m.typeQuantity(0, QString::number(qty));
    m.decrement(0);
    QCOMPARE(m.line(0).qty, after);
    QCOMPARE(m.line(0).amount, after * 500);
    m.finishEditing(0);
    QCOMPARE(m.qtyText(0), text); // the field shows what the line holds
}

// Quantities bought in fractions: the line's amount and the total are the
// figures worked out by hand, so that paying the total in full is allowed.
void TestNewPurchase::lineFiguresAsWritten_data()
{
    // The figures are strings, because a compare of doubles in Qt Test allows a small difference
    // that would hide a stray last digit.
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("amount");
    QTest::newRow("half") << "0.5" << "1248" << "624";
    QTest::newRow("2.9") << "2.9" << "3042" << "8821.8";
    QTest::newRow("0.7") << "0.7" << "1100" << "770";
    // In plain doubles 3 × 0.1 gives 0.30000000000000004.
    QTest::newRow("rate with a fraction") << "3" << "0.1" << "0.3";
    // Booked to the cent, as the server books the line: half a cent rounds up.
    QTest::newRow("to the cent") << "2.9" << "3510.55" << "10180.6";
}

void TestNewPurchase::lineFiguresAsWritten()
{
    QFETCH(QString, qty);
    QFETCH(QString, rate);
    QFETCH(QString, amount);
    PurchaseLinesModel m;
    m.addNewItemRow();
    m.chooseItem(0, boxedItem());
    m.typeRate(0, rate);
    m.typeQuantity(0, qty);
    m.finishEditing(0);
    QCOMPARE(m.qtyText(0), qty);
    QCOMPARE(Decimal::text(m.line(0).amount), amount);
    // The view reads the amount through the role, so it must be the same figure as the one held in
    // the line.
    QCOMPARE(Decimal::text(m.index(0).data(PurchaseLinesModel::AmountRole).toDouble()), amount);

    // With a second line of 0.1 at 999 the total is paid in full.
    m.addNewItemRow();
    m.chooseItem(1, boxedItem());
    m.typeRate(1, "999");
    m.typeQuantity(1, "0.1");
    // 0.1 × 999 = 99.9. For the "half" row the total is 624 + 99.9 = 723.9.
    const double total = Decimal::sum(amount.toDouble(), 99.9);
    QCOMPARE(Decimal::text(m.subtotal()), Decimal::text(total));
    PurchasePayment pay;
    pay.status = QStringLiteral("paid");
    pay.mode = QStringLiteral("Cash");
    pay.amount = total;
    // The limit is the subtotal itself, so a subtotal a hair below the written total would refuse
    // a payment in full.
    QVERIFY(NewPurchase::canSubmit(pay, m.subtotal()));

    // A unit worth 12 of a 0.7 valuation rate is rated 8.4.
    PurchaseItem cheap = boxedItem();
    cheap.valuationRate = 0.7;
    // Choosing again on a filled line replaces its item; once the unit is picked, the rate comes
    // from the new item and not from the typed 999.
    m.chooseItem(1, cheap);
    m.pickUom(1, "Box");
    QCOMPARE(m.rateText(1), QStringLiteral("8.4"));
}

// The model keeps the typed text apart from the figure in the line. The two may differ while a
// field is being edited or holds something unreadable, and allShown() tells whether they agree.
void TestNewPurchase::typedTextStaysUntilLeft()
{
    PurchaseLinesModel m;
    m.addNewItemRow();
    m.chooseItem(0, boxedItem());
    // "12." has to stay as it is: written back as "12", it would swallow the point and 12.5 could
    // not be typed.
    for (const char *typed : {"1", "12", "12.", "12.5"}) {
        m.typeQuantity(0, typed);
        QCOMPARE(m.qtyText(0), QString::fromLatin1(typed));
    }
    QCOMPARE(m.line(0).qty, 12.5);
    m.typeQuantity(0, "2.5x"); // no figure: the line keeps 12.5, the text stays with its reason
    QCOMPARE(m.line(0).qty, 12.5);
    QCOMPARE(m.qtyProblem(0), QStringLiteral("Not a plain number"));
    QVERIFY(!m.allShown());
    // Leaving the field does not wipe unreadable text, so the user can still see what was wrong.
    m.finishEditing(0);
    QCOMPARE(m.qtyText(0), QStringLiteral("2.5x"));
    // 12.5 + 1 = 13.5. The bad text has no part in the sum, and writing the field anew clears its
    // problem.
    m.increment(0); // counts from the line and writes it again
    QCOMPARE(m.qtyText(0), QStringLiteral("13.5"));
    QVERIFY(m.allShown());
    m.typeRate(0, "abc");
    m.finishEditing(0);
    QCOMPARE(m.rateText(0), QStringLiteral("abc"));
    QCOMPARE(m.rateProblem(0), QStringLiteral("Not a plain number"));
    // An empty field gets a reason of its own, different from the one for text that is no number.
    m.typeRate(0, "");
    QCOMPARE(m.rateProblem(0), QStringLiteral("Enter a number")); // the line still holds 500
    m.typeRate(0, "450");
    m.finishEditing(0);
    QCOMPARE(m.rateText(0), QStringLiteral("450"));
    QVERIFY(m.allShown());
}

void TestNewPurchase::removingMiddleLine()
{
    PurchaseLinesModel m;
    for (int i = 0; i < 3; ++i)
        m.addNewItemRow();
    // Only the last of the three lines is filled, so it can be recognised after it moves up.
    m.chooseItem(2, boxedItem());
    m.typeQuantity(2, "4");
    m.removeItemRow(1);
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.line(1).itemCode, QStringLiteral("NAILS"));
    QCOMPARE(m.qtyText(1), QStringLiteral("4"));
    QCOMPARE(m.line(1).amount, 2000.0);
    // Row 0 is removed twice because the next line moves into its place. The last line may go too,
    // which leaves the model empty.
    m.removeItemRow(0);
    m.removeItemRow(0);
    QCOMPARE(m.rowCount(), 0);
}

void TestNewPurchase::clearingSearch()
{
    PurchaseLinesModel m;
    m.addNewItemRow();
    m.chooseItem(0, boxedItem());
    m.pickUom(0, "Box");
    // Clearing empties the code and the name and sets the rate and the amount to 0, but the unit
    // and the original item stay on the line.
    m.clearItem(0);
    QVERIFY(m.line(0).itemCode.isEmpty() && m.line(0).itemName.isEmpty());
    QCOMPARE(m.line(0).rate, 0.0);
    QCOMPARE(m.line(0).amount, 0.0);
    QCOMPARE(m.line(0).uom, QStringLiteral("Box"));
    QVERIFY(m.line(0).originalItem.has_value());
    QCOMPARE(m.rateText(0), QStringLiteral("6000")); // the field keeps its text while the rate is 0
}

void TestNewPurchase::suggestions()
{
    QList<PurchaseItem> catalogue;
    // "abc" occurs once in a code only (XABC-1, Rice) and once in a name only (S1, Abc Soap), so
    // each match shows that its own field is searched.
    for (const auto &[code, name] : QList<QPair<QString, QString>>{{"XABC-1", "Rice"}, {"S1", "Abc Soap"}, {"S2", "Salt"}, {"S3", "Sugar"},
                                                                    {"S4", "Tea"}, {"S5", "Oil"}})
        catalogue.append(*PurchaseItem::fromJson(code, obj(QStringLiteral(R"({"item_name": "%1"})").arg(name).toUtf8().constData())));
    ItemSuggestionModel s;
    s.setCatalogue(catalogue);
    // Six items are in the catalogue, and at most five are suggested.
    QCOMPARE(s.rowCount(), 5);
    s.setSearch("abc");
    QCOMPARE(s.rowCount(), 2);
    QCOMPARE(s.item(0).itemCode, QStringLiteral("XABC-1"));
    QCOMPARE(s.item(1).itemName, QStringLiteral("Abc Soap"));
    // The leading blank is part of the search, and neither the code nor the name of an item
    // contains " abc".
    s.setSearch(" abc");
    QCOMPARE(s.rowCount(), 0);
}

// Runs the cases under a core application without a GUI. The moc file has to be included after it
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestNewPurchase)
#include "tst_NewPurchase.moc"
