#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

// The sign-in screen's glyphs, drawn with the painter so that they look the
// same on every system and at every scale.
namespace LoginIcons {

enum class Glyph {
    Server,
    Error,
    Email,
    Person,
    Phone,
    Lock,
    Eye,
    EyeOff,
    Close,
    History,
    Globe,
    Store,
    Calendar,
    Sync,
    People,
    Card,
    Branch,
    Chart,
    Book,
    Box,
    Receipt,
    Shield,
    Report,
    Star,
    Chat,
    Check,
};

void paint(QPainter &p, Glyph glyph, const QRectF &box, const QColor &color);
QPixmap pixmap(Glyph glyph, int size, const QColor &color, qreal dpr = 1.0);
QIcon icon(Glyph glyph, int size, const QColor &color);

} // namespace LoginIcons
