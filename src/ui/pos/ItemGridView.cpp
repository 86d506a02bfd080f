#include "pos/ItemGridView.h"

#include "catalogue/ItemListModel.h"
#include "pos/ItemCardDelegate.h"
#include "pos/ItemImageLoader.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

ItemGridView::ItemGridView(ItemListModel *model, ItemImageLoader *images, QWidget *parent)
    : QAbstractItemView(parent)
    , m_model(model)
    , m_delegate(new ItemCardDelegate(images, this))
{
    setObjectName(QStringLiteral("ItemGrid"));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setItemDelegate(m_delegate);
    setModel(model);

    connect(m_delegate, &ItemCardDelegate::quickAddRequested, this, [this](const QModelIndex &index) {
        Q_EMIT quickAddRequested(m_model->catalogueIndex(index.row()));
    });
    connect(m_delegate, &ItemCardDelegate::cardActivated, this, [this](const QModelIndex &index) {
        Q_EMIT itemActivated(m_model->catalogueIndex(index.row()));
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_hoverRow = -1;
        updateGeometries();
        viewport()->update();
    });
    if (images) {
        images->setTargetSize(QSize(160, 160));
        connect(images, &ItemImageLoader::imageReady, viewport(), [this] { viewport()->update(); });
    }
}

QSize ItemGridView::cellSize() const
{
    return QSize(std::max(1, viewport()->width() / kColumns), ItemCardDelegate::kCardHeight);
}

int ItemGridView::lineCount() const
{
    return (m_model->rowCount() + kColumns - 1) / kColumns;
}

int ItemGridView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect ItemGridView::cardRect(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const QSize cell = cellSize();
    return QRect((row % kColumns) * cell.width(), (row / kColumns) * cell.height() - verticalOffset(), cell.width(),
                 cell.height());
}

QRect ItemGridView::visualRect(const QModelIndex &index) const
{
    return index.isValid() && index.model() == m_model ? cardRect(index.row()) : QRect();
}

QModelIndex ItemGridView::indexAt(const QPoint &point) const
{
    const QSize cell = cellSize();
    if (point.x() < 0 || point.x() >= cell.width() * kColumns)
        return {};
    const int y = point.y() + verticalOffset();
    if (y < 0)
        return {};
    const int row = (y / cell.height()) * kColumns + point.x() / cell.width();
    return row < m_model->rowCount() ? m_model->index(row) : QModelIndex();
}

void ItemGridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int h = cellSize().height();
    const int top = (index.row() / kColumns) * h;
    const int viewH = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        bar->setValue(top);
        break;
    case PositionAtBottom:
        bar->setValue(top + h - viewH);
        break;
    case PositionAtCenter:
        bar->setValue(top - (viewH - h) / 2);
        break;
    case EnsureVisible:
        if (top < bar->value())
            bar->setValue(top);
        else if (top + h > bar->value() + viewH)
            bar->setValue(top + h - viewH);
        break;
    }
}

QModelIndex ItemGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = m_model->rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    int row = current.isValid() ? current.row() : 0;
    const int pageLines = std::max(1, viewport()->height() / cellSize().height());
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        row -= 1;
        break;
    case MoveRight:
    case MoveNext:
        row += 1;
        break;
    case MoveUp:
        row -= kColumns;
        break;
    case MoveDown:
        row += kColumns;
        break;
    case MovePageUp:
        row -= pageLines * kColumns;
        break;
    case MovePageDown:
        row += pageLines * kColumns;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    }
    return m_model->index(std::clamp(row, 0, rows - 1));
}

void ItemGridView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const QModelIndex first = indexAt(rect.topLeft());
    const QModelIndex last = indexAt(rect.bottomRight());
    if (!first.isValid())
        return;
    selectionModel()->select(QItemSelection(first, last.isValid() ? last : first), command);
}

QRegion ItemGridView::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    for (const QItemSelectionRange &range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            region += cardRect(row);
    return region;
}

void ItemGridView::updateGeometries()
{
    const int h = cellSize().height();
    QScrollBar *bar = verticalScrollBar();
    bar->setSingleStep(24);
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, lineCount() * h - viewport()->height()));
    QAbstractItemView::updateGeometries();
}

void ItemGridView::scrollContentsBy(int dx, int dy)
{
    // Moves what is already drawn and paints only the strip that comes into view.
    viewport()->scroll(dx, dy);
}

void ItemGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const QSize cell = cellSize();
    const QRect area = event->rect();
    const int offset = verticalOffset();
    const int firstLine = std::max(0, (area.top() + offset) / cell.height());
    const int lastLine = std::min(lineCount() - 1, (area.bottom() + offset) / cell.height());

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    for (int line = firstLine; line <= lastLine; ++line) {
        for (int col = 0; col < kColumns; ++col) {
            const int row = line * kColumns + col;
            if (row >= rows)
                break;
            option.rect = QRect(col * cell.width(), line * cell.height() - offset, cell.width(), cell.height());
            if (!option.rect.intersects(area))
                continue;
            option.state = QStyle::State_Enabled;
            if (row == m_hoverRow)
                option.state |= QStyle::State_MouseOver;
            const QModelIndex index = m_model->index(row);
            if (focused && index == current)
                option.state |= QStyle::State_HasFocus;
            m_delegate->paint(&painter, option, index);
        }
    }
}

void ItemGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
    viewport()->update();
}

void ItemGridView::setHoverRow(int row)
{
    if (row == m_hoverRow)
        return;
    const QRect before = cardRect(m_hoverRow);
    m_hoverRow = row;
    viewport()->update(before);
    viewport()->update(cardRect(row));
}

void ItemGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    setHoverRow(index.isValid() ? index.row() : -1);
    QAbstractItemView::mouseMoveEvent(event);
}

void ItemGridView::leaveEvent(QEvent *event)
{
    setHoverRow(-1);
    QAbstractItemView::leaveEvent(event);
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
    QAbstractItemView::keyPressEvent(event);
}
