#pragma once

#include "core/format/DateRanges.h"
#include "core/documents/DocumentColours.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <qcorotask.h>

class Clock;
class QPagedPaintDevice;

// One row of a supplier's ledger with the running balance after it: below 0
// money owed to the supplier, above 0 money the supplier owes.
struct SupplierLedgerRow
{
    QString date;      // posting date as received ("yyyy-MM-dd"), "" when missing
    QString type;      // "PURCHASE INVOICE", "PAYMENT ENTRY" or "PAYMENT ENTRY (<mode>)"
    QString reference; // invoice name, "Against <invoice>" or payment entry name
    double debit = 0.0;  // payments
    double credit = 0.0; // purchase invoices
    double balance = 0.0;
    QString remarks;   // a second line under the reference; empty for none
};

// One supplier's statement as an A4 portrait document of as many pages as it
// needs, with "Page n of m" on every page. It reads nothing but the figures it
// is built with and the clock, for the statement date.
class SupplierStatementPdf
{
public:
    SupplierStatementPdf(QString supplierName, DateRange dateRange, double openingBalance, double closingBalance,
                         double totalPurchases, double totalPayments, QList<SupplierLedgerRow> transactions,
                         const Clock &clock, DocumentColours colours);

    // The bytes of the finished PDF file, dated today; fails with a message
    // when the document cannot be painted (a row taller than a page included).
    QCoro::Task<QByteArray> generate() const;
    // The same document painted onto any paged device; gives the number of
    // pages, or 0 when painting failed; throws when a row is taller than a page.
    int paint(QPagedPaintDevice &device) const;

    // "#,##0"; a negative value keeps its "-".
    static QString formatCurrency(double amount);
    // The magnitude by "#,##0" with a minus sign against it when the value is above 0.
    static QString formatCurrencyWithSign(double amount);
    // An ISO date as "dd/MM/yy"; empty or unreadable gives "".
    static QString formatDate(const QString &isoText);

private:
    QString m_supplierName;
    DateRange m_dateRange;
    double m_openingBalance;
    double m_closingBalance;
    double m_totalPurchases;
    double m_totalPayments;
    QList<SupplierLedgerRow> m_transactions;
    const Clock &m_clock;
    DocumentColours m_colours;
};
