/*
 * Holds what the inventory overview shows: a snapshot of converted items, the filtered indexes
 * into it, how many of those are displayed, the selected record and the count of pending requests.
 * Loading and refreshing both fetch records, convert them in a worker and end in applySnapshot,
 * which swaps the snapshot and filters again; filterItems then starts the first page. Each
 * coroutine that goes on using the state after a wait holds a QPointer to it and stops when it is
 * gone. Stock changes that arrive during a read are remembered in m_reloadWhenDone and answered by
 * one more read.
 */
#include "core/inventory/InventoryState.h"

#include "core/catalogue/CatalogueIndex.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/inventory/InventoryRequestCount.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/platform/Worker.h"
#include "core/session/SessionInfo.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>

namespace {

// Why the catalogue could not be read, in plain words.
QString unreadText()
{
    return QStringLiteral("The items could not be read from the server. Check the connection, then try again.");
}

// Items read whose figures cannot be read, in plain words.
QString unreadableText()
{
    return QStringLiteral("The items' figures could not be read. Try again; if it keeps happening, tell the administrator.");
}

} // namespace

InventoryState::InventoryState(ItemFetchService &items, const SessionInfo &session, ApiClient &api, Clock &clock,
                               Notifier *notifier, QString baseUrl, QObject *parent)
    : QObject(parent)
    , m_items(items)
    , m_session(session)
    , m_api(api)
    , m_clock(clock)
    , m_notifier(notifier)
    , m_baseUrl(std::move(baseUrl))
{
    // Stock this program moved on the server: a purchase, a transfer, an
    // approval, a return or a void, and a sale of the till (also one sent from
    // the queue while this overview is open).
    const auto followStock = [this] {
        // Marked before the reload, so the held figures count as out of date while it runs and
        // stay so if it fails; applySnapshot sets the mark anew from the service.
        m_stale = true;
        Q_EMIT changed();
        reloadAfterStockChange();
    };
    connect(&m_items, &ItemFetchService::stockChanged, this, followStock);
    connect(&m_items, &ItemFetchService::sold, this, followStock);
}

InventoryState::~InventoryState() = default;

// The displayed rows are the first m_displayedCount entries of m_filtered, so a row number is also
// an index into that list.
const StockItem &InventoryState::displayedItem(int row) const
{
    return filteredItem(row);
}

// m_filtered holds positions in m_snapshot->items, not records, so it has to be rebuilt whenever
// the snapshot is replaced. Without a snapshot the list is empty and no index is valid.
const StockItem &InventoryState::filteredItem(int i) const
{
    return m_snapshot->items.at(m_filtered.at(i));
}

// The records move into the closure, so the worker uses nothing of this object and the state may
// be destroyed meanwhile. A failed conversion comes back as a null snapshot with its error text.
QCoro::Task<InventoryState::Conversion> InventoryState::convertInWorker(QList<ItemRecord> items)
{
    auto work = [items = std::move(items)]() {
        Conversion c;
        c.snapshot = InventorySnapshot::build(items, &c.error);
        return c;
    };
    Conversion result = co_await runInWorker(std::move(work));
    co_return result;
}

InventoryState::Freshness InventoryState::catalogueFreshness() const
{
    return Freshness{m_items.memoryFetchedAt(), m_items.isMemoryStale()};
}

// Converts on the calling thread, without the worker. On failure the error is returned and the
// figures held so far stay untouched.
std::optional<QString> InventoryState::processItems(const QList<ItemRecord> &items)
{
    qCInfo(lcInventory).noquote() << "Processing" << items.size() << "items from ItemFetchService";
    QString error;
    std::shared_ptr<const InventorySnapshot> snapshot = InventorySnapshot::build(items, &error);
    if (!snapshot)
        return error;
    applySnapshot(std::move(snapshot), catalogueFreshness());
    return std::nullopt;
}

QString InventoryState::updatedText(const std::optional<QDateTime> &fetchedAt, bool stale, const QDateTime &now)
{
    if (!fetchedAt || !fetchedAt->isValid())
        return {};
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QDateTime at = fetchedAt->toLocalTime();
    // Both days are taken in local time before they are compared. A fetch of today at five past
    // nine reads "Updated: 09:05"; one of another day has its date in front of the time.
    const QString when = at.date() == now.toLocalTime().date() ? us.toString(at, QStringLiteral("HH:mm"))
                                                               : us.toString(at, QStringLiteral("dd MMM yyyy, HH:mm"));
    return QStringLiteral("Updated: ") + when + (stale ? QStringLiteral(" \u00b7 out of date") : QString());
}

