/*
 * Turns a sale held as JSON into a pharmacy receipt, prints it and tells the cashier how it went.
 * Checkout and reprint each build their print data first and then meet in printInvoice(), which
 * does the printing and reports success or failure. A reprint goes on to raise print_count, passes
 * the record to the write-back if one is set, and emits transactionPrinted. These are coroutines,
 * so the object can be deleted while one waits; code that needs members after a wait checks a
 * QPointer to itself first.
 */
#include "ui/pos/ReceiptPrinting.h"

#include "core/company/CompanyHolder.h"
#include "core/documents/PrintInvoice.h"
#include "core/format/Json.h"
#include "core/platform/Clock.h"
#include "core/platform/Logging.h"
#include "core/platform/Notifier.h"
#include "core/session/SessionInfo.h"
#include "ui/widgets/PrintConfirmationDialog.h"

// m_hasScreen is kept because a null QPointer can't tell "no screen was given" from "the screen
// was deleted": screenShown() is true in the first case and false in the second.
ReceiptPrinting::ReceiptPrinting(DocumentPrinter &printer, Notifier &notifier, const CompanyHolder &company,
                                 const SessionInfo &session, const Clock &clock, QWidget *screen)
    : QObject(screen)
    , m_printer(printer)
    , m_notifier(notifier)
    , m_company(company)
    , m_session(session)
    , m_clock(clock)
    , m_screen(screen)
    , m_hasScreen(screen != nullptr)
{
}

QCoro::Task<bool> ReceiptPrinting::printInvoiceWithDetails(QJsonObject sale, QString pendingId, QJsonArray payments,
                                                           double total, double tendered, QList<CartItem> cart)
{
    QJsonObject data = ReceiptPrintData::fromCheckout(sale, pendingId, payments, total, tendered, cart);
    const bool printed = co_await printInvoice(std::move(data));
    co_return printed;
}

QCoro::Task<bool> ReceiptPrinting::printInvoice(QJsonObject printData)
{
    QPointer<ReceiptPrinting> self(this);
    // One clock reading serves both the receipt and the print call, so the two can't disagree.
    const QDateTime now = m_clock.now();
    PharmacyReceipt receipt = ReceiptPrintData::toReceipt(printData, m_session.fullName(), now, m_personName);
    CompanyInfo company = m_company.currentCompany();
    const PrintOutcome outcome = co_await PrintInvoice::printPharmacyReceipt(m_printer, std::move(receipt),
                                                                             std::move(company), now);
    // The notifier is reached through a member, so once this object is gone only the result is
    // returned, without a message.
    if (!self)
        co_return outcome.printed();
    if (outcome.printed()) {
        if (screenShown())
            m_notifier.success(QStringLiteral("Invoice printed successfully"), 2000);
        co_return true;
    }
    // An outcome that is neither printed nor failed falls through to false without a notice.
    if (outcome.failed()) {
        qCWarning(lcPrint).noquote() << LogSym::Error << "Error printing invoice:" << outcome.error;
        if (screenShown())
            m_notifier.error(QStringLiteral("Error printing invoice!"), 2000);
    }
    co_return false;
}

QCoro::Task<bool> ReceiptPrinting::printPendingTransaction(QJsonObject pendingTransaction)
{
    QPointer<ReceiptPrinting> self(this);
    QJsonObject data = ReceiptPrintData::fromPendingTransaction(pendingTransaction);
    const bool printed = co_await printInvoice(std::move(data));
    if (!printed || !self)
        co_return printed;

    QJsonObject record = pendingTransaction;
    record.insert(QStringLiteral("print_count"), Json::integer(record.value(QLatin1String("print_count"))) + 1);
    if (m_updateTransaction) {
        // A copy: the write-back keeps running even if this object goes away meanwhile.
        UpdateTransaction update = m_updateTransaction;
        const bool stored = co_await update(record);
        if (!self)
            co_return true;
        // A failed write only adds a notice: the receipt is already on paper, so the signal still
        // goes out and the answer stays true.
        if (!stored && screenShown())
            m_notifier.error(QStringLiteral("Error printing invoice: the print count could not be saved"), 3000);
    }
    Q_EMIT transactionPrinted(record);
    co_return true;
}

PrintConfirmationDialog *ReceiptPrinting::showPrintConfirmationDialog(QJsonObject pendingTransaction)
{
    auto *dialog = new PrintConfirmationDialog(m_screen.data());
    // finished comes with either answer, so the returned pointer is good only until the dialog
    // closes.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, this, [this, pendingTransaction] {
        printPendingTransaction(pendingTransaction); // not awaited: the question is closed
    });
    dialog->open();
    return dialog;
}
