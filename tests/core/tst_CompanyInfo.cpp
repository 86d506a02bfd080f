/*
 * Checks how a company record is read from JSON, refreshed from a server, stored and published.
 * Two table-driven tests pass JSON through CompanyInfo::fromMap and compare the result of one
 * getter, while the refresh tests run the coroutines against a test server and a database on the
 * test profile's paths. init() builds a new server, profile, database and holder for every run,
 * and QCoro::waitFor blocks until a coroutine ends, so the test bodies read from top to bottom.
 * The tests for failed refreshes first plant a known record, so that they can show it survives.
 */
#include "ApiTestEnv.h"
#include "LogCapture.h"
#include "RecordingNotifier.h"
#include "SampleCompany.h"
#include "TestProfile.h"
#include "core/company/CompanyFetch.h"
#include "core/company/CompanyHolder.h"
#include "core/company/CompanyInfo.h"
#include "core/storage/DatabaseHelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>

namespace {

// Text that is not JSON, or whose root is not an object, gives an empty object. A typo in a row's
// JSON therefore looks like a record without fields, not like an error.
QJsonObject parse(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Lets a data row choose a getter by its name in text. Every result is turned into text so that
// one expected column serves them all: the bool becomes "true" or "false", and the number of
// docInfo entries becomes its digits. Only getDocumentTitle uses arg.
QString getter(const CompanyInfo &c, const QString &name, const QString &arg)
{
    if (name == QLatin1String("displayName"))
        return c.displayName();
    if (name == QLatin1String("receiptTitle"))
        return c.receiptTitle();
    if (name == QLatin1String("salesInvoiceTitle"))
        return c.salesInvoiceTitle();
    if (name == QLatin1String("purchaseInvoiceTitle"))
        return c.purchaseInvoiceTitle();
    if (name == QLatin1String("getDocumentTitle"))
        return c.getDocumentTitle(arg);
    if (name == QLatin1String("showCompanyHeader"))
        return c.showCompanyHeader() ? QStringLiteral("true") : QStringLiteral("false");
    if (name == QLatin1String("phone"))
        return c.phone();
    if (name == QLatin1String("emailAddress"))
        return c.emailAddress();
    if (name == QLatin1String("receiptFooterMessage"))
        return c.receiptFooterMessage();
    if (name == QLatin1String("currency"))
        return c.currency;
    if (name == QLatin1String("docCount"))
        return QString::number(c.docInfo.size());
    // No row expects this text, so a misspelt getter name in a row fails its comparison instead of
    // passing unnoticed.
    return QStringLiteral("<unknown getter>");
}

// One entry has a title and the other has none, so the same map serves both the rows that find a
// title and those that fall back.
const QByteArray kTitled = R"({"doc_info":[{"document":"Sales Invoice","title":"ORDER"},{"document":"Purchase Invoice"}]})";

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, and a slot
// ending in _data fills the table for the slot it is named after. So refreshOutcomes starts with a
// new server and database for each of its six rows.
class TestCompanyInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void getters_data();
    void getters();
    void readingOddInput_data();
    void readingOddInput();
    void mapRoundTrip();

    void refreshStoresThenPublishes();
    void refreshWithoutSessionSendsNoCredentials();
    void refreshOutcomes_data();
    void refreshOutcomes();
    void refreshStorageFailureKeepsRecord();
    void refreshAfterScreenClosedShowsNothing();
    void answerWithoutCurrencyLoadsUgx();
    void fetchForSignIn();

private:
    // Runs a refresh with the fixture's own objects and returns once it has finished. waitFor
    // spins an event loop meanwhile, so timers still fire during the wait; the closed-screen test
    // relies on this. The storage failure test calls the coroutine directly because it needs a
    // different holder.
    CompanyRefreshResult refresh(QPointer<QObject> context)
    {
        return QCoro::waitFor(refreshCompanyInfoFromApi(m_env->api, *m_holder, &m_notifier, m_env->server.baseUrl(),
                                                        std::move(context), m_env->session));
    }

    // Declared in the order they are built: m_db takes the paths of m_profile and the clock of
    // m_env, and m_holder takes m_db. Members are destroyed in reverse order, which matches
    // cleanup(), so keep the two in step.
    std::unique_ptr<ApiTestEnv> m_env;
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<DatabaseHelper> m_db;
    std::unique_ptr<CompanyHolder> m_holder;
    // The one helper that is not rebuilt for each run. init() clears it, so checks on the number
    // of notices count from zero.
    RecordingNotifier m_notifier;
    // Plays the part of a screen that stays open: it lives as long as the test object, so a
    // QPointer to it does not become null during a test.
    QObject m_screen;
};

void TestCompanyInfo::init()
{
    m_env = std::make_unique<ApiTestEnv>();
    m_profile = std::make_unique<TestProfile>();
    m_db = std::make_unique<DatabaseHelper>(m_profile->paths, m_env->clock);
    m_holder = std::make_unique<CompanyHolder>(*m_db);
    m_notifier.clear();
}

// Takes the objects down in the reverse order of init(), so that none outlives an object it was
// constructed from.
void TestCompanyInfo::cleanup()
{
    m_holder.reset();
    m_db.reset();
    m_profile.reset();
    m_env.reset();
}

// Plain literals can fill the QString columns because Qt Test converts const char * to QString.
// The map column holds QByteArray, so its values must be wrapped explicitly.
void TestCompanyInfo::getters_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("expected");

