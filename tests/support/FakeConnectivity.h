#pragma once

#include "core/platform/Connectivity.h"

// A connectivity monitor that tests set by hand; every setConnected() is a
// change event of the system monitor.
class FakeConnectivity final : public Connectivity
{
public:
    explicit FakeConnectivity(bool connected = true, QObject *parent = nullptr)
        : Connectivity(parent)
        , m_connected(connected)
    {
    }

    bool hasConnection() const override { return m_connected; }

    void setConnected(bool connected)
    {
        m_connected = connected;
        Q_EMIT connectionChanged(connected);
    }

private:
    bool m_connected;
};
