#include "core/expenses/PostedExpenseListModel.h"

void PostedExpenseListModel::setExpenses(const QList<PostedExpense> &expenses)
{
    beginResetModel();
    m_expenses = expenses;
    endResetModel();
}

const PostedExpense *PostedExpenseListModel::at(int row) const
{
    return row >= 0 && row < m_expenses.size() ? &m_expenses.at(row) : nullptr;
}

int PostedExpenseListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_expenses.size());
}

QVariant PostedExpenseListModel::data(const QModelIndex &index, int role) const
{
    const PostedExpense *e = at(index.row());
    if (!e)
        return {};
    if (role == Qt::DisplayRole)
        return e->name;
    if (role == ExpenseRole)
        return QVariant::fromValue(*e);
    return {};
}
