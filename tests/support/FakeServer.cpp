/*
 * Plays a scripted HTTP server over real sockets. Once listen has set up plain TCP or TLS, whole
 * requests are cut from a buffer kept for the connection, recorded, announced by signal and given
 * to a handler. The handler's answer goes out at once, after a delay or when a gate opens, and its
 * fields decide whether the body is written whole, in timed pieces or as a long stream.
 */
#include "FakeServer.h"

#include "core/api/ApiClient.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

// Plus signs turn to spaces before the percent-decoding, so an escaped plus survives: "a+b%2Bc"
// gives "a b+c".
QString formDecode(QByteArray s)
{
    s.replace('+', ' ');
    return QUrl::fromPercentEncoding(s);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 417: return "Expectation Failed";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

// The first pair with the key wins, so "a=1&a=2" gives "1". A missing key and a key sent without
// "=" both give an empty string; hasQuery tells them apart.
QString FakeRequest::queryValue(const QString &key) const
{
    for (const auto &[k, v] : query)
        if (k == key)
            return v;
    return {};
}

bool FakeRequest::hasQuery(const QString &key) const
{
    for (const auto &p : query)
        if (p.first == key)
            return true;
    return false;
}

// A body that is not valid JSON, or has an array at its top, gives an empty object.
QJsonObject FakeRequest::json() const
{
    return QJsonDocument::fromJson(body).object();
}

FakeResponse FakeResponse::json(const QJsonValue &value, int status)
{
    FakeResponse r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    // QJsonDocument takes only an object or an array at its top, so a single value is wrapped in
    // an array and the brackets are cut off again: 5 becomes "[5]", then "5".
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        r.body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return r;
}

FakeResponse FakeResponse::message(const QJsonValue &value, int status)
{
    return json(QJsonObject{{QStringLiteral("message"), value}}, status);
}

FakeResponse FakeResponse::raw(QByteArray body, QByteArray contentType, int status)
{
    FakeResponse r;
    r.status = status;
    if (!contentType.isEmpty())
        r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    r.body = std::move(body);
    return r;
}

FakeResponse FakeResponse::stream(QByteArray pattern, qint64 size, bool declareLength)
{
    FakeResponse r;
    r.body = std::move(pattern);
    // A size of 0 or more is what makes respond() stream; the default of -1 means an ordinary
    // body.
    r.streamSize = size;
    r.streamDeclaresLength = declareLength;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return r;
}

FakeResponse FakeResponse::silence()
{
    FakeResponse r;
    r.silent = true;
    return r;
}

FakeResponse FakeResponse::drop()
{
    FakeResponse r;
    r.dropConnection = true;
    return r;
}

FakeServer::FakeServer(QObject *parent)
    : QObject(parent)
{
    m_fallback = [](const FakeRequest &req) {
        return FakeResponse::json(QJsonObject{{QStringLiteral("exc_type"), QStringLiteral("DoesNotExistError")},
                                              {QStringLiteral("exception"), QStringLiteral("No route for ") + req.path}},
                                  404);
    };
}

FakeServer::~FakeServer() = default;

QString FakeServer::certDir()
{
    return QStringLiteral(POS_TEST_CERT_DIR);
}

// Gives false when the certificate or key file cannot be opened or the port cannot be taken. With
// port 0 the system picks a free one, which port() then reports.
bool FakeServer::listen(Tls tls, quint16 port)
{
    if (tls == Tls::Off) {
        m_server = new QTcpServer(this);
    } else {
        auto *ssl = new QSslServer(this);
        const QString base = tls == Tls::TrustedByTestCa ? QStringLiteral("server") : QStringLiteral("untrusted");
        QFile certFile(certDir() + u'/' + base + QStringLiteral(".pem"));
        QFile keyFile(certDir() + u'/' + base + QStringLiteral(".key"));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        conf.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        ssl->setSslConfiguration(conf);
        m_server = ssl;
        m_https = true;
    }
    // With TLS this signal comes after the handshake, where newConnection would come before it.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &FakeServer::onNewConnection);
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString FakeServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_https ? QStringLiteral("https") : QStringLiteral("http")).arg(port());
}

