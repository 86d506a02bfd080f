#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "SampleExpenses.h"
#include "core/expenses/ExpenseService.h"

#include <QJsonArray>
#include <QTest>
#include <memory>
#include <qcorotask.h>

namespace {
const QDate kDay(2026, 1, 15);
}

class TestExpenseService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void claimTypes_data();
    void claimTypes();
    void claimTypesWithoutConnection();
    void postAgainstTheSampleServer();
    void postReplies_data();
    void postReplies();
    void postedExpenses();
    void postedFilterAndTotals();
    void postedUnderAnotherFormOfTheName();
    void postedFilterWithoutFullName();
    void silentServer();
    void lineOfZeroOrLessIsNeverPosted();
    void postedFailures_data();
    void postedFailures();

private:
    std::unique_ptr<ApiTestEnv> m_env;
    std::unique_ptr<ExpenseService> m_service;
};

void TestExpenseService::init()
{
    m_env = std::make_unique<ApiTestEnv>(QDateTime(kDay, QTime(10, 0)),
                                         ApiTestEnv::sampleWith(QStringLiteral("expenses_date"), kDay));
    m_service = std::make_unique<ExpenseService>(m_env->api);
}

void TestExpenseService::cleanup()
{
    m_service.reset();
    m_env.reset();
}

void TestExpenseService::claimTypes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QStringList>("names");
    const QStringList builtIn = ExpenseClaims::defaultClaimTypeNames();
    QTest::newRow("names in order, missing name empty")
        << 200 << QByteArray(R"({"message":[{"name":"Fuel"},{},{"name":null},{"name":"Airtime"}]})") << false
        << QStringList{"Fuel", "", "", "Airtime"};
    QTest::newRow("empty list") << 200 << QByteArray(R"({"message":[]})") << false << QStringList{};
    QTest::newRow("message not a list keeps") << 200 << QByteArray(R"({"message":"x"})") << true << QStringList{};
    QTest::newRow("other status keeps") << 500 << QByteArray(R"({"message":[{"name":"A"}]})") << true << QStringList{};
    QTest::newRow("not JSON: built-in") << 200 << QByteArray("<html>") << false << builtIn;
    QTest::newRow("element not an object: built-in") << 200 << QByteArray(R"({"message":["A"]})") << false << builtIn;
    QTest::newRow("name not text: built-in") << 200 << QByteArray(R"({"message":[{"name":5}]})") << false << builtIn;
}

void TestExpenseService::claimTypes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, keep);
    QFETCH(QStringList, names);
    m_env->server.onMethod("GET", QString::fromLatin1(ExpenseService::kClaimTypesFunction),
                           [=](const FakeRequest &) { return FakeResponse::raw(body, "application/json", status); });
    const std::optional<QStringList> result = QCoro::waitFor(m_service->fetchClaimTypes());
    QCOMPARE(!result.has_value(), keep);
    if (result)
        QCOMPARE(*result, names);
    const FakeRequest req = m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kClaimTypesFunction)).value(0);
    QVERIFY(m_env->backend->hasBasicAuth(req));
    QCOMPARE(req.header("sidtoken"), QByteArray(SampleBackend::kSessionId));
}

void TestExpenseService::claimTypesWithoutConnection()
{
    m_env->server.onMethod("GET", QString::fromLatin1(ExpenseService::kClaimTypesFunction),
                           [](const FakeRequest &) { return FakeResponse::drop(); });
    QCOMPARE(QCoro::waitFor(m_service->fetchClaimTypes()), ExpenseClaims::defaultClaimTypeNames());
}

