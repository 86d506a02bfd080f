/*
 * Tests the statement and payment calls of CustomerAccountsService against a fake server, with the
 * clock set to 14 January 2026. Each test first arranges the server, by filling the sample
 * customers or by putting its own handler on a method name, then blocks on the service's coroutine
 * with QCoro::waitFor and checks what comes back. Several tests also read the request that the
 * server recorded, so the outgoing form is pinned as well as the reading of replies. init()
 * rebuilds the environment, preferences and service for each data row, so a handler installed in
 * one row is gone in the next.
 */
#include "ApiTestEnv.h"
#include "SampleCustomers.h"
#include "SampleStatement.h"
#include "TestProfile.h"
#include "core/accounts/CustomerAccountsService.h"
#include "core/accounts/CustomerStatement.h"
#include "core/customers/CustomerDataService.h"

#include <QJsonArray>
#include <QtTest>
#include <qcorotask.h>

namespace {

// These names serve both to install handlers and to search the recorded requests, so they must
// match what the service sends letter for letter.
const QString kStatement = QStringLiteral("statement.customer_balance.get_sales_invoice_details_and_payments");
const QString kModes = QStringLiteral("payment_entry.mode_of_payment");
// Keep this spelling: under another one the handler would not be hit and the request lookups would
// search for a call that is not made.
const QString kReceive = QStringLiteral("payment_entry.recieve_payment");

// Wraps each mode in an object with a "name" member and keeps the order of the list, because the
// preselection depends on which mode comes first. An empty list gives an empty array, not a reply
// without one.
FakeResponse modesAnswer(const QStringList &names)
{
    QJsonArray a;
    for (const QString &n : names) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), n);
        a.append(o);
    }
    return FakeResponse::message(a);
}

} // namespace

// Qt Test runs the slots in declaration order and takes the rows of a test from the slot of the
// same name ending in _data. init() and cleanup() surround every row, not just every function.
class TestCustomerStatementService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void loadsTheStatementOfAPeriod();
    void statementFailures_data();
    void statementFailures();
    void preselectsAMode_data();
    void preselectsAMode();
    void modeListFailures();
    void validatesTheAmount_data();
    void validatesTheAmount();
    void postsAPayment();
    void paymentReplies_data();
    void paymentReplies();
    void paymentWithoutAnswerMayBeRecorded();
    void updatesOneBalanceAfterPayment();

private:
    // Pointers, so that init() can replace the objects between rows. The service is built from the
    // api and clock inside m_env, so it is declared last and would also be destroyed first.
    std::unique_ptr<ApiTestEnv> m_env;
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<CustomerAccountsService> m_service;
};

void TestCustomerStatementService::init()
{
    // This day is a Wednesday, so its week runs from Monday the 12th to Sunday the 18th. The date
    // and balance checks below count on it.
    m_env = std::make_unique<ApiTestEnv>(QDateTime(QDate(2026, 1, 14), QTime(10, 0)),
                                         ApiTestEnv::sampleWith(QStringLiteral("customers"), 5));
    m_profile = std::make_unique<TestProfile>();
    m_service = std::make_unique<CustomerAccountsService>(m_env->api, m_env->clock);
}

void TestCustomerStatementService::cleanup()
{
    // The service goes before the environment whose api and clock it was given.
    m_service.reset();
    m_env.reset();
    m_profile.reset();
}

