#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The rules of a customer's statement: its period, the split of the server's
// invoice and payment lists into the two lists shown, their order, the search,
// the grouping of payment rows and the date and time texts of the cards.
// Rows are kept as the server sends them (string-keyed maps).
//
// An invoice row: invoice_name, invoice_total, posting_date, posting_time,
// status, remarks, cost_center. A payment row: payment_entry_name, paid_amount,
// posting_date, posting_time, mode_of_payment, particulars, reference_no.
namespace CustomerStatement {

// Monday 00:00 of the date's week, and six days later at 00:00 (the start of Sunday).
QDateTime getStartOfWeek(const QDateTime &date);
QDateTime getEndOfWeek(const QDateTime &date);
// "yyyy-MM-dd" of the local calendar date.
QString requestDate(const QDateTime &date);

// A member in its text form: numbers as their decimal text, missing as empty.
QString textOf(const QJsonObject &row, const char *key);
// An amount of a row that the split has accepted: a number, else 0.
double amountOf(const QJsonObject &row, const char *key);
// A statement total: a number, else 0 (missing, text or anything else).
double figure(const QJsonObject &message, const char *key);
// balance_brought_forward + grand_total_amount - total_paid_amount, each to
// the cent as the statement shows it.
double outstanding(const QJsonObject &message);

// A posting date as an ISO-8601 date or date and time; a date alone is 00:00 local.
std::optional<QDateTime> readPostingDate(const QString &text);
// Seconds since midnight of "H:M[:S]"; pieces that are not whole numbers count
// as 0, values past their range carry (25:00 is later than 23:59).
int parseTimeString(const QString &text);

struct Split
{
    QList<QJsonObject> invoices; // de-duplicated, newest first
    QList<QJsonObject> payments; // newest first
};
// Splits the message's `sales_invoice_data` and `payments` into the two lists
// of the period. Fails (nothing, with `error`) when a list is not a list, a row
// not an object, or an amount present but not a number.
std::optional<Split> separateInvoicesAndPayments(const QJsonObject &message, const QDateTime &start,
                                                 const QDateTime &end, QString *error);
QList<QJsonObject> deduplicateInvoicesByName(const QList<QJsonObject> &rows);
// Newest first by posting date, then time. Rows whose date does not read keep
// their places; the others are ordered among themselves.
QList<QJsonObject> sortByDateTimeDesc(const QList<QJsonObject> &rows);

// The statement search: `text` is lower-cased and trimmed; empty keeps all rows.
QList<QJsonObject> filterInvoices(const QList<QJsonObject> &invoices, const QString &text);
QList<QJsonObject> filterPayments(const QList<QJsonObject> &payments, const QString &text);

// One card per payment number in order of first appearance, its paid_amount
// the sum of the group; rows without a number are left out.
QList<QJsonObject> groupPaymentsById(const QList<QJsonObject> &rows);

// "dd/MM/yy", then a line break and the 12-hour time when there is one.
QString formatDateTime(const QString &date, const QString &time);
// "02:05 PM"; empty for empty text, "00:00:00" or fewer than two pieces.
QString formatTime12Hour(const QString &time);

// The pieces of `text` cut around every occurrence of `query` (literal,
// without regard to case); `match` marks the occurrences.
struct TextPiece
{
    QString text;
    bool match = false;
};
QList<TextPiece> highlightPieces(const QString &text, const QString &query);

} // namespace CustomerStatement
