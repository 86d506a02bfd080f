// 200 sales through the real checkout flow while the server refuses, answers
// with errors, drops connections (before and after recording the sale) and the
// internet probe says offline at random, with synchronisation runs, manual
// retries, held sales checked out again and program stops in the middle of a
// post in between. Afterwards every sale must be accounted for, no sale the
// server answered with a success may reach it again, and a sale that reached
// the server twice did so only after an attempt whose answer never arrived,
// and always under its one pendingId.
#include "SaleTestEnv.h"

#include <QtTest>
#include <qcorotask.h>
#include <random>
#include <vector>

using namespace SaleTest;

namespace {

constexpr int kSales = 200;
constexpr quint32 kSeed = 20260115;

// What the server did with one request.
struct Attempt
{
    bool recorded = false;    // the invoice exists on the server afterwards
    bool answeredOk = false;  // the client was told so
    QString sale;             // the sale's own mark (its customer), whatever its id
};

} // namespace

class TestSaleReliability : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everySaleIsAccountedFor();
};

void TestSaleReliability::everySaleIsAccountedFor()
{
    Env env;
    std::mt19937 rng(kSeed);
    auto chance = [&rng](double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; };
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

    QHash<QString, QList<Attempt>> server; // the server's records, per pendingId
    QHash<QString, QSet<QString>> marks;   // the pendingIds the server saw, per sale
    bool faults = true;
    QString stopDuring;              // the sale whose post the program stops in
    QHash<QString, int> requestsOf;  // posts the server received, per sale
    int dropsAfterRecording = 0;
    int stopsDuringPost = 0;
    int heldRetries = 0;
    QSet<QString> sentWithTheQueuesMark; // the queue's own mark never goes to the server
    env.server.onMethod("POST", function(), [&](const FakeRequest &req) {
        const QString id = Json::text(req.json().value(QLatin1String("pendingId")));
        if (req.json().contains(QString::fromLatin1(PendingTransaction::kMayBeRecorded)))
            sentWithTheQueuesMark.insert(id);
        const QString mark = Json::text(req.json().value(QLatin1String("customer_name")));
        QList<Attempt> &log = server[id];
        marks[mark].insert(id);
        ++requestsOf[mark];
        if (mark == stopDuring) {
            // The program stops while this post is on its way; the server stores it.
            stopDuring.clear();
            log.append({true, false, mark});
            ++stopsDuringPost;
            return FakeResponse::message(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}}).after(50);
        }
        const int delay = pick(8);
        const double roll = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        if (faults && roll < 0.12) {
            log.append({false, false, mark});
            QJsonObject m;
            m.insert(QStringLiteral("status"), QStringLiteral("error"));
            m.insert(QStringLiteral("error"), QStringLiteral("<p>Stock of <b>Sugar</b> is not enough</p>"));
            return FakeResponse::message(m).after(delay);
        }
        if (faults && roll < 0.20) {
            log.append({false, false, mark});
            QJsonObject body;
            body.insert(QStringLiteral("exception"), QStringLiteral("frappe.exceptions.QueryDeadlockError"));
            return FakeResponse::json(body, 500).after(delay);
        }
        if (faults && roll < 0.24) {
            log.append({false, false, mark}); // dropped before the sale was written
            return FakeResponse::drop().after(delay);
        }
        if (faults && roll < 0.32) {
            log.append({true, false, mark}); // written, then the connection dropped
            ++dropsAfterRecording;
            return FakeResponse::drop().after(delay);
        }
        log.append({true, true, mark});
        QJsonObject invoice;
        invoice.insert(QStringLiteral("name"), QStringLiteral("ACC-SINV-%1").arg(id));
        QJsonObject m;
        m.insert(QStringLiteral("status"), QStringLiteral("success"));
        m.insert(QStringLiteral("invoice"), invoice);
        return FakeResponse::message(m).after(delay);
    });

    const QStringList codes{QStringLiteral("SUG-1"), QStringLiteral("SODA-1"), QStringLiteral("RICE-1")};
    QStringList sales;
    std::vector<QCoro::Task<PendingSyncSummary>> runs;
    std::vector<QCoro::Task<PendingRetryResult>> retries;
    QHash<int, int> outcomes;
    QList<QJsonObject> openCards;

    QHash<QString, QString> idOfSale; // the pendingId each sale was first given, by its mark
    std::vector<QCoro::Task<CheckoutOutcome>> abandoned;
    QSet<QString> parkedBeforeARestart;
    for (int n = 0; n < kSales; ++n) {
        env.clock.advance(std::chrono::milliseconds(pick(3)));
        if (!env.state->heldTransactions().isEmpty() && chance(0.3)) {
            // A held sale goes through checkout again.
            const int at = pick(static_cast<int>(env.state->heldTransactions().size()));
            const std::optional<HeldTransaction> back = env.held->loadHeldTransaction(at);
            QVERIFY(back);
            env.selectedCustomer = back->customer;
            ++heldRetries;
            --n;
        } else {
            // A new sale: a cart of one to three lines, marked by its own customer.
            const int lines = 1 + pick(3);
            for (int l = 0; l < lines; ++l)
                QVERIFY(env.add(codes.at((n + l) % codes.size()), 1 + pick(2)));
            env.selectedCustomer = customer(QStringLiteral("Customer %1").arg(n));
        }
        const QString mark = env.selectedCustomer.value(QLatin1String("customer_name")).toString();
        const double total = env.state->calculateTotal();
        const double paid = chance(0.1) ? 0.0 : total + 1000.0 * pick(3);
        env.answerPanelWithCash(paid);
        env.probe.setOnline(!chance(0.3));

        if (chance(0.03)) {
            // The program stops in the middle of this sale's post.
            env.probe.setOnline(true);
            stopDuring = mark;
            const int before = requestsOf.value(mark);
            abandoned.push_back(env.flow->checkout());
            QVERIFY(QTest::qWaitFor([&] { return requestsOf.value(mark) > before; }, 5000));
            QString id;
            for (const FakeRequest &r : env.server.requestsTo(function()))
                if (Json::text(r.json().value(QLatin1String("customer_name"))) == mark)
                    id = Json::text(r.json().value(QLatin1String("pendingId")));
            QVERIFY(!idOfSale.contains(mark) || idOfSale.value(mark) == id);
            idOfSale.insert(mark, id);
            // Parked sales come back from a restart without their error text.
            for (const HeldTransaction &h : env.state->heldTransactions())
                parkedBeforeARestart.insert(h.pendingId);
            env.restart();
            env.clock.advance(std::chrono::seconds(2)); // a start takes its time
            sales.append(id);
            // The sale is back among the held sales, saying it may have been recorded.
            bool found = false;
            for (const HeldTransaction &h : env.state->heldTransactions())
                found = found || (h.pendingId == id && h.error == QString::fromLatin1(HeldSales::kClosedDuringPost));
            QVERIFY2(found, qPrintable(id));
            continue;
        }

        const CheckoutOutcome out = QCoro::waitFor(env.flow->checkout());
        QVERIFY2(out.kind == CheckoutOutcome::Kind::Posted || out.kind == CheckoutOutcome::Kind::Queued ||
                     out.kind == CheckoutOutcome::Kind::Parked,
                 qPrintable(QStringLiteral("sale %1: %2").arg(n).arg(out.message)));
        QVERIFY(env.state->isCartEmpty());
        // Every attempt of one sale carries the id it was first given.
        QVERIFY2(!idOfSale.contains(mark) || idOfSale.value(mark) == out.pendingId, qPrintable(mark));
        idOfSale.insert(mark, out.pendingId);
        sales.append(out.pendingId);
        ++outcomes[int(out.kind)];

        // Background work between sales, not waited for: it overlaps the next checkouts.
        if (chance(0.25)) {
            env.probe.setOnline(!chance(0.3));
            runs.push_back(env.queue->syncPendingTransactions());
        }
        if (chance(0.2) && env.queue->count() > 0) {
            // Often the oldest (the one a run in progress is likely posting),
            // sometimes a card of a dialog opened a while ago, whose sale may
            // have left the queue since.
            const QList<QJsonObject> queued = chance(0.3) && !openCards.isEmpty() ? openCards : env.queue->records();
            env.probe.setOnline(!chance(0.2));
            const int at = chance(0.5) ? 0 : pick(static_cast<int>(queued.size()));
            // A sale that may be on the server already is posted again only
            // when the cashier says so: some do, some do not.
            retries.push_back(env.queue->retryPendingTransaction(queued.at(at), {}, chance(0.5)));
        }
        if (n % 10 == 0)
            openCards = env.queue->records();
    }

    // Let the overlapping work settle, still under faults.
    for (auto &run : runs)
        QCoro::waitFor(run);
    for (auto &retry : retries)
        QCoro::waitFor(retry);
    for (auto &gone : abandoned)
        QCoro::waitFor(gone);
    QVERIFY(QTest::qWaitFor([&] { return env.queue->isIdle(); }, 10000));

    // ---- every sale is posted, still queued, or held with its error
    QSet<QString> held;
    for (const HeldTransaction &h : env.state->heldTransactions()) {
        QVERIFY2(!h.error.isEmpty() || parkedBeforeARestart.contains(h.pendingId), qPrintable(h.pendingId));
        held.insert(h.pendingId);
    }
    sales.removeDuplicates(); // a held sale checked out again is the same sale
    QCOMPARE(sales.size(), kSales); // one identity per sale, never shared
    int posted = 0, queued = 0, parked = 0;
    for (const QString &id : std::as_const(sales)) {
        const bool onServer = std::any_of(server.value(id).cbegin(), server.value(id).cend(),
                                          [](const Attempt &a) { return a.recorded; });
        const bool inQueue = env.queue->contains(id);
        const bool isHeld = held.contains(id);
        QVERIFY2(onServer || inQueue || isHeld, qPrintable(QStringLiteral("sale %1 is lost").arg(id)));
        QVERIFY2(!(inQueue && isHeld), qPrintable(id));
        posted += onServer ? 1 : 0;
        queued += inQueue ? 1 : 0;
        parked += isHeld ? 1 : 0;
    }

    // The store says the same as memory, also to a queue started afresh.
    QStringList memoryIds;
    for (const QJsonObject &r : env.queue->records())
        memoryIds.append(PendingTransaction::pendingIdOf(r));
    QCOMPARE(env.storedIds(), memoryIds);

    // ---- the connection comes back for good: the queue drains, but for the
    // sales that may be on the server already, which no run posts
    faults = false;
    env.probe.setOnline(true);
    QStringList waiting;
    for (const QJsonObject &r : env.queue->records())
        if (PendingTransaction::mayBeRecorded(r))
            waiting.append(PendingTransaction::pendingIdOf(r));
    const int requestsBefore = env.requestsTo(function());
    const PendingSyncSummary last = QCoro::waitFor(env.queue->syncPendingTransactions());
    QCOMPARE(last.failed, 0);
    QCOMPARE(last.awaitingCheck, waiting.size());
    QCOMPARE(env.requestsTo(function()) - requestsBefore, last.succeeded);
    QCOMPARE(env.queue->count(), int(waiting.size()));
    // The cashier checks the records: one found there is deleted, one not is posted again.
    for (const QString &id : std::as_const(waiting)) {
        const bool onServer = std::any_of(server.value(id).cbegin(), server.value(id).cend(),
                                          [](const Attempt &a) { return a.recorded; });
        if (onServer) {
            QVERIFY(QCoro::waitFor(env.queue->removePendingTransaction(id)));
        } else {
            const PendingRetryResult retried = QCoro::waitFor(
                env.queue->retryPendingTransaction(*env.queue->record(id), {}, true));
            QCOMPARE(int(retried.outcome), int(PendingRetryResult::Outcome::Accepted));
        }
    }
    QCOMPARE(env.queue->count(), 0);
    QVERIFY(env.storedIds().isEmpty());

    // ---- no sale reaches the server after a success answer; twice only after an unanswered attempt
    int twice = 0;
    for (auto it = server.cbegin(); it != server.cend(); ++it) {
        const QList<Attempt> &log = it.value();
        int recorded = 0;
        bool firstRecordedUnanswered = false;
        for (int i = 0; i < log.size(); ++i) {
            if (log.at(i).answeredOk)
                QVERIFY2(i == log.size() - 1, qPrintable(QStringLiteral("%1 posted again after a success").arg(it.key())));
            if (log.at(i).recorded && recorded++ == 0)
                firstRecordedUnanswered = !log.at(i).answeredOk;
        }
        if (recorded > 1) {
            ++twice;
            QVERIFY2(firstRecordedUnanswered, qPrintable(it.key()));
        }
    }
    QVERIFY(twice <= dropsAfterRecording + stopsDuringPost);
    QVERIFY2(sentWithTheQueuesMark.isEmpty(), qPrintable(QStringList(sentWithTheQueuesMark.cbegin(), sentWithTheQueuesMark.cend()).join(u' ')));
    // Whatever reached the server, each sale did so under one pendingId only.
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.key()));
    QCOMPARE(marks.size(), kSales - [&] {
        int never = 0;
        for (const QString &id : std::as_const(sales))
            never += server.contains(id) ? 0 : 1;
        return never;
    }());

    qInfo().noquote() << QStringLiteral(
                             "Reliability (seed %1): %2 sales; at checkout %3 posted, %4 queued, %5 parked; before the "
                             "final drain %6 on the server, %7 queued, %8 held; %9 sync runs, %10 manual retries; "
                             "%11 connections dropped after the server recorded the sale; %12 program stops during "
                             "a post; %13 held sales checked out again; %14 sales reached the server twice (each "
                             "after an attempt whose answer never arrived, under the same pendingId); %15 queued "
                             "sales left by the last run for the cashier's check")
                             .arg(kSeed)
                             .arg(kSales)
                             .arg(outcomes.value(int(CheckoutOutcome::Kind::Posted)))
                             .arg(outcomes.value(int(CheckoutOutcome::Kind::Queued)))
                             .arg(outcomes.value(int(CheckoutOutcome::Kind::Parked)))
                             .arg(posted)
                             .arg(queued)
                             .arg(parked)
                             .arg(static_cast<qsizetype>(runs.size()))
                             .arg(static_cast<qsizetype>(retries.size()))
                             .arg(dropsAfterRecording)
                             .arg(stopsDuringPost)
                             .arg(heldRetries)
                             .arg(twice)
                             .arg(waiting.size());
}

QTEST_GUILESS_MAIN(TestSaleReliability)
#include "tst_SaleReliability.moc"
