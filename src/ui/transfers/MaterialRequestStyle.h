#pragma once

#include "core/transfers/MaterialRequest.h"

#include <QColor>
#include <QWidget>

class QLabel;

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

// The status whose glyph a section of the requests list shows: its own, the
// fallback for Other.
namespace MaterialRequestGlyphs {

MaterialRequestStatusKind groupKind(MaterialRequestGroup group);

} // namespace MaterialRequestGlyphs

namespace MaterialRequestStyle {
// A plain-text label (server texts are never read as mark-up).
QLabel *label(const QString &text, int px, int weight, const QColor &color, QWidget *parent);
QString rgba(const QColor &c, int alpha);
} // namespace MaterialRequestStyle
