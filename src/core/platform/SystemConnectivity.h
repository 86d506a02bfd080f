#pragma once

#include "core/platform/Connectivity.h"

// The system's connectivity monitor (QNetworkInformation). When no backend can
// be loaded the state is unknown, which counts as connected: the program then
// behaves as online and finds out from the calls themselves.
class SystemConnectivity final : public Connectivity
{
    Q_OBJECT
public:
    explicit SystemConnectivity(QObject *parent = nullptr);

    bool hasConnection() const override;
    // Whether a monitor backend is active.
    bool hasBackend() const { return m_hasBackend; }

private:
    bool m_hasBackend = false;
};
