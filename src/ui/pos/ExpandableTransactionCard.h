#pragma once

#include "ui/pos/SaleColors.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>

// The card of one queued sale in the pending-transactions list, painted.
// Collapsed: which sale, FAILED, TO CHECK (it may already be on the server:
// a retry asks first), SENDING (a post of it is under way: what it said of
// its last attempt no longer holds, and it offers nothing that posts it) or
// PENDING, the customer, its age, the retry count of
// a failed sale, the number of lines and the total. Expanded (a tap on the
// collapsed part toggles it): the reason of a failed sale in the cashier's
// words, the lines, a payment summary and the actions "Retry Transaction"
// (failed sales and those to check) and "Delete Transaction".
//
// The expanded flag is kept per pendingId, so a republished list (after a
// run, a retry or a delete) keeps each card open or closed.
class ExpandableTransactionCard : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Button { Retry, Delete };

    // The geometry of one card inside its item rectangle.
    struct Layout
    {
        QRect card;           // the card itself (inside the item's margins)
        QRect tapArea;        // the collapsed part: a tap toggles the card
        QRect tile;
        QRect title;
        QRect badge;
        QRect customer;
        QRect age;            // empty without a time stamp
        QRect chevron;
        QRect retryChip;      // empty unless failed with retry_count > 0
        QRect checkChip;      // empty unless it may already be on the server
        QRect sendingChip;    // empty unless a post of it is under way
        QRect strip;
        // expanded only
        QRect errorBox;       // empty unless failed or to check, with an error
        QRect itemsHeading;
        QList<QRect> lines;
        QRect summary;
        QRect retryButton;    // empty unless failed or to check
        QRect deleteButton;
        int height = 0;       // of the whole item
    };

    // `now` reads the clock for the age texts.
    explicit ExpandableTransactionCard(std::function<QDateTime()> now, QObject *parent = nullptr);

    void setColors(const SaleColors &colors) { m_colors = colors; }
    bool isExpanded(const QJsonObject &record) const;
    void setExpanded(const QJsonObject &record, bool expanded);

    // `sending`: a post of the sale is under way (PendingTransactionListModel::SendingRole).
    Layout layout(const QRect &itemRect, const QFont &font, const QJsonObject &record, bool sending = false) const;
    // Where a button of the card at `itemRect` is (empty when it has none).
    QRect buttonRect(const QRect &itemRect, const QFont &font, const QJsonObject &record, Button button,
                     bool sending = false) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static constexpr const char *kMayBeRecorded = "May already be on the server: check the records";
    static constexpr const char *kBeingSent = "Being sent to the server now";

    static constexpr int kMargin = 6;
    static constexpr int kPadding = 14;

Q_SIGNALS:
    void retryRequested(const QJsonObject &record);
    void deleteRequested(const QJsonObject &record);
    void expandedChanged(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QString keyOf(const QJsonObject &record) const;

    std::function<QDateTime()> m_now;
    SaleColors m_colors = SaleColors::light();
    QSet<QString> m_expanded;
};
