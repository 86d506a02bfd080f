#pragma once

class QAbstractItemView;
class QLayout;
class QListView;
class QWidget;

namespace Kit {

// Takes every item out of a layout; its widgets are hidden and deleted later
// (the press that asked for this may come from one of them).
void clearLayout(QLayout *layout);

// Keeps a part of a form in its place while it is hidden (a reason line, a
// badge, the fields of a mode not chosen), so that nothing around it moves
// when it comes or goes under the pointer.
void keepRoom(QWidget *part);

// Keeps a scrolled form's content at the tallest it has been while it is
// open: a part that leaves (a mode switched back, a line removed) never
// shortens it, so that a form scrolled to its end is not pulled back and
// nothing under the pointer moves.
void holdHeight(QWidget *content);

// Makes a list's rows as wide as the list, scrolling up and down only, and
// lays them out again whenever its width changes, as when its scroll bar
// comes or goes. A list whose rows grow taller when narrower needs this: by
// itself a top-to-bottom list lays out again only when its height changes, and
// its rows would then overlap or leave gaps.
void relayoutOnWidthChange(QListView *view);

// Scrolls a list up and down by pixels: a wheel notch or an arrow of its
// scroll bar moves it by a few lines of text, never by a row or a page. By
// itself a list steps by its first row's height, and a wheel notch by up to a
// whole page, so that a card taller than the list (an opened card) is seen
// only in page-sized slices: what stands across two of them is never seen
// whole.
void scrollByPixels(QAbstractItemView *view);

} // namespace Kit
