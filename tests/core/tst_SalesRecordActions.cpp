/*
 * Drives void, return and payment of sales records against a sample backend behind a fake server.
 * Each test builds its own environment, runs an action to its end and then looks at four places:
 * the request sent, the answer returned, the notices shown and the number of report reloads. An
 * empty answer means success, otherwise it holds the reason as text. Some tests replace the
 * server's handler to force a refusal, a dropped connection or silence. The last ones call static
 * checks and receipt building directly, with JSON written in the test.
 */
#include "ApiTestEnv.h"
#include "RecordingNotifier.h"
#include "SampleSalesRecords.h"
#include "SampleShop.h"
#include "TestProfile.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/sales/SalesRecordActions.h"
#include "core/sales/SalesWorkspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>
#include <qcorotask.h>

// Void, return and payment of one workspace record against the sample
// backend, the checks before their dialogs, and the reprint's receipt data.
class TestSalesRecordActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void voidPostsAndReloads();
    void refusals_data();
    void refusals();
    void refusalNamesTheItems_data();
    void refusalNamesTheItems();
    void returnBeyondWhatIsLeftIsRefused();
    void transportFailureAndNoAddress();
    void returnSendsWholeLines();
    void voidAndReturnMarkTheStockOutOfDate_data();
    void voidAndReturnMarkTheStockOutOfDate();
    void paymentFromTheDialog();
    void returnChecks_data();
    void returnChecks();
    void payNowChecks();
    void taxRows_data();
    void taxRows();
    void reprintReceipt();
};

namespace {

const QString kDemo = QString::fromLatin1(SampleBackend::kDemoUser);

// Member order matters: the catalogue is built from the profile's preferences, so the profile
// comes first. The workspace and the actions are held by pointer because they are made after
// seeding, and because one test destroys them while a post is still running.
struct Env : ApiTestEnv
{
    RecordingNotifier notifier;
    TestProfile profile;
    ItemFetchService catalogue{api, *profile.prefs, clock};
    std::unique_ptr<SalesWorkspace> ws;
    std::unique_ptr<SalesRecordActions> actions;

    Env()
    {
        session.user = kDemo;
        // The records are dated from the fake clock's day, and must be there before the workspace
        // opens and loads its report.
        sampleSalesRecords(*backend).seedDemo(clock.today());
        ws = std::make_unique<SalesWorkspace>(api, clock, notifier);
        actions = std::make_unique<SalesRecordActions>(api, clock, notifier, *ws, &catalogue);
        SalesIdentity me{kDemo, QStringLiteral("Demo"), QString(), QString()};
        // Waits for the first load, so that report counts taken afterwards are not disturbed by
        // it.
        QCoro::waitFor(ws->open(me));
        // Whatever opening showed is dropped; the tests compare the complete list of messages.
        notifier.clear();
    }
    // The actions were given a reference to the workspace, so they go first. Resetting again is
    // harmless when a test has already let both go.
    ~Env()
    {
        actions.reset();
        ws.reset();
    }
    // Counts the owner summary requests so far. Tests take the number before an action and compare
    // it afterwards to tell whether a reload happened.
    int reports() const { return server.requestsTo(QString::fromLatin1(SalesWorkspaceApi::kOwnerSummary)).size(); }
    FakeRequest last(const char *function) const { return server.lastRequestTo(QString::fromLatin1(function)); }
    // Reads the backend's own record and not the workspace's copy, to tell what the server did
    // from what is shown. An unknown name gives an empty object, whose values then fail the
    // comparison.
    QJsonObject serverSale(const QString &name)
    {
        for (const auto &user : sampleSalesRecords(*backend).users)
            for (const QJsonObject &s : user.sales)
                if (s.value(QLatin1String("name")).toString() == name)
                    return s;
        return {};
    }
};

// Builds one return line. Leaving out the batch writes no batch_no at all, while passing a JSON
// null writes the member with null; the return test needs both forms.
QJsonObject line(const char *code, double qty, double rate, QJsonValue batch = QJsonValue::Undefined)
{
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), QString::fromLatin1(code));
    o.insert(QStringLiteral("qty"), qty);
    o.insert(QStringLiteral("rate"), rate);
    if (!batch.isUndefined())
        o.insert(QStringLiteral("batch_no"), batch);
    return o;
}

QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

