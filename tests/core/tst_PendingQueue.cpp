#include "LogCapture.h"
#include "SaleTestEnv.h"
#include "StoreFaults.h"
#include "UnsureSaleAnswers.h"

#include <QDir>

#include <QSignalSpy>
#include <QtTest>
#include <qcorotask.h>
#include <qcorosignal.h>

using namespace SaleTest;
using Outcome = PendingSyncSummary::Outcome;
using RetryOutcome = PendingRetryResult::Outcome;

namespace {

FakeResponse refusal(const QString &html)
{
    QJsonObject message;
    message.insert(QStringLiteral("status"), QStringLiteral("error"));
    message.insert(QStringLiteral("error"), html);
    return FakeResponse::message(message);
}

FakeResponse accepted()
{
    QJsonObject invoice;
    invoice.insert(QStringLiteral("name"), QStringLiteral("ACC-SINV-2026-00001"));
    invoice.insert(QStringLiteral("antifake_code"), QStringLiteral("12345678901"));
    QJsonObject message;
    message.insert(QStringLiteral("status"), QStringLiteral("success"));
    message.insert(QStringLiteral("invoice"), invoice);
    return FakeResponse::message(message);
}

// A probe whose answer waits until the test releases it.
class GatedProbe final : public QObject, public InternetProbe
{
    Q_OBJECT
public:
    QCoro::Task<bool> checkInternetConnection() override
    {
        ++m_checks;
        const std::optional<bool> online = co_await qCoro(this, &GatedProbe::released);
        co_return online.value_or(false);
    }
    int checks() const { return m_checks; }
Q_SIGNALS:
    void released(bool online);

private:
    int m_checks = 0;
};

QStringList messages(const RecordingNotifier &n)
{
    return n.messages();
}

// How often the sample shop booked each sale, by pendingId.
QHash<QString, int> bookings(Env &env)
{
    QHash<QString, int> out;
    for (const SampleInvoicesState::Posted &p : sampleInvoices(*env.backend).posted)
        ++out[Json::text(p.body.value(QLatin1String("pendingId")))];
    return out;
}

QStringList queuedIds(const PendingQueue &queue)
{
    QStringList out;
    for (const QJsonObject &r : queue.records())
        out.append(PendingTransaction::pendingIdOf(r));
    return out;
}

// The sample shop's sale route, with something done once right after it
// booked a sale (before its answer leaves).
void afterTheFirstBooking(Env &env, std::function<void()> then)
{
    const FakeHandler shop = env.server.route("POST", function());
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    env.server.onMethod("POST", function(), [shop, pending](const FakeRequest &req) {
        FakeResponse answer = shop(req);
        if (*pending)
            std::exchange(*pending, {})();
        return answer;
    });
}

} // namespace

class TestPendingQueue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void run_data();
    void run();
    void failedEntriesArePostedByEveryRun();
    void failureOfARunWhoseScreenWentIsStillTold();
    void secondRunWhileOneRunsDoesNothing();
    void secondRunWhileTheProbeRunsDoesNothing();

    void saleQueuedDuringARunIsKept();
    void entryDeletedDuringARunNeverComesBack();
    void entryAcceptedByAManualRetryIsNotPostedAgain();
    void retryOfAnEntryInFlightIsRefused();
    void retryOfAnEntryThatLeftIsNotPosted();
    void acceptedEntryLeavesMemoryEvenWhenTheStoreRefuses();
    void everyQueuedSaleIsSentOnceWhereTheStoreCannotBeWritten_data();
    void everyQueuedSaleIsSentOnceWhereTheStoreCannotBeWritten();
    void nothingIsSentWhereItsSendingCannotBeRecorded_data();
    void nothingIsSentWhereItsSendingCannotBeRecorded();
    void aSaleSentWhileItsSendingCannotBeNotedIsNeverSentAgain_data();
    void aSaleSentWhileItsSendingCannotBeNotedIsNeverSentAgain();
    void aSaleSentWhereNothingCanRecordItStopsTheRun();
    void aSaleIsPostedOnlyOnceItsNoteIsOnTheDisk_data();
    void aSaleIsPostedOnlyOnceItsNoteIsOnTheDisk();
    void noStartPostsASaleAgainWhileTheDiskIsFull_data();
    void noStartPostsASaleAgainWhileTheDiskIsFull();
    void aPostThatNeverSettledWaitsForTheCashier_data();
    void aPostThatNeverSettledWaitsForTheCashier();
    void aSaleWhoseAnswerWasLostWaitsForTheCashier_data();
    void aSaleWhoseAnswerWasLostWaitsForTheCashier();
    void aLostAnswerIsToldAsASaleToCheckNotAsAFailure_data();
    void aLostAnswerIsToldAsASaleToCheckNotAsAFailure();
    void queuingFailsCleanlyWhenTheStoreRefuses();
    void storeSignalFiringAgainDoesNotDisturbAWait();
    void saleIsPostedOnlyOnceStored_data();
    void saleIsPostedOnlyOnceStored();

    void manualRetry();
    void manualRetryOffline();
    void removeAndWriteBack();
    void byteOrderMarksReadBackAsQueued();
    void unreadableEntriesStayStored();
    void startUpLoadNormalisesWithoutWriting();
    void pendingIdsNeverRepeat();
    void printCount();
};

// ---------------------------------------------------------------- the run table

void TestPendingQueue::run_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QList<int>>("refused"); // positions the server refuses
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("expectedMessages");
    QTest::addColumn<bool>("summaryIsError");
    QTest::addColumn<QStringList>("remaining");

    const QString syncing = QStringLiteral("Syncing pending transactions...");
    QTest::newRow("empty") << true << 0 << QList<int>{} << int(Outcome::Empty)
                           << QStringList{syncing, QStringLiteral("No pending transactions to sync")} << false
                           << QStringList{};
    QTest::newRow("offline") << false << 3 << QList<int>{} << int(Outcome::Offline)
                             << QStringList{QStringLiteral("No internet connection. Cannot sync.")} << true
                             << QStringList{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")};
    QTest::newRow("all accepted") << true << 3 << QList<int>{} << int(Outcome::Completed)
                                  << QStringList{syncing, QStringLiteral("Sync completed: 3 succeeded")} << false
                                  << QStringList{};
    QTest::newRow("second refused") << true << 3 << QList<int>{1} << int(Outcome::Completed)
                                    << QStringList{syncing, QStringLiteral("Sync completed: 2 succeeded, 1 failed")}
                                    << true << QStringList{QStringLiteral("1002")};
    QTest::newRow("all refused") << true << 3 << QList<int>{0, 1, 2} << int(Outcome::Completed)
                                 << QStringList{syncing, QStringLiteral("Sync failed: 3 transactions failed")} << true
                                 << QStringList{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")};
}

void TestPendingQueue::run()
{
    QFETCH(bool, online);
    QFETCH(int, entries);
    QFETCH(QList<int>, refused);
    QFETCH(int, outcome);
    QFETCH(QStringList, expectedMessages);
    QFETCH(bool, summaryIsError);
    QFETCH(QStringList, remaining);
    const QString syncing = QStringLiteral("Syncing pending transactions...");

    Env env;
    QList<QJsonObject> records;
    QStringList ids;
    for (int i = 0; i < entries; ++i) {
        ids.append(QString::number(1001 + i));
        QJsonObject r = queuedSale(ids.last());
        if (i == 1)
            r.insert(QStringLiteral("state"), QStringLiteral("failed")); // a run does not look at state
        records.append(r);
    }
    if (entries > 0)
        env.store(records);
    env.makeQueue();
    env.probe.setOnline(online);
    env.server.onMethod("POST", function(), [&](const FakeRequest &req) {
        const int at = ids.indexOf(Json::text(req.json().value(QLatin1String("pendingId"))));
        return refused.contains(at) ? refusal(QStringLiteral("<p>Stock of <b>Sugar</b> is not enough</p>")) : accepted();
    });
    QSignalSpy published(env.queue.get(), &PendingQueue::pendingTransactionsChanged);

    PendingPresenter presenter{&env.notifier, {}};
    const PendingSyncSummary summary = QCoro::waitFor(env.queue->syncPendingTransactions(presenter));

    QCOMPARE(int(summary.outcome), outcome);
    QCOMPARE(messages(env.notifier), expectedMessages);
    // The run's steps and its outcome share one toast; a step is not a success.
    for (const RecordingNotifier::Shown &shown : env.notifier.shown()) {
        QCOMPARE(shown.options.work, QString::fromLatin1(PendingPresenter::kSyncWork));
        QCOMPARE(shown.options.inProgress, shown.message == syncing);
    }
    QCOMPARE(env.notifier.lastShown().options.isError, summaryIsError);
    QCOMPARE(env.notifier.lastShown().options.durationMs, 5000);
    QVERIFY(!env.queue->isSyncing());
    QCOMPARE(env.storedIds(), remaining);
    QCOMPARE(summary.failed, online ? int(refused.size()) : 0);
    QCOMPARE(summary.succeeded, online ? entries - int(refused.size()) : 0);
    if (!online) {
        QCOMPARE(env.server.requestsTo(function()).size(), 0);
        QCOMPARE(env.stored(), [&] {
            QStringList t;
            for (const auto &r : records)
                t << text(r);
            return t;
        }());
        return;
    }
    if (entries == 0) {
        // Nothing to post: the store is not written.
        QVERIFY(!env.profile.prefs->contains(QString::fromLatin1(PendingTransaction::kStoreKey)));
        return;
    }
    // Every entry was posted once, oldest first, with the queue's own keys in the body.
    QCOMPARE(env.postedIds(), ids);
    QCOMPARE(env.server.requestsTo(function()).at(1).json().value(QLatin1String("state")).toString(),
             QStringLiteral("failed"));
    for (const QString &id : remaining) {
        const QJsonObject r = *env.storedRecord(id);
        QCOMPARE(r.value(QLatin1String("state")).toString(), QStringLiteral("failed"));
        QCOMPARE(r.value(QLatin1String("retry_count")).toInteger(), 1);
        QCOMPARE(r.value(QLatin1String("error")).toString(), QStringLiteral("Exception: Stock of Sugar is not enough"));
        QCOMPARE(r.value(QLatin1String("last_sync_attempt")).toInteger(), env.clock.nowMs());
    }
    QCOMPARE(env.queue->pendingTransactions().size(), remaining.size());
    QVERIFY(!published.isEmpty());
}

void TestPendingQueue::failedEntriesArePostedByEveryRun()
{
    Env env;
    env.store({queuedSale(QStringLiteral("1001"))});
    env.makeQueue();
    // The server's own refusal, without a word.
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return FakeResponse::json(QJsonObject(), 500); });
    for (int run = 1; run <= 3; ++run) {
        env.clock.advance(std::chrono::minutes(1));
        QCoro::waitFor(env.queue->syncPendingTransactions());
        const QJsonObject r = *env.storedRecord(QStringLiteral("1001"));
        QCOMPARE(r.value(QLatin1String("retry_count")).toInteger(), run);
        QCOMPARE(r.value(QLatin1String("error")).toString(), QStringLiteral("Exception: Server error: 500"));
        QCOMPARE(r.value(QLatin1String("last_sync_attempt")).toInteger(), env.clock.nowMs());
    }
    QCOMPARE(env.postedIds().size(), 3);
}

