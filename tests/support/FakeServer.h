#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

struct FakeRequest
{
    QByteArray method;
    QString path;
    QList<QPair<QString, QString>> query; // decoded as a form server would ("+" is a space)
    QString rawQuery;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    qint64 receivedAtMs = 0;

    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const;
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QJsonObject json() const;
};

// Holds back the answers it is given until the test opens it (answers given
// after that go at once): an answer that waits for an event, not for a time.
class FakeGate : public QObject
{
    Q_OBJECT
public:
    void open()
    {
        if (!m_open) {
            m_open = true;
            Q_EMIT opened();
        }
    }
    bool isOpen() const { return m_open; }
Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

struct FakeResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
    bool silent = false;         // never answer (the client must time out)
    bool dropConnection = false; // close the connection without an answer
    // A body of `streamSize` bytes made of `body` repeated, written piece by
    // piece as the client reads it (never held whole); without a declared
    // length it ends when the connection closes.
    qint64 streamSize = -1;
    bool streamDeclaresLength = true;
    // The body written in `tricklePieces` pieces, `trickleMs` apart after the
    // head: a slow link that keeps sending.
    int tricklePieces = 0;
    int trickleMs = 0;
    QPointer<FakeGate> gate; // the answer waits until it opens

    static FakeResponse json(const QJsonValue &value, int status = 200);
    // {"message": value}
    static FakeResponse message(const QJsonValue &value, int status = 200);
    static FakeResponse raw(QByteArray body, QByteArray contentType, int status = 200);
    static FakeResponse silence();
    static FakeResponse drop();
    static FakeResponse stream(QByteArray pattern, qint64 size, bool declareLength);
    FakeResponse &after(int ms)
    {
        delayMs = ms;
        return *this;
    }
    FakeResponse &trickled(int pieces, int gapMs)
    {
        tricklePieces = pieces;
        trickleMs = gapMs;
        return *this;
    }
    FakeResponse &heldBy(FakeGate &g)
    {
        gate = &g;
        return *this;
    }
};

using FakeHandler = std::function<FakeResponse(const FakeRequest &)>;

// A real HTTP/1.1 server on 127.0.0.1 (free port, optional TLS) for tests and the
// sample server. Routes by method and path, answers as scripted, and records
// every request.
class FakeServer : public QObject
{
    Q_OBJECT
public:
    enum class Tls { Off, TrustedByTestCa, Untrusted };

    explicit FakeServer(QObject *parent = nullptr);
    ~FakeServer() override;

    bool listen(Tls tls = Tls::Off, quint16 port = 0);
    quint16 port() const;
    QString baseUrl() const; // http(s)://127.0.0.1:<port>

    // Later routes for the same method and path replace earlier ones.
    void on(const QByteArray &method, const QString &path, FakeHandler handler);
    // A server method under the API prefix: "item.get_item_count".
    void onMethod(const QByteArray &method, const QString &function, FakeHandler handler);
    static QString methodPath(const QString &function);
    // The handler of a route (empty when there is none), to wrap it in another.
    FakeHandler route(const QByteArray &method, const QString &pathOrFunction) const;
    void setFallback(FakeHandler handler) { m_fallback = std::move(handler); }
    // Something between the client and the server answers every request in
    // the server's place (a shop network's sign-in page), until an empty
    // handler takes it away. Its requests are recorded all the same.
    void setInFront(FakeHandler handler) { m_inFront = std::move(handler); }

    QList<FakeRequest> requests() const { return m_requests; }
    QList<FakeRequest> requestsTo(const QString &pathOrFunction) const;
    // The first and last of them, or an empty request when there was none.
    FakeRequest firstRequestTo(const QString &pathOrFunction) const
    {
        const QList<FakeRequest> all = requestsTo(pathOrFunction);
        return all.isEmpty() ? FakeRequest{} : all.constFirst();
    }
    FakeRequest lastRequestTo(const QString &pathOrFunction) const
    {
        const QList<FakeRequest> all = requestsTo(pathOrFunction);
        return all.isEmpty() ? FakeRequest{} : all.constLast();
    }
    void clearRequests() { m_requests.clear(); }
    // The line drops and the server forgets the connections open now without
    // either side hearing of it: they stay open, but nothing more sent on them
    // is answered. New connections are answered as usual.
    void loseOpenConnections();
    // The line between client and server is down (or up again): while it is,
    // every connection is cut as it comes and nothing is answered.
    void setLineDown(bool down) { m_lineDown = down; }
    int inFlight() const { return m_inFlight; }
    int maxInFlight() const { return m_maxInFlight; }
    void resetMaxInFlight() { m_maxInFlight = m_inFlight; }

    // The test CA's certificate, for a test's own TLS configuration.
    static QString certDir();

Q_SIGNALS:
    void requestReceived(const FakeRequest &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QPointer<QTcpSocket> socket, const FakeResponse &response, bool keepAlive);
    void streamBody(QPointer<QTcpSocket> socket, QByteArray head, const FakeResponse &response);
    void trickleBody(QPointer<QTcpSocket> socket, QByteArray head, const FakeResponse &response, bool keepAlive);

    QTcpServer *m_server = nullptr;
    bool m_https = false;
    QHash<QString, FakeHandler> m_routes;
    FakeHandler m_fallback;
    FakeHandler m_inFront;
    QList<FakeRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QSet<QTcpSocket *> m_lost; // connections nothing more is answered on
    bool m_lineDown = false;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
};
