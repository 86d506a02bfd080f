#pragma once

class QLayout;

namespace Kit {

// Takes every item out of a layout; its widgets are hidden and deleted later
// (the press that asked for this may come from one of them).
void clearLayout(QLayout *layout);

} // namespace Kit
