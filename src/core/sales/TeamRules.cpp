/*
 * Works out the figures and record lists that the team view shows, from the summaries and the
 * per-user records passed in. Nothing is kept between calls, so the results depend on the
 * arguments alone. The cost centre path ranks and filters centres, computes their figures and then
 * builds a tile per user; the other path computes a card per user from invoices that the caller
 * has already filtered. The search is separate from both and returns plain invoices.
 */
#include "core/sales/TeamRules.h"

#include "core/sales/SalesFilters.h"

#include <QJsonArray>
#include <algorithm>

namespace {

const QLatin1String kPaymentType("payment_type");

// A user without an entry and a user with an empty list are treated alike: neither has records.
bool hasRecords(const SalesRecordsByUser &byUser, const QString &email)
{
    const SalesRecordList *list = byUser.find(email);
    return list && !list->isEmpty();
}

bool itemMatches(const QJsonValue &items, const QString &query)
{
    // An invoice with no item array simply does not match on its items.
    if (!items.isArray())
        return false;
    for (const QJsonValue &item : items.toArray()) {
        const QJsonObject o = item.toObject();
        if (SalesFilters::textMatches(o.value(QLatin1String("item_code")), query)
            || SalesFilters::textMatches(o.value(QLatin1String("item_name")), query))
            return true;
    }
    return false;
}

// One matching field is enough. The invoice's own fields are tried first and its items last, as
// those need a loop.
bool invoiceMatchesSearch(const SalesRecord &invoice, const QString &query)
{
    static const char *const keys[] = {"name", "customer", "owner", "actual_owner"};
    for (const char *key : keys)
        if (SalesFilters::textMatches(invoice.value(QLatin1String(key)), query))
            return true;
    return itemMatches(invoice.value(QLatin1String("items")), query);
}

} // namespace

namespace TeamRules {

QStringList rankedCostCenters(const SalesOrderedMap<CostCenterSummary> &summaries)
{
    QStringList names = summaries.keys();
    // Higher balances come first, and the stable sort leaves centres with equal balances in the
    // order of keys(). The names come from this same map, so find() has an entry for each of them.
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return summaries.find(a)->netBalance > summaries.find(b)->netBalance;
    });
    return names;
}

// An administrator sees all centres, anyone else at most their own. With no own centre, or one
// that has no summary, the result is empty.
SalesOrderedMap<CostCenterSummary> visibleCostCenters(const SalesOrderedMap<CostCenterSummary> &summaries,
                                                      bool isAdmin, const QString &ownCostCenter)
{
    if (isAdmin)
        return summaries;
    SalesOrderedMap<CostCenterSummary> out;
    if (const CostCenterSummary *own = ownCostCenter.isEmpty() ? nullptr : summaries.find(ownCostCenter))
        out[ownCostCenter] = *own;
    return out;
}

TeamCostCenterFigures costCenterFigures(const QString &name, const CostCenterSummary &summary,
                                        const SalesOrderedMap<double> &excessByCostCenter,
                                        const SalesRecordsByUser &invoicesByUser,
                                        const SalesRecordsByUser &paymentsByUser,
                                        const SalesRecordsByUser &expensesByUser)
{
    TeamCostCenterFigures f;
    f.sales = summary.totalSales;
    f.returns = summary.totalReturns;
    f.excess = excessByCostCenter.value(name, 0.0);
    f.netSales = summary.netSales;
    f.paid = summary.totalPaidSales;
    f.credit = summary.totalCreditSales;
    f.payments = summary.totalPayments;
    f.expenses = summary.totalExpenses;
    f.netBalance = summary.netBalance;
    f.userCount = int(summary.users.size());
    // The shares need sales to divide by. With sales of 800, paid 600 and credit 200, they come to
    // 75 and 25 percent.
    if (f.sales > 0) {
        f.paidPercent = f.paid / f.sales * 100.0;
        f.creditPercent = f.credit / f.sales * 100.0;
    }
    bool anyRecords = false;
    bool anySale = false;
    for (const QString &email : summary.users) {
        anyRecords = anyRecords || hasRecords(invoicesByUser, email) || hasRecords(paymentsByUser, email)
                     || hasRecords(expensesByUser, email);
        for (const SalesRecord &invoice : invoicesByUser.value(email))
            anySale = anySale || !SalesRecords::isReturn(invoice);
    }
    // Hiding looks at the actual records and excess cash, not at the summary totals: a centre with
    // totals but no records for any of its users is hidden.
    f.hidden = !anyRecords && f.excess == 0.0;
    // Content, unlike hiding, also counts the totals. Invoices count here only if at least one is
    // not a return.
    f.hasContent = anySale || f.returns > 0 || f.expenses > 0 || f.payments > 0 || f.excess > 0;
    return f;
}