void TestPendingQueue::failureOfARunWhoseScreenWentIsStillTold()
{
    Env env;
    env.store({queuedSale(QStringLiteral("1001")), queuedSale(QStringLiteral("1002"))});
    env.makeQueue();
    env.server.onMethod("POST", function(), [](const FakeRequest &) {
        return refusal(QStringLiteral("<p>Stock of <b>Sugar</b> is not enough</p>")).after(300);
    });
    bool shown = true;
    QCoro::Task<PendingSyncSummary> run =
        env.queue->syncPendingTransactions(PendingPresenter{&env.notifier, [&shown] { return shown; }});
    QTRY_COMPARE(env.postedIds().size(), 1);
    shown = false; // the screen goes while the first sale is posted
    QTRY_VERIFY(run.isReady());
    QCOMPARE(env.postedIds().size(), 1);
    QCOMPARE(env.queue->failedCount(), 1);
    QCOMPARE(env.notifier.lastMessage(), QStringLiteral("Sync stopped: 1 transaction failed"));
    QVERIFY(env.notifier.lastShown().options.isError);
}

void TestPendingQueue::secondRunWhileOneRunsDoesNothing()
{
    Env env;
    env.store({queuedSale(QStringLiteral("1001")), queuedSale(QStringLiteral("1002"))});
    env.makeQueue();
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return accepted().after(100); });

    PendingPresenter presenter{&env.notifier, {}};
    QCoro::Task<PendingSyncSummary> first = env.queue->syncPendingTransactions(presenter);
    QVERIFY(env.queue->isSyncing());
    env.notifier.clear();
    const PendingSyncSummary second = QCoro::waitFor(env.queue->syncPendingTransactions(presenter));
    QCOMPARE(int(second.outcome), int(Outcome::AlreadyRunning));
    QVERIFY(env.notifier.messages().isEmpty());

    const PendingSyncSummary done = QCoro::waitFor(first);
    QCOMPARE(done.succeeded, 2);
    QCOMPARE(env.postedIds(), QStringList({QStringLiteral("1001"), QStringLiteral("1002")}));
}

void TestPendingQueue::secondRunWhileTheProbeRunsDoesNothing()
{
    Env env;
    env.store({queuedSale(QStringLiteral("1001"))});
    GatedProbe probe;
    PendingQueue queue(*env.profile.prefs, env.api, probe, env.clock);
    QCoro::Task<PendingSyncSummary> first = queue.syncPendingTransactions();
    QCOMPARE(probe.checks(), 1);
    const PendingSyncSummary second = QCoro::waitFor(queue.syncPendingTransactions());
    QCOMPARE(int(second.outcome), int(Outcome::AlreadyRunning));
    QCOMPARE(probe.checks(), 1);
    Q_EMIT probe.released(true);
    QCOMPARE(QCoro::waitFor(first).succeeded, 1);
    QCOMPARE(env.postedIds(), QStringList{QStringLiteral("1001")});
}

// ---------------------------------------------------------------- overlapping changes

void TestPendingQueue::saleQueuedDuringARunIsKept()
{
    Env env;
    env.store({queuedSale(QStringLiteral("1001"))});
    env.makeQueue();
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return accepted().after(50); });
    connect(&env.server, &FakeServer::requestReceived, &env.server, [&](const FakeRequest &) {
        // A checkout queues a sale while the run waits for the server.
        env.queue->saveToPendingTransactions(queuedSale(QStringLiteral("2001")));
    }, Qt::SingleShotConnection);

    const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(s.succeeded, 1);
    QCOMPARE(env.storedIds(), QStringList{QStringLiteral("2001")});
    QCOMPARE(env.postedIds(), QStringList{QStringLiteral("1001")}); // the new one waits for the next run
    env.makeQueue();
    QCOMPARE(env.queue->count(), 1);
}

void TestPendingQueue::entryDeletedDuringARunNeverComesBack()
{
    Env env;
    env.store({queuedSale(QStringLiteral("1001")), queuedSale(QStringLiteral("1002")), queuedSale(QStringLiteral("1003"))});
    env.makeQueue();
    env.server.onMethod("POST", function(), [](const FakeRequest &) {
        return refusal(QStringLiteral("Refused")).after(50);
    });
    connect(&env.server, &FakeServer::requestReceived, &env.server, [&](const FakeRequest &) {
        // The cashier deletes the entry being posted and one still waiting.
        env.queue->removePendingTransaction(QStringLiteral("1001"));
        env.queue->removePendingTransaction(QStringLiteral("1002"));
    }, Qt::SingleShotConnection);

    const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(s.failed, 2);  // 1001 (settled after its deletion) and 1003
    QCOMPARE(s.skipped, 1); // 1002 was gone before its turn
    QCOMPARE(env.storedIds(), QStringList{QStringLiteral("1003")});
    QCOMPARE(env.postedIds(), QStringList({QStringLiteral("1001"), QStringLiteral("1003")}));
}

void TestPendingQueue::entryAcceptedByAManualRetryIsNotPostedAgain()
{
    Env env;
    QJsonObject failed = queuedSale(QStringLiteral("1002"));
    failed.insert(QStringLiteral("state"), QStringLiteral("failed"));
    env.store({queuedSale(QStringLiteral("1001")), failed});
    env.makeQueue();
    env.server.onMethod("POST", function(), [](const FakeRequest &req) {
        const bool first = Json::text(req.json().value(QLatin1String("pendingId"))) == QLatin1String("1001");
        return first ? accepted().after(150) : accepted();
    });

    QCoro::Task<PendingSyncSummary> run = env.queue->syncPendingTransactions();
    QVERIFY(QTest::qWaitFor([&] { return env.queue->isInFlight(QStringLiteral("1001")); }, 2000));
    // While the run waits on 1001, the cashier retries 1002 by hand and it goes through.
    const PendingRetryResult retry = QCoro::waitFor(env.queue->retryPendingTransaction(failed));
    QCOMPARE(int(retry.outcome), int(RetryOutcome::Accepted));
    const PendingSyncSummary s = QCoro::waitFor(run);
    QCOMPARE(s.succeeded, 1);
    QCOMPARE(s.skipped, 1);
    QCOMPARE(env.postedIds(), QStringList({QStringLiteral("1001"), QStringLiteral("1002")}));
    QVERIFY(env.storedIds().isEmpty());
}

