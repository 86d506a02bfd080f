#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <qcorotask.h>

class Settings;

// The probe's last answer: the one "online" that the title bar, the side menu
// and the checkout share.
class Reachability : public QObject
{
    Q_OBJECT
public:
    bool isOnline() const { return m_online; }
    void report(bool online)
    {
        if (m_online == online)
            return;
        m_online = online;
        Q_EMIT changed(online);
    }
Q_SIGNALS:
    void changed(bool online);

private:
    bool m_online = true;
};

// Decides whether the shop's server can be reached right now. An answer that
// fails or does not come in time counts as offline.
class InternetProbe
{
public:
    virtual ~InternetProbe() = default;
    virtual QCoro::Task<bool> checkInternetConnection() = 0;
    Reachability &reachability() { return m_reachability; }

protected:
    Reachability m_reachability;
};

// The system's host-name resolver (QHostInfo), limited in time: tells whether
// a public name resolves, not whether the shop's server answers.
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
