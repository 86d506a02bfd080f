/*
 * Turns a sales report, given as one JSON object per user, into records and totals per user and
 * per cost center, crediting sales and payments to the user they belong to. attribute() fixes the
 * user order, indexes the sales so that payments can find them, hands each record to its receiver
 * while noting the amounts that move, and then corrects the server's totals by those amounts. The
 * cost-center sums are built last, from the finished user summaries. The small rules it relies on
 * (what is a return, what is voided, what was really paid, how a date is read) are offered for
 * both record types, so other code can judge a record the same way.
 */
#include "core/sales/SalesRecords.h"

#include "core/documents/ServerText.h"
#include "core/format/Cents.h"
#include "core/format/Json.h"
#include "core/format/Money.h"
#include "core/platform/Logging.h"
#include "core/session/CachedUser.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <cmath>

namespace {

// Also a marker, not just a text to show: attribute() compares against it to decide whether an
// expense's station should stand in for the cost center.
const QString kUnknown = QStringLiteral("Unknown");

QString textOf(const QJsonObject &o, const char *key)
{
    return Json::text(o.value(QLatin1String(key)));
}

// A missing key or a value that is no array gives an empty list, so the loops over it simply do
// not run.
QJsonArray listOf(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isArray() ? v.toArray() : QJsonArray();
}

// The user a sale is credited to on the server ("" when nobody in particular).
QString customUser(const QJsonObject &sale)
{
    return textOf(sale, "custom_user");
}

// The user a customer payment is credited to: the report user, unless one of
// its invoice references points at a sale credited to somebody else.
// For every invoice name, per report user in report order: the custom user of
// that user's first sale of the name (empty when none is set). Built once, so
// that a payment's references are looked up instead of scanning every sale.
using CreditIndex = QHash<QString, QList<std::pair<int, QString>>>;

CreditIndex creditIndex(const QList<QJsonObject> &entries)
{
    CreditIndex index;
    for (int u = 0; u < entries.size(); ++u) {
        for (const QJsonValue &saleValue : listOf(entries.at(u), "sales")) {
            const QJsonObject sale = saleValue.toObject();
            // Users are walked in report order, so looking at the last pair is enough to see
            // whether this user already has one for the name. With the name found twice under user
            // 0 and once under user 2, the list ends up with two pairs, and user 0's comes from
            // the first sale.
            QList<std::pair<int, QString>> &credits = index[textOf(sale, "name")];
            // A voided sale credits nobody: a payment naming it stays with its report user.
            if (credits.isEmpty() || credits.constLast().first != u)
                credits.append({u, SalesRecords::isCancelled(sale) ? QString() : customUser(sale)});
        }
    }
    return index;
}

// The user a payment is credited to: the custom user of the first sales
// invoice it references that credits someone other than the report user.
QString paymentReceiver(const QString &reportUser, const QJsonObject &payment, const CreditIndex &index)
{
    // The payment moves as a whole. If it was reported under A and names one invoice credited to A
    // and a second one credited to B, the first is passed over and the full amount goes to B.
    const QJsonArray refs = listOf(payment, "references");
    for (const QJsonValue &refValue : refs) {
        const QJsonObject ref = refValue.toObject();
        if (textOf(ref, "reference_doctype") != QLatin1String("Sales Invoice"))
            continue;
        const QString invoiceName = textOf(ref, "reference_name");
        if (invoiceName.isEmpty())
            continue;
        // An invoice that is not among the report's sales says nothing about who is credited, so
        // the next reference is tried.
        const auto found = index.constFind(invoiceName);
        if (found == index.constEnd())
            continue;
        for (const auto &[user, credited] : *found)
            if (!credited.isEmpty() && credited != reportUser)
                return credited;
    }
    return reportUser;
}

// Used in both directions: what leaves a report user and what arrives at a receiver. `excessCash`
// is filled on the receiving side alone, since excess cash is already given per user and never
// leaves one.
struct MovedTotals
{
    double sales = 0.0;
    double paid = 0.0;
    double credit = 0.0;
    double returns = 0.0;
    double payments = 0.0;
    double excessCash = 0.0;
};

// What a sale credited to another user moves. A voided sale moves nothing:
// the server's totals already leave it out, so taking it from one user and
// giving it to another would count it for the wrong person.
void addSale(MovedTotals &t, const QJsonObject &sale)
{
    if (SalesRecords::isCancelled(sale))
        return;
    // A return adds its magnitude to the returns and touches nothing else: a grand total of -3,000
    // adds 3,000, which recomputeNet() later takes off the sales.
    if (SalesRecords::isReturn(sale)) {
        t.returns += std::abs(SalesRecords::amount(sale, QStringLiteral("grand_total")));
    } else {
        t.sales += SalesRecords::amount(sale, QStringLiteral("grand_total"));
        t.paid += SalesRecords::keptPaid(sale);
        t.credit += SalesRecords::amount(sale, QStringLiteral("outstanding_amount"));
    }
}

bool hasActivity(const SalesRecordList &invoices, const SalesRecordList &payments, const SalesRecordList &expenses)
{
    // Any total other than zero counts, so a user with nothing but returns, whose totals are
    // negative, is still active. Payments and expense lines count only above zero.
    for (const SalesRecord &i : invoices)
        if (SalesRecords::amount(i, QLatin1StringView("grand_total")) != 0.0)
            return true;
    for (const SalesRecord &p : payments)
        if (SalesRecords::amount(p, QLatin1StringView("paid_amount")) > 0.0)
            return true;
    for (const SalesRecord &e : expenses)
        for (const QJsonValue &line : e.value(QLatin1StringView("items")).toArray())
            if (SalesRecords::amount(line.toObject(), QStringLiteral("amount")) > 0.0)
                return true;
    return false;
}

} // namespace

