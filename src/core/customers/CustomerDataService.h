#pragma once

#include "core/api/ApiClient.h"
#include "core/customers/CustomerBalanceEntry.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Clock;
class PreferenceStore;
class SessionInfo;

// The process-wide list of customers with their outstanding balances. A refresh
// pages through the server's customer list, asks the customer statement for
// every customer's balance since 2020-01-01, sorts by the size of the balance
// and keeps the result in memory and in the preference store (one copy per
// computer), with the time it was fetched. Between refreshes the stored copy is
// served. What this program itself books on a customer's account (a sale that
// leaves something to pay, a return, a void, a payment) reaches the customer's
// balance through accountChanged(). One instance, owned by the composition
// root; changed() fires whenever the state changes.
class CustomerDataService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 200;
    static constexpr int kBatchSize = 15;
    static constexpr int kGroupSize = 5;
    static constexpr std::chrono::milliseconds kGroupGap{100};
    static constexpr std::chrono::milliseconds kPageTimeout{30000};
    static constexpr std::chrono::milliseconds kBalanceTimeout{15000};
    static constexpr const char *kCustomersKey = "cached_customers_light_v3";
    static constexpr const char *kBalancesKey = "cached_balances_light_v3";
    // When the stored list was fetched, in milliseconds since the epoch.
    static constexpr const char *kFetchTimeKey = "last_fetch_time_light_v3";
    static constexpr const char *kHistoryStart = "2020-01-01";

    CustomerDataService(ApiClient &api, PreferenceStore &prefs, Clock &clock, QObject *parent = nullptr);
    ~CustomerDataService() override;

    // Runs a refresh and waits for it, unless one is already running: then it
    // returns at once. Never fails to its caller; failures are logged.
    QCoro::Task<> fetchCustomerBalances(const SessionInfo &provider);
    // The refresh itself; does nothing while one runs (answers false then).
    // The customers, the balances and the stored copy are kept until a complete
    // new list has arrived, then replaced in one step. Answers whether that
    // happened; the reason otherwise is lastRefreshError().
    QCoro::Task<bool> forceFetchBalancesOnly(const SessionInfo &provider);
    std::optional<QString> lastRefreshError() const { return m_lastRefreshError; }
    // The last refresh could not read the customer list (not: the server has none).
    bool lastReadFailed() const { return m_lastReadFailed; }

    // Replaces the customers and the balances with the stored copy, and the
    // last fetch time with the stored one when there is one.
    void loadFromCache();
    // Forgets the stored and the in-memory data.
    void clearCache();

    // By the size of the balance, largest first.
    const QList<CustomerBalanceEntry> &customers() const { return m_customers; }
    // The latest known balance of every customer seen since the cache was last
    // cleared (customers gone from the server keep their entry).
    const QMap<QString, double> &balances() const { return m_balances; }
    bool isLoading() const { return m_isLoading; }
    // The end of the last successful refresh, of this run or (restored from the
    // store) of an earlier one.
    std::optional<QDateTime> lastFetchTime() const { return m_lastFetchTime; }
    int cachedCount() const { return static_cast<int>(m_balances.size()); }

    // Sets one customer's balance in memory (after a payment), without notifying:
    // the balance map, and the first entry of that name when there is one.
    void setBalance(const QString &partyName, double balance)
    {
        m_balances.insert(partyName, balance);
        for (CustomerBalanceEntry &e : m_customers) {
            if (e.partyName == partyName) {
                e.balance = balance;
                break;
            }
        }
    }
    // This program has changed the account of `party` on the server, or may
    // have: a sale that left something to pay, a return, a void, a payment.
    // The customer's balance is asked of the server again and set, in memory
    // and in the stored copy, and the listeners are told. When it cannot be had,
    // or no customer is named, the list is out of date until the next complete
    // refresh. Returns at once.
    void accountChanged(const QString &party);
    // The same, completing with the balance it set (nothing when it set none).
    QCoro::Task<std::optional<double>> refreshBalance(QString party);
    // A change this program made has not reached the list: whoever shows it
    // fetches it again.
    bool isOutOfDate() const { return m_wholeListStale || !m_staleParties.isEmpty(); }

    // The same entries by the size of the balance, largest first (stable).
    static QList<CustomerBalanceEntry> sortCustomersByBalance(QList<CustomerBalanceEntry> entries);
    // Rewrites one customer's entry of the stored balances; a store that holds no
    // balances stays as it is. Answers whether the entry was written.
    bool saveSingleBalanceToCache(const QString &partyName, double balance);

    // The stored form of the balances: a JSON object whose numbers always carry a
    // fraction part (1500 is written 1500.0).
    static QString encodeBalances(const QJsonObject &balances);
    static QString encodeBalances(const QMap<QString, double> &balances);
    // Reads the stored balances. Whole numbers, fractions and numeric texts are
    // read; any other value skips only its own entry (named in `skipped`). Text
    // that is not a JSON object gives nothing and sets *ok to false.
    static QMap<QString, double> decodeBalances(const QString &text, bool *ok = nullptr, QStringList *skipped = nullptr);

