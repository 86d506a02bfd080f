/*
 * Drives the login screen against a fake server, covering server set-up, sign-in, the quick-access
 * card, the branding panel and the route from an unconfigured program to its home page. Env builds
 * the services on a temporary profile, lets a hook prepare the stores before the session object
 * reads them, and then opens the screen. Tests arrange the server's answers, type and click, wait
 * until the screen is idle, and compare labels, notices, stored values and the requests the server
 * received. The order matters: what the session should restore has to be stored in the hook, and
 * routes have to be set before the button is pressed.
 */
#include "AppTestEnv.h"
#include "core/AppContext.h"
#include "LogCapture.h"
#include "SampleCompany.h"
#include "ui/app/MyApp.h"
#include "ui/app/MainWindow.h"
#include "ui/app/RootShell.h"
#include "ui/shell/CustomPosAppBar.h"
#include "ui/style/AppStyle.h"
#include "core/company/CompanyHolder.h"
#include "ui/login/BrandingPanel.h"
#include "ui/login/LoginBackground.h"
#include "ui/login/LoginScreen.h"
#include "ui/widgets/OffsetHost.h"
#include "ui/login/LoginField.h"
#include "ui/widgets/GradientButton.h"
#include "ui/login/Pill.h"
#include "ui/login/QuickAccessCard.h"
#include "core/login/RememberedIdentifiers.h"
#include "ui/login/ServerSetupCard.h"
#include "core/login/LoginRules.h"
#include "core/login/SignInService.h"
#include "ui/login/SignInCard.h"
#include "core/platform/Haptics.h"
#include "core/storage/Settings.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/customers/CustomerDataService.h"
#include "core/pos/PendingQueue.h"
#include "core/session/AuthProvider.h"
#include "core/storage/DatabaseHelper.h"
#include "core/storage/ServerAddressFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <qcorotask.h>

using namespace std::chrono_literals;

namespace {

// Counts the light impacts instead of producing them. The tests expect one for a refused server
// address and one for a refused password.
struct CountingHaptics final : Haptics
{
    int impacts = 0;
    void lightImpact() override { ++impacts; }
};

// Everything a sign-in screen needs: the program's services on a throw-away
// profile, with haptics that count. `beforeSession` runs on the stores before
// the session object reads them.
struct Env : AppTestEnv
{
    // Declared before screenCtx, whose initialiser takes its address, and so also destroyed after
    // it.
    CountingHaptics counting;
    AppContext screenCtx = contextWith({.haptics = &counting});
    std::unique_ptr<LoginScreen> screen;

    // The base class runs the hook while it is being built. The wait below then lets the session
    // finish reading the stores, so a test starts with a settled session, and anything written to
    // the address file afterwards is not part of what was restored.
    explicit Env(ApiTestEnv::Setup setup = {}, const std::function<void(AppTestEnv &)> &beforeSession = {})
        : AppTestEnv(std::move(setup), beforeSession)
    {
        QCoro::waitFor(auth->waitUntilRestored());
    }

    // Returns null when the window is not exposed in time, so callers check the result before
    // using it. Env keeps ownership of the screen; the pointer is good until the screen is reset
    // or another one is opened.
    LoginScreen *openScreen(QSize size = QSize(1280, 800))
    {
        screen = std::make_unique<LoginScreen>(screenCtx);
        screen->resize(size);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            return nullptr;
        return screen.get();
    }

    // The screen goes first, while the context and the services it works with still exist.
    ~Env() { screen.reset(); }
};

// Writes the server address (this server's unless given) before the session
// object reads it.
std::function<void(AppTestEnv &)> configured(const QString &address = {})
{
    // The server's address is read when the hook runs, because the Env that owns the server does
    // not exist yet when configured() is called. A failing QVERIFY in here leaves only the lambda;
    // the test is marked as failed but carries on.
    return [address](AppTestEnv &env) { QVERIFY(env.addressFile.save(address.isEmpty() ? env.server.baseUrl() : address)); };
}

// Gives an empty string for a missing label and for a hidden one, as well as for one without text.
// A match with a real text thus proves that the label is showing, while a match with an empty
// string says only that no message can be read.
QString labelText(QWidget *root, const char *name)
{
    auto *l = root->findChild<QLabel *>(QLatin1String(name));
    return l && l->isVisibleTo(root) ? l->text() : QString();
}

// Replaces the content by way of the keyboard, so the field handles it as it would a user's
// typing. keyClicks sends nothing for an empty text, so the selected content is removed with
// Backspace instead.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// Ways in which the server set-up can fail. The first two are decided by the text typed, the store
// failures by the hook that runs before the session, the untrusted certificate by the server's TLS
// setting, and the rest by routes or data changed in the test.
enum class SetupCase {
    Empty,
    NotAnAddress,
    PingRefused,
    PingDropped,
    SignInPage,
    PingAsText,
    CompanyServerError,
    CompanyWithoutMessage,
    DomainOther,
    DomainAbsent,
    CompanyStoreFails,
    AddressFileFails,
    Untrusted,
};

// Enter in a field of a form before its button is pressed: it sends nothing.
enum class Submit { Button, EnterInField, EnterInPassword };

// Ways in which a sign-in can fail once an address is stored. The handler in signInFailure turns
// each into an answer, except the untrusted certificate, which ends the connection before there is
// a request to answer.
enum class SignInCase {
    Http500,
    RefusedPassword,
    RefusedOther,
    MissingFullName,
    NotJson,
    NoMessage,
    Timeout,
    Dropped,
    Untrusted,
};

} // namespace

// QTest keeps the cells of a data table as variants, and these declarations let the enums be
// stored in them. The macro has to stand at global scope, hence after the unnamed namespace is
// closed.
Q_DECLARE_METATYPE(SetupCase)
Q_DECLARE_METATYPE(Submit)
Q_DECLARE_METATYPE(SignInCase)

class TestLoginScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void serverSetupStoresCompanyThenAddress_data();
    void serverSetupStoresCompanyThenAddress();
    void serverSetupFailureStoresNothing_data();
    void serverSetupFailureStoresNothing();
    void serverErrorClearsOnFieldChange();
    void unencryptedAddressIsWarned_data();
    void unencryptedAddressIsWarned();

    void signInFailure_data();
    void signInFailure();
    void signInRequest_data();
    void signInRequest();
    void formRefusalSendsNothing();
    void signInWithoutAddressShowsServerCard();
    void profilesSignedInToTwoServersKeepTheirOwnCredentials_data();
    void profilesSignedInToTwoServersKeepTheirOwnCredentials();

    void quickAccessCard();
    void quickAccessKeepsTheFormInPlace_data();
    void quickAccessKeepsTheFormInPlace();
    void brandingPanelAndContacts();
    void decorationsGeometry();

    void endToEndThroughMyApp();
};

void TestLoginScreen::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // The program's own sheet, which sizes the controls as on screen.
    AppStyle::install(*qApp);
}

// ------------------------------------------------------------------ server set-up

void TestLoginScreen::serverSetupStoresCompanyThenAddress_data()
{
    // Both rows expect the same result. The second presses Enter first, to show that this starts
    // no check and does not disturb the press of the button that follows.
    QTest::addColumn<Submit>("submit");
    QTest::newRow("button") << Submit::Button;
    QTest::newRow("Enter in the field first") << Submit::EnterInField;
}

