#pragma once

#include <QAbstractListModel>

class PosState;

// The cart lines for a list view, in cart order.
class CartListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        ItemCodeRole = Qt::UserRole + 1,
        UomRole,
        QuantityRole,
        RateRole,
        TotalPriceRole,
        StockRole, // the shelf's stock of the line's item
    };

    explicit CartListModel(PosState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    PosState &m_state;
};
