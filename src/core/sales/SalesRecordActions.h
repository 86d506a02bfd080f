#pragma once

#include "core/api/ApiClient.h"
#include "core/documents/PrintInvoice.h"
#include "core/sales/ActionOutcome.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcorotask.h>

class Clock;
class CustomerDataService;
class ItemFetchService;
class Notifier;
class SalesEvents;
class SalesWorkspace;

// The actions on one record of the sales workspace that change documents on
// the server (void, return, payment) and the reprint of an invoice's receipt.
// Each change is posted in the Basic style with a 120 s time-out; only HTTP 200
// counts as done (the body is not read), and every success reloads the
// workspace. Failures are answered to the caller, which passes them on to the
// dialog that started the action; a post whose answer never came, or came
// from a gateway in the server's place, says the server may have recorded
// it. Outcomes are told even when they arrive after the sheet closed (the
// reload is then left out). A void or a return puts
// goods back into stock on the server: once done (or perhaps done) it marks
// the catalogue's stock out of date, whether or not the sheet is still open;
// each changes the account of the invoice's customer, whose balance is then
// asked again, and the sales records, which every other open workspace
// reloads.
class SalesRecordActions : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kSalesReturn = "stock.sales_invoice_return.make_sales_invoice_return";
    static constexpr const char *kCreatePayment = "payment_entry.create_payment";
    static constexpr const char *kCancelInvoice = "invoice.cancel_invoice";

    // `catalogue` is the process-wide catalogue service (may be null: no stock
    // is marked), `customers` the customer balances (may be null: none is asked
    // again), `sales` the program's sales events (may be null: nobody else is told).
    SalesRecordActions(ApiClient &api, const Clock &clock, Notifier &notifier, SalesWorkspace &workspace,
                       ItemFetchService *catalogue, CustomerDataService *customers = nullptr,
                       SalesEvents *sales = nullptr, QObject *parent = nullptr);

    // --- requests and answers ----------------------------------------------
    // {item_code, qty, rate[, batch_no]}: qty and rate cut to whole numbers
    // (missing = 0), batch_no only when the line's value is not null.
    static QJsonObject returnLine(const QJsonObject &line);
    static ApiRequest salesReturnRequest(const QString &invoiceName, const QJsonArray &lines, const QDate &today);
    static ApiRequest paymentRequest(const QString &invoiceName, const QString &mode, double amount,
                                     const QString &remarks);
    static ApiRequest cancelRequest(const QString &invoiceName);
    // Nothing for HTTP 200 with the server's own JSON object. Otherwise: a
    // refusal by the server gives the server's reason, else "Exception: " and
    // `refusal`; a missing address reads "Exception: " and why; an answer
    // that is not the server's own (none, a gateway's page, a 200 page)
    // says so in words; other failures of the transport give their own
    // description.
    static ActionError failureOf(const ApiReply &reply, const QString &refusal);
    // Neither the server's yes nor its no: the change may have been made.
    static bool unsure(const ApiReply &reply);

    // The invoice's item codes with the names the cashier knows them by;
    // items without a name are left out.
    static QHash<QString, QString> itemNamesOf(const QJsonObject &invoice);
    // `text` with every item code it names (as a whole word) replaced by the
    // item's name; a code without a known name stays.
    static QString namingItems(const QString &text, const QHash<QString, QString> &itemNames);

    // --- the changes -------------------------------------------------------
    // The dialog a change was started from, and the change in the cashier's
    // words ("Return of UGX 3,000 on invoice ACC-SINV-2026-00012"). Once that
    // dialog has closed, the outcome is told naming the change (and the
    // document the server made), a failure staying until it is closed; while
    // it is open, in the dialog's own words. Without `stillOpen`: always the
    // dialog's words. A change that may have been made (no answer of the
    // server's own came) is always told naming it, standing until it is
    // closed; without `what`, it is named from the change itself.
    struct StartedFrom
    {
        std::function<bool()> stillOpen;
        QString what;
    };
    // "Return of UGX 3,000 on invoice X": the lines' quantities times their
    // rates, as they are sent.
    static QString returnWhat(const QString &invoiceName, const QJsonArray &lines);
    // "Payment of UGX 5,000 for invoice X".
    static QString paymentWhat(const QString &invoiceName, double amount);
    // "Void of invoice X of UGX 12,000" (the invoice's grand total, when it has one).
    static QString voidWhat(const QString &invoiceName, const QJsonObject &invoice);

    // Each shows its outcome (4 s; one that may have been recorded stays until
    // it is closed) and, when done, waits for the reload.
    // A refused return names the items by `itemNames` (itemNamesOf).
    QCoro::Task<ActionError> createSalesReturn(QString invoiceName, QJsonArray lines,
                                               QHash<QString, QString> itemNames = {}, StartedFrom from = {});
    QCoro::Task<ActionError> createPayment(QString invoiceName, QString mode, QString remarks, double amount);
    // A refused void names the items by `itemNames` too.
    QCoro::Task<ActionError> cancelInvoice(QString invoiceName, QHash<QString, QString> itemNames = {},
                                           StartedFrom from = {});

    // The return dialog's callback: a failure is logged and handed back.
    QCoro::Task<ActionError> returnFromDialog(QString invoiceName, QJsonArray lines,
                                              QHash<QString, QString> itemNames = {}, StartedFrom from = {});
    // The pay-now dialog's callback: pays and reloads once more. A failure is
    // not shown here while the dialog is open but answered, so that the dialog
    // stays open with the reason and the cashier's entries; once it has
    // closed, the outcome is told here, naming the payment. An answer that
    // arrives after the sheet closed is still the payment's own outcome.
    QCoro::Task<ActionError> payFromDialog(QString invoiceName, QString mode, double amount, QString remarks,
                                           StartedFrom from = {});

    static constexpr std::chrono::milliseconds kPostTimeout{120000};
    void setPostTimeout(std::chrono::milliseconds timeout) { m_postTimeout = timeout; }

    // --- checks before a dialog opens ---------------------------------------
    // Why no return dialog opens for this invoice, or nothing when it may.
    static std::optional<QString> returnRefusal(const QJsonObject &invoice);
    // "No outstanding amount to pay" for 0 or less.
    static std::optional<QString> payNowRefusal(double outstanding);
    // The loaded modes, or the three usual ones when none were loaded.
    static QStringList payNowModes(const QStringList &loaded);

    // --- reprint -------------------------------------------------------------
    // One receipt line per item (magnitudes, so a return prints positive figures).
    static QList<ReceiptLine> prepareCartItems(const QJsonObject &invoice);
    // The VAT rows of the fiscal data, else one 18 % row worked out from the
    // grand total when the invoice carries a fiscal number or verification
    // code; nothing when there are no rows.
    static std::optional<QList<TaxDetail>> taxRows(const QJsonObject &invoice);
    // What the receipt prints for the invoice; nothing (and `error` set) when
    // its posting date cannot be read.
    static std::optional<PharmacyReceipt> reprintReceipt(const QJsonObject &invoice, const QDateTime &now,
                                                         QString *error = nullptr);