    // receiptTitle and salesInvoiceTitle read the same "Sales Invoice" entry and differ only in
    // their fallback: without an entry the first gives "SALES RECEIPT" and the second "Sales
    // Invoice".
    QTest::newRow("receiptTitle from Sales Invoice") << kTitled << "receiptTitle" << "" << "ORDER";
    QTest::newRow("salesInvoiceTitle from entry") << kTitled << "salesInvoiceTitle" << "" << "ORDER";
    QTest::newRow("purchase entry without title") << kTitled << "purchaseInvoiceTitle" << "" << "Purchase Invoice";
    // A type without a matching entry is returned as it was passed in. The match is exact, so
    // "sales invoice" comes back unchanged although kTitled has a title for "Sales Invoice".
    QTest::newRow("document type not listed") << kTitled << "getDocumentTitle" << "Payment Entry" << "Payment Entry";
    QTest::newRow("document type is case-sensitive") << kTitled << "getDocumentTitle" << "sales invoice" << "sales invoice";
    QTest::newRow("receiptTitle, no entries") << QByteArray("{}") << "receiptTitle" << "" << "SALES RECEIPT";
    QTest::newRow("salesInvoiceTitle, no entries") << QByteArray("{}") << "salesInvoiceTitle" << "" << "Sales Invoice";
    QTest::newRow("first matching entry wins")
        << QByteArray(R"({"doc_info":[{"document":"Sales Invoice","title":"A"},{"document":"Sales Invoice","title":"B"}]})")
        << "receiptTitle" << "" << "A";
    // An empty or null title counts as no title, just like the missing one in kTitled.
    QTest::newRow("blank title falls back")
        << QByteArray(R"({"doc_info":[{"document":"Sales Invoice","title":""}]})") << "receiptTitle" << ""
        << "SALES RECEIPT";
    QTest::newRow("null title falls back")
        << QByteArray(R"({"doc_info":[{"document":"Purchase Invoice","title":null}]})") << "purchaseInvoiceTitle" << ""
        << "Purchase Invoice";

    QTest::newRow("displayName: custom name") << QByteArray(R"({"company_name":"Acme","custom_company_full_name":"Acme Ltd"})")
                                              << "displayName" << "" << "Acme Ltd";
    QTest::newRow("displayName: empty custom name") << QByteArray(R"({"company_name":"Acme","custom_company_full_name":""})")
                                                    << "displayName" << "" << "Acme";

