#pragma once

#include "core/accounts/CustomerAccountsService.h"
#include "core/customers/CustomerBalanceEntry.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class CustomerBalanceListModel;
class CustomerDataService;
class CustomerStatementView;
class DocumentPrinter;
class QLabel;
class LastLoadNote;
class ReadFailedView;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The customer accounts: in list mode every customer of the shared customer
// service with the outstanding balance, searchable and refetchable; a click on
// a customer switches to statement mode, the customer's invoices and payments
// of a period, from which a payment is received or a receipt printed again.
class CustomerBalancesDialog : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerBalancesDialog(AppContext &ctx, QWidget *parent = nullptr);
    ~CustomerBalancesDialog() override;

    // Where a reprinted receipt goes (the system print dialog when not set).
    void setPrinter(std::shared_ptr<DocumentPrinter> printer);

    // State, as the screen shows it.
    bool isStatementMode() const { return m_isStatementMode; }
    bool isLoadingStatement() const { return m_isLoadingStatement; }
    bool isRefreshing() const { return m_isRefreshing; }
    const QList<CustomerBalanceEntry> &allCustomers() const { return m_allCustomers; }
    const QList<CustomerBalanceEntry> &filteredCustomers() const { return m_filteredCustomers; }
    const std::optional<CustomerBalanceEntry> &selectedCustomer() const { return m_selectedCustomer; }
    const std::optional<QJsonObject> &statementMessage() const { return m_statementMessage; }
    QDateTime periodStart() const { return m_selectedStart; }
    QDateTime periodEnd() const { return m_selectedEnd; }
    const QList<QJsonObject> &visibleInvoices() const { return m_visibleInvoices; }
    const QList<QJsonObject> &visiblePayments() const { return m_visiblePayments; }
    CustomerStatementView *statementView() const { return m_statementView; }
    QListView *customerList() const { return m_customerList; }
    QLineEdit *customerSearchField() const { return m_customerSearch; }
    QString headerTitle() const;
    QString headerChip() const;
    // "Fetching latest data in background..." while a fetch runs, else when
    // the list was last fetched, else nothing (the banner is hidden).
    QString bannerText() const;

    // The dialog's actions.
    QCoro::Task<> onCustomerTap(CustomerBalanceEntry entry);
    QCoro::Task<> refreshCustomerList();
    QCoro::Task<> refreshStatement();
    QCoro::Task<> selectDateRange();
    void goBackToList();
    void showReceivePaymentDialog();
    QCoro::Task<> showPrintPaymentConfirmation(QJsonObject payment, QString customerName);
    QCoro::Task<> printExistingPayment(QJsonObject payment, QString customerName);
    // "View General Ledger": the statement preview.
    void downloadCustomerStatement();

Q_SIGNALS:
    // "Close" was pressed: whoever shows the dialog closes it.
    void closeRequested();

private:
    void buildHeader();
    void buildListBody();
    void buildFooters();
    void loadDataFromService();
    QCoro::Task<> startBackgroundFetchIfNeeded(bool skip);
    void onDataUpdated();
    void searchCustomers(const QString &text);
    // Answers whether this load succeeded and still owns the screen.
    QCoro::Task<bool> fetchCustomerStatement(QString customer);
    void filterStatementItems();
    QCoro::Task<> updateSingleCustomerBalance(QString party);
    void clearStatementLists();
    void takeServiceState();
    void redraw();

    AppContext &m_ctx;
    CustomerDataService &m_dataService;
    CustomerAccountsService m_accounts;
    std::shared_ptr<DocumentPrinter> m_printer;

    QList<CustomerBalanceEntry> m_allCustomers;
    QList<CustomerBalanceEntry> m_filteredCustomers;
    bool m_isRefreshing = false;
    bool m_isLoading = false;
    std::optional<QDateTime> m_lastFetchTime;
    bool m_isStatementMode = false;
    std::optional<CustomerBalanceEntry> m_selectedCustomer;
    std::optional<QJsonObject> m_statementMessage;
    bool m_isLoadingStatement = false;
    QString m_statementReadError; // why the statement's last load failed; empty once read
    QDateTime m_selectedStart;
    QDateTime m_selectedEnd;
    QList<QJsonObject> m_invoices;
    QList<QJsonObject> m_payments;
    QList<QJsonObject> m_visibleInvoices;
    QList<QJsonObject> m_visiblePayments;
    bool m_hasLoadedData = false;
    // Each statement load takes a number; only the latest one's answer is shown.
    quint64 m_statementLoad = 0;

    QToolButton *m_backButton = nullptr;
    QLabel *m_iconTile = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_loadingChip = nullptr;
    QLabel *m_cachedChip = nullptr;
    QLabel *m_subtitleChip = nullptr;
    QPushButton *m_ledgerButton = nullptr;
    QPushButton *m_refreshStatementButton = nullptr;
    QStackedWidget *m_body = nullptr;      // 0 placeholder, 1 list, 2 statement
    QLabel *m_banner = nullptr;
    QLineEdit *m_customerSearch = nullptr;
    QStackedWidget *m_listStack = nullptr; // 0 refreshing, 1 empty, 2 rows, 3 failed read
    ReadFailedView *m_listFailed = nullptr;
    LastLoadNote *m_listNote = nullptr;
    QListView *m_customerList = nullptr;
    CustomerBalanceListModel *m_customerModel = nullptr;
    CustomerStatementView *m_statementView = nullptr;
    QStackedWidget *m_footer = nullptr;    // 0 list, 1 statement
    QLabel *m_footerSpinner = nullptr;
};

// Opens a dismissible dialog showing CustomerBalancesDialog over the screen of
// `context` and returns at once.
void showCustomerBalancesDialog(QWidget *context, AppContext &ctx);
// The same dialog, completing when it is closed (the narrow actions row, tests).
QCoro::Task<> openCustomerBalancesDialog(QWidget *context, AppContext &ctx);
