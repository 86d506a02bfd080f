/*
 * Settles which of several starts on one profile goes on, and lets the losing start call up the
 * winner's window. claim() loops between the lock and the channel until one of them decides or the
 * time runs out. Once the lock is owned, listen() opens the channel and onConnection() serves it
 * from the event loop. The losing start's askToComeForward() talks to that handler, one line each
 * way. Both sides find each other through channelName(), so it must give the same result in each
 * program.
 */
#include "core/platform/ProfileClaim.h"

#include "core/platform/Logging.h"
#include "core/platform/SignalWait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <qcorotimer.h>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#define NOMINMAX
#include <windows.h>
#endif

using namespace std::chrono_literals;

namespace {

// Bounds what either side reads without seeing a line end. The request is 24 bytes and the answer
// 18, so both fit.
constexpr qsizetype kMaxLine = 64;

std::chrono::milliseconds remaining(const QDeadlineTimer &deadline)
{
    // remainingTime() is -1 for a deadline that never expires; the clamp keeps a negative wait
    // from reaching the timers.
    return std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
}

// Whoever is at the other end runs as this user.
bool peerIsThisUser(const QLocalSocket &peer)
{
#if defined(Q_OS_LINUX)
    struct ucred cred {};
    socklen_t size = sizeof cred;
    // The kernel supplies these credentials, not the peer's own words. When they cannot be read,
    // the peer counts as another user.
    if (::getsockopt(static_cast<int>(peer.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    return cred.uid == ::geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(static_cast<int>(peer.socketDescriptor()), &uid, &gid) != 0)
        return false;
    return uid == ::geteuid();
#else
    // The pipe admits this user only (UserAccessOption).
    Q_UNUSED(peer);
    return true;
#endif
}

} // namespace

ProfileClaim::ProfileClaim(QString profileRoot, QString channelFolder, QObject *parent)
    : QObject(parent)
    , m_lock(std::move(profileRoot))
    , m_channelFolder(std::move(channelFolder))
{
}

// The server is a QObject child, which ~QObject would delete only after the members, m_lock among
// them, were destroyed. Hence the explicit delete here.
ProfileClaim::~ProfileClaim()
{
    // The channel goes before the lock: the next owner makes its own in the
    // same place, which this one's closing must not remove.
    delete m_server;
    m_server = nullptr;
}

QString ProfileClaim::defaultChannelFolder()
{
#ifdef Q_OS_UNIX
    // Made by Qt for this user alone (mode 0700) when the session has none.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#else
    return {};
#endif
}

QString ProfileClaim::channelName() const
{
    // The same folder reached by another path is the same profile.
    QString path = QFileInfo(m_lock.profileRoot()).canonicalFilePath();
    // canonicalFilePath() is empty while the folder does not exist, as on a first start before
    // tryAcquire() has made it.
    if (path.isEmpty())
        path = QDir(m_lock.profileRoot()).absolutePath();
#ifdef Q_OS_WIN
    path = path.toLower();
#endif
    // Hashing gives a name of fixed length, 10 + 24 = 34 characters, however long the profile's
    // path is: a Unix socket path may hold only about a hundred bytes.
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("nuvex_pos-") + QString::fromLatin1(digest);
#ifdef Q_OS_UNIX
    // An empty name means there is no channel: listen() then opens none and askToComeForward()
    // answers NoOne, leaving the lock alone to decide.
    if (m_channelFolder.isEmpty())
        return {};
    return QDir(m_channelFolder).filePath(name);
#else
    return name;
#endif
}

bool ProfileClaim::isListening() const
{
    return m_server && m_server->isListening();
}

// Each round tries the lock again, so an owner that ends during the wait is succeeded. One
// deadline covers all rounds. The coroutine uses this object across its waits, so the object must
// outlive the task.
QCoro::Task<ProfileClaim::Outcome> ProfileClaim::claim(std::chrono::milliseconds answerWithin)
{
    const QDeadlineTimer deadline(answerWithin);
    bool asked = false;
    for (;;) {
        // A lock file removed while its program runs (by hand, by a clean-up)
        // does not free the profile: that program still answers on its channel.
        if (!QFileInfo::exists(m_lock.filePath())) {
            const Answer answer = co_await askToComeForward(remaining(deadline));
            if (answer == Answer::CameForward) {
                qCInfo(lcMain).noquote() << LogSym::Ok
                                         << "The profile's lock file is missing, but the program that has the profile "
                                            "came forward; this start ends";
                co_return Outcome::HandedOver;
            }
            // Someone is there, so the lock must not be tried: with its file gone it would be
            // granted, and two programs would share the profile. Only NoOne falls through to
            // tryAcquire().
            if (answer == Answer::Silent) {
                if (deadline.hasExpired()) {
                    qCWarning(lcMain).noquote()
                        << LogSym::Warn
                        << "NUVEX POS is already open on this computer (the profile's lock file is missing, but a "
                           "program listens on its channel) and did not come forward within"
                        << answerWithin.count() << "ms; this start ends";
                    co_return Outcome::AlreadyOpen;
                }
                // Sleeps 100 ms, or what is left if less: with 40 ms to go, 40. The next round
                // looks for the lock file afresh.
                co_await QCoro::sleepFor(std::min<std::chrono::milliseconds>(100ms, remaining(deadline)));
                continue;
            }
        }
        switch (m_lock.tryAcquire()) {
        case ProfileLock::State::Owned:
            if (m_lock.tookOver())
                qCWarning(lcMain).noquote() << LogSym::Warn << "Took over the profile from program"
                                            << m_lock.tookOverFrom() << "which ended without releasing it";
            qCInfo(lcMain).noquote() << LogSym::Ok << "Profile" << m_lock.profileRoot()
                                     << QStringLiteral("is this program's (program %1)").arg(QCoreApplication::applicationPid());
            // Only after the lock is owned, because listen() removes whatever channel bears this
            // name.
            listen();
            co_return Outcome::Owner;
        case ProfileLock::State::Unlockable:
            qCWarning(lcMain).noquote() << LogSym::Warn << "Cannot lock the profile:" << m_lock.error()
                                        << "- going on without the lock";
            // No listen() here: without the lock, the channel it would remove might belong to a
            // running program.
            co_return Outcome::OwnerWithoutLock;
        case ProfileLock::State::InUse:
            break;
        }
        // Judged before asking, since a local channel cannot reach a program on another computer.
        if (m_lock.heldElsewhere()) {
            qCWarning(lcMain).noquote() << LogSym::Warn << "NUVEX POS is already open on the computer"
                                        << m_lock.holderHost() << "with this profile; this start ends";
            co_return Outcome::OpenElsewhere;
        }
        if (!asked) {
            qCInfo(lcMain).noquote() << LogSym::Info << "The profile is in use by program" << m_lock.holderPid()
                                     << "- asking it to come forward";
            asked = true;
        }
        if (co_await askToComeForward(remaining(deadline)) == Answer::CameForward) {
            qCInfo(lcMain).noquote() << LogSym::Ok << "The program that is open came forward; this start ends";
            co_return Outcome::HandedOver;
        }
        // Checked after the lock attempt and the request, so even a wait of 0 ms makes one of each
        // here.
        if (deadline.hasExpired()) {
            qCWarning(lcMain).noquote() << LogSym::Warn
                                        << QStringLiteral("NUVEX POS is already open on this computer (program %1)")
                                               .arg(m_lock.holderPid())
                                        << "and did not come forward within" << answerWithin.count() << "ms; this start ends";
            co_return Outcome::AlreadyOpen;
        }
        // Not listening yet (it is starting) or no more (it is ending).
        co_await QCoro::sleepFor(std::min<std::chrono::milliseconds>(100ms, remaining(deadline)));
    }
}

void ProfileClaim::listen()
{
    const QString name = channelName();
    if (name.isEmpty()) {
        qCWarning(lcMain).noquote() << LogSym::Warn
                                    << "No runtime folder: a second start cannot bring this window forward";
        return;
    }
    auto *server = new QLocalServer(this);
    // Must be set before listen(), which creates the channel with these access rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A channel left by this profile's last owner: only the owner gets here.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        qCWarning(lcMain).noquote() << LogSym::Warn << "A second start cannot bring this window forward:"
                                    << server->errorString();
        delete server;
        return;
    }
    // Set only once listening has succeeded, so a failed attempt leaves m_server null and
    // isListening() false. The program still owns the profile.
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &ProfileClaim::onConnection);
}

