#pragma once

class QLayout;
class QListView;

namespace Kit {

// Takes every item out of a layout; its widgets are hidden and deleted later
// (the press that asked for this may come from one of them).
void clearLayout(QLayout *layout);

// Makes a list's rows as wide as the list, scrolling up and down only, and
// lays them out again whenever its width changes, as when its scroll bar
// comes or goes. A list whose rows grow taller when narrower needs this: by
// itself a top-to-bottom list lays out again only when its height changes, and
// its rows would then overlap or leave gaps.
void relayoutOnWidthChange(QListView *view);

} // namespace Kit
