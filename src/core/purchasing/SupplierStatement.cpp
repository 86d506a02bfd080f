/*
 * Asks the server for one supplier's statement, turns the reply into an ordered and filtered
 * SupplierStatement, and searches it. read() rejects failed replies and passes the rest to
 * readMessage(), which reads the totals, drops entries without an amount, works out what is paid
 * on each invoice and sorts both lists. Sort keys are built in step with the kept entries, so a
 * key and its entry share a position until sortByKeys() applies the order. StatementSearch::run()
 * returns positions in those sorted lists, so sorting again after a search makes its result stale.
 */
#include "core/purchasing/SupplierStatement.h"

#include "core/format/Json.h"

#include <QJsonArray>
#include <algorithm>
#include <tuple>
#include <vector>

namespace {

const QLatin1String kTotal("total_amount");
const QLatin1String kPaid("paid_amount");
const QLatin1String kPostingDate("posting_date");

// Missing (or null) is 0; a number is itself; anything else fails.
bool strictNumber(const QJsonObject &o, QLatin1String key, double *out, QString *error)
{
    // Text holding digits, such as "12", is not a JSON number and fails too. On failure *out keeps
    // its earlier value.
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) {
        *out = 0.0;
        return true;
    }
    if (v.isDouble()) {
        *out = v.toDouble();
        return true;
    }
    if (error)
        *error = QStringLiteral("Invalid value for %1: %2").arg(key, Json::anyText(v));
    return false;
}

// Missing or null counts as an empty list, and any other non-array fails. Only the container is
// checked: in readMessage() an element that is not an object becomes an empty one, whose amount
// reads as 0, and is dropped there.
bool strictList(const QJsonObject &o, QLatin1String key, QJsonArray *out, QString *error)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) {
        *out = QJsonArray();
        return true;
    }
    if (v.isArray()) {
        *out = v.toArray();
        return true;
    }
    if (error)
        *error = QStringLiteral("Invalid list for %1").arg(key);
    return false;
}

// Sorts positions instead of entries, then copies the entries across in that order: keys {2, 0, 1}
// give the order {1, 2, 0}. keys[i] must belong to list[i], and there must be a key for each
// entry.
template <typename Key>
void sortByKeys(QList<QJsonObject> &list, const std::vector<Key> &keys)
{
    std::vector<int> order(size_t(list.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    QList<QJsonObject> sorted;
    sorted.reserve(list.size());
    for (int i : order)
        sorted.append(list.at(i));
    list = std::move(sorted);
}

// Dated before undated, newer first.
std::pair<int, qint64> newestFirstKey(const QJsonObject &o)
{
    // The date is negated so that an ascending sort puts the newest first. The leading 0 or 1 is
    // compared before it, which keeps undated entries last whatever their neighbours' dates are.
    const QJsonValue v = o.value(kPostingDate);
    const std::optional<qint64> d = SupplierStatement::dateKey(v.isString() ? v.toString() : Json::anyText(v));
    return d ? std::pair<int, qint64>{0, -*d} : std::pair<int, qint64>{1, 0};
}

// A missing or null member does not match. run() handles the empty query itself, so such entries
// still appear when nothing is searched for.
bool contains(const QJsonObject &o, QLatin1String key, const QString &query)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return false;
    return Json::anyText(v).contains(query, Qt::CaseInsensitive);
}

} // namespace

ApiRequest SupplierStatement::request(const QString &baseUrl, const ApiCredentials &credentials, const QString &supplier,
                                      const QDateTime &start, const QDateTime &end)
{
    ApiRequest req = ApiRequest::get(QString::fromLatin1(kFunction), CredentialStyle::Token);
    req.contentTypeJson = false;
    req.baseUrl = baseUrl;
    req.credentials = credentials;
    req.timeout = kReadTimeout;
    // Only the calendar dates are sent; the time of day in start and end is dropped.
    req.withQuery(QStringLiteral("supplier"), supplier)
        .withQuery(QStringLiteral("from_date"), start.date().toString(QStringLiteral("yyyy-MM-dd")))
        .withQuery(QStringLiteral("to_date"), end.date().toString(QStringLiteral("yyyy-MM-dd")));
    return req;
}

