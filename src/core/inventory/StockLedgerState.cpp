/*
 * Runs the stock ledger screen: it keeps the filters, fetches the movements, and feeds them to the
 * table model one page at a time. A fetch passes from fetchRows to processStockLedgerData, which
 * stores the whole result, and then to loadMoreItems, which shows the next slice after a short
 * delay. Edited fields and applied filters are separate, and a fetch uses the applied ones. Since
 * coroutines may resume after a newer fetch, after close() or after the object is gone, they check
 * a QPointer, m_closed and a counter before they touch members again.
 */
#include "core/inventory/StockLedgerState.h"
#include "core/format/Counted.h"

#include "core/catalogue/ItemCatalogueCache.h"
#include "core/catalogue/ItemFetchService.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/platform/Worker.h"
#include "core/session/SessionInfo.h"
#include "core/storage/PreferenceStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {

// Works on its argument alone and touches no member, because loadItemsForAutocomplete runs it in a
// worker.
QList<LedgerItem> suggestionsOf(const QList<ItemRecord> &records)
{
    QList<LedgerItem> items;
    items.reserve(records.size());
    for (const ItemRecord &record : records) {
        LedgerItem item;
        item.itemCode = record.itemCode;
        item.itemName = record.itemName;
        item.stockUom = record.stockUom;
        items.append(std::move(item));
    }
    return items;
}

} // namespace

StockLedgerState::StockLedgerState(Services services, QString baseUrl, StockLedgerOptions options, QObject *parent)
    : QObject(parent)
    , m_service(services.api)
    , m_session(services.session)
    , m_prefs(services.prefs)
    , m_catalogue(services.catalogue)
    , m_clock(services.clock)
    , m_notifier(services.notifier)
    , m_baseUrl(std::move(baseUrl))
    , m_cancel(std::make_shared<ApiCancel>())
{
    m_service.setReadTimeout(options.readTimeout);
    // The clock is read once, so both default ends of the range come from the same instant.
    const QDateTime now = m_clock.now();
    m_fromDate = options.fromDate.value_or(now.addSecs(-kLookBackSeconds));
    m_toDate = options.toDate.value_or(now);
    m_itemCodeFilter = options.initialItemCode.value_or(QString());
    // Keeping the item needs an initial item code as well; without one m_keptItem stays empty and
    // the ledger is not held to an item.
    if (options.keepItem)
        m_keptItem = m_itemCodeFilter;
    m_itemCodeController = m_itemCodeFilter;
    m_itemSearchText = m_itemCodeFilter;
}

StockLedgerState::~StockLedgerState()
{
    m_closed = true;
}

// None of the three is awaited. Each runs to its first suspension and the next then starts, so a
// slow warehouse list does not hold up the movements.
void StockLedgerState::open()
{
    loadStockLedgerData();
    loadItemsForAutocomplete();
    fetchWarehouses();
}

void StockLedgerState::close()
{
    if (m_closed)
        return;
    // Set before the cancel, so a coroutine that resumes because of it already finds the state
    // closed. A second close() does nothing.
    m_closed = true;
    m_cancel->cancel();
}

void StockLedgerState::followStock(ItemFetchService &catalogue)
{
    // Passing `this` as the context object makes Qt drop both connections when the state is
    // destroyed, so the lambda never runs on a dead object.
    const auto refetch = [this] { refetchAfterStockMoved(); };
    connect(&catalogue, &ItemFetchService::stockChanged, this, refetch);
    connect(&catalogue, &ItemFetchService::sold, this, refetch);
}

// Joins bursts of stock signals into few fetches. If five signals arrive while a fetch runs, they
// set one flag and lead to one further fetch.
QCoro::Task<> StockLedgerState::refetchAfterStockMoved()
{
    if (m_closed)
        co_return;
    if (m_refetching) {
        m_refetchAgain = true;
        co_return;
    }
    QPointer<StockLedgerState> self(this);
    m_refetching = true;
    do {
        // Cleared before the fetch, not after it, so that a signal arriving during the wait is
        // still seen by the loop's condition.
        m_refetchAgain = false;
        // `false` leaves out the success notice, since the user did not ask for this load; a
        // failure is still announced.
        co_await fetchRows(false);
        if (!self)
            co_return;
    } while (m_refetchAgain && !m_closed);
    m_refetching = false;
}