void TestSalesRecordActions::voidPostsAndReloads()
{
    Env env;
    const int before = env.reports();
    const ActionError failure = QCoro::waitFor(env.actions->cancelInvoice(QStringLiteral("ACC-SINV-2026-10002")));
    // ActionError is empty when the action went through, hence the negation.
    QVERIFY(!failure);

    const FakeRequest req = env.last(SalesRecordActions::kCancelInvoice);
    QCOMPARE(req.method, QByteArray("POST"));
    // The invoice name travels in the query and the post has no body.
    QCOMPARE(req.queryValue(QStringLiteral("name")), QStringLiteral("ACC-SINV-2026-10002"));
    QVERIFY(req.body.isEmpty());
    QVERIFY(env.backend->hasBasicAuth(req));
    QCOMPARE(req.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
    QCOMPARE(env.notifier.messages(), QStringList{"Invoice cancelled successfully!"});
    QVERIFY(!env.notifier.firstShown().options.isError);
    QCOMPARE(env.notifier.firstShown().options.durationMs, 4000);
    // Waited for the reload, which shows the voided invoice.
    QCOMPARE(env.reports(), before + 1);
    QCOMPARE(env.serverSale(QStringLiteral("ACC-SINV-2026-10002")).value("status").toString(), QStringLiteral("Cancelled"));

    // A name that is not a plain word stays one query value.
    const ActionError odd = QCoro::waitFor(env.actions->cancelInvoice(QStringLiteral("A&B C=1")));
    // The void itself fails, but the request was still sent, and its encoding is what matters
    // here.
    QVERIFY(odd);
    const FakeRequest oddReq = env.last(SalesRecordActions::kCancelInvoice);
    QCOMPARE(oddReq.queryValue(QStringLiteral("name")), QStringLiteral("A&B C=1"));
    // Without escaping, the "&" would cut the value at "A" and start a second parameter.
    QCOMPARE(oddReq.query.size(), 1);
}

void TestSalesRecordActions::refusals_data()
{
    // A kind ending in " 200" makes the test answer with HTTP status 200; the others are answered
    // with 417.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    // Without a reason: what was refused.
    QTest::newRow("void") << "void" << QByteArray("{}") << "Exception: Failed to cancel invoice";
    QTest::newRow("payment") << "payment" << QByteArray("{}") << "Exception: Failed to create payment";
    QTest::newRow("return") << "return" << QByteArray("{}") << "Exception: Failed to create sales return";
    // With one: the server's own words.
    QTest::newRow("void, already cancelled")
        << "void"
        << QByteArray(R"({"exc_type":"ValidationError",
                          "exception":"frappe.exceptions.ValidationError: Invoice ACC-SINV-2026-10002 is already cancelled"})")
        << "Invoice ACC-SINV-2026-10002 is already cancelled";
    // The server message is JSON inside JSON: a text holding a list of texts, each holding an
    // object. It is preferred to the exception's "raw", and its bold tags are removed for the
    // cashier.
    QTest::newRow("payment, server message")
        << "payment"
        << QByteArray(R"({"exception":"frappe.exceptions.ValidationError: raw",
                          "_server_messages":"[\"{\\\"message\\\": \\\"Paid amount is above the <b>outstanding</b>\\\"}\"]"})")
        << "Paid amount is above the outstanding";
    QTest::newRow("return, message object")
        << "return" << QByteArray(R"({"message":{"status":"error","message":"Item NOT-ON-INVOICE is not on the invoice"}})")
        << "Item NOT-ON-INVOICE is not on the invoice";
    // With status 200, where 200 alone would make the change: a no in any of
    // the server's words is still its no, told in them.
    QTest::newRow("void, 200 status error")
        << "void 200" << QByteArray(R"({"message":{"status":"error","message":"Cannot cancel: invoice is paid"}})")
        << "Cannot cancel: invoice is paid";
    QTest::newRow("void, 200 status Failed")
        << "void 200" << QByteArray(R"({"message":{"status":"Failed","message":"Cannot cancel"}})") << "Cannot cancel";
    QTest::newRow("payment, 200 success false")
        << "payment 200" << QByteArray(R"({"message":{"success":false,"message":"Mode of payment is disabled"}})")
        << "Mode of payment is disabled";
    // An error member outweighs a return_invoice beside it, which alone would look like success.
    QTest::newRow("return, 200 error")
        << "return 200" << QByteArray(R"({"message":{"return_invoice":"X","error":"Item NOT-ON-INVOICE is not on the invoice"}})")
        << "Item NOT-ON-INVOICE is not on the invoice";
    QTest::newRow("void, 200 exception")
        << "void 200" << QByteArray(R"({"exception":"frappe.exceptions.ValidationError: Invoice is paid"})")
        << "Invoice is paid";
    // A refusal that gives no reason falls back on the same text as an empty body with an error
    // status.
    QTest::newRow("void, 200 status error without words")
        << "void 200" << QByteArray(R"({"message":{"status":"error"}})") << "Exception: Failed to cancel invoice";
}

