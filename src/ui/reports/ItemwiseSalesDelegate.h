#pragma once

#include <QList>
#include <QRect>
#include <QStyledItemDelegate>

// The columns of the item-wise table, shared by the header bar and the rows:
// a narrow "#" column, Item (5 parts), Quantity, Rate, Amount, Transactions
// (2 parts each), then a blank column as wide as "#".
namespace ItemwiseColumns {
inline constexpr int kNarrow = 48;
inline constexpr int kCount = 7; // with the blank trailing column
QList<QRect> rects(const QRect &line);
} // namespace ItemwiseColumns

// Paints one item row of the report (and, when it is open, its per-user
// breakdown right under it) from an ItemwiseSalesModel.
class ItemwiseSalesDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kRowHeight = 88;
    static constexpr int kStripHeight = 40;
    static constexpr int kHeaderHeight = 28;
    static constexpr int kEntryHeight = 52;
    static constexpr int kTotalHeight = 40;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
