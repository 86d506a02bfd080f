/*
 * Folds invoice lines into one row per pair of item code and unit, then narrows, sorts, searches
 * and formats those rows. aggregate does the reading: it filters invoices, checks each line it
 * uses and adds it both to the row and to the owner's entry inside that row. forUser reads those
 * entries to rebuild rows for one user, and breakdown orders them for display. sortRows changes
 * the list it is given, while forUser and search return new lists. No state outlives a call, and a
 * failed aggregation reports its reason through errorMessage.
 */
#include "core/reports/ItemwiseSales.h"

#include "core/documents/ServerText.h"
#include "core/format/Json.h"
#include "core/format/Money.h"
#include "core/sales/InvoiceFigures.h"
#include "core/sales/SalesRecords.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Used in two places that must agree: aggregate files invoices without an owner under this text,
// and userDisplayName recognises it and returns it without a lookup.
const QString kUnknown = QStringLiteral("Unknown");

// A line's qty, rate or amount: a number, 0 when absent; anything else
// makes the line unreadable.
bool lineNumber(const QJsonObject &line, const char *key, double *out, QString *error)
{
    const QJsonValue v = line.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        *out = 0.0;
        return true;
    }
    // A number sent as text, such as "5", is rejected too, so it can't slip into the totals as 0.
    // The message names the field and the item code so the line can be found.
    if (!v.isDouble()) {
        *error = QStringLiteral("%1 of item %2 is not a number").arg(QLatin1String(key),
                                                                     Json::anyText(line.value(QLatin1String("item_code"))));
        return false;
    }
    *out = v.toDouble();
    return true;
}

// Text of a member, or nothing when it is missing or null.
QString textOr(const QJsonValue &v, const QString &fallback)
{
    return v.isUndefined() || v.isNull() ? fallback : Json::anyText(v);
}

// amount / quantity; an item whose quantities cancel out has no meaningful
// rate and shows 0 rather than an infinite or undefined one.
double averageRate(double amount, double quantity)
{
    return quantity != 0.0 ? amount / quantity : 0.0;
}

bool withinPeriod(const QDate &day, const QDateTime &start, const QDateTime &end)
{
    // Only the dates are compared, so a period starting at 10:00 still takes in an invoice posted
    // at 08:00 that day. An invalid start or end leaves that side of the period open.
    if (start.isValid() && day < start.date())
        return false;
    if (end.isValid() && day > end.date())
        return false;
    return true;
}

} // namespace

QJsonObject ItemwiseUserEntry::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("email"), email);
    o.insert(QStringLiteral("full_name"), fullName);
    o.insert(QStringLiteral("quantity"), quantity);
    o.insert(QStringLiteral("amount"), amount);
    o.insert(QStringLiteral("rate"), rate);
    return o;
}

const ItemwiseUserEntry *ItemwiseRow::userEntry(const QString &user) const
{
    // The result points into userQuantities, so it lasts only as long as this row and that list
    // stay unchanged. It is null when the user has no entry here, which forUser uses to drop the
    // row.
    for (const ItemwiseUserEntry &e : userQuantities)
        if (e.email == user)
            return &e;
    return nullptr;
}

QList<ItemwiseUserEntry> ItemwiseRow::breakdown() const
{
    // Sorts a copy because userQuantities itself must stay in the order users were first met. The
    // stable sort keeps that order between entries of equal quantity.
    QList<ItemwiseUserEntry> out = userQuantities;
    std::stable_sort(out.begin(), out.end(),
                     [](const ItemwiseUserEntry &a, const ItemwiseUserEntry &b) { return a.quantity > b.quantity; });
    return out;
}

QJsonObject ItemwiseRow::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("item_code"), itemCode);
    o.insert(QStringLiteral("item_name"), itemName);
    o.insert(QStringLiteral("uom"), uom);
    o.insert(QStringLiteral("quantity"), quantity);
    o.insert(QStringLiteral("amount"), amount);
    o.insert(QStringLiteral("rate"), rate);
    o.insert(QStringLiteral("transactions"), transactions);
    o.insert(QStringLiteral("users"), QJsonArray::fromStringList(users));
    // Keyed by e-mail, so a second entry with the same e-mail would replace the first; aggregate
    // keeps one entry per user. A QJsonObject orders its keys itself, so the first-met order
    // survives only in the "users" array.
    QJsonObject shares;
    for (const ItemwiseUserEntry &e : userQuantities)
        shares.insert(e.email, e.toJson());
    o.insert(QStringLiteral("user_quantities"), shares);
    return o;
}

