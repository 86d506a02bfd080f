#pragma once

#include "core/documents/QrCode.h"
#include "core/documents/RollDocument.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// A roll document measured once: its page height and everything to draw, in
// points from the page's top-left corner. The same layout paints onto a PDF
// writer or a printer, so every output shows the same lines.
class RollLayout
{
public:
    explicit RollLayout(const Roll::Document &document);

    double pageWidthPt() const { return Roll::kPageWidthPt; }
    double pageHeightPt() const { return m_height; }
    QString title() const { return m_title; }

    // The font used for a style: the bundled document face, sized in points.
    static QFont fontFor(const Roll::Style &style);

    // The roll page: 70 mm wide, as long as the content, no margins.
    QPageLayout pageLayout() const;
    // Paints in point coordinates onto a painter already set up for them.
    void paint(QPainter &painter) const;
    // Sets the device's page to the roll (70 mm wide, as long as the content,
    // no margins) and paints. The error text is set when painting cannot start.
    bool paintOn(QPagedPaintDevice &device, QString *error = nullptr) const;
    // The finished PDF document.
    QByteArray toPdf() const;
    bool writePdf(const QString &path, QString *error = nullptr) const;

    struct Op
    {
        enum class Kind { Text, Line, FillRect, RoundBox, Frame, Qr } kind = Kind::Text;
        QPointF at;           // Text: baseline start; Line: start
        QPointF to;           // Line: end
        QRectF rect;          // FillRect, RoundBox, Frame, Qr
        QString text;
        Roll::Style style;
        QColor color = Qt::black;
        double width = 0.5;   // Line, Frame
        double radius = 0.0;  // RoundBox
        std::shared_ptr<const QrCode> qr;
    };
    const std::vector<Op> &ops() const { return m_ops; }

private:
    QString m_title;
    double m_height = 0.0;
    std::vector<Op> m_ops;
};
