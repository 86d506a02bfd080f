#pragma once

#include <QColor>
#include <QRect>
#include <QStyledItemDelegate>

class ItemImageLoader;
struct ItemRecord;

// Paints one item card of the grid: picture (or its fallback) with the SOLD
// OUT / NON-STOCK tags and the cart or held badge, name, group, stock, price
// and the quick-add button. Cards of items that are not available do not react.
class ItemCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ItemCardDelegate(ItemImageLoader *images, QObject *parent = nullptr);

    static constexpr int kCardHeight = 148;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Parts of a card drawn in `cell` (public for the view and the tests).
    struct Geometry
    {
        QRect card;
        QRect picture;
        QRect name;
        QRect detailRow;
        QRect priceArea;
        QRect addButton;
        QRect outOfStockTag;
    };
    static Geometry geometry(const QRect &cell);

    // A stable colour of an item name from a fixed palette.
    static QColor getItemColor(const QString &name);
    // Colour of a stock level: 1-9 orange, 10-49 amber, 50 and more green.
    static QColor stockColor(qint64 stock);

Q_SIGNALS:
    void quickAddRequested(const QModelIndex &index);
    void cardActivated(const QModelIndex &index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void paintPicture(QPainter *p, const QRect &r, const ItemRecord &item, bool soldOut, qint64 cartQty,
                      qint64 heldQty) const;

    ItemImageLoader *m_images;
};
