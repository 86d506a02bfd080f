/*
 * Counts seconds down in a coroutine and unlocks resending at zero. start() and stop() end a
 * running loop by raising the generation number, which the loop compares with its own after each
 * wait.
 */
#include "core/otp/ResendCountdown.h"

#include "core/platform/Clock.h"

#include <QPointer>

using namespace std::chrono_literals;

ResendCountdown::ResendCountdown(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

void ResendCountdown::start()
{
    const quint64 generation = ++m_generation;
    m_remaining = kSeconds;
    m_canResend = false;
    m_running = true;
    Q_EMIT changed();
    run(generation);
}

void ResendCountdown::stop()
{
    ++m_generation;
    m_running = false;
}

QCoro::Task<> ResendCountdown::run(quint64 generation)
{
    // The object may be destroyed during a wait, so members are reached through this guarded
    // pointer afterwards.
    QPointer<ResendCountdown> self(this);
    Clock &clock = m_clock;
    for (;;) {
        co_await clock.delay(1s);
        // Gone, stopped or replaced by a newer countdown: this one ends here.
        if (!self || self->m_generation != generation)
            co_return;
        --self->m_remaining;
        if (self->m_remaining <= 0) {
            self->m_canResend = true;
            self->m_running = false;
            Q_EMIT self->changed();
            co_return;
        }
        Q_EMIT self->changed();
    }
}
