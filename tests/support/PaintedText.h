#pragma once

#include <QColor>
#include <QFont>
#include <QPaintDevice>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <functional>
#include <memory>

class QPainter;

// One text a painting drew: the text, its font, its colour and where it
// stands (from the top of its line to the bottom, as wide as drawn).
struct PaintedItem
{
    QString text;
    QFont font;
    QColor colour;
    QRectF rect;
};

// A paint device that draws nothing and keeps the texts painted on it, in the
// order drawn: what a painting function shows, read through that function.
class PaintedTexts : public QPaintDevice
{
public:
    using Run = PaintedItem;

    explicit PaintedTexts(QSize size);
    ~PaintedTexts() override;

    QPaintEngine *paintEngine() const override;

    QList<Run> runs;

    QStringList texts() const;
    // The runs of `text` or of texts that hold it.
    QList<Run> runsWith(const QString &text) const;

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    class Engine;
    QSize m_size;
    std::unique_ptr<Engine> m_engine;
};

// What `paint` draws as text on a device of `size`.
QList<PaintedItem> paintedItems(const QSize &size, const std::function<void(QPainter &)> &paint);
// The texts alone.
QStringList paintedTexts(const QSize &size, const std::function<void(QPainter &)> &paint);
