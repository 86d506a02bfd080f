#include "core/storage/PreferenceStore.h"

#include "core/format/Counted.h"
#include "core/platform/Logging.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QUrl>
#include <QFileInfo>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include "core/platform/Worker.h"

#include <algorithm>
#include <vector>

namespace {

constexpr QChar kString = u's';
constexpr QChar kList = u'l';
constexpr QChar kInt = u'i';
constexpr QChar kBool = u'b';

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("prefs-%1").arg(counter.fetchAndAddRelaxed(1));
}

const QString kRecoveryNoticeKey = QStringLiteral("prefs_recovery_notice");
// The damaged copy a store was salvaged from; never removed, so that a store
// made by salvage is never taken for an empty one.
const QString kSalvagedFromKey = QStringLiteral("prefs_salvaged_from");
const char *const kSideFiles[] = {"-wal", "-shm", "-journal"};

// Read-only: no journal-mode switch and no CREATE, so that nothing is written.
// `immutable` also takes no locks: the last resort for a folder where not even
// the lock files can be made. `Build`: a store being made keeps everything in
// its one file (no write-ahead log), so that moving that file moves it all.
enum class Access { ReadWrite, Build, ReadOnly, Immutable };

// A table definition with its spelling evened out: case, spaces, and the
// "IF NOT EXISTS" that SQLite leaves out of what it keeps.
QString definitionOf(QString sql)
{
    sql = sql.toLower().replace(QStringLiteral("if not exists"), QString()).simplified();
    for (const char *mark : {"(", ")", ","})
        sql.replace(QLatin1String(" ") + QLatin1String(mark), QLatin1String(mark))
            .replace(QLatin1String(mark) + QLatin1String(" "), QLatin1String(mark));
    return sql;
}

// Whether the table is missing or is exactly the one this store makes (as
// openConnection creates it), with nothing attached to it but the key's own
// index. A table of another shape, with constraints or triggers of its own,
// would open but refuse some or every write.
bool hasOwnShape(QSqlDatabase db)
{
    static const QString own = definitionOf(QStringLiteral(
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT)"));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE lower(tbl_name) = 'prefs'")))
        return false;
    bool table = false;
    QStringList foreign;
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString sql = q.value(2).toString();
        if (type == QLatin1String("table")) {
            table = true;
            if (definitionOf(sql) != own)
                foreign << sql.simplified();
        } else if (!(type == QLatin1String("index") && q.value(2).isNull())) {
            foreign << type + u' ' + q.value(1).toString();
        }
    }
    if (q.lastError().isValid())
        return false;
    if (!table || foreign.isEmpty())
        return true;
    qCWarning(lcPrefs).noquote() << LogSym::Error << "Preferences table has another shape:" << foreign.join(QStringLiteral("; "));
    return false;
}

// Pages a removed value leaves free go back to the disk when asked
// (giveBackFreeSpace), and the write-ahead log is cut back to a few pages
// whenever it starts over, instead of staying as long as the largest write
// ever made. The free-page mode takes on a new file only before its table and
// its journal mode exist; a store made without it gets it from
// switchOnFreeSpaceReturn.
constexpr int kIncrementalVacuum = 2;
constexpr qint64 kWalKeptBytes = 4 * 1024 * 1024;

std::optional<qint64> pragmaNumber(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA ") + name) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

void keepFilesNearWhatTheyHold(QSqlDatabase db)
{
    QSqlQuery q(db);
    // Only on a file without a table: on any other, setting the mode writes
    // to the file (its header), and a file found damaged must stay untouched.
    if (pragmaNumber(db, QStringLiteral("auto_vacuum")) == 0 && q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))
        && q.next() && q.value(0).toInt() == 0)
        q.exec(QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"));
    q.exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(kWalKeptBytes));
}

// Free pages go back in steps of this many, each step a transaction of its
// own with a pause after it, so that a write on another connection (a sale
// being held) waits for one short step at most instead of the whole: the
// pause is longer than the longest sleep of SQLite's busy wait, so a waiting
// write always tries again within it.
constexpr int kPagesPerStep = 4096;
constexpr unsigned long kPauseBetweenStepsMs = 110;

bool giveBackFreeSpace(QSqlDatabase db)
{
    bool ok = true;
    if (pragmaNumber(db, QStringLiteral("auto_vacuum")) == kIncrementalVacuum) {
        const qint64 free = pragmaNumber(db, QStringLiteral("freelist_count")).value_or(0);
        // Bounded: pages another connection frees meanwhile wait for the next time.
        for (qint64 left = free; left > 0 && ok;) {
            const qint64 step = std::min<qint64>(left, kPagesPerStep);
            ok = db.transaction();
            QSqlQuery q(db);
            // Each run of the pragma gives back one page (the driver steps it once).
            ok = ok && q.prepare(QStringLiteral("PRAGMA incremental_vacuum(1)"));
            for (qint64 i = 0; i < step && ok; ++i)
                ok = q.exec();
            q.finish();
            if (!ok) {
                qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot give free pages back:" << q.lastError().text();
                db.rollback();
                break;
            }
            ok = db.commit();
            left -= step;
            if (left > 0)
                QThread::msleep(kPauseBetweenStepsMs);
        }
    }
    // Waits (within the busy timeout) for readers of older writes, then cuts the log to nothing.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !q.next() || q.value(0).toInt() != 0) {
        qCDebug(lcPrefs).noquote() << "The write-ahead log could not be cut back now";
        return false;
    }
    return ok;
}