void TestPendingQueue::retryOfAnEntryInFlightIsRefused()
{
    Env env;
    env.store({queuedSale(QStringLiteral("1001"))});
    env.makeQueue();
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return accepted().after(100); });
    QCoro::Task<PendingSyncSummary> run = env.queue->syncPendingTransactions();
    QVERIFY(QTest::qWaitFor([&] { return env.queue->isInFlight(QStringLiteral("1001")); }, 2000));
    const PendingRetryResult retry = QCoro::waitFor(env.queue->retryPendingTransaction(queuedSale(QStringLiteral("1001"))));
    QCOMPARE(int(retry.outcome), int(RetryOutcome::Busy));
    QCoro::waitFor(run);
    QCOMPARE(env.postedIds(), QStringList{QStringLiteral("1001")});
}

void TestPendingQueue::retryOfAnEntryThatLeftIsNotPosted()
{
    Env env;
    const QJsonObject sale = queuedSale(QStringLiteral("1001"));
    env.store({sale});
    env.makeQueue();
    QCOMPARE(QCoro::waitFor(env.queue->syncPendingTransactions()).succeeded, 1);
    // A card, or the "Retry" of what stands about the sale, still holds the old record.
    const PendingRetryResult retry = QCoro::waitFor(env.queue->retryPendingTransaction(sale));
    QCOMPARE(int(retry.outcome), int(RetryOutcome::NotQueued));
    QCOMPARE(env.postedIds(), QStringList{QStringLiteral("1001")});
}

void TestPendingQueue::acceptedEntryLeavesMemoryEvenWhenTheStoreRefuses()
{
    Env env;
    env.store({queuedSale(QStringLiteral("1001")), queuedSale(QStringLiteral("1002")), queuedSale(QStringLiteral("1003"))});
    env.makeQueue();
    StoreBreaker breaker(env.profile.paths.preferencesFile(), QString::fromLatin1(PendingTransaction::kStoreKey));
    QVERIFY(breaker.breakIt());
    // The first sale is accepted at once; every later answer waits until the
    // store has refused the write that acceptance made, so the run has seen
    // the refusal before it posts the others.
    FakeGate refused;
    QObject::connect(env.queue.get(), &PendingQueue::storeWritten, &refused, [&refused](quint64, bool ok) {
        if (!ok)
            refused.open();
    });
    int posts = 0;
    env.server.onMethod("POST", function(), [&posts, &refused](const FakeRequest &) {
        return ++posts == 1 ? accepted() : accepted().heldBy(refused);
    });
    const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions(PendingPresenter{&env.notifier, {}}));
    // Every queued sale is tried, each once: its sending is recorded where
    // every start reads it, whatever the store refuses.
    QCOMPARE(int(s.outcome), int(Outcome::Completed));
    QCOMPARE(s.succeeded, 3);
    const QStringList all{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")};
    QCOMPARE(env.postedIds(), all);
    QCOMPARE(env.queue->count(), 0);
    QCOMPARE(env.stored().size(), 3);
    QVERIFY(env.queue->storeLags());

    // A start over the store that still holds them: none comes back, none is posted again.
    QTRY_VERIFY(env.queue->isIdle());
    env.reopen();
    QCOMPARE(env.queue->count(), 0);
    QCOMPARE(int(QCoro::waitFor(env.queue->syncPendingTransactions()).outcome), int(Outcome::Empty));
    QVERIFY(breaker.mend());
    env.reopen();
    QCOMPARE(env.queue->count(), 0);
    QVERIFY(env.storedIds().isEmpty());
    QCOMPARE(int(QCoro::waitFor(env.queue->syncPendingTransactions()).outcome), int(Outcome::Empty));
    QCOMPARE(env.postedIds(), all);
}

void TestPendingQueue::everyQueuedSaleIsSentOnceWhereTheStoreCannotBeWritten_data()
{
    QTest::addColumn<bool>("damaged"); // the store is damaged too: the queue comes from the kept copies
    QTest::addColumn<bool>("sampleShop"); // the sample shop's own sale route books them

    QTest::newRow("read-only folder") << false << false;
    QTest::newRow("read-only folder over a damaged store") << true << false;
    QTest::newRow("read-only folder, the sample shop books them") << false << true;
    QTest::newRow("read-only folder over a damaged store, the sample shop books them") << true << true;
}

void TestPendingQueue::everyQueuedSaleIsSentOnceWhereTheStoreCannotBeWritten()
{
    QFETCH(bool, damaged);
    QFETCH(bool, sampleShop);

    Env env;
    if (sampleShop)
        env.backend = std::make_unique<SampleBackend>(env.server);
    else
        env.server.onMethod("POST", function(), [](const FakeRequest &) { return accepted(); });
    const QStringList ids{QStringLiteral("1768467600001"), QStringLiteral("1768467600002")};
    for (const QString &id : ids)
        QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(queuedSale(id))));
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    env.stop();
    const QString file = env.profile.paths.preferencesFile();
    if (damaged) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const qint64 page = bytes.indexOf(ids.last().toLatin1()) / 4096;
        QVERIFY(page > 0);
        QVERIFY(f.seek(page * 4096) && f.write(QByteArray(4096, '\0')) == 4096);
    }
    Unwritable readOnly{{QFileInfo(file).absolutePath()}, {file}};
    QVERIFY(readOnly.lock());

    // Three starts over the read-only store, each with a sync.
    for (int start = 1; start <= 3; ++start) {
        env.stop();
        env.start();
        QVERIFY(env.profile.prefs->isReadOnly());
        QCOMPARE(env.queue->count(), start == 1 ? 2 : 0);
        const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions());
        QCOMPARE(s.succeeded, start == 1 ? 2 : 0);
    }
    // Each sale reached the server once, the second as well as the first.
    QCOMPARE(env.postedIds(), ids);
    if (sampleShop) {
        QStringList booked; // as the shop's books hold them
        for (const SampleInvoicesState::Posted &p : sampleInvoices(*env.backend).posted)
            booked << Json::text(p.body.value(QLatin1String("pendingId")));
        QCOMPARE(booked, ids);
    }

    // Writable again: the store follows, and still none comes back.
    readOnly.unlock();
    env.reopen();
    QCOMPARE(env.queue->count(), 0);
    QVERIFY(env.storedIds().isEmpty());
    QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(env.postedIds(), ids);
}

void TestPendingQueue::nothingIsSentWhereItsSendingCannotBeRecorded_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("diskFull"); // the cashier is told the disk is full, else which folder cannot be written

    QTest::newRow("kept copies' folder read-only") << "kept" << false;
    QTest::newRow("kept copies' folder and the store read-only") << "both" << false;
    QTest::newRow("no file may grow") << "full" << false;
    QTest::newRow("no room left on the disk") << "no room" << true;
    QTest::newRow("kept copies' folder cannot be synced") << "unsynced" << false;
}

