#include "core/api/ApiClient.h"

#include "core/api/CallTimeouts.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"

#include <QHash>
#include <QIODevice>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <cstring>
#include <utility>
#include <qcoronetworkreply.h>

ApiRequest ApiRequest::get(QString function, CredentialStyle style)
{
    ApiRequest r;
    r.verb = "GET";
    r.function = std::move(function);
    r.style = style;
    return r;
}

ApiRequest ApiRequest::post(QString function, QJsonObject body, CredentialStyle style)
{
    ApiRequest r;
    r.verb = "POST";
    r.function = std::move(function);
    r.body = std::move(body);
    r.style = style;
    return r;
}

QString apiErrorText(ApiError e)
{
    switch (e) {
    case ApiError::None: return QStringLiteral("OK");
    case ApiError::NoBaseUrl: return QStringLiteral("Base URL not configured. Please set up server URL first.");
    case ApiError::Timeout: return QStringLiteral("The server did not answer in time.");
    case ApiError::ConnectionRefused: return QStringLiteral("The server refused the connection.");
    case ApiError::HostNotFound: return QStringLiteral("The server could not be found.");
    case ApiError::Connection: return QStringLiteral("The connection to the server failed.");
    case ApiError::Tls: return QStringLiteral("The server's security certificate could not be verified.");
    case ApiError::HttpStatus: return QStringLiteral("The server answered with an error.");
    case ApiError::Gateway: return QStringLiteral("The server's gateway answered in its place.");
    case ApiError::NotJson: return QStringLiteral("The server's answer could not be read.");
    case ApiError::Cancelled: return QStringLiteral("The request was cancelled.");
    case ApiError::TooLarge: return QStringLiteral("The server's answer was too large to read (over 256 MB).");
    }
    return {};
}

bool isUnsureAnswer(ApiError e)
{
    switch (e) {
    case ApiError::Timeout:
    case ApiError::Connection:
    case ApiError::Gateway:
    case ApiError::NotJson:
    case ApiError::TooLarge:
        return true;
    default:
        return false;
    }
}

// One set of kept-open connections: the manager handed in, or one made when
// the set was renewed, which goes once no read uses it any more.
struct ApiClient::KeptConnections
{
    QNetworkAccessManager *manager = nullptr;
    std::unique_ptr<QNetworkAccessManager> owned;
    bool used = false;   // a read went out on it
    bool failed = false; // a read on it failed in transport: the next read renews the set
    ~KeptConnections()
    {
        // The last read ends inside a signal of its reply, which the manager owns.
        if (owned)
            owned.release()->deleteLater();
    }
};

ApiClient::ApiClient(QNetworkAccessManager &nam, const Clock &clock, const ApiSession *session)
    : m_nam(nam)
    , m_clock(clock)
    , m_session(session)
    , m_kept(std::make_shared<KeptConnections>())
{
    m_kept->manager = &m_nam;
}

ApiClient::~ApiClient()
{
    // A reply deleted before it finished never wakes the call awaiting it.
    for (QNetworkReply *reply : std::exchange(m_underWay, {}))
        delete reply;
    // A set no read uses goes now; one still in use goes after its last read.
    if (m_kept && m_kept.use_count() == 1)
        m_kept->owned.reset();
}

std::unique_ptr<QNetworkAccessManager> ApiClient::makeManager() const
{
    auto nam = std::make_unique<QNetworkAccessManager>();
    nam->setProxy(m_nam.proxy());
    nam->setRedirectPolicy(m_nam.redirectPolicy());
    nam->setStrictTransportSecurityEnabled(m_nam.isStrictTransportSecurityEnabled());
    return nam;
}

QNetworkAccessManager &ApiClient::ownConnectionManager()
{
    if (!m_ownConnections)
        m_ownConnections = makeManager();
    return *m_ownConnections;
}

void ApiClient::renewKeptConnections()
{
    // Nothing was opened since the last renewal: nothing can be dead.
    if (!m_kept->used)
        return;
    auto fresh = std::make_shared<KeptConnections>();
    fresh->owned = makeManager();
    fresh->manager = fresh->owned.get();
    m_kept = std::move(fresh);
}

