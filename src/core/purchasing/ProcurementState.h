#pragma once

#include "core/purchasing/PurchaseRecords.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <chrono>
#include <optional>
#include <qcorotask.h>

class ApiClient;
class Clock;
class PreferenceStore;
class PurchaseEvents;
class SessionInfo;
struct ApiRequest;

// What the procurement dashboard holds: suppliers, purchasable items, payment
// modes, the invoices of a date range and the supplier balances, with the
// supplier and invoice caches in the preference store. Loads report failures
// in the log and keep what was shown before; reloadFailureText() says what a
// reload the user asked for left undone.
class ProcurementState : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        ApiClient &api;
        const SessionInfo &session;
        PreferenceStore &prefs;
        const Clock &clock;
    };

    static constexpr const char *kCachedSuppliersKey = "cached_suppliers";
    static constexpr const char *kLastSupplierFetchTimeKey = "last_supplier_fetch_time";
    static constexpr const char *kCachedInvoicesKey = "cached_purchase_invoices";
    static constexpr std::chrono::milliseconds kReadTimeout{30000};

    ProcurementState(Services services, QString baseUrl, QObject *parent = nullptr);

    // Reads both caches, then runs the four loads at once; ends when all have ended.
    QCoro::Task<> open();

    QCoro::Task<> loadCachedSuppliers();
    QCoro::Task<> loadCachedInvoices();
    QCoro::Task<> fetchPaymentModes();
    QCoro::Task<> fetchSuppliersAndItems();
    // Each is true when its answer was read (a later fetch of another range may
    // still replace what it showed), false when it failed and nothing changed.
    QCoro::Task<bool> fetchInvoices();
    QCoro::Task<bool> fetchSupplierBalances();
    // After a created purchase or a payment, and the header's refresh:
    // invoices, then balances; true only when both loaded.
    QCoro::Task<bool> refreshData();
    // Every purchase and supplier payment this program books from now on,
    // from any screen, runs refreshData(); followedChange() tells how it went.
    void follow(PurchaseEvents &events);
    // Sets the range and fetches its invoices; the answer as fetchInvoices'.
    // Callers need not wait for it.
    QCoro::Task<bool> setDateRange(const QDateTime &from, const QDateTime &to);
    // What the last invoice and balance loads left undone and why, in plain
    // words: "Could not refresh the supplier balances. The server answered
    // with an error (HTTP 500). …"; empty when both loaded.
    QString reloadFailureText() const;
    // Why the last invoice fetch failed; empty when it loaded.
    const QString &invoiceFailure() const { return m_invoiceFailure; }
    // Why the last read of the suppliers failed; empty once they were read.
    const QString &supplierFailure() const { return m_supplierFailure; }
    // Why the last balance fetch failed; empty when it loaded.
    const QString &balanceFailure() const { return m_balanceFailure; }
    // Whether the server's balances were read once: until then no supplier
    // has a balance to show, not even 0.
    bool balancesLoaded() const { return m_balancesLoaded; }

    bool isCacheValid() const;

    const QString &baseUrl() const { return m_baseUrl; }
    int selectedTab() const { return m_selectedTab; }
    void setSelectedTab(int tab);
    QDateTime fromDate() const { return m_fromDate; }
    QDateTime toDate() const { return m_toDate; }
    const QList<PurchaseInvoiceRecord> &invoices() const { return m_invoices; }
    const QList<Supplier> &suppliers() const { return m_suppliers; }
    const QList<PurchaseItem> &items() const { return m_items; }
    const QStringList &paymentModes() const { return m_paymentModes; }
    // The modes as the payment and statement dialogs take them: one map with `name` each.
    QList<QJsonObject> paymentModeMaps() const;
    bool isLoading() const { return m_isLoading; }
    bool isLoadingInvoices() const { return m_invoiceFetchesRunning > 0; }
    bool isLoadingBalances() const { return m_balanceFetchesRunning > 0; }
    const QString &searchQuery() const { return m_searchQuery; }
    // Takes the search field's text; the query is kept in lower case.
    void setSearchText(const QString &text);
    const std::optional<PurchaseInvoiceRecord> &selectedInvoice() const { return m_selectedInvoice; }
    void selectInvoice(const PurchaseInvoiceRecord &invoice);
    const QHash<QString, double> &supplierBalances() const { return m_supplierBalances; }
    double balanceOf(const Supplier &supplier) const { return m_supplierBalances.value(supplier.supplierName, 0.0); }
    std::optional<QDateTime> lastSupplierFetchTime() const { return m_lastSupplierFetchTime; }
    const QList<Supplier> &cachedSuppliers() const { return m_cachedSuppliers; }

    QList<PurchaseInvoiceRecord> filteredInvoices() const;
    QList<PurchaseInvoiceRecord> sortedInvoices() const;
    // Suppliers whose shown or document name holds the search query.
    QList<Supplier> filteredSuppliers() const;

    static QStringList fallbackPaymentModes();

Q_SIGNALS:
    void changed();
    // The reload after a booked purchase or payment has ended: whether both
    // the invoices and the balances loaded.
    void followedChange(bool reloaded);

private:
    ApiRequest request(const QString &function) const;
    void saveSuppliersToCache(const QList<Supplier> &suppliers);
    QCoro::Task<> reloadAfterChange();
    void cacheInvoices();

    Services m_services;
    QString m_baseUrl;
    int m_selectedTab = 0;
    QDateTime m_fromDate;
    QDateTime m_toDate;
    QList<PurchaseInvoiceRecord> m_invoices;
    QList<Supplier> m_suppliers;
    QList<PurchaseItem> m_items;
    QStringList m_paymentModes;
    bool m_isLoading = false;
    int m_invoiceFetchesRunning = 0;
    quint64 m_invoiceGeneration = 0;
    int m_balanceFetchesRunning = 0;
    quint64 m_balanceGeneration = 0;
    QString m_invoiceFailure; // why the last invoice fetch failed; empty when it loaded
    QString m_balanceFailure;
    bool m_balancesLoaded = false;
    QString m_supplierFailure;
    QString m_searchQuery;
    std::optional<PurchaseInvoiceRecord> m_selectedInvoice;
    // The sorted list of the current invoices and search, worked out once per change of either.
    mutable std::optional<QList<PurchaseInvoiceRecord>> m_sorted;
    QHash<QString, double> m_supplierBalances;
    std::optional<QDateTime> m_lastSupplierFetchTime;
    QList<Supplier> m_cachedSuppliers;
};
