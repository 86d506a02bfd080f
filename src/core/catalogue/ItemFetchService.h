#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class ApiCancel;
class ApiClient;
struct ApiReply;
class Clock;
class InternetProbe;
class ItemCatalogueCache;
class Notifier;
class PreferenceStore;
class SessionInfo;

struct FetchResult
{
    bool success = false;
    QString message;
    QList<ItemRecord> items;
    // The server could not be reached: `items` is the stored catalogue.
    bool offline = false;
    // The server's catalogue was read whole and holds no item: not a failed read.
    bool servedNone = false;
};

// One report of a download: one after each pair of pages while it runs,
// then one final report (done or failed) however it ends, whatever its
// counts said, so that every listener can leave its loading state.
struct FetchProgress
{
    enum class Stage { Running, Done, Failed };
    int fetched = 0;
    int total = 0;
    QString message;
    Stage stage = Stage::Running;

    bool isFinal() const { return stage != Stage::Running; }
};

// The process-wide item catalogue: paged download, per-user cache in the
// preference store, and resume of an interrupted download. One instance,
// owned by the composition root; screens connect to progress() and must never
// shut the service down.
//
// The `provider` handed to a call must outlive it (the AuthProvider does).
// A download writes each pair of pages it receives to a staging area of the
// store and records their offsets only then; the user's stored catalogue is
// replaced once, by the complete list, when the download or its resume ends.
class ItemFetchService : public QObject
{
    Q_OBJECT
public:
    using ProgressCallback = std::function<void(int fetched, int total)>;
    // The download's notices are one piece of work: a screen's notice of the
    // same load passes this to take the same toast.
    static constexpr const char *kNoticeWork = "catalogue";

    static constexpr int kPageSize = 500;

    // A download whose answer the server gave but that could not be read.
    static constexpr const char *kUnreadableAnswer =
        "The server answered, but its answer could not be read, so the items were not loaded. Try again; if it "
        "happens again, ask your administrator to check the server.";

    ItemFetchService(ApiClient &api, PreferenceStore &prefs, Clock &clock, Notifier *notifier = nullptr,
                     QObject *parent = nullptr);
    ~ItemFetchService() override;

    // `context` is the calling screen: notifications only while it exists (a
    // null one never shows any). When it has gone by the end of a download,
    // the answer is "Fetch was cancelled"; the pages received are kept.
    QCoro::Task<FetchResult> fetchAllItems(const SessionInfo &provider, QPointer<QObject> context, bool forceRefresh,
                                           bool showNotifications, ProgressCallback onProgress = {});
    QCoro::Task<FetchResult> resumeFetch(const SessionInfo &provider, QPointer<QObject> context,
                                         ProgressCallback onProgress = {});
    bool isFetchPartiallyComplete(const SessionInfo &provider) const;

    void cancelFetch();
    bool isFetching() const { return m_isFetching; }
    // Ends once no download runs (at once when none does): a screen that
    // needs the figures waits for the running download instead of being
    // refused beside it.
    QCoro::Task<> untilIdle();
    // The catalogue as the server now has it, for a screen that must show its
    // figures: after any download under way, the one in memory when no stock
    // change has overtaken it, else a new download (its notices shown or not).
    // `fromMemory` says which; not `success` (and the reason) when the download failed.
    struct Current
    {
        bool success = false;
        bool fromMemory = false;
        QString message;
        QList<ItemRecord> items;
    };
    QCoro::Task<Current> currentItems(const SessionInfo &provider, QPointer<QObject> context, bool showNotifications);
    QList<ItemRecord> cachedItems() const { return m_cachedItems; }
    // When the catalogue in memory was fetched from the server: the end of
    // its download, or the time the stored copy was written; nothing when unknown.
    std::optional<QDateTime> memoryFetchedAt() const { return m_memoryFetchedAt; }
    // When the download whose figures are in memory began (epoch
    // milliseconds): they hold every sale the server had recorded by then.
    // 0 when not known (a stored copy, a resumed download).
    qint64 memoryAskedAtMs() const { return m_memoryAskedAtMs; }
    // Stock on the server was changed by this program (a purchase, a
    // transfer, an approval): the figures in memory are out of date until a
    // download that starts after the change has completed.
    void markStockChanged();
    // A sale reached the server: the figures in memory are out of date as
    // well. The selling screen has taken the sale from its own shelf already
    // and is not asked to reload (stockChanged() is not emitted); the other
    // screens that show stock while it happens follow through sold().
    void markSold();
    bool isMemoryStale() const { return m_stockChangesCovered < m_stockChanges; }

    // Cache
    bool isCacheValid(const SessionInfo &provider) const;
    QCoro::Task<> clearCacheForUser(QString userKey);
    QCoro::Task<> clearCache();
    QCoro::Task<> clearAllCaches();
    // Replaces the catalogue in memory with the user's stored one (kept as it
    // is when nothing can be read) and answers it.
    QCoro::Task<QList<ItemRecord>> loadCachedItems(const SessionInfo &provider);
    // Stores a catalogue as the user's current one (single value or pieces,
    // stale pieces removed in the same transaction). Screens that keep their
    // own copy of the catalogue write it through here, never to the keys.
    QCoro::Task<bool> cacheItems(const SessionInfo &provider, QList<ItemRecord> items);
    ItemCatalogueCache &cache() { return *m_cache; }

