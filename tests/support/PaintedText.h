#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QStringList>
#include <functional>

class QPainter;

// One text a painting drew: the text, its font and its colour.
struct PaintedItem
{
    QString text;
    QFont font;
    QColor colour;
};

// What a painting draws as text, in the order drawn: `paint` runs on a device
// of `size` whose engine keeps every drawn text and draws nothing else.
QList<PaintedItem> paintedItems(const QSize &size, const std::function<void(QPainter &)> &paint);
// The texts alone.
QStringList paintedTexts(const QSize &size, const std::function<void(QPainter &)> &paint);
