#pragma once

#include <QAbstractListModel>

class InventoryState;
struct StockItem;

// The overview's list rows: the displayed pages of the filtered records. A row
// is marked selected when its item code is that of the selected record.
class InventoryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        ItemCodeRole = Qt::UserRole + 1,
        ItemNameRole,
        StockRole,
        StockUomRole,
        PriceRole,
        OtherWarehouseCountRole,
        SelectedRole,
    };

    explicit InventoryListModel(InventoryState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const StockItem &itemAt(int row) const;
    bool isSelectedRow(int row) const;

private:
    InventoryState &m_state;
    int m_rows = 0;
};
