#pragma once

#include <QRect>

class QWidget;

// The part of a window that the program's layers (dialogs and sheets drawn
// inside it) cover: the whole window but its floor, the band along its bottom
// edge that tells what stands (the status line), which stays in sight and in
// reach whatever is open above it.
namespace LayerArea {

// Marks a direct child of a window as its floor.
void markFloor(QWidget *floor);
// The window's rectangle less its floor, in the window's coordinates.
QRect of(const QWidget *window);

} // namespace LayerArea
