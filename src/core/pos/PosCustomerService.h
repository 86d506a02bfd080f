#pragma once

#include "core/api/ApiClient.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <qcorotask.h>

class ApiCancel;
class InternetProbe;
class Notifier;
class PreferenceStore;
class SessionInfo;

// The selling page's customer list: the per-user copy from the preference
// store at start, then the server's list (`customer.get_customer_details`,
// up to 1000 rows, never from a cache on the way). A failed load keeps the
// list in use; HTTP 417 (the server cannot decrypt the API secret) is only
// logged, every other failure is reported for 3 seconds.
//
// A load the page starts by itself (at start, when the line returns) does not
// wait on a line that is known to be down: with the server known unreachable
// it is not sent, one under way gives up as soon as that is known, and one
// that got no answer because the server cannot be reached is only logged (the
// page tells once that it works offline). Each leaves the load owed
// (isOwed()), to be made again when the line returns. A load the cashier asks
// for is always sent and tells how it failed.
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
        Unreachable, // the server cannot be reached: not sent or given up, logged; owed
    };
    enum class Asked {
        ByPage,    // at start or when the line returns
        ByCashier, // "Refresh Customers" and the page's refresh of items and customers
    };

    // `probe`: the shared check of the server, whose knowledge that it cannot
    // be reached the page's own loads follow (none: every load is sent).
    PosCustomerService(ApiClient *api, PreferenceStore *prefs, Notifier *notifier, InternetProbe *probe = nullptr,
                       QObject *parent = nullptr);

    static QString cacheKey(const QString &userId) { return QStringLiteral("customers_") + userId; }
    // The request as the page sends it, with the session's address and credentials.
    static ApiRequest customersRequest(const SessionInfo &session);

    const QList<QJsonObject> &customers() const { return m_customers; }
    bool isLoadingCustomers() const { return m_loadingCount > 0; }
    // The last load could not reach the server: the list in use may be out of date.
    bool isOwed() const { return m_owed; }
    // Why the last load did not read the server's list; empty once one was
    // read. A search of a list that could not be read finds nothing it can
    // vouch for.
    const QString &readError() const { return m_readError; }

    // The stored copy of `userId`'s last list; false when there is none usable.
    bool loadLocalCustomers(const QString &userId);
    // Sets the list (a held sale's customer list, tests).
    void setCustomers(QList<QJsonObject> customers);

    // One load; overlapping loads each apply their own answer, the later winning.
    QCoro::Task<Outcome> fetchCustomers(const SessionInfo &session, Asked asked = Asked::ByPage);

Q_SIGNALS:
    void customersChanged();
    void loadingChanged(bool loading);
    void readErrorChanged();

private:
    void setLoading(bool loading);
    // The server turned out to be unreachable: the page's loads under way give up.
    void lineIsDown();
    void setReadError(const QString &error);

    ApiClient *m_api; // none: nothing to load from
    PreferenceStore *m_prefs;
    Notifier *m_notifier;
    InternetProbe *m_probe;
    QList<QJsonObject> m_customers;
    int m_loadingCount = 0;
    bool m_owed = false;
    QString m_readError;
    // Shared by the page's loads under way; replaced once used.
    std::shared_ptr<ApiCancel> m_pageLoads;
};