void TestSalesRecordActions::refusals()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    Env env;
    const int before = env.reports();
    const QString name = QStringLiteral("ACC-SINV-2026-10002");
    // The suffix is read before the next line cuts it off: "void 200" gives status 200 and then
    // the kind "void".
    const int status = kind.endsWith(QLatin1String(" 200")) ? 200 : 417;
    kind = kind.section(u' ', 0, 0);
    const char *function = kind == "void"      ? SalesRecordActions::kCancelInvoice
                           : kind == "payment" ? SalesRecordActions::kCreatePayment
                                               : SalesRecordActions::kSalesReturn;
    // Takes the place of the sample backend for this function, so the canned answer is all that
    // happens and no record changes.
    env.server.onMethod("POST", QString::fromLatin1(function),
                        [answer, status](const FakeRequest &) { return FakeResponse::raw(answer, "application/json", status); });
    ActionError failure;
    QString lead;
    if (kind == "void") {
        failure = QCoro::waitFor(env.actions->cancelInvoice(name));
        lead = QStringLiteral("Error cancelling invoice: ");
    } else if (kind == "payment") {
        failure = QCoro::waitFor(env.actions->createPayment(name, QStringLiteral("Cash"), QString(), 999999.0));
        lead = QStringLiteral("Error creating payment: ");
    } else {
        QJsonArray lines{line("NOT-ON-INVOICE", 1, 100)};
        failure = QCoro::waitFor(env.actions->createSalesReturn(name, lines));
        lead = QStringLiteral("Error creating return: ");
    }
    // The caller gets the bare reason, while the notice puts the name of the action in front of
    // it.
    QCOMPARE(failure, std::optional<QString>(error));
    QCOMPARE(env.notifier.messages(), QStringList{lead + error});
    QVERIFY(env.notifier.firstShown().options.isError);
    QCOMPARE(env.notifier.firstShown().options.durationMs, 4000);
    QCOMPARE(env.reports(), before); // nothing reloaded
}

void TestSalesRecordActions::refusalNamesTheItems_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one code") << "Row # 1: Cannot return more than 1 for Item ITM-000002"
                              << "Row # 1: Cannot return more than 1 for Item Geisha Bathing Soap 225g";
    // Each code in the text is replaced, not just the first one found.
    QTest::newRow("two codes") << "ITM-000002 and ITM-000012 are over-returned"
                               << "Geisha Bathing Soap 225g and Kakira Sugar 1kg are over-returned";
    // A code inside a longer one, or inside a word, is not that code.
    QTest::newRow("longer code") << "Item ITM-0000021 is unknown" << "Item ITM-0000021 is unknown";
    // A hyphen continues a code here, so a plain word boundary after the digits would be too weak
    // a test.
    QTest::newRow("code as a prefix") << "Item ITM-000012-B is unknown" << "Item ITM-000012-B is unknown";
    QTest::newRow("code in a word") << "XITM-000002 moved" << "XITM-000002 moved";
    // A line without a name keeps its code; other texts pass unchanged.
    QTest::newRow("no name known") << "Cannot return more than 0 for Item NONAME-1"
                                   << "Cannot return more than 0 for Item NONAME-1";
    QTest::newRow("no code") << "Sales Invoice ACC-SINV-2026-10002 is Cancelled"
                             << "Sales Invoice ACC-SINV-2026-10002 is Cancelled";
    // The code must be matched literally, plus sign and brackets included. It ends in a bracket,
    // where a regex word boundary before the following space would not match.
    QTest::newRow("code with regex characters") << "Item A+B (1) cannot be returned" << "Item Gift Box cannot be returned";
}

// A refusal the server words with item codes reads with the names the
// invoice gives its lines.
void TestSalesRecordActions::refusalNamesTheItems()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const QJsonObject invoice = obj(R"j({"items": [
        {"item_code": "ITM-000002", "item_name": "Geisha Bathing Soap 225g"},
        {"item_code": "ITM-000012", "item_name": "Kakira Sugar 1kg"},
        {"item_code": "ITM-000002", "item_name": "Geisha, second line"},
        {"item_code": "NONAME-1"},
        {"item_code": "A+B (1)", "item_name": "Gift Box"}]})j");
    const QHash<QString, QString> names = SalesRecordActions::itemNamesOf(invoice);
    // Five lines give three names: ITM-000002 occurs twice and keeps the name of its first line,
    // and NONAME-1 has no name to give.
    QCOMPARE(names.size(), 3);
    QCOMPARE(SalesRecordActions::namingItems(text, names), shown);
}

