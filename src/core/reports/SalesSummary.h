#pragma once

#include "core/sales/SalesRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// What the sales summary and its printed page are built from: the range, the
// users in the order they are shown and printed, each user's invoices filed
// under the user's e-mail, and whether this is the team view. Own view: one
// user map {email, full_name} and that user's filtered invoices. Team view:
// the workspace's users (UserSummary::toJson()) and every invoice of the range.
struct SalesSummaryInputs
{
    QDateTime startDate;
    QDateTime endDate;
    QList<QJsonObject> users;
    SalesRecordsByUser invoicesByUser;
    bool isTeamView = false;
};

// One user's figures: every invoice of the user's list counts unchanged
// (returns lower the sums and count as invoices).
struct SalesSummaryUserTotals
{
    double total = 0.0;
    double paid = 0.0;   // total less outstanding
    double credit = 0.0; // outstanding
    int invoiceCount = 0;
    bool operator==(const SalesSummaryUserTotals &) const = default;
};

// What the invoice count of a summary holds besides sales, and what its
// users' lists hold that it leaves out, so that the count can say so.
struct SalesSummaryInvoiceMix
{
    int returns = 0;   // counted
    int cancelled = 0; // listed, counted nowhere
    bool operator==(const SalesSummaryInvoiceMix &) const = default;
};

// The sum of the user figures over the users list.
struct SalesSummaryOverallTotals
{
    double totalSales = 0.0;
    double totalPaid = 0.0;
    double totalCredit = 0.0;
    int totalInvoices = 0;
    bool operator==(const SalesSummaryOverallTotals &) const = default;
};

namespace SalesSummary {

// How a collection rate is coloured: 80 and above, 50 and above, below 50.
enum class RateBand { High, Middle, Low };
// How an invoice row is marked: a voided invoice, a return, a paid invoice,
// anything else.
enum class InvoiceTone { Cancelled, Return, Paid, Other };

// What the workspace hands over. Team view: its users in its order.
QList<QJsonObject> userMaps(const QList<UserSummary> &summaries);
// Own view: the one user {email: the e-mail, else the full name, else empty;
// full_name: the full name, else the e-mail before its at sign}. Its invoices
// go under that same `email`.
QJsonObject ownViewUser(const QString &email, const QString &fullName);

// The user's `email` in its text form; the empty text when absent or null.
QString userKey(const QJsonObject &user);
// `full_name` when present (even empty); else the e-mail before its first at
// sign; else "Unknown".
QString displayName(const QJsonObject &user);
// The avatar letter: the first character of the display name in capitals, "?"
// when the name is empty or blank.
QString avatarInitial(const QString &displayName);
// The name of the printed invoice table's "User: " line: `full_name`, else
// the e-mail before its first at sign (empty without either).
QString detailsName(const QJsonObject &user);
// The user's invoices (an empty list when the key is not in the map).
SalesRecordList invoicesOf(const QJsonObject &user, const SalesRecordsByUser &invoicesByUser);

// The user's sums and invoice count; a cancelled invoice adds nothing.
SalesSummaryUserTotals calculateUserTotals(const QJsonObject &user, const SalesRecordsByUser &invoicesByUser);
// Invoices filed under an e-mail of no listed user are not counted.
SalesSummaryOverallTotals calculateOverallTotals(const QList<QJsonObject> &users,
                                                 const SalesRecordsByUser &invoicesByUser);

// The returns among the counted invoices and the cancelled ones left out,
// over the users list.
SalesSummaryInvoiceMix invoiceMix(const QList<QJsonObject> &users, const SalesRecordsByUser &invoicesByUser);
// What stands under the invoice count: "incl. 2 returns", "1 cancelled not
// counted", both ("incl. 1 return, 1 cancelled not counted"), or nothing.
QString invoicesNote(const SalesSummaryInvoiceMix &mix);

// paid / total x 100 while the total is above 0, else 0; not capped at 100.
double collectionRate(double paid, double total);
RateBand rateBand(double rate);
// "87.5%".
QString formatPercent(double rate);

// Whole days of the range plus one (a day's 00:00 to 23:59:59 gives 1), read
// on the wall clock so that a daylight-saving change does not add a day;
// never below 1, so the per-day figures never divide by zero or a negative.
int periodDays(const QDateTime &start, const QDateTime &end);
// "7 days" (no singular form).
QString periodDaysText(int days);
// Money text of totalSales / days.
QString averageSalesPerDay(double totalSales, int days);
// totalInvoices / days with one decimal.
QString averageInvoicesPerDay(int totalInvoices, int days);

// "UGX 1,234,567"; "UGX -1,500" for a negative value.
QString formatCurrency(double value);
// "05 Jan 2025 - 11 Jan 2025".
QString rangeText(const QDateTime &start, const QDateTime &end);

// A return: a `return_against` value (not null, not empty text) or a
// `grand_total` below 0.
bool isReturn(const QJsonObject &invoice);
// Cancelled for a voided invoice (any spelling), else Return, else Paid when
// `status` lower-cased is "paid", else Other.
InvoiceTone invoiceTone(const QJsonObject &invoice);

// The panel's width for a window `windowWidth` wide: above 1400 six tenths,
// above 1200 nine tenths, else 95 hundredths.
double panelWidth(double windowWidth);
// The two-column layout from a window 900 wide.
bool usesWideLayout(int windowWidth);
// The four figures in one row from a card 500 wide inside.
bool tilesInOneRow(int innerWidth);

} // namespace SalesSummary