QString FakeServer::methodPath(const QString &function)
{
    return QStringLiteral("/api/method/") + QLatin1String(kApiMethodPrefix) + function;
}

void FakeServer::on(const QByteArray &method, const QString &path, FakeHandler handler)
{
    // The key is the upper-case method, a space and the path, as in "GET /x". onReadyRead builds
    // the same key, so the query string plays no part in the choice.
    m_routes.insert(QString::fromLatin1(method.toUpper()) + u' ' + path, std::move(handler));
}

void FakeServer::onMethod(const QByteArray &method, const QString &function, FakeHandler handler)
{
    on(method, methodPath(function), std::move(handler));
}

FakeHandler FakeServer::route(const QByteArray &method, const QString &pathOrFunction) const
{
    const QString path = pathOrFunction.startsWith(u'/') ? pathOrFunction : methodPath(pathOrFunction);
    return m_routes.value(QString::fromLatin1(method.toUpper()) + u' ' + path);
}

QList<FakeRequest> FakeServer::requestsTo(const QString &pathOrFunction) const
{
    const QString path = pathOrFunction.startsWith(u'/') ? pathOrFunction : methodPath(pathOrFunction);
    QList<FakeRequest> out;
    for (const auto &r : m_requests)
        if (r.path == path)
            out.append(r);
    return out;
}

void FakeServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_lineDown) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The keys of m_buffers double as the list of open connections that loseOpenConnections()
        // marks.
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Forgetting the pointer in both containers keeps a later socket at the same address from
        // inheriting old bytes or a lost mark.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_lost.remove(socket);
            socket->deleteLater();
        });
        // Bytes that came before readyRead was connected may raise no further signal, so they are
        // read now.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void FakeServer::loseOpenConnections()
{
    for (auto it = m_buffers.cbegin(); it != m_buffers.cend(); ++it)
        m_lost.insert(it.key());
}

void FakeServer::onReadyRead(QTcpSocket *socket)
{
    // setLineDown() itself closes nothing; an open connection is cut when its next bytes arrive.
    if (m_lineDown) {
        socket->abort();
        return;
    }
    if (m_lost.contains(socket)) {
        socket->readAll();
        return;
    }
    QByteArray &buf = m_buffers[socket];
    buf += socket->readAll();
    // One read may bring part of a request or several at once, so the loop takes off each complete
    // one and leaves the rest in the buffer for the next read.
    for (;;) {
        const int headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        FakeRequest req;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        req.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        qint64 contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.headers.insert(name, value);
            if (name == "content-length")
                contentLength = value.toLongLong();
        }
        // The 4 is the blank line that ends the head: with a head of 50 bytes and a declared body
        // of 10, nothing happens until 64 bytes are there. Without a Content-Length the body
        // counts as empty.
        if (buf.size() < headerEnd + 4 + contentLength)
            return;
        req.body = buf.mid(headerEnd + 4, contentLength);
        buf.remove(0, headerEnd + 4 + contentLength);

        const int q = target.indexOf('?');
        // The target is split at "?" before it is decoded, so an escaped "%3F" stays part of the
        // path.
        req.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
        if (q >= 0) {
            const QByteArray rawQuery = target.mid(q + 1);
            req.rawQuery = QString::fromLatin1(rawQuery);
            for (const QByteArray &pair : rawQuery.split('&')) {
                if (pair.isEmpty())
                    continue;
                const int eq = pair.indexOf('=');
                req.query.append({formDecode(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QString() : formDecode(pair.mid(eq + 1))});
            }
        }
        req.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
        // Recording comes before the handler runs, so a handler finds its own request in
        // requests(), and a slot called directly by the signal can still change the routes.
        m_requests.append(req);
        Q_EMIT requestReceived(req);

        const QString key = QString::fromLatin1(req.method.toUpper()) + u' ' + req.path;
        const FakeHandler handler = m_inFront ? m_inFront : m_routes.value(key, m_fallback);
        const FakeResponse response = handler(req);
        const bool keepAlive = req.header("connection").toLower() != "close";

        // Counted before any wait, so answers held by a gate or a delay add up: three held
        // together make a peak of 3.
        ++m_inFlight;
        m_maxInFlight = std::max(m_maxInFlight, m_inFlight);
        QPointer<QTcpSocket> guard(socket);
        // A closed gate wins over a delay, which is then ignored; once the gate is open, the delay
        // counts.
        if (response.gate && !response.gate->isOpen()) {
            connect(response.gate, &FakeGate::opened, this,
                    [this, guard, response, keepAlive] { respond(guard, response, keepAlive); }, Qt::SingleShotConnection);
        } else if (response.delayMs > 0) {
            QTimer::singleShot(response.delayMs, this, [this, guard, response, keepAlive] { respond(guard, response, keepAlive); });
        } else {
            respond(guard, response, keepAlive);
        }
        if (!guard)
            return;
    }
}