// The server refuses a return of more than is left of a line, naming the
// line's item by its code; the cashier is told the item's name.
void TestSalesRecordActions::returnBeyondWhatIsLeftIsRefused()
{
    Env env;
    const QString name = QStringLiteral("ACC-SINV-2026-10002"); // four of Rice 5kg
    const QHash<QString, QString> names = SalesRecordActions::itemNamesOf(env.serverSale(name));
    QCOMPARE(names.value(QStringLiteral("RICE-5KG")), QStringLiteral("Rice 5kg"));

    // Five are asked for and four were sold, so the return is refused and nothing is used up.
    ActionError failure = QCoro::waitFor(env.actions->createSalesReturn(name, {line("RICE-5KG", 5, 30000)}, names));
    QCOMPARE(failure, std::optional<QString>(QStringLiteral("Row # 1: Cannot return more than 4 for Item Rice 5kg")));
    // Three of the four are accepted, which leaves one for the next attempt.
    QVERIFY(!QCoro::waitFor(env.actions->createSalesReturn(name, {line("RICE-5KG", 3, 30000)}, names)));
    // Clears the first refusal and the success notice, so that the message list below holds just
    // the second refusal.
    env.notifier.clear();
    failure = QCoro::waitFor(env.actions->createSalesReturn(name, {line("RICE-5KG", 2, 30000)}, names));
    QCOMPARE(failure, std::optional<QString>(QStringLiteral("Row # 1: Cannot return more than 1 for Item Rice 5kg")));
    QCOMPARE(env.notifier.messages(),
             QStringList{QStringLiteral("Error creating return: Row # 1: Cannot return more than 1 for Item Rice 5kg")});
    // Still 3: neither the refused five nor the refused two were added.
    QCOMPARE(env.serverSale(name).value("items").toArray().first().toObject().value("returned_qty").toDouble(), 3.0);
}

void TestSalesRecordActions::transportFailureAndNoAddress()
{
    Env env;
    env.server.onMethod("POST", QString::fromLatin1(SalesRecordActions::kCancelInvoice),
                        [](const FakeRequest &) { return FakeResponse::drop(); });
    const ActionError dropped = QCoro::waitFor(env.actions->cancelInvoice(QStringLiteral("ACC-SINV-2026-10001")));
    QVERIFY(dropped);
    // The "Exception: " lead belongs to the program's own errors, such as the missing address
    // below.
    QVERIFY(!dropped->startsWith(QStringLiteral("Exception: "))); // the transport's own description
    // Perhaps done: told naming the void, never as an error of it, standing
    // until the cashier closes it.
    QVERIFY(env.notifier.messages().isEmpty());
    QCOMPARE(env.notifier.untilClosedTexts(), QStringList{QStringLiteral("Void of invoice ACC-SINV-2026-10001: ") + *dropped});

    env.notifier.clear();
    // With no server address the outcome is not in doubt, so this is an ordinary error notice and
    // not one that stands until it is closed.
    env.session.base.clear();
    const ActionError noAddress = QCoro::waitFor(env.actions->cancelInvoice(QStringLiteral("ACC-SINV-2026-10001")));
    QCOMPARE(noAddress, std::optional<QString>("Exception: Base URL not configured. Please set up server URL first."));
    QCOMPARE(env.notifier.messages(),
             QStringList{"Error cancelling invoice: Exception: Base URL not configured. Please set up server URL first."});
}

void TestSalesRecordActions::returnSendsWholeLines()
{
    Env env;
    // Fractions are cut off, not rounded: a rate of 1500.75 is sent as 1500 and a quantity of 1.9
    // as 1. The first line has a null batch, the second a real one.
    QJsonArray lines{line("MILK-500", 2.0, 1500.75, QJsonValue(QJsonValue::Null)),
                     line("SUGAR-1KG", 1.9, 5000, QStringLiteral("B-7"))};
    const ActionError failure =
        QCoro::waitFor(env.actions->returnFromDialog(QStringLiteral("ACC-SINV-2026-10001"), lines));
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    const QJsonObject body = env.last(SalesRecordActions::kSalesReturn).json();
    QCOMPARE(body.value("sales_invoice_name").toString(), QStringLiteral("ACC-SINV-2026-10001"));
    // The posting date comes from the fake clock, not from the machine's date.
    QCOMPARE(body.value("posting_date").toString(), env.clock.today().toString(QStringLiteral("yyyy-MM-dd")));
    const QJsonArray sent = body.value("return_items").toArray();
    QCOMPARE(sent.size(), 2);
    // The whole object is compared, so this also proves that a null batch is left out and not sent
    // as null.
    QCOMPARE(sent.at(0).toObject(), obj(R"({"item_code":"MILK-500","qty":2,"rate":1500})"));
    QCOMPARE(sent.at(1).toObject(), obj(R"({"item_code":"SUGAR-1KG","qty":1,"rate":5000,"batch_no":"B-7"})"));
    QCOMPARE(env.notifier.messages(), QStringList{"Return processed successfully!"});
    // The reload shows the new return against the invoice.
    QCOMPARE(env.ws->returnsByInvoice().value(QStringLiteral("ACC-SINV-2026-10001")).size(), 2);
}

