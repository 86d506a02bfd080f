/*
 * Checks how passing messages (toasts) are listed, counted down, paused, pinned, replaced and
 * removed. A manual clock stands in for real time: a case shows a message, moves the clock on,
 * ticks the queue by hand and then reads the list or looks a toast up by its id. Time therefore
 * passes only where a case says so, and expiry can be checked to the exact step. Each case starts
 * with a new clock and an empty queue, and the queue depends on the clock for as long as it lives.
 */
#include "ManualClock.h"
#include "core/platform/NotificationQueue.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

// The order of the slots does not matter, as init() and cleanup() run around each case and around
// each row of a table.
class TestNotificationQueue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void capAndOrder();
    void atMostFiveWhateverTheyTell_data();
    void atMostFiveWhateverTheyTell();
    void stepsOfOneWorkShareAToast();
    void repeatedKeptToastIsToldAgain_data();
    void repeatedKeptToastIsToldAgain();
    void withdrawTakesAwayOnlyThatWork();
    void aCalmWordIsNeitherSuccessNorFailure();
    void defaultsAreAFourSecondError();
    void countsDownAndExpires();
    void zeroDurationGoesAtFirstTick();
    void stickyNeverExpires();
    void onlyCountingToastsTick();
    void hoverPausesAndRestartsFullDuration();
    void pinStopsAndUnpinRestarts();
    void pinAndHoverCombinations();
    void unknownIdIsNotFound();
    void retryRemovesBeforeAction();
    void sameMillisecondToastsAreSeparate();
    void adoptKeepsOrderAndCountdown();

private:
    // Moves the clock on and lets the queue tick, as its 50 ms timer would.
    void elapse(std::chrono::milliseconds ms)
    {
        // Goes in steps of 50 ms so that the queue sees the ticks between, as it would in use. The
        // last step is cut to what is left: 120 ms goes as 50, 50 and 20.
        for (auto left = ms; left > 0ms; left -= 50ms) {
            m_clock->advance(std::min<std::chrono::milliseconds>(left, 50ms));
            m_queue->tick();
        }
    }
    // The options of a step of running work. isError is not set here although a toast is an error
    // by default: a toast in progress must not show as one.
    static Notifier::Options progressOf(const QString &work)
    {
        Notifier::Options o;
        o.inProgress = true;
        o.work = work;
        o.durationMs = 5000;
        return o;
    }
    // The texts in the order of the list, newest first.
    QStringList messages() const
    {
        QStringList out;
        for (const auto &n : m_queue->notifications())
            out << n.message;
        return out;
    }

    // Declared before the queue so that it is destroyed after it: the queue is built on a
    // reference to this clock.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<NotificationQueue> m_queue;
};

void TestNotificationQueue::init()
{
    m_clock = std::make_unique<ManualClock>();
    m_queue = std::make_unique<NotificationQueue>(*m_clock);
}

void TestNotificationQueue::cleanup()
{
    // The queue goes first, while the clock it refers to still exists.
    m_queue.reset();
    m_clock.reset();
}

void TestNotificationQueue::capAndOrder()
{
    QSignalSpy changed(m_queue.get(), &NotificationQueue::listChanged);
    // Only n1 is sticky, so the sixth message meets a pinned toast in the oldest place.
    for (int i = 1; i <= 5; ++i)
        m_queue->show(QStringLiteral("n%1").arg(i), 4000, false, i == 1);
    QCOMPARE(messages(), (QStringList{"n5", "n4", "n3", "n2", "n1"}));
    // A sixth drops the oldest, pinned or not: what must stay stands elsewhere.
    m_queue->show(QStringLiteral("n6"), 4000, false);
    QCOMPARE(messages(), (QStringList{"n6", "n5", "n4", "n3", "n2"}));
    // Six messages, six signals: dropping the oldest is told together with the new one and not by
    // a signal of its own.
    QCOMPARE(changed.count(), 6);
}

void TestNotificationQueue::atMostFiveWhateverTheyTell_data()
{
    QTest::addColumn<bool>("isError");
    QTest::addColumn<bool>("sticky");
    QTest::newRow("pinned failure") << true << true;
    QTest::newRow("pinned success") << false << true;
    QTest::newRow("failure") << true << false;
}