std::optional<SupplierStatement> SupplierStatement::read(const ApiReply &reply, QString *error)
{
    // Tested before ok(), so these replies are reported by their status number and errorMessage is
    // not consulted.
    if (reply.answeredWithStatus()) {
        *error = QStringLiteral("Exception: Failed to load statement: ") + QString::number(reply.httpStatus);
        return std::nullopt;
    }
    if (!reply.ok()) {
        *error = reply.errorMessage.isEmpty() ? apiErrorText(reply.error) : reply.errorMessage;
        return std::nullopt;
    }
    if (!reply.json.isObject()) {
        *error = QStringLiteral("The answer is not an object");
        return std::nullopt;
    }
    return readMessage(reply.message(), error);
}

std::optional<SupplierStatement> SupplierStatement::readMessage(const QJsonValue &message, QString *error)
{
    if (!message.isObject()) {
        *error = QStringLiteral("The statement is missing from the answer");
        return std::nullopt;
    }
    SupplierStatement s;
    s.data = message.toObject();
    // Stops at the first bad total, so the error names that member.
    if (!strictNumber(s.data, QLatin1String("balance_brought_forward"), &s.balanceBroughtForward, error) ||
        !strictNumber(s.data, QLatin1String("grand_total_amount"), &s.grandTotalAmount, error) ||
        !strictNumber(s.data, QLatin1String("total_paid_amount"), &s.totalPaidAmount, error) ||
        !strictNumber(s.data, QLatin1String("outstanding_amount"), &s.outstandingAmount, error))
        return std::nullopt;

    QJsonArray invoiceData;
    QJsonArray paymentData;
    if (!strictList(s.data, QLatin1String("purchase_invoice_data"), &invoiceData, error) ||
        !strictList(s.data, QLatin1String("payments"), &paymentData, error))
        return std::nullopt;

    // The order keys are taken while separating, so that each entry is read once.
    s.invoices.reserve(invoiceData.size());
    // Runs parallel to s.invoices: each pass of the loop adds to both or to neither. A skip placed
    // between the two appends would give later invoices the wrong key.
    std::vector<std::tuple<int, int, qint64, double>> invoiceKeys;
    invoiceKeys.reserve(size_t(invoiceData.size()));
    for (const QJsonValue &v : std::as_const(invoiceData)) {
        QJsonObject inv = v.toObject();
        double total = 0.0;
        double serverPaid = 0.0;
        if (!strictNumber(inv, kTotal, &total, error) || !strictNumber(inv, kPaid, &serverPaid, error))
            return std::nullopt;
        // Both amounts are read before this skip, so a malformed paid_amount fails the load even
        // on an invoice that would be dropped. Negative totals are kept.
        if (total == 0.0)
            continue;
        const QString st = status(inv);
        // The status decides, not the server's figure alone. With a total of 1000 and a
        // paid_amount of 400, "paid" gives 1000, "partly paid" gives 400 and any other status
        // gives 0, leaving 0, 600 and 1000 outstanding.
        const double paid = st == QLatin1String("paid") ? total : st == QLatin1String("partly paid") ? serverPaid : 0.0;
        const auto [undated, date] = newestFirstKey(inv);
        invoiceKeys.emplace_back(statusRank(st), undated, date, -total);
        // Changes the copy only; s.data still holds the entry as the server sent it.
        inv.insert(kPaid, paid);
        inv.insert(QStringLiteral("outstanding"), total - paid);
        s.invoices.append(std::move(inv));
    }
    s.payments.reserve(paymentData.size());
    std::vector<std::pair<int, qint64>> paymentKeys;
    paymentKeys.reserve(size_t(paymentData.size()));
    for (const QJsonValue &v : std::as_const(paymentData)) {
        QJsonObject p = v.toObject();
        double paid = 0.0;
        if (!strictNumber(p, kPaid, &paid, error))
            return std::nullopt;
        if (paid > 0) {
            paymentKeys.push_back(newestFirstKey(p));
            s.payments.append(std::move(p));
        }
    }
    sortByKeys(s.invoices, invoiceKeys);
    sortByKeys(s.payments, paymentKeys);
    return s;
}

