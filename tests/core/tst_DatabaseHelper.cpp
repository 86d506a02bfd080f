/*
 * Tests the SQLite storage of the company record: creating the file, upgrading older files,
 * saving, loading, and carrying on when the file cannot be opened. DatabaseHelper works on a file
 * in a temporary folder, while RawDb opens the same file over its own connection to prepare old
 * layouts or read the stored columns. Tests of old files must build them before the first call to
 * database(), load() or save(), since opening is what runs the upgrade. init() gives each data row
 * a new folder and helper, but the clock is shared by the whole run.
 */
#include "LogCapture.h"
#include "ManualClock.h"
#include "core/company/CompanyHolder.h"
#include "core/platform/AppPaths.h"
#include "core/storage/DatabaseHelper.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <qcorotask.h>

namespace {

// A connection of the test's own, to build old files and to look at the result
// without going through the code under test.
class RawDb
{
public:
    // Each object gets its own connection name, as Qt would replace an existing connection that
    // has the same one. The folder is created first because several tests make the file before the
    // helper has had a chance to.
    explicit RawDb(const QString &file)
        : m_name(QStringLiteral("raw-%1").arg(++s_counter))
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.open();
    }
    ~RawDb()
    {
        // The handle is a temporary that is gone by the end of this line. removeDatabase() needs
        // that: a handle or query still alive on the connection would make Qt warn and leave it
        // unusable.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool exec(const QString &sql)
    {
        // The false asks for the connection as it is, without trying to open it again if it is
        // closed.
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        return q.exec(sql);
    }
    // Gives the first column of the first row. A failed query and an empty result both give an
    // invalid QVariant, which toInt() turns into 0, so a count of 0 alone does not prove that the
    // table exists.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }
    // A failed query gives an empty list, because next() then returns false at once.
    QStringList column(const QString &sql)
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.exec(sql);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    QStringList columns(const QString &table) { return column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table)); }
    // Maps column names to values. A column that does not exist reads as an invalid QVariant, for
    // which isNull() is true, so a check for "not null" also proves that the column is there.
    QVariantMap row(const QString &sql)
    {
        QVariantMap out;
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql) || !q.next())
            return out;
        for (int i = 0; i < q.record().count(); ++i)
            out.insert(q.record().fieldName(i), q.value(i));
        return out;
    }

private:
    static inline int s_counter = 0;
    QString m_name;
};

// Text that is not valid JSON gives an empty object without complaint, so a slip in a literal
// would show up as default values in the row.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// One object runs all tests, in the order of the slots below. Whatever init() does not rebuild
// passes from one test to the next.
class TestDatabaseHelper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void newFileHasSchema5();
    void upgradesKeepTheCompanyRow_data();
    void upgradesKeepTheCompanyRow();
    void newerFileOpensUnchanged();
    void saveUpsertsTheOneRow();
    void saveWritesTextForms_data();
    void saveWritesTextForms();
    void saveInsertsWhenTableIsEmpty();
    void storedDocInfoIsRead_data();
    void storedDocInfoIsRead();
    void unopenableDatabaseLeavesDefaults_data();
    void unopenableDatabaseLeavesDefaults();
    void failedOpenIsRetried();

private:
    // These two block until the coroutine has finished, so a test may look at the file on the next
    // line. Neither needs database() to be called first: several tests begin with a save or a
    // load.
    QJsonObject load() { return QCoro::waitFor(m_db->loadCompanyInfo()); }
    DbResult save(const QJsonObject &m) { return QCoro::waitFor(m_db->saveCompanyInfo(m)); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AppPaths> m_paths;
    // Not rebuilt by init(): the five minutes added in saveUpsertsTheOneRow() stay for the tests
    // after it. The exact times expected there and in newFileHasSchema5() depend on no earlier
    // test having moved the clock.
    ManualClock m_clock;
    std::unique_ptr<DatabaseHelper> m_db;
};

void TestDatabaseHelper::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_paths = std::make_unique<AppPaths>(m_dir->path());
    m_db = std::make_unique<DatabaseHelper>(*m_paths, m_clock);
}

