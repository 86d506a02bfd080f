#include "core/storage/PreferenceStore.h"

#include "core/platform/Logging.h"
#include "core/platform/Worker.h"
#include "core/storage/PreferenceSql.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

using namespace PreferenceSql;

namespace {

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
// made first (no copy, no write), then the leaving of the sales it no longer
// holds is recorded (no record, no removal), and after the write the copies
// of entries the store no longer holds are removed. A refused write takes
// its records of leaving back.
template <typename Write>
bool writeWithCopies(const KeptCopies &copies, QSqlDatabase db, const QList<KeptChange> &changes,
                     PreferenceStore::Activity &activity, const QStringList &keys, Write write)
{
    bool ok = true;
    for (const KeptChange &c : changes)
        ok = ok && copies.keep(c.value, c.entries);
    QList<QStringList> recorded;
    for (const KeptChange &c : changes) {
        if (!ok)
            break;
        const std::optional<QStringList> lines = copies.recordLeaving(c.value, c.entries);
        ok = lines.has_value();
        recorded.append(lines.value_or(QStringList()));
    }
    ok = ok && write();
    ++activity.writes;
    activity.touch(keys);
    // Whether the store's file holds every write made so far (asked once).
    std::optional<bool> inFile;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const KeptChange &c = changes.at(i);
        if (ok) {
            copies.keepOnly(c.value, c.entries);
            // The notes of leavings stay small: once the removals they stand
            // for are in the store's file, those of sales with no copy left go.
            if (copies.leavingsWantForgetting(c.value)) {
                if (!inFile)
                    inFile = checkpointWhatItCan(db);
                if (*inFile)
                    copies.forgetSettledLeavings(c.value);
            }
            continue;
        }
        if (i < recorded.size())
            copies.undoLeaving(c.value, recorded.at(i));
        // The copies this write made for entries the store did not take go again.
        const KeptRow row = readKeptRow(db, c.value.key);
        if (!row.readable)
            continue;
        if (const std::optional<QStringList> stored =
                row.found ? KeptCopies::entriesOf(c.value, row.type, row.text) : std::optional<QStringList>(QStringList()))
            copies.keepOnly(c.value, *stored);
    }
    return ok;
}

bool applyOn(QSqlDatabase db, const PreferenceStore::Batch &batch, const KeptCopies &copies,
             PreferenceStore::Activity &activity)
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
    QStringList keys = batch.removals;
    for (const QString &key : batch.removals)
        changes << keptChange(copies, key);
    for (const auto &[key, value] : batch.strings)
        keys << key;
    for (const auto &[key, value] : batch.utf8)
        keys << key;
    return writeWithCopies(copies, db, changes, activity, keys, [&] { return applyRows(db, batch); });
}

QString freshFileOf(const QString &file)
{
    return file + QStringLiteral(".new");
}

} // namespace

PreferenceStore::PreferenceStore(QString filePath, QList<KeptValue> kept)
    : m_filePath(std::move(filePath))
    , m_connection(nextConnectionName())
    , m_activity(std::make_shared<Activity>())
    , m_kept(m_filePath, std::move(kept))
{
    const QFileInfo info(m_filePath);
    QDir().mkpath(info.absolutePath());
    const bool exists = info.exists();
    const bool folderWritable = QFileInfo(info.absolutePath()).isWritable();
    if (!folderWritable || (exists && !info.isWritable())) {
        openInReadOnlyLocation(exists);
        return;
    }
    // What a recovery or a rewrite cut short was making: a recovery's damaged
    // file is still in place, or aside beside an empty store, and is salvaged
    // again below; a rewrite's store never left its place.
    removeStore(freshFileOf(m_filePath));
    removeStore(compactFileOf(m_filePath));

    const OpenResult opened = open(m_connection, m_filePath);
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const OpenResult health = opened.state == Opened::Yes ? checkHealth(db) : opened;
    if (health.state == Opened::Unavailable) {
        // Nothing says it is damaged: it stays as it is, read where it can be.
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Preferences cannot be opened for writing:" << health.error;
        m_unavailable = health.error;
        closeConnection(m_connection);
        m_open = openConnection(m_connection, m_filePath, Access::ReadOnly);
        if (!m_open) {
            closeConnection(m_connection);
            m_open = openConnection(m_connection, m_filePath, Access::Immutable);
        }
        // Found damaged all the same: it stays closed, so that nothing can
        // replace what is still to come back, and the next start salvages it.
        if (m_open && (checkHealth(QSqlDatabase::database(m_connection, false)).state == Opened::Damaged ||
                       !keptValuesReadWhole())) {
            closeUnsalvaged(m_filePath, health.error);
            m_unavailable.clear();
        }
        settleInMemory();
        return;
    }
    m_open = health.state == Opened::Yes && keptValuesReadWhole();
    if (!m_open) {
        if (exists)
            recoverDamagedFile();
    } else if (isEmpty(db)) {
        salvageLeftDamagedCopy();
    }
    if (m_open)
        settleKeptValues();
    else
        settleInMemory();
}