void TestExpenseService::postAgainstTheSampleServer()
{
    const QList<ExpenseItem> items{{QStringLiteral("Lunch"), 1500, QStringLiteral("Team")},
                                   {QStringLiteral("Airtime"), 2250.5, QStringLiteral("Calls")}};
    LogCapture log;
    const ExpenseService::PostResult r =
        QCoro::waitFor(m_service->postExpenses(items, QStringLiteral("2026-01-05"), QStringLiteral("EXP-1")));
    QVERIFY2(r.posted(), qPrintable(r.error));
    QCOMPARE(log.findLeak({m_env->session.creds.apiKey, m_env->session.creds.apiSecret, m_env->session.creds.sessionId}), QString());
    QCOMPARE(r.expenseNumber, QStringLiteral("HR-EXP-2026-00004"));
    const QJsonObject sent = SampleExpenses::of(*m_env->backend).posted.last().toObject();
    QCOMPARE(sent.value(QStringLiteral("grand_total")).toDouble(), 3750.5);
    QCOMPARE(sent.value(QStringLiteral("items")).toArray().size(), 2);
    const FakeRequest req = m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kCreateFunction)).value(0);
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));

    // The new claim is listed under its posting date.
    const auto listed = QCoro::waitFor(m_service->fetchPostedExpenses(
        QStringLiteral("2026-01-05"), QStringLiteral("2026-01-05"), QString::fromLatin1(SampleBackend::kDemoFullName), QString()));
    QCOMPARE(listed.kind, ExpenseService::PostedResult::Kind::Loaded);
    QCOMPARE(listed.expenses.size(), 1);
    QCOMPARE(listed.expenses.first().name, QStringLiteral("HR-EXP-2026-00004"));
}

void TestExpenseService::postReplies_data()
{
    using K = ExpenseService::PostResult::Kind;
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("200 with another member") << 200 << QByteArray(R"({"message":{"owner":"x"}})") << int(K::Posted) << "N/A";
    QTest::newRow("417 top-level exc") << 417 << QByteArray(R"({"exc":"ValidationError: closed period"})")
                                       << int(K::Refused) << "ValidationError: closed period";
    QTest::newRow("403 nothing") << 403 << QByteArray(R"({"x":1})") << int(K::Refused) << "Unknown error occurred";
    QTest::newRow("500 not JSON") << 500 << QByteArray("Internal error") << int(K::Failed) << "";
    // 200 with the server's own object is a posted claim unless it refuses:
    // reading it as a failure would invite posting the claim twice. Without
    // it (a hotspot's page, nothing), or with one that says neither yes nor
    // no (empty, a text, JSON of another shape), the claim may have been
    // recorded, and is neither posted nor refused.
    const QString unread = QStringLiteral("The server's answer could not be read. The claim may have been recorded: "
                                          "check the posted expenses before retrying.");
    const QString neither = QStringLiteral("The server's answer said neither yes nor no. The claim may have been "
                                           "recorded: check the posted expenses before retrying.");
    QTest::newRow("200 not JSON") << 200 << QByteArray("<html>") << int(K::Failed) << unread;
    QTest::newRow("200 empty body") << 200 << QByteArray() << int(K::Failed) << unread;
    QTest::newRow("200 JSON list") << 200 << QByteArray("[1]") << int(K::Failed) << neither;
    QTest::newRow("200 without name") << 200 << QByteArray(R"({"message":{}})") << int(K::Failed) << neither;
    QTest::newRow("200 with text message") << 200 << QByteArray(R"({"message":"ok"})") << int(K::Failed) << neither;
    // A no with status 200, in any of the server's words: its own.
    QTest::newRow("200 status error") << 200 << QByteArray(R"({"message":{"status":"error","message":"Closed period"}})")
                                      << int(K::Refused) << "Closed period";
    QTest::newRow("200 success false") << 200 << QByteArray(R"({"message":{"success":false,"message":"Closed period"}})")
                                       << int(K::Refused) << "Closed period";
    QTest::newRow("200 error beside a name") << 200 << QByteArray(R"({"message":{"name":"HR-EXP-1","error":"Closed period"}})")
                                             << int(K::Refused) << "Closed period";
    QTest::newRow("200 number in place of the name") << 200 << QByteArray(R"({"message":{"name":-1}})") << int(K::Posted)
                                                     << "N/A";
}

