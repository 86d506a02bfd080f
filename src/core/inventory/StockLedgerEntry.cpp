/*
 * Reads the server's stock ledger and warehouse replies into typed rows. A reply's message is
 * checked first, then its list of rows, then each row is converted, and the first step that fails
 * ends the reading with an empty result and a reason in `error`. Missing or null parts are not
 * failures: they read as an empty list, zero or a fallback. Numbers of the wrong kind fail the
 * whole reply, while texts of the wrong kind do not. The lists of warehouse names and voucher
 * types are then drawn from the converted rows.
 */
#include "core/inventory/StockLedgerEntry.h"

#include "core/documents/ServerText.h"

#include <QJsonArray>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// A key that is not there reads as undefined, so a missing key and an explicit null are treated
// alike.
bool isAbsent(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

// Lets callers pass a null `error` when they don't want the reason. A later reason overwrites an
// earlier one.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A JSON number or nothing; numeric text is refused on purpose (the ledger's
// figures are money and stock, a text there means a broken reply).
std::optional<double> strictNumber(const QJsonObject &row, const char *key, QString *error)
{
    const QJsonValue v = row.value(QLatin1String(key));
    if (isAbsent(v))
        return 0.0;
    if (v.isDouble() && std::isfinite(v.toDouble()))
        return v.toDouble();
    setError(error, QStringLiteral("FormatException: %1 is not a number").arg(QLatin1String(key)));
    return std::nullopt;
}

// JSON numbers arrive as doubles, so 3.0 gives 3 and 3.5 is refused. The bound of 9e15 lies just
// under 2^53, below which a double holds every whole number exactly, so the cast loses nothing.
std::optional<qint64> strictInteger(const QJsonValue &v, const char *key, QString *error)
{
    if (isAbsent(v))
        return qint64(0);
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::abs(d) < 9e15)
            return static_cast<qint64>(d);
    }
    setError(error, QStringLiteral("FormatException: %1 is not an integer").arg(QLatin1String(key)));
    return std::nullopt;
}

// A text of a row as the ledger shows it: a number or any other kind in its
// place is no such text and reads as missing (never "-1").
QString textOf(const QJsonObject &row, const char *key)
{
    return ServerText::shown(row, key, QString());
}

} // namespace

std::optional<StockLedgerEntry> StockLedgerEntry::fromJson(const QJsonObject &row, QString *error)
{
    StockLedgerEntry e;
    e.itemCode = textOf(row, "item_code");
    e.warehouse = textOf(row, "warehouse");
    // All three figures are read before any is tested, so when several are broken `error` names
    // the last of them: with actual_qty and stock_value_difference both bad, it is
    // stock_value_difference.
    const auto actual = strictNumber(row, "actual_qty", error);
    const auto after = strictNumber(row, "qty_after_transaction", error);
    const auto value = strictNumber(row, "stock_value_difference", error);
    if (!actual || !after || !value)
        return std::nullopt;
    e.actualQty = *actual;
    e.qtyAfterTransaction = *after;
    e.stockValueDifference = *value;
    e.voucherType = textOf(row, "voucher_type");
    e.voucherNo = textOf(row, "voucher_no");
    e.postingDate = textOf(row, "posting_date");
    e.postingTime = textOf(row, "posting_time");
    e.batchNo = ServerText::shown(row.value(QLatin1String("batch_no")), "batch_no");
    return e;
}

// Only is_group can fail a row. When it is missing it reads as 0, so warehouseNames() takes the
// row for an ordinary warehouse.
std::optional<Warehouse> Warehouse::fromJson(const QJsonObject &row, QString *error)
{
    const auto group = strictInteger(row.value(QLatin1String("is_group")), "is_group", error);
    if (!group)
        return std::nullopt;
    Warehouse w;
    w.name = textOf(row, "name");
    w.warehouseName = textOf(row, "warehouse_name");
    w.customCostCenter = textOf(row, "custom_cost_center");
    w.isGroup = *group;
    return w;
}

LedgerItem LedgerItem::fromJson(const QJsonObject &item)
{
    LedgerItem i;
    const QJsonValue name = item.value(QLatin1String("item_name"));
    i.itemCode = textOf(item, "item_code");
    // The item code must be set before this line, since it stands in for a missing or null name
    // and is also the fallback handed to the reader.
    i.itemName = isAbsent(name) ? i.itemCode : ServerText::read(item, "item_name", i.itemCode);
    i.stockUom = ServerText::read(item, "stock_uom", QString());
    return i;
}

