#include "core/accounts/StatementLedger.h"

#include "core/documents/ServerText.h"
#include "core/format/Cents.h"
#include "core/format/Json.h"
#include "core/platform/Logging.h"

#include <QHash>
#include <QJsonArray>
#include <QLocale>
#include <cstdlib>

namespace {

QString textOf(const QJsonObject &o, const char *key)
{
    return Json::anyText(o.value(QLatin1String(key)));
}

// A text the ledger shows or prints: a value of another kind (the number -1)
// is no such text and reads as a missing one.
QString shownText(const QJsonObject &o, const char *key)
{
    return ServerText::shown(o, key, QString());
}

// The voucher an entry belongs to. Entries are summed per voucher number, and
// a number of another kind is still its own voucher's, though it is shown as
// missing: it keys its own group by its kind and value, so it never merges
// with entries that have no voucher number or with another voucher.
QString voucherKey(const QJsonObject &entry)
{
    const QJsonValue v = entry.value(QLatin1String("voucher_no"));
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty()))
        return QString();
    if (v.isString())
        return QStringLiteral("t") + v.toString();
    return QStringLiteral("o") + Json::anyText(v);
}

// The statement writes amounts to the cent, so its running balances and
// totals are worked in cents: each is then the sum of the figures shown.
qint64 cents(double amount)
{
    return Cents::of(amount);
}

} // namespace

QJsonObject StatementLedgerRow::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("date"), date);
    o.insert(QStringLiteral("voucher_type"), voucherType);
    o.insert(QStringLiteral("voucher_no"), voucherNo);
    o.insert(QStringLiteral("remarks"), remarks);
    o.insert(QStringLiteral("cost_center"), costCenter);
    o.insert(QStringLiteral("debit"), debit);
    o.insert(QStringLiteral("credit"), credit);
    o.insert(QStringLiteral("balance"), balance);
    return o;
}

double StatementLedger::totalDebit() const
{
    qint64 sum = 0;
    for (const StatementLedgerRow &r : transactions)
        sum = Cents::plus(sum, cents(r.debit));
    return Cents::amount(sum);
}

double StatementLedger::totalCredit() const
{
    qint64 sum = 0;
    for (const StatementLedgerRow &r : transactions)
        sum = Cents::plus(sum, cents(r.credit));
    return Cents::amount(sum);
}

double StatementLedger::toDouble(const QJsonValue &v)
{
    return Json::number(v, 0.0);
}

