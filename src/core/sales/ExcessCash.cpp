/*
 * Reads the server's answer on excess cash into a total per user, a total per cost center and one
 * list of entries. parse() checks the answer as a whole, chooses the groups that belong to the
 * view and passes each to addGroup(), which brings the entries into one form through
 * entryFromServer() and adds them up. An answer that is no object, reports no success or has an
 * unusable record count gives nullopt; one without groups or user gives an empty result.
 */
#include "core/sales/ExcessCash.h"

#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/platform/Logging.h"
#include "core/format/Whole.h"

#include <QJsonArray>
#include <QSet>
#include <cmath>

namespace ExcessCash {

namespace {

// Also the mark by which addGroup() knows an entry without a cost center, so both places must use
// this same text.
const QString kUnknown = QStringLiteral("Unknown");

// The user's total is the server's own figure, while the cost center totals are summed here from
// the entries. `counted` holds the names already added per center and must be the same object for
// all groups of one answer.
void addGroup(ExcessCashResult &out, QHash<QString, QSet<QString>> &counted, const QJsonObject &group)
{
    const QString user = Json::text(group.value(QLatin1String("user")));
    const double total = Json::number(group.value(QLatin1String("total_excess_cash")));
    if (!user.isEmpty())
        out.byUser[user] = total;
    const QJsonValue entries = group.value(QLatin1String("entries"));
    if (!entries.isArray())
        return;
    for (const QJsonValue &value : entries.toArray()) {
        const QJsonObject entry = entryFromServer(value.toObject(), user);
        out.entries.append(entry);
        const QString center = entry.value(QLatin1String("cost_center")).toString();
        const QString name = entry.value(QLatin1String("name")).toString();
        // Such an entry stays in the list but adds to no center: without a name, a repeat of it
        // could not be told apart.
        if (center == kUnknown || name.isEmpty())
            continue;
        QSet<QString> &names = counted[center];
        if (names.contains(name))
            continue;
        // An entry "E1" of 50 that comes in two groups under one center adds 50 to it, not 100.
        names.insert(name);
        out.byCostCenter[center] += entry.value(QLatin1String("amount")).toDouble();
    }
}

} // namespace

QJsonObject entryFromServer(const QJsonObject &serverEntry, const QString &user)
{
    QJsonObject e;
    // A missing text becomes an empty one, which addGroup() tests for.
    e.insert(QStringLiteral("name"), ServerText::read(serverEntry, "name", lcInvoices()).value_or(QString()));
    e.insert(QStringLiteral("owner"), ServerText::read(serverEntry, "owner", lcInvoices()).value_or(QString()));
    e.insert(QStringLiteral("posting_date"), Json::text(serverEntry.value(QLatin1String("posting_date"))));
    e.insert(QStringLiteral("amount"), Json::number(serverEntry.value(QLatin1String("amount"))));
    const QJsonValue accounts = serverEntry.value(QLatin1String("accounts"));
    const QJsonArray rows = accounts.isArray() ? accounts.toArray() : QJsonArray();
    // Rows sent as a map stay a map: the journal detail scans its values.
    e.insert(QStringLiteral("accounts"), accounts.isObject() ? accounts : QJsonValue(rows));
    // The first row that names a cost center decides for the whole entry, and the full amount goes
    // there.
    QString center = kUnknown;
    for (const QJsonValue &row : rows) {
        const QString c = Json::text(row.toObject().value(QLatin1String("cost_center")));
        if (!c.isEmpty()) {
            center = c;
            break;
        }
    }
    e.insert(QStringLiteral("cost_center"), center);
    e.insert(QStringLiteral("user"), user);
    return e;
}

std::optional<ExcessCashResult> parse(const QJsonValue &messageValue, const std::optional<QString> &ownUser)
{
    if (!messageValue.isObject())
        return std::nullopt;
    const QJsonObject message = messageValue.toObject();
    // Only the JSON value true passes; a missing field, the number 1 or the text "true" counts as
    // failure.
    if (message.value(QLatin1String("success")) != QJsonValue(true)) {
        qCInfo(lcInvoices).noquote() << "Excess cash response success: false";
        return std::nullopt;
    }
    ExcessCashResult out;
    const QJsonValue records = message.value(QLatin1String("total_records"));
    // The count may be missing or null, which leaves recordCount as it was made.
    if (!records.isUndefined() && !records.isNull()) {
        const double n = records.toDouble(std::nan(""));
        // 3.0 passes; 3.5 and the text "3" refuse the whole answer.
        if (!records.isDouble() || std::floor(n) != n || !Whole::fromReal(n)) {
            qCWarning(lcInvoices).noquote() << "Error fetching excess cash: total_records is not a whole number";
            return std::nullopt;
        }
        out.recordCount = *Whole::fromReal(n);
    }

    QHash<QString, QSet<QString>> counted;
    const QJsonValue groups = message.value(QLatin1String("groups"));
    if (groups.isArray()) {
        for (const QJsonValue &g : groups.toArray()) {
            const QJsonObject group = g.toObject();
            const QString user = Json::text(group.value(QLatin1String("user")));
            // Without `ownUser` every group counts; with it, the text must match exactly.
            if (ownUser && user != *ownUser) {
                qCInfo(lcInvoices).noquote() << "Skipping" << user << "- not current user";
                continue;
            }
            addGroup(out, counted, group);
        }
    } else if (message.contains(QLatin1String("user"))) {
        // Here the message itself serves as the one group, with its total and entries at the top
        // level.
        qCInfo(lcInvoices).noquote() << "Processing direct user field...";
        // Another user's excess cash is none of the own view's: it reads as
        // none, as their group in a list of groups does.
        if (ownUser && Json::text(message.value(QLatin1String("user"))) != *ownUser)
            qCInfo(lcInvoices).noquote() << "Skipping" << Json::text(message.value(QLatin1String("user")))
                                         << "- not current user";
        else
            addGroup(out, counted, message);
    } else {
        qCInfo(lcInvoices).noquote() << "No groups or user field found in response";
    }
    return out;
}

} // namespace ExcessCash
