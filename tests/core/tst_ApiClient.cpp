/*
 * Exercises an ApiClient over real connections against fake servers that the tests script. A test
 * registers a handler for a method, sends a request through call(), which waits for the reply,
 * then checks the reply's typed error and, from the server's record of requests, what went over
 * the wire. The environment is built anew for each run, so request counts start from nothing,
 * while the session is a plain struct that tests alter before a call. Posts are counted again and
 * again because a write that is sent twice, or wrongly taken for refused, could be recorded twice.
 */
#include "ApiTestEnv.h"

#include <QFile>
#include <QJsonArray>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QtTest>
#include <qcorotask.h>

namespace {

// The members are open to the tests: a change to base or creds after setSession() must reach the
// next call, which basicStyleHeaders() and missingBaseUrl() rely on.
struct TestSession : ApiSession
{
    QString base;
    ApiCredentials creds;
    QString apiBaseUrl() const override { return base; }
    ApiCredentials apiCredentials() const override { return creds; }
};

} // namespace

// Lets an ApiError be a column of a data table and be fetched from it.
Q_DECLARE_METATYPE(ApiError)

class TestApiClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init() and cleanup() around each row of each test, and the tests in the order
    // of these declarations. testAuthorityIsAccepted() changes what the whole process trusts, so
    // it has to stay last.
    void init();
    void cleanup();
    void basicStyleHeaders_data();
    void basicStyleHeaders();
    void tokenStyleHeaders();
    void noStyleSendsNoCredentials();
    void addressQueryAndNoCache();
    void jsonBodyIsPosted();
    void postIsNeverSentTwice_data();
    void postIsNeverSentTwice();
    void readsUtf8WhateverTheLabel_data();
    void readsUtf8WhateverTheLabel();
    void onlyStatus200IsAnAnswer_data();
    void onlyStatus200IsAnAnswer();
    void credentialsNeverFollowRedirectElsewhere();
    void bodyNotJsonIsTyped();
    void onlyTheServersOwnAnswerSaysYesOrNo_data();
    void onlyTheServersOwnAnswerSaysYesOrNo();
    void oversizedAnswerIsRefused_data();
    void oversizedAnswerIsRefused();
    void answerReadInPiecesIsWhole();
    void silentServerTimesOut();
    void postAfterTheLineDroppedIsAnswered();
    void readsAfterAFailedCallOpenNewConnections_data();
    void readsAfterAFailedCallOpenNewConnections();
    void slowAnswerThatKeepsArrivingIsRead_data();
    void slowAnswerThatKeepsArrivingIsRead();
    void answerTricklingOnEndsAtTheCeiling();
    void aClientThatGoesTakesItsCallsWithIt_data();
    void aClientThatGoesTakesItsCallsWithIt();
    void refusedConnectionIsTyped();
    void missingBaseUrl();
    void cancelAborts();
    void cancelWhileAnswerArrives();
    void untrustedCertificateIsRefused();
    void testAuthorityIsAccepted();

private:
    // waitFor() runs an event loop until the task is done, so timers and sockets of this thread go
    // on working during the call.
    ApiReply call(ApiRequest r) { return QCoro::waitFor(m_env->api.send(std::move(r))); }

    std::unique_ptr<ApiTestEnv> m_env;
    TestSession m_session;
};

void TestApiClient::init()
{
    // The client needs no more of a session than an address and credentials.
    m_env = std::make_unique<ApiTestEnv>(ApiTestEnv::Setup{.sampleBackend = false});
    m_session.base = m_env->server.baseUrl();
    m_session.creds = {QStringLiteral("k3yAbc"), QStringLiteral("s3cr3tXyz"), QStringLiteral("sid-77Q")};
    m_env->api.setSession(&m_session);
    // A method that succeeds, for tests that look only at the request or need a connection warmed
    // up.
    m_env->server.onMethod("GET", "t.echo", [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("ok")); });
}

void TestApiClient::cleanup()
{
    // The client holds a bare pointer to m_session, so the environment goes first, while the
    // session is still there.
    m_env.reset();
}

void TestApiClient::basicStyleHeaders_data()
{
    QTest::addColumn<QString>("sid");
    QTest::addColumn<QByteArray>("expectedSidToken");
    QTest::newRow("with session") << "sid-77Q" << QByteArray("sid-77Q");
    // A user without a session still sends the header, with an empty value.
    QTest::newRow("without session") << "" << QByteArray("");
}

void TestApiClient::basicStyleHeaders()
{
    QFETCH(QString, sid);
    QFETCH(QByteArray, expectedSidToken);
    m_session.creds.sessionId = sid;
    // The accented letter pins the encoding down: é must go into the Base64 text as the two UTF-8
    // bytes C3 A9, not as the single Latin-1 byte E9.
    m_session.creds.apiKey = QStringLiteral("clé");
    const ApiReply r = call(ApiRequest::get("t.echo", CredentialStyle::Basic));
    QVERIFY2(r.ok(), qPrintable(r.errorMessage));
    const FakeRequest req = m_env->server.requests().last();
    QCOMPARE(req.header("authorization"), QByteArray("Basic ") + QStringLiteral("clé:s3cr3tXyz").toUtf8().toBase64());
    // Checked apart from the value, because in the row without a session the expected value is
    // empty and a comparison alone would not show that the header was sent.
    QVERIFY(req.hasHeader("sidtoken"));
    QCOMPARE(req.header("sidtoken"), expectedSidToken);
    QVERIFY(!req.hasHeader("cookie"));
}

