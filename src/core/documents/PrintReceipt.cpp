/*
 * Turns one customer payment into a roll document, and from there into PDF bytes or a print job.
 * buildDocument adds the blocks from top to bottom, taking the badge text from getDocumentTitle
 * and the remarks from formatRemarksWithAmount; it measures and draws nothing itself. Both outputs
 * hand its result to RollLayout, so PDF and paper come from the same blocks. Only the colours
 * differ in origin: the caller passes them for the PDF, the printer supplies them for the job.
 */
#include "core/documents/PrintReceipt.h"

#include "core/documents/PrintInvoice.h"
#include "core/format/Cents.h"
#include "core/platform/Logging.h"

#include <QLocale>

using namespace Roll;

namespace {


} // namespace

// Each loop stops at the first entry for its document, so later duplicates have no say. A blank
// Payment Entry title falls through to the sales title, while a blank Sales Invoice title ends the
// search. An unset sales title is not blank and goes on to receiptTitle(). Trimming is only for
// the test: a title that passes is returned with its spaces.
QString PrintReceipt::getDocumentTitle(const CompanyInfo &company)
{
    for (const DocInfoEntry &e : company.docInfo) {
        if (e.document == QLatin1String("Payment Entry")) {
            if (e.title && !e.title->trimmed().isEmpty())
                return *e.title;
            break;
        }
    }
    // The sales title; a sales title set to blank gives the generic one.
    for (const DocInfoEntry &e : company.docInfo) {
        if (e.document == QLatin1String("Sales Invoice")) {
            if (e.title && e.title->trimmed().isEmpty())
                return QStringLiteral("PAYMENT RECEIPT");
            break;
        }
    }
    const QString sales = company.receiptTitle();
    return sales.isEmpty() ? QStringLiteral("PAYMENT RECEIPT") : sales;
}

QString PrintReceipt::formatRemarksWithAmount(const QString &particulars, const QString &customerName, double amount)
{
    // Both phrases must occur, in this exact case. The whole text is then replaced, not patched,
    // so words around the phrases do not survive.
    if (particulars.contains(QLatin1String("Amount UGX")) && particulars.contains(QLatin1String("received from")))
        return QStringLiteral("Amount UGX ") + Cents::format(amount) + QStringLiteral(" received from ")
            + customerName;
    return particulars;
}

void PrintReceipt::buildCompanyHeader(Document &doc, const CompanyInfo &company)
{
    // A payment receipt's header is a size smaller and carries the slogan.
    PrintInvoice::buildCompanyHeader(doc, company, 12, 8);
    // Without a slogan the 2 pt gap is left out too.
    if (!company.slogan.isEmpty())
        doc.space(2).text(company.slogan, Style::regular(9).withItalic(), Align::Center);
}