void UserSummary::recomputeNet()
{
    // Must run after any change to the totals, and in this order, as the balance builds on the new
    // net sales. Sales 100, returns 10, payments 20, expenses 5 and excess cash 1 give net sales
    // 90 and a balance of 106.
    netSales = totalSales - totalReturns;
    netBalance = netSales + totalPayments - totalExpenses + totalExcessCash;
}

QJsonObject UserSummary::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("email"), email);
    o.insert(QStringLiteral("full_name"), fullName);
    o.insert(QStringLiteral("cost_center"), costCenter);
    o.insert(QStringLiteral("total_sales"), totalSales);
    o.insert(QStringLiteral("total_paid_sales"), totalPaidSales);
    o.insert(QStringLiteral("total_credit_sales"), totalCreditSales);
    o.insert(QStringLiteral("total_payments"), totalPayments);
    o.insert(QStringLiteral("total_expenses"), totalExpenses);
    o.insert(QStringLiteral("total_returns"), totalReturns);
    o.insert(QStringLiteral("total_excess_cash"), totalExcessCash);
    o.insert(QStringLiteral("net_sales"), netSales);
    o.insert(QStringLiteral("net_balance"), netBalance);
    // attribute() does not set this value or the next one; they are written as they stand in the
    // summary.
    o.insert(QStringLiteral("overpayment"), overpayment);
    o.insert(QStringLiteral("refunds_due"), refundsDue);
    return o;
}

void CostCenterSummary::add(const UserSummary &s)
{
    // The net figures are added up rather than worked out again, which gives the same result
    // because they are plain sums and differences. It needs recomputeNet() to have run on `s`
    // first.
    totalSales += s.totalSales;
    totalReturns += s.totalReturns;
    netSales += s.netSales;
    totalPaidSales += s.totalPaidSales;
    totalCreditSales += s.totalCreditSales;
    totalPayments += s.totalPayments;
    totalExpenses += s.totalExpenses;
    totalExcessCash += s.totalExcessCash;
    netBalance += s.netBalance;
    // Keeps the user list free of duplicates; the amounts above are added in any case, so the same
    // summary must not be passed twice.
    if (!users.contains(s.email))
        users.append(s.email);
}