// A read-only location: read what is there, write nothing. Whether it is
// damaged is told, though nothing can replace it.
void PreferenceStore::openInReadOnlyLocation(bool exists)
{
    m_readOnly = true;
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Preferences are in a read-only location:" << m_filePath;
    if (exists) {
        m_open = openConnection(m_connection, m_filePath, Access::ReadOnly);
        if (!m_open) {
            closeConnection(m_connection);
            m_open = openConnection(m_connection, m_filePath, Access::Immutable);
        }
        m_damaged = !m_open || checkHealth(QSqlDatabase::database(m_connection, false)).state != Opened::Yes ||
                    !keptValuesReadWhole();
        if (m_damaged)
            qCWarning(lcPrefs).noquote() << LogSym::Error << "Preferences are damaged and read-only:" << m_filePath;
    }
    settleInMemory();
}

void PreferenceStore::closeUnsalvaged(const QString &source, const QString &cause)
{
    closeConnection(m_connection);
    m_open = false;
    m_unsalvaged = source;
    m_unsalvagedCause = cause;
}

// A kept value that does not read whole is damage the page checks cannot see
// (a zeroed or overwritten page in the middle of its text): the store is
// salvaged as a damaged one, its copies bringing the value back.
bool PreferenceStore::keptValuesReadWhole() const
{
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const QSet<QString> sent = readSentSales(db);
    for (const KeptValue &value : m_kept.values()) {
        if (m_kept.settle(value, readKeptRow(db, value.key), sent).damaged) {
            qCWarning(lcPrefs).noquote() << LogSym::Error << "Preferences value" << value.key
                                         << "does not read whole";
            return false;
        }
    }
    return true;
}

