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

// Marks the window's own title bar (anywhere inside the window): the bar
// that holds the window's controls (minimise, maximise, close) and the
// avatar that signs out.
void markTitleBar(QWidget *bar);
// What a sheet over the page covers: the layer area less the title bar
// shown, so that the window's own controls stay in reach while it is open.
QRect belowTitleBar(const QWidget *window);

} // namespace LayerArea
