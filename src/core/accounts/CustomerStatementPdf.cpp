/*
 * Turns one customer's finished figures into a filled Statement and hands it to the shared layout
 * code, which builds the blocks for a page width and paints them. paint does the whole mapping,
 * and generate runs that same paint on the device writePdf supplies, so the file and a printout
 * have the same content. The formatters pass straight on to StatementLedger, which also writes the
 * amounts of the preview table. Nothing is summed here: totals and balances arrive ready-made.
 */
#include "core/accounts/CustomerStatementPdf.h"

#include "core/documents/StatementPdfLayout.h"

using namespace StatementPdfLayout;

CustomerStatementPdf::CustomerStatementPdf(QString partyName, QDateTime startDate, QDateTime endDate,
                                           double openingBalance, double closingBalance, double totalInvoiced,
                                           double totalPaid, QList<StatementLedgerRow> transactions,
                                           double outstandingAmount, QDate statementDate,
                                           DocumentColours colours)
    : m_partyName(std::move(partyName)), m_startDate(std::move(startDate)), m_endDate(std::move(endDate)),
      m_openingBalance(openingBalance), m_closingBalance(closingBalance), m_totalInvoiced(totalInvoiced),
      m_totalPaid(totalPaid), m_transactions(std::move(transactions)), m_outstandingAmount(outstandingAmount),
      m_statementDate(statementDate), m_colours(std::move(colours))
{
}

QString CustomerStatementPdf::formatCurrency(double amount)
{
    return StatementLedger::formatAmount(amount);
}

QString CustomerStatementPdf::formatCurrencyWithSign(bool owes, double amount)
{
    return StatementLedger::formatCurrencyWithSign(owes, amount);
}

QString CustomerStatementPdf::formatDate(const QString &isoText)
{
    return StatementLedger::formatDate(isoText);
}

int CustomerStatementPdf::paint(QPagedPaintDevice &device) const
{
    // The sign is turned round for print: 1234 (the customer owes) becomes "-1,234", and -500 (the
    // customer's credit) becomes "500".
    auto withSign = [](double v) { return formatCurrencyWithSign(v > 0, v); };
    const QString ugx = QStringLiteral("UGX ");
    Statement st;
    st.title = QStringLiteral("CUSTOMER STATEMENT");
    st.period = StatementLedger::formatLongDate(m_startDate.date()) + QStringLiteral(" - ") +
                StatementLedger::formatLongDate(m_endDate.date());
    st.statementDate = StatementLedger::formatLongDate(m_statementDate);
    st.summaryTitle = QStringLiteral("CUSTOMER SUMMARY");
    st.partyLine = QStringLiteral("Customer Name: ") + m_partyName;
    // These three keep their own sign, unlike the table: an opening balance of 500 reads "UGX 500"
    // here and "-500" in the table's opening line.
    st.figures = {
        {QStringLiteral("Opening Balance:"), ugx + formatCurrency(m_openingBalance)},
        {QStringLiteral("Total Invoices:"), ugx + formatCurrency(m_totalInvoiced)},
        {QStringLiteral("Total Payments:"), ugx + formatCurrency(m_totalPaid)},
    };
    st.outstanding = {QStringLiteral("Outstanding Amount:"), ugx + withSign(m_outstandingAmount), true};
    st.table.weights = {0.8, 1.2, 2.0, 1.0, 1.0, 1.0};
    st.table.referenceHeading = QStringLiteral("VOUCHER NO");
    // The rows and totals as the summary writes amounts: to the cent when they have a fraction.
    st.table.amountText = &CustomerStatementPdf::formatCurrency;
    st.table.openingBalance = withSign(m_openingBalance);
    st.table.closingBalance = withSign(m_closingBalance);
    // The values fill the layout's line by position, so their order matters. The flag is set on an
    // exact, case-sensitive match of the voucher type.
    for (const StatementLedgerRow &r : m_transactions)
        st.table.lines.append({formatDate(r.date), r.voucherType, r.voucherType == QLatin1String("Sales Invoice"),
                               r.voucherNo, r.remarks, r.debit, r.credit, withSign(r.balance)});
    // This is the outstanding amount as passed in, not the closing balance the table ends with;
    // the two are separate figures and may differ.
    st.closing.amount = ugx + withSign(m_outstandingAmount);
    st.colours = m_colours;
    // The lambda borrows the local st, so it must not be kept beyond this call.
    return paintPages(device, m_colours, [&st](double width) { return statementBlocks(st, width); });
}

QCoro::Task<QByteArray> CustomerStatementPdf::generate() const
{
    // Nothing is awaited, so the painting is done within the call itself; an exception from paint
    // that writePdf lets through is kept in the task and thrown to whoever awaits it.
    QByteArray bytes = writePdf(QStringLiteral("Customer Statement"), [this](QPagedPaintDevice &device) { return paint(device); });
    co_return bytes;
}