void TestLoginScreen::serverSetupStoresCompanyThenAddress()
{
    QFETCH(Submit, submit);
    Env env;
    FakeServer &server = env.server;
    // The server's own answer to its ping (the sample server's route) says it is there.
    LoginScreen *screen = env.openScreen();
    QVERIFY(screen);
    QVERIFY(screen->showsServerCard());
    QVERIFY(screen->serverCard()->isVisible());
    QVERIFY(!screen->signInCard()->isVisible());

    // No scheme would give https: type it with its scheme and one trailing slash.
    typeInto(screen->serverCard()->field(), server.baseUrl() + u'/');
    if (submit != Submit::Button) {
        // Only the button starts the check.
        QTest::keyClick(screen->serverCard()->field(), Qt::Key_Return);
        // Runs whatever the key press may have queued. Without it the two checks below could pass
        // merely because a check had been started but not yet begun its work.
        QCoreApplication::processEvents();
        QVERIFY(!screen->isSavingBaseUrl());
        QVERIFY(server.requestsTo(QStringLiteral("/api/method/ping")).isEmpty());
    }
    QTest::mouseClick(screen->serverCard()->button(), Qt::LeftButton);
    // Checked without waiting: the press itself has to set the busy state, before any answer can
    // have come.
    QVERIFY(screen->isSavingBaseUrl());
    QVERIFY(screen->serverCard()->button()->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isSavingBaseUrl(), 10000);

    QCOMPARE(screen->baseUrlError(), QString());
    QVERIFY(!screen->showsServerCard());
    QVERIFY(screen->signInCard()->isVisible());
    // The address was typed with a slash at its end and is stored without it. The file and the
    // running session have to agree on this form.
    QCOMPARE(env.addressFile.load().value_or(QString()), server.baseUrl());
    QCOMPARE(env.auth->baseUrl(), server.baseUrl());
    QCOMPARE(env.company.currentCompany().companyName, QLatin1String(SampleCompanyState::kCompanyName));
    QCOMPARE(env.notifier.lastMessage(),
             QStringLiteral("Server configured!\nCompany: ") + QLatin1String(SampleCompanyState::kCompanyName));
    QVERIFY(!env.notifier.lastShown().options.isError);

    // The check and the company fetch carried no credentials.
    const auto ping = server.requestsTo(QStringLiteral("/api/method/ping"));
    // Exactly one ping, so the early press of Enter in the second row did not reach the server
    // either.
    QCOMPARE(ping.size(), 1);
    const auto company = server.requestsTo(QStringLiteral("company_info.get_company_info"));
    QCOMPARE(company.size(), 1);
    for (const FakeRequest &r : {ping.first(), company.first()}) {
        QVERIFY(!r.hasHeader("authorization"));
        QVERIFY(!r.hasHeader("sidtoken"));
        QVERIFY(!r.hasHeader("cookie"));
    }
    QCOMPARE(company.first().header("content-type"), QByteArray("application/json"));
}

void TestLoginScreen::serverSetupFailureStoresNothing_data()
{
    QTest::addColumn<SetupCase>("scenario");
    // The texts without %1 pass through arg() unchanged, so one column serves both kinds.
    QTest::addColumn<QString>("expected"); // %1: the normalised address; a trailing "*" matches a prefix
    QTest::addColumn<int>("companyFetches"); // company requests that reach the server

    QTest::newRow("empty") << SetupCase::Empty << "Please enter a valid Base URL" << 0;
    // The text typed for this row is an https address with a query, "?a=1". It is refused before
    // any request is made.
    QTest::newRow("not an address") << SetupCase::NotAnAddress << "Please enter a valid URL" << 0;
    QTest::newRow("ping 503") << SetupCase::PingRefused << "Server not reachable" << 0;
    QTest::newRow("ping dropped") << SetupCase::PingDropped << "Connection failed: *" << 0;
    // Something else answers in the server's place: a shop network's sign-in
    // page on every address, or a ping answered otherwise than the server does.
    QTest::newRow("a sign-in page on every address") << SetupCase::SignInPage
                                                     << QString::fromLatin1(SignInService::kAnsweredByPage) << 0;
    QTest::newRow("ping answered in plain text") << SetupCase::PingAsText
                                                 << QString::fromLatin1(SignInService::kAnsweredByPage) << 0;
    // From here on the ping succeeds, so the company request does reach the server and is counted
    // once. The last row is the exception: its certificate is refused, and no request gets that
    // far.
    QTest::newRow("company 500") << SetupCase::CompanyServerError << "Could not fetch company information" << 1;
    QTest::newRow("company without message") << SetupCase::CompanyWithoutMessage
                                             << "Could not fetch company information" << 1;
    QTest::newRow("other domain") << SetupCase::DomainOther
                                  << "Domain mismatch!\nExpected: erp.other.com\nEntered: %1" << 1;
    QTest::newRow("no domain") << SetupCase::DomainAbsent << "Domain mismatch!\nExpected: Unknown\nEntered: %1" << 1;
    QTest::newRow("company store fails") << SetupCase::CompanyStoreFails << "Connection failed: *" << 1;
    QTest::newRow("address file fails") << SetupCase::AddressFileFails << "Connection failed: *" << 1;
    QTest::newRow("untrusted certificate") << SetupCase::Untrusted << "Connection failed: *" << 0;
}

