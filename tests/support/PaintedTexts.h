#pragma once

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QStringList>
#include <QTextItem>
#include <QTransform>
#include <memory>

// A paint device that draws nothing and keeps the texts painted on it, each
// with where it stands: what a card's painting function shows, read through
// that function itself.
class PaintedTexts : public QPaintDevice
{
public:
    struct Run
    {
        QString text;
        QRectF rect; // from the top of its line to the bottom, as wide as drawn
    };

    explicit PaintedTexts(QSize size)
        : m_size(size)
        , m_engine(std::make_unique<Engine>(this))
    {
    }
    ~PaintedTexts() override = default;

    QPaintEngine *paintEngine() const override { return m_engine.get(); }

    QList<Run> runs;

    QStringList texts() const
    {
        QStringList out;
        for (const Run &r : runs)
            out << r.text;
        return out;
    }
    // The runs of `text` or of texts that hold it.
    QList<Run> runsWith(const QString &text) const
    {
        QList<Run> out;
        for (const Run &r : runs)
            if (r.text.contains(text))
                out << r;
        return out;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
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
            if (state.state() & QPaintEngine::DirtyTransform)
                m_transform = state.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawRects(const QRectF *, int) override {}
        void drawLines(const QLineF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            const QRectF r(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            m_owner->runs.append(Run{item.text(), m_transform.mapRect(r)});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        PaintedTexts *m_owner;
        QTransform m_transform;
    };

    QSize m_size;
    std::unique_ptr<Engine> m_engine;
};
