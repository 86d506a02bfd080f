/*
 * Narrows in-memory sales records to what a view asks for and sums them up, building new results
 * and leaving its inputs unchanged. Invoices pass a status, a date and a text test, payments only
 * the last two, and the survivors keep their source order. The summaries draw on two sources:
 * money totals are taken from the ready-made user summaries, while invoice counts and amounts per
 * status are tallied here record by record. Queries must arrive in lower case, because only the
 * record's side is lowered before comparing.
 */
#include "core/sales/SalesFilters.h"

#include "core/format/DateRanges.h"
#include "core/format/Json.h"

#include <QJsonArray>

SalesTotals SalesTotals::of(const UserSummary &s)
{
    SalesTotals t;
    t.sales = s.totalSales;
    t.creditSales = s.totalCreditSales;
    t.expenses = s.totalExpenses;
    t.payments = s.totalPayments;
    t.returns = s.totalReturns;
    t.netSales = s.netSales;
    t.paidSales = s.totalPaidSales;
    return t;
}

// Net sales are added up like the other figures, not worked out again from the sums.
void SalesTotals::add(const SalesTotals &o)
{
    sales += o.sales;
    creditSales += o.creditSales;
    expenses += o.expenses;
    payments += o.payments;
    returns += o.returns;
    netSales += o.netSales;
    paidSales += o.paidSales;
}

void SalesStatusSummary::count(const SalesRecord &invoice)
{
    // A missing or null status is tallied under "Unknown", so the invoice still counts.
    const QJsonValue statusValue = invoice.value(QLatin1String("status"));
    const QString status = statusValue.isNull() || statusValue.isUndefined() ? QStringLiteral("Unknown")
                                                                              : Json::text(statusValue);
    // Only a missing or null display_amount falls back to grand_total; a display_amount of 0 is
    // kept and adds 0.
    const QJsonValue display = invoice.value(QLatin1String("display_amount"));
    const double amount = display.isUndefined() || display.isNull()
                              ? SalesRecords::amount(invoice, QStringLiteral("grand_total"))
                              : SalesRecords::toDouble(display);
    counts[status] += 1;
    amounts[status] += amount;
}

namespace SalesFilters {

namespace {

// A record of the workspace or one of its item lines.
template <typename Record>
bool anyMatches(const Record &record, std::initializer_list<const char *> keys, const QString &query)
{
    for (const char *key : keys)
        if (textMatches(record.value(QLatin1String(key)), query))
            return true;
    return false;
}

bool itemMatches(const SalesRecord &invoice, const QString &query)
{
    const QJsonValue items = invoice.value(QLatin1String("items"));
    // An invoice without an array of item lines simply doesn't match.
    if (!items.isArray())
        return false;
    for (const QJsonValue &line : items.toArray())
        if (anyMatches(line.toObject(), {"item_code", "item_name"}, query))
            return true;
    return false;
}

// The date test of one filtering: records share a few dozen posting dates,
// and reading a local time is costly, so each date text is judged once.
class DateWindow
{
public:
    DateWindow(const QDateTime &from, const QDateTime &to)
        : m_from(from)
        , m_to(to)
    {
    }

