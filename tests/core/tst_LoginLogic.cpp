/*
 * Pins the rules of the sign-in form and the reading of the server's answer. The form side covers
 * cleaning the typed address, comparing it with the domain the server names, telling email, phone
 * and username apart, and the greeting by hour. The reply side feeds hand-made ApiReply values to
 * parseSignInReply and checks the outcome: a session on success, or else a text and the field it
 * belongs to. No network is used. Expected texts are compared letter for letter, so a change of
 * wording must be made here as well.
 */
#include "core/api/ApiClient.h"
#include "core/login/LoginRules.h"
#include "core/login/SignInReply.h"

#include <QJsonDocument>
#include <QtTest>

using namespace LoginRules;

// Lets the enum serve as a column of test data. The macro has to stand outside any namespace,
// hence the full name.
Q_DECLARE_METATYPE(LoginRules::DayPart)

namespace {

// Builds a reply from a body and a status. The status is judged first: 401 with "denied" becomes
// HttpStatus, not NotJson, while 200 with "<html>" becomes NotJson. With status 200 and valid JSON
// the error keeps its default.
ApiReply jsonReply(const QByteArray &body, int status = 200)
{
    ApiReply r;
    r.httpStatus = status;
    r.body = body;
    r.text = QString::fromUtf8(body);
    QJsonParseError err{};
    r.json = QJsonDocument::fromJson(body, &err);
    // A list such as [1,2] counts as JSON here; that it is not an object is left for
    // parseSignInReply to find.
    r.isJson = err.error == QJsonParseError::NoError && !r.json.isNull();
    if (status != 200)
        r.error = ApiError::HttpStatus;
    else if (!r.isJson)
        r.error = ApiError::NotJson;
    return r;
}

} // namespace

class TestLoginLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serverAddress_data();
    void serverAddress();
    void domainMatch_data();
    void domainMatch();
    void mismatchText();
    void loginType_data();
    void loginType();
    void validators_data();
    void validators();
    void greeting_data();
    void greeting();
    void signInReply_data();
    void signInReply();
    void signInSession();
};

void TestLoginLogic::serverAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address"); // empty: refused
    QTest::addColumn<QString>("error");

    // Nothing typed has a text of its own; every other refusal shares this one.
    const QString invalid = QStringLiteral("Please enter a valid URL");
    QTest::newRow("empty") << "" << "" << "Please enter a valid Base URL";
    QTest::newRow("blanks only") << "   \t" << "" << "Please enter a valid Base URL";
    QTest::newRow("bare host gets https") << "erp.shop.co.ug" << "https://erp.shop.co.ug" << "";
    QTest::newRow("blanks trimmed") << "  erp.shop.com  " << "https://erp.shop.com" << "";
    QTest::newRow("http kept") << "http://erp.shop.com" << "http://erp.shop.com" << "";
    // Exactly one closing slash is forgiven. Two are refused, not trimmed.
    QTest::newRow("one trailing slash dropped") << "https://erp.shop.com/" << "https://erp.shop.com" << "";
    QTest::newRow("two trailing slashes") << "https://erp.shop.com//" << "" << invalid;
    // The scheme is matched by letter case, so this is refused and not lowered.
    QTest::newRow("capital scheme") << "HTTPS://erp.shop.com" << "" << invalid;
    QTest::newRow("ipv4 and port") << "http://192.168.1.10:8000" << "http://192.168.1.10:8000" << "";
    QTest::newRow("path segments") << "erp.shop.com/frappe/v1" << "https://erp.shop.com/frappe/v1" << "";
    QTest::newRow("underscore host") << "my_erp.local" << "https://my_erp.local" << "";
    // A query, a fragment or a user part refuses the whole address; none is cut off to save the
    // rest.
    QTest::newRow("query") << "https://erp.shop.com?x=1" << "" << invalid;
    QTest::newRow("fragment") << "https://erp.shop.com#top" << "" << invalid;
    QTest::newRow("user part") << "https://admin@erp.shop.com" << "" << invalid;
    QTest::newRow("blank inside") << "https://erp shop.com" << "" << invalid;
    // Letters outside ASCII are refused in host and path alike, with no conversion of the host
    // name.
    QTest::newRow("non-ascii host") << QString::fromUtf8("https://kampalá.shop") << "" << invalid;
    QTest::newRow("non-ascii path") << QString::fromUtf8("https://erp.shop/ü") << "" << invalid;
    QTest::newRow("port not digits") << "https://erp.shop:80a" << "" << invalid;
    QTest::newRow("empty port") << "https://erp.shop:" << "" << invalid;
    QTest::newRow("ftp scheme") << "ftp://erp.shop" << "" << invalid;
    // Blanks at the ends are trimmed, but a break in the middle must not be dropped to join the
    // two parts.
    QTest::newRow("inner line break") << "erp.shop\nevil" << "" << invalid;
}