QList<QPair<QByteArray, QByteArray>> ApiClient::credentialHeaders(CredentialStyle style, const ApiCredentials &c)
{
    switch (style) {
    case CredentialStyle::None:
        return {};
    case CredentialStyle::Basic:
        return {
            {"Authorization", "Basic " + (c.apiKey + u':' + c.apiSecret).toUtf8().toBase64()},
            {"sidtoken", c.sessionId.toUtf8()},
        };
    case CredentialStyle::Token:
        return {
            {"Authorization", "token " + (c.apiKey + u':' + c.apiSecret).toUtf8()},
            {"Cookie", "sid=" + c.sessionId.toUtf8()},
        };
    }
    return {};
}

namespace {

// A surrogate without its partner: a text no encoding can write, which a JSON
// escape ("\ud800") can still name.
bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

bool holdsLoneSurrogate(const QJsonValue &value)
{
    if (value.isString())
        return hasLoneSurrogate(value.toString());
    if (value.isArray()) {
        const QJsonArray list = value.toArray();
        for (const QJsonValue &v : list)
            if (holdsLoneSurrogate(v))
                return true;
        return false;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            if (hasLoneSurrogate(it.key()) || holdsLoneSurrogate(it.value()))
                return true;
    }
    return false;
}

// Whether the text may hold an escape of a surrogate ("\uD8.." to "\uDF.."):
// only then is the parsed answer searched for a lone one.
bool mayEscapeSurrogate(const QByteArray &text)
{
    for (qsizetype at = text.indexOf("\\u"); at >= 0 && at + 3 < text.size(); at = text.indexOf("\\u", at + 2)) {
        const char high = char(text.at(at + 2) | 0x20);
        const char next = char(text.at(at + 3) | 0x20);
        if (high == 'd' && ((next >= '8' && next <= '9') || (next >= 'a' && next <= 'f')))
            return true;
    }
    return false;
}

} // namespace

QString ApiClient::decodeBody(const QByteArray &body, bool *wellFormed)
{
    // JSON is written in UTF-8, and the label an answer comes with says nothing
    // of that: servers and proxies send it as text/html, text/plain, with no
    // type or with a character set it is not in. A byte that is not valid
    // UTF-8 is never read as a stand-in letter (or as a Latin-1 one): a member
    // name with one would no longer be the member, and "error" would go unseen.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (wellFormed)
        *wellFormed = !decoder.hasError();
    return text;
}

bool ApiClient::escapesLoneSurrogate(const QByteArray &text, const QJsonDocument &json)
{
    return mayEscapeSurrogate(text)
        && holdsLoneSurrogate(json.isObject() ? QJsonValue(json.object()) : QJsonValue(json.array()));
}

bool ApiClient::readJson(ApiReply &reply)
{
    bool wellFormed = true;
    reply.text = decodeBody(reply.body, &wellFormed);
    reply.json = QJsonDocument();
    reply.isJson = false;
    if (!wellFormed) {
        reply.text.clear();
        return false;
    }
    QJsonParseError perr{};
    const QByteArray utf8 = reply.text.toUtf8();
    QJsonDocument json = QJsonDocument::fromJson(utf8, &perr);
    if (perr.error != QJsonParseError::NoError || json.isNull())
        return true;
    // A lone surrogate escape makes a name or a text that is not one: the
    // answer cannot be read whole, whichever member holds it.
    if (escapesLoneSurrogate(utf8, json))
        return false;
    reply.json = std::move(json);
    reply.isJson = true;
    return true;
}

QString ApiClient::statusWords(int status)
{
    static const QHash<int, const char *> names{
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Time-out"}, {505, "HTTP Version Not Supported"},
        {507, "Insufficient Storage"}, {508, "Loop Detected"}, {520, "Unknown Error"},
        {521, "Web Server Is Down"}, {522, "Connection Timed Out"}, {523, "Origin Is Unreachable"},
        {524, "A Timeout Occurred"},
    };
    const auto it = names.constFind(status);
    return it == names.constEnd() ? QStringLiteral("error %1").arg(status)
                                  : QStringLiteral("%1 %2").arg(status).arg(QLatin1String(*it));
}