// Messages pass: never more than five, the newest on top, the oldest making
// room whatever it says.
void TestNotificationQueue::atMostFiveWhateverTheyTell()
{
    QFETCH(bool, isError);
    QFETCH(bool, sticky);
    // This toast and the four steps after it fill the five places.
    const quint64 first = m_queue->show(QStringLiteral("The sale could not be held"), 8000, isError, sticky);
    const QStringList steps{"Fetching items", "Syncing", "Nothing to sync", "Loaded 1/2"};
    for (const QString &step : steps) {
        m_queue->show(step, 2000, false);
        // Only 200 ms pass in all, far less than the shortest duration of 2000 ms, so a toast can
        // leave here only by being pushed out.
        elapse(50ms);
    }
    QVERIFY(m_queue->find(first));
    m_queue->show(QStringLiteral("Loaded 2/2"), 2000, isError, sticky);
    QVERIFY(!m_queue->find(first));
    QCOMPARE(m_queue->notifications().size(), NotificationQueue::kMaxNotifications);
    QCOMPARE(messages().first(), QStringLiteral("Loaded 2/2"));
}

// How a piece of work came out where nothing failed and nothing was done: a
// calm word, neither green nor red, that passes like the others.
void TestNotificationQueue::aCalmWordIsNeitherSuccessNorFailure()
{
    Notifier::Options calm;
    calm.calm = true;
    // Set on purpose against the calm flag, to show that calm wins.
    calm.isError = true; // not read
    calm.durationMs = 3000;
    const quint64 id = m_queue->show(QStringLiteral("Nothing was synced"), calm);
    const NotificationItem *n = m_queue->find(id);
    QVERIFY(n->isCalm && !n->isError && !n->inProgress && !n->isSticky);
    // 100 ms past its 3000 ms: a calm toast is not kept any longer than others.
    elapse(3100ms);
    QVERIFY(m_queue->isEmpty());
}