void TestLoginLogic::serverAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QFETCH(QString, error);
    const AddressInput in = normaliseServerAddress(typed);
    QCOMPARE(in.error, error);
    // A refused address must come back empty, so a caller that overlooks the error has no
    // half-cleaned text to use.
    QCOMPARE(in.address, address);
    QCOMPARE(in.ok(), error.isEmpty());
}

// `entered` is an address with its scheme, `domain` the name to hold it against. The domain may
// differ in a lower-case scheme or a closing slash; all else must agree exactly, port and path
// included.
void TestLoginLogic::domainMatch_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("match");

    QTest::newRow("bare domain") << "https://erp.shop.com" << "erp.shop.com" << true;
    QTest::newRow("domain with scheme") << "https://erp.shop.com" << "https://erp.shop.com" << true;
    QTest::newRow("domain with other scheme") << "https://erp.shop.com" << "http://erp.shop.com" << true;
    QTest::newRow("domain with trailing slash") << "https://erp.shop.com" << "https://erp.shop.com/" << true;
    // Host names ignore letter case elsewhere, but this comparison does not.
    QTest::newRow("letter case differs") << "https://erp.shop.com" << "ERP.shop.com" << false;
    QTest::newRow("capital scheme kept") << "https://erp.shop.com" << "HTTPS://erp.shop.com" << false;
    QTest::newRow("port must be named") << "http://10.0.0.5:8000" << "10.0.0.5" << false;
    QTest::newRow("same number and port") << "http://10.0.0.5:8000" << "10.0.0.5:8000" << true;
    QTest::newRow("path must be named") << "https://erp.shop.com/erp" << "erp.shop.com" << false;
    QTest::newRow("path named") << "https://erp.shop.com/erp" << "erp.shop.com/erp" << true;
    // An absent domain counts as a mismatch, not as nothing to compare.
    QTest::newRow("absent domain") << "https://erp.shop.com" << "" << false;
    QTest::newRow("other host") << "https://erp.shop.com" << "erp.other.com" << false;
    // The whole host is compared; that erp.shop.com ends in shop.com is not enough.
    QTest::newRow("subdomain is not the host") << "https://erp.shop.com" << "shop.com" << false;
}

void TestLoginLogic::domainMatch()
{
    QFETCH(QString, entered);
    QFETCH(QString, domain);
    QFETCH(bool, match);
    QCOMPARE(verifyDomain(entered, domain), match);
}

// An empty expected domain is shown as "Unknown", so the message never has a blank after
// "Expected:". firstLine cuts a text at its first line break, as "one\ntwo" gives "one".
void TestLoginLogic::mismatchText()
{
    QCOMPARE(domainMismatchText(QStringLiteral("erp.a.com"), QStringLiteral("https://erp.b.com")),
             QStringLiteral("Domain mismatch!\nExpected: erp.a.com\nEntered: https://erp.b.com"));
    QCOMPARE(domainMismatchText(QString(), QStringLiteral("https://erp.b.com")),
             QStringLiteral("Domain mismatch!\nExpected: Unknown\nEntered: https://erp.b.com"));
    QCOMPARE(firstLine(QStringLiteral("one\ntwo")), QStringLiteral("one"));
}

