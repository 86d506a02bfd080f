#pragma once

#include "core/pos/CartItem.h"
#include "core/pos/CheckoutRequest.h"
#include "core/pos/CheckoutResult.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

class Clock;
class HeldSales;
class InternetProbe;
class Notifier;
class PendingQueue;
class PosState;

// What the receipt printing is handed after a posted or queued sale.
struct CheckoutPrintRequest
{
    QJsonObject record;  // the sale record as posted (with fiscal data) or queued
    QString pendingId;
    QJsonArray payments; // as built for the post
    double total = 0.0;
    double tendered = 0.0; // the amount paid as entered (not capped)
    QList<CartItem> cart;
};

// How one checkout ended.
struct CheckoutOutcome
{
    enum class Kind {
        Refused,   // empty cart, no customer, or a checkout already running: nothing opened
        Cancelled, // the panel closed without confirming
        Posted,    // the server accepted the sale
        Queued,    // offline: stored in the offline queue
        Parked,    // the post failed: the cart went to the held sales with the error
        Failed,    // it could not be queued (or another failure): the cart is unchanged
    };
    Kind kind = Kind::Refused;
    QString pendingId;
    QString message;    // the notification shown for the outcome
    double change = 0.0;
    QJsonObject record; // the sale record (with fiscal data after a post)
    bool printed = false;
};

// Turns the selling screen's cart into a completed sale: opens the checkout
// panel, builds the sale record, probes the internet, then posts the record,
// queues it when offline, or parks the cart among the held sales when the post
// fails; shows the change, prints the receipt and clears the cart. One
// checkout at a time.
//
// The panel, the printing and the change dialog are seams: the screen plugs in
// its widgets, tests answer them directly.
class CheckoutFlow : public QObject
{
    Q_OBJECT
public:
    // What the flow reads of, and asks of, the selling screen.
    struct Screen
    {
        std::function<std::optional<CustomerRecord>()> selectedCustomer; // none when no customer is chosen
        std::function<QStringList()> paymentModes;           // the modes' names, in list order
        std::function<QString()> defaultCustomer;            // the company's default customer name
        std::function<QString()> currentUser;                // the sales person when none was chosen
        std::function<QString()> userEmail;
        std::function<QString()> employeeName;
        // The cart has been cleared after a sale: select the default customer
        // and empty the customer field.
        std::function<void()> cartCleared;
        // Notifications are shown only while this holds.
        std::function<bool()> shown;
    };
    using OpenPanel = std::function<QCoro::Task<std::optional<CheckoutResult>>(CheckoutRequest)>;
    using PrintReceipt = std::function<QCoro::Task<bool>(CheckoutPrintRequest)>;
    using ShowChange = std::function<void(double change)>;

    CheckoutFlow(PosState &state, PendingQueue &queue, HeldSales &held, InternetProbe &probe, Clock &clock,
                 Notifier *notifier, QObject *parent = nullptr);

    void setScreen(Screen screen) { m_screen = std::move(screen); }
    void setOpenPanel(OpenPanel open) { m_openPanel = std::move(open); }
    void setPrintReceipt(PrintReceipt print) { m_print = std::move(print); }
    // Schedules the change dialog; the flow does not wait for it.
    void setShowChange(ShowChange show) { m_showChange = std::move(show); }

    // The checkout button: refuses an empty cart or a missing customer, takes
    // the pending id, opens the panel and, when it is confirmed, processes the
    // sale.
    QCoro::Task<CheckoutOutcome> checkout();
    // The confirmed panel's values: build, probe, post or queue, print, clear.
    QCoro::Task<CheckoutOutcome> processCheckout(QString pendingId, CheckoutResult result);

    bool isProcessingCheckout() const { return m_isProcessingCheckout; }
    bool isBusy() const { return m_isProcessingCheckout || m_panelOpen; }
    bool isCreditSale() const { return m_isCreditSale; }
    // The cart panel drops the credit mark before a checkout for the default customer.
    void clearCreditSale() { m_isCreditSale = false; }
    QList<PaymentEntry> paymentEntries() const { return m_paymentEntries; }

Q_SIGNALS:
    void processingChanged(bool processing);

private:
    bool shown() const { return !m_screen.shown || m_screen.shown(); }
    void notifySuccess(const QString &message, int durationMs);
    void notifyError(const QString &message, int durationMs);
    void setProcessing(bool on);
    void clearCartAfterCheckout();
    // What the receipt printer is handed for a sale just posted or queued.
    CheckoutPrintRequest printRequest(const QJsonObject &record, const QString &pendingId, const QJsonArray &payments,
                                      double total, double tendered, const QList<CartItem> &lines) const;

    PosState &m_state;
    PendingQueue &m_queue;
    HeldSales &m_held;
    InternetProbe &m_probe;
    Clock &m_clock;
    Notifier *m_notifier;
    Screen m_screen;
    OpenPanel m_openPanel;
    PrintReceipt m_print;
    ShowChange m_showChange;

    bool m_isProcessingCheckout = false;
    bool m_panelOpen = false;
    bool m_isCreditSale = false;
    QList<PaymentEntry> m_paymentEntries;
};
