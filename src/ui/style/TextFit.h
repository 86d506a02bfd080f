#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace TextFit {

// The largest pixel size, from `largest` down to `smallest`, at which `text`
// set in `fontAt(size)` is no wider than `width`; `smallest` when even that is
// too wide (the caller cuts or wraps what still does not fit). Figures and
// names are set smaller this way before anything of them is cut.
template <typename FontAt>
int pixelSize(const QString &text, int width, int largest, int smallest, FontAt &&fontAt)
{
    int px = largest;
    while (px > smallest && QFontMetrics(fontAt(px)).horizontalAdvance(text) > width)
        --px;
    return px;
}

} // namespace TextFit