// The cashier is told why nothing was sent in words that help: a full disk
// as such (its folder's path only in the log), a folder that cannot be
// written by its path.
void TestPendingQueue::nothingIsSentWhereItsSendingCannotBeRecorded()
{
    QFETCH(QString, fault);
    QFETCH(bool, diskFull);

    Env env;
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return accepted(); });
    const QStringList ids{QStringLiteral("1768467600001"), QStringLiteral("1768467600002")};
    for (const QString &id : ids)
        QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(queuedSale(id))));
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    const QString file = env.profile.paths.preferencesFile();
    const QString kept = file + QStringLiteral(".kept");
    Unwritable locked;
    if (fault == QLatin1String("kept") || fault == QLatin1String("both")) {
        locked.folders = QStringList{kept, kept + u'/' + QString::fromLatin1(PendingTransaction::kStoreKey)};
        if (fault == QLatin1String("both")) {
            locked.folders.append(QFileInfo(file).absolutePath());
            locked.files.append(file);
        }
    }
    PendingSyncSummary s;
    PendingRetryResult retried;
    const LogCapture log;
    {
        std::optional<FullDisk> full;
        std::optional<NoRoomLeft> noRoom;
        std::optional<FolderSyncs> unsynced;
        if (fault == QLatin1String("full"))
            full.emplace();
        else if (fault == QLatin1String("no room"))
            noRoom.emplace(env.profile.dir.path());
        else if (fault == QLatin1String("unsynced"))
            unsynced.emplace(kept);
        else
            QVERIFY(locked.lock());
        env.reopen();
        QCOMPARE(env.queue->count(), 2);
        s = QCoro::waitFor(env.queue->syncPendingTransactions(PendingPresenter{&env.notifier, {}}));
        retried = QCoro::waitFor(env.queue->retryPendingTransaction(queuedSale(ids.first())));
        QCOMPARE(env.queue->count(), 2);
        env.stop();
    }
    locked.unlock();
    // Not sent: it could never be told apart from a sale still to send. Said, with why.
    QCOMPARE(int(s.outcome), int(Outcome::NotRecorded));
    QCOMPARE(int(retried.outcome), int(RetryOutcome::NotRecorded));
    QVERIFY(env.postedIds().isEmpty());
    const QString folder = QDir::toNativeSeparators(kept);
    const QString why = diskFull ? QStringLiteral("its disk is full") : QStringLiteral("the folder %1 cannot be written").arg(folder);
    QCOMPARE(env.notifier.lastShown().message,
             QStringLiteral("Sync stopped. The pending transactions stay queued: this computer cannot record which of "
                            "them were sent (%1).")
                 .arg(why));
    QCOMPARE(retried.error, QStringLiteral("The sale was not sent: this computer cannot record that it was (%1). It "
                                           "stays queued.")
                                .arg(why));
    QVERIFY(env.notifier.lastShown().options.isError);
    // Where it could not be written is for whoever reads the log.
    QVERIFY2(log.contains(folder), qPrintable(log.text()));

    // Once it can be recorded, each is sent once; a damaged store later brings none back.
    env.reopen();
    QCOMPARE(QCoro::waitFor(env.queue->syncPendingTransactions()).succeeded, 2);
    QCOMPARE(env.postedIds(), ids);
    env.stop();
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite) && f.write(QByteArray(4096, 'x')) == 4096);
    f.close();
    env.start();
    QVERIFY(env.profile.prefs->recovery());
    QCOMPARE(env.queue->count(), 0);
    QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(env.postedIds(), ids);
}

void TestPendingQueue::aSaleSentWhileItsSendingCannotBeNotedIsNeverSentAgain_data()
{
    QTest::addColumn<bool>("byRetry"); // sent by the cashier's retry, else by a sync run

    QTest::newRow("a sync run") << false;
    QTest::newRow("a manual retry") << true;
}

// The folder of the kept copies turns read-only while the server books a
// queued sale: its sending cannot be noted there, so the store records it,
// and no later start brings it back or sends it again, also once the folder
// can be written again.
void TestPendingQueue::aSaleSentWhileItsSendingCannotBeNotedIsNeverSentAgain()
{
    QFETCH(bool, byRetry);

    Env env;
    const QStringList ids{QStringLiteral("1768467600001"), QStringLiteral("1768467600002")};
    for (const QString &id : ids)
        QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(queuedSale(id))));
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    const QString kept = env.profile.paths.preferencesFile() + QStringLiteral(".kept");
    Unwritable locked{{kept, kept + u'/' + QString::fromLatin1(PendingTransaction::kStoreKey)}, {}};
    afterTheFirstBooking(env, [&locked] { QVERIFY(locked.lock()); });

    if (byRetry) {
        const PendingRetryResult retried = QCoro::waitFor(env.queue->retryPendingTransaction(queuedSale(ids.first())));
        QCOMPARE(int(retried.outcome), int(RetryOutcome::Accepted));
        QVERIFY(retried.recorded);
    } else {
        const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions(PendingPresenter{&env.notifier, {}}));
        QCOMPARE(s.succeeded, 1);
        // The second is not sent while its sending could not be noted.
        QCOMPARE(int(s.outcome), int(Outcome::NotRecorded));
        QVERIFY2(!env.notifier.lastShown().message.contains(QStringLiteral("could not record it")),
                 qPrintable(env.notifier.lastShown().message));
    }
    QCOMPARE(queuedIds(*env.queue), QStringList{ids.at(1)});

    // Three starts while the folder stays read-only, then one where it can be written again.
    for (int start = 1; start <= 4; ++start) {
        if (start == 4)
            locked.unlock();
        env.reopen();
        QCOMPARE(queuedIds(*env.queue), QStringList{ids.at(1)});
        QCoro::waitFor(env.queue->syncPendingTransactions());
    }
    env.reopen();
    QCOMPARE(env.queue->count(), 0);
    QCOMPARE(int(QCoro::waitFor(env.queue->syncPendingTransactions()).outcome), int(Outcome::Empty));
    // Each sale was booked once.
    const QHash<QString, int> booked = bookings(env);
    QCOMPARE(booked.value(ids.at(0)), 1);
    QCOMPARE(booked.value(ids.at(1)), 1);
    // Nothing can bring the first back now: the store has forgotten it, and its copy is gone.
    QVERIFY(!env.profile.prefs->contains(QString::fromLatin1(PreferenceStore::kSentSalesKey)));
    QCOMPARE(QDir(kept + u'/' + QString::fromLatin1(PendingTransaction::kStoreKey)).entryList(QDir::Files).size(), 0);
}

// Neither the folder of the copies nor the store can record that the server
// booked a sale: the run says so, naming it, and sends nothing more; the sale
// waits in the queue for the cashier, as one that is on the server.
void TestPendingQueue::aSaleSentWhereNothingCanRecordItStopsTheRun()
{
    Env env;
    const QStringList ids{QStringLiteral("1768467600001"), QStringLiteral("1768467600002")};
    for (const QString &id : ids)
        QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(queuedSale(id))));
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    const QString file = env.profile.paths.preferencesFile();
    StoreBreaker breaker(file, QString::fromLatin1(PreferenceStore::kSentSalesKey));
    QVERIFY(breaker.breakIt());
    Unwritable locked{{file + QStringLiteral(".kept")}, {}};
    afterTheFirstBooking(env, [&locked] { QVERIFY(locked.lock()); });

    const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions(PendingPresenter{&env.notifier, {}}));
    QCOMPARE(int(s.outcome), int(Outcome::StoreFailed));
    QCOMPARE(s.succeeded, 1);
    const QString told = env.notifier.lastShown().message;
    QVERIFY2(told.startsWith(QStringLiteral("Sale for Nakato Grace, UGX 10,000, queued 15/01/2026 10:00: the server "
                                            "accepted it, but this computer could not record that it was sent, so the "
                                            "sync stopped.")),
             qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("find it in the sales records, then delete it there")), qPrintable(told));
    QVERIFY(env.notifier.lastShown().options.isError);
    QCOMPARE(env.postedIds(), QStringList{ids.first()});
    QCOMPARE(queuedIds(*env.queue), ids);
    const QJsonObject first = *env.queue->record(ids.first());
    QCOMPARE(int(PendingTransaction::standing(first)), int(PendingTransaction::Standing::ToCheck));
    QCOMPARE(PendingTransaction::reason(first), QString::fromLatin1(PendingTransaction::kAcceptedNotRecorded));

    // Once the sending can be recorded, the next run sends the second; the
    // first never again, by this run or at a start: it waits for the cashier.
    locked.unlock();
    QVERIFY(breaker.mend());
    const PendingSyncSummary next = QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(next.succeeded, 1);
    QCOMPARE(next.awaitingCheck, 1);
    env.reopen();
    QCOMPARE(queuedIds(*env.queue), QStringList{ids.first()});
    QCOMPARE(QCoro::waitFor(env.queue->syncPendingTransactions()).awaitingCheck, 1);
    QCOMPARE(env.postedIds(), ids);
}

void TestPendingQueue::aSaleIsPostedOnlyOnceItsNoteIsOnTheDisk_data()
{
    QTest::addColumn<bool>("byRetry"); // posted by the cashier's retry, else by a sync run

    QTest::newRow("sync run") << false;
    QTest::newRow("retry") << true;
}

