/*
 * Keeps the company record in a local SQLite file and creates or upgrades its schema when it is
 * opened. database() is the gate: it opens the helper's named connection, has the schema checked
 * and sets m_open, and saving and loading both await it before they fetch that connection by name.
 * Schema changes run in one exclusive transaction, so two processes starting together do not both
 * build the tables. A failed save returns the error, whereas a failed load falls back to the
 * default map.
 */
#include "core/storage/DatabaseHelper.h"

#include "core/format/Json.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <atomic>
#include <optional>

namespace {

const QString kTable = QStringLiteral("company_info");

// The text columns written from a company map, with the text used when the map
// has no value. doc_info and updated_at are written separately.
struct TextColumn
{
    const char *name;
    const char *fallback;
};
// Used by both defaultCompanyMap and saveCompanyInfo, so a column added here is defaulted and
// written at once. It must also exist in the table, which takes a change in onCreate, a step in
// onUpgrade and a higher kSchemaVersion.
constexpr TextColumn kTextColumns[] = {
    {"company_name", ""}, {"abbr", ""},    {"country", ""}, {"default_customer", ""},
    {"domain", ""},       {"currency", "UGX"}, {"mobile_nos", ""}, {"slogan", ""},
    {"address", ""},      {"email", ""},   {"custom_company_full_name", ""}, {"show_header", "Yes"},
};

QString nextConnectionName()
{
    // Qt keeps connections in one global list by name, and adding a name twice replaces the
    // earlier connection. The counter gives each helper its own: "nuvex-db-0", then "nuvex-db-1".
    // Relaxed ordering is enough because only uniqueness matters.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("nuvex-db-%1").arg(counter.fetchAndAddRelaxed(1));
}

using Json::anyText;

QString docInfoText(const QJsonValue &v)
{
    // A string is taken as JSON that is already serialised and is stored as it stands. A missing
    // or null value becomes the text of an empty list.
    switch (v.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return QStringLiteral("[]");
    case QJsonValue::String:
        return v.toString();
    default:
        return anyText(v, QStringLiteral("[]"));
    }
}

QString firstLine(const QString &s)
{
    return s.section(u'\n', 0, 0);
}

// On success error is left untouched, so a caller that passed an empty string can test it for
// emptiness afterwards, as onUpgrade does.
bool exec(QSqlQuery &q, const QString &sql, QString *error)
{
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// SQLite reports 0 for a file whose version was never set, which initDatabase takes as the sign to
// create the schema. An empty optional means that the version could not be read at all.
std::optional<int> userVersion(QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (!exec(q, QStringLiteral("PRAGMA user_version"), error))
        return std::nullopt;
    if (!q.next()) {
        if (error)
            *error = QStringLiteral("The schema version could not be read.");
        return std::nullopt;
    }
    return q.value(0).toInt();
}

QSet<QString> columnNames(QSqlDatabase &db, QString *error)
{
    QSet<QString> names;
    QSqlQuery q(db);
    if (!exec(q, QStringLiteral("PRAGMA table_info(company_info)"), error))
        return names;
    const int nameField = q.record().indexOf(QStringLiteral("name"));
    while (q.next())
        names.insert(q.value(nameField).toString());
    return names;
}

QJsonValue cellValue(const QSqlQuery &q, int i)
{
    // Tested first because a NULL cell would otherwise be converted to 0 or to an empty text.
    if (q.isNull(i))
        return QJsonValue(QJsonValue::Null);
    const QVariant v = q.value(i);
    // SQLite types each cell by itself, so the type of the value, not the declared column, chooses
    // the JSON type: whole numbers stay whole, and what is not a number becomes text.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
        return QJsonValue(v.toDouble());
    default:
        return QJsonValue(v.toString());
    }
}

} // namespace

DatabaseHelper::DatabaseHelper(const AppPaths &paths, const Clock &clock)
    : m_paths(paths)
    , m_clock(clock)
    , m_connection(nextConnectionName())
{
}

DatabaseHelper::~DatabaseHelper()
{
    close();
}

void DatabaseHelper::close()
{
    // The check makes a repeated close() harmless, for example in the destructor after a failed
    // open. The handle returned by database() is a temporary that ends with its statement;
    // removeDatabase() needs that, since it warns about connections still in use. Passing false
    // keeps the lookup from reopening the file.
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
}

