#pragma once

#include "core/pos/CartItem.h"
#include "core/pos/ReceiptPrintData.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <qcorotask.h>

class Clock;
class CompanyHolder;
class DocumentPrinter;
class Notifier;
class PrintConfirmationDialog;
class QWidget;
class SessionInfo;

// The POS screen's receipt printing: turns a finished or queued sale into the
// receipt, prints it and tells the cashier the outcome. "Invoice printed
// successfully" appears only when something was printed; a cancelled dialog
// says nothing; a failure says "Error printing invoice!". Nothing here ever
// stops a sale: callers get a yes or no.
class ReceiptPrinting : public QObject
{
    Q_OBJECT
public:
    // Writes a reprinted queued sale back (with its raised print_count) to the
    // offline queue; answers whether the write succeeded.
    using UpdateTransaction = std::function<QCoro::Task<bool>(QJsonObject record)>;

    // `screen` is the POS screen: notifications are shown only while it exists.
    ReceiptPrinting(DocumentPrinter &printer, Notifier &notifier, const CompanyHolder &company,
                    const SessionInfo &session, const Clock &clock, QWidget *screen);

    void setPersonName(ReceiptPrintData::PersonName personName) { m_personName = std::move(personName); }
    void setUpdateTransactionInPrefs(UpdateTransaction update) { m_updateTransaction = std::move(update); }

    // After checkout (posted or queued): `sale` is the sale record, `payments`
    // its payment lines as posted, `tendered` the amount handed over.
    QCoro::Task<bool> printInvoiceWithDetails(QJsonObject sale, QString pendingId, QJsonArray payments, double total,
                                              double tendered, QList<CartItem> cart = {});
    // Any print data; true when the receipt was printed.
    QCoro::Task<bool> printInvoice(QJsonObject printData);

    // After a successful manual retry: asks "Print Receipt" over the screen's
    // window and returns at once; "Print" starts printPendingTransaction
    // without waiting for it. The question deletes itself once answered.
    PrintConfirmationDialog *showPrintConfirmationDialog(QJsonObject pendingTransaction);
    // Reprints a queued sale; when printed, raises its print_count and hands it
    // to the write-back. True when printed.
    QCoro::Task<bool> printPendingTransaction(QJsonObject pendingTransaction);

Q_SIGNALS:
    // A queued sale was reprinted; the record carries its new print_count.
    void transactionPrinted(const QJsonObject &record);

private:
    bool screenShown() const { return !m_hasScreen || m_screen; }

    DocumentPrinter &m_printer;
    Notifier &m_notifier;
    const CompanyHolder &m_company;
    const SessionInfo &m_session;
    const Clock &m_clock;
    QPointer<QWidget> m_screen;
    bool m_hasScreen = false;
    ReceiptPrintData::PersonName m_personName;
    UpdateTransaction m_updateTransaction;
};