void TestDatabaseHelper::cleanup()
{
    // Reverse order of init(): the helper lets go of the file before QTemporaryDir deletes the
    // folder around it.
    m_db.reset();
    m_paths.reset();
    m_dir.reset();
}

// Pins the complete layout of a new file, including the order of the columns, and the single
// company row that it starts with. A new schema version has to change these lists together with
// the number 5.
void TestDatabaseHelper::newFileHasSchema5()
{
    QVERIFY(DatabaseHelper::initDatabaseFactory());
    QVERIFY(QCoro::waitFor(m_db->database()));
    const QString file = QDir(m_dir->path()).filePath(QStringLiteral("Data/nuvex_pos.db"));
    QVERIFY(QFileInfo::exists(file));

    RawDb raw(file);
    QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 5);
    // Names starting with sqlite_ are left out because SQLite adds a table of its own,
    // sqlite_sequence, once AUTOINCREMENT is used.
    QCOMPARE(raw.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                       "ORDER BY name")),
             (QStringList{"app_settings", "base_url_config", "company_info"}));
    QCOMPARE(raw.columns(QStringLiteral("company_info")),
             (QStringList{"id", "company_name", "abbr", "country", "default_customer", "domain", "currency", "mobile_nos",
                          "slogan", "address", "email", "doc_info", "custom_company_full_name", "show_header",
                          "updated_at"}));
    QCOMPARE(raw.columns(QStringLiteral("app_settings")), (QStringList{"key", "value", "updated_at"}));
    QCOMPARE(raw.columns(QStringLiteral("base_url_config")),
             (QStringList{"id", "base_url", "saved_at", "version", "machine"}));
    QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM app_settings")).toInt(), 0);
    QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM base_url_config")).toInt(), 0);

    QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM company_info")).toInt(), 1);
    const QVariantMap row = raw.row(QStringLiteral("SELECT * FROM company_info"));
    QCOMPARE(row.value("currency").toString(), QStringLiteral("UGX"));
    QCOMPARE(row.value("doc_info").toString(), QStringLiteral("[]"));
    QCOMPARE(row.value("show_header").toString(), QStringLiteral("Yes"));
    QCOMPARE(row.value("company_name").toString(), QString());
    // toString() gives an empty text for NULL too, so the line above cannot tell the two apart.
    // The name must be stored as empty text.
    QVERIFY(!row.value("company_name").isNull());
    QCOMPARE(row.value("updated_at").toString(), QStringLiteral("2026-01-15T10:00:00.000"));

    // Opening again changes nothing.
    m_db.reset();
    m_db = std::make_unique<DatabaseHelper>(*m_paths, m_clock);
    QVERIFY(QCoro::waitFor(m_db->database()));
    QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM company_info")).toInt(), 1);
}

