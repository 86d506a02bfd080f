/*
 * Picks up a catalogue download that stopped part way. resumeFetch decides whether there is
 * anything to resume, starts a Run and closes it again; runResume does the work in between. It
 * fills a map of pages by item offset, first from the staging area and then from the server, and
 * stages each new pair before asking for the next, so a stop at any point loses little. The
 * service may be destroyed while a coroutine waits, so runResume asks serviceGone after its waits
 * before it touches members again; the shared Run outlives the service for that purpose.
 */
#include "core/catalogue/ItemFetchService.h"
#include "core/format/Counted.h"

#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchRun.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/session/SessionInfo.h"

// Resume of an interrupted download: the pages it staged are read back, only
// the missing ones are requested, and the whole catalogue is stored at the end.

using namespace ItemFetchDetail;

// Needs at least one recorded page and a known total. It reads only the record, so a page listed
// there may still turn out unreadable; runResume finds that out and requests it again.
bool ItemFetchService::isFetchPartiallyComplete(const SessionInfo &provider) const
{
    const QString user = provider.userKey();
    if (user.isEmpty())
        return false;
    const ItemCatalogueCache::DownloadRecord record = m_cache->readRecord(user);
    return !record.offsets.isEmpty() && record.total > 0;
}

// Without a usable record the call becomes a fresh fetchAllItems, which takes over the progress
// callback. The refusals still return the cached items, so a caller has something to show.
QCoro::Task<FetchResult> ItemFetchService::resumeFetch(const SessionInfo &provider, QPointer<QObject> context,
                                                       ProgressCallback onProgress)
{
    const QString user = provider.userKey();
    if (user.isEmpty())
        co_return makeResult(false, QStringLiteral("User not logged in"), m_cachedItems);
    if (!isFetchPartiallyComplete(provider)) {
        if (context) {
            if (m_notifier)
                m_notifier->progress(QStringLiteral("No partial fetch found. Starting fresh..."),
                                     QString::fromLatin1(kNoticeWork), 5000);
        }
        FetchResult fresh = co_await fetchAllItems(provider, context, true, true, std::move(onProgress));
        co_return fresh;
    }
    // There is no co_await between this test and startRun, so no other coroutine on this thread
    // can start a run in between.
    if (m_isFetching)
        co_return makeResult(false, QStringLiteral("Fetch already in progress"), m_cachedItems);
    std::shared_ptr<Run> run = startRun(provider, context, std::move(onProgress), true);

    FetchResult result = co_await runResume(run);
    // finishRun is a member of the service and must not be called once that is gone; run itself is
    // still held by this coroutine.
    if (run->serviceGone())
        co_return result;
    finishRun(*run, result);
    co_return result;
}

