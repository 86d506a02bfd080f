#pragma once

#include "core/platform/Clock.h"

#include <QDateTime>
#include <coroutine>
#include <vector>

// A clock that tests set by hand. delay() finishes when advance() passes its
// deadline, or at once (moving the time on) in auto-advance mode.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(10, 0)));

    QDateTime now() const override { return m_now; }
    QCoro::Task<> delay(std::chrono::milliseconds ms) override;

    void setNow(const QDateTime &t) { m_now = t; }
    // Moves the time on and resumes every wait that is then due, earliest first.
    void advance(std::chrono::milliseconds ms);
    void setAutoAdvance(bool on) { m_autoAdvance = on; }
    int pendingDelays() const { return static_cast<int>(m_waiters.size()); }
    // Total time requested through delay() so far.
    std::chrono::milliseconds totalDelayed() const { return m_totalDelayed; }

private:
    struct Waiter
    {
        QDateTime deadline;
        std::coroutine_handle<> handle;
    };
    struct Awaiter
    {
        ManualClock *clock;
        QDateTime deadline;
        bool await_ready() const noexcept { return deadline <= clock->m_now; }
        void await_suspend(std::coroutine_handle<> h) { clock->m_waiters.push_back({deadline, h}); }
        void await_resume() const noexcept {}
    };

    QDateTime m_now;
    bool m_autoAdvance = false;
    std::vector<Waiter> m_waiters;
    std::chrono::milliseconds m_totalDelayed{0};
};