// The note of a post must be on the disk before the post leaves, its name
// too: a note that a power cut right after the post takes back lets the next
// start post the sale again. Its folder is synced holding it before the
// server sees the sale.
void TestPendingQueue::aSaleIsPostedOnlyOnceItsNoteIsOnTheDisk()
{
    QFETCH(bool, byRetry);

    Env env;
    const QString id = QStringLiteral("1768467600001");
    QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(queuedSale(id))));
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    const QString kept = env.profile.paths.preferencesFile() + QStringLiteral(".kept");
    const QString note = QString::fromLatin1(PendingTransaction::kStoreKey) + u'.' + id + QStringLiteral(".sending");
    const FolderSyncs syncs;
    std::optional<bool> onDiskWhenPosted;
    const FakeHandler shop = env.server.route("POST", function());
    env.server.onMethod("POST", function(), [&](const FakeRequest &req) {
        if (!onDiskWhenPosted)
            onDiskWhenPosted = QFileInfo::exists(kept + u'/' + note) && syncs.syncedHolding(kept, note);
        return shop(req);
    });
    if (byRetry)
        QCOMPARE(int(QCoro::waitFor(env.queue->retryPendingTransaction(queuedSale(id))).outcome),
                 int(RetryOutcome::Accepted));
    else
        QCOMPARE(QCoro::waitFor(env.queue->syncPendingTransactions()).succeeded, 1);
    QCOMPARE(env.postedIds(), QStringList{id});
    QVERIFY(onDiskWhenPosted.has_value());
    QVERIFY(*onDiskWhenPosted);
    // Posted under its id, and the leaving of its copies, on the disk as well.
    const QString left = QString::fromLatin1(PendingTransaction::kStoreKey) + QStringLiteral(".left");
    QVERIFY(syncs.syncedHolding(kept, left));
}

void TestPendingQueue::noStartPostsASaleAgainWhileTheDiskIsFull_data()
{
    // What the first sync meets: "booked" (the disk fills as the shop books
    // the sale), "lost" (that, and its answer is lost), "full" (the disk is
    // full already).
    QTest::addColumn<QString>("first");
    QTest::addColumn<qint64>("room"); // the room each of the next starts finds, until a post fills it
    QTest::addColumn<int>("booked");  // invoices of the sale in the shop while the disk stays full

    QTest::newRow("booked as the disk fills, a little room at each start") << "booked" << qint64(64 * 1024) << 1;
    QTest::newRow("booked as the disk fills, no room at the starts") << "booked" << qint64(0) << 1;
    QTest::newRow("answer lost as the disk fills") << "lost" << qint64(0) << 1;
    QTest::newRow("no room for the note of its post") << "full" << qint64(0) << 0;
}

// The disk fills while a sync posts a queued sale, and stays full for three
// starts (closing the program gives a little room back, which the start's own
// writes take again), each with its automatic sync, then has room again. The
// shop books the sale once: a post is noted before it goes out, and a sale
// whose note was never settled waits for the cashier at every start, also
// where the store cannot be written to mark it. A post that cannot be noted
// is not made.
void TestPendingQueue::noStartPostsASaleAgainWhileTheDiskIsFull()
{
    QFETCH(QString, first);
    QFETCH(qint64, room);
    QFETCH(int, booked);

    Env env;
    const QString id = QStringLiteral("1768467600001");
    QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(queuedSale(id))));
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    const QString disk = env.profile.dir.path();
    const QDir kept(env.profile.paths.preferencesFile() + QStringLiteral(".kept"));
    const QStringList notes{QStringLiteral("*.sending")};

    // The shop books every post it gets; the program's other writes take the
    // disk's last room meanwhile; the first answer may never come back.
    std::optional<NoRoomLeft> full;
    bool loseTheAnswer = first == QLatin1String("lost");
    const FakeHandler shop = env.server.route("POST", function());
    env.server.onMethod("POST", function(), [shop, &full, &loseTheAnswer, disk](const FakeRequest &req) {
        FakeResponse answer = shop(req);
        if (full)
            full->fill();
        else
            full.emplace(disk);
        return std::exchange(loseTheAnswer, false) ? FakeResponse::drop() : answer;
    });
    if (first == QLatin1String("full"))
        full.emplace(disk);

    const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions(PendingPresenter{&env.notifier, {}}));
    const QString told = env.notifier.lastShown().message;
    if (first == QLatin1String("booked")) {
        QCOMPARE(int(s.outcome), int(Outcome::StoreFailed));
        // Named as its card names it: customer, total, when it was queued.
        QVERIFY2(told.startsWith(QStringLiteral("Sale for Nakato Grace, UGX 10,000, queued 15/01/2026 10:00: the server "
                                                "accepted it, but this computer could not record that it was sent")),
                 qPrintable(told));
    } else if (first == QLatin1String("lost")) {
        QCOMPARE(s.unanswered, 1);
    } else {
        QCOMPARE(int(s.outcome), int(Outcome::NotRecorded));
        QVERIFY2(told.contains(QStringLiteral("stay queued")), qPrintable(told));
    }
    QCOMPARE(bookings(env).value(id), booked);
    QCOMPARE(env.queue->count(), 1);
    env.stop();

    for (int start = 1; start <= 3; ++start) {
        full.emplace(disk, room);
        env.start();
        env.queue->loadPendingTransactions();
        QCoro::waitFor(env.queue->syncPendingTransactions());
        QCOMPARE(bookings(env).value(id), booked);
        QCOMPARE(queuedIds(*env.queue), QStringList{id});
        // Marked by its note where the store could not take the mark.
        QCOMPARE(PendingTransaction::mayBeRecorded(*env.queue->record(id)), booked == 1);
        env.stop();
    }

    // Room again.
    full.reset();
    env.server.onMethod("POST", function(), shop);
    env.start();
    env.queue->loadPendingTransactions();
    const PendingSyncSummary last = QCoro::waitFor(env.queue->syncPendingTransactions());
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    QCOMPARE(bookings(env).value(id), 1);
    if (booked == 0) {
        // Never posted while it could not be noted: sent once now, and gone.
        QCOMPARE(last.succeeded, 1);
        QCOMPARE(env.queue->count(), 0);
        QVERIFY(kept.entryList(notes, QDir::Files).isEmpty());
        return;
    }
    // It waits for the cashier, in the store too, as a sale that may be on the server.
    QCOMPARE(last.awaitingCheck, 1);
    QCOMPARE(int(PendingTransaction::standing(*env.queue->record(id))), int(PendingTransaction::Standing::ToCheck));
    QVERIFY(env.storedRecord(id) && PendingTransaction::mayBeRecorded(*env.storedRecord(id)));
    QCOMPARE(int(QCoro::waitFor(env.queue->retryPendingTransaction(queuedSale(id))).outcome),
             int(RetryOutcome::MayBeRecorded));
    QCOMPARE(bookings(env).value(id), 1);
    // Found on the server, the cashier deletes it: its note goes with it.
    QVERIFY(QCoro::waitFor(env.queue->removePendingTransaction(id)));
    QVERIFY(kept.entryList(notes, QDir::Files).isEmpty());
    env.reopen();
    QCOMPARE(env.queue->count(), 0);
    QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(bookings(env).value(id), 1);
}

void TestPendingQueue::aPostThatNeverSettledWaitsForTheCashier_data()
{
    QTest::addColumn<bool>("restarted"); // the note is found at a start, else by a later run of the same program

    QTest::newRow("found at a start") << true;
    QTest::newRow("found by a later run") << false;
}

// A post of a queued sale was noted and its answer never settled (the program
// stopped before it came): no run posts the sale again, and the cashier's
// retry asks first; confirmed, it is posted once and the note goes.
void TestPendingQueue::aPostThatNeverSettledWaitsForTheCashier()
{
    QFETCH(bool, restarted);

    Env env;
    const QStringList ids{QStringLiteral("1768467600001"), QStringLiteral("1768467600002")};
    for (const QString &id : ids)
        QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(queuedSale(id))));
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    const QString key = QString::fromLatin1(PendingTransaction::kStoreKey);
    QVERIFY(!env.profile.prefs->noteSending(key, ids.first(), env.clock.nowMs()));
    if (restarted)
        env.reopen();

    const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(s.succeeded, 1);
    QCOMPARE(s.awaitingCheck, 1);
    QCOMPARE(env.postedIds(), QStringList{ids.at(1)});
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    QVERIFY(env.storedRecord(ids.first()) && PendingTransaction::mayBeRecorded(*env.storedRecord(ids.first())));
    QCOMPARE(PendingTransaction::reason(*env.queue->record(ids.first())),
             QString::fromLatin1(PendingTransaction::kUnsettledPost));

    QCOMPARE(int(QCoro::waitFor(env.queue->retryPendingTransaction(queuedSale(ids.first()))).outcome),
             int(RetryOutcome::MayBeRecorded));
    QCOMPARE(int(QCoro::waitFor(env.queue->retryPendingTransaction(queuedSale(ids.first()), {}, true)).outcome),
             int(RetryOutcome::Accepted));
    QCOMPARE(env.postedIds(), (QStringList{ids.at(1), ids.first()}));
    QVERIFY(!env.profile.prefs->sendingNoted(key, ids.first()));
    env.reopen();
    QCOMPARE(env.queue->count(), 0);
}

