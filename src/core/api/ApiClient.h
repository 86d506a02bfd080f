#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;
class Clock;

// Every server method lives under this prefix: <baseUrl>/api/method/<prefix>.<module>.<function>.
inline constexpr const char *kApiMethodPrefix = "zirurevadudadi_mobile_app.custom_api.";

enum class CredentialStyle {
    None,  // no credential headers (address check, sign-in)
    Basic, // Authorization: Basic base64(key:secret), sidtoken: <sid or empty>
    Token, // Authorization: token key:secret, Cookie: sid=<sid>
};

struct ApiCredentials
{
    QString apiKey;
    QString apiSecret;
    QString sessionId;
};

// What a call reads from the session: the base URL and the credentials.
class ApiSession
{
public:
    virtual ~ApiSession() = default;
    // Empty when no server address is configured.
    virtual QString apiBaseUrl() const = 0;
    virtual ApiCredentials apiCredentials() const = 0;
};

// Lets an operation abort its calls (a cancelled catalogue download, a closed dialog).
class ApiCancel : public QObject
{
    Q_OBJECT
public:
    void cancel()
    {
        if (!m_cancelled) {
            m_cancelled = true;
            Q_EMIT cancelled();
        }
    }
    bool isCancelled() const { return m_cancelled; }
Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

struct ApiRequest
{
    QByteArray verb = "GET";
    QString function; // after the method prefix, e.g. "item.get_item_count"
    QString rawPath;  // a path outside the prefix, e.g. "/api/method/ping"
    CredentialStyle style = CredentialStyle::Basic;
    QList<QPair<QString, QString>> query;
    std::optional<QJsonObject> body;
    bool contentTypeJson = true;
    bool acceptJson = false;
    bool noCache = false;       // Cache-Control: no-cache and the "_" epoch-ms parameter
    bool pragmaNoCache = false; // adds Pragma: no-cache
    bool expectJson = true;     // false: a 200 answer of any kind is the answer (pictures)
    // Asked on a connection of its own, opened for it and closed after the
    // answer: a probe must never wait on a kept-open connection that the line
    // dropping has left dead while the server answers new ones. Every call
    // that is not a read (GET, HEAD) goes so, whatever this says.
    bool ownConnection = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The longest silence (no byte either way) before the call gives up, and a
    // tenth of the longest whole call (CallTimeouts); 0: no time-out.
    std::chrono::milliseconds timeout{0};
    std::optional<QString> baseUrl;               // instead of the session's
    std::optional<ApiCredentials> credentials;    // instead of the session's
    std::shared_ptr<ApiCancel> cancel;

    static ApiRequest get(QString function, CredentialStyle style = CredentialStyle::Basic);
    static ApiRequest post(QString function, QJsonObject body, CredentialStyle style = CredentialStyle::Basic);

    ApiRequest &withQuery(const QString &key, const QString &value)
    {
        query.append({key, value});
        return *this;
    }
    ApiRequest &withTimeout(std::chrono::milliseconds ms)
    {
        timeout = ms;
        return *this;
    }
};

enum class ApiError {
    None,
    NoBaseUrl,
    Timeout,
    ConnectionRefused,
    HostNotFound,
    Connection, // closed, reset, other transport failures
    Tls,        // certificate or handshake failure
    HttpStatus, // the server's own answer with a status other than 200: a refusal
    // An answer that is not the server's own: a gateway's 502 or 504 page, or
    // any other 5xx but 503 whose body is not the server's JSON. The server
    // behind it may well have done what was asked.
    Gateway,
    NotJson,    // status 200 but the body is not JSON, or its text is not well-formed
    Cancelled,
    TooLarge,   // the answer passed kMaxAnswerBytes and was not read further
};

// Neither the server's own yes nor its own no: nothing came back in time, the
// connection was lost after the request went, a gateway answered in the
// server's place, or the answer could not be read whole. A write answered so
// may have been recorded; a read answered so simply failed.
bool isUnsureAnswer(ApiError e);

// The largest answer read: far above the largest real ones (a month of sales
// records, a catalogue page), far below what would exhaust the computer.
inline constexpr qint64 kMaxAnswerBytes = qint64(256) * 1024 * 1024;

struct ApiReply
{
    ApiError error = ApiError::None;
    int httpStatus = 0;
    QByteArray body;
    QString text;         // body decoded as UTF-8; empty when it is not UTF-8
    QJsonDocument json;   // parsed body (also for non-200 answers, when JSON)
    bool isJson = false;
    QString errorMessage; // human-readable text of the failure

