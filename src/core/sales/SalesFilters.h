#pragma once

#include "core/sales/SalesRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <array>

// The seven amounts the workspace sums for its scope.
struct SalesTotals
{
    double sales = 0.0;
    double creditSales = 0.0;
    double expenses = 0.0;
    double payments = 0.0;
    double returns = 0.0;
    double netSales = 0.0;
    double paidSales = 0.0;

    static SalesTotals of(const UserSummary &s);
    void add(const SalesTotals &o);
    bool operator==(const SalesTotals &) const = default;
};

// Invoice counts and amounts by status, statuses in order of first appearance.
struct SalesStatusSummary
{
    int invoiceCount = 0;
    SalesOrderedMap<int> counts;
    SalesOrderedMap<double> amounts;
    SalesTotals totals;

    void count(const SalesRecord &invoice);
};

enum class SalesQuickRange { Today, Week, Month };

namespace SalesFilters {

inline constexpr const char *kAll = "All";
inline constexpr const char *kBackdated = "Backdated";

// The value is present and its text, lower-cased, contains `query`.
bool textMatches(const QJsonValue &value, const QString &query);

// Posting date strictly after (from - 1 day) and strictly before (to + 1 day).
bool passesDateTest(const SalesRecord &record, const QDateTime &from, const QDateTime &to);

// The own or team list of invoices under the status, date and search settings.
SalesRecordList filterInvoices(const SalesRecordList &source, const QString &status, const QString &query,
                               const QDateTime &from, const QDateTime &to);
// Payments under the date and search settings (the status does not apply).
SalesRecordList filterPayments(const SalesRecordList &source, const QString &query, const QDateTime &from,
                               const QDateTime &to);

// The per-user test of the team view: a sale (not a return) whose status
// matches unless "All", and whose name, customer or owner matches the search.
bool userInvoiceMatches(const SalesRecord &invoice, const QString &status, const QString &query);

// The own view's summary: the signed-in user's totals, and counts over the
// filtered sales (a cancelled invoice counts nowhere). No summary: everything
// stays zero.
SalesStatusSummary ownSummary(const UserSummary *own, const SalesRecordList &filteredInvoices);
// The team view's summary over the scope's users and all their sales, the
// cancelled ones left out.
SalesStatusSummary teamSummary(const QList<UserSummary> &scope, const SalesRecordsByUser &invoicesByUser);

// Every sale and return of every list, in map order.
SalesRecordList concatenated(const SalesRecordsByUser &byUser);

// The period of a quick range as of `now`.
std::pair<QDateTime, QDateTime> quickRange(SalesQuickRange range, const QDateTime &now);

} // namespace SalesFilters