namespace Itemwise {

QString userDisplayName(const QString &user, const QList<QJsonObject> &users)
{
    if (user.isEmpty() || user == kUnknown)
        return user;
    for (const QJsonObject &u : users) {
        if (Json::anyText(u.value(QLatin1String("email"))) != user)
            continue;
        const QJsonValue full = u.value(QLatin1String("full_name"));
        if (!full.isUndefined() && !full.isNull())
            return Json::anyText(full);
        // The first entry with this e-mail decides: when its full_name is missing or null, later
        // entries with the same e-mail are not tried and the name comes from the user text itself.
        break;
    }
    return SalesRecords::namePart(user);
}

Aggregation aggregate(const QList<QJsonObject> &invoices, const QDateTime &periodStart, const QDateTime &periodEnd,
                      const QList<QJsonObject> &users)
{
    Aggregation out;
    if (invoices.isEmpty()) {
        out.errorMessage = QStringLiteral("No invoice data available");
        return out;
    }
    auto fail = [&out](const QString &why) {
        // Rows built before the bad line are dropped, so a caller never gets totals that cover
        // only part of the invoices.
        out.rows.clear();
        out.errorMessage = QStringLiteral("Error processing data: ") + why;
        return out;
    };

    // Holds positions in out.rows, not pointers, because appending a row can move the others in
    // memory. Positions stay right since rows are only appended here, never removed or reordered
    // until the run ends.
    QHash<QString, qsizetype> rowIndex;
    QHash<QString, QString> displayNames;
    QHash<qsizetype, QSet<QString>> invoicesOfRow; // an invoice counts once per row
    qsizetype invoiceNumber = -1;
    for (const QJsonObject &invoice : invoices) {
        // Counted before any skip, so the number is the invoice's place in the whole input list,
        // starting at 0. A nameless third invoice gets the key "#2" even when the first two were
        // left out.
        ++invoiceNumber;
        const auto posted = SalesRecords::parseLocalDateTime(invoice.value(QLatin1String("posting_date")));
        if (!posted || !withinPeriod(posted->date(), periodStart, periodEnd))
            continue;
        if (SalesRecords::isCancelled(invoice))
            continue;
        // Checked after the period and cancellation tests, so malformed items in an invoice that
        // is left out don't fail the report. Missing or null items pass and become an empty array
        // below.
        const QJsonValue itemsValue = invoice.value(QLatin1String("items"));
        if (!itemsValue.isUndefined() && !itemsValue.isNull() && !itemsValue.isArray())
            return fail(QStringLiteral("the items of invoice %1 are not a list")
                            .arg(Json::anyText(invoice.value(QLatin1String("name")))));
        const QString user = textOr(invoice.value(QLatin1String("owner")), kUnknown);
        // Each distinct owner is looked up once, since userDisplayName walks the whole users list
        // and owners usually repeat across invoices.
        auto nameIt = displayNames.constFind(user);
        if (nameIt == displayNames.constEnd()) {
            QString name = userDisplayName(user, users);
            if (name.isEmpty())
                name = SalesRecords::namePart(user);
            nameIt = displayNames.insert(user, name);
        }
        // Refers to the value inside displayNames. That holds for all lines of this invoice
        // because the hash is next changed only when another invoice is read.
        const QString &displayName = *nameIt;
        // Invoices without a name are told apart by their place in the list.
        QString invoiceKey = textOr(invoice.value(QLatin1String("name")), QString());
        if (invoiceKey.isEmpty())
            invoiceKey = QStringLiteral("#%1").arg(invoiceNumber);

        const QJsonArray items = itemsValue.toArray();
        for (const QJsonValue &lineValue : items) {
            if (!lineValue.isObject())
                return fail(QStringLiteral("a line of invoice %1 is not an object")
                                .arg(Json::anyText(invoice.value(QLatin1String("name")))));
            const QJsonObject line = lineValue.toObject();
            const QString code = textOr(line.value(QLatin1String("item_code")), QString());
            if (code.isEmpty())
                continue;
            double qty = 0.0;
            double rate = 0.0;
            double amount = 0.0;
            QString why;
            // Reached only for lines with an item code, so a bad number on a line without one is
            // ignored. The checks stop at the first failure, and why then describes that field.
            if (!lineNumber(line, "qty", &qty, &why) || !lineNumber(line, "rate", &rate, &why)
                || !lineNumber(line, "amount", &amount, &why))
                return fail(why);

            const QString uom = ServerText::shown(
                line.value(QLatin1String("uom")), "uom",
                ServerText::shown(line.value(QLatin1String("stock_uom")), "stock_uom", QStringLiteral("Nos")));
            // The control character keyOf puts between the parts keeps pairs apart that would
            // otherwise join to the same text, such as "AB" with "C" and "A" with "BC".
            const QString key = ItemwiseRow::keyOf(code, uom);
            auto at = rowIndex.constFind(key);
            if (at == rowIndex.constEnd()) {
                ItemwiseRow row;
                row.itemCode = code;
                row.uom = uom;
                row.itemName = ServerText::shown(line.value(QLatin1String("item_name")), "item_name", code);
                row.quantity = qty;
                row.amount = amount;
                // Takes the line's own rate instead of dividing: quantity 2, rate 50 and amount 90
                // show 50, not 45. Division starts with the second line.
                row.rate = rate;
                row.transactions = 1;
                row.users = {user};
                row.userQuantities = {ItemwiseUserEntry{user, displayName, qty, amount, rate}};
                // Must run before the append, as must the rowIndex insert: out.rows.size() is the
                // new row's position only until the row is added.
                invoicesOfRow[out.rows.size()].insert(invoiceKey);
                rowIndex.insert(key, out.rows.size());
                out.rows.append(std::move(row));
                continue;
            }
            // This reference stays good to the end of the loop body because nothing is appended to
            // out.rows on this path.
            ItemwiseRow &row = out.rows[*at];
            row.quantity += qty;
            row.amount += amount;
            QSet<QString> &seen = invoicesOfRow[*at];
            if (!seen.contains(invoiceKey)) {
                seen.insert(invoiceKey);
                row.transactions += 1;
            }
            // Recomputed from the running totals, which weights the rate by quantity. Quantity 2
            // for 200 and then 1 for 130 give 330 / 3 = 110, not the 115 that averaging the rates
            // 100 and 130 would give.
            row.rate = averageRate(row.amount, row.quantity);
            auto entry = std::find_if(row.userQuantities.begin(), row.userQuantities.end(),
                                      [&user](const ItemwiseUserEntry &e) { return e.email == user; });
            if (entry != row.userQuantities.end()) {
                entry->quantity += qty;
                entry->amount += amount;
                entry->rate = averageRate(entry->amount, entry->quantity);
            } else {
                // users and userQuantities grow together, here and when the row is created, so the
                // same position in both means the same user.
                row.userQuantities.append(ItemwiseUserEntry{user, displayName, qty, amount, rate});
                row.users.append(user);
            }
        }
    }
    return out;
}

QList<ItemwiseRow> forUser(const QList<ItemwiseRow> &rows, const QString &user)
{
    QList<ItemwiseRow> out;
    for (const ItemwiseRow &row : rows) {
        const ItemwiseUserEntry *entry = row.userEntry(user);
        if (!entry)
            continue;
        // Starts from a full copy so that code, name, unit and transactions carry over, then
        // narrows the totals and both user lists to the one entry. The input rows are untouched
        // and their order is kept.
        ItemwiseRow mine = row;
        mine.quantity = entry->quantity;
        mine.amount = entry->amount;
        mine.rate = entry->rate;
        mine.users = {user};
        mine.userQuantities = {*entry};
        out.append(std::move(mine));
    }
    return out;
}

void sortRows(QList<ItemwiseRow> &rows, ItemwiseSortColumn column, bool ascending)
{
    auto key = [column](const ItemwiseRow &r) {
        switch (column) {
        case ItemwiseSortColumn::Quantity: return r.quantity;
        case ItemwiseSortColumn::Amount: return r.amount;
        case ItemwiseSortColumn::Rate: return r.rate;
        // Cast so that every return has type double; the lambda's return type is deduced and mixed
        // types would not compile.
        case ItemwiseSortColumn::Transactions: return double(r.transactions);
        case ItemwiseSortColumn::Name: break;
        }
        return 0.0;
    };
    if (column == ItemwiseSortColumn::Name) {
        std::stable_sort(rows.begin(), rows.end(), [ascending](const ItemwiseRow &a, const ItemwiseRow &b) {
            const int c = QString::compare(a.itemName, b.itemName, Qt::CaseSensitive);
            // Strict comparison in both directions, as std::stable_sort requires. Equal names
            // therefore keep their present order either way, so descending is not simply ascending
            // reversed.
            return ascending ? c < 0 : c > 0;
        });
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [ascending, &key](const ItemwiseRow &a, const ItemwiseRow &b) {
        return ascending ? key(a) < key(b) : key(a) > key(b);
    });
}

QList<ItemwiseRow> search(const QList<ItemwiseRow> &rows, const QString &lowerText)
{
    if (lowerText.isEmpty())
        return rows;
    QList<ItemwiseRow> out;
    // Only the row's texts are lower-cased here, so a search text that still holds capitals would
    // not match the same word.
    for (const ItemwiseRow &row : rows)
        if (row.itemCode.toLower().contains(lowerText) || row.itemName.toLower().contains(lowerText))
            out.append(row);
    return out;
}

QString formatCompactNumber(double number)
{
    return Money::formatCurrency(number);
}

QString formatCurrency(const QJsonValue &value)
{
    return InvoiceFigures::formatCurrency(value);
}

QString formatQuantity(double quantity)
{
    if (!std::isfinite(quantity))
        return QStringLiteral("0");
    // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3. A value such as -0.4 rounds to
    // negative zero, which equals 0.0 and is swapped for plain 0.0 below so that it doesn't print
    // as "-0".
    const double whole = std::round(quantity);
    return QString::number(whole == 0.0 ? 0.0 : whole, 'f', 0);
}

QString quantityText(double quantity, const QString &uom)
{
    return formatQuantity(quantity) + u' ' + uom;
}

} // namespace Itemwise
