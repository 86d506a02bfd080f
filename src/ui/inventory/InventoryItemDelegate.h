#pragma once

#include <QFont>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

struct StockItem;

// Paints one row of the overview's item list: a bar and a tile in the status
// colour, code and name, the main-stock chip and the count of other
// warehouses, the main-warehouse value and the status tag, and the arrow mark;
// a selected row is tinted with a thicker navy border.
class InventoryItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 78;

    static constexpr int kSelectionMs = 250;

    explicit InventoryItemDelegate(QObject *parent = nullptr);

    // Starts the change of look from the row of `previousCode` to the selected
    // one; `view` is repainted while it runs.
    void animateSelection(const QString &previousCode, QWidget *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a row's texts go on its card.
    struct Chip
    {
        QString text;
        QRect rect;
    };
    struct Layout
    {
        QRect code;
        QRect name; // empty when the name repeats the code or is missing
        QString value;
        QFont valueFont;
        QRect valueRect;
        Chip tag;
        QList<Chip> chips; // the main-stock quantity, then the count of other warehouses
    };
    static Layout layoutFor(const QRect &card, const StockItem &item);
    static QFont chipFont();

private:
    class QVariantAnimation *m_animation;
    QString m_previousCode;
    double m_progress = 1.0; // 0 at the start of a change of selection, 1 when done
};