    bool contains(const SalesRecord &record)
    {
        const QJsonValue posting = record.value(QLatin1String("posting_date"));
        if (!posting.isString())
            return false;
        const QString text = posting.toString();
        // Looking up the entry itself tells a remembered "outside" from a date not yet judged. The
        // text alone can be the key because the bounds stay fixed for the life of the window.
        if (const auto known = m_seen.constFind(text); known != m_seen.constEnd())
            return known.value();
        const bool inside = passesDateTest(record, m_from, m_to);
        m_seen.insert(text, inside);
        return inside;
    }

private:
    QDateTime m_from;
    QDateTime m_to;
    QHash<QString, bool> m_seen;
};

QString statusOf(const SalesRecord &invoice)
{
    return Json::text(invoice.value(QLatin1String("status")));
}

} // namespace

bool textMatches(const QJsonValue &value, const QString &query)
{
    // Absent fields never match, not even an empty query, which is why callers test for an empty
    // query first.
    if (value.isNull() || value.isUndefined())
        return false;
    return Json::anyText(value).toLower().contains(query);
}

bool passesDateTest(const SalesRecord &record, const QDateTime &from, const QDateTime &to)
{
    const std::optional<QDateTime> posted = SalesRecords::parseLocalDateTime(record.value(QLatin1String("posting_date")));
    if (!posted)
        return false;
    // The range is widened by 86400 seconds at each end, and both limits are exclusive. With from
    // at 10 March 00:00 and to at 12 March 00:00, a record of 9 March 00:00 is out, one of 9 March
    // 00:01 is in, and one of 13 March 00:00 is out.
    return *posted > from.addSecs(-86400) && *posted < to.addSecs(86400);
}

SalesRecordList filterInvoices(const SalesRecordList &source, const QString &status, const QString &query,
                               const QDateTime &from, const QDateTime &to)
{
    SalesRecordList out;
    const bool anyStatus = status == QLatin1String(kAll);
    DateWindow window(from, to);
    for (const SalesRecord &invoice : source) {
        if (!anyStatus && statusOf(invoice) != status)
            continue;
        if (!window.contains(invoice))
            continue;
        // The text test comes last because it may walk through all item lines, and it does so only
        // when none of the invoice's own fields match.
        if (!query.isEmpty() && !anyMatches(invoice, {"name", "customer", "owner", "actual_owner"}, query)
            && !itemMatches(invoice, query))
            continue;
        out.append(invoice);
    }
    return out;
}

SalesRecordList filterPayments(const SalesRecordList &source, const QString &query, const QDateTime &from,
                               const QDateTime &to)
{
    SalesRecordList out;
    DateWindow window(from, to);
    for (const SalesRecord &payment : source) {
        if (!window.contains(payment))
            continue;
        if (!query.isEmpty() && !anyMatches(payment, {"name", "party", "mode_of_payment", "payment_type"}, query))
            continue;
        out.append(payment);
    }
    return out;
}

// Judges a single invoice without any date test; returns are refused whatever status is asked for,
// and item lines are not searched.
bool userInvoiceMatches(const SalesRecord &invoice, const QString &status, const QString &query)
{
    if (SalesRecords::isReturn(invoice))
        return false;
    if (status != QLatin1String(kAll) && statusOf(invoice) != status)
        return false;
    return query.isEmpty() || anyMatches(invoice, {"name", "customer", "owner"}, query);
}

SalesStatusSummary ownSummary(const UserSummary *own, const SalesRecordList &filteredInvoices)
{
    SalesStatusSummary out;
    // Without a user summary everything stays at its defaults, even if invoices were passed.
    if (!own)
        return out;
    out.totals = SalesTotals::of(*own);
    for (const SalesRecord &invoice : filteredInvoices) {
        if (SalesRecords::isReturn(invoice) || SalesRecords::isCancelled(invoice))
            continue;
        // The invoice count takes only positive amounts, but the status tally below takes every
        // invoice that gets here. Two "Paid" invoices with display amounts of 50 and 0 give an
        // invoice count of 1, but 2 under "Paid" with an amount of 50.
        if (SalesRecords::amount(invoice, QStringLiteral("display_amount")) > 0.0)
            ++out.invoiceCount;
        out.count(invoice);
    }
    return out;
}

SalesStatusSummary teamSummary(const QList<UserSummary> &scope, const SalesRecordsByUser &invoicesByUser)
{
    SalesStatusSummary out;
    QStringList emails;
    for (const UserSummary &s : scope) {
        out.totals.add(SalesTotals::of(s));
        // Each email is kept once so that a user listed twice doesn't have the same invoices
        // tallied twice; the totals above are still added for every entry.
        if (!emails.contains(s.email))
            emails.append(s.email);
    }
    for (const QString &email : emails) {
        for (const SalesRecord &invoice : invoicesByUser.value(email)) {
            if (SalesRecords::isReturn(invoice) || SalesRecords::isCancelled(invoice))
                continue;
            // Counts every remaining invoice whatever its amount, unlike the summary for a single
            // user.
            ++out.invoiceCount;
            out.count(invoice);
        }
    }
    return out;
}

SalesRecordList concatenated(const SalesRecordsByUser &byUser)
{
    SalesRecordList out;
    // Lists are joined user by user in key order, not merged by date.
    for (const QString &key : byUser.keys())
        out.append(byUser.value(key));
    return out;
}

std::pair<QDateTime, QDateTime> quickRange(SalesQuickRange range, const QDateTime &now)
{
    // Any range other than week or month is treated as today.
    QuickRange shared = QuickRange::Today;
    if (range == SalesQuickRange::Week)
        shared = QuickRange::ThisWeek;
    else if (range == SalesQuickRange::Month)
        shared = QuickRange::ThisMonth;
    const DateRange r = ::quickRange(shared, now);
    return {r.start, r.end};
}

} // namespace SalesFilters