void TestLoginLogic::loginType_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");

    // Empty input is taken as an email, while text that fits neither the email nor the phone form
    // falls back to username.
    QTest::newRow("empty") << "" << kEmail;
    // A phone is 0, 254 or +254 followed by digits. The rows accept 9 and 11 digits after the 0
    // and turn down 6 and 12.
    QTest::newRow("0 + 9 digits") << "0712345678" << kPhone;
    QTest::newRow("254 + 9 digits") << "254712345678" << kPhone;
    QTest::newRow("+254 + 9 digits") << "+254712345678" << kPhone;
    QTest::newRow("0 + 11 digits") << "071234567890" << kPhone;
    QTest::newRow("0 + 6 digits") << "0123456" << kUsername;
    QTest::newRow("0 + 12 digits") << "0123456789012" << kUsername;
    QTest::newRow("+256 is not a phone") << "+256712345678" << kUsername;
    QTest::newRow("email") << "jane.doe@shop.co.ug" << kEmail;
    // The last part of the domain needs more than one letter.
    QTest::newRow("email one-letter tld") << "jane@shop.c" << kUsername;
    QTest::newRow("name") << "jane_doe" << kUsername;
    // The text is judged as it stands: one blank in front is enough to lose the email type.
    QTest::newRow("email with blank") << " jane@shop.com" << kUsername;
    // A pattern that ends in $ would accept this, since $ also matches just before a final line
    // break.
    QTest::newRow("trailing line break") << "jane@shop.com\n" << kUsername;
}

void TestLoginLogic::loginType()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QCOMPARE(detectLoginType(text), type);
}

void TestLoginLogic::validators_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("usernameError");

    // The same text answers a wrong length and a character that is not allowed: "jane.doe" has 8
    // characters and still gets it.
    const QString len = QStringLiteral("Username must be 3-20 characters");
    QTest::newRow("empty") << "" << "Please enter your email, username, or phone number.";
    QTest::newRow("two characters") << "ab" << len;
    QTest::newRow("three characters") << "abc" << "";
    // 20 is the last length allowed and 21 the first refused, as 3 and 2 are at the lower end.
    QTest::newRow("twenty characters") << QString(20, u'a') << "";
    QTest::newRow("twenty-one characters") << QString(21, u'a') << len;
    QTest::newRow("dot in name") << "jane.doe" << len;
    QTest::newRow("blank in name") << "jane doe" << len;
    // No longer an email because of the blank, so it is held to the rules for names and fails
    // them.
    QTest::newRow("leading blank before email") << " jane@shop.com" << len;
    QTest::newRow("trailing line break") << "jane_doe\n" << len;
    // Too short for a phone, but seven characters make a valid name.
    QTest::newRow("0 + 6 digits passes as a name") << "0123456" << "";
    QTest::newRow("phone") << "+254712345678" << "";
    // 42 characters: the limit of 20 holds for names, not for emails.
    QTest::newRow("long email passes") << QStringLiteral("a.very.long.address.for.testing@shop.co.ug") << "";
}

void TestLoginLogic::validators()
{
    QFETCH(QString, username);
    QFETCH(QString, usernameError);
    // No error and an empty text look alike here, so an empty column means the name passes.
    QCOMPARE(validateUsername(username).value_or(QString()), usernameError);
}

// The hours sit on both sides of each change: morning starts at 5, afternoon at 12, evening at 17
// and night at 21. Night runs over midnight, so 21, 0 and 4 must all give it.
void TestLoginLogic::greeting_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("text");
    QTest::addColumn<DayPart>("part");
    QTest::newRow("4") << 4 << "Good Night" << DayPart::Night;
    QTest::newRow("5") << 5 << "Good Morning" << DayPart::Morning;
    QTest::newRow("11") << 11 << "Good Morning" << DayPart::Morning;
    QTest::newRow("12") << 12 << "Good Afternoon" << DayPart::Afternoon;
    QTest::newRow("16") << 16 << "Good Afternoon" << DayPart::Afternoon;
    QTest::newRow("17") << 17 << "Good Evening" << DayPart::Evening;
    QTest::newRow("20") << 20 << "Good Evening" << DayPart::Evening;
    QTest::newRow("21") << 21 << "Good Night" << DayPart::Night;
    QTest::newRow("0") << 0 << "Good Night" << DayPart::Night;
}