// The snapshot must not be null. Both error texts are cleared here, so a caller that wants one
// shown beside the new figures has to set it afterwards.
void InventoryState::applySnapshot(std::shared_ptr<const InventorySnapshot> snapshot, Freshness freshness)
{
    m_snapshot = std::move(snapshot);
    m_loadError.clear();
    m_refreshError.clear();
    m_fetchedAt = freshness.fetchedAt;
    m_stale = freshness.stale;
    m_totalItems = static_cast<int>(m_snapshot->items.size());
    m_totalSellingValueCents = m_snapshot->totalSellingValueCents;
    m_lowStockCount = m_snapshot->lowStockCount;
    m_outOfStockCount = m_snapshot->outOfStockCount;
    m_criticalCount = m_snapshot->criticalCount;
    m_isLoading = false;
    // The selected record is shown with the new figures too: its own record
    // of this conversion, or the first one when it is no longer listed.
    std::optional<StockItem> selected;
    if (m_selectedItem) {
        const QString code = m_selectedItem->itemCode;
        const auto same = std::find_if(m_snapshot->items.cbegin(), m_snapshot->items.cend(),
                                       [&code](const StockItem &s) { return s.itemCode == code; });
        if (same != m_snapshot->items.cend())
            selected = *same;
    }
    if (!selected && !m_snapshot->items.isEmpty())
        selected = m_snapshot->items.first();
    // The signal is due even when the item code stays the same, as its figures may have changed,
    // and also when the selection has just become empty.
    const bool hadSelection = m_selectedItem.has_value();
    m_selectedItem = std::move(selected);
    if (m_selectedItem || hadSelection)
        Q_EMIT selectionChanged();
    qCInfo(lcInventory).noquote() << LogSym::Ok << "Processed" << m_totalItems << "items with stock and details";
    // Comes last because it filters the new snapshot; the changed() it emits also announces the
    // totals set above.
    filterItems();
}

QCoro::Task<> InventoryState::loadItems()
{
    QPointer<InventoryState> self(this);
    m_isLoading = true;
    Q_EMIT changed();

    QString failure;
    bool readFailed = false; // the catalogue could not be read (not: the shop has none)
    bool staleAfterFailure = false;
    QList<ItemRecord> catalogue = m_items.cachedItems();
    Freshness freshness = catalogueFreshness();
    // Figures that stock changes of this program have overtaken are fetched
    // anew; when that cannot be done they are still shown, marked out of date.
    if (catalogue.isEmpty() || freshness.stale) {
        const bool stale = !catalogue.isEmpty();
        QPointer<QObject> context(this);
        FetchResult result = co_await m_items.fetchAllItems(m_session, context, stale, false);
        // The state may have been destroyed during the wait, so this test comes before any member
        // is used.
        if (!self)
            co_return;
        // New records replace the held ones. Without any to show, the fetch becomes a failure;
        // with held ones, a failed fetch is noted and the old figures go on to the conversion, and
        // a successful but empty answer leaves them in place without an error.
        if (result.success && !result.items.isEmpty()) {
            catalogue = result.items;
            freshness = self->catalogueFreshness();
        } else if (catalogue.isEmpty()) {
            // servedNone sets a server that answered with no items apart from a read that failed.
            readFailed = !result.success && !result.servedNone;
            failure = readFailed ? unreadText() : QStringLiteral("The server holds no items.");
        } else if (!result.success) {
            staleAfterFailure = true;
        }
    }
    if (failure.isEmpty()) {
        qCInfo(lcInventory).noquote() << "Processing" << catalogue.size() << "items from ItemFetchService";
        Conversion conversion = co_await convertInWorker(std::move(catalogue));
        if (!self)
            co_return;
        if (conversion.snapshot) {
            // Has to run before m_refreshError is set, since it clears that text.
            self->applySnapshot(std::move(conversion.snapshot), freshness);
            // Held figures that a download could not bring up to date.
            if (staleAfterFailure)
                self->m_refreshError = unreadText();
        } else {
            // Items whose figures cannot be read are not shown as a shop without any.
            qCWarning(lcInventory).noquote() << LogSym::Error << "Error loading items:" << conversion.error;
            failure = unreadableText();
            readFailed = true;
        }
    }
    if (!failure.isEmpty()) {
        qCWarning(lcInventory).noquote() << LogSym::Error << "Error loading items:" << failure;
        if (self->m_notifier)
            self->m_notifier->error(failure, 4000);
        // m_loadError is for a list with nothing to show: with a snapshot held the old rows stay,
        // and a server without items does not count as a failed read.
        if (!self->m_snapshot && readFailed)
            self->m_loadError = failure;
        self->m_isLoading = false;
        Q_EMIT self->changed();
    }
    // The flag is cleared before the reload starts, so a stock change during that reload can ask
    // for another. m_isLoading is already false here; otherwise the reload would merely set the
    // flag again.
    if (std::exchange(self->m_reloadWhenDone, false))
        self->reloadAfterStockChange();
}