StockLedgerFilters StockLedgerState::appliedFilters() const
{
    StockLedgerFilters f;
    f.fromDate = m_fromDate;
    f.toDate = m_toDate;
    // A held ledger never leaves its item, whatever the fields say.
    f.itemCode = m_keptItem.isEmpty() ? m_itemCodeFilter : m_keptItem;
    f.warehouse = m_warehouseFilter;
    f.voucherType = m_voucherTypeFilter;
    f.voucherNo = m_voucherNoFilter;
    return f;
}

// Raises the loading flag, which fetchStockLedgerData alone does not do. fetchRows lowers it when
// the reply has been handled.
QCoro::Task<> StockLedgerState::loadStockLedgerData()
{
    m_isLoading = true;
    Q_EMIT changed();
    co_await fetchStockLedgerData();
}

QCoro::Task<> StockLedgerState::fetchStockLedgerData()
{
    co_await fetchRows(true);
}

QCoro::Task<> StockLedgerState::fetchRows(bool announce)
{
    if (m_closed)
        co_return;
    QPointer<StockLedgerState> self(this);
    // Numbers this fetch. If fetch 2 starts before the reply to fetch 1 arrives, the reply finds
    // m_fetchSeq at 2 and is dropped, even when it comes last.
    const quint64 seq = ++m_fetchSeq;
    qCInfo(lcStockLedger).noquote() << LogSym::Start << "Fetching stock ledger";
    // Kept for the whole fetch, as the fields may change during the wait: it is compared with the
    // filters of the rows held, or stored as theirs.
    const StockLedgerFilters asked = appliedFilters();
    StockLedgerFilters filters = asked;
    QString base = m_baseUrl;
    StockLedgerFetch result = co_await m_service.getStockLedgerMovements(std::move(base), std::move(filters), m_cancel);
    // `self` is tested first because m_closed may be read only while the object exists.
    if (!self || m_closed || result.cancelled)
        co_return;
    if (seq != m_fetchSeq) {
        // A newer fetch is under way: its reply is the one that counts.
        qCInfo(lcStockLedger).noquote() << LogSym::Info << "Dropped the reply of an older stock ledger fetch";
        co_return;
    }
    if (!result.payload) {
        qCWarning(lcStockLedger).noquote() << LogSym::Error << "Error fetching stock ledger: " + result.error;
        m_notifier.error(QStringLiteral("Could not load the stock ledger. ") + result.reason, 4000);
        m_readError = result.reason;
        // Rows of other filters are not these filters' rows: only those read
        // for the filters asked stay, from the last load.
        if (m_held && !(m_heldFilters == asked)) {
            m_held = false;
            // Makes a page still waiting in loadMoreItems give up; otherwise it would put the
            // cleared rows back.
            ++m_resultGeneration;
            m_allEntries.clear();
            m_displayedEntries.clear();
            m_totalCount = 0;
            m_hasMore = false;
            m_isLoadingMore = false;
            m_model.setEntries({});
            syncModelLoadMore();
        }
        m_isLoading = false;
        Q_EMIT changed();
        co_return;
    }
    const StockLedgerPayload payload = *result.payload;
    m_readError.clear();
    m_held = true;
    m_heldFilters = asked;
    m_totalCount = payload.count;
    m_voucherTypes = StockLedgerParse::voucherTypes(payload.entries);
    // This starts the first page without waiting for it, so the lines below can run while the
    // previous rows are still in the model.
    processStockLedgerData(payload.entries);
    qCInfo(lcStockLedger).noquote() << LogSym::Ok << "Loaded" << payload.entries.size() << "stock ledger entries of"
                                    << payload.count;
    if (announce)
        m_notifier.success(QStringLiteral("Loaded ") + Counted::of(payload.entries.size(), QStringLiteral("entry"), QStringLiteral("entries")), 2000);
    m_isLoading = false;
    Q_EMIT changed();
}

