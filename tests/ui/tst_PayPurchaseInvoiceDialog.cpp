/*
 * Drives the dialog that pays a supplier, either against one purchase invoice or directly, while a
 * sample backend answers its requests. Most tests build a Fixture, open a dialog through it, act
 * on its widgets or methods, and then check the dialog's texts, the request body the server
 * received, the notifier's messages and the amounts handed to the opener's callback. A closed
 * dialog is deleted later by the event loop, so tests that wait for it to go hold it in a QPointer
 * and poll. One test leaves the dialog out and checks how the sample shop itself rounds a
 * purchase.
 */
#include "FigureEntry.h"
#include "Animations.h"
#include "SamplePurchasing.h"
#include "SampleSupplierStatement.h"
#include "ShellTestEnv.h"
#include "core/format/Cents.h"
#include "core/purchasing/SupplierPayment.h"
#include "ui/purchasing/PayPurchaseInvoiceDialog.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Palette.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kModes = QStringLiteral("payment_entry.mode_of_payment");
// Requests are looked up by this exact spelling. Any other spelling finds none, and lastBody()
// then returns an empty object.
const QString kDirect = QStringLiteral("payment_entry.recieve_payment_supplier");
const QString kInvoice = QStringLiteral("stock.purchase_order.create_payment_for_purchase_invoices");
using Answer = SampleSupplierStatement::Answer;

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// failure, so a slip in a literal shows up later as missing fields.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Tests pick by position: 0 posts "Cash", 1 posts "Mobile Money - Kampala". Changing the order
// changes the expected request bodies.
QList<QJsonObject> modes()
{
    return {obj(R"({"name":"Cash"})"), obj(R"({"name":"Mobile Money - Kampala"})")};
}

// The seeded partly paid invoice: 420,000 of which 100,000 paid.
QJsonObject partlyPaid()
{
    return obj(R"({"invoice_name":"ACC-PINV-2026-00010","supplier_name":"Kampala Wholesalers","grand_total":420000,
                   "paid_amount":100000,"outstanding_amount":320000,"status":"Partly Paid"})");
}

// One signed-in shop and one window for a single test row. Members are destroyed in reverse order,
// so env, declared first, outlives the window and the dialogs that sit under it.
struct Fixture
{
    ShellTestEnv env;
    QWidget window;
    // The amounts passed to the opener's callback, in order. An empty list means the callback did
    // not run.
    QList<double> posted;

    Fixture()
    {
        env.signIn(QStringLiteral("Admin"));
        window.resize(1200, 900);
        window.show();
    }
    SampleSupplierStatement &sample() { return SampleSupplierStatement::of(*env.backend); }

    // Without an invoice the dialog makes a direct payment, and supplier and amount fill in its
    // party and its field. An empty methods list makes the dialog fetch the methods from the
    // server.
    PayPurchaseInvoiceDialog *open(std::optional<QJsonObject> invoice, QList<QJsonObject> methods = modes(),
                                   std::optional<QString> supplier = std::nullopt, std::optional<double> amount = std::nullopt)
    {
        // The callback writes into this Fixture, so the Fixture must stay in place as long as a
        // dialog can still call it.
        PayPurchaseInvoiceDialog::show(env.server.baseUrl(), &window, env.ctx, std::move(invoice),
                                       [this](double a) { posted.append(a); }, std::move(methods), std::move(supplier), amount);
        // The newest one: a closed dialog lingers until the event loop deletes it.
        return window.findChildren<PayPurchaseInvoiceDialog *>().constLast();
    }
    QJsonObject lastBody(const QString &function) const
    {
        // The newest request wins. With none sent, the empty object lets a comparison fail with
        // readable values, where constLast() on an empty list would abort.
        const auto sent = env.server.requestsTo(function);
        return sent.isEmpty() ? QJsonObject() : sent.constLast().json();
    }
};

// With POS_SCREENSHOTS set to a folder, keeps a picture of the window there.
void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("POS_SCREENSHOTS");
    if (!dir.isEmpty()) {
        // Pending layout and paint events run first, so that the picture shows the state the test
        // has just set up. The result of save() is ignored: a folder that cannot be written costs
        // the picture, not the test.
        QCoreApplication::processEvents();
        w->window()->grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
    }
}