void TestApiClient::tokenStyleHeaders()
{
    QVERIFY(call(ApiRequest::get("t.echo", CredentialStyle::Token)).ok());
    const FakeRequest req = m_env->server.requests().last();
    QCOMPARE(req.header("authorization"), QByteArray("token k3yAbc:s3cr3tXyz"));
    // In this style the session id travels as a cookie and the sidtoken header is left out, the
    // reverse of the Basic style.
    QCOMPARE(req.header("cookie"), QByteArray("sid=sid-77Q"));
    QVERIFY(!req.hasHeader("sidtoken"));
}

void TestApiClient::noStyleSendsNoCredentials()
{
    // The session does have credentials here, so their absence from the request is due to the
    // style alone.
    QVERIFY(call(ApiRequest::get("t.echo", CredentialStyle::None)).ok());
    const FakeRequest req = m_env->server.requests().last();
    QVERIFY(!req.hasHeader("authorization"));
    QVERIFY(!req.hasHeader("sidtoken"));
    QVERIFY(!req.hasHeader("cookie"));
}

void TestApiClient::addressQueryAndNoCache()
{
    ApiRequest r = ApiRequest::get("t.echo");
    // Each of + & = / ? # has a meaning of its own in an address; left unescaped, the & would cut
    // the value short and the # would end the query.
    r.withQuery("search", QStringLiteral("a+b & c=d é/?#"));
    r.withQuery("limit", "200");
    r.withQuery("empty", "");
    r.noCache = true;
    r.pragmaNoCache = true;
    r.acceptJson = true;
    QVERIFY(call(r).ok());
    const FakeRequest req = m_env->server.requests().last();
    QCOMPARE(req.path, QStringLiteral("/api/method/zirurevadudadi_mobile_app.custom_api.t.echo"));
    QCOMPARE(req.queryValue("search"), QStringLiteral("a+b & c=d é/?#"));
    QCOMPARE(req.queryValue("limit"), QStringLiteral("200"));
    // An empty value is sent, not dropped. The & on both sides shows that it stands between other
    // parameters; the one after it is not among those added above.
    QVERIFY(req.rawQuery.contains(QStringLiteral("&empty=&")));
    // The noCache flag adds a parameter holding the clock's time, which makes each address new to
    // a cache. The comparison reads the clock after the call, so it needs a clock that stands
    // still in between.
    QCOMPARE(req.queryValue("_"), QString::number(m_env->clock.nowMs()));
    QCOMPARE(req.header("cache-control"), QByteArray("no-cache"));
    QCOMPARE(req.header("pragma"), QByteArray("no-cache"));
    QCOMPARE(req.header("accept"), QByteArray("application/json"));
    QCOMPARE(req.header("content-type"), QByteArray("application/json"));
}

void TestApiClient::jsonBodyIsPosted()
{
    // The handler sends back the body it parsed, so one comparison covers the name's way out and
    // its way back.
    m_env->server.onMethod("POST", "t.save", [](const FakeRequest &req) {
        return FakeResponse::message(QJsonObject{{"status", "success"}, {"echo", req.json()}});
    });
    const ApiReply r = call(ApiRequest::post("t.save", QJsonObject{{"name", QStringLiteral("Nakato Sérène")}, {"qty", 3}}));
    QVERIFY(r.ok());
    QCOMPARE(r.messageObject().value("echo").toObject().value("name").toString(), QStringLiteral("Nakato Sérène"));
    QCOMPARE(m_env->server.requests().last().method, QByteArray("POST"));
}

void TestApiClient::postIsNeverSentTwice_data()
{
    QTest::addColumn<bool>("keptAlive");
    QTest::addColumn<int>("dropAfterMs");
    QTest::newRow("fresh connection") << false << 0;
    QTest::newRow("kept-alive connection") << true << 0;
    // The wait of 80 ms lets the connection close while the server is at work on a request it has
    // already read, not at the moment of reading.
    QTest::newRow("kept-alive, dropped while working") << true << 80;
}