QCoro::Task<> InventoryState::refreshItems()
{
    // A second refresh during a running one is dropped, not queued.
    if (m_isRefreshing)
        co_return;
    co_await runRefresh(false);
}

QCoro::Task<> InventoryState::reloadAfterStockChange()
{
    // The running read may have fetched its figures before this change. Since the flag is a plain
    // yes or no, three sales during one load lead to one reload.
    if (m_isLoading || m_isRefreshing) {
        m_reloadWhenDone = true;
        co_return;
    }
    co_await runRefresh(true);
}

// A quiet run follows a stock change and shows no notices; the other kind is asked for through
// refreshItems and reports its outcome.
QCoro::Task<> InventoryState::runRefresh(bool quiet)
{
    QPointer<InventoryState> self(this);
    m_isRefreshing = true;
    Q_EMIT changed();

    QString failure;
    bool readFailed = false;
    bool downloadTold = false;
    QList<ItemRecord> items;
    QPointer<QObject> context(this);
    if (quiet) {
        // Another screen's download (a form's, the till's) may be under way:
        // its figures are taken when they are current.
        ItemFetchService::Current current = co_await m_items.currentItems(m_session, context, false);
        if (!self)
            co_return;
        // readFailed stays false on this path, so an empty list here touches neither m_loadError
        // nor m_refreshError.
        items = std::move(current.items);
    } else {
        FetchResult result = co_await m_items.fetchAllItems(m_session, context, true, true);
        if (!self)
            co_return;
        if (result.success)
            items = std::move(result.items);
        readFailed = !result.success && !result.servedNone;
        downloadTold = readFailed;
    }
    // A failed fetch has left the list empty, so a failure and a server without items both arrive
    // here and are told apart by readFailed.
    if (items.isEmpty()) {
        failure = readFailed ? unreadText() : QStringLiteral("The server holds no items.");
    } else {
        // Read before the wait for the worker: by its end the service may hold other records,
        // whose time would not fit these.
        const Freshness freshness = self->catalogueFreshness();
        qCInfo(lcInventory).noquote() << "Processing" << items.size() << "items from ItemFetchService";
        Conversion conversion = co_await convertInWorker(std::move(items));
        if (!self)
            co_return;
        if (conversion.snapshot) {
            self->applySnapshot(std::move(conversion.snapshot), freshness);
            if (self->m_notifier && !quiet)
                self->m_notifier->success(QStringLiteral("Inventory refreshed successfully"), 2000);
        } else {
            qCWarning(lcInventory).noquote() << LogSym::Error << "Error refreshing items:" << conversion.error;
            failure = unreadableText();
            readFailed = true;
        }
    }
    if (!failure.isEmpty()) {
        qCWarning(lcInventory).noquote() << LogSym::Error << "Error refreshing items:" << failure;
        // A reload of its own after a change of stock fails quietly: the
        // figures stay marked out of date. A download that failed has told
        // its failure itself: one notice.
        if (self->m_notifier && !quiet && !downloadTold)
            self->m_notifier->error(failure, 4000);
        // Figures held stay shown, from the last load; with none held, the
        // list says its read failed.
        if (!self->m_snapshot && readFailed)
            self->m_loadError = failure;
        if (self->m_snapshot && !quiet)
            self->m_refreshError = failure;
    }
    // Must be false before the reload below, which would otherwise find a refresh running and put
    // itself off again.
    self->m_isRefreshing = false;
    Q_EMIT self->changed();
    if (std::exchange(self->m_reloadWhenDone, false))
        self->reloadAfterStockChange();
}