    // An absent field means the header is shown, but a field that is present must say "yes" in
    // some mix of cases. So an empty string and even "true" hide it.
    QTest::newRow("header: Yes") << QByteArray(R"({"show_header":"Yes"})") << "showCompanyHeader" << "" << "true";
    QTest::newRow("header: yEs") << QByteArray(R"({"show_header":"yEs"})") << "showCompanyHeader" << "" << "true";
    QTest::newRow("header: absent") << QByteArray("{}") << "showCompanyHeader" << "" << "true";
    QTest::newRow("header: No") << QByteArray(R"({"show_header":"No"})") << "showCompanyHeader" << "" << "false";
    QTest::newRow("header: empty") << QByteArray(R"({"show_header":""})") << "showCompanyHeader" << "" << "false";
    QTest::newRow("header: true") << QByteArray(R"({"show_header":"true"})") << "showCompanyHeader" << "" << "false";

    QTest::newRow("phone set") << QByteArray(R"({"mobile_nos":"0700 123456"})") << "phone" << "" << "0700 123456";
    QTest::newRow("phone empty") << QByteArray(R"({"mobile_nos":""})") << "phone" << "" << "N/A";
    // A JSON number is accepted and read as its digits, not dropped in favour of "N/A".
    QTest::newRow("phone as number") << QByteArray(R"({"mobile_nos":256700})") << "phone" << "" << "256700";

