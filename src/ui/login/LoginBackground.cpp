/*
 * Computes and paints the backdrop shapes. One row of factors per wave shape feeds both the
 * outline built by waveShape() and the opacity used by paintOrangeWaves(). Wave heights scale with
 * the band, while circle diameters stay fixed and their positions wrap to the page.
 */
#include "ui/login/LoginBackground.h"

#include "ui/login/LoginStyle.h"

#include <QPainter>
#include <cmath>

namespace LoginBackground {

namespace {

// Fmod keeps the sign of a, so a negative remainder is lifted by m: -10 with m = 80 gives 70. A
// page without extent gives 0.
qreal positiveMod(qreal a, qreal m)
{
    if (m <= 0.0)
        return 0.0;
    const qreal r = std::fmod(a, m);
    return r < 0 ? r + m : r;
}

struct WaveParams
{
    qreal base, amp, k1, p1, w, k2, p2, opacity;
};

WaveParams params(int shape)
{
    switch (shape) {
    case 1:
        return {0.30, 0.08, 0.012, 0.0, 0.6, 0.008, 0.7, 0.12};
    case 2:
        return {0.15, 0.10, 0.010, 1.2, 0.7, 0.009, 0.9, 0.08};
    default:
        return {0.05, 0.12, 0.008, 0.8, 0.7, 0.011, 1.1, 0.05};
    }
}

} // namespace

QList<Circle> backgroundCircles(const QSizeF &page)
{
    QList<Circle> out;
    out.reserve(8);
    for (int i = 0; i < 8; ++i) {
        const qreal d = 60 + 30 * i;
        const qreal left = positiveMod(30 + 80 * i, page.width());
        // On an 800 x 600 page, i = 7 gives 440 mod 300 = 140, so each top edge stays in the upper
        // half.
        const qreal top = positiveMod(20 + 60 * i, page.height() / 2);
        out.append({QRectF(left, top, d, d), 0.02 + 0.01 * (i % 4)});
    }
    return out;
}

QPainterPath waveShape(int shape, const QSizeF &band)
{
    const WaveParams w = params(shape);
    const qreal h = band.height();
    const qreal base = w.base * h;
    const qreal a = w.amp * h;
    auto y = [&](qreal x) { return base + a * std::sin(w.k1 * x + w.p1) + w.w * a * std::cos(w.k2 * x + w.p2); };

    QPainterPath path;
    path.moveTo(0, base);
    const int width = static_cast<int>(std::ceil(band.width()));
    // Rounding the width up keeps the curve from stopping short of a fractional right edge.
    for (int x = 0; x <= width; ++x)
        path.lineTo(x, y(x));
    path.lineTo(band.width(), h);
    path.lineTo(0, h);
    path.closeSubpath();
    return path;
}

void paintOrangeWaves(QPainter &p, const QRectF &band)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(band.topLeft());
    p.setPen(Qt::NoPen);
    for (int shape : {3, 2, 1}) {
        QColor c = LoginStyle::kOrange;
        c.setAlphaF(params(shape).opacity);
        p.setBrush(c);
        p.drawPath(waveShape(shape, band.size()));
    }
    p.restore();
}

} // namespace LoginBackground
