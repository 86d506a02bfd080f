/*
 * Runs the services for the customer list and the payment modes against a fake server, with
 * preferences and notifications that the tests can inspect. init() creates both services on one
 * ApiClient, and a test registers an answer, awaits a load and then looks at the list in use. For
 * customers it also checks the stored copy, the loading flag and what the user was told. The two
 * differ on failure: a failed customer load keeps the list there was, while payment modes fall
 * back to built-in ones unless a server list is already in use.
 */
#include "ApiTestEnv.h"
#include "RecordingNotifier.h"
#include "TestProfile.h"
#include "core/api/ServerPingProbe.h"
#include "core/pos/PaymentModeService.h"
#include "core/pos/PosCustomerService.h"
#include "core/storage/PreferenceStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

namespace {
// Both keys get the same text, so names() finds it under either one.
QJsonObject customer(const QString &name)
{
    QJsonObject c;
    c.insert(QStringLiteral("name"), name);
    c.insert(QStringLiteral("customer_name"), name);
    return c;
}

// A missing key yields an empty string instead of skipping the entry, so positions and length
// still match the list. Payment modes are read with the key "name".
QStringList names(const QList<QJsonObject> &list, const char *key = "customer_name")
{
    QStringList out;
    for (const QJsonObject &o : list)
        out << o.value(QLatin1String(key)).toString();
    return out;
}
} // namespace

class TestPosCustomers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void customersRequestHeadersAndAddress();
    void timeParameterChangesEveryCall();
    void customerAnswers_data();
    void customerAnswers();
    void overlappingLoadsKeepLoadingFlagUntilBothEnd();
    void storedCopyIsPerUser();
    void sampleBackendAnswersBoth();
    void pageLoadsFollowTheLine_data();
    void pageLoadsFollowTheLine();

    void paymentModeAnswers_data();
    void paymentModeAnswers();
    void paymentModesRequest();

private:
    // Blocks the test but keeps the event loop turning, which the fake server in this same process
    // needs in order to answer.
    PosCustomerService::Outcome fetch()
    {
        return QCoro::waitFor(m_customers->fetchCustomers(m_env->session));
    }

    // The services below hold plain pointers into m_env, m_profile and m_notifier. Members are
    // destroyed from the last to the first, so this order also keeps the services from outliving
    // what they use.
    std::unique_ptr<ApiTestEnv> m_env;
    std::unique_ptr<TestProfile> m_profile;
    RecordingNotifier m_notifier;
    std::unique_ptr<PosCustomerService> m_customers;
    std::unique_ptr<PaymentModeService> m_modes;
};

void TestPosCustomers::init()
{
    m_env = std::make_unique<ApiTestEnv>(ApiTestEnv::Setup{
        .now = QDateTime(QDate(2026, 3, 2), QTime(9, 0)), .sampleBackend = false, .clientSession = false});
    m_env->session.creds = {QStringLiteral("key-1"), QStringLiteral("secret-2"), QStringLiteral("sid-3")};
    // The user name becomes part of the preference key under which the customer list is stored.
    m_env->session.user = QStringLiteral("cashier@shop.test");
    m_profile = std::make_unique<TestProfile>();
    // The notifier is a plain member that lives through all tests, so messages of an earlier run
    // must be dropped here.
    m_notifier.clear();
    m_customers = std::make_unique<PosCustomerService>(&m_env->api, m_profile->prefs.get(), &m_notifier);
    m_modes = std::make_unique<PaymentModeService>(&m_env->api);
}

void TestPosCustomers::cleanup()
{
    // The services go first, because they point to the ApiClient in m_env and the preferences in
    // m_profile.
    m_customers.reset();
    m_modes.reset();
    m_env.reset();
    m_profile.reset();
}

