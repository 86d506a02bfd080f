#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QStyledItemDelegate>
#include <optional>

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

    // While the cart is locked (a sale is being posted) the quick-add buttons
    // are drawn inert and a press on one does nothing.
    void setAddLocked(bool locked) { m_addLocked = locked; }
    bool isAddLocked() const { return m_addLocked; }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The card's tool tip: its whole name and group, which a narrow card cuts.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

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
    // Side of the square picture box of a card `cellWidth` wide.
    static int pictureSide(int cellWidth);

    // The row under a card's name, in `box`: the stock with its unit is
    // whole (set smaller when long), and the group's tag gets what it leaves,
    // set smaller and then cut (its whole name is in the card's tool tip).
    struct DetailRow
    {
        QString group; // as shown; empty when there is no room for a tag
        QFont groupFont;
        QRect groupTag;
        QString stockText; // "197 Pcs", "No Stock Tracking", or empty
        QFont stockFont;
        QRect stock;
    };
    static DetailRow detailRow(const QRect &box, const ItemRecord &item);

    // The type a card's price is drawn in, `width` wide: a long price is set
    // smaller rather than cut.
    static QFont priceFont(const QString &price, int width);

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
    // Fonts and their metrics, made once per view font rather than per card.
    struct Fonts
    {
        QFont base, name, small, tag, tinyTag, badge, stock, priceLabel, price, soldOut;
        QFontMetrics nameMetrics{name}, smallMetrics{small}, tagMetrics{tag}, tinyTagMetrics{tinyTag},
            badgeMetrics{badge}, priceMetrics{price}, soldOutMetrics{soldOut}, priceLabelMetrics{priceLabel};
        explicit Fonts(const QFont &base);
    };
    const Fonts &fonts(const QFont &base) const;
    // A name cut to two lines of `width`, remembered per name and width.
    QString nameLines(const QString &name, int width, int *lines) const;
    void paintPicture(QPainter *p, const QRect &r, const ItemRecord &item, bool soldOut, qint64 cartQty,
                      qint64 heldQty, const Fonts &f) const;
    // Shapes every card shares, drawn once (antialiased rounded shapes are
    // the costly part of a card) and then copied.
    const QPixmap &cardFrame(const QSize &size, bool highlighted, qreal dpr) const;
    const QPixmap &pictureFallback(const QColor &colour, int side, qreal dpr) const;
    const QPixmap &soldOutShade(int side, const Fonts &f, qreal dpr) const;
    static qreal deviceRatio(const QPainter *p);

    ItemImageLoader *m_images;
    bool m_addLocked = false;
    mutable std::optional<Fonts> m_fonts;
    mutable QCache<QString, QString> m_nameLines{4000};
    mutable QHash<QString, QPixmap> m_shapes;
};