// Selecting first makes the keys replace the prefilled amount. The keys arrive one at a time, so
// the dialog reacts to each partial text on the way, not just to the final one.
void typeAmount(PayPurchaseInvoiceDialog *d, const QString &text)
{
    d->amountField()->selectAll();
    QTest::keyClicks(d->amountField(), text);
}

} // namespace

// The class has no members of its own: each test builds a fresh Fixture, so payments, notices and
// server state do not carry over from row to row. The application style sheet is the exception,
// which payLooksDisabledWithoutMethod() therefore clears again.
class TestPayPurchaseInvoiceDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void alreadyPaid_data();
    void alreadyPaid();
    void methodsGivenOrFetched();
    void partialInvoicePayment();
    void amountRules();
    void amountThatIsNotANumberIsNamed_data();
    void amountThatIsNotANumberIsNamed();
    void exactPrefillPosted_data();
    void exactPrefillPosted();
    void fillCarriesTheCurrencysDecimals_data();
    void fillCarriesTheCurrencysDecimals();
    void sampleShopBooksToTheCent();
    void failuresStayInTheDialog_data();
    void failuresStayInTheDialog();
    void payLooksDisabledWithoutMethod();
    void closedWhileProcessing_data();
    void closedWhileProcessing();
};

void TestPayPurchaseInvoiceDialog::alreadyPaid_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("paid");
    // A paid status in any letter case settles it, even with 50 still shown as outstanding.
    QTest::newRow("status paid") << QByteArray(R"({"invoice_name":"A","status":"PAID","outstanding_amount":50})") << true;
    QTest::newRow("zero outstanding") << QByteArray(R"({"invoice_name":"B","status":"Unpaid","outstanding_amount":0})") << true;
    // A missing amount counts as nothing owed, so this record is paid although its status says
    // otherwise.
    QTest::newRow("no amounts") << QByteArray(R"({"invoice_name":"C","status":"Unpaid"})") << true;
    // The amount owed is also read from the key "outstanding" when "outstanding_amount" is absent.
    // Without that, this record would look like the row above and count as paid.
    QTest::newRow("open") << QByteArray(R"({"invoice_name":"D","status":"Unpaid","outstanding":50})") << false;
}

void TestPayPurchaseInvoiceDialog::alreadyPaid()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, paid);
    Fixture f;
    QPointer<PayPurchaseInvoiceDialog> d = f.open(QJsonDocument::fromJson(record).object());
    QVERIFY(d);
    QCOMPARE(d->isInvoicePaid(), paid);
    // The paid view takes the place of the payment form, so exactly one of the view and the pay
    // button exists.
    QCOMPARE(d->alreadyPaidView() != nullptr, paid);
    QCOMPARE(d->payButton() == nullptr, paid);
    if (paid) {
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("PaidInvoiceName"))->text(), d->invoiceName());
        if (QTest::currentDataTag() == QByteArray("status paid")) {
            // Gives the opening zoom time to end, so the picture is not taken halfway through. No
            // check depends on this wait.
            QTest::qWait(600);
            shot(d, "pay_already_paid");
        }
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("PaidCloseButton")), Qt::LeftButton);
        QTRY_VERIFY(!d);
    } else {
        d->reject();
    }
    QVERIFY(f.posted.isEmpty());
}

void TestPayPurchaseInvoiceDialog::methodsGivenOrFetched()
{
    Fixture f;
    PayPurchaseInvoiceDialog *d = f.open(partlyPaid());
    // A request that was wrongly sent needs a moment to reach the server. Without the wait, the
    // zero below could pass too early.
    QTest::qWait(50);
    QCOMPARE(f.env.requestsTo(kModes), 0);
    QCOMPARE(d->paymentMethods().size(), 2);
    // The chip shortens the name by dropping " - Kampala". The payment still posts the full name,
    // as partialInvoicePayment() checks.
    QCOMPARE(d->methodChip(1)->text(), QStringLiteral("Mobile Money"));
    d->reject();

    QPointer<PayPurchaseInvoiceDialog> fetching = f.open(partlyPaid(), {});
    // The reply arrives through the event loop, so both the list and the loading flag are polled.
    QTRY_VERIFY(!fetching->paymentMethods().isEmpty());
    QTRY_VERIFY(!fetching->isLoadingMethods());
    // The first dialog sent no such request, so this one belongs to the second, and it was sent
    // once.
    QCOMPARE(f.env.requestsTo(kModes), 1);
    QCOMPARE(f.env.server.requestsTo(kModes).constFirst().header("authorization"),
             QByteArray("token ") + SampleBackend::kApiKey + ':' + SampleBackend::kApiSecret);
    fetching->reject();
}

