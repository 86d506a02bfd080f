/*
 * Turns an invoice's items into rows once, at construction, then lets the user move each row's
 * chosen quantity and reads totals and return lines from those same rows. The whole-unit cap
 * worked out in the constructor bounds each later change. The total and the return lines cut
 * quantity and rate toward zero in the same way, so the amount shown equals the sum of the lines
 * handed on.
 */
#include "core/sales/SalesReturnRules.h"

#include "core/format/Json.h"

#include <algorithm>
#include <cmath>

SalesReturnSelection::SalesReturnSelection(const QJsonObject &invoice)
{
    const QJsonValue items = invoice.value(QStringLiteral("items"));
    // Without a list of items there are no rows, so nothing is returnable and the total stays 0.
    if (!items.isArray())
        return;
    for (const QJsonValue &entry : items.toArray()) {
        const QJsonObject item = entry.toObject();
        ReturnItemRow row;
        row.itemCode = item.value(QStringLiteral("item_code"));
        row.itemName = item.value(QStringLiteral("item_name"));
        row.originalQty = Json::wholeRangeNumber(item.value(QStringLiteral("qty")));
        row.returnedQty = Json::wholeRangeNumber(item.value(QStringLiteral("returned_qty")));
        row.rate = Json::wholeRangeNumber(item.value(QStringLiteral("rate")));
        row.batchNo = item.value(QStringLiteral("batch_no"));
        const double left = row.originalQty - row.returnedQty;
        // 5 sold with 2.5 back leaves 2.5, so 2 can be returned. With 0.6 left, or more returned
        // than sold, the cap is 0 and never negative, which the clamp in changeQuantity needs.
        row.maxReturnable = left >= 1.0 ? std::floor(left) : 0.0;
        m_rows.append(row);
    }
}

double ReturnItemRow::subtotal() const
{
    // 2 units at 150.75 count as 2 x 150 = 300, as in returnLines.
    return std::trunc(qty) * std::trunc(rate);
}

bool SalesReturnSelection::hasReturnableItems() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const ReturnItemRow &r) { return r.isReturnable(); });
}

void SalesReturnSelection::changeQuantity(int index, int change)
{
    if (index < 0 || index >= m_rows.size())
        return;
    ReturnItemRow &row = m_rows[index];
    row.qty = std::clamp(row.qty + change, 0.0, row.maxReturnable);
}

void SalesReturnSelection::returnAll()
{
    for (ReturnItemRow &row : m_rows)
        row.qty = row.maxReturnable;
}

void SalesReturnSelection::clearAll()
{
    for (ReturnItemRow &row : m_rows)
        row.qty = 0.0;
}

int SalesReturnSelection::selectedCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const ReturnItemRow &r) { return r.qty > 0.0; }));
}

double SalesReturnSelection::totalReturnAmount() const
{
    double total = 0.0;
    for (const ReturnItemRow &row : m_rows)
        total += row.subtotal();
    return total;
}

QJsonArray SalesReturnSelection::returnLines() const
{
    QJsonArray lines;
    for (const ReturnItemRow &row : m_rows) {
        const auto qty = qint64(std::trunc(row.qty));
        if (qty <= 0)
            continue;
        QJsonObject line;
        line.insert(QStringLiteral("item_code"), row.itemCode);
        line.insert(QStringLiteral("qty"), qty);
        line.insert(QStringLiteral("rate"), qint64(std::trunc(row.rate)));
        if (!row.batchNo.isNull() && !row.batchNo.isUndefined())
            line.insert(QStringLiteral("batch_no"), row.batchNo);
        lines.append(line);
    }
    return lines;
}