// Three toasts stand: one of the work withdrawn, one of other work and one that names no work.
// Only the first may go.
void TestNotificationQueue::withdrawTakesAwayOnlyThatWork()
{
    Notifier::Options notice;
    notice.sticky = true;
    notice.work = QStringLiteral("interrupted-sales");
    m_queue->show(QStringLiteral("A sale was interrupted"), notice);
    Notifier::Options sync;
    sync.work = QStringLiteral("sync");
    sync.isError = false;
    sync.durationMs = 2000;
    m_queue->show(QStringLiteral("Syncing"), sync);
    m_queue->show(QStringLiteral("Printer not found"), 8000, true, true);
    QSignalSpy changed(m_queue.get(), &NotificationQueue::listChanged);
    // The return value is the number of toasts taken away.
    QCOMPARE(m_queue->withdraw(QStringLiteral("interrupted-sales")), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(messages(), (QStringList{QStringLiteral("Printer not found"), QStringLiteral("Syncing")}));
    // Nothing of that work left, or no work named: nothing changes.
    QCOMPARE(m_queue->withdraw(QStringLiteral("interrupted-sales")), 0);
    // The printer toast names no work, so an empty name must not be taken as matching it.
    QCOMPARE(m_queue->withdraw(QString()), 0);
    QCOMPARE(changed.size(), 1);
    QVERIFY(m_queue->isTicking()); // the sync's countdown goes on
}

// Follows one piece of work through its steps, its outcome, a failure and a new attempt. Toasts
// that share a work name share one place, except where the standing one has failed or been pinned.
void TestNotificationQueue::stepsOfOneWorkShareAToast()
{
    const quint64 older = m_queue->show(QStringLiteral("older"), 4000, false);
    const quint64 first = m_queue->show(QStringLiteral("Fetching items from server..."),
                                        progressOf(QStringLiteral("catalogue")));
    QVERIFY(m_queue->find(first)->inProgress);
    QVERIFY(!m_queue->find(first)->isError);
    m_queue->show(QStringLiteral("other"), 4000, false);
    // The step's toast has now used 600 of its 5000 ms, so the full progress checked below can
    // only come from a restart.
    elapse(600ms);

    // A step updates the toast where it stands, with a full countdown.
    QCOMPARE(m_queue->show(QStringLiteral("Loaded 500/1,000 items"), progressOf(QStringLiteral("catalogue"))), first);
    // The toast keeps its place between the other two; a step does not bring it to the top.
    QCOMPARE(messages(), (QStringList{"other", "Loaded 500/1,000 items", "older"}));
    QCOMPARE(m_queue->find(first)->progress, 1.0);

    // The outcome takes its place too, as a success that counts down.
    Notifier::Options done;
    done.isError = false;
    done.durationMs = 1000;
    done.work = QStringLiteral("catalogue");
    // The outcome keeps the id of the steps, so whoever holds that id still finds the toast.
    QCOMPARE(m_queue->show(QStringLiteral("Loaded 1,000 items"), done), first);
    QVERIFY(!m_queue->find(first)->inProgress);
    QVERIFY(!m_queue->find(first)->isError);
    QCOMPARE(m_queue->notifications().size(), 3);
    // The outcome's own 1000 ms count, not the 5000 of the steps. "older" has used 1600 of its
    // 4000 ms by now and stays.
    elapse(1000ms);
    QVERIFY(!m_queue->find(first));
    QVERIFY(m_queue->find(older));

    // A failure of the work stays; the next attempt gets a toast of its own.
    Notifier::Options failed;
    // isError is left alone, and by default that makes the toast a failure.
    failed.work = QStringLiteral("catalogue");
    const quint64 failure = m_queue->show(QStringLiteral("Network error"), failed);
    // Were the failure overwritten by this step, the user might never get to read it.
    const quint64 retry = m_queue->show(QStringLiteral("Fetching items from server..."), progressOf(QStringLiteral("catalogue")));
    QVERIFY(retry != failure);
    QCOMPARE(m_queue->find(failure)->message, QStringLiteral("Network error"));
    // So does a step the user pinned.
    QVERIFY(m_queue->togglePin(retry));
    const quint64 next = m_queue->show(QStringLiteral("Loaded 500/1,000 items"), progressOf(QStringLiteral("catalogue")));
    QVERIFY(next != retry);
    QCOMPARE(m_queue->find(retry)->message, QStringLiteral("Fetching items from server..."));
    // The same words of a work whose pinned toast still stands add nothing.
    const qsizetype before = m_queue->notifications().size();
    // Five toasts already stand, so the returned id is what tells a repeat from a new toast: a new
    // one would push the oldest out and leave the count the same.
    QCOMPARE(m_queue->show(QStringLiteral("Network error"), failed), failure);
    QCOMPARE(m_queue->notifications().size(), before);
    // Other work is never touched.
    const quint64 sync = m_queue->show(QStringLiteral("Syncing pending transactions..."), progressOf(QStringLiteral("sync")));
    QVERIFY(sync != next);
    QCOMPARE(m_queue->find(next)->message, QStringLiteral("Loaded 500/1,000 items"));
}

void TestNotificationQueue::repeatedKeptToastIsToldAgain_data()
{
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("paused");
    QTest::newRow("counting failure") << false << false;
    QTest::newRow("failure under the pointer") << false << true;
    QTest::newRow("pinned failure") << true << false;
}

// The same failure told twice must stay one toast, but be noticed again: it moves to the top with
// a full countdown and keeps its pin or its pause.
void TestNotificationQueue::repeatedKeptToastIsToldAgain()
{
    QFETCH(bool, pinned);
    QFETCH(bool, paused);
    Notifier::Options failed;
    failed.work = QStringLiteral("sync");
    failed.durationMs = 4000;
    const quint64 failure = m_queue->show(QStringLiteral("Network error"), failed);
    if (pinned)
        QVERIFY(m_queue->togglePin(failure));
    m_queue->show(QStringLiteral("Saved"), 8000, false);
    // 100 ms before the end of the failure's 4000 ms.
    elapse(3900ms);
    if (paused)
        m_queue->pause(failure);
    QSignalSpy changed(m_queue.get(), &NotificationQueue::listChanged);

    // The same failure again, just before the first telling would go: one
    // toast, on top, with its whole time again.
    QCOMPARE(m_queue->show(QStringLiteral("Network error"), failed), failure);
    QCOMPARE(messages(), (QStringList{"Network error", "Saved"}));
    // At least one, as the number of signals for moving and renewing a toast is left open.
    QVERIFY(changed.count() >= 1);
    const NotificationItem *n = m_queue->find(failure);
    QCOMPARE(n->isSticky, pinned);
    QCOMPARE(n->isPaused, paused);
    // Being told again must not start the countdown of a toast that is pinned or under the
    // pointer.
    QCOMPARE(n->isRunning, !pinned && !paused);
    QCOMPARE(n->progress, 1.0);
    if (paused)
        m_queue->resume(failure);
    // With only the 100 ms that were left, it would be gone by now.
    elapse(3900ms);
    QVERIFY(m_queue->find(failure));
    // That makes 4100 ms since the repeat, so only the pinned toast is left.
    elapse(200ms);
    QCOMPARE(m_queue->find(failure) != nullptr, pinned);
}

void TestNotificationQueue::defaultsAreAFourSecondError()
{
    m_queue->show(QStringLiteral("plain"));
    const NotificationItem &n = m_queue->notifications().first();
    QVERIFY(n.isError);
    QVERIFY(!n.isSticky);
    QCOMPARE(n.durationMs, 4000);
    QVERIFY(!n.hasRetry());
    QVERIFY(n.isRunning);
    QCOMPARE(n.progress, 1.0);
    QVERIFY(m_queue->isTicking());

    // One tick short of 4000 ms the toast must still stand, and the next tick takes it away.
    elapse(3950ms);
    QCOMPARE(m_queue->notifications().size(), 1);
    elapse(50ms);
    QVERIFY(m_queue->isEmpty());
    // With nothing left to count, the timer must stop as well.
    QVERIFY(!m_queue->isTicking());
}

void TestNotificationQueue::countsDownAndExpires()
{
    const quint64 id = m_queue->show(QStringLiteral("saved"), 2000, false);
    QSignalSpy progressed(m_queue.get(), &NotificationQueue::progressChanged);
    elapse(500ms);
    // 1500 of 2000 ms are left, so 0.75; after another 1000 ms it is 500 of 2000, so 0.25.
    QCOMPARE(m_queue->find(id)->progress, 0.75);
    elapse(1000ms);
    QCOMPARE(m_queue->find(id)->progress, 0.25);
    QVERIFY(progressed.count() >= 2);
    elapse(500ms);
    QVERIFY(!m_queue->find(id));

    // A late tick after a long gap still removes it at once.
    m_queue->show(QStringLiteral("late"), 1000);
    // One jump of 5 s and a single tick, as after a stall: expiry goes by the clock and not by the
    // number of ticks.
    m_clock->advance(5s);
    m_queue->tick();
    QVERIFY(m_queue->isEmpty());
}

// Showing a toast does not remove it, not even with a duration of 0. It stands until the next
// tick.
void TestNotificationQueue::zeroDurationGoesAtFirstTick()
{
    m_queue->show(QStringLiteral("blink"), 0, false);
    QCOMPARE(m_queue->notifications().size(), 1);
    elapse(50ms);
    QVERIFY(m_queue->isEmpty());
}

// A sticky toast takes no part in the countdown, whatever its duration. With 0 ms it would
// otherwise go at the first tick.
void TestNotificationQueue::stickyNeverExpires()
{
    const quint64 zero = m_queue->show(QStringLiteral("sticky zero"), 0, true, true);
    const quint64 normal = m_queue->show(QStringLiteral("sticky"), 3000, true, true);
    QVERIFY(!m_queue->find(zero)->isRunning);
    QVERIFY(!m_queue->isTicking());
    m_clock->advance(1h);
    // Ticked by hand, as the queue itself is not ticking with only sticky toasts in it.
    m_queue->tick();
    QVERIFY(m_queue->find(zero));
    QVERIFY(m_queue->find(normal));
    QCOMPARE(m_queue->find(normal)->progress, 1.0);
}

// Ticking goes on while at least one toast counts down. Once that one has gone, the sticky toast
// left behind does not keep the timer running.
void TestNotificationQueue::onlyCountingToastsTick()
{
    const quint64 sticky = m_queue->show(QStringLiteral("a"), 1000, true, true);
    const quint64 counting = m_queue->show(QStringLiteral("b"), 1000);
    QVERIFY(m_queue->isTicking());
    elapse(1000ms);
    QVERIFY(!m_queue->find(counting));
    QVERIFY(m_queue->find(sticky));
    QVERIFY(!m_queue->isTicking());
}

void TestNotificationQueue::hoverPausesAndRestartsFullDuration()
{
    const quint64 id = m_queue->show(QStringLiteral("error"), 3000);
    // 500 of the 3000 ms are left when the pointer arrives.
    elapse(2500ms);
    m_queue->pause(id);
    QVERIFY(m_queue->find(id)->isPaused);
    QVERIFY(!m_queue->find(id)->isRunning);
    elapse(10s);
    QVERIFY(m_queue->find(id));

    // The countdown starts over with the full 3000 ms and not with the 500 that were left, so the
    // toast does not vanish just after the pointer leaves.
    m_queue->resume(id);
    QCOMPARE(m_queue->find(id)->progress, 1.0);
    elapse(2950ms);
    QVERIFY(m_queue->find(id));
    elapse(50ms);
    QVERIFY(!m_queue->find(id));

    // Pausing twice, or resuming what is not paused, changes nothing.
    const quint64 other = m_queue->show(QStringLiteral("x"), 1000);
    // This toast was not paused, so resuming it leaves it running.
    m_queue->resume(other);
    QVERIFY(m_queue->find(other)->isRunning);
    m_queue->pause(other);
    m_queue->pause(other);
    QVERIFY(m_queue->find(other)->isPaused);
}

void TestNotificationQueue::pinStopsAndUnpinRestarts()
{
    const quint64 id = m_queue->show(QStringLiteral("pin me"), 1000);
    // Only 200 ms are left. The checks after unpinning show that the toast then gets its full 1000
    // ms again.
    elapse(800ms);
    // The result tells whether the toast was found, not whether it is pinned now: the second call,
    // which unpins it, gives true too.
    QVERIFY(m_queue->togglePin(id));
    QVERIFY(m_queue->find(id)->isSticky);
    QVERIFY(!m_queue->find(id)->isRunning);
    elapse(5s);
    QVERIFY(m_queue->find(id));

    QVERIFY(m_queue->togglePin(id));
    QVERIFY(m_queue->find(id)->isRunning);
    QCOMPARE(m_queue->find(id)->progress, 1.0);
    elapse(950ms);
    QVERIFY(m_queue->find(id));
    elapse(50ms);
    QVERIFY(!m_queue->find(id));
}

// Pin and pause are separate states, and a toast counts down only when neither holds. The three
// parts go through the orders in which pinning and the pointer can mix.
void TestNotificationQueue::pinAndHoverCombinations()
{
    // Pinned before the pointer arrives, unpinned under it: counts at once.
    const quint64 a = m_queue->show(QStringLiteral("a"), 1000);
    m_queue->togglePin(a);
    m_queue->pause(a); // pointer enters: a pinned card does not pause
    QVERIFY(!m_queue->find(a)->isPaused);
    m_queue->togglePin(a);
    QVERIFY(m_queue->find(a)->isRunning);
    // Taken out so that the next part starts with an empty queue.
    m_queue->remove(a);

    // Pinned while paused, unpinned under the pointer: waits for the pointer to leave.
    const quint64 b = m_queue->show(QStringLiteral("b"), 1000);
    m_queue->pause(b);
    m_queue->togglePin(b);
    m_queue->togglePin(b);
    QVERIFY(!m_queue->find(b)->isRunning);
    m_queue->resume(b);
    QVERIFY(m_queue->find(b)->isRunning);
    m_queue->remove(b);

    // Pinned while paused, pointer leaves, then unpinned: counts down again
    // instead of staying forever.
    const quint64 c = m_queue->show(QStringLiteral("c"), 1000);
    m_queue->pause(c);
    m_queue->togglePin(c);
    // The pause has to end here although the pin still stops the countdown. If it stayed set,
    // unpinning below would not start the toast again.
    m_queue->resume(c);
    QVERIFY(!m_queue->find(c)->isPaused);
    QVERIFY(!m_queue->find(c)->isRunning);
    m_queue->togglePin(c);
    QVERIFY(m_queue->find(c)->isRunning);
    elapse(1000ms);
    QVERIFY(!m_queue->find(c));
}

void TestNotificationQueue::unknownIdIsNotFound()
{
    const quint64 id = m_queue->show(QStringLiteral("only"));
    QSignalSpy changed(m_queue.get(), &NotificationQueue::listChanged);
    // The only toast has another id, so nothing is pinned, nothing is signalled and the toast
    // stays as it was.
    QVERIFY(!m_queue->togglePin(id + 1000));
    QCOMPARE(NotificationQueue::notFoundText(), QStringLiteral("Notification not found"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!m_queue->find(id)->isSticky);
}

void TestNotificationQueue::retryRemovesBeforeAction()
{
    bool wasPresent = true;
    int runs = 0;
    // Declared before the call because the action captures it by reference. The action runs only
    // on retry(), when the id has long been assigned.
    quint64 id = 0;
    // The toast is sticky and still goes on retry: a pin holds off the countdown, not the retry.
    id = m_queue->show(QStringLiteral("sync failed"), 4000, true, true, [&] {
        ++runs;
        wasPresent = m_queue->find(id) != nullptr;
        // The action may show a new toast at once.
        m_queue->show(QStringLiteral("retrying"), 2000, false);
    });
    QVERIFY(m_queue->find(id)->hasRetry());
    m_queue->retry(id);
    QCOMPARE(runs, 1);
    QVERIFY(!wasPresent);
    // Only the toast shown by the action is left, so removing the old one did not take the new one
    // with it.
    QCOMPARE(messages(), QStringList{"retrying"});
    m_queue->retry(id); // gone: nothing runs
    QCOMPARE(runs, 1);
}

// Ids must not be taken from the time: two toasts shown at the same moment would then share one,
// and a pin or a removal would hit both.
void TestNotificationQueue::sameMillisecondToastsAreSeparate()
{
    // The clock does not move between the two.
    const quint64 first = m_queue->show(QStringLiteral("first"), 1000);
    const quint64 second = m_queue->show(QStringLiteral("second"), 1000);
    QVERIFY(first != second);

    QVERIFY(m_queue->togglePin(first));
    QVERIFY(m_queue->find(first)->isSticky);
    QVERIFY(!m_queue->find(second)->isSticky);

    m_queue->remove(second);
    QCOMPARE(messages(), QStringList{"first"});
    // Ids stay unique across queues (windows) as well.
    NotificationQueue other(*m_clock);
    // A new queue goes on counting where the other one stands instead of starting over, so a toast
    // that moves between queues cannot meet its own id there.
    QVERIFY(other.show(QStringLiteral("x")) > second);
}

// Moves the toasts of one queue into another, as when a dialog closes and its messages go on in
// the main window.
void TestNotificationQueue::adoptKeepsOrderAndCountdown()
{
    // Both queues read the same clock, so the times of the moved toasts still mean the same in the
    // other queue.
    NotificationQueue dialog(*m_clock);
    m_queue->show(QStringLiteral("main old"), 4000);
    const quint64 d1 = dialog.show(QStringLiteral("dialog 1"), 1000);
    // Only the clock moves and no queue is ticked. "dialog 1" has used 400 of its 1000 ms.
    m_clock->advance(400ms);
    dialog.show(QStringLiteral("dialog 2"), 4000, true, true);
    m_queue->show(QStringLiteral("main new"), 4000);

    // Taking the toasts empties the queue and stops its ticking, so no toast is counted down in
    // two places.
    const QList<NotificationItem> moved = dialog.takeAll();
    QVERIFY(dialog.isEmpty());
    QVERIFY(!dialog.isTicking());
    for (const NotificationItem &n : moved)
        m_queue->adopt(n);
    // The toasts are merged by age and not put on top in a block. "dialog 2" and "main new" were
    // shown at the same reading of the clock and still keep the order in which they were shown.
    QCOMPARE(messages(), (QStringList{"main new", "dialog 2", "dialog 1", "main old"}));
    QVERIFY(m_queue->find(d1)->isRunning);
    // 400 + 600 = 1000 ms: the toast is still found under its old id and goes on time, where a
    // restart on moving would have left it 400 ms more.
    elapse(600ms);
    QVERIFY(!m_queue->find(d1)); // went when its own 1 s were up
}

QTEST_GUILESS_MAIN(TestNotificationQueue)
#include "tst_NotificationQueue.moc"