void TestPosCustomers::customersRequestHeadersAndAddress()
{
    m_env->server.onMethod("GET", "customer.get_customer_details", [](const FakeRequest &) {
        return FakeResponse::message(QJsonArray{});
    });
    // The first pass has a session id, the second none; everything else about the request must
    // stay the same.
    for (const QString &sid : {QStringLiteral("sid-3"), QString()}) {
        m_env->session.creds.sessionId = sid;
        fetch();
        // The server keeps every request, so the one from this pass is the last.
        const FakeRequest req = m_env->server.requests().last();
        QCOMPARE(req.path, QStringLiteral("/api/method/zirurevadudadi_mobile_app.custom_api.customer.get_customer_details"));
        QCOMPARE(req.queryValue("limit"), QStringLiteral("1000"));
        QCOMPARE(req.queryValue("offset"), QStringLiteral("0"));
        // The search parameter has to be present even though its value is empty, and comparing the
        // value alone would not show that.
        QVERIFY(req.hasQuery("search"));
        QCOMPARE(req.queryValue("search"), QString());
        // The manual clock stands still during the call, so the parameter can be compared exactly
        // with the time in milliseconds.
        QCOMPARE(req.queryValue("_"), QString::number(m_env->clock.now().toMSecsSinceEpoch()));
        QCOMPARE(req.header("authorization"), QByteArray("Basic ") + QByteArray("key-1:secret-2").toBase64());
        // Without a session the value is empty (the transport may drop an empty header).
        QCOMPARE(req.header("sidtoken"), sid.toUtf8());
        QCOMPARE(req.header("cache-control"), QByteArray("no-cache"));
        QCOMPARE(req.header("pragma"), QByteArray("no-cache"));
    }
}

void TestPosCustomers::timeParameterChangesEveryCall()
{
    m_env->server.onMethod("GET", "customer.get_customer_details", [](const FakeRequest &) {
        return FakeResponse::message(QJsonArray{});
    });
    fetch();
    // One millisecond is the smallest step the parameter can show. Without it both calls would
    // carry the same value, as the clock does not move by itself.
    m_env->clock.advance(std::chrono::milliseconds(1));
    fetch();
    const QList<FakeRequest> reqs = m_env->server.requests();
    QCOMPARE(reqs.size(), 2);
    QVERIFY(reqs.at(0).queryValue("_") != reqs.at(1).queryValue("_"));
}

