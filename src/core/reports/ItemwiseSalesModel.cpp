/*
 * Presents the rows of an ItemwiseReport as a flat, read-only table. The model holds no rows of
 * its own: row count, cells and breakdowns are read from the report's searchFilteredItems() on
 * each call, and the report's changed signal resets the whole table. Lookups go through rowAt,
 * which turns a bad row number or a vanished report into null.
 */
#include "core/reports/ItemwiseSalesModel.h"

ItemwiseSalesModel::ItemwiseSalesModel(ItemwiseReport &report, QObject *parent)
    : QAbstractTableModel(parent)
    , m_report(&report)
{
    connect(&report, &ItemwiseReport::changed, this, [this] {
        // A reset makes views read everything again and drops their persistent indexes, so a
        // selection held by index does not survive a change of the report.
        beginResetModel();
        endResetModel();
    });
}

double ItemwiseSalesModel::columnWeight(int column)
{
    // The weights add up to 13.5, so the item column takes 5 / 13.5, about 37 percent, of the
    // width shared by these columns.
    switch (column) {
    case IndexColumn: return 0.5;
    case ItemColumn: return 5.0;
    case QuantityColumn:
    case RateColumn:
    case AmountColumn:
    case TransactionsColumn: return 2.0;
    default: return 0.0;
    }
}

std::optional<ItemwiseSortColumn> ItemwiseSalesModel::sortColumnFor(int column)
{
    switch (column) {
    case ItemColumn: return ItemwiseSortColumn::Name;
    case QuantityColumn: return ItemwiseSortColumn::Quantity;
    case RateColumn: return ItemwiseSortColumn::Rate;
    case AmountColumn: return ItemwiseSortColumn::Amount;
    case TransactionsColumn: return ItemwiseSortColumn::Transactions;
    default: return std::nullopt;
    }
}

int ItemwiseSalesModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells of a flat table have no children. m_report becomes
    // null by itself when the report is destroyed, which leaves an empty table.
    if (parent.isValid() || !m_report)
        return 0;
    return int(m_report->searchFilteredItems().size());
}

int ItemwiseSalesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const ItemwiseRow *ItemwiseSalesModel::rowAt(int row) const
{
    // The pointer leads into the report's list, so use it at once and don't keep it past a change
    // of the report.
    if (!m_report || row < 0 || row >= m_report->searchFilteredItems().size())
        return nullptr;
    return &m_report->searchFilteredItems().at(row);
}

QList<ItemwiseUserEntry> ItemwiseSalesModel::breakdownAt(int row) const
{
    const ItemwiseRow *r = rowAt(row);
    return r ? r->breakdown() : QList<ItemwiseUserEntry>();
}

QVariant ItemwiseSalesModel::data(const QModelIndex &index, int role) const
{
    // A row that is not null also proves m_report is still there, which the expand roles below
    // rely on.
    const ItemwiseRow *r = index.isValid() ? rowAt(index.row()) : nullptr;
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case IndexColumn: return QString::number(index.row() + 1);
        case ItemColumn: return r->itemName;
        case QuantityColumn: return Itemwise::quantityText(r->quantity, r->uom);
        case RateColumn: return QStringLiteral("UGX ") + Itemwise::formatCurrency(QJsonValue(r->rate));
        case AmountColumn: return QStringLiteral("UGX ") + Itemwise::formatCompactNumber(r->amount);
        case TransactionsColumn: return QString::number(r->transactions);
        default: return {};
        }
    // Raw numbers let a sort put 9 before 10; the display texts would compare the other way round.
    case SortValueRole:
        switch (index.column()) {
        case IndexColumn: return index.row() + 1;
        case ItemColumn: return r->itemName;
        case QuantityColumn: return r->quantity;
        case RateColumn: return r->rate;
        case AmountColumn: return r->amount;
        case TransactionsColumn: return r->transactions;
        default: return {};
        }
    case Qt::TextAlignmentRole:
        return index.column() == ItemColumn ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case ItemCodeRole: return r->itemCode;
    case ItemNameRole: return r->itemName;
    case BadgeLetterRole: return r->itemName.isEmpty() ? QStringLiteral("?") : r->itemName.left(1).toUpper();
    case UserCountRole: return int(r->userQuantities.size());
    case ExpandableRole: return m_report->canExpand(*r);
    // canExpand comes first, so a row still marked as expanded reports false while it can't be
    // expanded.
    case ExpandedRole: return m_report->canExpand(*r) && m_report->isExpanded(*r);
    default: return {};
    }
}

QVariant ItemwiseSalesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case IndexColumn: return QStringLiteral("#");
    case ItemColumn: return QStringLiteral("Item");
    case QuantityColumn: return QStringLiteral("Quantity");
    case RateColumn: return QStringLiteral("Rate (UGX)");
    case AmountColumn: return QStringLiteral("Amount (UGX)");
    case TransactionsColumn: return QStringLiteral("Transactions");
    default: return {};
    }
}