    QTest::newRow("email set") << QByteArray(R"({"email":"a@shop.test","domain":"https://shop.test"})") << "emailAddress"
                               << "" << "a@shop.test";
    QTest::newRow("email from https domain") << QByteArray(R"({"email":"","domain":"https://shop.example.com"})")
                                             << "emailAddress" << "" << "info@shop.example.com";
    QTest::newRow("email from http domain") << QByteArray(R"({"domain":"http://shop.example.com"})") << "emailAddress"
                                            << "" << "info@shop.example.com";
    QTest::newRow("email from bare domain") << QByteArray(R"({"domain":"shop.example.com"})") << "emailAddress" << ""
                                            << "info@shop.example.com";
    QTest::newRow("email and domain empty") << QByteArray(R"({"email":"","domain":""})") << "emailAddress" << ""
                                            << "N/A";

    QTest::newRow("footer: slogan") << QByteArray(R"({"slogan":"Fresh daily"})") << "receiptFooterMessage" << ""
                                    << "Fresh daily";
    QTest::newRow("footer: default") << QByteArray(R"({"slogan":""})") << "receiptFooterMessage" << ""
                                     << "Thank you for your patronage";
}

void TestCompanyInfo::getters()
{
    QFETCH(QByteArray, map);
    QFETCH(QString, getter);
    QFETCH(QString, arg);
    QFETCH(QString, expected);
    // The leading :: is needed because QFETCH has declared a local QString called getter, which
    // hides the free function.
    QCOMPARE(::getter(CompanyInfo::fromMap(parse(map)), getter, arg), expected);
}

// Wrong types and malformed parts must cost only the field or entry concerned: it takes its
// default or is skipped, and reading goes on.
void TestCompanyInfo::readingOddInput_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("expected");

    // fromMap takes either a bare record or a whole server answer with the record under "message".
    QTest::newRow("server answer: message unwrapped")
        << QByteArray(R"({"message":{"company_name":"Acme","currency":"USD"}})") << "displayName" << "Acme";
    // Once "message" is present, the fields beside it are not used, even if it holds no record.
    // Here company_name "X" is ignored and the name stays empty.
    QTest::newRow("message not a record: defaults") << QByteArray(R"({"message":"oops","company_name":"X"})")
                                                    << "displayName" << "";
    QTest::newRow("currency missing") << QByteArray(R"({"company_name":"Acme"})") << "currency" << "UGX";
    QTest::newRow("currency null") << QByteArray(R"({"currency":null})") << "currency" << "UGX";
    // doc_info may also be a string that itself contains JSON. Only a list inside that string is
    // accepted; the next row has a single object there and gets 0 entries.
    QTest::newRow("doc_info as JSON text of a list")
        << QByteArray(R"({"doc_info":"[{\"document\":\"Sales Invoice\",\"title\":\"ORDER\"}]"})") << "receiptTitle"
        << "ORDER";
    QTest::newRow("doc_info as JSON text of an object")
        << QByteArray(R"({"doc_info":"{\"document\":\"Sales Invoice\",\"title\":\"ORDER\"}"})") << "docCount" << "0";
    QTest::newRow("doc_info text not JSON") << QByteArray(R"({"doc_info":"[oops"})") << "docCount" << "0";
    QTest::newRow("doc_info a number") << QByteArray(R"({"doc_info":5})") << "docCount" << "0";
    QTest::newRow("doc_info an object") << QByteArray(R"({"doc_info":{"document":"Sales Invoice"}})") << "docCount"
                                        << "0";
    // Odd elements are skipped; the good entries and the rest of the record stay.
    QTest::newRow("doc_info odd elements skipped")
        << QByteArray(R"({"company_name":"Acme","doc_info":[1,"x",null,[],{"document":"Sales Invoice","title":"ORDER"}]})")
        << "receiptTitle" << "ORDER";
    QTest::newRow("doc_info odd elements keep the name")
        << QByteArray(R"({"company_name":"Acme","doc_info":[1,{"document":"Sales Invoice"}]})") << "displayName"
        << "Acme";
    QTest::newRow("document given as a number") << QByteArray(R"({"doc_info":[{"document":7,"title":"Seven"}]})")
                                                << "getDocumentTitle" << "Seven";
}

void TestCompanyInfo::readingOddInput()
{
    QFETCH(QByteArray, map);
    QFETCH(QString, getter);
    QFETCH(QString, expected);
    // The row that calls getDocumentTitle gives its document as the number 7. It is read as the
    // text "7", so looking up "7" finds "Seven". The other getters ignore arg.
    const QString arg = getter == QLatin1String("getDocumentTitle") ? QStringLiteral("7") : QString();
    QCOMPARE(::getter(CompanyInfo::fromMap(parse(map)), getter, arg), expected);
}

void TestCompanyInfo::mapRoundTrip()
{
    // The values differ from the defaults on purpose. With currency "UGX", for example, a reader
    // that ignored the field would still end up with the right value and the loss would not show.
    const QJsonObject in = parse(R"({"company_name":"Acme","abbr":"AC","default_customer":"Walk-in","domain":"acme.test",
        "currency":"USD","mobile_nos":"1","slogan":"s","address":"a","email":"e@acme.test",
        "doc_info":[{"document":"Sales Invoice","title":"ORDER","idx":2}],"custom_company_full_name":"Acme Ltd",
        "show_header":"No"})");
    const CompanyInfo c = CompanyInfo::fromMap(in);
    QCOMPARE(c.toJson(), in);
    QCOMPARE(CompanyInfo::fromMap(c.toJson()), c);
    // Keys of an entry other than its document and title are kept in extra, which is how idx
    // survives reading and writing.
    QCOMPARE(c.docInfo.first().extra.value("idx").toInt(), 2);
}

void TestCompanyInfo::refreshStoresThenPublishes()
{
    // A new database opens and loads successfully but yields an empty company name, which is the
    // starting point for the comparisons below.
    QVERIFY(QCoro::waitFor(m_holder->openAndLoad()));
    QCOMPARE(m_holder->currentCompany().companyName, QString());

    // When listeners hear of the change the row is already stored.
    QString storedWhenPublished;
    // Reads the database at the very moment the change is announced. If the holder published
    // before saving, the row would not yet hold the new name and the comparison after the refresh
    // would fail. The wait inside the lambda finishes before the signal returns to the holder.
    connect(m_holder.get(), &CompanyHolder::changed, this, [&] {
        storedWhenPublished = QCoro::waitFor(m_db->loadCompanyInfo()).value("company_name").toString();
    });

    const CompanyRefreshResult r = refresh(&m_screen);
    QVERIFY(r.refreshed());
    QCOMPARE(storedWhenPublished, QLatin1String(SampleCompanyState::kCompanyName));

    const CompanyInfo &c = m_holder->currentCompany();
    QCOMPARE(c.companyName, QLatin1String(SampleCompanyState::kCompanyName));
    QCOMPARE(c.defaultCustomer, QLatin1String(SampleCompanyState::kDefaultCustomer));
    QCOMPARE(c.currency, QStringLiteral("UGX"));
    QCOMPARE(c.receiptTitle(), QStringLiteral("SALES RECEIPT"));
    QCOMPARE(c.purchaseInvoiceTitle(), QStringLiteral("PURCHASE ORDER"));
    // Put together at run time because the port belongs to the server started for this test.
    QCOMPARE(c.domain, QStringLiteral("127.0.0.1:%1").arg(m_env->server.port()));

    QCOMPARE(m_notifier.shown().size(), 1);
    const auto shown = m_notifier.firstShown();
    QCOMPARE(shown.message, QStringLiteral("Company information refreshed successfully!\nCompany: Nuvex Supermarket Ltd"));
    QCOMPARE(shown.options.isError, false);
    QCOMPARE(shown.options.durationMs, 3000);

    // The session's credentials travel in two places, the Basic authorization header and the
    // separate sidtoken header, and both must be present.
    const auto reqs = m_env->server.requestsTo(QString::fromLatin1(CompanyFetch::kFunction));
    QCOMPARE(reqs.size(), 1);
    QVERIFY(m_env->backend->hasBasicAuth(reqs.first()));
    QCOMPARE(reqs.first().header("sidtoken"), QByteArray(SampleBackend::kSessionId));
    QCOMPARE(reqs.first().header("content-type"), QByteArray("application/json"));

    // A change on the server arrives with the next refresh; still one row.
    m_env->backend->state<SampleCompanyState>().record.insert(QStringLiteral("company_name"), QStringLiteral("Renamed"));
    QVERIFY(refresh(&m_screen).refreshed());
    QCOMPARE(m_holder->currentCompany().companyName, QStringLiteral("Renamed"));
}

// Empty credentials must leave both headers out altogether, not send them blank. The refresh still
// succeeds, since the sample backend answers this call without a sign-in.
void TestCompanyInfo::refreshWithoutSessionSendsNoCredentials()
{
    m_env->session.creds = {};
    QVERIFY(refresh(&m_screen).refreshed());
    const auto reqs = m_env->server.requestsTo(QString::fromLatin1(CompanyFetch::kFunction));
    QCOMPARE(reqs.size(), 1);
    QVERIFY(!reqs.first().hasHeader("authorization"));
    QVERIFY(!reqs.first().hasHeader("sidtoken"));
}

// expectedNotice is only the beginning of the notice, as the test compares with startsWith. When
// drop is true, the status and body of the row are not used.
void TestCompanyInfo::refreshOutcomes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QString>("expectedNotice");

    using S = CompanyRefreshResult::Status;
    QTest::newRow("HTTP 500") << 500 << QByteArray(R"({"message":{"company_name":"X"}})") << false
                              << int(S::ServerError) << "Server error: 500";
    // The body would be a usable record, yet the status decides first: 201 is refused in the same
    // way as 500.
    QTest::newRow("HTTP 201 is not an answer") << 201 << QByteArray(R"({"message":{"company_name":"X"}})") << false
                                               << int(S::ServerError) << "Server error: 201";
    // An answer without "message" is NoRecord, whereas a "message" of the wrong type, as in the
    // last row, is Failed and has its own notice.
    QTest::newRow("no message") << 200 << QByteArray(R"({"data":{"company_name":"X"}})") << false << int(S::NoRecord)
                                << "Failed to refresh company information";
    QTest::newRow("body not JSON") << 200 << QByteArray("<html>oops</html>") << false << int(S::Failed)
                                   << "Connection failed: The server's answer could not be read.";
    QTest::newRow("connection dropped") << 200 << QByteArray() << true << int(S::Failed)
                                        << "Connection failed: The connection to the server failed.";
    QTest::newRow("message not a record") << 200 << QByteArray(R"({"message":"nope"})") << false << int(S::Failed)
                                          << "Connection failed: The company answer holds no company record.";
}

void TestCompanyInfo::refreshOutcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, drop);
    QFETCH(int, expectedStatus);
    QFETCH(QString, expectedNotice);