void TestPayPurchaseInvoiceDialog::partialInvoicePayment()
{
    Fixture f;
    QPointer<PayPurchaseInvoiceDialog> d = f.open(partlyPaid());
    // The field starts at what is still owed: 420,000 less the 100,000 already paid.
    QCOMPARE(d->amountField()->text(), QStringLiteral("320000"));
    QVERIFY(!d->payButton()->isEnabled()); // no method yet
    QTest::mouseClick(d->methodChip(1), Qt::LeftButton);
    // Paying 100,000 of the 320,000 owed leaves 220,000, and brings the invoice's paid amount from
    // 100,000 to 200,000 at the end of this test.
    typeAmount(d, QStringLiteral("100000"));
    // An amount that is not set would read as -1 here, which keeps it apart from a real 0.
    QCOMPARE(d->amount().value_or(-1), 100000.0);
    QVERIFY(!d->isFullPayment());
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("PaymentLine"))->text(), QStringLiteral("Partial payment - UGX 220,000 remaining"));
    QCOMPARE(d->payButton()->text(), QStringLiteral("Pay UGX 100,000"));
    QTest::qWait(600);
    shot(d, "pay_invoice");
    QTest::mouseClick(d->payButton(), Qt::LeftButton);
    // The dialog goes away by itself after a successful payment, so the checks below run once the
    // reply has been handled.
    QTRY_VERIFY(!d);
    QCOMPARE(f.posted, QList<double>{100000.0});
    QCOMPARE(f.env.notifier.messages(), QStringList{QStringLiteral("Payment of UGX 100,000 processed successfully!")});
    QCOMPARE(f.env.notifier.shown().constLast().options.durationMs, 3000);
    const QJsonObject body = f.lastBody(kInvoice);
    QCOMPARE(body.value(QStringLiteral("purchase_invoice_name")).toString(), QStringLiteral("ACC-PINV-2026-00010"));
    // The whole list is compared, so an additional key fails as well: with the reference left
    // blank, the entry holds neither reference_no nor reference_date. The remarks are the dialog's
    // own text, since the test typed none.
    QCOMPARE(QJsonValue(body.value(QStringLiteral("payments"))),
             QJsonValue(QJsonArray{obj(R"({"amount":100000,"mode_of_payment":"Mobile Money - Kampala",
                                          "remarks":"Payment for purchase invoice ACC-PINV-2026-00010"})")}));
    QCOMPARE(body.value(QStringLiteral("posting_date")).toString(), QStringLiteral("2026-01-15"));
    // The sample server recorded it against the invoice.
    for (const QJsonValue &v : SamplePurchasing::of(*f.env.backend).invoices)
        if (v[QStringLiteral("invoice_name")] == QStringLiteral("ACC-PINV-2026-00010"))
            QCOMPARE(v[QStringLiteral("paid_amount")].toDouble(), 200000.0);
}

void TestPayPurchaseInvoiceDialog::amountRules()
{
    Fixture f;
    PayPurchaseInvoiceDialog *d = f.open(partlyPaid());
    QTest::mouseClick(d->methodChip(0), Qt::LeftButton);
    // The first five keys give 99999, still under the 320,000 owed. The sixth makes 999999, and
    // the field is set back to the outstanding amount at once, without losing focus.
    typeAmount(d, QStringLiteral("999999"));
    QCOMPARE(d->amountField()->text(), QStringLiteral("320000"));
    QCOMPARE(d->amount().value_or(-1), 320000.0);
    QVERIFY(d->isFullPayment());
    QCOMPARE(d->findChild<QLabel *>(QStringLiteral("PaymentLine"))->text(), QStringLiteral("Full payment - Outstanding will be cleared"));
    typeAmount(d, QStringLiteral("1,000"));
    // Text with a comma is not read as a number. The amount is then 0, not unset, and 0 keeps the
    // pay button disabled.
    QCOMPARE(d->amount().value_or(-1), 0.0);
    QVERIFY(!d->payButton()->isEnabled());
    d->reject();

    // A direct payment without a default: empty, uncapped, "Unknown Supplier".
    PayPurchaseInvoiceDialog *direct = f.open(std::nullopt);
    QCOMPARE(direct->amountField()->text(), QString());
    QCOMPARE(direct->partyName(), QStringLiteral("Unknown Supplier"));
    QVERIFY(!direct->findChild<QLabel *>(QStringLiteral("DirectOutstandingLine")));
    // Calling processPayment() goes past the button, so the dialog's own checks answer. They run
    // in a fixed order: the method first, then the amount.
    QCoro::waitFor(direct->processPayment());
    QCOMPARE(direct->errorMessage(), QStringLiteral("Please select a payment method"));
    direct->selectMethod(0);
    // Choosing a method removes the message at once, without waiting for it to time out.
    QCOMPARE(direct->errorMessage(), QString());
    QCoro::waitFor(direct->processPayment());
    QCOMPARE(direct->errorMessage(), QStringLiteral("Please enter a valid payment amount"));
    // This message goes by time. The test clock is moved past the limit, so the test does not
    // sleep for six seconds, and the check polls because the removal runs in the event loop.
    f.env.clock.advance(std::chrono::seconds(6));
    QTRY_COMPARE(direct->errorMessage(), QString());
    typeAmount(direct, QStringLiteral("5000000"));
    QCOMPARE(direct->amount().value_or(-1), 5000000.0);
    direct->reject();
}

// Text that is not an amount ("1e5", a thousands comma) pays nothing, and the
// line under the field says why instead of a silent grey "Pay UGX 0".
void TestPayPurchaseInvoiceDialog::amountThatIsNotANumberIsNamed_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason"); // "" for the line that names a text that is no plain number

    QTest::newRow("invoice, exponent") << false << "1e5" << "";
    QTest::newRow("invoice, thousands comma") << false << "1,000" << "";
    QTest::newRow("direct, exponent") << true << "1e5" << "";
    QTest::newRow("direct, letters") << true << "5000abc" << "";
    // A sign, and more digits than the payment would carry (1000 would be posted).
    QTest::newRow("invoice, sign") << false << "-5" << "Must be above 0";
    QTest::newRow("direct, sign") << true << "-5" << "Must be above 0";
    // Doubles near 1000 lie about 1.1e-13 apart, so this text would become exactly 1000. It is
    // turned down, so that the amount posted cannot differ from the one typed.
    QTest::newRow("invoice, too many digits") << false << "1000.000000000000001" << "Too many digits";
    QTest::newRow("direct, too many digits") << true << "1000.000000000000001" << "Too many digits";
}

