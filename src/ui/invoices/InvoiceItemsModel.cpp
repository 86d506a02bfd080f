/*
 * Serves the lines of one invoice to a table view, read-only. The JSON array is taken at
 * construction and does not change afterwards, so no change signals are sent. The view asks
 * rowCount() and columnCount() for the size, then data() for each cell, which turns raw JSON
 * values into display text on every call.
 */
#include "ui/invoices/InvoiceItemsModel.h"

#include "core/documents/ServerText.h"
#include "core/sales/InvoiceFigures.h"
#include "core/sales/SalesRecords.h"
#include "core/format/Whole.h"
#include "ui/style/Palette.h"

#include <QColor>
#include <QJsonObject>
#include <cmath>

InvoiceItemsModel::InvoiceItemsModel(QJsonArray items, QObject *parent)
    : QAbstractTableModel(parent)
    , m_items(std::move(items))
{
}

int InvoiceItemsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_items.size());
}

int InvoiceItemsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InvoiceItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    if (role == Qt::BackgroundRole)
        return index.row() % 2 == 0 ? QColor(Palette::slate50) : QColor(Qt::white);
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == Price || index.column() == Total)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // toObject() gives an empty object for an entry that is not one, so a malformed line still
    // takes up a row.
    const QJsonObject item = m_items.at(index.row()).toObject();
    const auto textOr = [&item](const char *key, const QString &fallback) {
        return ServerText::shown(item, key, fallback);
    };
    switch (index.column()) {
    case Number: return QString::number(index.row() + 1);
    case Item: return textOr("item_name", QStringLiteral("Unknown"));
    // A quantity of 2.9 shows as 2, and one for which fromReal() gives no value shows as 0.
    case Qty: {
        // Quantities are whole numbers on screen: the fraction is cut off.
        return QString::number(Whole::fromReal(SalesRecords::toDouble(item.value(QLatin1String("qty")))).value_or(0));
    }
    case Uom: return textOr("uom", QStringLiteral("PCS"));
    case Price: return QStringLiteral("UGX ") + InvoiceFigures::formatCurrency(item.value(QLatin1String("rate")));
    case Total: return QStringLiteral("UGX ") + InvoiceFigures::formatCurrency(item.value(QLatin1String("amount")));
    default: return {};
    }
}

QVariant InvoiceItemsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // In the order of the Column enum, which indexes it: a new column needs its head here too.
    static const char *const heads[] = {"#", "ITEM", "QTY", "UOM", "PRICE", "TOTAL"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(heads[section]) : QVariant();
}
