#pragma once

#include <QFont>
#include <QHeaderView>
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
    // The type size, from `px` down to 8, at which `text` fits `width` whole
    // (the balance, the amount, the time under the date).
    static int fitText(const QString &text, QFont::Weight weight, int width, int px);
    // The room of the balance and the amount inside their cells.
    static constexpr int kFigureInsetLeft = 2;
    static constexpr int kFigureInsetRight = 6;
    // The room a quantity's tag has in a Qty cell of `cellWidth`.
    static int quantityTagRoom(int cellWidth) { return cellWidth - 8; }
    // How the voucher type's tag sets its words in a cell of `cellWidth`: on
    // up to two lines with every word whole, the type shrinking from 11 px
    // down to 8 px (at each size the padding narrows before the type does).
    // Only a word too long even then is cut.
    struct WordsFit
    {
        int px = 11;
        int padX = 6;
        QStringList lines;
    };
    static WordsFit fitVoucherType(const QString &text, int cellWidth);
    // How a voucher number's tag sets it in a cell of `cellWidth`: on up to
    // three lines, broken only after a "-", "/", "_", "." or blank, never
    // inside a run of digits or letters, so that no two numbers read alike;
    // the type shrinks from 11 px down to 8 px (the padding narrowing first
    // at each size) until every piece fits.
    static WordsFit fitVoucherNo(const QString &text, int cellWidth);
    // An identifier (an item code, a voucher number) set on up to `maxLines`
    // lines of `width`, broken only between its pieces as above, at the
    // largest size from `px` down to 8 px; `fits` tells whether it does.
    struct IdentifierFit
    {
        int px = 12;
        QStringList lines;
        bool fits = false;
    };
    static IdentifierFit fitIdentifier(const QString &text, QFont::Weight weight, int width, int maxLines, int px);
};

// The table's title row. A title wider than its column is set smaller, and
// ends in an ellipsis only when even that does not fit: it is never cut at
// its start, as a right-aligned title drawn by the style sheet would be.
class StockLedgerHeader : public QHeaderView
{
    Q_OBJECT
public:
    static constexpr int kPadX = 6;

    struct TitleFit
    {
        int px = 12;
        QString text; // the title, or its start and an ellipsis
    };
    // How a title is set in a section `width` wide.
    static TitleFit fitTitle(const QString &title, int width);

    explicit StockLedgerHeader(QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override;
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
