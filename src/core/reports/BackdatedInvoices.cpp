/*
 * Turns the reply to the backdated-invoices request into rows grouped by owner and cost centre,
 * then into the figures of tiles and cards. readAnswer() checks the reply, recovers the users'
 * written order from the raw bytes through WrittenOrder and hands both to group(). group() copies
 * the rows, writes normalised owner and cost centre members into them, narrows them to one viewer
 * if asked, and only then adds up the totals. userTile() and card() read those added members back,
 * so they expect rows that went through group(). Nothing is kept between calls.
 */
#include "core/reports/BackdatedInvoices.h"
#include "core/format/Percent.h"

#include "core/api/ReadFailure.h"
#include "core/documents/ServerText.h"
#include "core/platform/Logging.h"
#include "core/format/Json.h"
#include "core/format/Money.h"
#include "core/format/Whole.h"
#include "core/sales/SalesRecords.h"
#include "core/sales/SalesWorkspaceApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace {

const QString kUnknown = QStringLiteral("Unknown");

// A text member as the report reads it: missing or null give the fallback,
// anything else its text.
QString textOf(const QJsonValue &v, const QString &fallback)
{
    // An empty text does not count as missing: a cost_center of "" is not replaced by "Unknown".
    if (v.isUndefined() || v.isNull())
        return fallback;
    return Json::anyText(v);
}

// The full name of a listed user: `full_name`, else the part of the key
// before "@". A full name that is not a text is a malformed answer.
bool fullNameOf(const QString &key, const QJsonValue &entry, QString *name, QString *error)
{
    if (!entry.isObject()) {
        *error = QStringLiteral("the entry of user %1 is not an object").arg(key);
        return false;
    }
    const QJsonValue full = entry.toObject().value(QLatin1String("full_name"));
    if (full.isUndefined() || full.isNull()) {
        *name = SalesRecords::namePart(key);
        return true;
    }
    // An empty text passes this check and stays an empty name; the part before "@" stands in only
    // for a missing or null full_name.
    if (!full.isString()) {
        *error = QStringLiteral("the full_name of user %1 is not a text").arg(key);
        return false;
    }
    *name = full.toString();
    return true;
}

// The member names of the object at `path` (e.g. message, data) in the order
// the answer writes them: QJsonObject sorts its keys, but the report lists
// users in the server's order. Nothing when the text cannot be followed.
class WrittenOrder
{
public:
    // Holds the text by reference, so the bytes must outlive this object. The position only moves
    // forward: use a fresh object for each keysAt() call.
    explicit WrittenOrder(const QByteArray &text)
        : m_text(text)
    {
    }