void TestApiClient::postIsNeverSentTwice()
{
    // The server reads the whole body, then closes the connection without an
    // answer: the network stack must not post it again on a new connection.
    QFETCH(bool, keptAlive);
    QFETCH(int, dropAfterMs);
    m_env->server.onMethod("POST", "t.save", [dropAfterMs](const FakeRequest &) { return FakeResponse::drop().after(dropAfterMs); });
    if (keptAlive) {
        QVERIFY(call(ApiRequest::get("t.echo")).ok());
        // No handler is registered for t.echo2, so the warming post is turned down with a status.
        // That is enough: it shows that a post got an answer before the one under test.
        QVERIFY(call(ApiRequest::post("t.echo2", QJsonObject{{"warm", 1}})).error == ApiError::HttpStatus);
    }
    const ApiReply r = call(ApiRequest::post("t.save", QJsonObject{{"pendingId", "INV-1"}, {"qty", 3}}));
    QTest::qWait(200); // a re-send would arrive within this time
    QCOMPARE(m_env->server.requestsTo("t.save").size(), 1);
    QCOMPARE(m_env->server.requestsTo("t.save").first().json().value("pendingId").toString(), QStringLiteral("INV-1"));
    // A dropped connection gives no status line, so the status stays 0 and the error tells of the
    // connection, not of a refusal.
    QCOMPARE(r.error, ApiError::Connection);
    QCOMPARE(r.httpStatus, 0);

    // The next post on the same client goes out normally, once.
    m_env->server.onMethod("POST", "t.save", [](const FakeRequest &) { return FakeResponse::message("ok"); });
    QVERIFY(call(ApiRequest::post("t.save", QJsonObject{{"pendingId", "INV-2"}})).ok());
    // The server's record still holds the dropped post: one from before and this one make 2.
    QCOMPARE(m_env->server.requestsTo("t.save").size(), 2);
}

// The server's JSON is UTF-8 whatever label it comes under: a name is read
// as it was written, never letter by letter as Latin-1 ("CafÃ©").
void TestApiClient::readsUtf8WhateverTheLabel_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // The letters cover the cases that a wrong decoding would spoil: é and Ñ exist in Latin-1, Ō
    // does not, and the emoji takes four bytes in UTF-8 and a surrogate pair in a QString.
    const QString name = QStringLiteral("Café Kisakye Ñandú Ōkubo 😀");
    const QByteArray utf8 = "{\"message\":\"" + name.toUtf8() + "\"}";
    for (const char *label : {"application/json", "application/json; charset=utf-8", "application/json; charset=ISO-8859-1",
                              "text/html", "text/html; charset=iso-8859-1", "text/plain", ""})
        QTest::addRow("%s", *label ? label : "unlabelled") << QByteArray(label) << utf8 << name;
    QTest::newRow("escaped pair") << QByteArray("text/html") << QByteArray(R"({"message":"Caf\u00e9 \ud83d\ude00"})")
                                  << QStringLiteral("Café 😀");
    // The three bytes EF BB BF before the brace are not JSON and have to be skipped before
    // parsing.
    QTest::newRow("byte order mark") << QByteArray("text/plain") << "\xef\xbb\xbf" + utf8 << name;
}

void TestApiClient::readsUtf8WhateverTheLabel()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    m_env->server.onMethod("GET", "t.names", [=](const FakeRequest &) { return FakeResponse::raw(body, contentType); });
    const ApiReply r = call(ApiRequest::get("t.names"));
    QVERIFY2(r.ok(), qPrintable(r.errorMessage));
    QCOMPARE(r.message().toString(), expected);
}

void TestApiClient::onlyStatus200IsAnAnswer_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("201") << 201;
    QTest::newRow("204") << 204;
    QTest::newRow("401") << 401;
    QTest::newRow("417") << 417;
    QTest::newRow("500") << 500;
}

void TestApiClient::onlyStatus200IsAnAnswer()
{
    QFETCH(int, status);
    m_env->server.onMethod("GET", "t.status", [=](const FakeRequest &) {
        // The body claims success under every status, so only the status can make the call fail.
        FakeResponse r = FakeResponse::message(QJsonObject{{"status", "success"}}, status);
        // HTTP allows no body with a 204; one sent anyway would be taken for the start of the next
        // answer on the connection.
        if (status == 204)
            r.body.clear();
        return r;
    });
    const ApiReply r = call(ApiRequest::get("t.status"));
    QVERIFY(!r.ok());
    QCOMPARE(r.error, ApiError::HttpStatus);
    QCOMPARE(r.httpStatus, status);
    QVERIFY(r.errorMessage.contains(QString::number(status)));
}

void TestApiClient::credentialsNeverFollowRedirectElsewhere()
{
    // A second server on a port of its own is another origin, to which the credentials of the
    // first do not belong.
    FakeServer other;
    QVERIFY(other.listen());
    other.onMethod("GET", "t.echo", [](const FakeRequest &) { return FakeResponse::message("elsewhere"); });
    const QByteArray target = other.baseUrl().toLatin1() + FakeServer::methodPath("t.echo").toLatin1();
    m_env->server.onMethod("GET", "t.moved", [target](const FakeRequest &) {
        FakeResponse r = FakeResponse::raw("", "text/plain", 302);
        r.headers.append(qMakePair(QByteArray("Location"), target));
        return r;
    });
    const ApiReply r = call(ApiRequest::get("t.moved"));
    QVERIFY(!r.ok());
    // Stronger than looking for missing credentials: the other server must not have been asked at
    // all.
    QVERIFY(other.requests().isEmpty());
}