// Each row describes a file as an earlier version left it, together with the two values that
// depend on the starting point. Files without doc_info end up with "[]" and those without email
// with empty text; values already stored must come through untouched.
void TestDatabaseHelper::upgradesKeepTheCompanyRow_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("createTable");
    QTest::addColumn<QString>("insertRow");
    QTest::addColumn<QString>("expectedDocInfo");
    QTest::addColumn<QString>("expectedEmail");

    QTest::newRow("version 1, no server-address table")
        << 1
        << "CREATE TABLE company_info (id INTEGER PRIMARY KEY AUTOINCREMENT, company_name TEXT, abbr TEXT, country TEXT, "
           "default_customer TEXT, domain TEXT, currency TEXT, mobile_nos TEXT, slogan TEXT, address TEXT, updated_at TEXT)"
        << "INSERT INTO company_info (company_name, currency, mobile_nos) VALUES ('Old Shop', 'KES', '0700')"
        << "[]" << "";
    QTest::newRow("version 2")
        << 2
        << "CREATE TABLE company_info (id INTEGER PRIMARY KEY AUTOINCREMENT, company_name TEXT, abbr TEXT, country TEXT, "
           "default_customer TEXT, domain TEXT, currency TEXT, mobile_nos TEXT, slogan TEXT, address TEXT, updated_at TEXT)"
        << "INSERT INTO company_info (company_name, currency, mobile_nos) VALUES ('Old Shop', 'KES', '0700')"
        << "[]" << "";
    // Step 3's ALTER fails on the existing column; steps 4 and 5 still run and
    // the stored titles stay.
    QTest::newRow("version 2 that already has doc_info")
        << 2
        << "CREATE TABLE company_info (id INTEGER PRIMARY KEY AUTOINCREMENT, company_name TEXT, abbr TEXT, country TEXT, "
           "default_customer TEXT, domain TEXT, currency TEXT, mobile_nos TEXT, slogan TEXT, address TEXT, "
           "doc_info TEXT, updated_at TEXT)"
        << "INSERT INTO company_info (company_name, currency, mobile_nos, doc_info) VALUES ('Old Shop', 'KES', '0700', "
           "'[{\"document\":\"Sales Invoice\",\"title\":\"ORDER\"}]')"
        << "[{\"document\":\"Sales Invoice\",\"title\":\"ORDER\"}]" << "";
    // Has doc_info and email already, so only the full name and the header switch remain to be
    // added by the last step.
    QTest::newRow("version 4")
        << 4
        << "CREATE TABLE company_info (id INTEGER PRIMARY KEY AUTOINCREMENT, company_name TEXT, abbr TEXT, country TEXT, "
           "default_customer TEXT, domain TEXT, currency TEXT, mobile_nos TEXT, slogan TEXT, address TEXT, email TEXT, "
           "doc_info TEXT, updated_at TEXT)"
        << "INSERT INTO company_info (company_name, currency, mobile_nos, email, doc_info) VALUES ('Old Shop', 'KES', "
           "'0700', 'shop@old.test', '[{\"document\":\"Sales Invoice\",\"title\":\"ORDER\"}]')"
        << "[{\"document\":\"Sales Invoice\",\"title\":\"ORDER\"}]" << "shop@old.test";
}

void TestDatabaseHelper::upgradesKeepTheCompanyRow()
{
    QFETCH(int, version);
    QFETCH(QString, createTable);
    QFETCH(QString, insertRow);
    QFETCH(QString, expectedDocInfo);
    QFETCH(QString, expectedEmail);

    RawDb raw(m_paths->databaseFile());
    QVERIFY(raw.exec(createTable));
    // The address table belongs to files from version 2 on. For version 1 it is left out, so the
    // check for its machine column further down proves that the upgrade created it.
    if (version >= 2)
        QVERIFY(raw.exec(QStringLiteral("CREATE TABLE base_url_config (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                        "base_url TEXT, saved_at TEXT, version TEXT, machine TEXT)")));
    QVERIFY(raw.exec(insertRow));
    // The upgrade starts from this number, which SQLite leaves at 0 unless it is set. It must be
    // in place before the helper opens the file.
    QVERIFY(raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));

    // Has to exist before the opening, since the message about a failed step is logged while the
    // upgrade runs.
    LogCapture log;
    QVERIFY(QCoro::waitFor(m_db->database()));
    QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 5);
    QVERIFY(raw.columns(QStringLiteral("base_url_config")).contains(QStringLiteral("machine")));
    const QStringList cols = raw.columns(QStringLiteral("company_info"));
    for (const char *c : {"doc_info", "email", "custom_company_full_name", "show_header"})
        QVERIFY2(cols.contains(QLatin1String(c)), c);

    QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM company_info")).toInt(), 1);
    const QVariantMap row = raw.row(QStringLiteral("SELECT * FROM company_info"));
    QCOMPARE(row.value("company_name").toString(), QStringLiteral("Old Shop"));
    QCOMPARE(row.value("currency").toString(), QStringLiteral("KES"));
    QCOMPARE(row.value("mobile_nos").toString(), QStringLiteral("0700"));
    QCOMPARE(row.value("doc_info").toString(), expectedDocInfo);
    QCOMPARE(row.value("email").toString(), expectedEmail);
    // Added columns must be filled with empty text for the existing row; a plain ALTER TABLE
    // without a default would leave NULL there.
    QVERIFY(!row.value("email").isNull());
    QCOMPARE(row.value("custom_company_full_name").toString(), QString());
    QVERIFY(!row.value("custom_company_full_name").isNull());
    QCOMPARE(row.value("show_header").toString(), QStringLiteral("Yes"));
    // Only this row provokes a failing step. The checks above have already shown that the later
    // steps were carried out all the same.
    if (QTest::currentDataTag() == QLatin1String("version 2 that already has doc_info"))
        QVERIFY(log.contains(QStringLiteral("Upgrade step to version 3 failed")));

    // A save after the upgrade updates the same row.
    QVERIFY(save(parse(R"({"company_name":"Upgraded","show_header":"No"})")));
    QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM company_info")).toInt(), 1);
    QCOMPARE(load().value("company_name").toString(), QStringLiteral("Upgraded"));
}

