#include "ApiTestEnv.h"
#include "RecordingNotifier.h"
#include "TestProfile.h"
#include "core/pos/PaymentModeService.h"
#include "core/pos/PosCustomerService.h"
#include "core/storage/PreferenceStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

namespace {
QJsonObject customer(const QString &name)
{
    QJsonObject c;
    c.insert(QStringLiteral("name"), name);
    c.insert(QStringLiteral("customer_name"), name);
    return c;
}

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

    void paymentModeAnswers_data();
    void paymentModeAnswers();
    void paymentModesRequest();

private:
    PosCustomerService::Outcome fetch()
    {
        return QCoro::waitFor(m_customers->fetchCustomers(m_env->session));
    }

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
    m_env->session.user = QStringLiteral("cashier@shop.test");
    m_profile = std::make_unique<TestProfile>();
    m_notifier.clear();
    m_customers = std::make_unique<PosCustomerService>(&m_env->api, m_profile->prefs.get(), &m_notifier);
    m_modes = std::make_unique<PaymentModeService>(&m_env->api);
}

void TestPosCustomers::cleanup()
{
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
    for (const QString &sid : {QStringLiteral("sid-3"), QString()}) {
        m_env->session.creds.sessionId = sid;
        fetch();
        const FakeRequest req = m_env->server.requests().last();
        QCOMPARE(req.path, QStringLiteral("/api/method/zirurevadudadi_mobile_app.custom_api.customer.get_customer_details"));
        QCOMPARE(req.queryValue("limit"), QStringLiteral("1000"));
        QCOMPARE(req.queryValue("offset"), QStringLiteral("0"));
        QVERIFY(req.hasQuery("search"));
        QCOMPARE(req.queryValue("search"), QString());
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
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("expectedCustomers");
    QTest::addColumn<QStringList>("expectedStored");
    QTest::addColumn<QString>("notification");

    const QStringList before{QStringLiteral("Old One")};
    QTest::newRow("list") << 200 << QByteArray(R"({"message":[{"name":"C1","customer_name":"Walk-in"},{"name":"C2","customer_name":"Apio Ruth"}]})")
                          << int(PosCustomerService::Outcome::Loaded) << QStringList{"Walk-in", "Apio Ruth"}
                          << QStringList{"Walk-in", "Apio Ruth"} << QString();
    QTest::newRow("empty list keeps stored copy")
        << 200 << QByteArray(R"({"message":[]})") << int(PosCustomerService::Outcome::Loaded) << QStringList{} << before
        << QString();
    QTest::newRow("not a list") << 200 << QByteArray(R"({"message":{"name":"x"}})")
                                << int(PosCustomerService::Outcome::Failed) << before << before
                                << QStringLiteral("Error fetching customers: the customer list is not a list");
    QTest::newRow("417 silent") << 417 << QByteArray(R"({"exc_type":"ValidationError"})")
                                << int(PosCustomerService::Outcome::Rejected) << before << before << QString();
    QTest::newRow("500") << 500 << QByteArray("{}") << int(PosCustomerService::Outcome::Failed) << before << before
                         << QStringLiteral("Error fetching customers: Exception: Failed to load customers: 500");
    QTest::newRow("not json") << 200 << QByteArray("<html>") << int(PosCustomerService::Outcome::Failed) << before
                              << before << QStringLiteral("*");
}

void TestPosCustomers::customerAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(QStringList, expectedCustomers);
    QFETCH(QStringList, expectedStored);
    QFETCH(QString, notification);

    // The list in use before the load: the stored copy.
    const QString key = PosCustomerService::cacheKey(m_env->session.user);
    QCOMPARE(key, QStringLiteral("customers_cashier@shop.test"));
    m_profile->prefs->setString(key, QStringLiteral(R"([{"name":"O","customer_name":"Old One"}])"));
    QVERIFY(m_customers->loadLocalCustomers(m_env->session.user));
    QCOMPARE(names(m_customers->customers()), QStringList{"Old One"});

    m_env->server.onMethod("GET", "customer.get_customer_details", [status, body](const FakeRequest &) {
        return FakeResponse::raw(body, "application/json", status);
    });
    QSignalSpy loading(m_customers.get(), &PosCustomerService::loadingChanged);
    QCOMPARE(int(fetch()), outcome);
    QCOMPARE(names(m_customers->customers()), expectedCustomers);
    QVERIFY(!m_customers->isLoadingCustomers());
    QCOMPARE(loading.size(), 2);

    const QJsonArray stored = QJsonDocument::fromJson(m_profile->prefs->getString(key).value_or(QString()).toUtf8()).array();
    QStringList storedNames;
    for (const QJsonValue &v : stored)
        storedNames << v.toObject().value("customer_name").toString();
    QCOMPARE(storedNames, expectedStored);

    const QList<RecordingNotifier::Shown> shown = m_notifier.shown();
    if (notification.isEmpty()) {
        QVERIFY2(shown.isEmpty(), qPrintable(m_notifier.messages().join('|')));
    } else {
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
    int n = 0;
    m_env->server.onMethod("GET", "customer.get_customer_details", [&n](const FakeRequest &) {
        ++n;
        QJsonArray rows{customer(QStringLiteral("Answer %1").arg(n))};
        FakeResponse r = FakeResponse::message(rows);
        r.delayMs = n == 1 ? 150 : 10; // the first asked answers last
        return r;
    });
    QCoro::Task<PosCustomerService::Outcome> first = m_customers->fetchCustomers(m_env->session);
    QCoro::Task<PosCustomerService::Outcome> second = m_customers->fetchCustomers(m_env->session);
    QCoro::waitFor(second);
    QVERIFY(m_customers->isLoadingCustomers());
    QCoro::waitFor(first);
    QVERIFY(!m_customers->isLoadingCustomers());
    QCOMPARE(names(m_customers->customers()), QStringList{"Answer 1"});
}

void TestPosCustomers::storedCopyIsPerUser()
{
    m_profile->prefs->setString(PosCustomerService::cacheKey("other@shop.test"), R"([{"customer_name":"Theirs"}])");
    QVERIFY(!m_customers->loadLocalCustomers(m_env->session.user));
    QVERIFY(m_customers->customers().isEmpty());
    m_profile->prefs->setString(PosCustomerService::cacheKey(m_env->session.user), QStringLiteral("not json"));
    QVERIFY(!m_customers->loadLocalCustomers(m_env->session.user));
}

void TestPosCustomers::sampleBackendAnswersBoth()
{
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
    QVERIFY(m_modes->isServerList());

    // Wrong credentials: the sample server refuses. The server's modes in use
    // stay; without them the checkout still has the built-in ones.
    m_env->session.creds.apiSecret = QStringLiteral("wrong");
    QVERIFY(!QCoro::waitFor(m_modes->fetchPaymentModes(m_env->session)));
    QCOMPARE(names(m_modes->paymentModes(), "name"), served);
    PaymentModeService fresh(&m_env->api);
    QVERIFY(!QCoro::waitFor(fresh.fetchPaymentModes(m_env->session)));
    QCOMPARE(names(fresh.paymentModes(), "name"), (QStringList{"Cash", "Bank Transfer", "Mobile Money"}));
    QVERIFY(!fresh.isServerList());
}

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
    QVERIFY(m_modes->paymentModes().isEmpty());
    QSignalSpy changed(m_modes.get(), &PaymentModeService::paymentModesChanged);
    QCoro::waitFor(m_modes->fetchPaymentModes(m_env->session));
    QCOMPARE(names(m_modes->paymentModes(), "name"), expected);
    QCOMPARE(changed.size(), 1);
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
    QVERIFY(req.query.isEmpty());
    QCOMPARE(req.header("authorization"), QByteArray("Basic ") + QByteArray("key-1:secret-2").toBase64());
    QCOMPARE(req.header("sidtoken"), QByteArray("sid-3"));
    QCOMPARE(PaymentModeService::paymentModesRequest(m_env->session).timeout, std::chrono::milliseconds(30000));
    QCOMPARE(PosCustomerService::customersRequest(m_env->session).timeout, std::chrono::milliseconds(30000));
}

QTEST_GUILESS_MAIN(TestPosCustomers)
#include "tst_PosCustomers.moc"
