// Starting over a large settings store written by an older version (no free
// pages given back): how long the store takes to open (the window waits for
// that), then the rewrite that gives its room back after the start, with the
// till writing every 500 ms meanwhile (--every N) and the event loop watched by a 5 ms
// timer. 300 MB of catalogue rows and 15 MB of freed pages (or --mb N).
//
//   QT_QPA_PLATFORM=offscreen build/<release>/bench_store_start [--mb 1200] [--every 50]
#include "core/storage/PreferenceStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <qcorotask.h>

namespace {

// A store as older versions left it: auto_vacuum off, the catalogue's rows
// live, and a former catalogue's pages freed but kept.
bool makeOldStore(const QString &file, int liveMb)
{
    const QString name = QStringLiteral("bench-old-store");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QSqlQuery q(db);
        ok = db.open() && q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) &&
             q.exec(QStringLiteral("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value TEXT)")) &&
             q.exec(QStringLiteral("INSERT INTO prefs VALUES('userEmail', 's', 'ann@shop.ug')"));
        ok = ok && db.transaction();
        // 4 MB per row, as the catalogue's pages are kept.
        for (int i = 0; ok && i < liveMb / 4; ++i)
            ok = q.exec(QStringLiteral("INSERT INTO prefs VALUES('cached_items_ann_%1', 's', hex(randomblob(2097152)))").arg(i));
        ok = ok && q.exec(QStringLiteral("INSERT INTO prefs VALUES('former', 's', hex(randomblob(%1)))").arg(liveMb * 1024 * 1024 / 20)) &&
             db.commit() && q.exec(QStringLiteral("DELETE FROM prefs WHERE key = 'former'")) &&
             q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int mb = 300;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--mb")); at >= 0 && at + 1 < args.size())
        mb = std::max(8, args.at(at + 1).toInt());
    int every = 500; // ms between two of the till's writes
    if (const qsizetype at = args.indexOf(QStringLiteral("--every")); at >= 0 && at + 1 < args.size())
        every = std::max(5, args.at(at + 1).toInt());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.db"));
    if (!makeOldStore(file, mb)) {
        std::fprintf(stderr, "could not make the old store\n");
        return 1;
    }
    const qint64 before = QFileInfo(file).size();

    QElapsedTimer timer;
    timer.start();
    auto prefs = std::make_unique<PreferenceStore>(file);
    const qint64 openMs = timer.elapsed();

    // The till goes on writing while the room is given back.
    qint64 worstWriteMs = 0;
    int writes = 0;
    QTimer writer;
    writer.setInterval(every);
    QObject::connect(&writer, &QTimer::timeout, [&] {
        QElapsedTimer w;
        w.start();
        prefs->setString(QStringLiteral("heartbeat"), QString::number(++writes));
        worstWriteMs = std::max(worstWriteMs, w.elapsed());
    });
    qint64 worstLateMs = 0;
    QElapsedTimer tick;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        worstLateMs = std::max(worstLateMs, tick.elapsed() - 5);
        tick.restart();
    });
    tick.start();
    writer.start();
    watch.start();

    // A second of the till's writes before the rewrite, for comparison.
    {
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const qint64 worstWriteBeforeMs = worstWriteMs;
    const qint64 worstLateBeforeMs = worstLateMs;
    const int writesBefore = writes;
    worstWriteMs = worstLateMs = 0;

    timer.restart();
    const PreferenceStore::SpaceGiveBack result = QCoro::waitFor(prefs->giveSpaceBackAfterStart());
    const qint64 giveBackMs = timer.elapsed();
    writer.stop();
    watch.stop();

    std::printf("old store: %.1f MB, opened in %lld ms (the window waits only for this)\n", before / 1048576.0,
                static_cast<long long>(openMs));
    std::printf("room given back: %s in %lld ms, %.1f MB -> %.1f MB\n",
                result == PreferenceStore::SpaceGiveBack::Done ? "done" : "not done", static_cast<long long>(giveBackMs),
                before / 1048576.0, QFileInfo(file).size() / 1048576.0);
    std::printf("before it: %d writes, the slowest %lld ms; the event loop at most %lld ms late\n", writesBefore,
                static_cast<long long>(worstWriteBeforeMs), static_cast<long long>(worstLateBeforeMs));
    std::printf("meanwhile: %d writes, the slowest %lld ms; the event loop at most %lld ms late\n", writes - writesBefore,
                static_cast<long long>(worstWriteMs), static_cast<long long>(worstLateMs));
    prefs.reset();
    QThreadPool::globalInstance()->waitForDone(); // the replaced file's removal
    return result == PreferenceStore::SpaceGiveBack::Done ? 0 : 1;
}