void TestLoginLogic::greeting()
{
    QFETCH(int, hour);
    QFETCH(QString, text);
    QFETCH(DayPart, part);
    QCOMPARE(greetingForHour(hour).text, text);
    QCOMPARE(greetingForHour(hour).part, part);
    // The password check: any non-empty text passes, blanks included.
    QCOMPARE(validatePassword(QString()).value_or(QString()), QStringLiteral("Please enter your password."));
    QVERIFY(!validatePassword(QStringLiteral("   ")));
}

// The rows follow the reply inwards: the status, then whether the body is JSON, then `message`,
// then a refusal by success_key, and last the four values a session needs. Where a reply has
// several faults, the text shows which was judged first.
void TestLoginLogic::signInReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("field"); // 0 username, 1 password
    QTest::addColumn<QString>("text");

    const QByteArray ok = R"({"message":{"success_key":1,"sid":"s","api_key":"k","api_secret":"x","full_name":"Jane"}})";
    // The body is valid JSON with a message, but the status decides and "boom" is not shown.
    QTest::newRow("status 500") << QByteArray(R"({"message":"boom"})") << 500 << false << 0 << "Server error: 500";
    QTest::newRow("status 401 not json") << QByteArray("denied") << 401 << false << 0 << "Server error: 401";
    QTest::newRow("not json") << QByteArray("<html>") << 200 << false << 0 << "Invalid response format from server.";
    // No `message` at all, or no object to hold one, reads differently from a `message` of the
    // wrong kind two rows down.
    QTest::newRow("no message") << QByteArray(R"({"ok":true})") << 200 << false << 0 << "Login failed";
    QTest::newRow("top-level list") << QByteArray("[1,2]") << 200 << false << 0 << "Login failed";
    QTest::newRow("message is text") << QByteArray(R"({"message":"Logged In"})") << 200 << false << 0 << "Connection error";
    // The word "password" in the server's text, in any letter case, puts the error on the password
    // field; other texts go to the username field.
    QTest::newRow("refused, password text")
        << QByteArray(R"({"message":{"success_key":0,"message":"Incorrect PASSWORD"}})") << 200 << false << 1
        << "Incorrect PASSWORD";
    QTest::newRow("refused, other text")
        << QByteArray(R"({"message":{"success_key":0,"message":"User disabled"}})") << 200 << false << 0 << "User disabled";
    QTest::newRow("refused without text") << QByteArray(R"({"message":{"success_key":0}})") << 200 << false << 0
                                          << "Connection error";
    // The number zero refuses however it is written, so the server's "No" is shown.
    QTest::newRow("success_key 0.0") << QByteArray(R"({"message":{"success_key":0.0,"message":"No"}})") << 200 << false
                                     << 0 << "No";
    // Only a number refuses. The text "0" lets the reading go on to the session values, and as
    // these are missing the server's "No" is not used.
    QTest::newRow("success_key text 0 is not a refusal")
        << QByteArray(R"({"message":{"success_key":"0","message":"No"}})") << 200 << false << 0 << "Invalid login details";
    QTest::newRow("full_name missing")
        << QByteArray(R"({"message":{"success_key":1,"sid":"s","api_key":"k","api_secret":"x"}})") << 200 << false << 0
        << "Invalid login details";
    // There is no success_key here, and that alone is no refusal; the reply fails because of the
    // missing sid.
    QTest::newRow("sid missing")
        << QByteArray(R"({"message":{"api_key":"k","api_secret":"x","full_name":"J"}})") << 200 << false << 0
        << "Invalid login details";
    QTest::newRow("api_key null")
        << QByteArray(R"({"message":{"sid":"s","api_key":null,"api_secret":"x","full_name":"J"}})") << 200 << false << 0
        << "Invalid login details";
    QTest::newRow("api_secret empty")
        << QByteArray(R"({"message":{"sid":"s","api_key":"k","api_secret":"","full_name":"J"}})") << 200 << false << 0
        << "Invalid login details";
    // A value of the wrong kind is told apart from one that is missing, null or empty, which give
    // "Invalid login details".
    QTest::newRow("sid of the wrong kind")
        << QByteArray(R"({"message":{"sid":5,"api_key":"k","api_secret":"x","full_name":"J"}})") << 200 << false << 0
        << "Connection error";
    // user_type and cost_center may be absent without spoiling the sign-in.
    QTest::newRow("success without type or cost centre") << ok << 200 << true << 0 << "";
}

