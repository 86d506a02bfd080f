#pragma once

#include <QRect>

class QWidget;

// Room that a page or a layer's panel makes at its top for the notices that
// stay until closed (pinned toasts), so that none of them lies over a control
// of its own: the toast overlay asks for a height, and the holder's layout
// gives way by that much (the room is added to the top of its contents
// margins, which the holder leaves to this once marked).
namespace NoticeRoom {

void mark(QWidget *holder);
bool isMarked(const QWidget *widget);
// Sets the room's height (0: none).
void setHeight(QWidget *holder, int height);
int height(const QWidget *holder);
// Where the room is, in the holder's coordinates (empty while it has none).
QRect area(const QWidget *holder);

} // namespace NoticeRoom