void TestPendingQueue::aSaleWhoseAnswerWasLostWaitsForTheCashier_data()
{
    QTest::addColumn<bool>("byRetry"); // the answer of the cashier's retry was lost, else that of a sync run
    QTest::addColumn<QString>("answer"); // what came back instead of the shop's own answer
    QTest::addColumn<QString>("reason"); // kept with the sale

    QStringList answers = UnsureSaleAnswers::kinds();
    answers.prepend(QStringLiteral("dropped"));
    for (const QString &answer : std::as_const(answers)) {
        const QString reason = answer == QLatin1String("dropped") ? QString::fromLatin1(InvoiceAnswer::kLostAnswer)
                                                                  : UnsureSaleAnswers::reason(answer);
        QTest::addRow("%s, by a sync run", qPrintable(answer)) << false << answer << reason;
        QTest::addRow("%s, by a manual retry", qPrintable(answer)) << true << answer << reason;
    }
}

// The server booked a queued sale and its own answer never came whole (the
// connection dropped, a gateway answered in its place, or what came could not
// be read): the entry says it may be on the server, so no automatic run sends
// it again, at any later start either; the runs say how many wait for a
// check, and only a retry the cashier confirmed sends it.
void TestPendingQueue::aSaleWhoseAnswerWasLostWaitsForTheCashier()
{
    QFETCH(bool, byRetry);
    QFETCH(QString, answer);
    QFETCH(QString, reason);

    Env env;
    const QStringList ids{QStringLiteral("1768467600001"), QStringLiteral("1768467600002")};
    for (const QString &id : ids)
        QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(queuedSale(id))));
    const FakeHandler shop = env.server.route("POST", function());
    auto first = std::make_shared<bool>(true);
    env.server.onMethod("POST", function(), [shop, first, answer](const FakeRequest &req) {
        const FakeResponse booked = shop(req);
        if (!std::exchange(*first, false))
            return booked;
        return answer == QLatin1String("dropped") ? FakeResponse::drop() : UnsureSaleAnswers::answer(answer, booked);
    });
    if (byRetry) {
        const PendingRetryResult retried = QCoro::waitFor(env.queue->retryPendingTransaction(queuedSale(ids.first())));
        QCOMPARE(int(retried.outcome), int(RetryOutcome::Failed));
        // A run right after it sends the other sale only.
        const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions());
        QCOMPARE(s.succeeded, 1);
        QCOMPARE(s.awaitingCheck, 1);
    } else {
        // Counted as what it is: one that may be on the server, not a failure.
        const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions());
        QCOMPARE(s.failed, 0);
        QCOMPARE(s.awaitingCheck, 1);
        QCOMPARE(s.succeeded, 1);
    }
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    const std::optional<QJsonObject> stored = env.storedRecord(ids.first());
    QVERIFY(stored);
    QVERIFY(PendingTransaction::mayBeRecorded(*stored));
    QCOMPARE(stored->value(QLatin1String("error")).toString(), reason);
    QCOMPARE(PendingTransaction::reason(*stored), reason);
    // One post, one failed attempt counted.
    QCOMPARE(PendingTransaction::retryCount(*stored), 1);

    // Starts and runs leave it alone, and say so.
    for (int start = 1; start <= 2; ++start) {
        env.reopen();
        env.notifier.clear();
        QCOMPARE(queuedIds(*env.queue), QStringList{ids.first()});
        const PendingSyncSummary s = QCoro::waitFor(env.queue->syncPendingTransactions(PendingPresenter{&env.notifier, {}}));
        QCOMPARE(s.awaitingCheck, 1);
        QCOMPARE(s.succeeded + s.failed, 0);
        QVERIFY2(env.notifier.lastShown().message.contains(
                     QStringLiteral("1 sale may already be on the server and waits for a check: see Pending Transactions.")),
                 qPrintable(env.notifier.lastShown().message));
        // Nothing failed: said calmly, never in red.
        QVERIFY(!env.notifier.lastShown().options.isError && env.notifier.lastShown().options.calm);
    }
    QCOMPARE(bookings(env).value(ids.first()), 1);

    // A retry the cashier has not confirmed sends nothing; a confirmed one does.
    PendingRetryResult retried = QCoro::waitFor(env.queue->retryPendingTransaction(queuedSale(ids.first())));
    QCOMPARE(int(retried.outcome), int(RetryOutcome::MayBeRecorded));
    QCOMPARE(bookings(env).value(ids.first()), 1);
    retried = QCoro::waitFor(env.queue->retryPendingTransaction(queuedSale(ids.first()), {}, true));
    QCOMPARE(int(retried.outcome), int(RetryOutcome::Accepted));
    QCOMPARE(bookings(env).value(ids.first()), 2);
    QCOMPARE(env.queue->count(), 0);
    // It went as the sale it is: the queue's mark stayed on this computer.
    const QJsonObject body = sampleInvoices(*env.backend).posted.last().body;
    QCOMPARE(PendingTransaction::pendingIdOf(body), ids.first());
    QVERIFY(!body.contains(QString::fromLatin1(PendingTransaction::kMayBeRecorded)));
    QCOMPARE(body.value(QLatin1String("retry_count")).toInteger(), 2);
}

void TestPendingQueue::aLostAnswerIsToldAsASaleToCheckNotAsAFailure_data()
{
    // Per queued sale: "lost" (the connection dropped), "gateway" (a gateway's
    // 504 page), "unreadable" (a 200 that is not the server's JSON), "booked",
    // "refused" or "marked".
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<int>("succeeded");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("toCheck");
    QTest::addColumn<QString>("told");

    const QString one = QStringLiteral("1 sale may already be on the server and waits for a check: see Pending Transactions.");
    QTest::newRow("alone") << QStringList{"lost"} << 0 << 0 << 1
                           << QStringLiteral("No answer came from the server. ") + one;
    QTest::newRow("a gateway's page") << QStringList{"gateway"} << 0 << 0 << 1
                                      << QStringLiteral("The server's gateway answered 504 Gateway Time-out. ") + one;
    QTest::newRow("an unreadable answer") << QStringList{"unreadable"} << 0 << 0 << 1
                                          << QStringLiteral("The server's answer could not be read. ") + one;
    QTest::newRow("each as it came") << QStringList{"lost", "gateway"} << 0 << 0 << 2
                                     << QStringLiteral("No answer came from the server. The server's gateway answered "
                                                       "504 Gateway Time-out. 2 sales may already be on the server and "
                                                       "wait for a check: see Pending Transactions.");
    QTest::newRow("beside a sale that went") << QStringList{"booked", "lost"} << 1 << 0 << 1
                                             << QStringLiteral("Sync completed: 1 succeeded. ") + one;
    QTest::newRow("beside a refusal") << QStringList{"refused", "lost"} << 0 << 1 << 1
                                      << QStringLiteral("Sync failed: 1 transaction failed. ") + one;
    QTest::newRow("beside one that waited already")
        << QStringList{"marked", "gateway"} << 0 << 0 << 2
        << QStringLiteral("The server's gateway answered 504 Gateway Time-out. 2 sales may already be on the server "
                          "and wait for a check: see Pending Transactions.");
}