void TestApiClient::bodyNotJsonIsTyped()
{
    m_env->server.onMethod("GET", "t.html", [](const FakeRequest &) {
        return FakeResponse::raw("<html>Bad gateway</html>", "text/html");
    });
    const ApiReply r = call(ApiRequest::get("t.html"));
    QCOMPARE(r.error, ApiError::NotJson);
    // The status is kept beside the error, which tells a wrong body under a 200 from a failing
    // status.
    QCOMPARE(r.httpStatus, 200);
    QVERIFY(!r.errorMessage.isEmpty());
}

namespace {

// Used under two statuses: with 504 it has to be a gateway's failure, with 200 merely a body that
// is not JSON.
const QByteArray kNginx504 = "<html>\r\n<head><title>504 Gateway Time-out</title></head>\r\n<body>\r\n<center><h1>504 "
                             "Gateway Time-out</h1></center>\r\n<hr><center>nginx/1.22.1</center>\r\n</body>\r\n</html>\r\n";

} // namespace

// Only the server's own answer, read whole, is a yes (200) or a no (its own
// refusal); a gateway's page in its place and an answer that cannot be read
// whole are neither, and a write answered so may have been recorded.
void TestApiClient::onlyTheServersOwnAnswerSaysYesOrNo_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<ApiError>("expected");
    const QByteArray json = "application/json";
    const QByteArray html = "text/html";
    // Text wrapped three deep: _server_messages is a string that holds an array, whose one element
    // is a string again, holding the object with the message "Stock". Each layer of quoting adds
    // its own backslashes.
    const QByteArray refusal = R"({"exc_type":"ValidationError","_server_messages":"[\"{\\\"message\\\": \\\"Stock\\\"}\"]"})";
    QTest::newRow("gateway 504 page") << 504 << html << kNginx504 << ApiError::Gateway;
    QTest::newRow("gateway 502 page") << 502 << html << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>") << ApiError::Gateway;
    // For a 502 the status decides before the body does, so even well-formed JSON does not make it
    // the server's word.
    QTest::newRow("502 even with JSON") << 502 << json << QByteArray(R"({"message":"upstream"})") << ApiError::Gateway;
    // With a 500 the body decides: a page counts as the gateway's, while the same status with the
    // server's JSON, two rows below, is a refusal.
    QTest::newRow("500 page, not the server's JSON") << 500 << html << QByteArray("<h1>Internal Server Error</h1>") << ApiError::Gateway;
    QTest::newRow("520 empty") << 520 << html << QByteArray() << ApiError::Gateway;
    QTest::newRow("500 with the server's own error") << 500 << json << refusal << ApiError::HttpStatus;
    QTest::newRow("417 with the server's own error") << 417 << json << refusal << ApiError::HttpStatus;
    // A page too, yet a plain no: a 503 is taken to mean that the request was turned away before
    // any work was done, so the sender need not be unsure.
    QTest::newRow("503 turned away unhandled") << 503 << html << QByteArray("<h1>503 Service Unavailable</h1>") << ApiError::HttpStatus;
    QTest::newRow("404 page") << 404 << html << QByteArray("<h1>Not Found</h1>") << ApiError::HttpStatus;
    QTest::newRow("200 HTML page") << 200 << html << kNginx504 << ApiError::NotJson;
    QTest::newRow("200 cut short") << 200 << json << QByteArray(R"({"message":{"status":"succ)") << ApiError::NotJson;
    QTest::newRow("200 empty") << 200 << json << QByteArray() << ApiError::NotJson;
    // FF occurs nowhere in UTF-8. In these literals the character after \xff must not be a hex
    // digit, or the compiler would take it into the escape; the i here and the o further down end
    // it.
    QTest::newRow("200 said UTF-8, is not") << 200 << QByteArray("application/json; charset=utf-8")
                                            << QByteArray("{\"message\":{\"pr\xffice\":5}}") << ApiError::NotJson;
    // The server's refusal, unreadable under every label: a byte that is not
    // UTF-8, or an escape of half a letter, in a member name or a value.
    for (const char *label : {"application/json", "text/html", "text/plain", "", "application/json; charset=iso-8859-1"}) {
        const char *shown = *label ? label : "unlabelled";
        QTest::addRow("200 member name not UTF-8, %s", shown)
            << 200 << QByteArray(label) << QByteArray("{\"message\":{\"err\xffor\":\"Insufficient stock\"}}") << ApiError::NotJson;
        // E9 is é in Latin-1, but in UTF-8 it opens a sequence of three bytes, which the closing
        // quote breaks off. It must fail under the ISO-8859-1 label as well, since the label is
        // not to be believed.
        QTest::addRow("200 value not UTF-8, %s", shown)
            << 200 << QByteArray(label) << QByteArray("{\"message\":\"Caf\xe9\"}") << ApiError::NotJson;
        // D800 is the first half of a surrogate pair; with no second half after it there is no
        // character to read.
        QTest::addRow("200 lone surrogate in a member name, %s", shown)
            << 200 << QByteArray(label) << QByteArray(R"({"message":{"err\ud800or":"Insufficient stock"}})") << ApiError::NotJson;
        QTest::addRow("200 lone surrogate in a value, %s", shown)
            << 200 << QByteArray(label) << QByteArray(R"({"message":{"status":"success","name":"A\uDC00"}})") << ApiError::NotJson;
    }
    // The first half of a pair must be followed by an escaped second half; the letter A does not
    // complete it.
    QTest::newRow("200 high surrogate before a letter") << 200 << json << QByteArray(R"({"message":["\ud83dA"]})") << ApiError::NotJson;
    QTest::newRow("200 surrogates the wrong way round") << 200 << json << QByteArray(R"({"message":"\ude00\ud83d"})") << ApiError::NotJson;
    QTest::newRow("200 escaped backslash before ud800") << 200 << html << QByteArray(R"({"message":"C:\\ud800"})") << ApiError::None;
    QTest::newRow("200 escaped pair") << 200 << html << QByteArray(R"({"message":{"status":"success","n":"\ud83d\ude00"}})") << ApiError::None;
    QTest::newRow("200 cut inside a letter") << 200 << json << QByteArray("{\"message\":\"Ōkubo\"}").left(14) << ApiError::NotJson;
    QTest::newRow("200 well-formed") << 200 << json << QByteArray("{\"message\":\"Ōkubo\"}") << ApiError::None;
}

