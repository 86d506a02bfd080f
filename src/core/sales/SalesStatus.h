#pragma once

#include "core/sales/SalesRecords.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

// The statuses the workspace gives its invoices.
namespace SalesStatus {

inline constexpr const char *kReturn = "Return";
inline constexpr const char *kOverpaid = "Overpaid";
inline constexpr const char *kPaid = "Paid";
inline constexpr const char *kPartlyPaid = "Partly Paid";
inline constexpr const char *kUnpaid = "Unpaid";
inline constexpr const char *kOverdue = "Overdue";
inline constexpr const char *kReturned = "Returned";
inline constexpr const char *kPartiallyReturned = "Partially Returned";

// The status chips, in their order ("Backdated" toggles the backdated report).
QStringList statusChips();

// A status's share of the invoice count, in percent (0 without invoices).
double share(int count, int invoiceCount);

// An unpaid or partly paid invoice becomes overdue this long after its posting day.
inline constexpr qint64 kOverdueSeconds = 30 * 24 * 3600;

// The return documents of every user that were not cancelled, by the invoice they return.
QHash<QString, SalesRecordList> returnsByInvoice(const SalesRecordsByUser &invoicesByUser);

// Derives the paid and outstanding amounts, the status and the return,
// refund and overpayment figures of every invoice (in place, same order), and
// writes each user's overpayment and refunds due into `summaries`. Answers the
// returns by invoice. An unreadable posting date never makes an invoice overdue;
// a cancelled invoice keeps its status and owes nothing.
QHash<QString, SalesRecordList> processInvoiceStatuses(SalesRecordsByUser &invoicesByUser,
                                                       const SalesRecordsByUser &paymentsByUser,
                                                       QList<UserSummary> &summaries, const QDateTime &now);

} // namespace SalesStatus
