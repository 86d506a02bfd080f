/*
 * Works out, invoice by invoice, what was paid, what is still owed and which status follows, and
 * writes the results back into the records. Returns are first grouped by the invoice they name,
 * across all users; then each user's payments are added up per invoice and that user's invoices
 * are judged against both. The sums of overpayments and refunds end in the user's summary. Date
 * verdicts are kept for the length of one run, so they all rest on the same `now`.
 */
#include "core/sales/SalesStatus.h"

#include "core/format/Json.h"
#include "core/platform/Logging.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace SalesStatus {

namespace {

using F = SalesRecord::Field;

// A status as a shared text: thousands of invoices hold one of a few.
QString text(const char *status)
{
    // The keys are compared as pointers, not as texts: a lookup hits when the caller passes one of
    // the constants themselves. The same letters at another address miss and get a fresh QString,
    // which is still correct but not shared. The table is built once, at the first call, and C++
    // makes that safe across threads.
    static const QHash<const char *, QString> texts = [] {
        QHash<const char *, QString> t;
        for (const char *s : {kReturn, kOverpaid, kPaid, kPartlyPaid, kUnpaid, kOverdue, kReturned, kPartiallyReturned})
            t.insert(s, QString::fromLatin1(s));
        return t;
    }();
    const auto it = texts.constFind(status);
    return it != texts.constEnd() ? *it : QString::fromLatin1(status);
}

void put(SalesRecord &r, F f, double v)
{
    r.setNumber(f, v);
}

// A plain `const char *` would convert to bool here before it became a QString, so a status has to
// go through text() or another QString first.
void put(SalesRecord &r, F f, bool v)
{
    r.setFlag(f, v);
}

void put(SalesRecord &r, F f, const QString &v)
{
    r.setText(f, v);
}

// Whether an invoice still owing money has been owing for too long. The
// invoices of a range share a few dozen posting dates, and reading a local
// time is costly: each date text is judged once (`seen`).
bool isOverdue(const SalesRecord &invoice, const QDateTime &now, QHash<QString, bool> &seen)
{
    const QJsonValue posting = invoice.value(QLatin1String("posting_date"));
    if (posting.isNull() || posting.isUndefined())
        return false;
    // A value that is not a text skips the lookup below and gives no date, so the empty text
    // standing for it never enters `seen`.
    const QString text = posting.isString() ? posting.toString() : QString();
    if (const auto known = seen.constFind(text); posting.isString() && known != seen.constEnd())
        return known.value();
    const std::optional<QDateTime> posted = SalesRecords::parseLocalDateTime(posting);
    if (!posted) {
        qCWarning(lcInvoices).noquote() << LogSym::Warn << "Unreadable posting date on invoice"
                                        << Json::text(invoice.value(QLatin1String("name")));
        return false;
    }
    // The term runs from midnight of the posting day, whatever the hour of the sale: posted on 1
    // March at 15:00, the invoice turns overdue just after 31 March 00:00, when the clocks do not
    // change in between.
    const QDateTime midnight(posted->date(), QTime(0, 0));
    const bool overdue = midnight.addSecs(kOverdueSeconds) < now;
    seen.insert(text, overdue);
    return overdue;
}

} // namespace

QStringList statusChips()
{
    return {QStringLiteral("All"), QLatin1String(kPaid), QLatin1String(kUnpaid), QLatin1String(kOverdue),
            QLatin1String(kPartlyPaid), QLatin1String(kOverpaid), QLatin1String(kReturned), QStringLiteral("Backdated")};
}

double share(int count, int invoiceCount)
{
    // 3 of 12 invoices give 25.0; the test keeps the division away from 0.
    return invoiceCount >= 1 ? double(count) / invoiceCount * 100.0 : 0.0;
}

QHash<QString, SalesRecordList> returnsByInvoice(const SalesRecordsByUser &invoicesByUser)
{
    QHash<QString, SalesRecordList> out;
    // All users are searched, so a return booked under one user still counts against an invoice
    // held by another.
    for (const QString &user : invoicesByUser.keys()) {
        for (const SalesRecord &record : invoicesByUser.value(user)) {
            if (!SalesRecords::isReturn(record) || SalesRecords::isCancelled(record))
                continue;
            const QString against = Json::text(record.value(QLatin1String("return_against")));
            if (!against.isEmpty())
                out[against].append(record);
        }
    }
    return out;
}