void StockLedgerState::processStockLedgerData(const QList<StockLedgerEntry> &rows)
{
    // Outdates any page of the previous result that is waiting for its delay.
    ++m_resultGeneration;
    m_allEntries = rows;
    m_currentPage = 0;
    // Set even for an empty result: loadMoreItems then finds nothing at position 0 and sets it
    // back to false.
    m_hasMore = true;
    // A page of the previous result that is still pending is dropped; the rows
    // on screen stay until the first page of this result replaces them, except
    // when there is nothing to replace them with.
    m_isLoadingMore = false;
    if (rows.isEmpty()) {
        m_displayedEntries.clear();
        m_model.setEntries({});
    }
    syncModelLoadMore();
    Q_EMIT changed();
    loadMoreItems();
}

QCoro::Task<> StockLedgerState::loadMoreItems()
{
    if (m_closed || !m_hasMore || m_isLoadingMore)
        co_return;
    // With a page size of 100 and 250 rows, the third page starts at 200 and has its end at 300;
    // `stop` cuts that to 250, so 50 rows are shown, and m_hasMore becomes false because 300 is
    // not below 250.
    const qsizetype start = static_cast<qsizetype>(m_currentPage) * kPageSize;
    const qsizetype end = start + kPageSize;
    if (start >= m_allEntries.size()) {
        m_hasMore = false;
        syncModelLoadMore();
        Q_EMIT changed();
        co_return;
    }
    // Raised before the wait, so a second request during the delay returns at the guard above and
    // does not add the same page twice.
    m_isLoadingMore = true;
    syncModelLoadMore();
    Q_EMIT changed();
    const quint64 generation = m_resultGeneration;
    QPointer<StockLedgerState> self(this);
    co_await m_clock.delay(kPageDelay);
    // An outdated page leaves m_isLoadingMore alone, as the flag may by now belong to the newer
    // result's first page.
    if (!self || m_closed || generation != m_resultGeneration)
        co_return;
    const qsizetype stop = std::min(end, m_allEntries.size());
    const QList<StockLedgerEntry> page = m_allEntries.mid(start, stop - start);
    // The first page replaces the rows on screen, and later pages are added below them.
    // m_currentPage goes up only after this choice.
    if (m_currentPage == 0) {
        m_displayedEntries = page;
        m_model.setEntries(page);
    } else {
        m_displayedEntries.append(page);
        m_model.appendEntries(page);
    }
    m_currentPage += 1;
    m_hasMore = end < m_allEntries.size();
    m_isLoadingMore = false;
    syncModelLoadMore();
    Q_EMIT changed();
}

// Call this after the model's entries have been set, since the model places the row by their
// number. While a first page is pending the row does appear, but as the "Loading..." mark.
void StockLedgerState::syncModelLoadMore()
{
    // Until the first page of a result is shown, the rows on screen may be the
    // previous result's: no load-more row is offered for them.
    const bool showRow = m_hasMore && (m_currentPage > 0 || m_isLoadingMore);
    m_model.setLoadMore(showRow, m_isLoadingMore, remainingCount());
}

// Copies the edited fields into the applied filters and fetches. A choice that is not set becomes
// an empty text, which the request leaves out.
QCoro::Task<> StockLedgerState::applyFilters()
{
    m_itemCodeFilter = m_itemCodeController.trimmed();
    m_warehouseFilter = m_selectedWarehouse.value_or(QString());
    m_voucherTypeFilter = m_selectedVoucherType.value_or(QString());
    m_voucherNoFilter = m_voucherNoText.trimmed();
    co_await fetchStockLedgerData();
}

