#include "core/transfers/MaterialRequestApproval.h"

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

QHash<QString, QString> initialFields(const MaterialRequest &request)
{
    QHash<QString, QString> fields;
    for (const MaterialRequestLine &line : request.items)
        fields.insert(line.itemCode, QString::number(line.wholeQty()));
    return fields;
}

std::optional<QString> check(const MaterialRequest &request, const QHash<QString, QString> &fields,
                             const QString &sourceWarehouse)
{
    if (sourceWarehouse.isEmpty())
        return QStringLiteral("Please select a source warehouse");
    for (const MaterialRequestLine &line : request.items) {
        const qint64 qty = readWhole(fields.value(line.itemCode));
        if (qty < 1)
            return QStringLiteral("Quantity for %1 must be greater than 0").arg(line.itemCode);
        if (qty > line.wholeQty())
            return QStringLiteral("Quantity for %1 cannot exceed %2").arg(line.itemCode).arg(line.wholeQty());
    }
    return std::nullopt;
}

QJsonObject itemQuantities(const MaterialRequest &request, const QHash<QString, QString> &fields)
{
    QJsonObject out;
    for (const MaterialRequestLine &line : request.items) {
        const qint64 qty = readWhole(fields.value(line.itemCode));
        if (qty > 0)
            out.insert(line.itemCode, QJsonValue(qty));
    }
    return out;
}

QJsonObject body(const MaterialRequest &request, const QString &sourceWarehouse, const QDate &postingDate,
                 const QHash<QString, QString> &fields)
{
    QJsonObject b;
    b.insert(QStringLiteral("material_request_name"), request.name);
    b.insert(QStringLiteral("source_warehouse"), sourceWarehouse);
    b.insert(QStringLiteral("posting_date"), postingDate.toString(QStringLiteral("yyyy-MM-dd")));
    b.insert(QStringLiteral("item_quantities"), itemQuantities(request, fields));
    return b;
}

} // namespace MaterialRequestApproval