// Follows one customer through a week's statement: one invoice and one payment inside the period,
// one payment before it. The name holds an ampersand and spaces so that the same call also shows
// how the query is encoded.
void TestCustomerStatementService::loadsTheStatementOfAPeriod()
{
    SampleCustomersState &customers = sampleCustomers(*m_env->backend);
    SampleCustomer &c = customers.add(QStringLiteral("Mama & Sons Ltd"), 1000.0);
    SampleCustomer::Invoice inv;
    inv.name = QStringLiteral("ACC-SINV-2026-00001");
    inv.postingDate = QDate(2026, 1, 13);
    inv.grandTotal = 5000;
    c.invoices.append(inv);
    customers.addPayment(c.customerName, 1200, QDate(2026, 1, 14), QStringLiteral("Cash"));
    customers.addPayment(c.customerName, 300, QDate(2026, 1, 5), QStringLiteral("Cash")); // before the period

    const QDateTime start = CustomerStatement::getStartOfWeek(m_env->clock.now());
    const QDateTime end = CustomerStatement::getEndOfWeek(m_env->clock.now());
    const CustomerAccountsService::StatementLoad load =
        QCoro::waitFor(m_service->fetchStatement(c.customerName, start, end));
    QVERIFY(load.ok());
    QCOMPARE(load.invoices.size(), 1);
    QCOMPARE(load.payments.size(), 1);
    // Has to precede the next check: QVERIFY leaves the function on failure, so an empty optional
    // is not dereferenced.
    QVERIFY(load.message);
    // The payment of the 5th is not listed but still lowers the opening balance: 1000 - 300 = 700,
    // then 700 + 5000 - 1200 = 4500.
    QCOMPARE(CustomerStatement::outstanding(*load.message), 1000.0 - 300 + 5000 - 1200);

    const FakeRequest req = m_env->server.lastRequestTo(kStatement);
    QCOMPARE(req.queryValue(QStringLiteral("customer")), QStringLiteral("Mama & Sons Ltd"));
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-12"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-18"));
    // The raw text is compared because decoded values would hide the encoding. A bare & would end
    // the customer's name after "Mama " and start another parameter; spaces must go out as %20.
    QVERIFY(req.rawQuery.startsWith(QStringLiteral("customer=Mama%20%26%20Sons%20Ltd&from_date=")));
    QCOMPARE(req.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
}

// The error column holds only the beginning of the expected text, so rows with a bare "Exception:
// " leave the rest open. keepsMessage tells whether the load still carries the server's message
// object next to the error.
void TestCustomerStatementService::statementFailures_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("keepsMessage");
    QTest::newRow("500") << QByteArray("{}") << 500 << "Exception: Failed to load statement: 500" << false;
    QTest::newRow("no message") << QByteArray("{\"data\":1}") << 200 << "Exception: " << false;
    // The message itself is an object and is kept, but the total "100" is text where a number is
    // needed. It is not converted: the load fails and its invoice list stays empty.
    QTest::newRow("amount as text")
        << QByteArray("{\"message\":{\"grand_total_amount\":10,\"sales_invoice_data\":[{\"invoice_name\":\"ACC-SINV-1\","
                      "\"invoice_total\":\"100\"}]}}")
        << 200 << "Exception: " << true;
    QTest::newRow("not json") << QByteArray("<html>") << 200 << "Exception: " << false;
}