    bool ok() const { return error == ApiError::None; }
    bool unsure() const { return isUnsureAnswer(error); }
    // Answered with a status other than 200, by the server or by a gateway in
    // its place: for a read, a failure with a status to name.
    bool answeredWithStatus() const { return error == ApiError::HttpStatus || error == ApiError::Gateway; }
    QJsonObject object() const { return json.object(); }
    // The payload: the top-level member "message".
    QJsonValue message() const { return json.isObject() ? json.object().value(QLatin1String("message")) : QJsonValue(QJsonValue::Undefined); }
    QJsonObject messageObject() const { return message().toObject(); }
};

QString apiErrorText(ApiError e);


// Builds and sends every server call: address, credential style, common headers,
// JSON body, time-out, and the decoding of the answer envelope.
class ApiClient
{
public:
    ApiClient(QNetworkAccessManager &nam, const Clock &clock, const ApiSession *session = nullptr);
    ~ApiClient();

    void setSession(const ApiSession *session) { m_session = session; }
    const ApiSession *session() const { return m_session; }

    QCoro::Task<ApiReply> send(ApiRequest request);

    // Reads from now on open new connections instead of the ones kept open:
    // after the line dropped, a kept connection may be dead without either
    // end hearing of it, and a read sent on it would wait for its whole
    // time-out while the server answers new connections at once. Calls under
    // way finish on the connections they have. Done after every check of
    // the server, after a call failed in transport, and when the computer's
    // connection changes.
    void renewKeptConnections();

    // Calls the server has answered with status 200 and its own JSON so far:
    // a count that moved says the server could be reached since it was read.
    quint64 answersReceived() const { return m_answersReceived; }

    // Header values of a credential style (exposed for the few callers that
    // must build a request themselves, and for tests).
    static QList<QPair<QByteArray, QByteArray>> credentialHeaders(CredentialStyle style, const ApiCredentials &c);
    // The body as UTF-8 text, whatever the answer's label says; `wellFormed`
    // (when given) says whether every byte was valid UTF-8: a text that is
    // not is never read.
    static QString decodeBody(const QByteArray &body, bool *wellFormed = nullptr);
    // Reads `reply.body` as the server's JSON, whole: its text as UTF-8, with
    // no lone surrogate escape in any name or text. Sets `text` (empty when
    // the bytes are not UTF-8), `json` and `isJson` (false for anything but
    // such JSON). Returns false when the text itself cannot be read: bytes
    // that are not UTF-8 or a lone surrogate escape.
    static bool readJson(ApiReply &reply);
    // Whether `json`, parsed from `text`, holds a name or a text with a lone
    // surrogate escape: for an answer parsed from its bytes, which is no more
    // readable whole than one readJson turns down.
    static bool escapesLoneSurrogate(const QByteArray &text, const QJsonDocument &json);
    // "504 Gateway Time-out", or "error 599" for a status without a name here.
    static QString statusWords(int status);

private:
    struct KeptConnections;

    QNetworkAccessManager &ownConnectionManager();
    std::unique_ptr<QNetworkAccessManager> makeManager() const;

    QNetworkAccessManager &m_nam;
    const Clock &m_clock;
    const ApiSession *m_session;
    std::unique_ptr<QNetworkAccessManager> m_ownConnections; // keeps no connection open
    // The connections reads use now; held by every read under way, so that an
    // older set lives until its last read has ended.
    std::shared_ptr<KeptConnections> m_kept;
    // The answers awaited now. A client that goes takes them with it, so that
    // no caller resumes after the client (and whatever owns it) has gone.
    QSet<QNetworkReply *> m_underWay;
    quint64 m_answersReceived = 0;
};
