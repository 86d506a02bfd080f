#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// One user's share of an item in the item-wise sales report.
struct ItemwiseUserEntry
{
    QString email;    // the invoice's owner as given ("Unknown" without one)
    QString fullName; // display name
    double quantity = 0.0;
    double amount = 0.0;
    double rate = 0.0; // the first line's rate, then amount / quantity

    // {email, full_name, quantity, amount, rate}
    QJsonObject toJson() const;
    bool operator==(const ItemwiseUserEntry &) const = default;
};

// One item in one unit of the report: totals over every line that carried
// it in that unit. Quantities of different units are never added: an item
// sold in two units has a row for each.
struct ItemwiseRow
{
    QString itemCode; // never empty
    QString itemName; // the first line's name, else the code
    QString uom;      // the lines' uom, else stock_uom, else "Nos"
    double quantity = 0.0;
    double amount = 0.0;
    double rate = 0.0; // the first line's rate while there is one line, then amount / quantity
    int transactions = 0; // invoices that carried the item in this unit
    QStringList users;    // distinct users, in order first met
    QList<ItemwiseUserEntry> userQuantities; // one per user, in order first met

    // What tells the rows apart: the item code and the unit.
    static QString keyOf(const QString &itemCode, const QString &uom) { return itemCode + QChar(u'\x1f') + uom; }
    QString key() const { return keyOf(itemCode, uom); }
    const ItemwiseUserEntry *userEntry(const QString &user) const;
    // The entries by quantity, largest first (the breakdown under an open row).
    QList<ItemwiseUserEntry> breakdown() const;
    // {item_code, item_name, uom, quantity, amount, rate, transactions, users, user_quantities}
    QJsonObject toJson() const;
    bool operator==(const ItemwiseRow &) const = default;
};

enum class ItemwiseSortColumn { Name, Quantity, Rate, Amount, Transactions };

namespace Itemwise {

struct Aggregation
{
    QList<ItemwiseRow> rows; // in the order their item codes were first met
    QString errorMessage;    // set instead of rows on failure
};

// The name shown for a user: "Unknown" and "" as they are; the `full_name`
// of the first users entry whose `email` equals the user exactly; else the
// part of the user before "@".
QString userDisplayName(const QString &user, const QList<QJsonObject> &users);

// One row per item and unit over the invoices posted within the period's
// days (the first day through the last day; an unreadable posting date leaves
// the invoice out), skipping cancelled invoices and lines without an item
// code. An invoice counts once in a row's transactions, however many of its
// lines carry the item.
// A `qty`, `rate` or `amount` that is not a number, or `items` that is not a
// list, fails the whole aggregation ("Error processing data: ..."); an empty
// invoice list gives "No invoice data available".
Aggregation aggregate(const QList<QJsonObject> &invoices, const QDateTime &periodStart, const QDateTime &periodEnd,
                      const QList<QJsonObject> &users);

// The rows the user sold, each with that user's quantity, amount and rate
// (the item's transactions stay those over all users).
QList<ItemwiseRow> forUser(const QList<ItemwiseRow> &rows, const QString &user);

// Descending unless `ascending`; names compare code unit by code unit.
void sortRows(QList<ItemwiseRow> &rows, ItemwiseSortColumn column, bool ascending);

// Rows whose item code or item name, lower-cased, contains `lowerText`
// (already trimmed and lower-cased); all rows for an empty text.
QList<ItemwiseRow> search(const QList<ItemwiseRow> &rows, const QString &lowerText);

// "#,##0": commas between thousands, rounded half away from zero.
QString formatCompactNumber(double number);
// Nothing gives "0"; a text is read as a number (0 when it is none).
QString formatCurrency(const QJsonValue &value);
// Quantities: whole number, no separators, "-" when negative.
QString formatQuantity(double quantity);
// A quantity with its unit: "12 Pcs".
QString quantityText(double quantity, const QString &uom);

} // namespace Itemwise