namespace SalesRecords {

double toDouble(const QJsonValue &v)
{
    return Json::number(v);
}

double amount(const SalesRecord &record, const QString &key)
{
    return Json::number(record.value(key));
}

double amount(const SalesRecord &record, QLatin1StringView key)
{
    return Json::number(record.value(key));
}

double amount(const QJsonObject &record, const QString &key)
{
    return Json::number(record.value(key));
}

namespace {

template <typename Record>
double keptPaidOf(const Record &invoice)
{
    const double paid = Json::number(invoice.value(QLatin1String("paid_amount")));
    const double change = Json::number(invoice.value(QLatin1String("change_amount")));
    // The money handed over less the change given back: 12,000 paid with 2,000 change keeps
    // 10,000. A negative change is ignored, as subtracting it would raise the figure.
    return change > 0.0 ? paid - change : paid;
}

} // namespace

double keptPaid(const SalesRecord &invoice)
{
    return keptPaidOf(invoice);
}

double keptPaid(const QJsonObject &invoice)
{
    return keptPaidOf(invoice);
}

namespace {

template <typename Record>
bool isCancelledRecord(const Record &invoice)
{
    const QJsonValue status = invoice.value(QLatin1String("status"));
    // A status that is not text counts as not cancelled.
    return status.isString() && isCancelledStatus(status.toString());
}

template <typename Record>
bool isReturnRecord(const Record &invoice)
{
    // The flag counts only as the JSON number 1; a boolean or a text falls through to the total.
    const QJsonValue flag = invoice.value(QLatin1String("is_return"));
    if (flag.isDouble() && flag.toDouble() == 1.0)
        return true;
    // Without the flag, a negative total marks a return. A total of 0, or one sent as text, leaves
    // the record a sale.
    const QJsonValue total = invoice.value(QLatin1String("grand_total"));
    return total.isDouble() && total.toDouble() < 0.0;
}

} // namespace

bool isReturn(const SalesRecord &invoice)
{
    return isReturnRecord(invoice);
}

bool isReturn(const QJsonObject &invoice)
{
    return isReturnRecord(invoice);
}

bool isCancelledStatus(const QString &status)
{
    // Both spellings match in any letter case and with blanks around them, but the whole status
    // must be the word: "Cancelled by manager" does not match.
    const QString s = status.trimmed();
    return s.compare(QLatin1String("cancelled"), Qt::CaseInsensitive) == 0
           || s.compare(QLatin1String("canceled"), Qt::CaseInsensitive) == 0;
}

bool isCancelled(const SalesRecord &invoice)
{
    return isCancelledRecord(invoice);
}

bool isCancelled(const QJsonObject &invoice)
{
    return isCancelledRecord(invoice);
}

QString formatCurrency(const QJsonValue &amount)
{
    return formatCurrency(toDouble(amount));
}

// The sign is dropped, so -3,000 and 3,000 read alike; a caller that must tell them apart has to
// show the difference itself.
QString formatCurrency(double amount)
{
    // With its cents when it has them: an expense or payment of 1,500.50
    // reads here as on the sheet it was typed in.
    return Cents::format(std::abs(amount));
}

QString namePart(const QString &key)
{
    // A key without "@" is returned whole, and one that starts with it gives an empty text.
    const qsizetype at = key.indexOf(u'@');
    return at < 0 ? key : key.left(at);
}

std::optional<QDateTime> parseLocalDateTime(const QJsonValue &v)
{
    if (!v.isString())
        return std::nullopt;
    // Accepts a date alone, or with hours and minutes, then optional seconds and up to nine
    // fraction digits. The pattern is anchored at both ends, so trailing text or an offset such as
    // "+03:00" makes the value unreadable instead of being dropped silently.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?\s*(Z)?\s*$)"));
    const QRegularExpressionMatch m = re.match(v.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The pattern checks digits only, so 2026-02-30 gets this far and is refused here.
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        int ms = 0;
        // The fraction is cut or padded to three digits: "5" becomes 500 ms and "123456" becomes
        // 123 ms, without rounding.
        if (m.hasCaptured(7))
            ms = m.captured(7).left(3).leftJustified(3, u'0').toInt();
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.hasCaptured(6) ? m.captured(6).toInt() : 0, ms);
        if (!time.isValid())
            return std::nullopt;
    }
    // With a "Z" the value is UTC and is converted, so that moments from both forms can be
    // compared and shown as local time. Without it the digits are taken as local time already.
    if (m.hasCaptured(8))
        return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
    return QDateTime(date, time);
}

QHash<QString, QString> userCostCenters(const QJsonValue &message)
{
    QHash<QString, QString> map;
    for (const QJsonValue &v : message.toArray()) {
        if (!v.isObject())
            continue;
        const CachedUser user = CachedUser::fromServer(v.toObject());
        // A user without a name could not be looked up later, so it is left out.
        if (user.name.isEmpty())
            continue;
        const QString center = user.costCenter;
        // An empty center is stored as the unknown one. When the message names a user twice, the
        // later entry wins.
        map.insert(user.name, !center.isEmpty() && center != kUnknown ? center : kUnknown);
    }
    return map;
}

