#include "core/storage/PreferenceStore.h"

#include "core/platform/Logging.h"

#include <QAtomicInteger>
#include <QDateTime>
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

// Read-only: no journal-mode switch and no CREATE, so that nothing is written.
// `immutable` also takes no locks: the last resort for a folder where not even
// the lock files can be made.
enum class Access { ReadWrite, ReadOnly, Immutable };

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
    if (access != Access::ReadWrite)
        return q.exec(QStringLiteral("SELECT count(*) FROM prefs"));
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS prefs ("
                               "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT)"))) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot create preferences table:" << q.lastError().text();
        return false;
    }
    return true;
}

bool applyOn(QSqlDatabase db, const PreferenceStore::Batch &batch)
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

// Whether the file passes SQLite's own check of its pages: damage in the
// middle of a file shows only when a damaged page is read.
bool isHealthy(QSqlDatabase db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA quick_check(1)")) && q.next() && q.value(0).toString() == QLatin1String("ok");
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

PreferenceStore::PreferenceStore(QString filePath)
    : m_filePath(std::move(filePath))
    , m_connection(nextConnectionName())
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
        return;
    }
    m_open = openConnection(m_connection, m_filePath) && isHealthy(QSqlDatabase::database(m_connection, false));
    if (!m_open && exists)
        recoverDamagedFile();
}

void PreferenceStore::recoverDamagedFile()
{
    qCWarning(lcPrefs).noquote() << LogSym::Error << "Preferences file is damaged:" << m_filePath;
    closeConnection(m_connection);
    const QList<SalvagedRow> rows = salvageRows(m_filePath);

    // Moved aside with its journal files, never deleted: it may still hold
    // what someone can rescue by hand.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_filePath + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(n);
    if (!QFile::rename(m_filePath, aside)) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot move the damaged preferences aside";
        return;
    }
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        const QString side = m_filePath + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QFile::rename(side, aside + QLatin1String(suffix));
    }

    m_connection = nextConnectionName();
    m_open = openConnection(m_connection, m_filePath);
    if (!m_open) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot create fresh preferences";
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    Recovery recovery{aside, {}};
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?, ?, ?)"));
    for (const SalvagedRow &r : rows) {
        if (r.key == kRecoveryNoticeKey)
            continue;
        q.addBindValue(r.key);
        q.addBindValue(r.type);
        q.addBindValue(r.value);
        if (q.exec())
            recovery.recoveredKeys << r.key;
    }
    recovery.recoveredKeys.sort();
    const QString notice =
        QStringLiteral("The settings stored on this computer were damaged and have been replaced. %1 of them could be "
                       "recovered; anything else (such as a signed-in session, held or queued sales) may have to be "
                       "entered again. The damaged copy was kept at: %2")
            .arg(recovery.recoveredKeys.size())
            .arg(QDir::toNativeSeparators(aside));
    q.addBindValue(kRecoveryNoticeKey);
    q.addBindValue(QString(kString));
    q.addBindValue(notice);
    q.exec();
    db.commit();
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Recovered" << recovery.recoveredKeys.size()
                                 << "preferences; damaged copy kept at" << aside;
    m_recovery = std::move(recovery);
}

std::optional<QString> PreferenceStore::takeStartupNotice()
{
    if (m_readOnly || !m_open)
        return QStringLiteral("This computer cannot keep offline sales: the settings store at %1 %2. Sales can only "
                              "be completed while the server can be reached.")
            .arg(QDir::toNativeSeparators(m_filePath),
                 m_readOnly ? QStringLiteral("is read-only") : QStringLiteral("cannot be opened"));
    const std::optional<QString> notice = getString(kRecoveryNoticeKey);
    if (notice)
        remove(kRecoveryNoticeKey);
    return notice;
}

PreferenceStore::~PreferenceStore()
{
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

std::optional<QString> PreferenceStore::read(const QString &key, QChar type) const
{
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
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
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

std::optional<QString> PreferenceStore::getString(const QString &key) const
{
    return read(key, kString);
}

std::optional<QStringList> PreferenceStore::getStringList(const QString &key) const
{
    const auto raw = read(key, kList);
    if (!raw)
        return std::nullopt;
    QStringList out;
    const QJsonArray arr = QJsonDocument::fromJson(raw->toUtf8()).array();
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
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
    q.addBindValue(key);
    return q.exec();
}

bool PreferenceStore::contains(const QString &key) const
{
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
    return applyOn(QSqlDatabase::database(m_connection, false), batch);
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
    auto work = [file, batch = std::move(batch)]() {
        return withWorkerConnection(file, false, [&batch](QSqlDatabase db) { return applyOn(db, batch); });
    };
    const bool ok = co_await runInWorker(std::move(work));
    co_return ok;
}

QCoro::Task<bool> PreferenceStore::setStringListAsync(const QString &key, QStringList value)
{
    if (!m_open || m_readOnly)
        co_return false;
    const QString file = m_filePath;
    auto work = [file, key, value = std::move(value)]() {
        const QString text =
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact));
        return withWorkerConnection(file, false, [&key, &text](QSqlDatabase db) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO prefs(key, type, value) VALUES(?, ?, ?) "
                                     "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"));
            q.addBindValue(key);
            q.addBindValue(QString(kList));
            q.addBindValue(text);
            if (!q.exec()) {
                qCWarning(lcPrefs).noquote() << LogSym::Error << "Write failed:" << q.lastError().text();
                return false;
            }
            return true;
        });
    };
    const bool ok = co_await runInWorker(std::move(work));
    co_return ok;
}