    // Goes down one object per path step, skipping the members before the wanted one, and collects
    // names at the last level. For the path message, data and the text
    // {"message":{"status":"success","data":{"b":1,"a":2}}} it passes "message", skips "status",
    // enters "data" and returns b, a. An empty object there gives an empty list, not nullopt.
    std::optional<QStringList> keysAt(const QStringList &path)
    {
        for (qsizetype level = 0;; ++level) {
            if (!enter('{'))
                return std::nullopt;
            QStringList keys;
            bool descended = false;
            // A text that ends early cannot loop here: peek() is false at the end, and the next
            // enter() or string() then fails.
            while (!peek('}')) {
                QString key;
                if (!keys.isEmpty() && !enter(','))
                    return std::nullopt;
                if (!string(&key) || !enter(':'))
                    return std::nullopt;
                // Stops right behind the colon, so the next round's enter('{') meets the member's
                // value. At the last level no name is compared, and every member is collected.
                if (level < path.size() && key == path.at(level)) {
                    descended = true;
                    break;
                }
                keys.append(key);
                if (!skipValue())
                    return std::nullopt;
            }
            if (level == path.size())
                return keys;
            // The object closed without the wanted member, so there is nothing to go down into.
            if (!descended)
                return std::nullopt;
        }
    }

private:
    void blanks()
    {
        while (m_pos < m_text.size() && QByteArrayView(" \t\r\n").contains(m_text.at(m_pos)))
            ++m_pos;
    }
    bool peek(char c)
    {
        blanks();
        return m_pos < m_text.size() && m_text.at(m_pos) == c;
    }
    // Consumes the character only on a match. After a mismatch just the blanks before it are
    // passed, so another character can still be tried.
    bool enter(char c)
    {
        if (!peek(c))
            return false;
        ++m_pos;
        return true;
    }
    // A string token, decoded by the JSON reader itself.
    bool string(QString *out)
    {
        blanks();
        const qsizetype start = m_pos;
        if (!skipString())
            return false;
        const QJsonDocument doc =
            QJsonDocument::fromJson('[' + m_text.mid(start, m_pos - start) + ']');
        if (!doc.isArray() || !doc.array().at(0).isString())
            return false;
        *out = doc.array().at(0).toString();
        return true;
    }
    bool skipString()
    {
        if (m_pos >= m_text.size() || m_text.at(m_pos) != '"')
            return false;
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            // Steps over the escaped character too, so that \" does not end the string. A
            // backslash at the very end moves the position past the size, which the callers' "<"
            // tests tolerate.
            if (m_text.at(m_pos) == '\\')
                ++m_pos;
            else if (m_text.at(m_pos) == '"') {
                ++m_pos;
                return true;
            }
        }
        return false;
    }
    // Moves to the comma or closing bracket that ends the value and leaves it for the caller to
    // read. In [1,{"k":2}],"n" the commas and brackets inside are passed at depth 1 or 2, and it
    // stops at the comma before "n". Brackets are counted, not matched by kind.
    bool skipValue()
    {
        blanks();
        int depth = 0;
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            // Strings are skipped whole, because brackets and commas inside them must not count.
            if (c == '"') {
                if (!skipString())
                    return false;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    return true;
                --depth;
            } else if (c == ',' && depth == 0) {
                return true;
            }
            ++m_pos;
        }
        return false;
    }

    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

// Expects a row annotated by group(), which adds owner_email. A row created by one user and
// assigned to another belongs to both of them.
bool belongsTo(const QJsonObject &row, const QString &viewer)
{
    return row.value(QLatin1String("custom_user")).toString() == viewer
        || row.value(QLatin1String("owner_email")).toString() == viewer;
}

} // namespace

QJsonObject CostCenterGroup::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("total_sales"), totalSales);
    o.insert(QStringLiteral("total_invoices"), totalInvoices);
    o.insert(QStringLiteral("users"), QJsonArray::fromStringList(users));
    return o;
}

// Searches the groups in turn. The pointer refers into this grouping, so it must not be used after
// the grouping is changed or destroyed; nullptr means the owner has no group.
const BackdatedUserGroup *BackdatedGrouping::group(const QString &owner) const
{
    for (const BackdatedUserGroup &g : invoicesByUser)
        if (g.owner == owner)
            return &g;
    return nullptr;
}

QStringList BackdatedGrouping::costCentersBySales() const
{
    QStringList names = costCenterOrder;
    // The stable sort keeps cost centres with equal sales in their order of first appearance, so
    // the list does not depend on the hash's order.
    std::stable_sort(names.begin(), names.end(), [this](const QString &a, const QString &b) {
        return costCenterData.value(a).totalSales > costCenterData.value(b).totalSales;
    });
    return names;
}

namespace Backdated {

ApiRequest request(const QDate &fromDate, const QDate &toDate)
{
    // The workspace's own request for the same function fits the report too.
    return SalesWorkspaceApi::request(kFunction, fromDate, toDate);
}

double toDouble(const QJsonValue &value)
{
    return Json::number(value);
}

bool isReturn(const QJsonObject &row)
{
    const QJsonValue flag = row.value(QLatin1String("is_return"));
    // Only a JSON number counts as the flag. A true or a "1" falls through to the sign test, where
    // a grand_total of -500 is a return and 0 is not.
    if (flag.isDouble() && flag.toDouble() == 1.0)
        return true;
    return toDouble(row.value(QLatin1String("grand_total"))) < 0.0;
}

QString formatCurrency(const QJsonValue &amount)
{
    return Money::formatCurrency(std::abs(Json::number(amount)));
}

BackdatedGrouping group(const QJsonObject &data, const std::optional<QString> &userEmail, QString *error,
                        const QStringList &memberOrder)
{
    BackdatedGrouping g;
    QString failure;
    // Each failure returns a new, empty grouping, so rows gathered before the malformed member
    // never reach the caller. The reason is dropped when no error pointer was given.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return BackdatedGrouping{};
    };

