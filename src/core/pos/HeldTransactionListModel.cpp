/*
 * Presents the held sales in PosState as numbered rows, keeping no copy: counts and labels are
 * read from the state on request, and its change signal resets the whole model.
 */
#include "core/pos/HeldTransactionListModel.h"

#include "core/pos/PosState.h"

HeldTransactionListModel::HeldTransactionListModel(PosState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    connect(&state, &PosState::heldTransactionsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int HeldTransactionListModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent counts 0.
    return parent.isValid() ? 0 : static_cast<int>(m_state.heldTransactions().size());
}

QVariant HeldTransactionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_state.heldTransactions().size())
        return {};
    if (role == Qt::DisplayRole)
        return QStringLiteral("Transaction %1").arg(index.row() + 1);
    return {};
}
