#pragma once

#include <QObject>
#include <QString>
#include <qcorotask.h>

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
    // A check moments ago found the server unreachable and nothing since says
    // the line is back: work that must not keep the cashier waiting (a sale
    // at the counter, a catalogue refresh) takes the answer as it stands.
    virtual bool isKnownUnreachable() const { return false; }
    // Offline at once where the server is known to be unreachable; a check otherwise.
    QCoro::Task<bool> checkUnlessKnownUnreachable()
    {
        if (isKnownUnreachable())
            co_return false;
        const bool online = co_await checkInternetConnection();
        co_return online;
    }
    Reachability &reachability() { return m_reachability; }

protected:
    Reachability m_reachability;
};
