/*
 * Turns a sale into a roll document, either a receipt or an order slip, and sends it to a PDF or a
 * printer. buildDocument cleans a copy of the sale, then picks the format by the company's receipt
 * title. Each format calls the section builders in printing order, and they append texts, rows,
 * tables and gaps to the same Document, so the order of calls is the order on paper. The PDF and
 * the print path share buildDocument and differ only in where the finished layout goes.
 */
#include "core/documents/PrintInvoice.h"

#include "core/format/Money.h"
#include "core/platform/Logging.h"
#include "core/format/Whole.h"

#include <QLocale>
#include <cmath>

using namespace Roll;

namespace {

// Dates are written with this fixed locale, so they do not change with the language settings of
// the machine.
const QLocale &enUs()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

// A quantity for which Whole::fromReal gives no value prints as 0.
QString wholeQuantity(double q)
{
    return QString::number(Whole::fromReal(q).value_or(0));
}

// The rate is a fraction: 0.18 gives "18". Rounding comes first because a product such as 0.07 *
// 100 can land slightly beside the whole number.
QString percent(double rate)
{
    return QString::number(Whole::fromReal(std::round(rate * 100.0)).value_or(0));
}

// A missing text and an empty one are treated alike: neither gets a row.
bool given(const std::optional<QString> &s)
{
    return s && !s->isEmpty();
}

} // namespace

// Only the case is ignored: "Order" selects the slip, "Order slip" does not.
bool PrintInvoice::isOrderMode(const CompanyInfo &company)
{
    return company.receiptTitle().toUpper() == QLatin1String("ORDER");
}

QString PrintInvoice::sanitizeText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // Each control character is replaced by one blank, so the length stays the same and "\r\n"
        // becomes two blanks.
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return out;
}

QString PrintInvoice::extractLastPart(const QString &text)
{
    // split() returns at least one part, even for an empty text, so last() always has something to
    // return.
    return text.split(u'-').last();
}

// Each gap is added together with the line it precedes, so a contact that is empty leaves no hole
// in the header. For phone and e-mail "N/A" also counts as empty.
void PrintInvoice::buildCompanyHeader(Document &doc, const CompanyInfo &company, int nameSize, int lineSize)
{
    doc.text(company.displayName(), Style::strong(nameSize), Align::Center);
    if (!company.address.isEmpty())
        doc.space(2).text(company.address, Style::regular(lineSize), Align::Center);
    if (!company.mobileNos.isEmpty() && company.mobileNos != QLatin1String("N/A"))
        doc.space(2).text(QStringLiteral("Tel: ") + company.mobileNos, Style::regular(lineSize), Align::Center);
    const QString email = company.emailAddress();
    if (!email.isEmpty() && email != QLatin1String("N/A"))
        doc.space(2).text(QStringLiteral("Email: ") + email, Style::regular(lineSize), Align::Center);
}

// Shared by both formats, which differ only in the label of the first row. Number and date are
// always printed; the other rows appear only when they hold text.
void PrintInvoice::buildInvoiceDetails(Document &doc, const PharmacyReceipt &r, const QString &firstLabel)
{
    // Whole: the server's name of a posted sale, or the pending id of one not
    // posted yet; the tail alone ("00001") names no sale for certain.
    doc.add(Detail{firstLabel, r.invoiceNumber});
    doc.add(Detail{QStringLiteral("Date:"), enUs().toString(r.date, QStringLiteral("dd/MM/yyyy"))});
    if (!r.customerName.isEmpty())
        doc.add(Detail{QStringLiteral("Customer:"), r.customerName});
    if (given(r.salesPerson))
        doc.add(Detail{QStringLiteral("Sales Person:"), *r.salesPerson});
    if (given(r.remarks))
        doc.add(Detail{QStringLiteral("Remarks:"), *r.remarks});
    if (given(r.fiscalDocumentNumber))
        doc.add(Detail{QStringLiteral("FDN:"), *r.fiscalDocumentNumber});
    if (given(r.antifakeCode))
        doc.add(Detail{QStringLiteral("VCode:"), *r.antifakeCode});
}