void TestSalesRecordActions::voidAndReturnMarkTheStockOutOfDate_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer"); // "done", "refused", "refused by the shop", "held" (until the sheet has gone) or "none"
    QTest::addColumn<bool>("stale");
    QTest::newRow("void") << "void" << "done" << true;
    QTest::newRow("return") << "return" << "done" << true;
    QTest::newRow("void, sheet closed before the answer") << "void" << "held" << true;
    QTest::newRow("return, sheet closed before the answer") << "return" << "held" << true;
    // Perhaps done: the figures may be out of date.
    QTest::newRow("void, no answer") << "void" << "none" << true;
    // A clear refusal moved no goods, so marking the stock would cause a needless fetch.
    QTest::newRow("void refused") << "void" << "refused" << false;
    QTest::newRow("return refused") << "return" << "refused" << false;
    // The sample server's own refusals: a second void, a return of more than was sold.
    QTest::newRow("void of a voided sale") << "void" << "refused by the shop" << false;
    QTest::newRow("return of more than was sold") << "return" << "refused by the shop" << false;
    QTest::newRow("payment") << "payment" << "done" << false;
}

// A void or a return puts goods back on the server: the catalogue's stock is
// marked out of date (so an open inventory fetches it again), also when the
// answer comes after the sheet and its dialogs have gone. A refusal or a
// payment moves nothing.
void TestSalesRecordActions::voidAndReturnMarkTheStockOutOfDate()
{
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(bool, stale);
    Env env;
    const QString name = QStringLiteral("ACC-SINV-2026-10002");
    const char *function = action == QLatin1String("void")     ? SalesRecordActions::kCancelInvoice
                           : action == QLatin1String("return") ? SalesRecordActions::kSalesReturn
                                                               : SalesRecordActions::kCreatePayment;
    FakeGate held;
    // Keeps the sample backend's handler before it is replaced below, so the new one can still
    // have the sale really changed.
    const FakeHandler served = env.server.route("POST", QString::fromLatin1(function));
    env.server.onMethod("POST", QString::fromLatin1(function), [&](const FakeRequest &req) {
        if (answer == QLatin1String("refused"))
            return FakeResponse::raw(R"({"exception":"frappe.exceptions.ValidationError: Not allowed"})", "application/json", 417);
        if (answer == QLatin1String("none"))
            return FakeResponse::silence();
        // The backend does its work now, and with "held" just the answer is kept back. The change
        // therefore exists on the server before the client hears of it.
        FakeResponse r = served(req);
        return answer == QLatin1String("held") ? r.heldBy(held) : r;
    });
    // Only the answer that never comes is waited out; the others keep the usual time-out.
    if (answer == QLatin1String("none"))
        env.actions->setPostTimeout(std::chrono::milliseconds(300));
    // Set up before the action starts, as a spy records just the signals sent while it exists.
    QSignalSpy marked(&env.catalogue, &ItemFetchService::stockChanged);
    const QJsonObject sold = env.serverSale(name).value("items").toArray().first().toObject();
    const bool shopRefuses = answer == QLatin1String("refused by the shop");
    // Voids the sale in the shop directly, so that the action's own void is the second one and is
    // refused.
    if (shopRefuses && action == QLatin1String("void"))
        QCOMPARE(SampleShop::cancelSale(*env.backend, name), QString());
    // One more than the line's sold quantity makes the backend refuse; otherwise a single unit
    // goes back.
    const double returned = shopRefuses ? sold.value("qty").toDouble() + 1 : 1;
    // The call starts the post at once and returns a task, which lets the test step in before the
    // answer arrives.
    QCoro::Task<ActionError> running = action == QLatin1String("void")
                                           ? env.actions->cancelInvoice(name)
                                       : action == QLatin1String("return")
                                           ? env.actions->returnFromDialog(name, QJsonArray{line(qPrintable(sold.value("item_code").toString()), returned, sold.value("rate").toDouble())})
                                           : env.actions->payFromDialog(name, QStringLiteral("Cash"), 1000, QString());
    if (answer == QLatin1String("held")) {
        // The request must have reached the server before the objects go, otherwise there would be
        // no post under way to outlive them.
        QTRY_COMPARE(env.server.requestsTo(QString::fromLatin1(function)).size(), 1);
        // Destroyed in the same order as in the destructor, and before the gate opens, so the
        // answer finds neither of them.
        env.actions.reset();
        env.ws.reset();
        held.open();
    }
    const ActionError failure = QCoro::waitFor(std::move(running));
    // "none" counts as a failure to the caller although it marks the stock: the answer is missing,
    // not negative.
    QCOMPARE(!failure, answer == QLatin1String("done") || answer == QLatin1String("held"));
    QCOMPARE(env.catalogue.isMemoryStale(), stale);
    // One signal for a change, not several, and none for a refusal or a payment.
    QCOMPARE(marked.size(), stale ? 1 : 0);
}

