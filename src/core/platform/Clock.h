#pragma once

#include <QDateTime>
#include <chrono>
#include <qcorotask.h>

// Every read of the time goes through a Clock so that tests can set it.
// delay() waits on the same clock: a test clock finishes the wait when it is
// advanced past the deadline.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    QDate today() const { return now().date(); }
    virtual QCoro::Task<> delay(std::chrono::milliseconds ms) = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    QCoro::Task<> delay(std::chrono::milliseconds ms) override;
};