void TestPayPurchaseInvoiceDialog::amountThatIsNotANumberIsNamed()
{
    QFETCH(bool, direct);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    // Taking the text from the constant keeps these rows valid when the wording changes.
    if (reason.isEmpty())
        reason = QString::fromLatin1(SupplierPayment::kNotAnAmount);

    Fixture f;
    PayPurchaseInvoiceDialog *d = direct ? f.open(std::nullopt) : f.open(partlyPaid());
    // With a method chosen, the disabled pay button further down can be put down to the amount
    // alone.
    d->selectMethod(0);
    auto *line = d->findChild<QLabel *>(QStringLiteral("PaymentLine"));
    QVERIFY(line);

    typeAmount(d, typed);
    // The text stays as typed. An amount over the outstanding one is replaced, but text that
    // cannot be used is left for the user to mend.
    QCOMPARE(d->amountField()->text(), typed);
    QVERIFY(!d->payButton()->isEnabled());
    QVERIFY(line->isVisibleTo(d));
    QCOMPARE(line->text(), reason);
    // The colour is looked for by its hex name inside the style sheet, and the hex digits may be
    // in either case.
    QVERIFY(line->styleSheet().contains(QColor(Palette::red700).name(), Qt::CaseInsensitive));
    shot(d, direct ? "pay-supplier-not-an-amount" : "pay-invoice-not-an-amount");

    // Mended: the word goes, the amount counts.
    typeAmount(d, QStringLiteral("5000"));
    // The line may be hidden or may now carry another text, such as the partial payment line of an
    // invoice. Both pass as long as the reason is gone.
    QVERIFY(!line->isVisibleTo(d) || line->text() != reason);
    QCOMPARE(d->amount().value_or(-1), 5000.0);
    QVERIFY(d->payButton()->isEnabled());
    d->reject();
}