void TestLoginLogic::signInReply()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(bool, success);
    QFETCH(int, field);
    QFETCH(QString, text);

    const SignInOutcome o = parseSignInReply(jsonReply(body, status), QStringLiteral("jane@shop.com"));
    QCOMPARE(o.success, success);
    // Text and field are compared for failures only; in the success row those two columns are just
    // fillers.
    if (!success) {
        QCOMPARE(o.text, text);
        // Ties the numbers in the column to the enum's values, so reordering the enum breaks these
        // rows.
        QCOMPARE(static_cast<int>(o.field), field);
    }
}

void TestLoginLogic::signInSession()
{
    // Every member read into the session; cost_center of another kind comes as text,
    // and a missing `user` falls back to the identifier as sent.
    const SignInOutcome o = parseSignInReply(
        jsonReply(R"({"message":{"success_key":1,"sid":"S1","api_key":"K1","api_secret":"X1","full_name":"Jane Doe",)"
                  R"("user_type":"Manager","cost_center":42}})"),
        QStringLiteral("0712345678"));
    QVERIFY(o.success);
    QCOMPARE(o.tokens.sid, QStringLiteral("S1"));
    QCOMPARE(o.tokens.apiKey, QStringLiteral("K1"));
    QCOMPARE(o.tokens.apiSecret, QStringLiteral("X1"));
    QCOMPARE(o.tokens.fullName, QStringLiteral("Jane Doe"));
    QCOMPARE(o.tokens.userType, QStringLiteral("Manager"));
    QCOMPARE(o.tokens.costCenter, QStringLiteral("42"));
    QCOMPARE(o.tokens.user, QStringLiteral("0712345678"));

    // Succeeds without a success_key, and the reply's own user wins over the typed "jane".
    const SignInOutcome named = parseSignInReply(
        jsonReply(R"({"message":{"sid":"S","api_key":"K","api_secret":"X","full_name":"J","user":"jane@shop.com"}})"),
        QStringLiteral("jane"));
    QVERIFY(named.success);
    QCOMPARE(named.tokens.user, QStringLiteral("jane@shop.com"));
    QVERIFY(named.tokens.costCenter.isEmpty());

    // Transport failures of the call itself.
    ApiReply r;
    // Only the error is set, so the text has to come from it and not from the empty body. The same
    // reply is used again below with the error replaced each time.
    r.error = ApiError::Tls;
    QCOMPARE(parseSignInReply(r, {}).text, QStringLiteral("SSL Certificate Error. Please check server configuration."));
    r.error = ApiError::Timeout;
    QCOMPARE(parseSignInReply(r, {}).text, QStringLiteral("Connection timeout. Server is taking too long to respond."));
    // A refused connection and an unknown host share one text, unlike a timeout or a certificate
    // error.
    r.error = ApiError::ConnectionRefused;
    QCOMPARE(parseSignInReply(r, {}).text, QStringLiteral("Network error. Please check your internet connection."));
    r.error = ApiError::HostNotFound;
    QCOMPARE(parseSignInReply(r, {}).text, QStringLiteral("Network error. Please check your internet connection."));
}

QTEST_GUILESS_MAIN(TestLoginLogic)
#include "tst_LoginLogic.moc"
