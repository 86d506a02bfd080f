#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class ProcurementState;
class PurchaseInvoiceDetail;
class PurchaseInvoiceListModel;
class QLabel;
class LastLoadNote;
class ReadFailedView;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class SupplierRankModel;

// The procurement dashboard's content: the header (range, refresh, "New
// Purchase Invoice", close) over the Purchases tab (invoice list beside the
// selected invoice) and the Suppliers tab (suppliers ranked by balance).
class ManagementDashboardContent : public QWidget
{
    Q_OBJECT
public:
    ManagementDashboardContent(QString baseUrl, AppContext &app, std::function<void()> onUpdated, QWidget *parent = nullptr);
    ~ManagementDashboardContent() override;

    // Told when a reload the user asked for (the refresh button, or the one
    // after a purchase or a payment) did not bring both the invoices and the
    // balances: what did not load and why; the figures shown stay.
    static QString reloadFailedText(const ProcurementState &state);
    // Told when the invoices of a newly chosen period did not load.
    static QString rangeFailedText(const ProcurementState &state);

    ProcurementState &state() const { return *m_state; }
    QListView *invoiceList() const { return m_invoiceList; }
    QListView *supplierList() const { return m_supplierList; }
    PurchaseInvoiceDetail *detail() const { return m_detail; }
    PurchaseInvoiceListModel *invoiceModel() const { return m_invoiceModel; }
    SupplierRankModel *supplierModel() const { return m_supplierModel; }

    // Starts the loads; the dialog calls it once it is shown.
    void start();

Q_SIGNALS:
    void closeRequested();

private:
    QWidget *buildHeader();
    QWidget *buildPurchasesContent();
    QWidget *buildSuppliersScreen();
    void redraw();
    void setSearch(const QString &text);
    void openRangePicker();
    void openNewPurchase();
    void showPaymentDialog();
    void openStatement(const QModelIndex &index);
    // After a booked purchase or payment (which told its own success) the
    // state has reloaded the invoices and balances: the opener's callback,
    // then reloadFailedText when the reload failed.
    void afterReload(bool reloaded);
    // The header's refresh: invoices and balances, and a failure told.
    QCoro::Task<> refreshPressed();
    // The Suppliers tab's Try Again: the suppliers and the balances that failed.
    void retrySuppliers();
    QCoro::Task<> applyRange(QDateTime start, QDateTime end);

    QString m_baseUrl;
    AppContext &m_app;
    std::function<void()> m_onUpdated;
    ProcurementState *m_state;
    PurchaseInvoiceListModel *m_invoiceModel;
    SupplierRankModel *m_supplierModel;

    QPushButton *m_range = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_refreshing = nullptr;
    QStackedWidget *m_body = nullptr;
    QPushButton *m_purchasesTab = nullptr;
    QPushButton *m_suppliersTab = nullptr;
    QStackedWidget *m_tabs = nullptr;
    QLineEdit *m_invoiceSearch = nullptr;
    QLineEdit *m_supplierSearch = nullptr;
    QListView *m_invoiceList = nullptr;
    QWidget *m_noInvoices = nullptr;
    ReadFailedView *m_invoicesFailed = nullptr;
    LastLoadNote *m_invoicesNote = nullptr;
    PurchaseInvoiceDetail *m_detail = nullptr;
    QStackedWidget *m_supplierBody = nullptr;
    QLabel *m_results = nullptr;
    QListView *m_supplierList = nullptr;
    QWidget *m_noSuppliers = nullptr;
    ReadFailedView *m_suppliersFailed = nullptr;
    ReadFailedView *m_balancesFailed = nullptr;
    LastLoadNote *m_suppliersNote = nullptr;
    std::optional<QJsonObject> m_shownInvoice;
    bool m_detailShown = false;
};

// The dashboard as a modal dialog: a card of 92 % of the window's width and
// 90 % of its height that grows from half size when it opens.
class ManagementDashboard : public BarrierDialog
{
    Q_OBJECT
public:
    ManagementDashboard(QString baseUrl, QWidget *context, AppContext &app, std::function<void()> onUpdated);
    ~ManagementDashboard() override;

    ManagementDashboardContent *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitCard();

    ManagementDashboardContent *m_content;
    QVariantAnimation *m_animation;
    double m_scale = 1.0;
    bool m_started = false;
};

// Opens the procurement dashboard for the server at `baseUrl` as a modal
// dialog; `onUpdate` runs each time the dashboard has fetched its purchase
// invoices and supplier balances again after a change. Completes when the
// dialog closes.
QCoro::Task<> showManagementDashboard(QString baseUrl, QWidget *context, AppContext &app, std::function<void()> onUpdate);
