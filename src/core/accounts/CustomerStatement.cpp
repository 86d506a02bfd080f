/*
 * Turns the server's statement message into what a customer's statement shows.
 * separateInvoicesAndPayments reads both lists, drops rows outside the period, moves rows to the
 * list their name mark calls for, then de-duplicates the invoices and sorts both lists. The search
 * filters, the payment grouping and the text helpers work on such rows afterwards and read amounts
 * leniently, because the split has already refused those that are not numbers. No state is kept
 * between calls: each function builds its result from its arguments, and dates are compared in
 * local time.
 */
#include "core/accounts/CustomerStatement.h"
#include "core/format/Cents.h"

#include "core/format/Json.h"
#include "core/platform/Logging.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace CustomerStatement {

namespace {

// These marks inside a row's name decide its list, whichever list the server sent it in. A name
// with neither mark, or with both, stays in the list it came in.
const char *kInvoiceMark = "ACC-SINV";
const char *kPaymentMark = "ACC-PAY";

// An amount as the split accepts it: missing or null is 0, a number is read,
// anything else (a numeric text included) fails.
std::optional<double> strictAmount(const QJsonObject &row, const char *key)
{
    const QJsonValue v = row.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return 0.0;
    // A text such as "12.50" ends here, and the caller then fails the whole split instead of
    // showing a statement with a wrong amount.
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

// Both bounds belong to the period. An unreadable date answers false, so the caller keeps the row;
// `readable` lets it tell that case from a date inside the period.
bool outsidePeriod(const QString &dateText, const QDateTime &start, const QDateTime &end, bool *readable)
{
    const std::optional<QDateTime> d = readPostingDate(dateText);
    *readable = d.has_value();
    return d && (*d < start || *d > end);
}

bool readList(const QJsonObject &message, const char *key, QJsonArray *out, QString *error)
{
    const QJsonValue v = message.value(QLatin1String(key));
    // A missing or null list counts as empty, so a customer without payments is no error. `error`
    // is written only on failure.
    if (v.isUndefined() || v.isNull()) {
        *out = {};
        return true;
    }
    if (!v.isArray()) {
        *error = QStringLiteral("%1 is not a list").arg(QLatin1String(key));
        return false;
    }
    *out = v.toArray();
    return true;
}

} // namespace

QDateTime getStartOfWeek(const QDateTime &date)
{
    const QDate d = date.date();
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday): a Wednesday goes back 2 days, a Sunday 6, a
    // Monday none.
    return QDateTime(d.addDays(-(d.dayOfWeek() - 1)), QTime(0, 0));
}

QDateTime getEndOfWeek(const QDateTime &date)
{
    const QDateTime start = getStartOfWeek(date);
    // Adds calendar days and sets midnight anew, so a clock change within the week does not shift
    // the hour.
    return QDateTime(start.date().addDays(6), QTime(0, 0));
}

QString requestDate(const QDateTime &date)
{
    return date.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString textOf(const QJsonObject &row, const char *key)
{
    return Json::text(row.value(QLatin1String(key)));
}

double amountOf(const QJsonObject &row, const char *key)
{
    const QJsonValue v = row.value(QLatin1String(key));
    // A value of another type becomes 0 without a sign of it; where that must be noticed,
    // strictAmount is the one to use.
    return v.isDouble() ? v.toDouble() : 0.0;
}

double figure(const QJsonObject &message, const char *key)
{
    const QJsonValue v = message.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : 0.0;
}

double outstanding(const QJsonObject &message)
{
    // In cents, as the figures it is made of are shown: it is then their sum.
    const qint64 opening = Cents::of(figure(message, "balance_brought_forward"));
    const qint64 invoiced = Cents::of(figure(message, "grand_total_amount"));
    const qint64 paid = Cents::of(figure(message, "total_paid_amount"));
    // Opening 100.10, invoiced 50.25 and paid 30.00 give 10010 + 5025 - 3000 = 12035 cents, that
    // is 120.35. The result is negative when more was paid than owed.
    return Cents::amount(Cents::plus(Cents::plus(opening, invoiced), -paid));
}

std::optional<QDateTime> readPostingDate(const QString &text)
{
    const QString t = text.trimmed();
    // The length picks the form: exactly 10 characters are a date alone, more are a date with a
    // time. Unpadded dates such as "2024-3-5" are too short and do not read.
    if (t.size() < 10)
        return std::nullopt;
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        return QDateTime(d, QTime(0, 0));
    }
    // "2024-03-05 14:30:00" becomes "2024-03-05T14:30:00". Index 10 exists, since shorter texts
    // have already returned.
    QString iso = t;
    if (iso.at(10) == u' ')
        iso[10] = u'T';
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(iso, Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    // A text with a UTC offset is brought to local time, like the dates without a time. This can
    // change its day: 23:30 UTC on 5 March is 01:30 on 6 March at UTC+2.
    return dt.toLocalTime();
}

int parseTimeString(const QString &text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() < 2)
        return 0;
    // A bad piece costs only its own share: "09:xx:15" gives 9 * 3600 + 0 + 15 = 32415.
    auto piece = [&parts](int i) {
        bool ok = false;
        const int v = parts.at(i).toInt(&ok);
        return ok ? v : 0;
    };
    const int seconds = parts.size() > 2 ? piece(2) : 0;
    return piece(0) * 3600 + piece(1) * 60 + seconds;
}