QString SupplierStatement::status(const QJsonObject &invoice)
{
    // Case is folded but spaces are not trimmed, so a padded status matches none of the known ones
    // and ranks last.
    return Json::anyText(invoice.value(QLatin1String("status"))).toLower();
}

int SupplierStatement::statusRank(const QString &lowerStatus)
{
    if (lowerStatus == QLatin1String("unpaid"))
        return 0;
    if (lowerStatus == QLatin1String("partly paid"))
        return 1;
    if (lowerStatus == QLatin1String("paid"))
        return 2;
    return 3;
}

// The key is the Julian day times 86400000 plus the milliseconds since midnight, so "2000-01-01
// 00:00:01" gives 2451545 * 86400000 + 1000. A bare date counts as midnight. The date and clock
// time are used as written, without conversion between time zones.
std::optional<qint64> SupplierStatement::dateKey(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            return d.toJulianDay() * 86400000LL;
    }
    QString withT = t;
    // Puts "date time" into the ISO form with a T before parsing.
    if (withT.size() > 10 && withT.at(10) == u' ')
        withT[10] = u'T';
    QDateTime dt = QDateTime::fromString(withT, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // Text that fails as a date-time gets a last try as a date alone, and then sorts as
        // midnight.
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        return d.toJulianDay() * 86400000LL;
    }
    return dt.date().toJulianDay() * 86400000LL + dt.time().msecsSinceStartOfDay();
}

// Builds the same key as readMessage(); a change to the order has to be made in both places.
void SupplierStatement::sortInvoices(QList<QJsonObject> &invoices)
{
    // Rank, then dated before undated and newer first, then the larger total.
    using Key = std::tuple<int, int, qint64, double>;
    std::vector<Key> keys;
    keys.reserve(size_t(invoices.size()));
    for (const QJsonObject &inv : std::as_const(invoices)) {
        const auto [undated, date] = newestFirstKey(inv);
        keys.emplace_back(statusRank(status(inv)), undated, date, -Json::number(inv.value(kTotal)));
    }
    sortByKeys(invoices, keys);
}

void SupplierStatement::sortPayments(QList<QJsonObject> &payments)
{
    std::vector<std::pair<int, qint64>> keys;
    keys.reserve(size_t(payments.size()));
    for (const QJsonObject &p : std::as_const(payments))
        keys.push_back(newestFirstKey(p));
    sortByKeys(payments, keys);
}

StatementSearch StatementSearch::run(const SupplierStatement &statement, const QString &text)
{
    // Text made only of spaces becomes an empty query, which selects every row.
    const QString query = text.toLower().trimmed();
    StatementSearch out;
    out.invoices.reserve(statement.invoices.size());
    out.payments.reserve(statement.payments.size());
    for (int i = 0; i < statement.invoices.size(); ++i) {
        const QJsonObject &inv = statement.invoices.at(i);
        if (query.isEmpty() || contains(inv, QLatin1String("invoice_name"), query) || contains(inv, QLatin1String("remarks"), query))
            out.invoices.append(i);
    }
    for (int i = 0; i < statement.payments.size(); ++i) {
        const QJsonObject &p = statement.payments.at(i);
        if (query.isEmpty() || contains(p, QLatin1String("payment_entry_name"), query) ||
            contains(p, QLatin1String("particulars"), query))
            out.payments.append(i);
    }
    return out;
}
