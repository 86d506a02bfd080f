#pragma once

#include "ui/pos/SaleColors.h"
#include "ui/widgets/BarrierDialog.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <qcorotask.h>

class HeldTransactionListModel;
class PosState;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
struct HeldTransaction;

// The card of one held sale, painted: "Transaction n", the customer and the
// time it was held, its kind (Failed, Credit Sale or Cash Sale), the total
// and item count, the first three lines and the load (or retry) button. A
// tap anywhere on the card loads the sale.
class HeldTransactionCard : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit HeldTransactionCard(const PosState &state, QObject *parent = nullptr);
    void setColors(const SaleColors &colors) { m_colors = colors; }
    // The view's viewport: card heights follow its real width, so wrapped
    // error texts never push the button out of the card.
    void setViewport(QWidget *viewport) { m_viewport = viewport; }
    // The card drawn marked (the sale the dialog was opened for); -1: none.
    void setMarked(int row) { m_marked = row; }
    int marked() const { return m_marked; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Texts of a card, also what the tests read.
    static QString statusText(const HeldTransaction &held);
    static QString buttonText(const HeldTransaction &held);
    static QString itemCountText(const HeldTransaction &held);
    static QString moreItemsText(const HeldTransaction &held); // empty with three lines or fewer

Q_SIGNALS:
    void loadRequested(int position);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    int heightFor(const HeldTransaction &held, const QFont &font, int width) const;

    const PosState &m_state;
    SaleColors m_colors = SaleColors::light();
    QPointer<QWidget> m_viewport;
    int m_marked = -1;
};

// "Held Transactions": the held sales with their load buttons, "Clear All"
// and "Close". A tap outside closes it.
class HeldTransactionsDialog : public BarrierDialog
{
    Q_OBJECT
public:
    struct Actions
    {
        // Loads the held sale at a position into the cart (the dialog is closed first).
        std::function<void(int position)> load;
        // Clears every held sale; false when that failed.
        std::function<bool()> clearAll;
    };

    HeldTransactionsDialog(QWidget *context, PosState &state, Actions actions);
    static HeldTransactionsDialog *show(QWidget *context, PosState &state, Actions actions);

    QLabel *countBadge() const { return m_badge; }
    QListView *list() const { return m_list; }
    QWidget *emptyState() const { return m_empty; }
    QPushButton *clearAllButton() const { return m_clearAll; }
    QPushButton *closeButton() const { return m_close; }

    // Scrolls to the card of the held sale named (its pendingId, else the time
    // it was held) and marks it. False when no held sale is that one.
    bool showSale(const QString &pendingId, qint64 timestamp);
    // The row of the card marked, or -1.
    int markedRow() const;

    // "Clear All Transactions": asks, clears when confirmed, then closes.
    QCoro::Task<> showClearAllHeldTransactionsDialog();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void scrollToMarked();

    PosState &m_state;
    Actions m_actions;
    HeldTransactionListModel *m_model;
    HeldTransactionCard *m_cards;
    QLabel *m_badge = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QStackedWidget *m_body = nullptr;
    QPushButton *m_clearAll = nullptr;
    QPushButton *m_close = nullptr;
    bool m_asking = false;
    // The sale the dialog was opened for, kept across a change of the list.
    QString m_markedId;
    qint64 m_markedAt = 0;
};
