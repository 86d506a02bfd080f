#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <qcorotask.h>

class Settings;

// Decides whether the internet can be reached right now, by looking up the
// configured probe host name. A look-up that fails or does not answer in time
// counts as offline.
class InternetProbe
{
public:
    virtual ~InternetProbe() = default;
    virtual QCoro::Task<bool> checkInternetConnection() = 0;
};

// The system's host-name resolver (QHostInfo), limited in time.
class HostLookupProbe final : public InternetProbe
{
public:
    static constexpr std::chrono::milliseconds kTimeout{5000};

    // The look-up itself, replaceable so that the time limit can be tested:
    // it reports the first address's raw bytes (empty when there is none) or
    // never reports at all.
    using Lookup = std::function<void(const QString &host, std::function<void(QByteArray firstAddress)> done)>;

    explicit HostLookupProbe(const Settings &settings, std::chrono::milliseconds timeout = kTimeout);
    HostLookupProbe(const Settings &settings, std::chrono::milliseconds timeout, Lookup lookup);

    QCoro::Task<bool> checkInternetConnection() override;

private:
    const Settings &m_settings;
    std::chrono::milliseconds m_timeout;
    Lookup m_lookup;
};
