#include "core/transfers/MaterialRequestApproval.h"

#include <QHash>
#include <QJsonArray>

namespace MaterialRequestApproval {

qint64 readWhole(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

std::optional<QString> clampedText(const QString &text, qint64 requestedWhole)
{
    if (readWhole(text) > requestedWhole)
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

std::optional<QString> check(const MaterialRequest &request, const QStringList &fields, const QString &sourceWarehouse)
{
    if (sourceWarehouse.isEmpty())
        return QStringLiteral("Please select a source warehouse");
    for (qsizetype i = 0; i < request.items.size(); ++i) {
        const MaterialRequestLine &line = request.items.at(i);
        const qint64 qty = readWhole(fields.value(i));
        if (qty < 1)
            return QStringLiteral("Quantity for %1 must be greater than 0").arg(line.itemCode);
        if (qty > line.wholeQty())
            return QStringLiteral("Quantity for %1 cannot exceed %2").arg(line.itemCode).arg(line.wholeQty());
    }
    return std::nullopt;
}

QJsonObject itemQuantities(const MaterialRequest &request, const QStringList &fields)
{
    QHash<QString, int> lines;
    for (const MaterialRequestLine &line : request.items)
        ++lines[line.itemCode];
    QJsonObject out;
    for (qsizetype i = 0; i < request.items.size(); ++i) {
        const QString &code = request.items.at(i).itemCode;
        const qint64 qty = readWhole(fields.value(i));
        if (lines.value(code) == 1 && qty > 0)
            out.insert(code, QJsonValue(qty));
    }
    return out;
}

QJsonArray lineQuantities(const MaterialRequest &request, const QStringList &fields)
{
    QJsonArray out;
    for (qsizetype i = 0; i < request.items.size(); ++i) {
        const MaterialRequestLine &line = request.items.at(i);
        const qint64 qty = readWhole(fields.value(i));
        if (qty > 0)
            out.append(QJsonObject{{QStringLiteral("item_code"), line.itemCode},
                                   {QStringLiteral("qty"), QJsonValue(qty)},
                                   {QStringLiteral("uom"), line.uom}});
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
    b.insert(QStringLiteral("items"), lineQuantities(request, fields));
    return b;
}

} // namespace MaterialRequestApproval
