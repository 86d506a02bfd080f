#pragma once

#include <QJsonObject>
#include <QString>
#include <qcorotask.h>

class AppPaths;
class Clock;
class QSqlDatabase;

// Outcome of a database write: ok, or the database's own error text.
struct DbResult
{
    bool ok = true;
    QString error;

    static DbResult failure(QString text) { return {false, std::move(text)}; }
    explicit operator bool() const { return ok; }
};

// The single owner of the program's SQLite file (Data/nuvex_pos.db), which keeps
// the one-row company record. The file is a stored format: table names, column
// names, defaults and the schema version in `user_version` must stay as they are.
// One instance, owned by the composition root; it keeps its own named
// connection, used on the thread that created it.
class DatabaseHelper
{
public:
    static constexpr int kSchemaVersion = 5;

    DatabaseHelper(const AppPaths &paths, const Clock &clock);
    ~DatabaseHelper();
    DatabaseHelper(const DatabaseHelper &) = delete;
    DatabaseHelper &operator=(const DatabaseHelper &) = delete;

    // Checks once per process that the SQLite driver is there and logs it.
    static bool initDatabaseFactory();

    // Opens (creating or upgrading) the file on first use. False when the open
    // failed (see lastError()); the next call tries again.
    QCoro::Task<bool> database();
    bool isOpen() const { return m_open; }
    QString lastError() const { return m_lastError; }
    QString connectionName() const { return m_connection; }

    // Inserts or updates the one company row from a company map; other members
    // of the map are ignored.
    QCoro::Task<DbResult> saveCompanyInfo(QJsonObject map);
    // The company row as a map with `doc_info` as a list; the default map when
    // there is no row or the database cannot be read. Never fails.
    QCoro::Task<QJsonObject> loadCompanyInfo();

    static QJsonObject defaultCompanyMap();

private:
    bool initDatabase(QString *error);
    bool onCreate(QSqlDatabase &db, QString *error);
    void onUpgrade(QSqlDatabase &db, int oldVersion, int newVersion);
    void close();

    const AppPaths &m_paths;
    const Clock &m_clock;
    QString m_connection;
    bool m_open = false;
    QString m_lastError;
};