void TestCustomerStatementService::statementFailures()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(bool, keepsMessage);
    // The handler runs later, during the fetch, so it takes its own copies of the row's values.
    m_env->server.onMethod("GET", kStatement, [body, status](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    const CustomerAccountsService::StatementLoad load = QCoro::waitFor(
        m_service->fetchStatement(QStringLiteral("Anyone"), m_env->clock.now().addDays(-3), m_env->clock.now()));
    QVERIFY(!load.ok());
    QVERIFY2(load.error->startsWith(error), qPrintable(*load.error));
    QCOMPARE(load.message.has_value(), keepsMessage);
    QVERIFY(load.invoices.isEmpty());

    // Without a server address the call ends in an error of its own wording, whatever the handler
    // above would answer. This runs once per row, and the next init() brings the address back.
    m_env->session.base.clear();
    const CustomerAccountsService::StatementLoad noAddress = QCoro::waitFor(
        m_service->fetchStatement(QStringLiteral("Anyone"), m_env->clock.now().addDays(-3), m_env->clock.now()));
    QCOMPARE(*noAddress.error, QStringLiteral("Exception: Base URL not configured. Please set up server URL first."));
}

// The rule shown by the rows: a mode spelled exactly "Cash" wins wherever it stands, otherwise the
// first of the list is taken. "cash" does not match, so Bank is chosen there, and an empty list
// selects nothing.
void TestCustomerStatementService::preselectsAMode_data()
{
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QString>("selected");
    QTest::newRow("no cash") << QStringList{"Bank", "Mobile Money"} << "Bank";
    QTest::newRow("cash later") << QStringList{"Bank", "Mobile Money", "Cash"} << "Cash";
    QTest::newRow("lower-case cash") << QStringList{"Bank", "cash"} << "Bank";
    QTest::newRow("empty") << QStringList{} << "";
}

void TestCustomerStatementService::preselectsAMode()
{
    QFETCH(QStringList, modes);
    QFETCH(QString, selected);
    m_env->server.onMethod("GET", kModes, [modes](const FakeRequest &) { return modesAnswer(modes); });
    const CustomerAccountsService::PaymentOptions options = QCoro::waitFor(m_service->fetchPaymentOptions());
    // True for the empty list as well: loaded means that the server answered properly, not that
    // there are modes to choose from.
    QVERIFY(options.loaded);
    QCOMPARE(options.modes, modes);
    QCOMPARE(options.selected.value_or(QString()), selected);
    QVERIFY(!options.error);
}

void TestCustomerStatementService::modeListFailures()
{
    // Another status: silently nothing.
    m_env->server.onMethod("GET", kModes, [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 417); });
    CustomerAccountsService::PaymentOptions options = QCoro::waitFor(m_service->fetchPaymentOptions());
    // Neither loaded nor an error, which sets this case apart from an empty list (loaded) and from
    // a malformed one (error).
    QVERIFY(!options.loaded && !options.error && options.modes.isEmpty());

    // A name that is not text is an error; there is no built-in list to fall back on.
    m_env->server.onMethod("GET", kModes, [](const FakeRequest &) {
        QJsonArray a;
        QJsonObject o;
        o.insert(QStringLiteral("name"), 5);
        a.append(o);
        return FakeResponse::message(a);
    });
    options = QCoro::waitFor(m_service->fetchPaymentOptions());
    QVERIFY(options.error);
    QVERIFY(options.modes.isEmpty());
}

// An empty message stands for an accepted amount, since the test turns an absent optional into an
// empty string. Empty input has its own wording; other rejected input shares one message.
void TestCustomerStatementService::validatesTheAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << "Please enter an amount";
    QTest::newRow("zero") << "0" << "Please enter a valid amount";
    QTest::newRow("negative") << "-50" << "Please enter a valid amount";
    QTest::newRow("letters") << "abc" << "Please enter a valid amount";
    QTest::newRow("comma") << "1,000" << "Please enter a valid amount";
    // Has the form of a number but exceeds the range of a double, so it must be caught apart from
    // plain letters.
    QTest::newRow("infinite") << "1e999" << "Please enter a valid amount";
    // 1500 would be posted, not what the field shows.
    QTest::newRow("too many digits") << "1500.000000000000001" << "Please enter a valid amount";
    QTest::newRow("valid") << "1500.50" << "";
}

void TestCustomerStatementService::validatesTheAmount()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // value_or() makes "no complaint" comparable with the empty text of the valid row.
    QCOMPARE(CustomerAccountsService::validateAmount(text).value_or(QString()), message);
    QCOMPARE(CustomerAccountsService::validateMode(std::nullopt).value_or(QString()),
             QStringLiteral("Please select a payment mode"));
    // An empty string counts as no choice, just like the absent one above.
    QCOMPARE(CustomerAccountsService::validateMode(QString()).value_or(QString()),
             QStringLiteral("Please select a payment mode"));
}

