/*
 * Turns the quantity texts typed for a material request into checked numbers and into the JSON
 * body of its approval. The functions keep no state and join a text to its line by position, so
 * `fields` has to follow the order of `request.items`. Numbers are read through readWhole, the
 * refusals come from check, and splitItems finds the items whose lines disagree. body calls
 * neither check nor splitItems, so both have to run before it.
 */
#include "core/transfers/MaterialRequestApproval.h"

#include "core/format/TypedFigure.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <QJsonArray>

namespace MaterialRequestApproval {

qint64 readWhole(const QString &text)
{
    // Only a text that is a whole number as shown: "2.5" is not 2, nor 25.
    const TypedFigure::Reading reading = TypedFigure::read(text, TypedFigure::Kind::Whole);
    // A typed 0 and an unreadable text both come back as 0; fieldProblem is what tells them apart.
    return reading.ok() ? static_cast<qint64>(*reading.value) : 0;
}

QString fieldProblem(const QString &text)
{
    return TypedFigure::read(text, TypedFigure::Kind::Whole).problem;
}

// With 5 requested, "7" becomes "5" while "3" and "abc" stay as typed.
std::optional<QString> clampedText(const QString &text, qint64 requestedWhole)
{
    const QString t = text.trimmed();
    // A number with too many digits may not be read at all and would then count as 0, so its
    // length is tested separately. Only the digits 0 to 9 qualify, and an empty text does not.
    const bool allDigits = !t.isEmpty() && std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // More digits than any quantity has is above the limit too.
    if (readWhole(text) > requestedWhole || (allDigits && t.size() > TypedFigure::kMaxWholeDigits))
        return QString::number(requestedWhole);
    return std::nullopt;
}

QStringList initialFields(const MaterialRequest &request)
{
    QStringList fields;
    for (const MaterialRequestLine &line : request.items)
        fields.append(QString::number(line.wholeQty()));
    return fields;
}

// Stops at the first problem: the source warehouse, then the lines from top to bottom.
std::optional<QString> check(const MaterialRequest &request, const QStringList &fields, const QString &sourceWarehouse)
{
    if (sourceWarehouse.isEmpty())
        return QStringLiteral("Please select a source warehouse");
    for (const MaterialRequestLine &line : request.items)
        if (line.warehouse == sourceWarehouse)
            return QStringLiteral("Source and target warehouses cannot be the same");
    for (qsizetype i = 0; i < request.items.size(); ++i) {
        const MaterialRequestLine &line = request.items.at(i);
        // value() gives an empty text when the list is shorter than the lines, so a missing field
        // reads as 0 and is refused below.
        const QString text = fields.value(i);
        const QString problem = fieldProblem(text);
        if (problem == TypedFigure::notWhole())
            return QStringLiteral("Quantity for %1 must be a whole number").arg(line.itemCode);
        if (problem == TypedFigure::notPlain())
            return QStringLiteral("Quantity for %1 is not a plain number").arg(line.itemCode);
        const qint64 qty = readWhole(text);
        if (qty < 1)
            return QStringLiteral("Quantity for %1 must be greater than 0").arg(line.itemCode);
        // The limit is the whole part of the request: a line asking for 2.5 accepts 2 and refuses
        // 3.
        if (qty > line.wholeQty())
            return QStringLiteral("Quantity for %1 cannot exceed %2").arg(line.itemCode).arg(line.wholeQty());
    }
    return std::nullopt;
}

QList<SplitItem> splitItems(const MaterialRequest &request, const QStringList &fields)
{
    QList<SplitItem> items;
    // `at` maps an item code to its position in `items`, and `differ` runs parallel to `items`, so
    // the two lists have to grow together.
    QHash<QString, qsizetype> at;
    QList<bool> differ;
    for (int i = 0; i < request.items.size(); ++i) {
        const QString &code = request.items.at(i).itemCode;
        const qint64 qty = readWhole(fields.value(i));
        const auto found = at.constFind(code);
        if (found == at.cend()) {
            // The size before the append is the position the new item is about to take.
            at.insert(code, items.size());
            items.append(SplitItem{code, {i}, qty});
            differ.append(false);
            continue;
        }
        SplitItem &item = items[found.value()];
        // Comparing with the item's first line is enough, since lines that all equal the first
        // equal one another. Fields 5, 10 and 5 mark the item as differing and leave `carried` at
        // 5.
        if (qty != readWhole(fields.value(item.lines.first())))
            differ[found.value()] = true;
        item.lines.append(i);
        item.carried = std::min(item.carried, qty);
    }
    QList<SplitItem> out;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (differ.at(i))
            out.append(items.at(i));
    return out;
}

QStringList carriedFields(const MaterialRequest &request, const QStringList &fields)
{
    QStringList out = fields;
    // Short lists are padded so that each line number from splitItems is a valid index below.
    // Items whose lines agree keep their text as typed.
    while (out.size() < request.items.size())
        out.append(QString());
    for (const SplitItem &item : splitItems(request, fields))
        for (int line : item.lines)
            out[line] = QString::number(item.carried);
    return out;
}

// For 5 Box and 10 Nos of one item the text shows "5 BOX, 10 NOS" as approved and "5 BOX, 5 NOS"
// as what can go. `split` has to come from the same request and fields, because its line numbers
// index both.
QString splitMessage(const MaterialRequest &request, const QStringList &fields, const QList<SplitItem> &split)
{
    const auto lineList = [&request](const QList<int> &lines, const std::function<qint64(int)> &qty) {
        QStringList parts;
        for (int line : lines)
            parts << QStringLiteral("%1 %2").arg(qty(line)).arg(request.items.at(line).uom.toUpper());
        return parts.join(QStringLiteral(", "));
    };
    QStringList items;
    for (const SplitItem &item : split) {
        items << QStringLiteral("%1 is on %2 lines with different quantities (%3); it can go as %4 on each line (%5).")
                     .arg(item.itemCode)
                     .arg(item.lines.size())
                     .arg(lineList(item.lines, [&fields](int line) { return readWhole(fields.value(line)); }),
                          QString::number(item.carried),
                          lineList(item.lines, [&item](int) { return item.carried; }));
    }
    return QStringLiteral("The server takes one quantity per item and applies it to each of the item's lines, "
                          "in that line's unit.\n\n")
        + items.join(u'\n') + QStringLiteral("\n\nApprove with these quantities?");
}

QJsonObject itemQuantities(const MaterialRequest &request, const QStringList &fields)
{
    QJsonObject out;
    for (qsizetype i = 0; i < request.items.size(); ++i) {
        const QString &code = request.items.at(i).itemCode;
        const qint64 qty = readWhole(fields.value(i));
        // Lines at 0 are skipped rather than taken as the smallest, so 0 and 5 give 5; check
        // refuses such a 0 beforehand.
        if (qty <= 0)
            continue;
        // Keeps the smallest number seen so far: 10, 4 and 7 store 10, replace it with 4 and leave
        // 4 in place.
        if (!out.contains(code) || out.value(code).toInteger() > qty)
            out.insert(code, QJsonValue(qty));
    }
    return out;
}

QJsonObject body(const MaterialRequest &request, const QString &sourceWarehouse, const QDate &postingDate,
                 const QStringList &fields)
{
    QJsonObject b;
    b.insert(QStringLiteral("material_request_name"), request.name);
    b.insert(QStringLiteral("source_warehouse"), sourceWarehouse);
    b.insert(QStringLiteral("posting_date"), postingDate.toString(QStringLiteral("yyyy-MM-dd")));
    b.insert(QStringLiteral("item_quantities"), itemQuantities(request, fields));
    return b;
}

// Leaves out the same warehouses that check refuses as a source, by exact name, and keeps the
// order of the rest.
QList<MaterialRequestWarehouse> sourceOptions(const MaterialRequest &request,
                                              const QList<MaterialRequestWarehouse> &warehouses)
{
    QList<MaterialRequestWarehouse> out;
    for (const MaterialRequestWarehouse &w : warehouses) {
        const bool target = std::any_of(request.items.cbegin(), request.items.cend(),
                                        [&w](const MaterialRequestLine &line) { return line.warehouse == w.name; });
        if (!target)
            out.append(w);
    }
    return out;
}

} // namespace MaterialRequestApproval