    // Time-outs of the two server functions (15 s and 45 s); tests shorten them.
    void setTimeouts(std::chrono::milliseconds count, std::chrono::milliseconds page);
    // The check of the shop's server. Where it found the server unreachable
    // moments ago, a download answers from the stored catalogue at once; where
    // a call of a download gets no answer, it decides whether the call is
    // tried again or the download gives up now. Without one, calls are tried
    // again as their rules say.
    void setProbe(InternetProbe *probe);
    // Whether the till has told already, in a notice of its own, that the
    // server cannot be reached (the selling page's): while it has and the
    // server is known unreachable, what a download ends with is only logged.
    void setOfflineTold(std::function<bool()> told) { m_offlineTold = std::move(told); }

    static QString formatNumber(qint64 n);
    // One page as the server sent it, checked and typed: elements without an
    // item code are dropped, the first of each code wins. Nothing (and the
    // reason in `error`) when the page is unusable (an item code that is not text).
    static std::optional<QList<ItemRecord>> validateItems(const QJsonArray &items, QString *error = nullptr);

Q_SIGNALS:
    void progress(const FetchProgress &event);
    // markStockChanged() was called: whoever shows the figures reloads them.
    void stockChanged();
    // markSold() was called: whoever shows the figures beside the selling
    // screen (which has them already) reloads them.
    void sold();

private:
    struct Run;
    struct PageOutcome;
    struct Failure;
    struct Download;
    struct Count;
    class CallToken;

    QCoro::Task<FetchResult> runFetch(std::shared_ptr<Run> run, bool forceRefresh);
    QCoro::Task<FetchResult> runResume(std::shared_ptr<Run> run);
    QCoro::Task<Download> fetchPaginatedItems(std::shared_ptr<Run> run);
    QCoro::Task<PageOutcome> fetchPage(std::shared_ptr<Run> run, qint64 offset, bool reportProgress);
    QCoro::Task<PageOutcome> fetchPair(std::shared_ptr<Run> run, qint64 first, qint64 second, bool reportProgress,
                                       QList<QPair<qint64, QList<ItemRecord>>> *pages);
    QCoro::Task<Count> getTotalItemCount(std::shared_ptr<Run> run);
    // After a call that got no answer: whether the server can be reached now
    // (true without a probe, so that the call's own rules decide).
    QCoro::Task<bool> serverReachable();
    bool serverKnownUnreachable() const;
    // The failure of a call that got no answer (a time-out or a socket error), or nothing.
    static std::optional<Failure> unanswered(const ApiReply &reply);
    // The stored catalogue, answered as the download's outcome while offline.
    QCoro::Task<FetchResult> answerOffline(std::shared_ptr<Run> run);
    QCoro::Task<std::optional<qint64>> estimateTotalItems(std::shared_ptr<Run> run);
    void mergeIntoMemory(Run &run, const QList<ItemRecord> &items);
    // What a notice of the download says of it: all of them share one toast
    // (kNoticeWork), a step updating it until the outcome takes its place.
    enum class Notice { Step, Success, Failure };
    void notify(const Run &run, const QString &text, int ms, Notice kind) const;
    // Cancels any earlier run and makes the new one current.
    std::shared_ptr<Run> startRun(const SessionInfo &provider, QPointer<QObject> context, ProgressCallback onProgress,
                                  bool showNotifications);
    // Ends a download or resume: its final report, unless a newer one has
    // taken its place, then the flags.
    void finishRun(const Run &run, const FetchResult &result);
    void updateProgress(const FetchProgress &event);
    void setMemory(QList<ItemRecord> items, const QString &user);
    // A complete download replaces the memory: its time, and the end of a
    // staleness marked before it started.
    void setDownloaded(QList<ItemRecord> items, const Run &run, bool clearsStale = true);
    void useMemoryOf(const QString &user);

    // False from the start of the destructor on: a download, a resume or a
    // load that outlives the service stops at its next await without touching
    // it or the session it was handed (which may have gone first).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ApiClient &m_api;
    PreferenceStore &m_prefs;
    Clock &m_clock;
    Notifier *m_notifier;
    ItemCatalogueCache *m_cache;
    std::chrono::milliseconds m_countTimeout{15000};
    std::chrono::milliseconds m_pageTimeout{45000};
    InternetProbe *m_probe = nullptr;
    QPointer<QObject> m_probeAlive; // the probe's own object: gone with the probe
    std::function<bool()> m_offlineTold;

    bool m_isFetching = false;
    std::shared_ptr<ApiCancel> m_cancelToken;
    QString m_fetchingUser; // whose download m_cancelToken belongs to
    QList<ItemRecord> m_cachedItems;
    quint64 m_memoryGeneration = 0; // changes whenever m_cachedItems is replaced
    QString m_currentUserId;        // whose catalogue m_cachedItems is
    std::optional<QDateTime> m_memoryFetchedAt;
    qint64 m_memoryAskedAtMs = 0;
    // Stock changes told so far, and how many of them the memory's figures were
    // fetched after. Counted, not timed: a change told in the millisecond a
    // download started is still one that download may have missed.
    quint64 m_stockChanges = 0;
    quint64 m_stockChangesCovered = 0;
};

Q_DECLARE_METATYPE(FetchProgress)
