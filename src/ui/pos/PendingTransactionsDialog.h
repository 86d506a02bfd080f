#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <functional>
#include <qcorotask.h>

class ExpandableTransactionCard;
class PendingQueue;
class PendingTransactionListModel;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

// The offline queue on screen: how many sales wait and how many failed, one
// card per queued sale, and the actions on the queue. It holds no data of its
// own: it follows the queue as it changes (a run started elsewhere empties
// or rewrites the open list in place).
class PendingTransactionsDialog : public BarrierDialog
{
    Q_OBJECT
public:
    struct Actions
    {
        // "Sync All" / "Sync Failed (n)", counting only sales a sync posts:
        // runs after the dialog has closed.
        std::function<void()> sync;
        // A card's "Retry Transaction": runs after the dialog has closed.
        std::function<void(QJsonObject record)> retry;
        // A card's "Delete Transaction", once confirmed; the dialog stays open.
        std::function<QCoro::Task<bool>(QString pendingId)> remove;
    };

    PendingTransactionsDialog(QWidget *context, PendingQueue &queue, std::function<QDateTime()> now, Actions actions);

    // Opens the dialog over the context's window and returns at once.
    static PendingTransactionsDialog *show(QWidget *context, PendingQueue &queue, std::function<QDateTime()> now,
                                           Actions actions);

    QLabel *totalChip() const { return m_total; }
    QLabel *failedChip() const { return m_failed; }
    // Sales that may already be on the server: a sync leaves them alone.
    QLabel *checkChip() const { return m_check; }
    // What a sync leaves alone, or that there is nothing to sync; hidden
    // when a sync posts every queued sale.
    QLabel *syncNote() const { return m_syncNote; }
    QPushButton *syncButton() const { return m_sync; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *headerCloseButton() const { return m_headerClose; }
    QListView *list() const { return m_list; }
    QWidget *emptyState() const { return m_empty; }
    ExpandableTransactionCard *cards() const { return m_cards; }
    PendingTransactionListModel *model() const { return m_model; }

    // Asks "Delete Transaction" for the sale and deletes it when confirmed.
    QCoro::Task<> deleteTransaction(QJsonObject record);

    // The question before a queued sale is deleted: it names the sale and its
    // amount. True for "Delete".
    static QCoro::Task<bool> confirmDelete(QWidget *context, QJsonObject record);

private:
    class CardList;
    void refresh();
    void onSync();
    void onRetry(const QJsonObject &record);

    QPointer<PendingQueue> m_queue;
    Actions m_actions;
    PendingTransactionListModel *m_model;
    ExpandableTransactionCard *m_cards;
    QLabel *m_total = nullptr;
    QLabel *m_failed = nullptr;
    QLabel *m_check = nullptr;
    QLabel *m_syncNote = nullptr;
    QPushButton *m_sync = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_headerClose = nullptr;
    QListView *m_list = nullptr;
    CardList *m_cardList = nullptr;
    int m_noteWidth = 1;
    int m_noteRoom = 0; // the note's room at its longest, with the gap above it
    QWidget *m_empty = nullptr;
    QStackedWidget *m_body = nullptr;
    bool m_deleting = false;
};
