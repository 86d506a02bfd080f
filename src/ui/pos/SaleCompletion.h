#pragma once

#include "core/pos/CheckoutFlow.h"
#include "core/pos/PendingQueue.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <qcorotask.h>

struct AppContext;
class ChangeDialog;
class DocumentPrinter;
class HeldSales;
class HeldTransactionsDialog;
class SaleStanding;
struct HeldTransaction;
class PendingTransactionsDialog;
class PosState;
class PrintDialogSeam;
class ReceiptPrinting;
class RetryProgressDialog;
class QWidget;

// The selling screen's completion of sales, in one place the screen calls
// into: the checkout (panel, post or queue, park, change, receipt), holding
// and loading carts, the offline queue with its dialog, retries and
// synchronisation, and the restore of held and queued sales at start.
//
// The queue is the program's one (AppContext::pendingQueue); without one the
// screen gets its own, which outlives the screen until its posts settle.
class SaleCompletion : public QObject
{
    Q_OBJECT
public:
    // What this reads of, and asks of, the selling screen besides its cart.
    struct Screen
    {
        std::function<QJsonObject()> selectedCustomer; // empty when none
        // A loaded held sale's customer (empty: choose the default customer).
        std::function<void(const QJsonObject &)> setSelectedCustomer;
        // After a sale, a parked sale or a hold: the default customer, an empty customer field.
        std::function<void()> selectDefaultCustomer;
        std::function<QList<QJsonObject>()> customers;
        std::function<QStringList()> paymentModes; // the modes' names, in list order
        std::function<QString()> currentUser;
    };

    // `screen` is the selling page: dialogs open over it, and notifications
    // of its work show only while it exists.
    SaleCompletion(AppContext &ctx, PosState &state, QWidget *screen);
    ~SaleCompletion() override;

    // False when the context lacks the store, the server, the probe or the
    // clock: then there is no checkout and no queue (held sales need only the
    // store and the clock).
    bool isAvailable() const { return m_queue != nullptr; }

    // The sale's customer: the screen's when it chooses one (Screen), else
    // kept here, the company's default customer after every sale.
    QJsonObject selectedCustomer() const;
    void setSelectedCustomer(const QJsonObject &customer);
    void selectDefaultCustomer();
    // The company's default (walk-in) customer name.
    QString defaultCustomer() const;

    void setScreen(Screen screen);
    // Tests answer the checkout panel and the print dialog.
    void setOpenPanel(CheckoutFlow::OpenPanel open);
    void setPrintDialog(PrintDialogSeam *dialog);

    PendingQueue *queue() const { return m_queue.data(); }
    HeldSales *held() const { return m_held.get(); }
    CheckoutFlow *flow() const { return m_flow.get(); }
    ReceiptPrinting *printing() const { return m_printing; }
    bool isProcessingCheckout() const { return m_flow && m_flow->isProcessingCheckout(); }
    int pendingCount() const { return m_queue ? m_queue->count() : 0; }
    int failedCount() const { return m_queue ? m_queue->failedCount() : 0; }

    // After the screen's first frame: the queued and the held sales come back
    // (the screen then asks for a synchronisation).
    void startUp();
    // The checkout button.
    QCoro::Task<CheckoutOutcome> checkout();
    // The "Hold" button.
    bool holdTransaction();
    // The "Load" button.
    // Opened at the card of the held sale named (its pendingId, else the
    // time it was held), scrolled to and marked; at the top when none is.
    HeldTransactionsDialog *showHeldTransactions(const QString &pendingId = {}, qint64 timestamp = 0);
    // Loads the held sale at `position` into the cart: at once into an empty
    // cart; over a cart with lines only after asking (keep it, hold it, or
    // replace it). A sale that may be on the server already is asked about
    // first: the cashier may check the records (they open where it would
    // stand), load it anyway, or take it off the held sales as found on the
    // server. True when it was loaded.
    QCoro::Task<bool> loadHeldTransaction(int position);
    // Opens the sales records on the days of a held sale, searching for its customer.
    void showRecordsOf(const HeldTransaction &held);
    void showRecordsOf(const QJsonObject &queued);
    bool clearAllHeldTransactions();
    // The cashier signs out: this screen's held sales write no more; a sale
    // still being posted is settled without it.
    void signOut();
    // The queued-sales buttons.
    PendingTransactionsDialog *showPendingTransactions();
    // Start and reconnection (5 s after the connection returns), and the
    // dialog. `offlineTold`: whether the page tells already that it works
    // offline (then a server found unreachable is only logged); the dialog's
    // run always tells.
    QCoro::Task<PendingSyncSummary> syncPendingTransactions(std::function<bool()> offlineTold = {});
    // What stands about these sales (SaleStanding).
    SaleStanding *standing() const { return m_standing; }
    // The dialog's sync button: reports what the run really did.
    QCoro::Task<> syncFromDialog();
    QCoro::Task<> retryPendingTransaction(QJsonObject record);
    QCoro::Task<bool> removePendingTransaction(QString pendingId);

Q_SIGNALS:
    // Queued sales, failed ones among them (the two queued-sales buttons).
    void pendingCountChanged(int count, int failed);
    void processingChanged(bool processing);

private:
    bool screenShown() const { return !m_screenWidget.isNull(); }
    PendingPresenter presenter();
    QCoro::Task<bool> printReceipt(CheckoutPrintRequest request);
    void notifySuccess(const QString &message, int durationMs);
    void notifyError(const QString &message, int durationMs);
    // The outcome of a retry of a queued sale: its progress closes, and the
    // cashier is told, also when the screen has gone meanwhile.
    static void tellRetryOutcome(const QPointer<SaleCompletion> &self, Notifier &notifier,
                                 const QPointer<RetryProgressDialog> &progress, const PendingRetryResult &result);
    void showRetryOutcome(const PendingRetryResult &result);
    // "Sale for <customer>, UGX <total>, queued dd/MM/yyyy HH:mm: <reason> It
    // was not posted and stays in the pending transactions." (without "was
    // not posted" when the post got no answer).
    static QString failedRetryText(const PendingRetryResult &result);

    AppContext &m_ctx;
    PosState &m_state;
    QPointer<QWidget> m_screenWidget;
    Screen m_screen;
    QPointer<PendingQueue> m_queue;
    std::unique_ptr<HeldSales> m_held;
    SaleStanding *m_standing = nullptr; // what stands about these sales, while this page is up
    std::unique_ptr<CheckoutFlow> m_flow;
    std::unique_ptr<PrintDialogSeam> m_systemPrintDialog;
    PrintDialogSeam *m_printDialog = nullptr;
    std::unique_ptr<DocumentPrinter> m_printer;
    ReceiptPrinting *m_printing = nullptr;
    QPointer<ChangeDialog> m_changeDialog; // the last sale's change, until closed
    bool m_started = false;
    bool m_isHeldCreditSale = false; // the credit flag of a loaded held sale, kept when held again
    QJsonObject m_selectedCustomer;  // when the screen has no customer choice of its own
};