// Clears the edited fields and the applied filters together; if one set were left, the screen and
// the next request would disagree. The date range moves to a window ending now.
QCoro::Task<> StockLedgerState::resetFilters()
{
    // A held ledger keeps its item: Reset clears the other filters.
    m_itemCodeController = m_keptItem;
    m_itemSearchText = m_keptItem;
    m_voucherNoText.clear();
    m_selectedWarehouse.reset();
    m_selectedVoucherType.reset();
    m_itemCodeFilter = m_keptItem;
    m_warehouseFilter.clear();
    m_voucherTypeFilter.clear();
    m_voucherNoFilter.clear();
    const QDateTime now = m_clock.now();
    m_fromDate = now.addSecs(-kLookBackSeconds);
    m_toDate = now;
    Q_EMIT fieldsChanged();
    Q_EMIT changed();
    co_await fetchStockLedgerData();
}

// Fetches at once with the filters applied so far; edits still waiting for applyFilters are not
// included.
QCoro::Task<> StockLedgerState::setDateRange(QDateTime start, QDateTime end)
{
    m_fromDate = start;
    m_toDate = end;
    Q_EMIT changed();
    co_await fetchStockLedgerData();
}

QCoro::Task<> StockLedgerState::fetchWarehouses()
{
    if (m_closed)
        co_return;
    m_isLoadingWarehouses = true;
    Q_EMIT changed();
    QPointer<StockLedgerState> self(this);
    QString base = m_baseUrl;
    WarehouseFetch result = co_await m_service.getWarehouses(std::move(base), m_cancel);
    if (!self || m_closed || result.cancelled)
        co_return;
    // A failure is only logged, and the names from an earlier load stay on offer.
    if (result.rows) {
        m_warehouses = StockLedgerParse::warehouseNames(*result.rows);
        qCInfo(lcStockLedger).noquote() << LogSym::Ok << "Loaded" << m_warehouses.size() << "warehouses";
    } else if (result.httpStatus != 0) {
        qCWarning(lcStockLedger).noquote() << LogSym::Error << "Failed to load warehouses: " + QString::number(result.httpStatus);
    } else {
        qCWarning(lcStockLedger).noquote() << LogSym::Error << "Error fetching warehouses: " + result.error;
    }
    m_isLoadingWarehouses = false;
    Q_EMIT changed();
}

QCoro::Task<> StockLedgerState::loadItemsForAutocomplete()
{
    const QString user = m_session.userKey();
    if (user.isEmpty() || m_closed)
        co_return;
    QPointer<StockLedgerState> self(this);
    // Read through the catalogue's own reader: a stored catalogue (or a page
    // of an unfinished download) that does not read back as it was written
    // offers nothing, and is dropped there so that it is fetched again.
    const bool held = m_prefs.contains(ItemCatalogueCache::itemsKey(user))
        || m_prefs.contains(ItemCatalogueCache::chunksCountKey(user));
    // `held` has been read before this call because load may drop a broken catalogue. It separates
    // one that cannot be read, which is logged, from one that was never stored.
    std::optional<QList<ItemRecord>> records = co_await m_catalogue.load(user);
    if (!self || m_closed)
        co_return;
    if (!records) {
        if (held)
            qCWarning(lcStockLedger).noquote() << LogSym::Error
                                               << "Error loading items for autocomplete: the stored catalogue cannot be read";
        co_return;
    }
    // The records move into the closure, so the worker owns its data and does not reach into this
    // object.
    auto work = [records = std::move(*records)] { return suggestionsOf(records); };
    QList<LedgerItem> suggestions = co_await runInWorker(std::move(work));
    if (!self || m_closed)
        co_return;
    m_allItems = std::move(suggestions);
    m_filteredItems = m_allItems;
    m_unitOf.clear();
    // m_filteredItems shares this list's data, and as_const keeps the loop from detaching it into
    // a full copy. Items without a unit are left out, so a lookup gives "" for them. If a code
    // comes twice, the last one that has a unit wins.
    for (const LedgerItem &item : std::as_const(m_allItems))
        if (!item.stockUom.isEmpty())
            m_unitOf.insert(item.itemCode, item.stockUom);
    qCInfo(lcStockLedger).noquote() << LogSym::Ok << "Loaded" << m_allItems.size() << "item suggestions";
    Q_EMIT suggestionsChanged();
    Q_EMIT changed(); // the totals now know the units
}

