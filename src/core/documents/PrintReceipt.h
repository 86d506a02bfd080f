#pragma once

#include "core/company/CompanyInfo.h"
#include "core/documents/DocumentPrinter.h"
#include "core/documents/RollDocument.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <qcorotask.h>

// What the payment receipt prints.
struct PaymentReceipt
{
    QString customerName;
    std::optional<double> outstandingBalance; // none when no statement is loaded
    QString date;                             // already "dd/MM/yyyy HH:mm"
    QString modeOfPayment;
    QString paymentDocumentName;
    QString receivedBy;
    double amount = 0.0;
    std::optional<QString> referenceNo;
    std::optional<QString> particulars;
};

// The receipt of one customer payment on a 70 mm roll.
class PrintReceipt
{
public:
    static Roll::Document buildDocument(const PaymentReceipt &receipt, const CompanyInfo &company,
                                        const QDateTime &printedAt, const DocumentColours &colours);
    static QByteArray generatePaymentReceiptPdf(const PaymentReceipt &receipt, const CompanyInfo &company,
                                                const QDateTime &printedAt, const DocumentColours &colours);
    static QCoro::Task<PrintOutcome> printPaymentReceipt(DocumentPrinter &printer, PaymentReceipt receipt,
                                                         CompanyInfo company, QDateTime printedAt);

    // The "Payment Entry" title, else the sales receipt title, else "PAYMENT RECEIPT".
    static QString getDocumentTitle(const CompanyInfo &company);
    // Particulars that hold "Amount UGX" and "received from" are rewritten with
    // the amount and customer of this receipt; others print as they are.
    static QString formatRemarksWithAmount(const QString &particulars, const QString &customerName, double amount);

private:
    static void buildCompanyHeader(Roll::Document &doc, const CompanyInfo &company);
};
