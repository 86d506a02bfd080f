#pragma once

#include "core/accounts/SupplierStatementPdf.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The ledger of a supplier statement: one row per purchase invoice, per
// payment made with a purchase and per payment, in date order (undated rows
// last, rows of one date in building order), with the running balance from
// the balance brought forward. A purchase lowers the balance, a payment
// raises it; below 0 is money owed to the supplier.
struct SupplierLedger
{
    double openingBalance = 0.0;
    double closingBalance = 0.0;
    double totalPurchases = 0.0;
    double totalPayments = 0.0;
    double outstandingBalance = 0.0; // owed to the supplier, never below 0
    QList<SupplierLedgerRow> transactions;

    bool isEmpty() const { return transactions.isEmpty() && openingBalance == 0.0; }
    double totalDebit() const;
    double totalCredit() const;

    // Numbers are read leniently here: anything unreadable counts as 0.
    static SupplierLedger process(const std::optional<QJsonObject> &statementData, const QList<QJsonObject> &invoices,
                                  const QList<QJsonObject> &payments);

    // "Note: You owe supplier 600 UGX" / "Note: Supplier owes you 600 UGX"; "" when settled.
    static QString supplierNote(double closingBalance);
    // "<supplier>_Supplier_Statement_<yyyyMMdd>_to_<yyyyMMdd>.pdf".
    static QString fileName(const QString &supplierName, const QDateTime &start, const QDateTime &end);
    // A name safe as part of a file name on any system: path separators, NUL,
    // control characters and the characters Windows reserves become "_", and
    // a leading dot does too.
    static QString safeFileNamePart(const QString &name);
};