void TestPosCustomers::customerAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // The outcome travels as an int and is compared as one; the rows cast it from the enum.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("expectedCustomers");
    QTest::addColumn<QStringList>("expectedStored");
    // An empty text means that nothing may be shown, and "*" that only the start of the message is
    // checked because the rest depends on the parser.
    QTest::addColumn<QString>("notification");
    QTest::addColumn<QByteArray>("contentType");

    const QStringList before{QStringLiteral("Old One")};
    QTest::newRow("list") << 200 << QByteArray(R"({"message":[{"name":"C1","customer_name":"Walk-in"},{"name":"C2","customer_name":"Apio Ruth"}]})")
                          << int(PosCustomerService::Outcome::Loaded) << QStringList{"Walk-in", "Apio Ruth"}
                          << QStringList{"Walk-in", "Apio Ruth"} << QString() << QByteArray("application/json");
    // An empty answer is a successful load and empties the list in use, but it does not overwrite
    // the stored copy, which still holds "Old One".
    QTest::newRow("empty list keeps stored copy")
        << 200 << QByteArray(R"({"message":[]})") << int(PosCustomerService::Outcome::Loaded) << QStringList{} << before
        << QString() << QByteArray("application/json");
    QTest::newRow("not a list") << 200 << QByteArray(R"({"message":{"name":"x"}})")
                                << int(PosCustomerService::Outcome::Failed) << before << before
                                << QStringLiteral("Error fetching customers: the customer list is not a list") << QByteArray("application/json");
    // A 417 is an outcome of its own: the old list stays and no message is shown, unlike the 500
    // below.
    QTest::newRow("417 silent") << 417 << QByteArray(R"({"exc_type":"ValidationError"})")
                                << int(PosCustomerService::Outcome::Rejected) << before << before << QString() << QByteArray("application/json");
    QTest::newRow("500") << 500 << QByteArray("{}") << int(PosCustomerService::Outcome::Failed) << before << before
                         << QStringLiteral("Error fetching customers: Exception: Failed to load customers: 500") << QByteArray("application/json");
    QTest::newRow("not json") << 200 << QByteArray("<html>") << int(PosCustomerService::Outcome::Failed) << before
                              << before << QStringLiteral("*") << QByteArray("application/json");
    // The shop's list is UTF-8 whatever it is labelled; a list that cannot be
    // read whole (a name in Latin-1, an escape of half a letter) is a failed
    // read that keeps the list there was.
    const QByteArray cafe = QStringLiteral(R"({"message":[{"name":"C1","customer_name":"Café Ōkubo"}]})").toUtf8();
    // Five content types times three bodies make 15 rows. The result must depend on the bytes
    // alone, even where the label names another charset.
    for (const char *label : {"application/json", "text/html", "text/plain", "", "text/html; charset=iso-8859-1"}) {
        // Only the row title is replaced for the empty label; the answer itself is sent with the
        // empty content type.
        const char *shown = *label ? label : "unlabelled";
        QTest::addRow("a name in UTF-8, %s", shown) << 200 << cafe << int(PosCustomerService::Outcome::Loaded)
                                                     << QStringList{"Café Ōkubo"} << QStringList{"Café Ōkubo"} << QString()
                                                     << QByteArray(label);
        // The byte E9 is é in Latin-1, but in UTF-8 it opens a sequence of three bytes, which the
        // following blank breaks. The blank also ends the hex escape in the C++ literal.
        QTest::addRow("a name not UTF-8, %s", shown)
            << 200 << QByteArray("{\"message\":[{\"name\":\"C1\",\"customer_name\":\"Caf\xe9 Okubo\"}]}")
            << int(PosCustomerService::Outcome::Failed) << before << before << QStringLiteral("*") << QByteArray(label);
        // In a raw string the backslash stays, so the JSON parser sees the escape itself: the
        // first half of a surrogate pair with no second half after it.
        QTest::addRow("a lone surrogate escape, %s", shown)
            << 200 << QByteArray(R"({"message":[{"name":"C1","customer_name":"Caf\ud800 Okubo"}]})")
            << int(PosCustomerService::Outcome::Failed) << before << before << QStringLiteral("*") << QByteArray(label);
    }
}

void TestPosCustomers::customerAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(QStringList, expectedCustomers);
    QFETCH(QStringList, expectedStored);
    QFETCH(QString, notification);
    QFETCH(QByteArray, contentType);

    // The list in use before the load: the stored copy.
    const QString key = PosCustomerService::cacheKey(m_env->session.user);
    QCOMPARE(key, QStringLiteral("customers_cashier@shop.test"));
    m_profile->prefs->setString(key, QStringLiteral(R"([{"name":"O","customer_name":"Old One"}])"));
    // Puts "Old One" in use before the request, so a failed load has a list to keep and a good one
    // has something to replace.
    QVERIFY(m_customers->loadLocalCustomers(m_env->session.user));
    QCOMPARE(names(m_customers->customers()), QStringList{"Old One"});

    m_env->server.onMethod("GET", "customer.get_customer_details", [status, body, contentType](const FakeRequest &) {
        return FakeResponse::raw(body, contentType, status);
    });
    // Created after the local copy was read, so it sees the fetch alone: one signal for loading
    // going up and one for it coming down.
    QSignalSpy loading(m_customers.get(), &PosCustomerService::loadingChanged);
    QCOMPARE(int(fetch()), outcome);
    QCOMPARE(names(m_customers->customers()), expectedCustomers);
    QVERIFY(!m_customers->isLoadingCustomers());
    QCOMPARE(loading.size(), 2);

    // Reads the preference directly instead of asking the service, so the stored copy is checked
    // apart from the list in use.
    const QJsonArray stored = QJsonDocument::fromJson(m_profile->prefs->getString(key).value_or(QString()).toUtf8()).array();
    QStringList storedNames;
    for (const QJsonValue &v : stored)
        storedNames << v.toObject().value("customer_name").toString();
    QCOMPARE(storedNames, expectedStored);

    const QList<RecordingNotifier::Shown> shown = m_notifier.shown();
    if (notification.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(m_notifier.messages().join('|')));
    } else {
        // A failure is told exactly once, as an error shown for three seconds.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().options.isError);
        QCOMPARE(shown.first().options.durationMs, 3000);
        if (notification == QLatin1String("*"))
            QVERIFY(shown.first().message.startsWith("Error fetching customers: "));
        else
            QCOMPARE(shown.first().message, notification);
    }
}

