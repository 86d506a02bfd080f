#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// One voucher line of a customer statement with the running balance after it.
// Balances are seen from the business's side: positive is money the customer
// owes, negative is the customer's credit.
struct StatementLedgerRow
{
    QString date;        // posting date as received ("yyyy-MM-dd")
    QString voucherType;
    QString voucherNo;
    QString remarks;
    QString costCenter;
    double debit = 0.0;  // the voucher's summed amounts
    double credit = 0.0;
    double balance = 0.0;

    QJsonObject toJson() const;
};

// The figures of a statement message, turned into one line per voucher.
struct StatementLedger
{
    double openingBalance = 0.0;
    double totalInvoiced = 0.0;
    double totalPaid = 0.0;
    double outstandingAmount = 0.0;
    double closingBalance = 0.0; // from the three totals, not from the rows (to the cent)
    QList<StatementLedgerRow> transactions;

    double totalDebit() const;
    double totalCredit() const;
    // Nothing to show or save: no voucher and no opening balance.
    bool isEmpty() const { return transactions.isEmpty() && openingBalance == 0.0; }

    // Groups the message's general-ledger entries by voucher number, in the
    // order of each voucher's first entry with an amount, and runs the balance
    // from the opening balance. An absent message gives zeros and no rows.
    static StatementLedger process(const std::optional<QJsonObject> &message);

    // Lenient number: numbers as they are, numeric text by its value,
    // anything else (text with thousands commas included) 0.
    static double toDouble(const QJsonValue &v);
    // Thousands commas, two decimals when the amount has a fraction ("1,234.50",
    // "1,234"), "-" when negative: every amount of the statement is written
    // so, and its totals and balances are worked in cents, so that they are
    // the sums of the figures shown.
    static QString formatAmount(double amount);
    // The magnitude as formatAmount writes it, with a minus sign against it
    // when `owes` is set and it does not round to 0. Callers set `owes` when
    // the figure is above 0.
    static QString formatCurrencyWithSign(bool owes, double amount);
    // A balance written the statement's way: "-1,234" owed, "1,234" credit.
    static QString signedBalance(double amount) { return formatCurrencyWithSign(amount > 0, amount); }
    // An ISO date or date-time as "dd/MM/yy"; empty or unreadable gives "".
    static QString formatDate(const QString &isoText);
    // "31 Jan 2025".
    static QString formatLongDate(const QDate &date);
    // "<party>_Customer_Statement_<yyyyMMdd>_to_<yyyyMMdd>.pdf"; characters
    // that cannot stand in a file name (path separators among them) become "_".
    static QString fileName(const QString &partyName, const QDateTime &start, const QDateTime &end);
};