bool openConnection(const QString &name, const QString &file, Access access = Access::ReadWrite)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (access == Access::Immutable) {
        db.setDatabaseName(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded) + QStringLiteral("?immutable=1"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    } else {
        db.setDatabaseName(file);
        db.setConnectOptions(access == Access::ReadOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY")
                                                        : QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot open preferences:" << db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // Only the schema is read: a damaged page of the table or its index must
    // not keep salvage from the others.
    if (access == Access::ReadOnly || access == Access::Immutable)
        return q.exec(QStringLiteral("PRAGMA table_info(prefs)")) && q.next();
    // A table of another shape is left as it is, to be salvaged.
    if (!hasOwnShape(db))
        return false;
    keepFilesNearWhatTheyHold(db);
    q.exec(access == Access::Build ? QStringLiteral("PRAGMA journal_mode=DELETE") : QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS prefs ("
                               "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT)"))) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot create preferences table:" << q.lastError().text();
        return false;
    }
    return true;
}

QChar typeLetter(const QString &type)
{
    return type.size() == 1 ? type.at(0) : QChar();
}

// A kept value's row as the store holds it (not `found` when it holds none);
// nothing when the store cannot be read.
struct StoredRow
{
    bool found = false;
    QChar type;
    QString text;
};

std::optional<StoredRow> readStoredRow(QSqlDatabase db, const QString &key)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec())
        return std::nullopt;
    if (!q.next())
        return q.lastError().isValid() ? std::nullopt : std::optional<StoredRow>(StoredRow());
    return StoredRow{true, typeLetter(q.value(0).toString()), q.value(1).toString()};
}

// The entries of a kept value that the store holds (none when it holds no
// row); nothing when the store cannot be read, holds another form, or holds
// a value that does not read whole (its copies must not follow damage).
std::optional<QStringList> storedEntries(QSqlDatabase db, const KeptCopies &copies, const KeptValue &value)
{
    const std::optional<StoredRow> row = readStoredRow(db, value.key);
    if (!row)
        return std::nullopt;
    if (!row->found)
        return QStringList();
    if (!copies.readsWhole(value, row->type, row->text))
        return std::nullopt;
    return KeptCopies::entriesOf(value, row->type, row->text);
}

// A kept value's row: missing, reading whole, or damaged (it cannot be read,
// or does not hold what its copies say it holds).
enum class KeptRow { Missing, Whole, Damaged };

KeptRow keptRowOf(QSqlDatabase db, const KeptCopies &copies, const KeptValue &value)
{
    const std::optional<StoredRow> row = readStoredRow(db, value.key);
    if (!row)
        return KeptRow::Damaged;
    if (!row->found)
        return KeptRow::Missing;
    return copies.readsWhole(value, row->type, row->text) ? KeptRow::Whole : KeptRow::Damaged;
}

// What a write stores of one kept value: its entries (none when removed).
struct KeptChange
{
    KeptValue value;
    QStringList entries;
};

QList<KeptChange> keptChange(const KeptCopies &copies, const QString &key, QChar type = {}, const QString *text = nullptr)
{
    const KeptValue *value = copies.find(key);
    if (!value)
        return {};
    return {{*value, text ? KeptCopies::entriesOf(*value, type, *text).value_or(QStringList()) : QStringList()}};
}

// A write that changes kept values: the copies of the entries it stores are
// made first (no copy, no write), and after it the copies of entries the store
// no longer holds are removed.
template <typename Write>
bool writeWithCopies(const KeptCopies &copies, QSqlDatabase db, const QList<KeptChange> &changes, Write write)
{
    bool ok = true;
    for (const KeptChange &c : changes)
        ok = ok && copies.keep(c.value, c.entries);
    ok = ok && write();
    for (const KeptChange &c : changes) {
        if (ok)
            copies.keepOnly(c.value, c.entries);
        else if (const std::optional<QStringList> stored = storedEntries(db, copies, c.value))
            copies.keepOnly(c.value, *stored);
    }
    return ok;
}

// Writes one value over whatever the key held.
bool upsertRow(QSqlDatabase db, const QString &key, QChar type, const QString &value)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO prefs(key, type, value) VALUES(?, ?, ?) "
                             "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"));
    q.addBindValue(key);
    q.addBindValue(QString(type));
    q.addBindValue(value);
    if (!q.exec()) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Write failed:" << q.lastError().text();
        return false;
    }
    return true;
}