PreferenceStore::~PreferenceStore()
{
    m_activity->closed = true;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool PreferenceStore::recordSent(const QString &key, const QString &saleId)
{
    const KeptValue *value = m_kept.find(key);
    if (!value || saleId.isEmpty())
        return true;
    if (m_kept.recordSent(*value, saleId)) {
        // Where the store cannot take the change, what it gives follows the record at once.
        if (!canWrite())
            settleInMemory();
        return true;
    }
    // The folder of the copies cannot be written now: the store records it,
    // where every start reads it with the copies.
    if (!canWrite())
        return false;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSet<QString> sent = readSentSales(db);
    if (sent.contains(saleId))
        return true;
    sent.insert(saleId);
    QStringList ids(sent.cbegin(), sent.cend());
    ids.sort();
    const bool ok = writeSentSales(db, ids);
    ++m_activity->writes;
    m_activity->touch({QString::fromLatin1(kSentSalesKey)});
    if (!ok) {
        qCWarning(lcPrefs).noquote() << LogSym::Error << "Cannot record that sale" << saleId << "was sent";
        return false;
    }
    qCWarning(lcPrefs).noquote() << LogSym::Warn << "Sale" << saleId
                                 << "was sent; its leaving is recorded in the store, as the folder of the copies "
                                    "cannot be written";
    // Into the file at once where it can be: a lost log must not take it along.
    checkpointWhatItCan(db);
    return true;
}

std::optional<QString> PreferenceStore::noteSending(const QString &key, const QString &saleId, qint64 atMs)
{
    return m_kept.noteSending(key, saleId, atMs);
}

bool PreferenceStore::settleSending(const QString &key, const QString &saleId)
{
    return m_kept.settleSending(key, saleId);
}

bool PreferenceStore::sendingNoted(const QString &key, const QString &saleId) const
{
    return m_kept.sendingNoted(key, saleId);
}

QHash<QString, qint64> PreferenceStore::unsettledSendings(const QString &key) const
{
    return m_kept.sendings(key);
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
    if (!canWrite())
        return false;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    return writeWithCopies(m_kept, db, keptChange(m_kept, key, type, &value), *m_activity, {key},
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
    if (!canWrite())
        return false;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    return writeWithCopies(m_kept, db, keptChange(m_kept, key), *m_activity, {key}, [&] {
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
    if (!canWrite())
        return false;
    return applyOn(QSqlDatabase::database(m_connection, false), batch, m_kept, *m_activity);
}
QCoro::Task<std::optional<QString>> PreferenceStore::getStringAsync(const QString &key) const
{
    if (!m_open)
        co_return std::nullopt;
    const QString file = m_filePath;
    const bool readOnly = !canWrite();
    auto busy = working(m_activity);
    auto work = [file, key, readOnly, busy]() {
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
    const bool readOnly = !canWrite();
    auto busy = working(m_activity);
    auto work = [file, readOnly, key, busy]() {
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
    const bool readOnly = !canWrite();
    auto busy = working(m_activity);
    auto work = [file, readOnly, busy, keys = std::move(keys)]() {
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
    const bool readOnly = !canWrite();
    auto busy = working(m_activity);
    // A large value spans thousands of pages that SQLite reads one by one:
    // consecutive runs of the keys are read side by side, each on a
    // connection of its own, then copied once into the joined buffer.
    const qsizetype runs = std::clamp<qsizetype>(keys.size() / 4, 1, 4);
    std::vector<QCoro::Task<QList<QByteArray>>> jobs;
    jobs.reserve(static_cast<size_t>(runs));
    for (qsizetype r = 0; r < runs; ++r) {
        const qsizetype from = keys.size() * r / runs;
        const qsizetype to = keys.size() * (r + 1) / runs;
        auto work = [file, readOnly, busy, part = keys.mid(from, to - from)]() {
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
    for (auto &job : jobs) {
        QList<QByteArray> run = co_await std::move(job);
        values << std::move(run);
    }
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
    if (!canWrite())
        co_return false;
    const QString file = m_filePath;
    auto work = [file, batch = std::move(batch), kept = m_kept, activity = m_activity, busy = working(m_activity)]() {
        return withWorkerConnection(file, false, [&](QSqlDatabase db) { return applyOn(db, batch, kept, *activity); });
    };
    const bool ok = co_await runInWorker(std::move(work));
    co_return ok;
}

QCoro::Task<bool> PreferenceStore::setStringListAsync(const QString &key, QStringList value)
{
    if (!canWrite())
        co_return false;
    const QString file = m_filePath;
    auto work = [file, key, value = std::move(value), kept = m_kept, activity = m_activity,
                 busy = working(m_activity)]() {
        const QString text =
            QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact));
        return withWorkerConnection(file, false, [&](QSqlDatabase db) {
            QList<KeptChange> changes;
            if (const KeptValue *kv = kept.find(key))
                changes.append({*kv, value});
            return writeWithCopies(kept, db, changes, *activity, {key}, [&] { return upsertRow(db, key, kList, text); });
        });
    };
    const bool ok = co_await runInWorker(std::move(work));
    co_return ok;
}

QCoro::Task<bool> PreferenceStore::giveBackFreeSpaceAsync()
{
    if (!canWrite())
        co_return false;
    const QString file = m_filePath;
    auto work = [file, busy = working(m_activity)]() {
        return withWorkerConnection(file, false, [](QSqlDatabase db) { return giveBackFreeSpace(db); });
    };
    const bool ok = co_await runInWorker(std::move(work));
    co_return ok;
}
