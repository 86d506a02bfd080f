#include "core/storage/PreferenceSql.h"

#include "core/platform/Logging.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <algorithm>

namespace PreferenceSql {

namespace {

// SQLite's own word that a file is not (or no longer) a database: corrupt or
// not a database at all. Anything else (a full disk, missing rights, a lock)
// says nothing about what the file holds.
bool isDamage(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == 11 || code == 26;
}

OpenResult failure(const QSqlError &error)
{
    return {isDamage(error) ? Opened::Damaged : Opened::Unavailable, error.text()};
}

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

// Whether the table is missing (and nothing else bears its name) or is
// exactly the one this store makes (as open creates it), with nothing attached
// to it but the key's own index. A table of another shape, with constraints or
// triggers of its own, or a view in its place, would open but refuse some or
// every write.
OpenResult ownShape(QSqlDatabase db)
{
    static const QString own = definitionOf(QStringLiteral(
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT)"));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE lower(tbl_name) = 'prefs'")))
        return failure(q.lastError());
    QStringList foreign;
    while (q.next()) {
        const QString type = q.value(0).toString();
        const QString sql = q.value(2).toString();
        if (type == QLatin1String("table")) {
            if (definitionOf(sql) != own)
                foreign << sql.simplified();
        } else if (!(type == QLatin1String("index") && q.value(2).isNull())) {
            foreign << type + u' ' + q.value(1).toString();
        }
    }
    if (q.lastError().isValid())
        return failure(q.lastError());
    if (foreign.isEmpty())
        return {};
    const QString what = foreign.join(QStringLiteral("; "));
    qCWarning(lcPrefs).noquote() << LogSym::Error << "Preferences table has another shape:" << what;
    return {Opened::Damaged, QStringLiteral("the table has another shape: ") + what};
}

// Pages a removed value leaves free go back to the disk when asked
// (giveBackFreeSpace), and the write-ahead log is cut back to a few pages
// whenever it starts over, instead of staying as long as the largest write
// ever made. The free-page mode takes on a new file only before its table and
// its journal mode exist; a store made without it gets it when its space is
// given back after the start.
constexpr qint64 kWalKeptBytes = 4 * 1024 * 1024;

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

} // namespace

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("prefs-%1").arg(counter.fetchAndAddRelaxed(1));
}

std::optional<qint64> pragmaNumber(QSqlDatabase db, const QString &name)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA ") + name) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

bool checkpoint(QSqlDatabase db)
{
    // Waits (within the busy timeout) for readers of older writes, then cuts the log to nothing.
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next() && q.value(0).toInt() == 0;
}

bool checkpointWhatItCan(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) || !q.next())
        return false;
    // Not in write-ahead mode (-1): every write is in the file already.
    const qint64 log = q.value(1).toLongLong();
    return q.value(0).toInt() == 0 && (log < 0 || log == q.value(2).toLongLong());
}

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
    if (!checkpoint(db)) {
        qCDebug(lcPrefs).noquote() << "The write-ahead log could not be cut back now";
        return false;
    }
    return ok;
}

OpenResult open(const QString &name, const QString &file, Access access)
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
        return failure(db.lastError());
    }
    QSqlQuery q(db);
    // Only the schema is read: a damaged page of the table or its index must
    // not keep salvage from the others.
    if (access == Access::ReadOnly || access == Access::Immutable) {
        if (q.exec(QStringLiteral("PRAGMA table_info(prefs)")) && q.next())
            return {};
        return q.lastError().isValid() ? failure(q.lastError())
                                       : OpenResult{Opened::Damaged, QStringLiteral("no preferences table")};
    }
    // A table of another shape is left as it is, to be salvaged.
    if (const OpenResult shape = ownShape(db); shape.state != Opened::Yes)
        return shape;
    keepFilesNearWhatTheyHold(db);
    q.exec(access == Access::Build ? QStringLiteral("PRAGMA journal_mode=DELETE") : QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS prefs ("
                               "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT)"))) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot create preferences table:" << q.lastError().text();
        return failure(q.lastError());
    }
    return {};
}

void closeConnection(const QString &name)
{
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

OpenResult checkHealth(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check(1)")) || !q.next())
        return q.lastError().isValid() ? failure(q.lastError()) : OpenResult{Opened::Damaged, QString()};
    const QString answer = q.value(0).toString();
    if (answer == QLatin1String("ok"))
        return {};
    return {Opened::Damaged, answer};
}

bool isEmpty(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1 FROM prefs LIMIT 1")) && !q.next();
}

QChar typeLetter(const QString &type)
{
    return type.size() == 1 ? type.at(0) : QChar();
}

QSet<QString> sentSalesOf(QChar type, const QString &text)
{
    QSet<QString> out;
    if (type != kList)
        return out;
    const QJsonArray ids = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue &id : ids)
        if (id.isString() && !id.toString().isEmpty())
            out.insert(id.toString());
    return out;
}

QSet<QString> readSentSales(QSqlDatabase db)
{
    const KeptRow row = readKeptRow(db, QString::fromLatin1(PreferenceStore::kSentSalesKey));
    return row.found ? sentSalesOf(row.type, row.text) : QSet<QString>();
}

bool writeSentSales(QSqlDatabase db, const QStringList &ids)
{
    const QString key = QString::fromLatin1(PreferenceStore::kSentSalesKey);
    if (ids.isEmpty()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
        q.addBindValue(key);
        return q.exec();
    }
    return upsertRow(db, key, kList,
                     QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact)));
}

KeptRow readKeptRow(QSqlDatabase db, const QString &key)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec())
        return {false, false, {}, {}};
    if (!q.next())
        return {!q.lastError().isValid(), false, {}, {}};
    return {true, true, typeLetter(q.value(0).toString()), q.value(1).toString()};
}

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
        // Then key by key through the key index, which lives on other pages.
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

bool writeRows(QSqlDatabase db, const QList<SalvagedRow> &rows, QString *refusal)
{
    const auto refused = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return false;
    };
    if (!db.transaction())
        return refused(db.lastError().text());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?, ?, ?)"));
    for (const SalvagedRow &r : rows) {
        q.addBindValue(r.key);
        q.addBindValue(r.type);
        q.addBindValue(r.value);
        if (!q.exec()) {
            const QString why = q.lastError().text();
            qCWarning(lcPrefs).noquote() << LogSym::Error << "Write failed:" << why;
            db.rollback();
            return refused(why);
        }
    }
    if (db.commit())
        return true;
    const QString why = db.lastError().text();
    db.rollback();
    return refused(why);
}

void removeStore(const QString &file)
{
    QFile::remove(file);
    for (const char *suffix : kSideFiles)
        QFile::remove(file + QLatin1String(suffix));
}

bool buildStore(const QString &file, const QList<SalvagedRow> &rows, QString *refusal)
{
    const QString name = nextConnectionName();
    const OpenResult opened = open(name, file, Access::Build);
    if (opened.state != Opened::Yes && refusal)
        *refusal = opened.error;
    const bool ok = opened.state == Opened::Yes && writeRows(QSqlDatabase::database(name, false), rows, refusal);
    closeConnection(name);
    if (!ok)
        removeStore(file);
    return ok;
}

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

} // namespace PreferenceSql