void TestSalesRecordActions::paymentFromTheDialog()
{
    Env env;
    int before = env.reports();
    ActionError answer = QCoro::waitFor(env.actions->payFromDialog(QStringLiteral("ACC-SINV-2026-10002"),
                                                                   QStringLiteral("Mobile Money"), 5000.0,
                                                                   QStringLiteral("note\nRef: MM-1")));
    QVERIFY(!answer);
    const QJsonObject body = env.last(SalesRecordActions::kCreatePayment).json();
    // Compares the complete body, so an extra or missing member fails too. The line break in the
    // remarks must survive.
    QCOMPARE(body, obj(R"({"sales_invoice":"ACC-SINV-2026-10002","mode_of_payment":"Mobile Money",
                          "paid_amount":5000.0,"remarks":"note\nRef: MM-1"})"));
    QCOMPARE(env.notifier.messages(), QStringList{"Payment successful!"});
    QCOMPARE(env.reports(), before + 2); // once after the post, once more from the dialog's callback
    // The server lowers what is owed and keeps the amount paid with the sale; the
    // payment entry that references the invoice counts once in the workspace.
    const QJsonObject onServer = env.serverSale(QStringLiteral("ACC-SINV-2026-10002"));
    QCOMPARE(onServer.value("paid_amount").toDouble(), 50000.0);
    QCOMPARE(onServer.value("outstanding_amount").toDouble(), 45000.0);
    QJsonObject shown;
    for (const SalesRecord &r : env.ws->allInvoices())
        if (r.value("name").toString() == QLatin1String("ACC-SINV-2026-10002"))
            shown = r.toJson();
    // The workspace shows the server's 45000. Taking the 5000 payment entry off once more would
    // give 40000.
    QCOMPARE(shown.value("outstanding_amount").toDouble(), 45000.0);

    // A refused payment is answered, not shown here: the dialog shows it once
    // and stays open.
    env.notifier.clear();
    before = env.reports();
    // The amount is far above what is owed, so the sample backend itself refuses it.
    answer = QCoro::waitFor(env.actions->payFromDialog(QStringLiteral("ACC-SINV-2026-10002"), QStringLiteral("Cash"),
                                                       1e9, QString()));
    QVERIFY(answer && !answer->isEmpty()); // the server's reason (refusals() reads it)
    // createPayment() shows its refusals as a notice; the dialog's path must not, or the cashier
    // would read the reason twice.
    QVERIFY(env.notifier.messages().isEmpty());
    QCOMPARE(env.reports(), before);

    // A payment that got no answer may have been booked.
    QCOMPARE(SalesRecordActions::kPostTimeout, std::chrono::milliseconds(120000));
    env.server.onMethod("POST", QString::fromLatin1(SalesRecordActions::kCreatePayment),
                        [](const FakeRequest &) { return FakeResponse::silence(); });
    // The usual two minutes are checked above and then shortened, so the silent server does not
    // hold up the test.
    env.actions->setPostTimeout(std::chrono::milliseconds(300));
    const int posts = env.server.requestsTo(QString::fromLatin1(SalesRecordActions::kCreatePayment)).size();
    answer = QCoro::waitFor(env.actions->payFromDialog(QStringLiteral("ACC-SINV-2026-10002"), QStringLiteral("Cash"),
                                                       100.0, QString()));
    QCOMPARE(answer, std::optional<QString>("The server did not answer in time. The payment may have been recorded: "
                                            "check the sales records before retrying."));
    // Exactly one post: a payment without an answer must not be repeated by itself, since the
    // first may have been booked.
    QCOMPARE(env.server.requestsTo(QString::fromLatin1(SalesRecordActions::kCreatePayment)).size(), posts + 1);
}

