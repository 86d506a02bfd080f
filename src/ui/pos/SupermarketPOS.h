#pragma once

#include "core/catalogue/ItemRecord.h"

#include <QJsonObject>
#include <QList>
#include <QPromise>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <qcorotask.h>

struct AppContext;
struct CatalogueIndex;
struct FetchProgress;
class BarcodeOverlay;
class BarcodeScanButton;
class BarcodeScanHandler;
class CartPanel;
class CustomerPanel;
class ItemGroupsDropdown;
class PaymentModeService;
class PosCustomerService;
class QFrame;
class QHBoxLayout;
class QToolButton;
class SaleCompletion;
class ItemGridView;
class ItemImageLoader;
class ItemListModel;
class PosState;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The selling page ("/home"): the signed-in user's catalogue with local stock,
// the item grid with search and item-group filter, and the cart.
//
// It loads the stored catalogue at once and the server's after its first
// frame, refreshes it every 10 minutes while online with an empty cart, and
// follows the connection. It only listens to the shared catalogue service:
// closing the page never shuts the service down.
class SupermarketPOS : public QWidget
{
    Q_OBJECT
public:
    explicit SupermarketPOS(AppContext &ctx, QWidget *parent = nullptr);
    ~SupermarketPOS() override;

    static constexpr std::chrono::seconds kRefreshInterval{600};
    static constexpr std::chrono::seconds kReconnectSyncDelay{5};

    PosState &state() const { return *m_state; }
    ItemListModel &itemModel() const { return *m_itemModel; }
    ItemGridView *grid() const { return m_grid; }
    CartPanel *cartPanel() const { return m_cartPanel; }
    QLineEdit *searchField() const { return m_search; }
    ItemImageLoader *images() const { return m_images; }
    SaleCompletion *sales() const { return m_sales; }
    BarcodeOverlay *barcodeOverlay() const { return m_barcodeOverlay; }
    BarcodeScanButton *scanButton() const { return m_scanButton; }
    BarcodeScanHandler &scanHandler() const { return *m_scanHandler; }
    // Scanner mode as the barcode overlay last reported it (off at start).
    bool barcodeMode() const { return m_barcodeMode; }
    CustomerPanel *customerPanel() const { return m_customerPanel; }
    ItemGroupsDropdown *groupPicker() const { return m_categoryPicker; }
    PosCustomerService &customers() const { return *m_customers; }
    PaymentModeService &paymentModes() const { return *m_paymentModes; }
    // The one notice that the till works offline, while the server cannot be reached.
    // Whether the place for what stands tells that the till works offline.
    bool tellsOffline() const;
    QJsonObject selectedCustomer() const { return m_selectedCustomer; }
    // The layout as of the last resize: the catalogue column's breakpoints.
    bool isWideLayout() const { return m_wideLayout; }
    bool isNarrowLayout() const { return m_narrowLayout; }
    QWidget *actionGroup() const { return m_actionGroup; }
    QWidget *mobileActionsRow() const { return m_mobileRow; }
    // The medium layout's second header row: scan button, action group and picker.
    QWidget *headerToolsRow() const { return m_toolsRow; }

    bool isOnline() const { return m_isOnline; }
    bool isLoading() const { return m_isLoading; }
    bool isFetchingItems() const { return m_isFetchingItems; }
    double fetchProgress() const { return m_fetchProgress; }
    QString fetchStatusMessage() const { return m_fetchStatusMessage; }
    QString currentUser() const { return m_currentUser; }