SalesAttribution attribute(const QJsonObject &data, const QHash<QString, QString> &userCostCenters,
                           const SalesOrderedMap<double> &excessCashByUser, const QStringList &userOrder)
{
    SalesAttribution out;
    // The server's order first; users it does not name follow in key order.
    QStringList users;
    users.reserve(data.size());
    QSet<QString> taken;
    // Users named in the order but absent from the report are passed over, and repeats are taken
    // once. An order of C, A, C with a report holding A, B and C gives C, A and then B from the
    // loop below.
    for (const QString &user : userOrder)
        if (data.contains(user) && !taken.contains(user)) {
            users.append(user);
            taken.insert(user);
        }
    for (const QString &user : data.keys())
        if (!taken.contains(user))
            users.append(user);
    // Runs parallel to `users`: the same index finds a user's name, entry and moved-out totals, so
    // these lists must keep the same length and order.
    QList<QJsonObject> entries;
    entries.reserve(users.size());
    for (const QString &user : users)
        entries.append(data.value(user).toObject());
    // Built before any payment is looked at, because a payment may name a sale that is listed
    // under a later user.
    const CreditIndex credits = creditIndex(entries);

    // What left each report user, and what arrived at each receiving user.
    QList<MovedTotals> movedOutByUser(users.size());
    SalesOrderedMap<MovedTotals> movedIn;

    for (qsizetype u = 0; u < users.size(); ++u) {
        const QString &user = users.at(u);
        const QJsonObject &entry = entries.at(u);
        MovedTotals &movedOut = movedOutByUser[u];
        // Creates the user's three lists even when nothing follows, so a report user without
        // records still has an entry in each map.
        out.invoicesByUser[user];
        out.paymentsByUser[user];
        out.expensesByUser[user];

        for (const QJsonValue &saleValue : listOf(entry, "sales")) {
            const QJsonObject sale = saleValue.toObject();
            const QString credited = customUser(sale);
            // The same amounts are noted as leaving the report user and arriving at the credited
            // one, so that moving a sale leaves the sum over both unchanged.
            if (!credited.isEmpty() && credited != user) {
                addSale(movedOut, sale);
                addSale(movedIn[credited], sale);
            }
            const QString receiver = credited.isEmpty() ? user : credited;
            const QString userCenter = userCostCenters.value(receiver, kUnknown);
            const QJsonValue ownCenter = sale.value(QLatin1String("cost_center"));
            const QString invoiceCenter = ownCenter.isNull() || ownCenter.isUndefined() ? kUnknown : Json::text(ownCenter);
            SalesRecord record(sale);
            record.setText(SalesRecord::Field::OriginalOwner, user);
            record.setText(SalesRecord::Field::ActualOwner, receiver);
            record.setText(SalesRecord::Field::CustomUser, credited);
            record.setText(SalesRecord::Field::UserCostCenter, userCenter);
            record.setText(SalesRecord::Field::InvoiceCostCenter, invoiceCenter);
            // The record goes under its receiver's cost center; the center the sale came with
            // stays readable in InvoiceCostCenter, set just above.
            record.setText(SalesRecord::Field::CostCenter, userCenter);
            out.invoicesByUser[receiver].append(std::move(record));
        }

        for (const QJsonValue &paymentValue : listOf(entry, "payments")) {
            const QJsonObject payment = paymentValue.toObject();
            const QString receiver = paymentReceiver(user, payment, credits);
            if (receiver != user) {
                const double paid = amount(payment, QStringLiteral("paid_amount"));
                movedOut.payments += paid;
                movedIn[receiver].payments += paid;
            }
            // Taken before the type check, so the receiver has a list even when this payment is
            // then left out of it.
            SalesRecordList &list = out.paymentsByUser[receiver];
            // A payment without a type is treated as money received; any other type than
            // "receive", in whatever letter case, is not listed.
            const QString type = textOf(payment, "payment_type").toLower();
            if (!type.isEmpty() && type != QLatin1String("receive"))
                continue;
            // The word alone decides, anywhere in the remarks. The record carries the result as a
            // flag, which the own sales list reads to leave refunds out.
            const bool refund = textOf(payment, "remarks").contains(QLatin1String("refund"), Qt::CaseInsensitive);
            SalesRecord record(payment);
            record.setText(SalesRecord::Field::OriginalOwner, user);
            record.setText(SalesRecord::Field::ActualOwner, receiver);
            record.setFlag(SalesRecord::Field::IsRefund, refund);
            list.append(std::move(record));
        }

        // Expenses are never credited to somebody else; they stay with the user they were reported
        // under.
        SalesRecordList &expenses = out.expensesByUser[user];
        for (const QJsonValue &claim : listOf(entry, "expenses"))
            expenses.append(SalesRecord(claim.toObject()));
    }

    for (qsizetype u = 0; u < users.size(); ++u) {
        const QString &user = users.at(u);
        const QJsonObject &entry = entries.at(u);
        const MovedTotals &movedOut = movedOutByUser.at(u);
        const double excess = excessCashByUser.value(user, 0.0);
        // The lists tested already hold what was credited to this user and no longer what went to
        // others. Someone whose sales all belong to other users therefore gets no summary, unless
        // there is excess cash.
        if (!hasActivity(out.invoicesByUser.value(user), out.paymentsByUser.value(user),
                         out.expensesByUser.value(user))
            && !(excess > 0.0))
            continue;

        UserSummary s;
        s.email = user;
        const QString fullName = ServerText::read(entry, "full_name", lcInvoices()).value_or(QString());
        s.fullName = !fullName.isEmpty() ? fullName : namePart(user);
        s.costCenter = userCostCenters.value(user, kUnknown);
        // With no center known for the user, the first expense claim that names a station supplies
        // it; later claims are not looked at.
        if (s.costCenter == kUnknown) {
            for (const SalesRecord &claim : out.expensesByUser.value(user)) {
                const QString station = ServerText::shown(claim.value(QLatin1StringView("station")), "station", QString());
                if (!station.isEmpty() && station != kUnknown) {
                    s.costCenter = station;
                    break;
                }
            }
        }
        // The server counts a sale under its report user, so what moved away is taken off here and
        // added to the receiver in the last loop. With a server total of 10,000 and a sale of
        // 4,000 credited to another, 6,000 stays here.
        s.totalSales = amount(entry, QStringLiteral("total_sales")) - movedOut.sales;
        s.totalPaidSales = amount(entry, QStringLiteral("total_paid_sales")) - movedOut.paid;
        s.totalCreditSales = amount(entry, QStringLiteral("total_credit_sales")) - movedOut.credit;
        s.totalPayments = amount(entry, QStringLiteral("total_payments")) - movedOut.payments;
        s.totalExpenses = amount(entry, QStringLiteral("total_expenses"));
        s.totalReturns = amount(entry, QStringLiteral("total_returns")) - movedOut.returns;
        s.totalExcessCash = excess;
        s.recomputeNet();
        out.userSummaries.append(s);
    }

    // Puts users with excess cash among the receivers, so that one the report does not name still
    // gets a summary below.
    for (const QString &user : excessCashByUser.keys())
        movedIn[user].excessCash += excessCashByUser.value(user);

    for (const QString &receiver : movedIn.keys()) {
        const MovedTotals m = movedIn.value(receiver);
        if (m.sales <= 0.0 && m.payments <= 0.0 && m.returns <= 0.0 && m.excessCash == 0.0)
            continue;
        // Points into the summary list, and an append could move its elements; it is therefore
        // looked up anew for each receiver and not used after the append below.
        UserSummary *existing = nullptr;
        for (UserSummary &s : out.userSummaries) {
            if (s.email == receiver) {
                existing = &s;
                break;
            }
        }
        // Excess cash is left out of these additions because the summary took it over when it was
        // made; adding it again would count it twice.
        if (existing) {
            existing->totalSales += m.sales;
            existing->totalPaidSales += m.paid;
            existing->totalCreditSales += m.credit;
            existing->totalPayments += m.payments;
            existing->totalReturns += m.returns;
            existing->recomputeNet();
            continue;
        }
        // A receiver with no summary so far, such as one the report does not name: the figures are
        // the moved amounts alone, and the name comes from the key.
        UserSummary s;
        s.email = receiver;
        s.fullName = namePart(receiver);
        s.costCenter = userCostCenters.value(receiver, kUnknown);
        s.totalSales = m.sales;
        s.totalPaidSales = m.paid;
        s.totalCreditSales = m.credit;
        s.totalPayments = m.payments;
        s.totalReturns = m.returns;
        s.totalExcessCash = m.excessCash;
        s.recomputeNet();
        out.userSummaries.append(s);
    }

    // Has to come after the moved amounts are in, since the groups copy the figures and do not
    // follow later changes to a user summary.
    out.costCenterSummaries = costCenterSummaries(out.userSummaries);
    return out;
}

SalesOrderedMap<CostCenterSummary> costCenterSummaries(const QList<UserSummary> &summaries)
{
    SalesOrderedMap<CostCenterSummary> out;
    for (const UserSummary &s : summaries) {
        // Users without a center are grouped under the unknown one, so their amounts still appear
        // in the sums. Those marked "No Transactions" form no group.
        const QString center = s.costCenter.isEmpty() ? kUnknown : s.costCenter;
        if (center == QLatin1String("No Transactions"))
            continue;
        out[center].add(s);
    }
    return out;
}

} // namespace SalesRecords