bool applyRows(QSqlDatabase db, const PreferenceStore::Batch &batch)
{
    if (!db.transaction())
        return false;
    QSqlQuery up(db);
    up.prepare(QStringLiteral("INSERT INTO prefs(key, type, value) VALUES(?, 's', ?) "
                              "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"));
    for (const auto &[key, value] : batch.strings) {
        up.addBindValue(key);
        up.addBindValue(value);
        if (!up.exec()) {
            qCWarning(lcPrefs).noquote() << LogSym::Error << "Write failed:" << up.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!batch.utf8.isEmpty()) {
        // The bytes are bound as they are and stored as text: the same value as a string write.
        QSqlQuery text(db);
        text.prepare(QStringLiteral("INSERT INTO prefs(key, type, value) VALUES(?, 's', CAST(? AS TEXT)) "
                                    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"));
        for (const auto &[key, value] : batch.utf8) {
            text.addBindValue(key);
            text.addBindValue(value);
            if (!text.exec()) {
                qCWarning(lcPrefs).noquote() << LogSym::Error << "Write failed:" << text.lastError().text();
                db.rollback();
                return false;
            }
        }
    }
    QSqlQuery del(db);
    del.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
    for (const QString &key : batch.removals) {
        del.addBindValue(key);
        if (!del.exec()) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

bool applyOn(QSqlDatabase db, const PreferenceStore::Batch &batch, const KeptCopies &copies)
{
    QList<KeptChange> changes;
    for (const auto &[key, value] : batch.strings)
        changes << keptChange(copies, key, u's', &value);
    for (const auto &[key, value] : batch.utf8) {
        if (copies.find(key)) {
            const QString text = QString::fromUtf8(value);
            changes << keptChange(copies, key, u's', &text);
        }
    }
    for (const QString &key : batch.removals)
        changes << keptChange(copies, key);
    return writeWithCopies(copies, db, changes, [&] { return applyRows(db, batch); });
}

// Whether the file passes SQLite's own check of its pages: damage in the
// middle of a file shows only when a damaged page is read.
bool isHealthy(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA quick_check(1)")) && q.next() && q.value(0).toString() == QLatin1String("ok");
}

bool isEmpty(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1 FROM prefs LIMIT 1")) && !q.next();
}

void closeConnection(const QString &name)
{
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

struct SalvagedRow
{
    QString key;
    QString type;
    QString value;
};

// Every row of a damaged store that can still be read: first in row order,
// skipping past damaged pages, then key by key through the key index, which
// lives on other pages.
QList<SalvagedRow> salvageRows(const QString &file)
{
    QList<SalvagedRow> rows;
    QString name = nextConnectionName();
    bool ok = openConnection(name, file, Access::ReadOnly);
    if (!ok) {
        closeConnection(name);
        name = nextConnectionName();
        ok = openConnection(name, file, Access::Immutable);
    }
    if (ok) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        QSet<QString> seen;
        // In row order; a damaged page ends a scan, so the next scan starts
        // past it, stepping further each time it fails again.
        qint64 last = 0;
        {
            QSqlQuery max(db);
            if (max.exec(QStringLiteral("SELECT max(rowid) FROM prefs")) && max.next())
                last = max.value(0).toLongLong();
        }
        QSqlQuery all(db);
        all.setForwardOnly(true);
        all.prepare(QStringLiteral("SELECT rowid, key, type, value FROM prefs WHERE rowid > ? ORDER BY rowid"));
        qint64 from = 0;
        qint64 step = 1;
        for (int attempt = 0; attempt < 10000 && (from < last || attempt == 0); ++attempt) {
            all.addBindValue(from);
            bool progressed = false;
            if (all.exec()) {
                while (all.next()) {
                    from = all.value(0).toLongLong();
                    progressed = true;
                    const QString key = all.value(1).toString();
                    if (!seen.contains(key)) {
                        seen.insert(key);
                        rows.append({key, all.value(2).toString(), all.value(3).toString()});
                    }
                }
            }
            const bool failed = all.lastError().isValid();
            all.finish();
            if (!failed)
                break;
            step = progressed ? 1 : step * 2;
            from += step;
        }
        QStringList keys;
        QSqlQuery index(db);
        if (index.exec(QStringLiteral("SELECT key FROM prefs ORDER BY key")))
            while (index.next())
                keys << index.value(0).toString();
        QSqlQuery one(db);
        one.prepare(QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"));
        for (const QString &key : std::as_const(keys)) {
            if (seen.contains(key))
                continue;
            one.addBindValue(key);
            if (one.exec() && one.next()) {
                seen.insert(key);
                rows.append({key, one.value(0).toString(), one.value(1).toString()});
            }
            one.finish();
        }
    }
    closeConnection(name);
    // Only the types this store writes; anything else is debris of the damage.
    rows.removeIf([](const SalvagedRow &r) {
        return r.key.isEmpty() || r.type.size() != 1 || !QStringLiteral("slib").contains(r.type);
    });
    return rows;
}

// Adds, from their copies, the kept values that salvage could not read whole.
// With `copiesWin` the rows come from an older copy of the store, and the
// copies, which followed every write since, hold what the values are now (a
// sale that left since never comes back from it). Answers how many entries
// the kept values hold in all.
int addKeptValues(QList<SalvagedRow> &rows, const KeptCopies &copies, bool copiesWin = false)
{
    int entries = 0;
    for (const KeptValue &value : copies.values()) {
        auto row = std::find_if(rows.begin(), rows.end(), [&value](const SalvagedRow &r) { return r.key == value.key; });
        const bool fromCopies = copiesWin && copies.keepsCopies(value);
        // A row that reads whole is what the store held: the copies hold more
        // only when a write was cut short between the row and the copies.
        if (row != rows.end() && !fromCopies) {
            const QChar type = typeLetter(row->type);
            const auto stored = KeptCopies::entriesOf(value, type, row->value);
            if (stored && copies.readsWhole(value, type, row->value)) {
                entries += static_cast<int>(stored->size());
                continue;
            }
        }
        const QStringList kept = copies.entries(value);
        if (kept.isEmpty() && !(fromCopies && row != rows.end()))
            continue;
        const auto [type, text] = KeptCopies::storedForm(value, kept);
        if (row != rows.end())
            *row = {value.key, QString(type), text};
        else
            rows.append({value.key, QString(type), text});
        entries += static_cast<int>(kept.size());
    }
    return entries;
}

// Why the last write of the rows below on this thread was refused, as SQLite
// tells it: said to the user when the store has to stay closed.
thread_local QString t_refusal;

// All the rows or none, in one transaction.
bool writeRows(QSqlDatabase db, const QList<SalvagedRow> &rows)
{
    if (!db.transaction()) {
        t_refusal = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?, ?, ?)"));
    for (const SalvagedRow &r : rows) {
        q.addBindValue(r.key);
        q.addBindValue(r.type);
        q.addBindValue(r.value);
        if (!q.exec()) {
            t_refusal = q.lastError().text();
            qCWarning(lcPrefs).noquote() << LogSym::Error << "Write failed:" << t_refusal;
            db.rollback();
            return false;
        }
    }
    if (db.commit())
        return true;
    t_refusal = db.lastError().text();
    db.rollback();
    return false;
}

// The rows salvaged from a damaged file, with the notice that tells of them
// and the name of that file; the notice and the keys that came back.
QList<SalvagedRow> salvageRecord(QList<SalvagedRow> rows, int keptEntries, const QString &damagedCopy,
                                 QStringList *recoveredKeys)
{
    rows.removeIf([](const SalvagedRow &r) { return r.key == kRecoveryNoticeKey || r.key == kSalvagedFromKey; });
    for (const SalvagedRow &r : std::as_const(rows))
        recoveredKeys->append(r.key);
    recoveredKeys->sort();
    const QString notice =
        QStringLiteral("The settings stored on this computer were damaged and have been replaced. %1 of them could be "
                       "recovered (held and queued sales: %2); anything else (such as a signed-in session) may have to "
                       "be entered again. The damaged copy was kept at: %3")
            .arg(rows.size())
            .arg(keptEntries)
            .arg(QDir::toNativeSeparators(damagedCopy));
    rows.append({kRecoveryNoticeKey, QString(kString), notice});
    rows.append({kSalvagedFromKey, QString(kString), QFileInfo(damagedCopy).fileName()});
    return rows;
}

void removeStore(const QString &file)
{
    QFile::remove(file);
    for (const char *suffix : kSideFiles)
        QFile::remove(file + QLatin1String(suffix));
}

// Makes a complete store at `file` holding `rows`; false (and nothing left
// behind) when it cannot be made.
bool buildStore(const QString &file, const QList<SalvagedRow> &rows)
{
    const QString name = nextConnectionName();
    const bool ok = openConnection(name, file, Access::Build) && writeRows(QSqlDatabase::database(name, false), rows);
    closeConnection(name);
    if (!ok)
        removeStore(file);
    return ok;
}

// Moves a store with its side files. A side file that cannot be moved is
// removed: left behind, it would be read as part of the store put in its place.
bool moveStore(const QString &from, const QString &to)
{
    if (!QFile::rename(from, to))
        return false;
    bool ok = true;
    for (const char *suffix : kSideFiles) {
        const QString side = from + QLatin1String(suffix);
        if (QFileInfo::exists(side) && !QFile::rename(side, to + QLatin1String(suffix)) && !QFile::remove(side))
            ok = false;
    }
    return ok;
}

QString freshFileOf(const QString &file)
{
    return file + QStringLiteral(".new");
}

QString asideNameOf(const QString &file)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = file + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = file + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    return aside;
}

// A damaged copy is salvaged once: an empty file beside it says it was. The
// store names it too (kSalvagedFromKey), but a store can be lost again.
const QString kSalvagedMark = QStringLiteral(".salvaged");

bool isSalvaged(const QString &copy)
{
    return QFileInfo::exists(copy + kSalvagedMark);
}

void markSalvaged(const QString &copy)
{
    QFile mark(copy + kSalvagedMark);
    // Empty: made even on a nearly full disk.
    if (!mark.open(QIODevice::WriteOnly))
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot mark the damaged copy as salvaged:" << copy;
}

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

} // namespace

PreferenceStore::PreferenceStore(QString filePath, QList<KeptValue> kept)
    : m_filePath(std::move(filePath))
    , m_connection(nextConnectionName())
    , m_kept(m_filePath, std::move(kept))
{
    const QFileInfo info(m_filePath);
    QDir().mkpath(info.absolutePath());
    const bool exists = info.exists();
    const bool folderWritable = QFileInfo(info.absolutePath()).isWritable();
    if (!folderWritable || (exists && !info.isWritable())) {
        // A read-only location: read what is there, write nothing.
        m_readOnly = true;
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Preferences are in a read-only location:" << m_filePath;
        if (exists) {
            m_open = openConnection(m_connection, m_filePath, Access::ReadOnly);
            if (!m_open) {
                closeConnection(m_connection);
                m_open = openConnection(m_connection, m_filePath, Access::Immutable);
            }
        }
        readKeptFromCopies();
        return;
    }
    t_refusal.clear();
    // What a recovery cut short was making: its damaged file is still in
    // place, or aside beside an empty store, and is salvaged again below.
    removeStore(freshFileOf(m_filePath));

    m_open = openConnection(m_connection, m_filePath) && isHealthy(QSqlDatabase::database(m_connection, false)) &&
             keptValuesReadWhole();
    if (!m_open) {
        if (exists)
            recoverDamagedFile();
    } else if (!isEmpty(QSqlDatabase::database(m_connection, false)) || !salvageLeftDamagedCopy()) {
        restoreMissingKeptValues();
    }
    if (m_open)
        keepCopiesOfStoredValues();
    else
        readKeptFromCopies();
    if (m_open && !m_readOnly)
        switchOnFreeSpaceReturn();
}

// A store made before free pages were given back holds on to every page it
// ever used, and only a rewrite of the whole file changes that. It is done
// once, here at open, before anything can write to the store, so that no held
// or queued sale has to wait for it or can be refused meanwhile. The rewrite
// is one transaction: cut short (a full disk, a power cut), the store stays as
// it was, and the next open tries again.
void PreferenceStore::switchOnFreeSpaceReturn()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (pragmaNumber(db, QStringLiteral("auto_vacuum")) != 0)
        return;
    QElapsedTimer timer;
    timer.start();
    const qint64 before = QFileInfo(m_filePath).size();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL")) || !q.exec(QStringLiteral("VACUUM"))) {
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot switch the preferences to giving free pages back:"
                                     << q.lastError().text();
        return;
    }
    q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    qCInfo(lcPrefs).noquote() << LogSym::Ok << "Preferences rewritten to give free pages back:" << before << "->"
                              << QFileInfo(m_filePath).size() << "bytes in" << timer.elapsed() << "ms";
}

void PreferenceStore::closeUnsalvaged(const QString &source, QString cause)
{
    closeConnection(m_connection);
    m_open = false;
    m_unsalvaged = source;
    m_unsalvagedCause = cause.isNull() ? t_refusal : std::move(cause);
}

// A kept value that does not read whole is damage the page checks cannot see
// (a zeroed or overwritten page in the middle of its text): the store is
// salvaged as a damaged one, its copies bringing the value back.
bool PreferenceStore::keptValuesReadWhole() const
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    for (const KeptValue &value : m_kept.values()) {
        if (keptRowOf(db, m_kept, value) == KeptRow::Damaged) {
            qCWarning(lcPrefs).noquote() << LogSym::Error << "Preferences value" << value.key
                                         << "does not read whole";
            return false;
        }
    }
    return true;
}

// The store cannot give its kept values (it cannot be opened, stays closed or
// is read-only over a damaged or emptied file): they are read from their
// copies, so that no held or queued sale is hidden.
void PreferenceStore::readKeptFromCopies()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    for (const KeptValue &value : m_kept.values()) {
        if (m_open && keptRowOf(db, m_kept, value) == KeptRow::Whole)
            continue;
        const QStringList kept = m_kept.entries(value);
        if (kept.isEmpty())
            continue;
        const auto [type, text] = KeptCopies::storedForm(value, kept);
        m_fromCopies.insert(value.key, {type, text});
        m_fromCopiesEntries += static_cast<int>(kept.size());
    }
    if (m_fromCopiesEntries > 0)
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Held and queued sales read from their copies:"
                                     << m_fromCopiesEntries << "entries";
}