// `error` must point to a string, as it is written without a check. A single bad row fails the
// whole split; no partial lists are returned.
std::optional<Split> separateInvoicesAndPayments(const QJsonObject &message, const QDateTime &start,
                                                 const QDateTime &end, QString *error)
{
    QJsonArray invoiceRows;
    QJsonArray paymentRows;
    if (!readList(message, "sales_invoice_data", &invoiceRows, error) || !readList(message, "payments", &paymentRows, error))
        return std::nullopt;

    qCDebug(lcCustomers).noquote() << "=== FILTERING TRANSACTIONS BY DATE RANGE ===";
    qCDebug(lcCustomers).noquote() << "Date Range:" << requestDate(start) << "to" << requestDate(end);

    // Each loop below can add to both lists, so sorting and de-duplication have to wait until both
    // have run.
    QList<QJsonObject> invoices;
    QList<QJsonObject> payments;
    for (const QJsonValue &v : std::as_const(invoiceRows)) {
        if (!v.isObject()) {
            *error = QStringLiteral("an invoice row is not an object");
            return std::nullopt;
        }
        const QJsonObject row = v.toObject();
        const QString name = textOf(row, "invoice_name");
        const QString date = textOf(row, "posting_date");
        // Read before the period is checked, so an amount that is not a number fails the split
        // even when its row lies outside the period.
        const std::optional<double> amount = strictAmount(row, "invoice_total");
        if (!amount) {
            *error = QStringLiteral("the total of invoice %1 is not a number").arg(name);
            return std::nullopt;
        }
        bool readable = false;
        if (outsidePeriod(date, start, end, &readable)) {
            qCDebug(lcCustomers).noquote() << "Skipping invoice" << name << "- date" << date << "outside range";
            continue;
        }
        // Only logged: the row goes on and is kept in spite of its date.
        if (!readable)
            qCDebug(lcCustomers).noquote() << "Error parsing date:" << date;
        // Only zero is dropped; negative amounts stay.
        if (*amount == 0)
            continue;
        if (name.contains(QLatin1String(kInvoiceMark)) || !name.contains(QLatin1String(kPaymentMark))) {
            invoices.append(row);
            qCDebug(lcCustomers).noquote() << "Added invoice:" << name << "-" << date;
        } else {
            // A payment entry listed among the invoices.
            QJsonObject p = row;
            // The row keeps its invoice members and gains those of a payment, so that
            // filterPayments and groupPaymentsById, which look for these keys, find it.
            p.insert(QStringLiteral("payment_entry_name"), name);
            p.insert(QStringLiteral("paid_amount"), *amount);
            // As it came: the cards read it, a number in its place shown as missing.
            p.insert(QStringLiteral("particulars"), row.value(QLatin1String("remarks")));
            p.insert(QStringLiteral("mode_of_payment"), QStringLiteral("Unknown"));
            p.insert(QStringLiteral("posting_date"), date);
            payments.append(p);
            qCDebug(lcCustomers).noquote() << "Added payment from invoice:" << name << "-" << date;
        }
    }
    for (const QJsonValue &v : std::as_const(paymentRows)) {
        if (!v.isObject()) {
            *error = QStringLiteral("a payment row is not an object");
            return std::nullopt;
        }
        const QJsonObject row = v.toObject();
        const QString name = textOf(row, "payment_entry_name");
        const QString date = textOf(row, "posting_date");
        const std::optional<double> amount = strictAmount(row, "paid_amount");
        if (!amount) {
            *error = QStringLiteral("the amount of payment %1 is not a number").arg(name);
            return std::nullopt;
        }
        bool readable = false;
        if (outsidePeriod(date, start, end, &readable)) {
            qCDebug(lcCustomers).noquote() << "Skipping payment" << name << "- date" << date << "outside range";
            continue;
        }
        if (!readable)
            qCDebug(lcCustomers).noquote() << "Error parsing payment date:" << date;
        if (*amount == 0)
            continue;
        // The mirror of the invoice rule: only a name with the invoice mark and without the
        // payment mark leaves this list.
        if (name.contains(QLatin1String(kPaymentMark)) || !name.contains(QLatin1String(kInvoiceMark))) {
            payments.append(row);
            qCDebug(lcCustomers).noquote() << "Added payment entry:" << name << "-" << date;
        } else {
            // An invoice listed among the payments.
            QJsonObject inv;
            // Built from an empty object, so the row has just these five members. Without a
            // posting_time it sorts as midnight among invoices of the same date.
            inv.insert(QStringLiteral("invoice_name"), name);
            inv.insert(QStringLiteral("invoice_total"), *amount);
            inv.insert(QStringLiteral("posting_date"), date);
            inv.insert(QStringLiteral("status"), QStringLiteral("paid"));
            inv.insert(QStringLiteral("remarks"), row.value(QLatin1String("particulars")));
            invoices.append(inv);
            qCDebug(lcCustomers).noquote() << "Added invoice from payment:" << name << "-" << date;
        }
    }

    Split out;
    // De-duplicating first means that the earliest row of a name wins in the order of arrival,
    // with the server's invoice list ahead of rows moved over from the payments. Payments may
    // repeat a number; groupPaymentsById adds those up.
    out.invoices = sortByDateTimeDesc(deduplicateInvoicesByName(invoices));
    out.payments = sortByDateTimeDesc(payments);
    qCDebug(lcCustomers).noquote() << "=== FILTERING RESULTS ===";
    qCDebug(lcCustomers).noquote() << "Invoices after filtering:" << out.invoices.size();
    qCDebug(lcCustomers).noquote() << "Payments after filtering:" << out.payments.size();
    return out;
}