void TestPayPurchaseInvoiceDialog::exactPrefillPosted_data()
{
    QTest::addColumn<bool>("direct");
    QTest::newRow("direct payment") << true;
    QTest::newRow("invoice payment") << false;
}

// An amount with a fraction is shown in the field as it is, and what the field
// shows is what is posted.
void TestPayPurchaseInvoiceDialog::exactPrefillPosted()
{
    QFETCH(bool, direct);
    Fixture f;
    const QJsonObject invoice = obj(R"({"invoice_name":"ACC-PINV-2026-00077","supplier":"Nile Breweries",
        "supplier_name":"Nile Breweries","grand_total":1500.4,"paid_amount":0,"outstanding_amount":1500.4,"status":"Unpaid"})");
    // The sample server books a payment against its own list of invoices, so the record has to be
    // there as well as in the dialog.
    SamplePurchasing::of(*f.env.backend).invoices.append(invoice);
    QPointer<PayPurchaseInvoiceDialog> d = direct ? f.open(std::nullopt, modes(), QStringLiteral("Nile Breweries"), 1500.4)
                                                  : f.open(invoice);
    // The field pads 1500.4 to two decimals but takes no thousands comma, because text with a
    // comma would not count as an amount. The button's label is for reading and has one.
    QCOMPARE(d->amountField()->text(), QStringLiteral("1500.40"));
    // The button names what is posted, to the cent.
    QCOMPARE(d->payButton()->text(), QStringLiteral("Pay UGX 1,500.40"));
    QVERIFY(d->findChild<QLabel *>(QStringLiteral("AmountBadge"))->isVisibleTo(d));
    d->selectMethod(0);
    if (!direct) {
        // More than is owed comes back as the outstanding amount, fraction and all.
        enterFigure(d->amountField(), QStringLiteral("999999"), true);
        QCOMPARE(d->amountField()->text(), QStringLiteral("1500.40"));
        QCOMPARE(d->amount().value_or(-1), 1500.4);
    }
    d->referenceField()->setText(QStringLiteral("TX-77"));
    // The reference date differs from the posting date of 2026-01-15, so a mix-up of the two shows
    // in the posted body.
    d->setReferenceDate(QDate(2026, 1, 12));
    QTest::mouseClick(d->payButton(), Qt::LeftButton);
    QTRY_VERIFY(!d);
    if (direct) {
        // Comparing the whole body also fixes which keys a direct payment sends: the amount stands
        // at the top level as paid_amount, where an invoice payment puts it in a payments list.
        QCOMPARE(QJsonValue(f.lastBody(kDirect)),
                 QJsonValue(obj(R"({"party":"Nile Breweries","party_type":"Supplier","posting_date":"2026-01-15","paid_amount":1500.4,
                     "mode_of_payment":"Cash","reference_no":"TX-77","reference_date":"2026-01-12",
                     "remarks":"Direct payment to supplier"})")));
        QCOMPARE(f.env.notifier.messages(), QStringList{QStringLiteral("Payment of UGX 1,500.40 to supplier processed successfully!")});
    } else {
        QCOMPARE(f.lastBody(kInvoice).value(QStringLiteral("payments"))[0][QStringLiteral("amount")].toDouble(), 1500.4);
        QCOMPARE(f.env.notifier.messages(), QStringList{QStringLiteral("Payment of UGX 1,500.40 processed successfully!")});
        // The sample server booked it in full.
        for (const QJsonValue &v : SamplePurchasing::of(*f.env.backend).invoices)
            if (v[QStringLiteral("invoice_name")] == QStringLiteral("ACC-PINV-2026-00077"))
                QCOMPARE(v[QStringLiteral("paid_amount")].toDouble(), 1500.4);
    }
    QCOMPARE(f.posted, QList<double>{1500.4});
}

