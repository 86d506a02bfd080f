#include "pos/ItemGridView.h"

#include "catalogue/ItemListModel.h"
#include "pos/ItemCardDelegate.h"
#include "pos/ItemImageLoader.h"

#include <QKeyEvent>
#include <QScrollBar>

ItemGridView::ItemGridView(ItemListModel *model, ItemImageLoader *images, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(new ItemCardDelegate(images, this))
{
    setObjectName(QStringLiteral("ItemGrid"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_Hover, true);
    setItemDelegate(m_delegate);
    setModel(model);
    verticalScrollBar()->setSingleStep(24);

    connect(m_delegate, &ItemCardDelegate::quickAddRequested, this, [this](const QModelIndex &index) {
        Q_EMIT quickAddRequested(m_model->catalogueIndex(index.row()));
    });
    connect(m_delegate, &ItemCardDelegate::cardActivated, this, [this](const QModelIndex &index) {
        Q_EMIT itemActivated(m_model->catalogueIndex(index.row()));
    });
    if (images) {
        images->setTargetSize(QSize(160, 160));
        connect(images, &ItemImageLoader::imageReady, viewport(), [this] { viewport()->update(); });
    }
    updateGrid();
}

void ItemGridView::updateGrid()
{
    const int width = std::max(kColumns, viewport()->width());
    const QSize cell(width / kColumns, ItemCardDelegate::kCardHeight);
    if (gridSize() != cell)
        setGridSize(cell);
}

QRect ItemGridView::cardRect(int row) const
{
    return visualRect(m_model->index(row));
}

void ItemGridView::resizeEvent(QResizeEvent *event)
{
    updateGrid();
    QListView::resizeEvent(event);
}

void ItemGridView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && current.data(ItemListModel::AvailableRole).toBool())
            Q_EMIT itemActivated(m_model->catalogueIndex(current.row()));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}