private:
    // One change as posted.
    struct Change
    {
        ApiRequest request;
        QString invoiceName; // the invoice whose customer's account the change touches
        QString refusal;     // the error of another status
        QString successText;
        QString failureLead; // empty: the failure is left to the caller to show
        QString what;        // "return": what may have been recorded when no answer came
        // The change moves goods, so the catalogue's stock is marked out of
        // date when it is done or may have been.
        bool movesStock = false;
        QHash<QString, QString> itemNames; // a refusal names the items by these
        const char *documentKey = nullptr; // the member of the answer's `message` naming what was made
        StartedFrom from;
    };
    QCoro::Task<ActionError> post(Change change);
    // A payment against an invoice, as both ways of paying send it.
    static Change paymentChange(const QString &invoiceName, const QString &mode, double amount, const QString &remarks);
    // The customer of an invoice of the workspace; empty when it is not there.
    QString customerOf(const QString &invoiceName) const;

    ApiClient &m_api;
    const Clock &m_clock;
    Notifier &m_notifier;
    QPointer<SalesWorkspace> m_workspace;
    QPointer<ItemFetchService> m_catalogue;
    QPointer<CustomerDataService> m_customers;
    QPointer<SalesEvents> m_sales;
    std::chrono::milliseconds m_postTimeout = kPostTimeout;
};