namespace StockLedgerParse {

namespace {

// `data` of a reply: missing is an empty list; anything but a list of objects fails.
std::optional<QJsonArray> rowList(const QJsonObject &message, QString *error)
{
    const QJsonValue data = message.value(QLatin1String("data"));
    if (isAbsent(data))
        return QJsonArray();
    if (!data.isArray()) {
        setError(error, QStringLiteral("FormatException: data is not a list"));
        return std::nullopt;
    }
    const QJsonArray rows = data.toArray();
    // Checked up front because toObject() turns a non-object into an empty object without
    // complaint; convertRows() would then make a blank entry of it.
    for (const QJsonValue &row : rows) {
        if (!row.isObject()) {
            setError(error, QStringLiteral("FormatException: data holds a row that is not an object"));
            return std::nullopt;
        }
    }
    return rows;
}

// A missing message becomes an empty object, whose missing `data` in turn gives an empty list, so
// such a reply counts as having no rows and is not a failure.
std::optional<QJsonObject> messageObject(const QJsonValue &message, QString *error)
{
    if (isAbsent(message))
        return QJsonObject();
    if (!message.isObject()) {
        setError(error, QStringLiteral("FormatException: message is not an object"));
        return std::nullopt;
    }
    return message.toObject();
}

// The `data` rows of a reply's `message`, which is kept in `object`.
std::optional<QJsonArray> dataOf(const QJsonValue &message, QString *error, QJsonObject *object)
{
    // `object` is written only once the message is known to be an object; movements() needs it to
    // read `count`, which stands beside `data`.
    const auto found = messageObject(message, error);
    if (!found)
        return std::nullopt;
    *object = *found;
    return rowList(*found, error);
}

// Every row converted by T::fromJson; one row that fails fails them all.
template <typename T>
std::optional<QList<T>> convertRows(const QJsonArray &rows, QString *error)
{
    // T needs a static fromJson taking an object and an error string and returning an optional.
    // The reason for a failure comes from there, and rows already converted are dropped.
    QList<T> out;
    out.reserve(rows.size());
    for (const QJsonValue &row : rows) {
        auto converted = T::fromJson(row.toObject(), error);
        if (!converted)
            return std::nullopt;
        out.append(*converted);
    }
    return out;
}

} // namespace

std::optional<StockLedgerPayload> movements(const QJsonValue &message, QString *error)
{
    QJsonObject object;
    const auto rows = dataOf(message, error, &object);
    if (!rows)
        return std::nullopt;
    auto entries = convertRows<StockLedgerEntry>(*rows, error);
    if (!entries)
        return std::nullopt;
    StockLedgerPayload out;
    out.entries = std::move(*entries);
    // A count the server sends is kept even when it differs from the rows received: 2 rows with a
    // count of 57 give 57.
    const QJsonValue count = object.value(QLatin1String("count"));
    if (isAbsent(count)) {
        // Counts `out.entries`, because `entries` has been moved from by now.
        out.count = out.entries.size();
    } else {
        // A count that is present but not a whole number fails the reply, although its rows were
        // converted.
        const auto n = strictInteger(count, "count", error);
        if (!n)
            return std::nullopt;
        out.count = *n;
    }
    return out;
}

std::optional<QList<Warehouse>> warehouses(const QJsonValue &message, QString *error)
{
    QJsonObject object;
    const auto rows = dataOf(message, error, &object);
    if (!rows)
        return std::nullopt;
    return convertRows<Warehouse>(*rows, error);
}

// Drops groups, rows without a name and repeated names. Uses `name`, not `warehouseName`, both for
// the test and for the result.
QStringList warehouseNames(const QList<Warehouse> &rows)
{
    QSet<QString> seen;
    QStringList names;
    for (const Warehouse &w : rows) {
        if (w.isGroup != 0 || w.name.isEmpty() || seen.contains(w.name))
            continue;
        seen.insert(w.name);
        names.append(w.name);
    }
    // Plain QString order compares character codes, so capitals come before small letters: "Zone"
    // sorts ahead of "annex".
    std::sort(names.begin(), names.end());
    return names;
}

// The distinct types among the entries given, not a list of all that exist: Sale, Purchase, Sale
// gives Purchase, Sale. An entry without a type adds nothing, and no entries give an empty list.
QStringList voucherTypes(const QList<StockLedgerEntry> &entries)
{
    QSet<QString> seen;
    QStringList types;
    for (const StockLedgerEntry &e : entries) {
        if (e.voucherType.isEmpty() || seen.contains(e.voucherType))
            continue;
        seen.insert(e.voucherType);
        types.append(e.voucherType);
    }
    std::sort(types.begin(), types.end());
    return types;
}

} // namespace StockLedgerParse
