#pragma once

#include "core/sales/SalesRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The figures of one cost-centre card of the team view.
struct TeamCostCenterFigures
{
    double sales = 0.0;
    double returns = 0.0;
    double excess = 0.0; // the excess cash posted under the cost centre
    double netSales = 0.0;
    double paid = 0.0;
    double credit = 0.0;
    double payments = 0.0;
    double expenses = 0.0;
    double netBalance = 0.0;
    double paidPercent = 0.0;
    double creditPercent = 0.0;
    int userCount = 0;
    bool hidden = false;     // no user has records and no excess cash: the slot stays empty
    bool hasContent = false; // the card opens to its figures and user tiles
};

// One user tile inside an open cost centre.
struct TeamUserTile
{
    UserSummary summary; // with total excess cash and net balance worked out from the excess entries
    bool madeUp = false; // no summary for the user: one made from the excess cash alone
    SalesRecordList sales;
    SalesRecordList returns;
    SalesRecordList payments; // incoming customer payments only
    SalesRecordList expenses;
    QList<QJsonObject> excessEntries;
    double excess = 0.0;
    bool hasContent = false;
    bool excessOnly = false;
};

// The figures of one user card (the team list without cost centres).
struct TeamUserCardFigures
{
    SalesRecordList sales;    // the user's invoices under the filters that are sales
    SalesRecordList payments; // the user's customer payments that are not refunds
    double totalSales = 0.0;
    double collected = 0.0;
    double overpaid = 0.0;
    double expenses = 0.0;
    double excess = 0.0;
    double net = 0.0;
    double paidPercent = 0.0;
};

namespace TeamRules {

// Cost-centre names by net balance, highest first; equal balances keep their
// order in the map.
QStringList rankedCostCenters(const SalesOrderedMap<CostCenterSummary> &summaries);

// The cost centres a user of the team view sees: an administrator all, a
// manager only the own one (none when it is empty or has no summary).
SalesOrderedMap<CostCenterSummary> visibleCostCenters(const SalesOrderedMap<CostCenterSummary> &summaries,
                                                      bool isAdmin, const QString &ownCostCenter);

TeamCostCenterFigures costCenterFigures(const QString &name, const CostCenterSummary &summary,
                                        const SalesOrderedMap<double> &excessByCostCenter,
                                        const SalesRecordsByUser &invoicesByUser,
                                        const SalesRecordsByUser &paymentsByUser,
                                        const SalesRecordsByUser &expensesByUser);

// Incoming customer payment: `payment_type` is "receive" in any letter case, empty or missing.
bool isIncomingPayment(const SalesRecord &payment);

// The tile of `email`, or nothing when it is not drawn. Leaves the summaries
// unchanged: the excess cash and net balance are worked out on the tile's copy.
std::optional<TeamUserTile> userTile(const QString &email, const QList<UserSummary> &summaries,
                                     const QList<QJsonObject> &excessEntries, const SalesRecordsByUser &invoicesByUser,
                                     const SalesRecordsByUser &paymentsByUser,
                                     const SalesRecordsByUser &expensesByUser);

// `filteredInvoices`: the user's invoices under the status filter and search.
// A voided sale is listed among the sales but adds to no figure.
TeamUserCardFigures userCardFigures(const UserSummary &summary, const SalesRecordList &filteredInvoices,
                                    const SalesRecordList &payments);

// Invoices (returns left out) of every listed user whose name, customer,
// owner, credited user or an item's code or name holds `query` (lower-cased),
// newest first; an invoice without a posting date counts as posted `now`.
SalesRecordList searchInvoices(const QList<UserSummary> &users, const SalesRecordsByUser &invoicesByUser,
                               const QString &query, const QDateTime &now);

// An expense claim's amount: the sum of its items' amounts.
double expenseClaimAmount(const SalesRecord &claim);

} // namespace TeamRules