void TestExpenseService::postReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, text);
    m_env->server.onMethod("POST", QString::fromLatin1(ExpenseService::kCreateFunction),
                           [=](const FakeRequest &) { return FakeResponse::raw(body, "application/json", status); });
    const QList<ExpenseItem> items{{QStringLiteral("Lunch"), 10, QStringLiteral("x")}};
    const auto r = QCoro::waitFor(m_service->postExpenses(items, QStringLiteral("2026-01-15"), QStringLiteral("EXP-1")));
    QCOMPARE(int(r.kind), kind);
    if (status == 200 || kind != int(ExpenseService::PostResult::Kind::Failed))
        QCOMPARE(r.mayBeRecorded(), status == 200 && kind == int(ExpenseService::PostResult::Kind::Failed));
    if (r.posted())
        QCOMPARE(r.expenseNumber, text);
    else if (!text.isEmpty())
        QCOMPARE(r.error, text);
    else
        QVERIFY(!r.error.isEmpty());
}

void TestExpenseService::postedExpenses()
{
    const auto r = QCoro::waitFor(m_service->fetchPostedExpenses(QStringLiteral("2026-01-15"), QStringLiteral("2026-01-15"),
                                                                 QString::fromLatin1(SampleBackend::kDemoFullName), QString()));
    QCOMPARE(r.kind, ExpenseService::PostedResult::Kind::Loaded);
    QCOMPARE(r.expenses.size(), 2); // the other employee's claim is not listed
    const FakeRequest req = m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kBranchExpensesFunction)).value(0);
    QCOMPARE(req.queryValue(QStringLiteral("from_date")), QStringLiteral("2026-01-15"));
    QCOMPARE(req.queryValue(QStringLiteral("to_date")), QStringLiteral("2026-01-15"));
    QVERIFY(m_env->backend->hasBasicAuth(req));
    const PostedExpense &first = r.expenses.first();
    QCOMPARE(first.grandTotal, 55000.0);
    QCOMPARE(first.items.size(), 2);
    QCOMPARE(r.expenses.at(1).grandTotal, 4000.0); // total 0: the lines add up
}

void TestExpenseService::postedFilterAndTotals()
{
    const QByteArray body = R"({"message":[
        {"name":"A","employee_name":"JANE ACHIENG","grand_total":0,"items":[{"amount":1500},{"amount":2500}]},
        {"name":"B","employee_name":"Janet Achieng-Okot","grand_total":0},
        {"name":"C","employee_name":"Peter","owner":"jane achieng","grand_total":3000,"items":[{"amount":5000}]},
        {"name":"D","employee_name":"Pete","owner":"jane@shop","date":null,"items":null}]})";
    const auto reply = [&](const QString &fullName, const QString &email = QStringLiteral("nobody@shop")) {
        ApiReply r;
        r.httpStatus = 200;
        r.json = QJsonDocument::fromJson(body);
        r.isJson = true;
        return ExpenseService::readPostedExpenses(r, fullName, email);
    };
    const auto names = [](const ExpenseService::PostedResult &r) {
        QStringList out;
        for (const PostedExpense &e : r.expenses)
            out << e.name;
        return out;
    };
    // The employee name equal to the full name, or the owner equal to the
    // e-mail, in any letter case; an owner holding the full name is nobody's e-mail.
    const auto jane = reply(QStringLiteral("Jane Achieng"), QStringLiteral("Jane@Shop"));
    QCOMPARE(names(jane), (QStringList{"A", "D"}));
    QCOMPARE(jane.expenses.at(0).grandTotal, 4000.0);
    QCOMPARE(names(reply(QStringLiteral("Jane Achieng"))), QStringList{"A"});
    // Equality, not containment: a part of a name matches nobody's claims,
    // and "Jane" does not see "Janet"'s.
    QVERIFY(reply(QStringLiteral("Achieng")).expenses.isEmpty());
    QVERIFY(reply(QStringLiteral("e")).expenses.isEmpty());
    QVERIFY(reply(QStringLiteral("Jane")).expenses.isEmpty());
    const auto janet = reply(QStringLiteral("janet achieng-okot"));
    QCOMPARE(names(janet), QStringList{"B"});
    QCOMPARE(janet.expenses.at(0).grandTotal, 0.0);
    const auto pete = reply(QStringLiteral("Pete"));
    QCOMPARE(names(pete), QStringList{"D"});
    QCOMPARE(pete.expenses.at(0).date, QString());
    QVERIFY(pete.expenses.at(0).items.isEmpty());
}