    // Saved straight to the database and then loaded into the holder, so that the stored copy and
    // the one in memory both start as "Kept" and can be checked separately.
    QVERIFY(QCoro::waitFor(m_db->saveCompanyInfo(parse(R"({"company_name":"Kept"})"))));
    QCoro::waitFor(m_holder->loadCompanyFromDatabase());
    // Captures by value because the handler belongs to the server, which lives on until cleanup(),
    // after the locals of this function are gone.
    m_env->server.onMethod("GET", QString::fromLatin1(CompanyFetch::kFunction), [=](const FakeRequest &) {
        return drop ? FakeResponse::drop() : FakeResponse::raw(body, "application/json", status);
    });

    const CompanyRefreshResult r = refresh(&m_screen);
    QCOMPARE(int(r.status), expectedStatus);
    // failed() is true for the status Failed alone. After ServerError or NoRecord it is false
    // although nothing was refreshed, so a caller that wants to know about success has to ask
    // refreshed().
    QCOMPARE(r.failed(), expectedStatus == int(CompanyRefreshResult::Status::Failed));
    QCOMPARE(m_notifier.messages().size(), 1);
    QVERIFY2(m_notifier.firstMessage().startsWith(expectedNotice), qPrintable(m_notifier.firstMessage()));
    QCOMPARE(m_notifier.firstShown().options.isError, true);
    QCOMPARE(m_notifier.firstShown().options.durationMs, 3000);
    // Nothing is stored.
    QCOMPARE(m_holder->currentCompany().companyName, QStringLiteral("Kept"));
    QCOMPARE(QCoro::waitFor(m_db->loadCompanyInfo()).value("company_name").toString(), QStringLiteral("Kept"));
}

