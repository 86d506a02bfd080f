/*
 * Keeps its state in dynamic properties on the holder, so a plain QWidget can take part without a
 * subclass. The room is added to the top margin recorded at marking, not to the current one, so
 * repeated changes do not pile up.
 */
#include "ui/widgets/NoticeRoom.h"

#include <QMargins>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {
const char *const kMarked = "noticeRoomHolder";
const char *const kBaseTop = "noticeRoomBaseTop";
const char *const kHeight = "noticeRoomHeight";
} // namespace

namespace NoticeRoom {

void mark(QWidget *holder)
{
    // A second marking would record a margin that already includes the room.
    if (!holder || isMarked(holder))
        return;
    holder->setProperty(kMarked, true);
    holder->setProperty(kBaseTop, holder->contentsMargins().top());
    holder->setProperty(kHeight, 0);
}

bool isMarked(const QWidget *widget)
{
    return widget && widget->property(kMarked).toBool();
}

int height(const QWidget *holder)
{
    return isMarked(holder) ? holder->property(kHeight).toInt() : 0;
}

void setHeight(QWidget *holder, int h)
{
    if (!isMarked(holder))
        return;
    h = std::max(0, h);
    if (h == height(holder))
        return;
    const QMargins m = holder->contentsMargins();
    holder->setProperty(kHeight, h);
    // With a base of 16, a height of 40 gives a top margin of 56, and 0 brings back 16.
    holder->setContentsMargins(m.left(), holder->property(kBaseTop).toInt() + h, m.right(), m.bottom());
}

QRect area(const QWidget *holder)
{
    const int h = height(holder);
    if (h <= 0)
        return {};
    const QMargins m = holder->contentsMargins();
    return {m.left(), holder->property(kBaseTop).toInt(), std::max(0, holder->width() - m.left() - m.right()), h};
}

} // namespace NoticeRoom
