#include "ui/widgets/LayerArea.h"

#include <QWidget>

#include <algorithm>

namespace {
const char *const kFloorProperty = "layerFloor";
const char *const kTitleBarProperty = "layerTitleBar";
} // namespace

namespace LayerArea {

void markFloor(QWidget *floor)
{
    if (floor)
        floor->setProperty(kFloorProperty, true);
}

QRect of(const QWidget *window)
{
    if (!window)
        return {};
    QRect area = window->rect();
    // The floor is one of the window's own children, laid along its bottom
    // at a height of its own: read from the window's height, so that a layer
    // placed while the window is being resized (before its layout has moved
    // the floor) is placed right all the same.
    const QList<QWidget *> children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *w : children) {
        if (!w->property(kFloorProperty).toBool() || w->isHidden())
            continue;
        const int floorHeight = std::max(w->minimumHeight(), w->height());
        area.setBottom(std::max(area.top(), area.bottom() - floorHeight));
    }
    return area;
}

void markTitleBar(QWidget *bar)
{
    if (bar)
        bar->setProperty(kTitleBarProperty, true);
}

QRect belowTitleBar(const QWidget *window)
{
    QRect area = of(window);
    if (!window)
        return area;
    // The bar of the page shown; a replaced page's bar may linger hidden
    // until it is deleted.
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        if (!w->property(kTitleBarProperty).toBool() || !w->isVisibleTo(window))
            continue;
        const int bottom = w->mapTo(window, QPoint(0, w->height())).y();
        if (bottom > area.top() && bottom < area.bottom())
            area.setTop(bottom);
    }
    return area;
}

} // namespace LayerArea