// The server gives a good answer here, so the failure arises only when the record is to be stored.
// The current record must then stay as it was, because publishing comes after saving.
void TestCompanyInfo::refreshStorageFailureKeepsRecord()
{
    CompanyInfo before;
    before.companyName = QStringLiteral("In memory");
    m_holder->setCurrentCompany(before);
    // A database that cannot be opened: its folder is a file.
    QTemporaryDir dir;
    QFile blocker(QDir(dir.path()).filePath(QStringLiteral("Data")));
    // Opening for writing creates the file, which has to exist before badDb is first used. A plain
    // file in the folder's place blocks its creation without relying on access rights.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    AppPaths badPaths(dir.path());
    DatabaseHelper badDb(badPaths, m_env->clock);
    CompanyHolder holder(badDb);
    holder.setCurrentCompany(before);

    const CompanyRefreshResult r = QCoro::waitFor(
        refreshCompanyInfoFromApi(m_env->api, holder, &m_notifier, m_env->server.baseUrl(), &m_screen, m_env->session));
    // A storage error is reported through the same Failed status and "Connection failed: " notice
    // as a network error; only the error text tells them apart.
    QVERIFY(r.failed());
    QVERIFY(r.error.contains(QStringLiteral("could not be created")));
    QCOMPARE(holder.currentCompany(), before);
    QVERIFY(m_notifier.messages().value(0).startsWith(QStringLiteral("Connection failed: ")));
}

void TestCompanyInfo::refreshAfterScreenClosedShowsNothing()
{
    auto screen = std::make_unique<QObject>();
    // Becomes null by itself when the screen is destroyed, which lets the refresh notice that its
    // screen is gone without touching a dead object.
    QPointer<QObject> context(screen.get());
    // The answer is held back for 100 ms while the timer below destroys the screen after 20 ms, so
    // the screen disappears with the request still under way. Keep the first delay clearly longer
    // than the second.
    m_env->server.onMethod("GET", QString::fromLatin1(CompanyFetch::kFunction), [this](const FakeRequest &req) {
        return FakeResponse::message(m_env->backend->state<SampleCompanyState>().answerFor(req)).after(100);
    });
    QTimer::singleShot(20, this, [&] { screen.reset(); });
    const CompanyRefreshResult r = refresh(context);
    QVERIFY(r.refreshed());
    QVERIFY(m_notifier.shown().isEmpty());
    // Still stored and published.
    QCOMPARE(m_holder->currentCompany().companyName, QLatin1String(SampleCompanyState::kCompanyName));
}

