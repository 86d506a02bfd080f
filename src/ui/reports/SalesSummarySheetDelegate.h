#pragma once

#include <QStyledItemDelegate>

// Paints the rows of SalesSummaryBreakdownModel: a user card (avatar, name,
// e-mail, invoice chip, open/closed indicator, the three figures and, when
// the user sold anything, the collection rate with its bar) and the invoice
// rows under an open card.
class SalesSummarySheetDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Heights, for the narrow layout that sizes the list to its content.
    static int cardHeight(bool withRate);
    static int invoiceRowHeight(bool last);
};
