#include "ui/widgets/WholeListView.h"
#include "ui/widgets/LayoutTools.h"

WholeListView::WholeListView(QWidget *parent)
    : QListView(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are laid out again when the width changes, as when the page's
    // scroll bar comes or goes.
    Kit::relayoutOnWidthChange(this);
    setFrameShape(QFrame::NoFrame);
}

void WholeListView::doItemsLayout()
{
    QListView::doItemsLayout();
    fitHeight();
}

void WholeListView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    fitHeight();
}

void WholeListView::hideEvent(QHideEvent *event)
{
    QListView::hideEvent(event);
    fitHeight();
}

void WholeListView::fitHeight()
{
    int height = 0;
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (!isHidden() && rows > 0) {
        // The rows are laid out from the top; the last one ends the list.
        const QRect last = visualRect(model()->index(rows - 1, 0, rootIndex()));
        height = last.bottom() + 1 + verticalOffset() + spacing() + 2 * frameWidth();
    }
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
}