void TestLoginScreen::serverSetupFailureStoresNothing()
{
    QFETCH(SetupCase, scenario);
    QFETCH(QString, expected);
    QFETCH(int, companyFetches);

    // Only one scenario needs TLS; the others use plain http. The hook breaks the stores before
    // the session object exists, so the failure is in place from the start.
    Env env(ApiTestEnv::Setup{.tls = scenario == SetupCase::Untrusted ? FakeServer::Tls::Untrusted : FakeServer::Tls::Off},
            [scenario](AppTestEnv &e) {
                if (scenario == SetupCase::CompanyStoreFails) {
                    // The database file cannot be opened: a folder stands in its place.
                    QVERIFY(QDir().mkpath(e.profile.paths.databaseFile()));
                }
                // rmdir removes a folder only while it is empty, so this has to happen before
                // anything is written into it.
                if (scenario == SetupCase::AddressFileFails) {
                    // The configuration folder cannot be created: a file stands in its place.
                    QDir(e.profile.paths.root()).rmdir(QStringLiteral("Config"));
                    // Opening for writing creates the file, and the QFile closes it at the end of
                    // the block. An empty file named Config stays behind, so no folder of that
                    // name can be made.
                    QFile blocker(e.profile.paths.root() + QStringLiteral("/Config"));
                    QVERIFY(blocker.open(QIODevice::WriteOnly));
                }
            });
    FakeServer &server = env.server;
    SampleBackend &backend = *env.backend;
    const QString fn = QStringLiteral("company_info.get_company_info");
    // Routes set here take the place of the sample server's own, so they have to be in place
    // before the button is pressed. Scenarios prepared elsewhere fall to the default.
    switch (scenario) {
    case SetupCase::PingRefused:
        server.on("GET", QStringLiteral("/api/method/ping"), [](const FakeRequest &) {
            return FakeResponse::message(QStringLiteral("maintenance"), 503);
        });
        break;
    case SetupCase::PingDropped:
        server.on("GET", QStringLiteral("/api/method/ping"), [](const FakeRequest &) { return FakeResponse::drop(); });
        break;
    case SetupCase::SignInPage:
        // Answers ahead of the routes, whatever the address, as a network's sign-in page does. The
        // ping gets a page where the server's own answer was expected.
        server.setInFront([](const FakeRequest &) {
            return FakeResponse::raw("<html><body><form>Accept the terms to go online</form></body></html>", "text/html");
        });
        break;
    case SetupCase::PingAsText:
        // The word may look right, but it comes as plain text. That is not how the server answers
        // its ping, so the set-up stops before asking for the company.
        server.on("GET", QStringLiteral("/api/method/ping"),
                  [](const FakeRequest &) { return FakeResponse::raw("pong", "text/plain"); });
        break;
    case SetupCase::CompanyServerError:
        server.onMethod("GET", fn, [](const FakeRequest &) { return FakeResponse::message(QJsonObject(), 500); });
        break;
    case SetupCase::CompanyWithoutMessage:
        server.onMethod("GET", fn, [](const FakeRequest &) {
            // The domain stands at the top level of the body and there is no "message" member
            // around it, so the answer does not count as company information.
            return FakeResponse::json(QJsonObject{{QStringLiteral("domain"), QStringLiteral("127.0.0.1")}});
        });
        break;
    case SetupCase::DomainOther:
        // Only the domain of the sample record changes. The company is fetched normally and the
        // set-up fails when the two domains are compared.
        backend.state<SampleCompanyState>().record.insert(QStringLiteral("domain"), QStringLiteral("erp.other.com"));
        break;
    case SetupCase::DomainAbsent:
        // The record has a name but no domain. The message then gives the expected domain as
        // "Unknown".
        server.onMethod("GET", fn, [](const FakeRequest &) {
            return FakeResponse::message(QJsonObject{{QStringLiteral("company_name"), QStringLiteral("X")}});
        });
        break;
    default:
        break;
    }

    LoginScreen *screen = env.openScreen();
    QVERIFY(screen);

    // Blanks alone count as empty. The scenarios that are not about the typed text use the
    // server's real address, so the form accepts it and the failure comes from what was arranged
    // above.
    QString typed = server.baseUrl();
    if (scenario == SetupCase::Empty)
        typed = QStringLiteral("   ");
    else if (scenario == SetupCase::NotAnAddress)
        typed = QStringLiteral("https://erp.shop.com/?a=1");
    typeInto(screen->serverCard()->field(), typed);
    QTest::mouseClick(screen->serverCard()->button(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isSavingBaseUrl(), 15000);

    const QString text = screen->baseUrlError();
    // For a prefix the "*" is cut off and some detail has to follow. "Connection failed: *" has 20
    // characters, so the text must start with the first 19 and be at least 21 long. The detail's
    // wording is left open, but it has to stay on one line.
    if (expected.endsWith(u'*')) {
        QVERIFY2(text.startsWith(expected.chopped(1)) && text.size() > expected.size(), qPrintable(text));
        QVERIFY(!text.contains(u'\n'));
    } else {
        QCOMPARE(text, expected.arg(server.baseUrl()));
    }
    // The screen's own state, the visible label, the field's error mark and the single notice all
    // have to tell the same failure.
    QCOMPARE(labelText(screen, "baseUrlError"), text);
    QVERIFY(screen->serverCard()->field()->errorState());
    QCOMPARE(env.notifier.messages(), QStringList{text});
    QVERIFY(env.notifier.firstShown().options.isError);
    QCOMPARE(env.notifier.firstShown().options.durationMs, 4000);
    QCOMPARE(env.counting.impacts, 1);

    // Idle again, the card still there, nothing stored.
    QVERIFY(screen->showsServerCard());
    QVERIFY(screen->serverCard()->button()->isEnabled());
    QVERIFY(!env.addressFile.isSet());
    QVERIFY(env.auth->baseUrl().isEmpty());
    QCOMPARE(server.requestsTo(fn).size(), companyFetches);
    // The form refuses these two by itself, so the server has seen nothing at all, not even a
    // ping.
    if (scenario == SetupCase::Empty || scenario == SetupCase::NotAnAddress)
        QVERIFY(server.requests().isEmpty());
    // With a folder in place of the database file there is no table to read back, so that scenario
    // is left out.
    if (scenario != SetupCase::CompanyStoreFails) {
        const QJsonObject row = QCoro::waitFor(env.database.loadCompanyInfo());
        // The one failure that does leave something behind: the company row is written first and
        // the address last. The address is what marks the server as configured, so the program is
        // still not set up.
        if (scenario == SetupCase::AddressFileFails)
            QCOMPARE(row.value(QStringLiteral("company_name")).toString(),
                     QLatin1String(SampleCompanyState::kCompanyName)); // stored before the address
        else
            QCOMPARE(row.value(QStringLiteral("company_name")).toString(), QString());
    }
}

void TestLoginScreen::unencryptedAddressIsWarned_data()
{
    // The warning depends on scheme and host together: plain http to another machine warns, even
    // on a local network, while https and loopback do not. An address without a scheme counts as
    // https.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("warned");

    QTest::newRow("http host") << "http://erp.shop.com" << true;
    QTest::newRow("http on the shop's network") << "http://192.168.1.10:8000" << true;
    QTest::newRow("http with blanks around") << "  http://erp.shop.com/frappe  " << true;
    QTest::newRow("https") << "https://erp.shop.com" << false;
    QTest::newRow("no scheme (https)") << "erp.shop.com" << false;
    QTest::newRow("loopback address") << "http://127.0.0.1:8000" << false;
    QTest::newRow("localhost") << "http://localhost:8000/frappe" << false;
    QTest::newRow("localhost in capitals") << "http://LOCALHOST" << false;
    // The name starts with "127." but is an ordinary host, so comparing the first characters is
    // not enough to recognise a loopback address.
    QTest::newRow("a host named like loopback") << "http://127.shop.com" << true;
}

// An http:// address is kept, but the card says what it means while it is typed.
void TestLoginScreen::unencryptedAddressIsWarned()
{
    QFETCH(QString, typed);
    QFETCH(bool, warned);

    Env env;
    // The window of a 1024 x 700 screen: the warning wraps on four lines.
    LoginScreen *screen = env.openScreen(QSize(973, 665));
    QVERIFY(screen);
    QLabel *warning = screen->serverCard()->unencryptedWarning();
    QVERIFY(!warning->isVisible());
    typeInto(screen->serverCard()->field(), typed);
    QCOMPARE(warning->isVisible(), warned);
    // The label keeps its text while hidden; only its visibility follows the address typed.
    QCOMPARE(warning->text(), LoginRules::kUnencryptedAddressWarning);
    if (warned) {
        // Read whole: as tall as its wrapped lines, inside the card.
        QTRY_VERIFY2(warning->height() >= warning->heightForWidth(warning->width()),
                     qPrintable(QStringLiteral("%1 < %2").arg(warning->height()).arg(warning->heightForWidth(warning->width()))));
        // Mapped into the card's coordinates, so the check notices a warning that is tall enough
        // but runs out of the card.
        const QRect inCard(warning->mapTo(screen->serverCard(), QPoint(0, 0)), warning->size());
        QVERIFY(screen->serverCard()->rect().contains(inCard));
    }
    typeInto(screen->serverCard()->field(), QString());
    QVERIFY(!warning->isVisible());
}

void TestLoginScreen::serverErrorClearsOnFieldChange()
{
    Env env;
    LoginScreen *screen = env.openScreen();
    QVERIFY(screen);
    LoginField *field = screen->serverCard()->field();
    typeInto(field, QStringLiteral("bad address"));
    // No wait follows: an address that cannot be read is refused during the press itself.
    QTest::mouseClick(screen->serverCard()->button(), Qt::LeftButton);
    QCOMPARE(screen->baseUrlError(), QStringLiteral("Please enter a valid URL"));
    QVERIFY(screen->serverCard()->field()->errorState());

    // Moving the cursor alone is a change of the field's value.
    field->setFocus();
    // Typing left the cursor at the end of the text, so Home really moves it. The text stays as it
    // was and the error goes all the same.
    QTest::keyClick(field, Qt::Key_Home);
    QCOMPARE(screen->baseUrlError(), QString());
    QVERIFY(!field->errorState());
    QCOMPARE(labelText(screen, "baseUrlError"), QString());
}

// ------------------------------------------------------------------ sign-in

void TestLoginScreen::signInFailure_data()
{
    QTest::addColumn<SignInCase>("scenario");
    // Says which of the two fields carries the message. Only the refusal that names the password
    // belongs to the password field; the others, network failures included, appear at the login
    // ID.
    QTest::addColumn<bool>("onPassword");
    QTest::addColumn<QString>("text");

    QTest::newRow("HTTP 500") << SignInCase::Http500 << false << "Server error: 500";
    QTest::newRow("refused, password") << SignInCase::RefusedPassword << true << "Incorrect Password";
    QTest::newRow("refused, other") << SignInCase::RefusedOther << false << "User is disabled";
    QTest::newRow("full_name missing") << SignInCase::MissingFullName << false << "Invalid login details";
    QTest::newRow("body not JSON") << SignInCase::NotJson << false << "Invalid response format from server.";
    QTest::newRow("no message") << SignInCase::NoMessage << false << "Login failed";
    QTest::newRow("time-out") << SignInCase::Timeout << false
                              << "Connection timeout. Server is taking too long to respond.";
    QTest::newRow("connection dropped") << SignInCase::Dropped << false
                                        << "Network error. Please check your internet connection.";
    QTest::newRow("untrusted certificate") << SignInCase::Untrusted << false
                                           << "SSL Certificate Error. Please check server configuration.";
}

void TestLoginScreen::signInFailure()
{
    QFETCH(SignInCase, scenario);
    QFETCH(bool, onPassword);
    QFETCH(QString, text);

    // Without the sample backend the server answers with nothing but the route set below, so every
    // scenario controls its answer completely. The address is stored beforehand, which opens the
    // screen on the sign-in card.
    Env env(ApiTestEnv::Setup{.sampleBackend = false,
                              .tls = scenario == SignInCase::Untrusted ? FakeServer::Tls::Untrusted : FakeServer::Tls::Off},
            configured());
    FakeServer &server = env.server;
    server.onMethod("POST", QStringLiteral("auth.login"), [scenario](const FakeRequest &) {
        switch (scenario) {
        case SignInCase::Http500:
            return FakeResponse::message(QStringLiteral("Internal error"), 500);
        // A refused sign-in arrives as an ordinary message with success_key 0. The two refusals
        // differ only in their text, and it is this text that decides the field.
        case SignInCase::RefusedPassword:
            return FakeResponse::message(QJsonObject{{QStringLiteral("success_key"), 0},
                                                     {QStringLiteral("message"), QStringLiteral("Incorrect Password")}});
        case SignInCase::RefusedOther:
            return FakeResponse::message(QJsonObject{{QStringLiteral("success_key"), 0},
                                                     {QStringLiteral("message"), QStringLiteral("User is disabled")}});
        // Reports success and carries all three credentials, but no full name. The answer is still
        // treated as a failed sign-in, and nothing from it may be stored.
        case SignInCase::MissingFullName:
            return FakeResponse::message(QJsonObject{{QStringLiteral("success_key"), 1},
                                                     {QStringLiteral("sid"), QStringLiteral("s")},
                                                     {QStringLiteral("api_key"), QStringLiteral("k")},
                                                     {QStringLiteral("api_secret"), QStringLiteral("x")}});
        case SignInCase::NotJson:
            return FakeResponse::raw("<html>Bad gateway</html>", "text/html");
        case SignInCase::NoMessage:
            return FakeResponse::json(QJsonObject{{QStringLiteral("exc"), QStringLiteral("oops")}});
        // The request gets no answer, so the client's own time-out has to end the wait.
        case SignInCase::Timeout:
            return FakeResponse::silence();
        case SignInCase::Dropped:
            return FakeResponse::drop();
        // Listed so that the switch names every scenario. The certificate is refused before a
        // sign-in request is sent.
        case SignInCase::Untrusted:
            break;
        }
        return FakeResponse::message(QJsonObject());
    });

    LoginScreen *screen = env.openScreen();
    QVERIFY(screen);
    // One second each keeps the time-out scenario well inside the ten seconds the test waits for
    // the screen to become idle.
    screen->service().setTimeouts({1000ms, 1000ms, 1000ms});
    QVERIFY(!screen->showsServerCard());
    QSignalSpy navigated(screen, &LoginScreen::navigateTo);

    SignInCard *card = screen->signInCard();
    // Ticked so that the later checks mean something: identifiers would be remembered after a
    // success, and a failure must not store them even though the user asked for it.
    card->rememberBox()->setChecked(true);
    typeInto(card->usernameField(), QStringLiteral("cashier@shop.com"));
    typeInto(card->passwordField(), QStringLiteral("pw-1"));
    QTest::mouseClick(card->signInButton(), Qt::LeftButton);
    QVERIFY(screen->isLoading());
    QVERIFY(card->signInButton()->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 10000);

    // The text has to be at one field and the other has to stay empty, both in the screen's state
    // and in the visible labels.
    QCOMPARE(onPassword ? screen->passwordError() : screen->usernameError(), text);
    QCOMPARE(onPassword ? screen->usernameError() : screen->passwordError(), QString());
    QCOMPARE(labelText(screen, onPassword ? "passwordError" : "usernameError"), text);
    QCOMPARE(labelText(screen, onPassword ? "usernameError" : "passwordError"), QString());
    QCOMPARE(env.notifier.messages(), QStringList{text});
    QVERIFY(env.notifier.firstShown().options.isError);
    QVERIFY(card->signInButton()->isEnabled());
    QCOMPARE(card->usernameField()->text(), QStringLiteral("cashier@shop.com"));
    QCOMPARE(card->passwordField()->text(), QStringLiteral("pw-1"));
    // The focus goes to the field that carries the message, with the typed values kept, so the
    // user can correct the entry at once.
    QVERIFY((onPassword ? card->passwordField() : card->usernameField())->hasFocus());

    // No session, nothing remembered, no page change.
    QVERIFY(!env.auth->isLoggedIn());
    QVERIFY(env.creds.values().isEmpty());
    QVERIFY(!env.profile.prefs->contains(RememberedIdentifiers::kSavedCredentialsKey));
    QVERIFY(!env.profile.prefs->contains(RememberedIdentifiers::kSavedUsernameKey));
    QCOMPARE(navigated.size(), 0);
    // The company is fetched only after a successful sign-in, so this request has to be missing
    // too.
    QCOMPARE(server.requestsTo(QStringLiteral("company_info.get_company_info")).size(), 0);

    // The error line goes with the first change of its field.
    LoginField *field = onPassword ? card->passwordField() : card->usernameField();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral("x"));
    QCOMPARE(onPassword ? screen->passwordError() : screen->usernameError(), QString());
}

