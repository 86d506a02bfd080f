#pragma once

#include <QAbstractListModel>

class PosState;

// The held sales of the selling screen as a list (rebuilt whenever the list
// changes; the display role is "Transaction " and the position from 1).
class HeldTransactionListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit HeldTransactionListModel(PosState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    PosState &m_state;
};