Q_SIGNALS:
    void changed();
    // The list has become out of date (see isOutOfDate()).
    void wentOutOfDate();

private:
    // The server and credentials of one refresh, read once when it starts.
    struct Endpoint
    {
        QString baseUrl;
        ApiCredentials credentials;
    };
    using Alive = std::shared_ptr<bool>;

    QCoro::Task<std::optional<QList<CustomerBalanceEntry>>> fetchCustomerNamesOnly(Endpoint endpoint, Alive alive,
                                                                                   QString *error);
    QCoro::Task<QList<CustomerBalanceEntry>> fetchBalancesForCustomers(Endpoint endpoint,
                                                                       QList<CustomerBalanceEntry> entries, Alive alive);
    QCoro::Task<CustomerBalanceEntry> fetchOneBalance(Endpoint endpoint, CustomerBalanceEntry entry, QString fromDate,
                                                      QString toDate, Alive alive);

    static QList<CustomerBalanceEntry> deduplicateCustomers(const QList<CustomerBalanceEntry> &entries);
    static QString formatDate(const QDate &date);
    void saveBalancesToCache();
    void saveToCache();
    void saveFetchTime();
    // One customer's balance from the server: the balance, else why not.
    QCoro::Task<std::optional<double>> fetchHistoryBalance(QString party, QString *error);
    void applyBalance(const QString &party, double balance);
    // `party` empty: the whole list.
    void markOutOfDate(const QString &party, const QString &why);
    void notifyListeners() { Q_EMIT changed(); }

    ApiClient &m_api;
    PreferenceStore &m_prefs;
    Clock &m_clock; // not const: the balance groups wait on it

    QList<CustomerBalanceEntry> m_customers;
    QMap<QString, double> m_balances;
    bool m_isLoading = false;
    std::optional<QDateTime> m_lastFetchTime;
    std::optional<QString> m_lastRefreshError;
    bool m_lastReadFailed = false;
    // What this program changed and the list does not show: the whole list
    // (a change whose customer is not known), or single customers whose
    // balance could not be read again.
    bool m_wholeListStale = false;
    QSet<QString> m_staleParties;
    // Customers marked while a refresh ran, and those whose balance it could
    // not read: they stay out of date after it.
    QSet<QString> m_markedDuringRefresh;
    QSet<QString> m_unreadInRefresh;
    // The latest balance asked of every customer whose answer is awaited: an
    // earlier answer never overwrites a later one.
    QHash<QString, quint64> m_latestAsk;
    quint64 m_asks = 0;
    // Customers changed while a refresh ran: that refresh may have read their
    // balances before the change, so they are asked again once it has ended.
    QSet<QString> m_changedDuringRefresh;
    // Cleared when the service goes away, so that a refresh still running stops
    // at its next step instead of touching a destroyed object.
    Alive m_alive = std::make_shared<bool>(true);
};