// The employee record names the user with a middle initial their account
// lacks: the claims they posted themselves are still theirs.
void TestExpenseService::postedUnderAnotherFormOfTheName()
{
    ApiTestEnv env(QDateTime(kDay, QTime(10, 0)), [] {
        SampleBackend::Options o = ApiTestEnv::sampleWith(QStringLiteral("expenses_date"), kDay);
        o.extra.insert(QStringLiteral("expenses_employee_name"), QStringLiteral("Demo K. Cashier"));
        return o;
    }());
    ExpenseService service(env.api);
    const auto mine = QCoro::waitFor(service.fetchPostedExpenses(QStringLiteral("2026-01-15"), QStringLiteral("2026-01-15"),
                                                                 QString::fromLatin1(SampleBackend::kDemoFullName),
                                                                 QString::fromLatin1(SampleBackend::kDemoUser)));
    QCOMPARE(mine.kind, ExpenseService::PostedResult::Kind::Loaded);
    QStringList names;
    for (const PostedExpense &e : mine.expenses)
        names << e.name + u' ' + e.employeeName;
    // Okello's own claim stays his.
    QCOMPARE(names, (QStringList{"HR-EXP-2026-00001 Demo K. Cashier", "HR-EXP-2026-00003 Demo K. Cashier"}));
}

void TestExpenseService::postedFilterWithoutFullName()
{
    // Without a full name only the user's own claims (owner = their e-mail,
    // in any letter case) pass, never the whole branch's answer.
    const QByteArray body = R"({"message":[
        {"name":"A","employee_name":"Jane","owner":"jane@shop"},
        {"name":"B","employee_name":"Peter","owner":"peter@shop"},
        {"name":"C","employee_name":"","owner":"JANE@SHOP"},
        {"name":"D","employee_name":"jane@shop","owner":"jane@shop.other"},
        {"name":"E"}]})";
    m_env->server.onMethod("GET", QString::fromLatin1(ExpenseService::kBranchExpensesFunction),
                           [=](const FakeRequest &) { return FakeResponse::raw(body, "application/json", 200); });
    const auto names = [](const ExpenseService::PostedResult &r) {
        QStringList out;
        for (const PostedExpense &e : r.expenses)
            out << e.name;
        return out;
    };
    const auto mine = QCoro::waitFor(m_service->fetchPostedExpenses(QStringLiteral("2026-01-15"),
                                                                    QStringLiteral("2026-01-15"), QString(),
                                                                    QStringLiteral("jane@shop")));
    QCOMPARE(mine.kind, ExpenseService::PostedResult::Kind::Loaded);
    QCOMPARE(names(mine), (QStringList{"A", "C"}));
    const auto nobody = QCoro::waitFor(m_service->fetchPostedExpenses(QStringLiteral("2026-01-15"),
                                                                      QStringLiteral("2026-01-15"), QString(), QString()));
    QCOMPARE(nobody.kind, ExpenseService::PostedResult::Kind::Loaded);
    QVERIFY(nobody.expenses.isEmpty());
}