// "Sync All" whose answer was lost after the server booked the sale: the run
// counts and tells it as a sale that may be on the server, waiting for the
// cashier's check, never as a failure, and the next run says the same of it.
void TestPendingQueue::aLostAnswerIsToldAsASaleToCheckNotAsAFailure()
{
    QFETCH(QStringList, kinds);
    QFETCH(int, succeeded);
    QFETCH(int, failed);
    QFETCH(int, toCheck);
    QFETCH(QString, told);

    Env env;
    QStringList ids;
    QList<QJsonObject> records;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        ids.append(QString::number(1768467600001LL + i));
        QJsonObject r = queuedSale(ids.last());
        if (kinds.at(i) == QLatin1String("marked")) {
            r.insert(QStringLiteral("state"), QStringLiteral("failed"));
            r.insert(QStringLiteral("error"), QString::fromLatin1(InvoiceAnswer::kLostAnswer));
            r.insert(QString::fromLatin1(PendingTransaction::kMayBeRecorded), true);
        }
        records.append(r);
    }
    env.store(records);
    env.makeQueue();
    const FakeHandler shop = env.server.route("POST", function());
    env.server.onMethod("POST", function(), [shop, ids, kinds](const FakeRequest &req) {
        const QString kind = kinds.value(ids.indexOf(PendingTransaction::pendingIdOf(req.json())));
        if (kind == QLatin1String("refused"))
            return refusal(QStringLiteral("<p>Stock of <b>Sugar</b> is not enough</p>"));
        FakeResponse booked = shop(req);
        if (kind == QLatin1String("gateway"))
            return FakeResponse::raw("<html><body><h1>504 Gateway Time-out</h1></body></html>", "text/html", 504);
        if (kind == QLatin1String("unreadable"))
            return FakeResponse::raw("<html><body>Please sign in to the hotspot</body></html>", "text/html");
        return kind == QLatin1String("lost") ? FakeResponse::drop() : booked;
    });

    const PendingSyncSummary summary = QCoro::waitFor(env.queue->syncPendingTransactions(PendingPresenter{&env.notifier, {}}));
    QCOMPARE(summary.succeeded, succeeded);
    QCOMPARE(summary.failed, failed);
    QCOMPARE(summary.awaitingCheck, toCheck);
    QCOMPARE(env.notifier.lastMessage(), told);
    // Red only where a sale was refused; else nothing is known to have
    // failed, and what waits for a check is a warning.
    const Notifier::Options tone = env.notifier.lastShown().options;
    QCOMPARE(tone.warning, failed == 0);
    QCOMPARE(tone.isError, failed > 0);
    QCOMPARE(tone.durationMs, 8000);
    // The server holds the sale whose answer did not come clear; here it waits, marked.
    const qsizetype at = std::max({kinds.indexOf(QStringLiteral("lost")), kinds.indexOf(QStringLiteral("gateway")),
                                   kinds.indexOf(QStringLiteral("unreadable"))});
    const QString lost = ids.at(at);
    QCOMPARE(bookings(env).value(lost), 1);
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    const std::optional<QJsonObject> stored = env.storedRecord(lost);
    QVERIFY(stored);
    QCOMPARE(PendingTransaction::standing(*stored), PendingTransaction::Standing::ToCheck);

    // The automatic run a moment later leaves it alone and says so alike.
    env.notifier.clear();
    const PendingSyncSummary next = QCoro::waitFor(env.queue->syncPendingTransactions(PendingPresenter{&env.notifier, {}}));
    QCOMPARE(next.awaitingCheck, toCheck);
    QCOMPARE(next.succeeded, 0);
    const QString waiting = told.mid(told.lastIndexOf(QLatin1String(". "), told.indexOf(QLatin1String(" may already"))) + 2);
    QVERIFY2(env.notifier.lastMessage().endsWith(waiting),
             qPrintable(env.notifier.lastMessage()));
    QCOMPARE(bookings(env).value(lost), 1);
}

void TestPendingQueue::queuingFailsCleanlyWhenTheStoreRefuses()
{
    Env env;
    StoreBreaker breaker(env.profile.paths.preferencesFile(), QString::fromLatin1(PendingTransaction::kStoreKey));
    QVERIFY(breaker.breakIt());
    QVERIFY(!QCoro::waitFor(env.queue->saveToPendingTransactions(queuedSale(QStringLiteral("1001")))));
    QCOMPARE(env.queue->count(), 0);
    QVERIFY(breaker.mend());
    // A later write does not bring the refused sale in.
    const std::optional<QJsonObject> queued = QCoro::waitFor(env.queue->saveToPendingTransactions(queuedSale(QStringLiteral("1002"))));
    QVERIFY(queued);
    QCOMPARE(queued->value(QLatin1String("state")).toString(), QStringLiteral("pending"));
    QCOMPARE(queued->value(QLatin1String("timestamp")).toInteger(), env.clock.nowMs());
    QVERIFY(queued->value(QLatin1String("error")).isNull());
    QCOMPARE(env.storedIds(), QStringList{QStringLiteral("1002")});
}

void TestPendingQueue::storeSignalFiringAgainDoesNotDisturbAWait()
{
    // Waiters wait for their own write: notifications of the store firing
    // twice in one turn resume nothing (a freed waiter would be resumed).
    Env env;
    std::optional<std::optional<QJsonObject>> queued;
    auto save = [&]() -> QCoro::Task<> {
        PendingQueue &q = *env.queue;
        std::optional<QJsonObject> stored = co_await q.saveToPendingTransactions(queuedSale(QStringLiteral("1001")));
        queued = std::move(stored);
    };
    QCoro::Task<> task = save();
    Q_EMIT env.queue->storeWritten(99, false);
    Q_EMIT env.queue->storeWritten(99, false);
    QTRY_VERIFY(queued.has_value());
    QVERIFY(queued->has_value());
    QCOMPARE(env.storedIds(), QStringList{QStringLiteral("1001")});
    Q_EMIT env.queue->storeWritten(100, true);
    Q_EMIT env.queue->storeWritten(100, true);
    QVERIFY(QCoro::waitFor(env.queue->flush()));
    QTest::qWait(20);
}

void TestPendingQueue::saleIsPostedOnlyOnceStored_data()
{
    QTest::addColumn<bool>("storeWorks");
    QTest::newRow("store refuses") << false;
    QTest::newRow("store works") << true;
}

void TestPendingQueue::saleIsPostedOnlyOnceStored()
{
    // A run and a retry that start while a new sale is being written leave it
    // alone: when the store refuses it, the checkout keeps the cart, and a
    // post made meanwhile would reach the server twice with the next checkout.
    QFETCH(bool, storeWorks);
    Env env;
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return accepted(); });
    StoreBreaker breaker(env.profile.paths.preferencesFile(), QString::fromLatin1(PendingTransaction::kStoreKey));
    if (!storeWorks)
        QVERIFY(breaker.breakIt());
    const QJsonObject sale = queuedSale(QStringLiteral("1001"));
    QCoro::Task<std::optional<QJsonObject>> save = env.queue->saveToPendingTransactions(sale);
    QCoro::Task<PendingSyncSummary> run = env.queue->syncPendingTransactions();
    QCoro::Task<PendingRetryResult> retry = env.queue->retryPendingTransaction(sale);
    const std::optional<QJsonObject> queued = QCoro::waitFor(save);
    QCoro::waitFor(run);
    QCoro::waitFor(retry);
    QCOMPARE(queued.has_value(), storeWorks);
    QVERIFY(env.postedIds().isEmpty());
    QCOMPARE(env.queue->count(), storeWorks ? 1 : 0);
    if (storeWorks) {
        // Stored now: the next run posts it, once.
        QCOMPARE(QCoro::waitFor(env.queue->syncPendingTransactions()).succeeded, 1);
        QCOMPARE(env.postedIds(), QStringList{QStringLiteral("1001")});
    }
}

// ---------------------------------------------------------------- single operations

void TestPendingQueue::manualRetry()
{
    Env env;
    QJsonObject sale = queuedSale(QStringLiteral("1001"));
    sale.insert(QStringLiteral("state"), QStringLiteral("failed"));
    sale.insert(QStringLiteral("retry_count"), 2);
    sale.insert(QStringLiteral("error"), QStringLiteral("old"));
    sale.insert(QStringLiteral("print_count"), 1);
    env.store({sale});
    env.makeQueue();
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return refusal(QStringLiteral("No stock")); });

    qint64 shownAttempt = 0;
    env.clock.advance(std::chrono::seconds(30));
    PendingRetryResult r =
        QCoro::waitFor(env.queue->retryPendingTransaction(sale, [&](qint64 attempt) { shownAttempt = attempt; }));
    QCOMPARE(shownAttempt, 3);
    QCOMPARE(int(r.outcome), int(RetryOutcome::Failed));
    QCOMPARE(r.error, QStringLiteral("Exception: No stock"));
    // The body went out as "pending", error null, count raised.
    const QJsonObject body = env.server.lastRequestTo(function()).json();
    QCOMPARE(body.value(QLatin1String("state")).toString(), QStringLiteral("pending"));
    QVERIFY(body.value(QLatin1String("error")).isNull());
    QCOMPARE(body.value(QLatin1String("retry_count")).toInteger(), 3);
    QJsonObject stored = *env.storedRecord(QStringLiteral("1001"));
    QCOMPARE(stored.value(QLatin1String("state")).toString(), QStringLiteral("failed"));
    QCOMPARE(stored.value(QLatin1String("retry_count")).toInteger(), 3);
    QCOMPARE(stored.value(QLatin1String("error")).toString(), QStringLiteral("Exception: No stock"));
    QCOMPARE(stored.value(QLatin1String("last_sync_attempt")).toInteger(), env.clock.nowMs());
    QCOMPARE(stored.value(QLatin1String("print_count")).toInteger(), 1);

    // "Retry" on the notification uses the updated record: attempt 4, and it goes through.
    env.server.onMethod("POST", function(), [](const FakeRequest &) { return accepted(); });
    r = QCoro::waitFor(env.queue->retryPendingTransaction(r.record, [&](qint64 attempt) { shownAttempt = attempt; }));
    QCOMPARE(shownAttempt, 4);
    QCOMPARE(int(r.outcome), int(RetryOutcome::Accepted));
    QCOMPARE(r.record.value(QLatin1String("antifake_code")).toString(), QStringLiteral("12345678901"));
    QVERIFY(env.storedIds().isEmpty());
    QCOMPARE(env.queue->count(), 0);
}

