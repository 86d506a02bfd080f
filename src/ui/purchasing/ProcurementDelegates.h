#pragma once

#include <QStyledItemDelegate>

// Painted rows of the procurement dashboard and of the item suggestions.

// An invoice row: paid dot, name, supplier, total and posting date; the
// selected row tinted with a thicker dark-blue border. The name is read
// whole: where it is not whole beside the total, it takes a line of its own
// and the row grows a line (its list's rows then differ in height and follow
// the list's width).
class InvoiceRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A supplier card: rank badge (gold, silver, bronze for the first three),
// name, Payable or Credit chip and the absolute balance.
class SupplierCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The unit of a line of an invoice's table, in an amber chip.
class UomChipDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How wide the chip of a unit is drawn when it has the room.
    static int chipWidth(const QString &uom);
};

// An item suggestion: name, code badge, valuation rate and an add symbol.
class ItemSuggestionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
