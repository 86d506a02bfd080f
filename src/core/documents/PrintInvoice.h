#pragma once

#include "core/company/CompanyInfo.h"
#include "core/documents/DocumentPrinter.h"
#include "core/documents/ReceiptLine.h"
#include "core/documents/RollDocument.h"
#include "core/documents/TaxDetail.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <qcorotask.h>

// One payment line of a sale paid in several modes.
struct ReceiptPayment
{
    QString mode;
    double amount = 0.0;
};

// What the sale receipt (or order slip) prints.
struct PharmacyReceipt
{
    std::optional<QString> antifakeCode;         // EFRIS verification code
    QList<ReceiptLine> items;
    QString customerName;
    std::optional<QString> fiscalDocumentNumber; // EFRIS FDN
    QDateTime date;                              // the sale's posting date
    QString invoiceNumber;                       // the server's name, or the pending id before posting
    double changeAmount = 0.0;
    double paidAmount = 0.0;
    double totalAmount = 0.0;
    QString status;                              // "Paid", "Partial", "Unpaid", ...
    QString paymentMethod;
    QList<ReceiptPayment> payments;              // printed line by line when there are several
    std::optional<QString> qrCode;               // EFRIS QR payload
    QString servedBy;
    std::optional<QList<TaxDetail>> taxDetails;
    std::optional<QString> remarks;
    std::optional<QString> salesPerson;          // a display name
};

// The sale receipt and the order slip on a 70 mm roll. The document is built
// as data (buildDocument), measured once and then painted onto whatever the
// printer hands back (the print dialog's printer, a PDF file).
class PrintInvoice
{
public:
    static constexpr const char *kJobName = "Document";

    // The order slip when the company's receipt title is "ORDER" in any case.
    static bool isOrderMode(const CompanyInfo &company);

    static Roll::Document buildDocument(const PharmacyReceipt &receipt, const CompanyInfo &company,
                                        const QDateTime &printedAt, const DocumentColours &colours);
    static QByteArray generatePharmacyPdf(const PharmacyReceipt &receipt, const CompanyInfo &company,
                                          const QDateTime &printedAt, const DocumentColours &colours);

    // Builds the document in the printer's colours, then hands it to the printer. A failure reads
    // "Print failed: " and its cause; a cancelled dialog is reported as such.
    static QCoro::Task<PrintOutcome> printPharmacyReceipt(DocumentPrinter &printer, PharmacyReceipt receipt,
                                                          CompanyInfo company, QDateTime printedAt);

    // Texts handed in are kept with all their letters; only control characters
    // (line breaks, tabs, ...) become blanks so that a row stays one row.
    static QString sanitizeText(const QString &text);
    // "ACC-SINV-2025-00012" gives "00012"; a text without "-" stays whole.
    static QString extractLastPart(const QString &text);

    // The company header block shared by the roll documents: the name in
    // `nameSize`, then address, phone and e-mail (when known) in `lineSize`.
    static void buildCompanyHeader(Roll::Document &doc, const CompanyInfo &company, int nameSize = 14,
                                   int lineSize = 9);

private:
    static void buildReceiptFormat(Roll::Document &doc, const PharmacyReceipt &r, const CompanyInfo &company,
                                   const QDateTime &printedAt);
    static void buildOrderFormat(Roll::Document &doc, const PharmacyReceipt &r, const CompanyInfo &company,
                                 const QDateTime &printedAt);
    static void buildInvoiceDetails(Roll::Document &doc, const PharmacyReceipt &r, const QString &firstLabel);
    static void buildFullItemsTable(Roll::Document &doc, const QList<ReceiptLine> &items);
    static void buildSimpleItemsTable(Roll::Document &doc, const QList<ReceiptLine> &items);
    static void buildAmountBreakdown(Roll::Document &doc, const std::optional<QList<TaxDetail>> &taxDetails,
                                     double totalAmount);
    static void buildPaymentsSection(Roll::Document &doc, const PharmacyReceipt &r, double outstanding);
    static void buildQrCode(Roll::Document &doc, const std::optional<QString> &qrCode);
    static void buildReceiptFooter(Roll::Document &doc, const CompanyInfo &company, const QDateTime &printedAt);
};
