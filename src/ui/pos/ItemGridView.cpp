#include "ui/pos/ItemGridView.h"

#include "core/pos/ItemListModel.h"
#include "ui/pos/ItemCardDelegate.h"
#include "ui/pos/ItemImageLoader.h"
#include "core/catalogue/ItemRecord.h"

#include <QElapsedTimer>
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
    // The view paints every pixel itself, so that scrolling can move what is
    // already drawn.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    m_cards.setMaxCost(64 * 1024);
    m_prefetch.setSingleShot(true);
    m_prefetch.setInterval(0);
    connect(&m_prefetch, &QTimer::timeout, this, &ItemGridView::prefetchCards);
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
        ++m_generation;
        m_cards.clear();
        updateGeometries();
        viewport()->update();
    });
    // One card's change (stock, badges) is part of its key; a change of many
    // rows (a reloaded catalogue) may touch anything a card shows.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        if (from.row() != to.row()) {
            ++m_generation;
            m_cards.clear();
        }
    });
    if (images) {
        m_images = images;
        // Repaint only the visible cards that show the picture.
        connect(images, &ItemImageLoader::imageReady, viewport(), [this](const QString &path) {
            const int rows = m_model->rowCount();
            const int h = cellSize().height();
            const int first = std::max(0, verticalOffset() / h * kColumns);
            const int last = std::min(rows - 1, ((verticalOffset() + viewport()->height()) / h + 1) * kColumns - 1);
            for (int row = first; row <= last; ++row)
                if (m_model->itemAt(row).image == path)
                    viewport()->update(cardRect(row));
        });
        // The visible cards ask again for the pictures the line kept away.
        connect(images, &ItemImageLoader::lineFailuresForgotten, viewport(), [this] { viewport()->update(); });
    }
}

void ItemGridView::setAddLocked(bool locked)
{
    if (m_delegate->isAddLocked() == locked)
        return;
    m_delegate->setAddLocked(locked);
    // Every drawn card shows the button as it was.
    ++m_generation;
    m_cards.clear();
    viewport()->update();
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

QString ItemGridView::cardKey(int row, const QSize &size, QStyle::State state) const
{
    const ItemRecord &item = m_model->itemAt(row);
    const QModelIndex index = m_model->index(row);
    const qint64 cartQty = index.data(ItemListModel::CartQuantityRole).toLongLong();
    const qint64 heldQty = index.data(ItemListModel::HeldQuantityRole).toLongLong();
    const QImage picture = m_images && !item.image.isEmpty() ? m_images->image(item.image) : QImage();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8x%9|%10")
        .arg(m_generation)
        .arg(m_model->catalogueIndex(row))
        .arg(item.stock)
        .arg(cartQty)
        .arg(heldQty)
        .arg(static_cast<int>(state))
        .arg(picture.cacheKey())
        .arg(size.width())
        .arg(size.height())
        .arg(devicePixelRatioF());
}

QPixmap ItemGridView::cardPixmap(int row, const QSize &size, QStyle::State state)
{
    const QString key = cardKey(row, size, state);
    const QModelIndex index = m_model->index(row);
    if (const QPixmap *cached = m_cards.object(key))
        return *cached;

    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(viewport()->palette().color(viewport()->backgroundRole()));
    {
        QPainter p(&pixmap);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = QRect(QPoint(0, 0), size);
        option.state = state;
        m_delegate->paint(&p, option, index);
    }
    const int kilobytes = std::max<int>(1, static_cast<int>(pixmap.width() * pixmap.height() * 4 / 1024));
    m_cards.insert(key, new QPixmap(pixmap), kilobytes);
    return pixmap;
}

void ItemGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, viewport()->palette().color(viewport()->backgroundRole()));
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const QSize cell = cellSize();
    const int offset = verticalOffset();
    const int firstLine = std::max(0, (area.top() + offset) / cell.height());
    const int lastLine = std::min(lineCount() - 1, (area.bottom() + offset) / cell.height());

    const QModelIndex current = currentIndex();
    const bool focused = hasFocus();
    for (int line = firstLine; line <= lastLine; ++line) {
        for (int col = 0; col < kColumns; ++col) {
            const int row = line * kColumns + col;
            if (row >= rows)
                break;
            const QRect rect(col * cell.width(), line * cell.height() - offset, cell.width(), cell.height());
            if (!rect.intersects(area))
                continue;
            QStyle::State state = QStyle::State_Enabled;
            if (row == m_hoverRow)
                state |= QStyle::State_MouseOver;
            if (focused && current.isValid() && current.row() == row)
                state |= QStyle::State_HasFocus;
            painter.drawPixmap(rect.topLeft(), cardPixmap(row, cell, state));
        }
    }
    m_prefetch.start();
}

void ItemGridView::prefetchCards()
{
    const int rows = m_model->rowCount();
    if (rows == 0 || !isVisible())
        return;
    const QSize cell = cellSize();
    const int offset = verticalOffset();
    const int pageLines = viewport()->height() / cell.height() + 1;
    const int firstLine = offset / cell.height();
    const int lastLine = firstLine + pageLines;
    QElapsedTimer budget;
    budget.start();
    // Below first (the usual direction), then above.
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? lastLine + 1 : std::max(0, firstLine - pageLines);
        const int to = pass == 0 ? std::min(lineCount() - 1, lastLine + pageLines) : firstLine - 1;
        for (int line = from; line <= to; ++line) {
            for (int col = 0; col < kColumns; ++col) {
                const int row = line * kColumns + col;
                if (row >= rows)
                    break;
                if (m_cards.contains(cardKey(row, cell, QStyle::State_Enabled)))
                    continue;
                cardPixmap(row, cell, QStyle::State_Enabled);
                if (budget.elapsed() >= 2) {
                    m_prefetch.start(); // the rest in the next idle moment
                    return;
                }
            }
        }
    }
}

void ItemGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    if (m_images) {
        const int side = ItemCardDelegate::pictureSide(cellSize().width());
        m_images->setTargetSize(QSize(side, side), devicePixelRatioF());
    }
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