void TestPosCustomers::overlappingLoadsKeepLoadingFlagUntilBothEnd()
{
    // Numbers the requests as they arrive. The handler holds it by reference, which works because
    // both loads end before this function returns.
    int n = 0;
    m_env->server.onMethod("GET", "customer.get_customer_details", [&n](const FakeRequest &) {
        ++n;
        QJsonArray rows{customer(QStringLiteral("Answer %1").arg(n))};
        FakeResponse r = FakeResponse::message(rows);
        r.delayMs = n == 1 ? 150 : 10; // the first asked answers last
        return r;
    });
    // A QCoro task starts running when it is called, so both loads are under way before the first
    // wait.
    QCoro::Task<PosCustomerService::Outcome> first = m_customers->fetchCustomers(m_env->session);
    QCoro::Task<PosCustomerService::Outcome> second = m_customers->fetchCustomers(m_env->session);
    QCoro::waitFor(second);
    // The second load is finished and the first is not, so the flag must still be up. A plain flag
    // cleared by whichever load ends first would fail here.
    QVERIFY(m_customers->isLoadingCustomers());
    QCoro::waitFor(first);
    QVERIFY(!m_customers->isLoadingCustomers());
    // The answer that arrives last wins, even though it belongs to the load that was asked first.
    QCOMPARE(names(m_customers->customers()), QStringList{"Answer 1"});
}

void TestPosCustomers::storedCopyIsPerUser()
{
    // The only stored copy belongs to another user, so loading for this one reports false and
    // leaves the list empty.
    m_profile->prefs->setString(PosCustomerService::cacheKey("other@shop.test"), R"([{"customer_name":"Theirs"}])");
    QVERIFY(!m_customers->loadLocalCustomers(m_env->session.user));
    QVERIFY(m_customers->customers().isEmpty());
    // A stored text that cannot be parsed counts as no copy at all.
    m_profile->prefs->setString(PosCustomerService::cacheKey(m_env->session.user), QStringLiteral("not json"));
    QVERIFY(!m_customers->loadLocalCustomers(m_env->session.user));
}

void TestPosCustomers::sampleBackendAnswersBoth()
{
    // Registers the sample answers on the running server. The demo credentials set next replace
    // those from init(), which it would refuse.
    SampleBackend backend(m_env->server);
    m_env->session.creds = ApiTestEnv::demoCredentials();
    QCOMPARE(fetch(), PosCustomerService::Outcome::Loaded);
    QVERIFY(m_customers->customers().size() > 20);
    const QJsonObject first = m_customers->customers().first();
    QVERIFY(first.contains("customer_name"));
    QVERIFY(first.contains("mobile_no"));
    QVERIFY(QCoro::waitFor(m_modes->fetchPaymentModes(m_env->session)));
    const QStringList served = names(m_modes->paymentModes(), "name");
    QVERIFY(served.contains("Cash"));
    // Tells modes that came from the server from the built-in ones, which may have the same names.
    QVERIFY(m_modes->isServerList());

    // Wrong credentials: the sample server refuses. The server's modes in use
    // stay; without them the checkout still has the built-in ones.
    m_env->session.creds.apiSecret = QStringLiteral("wrong");
    QVERIFY(!QCoro::waitFor(m_modes->fetchPaymentModes(m_env->session)));
    QCOMPARE(names(m_modes->paymentModes(), "name"), served);
    // A new service has no server list to keep, so the same refusal leaves it with the three
    // built-in modes.
    PaymentModeService fresh(&m_env->api);
    QVERIFY(!QCoro::waitFor(fresh.fetchPaymentModes(m_env->session)));
    QCOMPARE(names(fresh.paymentModes(), "name"), (QStringList{"Cash", "Bank Transfer", "Mobile Money"}));
    QVERIFY(!fresh.isServerList());
}

