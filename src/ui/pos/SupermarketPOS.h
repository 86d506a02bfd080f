#pragma once

#include "catalogue/ItemRecord.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <qcorotask.h>

struct AppContext;
struct CatalogueIndex;
struct FetchProgress;
class CartPanel;
class ItemGridView;
class ItemImageLoader;
class ItemListModel;
class PosState;
class QComboBox;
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

    bool isOnline() const { return m_isOnline; }
    bool isLoading() const { return m_isLoading; }
    bool isFetchingItems() const { return m_isFetchingItems; }
    double fetchProgress() const { return m_fetchProgress; }
    QString fetchStatusMessage() const { return m_fetchStatusMessage; }
    QString currentUser() const { return m_currentUser; }

    // Signs out: the session and its catalogue cache are forgotten, the page
    // forgets its catalogue, cart and held sales (the stored held sales stay),
    // and the application goes to "/login".
    QCoro::Task<> logout();

Q_SIGNALS:
    // Asks the application to replace the page with another route.
    void navigateTo(const QString &route);
    // The queued sales should be posted now: at start, and 5 seconds after the
    // connection returns (the pending queue answers it).
    void syncPendingTransactionsDue();

protected:
    void showEvent(QShowEvent *event) override;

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
    QCoro::Task<bool> applyCatalogue(QList<ItemRecord> items, quint64 ticket);
    QCoro::Task<> loadHeldTransactionsFromPrefs();
    QCoro::Task<> fetchItems(bool forceRefresh = false);
    QCoro::Task<> refreshItemsInBackground();
    QCoro::Task<> runRefreshTimer();
    QCoro::Task<> runReconnectSync(quint64 generation);
    QCoro::Task<> clearStatusMessageLater();
    QCoro::Task<> clearItemsCache();
    QCoro::Task<> refreshData();
    QCoro::Task<> showClearCartDialog();
    void syncPendingTransactions();
    void quickAdd(int catalogueIndex);
    void showUOMSelectionDialog(int catalogueIndex);
    void addFirstUnit(int catalogueIndex);
    void updateLoadingDisplay();
    void updateCategories();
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
    QComboBox *m_categoryPicker = nullptr;
    QLabel *m_availableLabel = nullptr;
    QLabel *m_outOfStockLabel = nullptr;
    QLabel *m_progressLabel = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_clearCacheButton = nullptr;
    QPushButton *m_signOutButton = nullptr;

    bool m_started = false;
    bool m_isOnline = true;
    bool m_isLoading = false;
    bool m_isFetchingItems = false;
    double m_fetchProgress = 0.0;
    QString m_fetchStatusMessage;
    QString m_currentUser;
    quint64 m_reconnectGeneration = 0;
    quint64 m_serviceTicket = 0; // service answers with a catalogue, counted
    quint64 m_appliedTicket = 0;

    struct PreparedCatalogue
    {
        QList<ItemRecord> items;
        std::shared_ptr<const CatalogueIndex> index;
    };
};
