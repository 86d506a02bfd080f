#pragma once

#include "core/api/ApiClient.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <qcorotask.h>

class Notifier;
class PreferenceStore;
class SessionInfo;

// The selling page's customer list: the per-user copy from the preference
// store at start, then the server's list (`customer.get_customer_details`,
// up to 1000 rows, never from a cache on the way). A failed load keeps the
// list in use; HTTP 417 (the server cannot decrypt the API secret) is only
// logged, every other failure is reported for 3 seconds.
class PosCustomerService : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kTimeout{30};
    static constexpr int kErrorDurationMs = 3000;

    enum class Outcome {
        Loaded,   // the server's list is in use
        Rejected, // HTTP 417: logged, not reported
        Failed,   // reported through the notifier
    };

    PosCustomerService(ApiClient *api, PreferenceStore *prefs, Notifier *notifier, QObject *parent = nullptr);

    static QString cacheKey(const QString &userId) { return QStringLiteral("customers_") + userId; }
    // The request as the page sends it, with the session's address and credentials.
    static ApiRequest customersRequest(const SessionInfo &session);

    const QList<QJsonObject> &customers() const { return m_customers; }
    bool isLoadingCustomers() const { return m_loadingCount > 0; }

    // The stored copy of `userId`'s last list; false when there is none usable.
    bool loadLocalCustomers(const QString &userId);
    // Sets the list (a held sale's customer list, tests).
    void setCustomers(QList<QJsonObject> customers);

    // One load; overlapping loads each apply their own answer, the later winning.
    QCoro::Task<Outcome> fetchCustomers(const SessionInfo &session);

Q_SIGNALS:
    void customersChanged();
    void loadingChanged(bool loading);

private:
    void setLoading(bool loading);

    ApiClient *m_api; // none: nothing to load from
    PreferenceStore *m_prefs;
    Notifier *m_notifier;
    QList<QJsonObject> m_customers;
    int m_loadingCount = 0;
};
