/*
 * Serves the displayed rows of the inventory state to a view. The model keeps no records: data()
 * reads through to the state, which must outlive it, and m_rows is the row count the views have
 * been told of. Signals of the state drive it, with a reset, an append or a refreshed selection
 * mark.
 */
#include "core/inventory/InventoryListModel.h"

#include "core/inventory/InventoryState.h"

InventoryListModel::InventoryListModel(InventoryState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
    , m_rows(state.displayedCount())
{
    connect(&m_state, &InventoryState::displayedReset, this, [this] {
        beginResetModel();
        // Changed between begin and end, so that rowCount() keeps the old number until the views
        // know of the reset.
        m_rows = m_state.displayedCount();
        endResetModel();
    });
    connect(&m_state, &InventoryState::displayedAppended, this, [this](int first, int last) {
        if (first != m_rows) { // out of step: take the whole list again
            beginResetModel();
            m_rows = m_state.displayedCount();
            endResetModel();
            return;
        }
        beginInsertRows({}, first, last);
        m_rows = last + 1;
        endInsertRows();
    });
    connect(&m_state, &InventoryState::selectionChanged, this, [this] {
        // The mark may have left one row and reached another, so the whole range is announced, but
        // for this one role. An empty list has no last row to name.
        if (m_rows > 0)
            Q_EMIT dataChanged(index(0), index(m_rows - 1), {SelectedRole});
    });
}

int InventoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

const StockItem &InventoryListModel::itemAt(int row) const
{
    return m_state.displayedItem(row);
}

// Compared by item code, since the state holds its selection as a record of its own, which may not
// be among the displayed rows.
bool InventoryListModel::isSelectedRow(int row) const
{
    const auto &selected = m_state.selectedItem();
    return selected && selected->itemCode == itemAt(row).itemCode;
}

QVariant InventoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    const StockItem &s = itemAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ItemCodeRole: return s.itemCode;
    case ItemNameRole: return s.itemName;
    case StockRole: return s.stock;
    case StockUomRole: return s.stockUom;
    case PriceRole: return s.price;
    case OtherWarehouseCountRole: return static_cast<int>(s.otherWarehouseStock.size());
    case SelectedRole: return isSelectedRow(index.row());
    default: return {};
    }
}

QHash<int, QByteArray> InventoryListModel::roleNames() const
{
    return {
        {ItemCodeRole, "itemCode"},   {ItemNameRole, "itemName"}, {StockRole, "stock"},
        {StockUomRole, "stockUom"},   {PriceRole, "price"},       {OtherWarehouseCountRole, "otherWarehouses"},
        {SelectedRole, "selected"},
    };
}