void PreferenceStore::recoverDamagedFile()
{
    qCWarning(lcPrefs).noquote() << LogSym::Error << "Preferences file is damaged:" << m_filePath;
    closeConnection(m_connection);
    QList<SalvagedRow> rows = salvageRows(m_filePath);
    const int keptEntries = addKeptValues(rows, m_kept);

    // The fresh store is made whole beside the damaged one before anything is
    // moved: when it cannot be made (a full disk), the damaged file stays in
    // place with all it holds, and the next start tries again. The damaged one
    // is then moved aside with its side files, never deleted: it may still
    // hold what someone can rescue by hand.
    const QString aside = asideNameOf(m_filePath);
    const QString fresh = freshFileOf(m_filePath);
    Recovery recovery{aside, {}};
    rows = salvageRecord(std::move(rows), keptEntries, aside, &recovery.recoveredKeys);
    if (!buildStore(fresh, rows)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot make fresh preferences; the damaged file stays in place";
        closeUnsalvaged(m_filePath);
        return;
    }
    if (!moveStore(m_filePath, aside)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot move the damaged preferences aside";
        QFile::remove(fresh);
        closeUnsalvaged(QFileInfo::exists(m_filePath) ? m_filePath : aside,
                        QStringLiteral("the damaged file could not be moved aside"));
        return;
    }
    m_connection = nextConnectionName();
    m_open = QFile::rename(fresh, m_filePath) && openConnection(m_connection, m_filePath);
    if (!m_open) {
        // The fresh store is whole wherever it is: in place, the next start
        // opens it; else the next start finds none and salvages the damaged copy.
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot put fresh preferences in place";
        closeUnsalvaged(aside, QStringLiteral("the fresh store could not be put in place"));
        return;
    }
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Recovered" << recovery.recoveredKeys.size()
                                 << "preferences; damaged copy kept at" << aside;
    markSalvaged(aside);
    m_recovery = std::move(recovery);
}

