// Giving back the space a store made before free pages were given back holds
// on to: once, after the window shows, without holding writes up.
#include "core/storage/PreferenceStore.h"

#include "core/platform/Logging.h"
#include "core/platform/Worker.h"
#include "core/storage/PreferenceSql.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QScopeGuard>
#include <QSet>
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
// Rounds of taking over, on a worker, what was written while the copy was
// made, before the rest is taken over between two writes; few keys need none.
constexpr int kWorkerRounds = 4;
constexpr qsizetype kFewKeys = 16;

// The replaced file, linked aside while its room is given back.
QString replacedFileOf(const QString &file)
{
    return file + QStringLiteral(".replaced");
}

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
    {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        out.ok = opened && pragmaNumber(db, QStringLiteral("auto_vacuum")) == kIncrementalVacuum &&
                 checkHealth(db).state == Opened::Yes;
    }
    closeConnection(name);
    if (!out.ok) {
        out.error = QStringLiteral("the rewritten copy did not read whole");
        removeStore(compact);
    }
    return out;
}

// Brings the rows of `keys` in the copy to what the store holds now (a key
// the store no longer has goes), byte for byte, in one transaction. The copy
// is closed whole afterwards: nothing of it is left in a log beside it.
bool takeOverInto(const QString &file, const QString &compact, const QSet<QString> &keys)
{
    if (keys.isEmpty())
        return true;
    const QString name = nextConnectionName();
    bool ok = openConnection(name, compact);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        QSqlQuery attach(db);
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS live"));
        attach.addBindValue(file);
        ok = ok && attach.exec() && db.transaction();
        if (ok) {
            QSqlQuery drop(db);
            QSqlQuery copy(db);
            drop.prepare(QStringLiteral("DELETE FROM main.prefs WHERE key = ?"));
            copy.prepare(QStringLiteral("INSERT INTO main.prefs(key, type, value) "
                                        "SELECT key, type, value FROM live.prefs WHERE key = ?"));
            for (const QString &key : keys) {
                drop.addBindValue(key);
                copy.addBindValue(key);
                if (!drop.exec() || !copy.exec()) {
                    ok = false;
                    break;
                }
            }
            drop.finish();
            copy.finish();
            ok = ok ? db.commit() : (db.rollback(), false);
        }
        if (!ok)
            qCWarning(lcPrefs).noquote() << LogSym::Warn << "Taking the latest writes into the rewritten preferences failed:"
                                         << (attach.lastError().isValid() ? attach.lastError().text() : db.lastError().text());
        attach.finish();
        QSqlQuery(db).exec(QStringLiteral("DETACH DATABASE live"));
    }
    closeConnection(name);
    return ok && !QFileInfo::exists(compact + QStringLiteral("-wal"));
}

} // namespace

QCoro::Task<PreferenceStore::SpaceGiveBack> PreferenceStore::giveSpaceBackAfterStart()
{
    if (!canWrite())
        co_return SpaceGiveBack::NotNeeded;
    // A replaced file left when the program ended before it was removed.
    if (const QString aside = replacedFileOf(m_filePath); QFileInfo::exists(aside))
        QThreadPool::globalInstance()->start([aside] { QFile::remove(aside); });
    const std::shared_ptr<Activity> activity = m_activity;
    // Read before anything is awaited: the store's connection is replaced at the end.
    qint64 freePages = 0;
    qint64 needed = 0;
    bool incremental = false;
    {
        const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        freePages = pragmaNumber(db, QStringLiteral("freelist_count")).value_or(0);
        incremental = pragmaNumber(db, QStringLiteral("auto_vacuum")) != 0;
        const qint64 pageSize = pragmaNumber(db, QStringLiteral("page_size")).value_or(4096);
        needed = (pragmaNumber(db, QStringLiteral("page_count")).value_or(0) - freePages) * pageSize;
    }
    if (incremental) {
        if (freePages == 0)
            co_return SpaceGiveBack::NotNeeded;
        const bool ok = co_await giveBackFreeSpaceAsync();
        co_return ok ? SpaceGiveBack::Done : SpaceGiveBack::Deferred;
    }
    const QString file = m_filePath;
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
    // From here on, each write notes its keys for the copy to take over.
    activity->track(true);
    const auto untrack = qScopeGuard([activity] { activity->track(false); });
    auto work = [file, compact]() { return compactInto(file, compact); };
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
    // What was written while the copy was made goes into it on a worker,
    // round after round while writes keep coming; what is left is taken over
    // between two writes, just before the copy takes the store's place.
    for (int round = 0; round < kWorkerRounds && activity->touchedCount() > kFewKeys; ++round) {
        auto takeOver = [file, compact, keys = activity->takeTouched()]() { return takeOverInto(file, compact, keys); };
        const bool taken = co_await runInWorker(std::move(takeOver));
        if (activity->closed)
            co_return SpaceGiveBack::Failed;
        if (!taken) {
            removeStore(compact);
            qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot give the preferences' space back: the rewritten copy did not take the latest writes";
            co_return SpaceGiveBack::Failed;
        }
    }
    for (int wait = 0; wait < 250 && activity->working > 0; ++wait) {
        co_await QCoro::sleepFor(20ms);
        if (activity->closed)
            co_return SpaceGiveBack::Failed;
    }
    if (activity->working > 0 || !canWrite()) {
        // Work on workers never paused long enough: the next start tries again.
        removeStore(compact);
        qCInfo(lcPrefs).noquote() << LogSym::Info << "The preferences were busy throughout; their space is given back later";
        co_return SpaceGiveBack::Deferred;
    }
    if (!takeOverInto(file, compact, activity->takeTouched())) {
        removeStore(compact);
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot give the preferences' space back: the rewritten copy did not take the latest writes";
        co_return SpaceGiveBack::Failed;
    }
    if (!replaceWith(compact)) {
        removeStore(compact);
        co_return SpaceGiveBack::Failed;
    }
    QFile::remove(deferredMarkOf(file));
    qCInfo(lcPrefs).noquote() << LogSym::Ok << "Preferences rewritten to give free pages back:" << before << "->"
                              << QFileInfo(file).size() << "bytes";
    co_return SpaceGiveBack::Done;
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
        // The old file stays linked aside until a worker removes it: freeing a
        // large file's room takes long enough to hold the till up.
        const QString aside = replacedFileOf(m_filePath);
        QFile::remove(aside);
        std::error_code linkError;
        std::filesystem::create_hard_link(std::filesystem::path(m_filePath.toStdU16String()),
                                          std::filesystem::path(aside.toStdU16String()), linkError);
        std::error_code error;
        // Replaces the store in one step: at no moment is there no store.
        std::filesystem::rename(std::filesystem::path(compact.toStdU16String()),
                                std::filesystem::path(m_filePath.toStdU16String()), error);
        ok = !error;
        if (!ok)
            qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot put the rewritten preferences in place:"
                                         << QString::fromStdString(error.message());
        if (!linkError)
            QThreadPool::globalInstance()->start([aside] { QFile::remove(aside); });
    }
    m_connection = nextConnectionName();
    m_open = openConnection(m_connection, m_filePath);
    return ok && m_open;
}