    QHash<QString, qsizetype> groupIndex;
    QStringList keys;
    // Names in memberOrder that the data lacks, and repeated ones, are passed over, so no user's
    // sales are read twice.
    for (const QString &key : memberOrder)
        if (data.contains(key) && !keys.contains(key))
            keys.append(key);
    // Unequal sizes mean memberOrder missed some members. They follow in the sorted order of
    // QJsonObject::keys(), and with an empty memberOrder that is the order of the whole report.
    if (keys.size() != data.size()) {
        for (const QString &key : data.keys())
            if (!keys.contains(key))
                keys.append(key);
    }
    for (const QString &key : std::as_const(keys)) {
        const QJsonValue entry = data.value(key);
        QString fullName;
        if (!fullNameOf(key, entry, &fullName, &failure))
            return fail(failure);
        const QJsonValue sales = entry.toObject().value(QLatin1String("sales"));
        // A user without a sales array adds no rows and is no failure, but the name was already
        // checked: a malformed one rejects the whole answer even here.
        if (!sales.isArray())
            continue;
        for (const QJsonValue &v : sales.toArray()) {
            if (!v.isObject())
                return fail(QStringLiteral("a sale of user %1 is not an object").arg(key));
            QJsonObject row = v.toObject();
            const QString assigned = textOf(row.value(QLatin1String("custom_user")), QString());
            const QString owner = assigned.isEmpty() ? key : assigned;
            const QString costCenter = textOf(row.value(QLatin1String("cost_center")), kUnknown);
            // The added members are written as texts, whatever type the server sent, because the
            // later steps read them with toString(), which gives "" for a number or null.
            row.insert(QStringLiteral("owner_email"), key);
            row.insert(QStringLiteral("original_owner"), key);
            row.insert(QStringLiteral("actual_owner"), owner);
            row.insert(QStringLiteral("owner_name"), fullName);
            row.insert(QStringLiteral("custom_user"), assigned);
            row.insert(QStringLiteral("cost_center"), costCenter);
            row.insert(QStringLiteral("display_cost_center"), costCenter);
            if (!assigned.isEmpty()) {
                QString name = SalesRecords::namePart(assigned);
                // An assignee listed in the answer gets the name of that entry; one who is not
                // listed keeps the part of the key before "@".
                if (data.contains(assigned) && !fullNameOf(assigned, data.value(assigned), &name, &failure))
                    return fail(failure);
                row.insert(QStringLiteral("actual_owner_name"), name);
                g.userDisplayNames.insert(assigned, name);
            } else {
                row.insert(QStringLiteral("actual_owner_name"), fullName);
            }
            auto at = groupIndex.constFind(owner);
            if (at == groupIndex.constEnd()) {
                // Stores the position the new group is about to take. Positions stay right while
                // groups are only appended; the viewer filter below replaces the list, after which
                // this index is no longer used.
                at = groupIndex.insert(owner, g.invoicesByUser.size());
                g.invoicesByUser.append({owner, {}});
            }
            g.invoicesByUser[*at].rows.append(row);
            g.invoices.append(row);
        }
    }

    // Filters the groups and the flat list by the same test, so both hold the same rows. If the
    // viewer created an invoice that is assigned to B, it stays in B's group, now without B's
    // other rows.
    if (userEmail && !userEmail->isEmpty()) {
        const QString viewer = *userEmail;
        QList<BackdatedUserGroup> kept;
        for (const BackdatedUserGroup &ug : std::as_const(g.invoicesByUser)) {
            BackdatedUserGroup mine{ug.owner, {}};
            for (const QJsonObject &row : ug.rows)
                if (belongsTo(row, viewer))
                    mine.rows.append(row);
            if (!mine.rows.isEmpty() || ug.owner == viewer)
                kept.append(mine);
        }
        g.invoicesByUser = kept;
        QList<QJsonObject> rows;
        for (const QJsonObject &row : std::as_const(g.invoices))
            if (belongsTo(row, viewer))
                rows.append(row);
        g.invoices = rows;
    }

