/*
 * A check never suspends: it counts and reads its answer within the call itself, so setOnline
 * changes only the checks made after it.
 */
#pragma once

#include "core/platform/InternetProbe.h"

// Answers what the test sets, and counts the checks.
class FakeInternetProbe final : public InternetProbe
{
public:
    explicit FakeInternetProbe(bool online = true)
        : m_online(online)
    {
    }
    void setOnline(bool online) { m_online = online; }
    int checks() const { return m_checks; }

    QCoro::Task<bool> checkInternetConnection() override
    {
        ++m_checks;
        co_return m_online;
    }

private:
    bool m_online;
    int m_checks = 0;
};