void TestExpenseService::silentServer()
{
    QCOMPARE(CallTimeouts::kRead, std::chrono::milliseconds(30000));
    QCOMPARE(CallTimeouts::kPost, std::chrono::milliseconds(120000));
    for (const char *fn : {ExpenseService::kClaimTypesFunction, ExpenseService::kCreateFunction,
                           ExpenseService::kBranchExpensesFunction}) {
        m_env->server.onMethod(QString::fromLatin1(fn) == QLatin1String(ExpenseService::kCreateFunction) ? "POST" : "GET",
                               QString::fromLatin1(fn), [](const FakeRequest &) { return FakeResponse::silence(); });
    }
    m_service->setTimeouts({std::chrono::milliseconds(200), std::chrono::milliseconds(300)});

    // The claim types fall back to the built-in list.
    QCOMPARE(QCoro::waitFor(m_service->fetchClaimTypes()), ExpenseClaims::defaultClaimTypeNames());

    const QList<ExpenseItem> items{{QStringLiteral("Lunch"), 10, QStringLiteral("x")}};
    const auto post = QCoro::waitFor(m_service->postExpenses(items, QStringLiteral("2026-01-15"), QStringLiteral("E")));
    QCOMPARE(post.kind, ExpenseService::PostResult::Kind::Failed);
    QVERIFY(post.timedOut);
    QCOMPARE(post.error, QStringLiteral("The server did not answer in time. The claim may have been recorded: check "
                                        "the posted expenses before retrying."));
    QCOMPARE(m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kCreateFunction)).size(), 1);

    const auto listed = QCoro::waitFor(m_service->fetchPostedExpenses(QStringLiteral("2026-01-15"),
                                                                      QStringLiteral("2026-01-15"), QStringLiteral("x"),
                                                                      QString()));
    QCOMPARE(listed.kind, ExpenseService::PostedResult::Kind::Failed);
    QCOMPARE(listed.error, apiErrorText(ApiError::Timeout));
}

void TestExpenseService::postedFailures_data()
{
    using K = ExpenseService::PostedResult::Kind;
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::newRow("201 is a failure") << 201 << QByteArray(R"({"message":[]})") << int(K::HttpError);
    QTest::newRow("message absent") << 200 << QByteArray(R"({"x":[]})") << int(K::Unchanged);
    QTest::newRow("not JSON") << 200 << QByteArray("nope") << int(K::Failed);
    QTest::newRow("element not an object") << 200 << QByteArray(R"({"message":[{"name":"A"},3]})") << int(K::Failed);
    QTest::newRow("text field of another kind") << 200 << QByteArray(R"({"message":[{"name":7}]})") << int(K::Failed);
    QTest::newRow("total as text") << 200 << QByteArray(R"({"message":[{"grand_total":"10"}]})") << int(K::Failed);
    QTest::newRow("summed amount as text")
        << 200 << QByteArray(R"({"message":[{"grand_total":0,"items":[{"amount":"5"}]}]})") << int(K::Failed);
}

void TestExpenseService::postedFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    m_env->server.onMethod("GET", QString::fromLatin1(ExpenseService::kBranchExpensesFunction),
                           [=](const FakeRequest &) { return FakeResponse::raw(body, "application/json", status); });
    const auto r = QCoro::waitFor(
        m_service->fetchPostedExpenses(QStringLiteral("2026-01-15"), QStringLiteral("2026-01-15"), QStringLiteral("a"),
                                       QString()));
    QCOMPARE(int(r.kind), kind);
    QVERIFY(r.expenses.isEmpty());
    QCOMPARE(r.httpStatus, status);
    if (kind == int(ExpenseService::PostedResult::Kind::Failed))
        QVERIFY(!r.error.isEmpty());
}

void TestExpenseService::lineOfZeroOrLessIsNeverPosted()
{
    for (double bad : {0.0, -5.0}) {
        const QList<ExpenseItem> items{{QStringLiteral("Lunch"), 1500, QStringLiteral("a")},
                                       {QStringLiteral("Fuel"), bad, QStringLiteral("b")}};
        const auto r = QCoro::waitFor(m_service->postExpenses(items, QStringLiteral("2026-01-15"), QStringLiteral("E")));
        QVERIFY(!r.posted());
        QCOMPARE(r.error, QStringLiteral("Please enter a valid amount"));
    }
    QVERIFY(m_env->server.requestsTo(QString::fromLatin1(ExpenseService::kCreateFunction)).isEmpty());
}

QTEST_GUILESS_MAIN(TestExpenseService)
#include "tst_ExpenseService.moc"
