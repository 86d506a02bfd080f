#pragma once

#include "core/api/CallTimeouts.h"
#include "core/inventory/StockLedgerEntry.h"
#include "core/inventory/StockLedgerFormat.h"
#include "core/inventory/StockLedgerModel.h"
#include "core/inventory/StockLedgerService.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Clock;
class ItemCatalogueCache;
class ItemFetchService;
class Notifier;
class PreferenceStore;
class SessionInfo;

// What the opener of the ledger gives; each value may be left out.
struct StockLedgerOptions
{
    std::optional<QDateTime> fromDate;
    std::optional<QString> initialItemCode;
    std::optional<QDateTime> toDate;
    // The ledger stays on `initialItemCode` whatever the filters do (a user
    // who may see only that item's movements: Reset clears the other filters).
    bool keepItem = false;
    // How long each call waits for the server.
    std::chrono::milliseconds readTimeout = CallTimeouts::kRead;
};

// The stock ledger's state: the applied filters and the controls that Apply
// copies into them, the last result and the pages of it on screen, the
// warehouse and voucher-type choices and the item suggestions. Every row filter
// is applied by the server; paging is local, 25 rows at a time.
class StockLedgerState : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 25;
    static constexpr int kSuggestionLimit = 10;
    static constexpr std::chrono::milliseconds kPageDelay{100};
    static constexpr qint64 kLookBackSeconds = 2592000; // 30 days

    struct Services
    {
        ApiClient &api;
        const SessionInfo &session;
        PreferenceStore &prefs;
        Clock &clock;
        Notifier &notifier;
        // The item suggestions come from the stored catalogue, read through
        // its own checked reader (never from its keys directly).
        ItemCatalogueCache &catalogue;
    };

    StockLedgerState(Services services, QString baseUrl, StockLedgerOptions options, QObject *parent = nullptr);
    ~StockLedgerState() override;

    // Starts the first load, the item suggestions and the warehouse list
    // without waiting for one another.
    void open();
    // The screen has closed: requests are cancelled and late replies and
    // pending pages are dropped.
    void close();
    bool isClosed() const { return m_closed; }
    // Stock this program moves on the server while the ledger is open (the
    // catalogue's stock changes and sales) fetches the rows again, with the
    // applied filters and without a notice of its own.
    void followStock(ItemFetchService &catalogue);

    QCoro::Task<> loadStockLedgerData();
    QCoro::Task<> fetchStockLedgerData();
    void processStockLedgerData(const QList<StockLedgerEntry> &rows);
    QCoro::Task<> loadMoreItems();
    QCoro::Task<> applyFilters();
    QCoro::Task<> resetFilters();
    QCoro::Task<> setDateRange(QDateTime start, QDateTime end);
    QCoro::Task<> fetchWarehouses();
    QCoro::Task<> loadItemsForAutocomplete();
    // The totals of the rows on screen, stock in and out per stock unit as
    // the catalogue cache names the items' units.
    StockLedgerSummary calculateSummary() const { return StockLedgerSummary::of(m_displayedEntries, m_unitOf); }

    // The item search field and its actions; a held ledger ignores the four
    // that would change its item.
    void searchItems(const QString &text);
    void setItemSearchText(const QString &text); // typing: the item filter is not changed
    QCoro::Task<> chooseSuggestion(LedgerItem item);
    void pasteItemCode(const QString &clipboardText);
    void clearItemSearch();
    // The controls that Apply copies.
    void setSelectedWarehouse(std::optional<QString> name);
    void setSelectedVoucherType(std::optional<QString> type);
    void setVoucherNoText(const QString &text) { m_voucherNoText = text; }
    void setShowFilters(bool show);

    QString baseUrl() const { return m_baseUrl; }
    // The item every fetch is held to; empty when the ledger is not held.
    QString keptItem() const { return m_keptItem; }
    StockLedgerModel *model() { return &m_model; }
    const QList<StockLedgerEntry> &allEntries() const { return m_allEntries; }
    const QList<StockLedgerEntry> &displayedEntries() const { return m_displayedEntries; }
    bool isLoading() const { return m_isLoading; }
    // Why the last read of the movements failed; empty once one came whole.
    // The rows held are then not those of the filters shown.
    QString readError() const { return m_readError; }
    // Whether the rows held were read for the filters applied: after a read
    // of them failed they stay, from the last load.
    bool holdsRows() const { return m_held; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    int currentPage() const { return m_currentPage; }
    bool hasMore() const { return m_hasMore; }
    qint64 totalCount() const { return m_totalCount; }
    // Rows of the result not yet on screen.
    int remainingCount() const { return static_cast<int>(std::max<qsizetype>(0, m_allEntries.size() - m_displayedEntries.size())); }
    QDateTime fromDate() const { return m_fromDate; }
    QDateTime toDate() const { return m_toDate; }
    StockLedgerFilters appliedFilters() const;
    QString itemCodeControllerText() const { return m_itemCodeController; }
    QString itemSearchText() const { return m_itemSearchText; }
    QString voucherNoText() const { return m_voucherNoText; }
    std::optional<QString> selectedWarehouse() const { return m_selectedWarehouse; }
    std::optional<QString> selectedVoucherType() const { return m_selectedVoucherType; }
    QStringList warehouses() const { return m_warehouses; }
    bool isLoadingWarehouses() const { return m_isLoadingWarehouses; }
    QStringList voucherTypes() const { return m_voucherTypes; }
    const QList<LedgerItem> &allItems() const { return m_allItems; }
    const QList<LedgerItem> &filteredItems() const { return m_filteredItems; }
    // The suggestions the list shows: at most the first ten.
    QList<LedgerItem> visibleSuggestions() const { return m_filteredItems.mid(0, kSuggestionLimit); }
    bool showSuggestions() const { return m_showSuggestions; }
    bool showFilters() const { return m_showFilters; }

Q_SIGNALS:
    // Anything shown changed (rows, counts, flags, lists).
    void changed();
    // The text fields were changed by an action rather than by typing.
    void fieldsChanged();
    void suggestionsChanged();

private:
    void syncModelLoadMore();
    // The fetch; `announce` tells how many rows came.
    QCoro::Task<> fetchRows(bool announce);
    // Stock moved: the rows again, once more after the running fetch when
    // more moved meanwhile (a queue of sales sent at once costs two fetches).
    QCoro::Task<> refetchAfterStockMoved();
    // Puts the field back on the kept item; false when the ledger is not held.
    bool holdsKeptItem();

    StockLedgerService m_service;
    const SessionInfo &m_session;
    PreferenceStore &m_prefs;
    ItemCatalogueCache &m_catalogue;
    Clock &m_clock;
    Notifier &m_notifier;
    QString m_baseUrl;
    QString m_keptItem;
    std::shared_ptr<ApiCancel> m_cancel;
    bool m_closed = false;
    quint64 m_fetchSeq = 0;         // the newest fetch; older replies are dropped
    quint64 m_resultGeneration = 0; // a pending page of an older result is dropped
    bool m_refetching = false;      // a fetch after stock moved is running
    bool m_refetchAgain = false;    // stock moved again meanwhile

    StockLedgerModel m_model;
    QList<StockLedgerEntry> m_allEntries;
    QList<StockLedgerEntry> m_displayedEntries;
    bool m_isLoading = true;
    QString m_readError;
    bool m_held = false;
    StockLedgerFilters m_heldFilters; // what the rows held were read for
    bool m_isLoadingMore = false;
    int m_currentPage = 0;
    bool m_hasMore = true;
    qint64 m_totalCount = 0;
    QDateTime m_fromDate;
    QDateTime m_toDate;
    QString m_itemCodeFilter;
    QString m_warehouseFilter;
    QString m_voucherTypeFilter;
    QString m_voucherNoFilter;
    QString m_itemCodeController;
    QString m_itemSearchText;
    QString m_voucherNoText;
    std::optional<QString> m_selectedWarehouse;
    std::optional<QString> m_selectedVoucherType;
    QStringList m_warehouses;
    bool m_isLoadingWarehouses = false;
    QStringList m_voucherTypes;
    QList<LedgerItem> m_allItems;
    QHash<QString, QString> m_unitOf; // item code -> stock unit, from the catalogue cache
    QList<LedgerItem> m_filteredItems;
    bool m_showSuggestions = false;
    bool m_showFilters = true;
};
