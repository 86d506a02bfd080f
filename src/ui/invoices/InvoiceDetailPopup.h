#pragma once

#include "core/sales/InvoiceFigures.h"
#include "ui/widgets/BarrierDialog.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

class QPushButton;
class QWidget;
struct AppContext;

// What an action run by the opener reports back to the invoice detail popup:
// done, or the error text of its failure.
struct InvoiceActionOutcome
{
    bool ok = true;
    QString error;

    static InvoiceActionOutcome success() { return {}; }
    static InvoiceActionOutcome failure(QString error) { return {false, std::move(error)}; }
};

// How a return started from the popup ended, as its opener tells it.
struct InvoiceReturnOutcome
{
    // A return was made (the cashier may also have left the dialog without one).
    bool returned = false;
    // After a return: the invoice and the returns against it as the opener
    // reloaded them from the server; nothing when it has no fresh copy (the
    // reload failed, or no longer lists the invoice).
    std::optional<QJsonObject> invoice;
    QList<QJsonObject> returns;
};

// The invoice and the returns against it as the opener's records hold them
// now; no invoice when the records no longer list it.
struct InvoiceRecordCopy
{
    std::optional<QJsonObject> invoice;
    QList<QJsonObject> returns;
};

// The operations the opener hands to the popup. The popup posts nothing
// itself: each action goes back to the opener through one of these.
struct InvoiceDetailCallbacks
{
    // Voids the invoice of that name and announces the outcome; ok only once
    // it was voided.
    std::function<QCoro::Task<InvoiceActionOutcome>(QString name)> onCancel;
    // Reloads the opener's data; not awaited.
    std::function<void()> onRefresh;
    // Starts a payment of the invoice with its outstanding amount. Returning
    // nothing means the opener takes the payment over (and reports it); a
    // pending result is awaited and reported by the popup.
    std::function<std::optional<QCoro::Task<InvoiceActionOutcome>>(QString name, double amount)> onPayNow;
    // Prints the invoice; completes when printing has ended.
    std::function<QCoro::Task<InvoiceActionOutcome>(QJsonObject invoice)> onPrint;
    // Starts a sales return of the invoice. The popup stays open and usable
    // meanwhile; once the return is over, what was returned follows: the
    // popup shows the invoice as reloaded, or closes when there is no fresh
    // copy of it, so that it never offers again what already came back.
    std::function<QCoro::Task<InvoiceReturnOutcome>(QJsonObject invoice)> onReturn;
    // Shows one payment record of the invoice; not awaited.
    std::function<void(QJsonObject payment)> onViewPayment;
    // Lets the popup follow the opener's records: called once as the popup
    // opens, with the popup and what to call with the invoice's fresh copy
    // each time the opener has loaded its records again (after a change that
    // was booked, or may have been), for as long as the popup lives. None:
    // the popup keeps what it was opened with.
    std::function<void(QObject *popup, std::function<void(InvoiceRecordCopy)> show)> onFollow;
};

// One sales invoice in full (header with badges, money summary, fiscal data,
// items, returns, payments) with its actions. It talks to no server: every
// action goes back to the opener through the callbacks.
class InvoiceDetailPopup : public BarrierDialog
{
    Q_OBJECT
public:
    InvoiceDetailPopup(QWidget *context, AppContext &app, QString currentUserEmail, QJsonObject invoice,
                       InvoiceDetailCallbacks callbacks, QList<QJsonObject> returns);

    bool isProcessing() const { return m_isProcessing; }
    const QJsonObject &invoice() const { return m_invoice; }

    static constexpr int kCardWidth = 960;
    static constexpr int kWindowMargin = 24; // the dialog's own, around its card

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The header, body and footer from the working copy and its returns.
    void buildContent();
    // Shows the invoice afresh, as the server now holds it.
    void showRecord(QJsonObject invoice, QList<QJsonObject> returns);
    // The opener's records were loaded again: what they now say of the
    // invoice is shown, and the popup closes when they no longer list it.
    void followRecord(InvoiceRecordCopy copy);
    QWidget *buildBody();
    QWidget *buildActions(QWidget *parent);
    QWidget *buildFooter();
    void fitCard();
    void setProcessing(bool busy);
    void closePopup();
    // The end of a guarded action that completed normally: the working copy is
    // taken afresh and the opener reloads its data.
    void finishGuardedAction();
    QCoro::Task<bool> confirm(bool isVoid);

    QCoro::Task<> handlePrint();
    QCoro::Task<> handleCancel();
    QCoro::Task<> handleReturn();
    QCoro::Task<> handlePayNow();
    void handleViewPaymentDetail(const QJsonObject &payment);

    AppContext &m_app;
    QString m_currentUserEmail;
    QJsonObject m_invoice;
    InvoiceDetailCallbacks m_callbacks;
    QList<QJsonObject> m_returns;
    InvoiceFigures::EfrisData m_efrisData;
    bool m_isProcessing = false;
    double m_scale = 0.95;
    QList<QPushButton *> m_footerButtons;
    QList<QWidget *> m_content; // header, body and footer
};

// Opens the detail of one sales invoice (with the return invoices raised
// against it) as a modal popup over a dark barrier; tapping the barrier closes
// it at any time. Completes when the popup has closed. `app.notifier` shows
// its toasts. A missing callback counts as one that does nothing.
QCoro::Task<> showInvoiceDetailPopup(QWidget *context, AppContext &app, QString currentUserEmail,
                                     QJsonObject invoice, InvoiceDetailCallbacks callbacks,
                                     QList<QJsonObject> returns);