// "Unchanged" refers to the tables and their content. The version number itself does change: the
// file comes in with 7 and is stamped 5 after the opening.
void TestDatabaseHelper::newerFileOpensUnchanged()
{
    RawDb raw(m_paths->databaseFile());
    QVERIFY(raw.exec(QStringLiteral("CREATE TABLE company_info (id INTEGER PRIMARY KEY AUTOINCREMENT, company_name TEXT, "
                                    "currency TEXT, future_column TEXT)")));
    QVERIFY(raw.exec(QStringLiteral("INSERT INTO company_info (company_name, currency) VALUES ('Future', 'USD')")));
    QVERIFY(raw.exec(QStringLiteral("PRAGMA user_version = 7")));

    QVERIFY(QCoro::waitFor(m_db->database()));
    QCOMPARE(raw.scalar(QStringLiteral("PRAGMA user_version")).toInt(), 5);
    QCOMPARE(raw.columns(QStringLiteral("company_info")),
             (QStringList{"id", "company_name", "currency", "future_column"}));
    // Missing columns are made up for when reading.
    const QJsonObject m = load();
    // The stored name comes through, while email, header switch, full name and doc_info have no
    // column here and take the same defaults as in a new file.
    QCOMPARE(m.value("company_name").toString(), QStringLiteral("Future"));
    QCOMPARE(m.value("email").toString(), QString());
    QCOMPARE(m.value("show_header").toString(), QStringLiteral("Yes"));
    QCOMPARE(m.value("custom_company_full_name").toString(), QString());
    QCOMPARE(m.value("doc_info").toArray(), QJsonArray());
}

void TestDatabaseHelper::saveUpsertsTheOneRow()
{
    QVERIFY(save(parse(R"({"company_name":"First","currency":"USD","email":"a@b.test"})")));
    // Sets the second save apart from the first, so that updated_at proves which of them wrote the
    // row: 10:00 becomes 10:05.
    m_clock.advance(std::chrono::minutes(5));
    QVERIFY(save(parse(R"({"company_name":"Second","doc_info":[{"document":"Sales Invoice","title":"ORDER"}]})")));

    RawDb raw(m_paths->databaseFile());
    QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM company_info")).toInt(), 1);
    const QVariantMap row = raw.row(QStringLiteral("SELECT * FROM company_info"));
    QCOMPARE(row.value("company_name").toString(), QStringLiteral("Second"));
    // A save writes the whole row: what the map lacks takes its default.
    QCOMPARE(row.value("currency").toString(), QStringLiteral("UGX"));
    QCOMPARE(row.value("email").toString(), QString());
    QCOMPARE(row.value("updated_at").toString(), QStringLiteral("2026-01-15T10:05:00.000"));

    const QJsonObject m = load();
    // The list was stored as text but must come back as a real array, not as a string holding
    // JSON.
    const QJsonArray expectedDocs{QJsonObject{{"document", "Sales Invoice"}, {"title", "ORDER"}}};
    QCOMPARE(m.value("doc_info").toArray(), expectedDocs);
    QVERIFY(m.contains("id"));
    QVERIFY(m.contains("updated_at"));
    QVERIFY(!m.contains("future_column"));
}

