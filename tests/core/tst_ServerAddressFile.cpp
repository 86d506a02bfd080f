/*
 * Checks how a server address is cleaned up, written to disk and read back, including damaged
 * files and failing writes. The tests that touch the disk each build a fresh temporary folder,
 * paths and clock, so no test depends on what another one left behind. Slots ending in _data fill
 * the rows that Qt Test feeds one by one to the slot of the same name without the suffix.
 */
#include "ManualClock.h"
#include "StoreFaults.h"
#include "core/platform/AppPaths.h"
#include "core/storage/ServerAddressFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

class TestServerAddressFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalise_data();
    void normalise();
    void roundTripWritesAllMembers();
    void damagedFileIsNoAddress_data();
    void damagedFileIsNoAddress();
    void unwritableFolderFails();
    void aFullDiskKeepsTheSavedAddress_data();
    void aFullDiskKeepsTheSavedAddress();
};

void TestServerAddressFile::normalise_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bare host") << "shop.example.com" << "https://shop.example.com";
    QTest::newRow("http kept") << "http://10.0.0.5:8000" << "http://10.0.0.5:8000";
    QTest::newRow("https kept") << "https://erp.example.com" << "https://erp.example.com";
    // Blanks have to go before the slash: with the blank and tab still at the end, the slash would
    // not be the last character.
    QTest::newRow("blanks and slash") << "  https://erp.example.com/ \t" << "https://erp.example.com";
    // At most one trailing slash is removed, so two slashes leave one.
    QTest::newRow("one slash only") << "https://erp.example.com//" << "https://erp.example.com/";
    QTest::newRow("upper-case scheme is not a scheme") << "HTTP://x.com" << "https://HTTP://x.com";
    QTest::newRow("bare host with slash") << "erp.example.com/" << "https://erp.example.com";
}

void TestServerAddressFile::normalise()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(ServerAddressFile::normalise(input), expected);
}

void TestServerAddressFile::roundTripWritesAllMembers()
{
    QTemporaryDir dir;
    AppPaths paths(dir.path());
    ManualClock clock;
    ServerAddressFile file(paths, clock);
    QVERIFY(!file.isSet());
    QVERIFY(!file.load());

    const auto saved = file.save(QStringLiteral(" erp.example.com/ "));
    // save() hands back the normalised address, not the text it was given. A failed save would
    // compare as an empty string.
    QCOMPARE(saved.value_or(QString()), QStringLiteral("https://erp.example.com"));
    QVERIFY(file.filePath().endsWith(QStringLiteral("Config/nuvex_pos_config.json")));

    QFile f(file.filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Compares raw bytes, so member order, compact spacing and milliseconds are all fixed. A
    // QJsonObject written back sorts its keys and would put "machine" before "saved_at". The time
    // comes from the ManualClock.
    QVERIFY(raw.startsWith("{\"base_url\":\"https://erp.example.com\",\"saved_at\":\"2026-01-15T10:00:00.000\""));
    const QJsonObject o = QJsonDocument::fromJson(raw).object();
    QCOMPARE(o.value("version").toString(), QStringLiteral("1.0"));
    // The value depends on the computer running the test, so it can only be checked for being
    // present.
    QVERIFY(!o.value("machine").toString().isEmpty());

    // A second object has to get the address from disk, as it shares no memory with the one that
    // saved it.
    ServerAddressFile again(paths, clock);
    QCOMPARE(again.load().value_or(QString()), QStringLiteral("https://erp.example.com"));
    QVERIFY(again.isSet());
}

void TestServerAddressFile::damagedFileIsNoAddress_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("loads");
    QTest::newRow("not json") << QByteArray("base_url=https://x") << false;
    QTest::newRow("truncated") << QByteArray("{\"base_url\":\"https://x") << false;
    QTest::newRow("a list") << QByteArray("[\"https://x\"]") << false;
    QTest::newRow("number") << QByteArray("{\"base_url\":42}") << false;
    QTest::newRow("missing") << QByteArray("{\"version\":\"1.0\"}") << false;
    // An empty address is still a readable one: load() returns a value, while isSet() stays false.
    QTest::newRow("empty text") << QByteArray("{\"base_url\":\"\"}") << true;
}

void TestServerAddressFile::damagedFileIsNoAddress()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    AppPaths paths(dir.path());
    ManualClock clock;
    ServerAddressFile file(paths, clock);
    QFile f(file.filePath());
    // QFile creates no folders, so the Config folder must exist by now.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QCOMPARE(file.load().has_value(), loads);
    QVERIFY(!file.isSet());
}

void TestServerAddressFile::unwritableFolderFails()
{
    QTemporaryDir dir;
    AppPaths paths(dir.path());
    ManualClock clock;
    ServerAddressFile file(paths, clock);
    QVERIFY(file.save(QStringLiteral("https://old.example.com")));
    // A folder where the file should be: the write must fail and say so.
    QFile::remove(file.filePath());
    // mkpath() turns the file's own path into a folder, which needs the old file removed first.
    QVERIFY(QDir().mkpath(file.filePath()));
    QString error;
    QVERIFY(!file.save(QStringLiteral("https://new.example.com"), &error));
    QVERIFY(!error.isEmpty());
}

void TestServerAddressFile::aFullDiskKeepsTheSavedAddress_data()
{
    QTest::addColumn<bool>("noRoom"); // no room left in the folder, else no file of this program may grow

    QTest::newRow("no room left") << true;
    QTest::newRow("no file may grow") << false;
}

// The new address does not reach the disk: saving says so, and the address
// saved before stays as it was instead of an empty file taking its place.
void TestServerAddressFile::aFullDiskKeepsTheSavedAddress()
{
    QFETCH(bool, noRoom);
    QTemporaryDir dir;
    AppPaths paths(dir.path());
    ManualClock clock;
    ServerAddressFile file(paths, clock);
    QVERIFY(file.save(QStringLiteral("https://old.example.com")));
    QFile f(file.filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed here because the same QFile is opened again after the failed save.
    f.close();

    QString error;
    std::optional<QString> saved;
    {
        // Whichever fault is emplaced is destroyed at the closing brace, before the checks read
        // the file back.
        std::optional<NoRoomLeft> noRoomLeft;
        std::optional<FullDisk> full;
        if (noRoom)
            noRoomLeft.emplace(file.directory());
        else
            full.emplace();
        saved = file.save(QStringLiteral("https://new.example.com"), &error);
    }
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(ServerAddressFile(paths, clock).load().value_or(QString()), QStringLiteral("https://old.example.com"));
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(file.directory()).entryList(QDir::Files), QStringList{QFileInfo(file.filePath()).fileName()});
}

QTEST_GUILESS_MAIN(TestServerAddressFile)
#include "tst_ServerAddressFile.moc"