void TestLoginScreen::signInRequest_data()
{
    QTest::addColumn<QString>("typedUser");
    QTest::addColumn<QString>("password");
    // In each row the identifier sent equals the one typed. The type column is what the program
    // makes of it and is stored next to it, as in "jane_doe|username".
    QTest::addColumn<QString>("sentUser");
    QTest::addColumn<QString>("type");
    QTest::addColumn<Submit>("submit");

    QTest::newRow("e-mail") << "jane@shop.co.ug" << "Pa55word" << "jane@shop.co.ug" << "email" << Submit::Button;
    // Passwords go exactly as typed: outer blanks are part of them.
    QTest::newRow("password with outer blanks") << "jane_doe" << "  s3cR7 Zq9!  " << "jane_doe" << "username"
                                                << Submit::Button;
    QTest::newRow("password of blanks") << "0712345678" << "   " << "0712345678" << "phone" << Submit::Button;
    // Enter in either field sends nothing; the button still signs in.
    QTest::newRow("Enter in the password first") << "jane@shop.co.ug" << "Pa55word" << "jane@shop.co.ug" << "email"
                                           << Submit::EnterInPassword;
    QTest::newRow("Enter in the login ID first") << "jane_doe" << "Pa55word" << "jane_doe" << "username"
                                           << Submit::EnterInField;
}