// Each row saves one map and names the column to look at. An absent member and an explicit null
// lead to the same default for doc_info, and a doc_info that is already text is stored as it is,
// not encoded a second time.
void TestDatabaseHelper::saveWritesTextForms_data()
{
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");

    QTest::newRow("doc_info list as JSON text")
        << QByteArray(R"({"doc_info":[{"document":"Sales Invoice","title":"ORDER"}]})") << "doc_info"
        << R"([{"document":"Sales Invoice","title":"ORDER"}])";
    QTest::newRow("doc_info absent") << QByteArray("{}") << "doc_info" << "[]";
    QTest::newRow("doc_info null") << QByteArray(R"({"doc_info":null})") << "doc_info" << "[]";
    QTest::newRow("doc_info text kept") << QByteArray(R"({"doc_info":"[1,2]"})") << "doc_info" << "[1,2]";
    QTest::newRow("currency absent") << QByteArray("{}") << "currency" << "UGX";
    QTest::newRow("show_header absent") << QByteArray("{}") << "show_header" << "Yes";
    // The figure does not fit in 32 bits, and a double printed with six digits would read
    // 2.567e+11. All twelve digits have to survive.
    QTest::newRow("number as text") << QByteArray(R"({"mobile_nos":256700123456})") << "mobile_nos" << "256700123456";
    // The name carries both kinds of quote and a piece of SQL, which must be stored as plain
    // characters and not take part in the statement.
    QTest::newRow("quotes stored verbatim")
        << QByteArray(R"({"company_name":"O'Brien\"; DROP TABLE company_info; --"})") << "company_name"
        << "O'Brien\"; DROP TABLE company_info; --";
    // The id in the map must not reach the table: the row created with the file keeps its 1.
    QTest::newRow("other members ignored") << QByteArray(R"({"id":99,"secret":"x"})") << "id" << "1";
}

void TestDatabaseHelper::saveWritesTextForms()
{
    QFETCH(QByteArray, map);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    QVERIFY(save(QJsonDocument::fromJson(map).object()));
    RawDb raw(m_paths->databaseFile());
    QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM company_info")).toInt(), 1);
    // A column name cannot be bound as a query parameter, so it is placed in the text; it comes
    // from the rows above.
    QCOMPARE(raw.scalar(QStringLiteral("SELECT %1 FROM company_info").arg(column)).toString(), expected);
}

// Covers the other half of a save: with no row to update, one has to be inserted. The file is
// opened first so that its starting row exists and can be deleted.
void TestDatabaseHelper::saveInsertsWhenTableIsEmpty()
{
    QVERIFY(QCoro::waitFor(m_db->database()));
    RawDb raw(m_paths->databaseFile());
    QVERIFY(raw.exec(QStringLiteral("DELETE FROM company_info")));
    const QJsonObject empty = load();
    QCOMPARE(empty, DatabaseHelper::defaultCompanyMap());
    // With no row behind it the default record carries no id, unlike a record read from the table.
    QVERIFY(!empty.contains("id"));

    QVERIFY(save(parse(R"({"company_name":"Fresh"})")));
    QCOMPARE(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM company_info")).toInt(), 1);
    QCOMPARE(load().value("company_name").toString(), QStringLiteral("Fresh"));
}

// The warning is reserved for text that cannot be parsed. NULL, empty text and the JSON word null
// all count as "no titles" and give an empty list silently. The invalid QVariant stands for SQL
// NULL.
void TestDatabaseHelper::storedDocInfoIsRead_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("warned");
    QTest::newRow("null text") << QVariant(QStringLiteral("null")) << QByteArray("[]") << false;
    QTest::newRow("empty text") << QVariant(QString(QLatin1String(""))) << QByteArray("[]") << false;
    QTest::newRow("SQL NULL") << QVariant() << QByteArray("[]") << false;
    QTest::newRow("not JSON") << QVariant(QStringLiteral("[{broken")) << QByteArray("[]") << true;
    QTest::newRow("a list") << QVariant(QStringLiteral(R"([{"document":"Sales Invoice","title":"ORDER"}])"))
                            << QByteArray(R"([{"document":"Sales Invoice","title":"ORDER"}])") << false;
}

void TestDatabaseHelper::storedDocInfoIsRead()
{
    QFETCH(QVariant, stored);
    QFETCH(QByteArray, expected);
    QFETCH(bool, warned);
    QVERIFY(QCoro::waitFor(m_db->database()));
    {
        RawDb raw(m_paths->databaseFile());
        // The text is placed between single quotes as it is, so a new row containing a single
        // quote would have to double it.
        QVERIFY(raw.exec(stored.isValid()
                             ? QStringLiteral("UPDATE company_info SET doc_info = '%1'").arg(stored.toString())
                             : QStringLiteral("UPDATE company_info SET doc_info = NULL")));
    }
    // Begins after the opening, so the check below sees only what the load itself logs.
    LogCapture log;
    const QJsonObject m = load();
    QCOMPARE(m.value("doc_info").toArray(), QJsonDocument::fromJson(expected).array());
    QCOMPARE(log.contains(QStringLiteral("Stored doc_info is not JSON")), warned);
}

void TestDatabaseHelper::unopenableDatabaseLeavesDefaults_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("folder cannot be created") << true;
    QTest::newRow("file is not a database") << false;
}