void TestApiClient::onlyTheServersOwnAnswerSaysYesOrNo()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(ApiError, expected);
    m_env->server.onMethod("POST", "t.book", [=](const FakeRequest &) { return FakeResponse::raw(body, contentType, status); });
    // A post, because being unsure matters for writes: the caller must not take such a reply for a
    // refusal and book again.
    const ApiReply r = call(ApiRequest::post("t.book", QJsonObject{{"pendingId", "1765950000000"}}));
    QCOMPARE(r.error, expected);
    QCOMPARE(r.httpStatus, status);
    const bool unsure = expected == ApiError::Gateway || expected == ApiError::NotJson;
    // Only these two errors leave it open whether the write was recorded; HttpStatus is a no and
    // None a yes.
    QCOMPARE(r.unsure(), unsure);
    if (expected == ApiError::NotJson)
        QVERIFY(!r.isJson); // nothing of it is read as an answer
    // What a person may read says what happened in words, never the page.
    QVERIFY2(!r.errorMessage.contains(u'<'), qPrintable(r.errorMessage));
    if (status == 504)
        QCOMPARE(r.errorMessage, QStringLiteral("The server's gateway answered 504 Gateway Time-out."));
    // However the answer is judged, the client must not have tried again by itself.
    QCOMPARE(m_env->server.requestsTo("t.book").size(), 1);
}