void InventoryState::setSearchText(const QString &text)
{
    // Kept in folded form, so that filtering again after a new snapshot uses the same query.
    m_searchQuery = CatalogueIndex::fold(text);
    filterItems();
}

void InventoryState::setSelectedFilter(const QString &filter)
{
    m_selectedFilter = filter;
    filterItems();
}

void InventoryState::filterItems()
{
    // A page append still waiting belongs to the old list: it is dropped, and
    // the new list's first page is taken afresh.
    ++m_listGeneration;
    m_filtered = m_snapshot ? m_snapshot->filter(m_searchQuery, m_selectedFilter) : QList<int>();
    m_displayedCount = 0;
    m_currentPage = 0;
    // Both flags are set back because loadMoreItems would return at its first test otherwise. An
    // append still waiting does no harm, as its generation no longer matches.
    m_hasMore = true;
    m_isLoadingMore = false;
    // Sent while the count is 0, so the list model is emptied first and the first page then
    // arrives as an append from row 0.
    Q_EMIT displayedReset();
    Q_EMIT changed();
    loadMoreItems();
}

QCoro::Task<> InventoryState::loadMoreItems()
{
    if (!m_hasMore || m_isLoadingMore)
        co_return;
    const int start = m_currentPage * kPageSize;
    const int end = start + kPageSize;
    // An empty filter result ends here on page 0, without the delay.
    if (start >= m_filtered.size()) {
        m_hasMore = false;
        Q_EMIT changed();
        co_return;
    }
    m_isLoadingMore = true;
    Q_EMIT changed();

    QPointer<InventoryState> self(this);
    // If the filter changes during the delay, the numbers differ and this run leaves without
    // touching m_isLoadingMore, which by then belongs to the new list's append.
    const quint64 generation = m_listGeneration;
    Clock &clock = m_clock;
    co_await clock.delay(kPageDelay);
    if (!self || self->m_listGeneration != generation)
        co_return;

    const int size = static_cast<int>(self->m_filtered.size());
    const int first = self->m_displayedCount;
    // If kPageSize were 20 with 45 filtered rows, page 2 would run from 40 to 60: stop is 45, rows
    // 40 to 44 are appended, and m_hasMore becomes false because 60 is not below 45.
    const int stop = std::min(end, size);
    self->m_displayedCount = std::max(first, stop);
    ++self->m_currentPage;
    self->m_hasMore = end < size;
    self->m_isLoadingMore = false;
    // Sent after the counts are updated, since a listener may read the new rows at once. Both
    // bounds are inclusive.
    if (self->m_displayedCount > first)
        Q_EMIT self->displayedAppended(first, self->m_displayedCount - 1);
    Q_EMIT self->changed();
}

void InventoryState::selectItem(int displayedRow)
{
    if (displayedRow < 0 || displayedRow >= m_displayedCount)
        return;
    // A copy of the record, so the selection outlives a new filter; applySnapshot later renews it
    // by item code.
    m_selectedItem = displayedItem(displayedRow);
    Q_EMIT selectionChanged();
    Q_EMIT changed();
}

void InventoryState::countPendingRequests()
{
    // One count runs at a time, and calls made meanwhile merge into one further round.
    if (m_countRunning) {
        m_countAgain = true;
        return;
    }
    runRequestCount();
}

QCoro::Task<> InventoryState::runRequestCount()
{
    QPointer<InventoryState> self(this);
    m_countRunning = true;
    do {
        // Cleared before the request goes out, so that a call during the wait sets it again and
        // the loop repeats.
        self->m_countAgain = false;
        ApiClient &api = self->m_api;
        const QString baseUrl = self->m_baseUrl;
        const ApiCredentials credentials = self->m_session.apiCredentials();
        // Read anew in each round, so a repeat after midnight counts the new day.
        const QDate today = self->m_clock.today();
        const int count = co_await InventoryRequestCount::getMaterialRequestCountForDate(api, baseUrl, credentials, today);
        if (!self)
            co_return;
        // A failed request also arrives as 0 and replaces the former number.
        self->m_requestCount = count;
        Q_EMIT self->requestCountChanged();
    } while (self->m_countAgain);
    self->m_countRunning = false;
}
