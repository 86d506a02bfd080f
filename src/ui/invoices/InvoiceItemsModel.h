#pragma once

#include <QAbstractTableModel>
#include <QJsonArray>

// The lines of one invoice as the detail popup lists them: number, item name,
// whole quantity, unit, rate and amount. Roles: DisplayRole for the texts,
// BackgroundRole shades every other row starting with the first.
class InvoiceItemsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Item, Qty, Uom, Price, Total, ColumnCount };

    explicit InvoiceItemsModel(QJsonArray items, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QJsonArray m_items;
};
