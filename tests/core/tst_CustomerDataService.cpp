/*
 * Tests the service that fetches the customer list page by page, asks one balance statement per
 * customer in throttled groups, and keeps the result in memory and in stored preferences. Each
 * test runs against a fake server, a clock the test can move and its own preferences, all built
 * fresh in init. A test fills the sample backend, sometimes replaces a server route to delay or
 * spoil answers, runs a refresh and then checks three things: the requests the server saw, what
 * the service holds and what was stored. The refresh goes through coroutines, so tests either wait
 * for the task to end or hold the clock and look at the state half way.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "SampleCustomers.h"
#include "TestProfile.h"
#include "core/customers/CustomerDataService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

// These two method names select requests in the server's record and are also the keys under which
// tests replace a route, so both uses must name the same method.
const QString kPages = QStringLiteral("customer.get_customer_details");
const QString kStatement = QStringLiteral("statement.customer_balance.get_sales_invoice_details_and_payments");

// Keeps the order of the entries, so comparing the result with a list also checks the sorting.
QStringList names(const QList<CustomerBalanceEntry> &entries)
{
    QStringList out;
    for (const CustomerBalanceEntry &e : entries)
        out << e.partyName;
    return out;
}

// Gives the customers in the order the server recorded the requests, repeats included. Requests of
// one group may arrive in any order, so callers compare sets or count entries rather than rely on
// positions inside a group.
QStringList customersAsked(const QList<FakeRequest> &requests)
{
    QStringList out;
    for (const FakeRequest &r : requests)
        out << r.queryValue(QStringLiteral("customer"));
    return out;
}

} // namespace

class TestCustomerDataService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void pagesThroughTheList_data();
    void pagesThroughTheList();
    void deduplicatesAndNamesUnknown();
    void balanceFormulaAndOrder();
    void readsStatementTotals_data();
    void readsStatementTotals();
    void failedBalanceKeepsLastKnown();
    void startsBalancesInGroupsOfFive();
    void nextBatchWaitsForTheSlowest();
    void secondRefreshReturnsAtOnce();
    void cacheRoundTrip();
    void readsCachedBalancesLeniently();
    void unreadableBalancesGiveZeroBalances();
    void failedRefreshKeepsPreviousData_data();
    void failedRefreshKeepsPreviousData();
    void namesAreReadAsUtf8WhateverTheLabel_data();
    void namesAreReadAsUtf8WhateverTheLabel();
    void removedCustomerKeepsBalanceUntilCleared();
    void savesOneBalanceAfterPayment();
    void accountChangedSetsTheServersBalance_data();
    void accountChangedSetsTheServersBalance();
    void laterAskWinsOverAnEarlierAnswer();
    void changeDuringARefreshIsAskedAgain();
    void destroyedDuringRefreshStopsSafely();

private:
    // Installs a backend with the given number of generated customers and returns its editable
    // state. The reference points into the backend held by m_env, so it must not be used after the
    // environment is reset or useBackend is called again.
    SampleCustomersState &useBackend(int sampleCustomers);
    // Runs the event loop until the whole refresh has ended, so it needs a clock that advances by
    // itself. With the clock held, the wait between groups would never pass and this would not
    // return.
    void refresh() { QCoro::waitFor(m_service->fetchCustomerBalances(m_env->session)); }
    QList<FakeRequest> pageRequests() const { return m_env->server.requestsTo(kPages); }
    QList<FakeRequest> statementRequests() const { return m_env->server.requestsTo(kStatement); }
    // Gives an empty string when nothing is stored, so a missing entry and a stored empty text
    // look the same here. Tests that care about the difference ask the preferences with contains
    // instead.
    QString storedBalances() const
    {
        return m_profile->prefs->getString(QLatin1String(CustomerDataService::kBalancesKey)).value_or(QString());
    }
    QStringList storedCustomers() const
    {
        return m_profile->prefs->getStringList(QLatin1String(CustomerDataService::kCustomersKey)).value_or(QStringList());
    }

    std::unique_ptr<ApiTestEnv> m_env;
    std::unique_ptr<TestProfile> m_profile;
    // Declared last because it is built from the API, the clock and the preferences owned by the
    // two members above. Members are destroyed in reverse order, so the service goes first even if
    // cleanup did not reset it.
    std::unique_ptr<CustomerDataService> m_service;
};

void TestCustomerDataService::init()
{
    // The environment starts without a sample backend, since each test picks its own number of
    // customers through useBackend. It also starts without a client session: a refresh is handed
    // the session as an argument, while the tests of refreshBalance, which takes none, set it on
    // the API themselves.
    m_env = std::make_unique<ApiTestEnv>(ApiTestEnv::Setup{.sampleBackend = false, .clientSession = false});
    // Lets the waits between groups of requests pass without the test doing anything. Tests about
    // the timing switch this off after init and move the clock by hand.
    m_env->clock.setAutoAdvance(true);
    m_profile = std::make_unique<TestProfile>();
    m_service = std::make_unique<CustomerDataService>(m_env->api, *m_profile->prefs, m_env->clock);
}

void TestCustomerDataService::cleanup()
{
    // A test may leave a refresh running, so it is given time to end before its server and clock
    // go away. The pointer is empty when the test has destroyed the service itself.
    if (m_service)
        QTRY_VERIFY(!m_service->isLoading());
    // The service goes first, as it was built over objects that belong to the environment and the
    // profile.
    m_service.reset();
    m_env.reset();
    m_profile.reset();
}

SampleCustomersState &TestCustomerDataService::useBackend(int sampleCustomers)
{
    m_env->backend =
        std::make_unique<SampleBackend>(m_env->server, ApiTestEnv::sampleWith(QStringLiteral("customers"), sampleCustomers));
    // The leading colons are needed: the parameter of the same name hides the free function inside
    // this method.
    return ::sampleCustomers(*m_env->backend);
}

void TestCustomerDataService::pagesThroughTheList_data()
{
    // A page holds up to 200 rows, and a page that is not full ends the list. With 450 customers
    // the third page brings 50 and stops the paging. With exactly 200 the first page is full, so a
    // second request at offset 200 is needed to learn that nothing follows.
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("offsets");
    QTest::newRow("450 customers: 200 + 200 + 50") << 450 << QStringList{"0", "200", "400"};
    QTest::newRow("exactly 200: a full page asks once more") << 200 << QStringList{"0", "200"};
    QTest::newRow("fewer than a page") << 7 << QStringList{"0"};
}

void TestCustomerDataService::pagesThroughTheList()
{
    QFETCH(int, count);
    QFETCH(QStringList, offsets);
    useBackend(count);
    // Created before the refresh so that everything logged while it runs is captured for the leak
    // check at the end.
    LogCapture log;

    refresh();

    const QList<FakeRequest> pages = pageRequests();
    QStringList seenOffsets;
    for (const FakeRequest &r : pages) {
        seenOffsets << r.queryValue(QStringLiteral("offset"));
        QCOMPARE(r.queryValue(QStringLiteral("limit")), QStringLiteral("200"));
        QVERIFY(r.hasQuery(QStringLiteral("_")));
        QCOMPARE(r.header("cache-control"), QByteArray("no-cache"));
        QVERIFY(!r.hasHeader("pragma"));
        QVERIFY(m_env->backend->hasBasicAuth(r));
        QCOMPARE(r.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
    }
    // Compared as a list, so the pages must have been asked in order, with no offset skipped or
    // repeated.
    QCOMPARE(seenOffsets, offsets);

    QCOMPARE(m_service->customers().size(), count);
    QCOMPARE(m_service->cachedCount(), count);
    const QList<FakeRequest> statements = statementRequests();
    // One statement per customer and no more: a retry or a customer asked twice would show up
    // here.
    QCOMPARE(statements.size(), count);
    for (const FakeRequest &r : statements) {
        // The date range is the one refreshBalance is expected to use as well. If the two
        // differed, a balance set after a booking would not agree with the one from a full
        // refresh.
        QCOMPARE(r.queryValue(QStringLiteral("from_date")), QStringLiteral("2020-01-01"));
        QCOMPARE(r.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
        QVERIFY(m_env->backend->hasBasicAuth(r));
    }
    QVERIFY(!m_service->isLoading());
    // Equal only if no clock time passes between the moment the service takes its time stamp and
    // the end of the refresh.
    QCOMPARE(m_service->lastFetchTime(), std::optional<QDateTime>(m_env->clock.now()));
    QCOMPARE(storedCustomers().size(), count);

    // The key, the secret and the session id all travel with the requests checked above, so they
    // must not turn up in the log. The text found is used as the failure message.
    const QString leak = log.findLeak({QString::fromLatin1(SampleBackend::kApiKey),
                                       QString::fromLatin1(SampleBackend::kApiSecret),
                                       QString::fromLatin1(SampleBackend::kSessionId)});
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestCustomerDataService::deduplicatesAndNamesUnknown()
{
    SampleCustomersState &state = useBackend(0);
    state.add(QStringLiteral("Alpha Stores"), 100);
    state.add(QStringLiteral("Beta & Sons"), 50);
    // Four odd rows follow the two ordinary ones: a repeat of Alpha Stores, a row whose party_name
    // must win over its customer_name, a row without a name and a row whose name is null. The last
    // two both become "Unknown" and so merge into one entry, which leaves 4 distinct customers
    // from 6 rows.
    QJsonObject dup;
    dup.insert(QStringLiteral("customer_name"), QStringLiteral("Alpha Stores"));
    QJsonObject party;
    party.insert(QStringLiteral("party_name"), QStringLiteral("Gamma Ltd"));
    party.insert(QStringLiteral("customer_name"), QStringLiteral("Gamma"));
    QJsonObject nameless;
    nameless.insert(QStringLiteral("mobile_no"), QStringLiteral("+256700000001"));
    QJsonObject nullName;
    nullName.insert(QStringLiteral("customer_name"), QJsonValue::Null);
    state.extraRows = {dup, party, nameless, nullName};

    refresh();

    const QStringList asked = customersAsked(statementRequests());
    // The size is checked separately because the set below would hide a customer that was asked
    // twice.
    QCOMPARE(asked.size(), 4);
    QCOMPARE(QSet<QString>(asked.cbegin(), asked.cend()),
             (QSet<QString>{"Alpha Stores", "Beta & Sons", "Gamma Ltd", "Unknown"}));
    // Sorted by name here since the service orders by balance, which is not the point of this
    // test.
    QStringList got = names(m_service->customers());
    got.sort();
    QCOMPARE(got, (QStringList{"Alpha Stores", "Beta & Sons", "Gamma Ltd", "Unknown"}));
    QCOMPARE(m_service->balances().value(QStringLiteral("Beta & Sons")), 50.0);
}

void TestCustomerDataService::balanceFormulaAndOrder()
{
    SampleCustomersState &state = useBackend(0);
    // The balance is built from all three parts: 1000 brought forward + 2500 invoiced - 3000 paid
    // = 500. The reference is last used before the next add, which may move the stored customers.
    SampleCustomer &owes = state.add(QStringLiteral("Owes Five Hundred"), 1000);
    SampleCustomer::Invoice inv;
    inv.name = QStringLiteral("ACC-SINV-2025-09001");
    inv.postingDate = QDate(2025, 5, 1);
    inv.grandTotal = 2500;
    owes.invoices << inv;
    state.addPayment(QStringLiteral("Owes Five Hundred"), 3000, QDate(2025, 6, 1));
    state.add(QStringLiteral("Settled"), 0);
    state.add(QStringLiteral("In Credit"), 0);
    state.addPayment(QStringLiteral("In Credit"), 800, QDate(2025, 7, 1));
    state.add(QStringLiteral("Big Debtor"), 12000.5);

    refresh();

    // The order goes by the size of the balance without its sign: 12000.5, 800, 500, 0. A sort on
    // the signed value would put "In Credit" with its -800 last.
    QCOMPARE(names(m_service->customers()),
             (QStringList{"Big Debtor", "In Credit", "Owes Five Hundred", "Settled"}));
    const QMap<QString, double> &b = m_service->balances();
    QCOMPARE(b.value(QStringLiteral("Owes Five Hundred")), 500.0);
    QCOMPARE(b.value(QStringLiteral("In Credit")), -800.0);
    QCOMPARE(b.value(QStringLiteral("Settled")), 0.0);
    QCOMPARE(b.value(QStringLiteral("Big Debtor")), 12000.5);
    // The sign is dropped for sorting only; the entry in the list still holds the credit as a
    // negative number.
    QCOMPARE(m_service->customers().at(1).balance, -800.0);
}

void TestCustomerDataService::readsStatementTotals_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<double>("expected");
    // Must equal the balance the test sets before the refresh, since the failing rows expect
    // exactly that value to survive.
    const double kept = 42.0;
    QTest::newRow("brought forward + invoiced - paid")
        << 200 << QByteArray(R"({"message":{"balance_brought_forward":1000,"grand_total_amount":2500,"total_paid_amount":3000}})")
        << false << 500.0;
    // An empty statement is still a statement, so the balance becomes 0 and replaces the 42 held
    // before. Only an answer that lacks a statement or cannot be read keeps the old figure.
    QTest::newRow("missing totals count as 0") << 200 << QByteArray(R"({"message":{}})") << false << 0.0;
    QTest::newRow("null totals count as 0")
        << 200 << QByteArray(R"({"message":{"balance_brought_forward":null,"grand_total_amount":10}})") << false << 10.0;
    QTest::newRow("numeric text is read")
        << 200 << QByteArray(R"({"message":{"balance_brought_forward":"1000.5","grand_total_amount":"0","total_paid_amount":0}})")
        << false << 1000.5;
    // One unreadable total spoils the whole statement. Counting it as 0 would give a balance of 5,
    // which looks plausible and is wrong.
    QTest::newRow("a total that is not a number keeps the last balance")
        << 200 << QByteArray(R"({"message":{"balance_brought_forward":"abc","grand_total_amount":5}})") << false << kept;
    QTest::newRow("no statement in the answer keeps the last balance") << 200 << QByteArray(R"({"data":1})") << false << kept;
    QTest::newRow("HTTP 500 keeps the last balance") << 500 << QByteArray(R"({"message":{"balance_brought_forward":9}})")
                                                     << false << kept;
    QTest::newRow("HTTP 417 keeps the last balance") << 417 << QByteArray("{}") << false << kept;
    QTest::newRow("body that is not JSON keeps the last balance") << 200 << QByteArray("<html>oops</html>") << false << kept;
    QTest::newRow("dropped connection keeps the last balance") << 200 << QByteArray() << true << kept;
}

void TestCustomerDataService::readsStatementTotals()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, drop);
    QFETCH(double, expected);
    SampleCustomersState &state = useBackend(0);
    state.add(QStringLiteral("Solo"));
    // Replaces only the statement route; the customer list still comes from the sample backend.
    // The values are captured by copy, so the handler does not depend on the locals of this
    // method.
    m_env->server.onMethod("GET", kStatement, [=](const FakeRequest &) {
        if (drop)
            return FakeResponse::drop();
        return FakeResponse::raw(body, "application/json", status);
    });
    // Gives the service a last known balance before it has fetched anything, so the rows that
    // expect it to be kept can be told from those that yield 0.
    m_service->setBalance(QStringLiteral("Solo"), 42.0);

    refresh();

    QCOMPARE(m_service->customers().size(), 1);
    QCOMPARE(m_service->customers().first().balance, expected);
    QCOMPARE(m_service->balances().value(QStringLiteral("Solo")), expected);
    // Holds for the failing rows too: a statement that cannot be had does not make the refresh as
    // a whole fail.
    QVERIFY(m_service->lastFetchTime().has_value());
}

void TestCustomerDataService::failedBalanceKeepsLastKnown()
{
    SampleCustomersState &state = useBackend(0);
    state.add(QStringLiteral("Amina"), 500);
    state.add(QStringLiteral("Brian"), -800);
    refresh();
    QCOMPARE(m_service->balances().value(QStringLiteral("Amina")), 500.0);

    // Amina pays 200, but her statement fails; a new customer fails too.
    state.addPayment(QStringLiteral("Amina"), 200, QDate(2025, 12, 1));
    state.add(QStringLiteral("Newcomer"), 900);
    state.failingStatements << QStringLiteral("Amina") << QStringLiteral("Newcomer");
    state.find(QStringLiteral("Brian"))->openingBalance = -100;
    // Copied out before the refresh, and the clock moved on, so that the new fetch time can be
    // strictly later.
    const QDateTime before = *m_service->lastFetchTime();
    m_env->clock.advance(1min);

    refresh();

    const QMap<QString, double> &b = m_service->balances();
    // The true balance is now 300, but her statement failed, so the last known 500 stays. The
    // newcomer has no earlier figure to fall back on and gets 0 instead of 900. Brian's statement
    // worked and moves him from -800 to -100, which gives the order 500, 100, 0.
    QCOMPARE(b.value(QStringLiteral("Amina")), 500.0);
    QCOMPARE(b.value(QStringLiteral("Newcomer")), 0.0);
    QCOMPARE(b.value(QStringLiteral("Brian")), -100.0);
    QCOMPARE(names(m_service->customers()), (QStringList{"Amina", "Brian", "Newcomer"}));
    QVERIFY(*m_service->lastFetchTime() > before);
}

void TestCustomerDataService::startsBalancesInGroupsOfFive()
{
    SampleCustomersState &state = useBackend(20);
    // With the clock held, the refresh stops at each wait between groups and the requests sent so
    // far can be counted.
    m_env->clock.setAutoAdvance(false);
    QSignalSpy changed(m_service.get(), &CustomerDataService::changed);

    QCoro::Task<> task = m_service->fetchCustomerBalances(m_env->session);
    // The first group of 5 goes out without a wait. The single pending delay is the pause before
    // the next group, so the refresh is waiting on the clock and not on the answers.
    QTRY_COMPARE(statementRequests().size(), 5);
    QCOMPARE(m_env->clock.pendingDelays(), 1);
    QTest::qWait(150); // nothing more starts until 100 ms have passed on the clock
    QCOMPARE(statementRequests().size(), 5);

    m_env->clock.advance(100ms);
    QTRY_COMPARE(statementRequests().size(), 10);
    QCOMPARE(m_env->clock.pendingDelays(), 1);

    // The third group; once all 15 have ended the second batch starts at once.
    m_env->clock.advance(100ms);
    // 20 customers make one batch of 15, in groups of 5 + 5 + 5, and a second batch of 5. Two
    // advances of 100 ms are enough for all of them: neither the end of a batch nor a batch with a
    // single group adds a delay.
    QTRY_VERIFY(!m_service->isLoading());
    QCOMPARE(statementRequests().size(), 20);
    QCOMPARE(m_env->clock.pendingDelays(), 0);
    QVERIFY(task.isReady());

    QStringList expected;
    for (const SampleCustomer &c : std::as_const(state.customers))
        expected << c.customerName;
    // The first batch is the first 15 customers in list order (they may arrive in any order).
    const QStringList firstArrivals = customersAsked(statementRequests()).mid(0, 15);
    const QStringList firstFifteen = expected.mid(0, 15);
    // Sets are compared because only membership of the first batch is fixed, not the order of
    // arrival.
    QCOMPARE(QSet<QString>(firstArrivals.cbegin(), firstArrivals.cend()),
             QSet<QString>(firstFifteen.cbegin(), firstFifteen.cend()));
    // Started, after each of the two batches, done, ended.
    QCOMPARE(changed.count(), 5);
}

void TestCustomerDataService::nextBatchWaitsForTheSlowest()
{
    SampleCustomersState &state = useBackend(40);
    // Index 3 lies in the first batch, so its 300 ms delay must hold back everyone from index 15
    // on.
    const QString slow = state.customers.at(3).customerName;
    state.statementDelayMs.insert(slow, 300);

    refresh();

    // At no moment may more requests be open than one batch holds, even though groups inside a
    // batch start without waiting for earlier answers.
    QVERIFY(m_env->server.maxInFlight() <= CustomerDataService::kBatchSize);
    const QList<FakeRequest> requests = statementRequests();
    QCOMPARE(requests.size(), 40);
    // Stays -1 if the slow customer was never asked; the check after the loop then fails instead
    // of letting every comparison below pass.
    qint64 slowAt = -1;
    for (const FakeRequest &r : requests)
        if (r.queryValue(QStringLiteral("customer")) == slow)
            slowAt = r.receivedAtMs;
    QVERIFY(slowAt > 0);
    QSet<QString> secondBatch;
    // Indexes 15 to 29 are the second batch of 15. The last 10 of the 40 customers form a third
    // batch and are left out.
    for (int i = 15; i < 30; ++i)
        secondBatch << state.customers.at(i).customerName;
    for (const FakeRequest &r : requests) {
        if (secondBatch.contains(r.queryValue(QStringLiteral("customer"))))
            QVERIFY2(r.receivedAtMs >= slowAt + 250, qPrintable(r.queryValue(QStringLiteral("customer"))));
    }
}

void TestCustomerDataService::secondRefreshReturnsAtOnce()
{
    useBackend(10);
    m_env->clock.setAutoAdvance(false);

    QCoro::Task<> first = m_service->fetchCustomerBalances(m_env->session);
    // The first refresh is now certain to be under way, paused between its two groups of 5.
    QTRY_COMPARE(statementRequests().size(), 5);
    QVERIFY(m_service->isLoading());

    QCoro::Task<> second = m_service->fetchCustomerBalances(m_env->session);
    // Ready without running the event loop, so the call must have returned before doing any
    // waiting. The forced variant obeys the same guard, and the single page request shows that
    // neither call began a fetch of its own.
    QVERIFY(second.isReady());
    QCoro::Task<bool> forced = m_service->forceFetchBalancesOnly(m_env->session);
    QVERIFY(forced.isReady());
    QCOMPARE(pageRequests().size(), 1);

    m_env->clock.advance(100ms);
    QTRY_VERIFY(!m_service->isLoading());
    QVERIFY(first.isReady());
    QCOMPARE(statementRequests().size(), 10);
    QCOMPARE(pageRequests().size(), 1);
}

void TestCustomerDataService::cacheRoundTrip()
{
    SampleCustomersState &state = useBackend(0);
    state.add(QStringLiteral("Whole"), 1500);
    state.add(QStringLiteral("Fraction"), -250.5);
    state.add(QStringLiteral("Nothing Owed"), 0);
    // Quotes and a backslash must be escaped in the stored JSON, or this customer would not
    // survive the round trip.
    state.add(QStringLiteral("Quote \"and\" Slash\\"), 70);
    refresh();

    const QString text = storedBalances();
    // Whole balances are stored with a decimal part, so 1500 is written as 1500.0 and 0 as 0.0.
    QVERIFY2(text.contains(QStringLiteral("\"Whole\":1500.0")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\"Nothing Owed\":0.0")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("-250.5")), qPrintable(text));
    QCOMPARE(storedCustomers().size(), 4);

    const QList<CustomerBalanceEntry> before = m_service->customers();
    const QMap<QString, double> balancesBefore = m_service->balances();
    const std::optional<QDateTime> fetched = m_service->lastFetchTime();
    QVERIFY(fetched);
    // Time moves on so that a fetch time taken from the clock while loading would differ from the
    // stored one. Data 30 hours old must still load.
    m_env->clock.advance(std::chrono::hours(30));
    // The old service has to go before the preferences it was built on are reopened.
    m_service.reset();
    m_profile->reopenPrefs();
    m_service = std::make_unique<CustomerDataService>(m_env->api, *m_profile->prefs, m_env->clock);
    QSignalSpy changed(m_service.get(), &CustomerDataService::changed);

    m_service->loadFromCache();

    QCOMPARE(m_service->customers(), before);
    QCOMPARE(m_service->balances(), balancesBefore);
    QCOMPARE(m_service->balances().value(QStringLiteral("Whole")), 1500.0);
    // When the stored figures were fetched is stored with them.
    QCOMPARE(m_service->lastFetchTime(), fetched);
    // One signal for the whole load, not one for each entry.
    QCOMPARE(changed.count(), 1);

    // Cleared, the stored copy says nothing of a fetch any more.
    m_service->clearCache();
    QVERIFY(!m_profile->prefs->contains(QLatin1String(CustomerDataService::kFetchTimeKey)));
}

void TestCustomerDataService::readsCachedBalancesLeniently()
{
    // Whole numbers, as another writer may store them, are balances like any other;
    // a value that is no number skips only its own entry.
    m_profile->prefs->setString(QLatin1String(CustomerDataService::kBalancesKey),
                                QStringLiteral(R"({"Whole":1500,"Fraction":-250.5,"Text":"700","Bad":"abc","Obj":{}})"));
    m_profile->prefs->setStringList(QLatin1String(CustomerDataService::kCustomersKey),
                                    {QStringLiteral(R"({"party_name":"Fraction","balance":1})"),
                                     QStringLiteral(R"({"party_name":"Whole","balance":99})"),
                                     QStringLiteral("not json"),
                                     QStringLiteral(R"({"party_name":"Bad","balance":5})"),
                                     QStringLiteral(R"({"party_name":"Text"})"),
                                     QStringLiteral(R"({"party_name":"Missing","balance":300})")});

    m_service->loadFromCache();

    // Three balances can be read: 1500, -250.5 and the numeric text "700". "abc" and the object
    // are skipped without spoiling the others.
    QCOMPARE(m_service->cachedCount(), 3);
    const QList<CustomerBalanceEntry> got = m_service->customers();
    // Six strings are stored and only the one that is not JSON is dropped. Entries without a
    // readable balance stay in the list.
    QCOMPARE(got.size(), 5);
    // Sorted by size without sign: 1500, 700, 250.5. The last two entries tie at 0, so their order
    // is not checked.
    QCOMPARE(names(got).mid(0, 3), (QStringList{"Whole", "Text", "Fraction"}));
    QCOMPARE(got.at(0).balance, 1500.0);
    QCOMPARE(got.at(1).balance, 700.0);
    QCOMPARE(got.at(2).balance, -250.5);
    // The stored balances are the authority: an entry's own balance is not used.
    QCOMPARE(got.at(3).balance, 0.0);
    QCOMPARE(got.at(4).balance, 0.0);
}

void TestCustomerDataService::unreadableBalancesGiveZeroBalances()
{
    // Valid JSON, but an array where an object is needed, so nothing in it can be matched to a
    // customer.
    m_profile->prefs->setString(QLatin1String(CustomerDataService::kBalancesKey), QStringLiteral("[1500]"));
    m_profile->prefs->setStringList(QLatin1String(CustomerDataService::kCustomersKey),
                                    {QStringLiteral(R"({"party_name":"A","balance":10})")});
    m_service->setBalance(QStringLiteral("Old"), 1);

    m_service->loadFromCache();

    // Loading replaces the balances held in memory rather than merging into them, so "Old" is gone
    // even though the stored text gave nothing to put in its place.
    QCOMPARE(m_service->cachedCount(), 0);
    QCOMPARE(m_service->customers().size(), 1);
    QCOMPARE(m_service->customers().first().balance, 0.0);
}

void TestCustomerDataService::failedRefreshKeepsPreviousData_data()
{
    // The text picks the branch in the test that breaks the server. Values with no branch of their
    // own go to the last one, which spoils a name in the page.
    QTest::addColumn<QString>("failure");
    QTest::newRow("the server lists no customers") << "empty";
    QTest::newRow("first page answers 417") << "417";
    QTest::newRow("second page fails") << "page2";
    QTest::newRow("list that is not a list") << "notlist";
    QTest::newRow("no server address") << "nobase";
    // The shop's own page with a name garbled: it cannot be read whole,
    // whatever it is labelled.
    for (const char *label : {"application/json", "text/html", "text/plain", "unlabelled", "text/html; charset=iso-8859-1"})
        QTest::addRow("a page not UTF-8, %s", label) << QStringLiteral("not UTF-8 %1").arg(QLatin1String(label));
    QTest::newRow("a lone surrogate escape in a name") << "surrogate";
}

void TestCustomerDataService::failedRefreshKeepsPreviousData()
{
    QFETCH(QString, failure);
    // 230 customers need two pages, 200 + 30, so that the "page2" case can fail after a good first
    // page.
    SampleCustomersState &state = useBackend(230);
    refresh();
    const QList<CustomerBalanceEntry> customers = m_service->customers();
    const QMap<QString, double> balances = m_service->balances();
    const QString storedB = storedBalances();
    const QStringList storedC = storedCustomers();
    const std::optional<QDateTime> fetched = m_service->lastFetchTime();
    QCOMPARE(customers.size(), 230);

    // Everyone now owes more: a refresh that failed must not show any of it.
    for (SampleCustomer &c : state.customers)
        c.openingBalance += 1000;
    if (failure == QLatin1String("empty")) {
        state.customers.clear();
    } else if (failure == QLatin1String("417")) {
        m_env->server.onMethod("GET", kPages, [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 417); });
    } else if (failure == QLatin1String("page2")) {
        SampleBackend *backend = m_env->backend.get();
        // The first page is answered properly with 200 rows and only the later one fails. The
        // service must then throw away the rows it already has instead of showing a shortened
        // list.
        m_env->server.onMethod("GET", kPages, [backend](const FakeRequest &req) {
            if (req.queryValue(QStringLiteral("offset")) != QLatin1String("0"))
                return FakeResponse::json(QJsonObject(), 500);
            QJsonArray rows;
            for (int i = 0; i < 200; ++i)
                rows.append(::sampleCustomers(*backend).customers.at(i).row());
            return FakeResponse::message(rows);
        });
    } else if (failure == QLatin1String("notlist")) {
        QJsonObject notList;
        notList.insert(QStringLiteral("rows"), 3);
        m_env->server.onMethod("GET", kPages, [notList](const FakeRequest &) { return FakeResponse::message(notList); });
    } else if (failure == QLatin1String("nobase")) {
        // Without a base address no request can be built, which is why the end of the test expects
        // the server to have seen none at all.
        m_env->session.base.clear();
    } else {
        // The first name of the shop's own first page made unreadable.
        const FakeHandler shop = m_env->server.route("GET", kPages);
        QVERIFY(shop);
        const bool surrogate = failure == QLatin1String("surrogate");
        // The first 10 characters, "not UTF-8 " with its space, are cut off: "not UTF-8 text/html"
        // leaves the label "text/html".
        const QByteArray label = surrogate ? QByteArray("application/json") : failure.mid(10).toLatin1();
        m_env->server.onMethod("GET", kPages, [shop, surrogate, label](const FakeRequest &req) {
            FakeResponse r = shop(req);
            const QByteArray field = "\"customer_name\":\"";
            const qsizetype at = r.body.indexOf(field);
            if (at >= 0)
                r.body.insert(at + field.size() + 1, surrogate ? QByteArray("\\ud800") : QByteArray("\xff"));
            // The shop's own Content-Type is always taken off, so "unlabelled" really means no
            // such header, and the other labels do not end up beside a second one.
            r.headers.removeIf([](const auto &h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
            if (label != "unlabelled")
                r.headers.append({QByteArray("Content-Type"), label});
            return r;
        });
    }
    // Forgets the requests of the first, successful refresh, so the checks below see only those of
    // the failing one.
    m_env->server.clearRequests();
    m_env->clock.advance(1min);

    QSignalSpy changed(m_service.get(), &CustomerDataService::changed);
    refresh();

    QCOMPARE(m_service->customers(), customers);
    QCOMPARE(m_service->balances(), balances);
    QCOMPARE(storedBalances(), storedB);
    QCOMPARE(storedCustomers(), storedC);
    // The clock has moved by a minute since the first refresh, so an unchanged time shows that a
    // failure is not stamped as a fetch.
    QCOMPARE(m_service->lastFetchTime(), fetched);
    QVERIFY(!m_service->isLoading());
    QCOMPARE(changed.count(), 2); // started, ended
    // The list has to be complete before any balance is asked, so a failed list costs no statement
    // requests.
    QVERIFY(statementRequests().isEmpty());
    if (failure == QLatin1String("nobase"))
        QVERIFY(m_env->server.requests().isEmpty());
}

void TestCustomerDataService::namesAreReadAsUtf8WhateverTheLabel_data()
{
    QTest::addColumn<QByteArray>("label");
    // The empty label means that no Content-Type is sent; it only needs a readable name for its
    // test row.
    for (const char *label : {"application/json", "text/html", "text/plain", "", "text/html; charset=iso-8859-1"})
        QTest::addRow("%s", *label ? label : "unlabelled") << QByteArray(label);
}

// The shop's own list, under whatever label: "Café" is read as written, never
// letter by letter ("CafÃ©"), and the customer is found by that name.
void TestCustomerDataService::namesAreReadAsUtf8WhateverTheLabel()
{
    QFETCH(QByteArray, label);
    SampleCustomersState &state = useBackend(0);
    state.add(QStringLiteral("Café Ōkubo"), 2500);
    state.add(QStringLiteral("Ñandú Stores"), 100);
    const FakeHandler shop = m_env->server.route("GET", kPages);
    QVERIFY(shop);
    m_env->server.onMethod("GET", kPages, [shop, label](const FakeRequest &req) {
        FakeResponse r = shop(req);
        r.headers.removeIf([](const auto &h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        if (!label.isEmpty())
            r.headers.append({QByteArray("Content-Type"), label});
        return r;
    });

    refresh();

    QCOMPARE(names(m_service->customers()), (QStringList{"Café Ōkubo", "Ñandú Stores"}));
    // The name read from the page is also sent back as the statement's query value. A misread name
    // would match no customer there, so the balance would not be 2500.
    QCOMPARE(m_service->balances().value(QStringLiteral("Café Ōkubo")), 2500.0);
    QVERIFY2(storedCustomers().join(u'|').contains(QStringLiteral("Café Ōkubo")), qPrintable(storedCustomers().join(u'|')));
}

void TestCustomerDataService::removedCustomerKeepsBalanceUntilCleared()
{
    SampleCustomersState &state = useBackend(0);
    state.add(QStringLiteral("Stays"), 10);
    state.add(QStringLiteral("Leaves"), 20);
    state.add(QStringLiteral("Also Stays"), 30);
    refresh();
    QCOMPARE(m_service->cachedCount(), 3);

    state.customers.removeAt(1);
    refresh();
    QCOMPARE(names(m_service->customers()), (QStringList{"Also Stays", "Stays"}));
    // cachedCount counts the balances, not the list: the list is down to 2 names while the balance
    // of the removed customer stays, both in number and value.
    QCOMPARE(m_service->cachedCount(), 3);
    QCOMPARE(m_service->balances().value(QStringLiteral("Leaves")), 20.0);

    QSignalSpy changed(m_service.get(), &CustomerDataService::changed);
    m_service->clearCache();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_service->cachedCount(), 0);
    QVERIFY(m_service->customers().isEmpty());
    QVERIFY(!m_profile->prefs->contains(QLatin1String(CustomerDataService::kBalancesKey)));
    QVERIFY(!m_profile->prefs->contains(QLatin1String(CustomerDataService::kCustomersKey)));
}

void TestCustomerDataService::savesOneBalanceAfterPayment()
{
    // Nothing stored yet: a single update creates nothing.
    QVERIFY(!m_service->saveSingleBalanceToCache(QStringLiteral("A"), 5));
    // The stored balances come into being through a full refresh. A lone entry written before that
    // would look like a complete set with one customer.
    QVERIFY(!m_profile->prefs->contains(QLatin1String(CustomerDataService::kBalancesKey)));

    SampleCustomersState &state = useBackend(0);
    state.add(QStringLiteral("A"), 5000);
    state.add(QStringLiteral("B"), 100);
    refresh();

    // Setting changes the memory and saving changes the stored copy, so a caller needs both to
    // keep them in step.
    m_service->setBalance(QStringLiteral("A"), 1234);
    QVERIFY(m_service->saveSingleBalanceToCache(QStringLiteral("A"), 1234));
    QVERIFY2(storedBalances().contains(QStringLiteral("\"A\":1234.0")), qPrintable(storedBalances()));

    // Reading back from the store proves that the saved figure is used, and that B's balance was
    // not lost when A's was rewritten.
    m_service->loadFromCache();
    QCOMPARE(names(m_service->customers()), (QStringList{"A", "B"}));
    QCOMPARE(m_service->customers().first().balance, 1234.0);
}

void TestCustomerDataService::accountChangedSetsTheServersBalance_data()
{
    QTest::addColumn<QString>("party");
    QTest::addColumn<bool>("listHeld");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QStringList>("listed"); // the list afterwards, by the size of the balance

    QTest::newRow("listed customer") << "B" << true << true << QStringList{"B", "A"};
    // C comes in with 12000 and goes to the top. B stays at 100 although the server now says 9000,
    // because only the named customer is asked again.
    QTest::newRow("customer new to the list") << "C" << true << true << QStringList{"C", "A", "B"};
    QTest::newRow("no list held: the stored balance alone") << "B" << false << true << QStringList{};
    QTest::newRow("the balance cannot be read") << "B" << true << false << QStringList{"A", "B"};
    QTest::newRow("no customer named") << "" << true << true << QStringList{"A", "B"};
}

// This program booked something on a customer's account: the customer's
// balance over the whole history is asked again and set, in memory and in the
// stored copy; when it cannot be had the list is out of date.
void TestCustomerDataService::accountChangedSetsTheServersBalance()
{
    QFETCH(QString, party);
    QFETCH(bool, listHeld);
    QFETCH(bool, answers);
    QFETCH(QStringList, listed);
    // refreshBalance takes no session argument, unlike the full refresh, so the API itself must
    // have one.
    m_env->api.setSession(&m_env->session);
    SampleCustomersState &state = useBackend(0);
    state.add(QStringLiteral("A"), 5000);
    state.add(QStringLiteral("B"), 100);
    refresh();
    // A new service over the same preferences, with loadFromCache not called: it holds no list and
    // no balances, while the stored copy still has A and B.
    if (!listHeld)
        m_service = std::make_unique<CustomerDataService>(m_env->api, *m_profile->prefs, m_env->clock);

    // B bought on account; C, new to the shop, too.
    state.find(QStringLiteral("B"))->openingBalance = 9000;
    state.add(QStringLiteral("C"), 12000);
    if (!answers)
        state.failingStatements.insert(party);
    m_env->server.clearRequests();
    QSignalSpy changed(m_service.get(), &CustomerDataService::changed);
    QSignalSpy stale(m_service.get(), &CustomerDataService::wentOutOfDate);

    const std::optional<double> set = QCoro::waitFor(m_service->refreshBalance(party));

    const bool sets = answers && !party.isEmpty();
    const double expected = party == QLatin1String("C") ? 12000.0 : 9000.0;
    // Nothing is returned when the balance could not be read and when no customer was named.
    QCOMPARE(set, sets ? std::optional<double>(expected) : std::nullopt);
    QCOMPARE(names(m_service->customers()), listed);
    if (sets)
        QCOMPARE(m_service->balances().value(party), expected);
    else if (!party.isEmpty())
        QCOMPARE(m_service->balances().value(party), 100.0);
    // A change that could not be followed up leaves the figures doubtful, so the list is marked
    // out of date and the signal sent once. An empty name counts as such a change too.
    QCOMPARE(m_service->isOutOfDate(), !sets);
    QCOMPARE(stale.count(), sets ? 0 : 1);
    QVERIFY(changed.count() >= 1);
    if (party.isEmpty()) {
        QVERIFY(statementRequests().isEmpty());
    } else {
        QCOMPARE(statementRequests().size(), 1);
        const FakeRequest asked = statementRequests().constFirst();
        QCOMPARE(asked.queryValue(QStringLiteral("customer")), party);
        QCOMPARE(asked.queryValue(QStringLiteral("from_date")), QStringLiteral("2020-01-01"));
        QCOMPARE(asked.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
    }

    // What the next start reads.
    CustomerDataService next(m_env->api, *m_profile->prefs, m_env->clock);
    next.loadFromCache();
    // With no list held, the stored list must still be there, and B's new 9000 puts it ahead of A
    // when it is read. In the other rows the stored copy gives the same order as the list in
    // memory.
    QCOMPARE(names(next.customers()), listHeld ? listed : QStringList({"B", "A"}));
    QCOMPARE(next.balances().value(QStringLiteral("B")), party == QLatin1String("B") && sets ? 9000.0 : 100.0);
}

// Two bookings on one customer close together: the answer to the earlier ask
// comes last and must not put back the older figure.
void TestCustomerDataService::laterAskWinsOverAnEarlierAnswer()
{
    m_env->api.setSession(&m_env->session);
    SampleCustomersState &state = useBackend(0);
    state.add(QStringLiteral("A"), 5000);
    state.add(QStringLiteral("B"), 100);
    refresh();
    m_env->server.clearRequests();
    // The handler captures the gate and the counter by reference, so both requests have to be
    // finished before this method returns, as the waits below make sure.
    FakeGate gate;
    const FakeHandler served = m_env->server.route("GET", kStatement);
    int asked = 0;
    m_env->server.onMethod("GET", kStatement, [&](const FakeRequest &req) {
        // The answer is made before it is held back, so the first one carries 800 however late it
        // is delivered.
        FakeResponse r = served(req);
        return ++asked == 1 ? r.heldBy(gate) : r;
    });

    state.find(QStringLiteral("B"))->openingBalance = 800;
    QCoro::Task<std::optional<double>> first = m_service->refreshBalance(QStringLiteral("B"));
    // The first ask must have reached the server before the balance changes again, or both answers
    // would say 700 and the test would prove nothing.
    QTRY_COMPARE(asked, 1);
    state.find(QStringLiteral("B"))->openingBalance = 700;
    QCOMPARE(QCoro::waitFor(m_service->refreshBalance(QStringLiteral("B"))), std::optional<double>(700.0));
    gate.open();
    // The overtaken ask gives no value, as its figure was not used. That is not a failure, so the
    // list does not go out of date.
    QCOMPARE(QCoro::waitFor(std::move(first)), std::nullopt);
    QCOMPARE(m_service->balances().value(QStringLiteral("B")), 700.0);
    QVERIFY(!m_service->isOutOfDate());
}

// A refresh reads a customer's balance, then this program books on that
// customer before the refresh has ended: the refresh's older figure does not
// stay, the customer is asked again once it has ended.
void TestCustomerDataService::changeDuringARefreshIsAskedAgain()
{
    m_env->api.setSession(&m_env->session);
    SampleCustomersState &state = useBackend(0);
    state.add(QStringLiteral("A"), 5000);
    state.add(QStringLiteral("B"), 100);
    refresh();
    m_env->server.clearRequests();
    FakeGate gate;
    const FakeHandler served = m_env->server.route("GET", kStatement);
    bool held = false;
    m_env->server.onMethod("GET", kStatement, [&](const FakeRequest &req) {
        FakeResponse r = served(req);
        // Only B's first statement is held, and it already carries the old 100. Later ones for B
        // pass at once, so the ask after the booking can overtake the refresh.
        if (req.queryValue(QStringLiteral("customer")) != QLatin1String("B") || held)
            return r;
        held = true;
        return r.heldBy(gate);
    });

    QCoro::Task<> running = m_service->fetchCustomerBalances(m_env->session);
    QTRY_VERIFY(held);
    state.find(QStringLiteral("B"))->openingBalance = 9000;
    QCOMPARE(QCoro::waitFor(m_service->refreshBalance(QStringLiteral("B"))), std::optional<double>(9000.0));
    gate.open();
    QCoro::waitFor(std::move(running));
    // Polled, because the repeated ask starts after the refresh has ended and so is not covered by
    // waiting for the refresh.
    QTRY_COMPARE(m_service->balances().value(QStringLiteral("B")), 9000.0);
    QCOMPARE(names(m_service->customers()), (QStringList{"B", "A"}));
    // Once by the refresh, once after the booking and once more when the refresh has ended.
    QCOMPARE(customersAsked(statementRequests()).count(QStringLiteral("B")), 3);
    QVERIFY(!m_service->isOutOfDate());
}

void TestCustomerDataService::destroyedDuringRefreshStopsSafely()
{
    SampleCustomersState &state = useBackend(20);
    // The delay keeps the first five answers open long enough for the service to be destroyed
    // while they are on their way.
    for (const SampleCustomer &c : std::as_const(state.customers))
        state.statementDelayMs.insert(c.customerName, 50);
    m_env->clock.setAutoAdvance(false);
    QCoro::Task<> task = m_service->fetchCustomerBalances(m_env->session);
    QTRY_COMPARE(statementRequests().size(), 5);

    // Five answers and the wait between groups are still to come.
    m_service.reset();
    QTRY_COMPARE(m_env->server.inFlight(), 0);
    // Ends the pause before the second group, and the short wait after it lets a wrongly resumed
    // coroutine run. Still 5 requests means that nothing went on after the service was gone.
    m_env->clock.advance(100ms);
    QTest::qWait(50);
    QCOMPARE(statementRequests().size(), 5);
    // The caller's task has to finish as well; otherwise anyone awaiting the refresh would hang.
    QVERIFY(task.isReady());
}

// Runs the tests with an event loop but no GUI, so they need no display. The moc include after it
// is required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCustomerDataService)
#include "tst_CustomerDataService.moc"