void FakeServer::streamBody(QPointer<QTcpSocket> socket, QByteArray head, const FakeResponse &response)
{
    if (response.streamDeclaresLength)
        head += "Content-Length: " + QByteArray::number(response.streamSize) + "\r\n";
    // The connection closes whatever the client asked for, since without a declared length the
    // close is what ends the body.
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    // One megabyte of the pattern, written again and again while the socket drains.
    QByteArray piece;
    // An empty pattern would keep the loop below from ever ending.
    const QByteArray pattern = response.body.isEmpty() ? QByteArray(" ") : response.body;
    // Whole repeats let one piece follow another without breaking the pattern: 3 bytes repeat to
    // 1048578, and a stream of 1500000 is that piece and then 451422 bytes of it.
    while (piece.size() < 1024 * 1024)
        piece += pattern;
    // Shared because the connection keeps its own copy of pump, and both copies must count down
    // the same number.
    auto left = std::make_shared<qint64>(response.streamSize);
    auto pump = [socket, piece, left] {
        // The queue is checked before each piece, so a slow client holds up the writing;
        // bytesWritten calls pump again as it drains.
        while (socket && *left > 0 && socket->bytesToWrite() < 4 * 1024 * 1024) {
            const qint64 n = std::min<qint64>(*left, piece.size());
            socket->write(piece.constData(), n);
            *left -= n;
        }
        // The -1 keeps later bytesWritten signals from closing a second time. What is still queued
        // is sent before the connection ends.
        if (socket && *left == 0) {
            *left = -1;
            socket->disconnectFromHost();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

void FakeServer::trickleBody(QPointer<QTcpSocket> socket, QByteArray head, const FakeResponse &response, bool keepAlive)
{
    socket->write(head);
    const qsizetype pieces = std::max(1, response.tricklePieces);
    // Rounded up, so that no tail is left over: 10 bytes in 4 pieces go as 3, 3, 3 and 1. A short
    // body may take fewer pieces: 5 bytes in 4 go as 2, 2 and 1.
    const qsizetype size = (response.body.size() + pieces - 1) / pieces;
    // As a child of the socket, the timer ends with it. The first piece goes out one gap after the
    // head.
    auto *timer = new QTimer(socket);
    auto at = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, at, size, keepAlive, body = response.body] {
        socket->write(body.mid(*at, size));
        *at += size;
        if (*at < body.size())
            return;
        timer->deleteLater();
        if (!keepAlive)
            socket->disconnectFromHost();
    });
    timer->start(response.trickleMs);
}

void FakeServer::respond(QPointer<QTcpSocket> socket, const FakeResponse &response, bool keepAlive)
{
    if (response.silent)
        return; // stays "in flight": the client has to give up
    // Lowered before the socket is checked, so a client that hung up during the wait does not stay
    // counted.
    --m_inFlight;
    if (!socket)
        return;
    // Nothing of this answer has been written yet, so the client gets not even a status line.
    if (response.dropConnection) {
        socket->abort();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // Streaming is chosen before trickling, so an answer set up for both ignores the trickle.
    if (response.streamSize >= 0) {
        streamBody(socket, out, response);
        return;
    }
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    if (response.trickleMs > 0 && !response.body.isEmpty()) {
        trickleBody(socket, out, response, keepAlive);
        return;
    }
    out += response.body;
    socket->write(out);
    if (!keepAlive)
        socket->disconnectFromHost();
}