namespace {

// Peak and current resident memory of this process, in bytes.
qint64 statusBytes(const char *field)
{
    // Where /proc does not exist the result is -1. Both readings of the test below are then -1,
    // the growth comes to 0 and the memory check passes without measuring anything.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report a size of 0, so they are read in one go and not in a loop that asks
    // for their end. A line "VmRSS:   51234 kB" gives 51234, times 1024 = 52463616 bytes.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace

void TestApiClient::oversizedAnswerIsRefused_data()
{
    QTest::addColumn<bool>("declared");
    QTest::addColumn<qint64>("maxGrowth"); // of the process's peak memory
    // Refused from its headers: nothing of the body is kept.
    QTest::newRow("300 MB with its length declared") << true << qint64(64) * 1024 * 1024;
    // Counted as it arrives and refused once past the cap.
    QTest::newRow("300 MB until the connection closes") << false << kMaxAnswerBytes + qint64(48) * 1024 * 1024;
}

void TestApiClient::oversizedAnswerIsRefused()
{
    QFETCH(bool, declared);
    QFETCH(qint64, maxGrowth);
    const qint64 size = qint64(300) * 1024 * 1024;
    m_env->server.onMethod("GET", "t.huge", [size, declared](const FakeRequest &) {
        return FakeResponse::stream("{\"message\": [1, 2, 3], ", size, declared);
    });
    QFile clear(QStringLiteral("/proc/self/clear_refs")); // "5" starts the peak afresh
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    // Read after the peak was reset, so that memory used by earlier tests does not count as
    // growth.
    const qint64 before = statusBytes("VmRSS:");
    const ApiReply r = call(ApiRequest::get("t.huge"));
    const qint64 peak = statusBytes("VmHWM:");
    QCOMPARE(r.error, ApiError::TooLarge);
    QCOMPARE(r.errorMessage, QStringLiteral("The server's answer was too large to read (over 256 MB)."));
    // Nothing of what had arrived is handed on, so a caller cannot mistake a part for the answer.
    QVERIFY(r.body.isEmpty());
    QVERIFY(!r.isJson);
#if !defined(__SANITIZE_ADDRESS__)
    // (The address sanitizer keeps freed memory in quarantine: no figure there.)
    QVERIFY2(peak - before < maxGrowth, qPrintable(QStringLiteral("grew by %1 MB").arg((peak - before) >> 20)));
#else
    Q_UNUSED(maxGrowth);
    Q_UNUSED(peak);
    Q_UNUSED(before);
#endif
    // The client still works afterwards.
    QCOMPARE(call(ApiRequest::get("t.echo")).message().toString(), QStringLiteral("ok"));
}

void TestApiClient::answerReadInPiecesIsWhole()
{
    // An answer well under the cap arrives in many pieces and is put together whole.
    const QByteArray pattern = "0123456789abcdef";
    // The 7 extra bytes make the length no multiple of the pattern or of a megabyte, so a lost or
    // doubled last piece shows.
    const qint64 size = qint64(3) * 1024 * 1024 + 7;
    // The last argument leaves the length undeclared; the client learns of the end only when the
    // connection closes.
    m_env->server.onMethod("GET", "t.big", [&](const FakeRequest &) { return FakeResponse::stream(pattern, size, false); });
    ApiRequest req = ApiRequest::get("t.big");
    // The pattern is not JSON; without this the reply would be NotJson.
    req.expectJson = false;
    const ApiReply r = call(req);
    QCOMPARE(r.error, ApiError::None);
    QCOMPARE(r.body.size(), size);
    QCOMPARE(r.body.left(32), pattern + pattern);
    QCOMPARE(r.body.right(7), pattern.left(7)); // 1 MB pieces of the pattern: 3 MB + 7 ends where the pattern starts
}

void TestApiClient::silentServerTimesOut()
{
    m_env->server.onMethod("GET", "t.silent", [](const FakeRequest &) { return FakeResponse::silence(); });
    QElapsedTimer t;
    t.start();
    const ApiReply r = call(ApiRequest::get("t.silent").withTimeout(std::chrono::milliseconds(300)));
    QCOMPARE(r.error, ApiError::Timeout);
    // A wide bound, so that a slow machine passes, yet one that shows the request's own 300 ms
    // ended the wait.
    QVERIFY(t.elapsed() < 5000);
}

// An ordinary read left its connection open; the line dropped and the
// server forgot that connection without either end hearing of it. A post
// never rides a connection kept from an earlier call: it opens its own, is
// answered, and reaches the server once.
void TestApiClient::postAfterTheLineDroppedIsAnswered()
{
    m_env->server.onMethod("POST", "t.save", [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("saved")); });
    // This read leaves behind the open connection that is about to go dead.
    QVERIFY(call(ApiRequest::get("t.echo")).ok());
    m_env->server.loseOpenConnections();
    // A post put on the dead connection would hear nothing and end after 3 s as Timeout, so a good
    // answer proves that a new connection was opened.
    const ApiReply r = call(ApiRequest::post("t.save", QJsonObject{{"pendingId", "INV-1"}}).withTimeout(std::chrono::milliseconds(3000)));
    QVERIFY2(r.ok(), qPrintable(r.errorMessage));
    QCOMPARE(r.message().toString(), QStringLiteral("saved"));
    QCOMPARE(m_env->server.requestsTo("t.save").size(), 1);
}

void TestApiClient::readsAfterAFailedCallOpenNewConnections_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::newRow("a read") << QByteArray("GET");
    QTest::newRow("a post") << QByteArray("POST");
}

// Two reads at once left two connections open before the line dropped. The
// first call after the drop gets no answer: a read has no way to know and
// waits on one of the dead connections for its time-out, a post waits on its
// own for a server that stays silent. The reads after that failure open new
// connections instead of waiting on a dead one.
void TestApiClient::readsAfterAFailedCallOpenNewConnections()
{
    QFETCH(QByteArray, failing);
    // The 100 ms delay keeps the first read unanswered while the second is sent; a quick answer
    // would let both share one connection.
    m_env->server.onMethod("GET", "t.late", [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("ok")).after(100); });
    m_env->server.onMethod("POST", "t.silent", [](const FakeRequest &) { return FakeResponse::silence(); });
    // A QCoro task starts running when it is called, not when it is awaited, so both requests are
    // out before the first wait below.
    QCoro::Task<ApiReply> a = m_env->api.send(ApiRequest::get("t.late"));
    QCoro::Task<ApiReply> b = m_env->api.send(ApiRequest::get("t.late"));
    QVERIFY(QCoro::waitFor(std::move(a)).ok());
    QVERIFY(QCoro::waitFor(std::move(b)).ok());
    // Makes sure that the two reads did overlap; otherwise only one dead connection would be left
    // and the test would prove less.
    QCOMPARE(m_env->server.maxInFlight(), 2);
    m_env->server.loseOpenConnections();

    // The server would answer t.echo at once, so the read's time-out can only come from the dead
    // connection. The post has a connection of its own and needs a silent method to fail.
    ApiRequest first = failing == "GET" ? ApiRequest::get("t.echo") : ApiRequest::post("t.silent", QJsonObject{{"n", 1}});
    QCOMPARE(call(first.withTimeout(std::chrono::milliseconds(300))).error, ApiError::Timeout);
    // Two reads, because two connections died: the failed read used up one at most, and a later
    // read could still be given the other.
    for (int i = 0; i < 2; ++i) {
        const ApiReply r = call(ApiRequest::get("t.echo").withTimeout(std::chrono::milliseconds(3000)));
        QVERIFY2(r.ok(), qPrintable(r.errorMessage));
    }
}

