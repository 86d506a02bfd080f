#pragma once

#include "core/transfers/MaterialRequest.h"

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

class QLabel;
class QPainter;

// The requests viewer's colours, light or dark after the window's palette;
// the details, approve and stop dialogs take the same set.
struct MaterialRequestColors
{
    QColor text;
    QColor card;
    QColor hint;
    QColor inputBg;
    QColor border;

    static MaterialRequestColors light();
    static MaterialRequestColors dark();
    static MaterialRequestColors forWidget(const QWidget *widget);
};

// The glyphs of the material-request screens, painted on the shared 24 x 24 grid.
namespace MaterialRequestGlyphs {

enum class Role {
    Viewer,   // the viewer's own icon: a clipboard with lines
    Person,
    Calendar,
    Items,    // a box
    Warehouse,
    Approve,  // a check
    Stop,     // a hand-like stop square
    Warning,
    Chevron,  // the arrow on a card
    Expanded,
    Collapsed,
    Search,
};

void paintStatus(QPainter &p, MaterialRequestStatusKind kind, const QRectF &box, const QColor &color);
void paint(QPainter &p, Role role, const QRectF &box, const QColor &color);
QPixmap status(MaterialRequestStatusKind kind, int size, const QColor &color);
QPixmap pixmap(Role role, int size, const QColor &color);
// The glyph of a section: its status's, the fallback for Other.
MaterialRequestStatusKind groupKind(MaterialRequestGroup group);

} // namespace MaterialRequestGlyphs

namespace MaterialRequestStyle {
// A plain-text label (server texts are never read as mark-up).
QLabel *label(const QString &text, int px, int weight, const QColor &color, QWidget *parent);
QString rgba(const QColor &c, int alpha);
} // namespace MaterialRequestStyle