// Matches the text anywhere in the name or code, ignoring case. An empty text restores the full
// list but hides the suggestions.
void StockLedgerState::searchItems(const QString &text)
{
    m_showSuggestions = !text.isEmpty();
    if (text.isEmpty()) {
        m_filteredItems = m_allItems;
    } else {
        const QString needle = text.toLower();
        QList<LedgerItem> matches;
        for (const LedgerItem &item : m_allItems) {
            if (item.itemName.toLower().contains(needle) || item.itemCode.toLower().contains(needle))
                matches.append(item);
        }
        m_filteredItems = std::move(matches);
    }
    Q_EMIT suggestionsChanged();
}

// More than a question: on a held ledger it also puts the fields back and tells the screen. A
// caller that gets true must stop without changing anything.
bool StockLedgerState::holdsKeptItem()
{
    if (m_keptItem.isEmpty())
        return false;
    // The field stays on the kept item: it never names another item over
    // this item's rows.
    m_itemSearchText = m_keptItem;
    m_itemCodeController = m_keptItem;
    m_showSuggestions = false;
    Q_EMIT fieldsChanged();
    Q_EMIT suggestionsChanged();
    return true;
}

// Typing only narrows the suggestions. The item code and the applied filter stay as they are, and
// no fetch starts.
void StockLedgerState::setItemSearchText(const QString &text)
{
    if (holdsKeptItem())
        return;
    m_itemSearchText = text;
    searchItems(text);
}

QCoro::Task<> StockLedgerState::chooseSuggestion(LedgerItem item)
{
    if (holdsKeptItem())
        co_return;
    // The code has to be in m_itemCodeController before applyFilters runs, because that copies it
    // into the filter. The search field shows the item's name instead.
    m_itemCodeController = item.itemCode;
    m_itemSearchText = item.itemName;
    m_itemCodeFilter = item.itemCode;
    m_filteredItems.clear();
    m_showSuggestions = false;
    Q_EMIT fieldsChanged();
    Q_EMIT suggestionsChanged();
    co_await applyFilters();
}

void StockLedgerState::pasteItemCode(const QString &clipboardText)
{
    if (holdsKeptItem())
        return;
    m_itemCodeController = clipboardText;
    m_itemSearchText = clipboardText;
    searchItems(clipboardText);
    // No fetch starts here, but the next one, even one caused by a stock change, already asks for
    // the pasted code.
    m_itemCodeFilter = clipboardText;
    Q_EMIT fieldsChanged();
}

// Lifts the item filter without a fetch, so the rows on screen stay until the next one.
void StockLedgerState::clearItemSearch()
{
    if (holdsKeptItem())
        return;
    m_itemCodeController.clear();
    m_itemSearchText.clear();
    m_itemCodeFilter.clear();
    m_filteredItems = m_allItems;
    m_showSuggestions = false;
    Q_EMIT fieldsChanged();
    Q_EMIT suggestionsChanged();
}

// Only records the choice: it reaches a request through applyFilters, and no signal is sent.
void StockLedgerState::setSelectedWarehouse(std::optional<QString> name)
{
    m_selectedWarehouse = std::move(name);
}

void StockLedgerState::setSelectedVoucherType(std::optional<QString> type)
{
    m_selectedVoucherType = std::move(type);
}

void StockLedgerState::setShowFilters(bool show)
{
    // Returning when nothing changes means a handler of changed() can call this again without
    // starting a loop.
    if (m_showFilters == show)
        return;
    m_showFilters = show;
    Q_EMIT changed();
}
