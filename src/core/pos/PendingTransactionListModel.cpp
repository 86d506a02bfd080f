/*
 * Keeps its own copy of the queue's records in m_records, filled once when the model is built and
 * then patched row by row from the queue's signals. The views read that copy through data().
 * Whether a sale is being sent is not part of the copy: isSending() asks the queue at each call,
 * and standing() and countOf() build on its answer. Row numbers in the signals are indexes into
 * the copy, so both lists must keep the same order.
 */
#include "core/pos/PendingTransactionListModel.h"

#include "core/pos/PendingQueue.h"
#include "core/pos/PendingTransaction.h"

#include <algorithm>

PendingTransactionListModel::PendingTransactionListModel(PendingQueue &queue, QObject *parent)
    : QAbstractListModel(parent)
    , m_queue(&queue)
    , m_records(queue.records())
{
    connect(&queue, &PendingQueue::entryInserted, this, [this](int row, const QJsonObject &record) {
        // Brings the row into 0..size, which insert() needs: row 7 for a list of 3 becomes 3, an
        // append.
        row = std::clamp<int>(row, 0, static_cast<int>(m_records.size()));
        beginInsertRows({}, row, row);
        m_records.insert(row, record);
        endInsertRows();
    });
    connect(&queue, &PendingQueue::entryRemoved, this, [this](int row) {
        // A row the copy does not hold means it no longer matches the queue, so the whole list is
        // read again.
        if (row < 0 || row >= m_records.size())
            return reset();
        beginRemoveRows({}, row, row);
        m_records.removeAt(row);
        endRemoveRows();
    });
    connect(&queue, &PendingQueue::entryChanged, this, [this](int row, const QJsonObject &record) {
        if (row < 0 || row >= m_records.size())
            return reset();
        m_records[row] = record;
        const QModelIndex i = index(row);
        Q_EMIT dataChanged(i, i);
    });
    connect(&queue, &PendingQueue::entriesReset, this, &PendingTransactionListModel::reset);
    // The record itself has not changed, only what isSending() answers, so nothing is stored.
    // dataChanged without a role list makes views read every role again.
    connect(&queue, &PendingQueue::sendingChanged, this, [this](const QString &pendingId) {
        for (int row = 0; row < m_records.size(); ++row)
            if (PendingTransaction::pendingIdOf(m_records.at(row)) == pendingId) {
                const QModelIndex i = index(row);
                Q_EMIT dataChanged(i, i);
            }
    });
}

void PendingTransactionListModel::reset()
{
    beginResetModel();
    // m_queue becomes null once the queue is destroyed; the list is then empty.
    m_records = m_queue ? m_queue->records() : QList<QJsonObject>();
    endResetModel();
}

int PendingTransactionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

QVariant PendingTransactionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const QJsonObject &r = m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return PendingTransaction::title(r);
    case RecordRole:
        return r;
    case PendingIdRole:
        return PendingTransaction::pendingIdOf(r);
    case IsFailedRole:
        return PendingTransaction::isFailed(r);
    case SendingRole:
        return isSending(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingTransactionListModel::roleNames() const
{
    // Starting from the base names keeps the standard ones, such as "display", available.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(RecordRole, "record");
    names.insert(PendingIdRole, "pendingId");
    names.insert(IsFailedRole, "isFailed");
    names.insert(SendingRole, "sending");
    return names;
}

bool PendingTransactionListModel::isSending(int row) const
{
    return m_queue && row >= 0 && row < m_records.size()
        && m_queue->isInFlight(PendingTransaction::pendingIdOf(m_records.at(row)));
}

PendingTransaction::Standing PendingTransactionListModel::standing(int row) const
{
    // value() gives an empty record for a row out of range, where at() would assert.
    return PendingTransaction::standing(m_records.value(row), isSending(row));
}

int PendingTransactionListModel::countOf(PendingTransaction::Standing standing) const
{
    int n = 0;
    for (int row = 0; row < m_records.size(); ++row)
        if (this->standing(row) == standing)
            ++n;
    return n;
}
