#pragma once

#include "core/expenses/ExpenseClaims.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

// The outline glyphs of the expense sheet: one per claim-type role, and the
// sheet's own controls. Painted on the shared 24 x 24 grid.
namespace ExpenseIcons {

enum class Control { Add, Close, Search, Money, Calendar, Tick, Delete, Send, Print, Reload, Person, Marker, Empty };

void paint(QPainter &p, ExpenseIcon role, const QRectF &box, const QColor &color);
void paint(QPainter &p, Control control, const QRectF &box, const QColor &color);
QPixmap pixmap(ExpenseIcon role, int size, const QColor &color);
QPixmap pixmap(Control control, int size, const QColor &color);
QIcon icon(Control control, int size, const QColor &color);

} // namespace ExpenseIcons
