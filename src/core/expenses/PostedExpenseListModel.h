#pragma once

#include "core/expenses/PostedExpense.h"

#include <QAbstractListModel>
#include <QList>

// The posted expense claims of the View tab, in the server's order. Display:
// the claim's name; ExpenseRole: the whole PostedExpense.
class PostedExpenseListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { ExpenseRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    void setExpenses(const QList<PostedExpense> &expenses);
    const QList<PostedExpense> &expenses() const { return m_expenses; }
    const PostedExpense *at(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<PostedExpense> m_expenses;
};

Q_DECLARE_METATYPE(PostedExpense)