// Without items nothing is added, not even the heading.
void PrintInvoice::buildFullItemsTable(Document &doc, const QList<ReceiptLine> &items)
{
    if (items.isEmpty())
        return;
    Table t;
    t.headerFill = doc.colours.totalsFill;
    // Ratios, heading and rows describe the same two columns, so a column added to one has to be
    // added to the others.
    t.ratios = {4, 2};
    t.header = {Cell::of(QStringLiteral("ITEM DETAILS"), Style::strong(10)),
                Cell::of(QStringLiteral("AMOUNT"), Style::strong(10), Align::Right)};
    for (const ReceiptLine &l : items) {
        // The left cell stacks three lines: the item name, the unit with its rate beside it, and
        // the quantity. The amount stands alone in the right cell.
        Cell left;
        left.lines.append(CellLine{l.itemName, Style::strong(10), 3});
        CellLine unitRate{QStringLiteral("UOM: ") + l.uom, Style::regular(9), 0, 2.0};
        unitRate.second = QStringLiteral("Rate: ") + Money::formatCurrency(l.price);
        unitRate.secondStyle = Style::regular(9);
        unitRate.gap = 8.0;
        left.lines.append(unitRate);
        left.lines.append(CellLine{QStringLiteral("Qty: ") + wholeQuantity(l.quantity), Style::strong(9)});
        t.rows.append({left, Cell::of(Money::ugx(l.amount()), Style::strong(10), Align::Right)});
    }
    doc.add(t);
}

// The slip's table lists what to hand over and how much of it, without rates or amounts.
void PrintInvoice::buildSimpleItemsTable(Document &doc, const QList<ReceiptLine> &items)
{
    if (items.isEmpty())
        return;
    Table t;
    t.headerFill = doc.colours.totalsFill;
    t.ratios = {0.8, 3.5, 1.2, 1.5};
    t.header = {Cell::of(QStringLiteral("S.No"), Style::strong(10), Align::Center),
                Cell::of(QStringLiteral("ITEM NAME"), Style::strong(10)),
                Cell::of(QStringLiteral("QTY"), Style::strong(10), Align::Center),
                Cell::of(QStringLiteral("UOM"), Style::strong(10), Align::Center)};
    int position = 0;
    for (const ReceiptLine &l : items) {
        // Raised before use, so the numbering starts at 1.
        ++position;
        t.rows.append({Cell::of(QString::number(position), Style::regular(10), Align::Center),
                       Cell::of(l.itemName, Style::strong(10), Align::Left, 3),
                       Cell::of(wholeQuantity(l.quantity), Style::regular(10), Align::Center),
                       Cell::of(l.uom, Style::regular(10), Align::Center)});
    }
    doc.add(t);
}

// With no tax rows, whether the list is missing or empty, only the grand total and its closing
// rule are printed.
void PrintInvoice::buildAmountBreakdown(Document &doc, const std::optional<QList<TaxDetail>> &taxDetails,
                                        double totalAmount)
{
    const QList<TaxDetail> rows = taxDetails.value_or(QList<TaxDetail>());
    if (!rows.isEmpty()) {
        // Every VAT row the fiscal system returned, each with its own figures.
        const bool several = rows.size() > 1;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const TaxDetail &t = rows.at(i);
            doc.space(i == 0 ? 1 : 4);
            // The category is a heading that tells several VAT blocks apart; a single block goes
            // without it.
            if (several && !t.taxCategory.isEmpty())
                doc.text(t.taxCategory, Style::strong(9)).space(2);
            doc.add(Pair{QStringLiteral("Gross Amount:"), Money::ugx(t.grossAmount)});
            doc.space(3);
            doc.add(Pair{QStringLiteral("Net Amount:"), Money::ugx(t.netAmount)});
            doc.space(3);
            // A tax rate of 0.18 makes the label "VAT (18%):".
            doc.add(Pair{QStringLiteral("VAT (") + percent(t.taxRate) + QStringLiteral("%):"), Money::ugx(t.taxAmount)});
        }
        doc.space(4).rule(0.5).space(3);
    }
    // The total is the figure handed in, not a sum of the tax rows above it.
    doc.add(Pair{QStringLiteral("GRAND TOTAL:"), Money::ugx(totalAmount), Style::strong(11), Style::strong(11)});
    doc.space(2).rule(0.5); // a little air so the rule does not underline the figures
}