void ProfileClaim::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        if (!peerIsThisUser(*peer)) {
            qCWarning(lcMain).noquote() << LogSym::Warn << "Refused a request to come forward from another user";
            peer->abort();
            // abort() emits no disconnected() for a peer that has already gone, so deletion is
            // also asked for here; asking twice does no harm.
            peer->deleteLater();
            continue;
        }
        // A peer that says nothing is not kept.
        QTimer::singleShot(2s, peer, [peer] {
            // The peer is the timer's context, so a peer deleted earlier takes the timer with it.
            peer->abort();
            peer->deleteLater();
        });
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            // The request may arrive in pieces: wait for the line end, but drop a peer that has
            // sent 64 bytes without one.
            if (!peer->canReadLine()) {
                if (peer->bytesAvailable() >= kMaxLine)
                    peer->abort();
                return;
            }
            const QByteArray line = peer->readLine(kMaxLine + 1);
            if (line == kRequest) {
                qCInfo(lcMain).noquote() << LogSym::Info << "Another start on this profile: bringing the window forward";
                // Emitted before the answer is written, so directly connected slots have already
                // run when the other start reads it and ends.
                Q_EMIT comeForwardAsked();
                peer->write(kAnswer);
                peer->flush();
            }
            // One line per connection, whether it matched or not. The socket closes only after
            // pending bytes are written, so the answer is not lost.
            peer->disconnectFromServer();
        });
    }
}

