#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QObject>
#include <QString>
#include <chrono>
#include <qcorotask.h>

class ApiClient;
class ApiSession;
class Clock;

// The administrator's count of pending material requests shown in the title
// bar: fetched when the checker starts and then every 20 minutes, always for
// the day on which the checker last ran. One counter per title bar; destroying
// it stops its timer, and an answer still on its way is then dropped.
class PendingRequestCounter : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::minutes kInterval{20};
    // A silent server must not hold the loading flag for ever: every later
    // count would be skipped.
    static constexpr std::chrono::seconds kRequestTimeout{30};
    static constexpr const char *kFunction = "stock_transfers.material_request.get_material_requests";

    PendingRequestCounter(ApiClient &api, const ApiSession &session, Clock &clock, QObject *parent = nullptr);
    ~PendingRequestCounter() override;

    // Takes the role and the server address at this moment and today's range;
    // for an administrator with an address, counts at once and (re)starts the
    // 20-minute timer. Does nothing when nobody is signed in. An empty base URL
    // means that no server address is configured.
    void checkUserAndStartCountChecker(bool signedIn, bool isAdmin, const QString &baseUrl);
    void startPeriodicCountChecker();
    // Skipped unless administrator with an address, and while a count runs.
    QCoro::Task<> fetchRequestCount();
    void refreshCountManually();

    int requestCount() const { return m_requestCount; }
    // Why the last count could not be read; empty once one was. The count
    // then says nothing of what is pending.
    QString readError() const { return m_readError; }
    bool isLoading() const { return m_countLoading; }
    bool isAdmin() const { return m_isAdmin; }
    QString storedBaseUrl() const { return m_storedBaseUrl; }
    QDateTime rangeStart() const { return m_rangeStart; }
    QDateTime rangeEnd() const { return m_rangeEnd; }
    bool isTimerRunning() const { return m_timerRunning; }

    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }

    // The digits shown in the bubble: none for 0, otherwise the whole count.
    static QString countText(int count);

    // The number of elements of message.data whose status, as lower-case text,
    // is "pending". A missing or null message or data counts as empty; anything of
    // another shape is an error (ok false, the previous count stays).
    struct Parsed
    {
        bool ok = false;
        int count = 0;
        QString error;
    };
    static Parsed countPending(const QJsonDocument &answer);

Q_SIGNALS:
    // Count, loading flag, admin flag or range changed: redraw.
    void changed();

private:
    QCoro::Task<> runTimer(quint64 generation);

    ApiClient &m_api;
    const ApiSession &m_session;
    Clock &m_clock;

    int m_requestCount = 0;
    QString m_readError;
    bool m_countLoading = false;
    bool m_isAdmin = false;
    QString m_storedBaseUrl;
    QDateTime m_rangeStart;
    QDateTime m_rangeEnd;
    bool m_timerRunning = false;
    quint64 m_timerGeneration = 0;
    std::chrono::milliseconds m_requestTimeout = kRequestTimeout;
};
