#pragma once

#include <QStyledItemDelegate>

// One cart line: its position, the item with its unit and rate, the line
// total and the line's own controls (one less, one more, remove), painted
// with hit areas rather than a widget per row. A click on a control reports
// controlClicked(); a click anywhere else on the line reports lineTapped().
class CartLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Control { None, Decrease, Increase, Remove };
    Q_ENUM(Control)

    static constexpr int kRowHeight = 64;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where a control sits inside a line drawn in itemRect.
    static QRect controlRect(const QRect &itemRect, Control control);
    static Control controlAt(const QRect &itemRect, const QPoint &pos);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void controlClicked(int line, CartLineDelegate::Control control);
    void lineTapped(int line);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    // The line a press outside the controls began on; -1 when none.
    int m_pressedLine = -1;
};
