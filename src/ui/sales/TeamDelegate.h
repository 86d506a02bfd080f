#pragma once

#include "core/sales/TeamRowModel.h"

#include <QColor>
#include <QDateTime>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;

// Paints the rows of the team view: cost-centre cards, user tiles and user
// cards with their open parts, and the record cards inside them. Every tap
// on a row is handed on with the point within the row.
class TeamDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;

    TeamDelegate(const TeamRowModel &model, QAbstractItemView &view, Now now, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The part of a full-width row that a row of `level` paints in.
    static QRect levelRect(const QRect &row, int level);
    // `levelRect` less the margin of rows inside an open card.
    static QRect contentRect(const QRect &row, int level);
    // The row handed to the workspace's own record cards (they keep their own inset).
    static QRect sharedCardRow(const QRect &row, int level);
    // The height of a row at the view's width.
    static int rowHeight(const TeamRow &row, int width);
    // Where a cost-centre, user tile or user card row draws: its card, its
    // name, its amount, and its badges on as many lines as they take.
    struct HeaderLayout
    {
        QRect card;
        QRect title;
        QRect amount;
        QList<QRect> badges;
        QList<int> badgeWidths; // what each badge takes whole
        int badgeLineWidth = 0; // the widest a line of badges may be
    };
    static HeaderLayout headerLayout(const TeamRow &row, const QRect &rowRect);
    // Where a sale or return card inside a user's card draws, and its texts
    // as shown: the amount column is as wide as the amount, and the number
    // (and the one a return is against) sets smaller and is read whole:
    // where it does not fit beside the amount, the card is stacked, its first
    // two lines reaching across it and the amount standing after the date.
    // The date is whole.
    struct RecordLayout
    {
        QRect card;
        QRect titleBox;    // the number's line
        QRect subtitleBox; // the customer, or the sale a return is against
        QRect dateBox;     // the date and its mark
        QRect amount;
        bool stacked = false;
        QString title;
        int titlePx = 13;
        QString subtitle;
        int subtitlePx = 12;
        QString date;
        QString amountText;
        QColor color; // the card's status colour
        QColor amountColor;
    };
    static RecordLayout recordLayout(const TeamRow &row, const QRect &rowRect, const QDateTime &now);

Q_SIGNALS:
    void rowTapped(int row, const QPoint &pos, const QRect &rowRect);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    const TeamRowModel &m_model;
    QAbstractItemView &m_view;
    Now m_now;
};
