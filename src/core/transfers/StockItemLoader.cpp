/*
 * Loads the catalogue's items for one form and has a worker turn them into selectable stock items.
 * loadStockData() chooses the source: current records in memory go straight to processItemsData(),
 * otherwise fetchItemsFromServer() waits for the service and passes on what it brought, or the old
 * records after a failure. A first load and a reload both set the loading flag beforehand, and
 * each way out that finds the loader still alive clears it. After a wait the coroutines test a
 * QPointer before they touch a member.
 */
#include "core/transfers/StockItemLoader.h"

#include "core/catalogue/ItemFetchService.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/platform/Worker.h"
#include "core/session/SessionInfo.h"

namespace {
// Also compared in processItemsData() to choose the log line: a prefix other than this one is
// logged as a fetch error.
const QString kLoadingPrefix = QStringLiteral("Error loading inventory: ");
const QString kFetchPrefix = QStringLiteral("Error fetching items: ");
} // namespace

StockItemLoader::StockItemLoader(ItemFetchService &items, const SessionInfo &session, Notifier *notifier,
                                 WarehouseKey key, QObject *parent)
    : QObject(parent)
    , m_items(items)
    , m_session(session)
    , m_notifier(notifier)
    , m_key(key)
{
}

// Emits changed() even when the flag keeps its value: processItemsData() fills the lists first and
// lets this one signal announce both.
void StockItemLoader::setLoading(bool loading)
{
    m_isLoading = loading;
    Q_EMIT changed();
}

void StockItemLoader::setStockItems(QList<StockSelectItem> items)
{
    m_stockItems = std::move(items);
    m_lowerCodes.clear();
    m_lowerNames.clear();
    for (const StockSelectItem &s : std::as_const(m_stockItems)) {
        m_lowerCodes.append(s.itemCode.toLower());
        m_lowerNames.append(s.itemName.toLower());
    }
    Q_EMIT changed();
}

void StockItemLoader::loadStockData()
{
    setLoading(true);
    // Read here only: reloadItems() goes on with this value, so it relies on an earlier
    // loadStockData().
    m_userCostCenter = m_session.costCenter();
    qCDebug(lcMaterialRequests).noquote() << LogSym::Info << "Stock items for cost centre:"
                                          << (m_userCostCenter.isEmpty() ? QStringLiteral("None") : m_userCostCenter);
    QList<ItemRecord> cached = m_items.cachedItems();
    // Figures that a stock change made here has overtaken are fetched anew,
    // so that the form offers what the inventory shows.
    if (!cached.isEmpty() && !m_items.isMemoryStale()) {
        qCDebug(lcMaterialRequests).noquote() << LogSym::Info << "Items in the catalogue's memory:" << cached.size();
        // Not awaited: a QCoro task starts at once and runs on after its handle is dropped, so
        // this returns while the worker builds the list.
        processItemsData(std::move(cached), kLoadingPrefix);
        return;
    }
    fetchItemsFromServer();
}

QCoro::Task<> StockItemLoader::fetchItemsFromServer()
{
    QPointer<StockItemLoader> self(this);
    ItemFetchService &service = m_items;
    const SessionInfo &session = m_session;
    QPointer<QObject> context(parent() ? parent() : this);
    // A download already under way (an open inventory's, after a stock
    // change) brings the figures: the form waits for it instead of failing
    // beside it, and takes them when they are current.
    ItemFetchService::Current current = co_await service.currentItems(session, context, true);
    if (!self)
        co_return;
    if (current.success) {
        // Cleared before the processing, which sets it again when the list cannot be built.
        self->m_readError.clear();
        qCDebug(lcMaterialRequests).noquote() << LogSym::Info << (current.fromMemory ? "Items in the catalogue's memory:" : "Items fetched:")
                                              << current.items.size();
        co_await self->processItemsData(std::move(current.items), current.fromMemory ? kLoadingPrefix : kFetchPrefix);
        co_return;
    }
    qCWarning(lcMaterialRequests).noquote() << "Error fetching items:" << current.message;
    self->m_readError = QStringLiteral("The items could not be read from the server. Check the connection, then try again.");
    if (self->m_notifier)
        self->m_notifier->error(QStringLiteral("Failed to fetch items: ") + current.message, 4000);
    QList<ItemRecord> memory = service.cachedItems();
    // Out-of-date figures are still better than an empty form: the server
    // checks every quantity again when the form is posted.
    if (!memory.isEmpty()) {
        // The read error set above stays, as processItemsData() does not clear it on success: the
        // old items and the reason stand together.
        co_await self->processItemsData(std::move(memory), kLoadingPrefix);
        co_return;
    }
    // Nothing goes to processItemsData() here, so the flag it would clear is cleared by hand.
    self->setLoading(false);
}

QCoro::Task<> StockItemLoader::reloadItems()
{
    // Dropped while a load runs: two runs would both write the lists, and the first to end would
    // clear the flag for the other.
    if (m_isLoading)
        co_return;
    setLoading(true);
    co_await fetchItemsFromServer();
}

QCoro::Task<> StockItemLoader::processItemsData(QList<ItemRecord> catalogue, QString errorPrefix)
{
    QPointer<StockItemLoader> self(this);
    const QString costCenter = m_userCostCenter;
    const WarehouseKey key = m_key;
    // Holds copies and no `this`, so the worker can finish its list even when the loader is
    // destroyed meanwhile.
    auto work = [catalogue = std::move(catalogue), costCenter, key] {
        return StockSelectItems::processItemsData(catalogue, costCenter, key);
    };
    StockSelectItems::Processed done = co_await runInWorker(std::move(work));
    if (!self)
        co_return;
    if (!done.ok) {
        qCWarning(lcMaterialRequests).noquote()
            << (errorPrefix == kLoadingPrefix ? "Error loading stock data:" : "Error fetching items:") << done.error;
        // The three lists are emptied together: they share their indexes, and items of an earlier
        // load must not stand beside the error.
        self->m_stockItems.clear();
        self->m_lowerCodes.clear();
        self->m_lowerNames.clear();
        self->m_readError = QStringLiteral("The items could not be read. Try again; if it keeps happening, tell the "
                                          "administrator.");
        self->setLoading(false);
        if (self->m_notifier)
            self->m_notifier->error(errorPrefix + done.error, 4000);
        co_return;
    }
    qCDebug(lcMaterialRequests).noquote() << LogSym::Ok << "Stock items kept:" << done.items.size();
    self->m_stockItems = std::move(done.items);
    self->m_lowerCodes = std::move(done.lowerCodes);
    self->m_lowerNames = std::move(done.lowerNames);
    self->setLoading(false);
}
