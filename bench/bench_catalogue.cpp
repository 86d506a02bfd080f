// Catalogue download and cache with a large catalogue, run on demand:
//   bench_catalogue [--items 50000] [--description-length 0]
// The sample server runs as a child process (the sample-server program built
// beside this one), so the CPU time measured here is the client's alone:
// network handling, page checks, and the encoding and decoding on workers.
#include "FixedSession.h"
#include "RecordingNotifier.h"
#include "SampleBackend.h"
#include "core/api/ApiClient.h"
#include "core/catalogue/ItemCatalogueBinary.h"
#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/platform/Clock.h"
#include "core/storage/PreferenceStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <qcorotask.h>
#include <sys/resource.h>

namespace {

// Starts the server as a child, waits for the address it prints, warms it up with one count
// request, then times a full fetch, three store-and-load rounds and five loads of each stored
// form. Asynchronous calls are driven with QCoro::waitFor, which keeps the event loop turning, so
// StallMeter's timer can show when it did not. CPU time and memory are read for the whole process,
// worker threads included. The order of steps matters: peak memory only grows, so it is printed
// once before the bench makes copies of its own. The downloaded items are then the reference that
// later loads are checked against.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// On Linux ru_maxrss is in kilobytes, so 204800 comes out as 200. It is a high-water mark that
// never falls: a reading covers everything since the process started, not just the latest step.
long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// The store's file and its write-ahead log on disk, beside what its rows hold.
QString storeSizes(const QString &file)
{
    // These stay at zero when the file cannot be opened or a query fails, so the summary is still
    // printed.
    qint64 held = 0;
    qint64 freePages = 0;
    qint64 pages = 0;
    {
        // The connection has its own name to stay apart from the store's. The enclosing block
        // matters: the database handle and the query must be gone before removeDatabase, or Qt
        // warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-sizes"));
        db.setDatabaseName(file);
        // Keeps this second connection from writing to the file the store still has open. Options
        // take effect only when set before open().
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // length() of text counts characters, while of a blob it counts bytes, hence the
            // casts: an "é" stored as UTF-8 counts as 2. With no rows the sum is NULL, which reads
            // as 0.
            if (q.exec(QStringLiteral("SELECT sum(length(CAST(key AS BLOB)) + length(CAST(value AS BLOB))) FROM prefs"))
                && q.next())
                held = q.value(0).toLongLong();
            // Free pages belong to the file but hold no data, which helps explain a file larger
            // than its rows.
            if (q.exec(QStringLiteral("PRAGMA freelist_count")) && q.next())
                freePages = q.value(0).toLongLong();
            if (q.exec(QStringLiteral("PRAGMA page_count")) && q.next())
                pages = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-sizes"));
    // Decimal megabytes, so 2500000 bytes gives "2.5"; the resident memory figures divide by 1024
    // instead.
    auto mb = [](qint64 bytes) { return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1); };
    // The first arg() call fills %1 to %3 together, and the next two fill the lowest markers left,
    // %4 and then %5. If there is no log file, QFileInfo gives size 0 and the WAL shows as 0.0 MB.
    return QStringLiteral("store %1 MB, WAL %2 MB, holding %3 MB (%4 of %5 pages free)")
        .arg(mb(QFileInfo(file).size()), mb(QFileInfo(file + QStringLiteral("-wal")).size()), mb(held))
        .arg(freePages)
        .arg(pages);
}

// Unlike the peak figure this one can go down. It returns -1 when the proc file cannot be opened.
long currentRssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field of statm is the resident size in pages, counted here as 4 KiB each: 25600
    // pages make 100 MB. A missing field reads as 0.
    return parts.value(1).toLong() * 4096 / (1024 * 1024);
}

