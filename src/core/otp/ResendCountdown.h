#pragma once

#include <QObject>
#include <chrono>
#include <qcorotask.h>

class Clock;

// The wait before another one-time code may be asked for: 60 seconds counted
// down a second at a time on the Clock. changed() follows every step.
class ResendCountdown : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSeconds = 60;

    explicit ResendCountdown(Clock &clock, QObject *parent = nullptr);

    int remaining() const { return m_remaining; }
    bool canResend() const { return m_canResend; }
    bool isRunning() const { return m_running; }

    // Starts from 60 with resending locked; a countdown already running is
    // replaced (its pending step does nothing).
    void start();
    // Ends the countdown where it stands.
    void stop();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> run(quint64 generation);

    Clock &m_clock;
    int m_remaining = kSeconds;
    bool m_canResend = false;
    bool m_running = false;
    quint64 m_generation = 0;
};
