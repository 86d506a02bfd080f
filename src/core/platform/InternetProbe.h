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
    // Offline because something else answered the check in the server's
    // place: a page of the shop network's own (a sign-in page to accept).
    bool isAnsweredByPage() const { return m_answeredByPage; }
    void report(bool online, bool answeredByPage = false)
    {
        answeredByPage = answeredByPage && !online;
        const bool byPageChanged = m_answeredByPage != answeredByPage;
        m_answeredByPage = answeredByPage;
        if (m_online != online) {
            m_online = online;
            Q_EMIT changed(online);
        }
        if (byPageChanged)
            Q_EMIT answeredByPageChanged(answeredByPage);
    }
Q_SIGNALS:
    void changed(bool online);
    void answeredByPageChanged(bool answeredByPage);

private:
    bool m_online = true;
    bool m_answeredByPage = false;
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