QCoro::Task<ProfileClaim::Answer> ProfileClaim::askToComeForward(std::chrono::milliseconds within)
{
    const QString name = channelName();
    if (name.isEmpty())
        co_return Answer::NoOne;
    const QDeadlineTimer deadline(within);
    QLocalSocket socket;
    // No one listening fails at once (the owner is starting or ending): the
    // caller tries again.
    socket.connectToServer(name);
    while (socket.state() == QLocalSocket::ConnectingState && !deadline.hasExpired())
        co_await nextEmission(&socket, &QLocalSocket::stateChanged, remaining(deadline));
    // Still connecting at the deadline counts as Silent, because someone may be there. A refused
    // connection is NoOne, which lets claim() try for a profile whose lock file is missing.
    if (socket.state() != QLocalSocket::ConnectedState)
        co_return socket.state() == QLocalSocket::ConnectingState ? Answer::Silent : Answer::NoOne;
#ifdef Q_OS_WIN
    // A program in the background may take the foreground only when the one
    // the user just started lets it.
    if (m_lock.holderPid() > 0)
        ::AllowSetForegroundWindow(static_cast<DWORD>(m_lock.holderPid()));
#endif
    socket.write(kRequest);
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() < kMaxLine) {
        // Bytes are read before the state is checked: the owner disconnects right after answering,
        // and its answer may still lie in the buffer.
        if (socket.bytesAvailable() > 0) {
            answer += socket.read(kMaxLine - answer.size());
            continue;
        }
        if (socket.state() != QLocalSocket::ConnectedState || deadline.hasExpired())
            break;
        co_await nextEmission(&socket, &QIODevice::readyRead, remaining(deadline));
    }
    // Only the exact answer counts. One cut short, or with anything after its line end, is Silent,
    // and the caller does not end as handed over.
    co_return answer == kAnswer ? Answer::CameForward : Answer::Silent;
}