// Walks through everything the application does at start-up with a database that will not open:
// the error is kept, a load gives the defaults, a save reports failure, and the holder ends up
// with a usable record.
void TestDatabaseHelper::unopenableDatabaseLeavesDefaults()
{
    QFETCH(bool, folderIsAFile);
    if (folderIsAFile) {
        // A plain file with the folder's name keeps the folder from being created. Leaving the
        // block closes it, but it stays on disk.
        QFile blocker(QDir(m_dir->path()).filePath(QStringLiteral("Data")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QDir(m_dir->path()).mkpath(QStringLiteral("Data"));
        QFile garbage(QDir(m_dir->path()).filePath(QStringLiteral("Data/nuvex_pos.db")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // Long enough to be read as a page but without SQLite's header. SQLite looks at the
        // content only when a statement runs, so the failure comes after the file itself has been
        // opened.
        garbage.write(QByteArray(4096, 'x'));
    }

    LogCapture log;
    QVERIFY(!QCoro::waitFor(m_db->database()));
    QVERIFY(!m_db->lastError().isEmpty());
    QCOMPARE(load(), DatabaseHelper::defaultCompanyMap());
    QVERIFY(!save(parse(R"({"company_name":"Lost"})")));

    // Start-up goes on with the default record.
    CompanyHolder holder(*m_db);
    // The false result reports the failed opening; it does not mean that the holder is left
    // without a company, as the next checks show.
    QVERIFY(!QCoro::waitFor(holder.openAndLoad()));
    QCOMPARE(holder.currentCompany(), CompanyInfo());
    QCOMPARE(holder.currentCompany().currency, QStringLiteral("UGX"));
    QVERIFY(holder.currentCompany().showCompanyHeader());
    QVERIFY(log.contains(QStringLiteral("Cannot open the database")));
}

// A failure must not be remembered: once the obstacle is gone, the same helper opens the file on
// the next call, without being rebuilt.
void TestDatabaseHelper::failedOpenIsRetried()
{
    QFile blocker(QDir(m_dir->path()).filePath(QStringLiteral("Data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // Closed before it is removed below, as some platforms refuse to delete a file that is still
    // open.
    blocker.close();
    QVERIFY(!QCoro::waitFor(m_db->database()));

    QVERIFY(QFile::remove(blocker.fileName()));
    QVERIFY(QCoro::waitFor(m_db->database()));
    QVERIFY(m_db->isOpen());
    // The default currency shows that the late opening also created the tables and the starting
    // row.
    QCOMPARE(load().value("currency").toString(), QStringLiteral("UGX"));
}

QTEST_GUILESS_MAIN(TestDatabaseHelper)
#include "tst_DatabaseHelper.moc"