// A payment without a type, or with an empty one, counts as incoming. Otherwise the type must be
// "receive" in any letter case, so "Receive" passes and "Pay" does not.
bool isIncomingPayment(const SalesRecord &payment)
{
    const QJsonValue type = payment.value(kPaymentType);
    if (type.isUndefined() || type.isNull())
        return true;
    const QString text = type.toVariant().toString().toLower();
    return text.isEmpty() || text == QLatin1String("receive");
}

// Gathers everything one user's tile needs, or nothing when there is nothing to show. Excess cash
// is summed first because both the made-up summary and the net balance depend on it.
std::optional<TeamUserTile> userTile(const QString &email, const QList<UserSummary> &summaries,
                                     const QList<QJsonObject> &excessEntries, const SalesRecordsByUser &invoicesByUser,
                                     const SalesRecordsByUser &paymentsByUser,
                                     const SalesRecordsByUser &expensesByUser)
{
    TeamUserTile tile;
    for (const QJsonObject &entry : excessEntries) {
        const QJsonValue owner = entry.value(QLatin1String("owner"));
        if (owner.toVariant().toString() == email) {
            tile.excessEntries.append(entry);
            tile.excess += SalesRecords::amount(entry, QStringLiteral("amount"));
        }
    }
    const auto found = std::find_if(summaries.cbegin(), summaries.cend(),
                                    [&](const UserSummary &s) { return s.email == email; });
    if (found == summaries.cend()) {
        // Excess entries can name an owner who has no summary. Such a user still gets a tile, with
        // a made-up summary whose balance is the excess cash alone.
        if (tile.excess == 0.0)
            return std::nullopt;
        tile.madeUp = true;
        tile.summary.email = email;
        tile.summary.fullName = SalesRecords::namePart(email);
        tile.summary.costCenter = QStringLiteral("Unknown");
        tile.summary.totalExcessCash = tile.excess;
        tile.summary.netBalance = tile.excess;
    } else {
        tile.summary = *found;
        tile.summary.totalExcessCash = tile.excess;
        // The balance is worked out again so that it includes the excess just summed: net sales
        // 500, payments 200, expenses 50 and excess 30 give 680.
        tile.summary.netBalance = tile.summary.netSales + tile.summary.totalPayments - tile.summary.totalExpenses + tile.excess;
    }
    // Each invoice goes into exactly one of the two lists, which the view shows as separate
    // sections.
    for (const SalesRecord &invoice : invoicesByUser.value(email))
        (SalesRecords::isReturn(invoice) ? tile.returns : tile.sales).append(invoice);
    for (const SalesRecord &payment : paymentsByUser.value(email))
        if (isIncomingPayment(payment))
            tile.payments.append(payment);
    tile.expenses = expensesByUser.value(email);

    const UserSummary &s = tile.summary;
    // Positive totals count as content even when no records are at hand, so the tile can open
    // without having a card to list.
    tile.hasContent = !tile.sales.isEmpty() || !tile.payments.isEmpty() || !tile.expenses.isEmpty()
                      || !tile.returns.isEmpty() || s.totalSales > 0 || s.totalPayments > 0 || s.totalExpenses > 0;
    tile.excessOnly = !tile.hasContent && tile.excess > 0;
    if (!tile.hasContent && tile.excess == 0.0)
        return std::nullopt;
    return tile;
}

