#include "storage/PreferenceStore.h"

#include "platform/Logging.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include "platform/Worker.h"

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

bool openConnection(const QString &name, const QString &file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot open preferences:" << db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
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

// Runs fn with a connection of its own on the calling (worker) thread.
template <typename Fn>
auto withWorkerConnection(const QString &file, Fn fn) -> decltype(fn(QSqlDatabase()))
{
    const QString name = nextConnectionName();
    using R = decltype(fn(QSqlDatabase()));
    R result{};
    {
        if (openConnection(name, file))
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
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    m_open = openConnection(m_connection, m_filePath);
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
    if (!m_open)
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
    if (!m_open)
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
    if (!m_open)
        return false;
    return applyOn(QSqlDatabase::database(m_connection, false), batch);
}

QCoro::Task<std::optional<QString>> PreferenceStore::getStringAsync(const QString &key) const
{
    if (!m_open)
        co_return std::nullopt;
    const QString file = m_filePath;
    auto work = [file, key]() {
        return withWorkerConnection(file, [&key](QSqlDatabase db) -> std::optional<QString> {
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
    auto work = [file, key]() {
        return withWorkerConnection(file, [&key](QSqlDatabase db) {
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
    auto work = [file, keys = std::move(keys)]() {
        QList<QByteArray> out(keys.size());
        withWorkerConnection(file, [&](QSqlDatabase db) {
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
    if (!m_open)
        co_return QByteArray();
    const QString file = m_filePath;
    auto work = [file, keys = std::move(keys)]() {
        QByteArray out;
        withWorkerConnection(file, [&](QSqlDatabase db) {
            QSqlQuery size(db);
            size.prepare(QStringLiteral("SELECT length(CAST(value AS BLOB)) FROM prefs WHERE key = ?"));
            qsizetype total = 0;
            for (const QString &key : keys) {
                size.addBindValue(key);
                if (size.exec() && size.next())
                    total += size.value(0).toLongLong();
                size.finish();
            }
            out.reserve(total);
            readUtf8On(db, keys, [&out](qsizetype, const QByteArray &bytes) { out += bytes; });
            return true;
        });
        return out;
    };
    auto result = co_await runInWorker(std::move(work));
    co_return result;
}

QCoro::Task<bool> PreferenceStore::setStringAsync(const QString &key, const QString &value)
{
    Batch batch;
    batch.strings.append({key, value});
    co_return co_await applyAsync(std::move(batch));
}

QCoro::Task<bool> PreferenceStore::applyAsync(Batch batch)
{
    if (!m_open)
        co_return false;
    const QString file = m_filePath;
    auto work = [file, batch = std::move(batch)]() {
        return withWorkerConnection(file, [&batch](QSqlDatabase db) { return applyOn(db, batch); });
    };
    const bool ok = co_await runInWorker(std::move(work));
    co_return ok;
}

QCoro::Task<bool> PreferenceStore::setStringListAsync(const QString &key, QStringList value)
{
    if (!m_open)
        co_return false;
    const QString file = m_filePath;
    auto work = [file, key, value = std::move(value)]() {
        const QString text =
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact));
        return withWorkerConnection(file, [&key, &text](QSqlDatabase db) {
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