void TestApiClient::slowAnswerThatKeepsArrivingIsRead_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::newRow("read") << QByteArray("GET");
    QTest::newRow("post") << QByteArray("POST");
}

void TestApiClient::slowAnswerThatKeepsArrivingIsRead()
{
    QFETCH(QByteArray, verb);
    // A long answer on a slow link: a piece every 100 ms, 1.5 s in all,
    // never silent for the 1 s time-out.
    QJsonArray rows;
    for (int i = 0; i < 300; ++i)
        rows.append(QStringLiteral("row %1").arg(i));
    m_env->server.onMethod(verb, "t.slow",
                           [rows](const FakeRequest &) { return FakeResponse::message(rows).trickled(15, 100); });
    ApiRequest req = verb == "GET" ? ApiRequest::get("t.slow") : ApiRequest::post("t.slow", QJsonObject{{"sale", 1}});
    req.timeout = std::chrono::milliseconds(1000);
    QElapsedTimer t;
    t.start();
    const ApiReply r = call(req);
    QCOMPARE(r.error, ApiError::None);
    QCOMPARE(r.message().toArray(), rows);
    // The call outlasted its own time-out of 1 s and still succeeded, so the time-out measures
    // silence and not the whole call.
    QVERIFY(t.elapsed() >= 1000);
}

void TestApiClient::answerTricklingOnEndsAtTheCeiling()
{
    // Never silent for the time-out, but going on far past ten times it.
    m_env->server.onMethod("GET", "t.endless", [](const FakeRequest &) {
        // 4000 pieces, 20 ms apart, would take 80 s. No gap comes near the time-out of 200 ms, so
        // only a limit on the whole call can end it.
        return FakeResponse::message(QString(4000, u'x')).trickled(4000, 20);
    });
    QElapsedTimer t;
    t.start();
    const ApiReply r = call(ApiRequest::get("t.endless").withTimeout(std::chrono::milliseconds(200)));
    QCOMPARE(r.error, ApiError::Timeout);
    // Ten times the time-out would be 2 s; the bound of 30 s leaves room for a slow machine and
    // still lies well below the 80 s of the full answer.
    QVERIFY(t.elapsed() < 30000);
}

void TestApiClient::aClientThatGoesTakesItsCallsWithIt_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<bool>("renewed");
    // The rows differ in whose connections carry the call: those of the environment, which outlive
    // the client, or ones the client made for itself.
    QTest::newRow("a read on the connections handed in") << QByteArray("GET") << false;
    QTest::newRow("a read on renewed connections") << QByteArray("GET") << true;
    QTest::newRow("a post on its own connection") << QByteArray("POST") << false;
}

// The services that await a call are gone with the client that makes it: an
// answer that arrives afterwards must not wake the call, or its caller would
// go on inside objects already destroyed.
void TestApiClient::aClientThatGoesTakesItsCallsWithIt()
{
    QFETCH(QByteArray, verb);
    QFETCH(bool, renewed);
    m_env->server.onMethod(verb, "t.late", [](const FakeRequest &) { return FakeResponse::message(QStringLiteral("late")).after(300); });
    // A client of the test's own, since it has to be destroyed in the middle of a call while the
    // server and the environment live on.
    auto client = std::make_unique<ApiClient>(m_env->nam, m_env->clock, &m_session);
    if (renewed) {
        // The read puts a connection in place first, so that there is something to renew.
        QVERIFY(QCoro::waitFor(client->send(ApiRequest::get("t.echo"))).ok());
        client->renewKeptConnections();
    }
    // Shared with the coroutine, so that a late wake-up writes to memory that is still valid and
    // the test can report it.
    auto woken = std::make_shared<bool>(false);
    // Everything is passed as a parameter, not captured: a coroutine copies its parameters into
    // its own frame, while captures stay in the lambda object and end with it.
    const auto await = [](ApiClient *api, ApiRequest request, std::shared_ptr<bool> woken) -> QCoro::Task<> {
        co_await api->send(std::move(request));
        *woken = true;
    };
    // The returned task is dropped on purpose of the scenario: the coroutine has run up to its
    // co_await and stays suspended there with nobody waiting for it.
    await(client.get(), verb == "GET" ? ApiRequest::get("t.late") : ApiRequest::post("t.late", QJsonObject{{"n", 1}}), woken);
    // The client may go only once the server has the request; destroyed earlier, it might never
    // have sent it and the test would pass for nothing.
    QTRY_COMPARE(m_env->server.requestsTo("t.late").size(), 1);
    client.reset();
    // The answer is due 300 ms after the request, so 800 ms covers its arrival.
    QTest::qWait(800);
    QVERIFY(!*woken);
}

void TestApiClient::refusedConnectionIsTyped()
{
    // The system picks a free port for the probe. The probe closes at the end of the block, after
    // which nothing listens there and a connection is refused.
    quint16 freePort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        freePort = probe.serverPort();
    }
    ApiRequest r = ApiRequest::get("t.echo");
    // An address in the request takes the place of the session's.
    r.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(freePort);
    const ApiReply reply = call(r);
    QCOMPARE(reply.error, ApiError::ConnectionRefused);
    QVERIFY(!reply.errorMessage.isEmpty());
}

