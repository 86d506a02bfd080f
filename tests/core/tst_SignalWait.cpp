#include "core/platform/SignalWait.h"

#include <QtTest>
#include <qcorotask.h>
#include <qcorotimer.h>

namespace {

class Emitter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void fired(int value);
    void other();
};

} // namespace

class TestSignalWait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twiceInOneTurnResumesOnce();
    void waiterThatFinishedIsNotResumedAgain();
    void timeoutAndDestroyedAnswerNothing_data();
    void timeoutAndDestroyedAnswerNothing();
};

void TestSignalWait::twiceInOneTurnResumesOnce()
{
    // The waiter resumes with the first emission, then waits on something
    // else; the second emission of the same turn must not resume it there.
    Emitter e;
    int resumed = 0;
    int firstValue = 0;
    bool secondWaitEnded = false;
    auto waiter = [&]() -> QCoro::Task<> {
        const auto got = co_await nextEmission(&e, &Emitter::fired);
        ++resumed;
        firstValue = got ? std::get<0>(*got) : -1;
        const auto other = co_await nextEmission(&e, &Emitter::other);
        secondWaitEnded = other.has_value();
    };
    QCoro::Task<> task = waiter();
    Q_EMIT e.fired(1);
    Q_EMIT e.fired(2);
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCOMPARE(resumed, 1);
    QCOMPARE(firstValue, 1);
    QVERIFY(!secondWaitEnded);
    Q_EMIT e.other();
    QTRY_VERIFY(secondWaitEnded);
    QCOMPARE(resumed, 1);
}

void TestSignalWait::waiterThatFinishedIsNotResumedAgain()
{
    // The coroutine ends right after the first emission, so its frame is gone
    // when the second emission of the turn is delivered (ASan catches a resume).
    Emitter e;
    int finished = 0;
    {
        auto waiter = [&]() -> QCoro::Task<> {
            co_await nextEmission(&e, &Emitter::fired);
            ++finished;
        };
        QCoro::Task<> task = waiter();
        Q_EMIT e.fired(1);
        Q_EMIT e.fired(2);
        Q_EMIT e.fired(3);
        QTRY_COMPARE(finished, 1);
    }
    QTest::qWait(50);
    Q_EMIT e.fired(4);
    QTest::qWait(20);
    QCOMPARE(finished, 1);
}

void TestSignalWait::timeoutAndDestroyedAnswerNothing_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("time-out") << false;
    QTest::newRow("object destroyed") << true;
}

void TestSignalWait::timeoutAndDestroyedAnswerNothing()
{
    QFETCH(bool, destroy);
    auto *e = new Emitter;
    std::optional<bool> answered;
    auto waiter = [&]() -> QCoro::Task<> {
        const auto got = co_await nextEmission(e, &Emitter::fired, std::chrono::milliseconds(destroy ? 10000 : 30));
        answered = got.has_value();
    };
    QCoro::Task<> task = waiter();
    if (destroy)
        delete e;
    QTRY_VERIFY(answered.has_value());
    QVERIFY(!*answered);
    if (!destroy) {
        Q_EMIT e->fired(1); // too late: ignored
        QTest::qWait(20);
        delete e;
    }
}

QTEST_GUILESS_MAIN(TestSignalWait)
#include "tst_SignalWait.moc"
