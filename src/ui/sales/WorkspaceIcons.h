#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

// The glyphs of the sales workspace, painted on the shared 24 x 24 grid.
namespace WorkspaceIcons {

enum class Glyph {
    Back,
    Close,
    Refresh,
    Person,
    Group,
    Search,
    Filter,
    Calendar,
    DropDown,
    ChevronRight,
    ExpandMore,
    ExpandLess,
    Chart,
    Export,
    // statuses and record marks
    All,
    Paid,
    Unpaid,
    Overdue,
    PartlyPaid,
    Canceled,
    Return,
    OverPayment,
    Backdated,
    StatusDefault,
    PaymentReceived,
    PaymentMode,
    CostCenter,
    Eye,
    Inbox,
    Invoices,
    // statistics rows
    Sales,
    NetSales,
    Cash,
    Credit,
    Expenses,
    Balance,
};

void paint(QPainter &p, Glyph glyph, const QRectF &box, const QColor &color);
QPixmap pixmap(Glyph glyph, int size, const QColor &color);
QIcon icon(Glyph glyph, int size, const QColor &color);

} // namespace WorkspaceIcons