// An empty store beside a damaged copy: a recovery was cut short after the
// damaged file was moved aside (or, in earlier versions, could not make the
// fresh store on a full disk), so that copy was never salvaged. False when
// there is none.
bool PreferenceStore::salvageLeftDamagedCopy()
{
    const QFileInfo info(m_filePath);
    QStringList names =
        info.absoluteDir().entryList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
    names.removeIf([&info](const QString &name) {
        return std::any_of(std::begin(kSideFiles), std::end(kSideFiles),
                           [&name](const char *suffix) { return name.endsWith(QLatin1String(suffix)); }) ||
               name.endsWith(kSalvagedMark) || isSalvaged(info.absoluteDir().filePath(name));
    });
    if (names.isEmpty())
        return false;
    const QString copy = info.absoluteDir().filePath(names.last());
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Preferences are empty beside a damaged copy:" << copy;
    QList<SalvagedRow> rows = salvageRows(copy);
    const int keptEntries = addKeptValues(rows, m_kept, true);
    Recovery recovery{copy, {}};
    rows = salvageRecord(std::move(rows), keptEntries, copy, &recovery.recoveredKeys);
    if (!writeRows(QSqlDatabase::database(m_connection, false), rows)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot salvage the damaged copy into the preferences";
        closeUnsalvaged(copy);
        return true;
    }
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Recovered" << recovery.recoveredKeys.size()
                                 << "preferences from" << copy;
    markSalvaged(copy);
    m_recovery = std::move(recovery);
    return true;
}

