#pragma once

#include <QStyledItemDelegate>

// Paints one invoice of the supplier statement as a card: number and status,
// remarks, date and total, the outstanding amount with "Pay Now" or "Fully
// Paid", and a toggle that unfolds the invoice's items table.
class SupplierInvoiceCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the two controls of a card at `rect` are (empty when it has none).
    static QRect payNowRect(const QRect &rect, const QModelIndex &index);
    static QRect toggleRect(const QRect &rect, const QModelIndex &index);

Q_SIGNALS:
    void payNowClicked(int row);
    void toggleClicked(int row);
};

// Paints one payment of the supplier statement as a card.
class SupplierPaymentCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