void TestLoginScreen::signInRequest()
{
    QFETCH(QString, typedUser);
    QFETCH(QString, password);
    QFETCH(QString, sentUser);
    QFETCH(QString, type);
    QFETCH(Submit, submit);

    // Distinctive values that would not turn up in ordinary text, so finding one of them in the
    // log or the preferences points to a leak.
    const QString apiKey = QStringLiteral("Qk7apiKEYz19");
    const QString apiSecret = QStringLiteral("Xs9SECRETw42");
    const QString sid = QStringLiteral("Sd3SESSIONv88");

    // Created before Env so that it also records what the services write while they start, and
    // destroyed after them.
    LogCapture log;
    Env env(ApiTestEnv::Setup{.sampleBackend = false}, configured());
    FakeServer &server = env.server;
    server.onMethod("POST", QStringLiteral("auth.login"), [=](const FakeRequest &req) {
        // The server compares the password exactly. If the program trimmed "  s3cR7 Zq9!  ", the
        // sign-in would be refused here and no navigation would follow.
        if (req.json().value(QStringLiteral("pwd")).toString() != password)
            return FakeResponse::message(
                QJsonObject{{QStringLiteral("success_key"), 0}, {QStringLiteral("message"), QStringLiteral("Wrong password")}});
        return FakeResponse::message(QJsonObject{
            {QStringLiteral("success_key"), 1},
            {QStringLiteral("sid"), sid},
            {QStringLiteral("api_key"), apiKey},
            {QStringLiteral("api_secret"), apiSecret},
            {QStringLiteral("full_name"), QStringLiteral("Jane Doe")},
            {QStringLiteral("user_type"), QStringLiteral("Manager")},
            {QStringLiteral("cost_center"), QStringLiteral("Kampala - JD")},
        });
    });
    server.onMethod("GET", QStringLiteral("company_info.get_company_info"), [](const FakeRequest &) {
        return FakeResponse::message(QJsonObject{{QStringLiteral("company_name"), QStringLiteral("Jane's Shop")}});
    });
    server.onMethod("GET", QStringLiteral("user.get_enabled_users"), [](const FakeRequest &) {
        return FakeResponse::message(QJsonArray{});
    });

    LoginScreen *screen = env.openScreen();
    QVERIFY(screen);
    QSignalSpy navigated(screen, &LoginScreen::navigateTo);
    SignInCard *card = screen->signInCard();
    card->rememberBox()->setChecked(true);
    typeInto(card->usernameField(), typedUser);
    typeInto(card->passwordField(), password);
    if (submit != Submit::Button) {
        QTest::keyClick(submit == Submit::EnterInPassword ? card->passwordField() : card->usernameField(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!screen->isLoading());
        // Enter was processed and the server has no sign-in request. The count of exactly one
        // request further down therefore belongs to the button alone.
        QVERIFY(server.requestsTo(QStringLiteral("auth.login")).isEmpty());
    }
    QTest::mouseClick(card->signInButton(), Qt::LeftButton);
    // Navigation comes last, so once it is seen the session, the company and the remembered
    // identifiers can be checked without further waiting.
    QTRY_COMPARE_WITH_TIMEOUT(navigated.size(), 1, 10000);
    QCOMPARE(navigated.first().first().toString(), QStringLiteral("/home"));
    QVERIFY(screen->isLoading()); // busy until the page goes

    // The sign-in request: exactly usr and pwd, JSON, and no credentials.
    const auto login = server.requestsTo(QStringLiteral("auth.login"));
    QCOMPARE(login.size(), 1);
    const FakeRequest &r = login.first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.header("content-type"), QByteArray("application/json"));
    QVERIFY(!r.hasHeader("authorization"));
    QVERIFY(!r.hasHeader("sidtoken"));
    QVERIFY(!r.hasHeader("cookie"));
    const QJsonObject expectedBody{{QStringLiteral("usr"), sentUser}, {QStringLiteral("pwd"), password}};
    // Comparing whole objects also catches a member too many, which looking up the two keys one by
    // one would miss.
    QCOMPARE(QJsonDocument::fromJson(r.body).object(), expectedBody);

    // The company record was fetched with the new credentials and stored.
    const auto company = server.requestsTo(QStringLiteral("company_info.get_company_info"));
    QCOMPARE(company.size(), 1);
    // HTTP Basic form: key and secret joined by a colon, then encoded as Base64. The session ID
    // travels in its own header. This differs from the company request during server set-up, which
    // carries no credentials.
    QCOMPARE(company.first().header("authorization"),
             "Basic " + (apiKey + u':' + apiSecret).toUtf8().toBase64());
    QCOMPARE(company.first().header("sidtoken"), sid.toUtf8());
    QCOMPARE(env.company.currentCompany().companyName, QStringLiteral("Jane's Shop"));

    // The session, the remembered identifiers and the greeting.
    QVERIFY(env.auth->isLoggedIn());
    QCOMPARE(env.auth->apiKey(), apiKey);
    QCOMPARE(env.auth->user(), sentUser);
    QCOMPARE(env.auth->userType(), QStringLiteral("Manager"));
    QCOMPARE(env.auth->costCenter(), QStringLiteral("Kampala - JD"));
    QCOMPARE(env.profile.prefs->getString(RememberedIdentifiers::kSavedUsernameKey).value_or(QString()), sentUser);
    // Each remembered entry is the identifier and its type joined by "|", for example
    // "0712345678|phone". The password is not part of it.
    QCOMPARE(env.profile.prefs->getStringList(RememberedIdentifiers::kSavedCredentialsKey).value_or(QStringList()),
             QStringList{sentUser + u'|' + type});
    QCOMPARE(env.notifier.lastMessage(), QStringLiteral("Login successful! Welcome back, Jane Doe."));
    QVERIFY(!env.notifier.lastShown().options.isError);

    // No secret in the log or in the preference store.
    const QStringList secrets{apiKey, apiSecret, sid, password.trimmed().isEmpty() ? QString() : password};
    // A password made of blanks alone is replaced by an empty entry in the list, since a few
    // blanks occur in harmless text and would be reported as a leak.
    QCOMPARE(log.findLeak(secrets), QString());
    for (const QString &key : env.profile.prefs->keys()) {
        // A key may hold a string or a list of strings. Both are read and joined into one text, so
        // that a secret is found in either form.
        const QString value = env.profile.prefs->getString(key).value_or(QString())
            + env.profile.prefs->getStringList(key).value_or(QStringList()).join(u' ');
        for (const QString &s : secrets) {
            // QString::contains is true for an empty string, so the entry standing for a password
            // of blanks has to be skipped.
            if (!s.isEmpty())
                QVERIFY2(!value.contains(s), qPrintable(key));
        }
    }
}

void TestLoginScreen::formRefusalSendsNothing()
{
    Env env({}, configured());
    FakeServer &server = env.server;
    LoginScreen *screen = env.openScreen();
    QVERIFY(screen);
    SignInCard *card = screen->signInCard();

    // Two characters are below the minimum of three. The password is empty as well, and both
    // messages show after one press, so the first failure does not keep the second field from
    // being checked.
    typeInto(card->usernameField(), QStringLiteral("ab"));
    QTest::mouseClick(card->signInButton(), Qt::LeftButton);
    QCOMPARE(labelText(screen, "usernameValidation"), QStringLiteral("Username must be 3-20 characters"));
    QCOMPARE(labelText(screen, "passwordValidation"), QStringLiteral("Please enter your password."));
    QVERIFY(!screen->isLoading());
    // Form messages stay in their own labels. Unlike a refusal by the server, they raise no
    // notice.
    QVERIFY(env.notifier.messages().isEmpty());

    // A validator's text stays after the correction until the next press.
    typeInto(card->usernameField(), QStringLiteral("abc"));
    QCOMPARE(labelText(screen, "usernameValidation"), QStringLiteral("Username must be 3-20 characters"));
    // The second press checks the form again. "abc" now passes and its message goes, but the
    // password is still empty, so this press sends nothing either.
    QTest::mouseClick(card->signInButton(), Qt::LeftButton);
    QCOMPARE(labelText(screen, "usernameValidation"), QString());
    // Gives a request sent by mistake time to arrive before the server's list is read.
    QTest::qWait(50);
    QVERIFY(server.requestsTo(QStringLiteral("auth.login")).isEmpty());

    // The badge follows the identifier typed, without its outer blanks.
    auto *badge = card->findChild<QLabel *>(QStringLiteral("loginTypeBadge"));
    typeInto(card->usernameField(), QStringLiteral(" +254712345678 "));
    QCOMPARE(badge->text(), QStringLiteral("PHONE"));
    // With nothing typed the badge falls back to EMAIL and does not keep the last type recognised.
    typeInto(card->usernameField(), QString());
    QCOMPARE(badge->text(), QStringLiteral("EMAIL"));
}

void TestLoginScreen::signInWithoutAddressShowsServerCard()
{
    Env env;
    // The file appears after the session object restored: the screen takes the
    // sign-in card, but the session has no address.
    QVERIFY(env.addressFile.save(QStringLiteral("http://127.0.0.1:9")));
    // The two objects now disagree: the screen finds an address in the file, while the session
    // looked before there was one. No request goes to the stored address, because the session's
    // missing address stops the sign-in first.
    LoginScreen *screen = env.openScreen();
    QVERIFY(screen);
    QVERIFY(!screen->showsServerCard());
    SignInCard *card = screen->signInCard();
    typeInto(card->usernameField(), QStringLiteral("jane@shop.com"));
    typeInto(card->passwordField(), QStringLiteral("pw"));
    QTest::mouseClick(card->signInButton(), Qt::LeftButton);

    QTRY_VERIFY(screen->showsServerCard());
    QVERIFY(!screen->isLoading());
    // The notice explains the change of card, and nothing is shown as an error of the login ID,
    // which is not at fault.
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Base URL not configured. Please set up your server URL.")});
    QCOMPARE(screen->usernameError(), QString());
}