QList<QJsonObject> deduplicateInvoicesByName(const QList<QJsonObject> &rows)
{
    QList<QJsonObject> out;
    QSet<QString> seen;
    for (const QJsonObject &row : rows) {
        const QString name = textOf(row, "invoice_name");
        // The name is recorded only after the zero check, so a zero row does not shut out a later
        // row of the same name with an amount. Names are compared with regard to case.
        if (name.isEmpty() || amountOf(row, "invoice_total") == 0 || seen.contains(name))
            continue;
        seen.insert(name);
        out.append(row);
    }
    return out;
}

QList<QJsonObject> sortByDateTimeDesc(const QList<QJsonObject> &rows)
{
    // An unreadable date compares equal to every row, which no sort can honour
    // consistently; such rows keep their places and the rest are ordered.
    struct Keyed
    {
        // The keys are parsed once per row here instead of in every comparison of the sort.
        QDateTime date;
        int time;
        QJsonObject row;
    };
    // `positions` and `keyed` grow together: entry k of one belongs to entry k of the other until
    // the sort reorders `keyed`.
    QList<int> positions;
    std::vector<Keyed> keyed;
    for (int i = 0; i < rows.size(); ++i) {
        const std::optional<QDateTime> d = readPostingDate(textOf(rows.at(i), "posting_date"));
        if (!d)
            continue;
        const QString t = textOf(rows.at(i), "posting_time");
        positions.append(i);
        keyed.push_back({*d, parseTimeString(t.isEmpty() ? QStringLiteral("00:00:00") : t), rows.at(i)});
    }
    // Stable, so rows equal in date and time keep their incoming order. The time decides only
    // between equal dates.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.date != b.date)
            return a.date > b.date;
        return a.time > b.time;
    });
    QList<QJsonObject> out = rows;
    // The sorted rows fill the readable places from the top. For 5 March, unreadable, 9 March the
    // places are 0 and 2, and the result is 9 March, unreadable, 5 March.
    for (int k = 0; k < positions.size(); ++k)
        out[positions.at(k)] = keyed.at(static_cast<size_t>(k)).row;
    return out;
}