void TestPayPurchaseInvoiceDialog::fillCarriesTheCurrencysDecimals_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<double>("due");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("button");
    // A server figure that carries a fraction of a cent (2.9 Ltr at 3,510.55 among the lines).
    QTest::newRow("invoice, half a cent") << false << 382708.595 << "382708.60" << "Pay UGX 382,708.60";
    QTest::newRow("direct, half a cent") << true << 382708.595 << "382708.60" << "Pay UGX 382,708.60";
    // Arithmetic on doubles can leave such a remainder. It must not reach the field as a long row
    // of digits.
    QTest::newRow("invoice, binary remainder") << false << 300000.30000000005 << "300000.30" << "Pay UGX 300,000.30";
    // A whole amount gets no decimals. Qt's default number format would give "1e+07" here, and the
    // dialog does not accept an exponent as an amount.
    QTest::newRow("direct, ten million") << true << 1.0e7 << "10000000" << "Pay UGX 10,000,000";
}

// The amount the dialog fills in is a plain decimal with at most the
// currency's two decimals (no exponent), and it is what is posted.
void TestPayPurchaseInvoiceDialog::fillCarriesTheCurrencysDecimals()
{
    QFETCH(bool, direct);
    QFETCH(double, due);
    QFETCH(QString, field);
    QFETCH(QString, button);
    Fixture f;
    QJsonObject invoice = obj(R"({"invoice_name":"ACC-PINV-2026-00078","supplier":"Nile Breweries",
        "supplier_name":"Nile Breweries","paid_amount":0,"status":"Unpaid"})");
    // The figure goes in as a double, not as text in the literal above, so the dialog receives
    // exactly the value of the row.
    invoice.insert(QStringLiteral("grand_total"), due);
    invoice.insert(QStringLiteral("outstanding_amount"), due);
    SamplePurchasing::of(*f.env.backend).invoices.append(invoice);
    QPointer<PayPurchaseInvoiceDialog> d = direct ? f.open(std::nullopt, modes(), QStringLiteral("Nile Breweries"), due)
                                                  : f.open(invoice);
    QCOMPARE(d->amountField()->text(), field);
    d->selectMethod(0);
    QCOMPARE(d->payButton()->text(), button);
    QVERIFY(d->findChild<QLabel *>(QStringLiteral("AmountBadge"))->isVisibleTo(d));
    QTest::mouseClick(d->payButton(), Qt::LeftButton);
    QTRY_VERIFY(!d);
    const QJsonObject body = f.lastBody(direct ? kDirect : kInvoice);
    const double sent = direct ? body.value(QStringLiteral("paid_amount")).toDouble()
                               : body.value(QStringLiteral("payments"))[0][QStringLiteral("amount")].toDouble();
    // The rounded figure is sent, not the one the server gave: 382708.6 for a due amount of
    // 382708.595. QCOMPARE allows doubles a tiny relative difference, far smaller than the half
    // cent that matters here.
    QCOMPARE(sent, field.toDouble());
}