// ------------------------------------------------------------------ quick access

void TestLoginScreen::profilesSignedInToTwoServersKeepTheirOwnCredentials_data()
{
    // Both orders are tried. If the two profiles used the same entries in the shared store, the
    // later sign-in would overwrite the earlier one, and which profile suffers depends on the
    // order.
    QTest::addColumn<bool>("cashierFirst");
    QTest::newRow("the cashier signs in first") << true;
    QTest::newRow("the administrator signs in first") << false;
}

// Two profiles of one computer account, each with its own folders, share the
// account's one credential store: profile A signs in to server A as the
// cashier, profile B to server B as the administrator. After each starts
// again, every request a server receives carries only what that server
// issued, and each profile greets the user whose credentials it sends.
void TestLoginScreen::profilesSignedInToTwoServersKeepTheirOwnCredentials()
{
    QFETCH(bool, cashierFirst);
    // Declared before b, whose credential store is joined to this one, so a is destroyed after b.
    Env a({}, configured());
    // The stores are joined before b's session object exists, so that session works on the shared
    // store from its first read. The address has to be saved here as well, since the hook takes
    // the place of configured().
    Env b({}, [&a](AppTestEnv &e) {
        e.creds.shareWith(a.creds);
        QVERIFY(e.addressFile.save(e.server.baseUrl()));
    });
    struct Profile
    {
        Env &env;
        // Kept as a reference so that it stays the very account in the sample backend. The check
        // of the received requests compares addresses, and a copy would not match.
        const SampleBackend::Account &account;
    };
    const Profile cashierOnA{a, *SampleBackend::accountNamed(QStringLiteral("amina@nuvex.test"))};
    const Profile adminOnB{b, *SampleBackend::accountNamed(QString::fromLatin1(SampleBackend::kDemoUser))};
    QCOMPARE(QString::fromLatin1(adminOnB.account.userType), QStringLiteral("Admin"));

    // Signs both users in one after the other. The second sign-in happens while the first
    // profile's credentials are already in the shared store.
    for (const Profile &p : cashierFirst ? QList<Profile>{cashierOnA, adminOnB} : QList<Profile>{adminOnB, cashierOnA}) {
        LoginScreen *screen = p.env.openScreen();
        QVERIFY(screen);
        QSignalSpy navigated(screen, &LoginScreen::navigateTo);
        typeInto(screen->signInCard()->usernameField(), QString::fromLatin1(p.account.user));
        typeInto(screen->signInCard()->passwordField(), QString::fromLatin1(p.account.password));
        QTest::mouseClick(screen->signInCard()->signInButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(navigated.size(), 1, 10000);
        QCOMPARE(navigated.first().first().toString(), QStringLiteral("/home"));
        // Ends this profile's screen before the next one signs in.
        p.env.screen.reset();
    }

    // Each program started again on its own profile: it greets its own user
    // and asks its server as that user.
    for (const Profile &p : {cashierOnA, adminOnB}) {
        // A second session object on the same preferences, credentials and address file stands for
        // a program started again: all it knows has to come from what the sign-in stored.
        AuthProvider started(*p.env.profile.prefs, p.env.creds, p.env.addressFile, p.env.api, p.env.connectivity,
                             p.env.clock);
        // From here the profile's API takes its credentials from the restored session and not from
        // the object that signed in. The requests below would otherwise prove nothing about the
        // restored values.
        p.env.api.setSession(&started);
        QCoro::waitFor(started.waitUntilRestored());
        QCoro::waitFor(started.checkLoginState());
        QVERIFY(started.isLoggedIn());
        // The name comes first because mixed-up profiles would show there as a greeting for the
        // wrong user. The key, the secret and the session ID are then compared one by one, since
        // each could be mixed up separately.
        QCOMPARE(started.fullName(), QString::fromLatin1(p.account.fullName));
        QCOMPARE(started.user(), QString::fromLatin1(p.account.user));
        QCOMPARE(started.apiCredentials().apiKey, QString::fromLatin1(p.account.apiKey));
        QCOMPARE(started.apiCredentials().apiSecret, QString::fromLatin1(p.account.apiSecret));
        QCOMPARE(started.apiCredentials().sessionId, QString::fromLatin1(p.account.sessionId));
        QCoro::waitFor(started.fetchAndCacheUsers()); // token style
        QVERIFY(QCoro::waitFor(p.env.api.send(ApiRequest::get(QStringLiteral("payment_entry.mode_of_payment")))).ok());
        // The API holds a pointer to the local session object, so the original has to be put back
        // before that object goes out of scope at the end of this round.
        p.env.api.setSession(p.env.auth.get());
    }

    // What each server received, from the first sign-in on.
    for (const Profile &p : {cashierOnA, adminOnB}) {
        int withCredentials = 0;
        for (const FakeRequest &r : p.env.server.requests()) {
            // Requests without credentials, such as the sign-in itself, say nothing about whose
            // they are and are passed over.
            if (!r.hasHeader("authorization"))
                continue;
            ++withCredentials;
            QVERIFY2(SampleBackend::accountOf(r) == &p.account, qPrintable(r.path));
            if (r.hasHeader("sidtoken"))
                QCOMPARE(r.header("sidtoken"), QByteArray(p.account.sessionId));
            if (r.hasHeader("cookie"))
                QCOMPARE(r.header("cookie"), QByteArray("sid=") + p.account.sessionId);
        }
        // The lower limit keeps the loop from passing when hardly any request carried credentials.
        QVERIFY(withCredentials >= 4);
    }
}

void TestLoginScreen::quickAccessCard()
{
    Env env({}, configured(QStringLiteral("http://127.0.0.1:9")));
    // One entry names its type after "|" and the other has none, so both stored forms have to be
    // read.
    QVERIFY(env.profile.prefs->setStringList(RememberedIdentifiers::kSavedCredentialsKey,
                                             {QStringLiteral("0712345678|phone"), QStringLiteral("jane@shop.com")}));
    QVERIFY(env.profile.prefs->setString(RememberedIdentifiers::kSavedUsernameKey, QStringLiteral("jane@shop.com")));
    LoginScreen *screen = env.openScreen();
    QVERIFY(screen);
    // A widget gets keyboard focus only in the active window, and this test depends on focus
    // coming and going.
    QApplication::setActiveWindow(screen);
    QVERIFY(QTest::qWaitForWindowActive(screen));
    SignInCard *card = screen->signInCard();
    QCOMPARE(card->usernameField()->text(), QStringLiteral("jane@shop.com"));
    QVERIFY(card->rememberBox()->isChecked());
    QVERIFY(!screen->showsRecentUsers());

    // Focus shows it; a click on an entry chooses it and takes the focus away.
    card->usernameField()->setFocus();
    QTRY_VERIFY(screen->showsRecentUsers());
    QuickAccessCard *quick = card->quickAccess();
    QVERIFY(quick->isVisible());
    QCOMPARE(quick->findChild<QLabel *>(QStringLiteral("quickAccessCount"))->text(), QStringLiteral("2 saved"));
    // Row 0 is the first stored entry, "0712345678|phone". Its identifier goes into the field
    // without the suffix, and the type becomes that of the screen.
    QTest::mouseClick(quick->rowAt(0), Qt::LeftButton);
    QCOMPARE(card->usernameField()->text(), QStringLiteral("0712345678"));
    QCOMPARE(screen->loginType(), QStringLiteral("phone"));
    QVERIFY(!screen->showsRecentUsers());
    QVERIFY(!card->usernameField()->hasFocus());

    // Moving on to the password hides it 200 ms later.
    card->usernameField()->setFocus();
    QTRY_VERIFY(screen->showsRecentUsers());
    card->passwordField()->setFocus();
    QVERIFY(screen->showsRecentUsers());
    QTRY_VERIFY(!screen->showsRecentUsers());

    // Removing entries: the remembered identifier stays; the last one hides the card.
    card->usernameField()->setFocus();
    QTRY_VERIFY(screen->showsRecentUsers());
    // The button is looked up anew for each press. After a removal another entry stands in row 0,
    // and a pointer kept from before would belong to the old row.
    const auto removeButton = [quick] {
        return quick->rowAt(0)->findChild<QToolButton *>(QStringLiteral("quickAccessRemove"));
    };
    QTRY_VERIFY(removeButton()->height() > 10); // laid out
    QTest::mouseClick(removeButton(), Qt::LeftButton);
    QCOMPARE(screen->savedCredentials().size(), 1);
    QVERIFY(screen->showsRecentUsers());
    // The new first row has to be laid out as well before its button can be hit.
    QTRY_VERIFY(removeButton()->height() > 10);
    QTest::mouseClick(removeButton(), Qt::LeftButton);
    QVERIFY(screen->savedCredentials().isEmpty());
    QVERIFY(!screen->showsRecentUsers());
    // The key remains and holds an empty list. An absent key would give no value at all and would
    // not compare equal to a list.
    QCOMPARE(env.profile.prefs->getStringList(RememberedIdentifiers::kSavedCredentialsKey), QStringList());
    QCOMPARE(env.profile.prefs->getString(RememberedIdentifiers::kSavedUsernameKey), QStringLiteral("jane@shop.com"));

    // With no entries the card never shows.
    card->passwordField()->setFocus();
    // The focus moves away and back so that the login ID field receives it anew, which is what
    // opened the card earlier in this test.
    card->usernameField()->setFocus();
    // Longer than the 200 ms used for hiding, so a delayed reaction to the change of focus would
    // be over too.
    QTest::qWait(250);
    QVERIFY(!screen->showsRecentUsers());

    // Unticking "Remember me" forgets at once.
    card->rememberBox()->setChecked(false);
    // The remembered identifier had survived the removal of all entries. It goes now, without a
    // sign-in or another press.
    QVERIFY(!env.profile.prefs->contains(RememberedIdentifiers::kSavedUsernameKey));
}

// The quick-access card appears above the form while the identifier is being
// typed: the fields under the pointer stay put, so a click meant for the
// password field lands in it and the password goes where it was typed.
void TestLoginScreen::quickAccessKeepsTheFormInPlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("entries");
    QTest::newRow("wide window, two entries") << QSize(1280, 800) << 2;
    // At 640 pixels the form stands without the branding panel, which appears above a width of 800
    // as brandingPanelAndContacts shows. The two windows thus cover both layouts.
    QTest::newRow("narrow window, three entries") << QSize(640, 1000) << 3;
    // The page under the title bar of the window on the smallest and a large screen.
    const auto page = [](QSize display) {
        // The screen is opened here without the main window, so the height of the title bar is
        // taken off to give the page the room it has in the program.
        return MainWindow::windowPixelsFor(display) - QSize(0, CustomPosAppBar::kHeight);
    };
    QTest::newRow("1024 x 700, five entries") << page(QSize(1024, 700)) << 5;
    QTest::newRow("1024 x 700, one entry") << page(QSize(1024, 700)) << 1;
    QTest::newRow("1600 x 1000, five entries") << page(QSize(1600, 1000)) << 5;
}