// The caller works out `outstanding`. The paid amount is always printed, even when it is 0, while
// change and outstanding appear only when above zero.
void PrintInvoice::buildPaymentsSection(Document &doc, const PharmacyReceipt &r, double outstanding)
{
    // The payments list is used only from two entries on. With a single entry the row comes from
    // paymentMethod, and that entry's own mode and amount are not printed.
    if (r.payments.size() > 1) {
        // A split payment: each mode with what was paid in it, so the till can be reconciled.
        doc.text(QStringLiteral("Payment Method:"), Style::strong(10));
        for (const ReceiptPayment &p : r.payments)
            doc.add(Pair{p.mode.toUpper(), Money::ugx(p.amount), Style::regular(10), Style::strong(10)});
    } else if (!r.paymentMethod.trimmed().isEmpty()) {
        // A credit sale has no mode: no empty row for it.
        doc.add(Pair{QStringLiteral("Payment Method:"), r.paymentMethod.toUpper(), Style::strong(10), Style::strong(10)});
    }
    doc.add(Pair{QStringLiteral("Paid Amount:"), Money::ugx(r.paidAmount), Style::strong(10), Style::strong(10)});
    if (r.changeAmount > 0)
        doc.space(2).add(Pair{QStringLiteral("Change:"), Money::ugx(r.changeAmount), Style::regular(10), Style::strong(10)});
    if (outstanding > 0)
        doc.space(2).add(
            Pair{QStringLiteral("Outstanding:"), Money::ugx(outstanding), Style::strong(10), Style::strong(10)});
    doc.space(2).rule(0.3);
}

// The gap belongs to the code, so a sale without a QR payload leaves no extra space here.
void PrintInvoice::buildQrCode(Document &doc, const std::optional<QString> &qrCode)
{
    if (!given(qrCode))
        return;
    doc.space(8).add(Qr{*qrCode, 90.0});
}

void PrintInvoice::buildReceiptFooter(Document &doc, const CompanyInfo &company, const QDateTime &printedAt)
{
    doc.space(10)
        .text(company.receiptFooterMessage(), Style::strong(12), Align::Center)
        .space(6)
        .text(QStringLiteral("Printed: ") + enUs().toString(printedAt, QStringLiteral("dd/MM/yyyy HH:mm")),
              Style::regular(9), Align::Center);
}

void PrintInvoice::buildReceiptFormat(Document &doc, const PharmacyReceipt &r, const CompanyInfo &company,
                                      const QDateTime &printedAt)
{
    // Paying more than the total must not give a negative debt: a total of 50,000 with 60,000 paid
    // gives 0 and no row, with 30,000 paid it gives 20,000.
    const double outstanding = std::max(0.0, r.totalAmount - r.paidAmount);
    if (company.showCompanyHeader()) {
        buildCompanyHeader(doc, company);
        doc.space(6).rule(0.5).space(6);
    }
    doc.add(ServedBy{QStringLiteral("Served By:"), r.servedBy, r.status.toUpper()});
    doc.space(10);
    doc.text(company.receiptTitle(), Style::strong(14), Align::Center);
    doc.space(10);
    buildInvoiceDetails(doc, r, QStringLiteral("Invoice No:"));
    doc.space(14);
    // The builder skips an empty list by itself; this check also drops the gap that would follow
    // the table.
    if (!r.items.isEmpty()) {
        buildFullItemsTable(doc, r.items);
        doc.space(8);
    }
    buildAmountBreakdown(doc, r.taxDetails, r.totalAmount);
    doc.space(8);
    buildPaymentsSection(doc, r, outstanding);
    doc.space(14);
    buildQrCode(doc, r.qrCode);
    buildReceiptFooter(doc, company, printedAt);
}

