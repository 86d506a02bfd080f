#include "core/platform/ProfileLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

ProfileLock::ProfileLock(QString profileRoot)
    : m_root(std::move(profileRoot))
    , m_lock(QDir(m_root).filePath(QStringLiteral("nuvex_pos.lock")))
{
    // The program holds its profile for as long as it runs: age alone never
    // makes its lock stale.
    m_lock.setStaleLockTime(0);
}

bool ProfileLock::heldElsewhere() const
{
    // Two computers may share a name: their machine ids still differ.
    const QByteArray ourId = QSysInfo::machineUniqueId();
    if (!m_holderMachine.isEmpty() && !ourId.isEmpty())
        return m_holderMachine != ourId;
    return !m_holderHost.isEmpty() && m_holderHost != QSysInfo::machineHostName();
}

void ProfileLock::readHolder()
{
    m_holderPid = 0;
    m_holderHost.clear();
    m_holderMachine.clear();
    qint64 pid = 0;
    QString host;
    QString app;
    if (!m_lock.getLockInfo(&pid, &host, &app))
        return;
    m_holderPid = pid;
    m_holderHost = host;
    // QLockFile writes the machine id on the fourth line.
    QFile file(m_lock.fileName());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (int line = 0; line < 3 && !file.atEnd(); ++line)
            file.readLine(256);
        m_holderMachine = file.readLine(256).trimmed();
    }
}

bool ProfileLock::heldByLiveProgram() const
{
#ifdef Q_OS_UNIX
    // The owner keeps the file's flock(2) lock, which the kernel drops when it
    // dies: a lock nobody holds belongs to nobody. Opened to read only, so
    // the probe changes nothing; where flock cannot be asked (some network
    // folders), the lock counts as held.
    const QByteArray path = QFile::encodeName(m_lock.fileName());
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd); // also drops the probe's own lock
    if (!free)
        return true;
    // A file just made may not be locked by its maker yet.
    const QDateTime changed = QFileInfo(m_lock.fileName()).lastModified();
    return !changed.isValid() || qAbs(changed.msecsTo(QDateTime::currentDateTime())) < kSettleMs;
#else
    // Elsewhere the owner keeps the file open without sharing it, which QLockFile
    // has already asked.
    return true;
#endif
}

ProfileLock::State ProfileLock::tryAcquire()
{
    if (m_lock.isLocked())
        return State::Owned;
    m_error.clear();
    m_tookOver = false;
    m_tookOverFrom = 0;
    if (!QDir().mkpath(m_root)) {
        m_error = QStringLiteral("cannot make the folder %1").arg(m_root);
        return State::Unlockable;
    }
    // Who held it before, should QLockFile take a left lock over on its own.
    readHolder();
    const bool leftBefore = QFileInfo::exists(m_lock.fileName());
    const qint64 before = m_holderPid;
    if (m_lock.tryLock(0)) {
        m_tookOver = leftBefore;
        m_tookOverFrom = leftBefore ? before : 0;
        return State::Owned;
    }
    switch (m_lock.error()) {
    case QLockFile::NoError:
    case QLockFile::LockFailedError:
        break;
    case QLockFile::PermissionError:
        m_error = QStringLiteral("no permission to write in %1").arg(m_root);
        return State::Unlockable;
    case QLockFile::UnknownError:
        m_error = QStringLiteral("cannot make %1").arg(m_lock.fileName());
        return State::Unlockable;
    }
    readHolder();
    // A program on another computer is not ours to judge.
    if (heldElsewhere() || heldByLiveProgram())
        return State::InUse;
    // Its holder is gone although the file names a running program or nothing:
    // removed under the same guard as QLockFile's own take-over, so that two
    // starts never remove each other's new lock.
    const qint64 left = m_holderPid;
    {
        QLockFile removing(m_lock.fileName() + QStringLiteral(".rmlock"));
        if (removing.tryLock(0) && !heldByLiveProgram())
            m_lock.removeStaleLockFile();
    }
    if (m_lock.tryLock(0)) {
        m_tookOver = true;
        m_tookOverFrom = left;
        return State::Owned;
    }
    readHolder();
    return State::InUse;
}