    // Signs out: the session and its catalogue cache are forgotten, the page
    // forgets its catalogue, cart and held sales (the stored held sales stay),
    // and the application goes to "/login". A cart with lines is asked about
    // first (hold it, discard it, or stay), as from the title bar.
    QCoro::Task<> logout();

Q_SIGNALS:
    // Asks the application to replace the page with another route.
    void navigateTo(const QString &route);
    // The queued sales should be posted now: at start, and 5 seconds after the
    // connection returns (the pending queue answers it).
    void syncPendingTransactionsDue();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    void initConnectivityListener();
    void onFetchProgress(const FetchProgress &event);
    void startUp();
    void checkUserAndLoadData();
    QString userId() const;
    QCoro::Task<> loadLocalData();
    // Applies a catalogue (server stock) once its index is built; false when a
    // newer one was applied meanwhile or the page is gone. Ticket 0: the stored one.
    // `askedAtMs`: when the figures were asked of the server (0: not known).
    QCoro::Task<bool> applyCatalogue(QList<ItemRecord> items, quint64 ticket, qint64 askedAtMs = 0);
    QCoro::Task<> fetchItems(bool forceRefresh = false);
    QCoro::Task<> refreshItemsInBackground();
    QCoro::Task<> followStockChange();
    QCoro::Task<> runRefreshTimer();
    QCoro::Task<> runReconnectSync(quint64 generation);
    // The catalogue load that could not reach the server, made again once
    // the line is back and the cart is empty.
    QCoro::Task<> catchUpCatalogue();
    QCoro::Task<> clearStatusMessageLater();
    QCoro::Task<> clearItemsCache();
    // The question a sign-out asks while the cart has lines; carries out the
    // answer and says whether to sign out.
    QCoro::Task<bool> askAboutTheCartAtSignOut(QString note);
    QCoro::Task<> refreshData();
    QCoro::Task<> showClearCartDialog();
    void syncPendingTransactions();
    void quickAdd(int catalogueIndex);
    void showUOMSelectionDialog(int catalogueIndex);
    void addFirstUnit(int catalogueIndex);
    void buildBarcodeInput();
    void handleBarcodeScan(const QString &text);
    void updateLoadingDisplay();
    void updateCategories();
    // Header, customers and breakpoints (SupermarketPOSLayout.cpp).
    QHBoxLayout *buildHeader();
    QWidget *buildCartColumn();
    void applyBreakpoint();
    void openMenu();
    void ensureCustomerSelected();
    void selectCustomer(const QJsonObject &customer);
    QString defaultCustomerName() const;
    // `byCashier`: asked for by a button (tried whatever the line, failures told).
    QCoro::Task<bool> fetchCustomers(bool byCashier);
    // The customer field waits only while there is no list to offer.
    void updateCustomerLoading();
    QCoro::Task<> refreshCustomers();
    QCoro::Task<> fetchPaymentModes();
    void notifySuccess(const QString &message, int durationMs);
    void notifyError(const QString &message, int durationMs);

    AppContext &m_ctx;
    PosState *m_state;
    ItemListModel *m_itemModel;
    ItemImageLoader *m_images;

    ItemGridView *m_grid = nullptr;
    CartPanel *m_cartPanel = nullptr;
    QStackedWidget *m_itemArea = nullptr;
    QLineEdit *m_search = nullptr;
    ItemGroupsDropdown *m_categoryPicker = nullptr;
    PosCustomerService *m_customers = nullptr;
    PaymentModeService *m_paymentModes = nullptr;
    CustomerPanel *m_customerPanel = nullptr;
    QJsonObject m_selectedCustomer;
    QFrame *m_searchBar = nullptr;
    QHBoxLayout *m_headerRow = nullptr;
    QHBoxLayout *m_mobileLayout = nullptr;
    QWidget *m_mobileRow = nullptr;
    QHBoxLayout *m_toolsLayout = nullptr;
    QWidget *m_toolsRow = nullptr;
    QWidget *m_actionGroup = nullptr;
    QWidget *m_cartColumn = nullptr;
    QToolButton *m_clearSearchButton = nullptr;
    bool m_wideLayout = true;
    bool m_narrowLayout = false;
    bool m_lastItemsFetchOk = false;
    QLabel *m_availableLabel = nullptr;
    QLabel *m_outOfStockLabel = nullptr;
    QLabel *m_progressLabel = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_clearCacheButton = nullptr;
    QPushButton *m_signOutButton = nullptr;
    BarcodeScanHandler *m_scanHandler = nullptr;
    BarcodeOverlay *m_barcodeOverlay = nullptr;
    BarcodeScanButton *m_scanButton = nullptr;
    bool m_barcodeMode = false;
    SaleCompletion *m_sales = nullptr;

    bool m_started = false;
    bool m_isOnline = true;
    bool m_isLoading = false;
    bool m_isFetchingItems = false;
    double m_fetchProgress = 0.0;
    QString m_fetchStatusMessage;
    QString m_currentUser;
    quint64 m_reconnectGeneration = 0;
    bool m_stockOutOfDate = false; // stock moved here since the shelf's figures were read
    bool m_followingStock = false;
    bool m_catalogueOwed = false; // the last load did not get the server's catalogue
    bool m_catchUpDue = false;    // the line came back since
    bool m_catchingUp = false;
    quint64 m_serviceTicket = 0; // service answers with a catalogue, counted
    quint64 m_appliedTicket = 0;

    struct PreparedCatalogue
    {
        QList<ItemRecord> items;
        std::shared_ptr<const CatalogueIndex> index;
    };
    // A catalogue being prepared on a worker. The same list handed in again
    // meanwhile (the stored catalogue, answered by the service too) waits
    // for it instead of being prepared twice.
    struct Preparation
    {
        QList<ItemRecord> source; // shares the list handed in, until prepared
        PreparedCatalogue prepared;
        bool taken = false; // applied by one of the callers
        QPromise<void> ready;
    };
    std::shared_ptr<Preparation> m_preparation;
};
