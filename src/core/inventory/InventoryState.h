#pragma once

#include "core/inventory/InventoryStock.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <qcorotask.h>

class ApiClient;
class Clock;
class ItemFetchService;
class Notifier;
class SessionInfo;

// The inventory overview's data: the stock records converted from the
// catalogue that the catalogue service holds, the counters, the search text and
// level filter, the pages shown so far, the selected record and the count of
// today's pending material requests. One per open overview; a reply or a page
// append that ends after it is gone does nothing.
class InventoryState : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    static constexpr std::chrono::milliseconds kPageDelay{100};

    InventoryState(ItemFetchService &items, const SessionInfo &session, ApiClient &api, Clock &clock,
                   Notifier *notifier, QString baseUrl, QObject *parent = nullptr);
    ~InventoryState() override;

    // First load: the catalogue in memory, downloaded (quietly) when empty or
    // when stock changed on the server since it was fetched.
    QCoro::Task<> loadItems();
    // Forced download with the service's own notifications; refused while one runs.
    QCoro::Task<> refreshItems();
    // A quiet forced download after this program changed stock on the server
    // (a purchase, a transfer, an approval, a return, a void, a sale); once
    // the running load or refresh has ended when one runs.
    QCoro::Task<> reloadAfterStockChange();
    // The search field's text; kept lower-cased, and the list starts again at its first page.
    void setSearchText(const QString &text);
    // "all", "low_stock", "out_of_stock" or "critical"; also when already chosen.
    void setSelectedFilter(const QString &filter);
    void filterItems();
    // Appends the next page of the filtered records after a short pause.
    QCoro::Task<> loadMoreItems();
    // Makes a displayed record the selected one.
    void selectItem(int displayedRow);

    // Starts counting today's pending requests; while a count runs, one more is
    // asked for once it ends, so that a burst of redraws costs two calls at most.
    void countPendingRequests();
    // The latest count received; nothing before the first answer.
    std::optional<int> requestCount() const { return m_requestCount; }

    // When the figures shown were fetched from the server; nothing when unknown.
    std::optional<QDateTime> fetchedAt() const { return m_fetchedAt; }
    // Stock changed on the server after the figures shown were fetched.
    bool isStale() const { return m_stale; }
    // The chip under the search: "Updated: 14:05", "Updated: 12 Mar 2026, 14:05"
    // on another day, with " · out of date" while stale; empty when the time is unknown.
    static QString updatedText(const std::optional<QDateTime> &fetchedAt, bool stale, const QDateTime &now);

    bool isLoading() const { return m_isLoading; }
    // Why the catalogue could not be read while none is held; empty once one was.
    QString loadError() const { return m_loadError; }
    // Why the last refresh could not read the catalogue while figures are
    // held: they are the last load's. Empty once a load brought new figures.
    QString refreshError() const { return m_refreshError; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool hasMore() const { return m_hasMore; }
    int currentPage() const { return m_currentPage; }
    QString searchQuery() const { return m_searchQuery; }
    QString selectedFilter() const { return m_selectedFilter; }
    const std::optional<StockItem> &selectedItem() const { return m_selectedItem; }

    int allCount() const { return m_snapshot ? static_cast<int>(m_snapshot->items.size()) : 0; }
    int filteredCount() const { return static_cast<int>(m_filtered.size()); }
    int displayedCount() const { return m_displayedCount; }
    const StockItem &displayedItem(int row) const;
    const StockItem &filteredItem(int i) const;

    int totalItems() const { return m_totalItems; }
    // The records' selling values as written, added up, in cents.
    qint64 totalSellingValueCents() const { return m_totalSellingValueCents; }
    int lowStockCount() const { return m_lowStockCount; }
    int outOfStockCount() const { return m_outOfStockCount; }
    int criticalCount() const { return m_criticalCount; }
    int getUniqueCategoriesCount() const { return m_snapshot ? m_snapshot->categoryCount : 0; }
    // The total quantity per stock unit, largest first (never added across units).
    QList<QPair<QString, double>> quantityByUnit() const
    {
        return m_snapshot ? m_snapshot->quantityByUnit : QList<QPair<QString, double>>();
    }

    // Converts a catalogue into the records and resets counters, filter
    // result, paging and (when none) the selection. Answers the reason of a failure.
    std::optional<QString> processItems(const QList<ItemRecord> &items);

Q_SIGNALS:
    // Anything shown changed: redraw.
    void changed();
    // The displayed records were replaced, or rows were appended at their end.
    void displayedReset();
    void displayedAppended(int first, int last);
    void selectionChanged();
    // A request count arrived (it does not count as a change of the screen's state).
    void requestCountChanged();

private:
    struct Conversion
    {
        std::shared_ptr<const InventorySnapshot> snapshot;
        QString error;
    };
    // The figures of a catalogue: when they were fetched and whether stock
    // has changed since, as the catalogue service knew when they were taken.
    struct Freshness
    {
        std::optional<QDateTime> fetchedAt;
        bool stale = false;
    };
    Freshness catalogueFreshness() const;
    static QCoro::Task<Conversion> convertInWorker(QList<ItemRecord> items);
    void applySnapshot(std::shared_ptr<const InventorySnapshot> snapshot, Freshness freshness);
    // Refresh and the quiet reload: one forced download and its conversion.
    QCoro::Task<> runRefresh(bool quiet);
    QCoro::Task<> runRequestCount();

    ItemFetchService &m_items;
    const SessionInfo &m_session;
    ApiClient &m_api;
    Clock &m_clock;
    Notifier *m_notifier;
    QString m_baseUrl;

    std::shared_ptr<const InventorySnapshot> m_snapshot; // _allItems and the search text
    QList<int> m_filtered;                               // positions in the snapshot
    int m_displayedCount = 0;                            // _displayedItems: the first of m_filtered
    quint64 m_listGeneration = 0;                        // changes whenever m_filtered is replaced

    bool m_isLoading = true;
    QString m_loadError;
    QString m_refreshError;
    bool m_isRefreshing = false;
    bool m_reloadWhenDone = false; // stock changed while a load or refresh ran
    std::optional<QDateTime> m_fetchedAt;
    bool m_stale = false;
    bool m_isLoadingMore = false;
    QString m_searchQuery;
    std::optional<StockItem> m_selectedItem;
    QString m_selectedFilter = StockLevels::kAll;
    int m_currentPage = 0;
    bool m_hasMore = true;

    int m_totalItems = 0;
    qint64 m_totalSellingValueCents = 0;
    int m_lowStockCount = 0;
    int m_outOfStockCount = 0;
    int m_criticalCount = 0;

    std::optional<int> m_requestCount;
    bool m_countRunning = false;
    bool m_countAgain = false;
};