QHash<QString, SalesRecordList> processInvoiceStatuses(SalesRecordsByUser &invoicesByUser,
                                                       const SalesRecordsByUser &paymentsByUser,
                                                       QList<UserSummary> &summaries, const QDateTime &now)
{
    // Gathered before the loop writes any status, because the cancelled test reads the status, and
    // for all users at once, because a return may sit under a user the loop reaches later.
    const QHash<QString, SalesRecordList> returns = returnsByInvoice(invoicesByUser);
    QHash<QString, bool> overdueByDate;

    for (const QString &user : invoicesByUser.keys()) {
        // Sums this user's payments per invoice name: one payment may be split over several
        // invoices, and allocations of 200 and 300 to the same invoice make 500.
        QHash<QString, double> allocated;
        for (const SalesRecord &payment : paymentsByUser.value(user)) {
            for (const QJsonValue &refValue : payment.value(QLatin1String("references")).toArray()) {
                const QJsonObject ref = refValue.toObject();
                const QString name = Json::text(ref.value(QLatin1String("reference_name")));
                if (!name.isEmpty())
                    allocated[name] += SalesRecords::amount(ref, QStringLiteral("allocated_amount"));
            }
        }

        double overpayment = 0.0;
        double refundsDue = 0.0;
        // The key comes from the map itself, so operator[] adds nothing to the key list being
        // walked, and the reference lets the loop change the records in place.
        SalesRecordList &list = invoicesByUser[user];
        for (SalesRecord &invoice : list) {
            const QString name = Json::text(invoice.value(QLatin1String("name")));
            const double total = SalesRecords::amount(invoice, QStringLiteral("grand_total"));
            // The change handed back is no payment: only what the sale kept counts.
            const double paid = SalesRecords::keptPaid(invoice) + allocated.value(name, 0.0);
            // Never below 0: 1200 paid on 1000 leaves 0 owed, and the extra 200 is counted as
            // overpayment further down.
            const double outstanding = std::max(total - paid, 0.0);
            // A voided invoice owes nothing and is owed nothing, whatever its
            // amounts say, and keeps the status the server gave it.
            const bool cancelled = SalesRecords::isCancelled(invoice);
            put(invoice, F::PaidAmount, paid);
            // The change is taken off the paid amount above, once.
            if (SalesRecords::amount(invoice, QStringLiteral("change_amount")) > 0.0)
                put(invoice, F::ChangeAmount, 0.0);
            put(invoice, F::OutstandingAmount, cancelled ? 0.0 : outstanding);

            // Leaves before either sum is touched, so the user's overpayment and refunds come from
            // live sales alone.
            if (cancelled || SalesRecords::isReturn(invoice)) {
                put(invoice, F::Status, cancelled ? Json::text(invoice.value(QLatin1String("status"))) : text(kReturn));
                put(invoice, F::HasReturn, false);
                put(invoice, F::DisplayAmount, total);
                put(invoice, F::Overpayment, 0.0);
                put(invoice, F::Overpaid, false);
                put(invoice, F::HasRefund, false);
                put(invoice, F::RefundDue, 0.0);
                continue;
            }

            const auto againstIt = returns.constFind(name);
            if (againstIt == returns.constEnd()) {
                QString status;
                double over = 0.0;
                // With a total of 1000, 1200 paid is Overpaid by 200, 1000 is Paid, 400 is Partly
                // Paid and 0 is Unpaid. Overpaid has to be tested first, since nothing is
                // outstanding in that case either.
                if (paid > total) {
                    status = text(kOverpaid);
                    over = paid - total;
                    overpayment += over;
                } else if (outstanding == 0.0) {
                    status = text(kPaid);
                } else if (outstanding != total) {
                    status = text(kPartlyPaid);
                } else {
                    status = text(kUnpaid);
                }
                // Replaces only Unpaid and Partly Paid, as the others owe nothing. The amount is
                // tested first, so settled invoices cost no date reading.
                if (outstanding > 0.0 && isOverdue(invoice, now, overdueByDate))
                    status = text(kOverdue);
                put(invoice, F::Status, status);
                put(invoice, F::Overpayment, over);
                put(invoice, F::Overpaid, over > 0.0);
                put(invoice, F::HasReturn, false);
                put(invoice, F::ReturnedAmount, 0.0);
                put(invoice, F::AdjustedAmount, total);
                put(invoice, F::DisplayAmount, total);
                put(invoice, F::HasRefund, false);
                put(invoice, F::RefundDue, 0.0);
                continue;
            }

            double returned = 0.0;
            for (const SalesRecord &ret : againstIt.value())
                returned += std::abs(SalesRecords::amount(ret, QStringLiteral("grand_total")));
            const double adjusted = total - returned;
            double refund = 0.0;
            double over = 0.0;
            // For a total of 1000 with 300 returned and 900 paid, the sale is worth 700 and 200 is
            // due back. Money above the adjusted total is a refund once goods came back, and an
            // overpayment only when the returns add up to 0, so it is never counted as both.
            if (returned > 0.0 && paid > adjusted) {
                refund = paid - adjusted;
                refundsDue += refund;
            } else if (paid > adjusted) {
                over = paid - adjusted;
                overpayment += over;
            }
            put(invoice, F::RefundDue, refund);
            put(invoice, F::HasRefund, refund > 0.0);
            put(invoice, F::Overpayment, over);
            put(invoice, F::Overpaid, over > 0.0);
            // An invoice with returns tells about the return and not about the debt: 300 back of
            // 1000 is Partially Returned, 1000 or more is Returned.
            put(invoice, F::Status, text(returned >= total ? kReturned : kPartiallyReturned));
            put(invoice, F::HasReturn, true);
            put(invoice, F::ReturnedAmount, returned);
            put(invoice, F::AdjustedAmount, adjusted);
            put(invoice, F::DisplayAmount, adjusted);
        }

        // The sums are matched to a summary by user key; without a matching summary they are
        // dropped.
        for (UserSummary &s : summaries) {
            if (s.email == user) {
                s.overpayment = overpayment;
                s.refundsDue = refundsDue;
                break;
            }
        }
    }
    return returns;
}

} // namespace SalesStatus
