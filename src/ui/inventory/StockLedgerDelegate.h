#pragma once

#include <QStyledItemDelegate>

// One cell of a stock movement row, painted: the row's in/out tint, the date
// over the time, the item with its warehouse and batch tags, the quantity tag
// with its arrow, the balance, the voucher tags and the amount. The model's
// "load more" row is painted as one button (the view spans it over the row).
class StockLedgerDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;
    static constexpr int kBatchRowHeight = 84;
    static constexpr int kLoadMoreHeight = 52;

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How a figure's tag (its text after a glyph) fits a width whole: the
    // type shrinks from `px` down to 8 px, then the padding narrows.
    struct FigureFit
    {
        int px = 12;
        int padX = 6;
        int width = 0; // the tag's whole width
    };
    static FigureFit fitFigure(const QString &text, const QString &glyph, int width, int px = 12);
    // The room a quantity's tag has in a Qty cell of `cellWidth`.
    static int quantityTagRoom(int cellWidth) { return cellWidth - 8; }
};

// One item suggestion: its name (up to two lines), "Code: " and its code under
// it, and an arrow at the end.
class LedgerSuggestionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 58;
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
