/*
 * Builds the display values of excess-cash entries from their JSON in two stages.
 * keepAccountsOrder needs the raw answer beside the parsed entries, because QJsonObject sorts its
 * keys and loses the order sent; read later turns one entry into Details. The order travels
 * between them inside the entry itself, under kAccountsOrder, and decides which row
 * extractCostCenter meets first. An entry without that member can still be read, its map then
 * being scanned in sorted key order.
 */
#include "core/expenses/ExcessCashJournal.h"

#include "core/format/Json.h"
#include "core/format/JsonMemberOrder.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QSet>

namespace ExcessCashJournal {

namespace {

bool present(const QJsonValue &v)
{
    // 0 and an empty text count as present, so textOr falls back only for missing or null values.
    return !v.isUndefined() && !v.isNull();
}

QString textOr(const QJsonValue &v, const QString &fallback)
{
    return present(v) ? Json::anyText(v) : fallback;
}

} // namespace

void keepAccountsOrder(QList<QJsonObject> &entries, const QByteArray &body)
{
    bool anyMap = false;
    for (const QJsonObject &e : std::as_const(entries))
        anyMap = anyMap || e.value(QLatin1String("accounts")).isObject();
    // Lists keep their order in JSON, so the body is scanned again only when some entry holds a
    // map.
    if (!anyMap)
        return;
    const QHash<QString, QStringList> orders =
        JsonMemberOrder::keysByOwner(body, QStringLiteral("accounts"), QStringLiteral("name"));
    for (QJsonObject &e : entries) {
        if (!e.value(QLatin1String("accounts")).isObject())
            continue;
        const auto it = orders.constFind(e.value(QLatin1String("name")).toString());
        if (it != orders.constEnd())
            e.insert(QLatin1String(kAccountsOrder), QJsonArray::fromStringList(*it));
    }
}

QString extractCostCenter(const QJsonValue &accounts, const QJsonArray &mapOrder)
{
    QList<QJsonValue> rows;
    if (accounts.isArray()) {
        for (const QJsonValue &row : accounts.toArray())
            rows.append(row);
    } else if (accounts.isObject()) {
        // The server's order first; QJsonObject's own (sorted) order only for
        // keys it did not tell.
        const QJsonObject map = accounts.toObject();
        QSet<QString> seen;
        for (const QJsonValue &key : mapOrder) {
            const QString k = key.toString();
            // A told key is used once and only if the map still has it; the loop below then adds
            // the rest, so no row is lost or doubled.
            if (map.contains(k) && !seen.contains(k)) {
                seen.insert(k);
                rows.append(map.value(k));
            }
        }
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!seen.contains(it.key()))
                rows.append(it.value());
        }
    } else {
        return QStringLiteral("N/A");
    }

    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const QString center = textOr(row.value(QLatin1String("cost_center")), QString());
        // Within one row a cost centre wins over the account, even when that account holds "Cash".
        if (!center.isEmpty())
            return center;
        const QString account = textOr(row.value(QLatin1String("account")), QString());
        if (!account.contains(QLatin1String("Cash")))
            continue;
        if (!account.contains(QLatin1String("- KV")))
            return account;
        QString rest = account;
        // The longer part has to go first: "Town Cash - KV" becomes "Town", while removing " - KV"
        // first would leave "Town Cash". An account of just "Cash - KV" lacks the leading blank,
        // so only the second removal applies and gives "Cash".
        rest.remove(QStringLiteral(" Cash - KV"));
        rest.remove(QStringLiteral(" - KV"));
        return rest;
    }
    return QStringLiteral("N/A");
}

QString formatDate(const QJsonValue &value)
{
    if (!present(value))
        return QStringLiteral("N/A");
    const QString text = Json::anyText(value);
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    // The day is taken as the text writes it, without conversion to local time, so a late UTC hour
    // does not move it to the next day.
    QDate day = when.isValid() ? when.date() : QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        return text;
    // The fixed locale keeps month names English whatever the system language is.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("dd MMM yyyy"));
}

Details read(const QJsonObject &entry)
{
    Details d;
    const QJsonValue name = entry.value(QLatin1String("name"));
    d.title = textOr(name, QStringLiteral("Excess Cash"));
    d.journalEntry = textOr(name, QStringLiteral("N/A"));
    d.amount = Json::number(entry.value(QLatin1String("amount")));
    const QJsonValue accounts = entry.value(QLatin1String("accounts"));
    d.costCenter = extractCostCenter(accounts, entry.value(QLatin1String(kAccountsOrder)).toArray());
    d.postedBy = textOr(entry.value(QLatin1String("owner")), QStringLiteral("Unknown"));
    d.postingDate = formatDate(entry.value(QLatin1String("posting_date")));
    // A map serves only the cost centre above; its rows are not listed.
    if (!accounts.isArray())
        return d;
    for (const QJsonValue &value : accounts.toArray()) {
        const QJsonObject row = value.toObject();
        AccountRow r;
        r.account = textOr(row.value(QLatin1String("account")), QStringLiteral("Unknown Account"));
        r.againstAccount = textOr(row.value(QLatin1String("against_account")), QStringLiteral("N/A"));
        const QJsonValue debit = row.value(QLatin1String("debit"));
        const QJsonValue credit = row.value(QLatin1String("credit"));
        r.isDebit = Json::number(debit) > 0;
        // A credit leg carries a debit of 0 beside its credit: it shows the credit.
        r.amount = r.isDebit || !present(credit) ? (present(debit) ? debit : QJsonValue(0)) : credit;
        const QJsonValue currency = row.value(QLatin1String("account_currency"));
        if (present(currency))
            r.currency = Json::anyText(currency);
        d.accounts.append(r);
    }
    return d;
}

} // namespace ExcessCashJournal