QCoro::Task<FetchResult> ItemFetchService::runResume(std::shared_ptr<Run> run)
{
    // The pages stay staged for a resume once the server answers again.
    if (serverKnownUnreachable()) {
        FetchResult offline = co_await answerOffline(run);
        co_return offline;
    }
    // Holds the Run by shared pointer, so the cache can still ask after this coroutine has ended.
    // It turns false once the run is cancelled.
    const ItemCatalogueCache::StillWanted wanted = [run] { return !run->cancelled(); };
    const ItemCatalogueCache::DownloadRecord record = m_cache->readRecord(run->user);
    notify(*run, QStringLiteral("Resuming fetch from %1 completed batches...").arg(record.offsets.size()), 5000,
           Notice::Step);
    // The returned list is not used; the exits below that fall back to cached data read
    // m_cachedItems.
    const QList<ItemRecord> loaded = co_await loadCachedItems(*run->provider);
    Q_UNUSED(loaded);
    if (run->serviceGone())
        co_return serviceGone();
    run->total = record.total;
    run->openEnded = record.openEnded;
    // Rounded up so that a last, partly filled page counts: with 100 items to a page, a total of
    // 250 gives (250 + 99) / 100 = 3.
    const qint64 pageCount = (record.total + kPageSize - 1) / kPageSize;

    // Pages received earlier: only those still in the staging area count.
    QMap<qint64, QList<ItemRecord>> received;
    for (qint64 offset : record.offsets) {
        // An offset that is not on a page boundary or lies past the known range matches no page
        // requested below, and its items could overlap those of another page.
        if (offset % kPageSize != 0 || offset >= pageCount * kPageSize)
            continue;
        std::optional<QList<ItemRecord>> page = co_await m_cache->loadStagedPage(run->user, offset);
        if (run->serviceGone())
            co_return serviceGone();
        // A page that is lost or empty is simply not entered, which puts its offset into the
        // missing list below.
        if (page && !page->isEmpty())
            received.insert(offset, *page);
    }
    QList<qint64> missing;
    for (qint64 page = 0; page < pageCount; ++page)
        if (!received.contains(page * kPageSize))
            missing << page * kPageSize;

    // Built without items; the exits that use it add m_cachedItems as they are at that moment.
    const FetchResult cancelled = makeResult(false, QStringLiteral("Fetch was cancelled"), {});
    std::optional<Failure> failure;
    // Counts what this run downloads, not the pages taken from staging, so progress starts at
    // zero.
    qint64 newItems = 0;
    // newItems is captured by reference, so this must be called only from within this coroutine,
    // whose frame holds it.
    auto afterPair = [this, run, &newItems]() {
        if (run->onProgress)
            run->onProgress(static_cast<int>(newItems), static_cast<int>(run->total));
        FetchProgress event;
        event.fetched = static_cast<int>(newItems);
        event.total = static_cast<int>(run->total);
        event.message = QStringLiteral("Resumed: ") + formatNumber(newItems) + u'/' + formatNumber(run->total)
            + u' ' + Counted::noun(run->total, QStringLiteral("item"), QStringLiteral("items"));
        updateProgress(event);
        // The notice appears only when the count lands exactly on a multiple of 2000.
        if (newItems > 0 && newItems % 2000 == 0)
            notify(*run, event.message, 4000, Notice::Step);
    };

    // The missing pages of the known range, in pairs; then, when the server
    // gave no total, on until a short page.
    qint64 nextOpenPage = pageCount;
    // i moves on inside the body, two at a time. With three missing pages the pairs are the first
    // and second, then the third with -1 for no second page. Once they are used up, only openEnded
    // keeps the loop going.
    for (qsizetype i = 0; !failure && (i < missing.size() || run->openEnded);) {
        if (run->cancelled())
            break;
        if (serverKnownUnreachable()) {
            FetchResult offline = co_await answerOffline(run);
            co_return offline;
        }
        qint64 first = 0;
        qint64 second = -1;
        if (i < missing.size()) {
            first = missing.at(i);
            second = i + 1 < missing.size() ? missing.at(i + 1) : -1;
            i += 2;
        } else {
            first = nextOpenPage * kPageSize;
            second = (nextOpenPage + 1) * kPageSize;
            nextOpenPage += 2;
        }
        // A short page ends an open-ended list only beyond the known range; one that fills a gap
        // inside it says nothing about the end.
        const bool beyondKnownRange = first >= pageCount * kPageSize;
        QList<QPair<qint64, QList<ItemRecord>>> pair;
        const PageOutcome outcome = co_await fetchPair(run, first, second, false, &pair);
        if (run->serviceGone())
            co_return serviceGone();
        if (outcome.state == PageOutcome::Failed && outcome.offline && !run->cancelled()) {
            // What arrived is staged and recorded: the next resume asks only for the rest.
            FetchResult offline = co_await answerOffline(run);
            co_return offline;
        }
        if (outcome.state == PageOutcome::Failed) {
            failure = outcome.failure;
            break;
        }
        if (outcome.state == PageOutcome::Cancelled)
            break;
        bool shortPage = false;
        QList<ItemCatalogueCache::StagedPage> staged;
        for (const auto &[offset, items] : pair) {
            shortPage = shortPage || items.size() < kPageSize;
            newItems += items.size();
            // An empty page still counts as short above, but is neither kept nor staged, so the
            // last entry of received always has items.
            if (items.isEmpty())
                continue;
            received.insert(offset, items);
            staged.append({offset, items});
        }
        if (run->openEnded && beyondKnownRange) {
            if (shortPage) {
                run->openEnded = false;
                // The map is sorted by offset, so its last page marks the end: offset 300 with 40
                // items gives a total of 340.
                run->total = received.isEmpty() ? 0 : received.lastKey() + received.last().size();
            } else {
                // The total grows with the pages requested, so that a later resume computes a page
                // count that covers those staged here.
                run->total = nextOpenPage * kPageSize;
            }
        }
        // Comes after total and openEnded are updated, because both are recorded with the pages
        // and are the starting point of the next resume.
        co_await m_cache->stagePages(run->user, std::move(staged), run->total, run->openEnded, wanted);
        if (run->serviceGone())
            co_return serviceGone();
        afterPair();
    }

    if (!failure && run->cancelled()) {
        // What arrived is staged and recorded: the next resume asks only for the rest.
        FetchResult out = cancelled;
        out.items = m_cachedItems;
        co_return out;
    }
    if (!failure) {
        // received is given away here and must not be read afterwards.
        const QList<ItemRecord> all = co_await assembleInWorker(std::move(received));
        if (run->serviceGone())
            co_return serviceGone();
        // An empty result never reaches the store, so it cannot replace a catalogue that is
        // already there. With nothing cached either, it becomes a failure and is reported below.
        if (all.isEmpty()) {
            if (!m_cachedItems.isEmpty())
                co_return makeResult(false,
                                     QStringLiteral("No items found online. Using cached data (%1 items).").arg(m_cachedItems.size()),
                                     m_cachedItems);
            failure = Failure{Failure::Plain, QStringLiteral("Exception: No items found and no cached data available")};
        } else {
            const bool stored = co_await m_cache->store(run->user, all, true, wanted);
            if (run->serviceGone())
                co_return serviceGone();
            // Only a store that did not complete in a cancelled run ends as cancelled. If storing
            // fails for another reason, the items are still taken over and returned.
            if (!stored && run->cancelled()) {
                FetchResult out = cancelled;
                out.items = m_cachedItems;
                co_return out;
            }
            // Pages of the interrupted download may predate a change of stock.
            setDownloaded(all, *run, false);
            const qint64 elapsed = m_clock.nowMs() - run->startedMs;
            qCInfo(lcItemFetch).noquote() << LogSym::Ok << "Resumed and loaded" << all.size() << "items";
            notify(*run, QStringLiteral("Resumed and loaded %1 in %2s").arg(Counted::of(all.size(), QStringLiteral("item"), QStringLiteral("items")), seconds(elapsed)), 5000, Notice::Success);
            co_return makeResult(true, QStringLiteral("Successfully loaded ") + Counted::of(all.size(), QStringLiteral("item"), QStringLiteral("items")), all);
        }
    }

    // failure is set whenever this point is reached: the branch above either returns or sets it.
    // The raw text goes to the log, while the user sees the wording chosen by its kind.
    qCWarning(lcItemFetch).noquote() << LogSym::Error << "Error resuming fetch: " + failure->text;
    const QString text = userFriendlyErrorMessage(failure->kind == Failure::Auth, failure->text,
                                                  failure->kind == Failure::Format);
    notify(*run, text, 5000, Notice::Failure);
    co_return makeResult(false, text, m_cachedItems);
}
