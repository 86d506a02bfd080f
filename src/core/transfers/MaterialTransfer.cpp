/*
 * Reads the server's list of stock transfers from JSON and works out the texts and totals shown
 * for them. An answer is read from the outside in: its shape, its status, then the transfers and,
 * inside them, their lines. Missing fields get defaults, but a value of the wrong kind where a
 * list or a number is needed gives up the record, with the reason passed outward through the error
 * pointer. The totals and warehouse names are worked out from the lines on request and not stored.
 */
#include "core/transfers/MaterialTransfer.h"

#include "core/format/Json.h"
#include "core/format/Whole.h"
#include "core/transfers/MaterialRequest.h"
#include "core/transfers/QuantityTotal.h"

#include <QLocale>

namespace {

// An absent key reads as undefined and an explicit JSON null as null; both count as no value
// given.
bool missing(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

QString textOf(const QJsonObject &map, const char *key, const QString &fallback = {})
{
    return Json::anyText(map.value(QLatin1String(key)), fallback);
}

const QString &notAvailable()
{
    static const QString text = QStringLiteral("N/A");
    return text;
}

} // namespace

std::optional<MaterialTransferLine> MaterialTransferLine::fromJson(const QJsonObject &map, QString *error)
{
    MaterialTransferLine line;
    line.itemCode = textOf(map, "item_code");
    // The code must be read before the name, since it stands in for a missing name.
    line.itemName = textOf(map, "item_name", line.itemCode);
    const QJsonValue qty = map.value(QLatin1String("qty"));
    // A number is taken as it is, an absent or null qty leaves the default 0, and anything else,
    // even the text "5", makes the line unreadable.
    if (qty.isDouble()) {
        line.qty = qty.toDouble();
    } else if (!missing(qty)) {
        if (error)
            *error = QStringLiteral("FormatException: qty of item %1 is not a number").arg(line.itemCode);
        return std::nullopt;
    }
    line.uom = textOf(map, "uom", QStringLiteral("pcs"));
    line.sWarehouse = textOf(map, "s_warehouse");
    line.tWarehouse = textOf(map, "t_warehouse");
    line.costCenter = textOf(map, "cost_center");
    return line;
}

qint64 MaterialTransferLine::wholeQty() const
{
    // A quantity outside the range gives no value and counts as 0. Within it 2.7 becomes 2 and
    // -2.7 becomes -2.
    return Whole::fromReal(qty).value_or(0);
}

double MaterialTransferLine::shownQty() const
{
    // The conversion serves only as a range test here; the quantity itself is returned, so 2.5
    // stays 2.5.
    return Whole::fromReal(qty) ? qty : 0.0;
}

std::optional<MaterialTransfer> MaterialTransfer::fromJson(const QJsonObject &map, const QDateTime &now,
                                                           QString *error)
{
    MaterialTransfer t;
    t.name = textOf(map, "name");
    // The caller passes one `now` for the whole answer, so records without a date in the same
    // download get the same moment.
    t.postingDate = materialRecordDate(map.value(QLatin1String("posting_date"))).value_or(now);
    t.postingTime = textOf(map, "posting_time");
    t.customCostCenter = textOf(map, "custom_cost_center");
    t.stockEntryType = textOf(map, "stock_entry_type", QStringLiteral("Material Transfer"));
    t.owner = textOf(map, "owner");
    t.creation = materialRecordDate(map.value(QLatin1String("creation"))).value_or(now);

    const QJsonValue items = map.value(QLatin1String("items"));
    // A transfer without items is still valid and has no lines; items of another kind, such as a
    // text, fail below.
    if (missing(items))
        return t;
    if (!items.isArray()) {
        if (error)
            *error = QStringLiteral("FormatException: items of %1 is not a list").arg(t.name);
        return std::nullopt;
    }
    std::optional<QList<MaterialTransferLine>> lines = readJsonObjects<MaterialTransferLine>(
        items.toArray(), QStringLiteral("FormatException: a line of %1 is not an object").arg(t.name), error,
        [](const QJsonObject &o, QString *e) { return MaterialTransferLine::fromJson(o, e); });
    // The transfer is given up as a whole and not shown with some lines left out, which would make
    // its totals wrong.
    if (!lines)
        return std::nullopt;
    t.items = std::move(*lines);
    return t;
}

QString MaterialTransfer::sourceWarehouse() const
{
    return items.isEmpty() ? notAvailable() : items.first().sWarehouse;
}

QString MaterialTransfer::targetWarehouse() const
{
    return items.isEmpty() ? notAvailable() : items.first().tWarehouse;
}

qint64 MaterialTransfer::totalQuantity() const
{
    qint64 total = 0;
    // The fractions are cut line by line, before adding: lines of 2.7 and 1.6 give 2 + 1 = 3, not
    // the 4 that cutting their sum of 4.3 would give.
    for (const MaterialTransferLine &line : items)
        total = Whole::plus(total, line.wholeQty());
    return total;
}

QString MaterialTransfer::totalQuantityText() const
{
    QList<QPair<double, QString>> quantities;
    // The unit travels with its quantity so that the total can be kept apart by unit. Fractions
    // are kept here, unlike in totalQuantity().
    for (const MaterialTransferLine &line : items)
        quantities.append({line.shownQty(), line.uom});
    return QuantityTotal::text(quantities);
}

QString MaterialTransfer::formattedPostingDate() const
{
    // The locale is fixed so that month names stay English whatever language the system uses.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(postingDate, QStringLiteral("dd MMM yyyy"));
}

QString MaterialTransfer::formattedCreation() const
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(creation, QStringLiteral("dd MMM yyyy HH:mm"));
}

MaterialTransferParse MaterialTransferParse::of(const QJsonDocument &answer, const QDateTime &now)
{
    MaterialTransferParse out;
    // message must be an object (missing: empty) and message.data a list.
    const MaterialRequestRows rows = MaterialRequestRows::of(answer);
    // The shape is judged before the status, so a failure here returns with `status` still empty.
    if (!rows.ok) {
        out.errorText = rows.error;
        return out;
    }
    const QJsonObject message = answer.object().value(QLatin1String("message")).toObject();
    out.status = textOf(message, "status", QStringLiteral("unknown"));
    // The comparison is exact, so "Success" or a missing status is a refusal as well. The server's
    // own message is then quoted if it sent one.
    if (out.status != QLatin1String("success")) {
        out.errorText = QStringLiteral("Exception: API Error: ") + textOf(message, "message", QStringLiteral("Unknown error"));
        return out;
    }
    // The reader writes its reason straight into out.errorText, so the failure branch below has
    // nothing to add.
    std::optional<QList<MaterialTransfer>> transfers = readJsonObjects<MaterialTransfer>(
        rows.rows, QStringLiteral("FormatException: a transfer is not an object"), &out.errorText,
        [&now](const QJsonObject &o, QString *e) { return MaterialTransfer::fromJson(o, now, e); });
    if (!transfers)
        return out;
    out.transfers = std::move(*transfers);
    // Set last, once the transfers are in place; the early returns leave it false.
    out.ok = true;
    return out;
}