bool DatabaseHelper::initDatabaseFactory()
{
    static std::atomic<bool> initialised{false};
    static std::atomic<bool> available{false};
    // exchange() lets a single call run the driver test and log its outcome; later calls return
    // the stored answer.
    if (initialised.exchange(true))
        return available;
    available = QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
    if (available)
        qCInfo(lcDatabase).noquote() << LogSym::Ok << "SQLite engine selected for the desktop";
    else
        qCWarning(lcDatabase).noquote() << LogSym::Error << "The SQLite driver (QSQLITE) is not available";
    return available;
}

// Nothing is awaited in here, so the function runs through without suspending, and two coroutines
// on one thread cannot both be inside initDatabase. After a failure m_open stays false and the
// next call tries again.
QCoro::Task<bool> DatabaseHelper::database()
{
    // The result is not used: without the driver, open() fails in initDatabase and supplies the
    // error text.
    initDatabaseFactory();
    if (m_open)
        co_return true;
    QString error;
    if (!initDatabase(&error)) {
        m_lastError = error;
        qCWarning(lcDatabase).noquote() << LogSym::Error << "Cannot open the database:" << error;
        // Drops the connection so that the next attempt starts with a new one. m_lastError is
        // kept, and the callers report it.
        close();
        co_return false;
    }
    m_lastError.clear();
    m_open = true;
    co_return true;
}

