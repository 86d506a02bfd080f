#pragma once

#include "core/shell/RolePresentation.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

// The glyphs of the title bar and the side menu, drawn with the painter so that
// they look the same on every system and at every scale.
namespace ShellIcons {

enum class Glyph {
    Admin,   // shield with a check
    Manager, // briefcase
    User,    // person
    Store,
    Calendar,
    Clock,
    Minimise,
    Maximise,
    Restore,
    Close,
    Logout,
    PendingActions, // clipboard with lines
    TaskDone,       // circle with a check
    ChevronRight,
    ArrowForward,
    DotActive,
    Refresh,
    Email,
    Dashboard,
    SalesReport,
    Expenses,
    Procurement,
    Inventory,
    StockLedger,
    Settings,
    Info,
};

Glyph roleGlyph(RoleGlyph role);

void paint(QPainter &p, Glyph glyph, const QRectF &box, const QColor &color);
QPixmap pixmap(Glyph glyph, int size, const QColor &color, qreal dpr = 2.0);
QIcon icon(Glyph glyph, int size, const QColor &color);

} // namespace ShellIcons
