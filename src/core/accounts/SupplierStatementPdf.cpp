/*
 * Maps one supplier's figures onto the same Statement layout the customer's document uses, with
 * its own headings, spacing and a note on who owes whom. paint builds the Statement and has it
 * laid out and painted, while generate runs paint on the device writePdf supplies. Balances below
 * 0 are money owed to the supplier, and formatCurrencyWithSign turns that sign round for print.
 * The balances are taken as given and not worked out again from the rows.
 */
#include "core/accounts/SupplierStatementPdf.h"

#include "core/accounts/StatementLedger.h"
#include "core/documents/StatementPdfLayout.h"
#include "core/format/Cents.h"
#include "core/platform/Clock.h"

#include <cstdlib>

using namespace StatementPdfLayout;

namespace {

// Goes by the stored sign, not the printed one: a closing balance of -1500 prints as "1,500" and
// gets the note that you owe the supplier.
Text balanceNote(double closingBalance, const DocumentColours &colours)
{
    if (closingBalance < 0)
        return Text{QStringLiteral("Note: You owe the supplier this amount"), font(8), colours.owing};
    if (closingBalance > 0)
        return Text{QStringLiteral("Note: Supplier owes you this amount"), font(8), colours.owed};
    return Text{QStringLiteral("Note: Account is fully settled"), font(8), colours.secondaryText};
}

} // namespace

// The clock is kept by reference, so it must outlive this object; the other arguments are held as
// the object's own values.
SupplierStatementPdf::SupplierStatementPdf(QString supplierName, DateRange dateRange, double openingBalance,
                                           double closingBalance, double totalPurchases, double totalPayments,
                                           QList<SupplierLedgerRow> transactions, const Clock &clock,
                                           DocumentColours colours)
    : m_supplierName(std::move(supplierName)), m_dateRange(std::move(dateRange)), m_openingBalance(openingBalance),
      m_closingBalance(closingBalance), m_totalPurchases(totalPurchases), m_totalPayments(totalPayments),
      m_transactions(std::move(transactions)), m_clock(clock), m_colours(std::move(colours))
{
}

QString SupplierStatementPdf::formatCurrency(double amount)
{
    return Cents::format(amount);
}

QString SupplierStatementPdf::formatCurrencyWithSign(double amount)
{
    // The magnitude, with the minus sign against it when the balance is
    // above 0 (the supplier owes) and does not round to 0.
    const qint64 magnitude = std::abs(Cents::of(amount));
    // The magnitude is a whole number of cents, so an amount that rounds to 0 prints without a
    // minus: negating 0 gives 0. Otherwise 1500 becomes "-1,500" and -1500 becomes "1,500".
    return Cents::text(amount > 0 ? -magnitude : magnitude);
}

QString SupplierStatementPdf::formatDate(const QString &isoText)
{
    return StatementLedger::formatDate(isoText);
}

int SupplierStatementPdf::paint(QPagedPaintDevice &device) const
{
    const QString ugx = QStringLiteral("UGX ");
    Statement st;
    st.title = QStringLiteral("SUPPLIER STATEMENT");
    st.titleRuleGap = 4;
    st.period = StatementLedger::formatLongDate(m_dateRange.start.date()) + QStringLiteral(" - ") +
                StatementLedger::formatLongDate(m_dateRange.end.date());
    // The clock is asked at each paint, so one object painted on two days carries two statement
    // dates.
    st.statementDate = StatementLedger::formatLongDate(m_clock.today());
    st.summaryTitle = QStringLiteral("SUPPLIER SUMMARY");
    st.partyLine = QStringLiteral("Supplier Name: ") + m_supplierName;
    // Written with their own sign, so an opening balance of -1500 reads "UGX -1,500" here but
    // "1,500" in the table's opening line.
    st.figures = {
        {QStringLiteral("Opening Balance:"), ugx + formatCurrency(m_openingBalance)},
        {QStringLiteral("Total Purchases:"), ugx + formatCurrency(m_totalPurchases)},
        {QStringLiteral("Total Payments:"), ugx + formatCurrency(m_totalPayments)},
    };
    // The closing balance serves as the outstanding amount too, so the summary, the table's last
    // balance and the closing block show one figure.
    st.outstanding = {QStringLiteral("Outstanding Amount:"), ugx + formatCurrencyWithSign(m_closingBalance), true};
    st.summaryLineGap = 4;
    st.table.weights = {0.8, 1.3, 2.0, 1.0, 1.0, 1.0};
    st.table.referenceHeading = QStringLiteral("VOUCHER NO / REMARKS");
    st.table.amountText = &SupplierStatementPdf::formatCurrency;
    st.table.openingBalance = formatCurrencyWithSign(m_openingBalance);
    st.table.closingBalance = formatCurrencyWithSign(m_closingBalance);
    // The values fill the layout's line by position. The flag looks for the words anywhere in the
    // type, in capitals, so "PAYMENT ENTRY (Cash)" leaves it unset.
    for (const SupplierLedgerRow &r : m_transactions)
        st.table.lines.append({formatDate(r.date), r.type, r.type.contains(QLatin1String("PURCHASE INVOICE")),
                               r.reference, r.remarks, r.debit, r.credit, formatCurrencyWithSign(r.balance)});
    st.closing.amount = ugx + formatCurrencyWithSign(m_closingBalance);
    st.closing.note = balanceNote(m_closingBalance, m_colours);
    st.closing.valueGap = 2;
    st.closing.noteGap = 2;
    st.closing.sentenceGap = 8;
    st.closing.sentenceAlign = Qt::AlignHCenter;
    st.colours = m_colours;
    // st is a local that the lambda borrows, so the blocks must be built before paint returns.
    return paintPages(device, m_colours, [&st](double width) { return statementBlocks(st, width); });
}

QCoro::Task<QByteArray> SupplierStatementPdf::generate() const
{
    // Runs to its end without awaiting anything. The lambda uses this object and its clock, so
    // both must be alive during the call.
    QByteArray bytes = writePdf(QStringLiteral("Supplier Statement"), [this](QPagedPaintDevice &device) { return paint(device); });
    co_return bytes;
}