void TestPendingQueue::manualRetryOffline()
{
    Env env;
    QJsonObject sale = queuedSale(QStringLiteral("1001"));
    sale.insert(QStringLiteral("retry_count"), 2);
    sale.insert(QStringLiteral("error"), QStringLiteral("old"));
    env.store({sale});
    env.makeQueue();
    env.probe.setOnline(false);
    const PendingRetryResult r = QCoro::waitFor(env.queue->retryPendingTransaction(sale));
    QCOMPARE(int(r.outcome), int(RetryOutcome::Offline));
    QCOMPARE(env.stored(), QStringList{text(sale)});
    QCOMPARE(env.server.requestsTo(function()).size(), 0);
}

void TestPendingQueue::removeAndWriteBack()
{
    Env env;
    env.store({queuedSale(QStringLiteral("1001")), queuedSale(QStringLiteral("1002"))});
    env.makeQueue();
    const QStringList before = env.stored();

    // Not queued: nothing changes, and that is no failure.
    QVERIFY(QCoro::waitFor(env.queue->removePendingTransaction(QStringLiteral("9999"))));
    QCOMPARE(env.stored(), before);

    // A write-back changes only the queue's own keys of the stored entry.
    QJsonObject stale = queuedSale(QStringLiteral("1002"), QStringLiteral("Someone Else"));
    stale.insert(QStringLiteral("print_count"), 4);
    QVERIFY(QCoro::waitFor(env.queue->updateTransactionInPrefs(stale)));
    QJsonObject r = *env.storedRecord(QStringLiteral("1002"));
    QCOMPARE(r.value(QLatin1String("print_count")).toInteger(), 4);
    QCOMPARE(r.value(QLatin1String("customer_name")).toString(), QStringLiteral("Nakato Grace"));

    // Left the queue: the write-back leaves the list as it is.
    QVERIFY(QCoro::waitFor(env.queue->removePendingTransaction(QStringLiteral("1002"))));
    const QStringList after = env.stored();
    QVERIFY(QCoro::waitFor(env.queue->updateTransactionInPrefs(stale)));
    QCOMPARE(env.stored(), after);
    QCOMPARE(env.storedIds(), QStringList{QStringLiteral("1001")});

    // A refused removal keeps the entry, in memory and in the store.
    StoreBreaker breaker(env.profile.paths.preferencesFile(), QString::fromLatin1(PendingTransaction::kStoreKey));
    QVERIFY(breaker.breakIt());
    QVERIFY(!QCoro::waitFor(env.queue->removePendingTransaction(QStringLiteral("1001"))));
    QVERIFY(env.queue->contains(QStringLiteral("1001")));
    QCOMPARE(env.queue->count(), 1);
}

// A sale whose names or texts open with a byte-order mark (U+FEFF: a name
// as the server sent it, a remark pasted in) is kept as it was queued: its
// text reads back as the record, and the store holds it unchanged through
// every start.
void TestPendingQueue::byteOrderMarksReadBackAsQueued()
{
    Env env;
    const QString mark(QChar(0xFEFF));
    const QString id = QStringLiteral("1768467600001");
    QJsonObject sale = queuedSale(id, mark + QStringLiteral("Nakato Grace"));
    sale.insert(QStringLiteral("remarks"), mark + QStringLiteral("Paid in cash"));
    QJsonArray items = sale.value(QLatin1String("items")).toArray();
    QJsonObject line = items.first().toObject();
    line.insert(QStringLiteral("item_name"), mark + QStringLiteral("Sugar 1kg"));
    line.insert(mark + QStringLiteral("note"), mark);
    items[0] = line;
    sale.insert(QStringLiteral("items"), items);
    QCOMPARE(PendingTransaction::decode(PendingTransaction::encode(sale)), std::optional<QJsonObject>(sale));

    QVERIFY(QCoro::waitFor(env.queue->saveToPendingTransactions(sale)));
    const std::optional<QJsonObject> queued = env.queue->record(id);
    QVERIFY(queued);
    for (int start = 1; start <= 2; ++start) {
        env.reopen();
        const std::optional<QJsonObject> kept = env.queue->record(id);
        QVERIFY(kept);
        QCOMPARE(*kept, *queued);
        QCOMPARE(kept->value(QLatin1String("customer_name")).toString(), mark + QStringLiteral("Nakato Grace"));
        QCOMPARE(kept->value(QLatin1String("remarks")).toString(), mark + QStringLiteral("Paid in cash"));
        QCOMPARE(env.storedRecord(id), kept);
    }
}

void TestPendingQueue::unreadableEntriesStayStored()
{
    Env env;
    env.profile.prefs->setStringList(QString::fromLatin1(PendingTransaction::kStoreKey),
                                     {text(queuedSale(QStringLiteral("1001"))), QStringLiteral("not json"),
                                      QStringLiteral("[1,2]"), text(queuedSale(QStringLiteral("1003")))});
    env.makeQueue();
    QCOMPARE(env.queue->count(), 2);
    QCOMPARE(env.queue->unreadableCount(), 2);
    QVERIFY(QCoro::waitFor(env.queue->removePendingTransaction(QStringLiteral("1001"))));
    QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(env.stored(), QStringList({QStringLiteral("not json"), QStringLiteral("[1,2]")}));
    QCOMPARE(env.queue->pendingTransactions(), QStringList{});
}

void TestPendingQueue::startUpLoadNormalisesWithoutWriting()
{
    Env env;
    QJsonObject bare = queuedSale(QStringLiteral("1001"));
    for (const char *k : {"state", "error", "retry_count", "print_count", "last_sync_attempt"})
        bare.remove(QLatin1String(k));
    QJsonObject failed = queuedSale(QStringLiteral("1003"));
    failed.insert(QStringLiteral("state"), QStringLiteral("failed"));
    failed.insert(QStringLiteral("retry_count"), 3);
    const QStringList stored{text(bare), QStringLiteral("{broken"), text(failed)};
    env.profile.prefs->setStringList(QString::fromLatin1(PendingTransaction::kStoreKey), stored);
    env.makeQueue();
    QSignalSpy spy(env.queue.get(), &PendingQueue::pendingTransactionsChanged);
    env.queue->loadPendingTransactions();
    QCOMPARE(spy.size(), 1);
    const QStringList shown = spy.first().first().toStringList();
    QCOMPARE(shown.size(), 2);
    const QJsonObject first = *PendingTransaction::decode(shown.at(0));
    QCOMPARE(first.value(QLatin1String("state")).toString(), QStringLiteral("pending"));
    QCOMPARE(first.value(QLatin1String("retry_count")).toInteger(), 0);
    QCOMPARE(first.value(QLatin1String("print_count")).toInteger(), 0);
    QVERIFY(first.contains(QLatin1String("error")) && first.value(QLatin1String("error")).isNull());
    QVERIFY(first.contains(QLatin1String("last_sync_attempt")));
    const QJsonObject second = *PendingTransaction::decode(shown.at(1));
    QCOMPARE(second.value(QLatin1String("state")).toString(), QStringLiteral("failed"));
    QCOMPARE(second.value(QLatin1String("retry_count")).toInteger(), 3);
    QCOMPARE(env.queue->failedCount(), 1);
    QCOMPARE(env.stored(), stored);
}

void TestPendingQueue::pendingIdsNeverRepeat()
{
    Env env;
    env.store({queuedSale(QString::number(env.clock.nowMs()))});
    env.makeQueue();
    QSet<QString> ids;
    for (int i = 0; i < 5; ++i)
        ids.insert(env.queue->newPendingId()); // the clock stands still
    QCOMPARE(ids.size(), 5);
    QVERIFY(!ids.contains(QString::number(env.clock.nowMs())));
    for (const QString &id : ids)
        QCOMPARE(id.size(), 13);
}

void TestPendingQueue::printCount()
{
    Env env;
    env.store({queuedSale(QStringLiteral("1001"))});
    env.makeQueue();
    QVERIFY(QCoro::waitFor(env.queue->incrementPrintCount(QStringLiteral("1001"))));
    QVERIFY(QCoro::waitFor(env.queue->incrementPrintCount(QStringLiteral("1001"))));
    QCOMPARE(env.storedRecord(QStringLiteral("1001"))->value(QLatin1String("print_count")).toInteger(), 2);
    const QStringList before = env.stored();
    QVERIFY(QCoro::waitFor(env.queue->incrementPrintCount(QStringLiteral("9999"))));
    QCOMPARE(env.stored(), before);
}

QTEST_GUILESS_MAIN(TestPendingQueue)
#include "tst_PendingQueue.moc"