// A kept value the store holds no row of, while its copies hold entries: the
// store lost it (it was emptied or replaced), for its writers never remove it.
void PreferenceStore::restoreMissingKeptValues()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QList<SalvagedRow> rows;
    qsizetype entries = 0;
    for (const KeptValue &value : m_kept.values()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT 1 FROM prefs WHERE key = ?"));
        q.addBindValue(value.key);
        if (!q.exec() || q.next())
            continue;
        const QStringList kept = m_kept.entries(value);
        if (kept.isEmpty())
            continue;
        const auto [type, text] = KeptCopies::storedForm(value, kept);
        rows.append({value.key, QString(type), text});
        entries += kept.size();
    }
    if (rows.isEmpty())
        return;
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Preferences lack" << rows.size()
                                 << "kept values; brought back from their copies:" << entries << "entries";
    rows.append({kRecoveryNoticeKey, QString(kString),
                 QStringLiteral("The settings stored on this computer were found without their held and queued sales. "
                                "Brought back from the copies kept beside them: %1.")
                     .arg(Counted::of(entries, QStringLiteral("held or queued sale"),
                                      QStringLiteral("held or queued sales")))});
    if (!writeRows(db, rows))
        closeUnsalvaged(m_filePath + QStringLiteral(".kept"));
}

// Every entry the store holds has its copy (a store written before copies were
// kept gets them here), and a copy of an entry it no longer holds (a write cut
// short between the row and the copies) goes.
void PreferenceStore::keepCopiesOfStoredValues()
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    for (const KeptValue &value : m_kept.values()) {
        const std::optional<QStringList> stored = storedEntries(db, m_kept, value);
        if (stored && m_kept.keep(value, *stored))
            m_kept.keepOnly(value, *stored);
    }
}

std::optional<QString> PreferenceStore::takeStartupNotice()
{
    const QString fromCopies =
        m_fromCopiesEntries > 0
            ? QStringLiteral(" The held and queued sales were read from the copies kept beside it: %1.")
                  .arg(Counted::of(m_fromCopiesEntries, QStringLiteral("held or queued sale"),
                                   QStringLiteral("held or queued sales")))
            : QString();
    if (!m_unsalvaged.isEmpty())
        return QStringLiteral("This computer cannot keep offline sales for now: the settings store at %1 %2 (%3). "
                              "Nothing was removed, and the next start tries again. Sales can only be completed "
                              "while the server can be reached.%4")
            .arg(QDir::toNativeSeparators(m_filePath),
                 m_unsalvaged == m_filePath
                     ? QStringLiteral("is damaged and could not be replaced")
                     : QStringLiteral("is damaged or empty, and what it held (kept at %1) could not be brought back")
                           .arg(QDir::toNativeSeparators(m_unsalvaged)),
                 m_unsalvagedCause.isEmpty() ? QStringLiteral("the disk may be full") : m_unsalvagedCause, fromCopies);
    if (m_readOnly || !m_open)
        return QStringLiteral("This computer cannot keep offline sales: the settings store at %1 %2. Sales can only "
                              "be completed while the server can be reached.%3")
            .arg(QDir::toNativeSeparators(m_filePath),
                 m_readOnly ? QStringLiteral("is read-only") : QStringLiteral("cannot be opened"), fromCopies);
    return takeRecoveryNotice();
}

