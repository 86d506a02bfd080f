#pragma once

// The SQLite side of the preference store, shared by its parts (opening and
// salvage, reading and writing, giving space back). Not for other callers.

#include "core/storage/KeptCopies.h"
#include "core/storage/PreferenceStore.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace PreferenceSql {

inline constexpr QChar kString = u's';
inline constexpr QChar kList = u'l';
inline constexpr QChar kInt = u'i';
inline constexpr QChar kBool = u'b';
inline constexpr int kIncrementalVacuum = 2;
inline const char *const kSideFiles[] = {"-wal", "-shm", "-journal"};

QString nextConnectionName();

// Read-only: no journal-mode switch and no CREATE, so that nothing is written.
// `immutable` also takes no locks: the last resort for a folder where not even
// the lock files can be made. `Build`: a store being made keeps everything in
// its one file (no write-ahead log), so that moving that file moves it all.
enum class Access { ReadWrite, Build, ReadOnly, Immutable };

// Whether a file opened as a store: `Damaged` when it is not a store of this
// shape (SQLite finds it corrupt or no database, or its table has another
// shape); `Unavailable` when it could not be opened for another reason (a
// full disk, missing rights), which says nothing about what it holds.
enum class Opened { Yes, Damaged, Unavailable };
struct OpenResult
{
    Opened state = Opened::Yes;
    QString error; // as SQLite said it
};
OpenResult open(const QString &name, const QString &file, Access access = Access::ReadWrite);
inline bool openConnection(const QString &name, const QString &file, Access access = Access::ReadWrite)
{
    return open(name, file, access).state == Opened::Yes;
}
void closeConnection(const QString &name);
// The file passes SQLite's own check of its pages (damage in the middle of a
// file shows only when a damaged page is read); same answers as open().
OpenResult checkHealth(QSqlDatabase db);
bool isEmpty(QSqlDatabase db);
std::optional<qint64> pragmaNumber(QSqlDatabase db, const QString &name);
// Cuts the write-ahead log back into the file; true when nothing is left in it.
bool checkpoint(QSqlDatabase db);
// Copies what the write-ahead log holds into the file without waiting for
// readers; true when the file then holds every write made so far.
bool checkpointWhatItCan(QSqlDatabase db);
// Gives free pages back in short steps and cuts the log back; false when
// something was left for later.
bool giveBackFreeSpace(QSqlDatabase db);

QChar typeLetter(const QString &type);
// The sales posted that the store recorded itself (PreferenceStore::kSentSalesKey).
QSet<QString> sentSalesOf(QChar type, const QString &text);
QSet<QString> readSentSales(QSqlDatabase db);
// Writes them (removes the key when there are none).
bool writeSentSales(QSqlDatabase db, const QStringList &ids);
KeptRow readKeptRow(QSqlDatabase db, const QString &key);
bool upsertRow(QSqlDatabase db, const QString &key, QChar type, const QString &value);
bool applyRows(QSqlDatabase db, const PreferenceStore::Batch &batch);

struct SalvagedRow
{
    QString key;
    QString type;
    QString value;
};
QList<SalvagedRow> salvageRows(const QString &file);
// All the rows or none, in one transaction; `refusal` gets why not.
bool writeRows(QSqlDatabase db, const QList<SalvagedRow> &rows, QString *refusal = nullptr);
void removeStore(const QString &file);
bool buildStore(const QString &file, const QList<SalvagedRow> &rows, QString *refusal = nullptr);
bool moveStore(const QString &from, const QString &to);

// Runs fn with a connection of its own on the calling (worker) thread.
template <typename Fn>
auto withWorkerConnection(const QString &file, bool readOnly, Fn fn) -> decltype(fn(QSqlDatabase()))
{
    QString name = nextConnectionName();
    using R = decltype(fn(QSqlDatabase()));
    R result{};
    {
        bool open = openConnection(name, file, readOnly ? Access::ReadOnly : Access::ReadWrite);
        if (!open && readOnly) {
            closeConnection(name);
            name = nextConnectionName();
            open = openConnection(name, file, Access::Immutable);
        }
        if (open)
            result = fn(QSqlDatabase::database(name, false));
        QSqlDatabase::database(name, false).close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace PreferenceSql

// What a store has in hand on workers, counted so that its file is replaced
// only between them, and only when nothing was written meanwhile.
struct PreferenceStore::Activity
{
    std::atomic<int> working{0};
    std::atomic<quint64> writes{0};
    std::atomic<bool> closed{false}; // the store has gone: work resumed later stops

    // While a rewrite is under way, the keys written since it began: what the
    // rewritten copy must take over before it takes the store's place. A
    // write notes its keys after it is committed, so that a key not noted yet
    // was written before the copy began, or will be noted for the next round.
    void touch(const QStringList &keys)
    {
        const std::lock_guard<std::mutex> lock(m_touchedLock);
        if (m_tracking)
            for (const QString &key : keys)
                m_touched.insert(key);
    }
    void track(bool on)
    {
        const std::lock_guard<std::mutex> lock(m_touchedLock);
        m_tracking = on;
        m_touched.clear();
    }
    qsizetype touchedCount()
    {
        const std::lock_guard<std::mutex> lock(m_touchedLock);
        return m_touched.size();
    }
    QSet<QString> takeTouched()
    {
        const std::lock_guard<std::mutex> lock(m_touchedLock);
        return std::exchange(m_touched, {});
    }

private:
    std::mutex m_touchedLock;
    bool m_tracking = false;
    QSet<QString> m_touched;
};

namespace PreferenceSql {

// Counts one piece of work from now until the last copy of the token goes
// (a worker's function holds it): taken on the event loop, before the work
// is handed over, so that no work is unaccounted for in between.
inline std::shared_ptr<void> working(const std::shared_ptr<PreferenceStore::Activity> &activity)
{
    ++activity->working;
    return std::shared_ptr<void>(nullptr, [activity](void *) { --activity->working; });
}

// The file a rewrite that gives space back is made in, beside the store.
inline QString compactFileOf(const QString &file)
{
    return file + QStringLiteral(".compact");
}

} // namespace PreferenceSql