void TestPosCustomers::pageLoadsFollowTheLine_data()
{
    // Whether the server's check found it unreachable moments before the
    // load; who asked for the load; whether the server answers its check
    // (the customers call itself gets no answer: the connection is cut).
    QTest::addColumn<bool>("knownUnreachable");
    QTest::addColumn<bool>("byCashier");
    QTest::addColumn<bool>("checkAnswered");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("told");
    using O = PosCustomerService::Outcome;
    // The probe already knows the server is down, so the load ends as Unreachable without a
    // request and without a message.
    QTest::newRow("page, known unreachable: not sent") << true << false << false << false << int(O::Unreachable) << false;
    QTest::newRow("cashier, known unreachable: sent and told") << true << true << false << true << int(O::Failed) << true;
    QTest::newRow("page, no answer, server unreachable: logged") << false << false << false << true << int(O::Unreachable)
                                                                 << false;
    // The customers call is cut off just as in the row above, but the server still answers its
    // check. The line is then not to blame, and the failure is told.
    QTest::newRow("page, no answer, server answers its check: told") << false << false << true << true << int(O::Failed)
                                                                     << true;
    QTest::newRow("cashier, no answer: told") << false << true << false << true << int(O::Failed) << true;
}

// The page's own loads do not wait on a line known to be down and, when the
// line keeps the answer away, leave the list in use without a word (the page
// tells once that it works offline); they are owed until a load gets through.
// What the cashier asks for is always sent, and its failure told.
void TestPosCustomers::pageLoadsFollowTheLine()
{
    QFETCH(bool, knownUnreachable);
    QFETCH(bool, byCashier);
    QFETCH(bool, checkAnswered);
    QFETCH(bool, sent);
    QFETCH(int, outcome);
    QFETCH(bool, told);

    m_env->api.setSession(&m_env->session); // the server check asks the session's server
    // The ping route reads this by reference, so the test can turn the server's check on and off
    // while it runs.
    bool serverAnswers = !knownUnreachable;
    m_env->server.on("GET", QString::fromLatin1(ServerPingProbe::kPath), [&serverAnswers](const FakeRequest &) {
        return serverAnswers ? FakeResponse::message(QStringLiteral("pong")) : FakeResponse::drop();
    });
    const QString list = QStringLiteral("customer.get_customer_details");
    m_env->server.onMethod("GET", list, [](const FakeRequest &) { return FakeResponse::drop(); });
    ServerPingProbe probe(m_env->api, m_env->clock);
    // Nothing is known to the probe until it has checked once; this failed check is what makes the
    // server known to be unreachable.
    if (knownUnreachable)
        QVERIFY(!QCoro::waitFor(probe.checkInternetConnection()));
    // From here on a check gets the row's own answer. It matters when the customers call is cut
    // off and the service has to find out whether the line is at fault.
    serverAnswers = checkAnswered;
    // The service made by init() has no probe, so this test builds its own.
    PosCustomerService customers(&m_env->api, m_profile->prefs.get(), &m_notifier, &probe);
    customers.setCustomers({customer(QStringLiteral("Kept One"))});

    const PosCustomerService::Asked asked =
        byCashier ? PosCustomerService::Asked::ByCashier : PosCustomerService::Asked::ByPage;
    QCOMPARE(int(QCoro::waitFor(customers.fetchCustomers(m_env->session, asked))), outcome);
    // Asks only whether a request was sent, not how many, since a GET may be sent again after a
    // dropped connection.
    QCOMPARE(m_env->requestsTo(list) > 0, sent);
    QCOMPARE(names(customers.customers()), QStringList{"Kept One"});
    QVERIFY(!customers.isLoadingCustomers());
    // Only a load that the line kept away is owed. One that failed for another reason has been
    // told and is not.
    QCOMPARE(customers.isOwed(), outcome == int(PosCustomerService::Outcome::Unreachable));
    QCOMPARE(m_notifier.shown().size(), told ? 1 : 0);
    if (told)
        QVERIFY(m_notifier.lastMessage().startsWith(QStringLiteral("Error fetching customers: ")));

    // Once a load gets through, nothing is owed.
    m_env->server.onMethod("GET", list, [](const FakeRequest &) {
        return FakeResponse::message(QJsonArray{customer(QStringLiteral("Served One"))});
    });
    serverAnswers = true;
    // The probe has to learn that the server is back before the next load, because a page's load
    // is held back while the server is known to be unreachable.
    QVERIFY(QCoro::waitFor(probe.checkInternetConnection()));
    QCOMPARE(QCoro::waitFor(customers.fetchCustomers(m_env->session)), PosCustomerService::Outcome::Loaded);
    QVERIFY(!customers.isOwed());
    QCOMPARE(names(customers.customers()), QStringList{"Served One"});
}