void TestApiClient::missingBaseUrl()
{
    m_session.base.clear();
    const ApiReply r = call(ApiRequest::get("t.echo"));
    QCOMPARE(r.error, ApiError::NoBaseUrl);
    QCOMPARE(r.errorMessage, QStringLiteral("Base URL not configured. Please set up server URL first."));
    // The call has to fail before anything is sent, even though a server is up.
    QVERIFY(m_env->server.requests().isEmpty());
}

void TestApiClient::cancelAborts()
{
    // The server never answers, so of the cancel and the time-out the cancel must come first to
    // give this error.
    m_env->server.onMethod("GET", "t.silent", [](const FakeRequest &) { return FakeResponse::silence(); });
    ApiRequest r = ApiRequest::get("t.silent");
    r.cancel = std::make_shared<ApiCancel>();
    // The cancel object is also the timer's context: should it be gone by then, the timer does not
    // fire.
    QTimer::singleShot(100, r.cancel.get(), &ApiCancel::cancel);
    QCOMPARE(call(r).error, ApiError::Cancelled);
}

void TestApiClient::cancelWhileAnswerArrives()
{
    // Pieces already on their way when the call is cancelled may still be
    // reported by the reply after the call has ended; nothing may touch the
    // ended call then (the address sanitizer build sees it).
    const QByteArray page = QByteArray(200 * 1024, 'x');
    m_env->server.onMethod("GET", "t.page", [&page](const FakeRequest &) {
        return FakeResponse::raw(page, "text/plain").after(20);
    });
    // The answer starts after 20 ms and the cancel comes after 15 to 24 ms, so it falls before, at
    // and after the start. 40 rounds try each of the ten delays four times.
    for (int round = 0; round < 40; ++round) {
        ApiRequest r = ApiRequest::get("t.page");
        r.expectJson = false;
        r.cancel = std::make_shared<ApiCancel>();
        QTimer::singleShot(15 + round % 10, r.cancel.get(), &ApiCancel::cancel);
        const ApiReply reply = call(r);
        // Either outcome is right, depending on which came first; what may not happen is a page
        // cut short that passes for an answer.
        QVERIFY(reply.error == ApiError::Cancelled || reply.body == page);
        // Keeps the event loop running after the call has ended, so that late reports from the
        // reply are delivered while the test still watches.
        QTest::qWait(5);
    }
    QCOMPARE(call(ApiRequest::get("t.echo")).message().toString(), QStringLiteral("ok"));
}

void TestApiClient::untrustedCertificateIsRefused()
{
    FakeServer tls;
    QVERIFY(tls.listen(FakeServer::Tls::Untrusted));
    tls.onMethod("GET", "t.echo", [](const FakeRequest &) { return FakeResponse::message("ok"); });
    ApiRequest r = ApiRequest::get("t.echo");
    r.baseUrl = tls.baseUrl();
    r.timeout = std::chrono::seconds(10);
    const ApiReply reply = call(r);
    QCOMPARE(reply.error, ApiError::Tls);
    // The refusal comes during the handshake, so neither the request nor the credentials in it
    // went out.
    QVERIFY(tls.requests().isEmpty());
}

void TestApiClient::testAuthorityIsAccepted()
{
    // Trust the test authority in this test's own configuration only.
    QFile ca(FakeServer::certDir() + QStringLiteral("/ca.pem"));
    QVERIFY(ca.open(QIODevice::ReadOnly));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromData(ca.readAll(), QSsl::Pem));
    // This default holds for the rest of the process and is not put back, hence the place of this
    // test at the end of the list.
    QSslConfiguration::setDefaultConfiguration(conf);

    FakeServer tls;
    QVERIFY(tls.listen(FakeServer::Tls::TrustedByTestCa));
    tls.onMethod("GET", "t.echo", [](const FakeRequest &) { return FakeResponse::message("ok"); });
    ApiRequest r = ApiRequest::get("t.echo");
    r.baseUrl = tls.baseUrl();
    r.timeout = std::chrono::seconds(10);
    const ApiReply reply = call(r);
    QVERIFY2(reply.ok(), qPrintable(reply.errorMessage));
    QCOMPARE(reply.message().toString(), QStringLiteral("ok"));
    // Guards against a fake server that came up without TLS, with which the call would succeed and
    // prove nothing.
    QVERIFY(tls.baseUrl().startsWith(QStringLiteral("https://")));

    // A server with a certificate from nobody is still refused.
    FakeServer rogue;
    QVERIFY(rogue.listen(FakeServer::Tls::Untrusted));
    // The same request goes to the other server, so only the certificate differs: adding one
    // authority must not have switched the checking off.
    r.baseUrl = rogue.baseUrl();
    QCOMPARE(call(r).error, ApiError::Tls);
}

// Runs on a QCoreApplication, which is enough for event loops and sockets and needs no display.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_ApiClient.moc"