// The recovery notice is taken out of the store once told. When the store
// refuses even that (a nearly full disk), an empty file beside it says it was
// told, so that it is not told again; its removal is tried at the next start.
std::optional<QString> PreferenceStore::takeRecoveryNotice()
{
    const std::optional<QString> notice = getString(kRecoveryNoticeKey);
    if (!notice)
        return notice;
    const QString told = m_filePath + QStringLiteral(".told-") +
        QString::fromLatin1(QCryptographicHash::hash(notice->toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    if (QFileInfo::exists(told)) {
        if (remove(kRecoveryNoticeKey))
            QFile::remove(told);
        return std::nullopt;
    }
    if (!remove(kRecoveryNoticeKey)) {
        QFile mark(told);
        if (!mark.open(QIODevice::WriteOnly))
            qCWarning(lcPrefs).noquote() << LogSym::Warn << "Cannot note that the recovery notice was told";
    }
    return notice;
}

PreferenceStore::~PreferenceStore()
{
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

std::optional<QString> PreferenceStore::read(const QString &key, QChar type) const
{
    if (const auto copied = m_fromCopies.constFind(key); copied != m_fromCopies.cend())
        return copied->first == type ? std::optional<QString>(copied->second) : std::nullopt;
    if (!m_open)
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return std::nullopt;
    if (q.value(0).toString() != QString(type))
        return std::nullopt;
    return q.value(1).toString();
}

bool PreferenceStore::write(const QString &key, QChar type, const QString &value)
{
    if (!m_open || m_readOnly)
        return false;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    return writeWithCopies(m_kept, db, keptChange(m_kept, key, type, &value),
                           [&] { return upsertRow(db, key, type, value); });
}

std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    return read(key, kString);
}

std::optional<QStringList> PreferenceStore::getStringList(const QString &key) const
{
    const auto raw = read(key, kList);
    if (!raw)
        return std::nullopt;
    // A text that is no list is damage, not an empty list.
    const QJsonDocument doc = QJsonDocument::fromJson(raw->toUtf8());
    if (!doc.isArray()) {
        qCWarning(lcPrefs).noquote() << LogSym::Warn << "Preferences value" << key << "is not a list";
        return std::nullopt;
    }
    QStringList out;
    const QJsonArray arr = doc.array();
    for (const auto &v : arr)
        out << v.toString();
    return out;
}

std::optional<qint64> PreferenceStore::getInt(const QString &key) const
{
    const auto raw = read(key, kInt);
    if (!raw)
        return std::nullopt;
    bool ok = false;
    const qint64 v = raw->toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

std::optional<bool> PreferenceStore::getBool(const QString &key) const
{
    const auto raw = read(key, kBool);
    if (!raw)
        return std::nullopt;
    return *raw == QLatin1String("1");
}

bool PreferenceStore::setString(const QString &key, const QString &value)
{
    return write(key, kString, value);
}

bool PreferenceStore::setStringList(const QString &key, const QStringList &value)
{
    return write(key, kList, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact)));
}

bool PreferenceStore::setInt(const QString &key, qint64 value)
{
    return write(key, kInt, QString::number(value));
}

bool PreferenceStore::setBool(const QString &key, bool value)
{
    return write(key, kBool, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool PreferenceStore::remove(const QString &key)
{
    if (!m_open || m_readOnly)
        return false;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    return writeWithCopies(m_kept, db, keptChange(m_kept, key), [&] {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
        q.addBindValue(key);
        return q.exec();
    });
}

bool PreferenceStore::contains(const QString &key) const
{
    if (m_fromCopies.contains(key))
        return true;
    if (!m_open)
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT 1 FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    return q.exec() && q.next();
}

QStringList PreferenceStore::keys() const
{
    QStringList out;
    if (!m_open)
        return out;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (q.exec(QStringLiteral("SELECT key FROM prefs ORDER BY key"))) {
        while (q.next())
            out << q.value(0).toString();
    }
    return out;
}

bool PreferenceStore::apply(const Batch &batch)
{
    if (!m_open || m_readOnly)
        return false;
    return applyOn(QSqlDatabase::database(m_connection, false), batch, m_kept);
}

QCoro::Task<std::optional<QString>> PreferenceStore::getStringAsync(const QString &key) const
{
    if (!m_open)
        co_return std::nullopt;
    const QString file = m_filePath;
    const bool readOnly = m_readOnly;
    auto work = [file, key, readOnly]() {
        return withWorkerConnection(file, readOnly, [&key](QSqlDatabase db) -> std::optional<QString> {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"));
            q.addBindValue(key);
            if (!q.exec() || !q.next() || q.value(0).toString() != QString(kString))
                return std::nullopt;
            return q.value(1).toString();
        });
    };
    auto result = co_await runInWorker(std::move(work));
    co_return result;
}

namespace {

// Calls onValue(index, bytes) for each key holding a text value, in order.
template <typename OnValue>
void readUtf8On(QSqlDatabase db, const QStringList &keys, OnValue onValue)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT type, CAST(value AS BLOB) FROM prefs WHERE key = ?"));
    for (qsizetype i = 0; i < keys.size(); ++i) {
        q.addBindValue(keys.at(i));
        if (q.exec() && q.next() && q.value(0).toString() == QString(kString))
            onValue(i, q.value(1).toByteArray());
        q.finish();
    }
}

} // namespace

QCoro::Task<std::optional<QByteArray>> PreferenceStore::getUtf8Async(const QString &key) const
{
    if (!m_open)
        co_return std::nullopt;
    const QString file = m_filePath;
    const bool readOnly = m_readOnly;
    auto work = [file, readOnly, key]() {
        return withWorkerConnection(file, readOnly, [&key](QSqlDatabase db) {
            std::optional<QByteArray> out;
            readUtf8On(db, {key}, [&out](qsizetype, QByteArray bytes) { out = std::move(bytes); });
            return out;
        });
    };
    auto result = co_await runInWorker(std::move(work));
    co_return result;
}

QCoro::Task<QList<QByteArray>> PreferenceStore::getUtf8ListAsync(QStringList keys) const
{
    if (!m_open)
        co_return QList<QByteArray>(keys.size());
    const QString file = m_filePath;
    const bool readOnly = m_readOnly;
    auto work = [file, readOnly, keys = std::move(keys)]() {
        QList<QByteArray> out(keys.size());
        withWorkerConnection(file, readOnly, [&](QSqlDatabase db) {
            readUtf8On(db, keys, [&out](qsizetype i, QByteArray bytes) { out[i] = std::move(bytes); });
            return true;
        });
        return out;
    };
    auto result = co_await runInWorker(std::move(work));
    co_return result;
}

QCoro::Task<QByteArray> PreferenceStore::getJoinedUtf8Async(QStringList keys) const
{
    if (!m_open || keys.isEmpty())
        co_return QByteArray();
    const QString file = m_filePath;
    const bool readOnly = m_readOnly;
    // A large value spans thousands of pages that SQLite reads one by one:
    // consecutive runs of the keys are read side by side, each on a
    // connection of its own, then copied once into the joined buffer.
    const qsizetype runs = std::clamp<qsizetype>(keys.size() / 4, 1, 4);
    std::vector<QCoro::Task<QList<QByteArray>>> jobs;
    jobs.reserve(static_cast<size_t>(runs));
    for (qsizetype r = 0; r < runs; ++r) {
        const qsizetype from = keys.size() * r / runs;
        const qsizetype to = keys.size() * (r + 1) / runs;
        auto work = [file, readOnly, part = keys.mid(from, to - from)]() {
            QList<QByteArray> out(part.size());
            withWorkerConnection(file, readOnly, [&](QSqlDatabase db) {
                readUtf8On(db, part, [&out](qsizetype i, QByteArray bytes) { out[i] = std::move(bytes); });
                return true;
            });
            return out;
        };
        jobs.push_back(runInWorker(std::move(work)));
    }
    QList<QList<QByteArray>> values;
    for (auto &job : jobs)
        values << co_await std::move(job);
    auto join = [values = std::move(values)]() mutable {
        qsizetype total = 0;
        for (const QList<QByteArray> &run : std::as_const(values))
            for (const QByteArray &v : run)
                total += v.size();
        QByteArray out;
        out.reserve(total);
        for (QList<QByteArray> &run : values) {
            for (const QByteArray &v : std::as_const(run))
                out += v;
            run = QList<QByteArray>(); // each run goes once copied
        }
        return out;
    };
    QByteArray joined = co_await runInWorker(std::move(join));
    co_return joined;
}

QCoro::Task<bool> PreferenceStore::setStringAsync(const QString &key, const QString &value)
{
    Batch batch;
    batch.strings.append({key, value});
    co_return co_await applyAsync(std::move(batch));
}

QCoro::Task<bool> PreferenceStore::applyAsync(Batch batch)
{
    if (!m_open || m_readOnly)
        co_return false;
    const QString file = m_filePath;
    auto work = [file, batch = std::move(batch), kept = m_kept]() {
        return withWorkerConnection(file, false, [&](QSqlDatabase db) { return applyOn(db, batch, kept); });
    };
    const bool ok = co_await runInWorker(std::move(work));
    co_return ok;
}

QCoro::Task<bool> PreferenceStore::setStringListAsync(const QString &key, QStringList value)
{
    if (!m_open || m_readOnly)
        co_return false;
    const QString file = m_filePath;
    auto work = [file, key, value = std::move(value), kept = m_kept]() {
        const QString text =
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact));
        return withWorkerConnection(file, false, [&](QSqlDatabase db) {
            QList<KeptChange> changes;
            if (const KeptValue *kv = kept.find(key))
                changes.append({*kv, value});
            return writeWithCopies(kept, db, changes, [&] { return upsertRow(db, key, kList, text); });
        });
    };
    const bool ok = co_await runInWorker(std::move(work));
    co_return ok;
}

QCoro::Task<bool> PreferenceStore::giveBackFreeSpaceAsync()
{
    if (!m_open || m_readOnly)
        co_return false;
    const QString file = m_filePath;
    auto work = [file]() { return withWorkerConnection(file, false, [](QSqlDatabase db) { return giveBackFreeSpace(db); }); };
    const bool ok = co_await runInWorker(std::move(work));
    co_return ok;
}
