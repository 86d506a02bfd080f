// Giving back the space a store made before free pages were given back holds
// on to: once, after the window shows, without holding writes up.
#include "core/storage/PreferenceStore.h"

#include "core/platform/Logging.h"
#include "core/platform/Worker.h"
#include "core/storage/PreferenceSql.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <qcorotimer.h>

#include <chrono>
#include <filesystem>

using namespace PreferenceSql;
using namespace std::chrono_literals;

namespace {

// How long a rewrite that failed for want of room waits before it is tried
// again, unless the disk gained the room meanwhile.
constexpr qint64 kRetryAfterMs = 24LL * 3600 * 1000;
// A rewrite that writes kept overtaking is tried this many times per start.
constexpr int kAttempts = 4;

QString deferredMarkOf(const QString &file)
{
    return file + QStringLiteral(".space-deferred");
}

// A mark beside the store: when (its time) and with how much room (its
// content, when there was room to write it) the rewrite last failed for want
// of room. Beside the store, not in it: a full disk may refuse the store a write.
void markDeferred(const QString &file, qint64 available)
{
    QFile mark(deferredMarkOf(file));
    if (!mark.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot note that giving space back waits for room";
        return;
    }
    mark.write(QByteArray::number(available));
}

// Whether the last failure for want of room is recent and the disk has not
// gained the room since.
bool stillWaitingForRoom(const QString &file, qint64 available, qint64 needed)
{
    const QFileInfo mark(deferredMarkOf(file));
    if (!mark.exists())
        return false;
    if (mark.lastModified().msecsTo(QDateTime::currentDateTime()) >= kRetryAfterMs)
        return false;
    QFile f(mark.filePath());
    bool known = false;
    const qint64 then = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong(&known) : 0;
    return !known || available < then + needed;
}

struct Compacted
{
    bool ok = false;
    bool noRoom = false;
    QString error;
};

// The store's rows rewritten into `compact` by SQLite as they stand at one
// moment (a read: writes go on meanwhile), in a file that gives free pages
// back, synced and in the store's journal mode.
Compacted compactInto(const QString &file, const QString &compact)
{
    removeStore(compact);
    Compacted out;
    withWorkerConnection(file, false, [&out, &compact](QSqlDatabase db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"));
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(compact);
        if (!q.exec()) {
            out.error = q.lastError().text();
            const int code = q.lastError().nativeErrorCode().toInt() & 0xff;
            out.noRoom = code == 13 || code == 10; // full, or a write the disk refused
        }
        return true;
    });
    if (!out.error.isEmpty()) {
        removeStore(compact);
        return out;
    }
    const QString name = nextConnectionName();
    const bool opened = openConnection(name, compact);
    const QSqlDatabase db = QSqlDatabase::database(name, false);
    out.ok = opened && pragmaNumber(db, QStringLiteral("auto_vacuum")) == kIncrementalVacuum &&
             checkHealth(db).state == Opened::Yes;
    closeConnection(name);
    if (!out.ok) {
        out.error = QStringLiteral("the rewritten copy did not read whole");
        removeStore(compact);
    }
    return out;
}

} // namespace

QCoro::Task<PreferenceStore::SpaceGiveBack> PreferenceStore::giveSpaceBackAfterStart()
{
    if (!canWrite())
        co_return SpaceGiveBack::NotNeeded;
    const std::shared_ptr<Activity> activity = m_activity;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const qint64 freePages = pragmaNumber(db, QStringLiteral("freelist_count")).value_or(0);
    if (pragmaNumber(db, QStringLiteral("auto_vacuum")) != 0) {
        if (freePages == 0)
            co_return SpaceGiveBack::NotNeeded;
        const bool ok = co_await giveBackFreeSpaceAsync();
        co_return ok ? SpaceGiveBack::Done : SpaceGiveBack::Deferred;
    }
    const QString file = m_filePath;
    const qint64 pageSize = pragmaNumber(db, QStringLiteral("page_size")).value_or(4096);
    const qint64 needed = (pragmaNumber(db, QStringLiteral("page_count")).value_or(0) - freePages) * pageSize;
    const qint64 available = QStorageInfo(QFileInfo(file).absolutePath()).bytesAvailable();
    if (stillWaitingForRoom(file, available, needed)) {
        qCInfo(lcPrefs).noquote() << LogSym::Info << "Giving space back waits for room on the disk";
        co_return SpaceGiveBack::Deferred;
    }
    // The rewrite takes as much room as the store holds, and leaves some to spare.
    if (available >= 0 && available < needed + needed / 4 + 16 * 1024 * 1024) {
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "No room on the disk to give the preferences' space back:"
                                     << available << "bytes free," << needed << "needed";
        markDeferred(file, available);
        co_return SpaceGiveBack::NoRoom;
    }
    const qint64 before = QFileInfo(file).size();
    const QString compact = compactFileOf(file);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const quint64 writes = activity->writes;
        auto work = [file, compact, busy = working(activity)]() { return compactInto(file, compact); };
        const Compacted made = co_await runInWorker(std::move(work));
        if (activity->closed)
            co_return SpaceGiveBack::Failed;
        if (!made.ok) {
            qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot give the preferences' space back:" << made.error;
            if (made.noRoom) {
                markDeferred(file, available);
                co_return SpaceGiveBack::NoRoom;
            }
            co_return SpaceGiveBack::Failed;
        }
        // The copy takes the store's place between two writes: none under
        // way, none made since the copy was begun.
        for (int wait = 0; wait < 100 && activity->working > 0 && activity->writes == writes; ++wait) {
            co_await QCoro::sleepFor(20ms);
            if (activity->closed)
                co_return SpaceGiveBack::Failed;
        }
        if (activity->working == 0 && activity->writes == writes && replaceWith(compact)) {
            QFile::remove(deferredMarkOf(file));
            qCInfo(lcPrefs).noquote() << LogSym::Ok << "Preferences rewritten to give free pages back:" << before
                                      << "->" << QFileInfo(file).size() << "bytes";
            co_return SpaceGiveBack::Done;
        }
        removeStore(compact);
        qCInfo(lcPrefs).noquote() << LogSym::Info << "Writes went on while the preferences were rewritten; tried again";
        co_await QCoro::sleepFor(std::chrono::milliseconds(500 * attempt));
        if (activity->closed || !canWrite())
            co_return SpaceGiveBack::Failed;
    }
    co_return SpaceGiveBack::Deferred;
}

// Puts the rewritten copy in the store's place, on the event loop between two
// writes. The store's log is cut back into its file first and must be gone:
// left beside the copy, it would be read into it.
bool PreferenceStore::replaceWith(const QString &compact)
{
    if (!checkpoint(QSqlDatabase::database(m_connection, false)))
        return false;
    closeConnection(m_connection);
    const QString wal = m_filePath + QStringLiteral("-wal");
    bool ok = !QFileInfo::exists(wal) || QFileInfo(wal).size() == 0;
    if (ok) {
        QFile::remove(wal);
        QFile::remove(m_filePath + QStringLiteral("-shm"));
        std::error_code error;
        // Replaces the store in one step: at no moment is there no store.
        std::filesystem::rename(std::filesystem::path(compact.toStdU16String()),
                                std::filesystem::path(m_filePath.toStdU16String()), error);
        ok = !error;
        if (!ok)
            qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot put the rewritten preferences in place:"
                                         << QString::fromStdString(error.message());
    }
    m_connection = nextConnectionName();
    m_open = openConnection(m_connection, m_filePath);
    return ok && m_open;
}
