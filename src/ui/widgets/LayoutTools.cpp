/*
 * Small helpers that adjust Qt layouts and item views from outside, without subclassing them. Two
 * of them attach an event filter object that is a child of the widget it serves, so it lives and
 * dies with that widget and the caller keeps no pointer. The others change settings or empty a
 * layout at once and leave nothing behind.
 */
#include "ui/widgets/LayoutTools.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLayout>
#include <QListView>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace Kit {
namespace {

// Turns width changes of the viewport into one delayed layout of the list.
class WidthWatch final : public QObject
{
public:
    explicit WidthWatch(QListView *view)
        : QObject(view)
        , m_view(view)
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_view->viewport()) {
            const auto *resize = static_cast<QResizeEvent *>(event);
            // A change of height alone is passed over. The pending flag folds several resizes in
            // one pass of the event loop into a single layout.
            if (resize->size().width() != resize->oldSize().width() && !m_pending) {
                // After the resize is done: the layout may bring or take the
                // scroll bar, which resizes the viewport once more.
                m_pending = true;
                QTimer::singleShot(0, this, [this] {
                    m_pending = false;
                    if (m_view)
                        m_view->doItemsLayout();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QListView> m_view;
    bool m_pending = false;
};

} // namespace

namespace {

// Raises the content's minimum height as its layout grows and never lowers it. If the layout needs
// 300 and later 240, the minimum stays at 300.
class HeightHold final : public QObject
{
public:
    explicit HeightHold(QWidget *content)
        : QObject(content)
    {
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            auto *content = static_cast<QWidget *>(watched);
            if (const QLayout *layout = content->layout()) {
                // The total variants include the layout's margins, as the widget's own minimum
                // height must.
                const int height = layout->hasHeightForWidth() && content->width() > 0
                                       ? layout->totalHeightForWidth(content->width())
                                       : layout->totalSizeHint().height();
                if (height > content->minimumHeight())
                    content->setMinimumHeight(height);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The content must not be null; a layout may be set on it later, since the filter looks it up at
// each request.
void holdHeight(QWidget *content)
{
    new HeightHold(content);
}

void keepRoom(QWidget *part)
{
    QSizePolicy policy = part->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    part->setSizePolicy(policy);
}

void clearLayout(QLayout *layout)
{
    // takeAt hands over the item and returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // Deleting a widget's item leaves the widget itself alone, hence the separate deleteLater
        // above.
        delete item;
    }
}

void relayoutOnWidthChange(QListView *view)
{
    if (!view)
        return;
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setResizeMode(QListView::Adjust);
    // Each call adds another watch, so one call per list is enough.
    new WidthWatch(view);
}

void scrollByPixels(QAbstractItemView *view)
{
    if (!view)
        return;
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A step set here is the list's own: the view no longer makes it the
    // height of its first row.
    view->verticalScrollBar()->setSingleStep(std::max(1, view->fontMetrics().lineSpacing()));
}

} // namespace Kit