void TestCompanyInfo::answerWithoutCurrencyLoadsUgx()
{
    // Removes two fields whose absence has a meaning of its own: currency falls back to "UGX", and
    // a missing show_header means the header is shown.
    QJsonObject record = SampleCompanyState::defaultRecord();
    record.remove(QStringLiteral("currency"));
    record.remove(QStringLiteral("show_header"));
    m_env->backend->state<SampleCompanyState>().record = record;
    QVERIFY(refresh(&m_screen).refreshed());
    QCOMPARE(m_holder->currentCompany().currency, QStringLiteral("UGX"));
    QVERIFY(m_holder->currentCompany().showCompanyHeader());
    // The default is not just filled in for display: the row read back from the database holds
    // "UGX" as well, although the server sent no currency.
    QCOMPARE(QCoro::waitFor(m_db->loadCompanyInfo()).value("currency").toString(), QStringLiteral("UGX"));
}

// Uses fetchCompanyInfo on its own, which hands back the answer still wrapped in "message" and
// leaves storing to the caller. Its credentials come from the argument and not from the session.
void TestCompanyInfo::fetchForSignIn()
{
    // Server set-up: no credentials.
    auto answer = QCoro::waitFor(fetchCompanyInfo(m_env->api, m_env->server.baseUrl(), std::nullopt));
    QVERIFY(answer.has_value());
    QCOMPARE(answer->value("message").toObject().value("domain").toString(),
             QStringLiteral("127.0.0.1:%1").arg(m_env->server.port()));
    QVERIFY(!m_env->server.requests().last().hasHeader("authorization"));

    // Sign-in: the new credentials in the Basic style, whatever the session holds.
    m_env->session.creds = {};
    const ApiCredentials fresh{QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret),
                               QStringLiteral("new-sid")};
    answer = QCoro::waitFor(fetchCompanyInfo(m_env->api, m_env->server.baseUrl(), fresh));
    QVERIFY(answer.has_value());
    QVERIFY(m_env->backend->hasBasicAuth(m_env->server.requests().last()));
    QCOMPARE(m_env->server.requests().last().header("sidtoken"), QByteArray("new-sid"));
    // The answer is passed on with its "message" wrapper, which the holder accepts. Saving also
    // makes the record the current one, with no separate load.
    QVERIFY(QCoro::waitFor(m_holder->saveCompanyToDatabase(*answer)));
    QCOMPARE(m_holder->currentCompany().companyName, QLatin1String(SampleCompanyState::kCompanyName));

    // Wrong credentials, or an answer without message: nothing.
    const ApiCredentials wrong{QStringLiteral("k"), QStringLiteral("s"), QString()};
    // The sample backend answers a call without credentials but refuses wrong ones, so these two
    // cases must not be treated alike. The refusal arrives as an empty optional.
    QVERIFY(!QCoro::waitFor(fetchCompanyInfo(m_env->api, m_env->server.baseUrl(), wrong)).has_value());
    m_env->server.onMethod("GET", QString::fromLatin1(CompanyFetch::kFunction),
                           [](const FakeRequest &) { return FakeResponse::json(QJsonObject{{"data", 1}}); });
    QVERIFY(!QCoro::waitFor(fetchCompanyInfo(m_env->api, m_env->server.baseUrl(), std::nullopt)).has_value());
}

// Runs the tests under QCoreApplication, which supplies the event loop that waitFor needs but
// requires no display. The .moc include after it is needed because the Q_OBJECT class is defined
// in a .cpp file.
QTEST_GUILESS_MAIN(TestCompanyInfo)
#include "tst_CompanyInfo.moc"