// Computes one user card from the invoices given, so the sales, paid share and net figure cover
// just those, while expenses and excess come from the summary.
TeamUserCardFigures userCardFigures(const UserSummary &summary, const SalesRecordList &filteredInvoices,
                                    const SalesRecordList &payments)
{
    TeamUserCardFigures f;
    for (const SalesRecord &invoice : filteredInvoices) {
        if (SalesRecords::isReturn(invoice))
            continue;
        f.sales.append(invoice);
        // A voided sale is listed but adds nothing, as in every other total of the user.
        if (SalesRecords::isCancelled(invoice))
            continue;
        // The display amount takes precedence when present, even if it is 0; the grand total is
        // used only when it is missing or null.
        const QJsonValue display = invoice.value(QLatin1String("display_amount"));
        const double amount = SalesRecords::toDouble(display.isUndefined() || display.isNull()
                                                         ? invoice.value(QLatin1String("grand_total"))
                                                         : display);
        const double paid = SalesRecords::amount(invoice, QStringLiteral("paid_amount"));
        if (amount <= 0)
            continue;
        f.totalSales += amount;
        // Collected money is capped at the invoice amount, and the rest goes to overpaid. An
        // invoice of 100 with 130 paid adds 100 and 30; another of 200 with 50 paid brings
        // collected to 150 of 300, or 50 percent.
        if (paid > amount) {
            f.collected += amount;
            f.overpaid += paid - amount;
        } else {
            f.collected += paid;
        }
    }
    // Refunds are left out by their flag here; the payment type that userTile() tests plays no
    // part.
    for (const SalesRecord &payment : payments)
        if (!payment.value(QLatin1String("is_refund")).toBool())
            f.payments.append(payment);
    f.expenses = summary.totalExpenses;
    f.excess = summary.totalExcessCash;
    f.net = f.collected - f.expenses + f.excess;
    f.paidPercent = f.totalSales > 0 ? f.collected / f.totalSales * 100.0 : 0.0;
    return f;
}

// Collects the matching invoices of the given users, returns excluded, and orders them by posting
// date.
SalesRecordList searchInvoices(const QList<UserSummary> &users, const SalesRecordsByUser &invoicesByUser,
                               const QString &query, const QDateTime &now)
{
    struct Match
    {
        SalesRecord invoice;
        std::optional<QDateTime> moment;
    };
    QList<Match> matches;
    for (const UserSummary &user : users) {
        for (const SalesRecord &invoice : invoicesByUser.value(user.email)) {
            if (SalesRecords::isReturn(invoice) || !invoiceMatchesSearch(invoice, query))
                continue;
            const QJsonValue date = invoice.value(QLatin1String("posting_date"));
            const bool missing = date.isUndefined() || date.isNull();
            // An invoice with no date is treated as dated now, which sorts it among the newest.
            // One with a date that cannot be parsed keeps an empty moment instead and goes to the
            // end.
            matches.append({invoice, missing ? std::optional<QDateTime>(now) : SalesRecords::parseLocalDateTime(date)});
        }
    }
    // Newest first; invoices whose date cannot be read come last, in their
    // listed order (a strict weak ordering, so the sort stays well defined).
    std::stable_sort(matches.begin(), matches.end(), [](const Match &a, const Match &b) {
        if (a.moment && b.moment)
            return *a.moment > *b.moment;
        return a.moment.has_value() && !b.moment.has_value();
    });
    SalesRecordList out;
    out.reserve(matches.size());
    for (const Match &m : matches)
        out.append(m.invoice);
    return out;
}

// Adds up the item amounts of a claim; a claim without an item array gives 0.
double expenseClaimAmount(const SalesRecord &claim)
{
    double sum = 0.0;
    for (const QJsonValue &item : claim.value(QLatin1String("items")).toArray())
        sum += SalesRecords::amount(item.toObject(), QStringLiteral("amount"));
    return sum;
}

} // namespace TeamRules
