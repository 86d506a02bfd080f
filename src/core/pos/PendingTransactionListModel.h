#pragma once

#include "core/pos/PendingTransaction.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QPointer>

class PendingQueue;

// The queued sales of a PendingQueue as a list, row by row as the queue
// changes (a run draining a long queue removes rows one at a time instead of
// rebuilding the list).
class PendingTransactionListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        RecordRole = Qt::UserRole + 1, // QJsonObject: the queued sale
        PendingIdRole,                 // QString
        IsFailedRole,                  // bool: state is exactly "failed"
        SendingRole,                   // bool: a post of it is under way
    };

    explicit PendingTransactionListModel(PendingQueue &queue, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QJsonObject record(int row) const { return m_records.value(row); }
    bool isSending(int row) const;
    // How the sale of the row stands, a post of it under way included.
    PendingTransaction::Standing standing(int row) const;
    // The sales of each standing (PendingTransaction::standing): a sale that
    // may already be on the server counts as one to check, not as failed,
    // and one being sent as neither.
    int countOf(PendingTransaction::Standing standing) const;

private:
    void reset();

    QPointer<PendingQueue> m_queue;
    QList<QJsonObject> m_records;
};