// The sample shop books a purchase as a server does: each line's amount and
// the total to the cent, a half away from zero, and the supplier's balance
// with them.
void TestPayPurchaseInvoiceDialog::sampleShopBooksToTheCent()
{
    Fixture f;
    SamplePurchasing &shop = SamplePurchasing::of(*f.env.backend);
    // The test adds its own item, so the fraction in the line amount does not depend on the seeded
    // stock.
    shop.items.insert(QStringLiteral("DIESEL"), obj(R"({"item_name":"Diesel","valuation_rate":3510.55,
        "uom_conversion_details":[{"uom":"Ltr","conversion_factor":1}]})"));
    const QString supplier = shop.suppliers.constFirst();
    // Reads the list anew on each call, so the same lambda gives the balance before and after the
    // purchase. A supplier without an entry counts as 0.
    const auto balanceOf = [&shop, &supplier] {
        for (const QJsonValue &b : std::as_const(shop.balances))
            if (b[QStringLiteral("supplier_name")].toString() == supplier)
                return b[QStringLiteral("balance")].toDouble();
        return 0.0;
    };
    const double before = balanceOf();
    const qsizetype invoices = shop.invoices.size();
    // Sent straight through the API client, without a dialog, since what is tested here is the
    // sample shop's own arithmetic.
    ApiRequest post = ApiRequest::post(QStringLiteral("stock.purchase_order.create_purchase_invoices_updated"),
                                       obj(R"({"posting_date":"2026-01-15","items_json":[
                                           {"item_code":"DIESEL","qty":2.9,"rate":3510.55,"uom":"Ltr"},
                                           {"item_code":"SODA-500","qty":1,"rate":372528,"uom":"crate"}]})"),
                                       CredentialStyle::Token);
    // The supplier is taken from the sample data at run time, so it cannot be part of the literal
    // above.
    post.body->insert(QStringLiteral("supplier"), supplier);
    const ApiReply reply = QCoro::waitFor(f.env.api.send(std::move(post)));
    QVERIFY2(reply.ok(), qPrintable(reply.text));
    QCOMPARE(shop.invoices.size(), invoices + 1);
    const QJsonObject booked = shop.invoices.last().toObject();
    // 2.9 x 3510.55 is 10180.595, and the half cent goes up to 10180.60.
    QCOMPARE(booked[QStringLiteral("items")][0][QStringLiteral("amount")].toDouble(), 10180.6);
    // The total is built on the rounded line: 10180.60 + 372528 = 382708.60.
    QCOMPARE(booked[QStringLiteral("grand_total")].toDouble(), 382708.6);
    // The expected sum passes through Cents, because adding two doubles can leave a remainder that
    // the booked balance does not have.
    QCOMPARE(balanceOf(), Cents::amount(Cents::of(before + 382708.6)));
    QCOMPARE(Cents::of(balanceOf()) - Cents::of(before), Cents::of(382708.6));
}

void TestPayPurchaseInvoiceDialog::failuresStayInTheDialog_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("error");
    // The server's own words are shown unchanged, including the "Error:" in front.
    QTest::newRow("error text") << int(Answer::ErrorText) << true << "Error: the posting date is in a closed period";
    QTest::newRow("insufficient permission") << int(Answer::RefusedText) << false << "Insufficient permission for Payment Entry";
    QTest::newRow("failed object") << int(Answer::FailedObject) << true << "Account is frozen";
    QTest::newRow("500 object") << int(Answer::ServerObject) << true << "Ledger is locked";
    QTest::newRow("417 text") << int(Answer::ServerText) << false << "Amount exceeds the outstanding amount";
    // A reply with nothing to quote still needs a message, so the dialog falls back to a general
    // one.
    QTest::newRow("500 nothing") << int(Answer::ServerNothing) << true << "Server error";
}

void TestPayPurchaseInvoiceDialog::failuresStayInTheDialog()
{
    QFETCH(int, answer);
    QFETCH(bool, direct);
    QFETCH(QString, error);
    Fixture f;
    // Must be set before the payment is sent, since it decides how the sample server replies to
    // it.
    f.sample().nextAnswer = Answer(answer);
    QPointer<PayPurchaseInvoiceDialog> d =
        direct ? f.open(std::nullopt, modes(), QStringLiteral("Nile Breweries"), 5000.0) : f.open(partlyPaid());
    // The second method and typed remarks differ from a fresh form, so a dialog that reset itself
    // after the failure would be noticed.
    d->selectMethod(1);
    d->remarksField()->setPlainText(QStringLiteral("keep me"));
    // Waits until the payment task has finished, so the state below can be checked without
    // polling.
    QCoro::waitFor(d->processPayment());
    QVERIFY(d);
    QCOMPARE(d->errorMessage(), error);
    QVERIFY(d->errorLabel()->isVisibleTo(d));
    QVERIFY(!d->isProcessing());
    QCOMPARE(d->selectedMethod(), std::optional<int>(1));
    QCOMPARE(d->remarksField()->toPlainText(), QStringLiteral("keep me"));
    // While the dialog is open, its error label is the place for the failure. The opener is not
    // called back and no notice is shown, unlike in closedWhileProcessing().
    QVERIFY(f.posted.isEmpty());
    QVERIFY(f.env.notifier.messages().isEmpty());
    d->reject();
}