QList<QJsonObject> filterInvoices(const QList<QJsonObject> &invoices, const QString &text)
{
    const QString q = text.toLower().trimmed();
    if (q.isEmpty())
        return invoices;
    QList<QJsonObject> out;
    for (const QJsonObject &row : invoices) {
        // Zero rows are left out only while a search is active; an empty search returns the list
        // untouched.
        if (amountOf(row, "invoice_total") == 0)
            continue;
        if (textOf(row, "invoice_name").toLower().contains(q) || textOf(row, "remarks").toLower().contains(q))
            out.append(row);
    }
    return out;
}

QList<QJsonObject> filterPayments(const QList<QJsonObject> &payments, const QString &text)
{
    const QString q = text.toLower().trimmed();
    if (q.isEmpty())
        return payments;
    QList<QJsonObject> out;
    for (const QJsonObject &row : payments) {
        if (amountOf(row, "paid_amount") == 0)
            continue;
        // `particulars` also finds payments that came from the invoice list, because the split
        // copies their remarks there.
        if (textOf(row, "payment_entry_name").toLower().contains(q) || textOf(row, "particulars").toLower().contains(q))
            out.append(row);
    }
    return out;
}

QList<QJsonObject> groupPaymentsById(const QList<QJsonObject> &rows)
{
    QList<QJsonObject> groups;
    // Maps a payment number to its position in `groups`; a position stays valid when the list
    // grows, which a pointer might not.
    QHash<QString, int> index;
    for (const QJsonObject &row : rows) {
        const QString key = textOf(row, "payment_entry_name");
        if (key.isEmpty())
            continue;
        const double amount = amountOf(row, "paid_amount");
        const auto it = index.constFind(key);
        if (it == index.cend()) {
            QJsonObject copy = row;
            // Writes the amount back as a number, so a missing one becomes 0 and the group can be
            // added to.
            copy.insert(QStringLiteral("paid_amount"), amount);
            index.insert(key, static_cast<int>(groups.size()));
            groups.append(copy);
        } else {
            QJsonObject &g = groups[*it];
            // Only the amount changes; the other members stay those of the group's first row. Rows
            // A 100, B 40, A 50 give A 150, B 40.
            g.insert(QStringLiteral("paid_amount"), amountOf(g, "paid_amount") + amount);
        }
    }
    return groups;
}

QString formatTime12Hour(const QString &time)
{
    // The full "00:00:00" stands for no time, while a short "00:00" passes and shows as "12:00
    // AM".
    if (time.isEmpty() || time == QLatin1String("00:00:00"))
        return {};
    const QStringList parts = time.split(u':');
    if (parts.size() < 2)
        return {};
    bool ok = false;
    int hour = parts.at(0).toInt(&ok);
    if (!ok)
        hour = 0;
    int minute = parts.at(1).toInt(&ok);
    if (!ok)
        minute = 0;
    if (hour < 0 || minute < 0)
        return {};
    // Hours 0 and 12 both show as 12; 14 shows as 02. AM or PM is taken from the unreduced hour.
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(shown, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString formatDateTime(const QString &date, const QString &time)
{
    if (date.isEmpty())
        return {};
    // Without a readable date nothing is shown, not even the time. A time inside `date` is not
    // shown either; it has to come in `time`.
    const std::optional<QDateTime> d = readPostingDate(date);
    if (!d)
        return {};
    const QString day = d->date().toString(QStringLiteral("dd/MM/yy"));
    const QString t = formatTime12Hour(time);
    return t.isEmpty() ? day : day + u'\n' + t;
}

QList<TextPiece> highlightPieces(const QString &text, const QString &query)
{
    // Must return here: an empty query would match at every position with length 0, and the loop
    // below would never advance.
    if (query.isEmpty())
        return {{text, false}};
    QList<TextPiece> out;
    qsizetype from = 0;
    for (;;) {
        // The pieces are cut from `text` itself, so they keep its case and join up to it again:
        // "Cash cash-in" with "cash" gives "Cash", " ", "cash", "-in", the first and third marked.
        const qsizetype at = text.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        if (at > from)
            out.append({text.mid(from, at - from), false});
        out.append({text.mid(at, query.size()), true});
        from = at + query.size();
    }
    // The rest after the last match. For an empty text it adds one empty piece, so the result has
    // at least one entry.
    if (from < text.size() || out.isEmpty())
        out.append({text.mid(from), false});
    return out;
}

} // namespace CustomerStatement
