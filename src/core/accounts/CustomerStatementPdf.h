#pragma once

#include "core/accounts/StatementLedger.h"
#include "core/documents/DocumentColours.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <qcorotask.h>

class QPagedPaintDevice;

// One customer's statement as an A4 portrait document of as many pages as it
// needs: a header, the period, a summary, the voucher table (broken between
// rows, its header line printed once) and a footer, with "Page n of m" on
// every page. It reads nothing but the figures it is built with.
class CustomerStatementPdf
{
public:
    CustomerStatementPdf(QString partyName, QDateTime startDate, QDateTime endDate, double openingBalance,
                         double closingBalance, double totalInvoiced, double totalPaid,
                         QList<StatementLedgerRow> transactions, double outstandingAmount, QDate statementDate,
                         DocumentColours colours);

    // The bytes of the finished PDF file; fails with a message when the
    // document cannot be painted.
    QCoro::Task<QByteArray> generate() const;
    // The same document painted onto any paged device (a PDF writer or a
    // printer); gives the number of pages, or 0 when painting failed; throws
    // std::runtime_error when one row is taller than a page.
    int paint(QPagedPaintDevice &device) const;

    static QString formatCurrency(double amount);
    static QString formatCurrencyWithSign(bool owes, double amount);
    static QString formatDate(const QString &isoText);

private:
    QString m_partyName;
    QDateTime m_startDate;
    QDateTime m_endDate;
    double m_openingBalance;
    double m_closingBalance;
    double m_totalInvoiced;
    double m_totalPaid;
    QList<StatementLedgerRow> m_transactions;
    double m_outstandingAmount;
    QDate m_statementDate;
    DocumentColours m_colours;
};
