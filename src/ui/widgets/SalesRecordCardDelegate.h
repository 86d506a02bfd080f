#pragma once

#include "core/sales/SalesRecordListModel.h"

#include <QStyledItemDelegate>
#include <functional>

class Clock;

// Paints the rows of the own sales list as record cards (a card's height
// follows the list's width: a line more where a record's number takes a line
// of its own, and for an invoice the lines its marks take; a payment's also
// whether its references are open) and turns taps into signals: the
// references line of a payment toggles it, anywhere else opens the record.
class SalesRecordCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using OpenTest = std::function<bool(const QString &paymentName)>;
    using RowWidth = std::function<int()>;

    // `rowWidth` gives the width of the list's rows, which a card's height follows.
    SalesRecordCardDelegate(const SalesRecordListModel &model, const Clock &clock, OpenTest isOpen, RowWidth rowWidth,
                            QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void referencesToggled(const QString &paymentName);
    void recordActivated(const SalesEntry &entry);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    const SalesRecordListModel &m_model;
    const Clock &m_clock;
    OpenTest m_isOpen;
    RowWidth m_rowWidth;
};
