/*
 * Supplies local system time and waits that suspend only the awaiting coroutine.
 */
#include "core/platform/Clock.h"

#include <qcorotimer.h>

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

QCoro::Task<> SystemClock::delay(std::chrono::milliseconds ms)
{
    co_await QCoro::sleepFor(ms);
}
