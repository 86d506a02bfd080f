#pragma once

#include <QListView>

class ItemCardDelegate;
class ItemImageLoader;
class ItemListModel;

// The item grid: two columns of painted cards of one height, laid out and
// painted only where they are visible, so it stays smooth with a catalogue of
// any size. Emits the catalogue position of the card's item.
class ItemGridView : public QListView
{
    Q_OBJECT
public:
    ItemGridView(ItemListModel *model, ItemImageLoader *images, QWidget *parent = nullptr);

    static constexpr int kColumns = 2;

    ItemListModel *itemModel() const { return m_model; }
    ItemCardDelegate *cardDelegate() const { return m_delegate; }
    // The rectangle of a row's card in viewport coordinates.
    QRect cardRect(int row) const;

Q_SIGNALS:
    void quickAddRequested(int catalogueIndex);
    void itemActivated(int catalogueIndex);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateGrid();

    ItemListModel *m_model;
    ItemCardDelegate *m_delegate;
};