StatementLedger StatementLedger::process(const std::optional<QJsonObject> &message)
{
    StatementLedger out;
    if (!message)
        return out;
    const QJsonObject &m = *message;
    const qint64 opening = cents(toDouble(m.value(QStringLiteral("balance_brought_forward"))));
    const qint64 invoiced = cents(toDouble(m.value(QStringLiteral("grand_total_amount"))));
    const qint64 paid = cents(toDouble(m.value(QStringLiteral("total_paid_amount"))));
    out.openingBalance = Cents::amount(opening);
    out.totalInvoiced = Cents::amount(invoiced);
    out.totalPaid = Cents::amount(paid);
    out.outstandingAmount = Cents::amount(cents(toDouble(m.value(QStringLiteral("outstanding_amount")))));
    out.closingBalance = Cents::amount(Cents::plus(Cents::plus(opening, invoiced), -paid));

    // The server sends lists of objects; anything else is read as no entries.
    const QJsonArray entries = m.value(QStringLiteral("gl_entries")).toArray();
    if (entries.isEmpty())
        return out;

    QHash<QString, QString> costCenters;
    for (const QJsonValue &v : m.value(QStringLiteral("sales_invoice_data")).toArray()) {
        const QJsonObject inv = v.toObject();
        const QString name = textOf(inv, "invoice_name");
        if (!name.isEmpty())
            costCenters.insert(name, shownText(inv, "cost_center"));
    }

    struct Group
    {
        StatementLedgerRow row;
        qint64 debit = 0;
        qint64 credit = 0;
    };
    QHash<QString, Group> groups;
    QStringList order;
    for (const QJsonValue &v : entries) {
        const QJsonObject e = v.toObject();
        const double debit = toDouble(e.value(QStringLiteral("debit")));
        const double credit = toDouble(e.value(QStringLiteral("credit")));
        if (debit == 0.0 && credit == 0.0)
            continue;
        const QString key = voucherKey(e);
        const QString voucherNo = shownText(e, "voucher_no");
        const QString remarks = shownText(e, "remarks");
        QString costCenter = shownText(e, "cost_center");
        if (costCenter.isEmpty() && !voucherNo.isEmpty() && costCenters.contains(voucherNo))
            costCenter = costCenters.value(voucherNo);

        auto it = groups.find(key);
        if (it == groups.end()) {
            Group g;
            g.row.date = shownText(e, "posting_date");
            g.row.voucherType = shownText(e, "voucher_type");
            g.row.voucherNo = voucherNo;
            g.row.remarks = remarks;
            g.row.costCenter = costCenter;
            it = groups.insert(key, g);
            order.append(key);
        }
        it->debit = Cents::plus(it->debit, cents(debit));
        it->credit = Cents::plus(it->credit, cents(credit));
        QString &joined = it->row.remarks;
        if (!remarks.isEmpty() && remarks != joined) {
            if (joined.isEmpty())
                joined = remarks;
            else if (!joined.contains(remarks))
                joined += QStringLiteral(", ") + remarks;
        }
    }

    qint64 running = opening;
    for (const QString &key : order) {
        const Group &g = groups[key];
        StatementLedgerRow row = g.row;
        row.debit = Cents::amount(g.debit);
        row.credit = Cents::amount(g.credit);
        running = Cents::plus(running, g.debit - g.credit);
        row.balance = Cents::amount(running);
        out.transactions.append(row);
        qCDebug(lcCustomers).noquote() << QStringLiteral("Grouped: %1 %2 | Debit: %3 | Credit: %4 | Net: %5 | Balance: %6")
                                              .arg(row.voucherType, row.voucherNo)
                                              .arg(row.debit)
                                              .arg(row.credit)
                                              .arg(row.debit - row.credit)
                                              .arg(row.balance);
    }
    return out;
}

QString StatementLedger::formatAmount(double amount)
{
    return Cents::format(amount);
}

QString StatementLedger::formatCurrencyWithSign(bool owes, double amount)
{
    // The sign stands against its number ("-1,234"), as in every other amount
    // of the program, so "UGX -1,234" reads as one figure.
    const qint64 magnitude = std::abs(Cents::of(amount));
    return Cents::text(owes ? -magnitude : magnitude);
}

QString StatementLedger::formatDate(const QString &isoText)
{
    const QString t = isoText.trimmed();
    if (t.isEmpty())
        return QString();
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid()) {
            // "2025-01-31 10:15:00": a blank in place of the "T".
            QString withT = t;
            if (withT.size() > 10 && withT.at(10) == u' ')
                withT[10] = u'T';
            dt = QDateTime::fromString(withT, Qt::ISODateWithMs);
        }
        d = dt.date();
    }
    if (!d.isValid())
        return QString();
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(d, QStringLiteral("dd/MM/yy"));
}

QString StatementLedger::formatLongDate(const QDate &date)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dd MMM yyyy"));
}

QString StatementLedger::fileName(const QString &partyName, const QDateTime &start, const QDateTime &end)
{
    QString party;
    party.reserve(partyName.size());
    for (const QChar c : partyName) {
        const bool bad = c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c);
        party.append(bad ? QChar(u'_') : c);
    }
    // A leading dot would hide the file on most desktops.
    while (party.startsWith(u'.'))
        party.remove(0, 1);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    return party + QStringLiteral("_Customer_Statement_") + en.toString(start.date(), QStringLiteral("yyyyMMdd")) +
           QStringLiteral("_to_") + en.toString(end.date(), QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf");
}
