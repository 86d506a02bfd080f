#include "ManualClock.h"

#include <algorithm>

ManualClock::ManualClock(QDateTime start)
    : m_now(std::move(start))
{
}

QCoro::Task<> ManualClock::delay(std::chrono::milliseconds ms)
{
    m_totalDelayed += ms;
    if (m_autoAdvance) {
        m_now = m_now.addMSecs(ms.count());
        co_return;
    }
    Awaiter until{this, m_now.addMSecs(ms.count())};
    co_await until;
}

void ManualClock::advance(std::chrono::milliseconds ms)
{
    const QDateTime target = m_now.addMSecs(ms.count());
    for (;;) {
        auto due = std::min_element(m_waiters.begin(), m_waiters.end(),
                                    [](const Waiter &a, const Waiter &b) { return a.deadline < b.deadline; });
        if (due == m_waiters.end() || due->deadline > target)
            break;
        const Waiter w = *due;
        m_waiters.erase(due);
        if (w.deadline > m_now)
            m_now = w.deadline;
        w.handle.resume();
    }
    m_now = target;
}
