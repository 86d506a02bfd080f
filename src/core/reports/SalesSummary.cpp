/*
 * Computes the figures, texts and layout choices of a sales summary from a users list and the
 * invoices filed per user. userKey links the two: the totals, the invoice mix and invoicesOf all
 * look up a user's invoices by that text, so user maps and the invoice map must use the same
 * e-mail. Overall totals are built from the user totals, and rates and per-day averages are worked
 * out from figures the caller passes in. The functions keep no state, so they can be called in any
 * order.
 */
#include "core/reports/SalesSummary.h"
#include "core/format/Percent.h"
#include "core/format/Counted.h"

#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/format/Cents.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>

namespace SalesSummary {

namespace {

bool present(const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    return !v.isUndefined() && !v.isNull();
}

// A `return_against` value (not null, not empty text) or a `grand_total` below 0.
template <typename Record>
bool returnDocument(const Record &invoice)
{
    // A template so that the one rule serves both plain JSON invoices and SalesRecord entries,
    // which keeps isReturn and invoiceMix in agreement. Either sign is enough: an invoice with
    // return_against set is a return even when its grand_total is positive.
    const QJsonValue against = invoice.value(QStringLiteral("return_against"));
    const bool hasAgainst = !against.isUndefined() && !against.isNull() &&
                            !(against.isString() && against.toString().isEmpty());
    return hasAgainst || Json::number(invoice.value(QStringLiteral("grand_total"))) < 0;
}

// `full_name` when it is text (even empty); a name of another kind counts as absent.
std::optional<QString> fullName(const QJsonObject &user)
{
    return ServerText::shown(user.value(QStringLiteral("full_name")), "full_name");
}

QLocale usLocale()
{
    // Fixed so that month names in rangeText come out in English whatever the system's language.
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

QList<QJsonObject> userMaps(const QList<UserSummary> &summaries)
{
    QList<QJsonObject> out;
    out.reserve(summaries.size());
    for (const UserSummary &s : summaries)
        out.append(s.toJson());
    return out;
}

QJsonObject ownViewUser(const QString &email, const QString &fullName)
{
    QJsonObject user;
    user.insert(QStringLiteral("email"), !email.isEmpty() ? email : fullName);
    user.insert(QStringLiteral("full_name"), !fullName.isEmpty() ? fullName : SalesRecords::namePart(email));
    return user;
}

QString userKey(const QJsonObject &user)
{
    return Json::anyText(user.value(QStringLiteral("email")));
}

QString displayName(const QJsonObject &user)
{
    // Tests whether a name exists, not whether it has text, so an empty full_name is returned as
    // it is and avatarInitial then shows "?".
    if (const std::optional<QString> name = fullName(user))
        return *name;
    if (present(user, QStringLiteral("email")))
        return SalesRecords::namePart(userKey(user));
    return QStringLiteral("Unknown");
}

QString avatarInitial(const QString &displayName)
{
    const QString name = displayName.trimmed();
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

QString detailsName(const QJsonObject &user)
{
    if (const std::optional<QString> name = fullName(user))
        return *name;
    return SalesRecords::namePart(userKey(user));
}

SalesRecordList invoicesOf(const QJsonObject &user, const SalesRecordsByUser &invoicesByUser)
{
    return invoicesByUser.value(userKey(user));
}

SalesSummaryUserTotals calculateUserTotals(const QJsonObject &user, const SalesRecordsByUser &invoicesByUser)
{
    SalesSummaryUserTotals t;
    // find gives null for a user without a list, and the totals then stay at zero.
    const SalesRecordList *list = invoicesByUser.find(userKey(user));
    if (!list)
        return t;
    for (const SalesRecord &invoice : *list) {
        // A voided invoice is no sale.
        if (SalesRecords::isCancelled(invoice))
            continue;
        const double g = Json::number(invoice.value(QStringLiteral("grand_total")));
        const double o = Json::number(invoice.value(QStringLiteral("outstanding_amount")));
        // Paid is derived, so total always splits into paid and credit. An invoice of 1000 with
        // 300 outstanding adds 1000, 700 and 300; a return of -200 with nothing outstanding then
        // brings them to 800, 500 and 300, with a count of 2.
        t.total += g;
        t.paid += g - o;
        t.credit += o;
        ++t.invoiceCount;
    }
    return t;
}

SalesSummaryOverallTotals calculateOverallTotals(const QList<QJsonObject> &users,
                                                 const SalesRecordsByUser &invoicesByUser)
{
    SalesSummaryOverallTotals o;
    // Sums per list entry, so two entries with the same e-mail would count the same invoices
    // twice. The list must hold each e-mail once, here and in invoiceMix.
    for (const QJsonObject &user : users) {
        const SalesSummaryUserTotals t = calculateUserTotals(user, invoicesByUser);
        o.totalSales += t.total;
        o.totalPaid += t.paid;
        o.totalCredit += t.credit;
        o.totalInvoices += t.invoiceCount;
    }
    return o;
}

SalesSummaryInvoiceMix invoiceMix(const QList<QJsonObject> &users, const SalesRecordsByUser &invoicesByUser)
{
    SalesSummaryInvoiceMix mix;
    for (const QJsonObject &user : users) {
        const SalesRecordList *list = invoicesByUser.find(userKey(user));
        if (!list)
            continue;
        for (const SalesRecord &invoice : *list) {
            // Cancelled is tested first so that a voided return counts only as cancelled.
            // calculateUserTotals leaves it out of its count, so it must not appear among the
            // returns included there.
            if (SalesRecords::isCancelled(invoice))
                ++mix.cancelled;
            else if (returnDocument(invoice))
                ++mix.returns;
        }
    }
    return mix;
}

QString invoicesNote(const SalesSummaryInvoiceMix &mix)
{
    QStringList parts;
    if (mix.returns > 0)
        parts << QStringLiteral("incl. ") + Counted::of(mix.returns, QStringLiteral("return"), QStringLiteral("returns"));
    if (mix.cancelled > 0)
        parts << QString::number(mix.cancelled) + QStringLiteral(" cancelled not counted");
    return parts.join(QStringLiteral(", "));
}

double collectionRate(double paid, double total)
{
    // Returns can bring the total to zero or below, where a percentage has no meaning. Otherwise
    // 450 paid of 600 gives 75.
    return total > 0 ? paid / total * 100.0 : 0.0;
}

RateBand rateBand(double rate)
{
    // Compares the unrounded rate, so 79.96 is still Middle. The order matters: the higher limit
    // has to be tested first.
    if (rate >= 80.0)
        return RateBand::High;
    if (rate >= 50.0)
        return RateBand::Middle;
    return RateBand::Low;
}

QString formatPercent(double rate)
{
    return Percent::text(rate, 1);
}

int periodDays(const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() || !end.isValid())
        return 1;
    // Wall-clock difference: both times read as if no clock change lay between.
    const QDateTime a(start.date(), start.time(), QTimeZone::utc());
    const QDateTime b(end.date(), end.time(), QTimeZone::utc());
    // From the 1st at 00:00 to the 7th at 23:59:59 is one second short of 7 days, cut to 6, and
    // the added day gives 7. An end at 00:00 on the 8th is 7 full days and gives 8.
    const qint64 wholeDays = a.msecsTo(b) / (24LL * 60 * 60 * 1000); // truncated toward zero
    // A range whose end lies well before its start would come out at zero or negative, so it is
    // raised to 1.
    return int(std::max<qint64>(1, wholeDays + 1));
}

QString periodDaysText(int days)
{
    return Counted::of(days, QStringLiteral("day"), QStringLiteral("days"));
}

QString averageSalesPerDay(double totalSales, int days)
{
    return formatCurrency(totalSales / std::max(1, days));
}

QString averageInvoicesPerDay(int totalInvoices, int days)
{
    // Converted to double before dividing, since whole-number division would turn 7 invoices over
    // 2 days into 3 instead of 3.5. Days below 1 are treated as 1.
    return QString::number(double(totalInvoices) / std::max(1, days), 'f', 1);
}

QString formatCurrency(double value)
{
    // To the cent, as the workspace beside it shows the same sums.
    return Cents::ugx(value);
}

QString rangeText(const QDateTime &start, const QDateTime &end)
{
    const QLocale l = usLocale();
    const QString pattern = QStringLiteral("dd MMM yyyy");
    return l.toString(start, pattern) + QStringLiteral(" - ") + l.toString(end, pattern);
}

bool isReturn(const QJsonObject &invoice)
{
    return returnDocument(invoice);
}

InvoiceTone invoiceTone(const QJsonObject &invoice)
{
    // The order settles invoices that fit several tones: a voided return is Cancelled, and a
    // return whose status is "paid" is still Return.
    if (SalesRecords::isCancelled(invoice))
        return InvoiceTone::Cancelled;
    if (isReturn(invoice))
        return InvoiceTone::Return;
    if (Json::text(invoice.value(QStringLiteral("status"))).toLower() == QLatin1String("paid"))
        return InvoiceTone::Paid;
    return InvoiceTone::Other;
}

double panelWidth(double windowWidth)
{
    // The limits are exclusive and the share drops at each, so a slightly wider window can get a
    // narrower panel: 1400 gives 1260, while 1401 gives about 841.
    if (windowWidth > 1400)
        return windowWidth * 0.6;
    if (windowWidth > 1200)
        return windowWidth * 0.9;
    return windowWidth * 0.95;
}

bool usesWideLayout(int windowWidth)
{
    return windowWidth >= 900;
}

bool tilesInOneRow(int innerWidth)
{
    return innerWidth >= 500;
}

} // namespace SalesSummary