// Checks both ends of a successful payment: the JSON that went out and the sample customer's
// balance afterwards, 9000 - 1500 = 7500.
void TestCustomerStatementService::postsAPayment()
{
    SampleCustomer &c = sampleCustomers(*m_env->backend).add(QStringLiteral("Okello Traders"), 9000.0);
    // Dates the booking within the range asked for at the end, where the balance is taken up to
    // this same day.
    sampleStatement(*m_env->backend).paymentDate = QDate(2026, 1, 14);
    const CustomerAccountsService::PaymentPost post = QCoro::waitFor(
        m_service->postPayment(QStringLiteral("Cash"), 1500, c.customerName, QString()));
    QVERIFY(post.accepted);
    QVERIFY(!post.error);
    const FakeRequest req = m_env->server.lastRequestTo(kReceive);
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
    const QJsonObject body = req.json();
    QCOMPARE(body.value(QStringLiteral("mode_of_payment")).toString(), QStringLiteral("Cash"));
    QCOMPARE(body.value(QStringLiteral("paid_amount")).toDouble(), 1500.0);
    QCOMPARE(body.value(QStringLiteral("party")).toString(), QStringLiteral("Okello Traders"));
    // The remarks passed in are empty, yet the key must still be present in the body.
    QVERIFY(body.contains(QStringLiteral("remarks")));
    QCOMPARE(sampleCustomers(*m_env->backend).find(c.customerName)->balanceUntil(QDate(2026, 1, 14)), 7500.0);
}

// Separates refusals from doubtful answers. With a clear refusal mayBeRecorded is false and the
// user may try again; with an unclear status it is true and the text sends the user to the
// statement first. No row is accepted: the successful case is in postsAPayment().
void TestCustomerStatementService::paymentReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("replyStatus");
    QTest::addColumn<QString>("replyMessage");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("mayBeRecorded");
    // A status that says neither yes nor no, garbled on the way or another
    // word for success: the server may have booked it.
    const QString neither = QStringLiteral("The server's answer said neither yes nor no. The payment "
                                           "may have been recorded: check the customer's statement before retrying.");
    QTest::newRow("lower-case success") << 0 << "success" << "" << false << neither << true;
    QTest::newRow("garbled status") << 0 << QStringLiteral("Succ\uFFFDss") << "" << false << neither << true;
    QTest::newRow("empty status") << 0 << "" << "" << false << neither << true;
    // The server's words come as markup. The tags are dropped and &amp; becomes &, so the user
    // reads plain text.
    QTest::newRow("refused with the server's words")
        << 0 << "Failed" << "<p>Customer <b>Okello Traders</b> is frozen &amp; cannot pay</p>" << false
        << "Customer Okello Traders is frozen & cannot pay" << false;
    QTest::newRow("refused without words") << 0 << "Error" << "" << false << "The server did not confirm the payment" << false;
    // The HTTP status outranks the body: even with the word "Success" set, a 417 is an error, and
    // one that leaves no doubt about a booking.
    QTest::newRow("417") << 417 << "Success" << "" << false
                         << "Exception: Failed to process payment: Payment could not be booked" << false;
}

void TestCustomerStatementService::paymentReplies()
{
    QFETCH(int, status);
    QFETCH(QString, replyStatus);
    QFETCH(QString, replyMessage);
    QFETCH(bool, accepted);
    QFETCH(QString, error);
    QFETCH(bool, mayBeRecorded);
    sampleCustomers(*m_env->backend).add(QStringLiteral("Okello Traders"), 9000.0);
    sampleStatement(*m_env->backend).failStatus = status;
    sampleStatement(*m_env->backend).replyStatus = replyStatus;
    sampleStatement(*m_env->backend).replyMessage = replyMessage;
    const CustomerAccountsService::PaymentPost post = QCoro::waitFor(
        m_service->postPayment(QStringLiteral("Cash"), 10, QStringLiteral("Okello Traders"), QStringLiteral("r")));
    QCOMPARE(post.accepted, accepted);
    QCOMPARE(post.error.value_or(QString()), error);
    QCOMPARE(post.mayBeRecorded, mayBeRecorded);
}