// Unlike the receipt, the slip has no "Served By" row, no status and no payments section, and it
// closes with a fixed sentence instead of the company's footer message. The VAT rows and the grand
// total are still printed.
void PrintInvoice::buildOrderFormat(Document &doc, const PharmacyReceipt &r, const CompanyInfo &company,
                                    const QDateTime &printedAt)
{
    if (company.showCompanyHeader()) {
        buildCompanyHeader(doc, company);
        doc.space(6).rule(0.5).space(6);
    }
    doc.text(company.receiptTitle(), Style::strong(16), Align::Center);
    doc.space(10).rule(0.5).space(8);
    buildInvoiceDetails(doc, r, QStringLiteral("Order No:"));
    doc.space(12);
    if (!r.items.isEmpty()) {
        buildSimpleItemsTable(doc, r.items);
        doc.space(8);
    }
    buildAmountBreakdown(doc, r.taxDetails, r.totalAmount);
    doc.space(12);
    buildQrCode(doc, r.qrCode);
    doc.text(QStringLiteral("*** THANK YOU ***"), Style::strong(12), Align::Center)
        .space(6)
        .text(QStringLiteral("Printed: ") + enUs().toString(printedAt, QStringLiteral("dd/MM/yyyy HH:mm")),
              Style::regular(9), Align::Center);
}

Document PrintInvoice::buildDocument(const PharmacyReceipt &receipt, const CompanyInfo &company,
                                     const QDateTime &printedAt, const DocumentColours &colours)
{
    // The cleaning changes this copy; the caller's receipt stays as it was.
    PharmacyReceipt r = receipt;
    r.customerName = sanitizeText(r.customerName);
    r.invoiceNumber = sanitizeText(r.invoiceNumber);
    r.status = sanitizeText(r.status);
    r.paymentMethod = sanitizeText(r.paymentMethod);
    for (ReceiptPayment &p : r.payments)
        p.mode = sanitizeText(p.mode);
    r.servedBy = sanitizeText(r.servedBy);
    // Checked first because reading an empty optional is undefined; a missing remark also stays
    // missing.
    if (r.remarks)
        r.remarks = sanitizeText(*r.remarks);
    if (r.salesPerson)
        r.salesPerson = sanitizeText(*r.salesPerson);
    // The fiscal numbers and the QR payload are printed exactly as the fiscal
    // system issued them.

    Document doc;
    doc.title = QString::fromLatin1(kJobName);
    // Must be set before a format is built: the item tables copy their heading fill from
    // doc.colours while they are put together.
    doc.colours = colours;
    if (isOrderMode(company))
        buildOrderFormat(doc, r, company, printedAt);
    else
        buildReceiptFormat(doc, r, company, printedAt);
    return doc;
}

// Needs no printer: the caller supplies the colours and gets the bytes of the PDF back.
QByteArray PrintInvoice::generatePharmacyPdf(const PharmacyReceipt &receipt, const CompanyInfo &company,
                                             const QDateTime &printedAt, const DocumentColours &colours)
{
    return RollLayout(buildDocument(receipt, company, printedAt, colours)).toPdf();
}

// Receipt, company and time are taken by value so that the coroutine owns them while it is
// suspended. The printer is only referenced and must outlive the task.
QCoro::Task<PrintOutcome> PrintInvoice::printPharmacyReceipt(DocumentPrinter &printer, PharmacyReceipt receipt,
                                                             CompanyInfo company, QDateTime printedAt)
{
    // Laid out once, before the dialog opens: every paper gets the same lines.
    RollLayout layout(buildDocument(receipt, company, printedAt, printer.colours()));
    // The layout is moved into the printer and must not be used after this line.
    PrintOutcome outcome = co_await printer.print(std::move(layout));
    // A failure is logged as a warning, while a cancelled dialog is ordinary information. The
    // caller gets the outcome in each case and can tell the three apart.
    if (outcome.failed())
        qCWarning(lcPrint).noquote() << LogSym::Error << outcome.error;
    else
        qCInfo(lcPrint).noquote() << (outcome.printed() ? LogSym::Ok : LogSym::Info)
                                  << (outcome.printed() ? "Receipt printed" : "Printing cancelled");
    co_return outcome;
}