bool DatabaseHelper::initDatabase(QString *error)
{
    // Built with QDir so the separator is right on every platform.
    const QString folder = QDir(m_paths.root()).filePath(QStringLiteral("Data"));
    qCInfo(lcDatabase).noquote() << LogSym::Info << "Database folder:" << QDir::toNativeSeparators(folder);
    if (!QFileInfo(folder).isDir())
        qCInfo(lcDatabase).noquote() << LogSym::Info << "Creating the database folder";
    const QString file = m_paths.databaseFile();
    // Tested again after databaseFile(), because this function does not create the folder itself
    // and SQLite does not create missing directories when it opens a file.
    if (!QFileInfo(folder).isDir()) {
        *error = QStringLiteral("The database folder could not be created: %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    qCInfo(lcDatabase).noquote() << LogSym::Info << "Database file:" << QDir::toNativeSeparators(file);

    // An existing connection is reused, since adding the same name again would replace it.
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
        ? QSqlDatabase::database(m_connection, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(file);
    // A statement that meets another process's lock waits up to 5000 ms before it fails as busy.
    // Connection options take effect only when set before open().
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }

    // SQLite reads the file lazily: the first statement tells whether it is a database.
    const auto version = userVersion(db, error);
    if (!version)
        return false;
    // The usual start ends here, without taking the exclusive lock.
    if (*version == kSchemaVersion)
        return true;

    // Takes the lock at once, whereas a plain BEGIN waits until the first access. The second
    // version reading, the schema change and the new version mark thus form one unit towards other
    // processes.
    QSqlQuery tx(db);
    if (!exec(tx, QStringLiteral("BEGIN EXCLUSIVE TRANSACTION"), error))
        return false;
    auto rollback = [&db] {
        QSqlQuery r(db);
        r.exec(QStringLiteral("ROLLBACK"));
    };
    // Read again inside the lock: another process may have upgraded meanwhile.
    const auto locked = userVersion(db, error);
    if (!locked) {
        rollback();
        return false;
    }
    // Version 0 is a new file, and a lower version is upgraded. If another process finished the
    // upgrade since the first reading, the version equals kSchemaVersion, no branch applies and
    // the same mark is written again.
    if (*locked == 0) {
        if (!onCreate(db, error)) {
            rollback();
            return false;
        }
    } else if (*locked < kSchemaVersion) {
        onUpgrade(db, *locked, kSchemaVersion);
    } else if (*locked > kSchemaVersion) {
        qCWarning(lcDatabase).noquote() << LogSym::Warn << "Database file has version" << *locked
                                        << "- opened unchanged and marked as version" << kSchemaVersion;
    }
    QSqlQuery mark(db);
    if (!exec(mark, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion), error)) {
        rollback();
        return false;
    }
    QSqlQuery commit(db);
    if (!exec(commit, QStringLiteral("COMMIT"), error)) {
        rollback();
        return false;
    }
    return true;
}

bool DatabaseHelper::onCreate(QSqlDatabase &db, QString *error)
{
    qCInfo(lcDatabase).noquote() << LogSym::Start << "Creating the database schema, version" << kSchemaVersion;
    QSqlQuery q(db);
    // The && chain stops at the first failing statement, so error holds that statement's text.
    // Tables already created vanish with the caller's rollback, because SQLite includes schema
    // changes in the transaction.
    const bool created =
        exec(q,
             QStringLiteral("CREATE TABLE company_info ("
                            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "company_name TEXT, abbr TEXT, country TEXT, default_customer TEXT, domain TEXT, "
                            "currency TEXT, mobile_nos TEXT, slogan TEXT, address TEXT, email TEXT, doc_info TEXT, "
                            "custom_company_full_name TEXT, show_header TEXT DEFAULT 'Yes', updated_at TEXT)"),
             error)
        && exec(q, QStringLiteral("CREATE TABLE app_settings (key TEXT PRIMARY KEY, value TEXT, updated_at TEXT)"), error)
        && exec(q,
                QStringLiteral("CREATE TABLE base_url_config (id INTEGER PRIMARY KEY AUTOINCREMENT, base_url TEXT, "
                               "saved_at TEXT, version TEXT, machine TEXT)"),
                error);
    if (!created) {
        qCWarning(lcDatabase).noquote() << LogSym::Error << "Creating the schema failed:" << (error ? *error : QString());
        return false;
    }

    QSqlQuery insert(db);
    // The 14 marks are bound by position in the order of this column list: five texts, the
    // currency, four texts, then doc_info, custom_company_full_name, show_header and updated_at. A
    // new column needs its name, its mark and its bind at the same position.
    insert.prepare(QStringLiteral("INSERT INTO company_info (company_name, abbr, country, default_customer, domain, "
                                  "currency, mobile_nos, slogan, address, email, doc_info, custom_company_full_name, "
                                  "show_header, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString empty = QLatin1String("");
    for (int i = 0; i < 5; ++i) // company_name .. domain
        insert.addBindValue(empty);
    insert.addBindValue(QStringLiteral("UGX"));
    for (int i = 0; i < 4; ++i) // mobile_nos .. email
        insert.addBindValue(empty);
    insert.addBindValue(QStringLiteral("[]"));
    insert.addBindValue(empty);
    insert.addBindValue(QStringLiteral("Yes"));
    insert.addBindValue(m_clock.now().toString(Qt::ISODateWithMs));
    if (!insert.exec()) {
        if (error)
            *error = insert.lastError().text();
        qCWarning(lcDatabase).noquote() << LogSym::Error << "Inserting the first company row failed:"
                                        << insert.lastError().text();
        return false;
    }
    qCInfo(lcDatabase).noquote() << LogSym::Ok << "Database schema created";
    return true;
}

// Runs the steps in rising order, each guarded by the old version: from version 3 the steps to 4
// and 5 run, from version 1 all four. newVersion serves only the log text. Failures are logged
// here and not returned to initDatabase.
void DatabaseHelper::onUpgrade(QSqlDatabase &db, int oldVersion, int newVersion)
{
    qCInfo(lcDatabase).noquote() << LogSym::Start << "Upgrading the database from version" << oldVersion << "to"
                                 << newVersion;
    // Each step stands alone: a failure is logged and the next step still runs.
    auto step = [&](int to, const QStringList &statements) {
        QSqlQuery q(db);
        // Stops at the first failure, because a later statement may need the earlier one: the
        // UPDATE in step 3 needs the column that the ALTER adds.
        for (const QString &sql : statements) {
            if (!q.exec(sql)) {
                qCWarning(lcDatabase).noquote() << LogSym::Warn << "Upgrade step to version" << to
                                                << "failed:" << q.lastError().text();
                return false;
            }
        }
        return true;
    };

    if (oldVersion < 2)
        step(2, {QStringLiteral("CREATE TABLE IF NOT EXISTS base_url_config (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "base_url TEXT, saved_at TEXT, version TEXT, machine TEXT)")});
    // ADD COLUMN without a default leaves NULL in existing rows, which the UPDATE then replaces.
    if (oldVersion < 3)
        step(3, {QStringLiteral("ALTER TABLE company_info ADD COLUMN doc_info TEXT"),
                 QStringLiteral("UPDATE company_info SET doc_info = '[]' WHERE doc_info IS NULL")});
    if (oldVersion < 4)
        step(4, {QStringLiteral("ALTER TABLE company_info ADD COLUMN email TEXT"),
                 QStringLiteral("UPDATE company_info SET email = '' WHERE email IS NULL")});
    if (oldVersion < 5) {
        const QString addCustomName =
            QStringLiteral("ALTER TABLE company_info ADD COLUMN custom_company_full_name TEXT DEFAULT ''");
        const QString addShowHeader = QStringLiteral("ALTER TABLE company_info ADD COLUMN show_header TEXT DEFAULT 'Yes'");
        QString error;
        // SQLite has no "IF NOT EXISTS" for ADD COLUMN and rejects a duplicate name, so the
        // present columns are looked up first. A table that already has custom_company_full_name
        // gets only show_header added.
        const QSet<QString> columns = columnNames(db, &error);
        QStringList statements;
        if (!error.isEmpty() || columns.isEmpty()) {
            qCWarning(lcDatabase).noquote() << LogSym::Warn << "Upgrade step to version 5 failed: no company_info columns"
                                            << error;
        } else {
            if (!columns.contains(QStringLiteral("custom_company_full_name")))
                statements << addCustomName;
            if (!columns.contains(QStringLiteral("show_header")))
                statements << addShowHeader;
            statements << QStringLiteral("UPDATE company_info SET custom_company_full_name = '' "
                                         "WHERE custom_company_full_name IS NULL")
                       << QStringLiteral("UPDATE company_info SET show_header = 'Yes' WHERE show_header IS NULL");
            // Success leaves the whole function, not just this block, so a step to a later version
            // placed below would not run on this path.
            if (step(5, statements))
                return;
        }
        // Recovery: add whichever of the two columns is still missing.
        QString recoveryError;
        // Read afresh, since step 5 may have added one column before it failed. ok links the
        // attempts: after a failure the next one is skipped, and recoveryError keeps the first
        // cause.
        const QSet<QString> now = columnNames(db, &recoveryError);
        QSqlQuery q(db);
        bool ok = recoveryError.isEmpty();
        if (ok && !now.contains(QStringLiteral("custom_company_full_name")))
            ok = exec(q, addCustomName, &recoveryError);
        if (ok && !now.contains(QStringLiteral("show_header")))
            ok = exec(q, addShowHeader, &recoveryError);
        if (ok)
            qCInfo(lcDatabase).noquote() << LogSym::Ok << "Upgrade recovery added the missing columns";
        else
            qCWarning(lcDatabase).noquote() << LogSym::Error << "Upgrade recovery failed:" << recoveryError;
    }
}

// The map that loadCompanyInfo returns when no record can be read. doc_info is an array here, as
// in a loaded record, but there is no id and no updated_at.
QJsonObject DatabaseHelper::defaultCompanyMap()
{
    QJsonObject m;
    for (const TextColumn &c : kTextColumns)
        m.insert(QLatin1String(c.name), QLatin1String(c.fallback));
    m.insert(QStringLiteral("doc_info"), QJsonArray());
    return m;
}

// Writes the whole record, not just the keys given: a map that holds only company_name sets the
// currency back to "UGX". To change one field, pass the loaded map with that field replaced.
QCoro::Task<DbResult> DatabaseHelper::saveCompanyInfo(QJsonObject map)
{
    if (!co_await database()) {
        qCWarning(lcDatabase).noquote() << LogSym::Error << "Saving the company record failed:" << m_lastError;
        co_return DbResult::failure(m_lastError);
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);

    // The id of the first row found decides between UPDATE and INSERT below. The inner scope
    // destroys the SELECT, which is left standing on that row, before the write starts on the same
    // connection.
    std::optional<qint64> firstId;
    {
        QSqlQuery rows(db);
        if (!rows.exec(QStringLiteral("SELECT id FROM company_info"))) {
            const QString e = rows.lastError().text();
            qCWarning(lcDatabase).noquote() << LogSym::Error << "Saving the company record failed:" << e;
            co_return DbResult::failure(e);
        }
        if (rows.next())
            firstId = rows.value(0).toLongLong();
    }

    // The two lists run in parallel: the value at a position belongs to the name at the same
    // position. The binds and the lookups below rely on this, so append to both or to neither.
    QStringList names;
    QList<QString> values;
    for (const TextColumn &c : kTextColumns) {
        names << QLatin1String(c.name);
        values << anyText(map.value(QLatin1String(c.name)), QLatin1String(c.fallback));
    }
    names << QStringLiteral("doc_info") << QStringLiteral("updated_at");
    values << docInfoText(map.value(QStringLiteral("doc_info"))) << m_clock.now().toString(Qt::ISODateWithMs);

    // These three are read only for the log and show the values after the fallbacks. indexOf()
    // finds them as long as their names stay in kTextColumns; -1 would be an invalid index for
    // at().
    const QString showHeader = values.at(names.indexOf(QStringLiteral("show_header")));
    const QString customName = values.at(names.indexOf(QStringLiteral("custom_company_full_name")));
    const QString email = values.at(names.indexOf(QStringLiteral("email")));
    qCInfo(lcDatabase).noquote() << LogSym::Info << "Saving company record: show_header =" << showHeader
                                 << ", custom_company_full_name =" << customName;

    // Column names come from the fixed list above; every value is bound.
    QSqlQuery write(db);
    if (!firstId) {
        // One mark for each name: 12 text columns plus doc_info and updated_at give 14.
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        write.prepare(QStringLiteral("INSERT INTO company_info (%1) VALUES (%2)")
                          .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (const QString &v : values)
            write.addBindValue(v);
    } else {
        QStringList sets;
        for (const QString &n : names)
            sets << n + QStringLiteral(" = ?");
        write.prepare(QStringLiteral("UPDATE company_info SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", "))));
        for (const QString &v : values)
            write.addBindValue(v);
        // Bound last because its mark follows the SET list: 14 values, then the id as the
        // fifteenth.
        write.addBindValue(*firstId);
    }
    if (!write.exec()) {
        const QString e = write.lastError().text();
        qCWarning(lcDatabase).noquote() << LogSym::Error << "Saving the company record failed:" << e;
        co_return DbResult::failure(e);
    }
    qCInfo(lcDatabase).noquote() << LogSym::Ok << (firstId ? "Company record updated:" : "Company record inserted:")
                                 << "email =" << email << ", show_header =" << showHeader
                                 << ", custom_company_full_name =" << customName;
    co_return DbResult{};
}

// Failures are not reported to the caller: a database that cannot be opened, a failing query and
// an empty table each give the default map, and only the log tells them apart.
QCoro::Task<QJsonObject> DatabaseHelper::loadCompanyInfo()
{
    if (!co_await database()) {
        qCWarning(lcDatabase).noquote() << LogSym::Warn << "Company record not loaded (database closed):"
                                        << firstLine(m_lastError) << "- using the defaults";
        co_return defaultCompanyMap();
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // Selecting all columns lets a table with missing or additional columns still load. id and
    // updated_at therefore end up in the map as well.
    if (!q.exec(QStringLiteral("SELECT * FROM company_info"))) {
        qCWarning(lcDatabase).noquote() << LogSym::Error << "Reading the company record failed:"
                                        << q.lastError().text() << "- using the defaults";
        co_return defaultCompanyMap();
    }
    if (!q.next()) {
        qCInfo(lcDatabase).noquote() << LogSym::Info << "No company record stored - using the defaults";
        co_return defaultCompanyMap();
    }

    QJsonObject map;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        map.insert(rec.fieldName(i), cellValue(q, i));
    // Only the first row is read, so the statement is still active; finish() releases it and its
    // read lock.
    q.finish();

    // Columns an interrupted upgrade may have left out.
    if (!map.contains(QStringLiteral("email")))
        map.insert(QStringLiteral("email"), QLatin1String(""));
    if (!map.contains(QStringLiteral("custom_company_full_name")))
        map.insert(QStringLiteral("custom_company_full_name"), QLatin1String(""));
    if (!map.contains(QStringLiteral("show_header")))
        map.insert(QStringLiteral("show_header"), QStringLiteral("Yes"));

    // doc_info is stored as text but handed out as parsed JSON: the text [1,2] becomes an array
    // and {"a":1} an object. For NULL, an empty text, "null" or text that does not parse, the
    // empty array set below remains.
    const QJsonValue raw = map.value(QStringLiteral("doc_info"));
    QJsonValue docInfo = QJsonArray();
    if (raw.isString()) {
        const QString text = raw.toString();
        if (!text.isEmpty() && text != QLatin1String("null")) {
            QJsonParseError err{};
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
            if (err.error != QJsonParseError::NoError) {
                qCWarning(lcDatabase).noquote() << LogSym::Warn << "Stored doc_info is not JSON:" << err.errorString();
            } else if (doc.isArray()) {
                docInfo = doc.array();
            } else {
                docInfo = doc.object();
            }
        }
    } else if (raw.isArray()) {
        docInfo = raw;
    }
    // Replaces the raw text under the same key, so readers of the map do not have to parse it.
    map.insert(QStringLiteral("doc_info"), docInfo);

    qCInfo(lcDatabase).noquote() << LogSym::Ok << "Company record loaded:"
                                 << map.value(QStringLiteral("company_name")).toString() << "/"
                                 << map.value(QStringLiteral("currency")).toString() << "/"
                                 << map.value(QStringLiteral("email")).toString()
                                 << "/ show_header =" << map.value(QStringLiteral("show_header")).toString()
                                 << "/ custom name =" << map.value(QStringLiteral("custom_company_full_name")).toString();
    co_return map;
}
