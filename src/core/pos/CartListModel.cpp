/*
 * Shows the cart held by PosState as a flat, read-only list. The model keeps no rows of its own:
 * rowCount() and data() read the state's cart at the time of the call, and cartChanged resets the
 * model so that views ask again. The state must therefore outlive the model's use.
 */
#include "core/pos/CartListModel.h"

#include "core/pos/PosState.h"

CartListModel::CartListModel(PosState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    // A cart holds a few dozen lines: redraw it whole on every change.
    connect(&m_state, &PosState::cartChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int CartListModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_state.cartItems().size());
}

QVariant CartListModel::data(const QModelIndex &index, int role) const
{
    // Guards at() below, which must not be given a row past the end of a cart that has shrunk.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const CartItem &line = m_state.cartItems().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return line.item.itemName.isEmpty() ? line.item.itemCode : line.item.itemName;
    case ItemCodeRole:
        return line.item.itemCode;
    case UomRole:
        return line.uom.uom;
    case QuantityRole:
        return line.quantity;
    case RateRole:
        return line.discountedRate;
    case TotalPriceRole:
        return line.totalPrice;
    case StockRole:
        // Taken from the line's own copy of the record, so it is as fresh as the cart's owner
        // keeps that copy.
        return line.item.stock;
    default:
        return {};
    }
}

QHash<int, QByteArray> CartListModel::roleNames() const
{
    // Keeps the base names, so that a QML delegate can still use "display" beside the names added
    // here.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(ItemCodeRole, "itemCode");
    names.insert(UomRole, "uom");
    names.insert(QuantityRole, "quantity");
    names.insert(RateRole, "rate");
    names.insert(TotalPriceRole, "totalPrice");
    names.insert(StockRole, "stock");
    return names;
}