void TestLoginScreen::quickAccessKeepsTheFormInPlace()
{
    QFETCH(QSize, size);
    QFETCH(int, entries);
    Env env({}, configured(QStringLiteral("http://127.0.0.1:9")));
    QStringList saved;
    for (int i = 0; i < entries; ++i)
        saved << QStringLiteral("user%1@shop.com").arg(i);
    QVERIFY(env.profile.prefs->setStringList(RememberedIdentifiers::kSavedCredentialsKey, saved));
    LoginScreen *screen = env.openScreen(size);
    QVERIFY(screen);
    QApplication::setActiveWindow(screen);
    QVERIFY(QTest::qWaitForWindowActive(screen));
    SignInCard *card = screen->signInCard();
    QLineEdit *password = card->passwordField();
    const auto where = [screen](QWidget *w) { return w->mapTo(screen, w->rect().center()); };
    // The slide-in of the column is over: the field stands still (under load it may take longer than it should).
    QPoint passwordAt;
    // Takes the position twice, 200 ms apart, and accepts it once both are equal. passwordAt keeps
    // the last reading, which is the reference for the rest of the test; a value taken during the
    // slide would make later comparisons fail.
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 const QPoint before = where(password);
                                 QTest::qWait(200);
                                 passwordAt = where(password);
                                 return passwordAt == before;
                             }()),
                             15000);
    const QPoint signInAt = where(card->findChild<QWidget *>(QStringLiteral("signInButton")));
    // Finds the widget that lies on top at the point and clicks that one, as a pointer would. If
    // the card covered the password field, the card would get the click and the focus check below
    // would fail.
    const auto clickAt = [screen](const QPoint &p) {
        QWidget *target = screen->childAt(p);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(screen, p));
    };

    clickAt(where(card->usernameField()));
    QTRY_VERIFY(screen->showsRecentUsers());
    QuickAccessCard *quick = card->quickAccess();
    QTRY_VERIFY(quick->height() > 0);
    QTest::qWait(50);
    // The card is open and laid out, and the password field has to be where it was before.
    QCOMPARE(where(password), passwordAt);
    // It lies over neither field, and its rows can be reached.
    const auto onScreen = [screen](QWidget *w) { return QRect(w->mapTo(screen, QPoint(0, 0)), w->size()); };
    QVERIFY(!onScreen(quick).intersects(onScreen(card->usernameField())));
    QVERIFY(!onScreen(quick).intersects(onScreen(password)));
    QVERIFY(screen->rect().contains(onScreen(quick)));
    // However little room there is above the form, the card must not shrink below its own minimum.
    QVERIFY(quick->height() >= quick->smallestHeight());
    // Every row shows, with nothing to scroll, unless the card reaches the page's top.
    auto *rows = quick->findChild<QScrollArea *>(QStringLiteral("quickAccessScroll"));
    QVERIFY(rows);
    // A maximum of 0 means the scroll bar has nowhere to go, so every row is visible. Scrolling is
    // accepted only when the card begins within 8 pixels of the page's top and cannot grow
    // further.
    QTRY_VERIFY(rows->verticalScrollBar()->maximum() == 0 || onScreen(quick).top() <= 8);
    QTest::keyClicks(card->usernameField(), QStringLiteral("jane"));

    // The cashier clicks where the password field was and types.
    clickAt(passwordAt);
    // Uses the position noted before the card opened. Focus in the password field shows that
    // neither the card nor a shifted form caught the click.
    QVERIFY(password->hasFocus());
    QTest::keyClicks(password, QStringLiteral("s3cret"));
    QTRY_VERIFY(!screen->showsRecentUsers());
    QTest::qWait(50);
    QCOMPARE(where(password), passwordAt);
    QCOMPARE(where(card->findChild<QWidget *>(QStringLiteral("signInButton"))), signInAt);
    QCOMPARE(password->text(), QStringLiteral("s3cret"));
    QCOMPARE(card->usernameField()->text(), QStringLiteral("jane"));
    // Moving between the fields is no attempt to sign in, so no message may appear at the
    // password.
    QVERIFY(labelText(card, "passwordValidation").isEmpty());
    QVERIFY(labelText(card, "passwordError").isEmpty());
}

// ------------------------------------------------------------------ branding panel

