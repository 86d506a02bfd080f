/*
 * Posts sales through the invoice service to a fake server and checks how each answer is read:
 * booked, refused, or possibly booked. Every test starts from a fresh environment, profile and
 * service, takes its sale from saleRecord and runs it through post(). Some tests first install a
 * POST handler with a canned answer, a silence or a dropped connection; the others let the sample
 * backend answer and then look at what it booked. The handler has to be in place before post()
 * runs. The last test needs no server and checks only the cleaning of error texts.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "SampleInvoices.h"
#include "TestProfile.h"
#include "core/format/Json.h"
#include "core/pos/ErrorText.h"
#include "core/pos/InvoiceService.h"
#include "core/pos/PendingTransaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

namespace {

// Builds a cash sale whose figures agree: 2 x 5900 = 11800, which is also the paid amount, the
// single payment and the invoice amount. The pending id is repeated in the remarks. Tests that
// change the items or the customer do so on the copy they get back.
QJsonObject saleRecord(const QString &pendingId, const QString &customer = QStringLiteral("Nakato Grace"))
{
    // The discounted rate equals the rate and the discount is 0, so the line's total stays at
    // 11800.
    QJsonObject line{{QStringLiteral("item_code"), QStringLiteral("SUG-1")},
                     {QStringLiteral("name"), QStringLiteral("Sugar 1kg")},
                     {QStringLiteral("item_name"), QStringLiteral("Sugar 1kg")},
                     {QStringLiteral("qty"), 2},
                     {QStringLiteral("rate"), 5900},
                     {QStringLiteral("uom"), QStringLiteral("Kg")},
                     {QStringLiteral("discountedRate"), 5900},
                     {QStringLiteral("discount_amount"), 0.0}};
    QJsonObject r;
    r.insert(QStringLiteral("pendingId"), pendingId);
    r.insert(QStringLiteral("customer_name"), customer);
    r.insert(QStringLiteral("paid_amount"), 11800);
    r.insert(QStringLiteral("date"), QStringLiteral("2026-01-15T10:00:00.000"));
    r.insert(QStringLiteral("remarks"), pendingId);
    r.insert(QStringLiteral("items"), QJsonArray{line});
    r.insert(QStringLiteral("is_pos"), 1);
    r.insert(QStringLiteral("update_stock"), 1);
    r.insert(QStringLiteral("discount_amount"), 0.0);
    r.insert(QStringLiteral("payments"), QJsonArray{QJsonObject{{QStringLiteral("mode_of_payment"), QStringLiteral("Cash")},
                                                                {QStringLiteral("amount"), 11800}}});
    r.insert(QStringLiteral("is_credit_sale"), false);
    r.insert(QStringLiteral("invoiceAmount"), 11800);
    r.insert(QStringLiteral("state"), QStringLiteral("pending"));
    r.insert(QStringLiteral("sales_person"), QStringLiteral("cashier@shop.test"));
    return r;
}

} // namespace

// Qt Test runs the private slots as tests and calls init() and cleanup() around each one, and
// around each row of a data-driven one. A handler or a booked sale from one row therefore does not
// reach the next. Helpers belong in the plain private section, or they would be run as tests too.
class TestInvoicePosting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void sampleBackendFiscalData();
    void sampleBackendWithoutFiscalData();
    void bodyHoldsOnlyTheSalesOwnMembers_data();
    void bodyHoldsOnlyTheSalesOwnMembers();
    void postTimesOutAndWarns();
    void transportAndAddressFailures();
    void secretsStayOutOfTheLog();

    void errorCleaner_data();
    void errorCleaner();

private:
    // QCoro::waitFor runs an event loop until the coroutine ends, so a test can read as a plain
    // sequence of calls. The record is taken by value and moved on, which leaves the caller's own
    // copy unchanged for later comparison.
    InvoicePostResult post(QJsonObject record)
    {
        return QCoro::waitFor(m_service->postInvoiceToAPI(std::move(record)));
    }

    // m_service is built on this object's api, which fixes the order in which init() creates them
    // and cleanup() releases them.
    std::unique_ptr<ApiTestEnv> m_env;
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<InvoiceService> m_service;
};

void TestInvoicePosting::init()
{
    m_env = std::make_unique<ApiTestEnv>();
    m_profile = std::make_unique<TestProfile>();
    // Comes after m_env, which is dereferenced here.
    m_service = std::make_unique<InvoiceService>(m_env->api);
}

void TestInvoicePosting::cleanup()
{
    // The service goes first because it was given m_env's api; released the other way round, it
    // would outlive what it was built on.
    m_service.reset();
    m_env.reset();
    m_profile.reset();
}

void TestInvoicePosting::answers_data()
{
    QTest::addColumn<int>("status");
    // Rows wrap this value in QByteArray because Qt Test stores a bare string literal as a
    // QString, which would not match the column's type. The error and fiscal columns are QString,
    // so plain literals do there.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    // Fiscal keys written into the record: "" none, else "antifake|fdn|qr" with null for absent.
    QTest::addColumn<QString>("fiscal");
    QTest::addColumn<int>("taxRows"); // -1: no tax_details key

    // The VAT figures arrive as text and match the sale: 10000.00 net at 0.18 gives 1800.00 tax
    // and 11800.00 gross. One entry in taxDetails gives one tax row.
    QTest::newRow("200 with fiscal data")
        << 200
        << QByteArray(R"({"message":{"status":"success","invoice":{"name":"ACC-SINV-2026-00007","antifake_code":"40012",)"
                      R"("fiscal_document_number":"325099","qr_code":"https://efris.test/v?x=1&Y=2"},)"
                      R"("ura_response":{"taxDetails":[{"taxRate":"0.18","grossAmount":"11800.00","netAmount":"10000.00","taxAmount":"1800.00"}]}}})")
        << true << "" << "40012|325099|https://efris.test/v?x=1&Y=2" << 1;
    QTest::newRow("200 without fiscal data")
        << 200 << QByteArray(R"({"message":{"status":"success","invoice":{"name":"ACC-SINV-2026-00007"}}})") << true << ""
        << "" << -1;
    // One code is enough for all three keys to be written, the missing ones as JSON null. The
    // answer has no status: naming an invoice already counts as a yes.
    QTest::newRow("only a verification code: three keys, two null; empty VAT list dropped")
        << 200 << QByteArray(R"({"message":{"invoice":{"antifake_code":"12345"},"ura_response":{"taxDetails":[]}}})") << true
        << "" << "12345|null|null" << -1;
    // Numbers in place of codes cost the sale its fiscal data, not its success, since the answer
    // still holds an invoice.
    QTest::newRow("fiscal codes that are not text are left out")
        << 200 << QByteArray(R"({"message":{"invoice":{"antifake_code":1e30,"fiscal_document_number":-1}}})") << true
        << "" << "" << -1;
    QTest::newRow("VAT rows that are not a list are left out")
        << 200 << QByteArray(R"({"message":{"invoice":{"fiscal_document_number":"F1"},"ura_response":{"taxDetails":"n/a"}}})")
        << true << "" << "null|F1|null" << -1;
    // Only 200 can be a yes. The body says success, yet the row expects a refusal that names the
    // status code.
    QTest::newRow("201 is a failure") << 201 << QByteArray(R"({"message":{"status":"success"}})") << false
                                      << "Server error: 201" << "" << -1;
    QTest::newRow("200 with message.error")
        << 200 << QByteArray(R"({"message":{"status":"error","error":"<p>Customer <b>X</b> is disabled</p>"}})") << false
        << "Customer X is disabled" << "" << -1;
    QTest::newRow("200 with an error that is no text: its words are the reason, never \"-1\"")
        << 200 << QByteArray(R"({"message":{"status":"error","error":-1,"message":"Insufficient stock"}})") << false
        << "Insufficient stock" << "" << -1;
    // Inside the raw literal, \n is a JSON escape, so the parsed text holds a real line break.
    // That break and the run of blanks each become one space.
    QTest::newRow("417 with message.error")
        << 417 << QByteArray(R"({"message":{"error":"Posting date   is\n closed"}})") << false
        << "Posting date is closed" << "" << -1;
    QTest::newRow("500 with a text message") << 500 << QByteArray(R"({"message":"<div>Stock   frozen</div>"})") << false
                                             << "Stock frozen" << "" << -1;
    // The member is JSON inside JSON inside JSON: a string holding a list, whose entry is a string
    // holding an object, whose message is the text wanted. Each level adds its own escaping, hence
    // the three backslashes.
    QTest::newRow("_server_messages beside a message")
        << 417
        << QByteArray(R"({"message":{},"_server_messages":"[\"{\\\"message\\\": \\\"<strong>Rate</strong> too low\\\"}\"]"})")
        << false << "Rate too low" << "" << -1;
    // The same text goes unused when the answer has no message member at all; the error falls back
    // to the status code. The row above differs in having an empty message object.
    QTest::newRow("_server_messages without message")
        << 417 << QByteArray(R"({"exc_type":"ValidationError","_server_messages":"[\"{\\\"message\\\": \\\"Rate too low\\\"}\"]"})")
        << false << "Server error: 417" << "" << -1;
    QTest::newRow("_server_messages whose entry has no message")
        << 417 << QByteArray(R"({"message":{},"_server_messages":"[\"{\\\"title\\\": \\\"x\\\"}\"]"})") << false
        << "Server error: 417" << "" << -1;
    // At 500 the exception's class name stays in front of the text. The later row with an
    // exception at status 200 expects the bare "Bad date".
    QTest::newRow("exception beside a message")
        << 500 << QByteArray(R"({"message":{},"exception":"frappe.exceptions.ValidationError: <b>Bad</b> date"})")
        << false << "frappe.exceptions.ValidationError: Bad date" << "" << -1;
    // A no in any of the server's words, told in them.
    QTest::newRow("200 with status error")
        << 200 << QByteArray(R"({"message":{"status":"error","message":"Insufficient stock"}})") << false
        << "Insufficient stock" << "" << -1;
    // Refusal does not hang on the one word "error": "Failed" is a no as well, while the garbled
    // status further down is neither yes nor no.
    QTest::newRow("200 with status Failed")
        << 200 << QByteArray(R"({"message":{"status":"Failed","message":"<b>Period</b> closed"}})") << false
        << "Period closed" << "" << -1;
    QTest::newRow("200 with success false")
        << 200 << QByteArray(R"({"message":{"success":false,"message":"Insufficient stock"}})") << false
        << "Insufficient stock" << "" << -1;
    // An error outweighs both the success status and the named invoice beside it.
    QTest::newRow("200 with an error beside the invoice")
        << 200 << QByteArray(R"({"message":{"status":"success","invoice":{"name":"X"},"error":"Customer X is disabled"}})")
        << false << "Customer X is disabled" << "" << -1;
    QTest::newRow("200 with an exception at the top")
        << 200 << QByteArray(R"({"message":{"status":"success"},"exception":"frappe.exceptions.ValidationError: Bad date"})")
        << false << "Bad date" << "" << -1;
    // A plain text at 200 counts as a refusal here because of what it says; "done", further down,
    // decides nothing.
    QTest::newRow("200 with a text of refusal") << 200 << QByteArray(R"({"message":"Error: stock frozen"})") << false
                                                << "Error: stock frozen" << "" << -1;
    // Neither a yes nor a no: the server may have booked the sale.
    const QString check = QStringLiteral(" The sale may have been recorded: check the sales records before retrying.");
    // The appended sentence holds the words "may have been recorded", which answers() looks for to
    // tell an unsure row from a refused one. Changing that wording changes what those rows expect
    // of the result's flags.
    const QString neither = QStringLiteral("The server's answer said neither yes nor no.") + check;
    QTest::newRow("200 with an empty message") << 200 << QByteArray(R"({"message":{}})") << false << neither << "" << -1;
    // Compare the accepted rows without a status: they hold an invoice object, this one only the
    // tax part.
    QTest::newRow("200 naming no invoice") << 200 << QByteArray(R"({"message":{"ura_response":{}}})") << false << neither
                                           << "" << -1;
    QTest::newRow("200 with a garbled status") << 200 << QByteArray(R"({"message":{"status":"succ�ss"}})") << false
                                               << neither << "" << -1;
    QTest::newRow("200 with a text message") << 200 << QByteArray(R"({"message":"done"})") << false << neither << "" << -1;
    QTest::newRow("200 with a list") << 200 << QByteArray(R"({"message":["ACC-SINV-2026-00007"]})") << false << neither
                                     << "" << -1;
    QTest::newRow("200 with a number") << 200 << QByteArray(R"({"message":1})") << false << neither << "" << -1;
    QTest::newRow("200 without message") << 200 << QByteArray(R"({"data":{}})") << false << neither << "" << -1;
    // Valid JSON of the wrong shape gets the "neither yes nor no" text; the "could not be read"
    // text is for a body that does not parse.
    QTest::newRow("200 JSON list") << 200 << QByteArray(R"([{"name":"ACC-SINV-2026-00007"}])") << false << neither << ""
                                   << -1;
    QTest::newRow("200 body not JSON") << 200 << QByteArray("<html>Gateway</html>") << false
                                       << QStringLiteral("The server's answer could not be read.") + check << "" << -1;
    // A gateway's page is not the sales server's own answer, so the sale behind it may have gone
    // through. The 417 and 500 rows with JSON bodies are refusals instead.
    QTest::newRow("502 body not JSON") << 502 << QByteArray("<html>Bad Gateway</html>") << false
                                       << QStringLiteral("The server's gateway answered 502 Bad Gateway.") + check << ""
                                       << -1;
}

// Serves one row's body and status to one posted sale, then checks the result's flags, its error
// and the keys added to the record.
void TestInvoicePosting::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QString, fiscal);
    QFETCH(int, taxRows);

    // The lambda captures by value, so it holds its own copy of the body and status when the
    // request comes in. The content type says JSON even for the HTML rows, so the body itself has
    // to show that it is unreadable.
    m_env->server.onMethod("POST", QString::fromLatin1(InvoiceService::kFunction), [=](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    const InvoicePostResult r = post(saleRecord(QStringLiteral("1768467600001")));
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.error, error);
    // Only the server's own answer, read whole, says yes or no.
    const bool unsure = error.contains(QLatin1String("may have been recorded"));
    // The expected flag is derived from the row's error text, so the rows need no column for it.
    QCOMPARE(r.mayHaveBeenRecorded, unsure);
    // Exactly one of booked, refused and unsure holds. The 201 row has ok false and no warning in
    // its text, so refused is true; the "done" row has the warning, so refused is false and
    // mayHaveBeenRecorded is true.
    QCOMPARE(r.refused, !ok && !unsure);

    // Only a JSON null reads as "null" here. A missing key gives an undefined value, for which
    // isNull() is false, so an absent key is not mistaken for one written as null.
    auto textOf = [&](const char *key) {
        const QJsonValue v = r.record.value(QLatin1String(key));
        return v.isNull() ? QStringLiteral("null") : Json::text(v);
    };
    if (fiscal.isEmpty()) {
        QVERIFY(!r.record.contains("antifake_code"));
        QVERIFY(!r.record.contains("fiscal_document_number"));
        QVERIFY(!r.record.contains("qr_code"));
    } else {
        // The order has to match the rows' "antifake|fdn|qr". A lone code 12345 reads as
        // "12345|null|null".
        QCOMPARE(QStringList({textOf("antifake_code"), textOf("fiscal_document_number"), textOf("qr_code")}).join(u'|'),
                 fiscal);
    }
    // A negative count asks for the key to be absent, which is stricter than asking for an empty
    // list.
    if (taxRows < 0)
        QVERIFY(!r.record.contains("tax_details"));
    else
        QCOMPARE(r.record.value("tax_details").toArray().size(), taxRows);
    // The record still carries what was posted.
    QCOMPARE(r.record.value("pendingId").toString(), "1768467600001");
}

// No handler is installed, so the sample backend books the sale and makes up the fiscal data; the
// result is compared with what the backend itself kept.
void TestInvoicePosting::sampleBackendFiscalData()
{
    QJsonObject record = saleRecord(QStringLiteral("1768467600002"));
    QJsonArray items = record.value("items").toArray();
    // A copy of the sugar line with another code, quantity and rate: 1 x 3000, meant to be taxed
    // at 0 and so to need a VAT row of its own.
    QJsonObject exempt = items.first().toObject();
    exempt.insert("item_code", "EXEMPT-MILK");
    exempt.insert("qty", 1);
    exempt.insert("rate", 3000);
    items.append(exempt);
    // toArray() returned a copy, so the longer list has to be put back into the record.
    record.insert("items", items);

    const InvoicePostResult r = post(record);
    QVERIFY2(r.ok, qPrintable(r.error));
    const SampleInvoicesState &state = sampleInvoices(*m_env->backend);
    // The backend is new for this test, so the one sale in it is the one just posted.
    QCOMPARE(state.posted.size(), 1);
    const auto &posted = state.posted.first();
    // Without this check, the comparison below would also pass if both numbers were empty.
    QVERIFY(!posted.fiscalDocumentNumber.isEmpty());
    QCOMPARE(r.record.value("fiscal_document_number").toString(), posted.fiscalDocumentNumber);
    QCOMPARE(r.record.value("antifake_code").toString(), posted.antifakeCode);
    QCOMPARE(r.record.value("qr_code").toString(), posted.qrCode);
    // The result holds the fiscal data twice, as keys in the record and as typed values; both have
    // to agree with the backend.
    QCOMPARE(*r.fiscal.qrCode, posted.qrCode);
    // The server's name of the sale, for the receipt.
    QCOMPARE(r.invoiceName, posted.name);
    QCOMPARE(r.record.value("invoice_name").toString(), posted.name);

    const QList<TaxDetail> rows = r.fiscal.taxRows();
    // One row for each tax rate. The two sugars cost 2 x 5900 = 11800 with tax included, and 11800
    // / 1.18 = 10000 net, leaving 1800 tax. The milk's 3000 stands in the second row at rate 0.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).taxRate, 0.18);
    QCOMPARE(rows.at(0).grossAmount, 11800.0);
    QCOMPARE(rows.at(0).netAmount, 10000.0);
    QCOMPARE(rows.at(0).taxAmount, 1800.0);
    QCOMPARE(rows.at(1).taxRate, 0.0);
    QCOMPARE(rows.at(1).grossAmount, 3000.0);

    // The whole record went to the server, local keys included, with the
    // session's Basic credentials and session id.
    QCOMPARE(posted.body.value("pendingId").toString(), "1768467600002");
    QCOMPARE(posted.body.value("invoiceAmount").toInt(), 11800);
    // Looks at the request as it was sent, since the headers are not part of the body the backend
    // keeps.
    const FakeRequest req = m_env->server.lastRequestTo(QString::fromLatin1(InvoiceService::kFunction));
    QCOMPARE(req.method, QByteArray("POST"));
    QVERIFY(m_env->backend->hasBasicAuth(req));
    QCOMPARE(req.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
}

// Covers a sale booked without fiscal data and one the backend refuses. The first is still a
// success and still gets its invoice name.
void TestInvoicePosting::sampleBackendWithoutFiscalData()
{
    // Has to be set before posting, and the name has to equal the customer_name given to
    // saleRecord below.
    sampleInvoices(*m_env->backend).withoutFiscal.insert(QStringLiteral("Walk-in Customer"));
    const InvoicePostResult r = post(saleRecord(QStringLiteral("1768467600003"), QStringLiteral("Walk-in Customer")));
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.fiscal.isEmpty());
    QCOMPARE(r.record.value("invoice_name").toString(), sampleInvoices(*m_env->backend).posted.last().name);
    QVERIFY(!r.record.contains("antifake_code"));
    QVERIFY(!r.record.contains("tax_details"));

    // A rejected sale: the backend's cleaned validation text.
    QJsonObject empty = saleRecord(QStringLiteral("1768467600004"));
    empty.insert("items", QJsonArray());
    const InvoicePostResult rejected = post(empty);
    QVERIFY(!rejected.ok);
    QCOMPARE(rejected.error, "Items are required to create a Sales Invoice");
}

// Whatever the program keeps in a sale record for itself never reaches the
// server: the strict sample shop, which refuses a member it does not know,
// books the sale, with the sale's own members and the queue's, as they were.
void TestInvoicePosting::bodyHoldsOnlyTheSalesOwnMembers_data()
{
    QTest::addColumn<QJsonObject>("marks");     // added to the record
    // The marks go on the first entry of cartItems as well.
    QTest::addColumn<QJsonObject>("lineMarks"); // added to its first line and its first payment

    // The base case: the keys the test itself adds to each sale, such as retry_count and
    // print_count, have to reach the server.
    QTest::newRow("the queue's own keys go as ever") << QJsonObject() << QJsonObject();
    QTest::newRow("a queued sale that may be on the server")
        << QJsonObject{{QString::fromLatin1(PendingTransaction::kMayBeRecorded), true}} << QJsonObject();
    // These are keys a successful post writes into the record. The null code and the empty tax
    // list are there because such a key must stay out of the body whatever its value.
    QTest::newRow("an earlier answer kept with it")
        << QJsonObject{{QStringLiteral("invoice_name"), QStringLiteral("ACC-SINV-2026-00009")},
                       {QStringLiteral("antifake_code"), QStringLiteral("40012")},
                       {QStringLiteral("fiscal_document_number"), QStringLiteral("325099")},
                       {QStringLiteral("qr_code"), QJsonValue::Null},
                       {QStringLiteral("tax_details"), QJsonArray{}}}
        << QJsonObject();
    QTest::newRow("a held sale's bookkeeping")
        << QJsonObject{{QStringLiteral("mayBeRecorded"), true},
                       {QStringLiteral("unansweredPostAt"), 1768467600000LL},
                       {QStringLiteral("invoice_discount"), 0.0}}
        << QJsonObject{{QStringLiteral("print_name"), QStringLiteral("Sugar 1kg")}};
}

// Keeps two versions of one sale: "sale" is what the server should get, "record" is the same with
// the row's marks added. The record is posted, and the body received has to equal the sale
// exactly, so both a leaked mark and a dropped member fail the test.
void TestInvoicePosting::bodyHoldsOnlyTheSalesOwnMembers()
{
    QFETCH(QJsonObject, marks);
    QFETCH(QJsonObject, lineMarks);

    QJsonObject sale = saleRecord(QStringLiteral("1768467600003"));
    sale.insert(QStringLiteral("cartItems"),
                QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Sugar 1kg")},
                                       {QStringLiteral("item_code"), QStringLiteral("SUG-1")},
                                       {QStringLiteral("quantity"), 2},
                                       {QStringLiteral("price"), 5900},
                                       {QStringLiteral("uom"), QStringLiteral("Kg")},
                                       {QStringLiteral("totalPrice"), 11800},
                                       {QStringLiteral("discountedRate"), 5900}}});
    // As a queued sale carries them after a failed attempt and a printed receipt.
    sale.insert(QStringLiteral("state"), QStringLiteral("failed"));
    sale.insert(QStringLiteral("timestamp"), 1768467600000LL);
    sale.insert(QStringLiteral("error"), QString::fromLatin1(InvoiceAnswer::kLostAnswer));
    sale.insert(QStringLiteral("retry_count"), 2);
    sale.insert(QStringLiteral("last_sync_attempt"), 1768467700000LL);
    sale.insert(QStringLiteral("print_count"), 1);

    // Copied before any mark is added, so the original remains the expected body.
    QJsonObject record = sale;
    for (auto it = marks.constBegin(); it != marks.constEnd(); ++it)
        record.insert(it.key(), it.value());
    // Each of the three lists has one entry at this point, so taking the first is valid. With no
    // line marks, the loop puts back what it took out.
    for (const char *list : {"items", "payments", "cartItems"}) {
        QJsonArray lines = record.value(QLatin1String(list)).toArray();
        QJsonObject first = lines.first().toObject();
        for (auto it = lineMarks.constBegin(); it != lineMarks.constEnd(); ++it)
            first.insert(it.key(), it.value());
        // The line and the list are both copies, so each has to be written back for the mark to
        // reach the record.
        lines.replace(0, first);
        record.insert(QLatin1String(list), lines);
    }

    const InvoicePostResult r = post(record);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Checks the body as it was sent; the next line checks it as the backend booked it.
    QCOMPARE(m_env->server.lastRequestTo(QString::fromLatin1(InvoiceService::kFunction)).json(), sale);
    QCOMPARE(sampleInvoices(*m_env->backend).posted.last().body, sale);
    // The program's own record keeps its marks.
    for (auto it = marks.constBegin(); it != marks.constEnd(); ++it)
        QVERIFY(r.record.contains(it.key()));
}

// Checks the normal limit of 120000 ms, two minutes, and then shortens it for this service so that
// the test need not wait that long.
void TestInvoicePosting::postTimesOutAndWarns()
{
    QCOMPARE(InvoiceService::kPostTimeout, std::chrono::milliseconds(120000));
    m_env->server.onMethod("POST", QString::fromLatin1(InvoiceService::kFunction),
                           [](const FakeRequest &) { return FakeResponse::silence(); });
    // Set before posting, so that the wait below runs under the short limit.
    m_service->setPostTimeout(std::chrono::milliseconds(300));
    QElapsedTimer t;
    t.start();
    const InvoicePostResult r = post(saleRecord(QStringLiteral("444")));
    // The bound is far above 300 ms, to allow for a slow machine, and far below 120000 ms, so
    // passing shows that the shortened limit was the one used.
    QVERIFY(t.elapsed() < 5000);
    QVERIFY(!r.ok);
    // Silence is not a refusal: the request went out, so the sale may be booked although no answer
    // came.
    QVERIFY(r.mayHaveBeenRecorded);
    QCOMPARE(r.error, QString::fromLatin1(InvoiceAnswer::kTimedOut));
    QVERIFY(r.error.contains("may have been recorded"));
}

// Two failures without an answer from the server: a connection dropped during the request, and a
// session that has no server address.
void TestInvoicePosting::transportAndAddressFailures()
{
    m_env->server.onMethod("POST", QString::fromLatin1(InvoiceService::kFunction),
                           [](const FakeRequest &) { return FakeResponse::drop(); });
    const InvoicePostResult dropped = post(saleRecord(QStringLiteral("555")));
    QVERIFY(!dropped.ok);
    // Only asks that some reason is given; the wording for a dropped connection is not fixed here.
    QVERIFY(!dropped.error.isEmpty());
    QVERIFY(!dropped.record.contains("antifake_code"));

    // The drop handler is still installed, so the distinct message expected below shows that the
    // missing address is reported as such and not as a lost connection. The next test gets a new
    // environment with its own session.
    m_env->session.base.clear();
    const InvoicePostResult noAddress = post(saleRecord(QStringLiteral("556")));
    QVERIFY(!noAddress.ok);
    QCOMPARE(noAddress.error, "Base URL not configured. Please set up server URL first.");
}

void TestInvoicePosting::secretsStayOutOfTheLog()
{
    // Declared ahead of both posts, so that what they log falls within its lifetime.
    LogCapture log;
    // One sale that succeeds and then one that fails with 500, so that the logging of both
    // outcomes is covered.
    QVERIFY(post(saleRecord(QStringLiteral("777"))).ok);
    m_env->server.onMethod("POST", QString::fromLatin1(InvoiceService::kFunction),
                           [](const FakeRequest &) { return FakeResponse::raw("{}", "application/json", 500); });
    QVERIFY(!post(saleRecord(QStringLiteral("778"))).ok);
    // The sale's id has to show up in the log; otherwise the search for secrets could pass on a
    // log that captured nothing.
    QVERIFY(log.contains("777"));
    QCOMPARE(log.findLeak({QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret),
                           QString::fromLatin1(SampleBackend::kSessionId)}),
             QString());
}

void TestInvoicePosting::errorCleaner_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");

    QTest::newRow("tags and blanks") << "<p>Customer\n\n  <b>Okello</b>   is   disabled</p>" << "Customer Okello is disabled";
    // Tags have to be matched whatever their case, and also where a line break falls inside one.
    QTest::newRow("upper-case tags, over lines") << "<DIV\nclass='x'>Closed</DIV>" << "Closed";
    // With nothing left after cleaning, a general sentence takes the text's place, so the cashier
    // does not get a blank error.
    QTest::newRow("only tags and blanks") << "<p> </p>\n<br/>" << "An error occurred while processing your request.";
    QTest::newRow("empty") << "" << "An error occurred while processing your request.";
    // Quantity, item and warehouse are picked out of the server's sentence and put into a shorter
    // one. The leading words "Item" and "Warehouse" are dropped, and the quantity stays as
    // written, 3.0.
    QTest::newRow("insufficient stock")
        << "<strong>3.0</strong> units of <a href=\"/app/item/SUG-1\">Item SUG-1: Sugar 1kg</a> needed in "
           "<a href=\"/app/warehouse/Stores\">Warehouse Stores - NS</a> for Sales Invoice to complete this transaction."
        << "Insufficient Stock: 3.0 units of \"SUG-1: Sugar 1kg\" are needed in warehouse \"Stores - NS\" to complete this transaction.";
    // The same rewording has to work with a whole number and with bold text in place of links.
    QTest::newRow("insufficient stock, whole quantity")
        << "12 units of <b>Item Rice 5kg</b> needed in <b>Warehouse Main Store</b> to complete this transaction."
        << "Insufficient Stock: 12 units of \"Rice 5kg\" are needed in warehouse \"Main Store\" to complete this transaction.";
    // The rewording needs all three parts. Without a warehouse here, or a number in the next row,
    // the text only loses its tags.
    QTest::newRow("stock words but no warehouse: the cleaned text")
        << "<b>4</b> units of <b>Item Salt</b> needed in stores" << "4 units of Item Salt needed in stores";
    QTest::newRow("stock words but no quantity: the cleaned text")
        << "some units of <b>Item Salt</b> needed in <b>Warehouse X</b>"
        << "some units of Item Salt needed in Warehouse X";
    // A %1 in the server's text must come through as it is and not be taken for a placeholder of
    // QString::arg().
    QTest::newRow("percent signs survive") << "Item %1 needed" << "Item %1 needed";
}

void TestInvoicePosting::errorCleaner()
{
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QCOMPARE(extractPlainErrorMessage(text), cleaned);
}

// Runs the tests on a QCoreApplication, which gives the coroutines an event loop without needing a
// display. The moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestInvoicePosting)
#include "tst_InvoicePosting.moc"