// An empty list from the server is taken as it is, whereas an error status or an unreadable body
// brings the built-in modes.
void TestPosCustomers::paymentModeAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("expected");
    const QStringList fallback{"Cash", "Bank Transfer", "Mobile Money"};
    QTest::newRow("list") << 200 << QByteArray(R"({"message":[{"name":"M-Pesa"},{"name":"Cash"}]})")
                          << QStringList{"M-Pesa", "Cash"};
    QTest::newRow("empty list") << 200 << QByteArray(R"({"message":[]})") << QStringList{};
    QTest::newRow("not a list") << 200 << QByteArray(R"({"message":"Cash"})") << fallback;
    QTest::newRow("417") << 417 << QByteArray("{}") << fallback;
    QTest::newRow("404") << 404 << QByteArray("{}") << fallback;
    QTest::newRow("not json") << 200 << QByteArray("oops") << fallback;
}

void TestPosCustomers::paymentModeAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    m_env->server.onMethod("GET", "payment_entry.mode_of_payment", [status, body](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    // The built-in modes are not there from the start; they come in only when a fetch fails.
    QVERIFY(m_modes->paymentModes().isEmpty());
    QSignalSpy changed(m_modes.get(), &PaymentModeService::paymentModesChanged);
    QCoro::waitFor(m_modes->fetchPaymentModes(m_env->session));
    QCOMPARE(names(m_modes->paymentModes(), "name"), expected);
    // One signal per fetch, whether the modes came from the server or are the built-in ones.
    QCOMPARE(changed.size(), 1);
    // The service is given no notifier, and a failed fetch stays silent since the checkout can go
    // on with the built-in modes.
    QVERIFY(m_notifier.shown().isEmpty());
}

void TestPosCustomers::paymentModesRequest()
{
    m_env->server.onMethod("GET", "payment_entry.mode_of_payment", [](const FakeRequest &) {
        return FakeResponse::message(QJsonArray{});
    });
    QCoro::waitFor(m_modes->fetchPaymentModes(m_env->session));
    const FakeRequest req = m_env->server.requests().last();
    QCOMPARE(req.path, QStringLiteral("/api/method/zirurevadudadi_mobile_app.custom_api.payment_entry.mode_of_payment"));
    // Unlike the customers call, this one sends no parameters, not even the changing time value.
    QVERIFY(req.query.isEmpty());
    QCOMPARE(req.header("authorization"), QByteArray("Basic ") + QByteArray("key-1:secret-2").toBase64());
    QCOMPARE(req.header("sidtoken"), QByteArray("sid-3"));
    // The limit is read from the built requests, so that no test has to wait 30 seconds for it.
    QCOMPARE(PaymentModeService::paymentModesRequest(m_env->session).timeout, std::chrono::milliseconds(30000));
    QCOMPARE(PosCustomerService::customersRequest(m_env->session).timeout, std::chrono::milliseconds(30000));
}

// No display is needed; the event loop of the QCoreApplication serves the fake server, the client
// and the awaited tasks alike.
QTEST_GUILESS_MAIN(TestPosCustomers)
#include "tst_PosCustomers.moc"