// The longest time the event loop did not run a 1 ms timer.
class StallMeter
{
public:
    // Each tick measures the gap since the tick before it and keeps the largest. The timer's own
    // interval is part of the gap, so an idle loop shows about 1 ms, not 0.
    StallMeter()
    {
        // The default coarse type may shift ticks to save wake-ups, which would blur the gaps
        // being measured.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            // BENCH_STALLS=1 lists every stall over 20 ms, to match with a log.
            if (qEnvironmentVariableIsSet("BENCH_STALLS") && now - m_last > 20000000)
                qInfo("stall of %.1f ms, ending %.3f s after the meter started", double(now - m_last) / 1e6,
                      double(now) / 1e9);
            // Takes the reading from the top of the tick, so time spent printing a stall counts
            // towards the next gap.
            m_last = now;
        });
    }
    // Clears the previous result, so one meter serves several phases in turn. With the clock
    // restarted and m_last at 0, the first gap runs from this call to the first tick.
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Gives the longest gap closed by a tick since start(), turned from nanoseconds to
    // milliseconds: 37500000 becomes 37.5.
    double stopMs()
    {
        m_timer.stop();
        return static_cast<double>(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    // Nanoseconds on m_clock at the latest tick, or 0 before the first one.
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace

// Returns 1 when the server does not start, prints no address or fails the warm-up request. A
// failed store or a mismatched read later on is only printed, and the exit code stays 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption itemsOpt(QStringLiteral("items"), QStringLiteral("Catalogue size."), QStringLiteral("count"),
                                QStringLiteral("50000"));
    QCommandLineOption descriptionOpt(QStringLiteral("description-length"),
                                      QStringLiteral("Every item's description written out to this many characters."),
                                      QStringLiteral("characters"), QStringLiteral("0"));
    parser.addOption(itemsOpt);
    parser.addOption(descriptionOpt);
    parser.addHelpOption();
    parser.process(app);
    // Text that is not a number gives 0. The parsed value goes both to the server and into the
    // heading, so the two agree.
    const int size = parser.value(itemsOpt).toInt();
    QTextStream out(stdout);

    // Its destructor kills a child that is still running, so the early returns below leave no
    // server behind.
    QProcess server;
    server.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sample-server")));
    server.setArguments({QStringLiteral("--items"), QString::number(size), QStringLiteral("--description-length"),
                         parser.value(descriptionOpt)});
    server.start();
    if (!server.waitForStarted(5000)) {
        out << "cannot start " << server.program() << " (build the sample-server target)\n";
        return 1;
    }
    QString baseUrl;
    const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
    // A large catalogue's shop takes the server a while to set up on a busy machine.
    while (baseUrl.isEmpty() && server.waitForReadyRead(60000)) {
        const auto m = listening.match(QString::fromUtf8(server.readAll()));
        if (m.hasMatch())
            baseUrl = m.captured(1);
    }
    if (baseUrl.isEmpty()) {
        out << "the sample server did not start\n";
        return 1;
    }

    // Declared before the store, so it is destroyed after it and the folder is removed once the
    // store is gone. Each run of the bench thus begins with an empty store.
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath(QStringLiteral("prefs.db")));
    QNetworkAccessManager nam;
    SystemClock clock;
    ApiClient api(nam, clock);
    RecordingNotifier notifier;
    FixedSession session;
    session.base = baseUrl;
    session.creds = {QString::fromLatin1(SampleBackend::kApiKey), QString::fromLatin1(SampleBackend::kApiSecret),
                     QString::fromLatin1(SampleBackend::kSessionId)};
    // Declared after the client, store, clock and notifier it is given, so it is destroyed before
    // them.
    ItemFetchService service(api, prefs, clock, &notifier);
    QObject screen;
    StallMeter stalls;

    // The server builds its catalogue on the first call: not part of the figures.
    {
        ApiRequest warm = ApiRequest::get(QStringLiteral("item.get_item_count"));
        // The client was built without a session, so the request itself carries the address and
        // credentials.
        warm.baseUrl = baseUrl;
        warm.credentials = session.creds;
        // main never calls app.exec(); waitFor runs the event loop until the reply is in.
        const ApiReply reply = QCoro::waitFor(api.send(std::move(warm)));
        if (!reply.ok()) {
            out << "warm-up failed: " << reply.errorMessage << "\n";
            return 1;
        }
    }

    // Read after the warm-up, so the client's network set-up is already in the baseline.
    const long rssBefore = currentRssMb();
    out << "catalogue: " << size << " items from the sample server (child process) at " << baseUrl << "\n";

    // 1. Full download: pages of 500 in pairs, staging, final store.
    double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    stalls.start();
    const FetchResult result = QCoro::waitFor(service.fetchAllItems(session, &screen, true, true));
    const double downloadStall = stalls.stopMs();
    const double downloadSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const double downloadCpu = cpuSeconds() - cpu0;
    out << "download: " << result.message << " (success " << result.success << ")\n";
    out << QStringLiteral("  full download (incl. staging and final store): %1 s wall, %2 s client CPU\n")
               .arg(downloadSeconds, 0, 'f', 2)
               .arg(downloadCpu, 0, 'f', 2);
    out << QStringLiteral("  longest event-loop stall during the download: %1 ms\n").arg(downloadStall, 0, 'f', 1);
    out << "  memory after download: " << currentRssMb() << " MB resident (" << rssBefore << " MB before)\n";
    // Download, staging and the final store are the till's own work; what follows adds the bench's copies.
    out << "  peak memory during download and caching: " << peakRssMb() << " MB resident\n";
    out << "  on disk after the download: " << storeSizes(prefs.filePath()) << "\n";

    // 2. Cache write and read of the whole catalogue.
    ItemCatalogueCache &cache = service.cache();
    // QList shares its data on copy, so this adds no second catalogue to memory.
    const QList<ItemRecord> items = result.items;
    QElapsedTimer t;
    double encodeOnly = 0;
    {
        // Measured, then let go: the bench's own copy is not the till's memory.
        t.start();
        // Encoding on this thread alone gives the figure printed beside the cache's write time.
        const QString text = ItemCatalogueCache::encodeItemsJson(items);
        encodeOnly = static_cast<double>(t.nsecsElapsed()) / 1e6;
        out << "  JSON text: " << text.size() << " characters, "
            << ItemCatalogueCache::splitJsonIntoChunks(text).size() << " pieces\n";
    }

    double worstWrite = 0;
    double worstRead = 0;
    double writeStall = 0;
    double readStall = 0;
    // Every round writes and then reads under the same user key. The worst value of each figure is
    // kept, because it is held against a limit.
    for (int round = 0; round < 3; ++round) {
        stalls.start();
        t.restart();
        const bool stored = QCoro::waitFor(cache.store(session.userKey(), items, false));
        worstWrite = std::max(worstWrite, static_cast<double>(t.nsecsElapsed()) / 1e6);
        writeStall = std::max(writeStall, stalls.stopMs());
        if (!stored)
            out << "  store failed\n";

        stalls.start();
        t.restart();
        const std::optional<QList<ItemRecord>> loaded = QCoro::waitFor(cache.load(session.userKey()));
        worstRead = std::max(worstRead, static_cast<double>(t.nsecsElapsed()) / 1e6);
        readStall = std::max(readStall, stalls.stopMs());
        // An empty optional is tested first, as its size cannot be asked for. Only the counts are
        // compared, so this catches a lost or cut catalogue, not a changed field.
        if (!loaded || loaded->size() != items.size())
            out << "  read back a different catalogue\n";
    }
    out << QStringLiteral("  cache encode+write: %1 ms (worst of 3, encoding on the workers; on one thread it takes %2 ms)  [limit 600 ms]\n")
               .arg(worstWrite, 0, 'f', 0)
               .arg(encodeOnly, 0, 'f', 0);
    out << QStringLiteral("  cache read+decode:  %1 ms (worst of 3)  [limit 400 ms]\n").arg(worstRead, 0, 'f', 0);
    out << "  on disk after storing it three more times: " << storeSizes(prefs.filePath()) << "\n";
    out << QStringLiteral("  longest event-loop stall: %1 ms while writing, %2 ms while reading  [limit 50 ms]\n")
               .arg(writeStall, 0, 'f', 1)
               .arg(readStall, 0, 'f', 1);

    // Reads of the stored form and of the JSON text earlier builds stored
    // (pieces written as they wrote them): medians of 5, wall and process CPU.
    auto medianReads = [&](const char *label) {
        QList<double> wallMs;
        QList<double> cpuMs;
        for (int round = 0; round < 5; ++round) {
            const double c0 = cpuSeconds();
            t.restart();
            const std::optional<QList<ItemRecord>> loaded = QCoro::waitFor(cache.load(session.userKey()));
            wallMs << static_cast<double>(t.nsecsElapsed()) / 1e6;
            cpuMs << (cpuSeconds() - c0) * 1000;
            if (!loaded || loaded->size() != items.size())
                out << "  read back a different catalogue\n";
        }
        // Wall and CPU times are sorted apart, so the two medians may come from different reads.
        // Index 2 is the middle of five: 40, 42, 45, 50, 90 gives 45.
        std::sort(wallMs.begin(), wallMs.end());
        std::sort(cpuMs.begin(), cpuMs.end());
        out << QStringLiteral("  %1 read+decode: median %2 ms wall, %3 ms CPU (5 reads)\n")
                   .arg(QLatin1String(label))
                   .arg(wallMs.at(2), 0, 'f', 0)
                   .arg(cpuMs.at(2), 0, 'f', 0);
    };
    // Encoded here only to print its size; the reads that follow use what the last round above
    // stored.
    out << "  compact form: " << ItemCatalogueBinary::encode(items).size() << " bytes\n";
    medianReads("compact form");
    {
        const QStringList pieces = ItemCatalogueCache::splitJsonIntoChunks(ItemCatalogueCache::encodeItemsJson(items));
        PreferenceStore::Batch batch;
        // The count and the pieces go into one batch and must agree: three pieces mean a count of
        // "3" and keys for indexes 0 to 2.
        batch.strings.append({ItemCatalogueCache::chunksCountKey(session.userKey()), QString::number(pieces.size())});
        for (int i = 0; i < pieces.size(); ++i)
            batch.strings.append({ItemCatalogueCache::chunkKey(session.userKey(), i), pieces.at(i)});
        if (!prefs.apply(batch))
            out << "  writing the JSON form failed\n";
    }
    medianReads("JSON text (earlier form)");
    out << "  peak memory (max resident set): " << peakRssMb() << " MB\n";
    // Puts the results out before the wait for the server, which can take up to three seconds.
    out.flush();

    server.terminate();
    server.waitForFinished(3000);
    return 0;
}