namespace {

ApiError transportError(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
        return ApiError::ConnectionRefused;
    case QNetworkReply::HostNotFoundError:
        return ApiError::HostNotFound;
    case QNetworkReply::TimeoutError:
        return ApiError::Timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return ApiError::Tls;
    default:
        return ApiError::Connection;
    }
}

// The body of a request that is sent once. Qt's HTTP channel silently sends a
// request again when the connection closes before the answer arrives; it can
// only do so by rewinding the body. This device cannot be rewound, so such a
// re-send ends in ContentReSendError instead of posting the sale twice.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray data)
        : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override { return (m_data.size() - m_pos) + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_pos >= m_data.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_data.size() - m_pos);
        if (n <= 0)
            return -1;
        std::memcpy(out, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// Holds connections and cuts them all when it goes out of scope.
class Handlers
{
public:
    Handlers() = default;
    ~Handlers()
    {
        for (const auto &c : m_connections)
            QObject::disconnect(c);
    }
    Handlers(const Handlers &) = delete;
    Handlers &operator=(const Handlers &) = delete;
    void operator<<(QMetaObject::Connection c) { m_connections.append(std::move(c)); }

private:
    QList<QMetaObject::Connection> m_connections;
};

} // namespace

QCoro::Task<ApiReply> ApiClient::send(ApiRequest request)
{
    ApiReply out;
    const QString base = request.baseUrl ? *request.baseUrl : (m_session ? m_session->apiBaseUrl() : QString());
    if (base.isEmpty()) {
        out.error = ApiError::NoBaseUrl;
        out.errorMessage = apiErrorText(ApiError::NoBaseUrl);
        co_return out;
    }

    const QString path = request.rawPath.isEmpty()
        ? QStringLiteral("/api/method/") + QLatin1String(kApiMethodPrefix) + request.function
        : request.rawPath;
    QUrl url(base + path);
    if (!url.isValid() || url.host().isEmpty()) {
        out.error = ApiError::HostNotFound;
        out.errorMessage = QStringLiteral("The server address is not valid.");
        co_return out;
    }

    auto query = request.query;
    if (request.noCache)
        query.append({QStringLiteral("_"), QString::number(m_clock.nowMs())});
    if (!query.isEmpty()) {
        // Percent-encode every reserved character ourselves and always write
        // "key=value": QUrlQuery would leave "+" as is (the server reads a bare
        // "+" as a space) and drop the "=" of an empty value.
        QByteArray encoded;
        for (const auto &[key, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }

    QNetworkRequest nr(url);
    nr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Credential headers must never follow a redirect to another server.
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const ApiCredentials creds = request.credentials ? *request.credentials
                                                     : (m_session ? m_session->apiCredentials() : ApiCredentials{});
    for (const auto &[name, value] : credentialHeaders(request.style, creds))
        nr.setRawHeader(name, value);
    if (request.contentTypeJson || request.body)
        nr.setRawHeader("Content-Type", "application/json");
    if (request.acceptJson)
        nr.setRawHeader("Accept", "application/json");
    if (request.noCache)
        nr.setRawHeader("Cache-Control", "no-cache");
    if (request.pragmaNoCache)
        nr.setRawHeader("Pragma", "no-cache");
    for (const auto &[name, value] : request.headers)
        nr.setRawHeader(name, value);
    // Only a read rides a connection kept open from an earlier call: anything
    // that may change data on the server (and a check of the server) goes on
    // a connection opened for it, so that it never waits on one the line
    // left dead, and the network layer never has a reason to send it again.
    const bool read = request.verb == "GET" || request.verb == "HEAD";
    const bool ownConnection = request.ownConnection || !read;
    if (!ownConnection && m_kept->failed)
        renewKeptConnections();
    // The kept connections of this moment: a read goes on them, and a call
    // that fails in transport has them renewed before the next read.
    const std::shared_ptr<KeptConnections> kept = m_kept;
    if (!ownConnection)
        kept->used = true;
    if (ownConnection) {
        nr.setRawHeader("Connection", "close");
        // HTTP/2 would keep the connection for the next call whatever this says.
        nr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    }
    QNetworkAccessManager &nam = ownConnection ? ownConnectionManager() : *kept->manager;
    // Qt gives up once no byte has moved either way for the time-out (and
    // then aborts the reply, as a cancel would).
    if (request.timeout.count() > 0)
        nr.setTransferTimeout(int(request.timeout.count()));

    const QByteArray payload = request.body ? QJsonDocument(*request.body).toJson(QJsonDocument::Compact) : QByteArray();
    qCDebug(lcApi).noquote() << "->" << request.verb << url.toString(QUrl::RemoveQuery);

    QNetworkReply *reply = nullptr;
    if (read) {
        reply = nam.sendCustomRequest(nr, request.verb, payload);
    } else {
        // Anything that may change data on the server goes out once per call:
        // an unbuffered, non-rewindable body with its length given up front.
        nr.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        nr.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
        auto *body = new OneShotBody(payload);
        reply = nam.sendCustomRequest(nr, request.verb, body);
        body->setParent(reply);
    }
    bool timedOut = false;
    bool cancelled = false;
    // The ceiling of a call that keeps trickling.
    QTimer timer;
    timer.setSingleShot(true);
    if (request.timeout.count() > 0) {
        QObject::connect(&timer, &QTimer::timeout, reply, [&timedOut, reply] {
            timedOut = true;
            reply->abort();
        });
        timer.start(request.timeout * CallTimeouts::kWholeCallFactor);
    }
    // The body is taken as it arrives and counted, so that an oversized answer
    // is refused as soon as it passes the cap instead of being held whole.
    // A bounded buffer holds the network back until readyRead has taken what came.
    // Each piece is read straight into one buffer, sized from the declared
    // length when there is one: a large answer is copied once, a piece at a
    // time, instead of being joined in one long step when it ends.
    reply->setReadBufferSize(qint64(4) * 1024 * 1024);
    QByteArray body;
    bool tooLarge = false;
    // The handlers below write this call's own locals, and the reply lives on
    // until deleteLater and may still report: they are cut off when the call
    // ends, however it ends.
    Handlers handlers;
    const auto refuseTooLarge = [&tooLarge, &body, reply] {
        tooLarge = true;
        body = QByteArray();
        reply->abort();
    };
    handlers << QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, &body, refuseTooLarge] {
        bool ok = false;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && declared > kMaxAnswerBytes)
            refuseTooLarge();
        else if (ok && declared > body.size())
            body.reserve(qsizetype(declared));
    });
    // Takes what has arrived; false once the answer passed the cap.
    const auto takeArrived = [reply, &body, refuseTooLarge]() -> bool {
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return true;
        if (body.size() + available > kMaxAnswerBytes) {
            refuseTooLarge();
            return false;
        }
        const qsizetype at = body.size();
        body.resize(at + qsizetype(available));
        const qint64 got = reply->read(body.data() + at, available);
        body.resize(at + qsizetype(std::max<qint64>(got, 0)));
        return true;
    };
    handlers << QObject::connect(reply, &QNetworkReply::readyRead, reply, [&tooLarge, takeArrived] {
        if (!tooLarge)
            takeArrived();
    });
    if (request.cancel) {
        if (request.cancel->isCancelled()) {
            cancelled = true;
            reply->abort();
        } else {
            handlers << QObject::connect(request.cancel.get(), &ApiCancel::cancelled, reply, [&cancelled, reply] {
                cancelled = true;
                reply->abort();
            });
        }
    }

    m_underWay.insert(reply);
    co_await reply;
    m_underWay.remove(reply);
    timer.stop();

    out.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!tooLarge && takeArrived())
        out.body = std::move(body);
    body = QByteArray();
    const QNetworkReply::NetworkError netError = reply->error();
    // The transfer time-out (silence), also after the head of the answer came:
    // Qt reports it as an abort that this call did not make.
    if (netError == QNetworkReply::TimeoutError
        || (netError == QNetworkReply::OperationCanceledError && !cancelled && !tooLarge))
        timedOut = true;
    // A re-send refused by the one-shot body: the connection closed before the answer.
    const QString netErrorString = netError == QNetworkReply::ContentReSendError
        ? QStringLiteral("Connection closed before the server answered")
        : reply->errorString();
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    reply->deleteLater();

    if (tooLarge) {
        out.body.clear();
        out.error = ApiError::TooLarge;
        out.errorMessage = apiErrorText(ApiError::TooLarge);
        qCWarning(lcApi).noquote() << LogSym::Error << request.verb << url.path() << "answered with more than"
                                   << kMaxAnswerBytes << "bytes; refused";
        co_return out;
    }
    // A call that got no answer says the line may have dropped (a read may
    // even have met a connection it left dead): the reads after it open new
    // connections.
    if (timedOut || (out.httpStatus == 0 && netError != QNetworkReply::NoError && !cancelled))
        kept->failed = true;
    if (timedOut) {
        out.error = ApiError::Timeout;
        out.errorMessage = apiErrorText(ApiError::Timeout);
        qCWarning(lcApi).noquote() << LogSym::Error << request.verb << url.path() << "timed out";
        co_return out;
    }
    if (cancelled) {
        out.error = ApiError::Cancelled;
        out.errorMessage = apiErrorText(ApiError::Cancelled);
        co_return out;
    }
    if (out.httpStatus == 0 && netError != QNetworkReply::NoError) {
        out.error = transportError(netError);
        if (out.error == ApiError::Connection && netErrorString.contains(QLatin1String("SSL"), Qt::CaseInsensitive))
            out.error = ApiError::Tls;
        out.errorMessage = apiErrorText(out.error) + QStringLiteral(" (") + netErrorString + u')';
        qCWarning(lcApi).noquote() << LogSym::Error << request.verb << url.path() << "failed:" << netErrorString;
        co_return out;
    }

    if (!request.expectJson && out.httpStatus == 200)
        co_return out;
    const bool readable = readJson(out);
    // Only the server's own JSON says the server was reached: a shop
    // network's sign-in page answers with 200 too.
    if (out.httpStatus == 200 && out.isJson)
        ++m_answersReceived;
    if (!readable)
        qCWarning(lcApi).noquote() << LogSym::Error << request.verb << url.path() << "answered HTTP" << out.httpStatus
                                   << (out.text.isEmpty() ? "with text that is not UTF-8" : "with a lone surrogate escape")
                                   << QStringLiteral("(labelled %1); it is not read")
                                          .arg(contentType.isEmpty() ? QStringLiteral("nothing")
                                                                     : QString::fromLatin1(contentType.left(120)));

    if (out.httpStatus != 200) {
        // Only the server's own answer refuses: a gateway's page (or the
        // server's crash page in place of its JSON) says nothing of what the
        // server did with the request. 503 turns a request away unhandled.
        const bool serversOwn = out.isJson && out.json.isObject();
        const int status = out.httpStatus;
        if (status == 502 || status == 504 || (status >= 500 && status != 503 && !serversOwn)) {
            out.error = ApiError::Gateway;
            out.errorMessage = status == 502 || status == 504
                ? QStringLiteral("The server's gateway answered %1.").arg(statusWords(status))
                : QStringLiteral("The server answered %1 without its own answer.").arg(statusWords(status));
            // The page itself is for the log, never for a person to read.
            const QString page = (out.text.isEmpty() ? QString::fromUtf8(out.body.left(2400)) : out.text).simplified();
            qCWarning(lcApi).noquote() << LogSym::Error << request.verb << url.path() << "answered HTTP" << status
                                       << "not from the server itself:" << page.left(600);
            co_return out;
        }
        out.error = ApiError::HttpStatus;
        out.errorMessage = QStringLiteral("Server error (HTTP %1)").arg(out.httpStatus);
        qCWarning(lcApi).noquote() << LogSym::Error << request.verb << url.path() << "answered HTTP" << out.httpStatus;
        co_return out;
    }
    if (!out.isJson) {
        out.error = ApiError::NotJson;
        out.errorMessage = apiErrorText(ApiError::NotJson);
        qCWarning(lcApi).noquote() << LogSym::Error << request.verb << url.path() << "answered with a body that is not JSON";
        co_return out;
    }
    co_return out;
}
