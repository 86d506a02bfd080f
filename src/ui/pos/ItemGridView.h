#pragma once

#include <QAbstractItemView>
#include <QCache>
#include <QPixmap>
#include <QTimer>

class ItemCardDelegate;
class ItemImageLoader;
class ItemListModel;

// The item grid: two columns of painted cards of one height. Where a card
// lies is arithmetic on its row, so nothing is laid out per item: a new
// search result or catalogue of any size is shown at once, and only the
// visible cards are painted. Emits the catalogue position of a card's item.
class ItemGridView : public QAbstractItemView
{
    Q_OBJECT
public:
    ItemGridView(ItemListModel *model, ItemImageLoader *images, QWidget *parent = nullptr);

    static constexpr int kColumns = 2;

    ItemListModel *itemModel() const { return m_model; }
    ItemCardDelegate *cardDelegate() const { return m_delegate; }
    // The rectangle of a row's card in viewport coordinates.
    QRect cardRect(int row) const;
    QSize cellSize() const;
    // The cart is locked while a sale is posted: the cards' quick-add buttons
    // are drawn inert and ignore presses until it opens again.
    void setAddLocked(bool locked);

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

Q_SIGNALS:
    void quickAddRequested(int catalogueIndex);
    void itemActivated(int catalogueIndex);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int lineCount() const;
    void setHoverRow(int row);
    // A card drawn once into a pixmap and reused while nothing it shows
    // changes; scrolling then copies pixmaps instead of drawing text.
    QPixmap cardPixmap(int row, const QSize &size, QStyle::State state);
    QString cardKey(int row, const QSize &size, QStyle::State state) const;
    // In idle moments, draws the cards one screen above and below the visible
    // ones, a few milliseconds at a time, so that paging finds them drawn.
    void prefetchCards();

    ItemListModel *m_model;
    ItemCardDelegate *m_delegate;
    ItemImageLoader *m_images = nullptr;
    int m_hoverRow = -1;
    QCache<QString, QPixmap> m_cards; // cost in kilobytes
    quint64 m_generation = 0;         // bumped when the rows' content may have changed
    QTimer m_prefetch;
};