void TestPayPurchaseInvoiceDialog::payLooksDisabledWithoutMethod()
{
    // The button's colours come from the application style, so it must be installed before the
    // dialog is built.
    AppStyle::install(*qApp);
    Fixture f;
    QPointer<PayPurchaseInvoiceDialog> d = f.open(partlyPaid());
    QTRY_VERIFY(!Animations::running(d)); // the opening zoom is over
    const auto fill = [&d] {
        // Makes sure the style for the current enabled state has been applied before the button is
        // drawn into the image.
        d->payButton()->ensurePolished();
        const QImage img = d->payButton()->grab().toImage();
        // A point near the left edge at half height, which shows the button's fill and not its
        // centred label.
        return img.pixelColor(6, img.height() / 2).rgb();
    };
    QVERIFY(!d->payButton()->isEnabled());
    QCOMPARE(fill(), Palette::slate300);
    QTest::mouseClick(d->methodChip(0), Qt::LeftButton);
    QVERIFY(d->payButton()->isEnabled());
    QCOMPARE(fill(), Palette::green);
    d->reject();
    // The style sheet belongs to the whole application, so it is cleared for the tests that
    // follow.
    qApp->setStyleSheet(QString());
}

void TestPayPurchaseInvoiceDialog::closedWhileProcessing_data()
{
    // With the dialog gone, the notice has to say by itself which payment it means. It therefore
    // names payee and invoice, unlike the shorter message of a payment that ends with the dialog
    // open.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("byCancel"); // else by the header's close control
    // Named by its payee and the payment entry the server made.
    const QString recorded = QStringLiteral("Payment of UGX 320,000 to Kampala Wholesalers (ACC-PINV-2026-00010) was "
                                            "recorded as ACC-PAY-2026-00004.");
    const QString refused = QStringLiteral("Payment of UGX 320,000 to Kampala Wholesalers (ACC-PINV-2026-00010): Ledger is locked");
    QTest::newRow("recorded, closed") << int(Answer::Recorded) << recorded << false;
    QTest::newRow("recorded, cancelled") << int(Answer::Recorded) << recorded << true;
    QTest::newRow("refused, closed") << int(Answer::ServerObject) << refused << false;
    QTest::newRow("refused, cancelled") << int(Answer::ServerObject) << refused << true;
}

// Cancel and the close control do the same while the payment posts: the
// dialog goes, the payment does not.
void TestPayPurchaseInvoiceDialog::closedWhileProcessing()
{
    QFETCH(int, answer);
    QFETCH(QString, notice);
    QFETCH(bool, byCancel);
    Fixture f;
    f.sample().nextAnswer = Answer(answer);
    // Keeps the reply back long enough for the test to close the dialog while the payment is still
    // under way.
    f.sample().answerDelayMs = 400;
    QPointer<PayPurchaseInvoiceDialog> d = f.open(partlyPaid());
    d->selectMethod(0);
    QTest::mouseClick(d->payButton(), Qt::LeftButton);
    QVERIFY(d->isProcessing());
    // Both ways out must stay usable during the payment, or the clicks below would do nothing.
    QVERIFY(d->cancelButton()->isEnabled());
    QVERIFY(d->closeButton()->isEnabled());
    QTest::mouseClick(byCancel ? d->cancelButton() : d->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!d);
    // Closing the dialog neither drops the request nor sends it a second time.
    QTRY_COMPARE(f.env.server.requestsTo(kInvoice).size(), 1);
    // The closed dialog still calls the opener back when the server recorded
    // the payment (the dashboard reloads), and a refusal is still told.
    QTRY_COMPARE(f.env.notifier.messages(), QStringList{notice});
    const bool recorded = answer == int(Answer::Recorded);
    // Compared without polling, straight after the notice has appeared, so the callback must have
    // run by then. The amount is the untouched prefill of 320,000.
    QCOMPARE(f.posted, recorded ? QList<double>{320000.0} : QList<double>{});
    // Either passes: a refusal long enough to read.
    QVERIFY(!f.env.notifier.lastShown().options.sticky);
    QCOMPARE(f.env.notifier.lastShown().options.isError, !recorded);
}

// Supplies main() with an application object. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestPayPurchaseInvoiceDialog)
#include "tst_PayPurchaseInvoiceDialog.moc"