void TestLoginScreen::brandingPanelAndContacts()
{
    Env env({}, configured(QStringLiteral("http://127.0.0.1:9")));
    // The fake launcher turns down this scheme, which lets the failure of the e-mail link be
    // tested beside the two links that work.
    env.urls.refused.insert(QStringLiteral("mailto"));
    LoginScreen *screen = env.openScreen(QSize(800, 700));
    QVERIFY(screen);
    QVERIFY(!screen->brandingPanel()->isVisible());

    // One pixel more than the width at which the panel is still hidden, which fixes the limit
    // exactly.
    screen->resize(801, 700);
    QTRY_VERIFY(screen->brandingPanel()->isVisible());
    // Half of 801 is 400.5, so a tolerance of one pixel accepts either rounding.
    QVERIFY2(qAbs(screen->brandingPanel()->width() - 400) <= 1, qPrintable(QString::number(screen->brandingPanel()->width())));
    QVERIFY(screen->brandingPanel()->logoLoaded());
    QCOMPARE(BrandingPanel::features().size(), 25);

    auto *phone = screen->findChild<Pill *>(QStringLiteral("contactPhone"));
    auto *email = screen->findChild<Pill *>(QStringLiteral("contactEmail"));
    auto *web = screen->findChild<Pill *>(QStringLiteral("contactWebsite"));
    QVERIFY(phone && email && web);
    QCOMPARE(phone->text(), env.settings.supportPhoneDisplay());
    QCOMPARE(web->text(), QStringLiteral("www.nuvexpos.com"));

    QTest::mouseClick(phone, Qt::LeftButton);
    QTest::mouseClick(web, Qt::LeftButton);
    QTest::mouseClick(email, Qt::LeftButton);
    const auto opened = env.urls.opened();
    // Three presses but two addresses opened: the refused one is not on the list and shows up as
    // the notice checked below. The telephone link and the website also differ in how they are
    // opened, the website being the external one.
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(0).url.toString(), QStringLiteral("tel:+256700123456"));
    QVERIFY(!opened.at(0).external);
    QCOMPARE(opened.at(1).url, QUrl(env.settings.supportWebsite()));
    QVERIFY(opened.at(1).external);
    QCOMPARE(env.notifier.messages(), QStringList{QStringLiteral("Could not launch email client")});

    // A shop's own contact replaces the default.
    QVERIFY(env.profile.prefs->setString(QStringLiteral("setting.support_email"), QStringLiteral("help@myshop.ug")));
    // The launcher has to accept the scheme again, or the new address would not be recorded.
    env.urls.refused.clear();
    BrandingPanel panel(env.screenCtx);
    panel.launchEmail();
    // FullyEncoded keeps the blanks of the subject as %20. The default form of toString would show
    // them decoded, and the comparison would fail.
    QCOMPARE(env.urls.opened().last().url.toString(QUrl::FullyEncoded),
             QStringLiteral("mailto:help@myshop.ug?subject=NUVEX%20POS%20Support%20Request"));
}

void TestLoginScreen::decorationsGeometry()
{
    // On a large page the circles stand on a diagonal from (30, 20) to (590, 440).
    const auto big = LoginBackground::backgroundCircles(QSizeF(1400, 900));
    // Eight circles leave seven steps between the two corners, on average 560 / 7 = 80 across and
    // 420 / 7 = 60 down. The diameter grows from 60 to 270 over the same steps.
    QCOMPARE(big.size(), 8);
    QCOMPARE(big.first().rect, QRectF(30, 20, 60, 60));
    QCOMPARE(big.last().rect, QRectF(590, 440, 270, 270));
    QCOMPARE(big.last().opacity, 0.05);
    QCOMPARE(big.at(4).opacity, 0.02);
    // On a small one they wrap round.
    const auto small = LoginBackground::backgroundCircles(QSizeF(500, 600));
    // At the average step the seventh circle would start at 30 + 6 * 80 = 510, past the right edge
    // of a page 500 wide. It starts at 10 instead.
    QCOMPARE(small.at(6).rect.topLeft(), QPointF(10, 80));

    // The wave keeps its shape in pixels: a wider band shows more of it.
    const QPainterPath narrow = LoginBackground::waveShape(1, QSizeF(400, 100));
    const QPainterPath wide = LoginBackground::waveShape(1, QSizeF(1600, 100));
    QCOMPARE(wide.boundingRect().width(), 1600.0);
    // Both bands have the same height and differ only in width. Equal starting points and an equal
    // height at the next element show that the curve is not stretched to fit the wider band.
    QCOMPARE(narrow.pointAtPercent(0), wide.pointAtPercent(0));
    QCOMPARE(wide.elementAt(1).y, narrow.elementAt(1).y);

    // The shake: two swings dying away, at rest at both ends.
    QCOMPARE(Shaker::offsetAt(0.0), 0.0);
    // The figures agree with 6 * (1 - t) * sin(4 * pi * t). At t = 0.125 the sine is 1, which
    // gives 6 * 0.875 = 5.25; at 0.375 it is -1, so the offset is to the other side.
    QVERIFY(qAbs(Shaker::offsetAt(0.125) - 5.25) < 1e-9);
    QVERIFY(Shaker::offsetAt(0.375) < 0);
    // QCOMPARE allows doubles a relative tolerance, which is nothing at all against 0.0. The
    // offset has to end at exactly zero, or the field would be left standing slightly aside.
    QCOMPARE(Shaker::offsetAt(1.0), 0.0);
}

// ------------------------------------------------------------------ end to end

void TestLoginScreen::endToEndThroughMyApp()
{
    Env env;
    FakeServer &server = env.server;

    // Built on the context with the counting haptics, so that the impact of the refused password
    // can be checked here too.
    MyApp app(env.screenCtx);
    // The selling screen is another area's; a marker page stands in for it.
    app.setPageFactory(QStringLiteral("/home"), [](AppContext &, QWidget *parent) -> QWidget * {
        // The page gets the parent it is handed, which then owns it. Its object name is how the
        // test recognises it after the sign-in.
        auto *page = new QLabel(QStringLiteral("home"), parent);
        page->setObjectName(QStringLiteral("homeMarker"));
        return page;
    });
    app.resize(1280, 800);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    app.start();
    QTRY_COMPARE_WITH_TIMEOUT(app.currentRoute(), QStringLiteral("/login"), 5000);
    auto *screen = qobject_cast<LoginScreen *>(app.currentPage());
    QVERIFY(screen);
    QTRY_VERIFY(screen->isVisible());
    // No address was stored before the start, so the login page opens on server set-up.
    QVERIFY(screen->showsServerCard());

    // The shop types its server address and checks it.
    const QString address = server.baseUrl().mid(QStringLiteral("http://").size());
    QTest::keyClicks(screen->serverCard()->field(), QStringLiteral("http://") + address);
    QTest::mouseClick(screen->serverCard()->button(), Qt::LeftButton);
    // The card changes only after the address and the company are stored, so the session's address
    // can be read right away.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->showsServerCard(), 10000);
    QCOMPARE(env.auth->baseUrl(), server.baseUrl());

    // A mistyped password is refused on the password field.
    SignInCard *card = screen->signInCard();
    QTest::keyClicks(card->usernameField(), QLatin1String(SampleBackend::kDemoUser));
    QTest::keyClicks(card->passwordField(), QStringLiteral("demo"));
    QTest::mouseClick(card->signInButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->passwordError().isEmpty(), 10000);
    QCOMPARE(screen->usernameError(), QString());
    QCOMPARE(app.currentRoute(), QStringLiteral("/login"));
    // This impact comes from the refused password. The server set-up before it succeeded and added
    // none.
    QCOMPARE(env.counting.impacts, 1);

    // Then signs in as the demo user.
    typeInto(card->passwordField(), QLatin1String(SampleBackend::kDemoPassword));
    // typeInto has replaced the wrong password. Typing with keyClicks alone, as before, would have
    // added to it.
    QTest::mouseClick(card->signInButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(app.currentRoute(), QStringLiteral("/home"), 10000);
    QVERIFY(app.currentPage()->objectName() == QStringLiteral("homeMarker"));

    // From here on the checks read only the services and no longer touch screen or card, whose
    // page has been left for the home route.
    QVERIFY(env.auth->isLoggedIn());
    QCOMPARE(env.auth->fullName(), QLatin1String(SampleBackend::kDemoFullName));
    QCOMPARE(env.auth->sidToken(), QLatin1String(SampleBackend::kSessionId));
    QCOMPARE(env.company.currentCompany().companyName, QLatin1String(SampleCompanyState::kCompanyName));
    QCOMPARE(env.notifier.lastMessage(),
             QStringLiteral("Login successful! Welcome back, ") + QLatin1String(SampleBackend::kDemoFullName) + u'.');
}

QTEST_MAIN(TestLoginScreen)
#include "tst_LoginScreen.moc"
