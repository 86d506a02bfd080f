#pragma once

#include <QSize>
#include <QStringList>
#include <functional>

class QPainter;

// The texts a painting draws, in the order drawn: `paint` runs on a device
// of `size` whose engine keeps every drawn text and draws nothing else.
QStringList paintedTexts(const QSize &size, const std::function<void(QPainter &)> &paint);