    // Runs after the viewer filter, so totals and cost centres cover only the rows kept.
    for (const QJsonObject &row : std::as_const(g.invoices)) {
        const QString name = row.value(QLatin1String("cost_center")).toString();
        // Must come before operator[], which inserts an empty entry and would make each name look
        // known.
        if (!g.costCenterData.contains(name))
            g.costCenterOrder.append(name);
        CostCenterGroup &cc = g.costCenterData[name];
        // A sale of 1000 and a return of -200 give total sales of 1000 and one invoice, not 800:
        // returns are left out, not subtracted. They still add their owner and cost centre, and
        // count in totalCount.
        if (!isReturn(row)) {
            cc.totalSales += toDouble(row.value(QLatin1String("grand_total")));
            cc.totalInvoices += 1;
            g.totalAmount += toDouble(row.value(QLatin1String("grand_total")));
        }
        const QString owner = row.value(QLatin1String("actual_owner")).toString();
        if (!cc.users.contains(owner))
            cc.users.append(owner);
    }
    g.totalCount = int(g.invoices.size());
    return g;
}

BackdatedAnswer readAnswer(const ApiReply &reply, const std::optional<QString> &userEmail)
{
    BackdatedAnswer out;
    // Every failure is told in plain words under "Could not load backdated
    // invoices", never as a report without any: what went wrong is logged.
    if (!reply.ok()) {
        out.errorMessage = ReadFailure::text(reply);
        return out;
    }
    if (!reply.json.isObject()) {
        out.errorMessage = ReadFailure::unreadable();
        return out;
    }
    const QJsonValue message = reply.message();
    const QJsonObject m = message.toObject();
    const QJsonValue data = m.value(QLatin1String("data"));
    // A message that is not an object was read as an empty one above. The status must be exactly
    // "success", and null data is treated like missing data.
    if (!message.isObject() || m.value(QLatin1String("status")).toString() != QLatin1String("success")
        || data.isUndefined() || data.isNull()) {
        qCWarning(lcReports).noquote() << LogSym::Error << "The backdated invoices answer holds no report";
        out.errorMessage = ReadFailure::unreadable();
        return out;
    }
    if (!data.isObject()) {
        qCWarning(lcReports).noquote() << LogSym::Error << "The backdated invoices report's data is not an object";
        out.errorMessage = ReadFailure::unreadable();
        return out;
    }
    QString failure;
    // Only the order is taken from the raw body; the values come from the parsed data. If the text
    // cannot be followed, the empty list makes group() use sorted names instead of failing the
    // report.
    const QStringList order =
        WrittenOrder(reply.body).keysAt({QStringLiteral("message"), QStringLiteral("data")}).value_or(QStringList());
    out.grouping = group(data.toObject(), userEmail, &failure, order);
    // group() reports failure only through this text, and its grouping is then empty.
    if (!failure.isEmpty()) {
        qCWarning(lcReports).noquote() << LogSym::Error << "The backdated invoices report cannot be read:" << failure;
        out.errorMessage = ReadFailure::unreadable();
    }
    return out;
}

// An owner without a group gets a tile with just a name and zero figures.
BackdatedUserTile userTile(const BackdatedGrouping &g, const QString &owner)
{
    BackdatedUserTile t;
    t.name = g.userDisplayNames.value(owner);
    // Covers owners missing from userDisplayNames, which holds assignees only, and assignees whose
    // full name is empty.
    if (t.name.isEmpty())
        t.name = SalesRecords::namePart(owner);
    const BackdatedUserGroup *ug = g.group(owner);
    if (!ug)
        return t;
    for (const QJsonObject &row : ug->rows) {
        const QString assigned = row.value(QLatin1String("custom_user")).toString();
        const bool reassigned =
            !assigned.isEmpty() && assigned != row.value(QLatin1String("owner_email")).toString();
        // Set before returns are skipped, so a tile whose only reassigned row is a return is
        // marked assigned while its assignedCounts stays empty. A row assigned to its own creator
        // is not reassigned.
        if (reassigned)
            t.assigned = true;
        if (isReturn(row))
            continue;
        ++t.count;
        QJsonValue amount = row.value(QLatin1String("display_amount"));
        if (amount.isUndefined() || amount.isNull())
            amount = row.value(QLatin1String("grand_total"));
        t.sum += toDouble(amount);
        if (reassigned) {
            // group() files an assigned row under its custom_user, so for its groupings the name
            // counted here is the tile's owner.
            auto it = std::find_if(t.assignedCounts.begin(), t.assignedCounts.end(),
                                   [&](const QPair<QString, int> &p) { return p.first == assigned; });
            if (it == t.assignedCounts.end())
                t.assignedCounts.append({assigned, 1});
            else
                ++it->second;
        }
    }
    return t;
}

