#pragma once

#include <QStyledItemDelegate>

// One customer of the balances list: avatar, name, balance badge, chevron.
class CustomerRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// One card of a statement tab (StatementCardModel): number with the search
// highlighted, status badge or print button, the remarks box, date and amount.
// A click on a payment's print button reports printClicked().
class StatementCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the print button of a payment card drawn in itemRect sits.
    static QRect printButtonRect(const QRect &itemRect);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void printClicked(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
