#include "catalogue/ItemFetchService.h"

#include "api/ApiClient.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Notifier.h"
#include "session/SessionInfo.h"
#include "storage/PreferenceStore.h"

ItemFetchService::ItemFetchService(ApiClient &api, PreferenceStore &prefs, const Clock &clock, Notifier *notifier,
                                   QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_prefs(prefs)
    , m_clock(clock)
    , m_notifier(notifier)
{
}

ItemFetchService::~ItemFetchService() = default;

QCoro::Task<FetchResult> ItemFetchService::fetchAllItems(const SessionInfo &, QPointer<QObject>, bool, bool,
                                                         ProgressCallback)
{
    co_return FetchResult{false, QStringLiteral("Not available"), m_cachedItems};
}

QCoro::Task<FetchResult> ItemFetchService::resumeFetch(const SessionInfo &, QPointer<QObject>, ProgressCallback)
{
    co_return FetchResult{false, QStringLiteral("Not available"), m_cachedItems};
}

bool ItemFetchService::isFetchPartiallyComplete(const SessionInfo &) const
{
    return false;
}

void ItemFetchService::cancelFetch()
{
    m_isFetching = false;
}

bool ItemFetchService::isCacheValid(const SessionInfo &) const
{
    return false;
}

QCoro::Task<> ItemFetchService::clearCacheForUser(QString userKey)
{
    // Every catalogue key of one user ends in its user key (pieces add "_<i>").
    const QStringList prefixes = {
        QStringLiteral("cached_items_"), QStringLiteral("items_chunks_count_"), QStringLiteral("last_items_count_"),
        QStringLiteral("last_fetch_time_"), QStringLiteral("fetched_offsets_"), QStringLiteral("fetch_total_items_"),
    };
    PreferenceStore::Batch batch;
    for (const QString &p : prefixes)
        batch.removals << p + userKey;
    const QString chunkPrefix = QStringLiteral("items_chunk_") + userKey + u'_';
    for (const QString &key : m_prefs.keys())
        if (key.startsWith(chunkPrefix))
            batch.removals << key;
    m_prefs.apply(batch);
    co_return;
}

QCoro::Task<> ItemFetchService::clearCache()
{
    co_await clearAllCaches();
}

QCoro::Task<> ItemFetchService::clearAllCaches()
{
    co_return;
}

QString ItemFetchService::formatNumber(qint64 n)
{
    return QString::number(n);
}