BackdatedCard card(const QJsonObject &row)
{
    BackdatedCard c;
    c.name = ServerText::shown(row.value(QLatin1String("name")), "name", QString());
    c.customer = ServerText::shown(row.value(QLatin1String("customer")), "customer", kUnknown);
    c.createdBy = textOf(row.value(QLatin1String("owner_name")), kUnknown);
    const QString assigned = textOf(row.value(QLatin1String("custom_user")), QString());
    if (!assigned.isEmpty()) {
        c.assignedTo = textOf(row.value(QLatin1String("actual_owner_name")), QString());
        if (c.assignedTo.isEmpty())
            c.assignedTo = assigned;
        c.showCreator = !c.createdBy.isEmpty()
            && c.createdBy != textOf(row.value(QLatin1String("actual_owner_name")), QString());
    }
    const QString remarks = textOf(row.value(QLatin1String("remarks")), QString());
    // The exact text "No Remarks" is a placeholder and leaves the field empty; other spellings are
    // shown.
    if (remarks != QLatin1String("No Remarks"))
        c.remarks = remarks;

    c.amount = toDouble(row.value(QLatin1String("grand_total")));
    c.paid = SalesRecords::keptPaid(row);
    // The amount test also keeps the division below away from zero, and leaves returns with a
    // negative total without a bar.
    if (c.amount > 0.0 && row.value(QLatin1String("status")).toString() != QLatin1String("Returned")) {
        c.showPaidBar = true;
        const double share = c.paid / c.amount;
        // The fraction is clamped but the percentage is not: 1500 paid on 1000 fills the bar at
        // 1.0, while 150 goes into the percentage. A negative share leaves the bar empty.
        c.paidFraction = std::clamp(share, 0.0, 1.0);
        c.paidPercent = Whole::fromReal(Percent::rounded(share * 100.0)).value_or(0);
    }

    const auto posted = SalesRecords::parseLocalDateTime(row.value(QLatin1String("posting_date")));
    if (posted)
        c.postedOn = posted->date();
    const QJsonValue creation = row.value(QLatin1String("creation"));
    // Only a missing or null creation falls back to the posting date; one that is present but
    // unreadable leaves createdOn invalid.
    if (creation.isUndefined() || creation.isNull()) {
        c.createdOn = c.postedOn;
    } else if (const auto created = SalesRecords::parseLocalDateTime(creation)) {
        c.createdOn = created->date();
    }

    const QJsonArray items = row.value(QLatin1String("items")).toArray();
    c.itemCount = int(items.size());
    for (qsizetype i = 0; i < items.size() && i < 3; ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QJsonValue qty = item.value(QLatin1String("qty"));
        BackdatedCard::ItemLine l;
        l.name = ServerText::shown(item.value(QLatin1String("item_name")), "item_name",
                                   ServerText::shown(item.value(QLatin1String("item_code")), "item_code", QString()));
        l.quantity = QStringLiteral("x") + Json::anyText(qty);
        const double rate = toDouble(item.value(QLatin1String("rate")));
        // A missing quantity counts as one piece, so a rate of 1500 gives "UGX 1,500". With
        // quantity -2 the product is -3000 and shows as "UGX 3,000".
        const double count = qty.isUndefined() || qty.isNull() ? 1.0 : toDouble(qty);
        l.amount = QStringLiteral("UGX ") + formatCurrency(QJsonValue(rate * count));
        c.firstItems.append(l);
    }
    // Five items give 2 more; two items would give -1, hence the floor of 0.
    c.moreItems = std::max(0, c.itemCount - 3);
    return c;
}

} // namespace Backdated