Document PrintReceipt::buildDocument(const PaymentReceipt &r, const CompanyInfo &company, const QDateTime &printedAt,
                                     const DocumentColours &colours)
{
    const QString title = getDocumentTitle(company);
    Document doc;
    doc.title = QString::fromLatin1(PrintInvoice::kJobName);
    doc.colours = colours;

    if (company.showCompanyHeader()) {
        buildCompanyHeader(doc, company);
        // A 0.5 pt line centred in a 16 pt band, with 6 pt on either side, puts 28 pt between the
        // header and the next block.
        doc.space(6).add(Rule{0.5, 16.0}).space(6);
    }
    // The empty third field means no badge at the right edge.
    doc.add(ServedBy{QStringLiteral("Received By:"), r.receivedBy, QString()});
    doc.space(10);
    doc.add(Badge{title});
    doc.space(10);

    // These rows may wrap to 4 lines instead of Detail's default of 2 before they are shortened.
    doc.add(Detail{QStringLiteral("Receipt No:"), PrintInvoice::extractLastPart(r.paymentDocumentName), 4});
    doc.add(Detail{QStringLiteral("Date:"), r.date, 4});
    doc.add(Detail{QStringLiteral("Customer:"), r.customerName, 4});
    doc.space(2);
    // The full document name, indented by 45 pt; the Receipt No row above shows only what
    // extractLastPart returns for it.
    doc.add(Text{QStringLiteral("Payment Entry: ") + r.paymentDocumentName, Style::regular(8).withColor(colours.strongSecondaryText),
                 Align::Left, 0, 45.0});
    doc.space(14);

    Box payment;
    payment.padding = 12.0;
    payment.children.push_back(Text{QStringLiteral("AMOUNT PAID:"), Style::strong(12), Align::Center});
    // To the cent when it has a fraction, as the statement it is printed from writes it.
    payment.children.push_back(Text{Cents::ugx(r.amount), Style::strong(14), Align::Center});
    payment.children.push_back(Space{8.0});
    payment.children.push_back(
        Pair{QStringLiteral("Payment Mode:"), r.modeOfPayment.toUpper(), Style::strong(11), Style::strong(11)});
    // A reference that is set but empty counts as absent, so no label is printed without a value.
    if (r.referenceNo && !r.referenceNo->isEmpty()) {
        payment.children.push_back(Space{4.0});
        payment.children.push_back(
            Pair{QStringLiteral("Reference:"), *r.referenceNo, Style::strong(11), Style::regular(11)});
    }
    // The box is finished here; moving it hands its children over without copying them.
    doc.add(std::move(payment));
    doc.space(14);

    if (r.particulars && !r.particulars->isEmpty()) {
        Box remarks;
        remarks.children.push_back(Text{QStringLiteral("Remarks:"), Style::strong(10)});
        remarks.children.push_back(Space{4.0});
        remarks.children.push_back(
            Text{formatRemarksWithAmount(*r.particulars, r.customerName, r.amount), Style::regular(10)});
        doc.add(std::move(remarks));
    }
    // An unknown, zero or negative balance prints no box.
    if (r.outstandingBalance && *r.outstandingBalance > 0) {
        Box balance;
        balance.children.push_back(Text{QStringLiteral("Outstanding Balance:"), Style::strong(11), Align::Center});
        balance.children.push_back(Text{Cents::ugx(*r.outstandingBalance), Style::strong(11), Align::Center});
        doc.add(std::move(balance));
    }
    doc.space(14);

    // A fixed locale keeps the printed time from following the language settings of the machine.
    const QLocale enUs(QLocale::English, QLocale::UnitedStates);
    doc.space(10)
        .text(QStringLiteral("THANK YOU FOR YOUR PAYMENT"), Style::strong(12), Align::Center)
        .space(6)
        .text(QStringLiteral("This is a system generated receipt"), Style::regular(9).withColor(colours.secondaryText), Align::Center)
        .space(2)
        .text(QStringLiteral("Printed: ") + enUs.toString(printedAt, QStringLiteral("dd/MM/yyyy HH:mm")),
              Style::regular(9).withColor(colours.secondaryText), Align::Center);
    return doc;
}

QByteArray PrintReceipt::generatePaymentReceiptPdf(const PaymentReceipt &receipt, const CompanyInfo &company,
                                                   const QDateTime &printedAt, const DocumentColours &colours)
{
    return RollLayout(buildDocument(receipt, company, printedAt, colours)).toPdf();
}

// The arguments taken by value live in the coroutine frame, so the caller's own objects may go
// while the task is suspended. `printer` is a reference and must outlive the task.
QCoro::Task<PrintOutcome> PrintReceipt::printPaymentReceipt(DocumentPrinter &printer, PaymentReceipt receipt,
                                                            CompanyInfo company, QDateTime printedAt)
{
    RollLayout layout(buildDocument(receipt, company, printedAt, printer.colours()));
    PrintOutcome outcome = co_await printer.print(std::move(layout));
    // A failure is logged and still returned, so telling the user is left to the caller.
    if (outcome.failed())
        qCWarning(lcPrint).noquote() << LogSym::Error << "Print error:" << outcome.error;
    co_return outcome;
}