void TestCustomerStatementService::paymentWithoutAnswerMayBeRecorded()
{
    // Pins the default of two minutes, because the test itself runs with a much shorter limit.
    QCOMPARE(CustomerAccountsService::kPaymentTimeout, std::chrono::milliseconds(120000));
    m_env->server.onMethod("POST", kReceive, [](const FakeRequest &) { return FakeResponse::silence(); });
    // Must be set before posting. The handler stays silent, so the test lasts as long as this
    // limit.
    m_service->setPaymentTimeout(std::chrono::milliseconds(300));
    const CustomerAccountsService::PaymentPost post = QCoro::waitFor(
        m_service->postPayment(QStringLiteral("Cash"), 10, QStringLiteral("Okello Traders"), QString()));
    QVERIFY(!post.accepted);
    QVERIFY(post.mayBeRecorded);
    QCOMPARE(post.error.value_or(QString()),
             QStringLiteral("The server did not answer in time. The payment may have been recorded: check the "
                            "customer's statement before retrying."));
    QCOMPARE(m_env->server.requestsTo(kReceive).size(), 1); // posted once, never again by itself
}

// Covers the path after a payment: fetch the customer's new balance, 4000 - 1500 = 2500, then put
// that figure into the stored balances without reloading the other customers.
void TestCustomerStatementService::updatesOneBalanceAfterPayment()
{
    SampleCustomersState &customers = sampleCustomers(*m_env->backend);
    customers.add(QStringLiteral("A & B Shop"), 4000.0);
    customers.addPayment(QStringLiteral("A & B Shop"), 1500, QDate(2026, 1, 14));

    const std::optional<double> balance = QCoro::waitFor(m_service->fetchHistoryBalance(QStringLiteral("A & B Shop")));
    QCOMPARE(balance.value_or(-1), 2500.0);
    const FakeRequest req = m_env->server.lastRequestTo(kStatement);
    QCOMPARE(req.queryValue(QStringLiteral("customer")), QStringLiteral("A & B Shop"));
    // The range starts at a fixed early date and ends on the clock's day, so the payment of the
    // 14th is included.
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2020-01-01"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-14"));

    // No stored balances: only memory changes, and the key is not created.
    CustomerDataService data(m_env->api, *m_profile->prefs, m_env->clock);
    CustomerAccountsService::storeBalance(data, QStringLiteral("A & B Shop"), 2500.0);
    QCOMPARE(data.balances().value(QStringLiteral("A & B Shop")), 2500.0);
    QVERIFY(!m_profile->prefs->getString(QLatin1String(CustomerDataService::kBalancesKey)));

    // Stored balances: the one entry is rewritten, others stay.
    m_profile->prefs->setString(QLatin1String(CustomerDataService::kBalancesKey),
                                QStringLiteral("{\"Other\":5.0,\"A & B Shop\":4000.0}"));
    CustomerAccountsService::storeBalance(data, QStringLiteral("A & B Shop"), 2500.0);
    bool ok = false;
    const QMap<QString, double> stored = CustomerDataService::decodeBalances(
        *m_profile->prefs->getString(QLatin1String(CustomerDataService::kBalancesKey)), &ok);
    QVERIFY(ok);
    QCOMPARE(stored.value(QStringLiteral("A & B Shop")), 2500.0);
    QCOMPARE(stored.value(QStringLiteral("Other")), 5.0);

    // A figure that is not a number changes nothing.
    m_env->server.onMethod("GET", kStatement, [](const FakeRequest &) {
        QJsonObject m;
        m.insert(QStringLiteral("grand_total_amount"), QStringLiteral("12"));
        return FakeResponse::message(m);
    });
    // Tests for an absent optional, not for zero: the text "12" is not converted, so the caller
    // gets no figure to store.
    QVERIFY(!QCoro::waitFor(m_service->fetchHistoryBalance(QStringLiteral("A & B Shop"))));
}

// Gives the coroutines a core application and its event loop without needing a display.
QTEST_GUILESS_MAIN(TestCustomerStatementService)
#include "tst_CustomerStatementService.moc"
