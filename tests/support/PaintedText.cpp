#include "PaintedText.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QTransform>
#include <climits>

class PaintedTexts::Engine final : public QPaintEngine
{
public:
    explicit Engine(PaintedTexts *owner)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_owner(owner)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen().color();
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QRectF r(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        m_owner->runs.append(PaintedItem{item.text(), item.font(), m_pen, m_transform.mapRect(r)});
    }
    Type type() const override { return QPaintEngine::User; }

private:
    PaintedTexts *m_owner;
    QColor m_pen;
    QTransform m_transform;
};

PaintedTexts::PaintedTexts(QSize size)
    : m_size(size)
    , m_engine(std::make_unique<Engine>(this))
{
}

PaintedTexts::~PaintedTexts() = default;

QPaintEngine *PaintedTexts::paintEngine() const
{
    return m_engine.get();
}

QStringList PaintedTexts::texts() const
{
    QStringList out;
    for (const Run &r : runs)
        out << r.text;
    return out;
}

QList<PaintedTexts::Run> PaintedTexts::runsWith(const QString &text) const
{
    QList<Run> out;
    for (const Run &r : runs)
        if (r.text.contains(text))
            out << r;
    return out;
}

int PaintedTexts::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth: return m_size.width();
    case PdmHeight: return m_size.height();
    case PdmWidthMM: return m_size.width() * 254 / 960;
    case PdmHeightMM: return m_size.height() * 254 / 960;
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

QList<PaintedItem> paintedItems(const QSize &size, const std::function<void(QPainter &)> &paint)
{
    PaintedTexts device(size);
    {
        QPainter p(&device);
        paint(p);
    }
    return device.runs;
}

QStringList paintedTexts(const QSize &size, const std::function<void(QPainter &)> &paint)
{
    QStringList out;
    for (const PaintedItem &item : paintedItems(size, paint))
        out << item.text;
    return out;
}