void TestSalesRecordActions::returnChecks_data()
{
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QString>("refusal");
    // One of two units is left on this line, so a refusal in a row using it comes from the
    // invoice's other members.
    const char *items = R"("items":[{"item_code":"A","qty":2,"returned_qty":1}])";
    QTest::newRow("is_return") << QString(R"({"is_return":1,%1})").arg(items) << "Cannot return a return invoice";
    // A negative total marks a return even without the is_return flag.
    QTest::newRow("negative total") << QString(R"({"grand_total":-5,%1})").arg(items) << "Cannot return a return invoice";
    QTest::newRow("returned with items left")
        << QString(R"({"status":"Returned",%1})").arg(items) << "This invoice has already been fully returned";
    // The lines have 0 and -2 left; a line returned beyond its quantity offers nothing either.
    QTest::newRow("all returned")
        << QString(R"({"items":[{"qty":2,"returned_qty":2},{"qty":1,"returned_qty":3}]})") << "No items available for return";
    QTest::newRow("no items") << QString("{}") << "No items available for return";
    // 2.5 - 2 leaves 0.5, less than one whole unit, and returns are sent in whole units.
    QTest::newRow("only part of a unit left")
        << QString(R"({"items":[{"qty":2.5,"returned_qty":2}]})") << "No items available for return";
    QTest::newRow("items not a list") << QString(R"({"items":"x"})") << "No items available for return";
    QTest::newRow("returnable") << QString(R"({"status":"Paid",%1})").arg(items) << QString();
    // The quantity may come as text, and a missing returned_qty counts as nothing returned.
    QTest::newRow("missing returned_qty") << QString(R"({"items":[{"qty":"3"}]})") << QString();
}

void TestSalesRecordActions::returnChecks()
{
    QFETCH(QString, invoice);
    QFETCH(QString, refusal);
    const std::optional<QString> got = SalesRecordActions::returnRefusal(obj(invoice.toUtf8().constData()));
    // No refusal is written as an empty text in the rows, so the absent value is turned into one
    // here.
    QCOMPARE(got.value_or(QString()), refusal);
}

void TestSalesRecordActions::payNowChecks()
{
    QCOMPARE(SalesRecordActions::payNowRefusal(0.0), std::optional<QString>("No outstanding amount to pay"));
    QCOMPARE(SalesRecordActions::payNowRefusal(-1.0), std::optional<QString>("No outstanding amount to pay"));
    // Half a unit of money is still owed, so the limit is zero and not one.
    QVERIFY(!SalesRecordActions::payNowRefusal(0.5));
    // The three standard modes stand in just when the shop gives none; a list that is given is
    // used as it is.
    QCOMPARE(SalesRecordActions::payNowModes({}), (QStringList{"Cash", "Mobile Money", "Bank Transfer"}));
    QCOMPARE(SalesRecordActions::payNowModes({"Cheque"}), QStringList{"Cheque"});
}

void TestSalesRecordActions::taxRows_data()
{
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QString>("rows"); // rate/tax/gross/net per row, ";" between rows
    QTest::newRow("no fiscal data") << R"({"grand_total":500})" << "";
    // The total includes 18 percent tax: 500 / 1.18 = 423.73 net, which leaves 76.27 tax.
    QTest::newRow("fallback from FDN") << R"({"grand_total":500,"fiscal_document_number":"FDN1"})" << "0.18/76.27/500/423.73";
    // An antifake code that is present but empty is enough for the fallback, and the total may be
    // text: 1000 / 1.18 = 847.46.
    QTest::newRow("fallback from empty antifake")
        << R"({"grand_total":"1000","antifake_code":""})" << "0.18/152.54/1000/847.46";
    // Goods are summed per rate in order of first appearance. The two lines at 0.18 give tax 18 +
    // 18 = 36 on a net 200, so gross 236; the line at rate 0 stays a row of its own.
    QTest::newRow("goods by rate")
        << R"({"main_content":"{\"goodsDetails\":[{\"taxRate\":\"0.18\",\"total\":\"100\",\"tax\":\"18\"},)"
           R"({\"taxRate\":\"0\",\"total\":50,\"tax\":0},{\"taxRate\":\"0.18\",\"total\":100,\"tax\":18}]}"})"
        << "0.18/36/236/200;0/0/50/50";
    // A summary of zeros counts as no summary, and without a fiscal number or antifake code there
    // is no fallback, so no rows result.
    QTest::newRow("summary zero, no identifiers")
        << R"({"grand_total":500,"main_content":{"summary":{"taxAmount":0,"grossAmount":0}}})" << "";
    QTest::newRow("summary zero, antifake")
        << R"({"grand_total":500,"antifake_code":"AF","main_content":{"summary":{"taxAmount":0,"grossAmount":0}}})"
        << "0.18/76.27/500/423.73";
    QTest::newRow("summary") << R"({"main_content":{"summary":{"taxAmount":"9","grossAmount":"59","netAmount":"50"}}})"
                             << "0.18/9/59/50";
    // Content that does not parse is passed over and the fallback applies: 100 / 1.18 = 84.75 net
    // and 15.25 tax.
    QTest::newRow("unreadable content falls back")
        << R"({"grand_total":100,"fiscal_document_number":"F","main_content":"{not json"})" << "0.18/15.25/100/84.75";
}

