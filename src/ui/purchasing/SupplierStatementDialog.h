#pragma once

#include "core/purchasing/SupplierStatement.h"
#include "ui/widgets/BarrierDialog.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class FileShareSeam;
class QLabel;
class LastLoadNote;
class ReadFailedView;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class SupplierInvoiceListModel;
class SupplierPaymentListModel;

// One supplier's account for a period: the balance brought forward, the
// invoices and payments totals and the amount due, the invoices (with their
// items) and the payments in two searchable tabs; pays an invoice, the amount
// due or an advance, and opens the ledger preview. Loads on opening, on
// refresh, after a new period and after each purchase or supplier payment
// booked (or perhaps booked) while it is open; the latest load stands.
class SupplierStatementDialog : public BarrierDialog
{
    Q_OBJECT
public:
    SupplierStatementDialog(QWidget *context, AppContext &ctx, QString supplierName, QString baseUrl,
                            QList<QJsonObject> paymentModes);

    // Runs after each payment the statement made (the supplier's balance has
    // changed), also when the statement has closed by the time it is made.
    void setOnPaid(std::function<void()> onPaid) { m_onPaid = std::move(onPaid); }

    // Where the ledger preview saves its PDF (a save dialog when not set).
    void setShareSeam(std::shared_ptr<FileShareSeam> seam) { m_share = std::move(seam); }

    const std::optional<SupplierStatement> &statement() const { return m_statement; }
    bool isLoading() const { return m_loadsRunning > 0; }
    QDateTime rangeStart() const { return m_rangeStart; }
    QDateTime rangeEnd() const { return m_rangeEnd; }
    int currentTab() const { return m_tab; }
    void setCurrentTab(int tab);
    int filteredInvoiceCount() const;
    int filteredPaymentCount() const;
    SupplierInvoiceListModel *invoiceModel() const { return m_invoiceModel; }
    SupplierPaymentListModel *paymentModel() const { return m_paymentModel; }

    QCoro::Task<> fetchStatement();
    // Sets the period and reloads.
    QCoro::Task<> applyDateRange(const QDateTime &start, const QDateTime &end);
    QCoro::Task<> showPaySupplierDialog();
    QCoro::Task<> showPayInvoiceDialog(QJsonObject invoice);
    // "View General Ledger": the preview of the statement held, if any.
    QCoro::Task<> downloadStatement();

    QLineEdit *searchField() const { return m_search; }
    QPushButton *payButton() const { return m_payButton; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *ledgerButton() const { return m_ledgerButton; }
    QListView *invoiceView() const { return m_invoiceView; }
    QListView *paymentView() const { return m_paymentView; }

    void done(int result) override;

private:
    QWidget *buildHeader();
    QWidget *buildStatementBody();
    QWidget *buildFooter();
    QCoro::Task<> selectDateRange();
    QCoro::Task<> openPaymentDialog(double amount);
    void filterStatementItems();
    void redraw();

    AppContext &m_ctx;
    const QString m_supplierName;
    const QString m_baseUrl;
    const QList<QJsonObject> m_paymentModes;
    std::shared_ptr<FileShareSeam> m_share;
    std::function<void()> m_onPaid;

    std::optional<SupplierStatement> m_statement;
    QString m_readError; // why the last load failed, in plain words; empty once one was read
    // The period the statement held was read for: after a failed load of
    // another period it is not that period's, and is not shown as such.
    QDateTime m_loadedStart;
    QDateTime m_loadedEnd;
    ReadFailedView *m_failed = nullptr;
    LastLoadNote *m_lastLoad = nullptr;
    StatementSearch m_filtered;
    QDateTime m_rangeStart;
    QDateTime m_rangeEnd;
    int m_tab = 0;
    int m_loadsRunning = 0;
    quint64 m_loadGeneration = 0;
    bool m_closed = false;

    QStackedWidget *m_bodyStack = nullptr;
    QLabel *m_periodText = nullptr;
    QLabel *m_rangeText = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_clearSearch = nullptr;
    QLabel *m_resultsLine = nullptr;
    QList<QLabel *> m_summaryValues;
    QLabel *m_totalLabel = nullptr;
    QLabel *m_totalValue = nullptr;
    QPushButton *m_invoiceTab = nullptr;
    QPushButton *m_paymentTab = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QListView *m_invoiceView = nullptr;
    QListView *m_paymentView = nullptr;
    SupplierInvoiceListModel *m_invoiceModel = nullptr;
    SupplierPaymentListModel *m_paymentModel = nullptr;
    QPushButton *m_payButton = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_ledgerButton = nullptr;
};

// Opens the statement over `context`'s window; completes when it has closed.
// `onPaid` runs after each payment made from it.
QCoro::Task<> showSupplierStatementDialog(QWidget *context, AppContext &ctx, QString supplierName, QString baseUrl,
                                          QList<QJsonObject> paymentModes, std::function<void()> onPaid = {});

// The advance-payment question when nothing is due: true when the user chose
// "Make Advance Payment".
QCoro::Task<bool> askAdvancePayment(QWidget *context, QString supplierName, double outstandingAmount);
