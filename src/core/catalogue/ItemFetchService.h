#pragma once

#include "catalogue/ItemRecord.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <qcorotask.h>

class ApiCancel;
class ApiClient;
class Clock;
class Notifier;
class PreferenceStore;
class SessionInfo;

struct FetchResult
{
    bool success = false;
    QString message;
    QList<ItemRecord> items;
};

struct FetchProgress
{
    int fetched = 0;
    int total = 0;
    QString message;
};

// The process-wide item catalogue: paged download, per-user cache in the
// preference store, and resume of an interrupted download. One instance,
// owned by the composition root; screens connect to progress() and must never
// shut the service down.
class ItemFetchService : public QObject
{
    Q_OBJECT
public:
    using ProgressCallback = std::function<void(int fetched, int total)>;

    ItemFetchService(ApiClient &api, PreferenceStore &prefs, const Clock &clock, Notifier *notifier = nullptr,
                     QObject *parent = nullptr);
    ~ItemFetchService() override;

    // `context` is the calling screen: notifications only while it exists, and
    // its going away counts as a cancellation.
    QCoro::Task<FetchResult> fetchAllItems(const SessionInfo &provider, QPointer<QObject> context, bool forceRefresh,
                                           bool showNotifications, ProgressCallback onProgress = {});
    QCoro::Task<FetchResult> resumeFetch(const SessionInfo &provider, QPointer<QObject> context,
                                         ProgressCallback onProgress = {});
    bool isFetchPartiallyComplete(const SessionInfo &provider) const;

    void cancelFetch();
    bool isFetching() const { return m_isFetching; }
    QList<ItemRecord> cachedItems() const { return m_cachedItems; }

    // Cache
    bool isCacheValid(const SessionInfo &provider) const;
    QCoro::Task<> clearCacheForUser(QString userKey);
    QCoro::Task<> clearCache();
    QCoro::Task<> clearAllCaches();

    static QString formatNumber(qint64 n);

Q_SIGNALS:
    void progress(const FetchProgress &event);

private:
    ApiClient &m_api;
    PreferenceStore &m_prefs;
    const Clock &m_clock;
    Notifier *m_notifier;

    bool m_isFetching = false;
    std::shared_ptr<ApiCancel> m_cancelToken;
    QList<ItemRecord> m_cachedItems;
    QString m_currentUserId;
};