void TestSalesRecordActions::taxRows()
{
    QFETCH(QString, invoice);
    QFETCH(QString, rows);
    const std::optional<QList<TaxDetail>> got = SalesRecordActions::taxRows(obj(invoice.toUtf8().constData()));
    QStringList text;
    // value_or() returns a list of its own, which the loop keeps alive, so absent rows simply give
    // an empty text.
    for (const TaxDetail &t : got.value_or(QList<TaxDetail>()))
        text << QStringLiteral("%1/%2/%3/%4").arg(t.taxRate).arg(t.taxAmount).arg(t.grossAmount).arg(t.netAmount);
    QCOMPARE(text.join(u';'), rows);
    QCOMPARE(got.has_value(), !rows.isEmpty()); // no rows are passed as absent
}

void TestSalesRecordActions::reprintReceipt()
{
    // A fixed time is passed in, so the receipt's date can be compared exactly.
    const QDateTime now(QDate(2026, 3, 4), QTime(15, 30));
    const QJsonObject ret = obj(R"({"name":"ACC-SINV-9","is_return":1,"grand_total":-3000,"paid_amount":-3000,
        "posting_date":"2026-03-01","qr_code":"","fiscal_document_number":null,
        "payment_entries":[{"amount":1}],
        "items":[{"item_name":"Milk","qty":-2,"rate":1500,"amount":-3000},{"qty":-1,"rate":-10}]})");
    QString error;
    std::optional<PharmacyReceipt> r = SalesRecordActions::reprintReceipt(ret, now, &error);
    QVERIFY(r);
    QCOMPARE(r->items.size(), 2);
    QCOMPARE(r->items.at(0).itemName, QStringLiteral("Milk"));
    // Quantities and rates lose their sign on the receipt lines, -2 becoming 2, while the total
    // further down keeps its minus.
    QCOMPARE(r->items.at(0).quantity, 2.0);
    QCOMPARE(r->items.at(0).price, 1500.0);
    QCOMPARE(r->items.at(0).uom, QStringLiteral("Nos"));
    QCOMPARE(r->items.at(1).itemName, QStringLiteral("Unknown Item"));
    QCOMPARE(r->items.at(1).price, 10.0);
    // A posting date has no time of day, so the receipt shows midnight and not the time of the
    // reprint.
    QCOMPARE(r->date, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    QCOMPARE(r->invoiceNumber, QStringLiteral("ACC-SINV-9")); // the server's name, as the receipt after the sale prints it
    QCOMPARE(r->customerName, QStringLiteral("Unknown Customer"));
    QCOMPARE(r->servedBy, QStringLiteral("System"));
    QCOMPARE(r->status, QStringLiteral("Unknown"));
    QCOMPARE(r->paymentMethod, QStringLiteral("Cash"));
    QCOMPARE(r->totalAmount, -3000.0);
    QCOMPARE(r->changeAmount, 0.0);
    QCOMPARE(r->qrCode, std::optional<QString>(QString())); // an empty text is present
    // A JSON null counts as absent, unlike the empty QR text above, and so it does not bring in
    // the tax fallback either.
    QVERIFY(!r->fiscalDocumentNumber);
    QVERIFY(!r->taxDetails);

    // The amounts differ on purpose: display_amount 450 is preferred to grand_total 500, and the
    // paid amount arrives as text.
    const QJsonObject sale = obj(R"({"name":"S1","customer":"Kato","owner":"a@b","status":"Paid","grand_total":500,
        "display_amount":450,"paid_amount":"450","payment_entries":[{"mode_of_payment":"Mobile Money"}],
        "fiscal_document_number":"FDN9","antifake_code":"AF"})");
    // The error pointer may be left out.
    r = SalesRecordActions::reprintReceipt(sale, now);
    QVERIFY(r);
    QCOMPARE(r->date, now); // no posting date: the current time
    QCOMPARE(r->totalAmount, 450.0);
    QCOMPARE(r->paidAmount, 450.0);
    QCOMPARE(r->paymentMethod, QStringLiteral("Mobile Money"));
    QCOMPARE(r->servedBy, QStringLiteral("a@b"));
    QCOMPARE(r->customerName, QStringLiteral("Kato"));
    QCOMPARE(r->fiscalDocumentNumber, std::optional<QString>("FDN9"));
    // One row, from the fallback, because the sale has a fiscal number but no main_content.
    QVERIFY(r->taxDetails && r->taxDetails->size() == 1);
    // A sale without an items member still gives a receipt, with an empty list.
    QVERIFY(r->items.isEmpty());

    // A date in another format gives no receipt at all instead of falling back on the current
    // time, and the error quotes the text that could not be read.
    QVERIFY(!SalesRecordActions::reprintReceipt(obj(R"({"posting_date":"03/01/2026"})"), now, &error));
    QVERIFY(error.contains(QStringLiteral("03/01/2026")));
}

QTEST_GUILESS_MAIN(TestSalesRecordActions)
#include "tst_SalesRecordActions.moc"
