#pragma once

#include <QChar>
#include <algorithm>
#include <cmath>
#include <QFontMetricsF>
#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace TextFit {

// The width `text` takes whole in `font`, rounded up: a text given its
// rounded-down width is cut.
inline int wholeWidth(const QFont &font, const QString &text)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The largest pixel size, from `largest` down to `smallest`, at which `text`
// set in `fontAt(size)` is whole in `width`; `smallest` when even that is too
// wide (the caller cuts, wraps or moves what still does not fit). Figures and
// names are set smaller this way before anything of them is cut.
template <typename FontAt>
int pixelSize(const QString &text, int width, int largest, int smallest, FontAt &&fontAt)
{
    int px = largest;
    while (px > smallest && wholeWidth(fontAt(px), text) > width)
        --px;
    return px;
}

// A record's number ("ACC-SINV-2026-10001", "HR-EXP-2026-00003") cut to
// `width` in `fm`: whole when it fits, else cut before its last part, which
// is what tells two records apart ("ACC-SINV-20…-10001"). Only when not even
// that part fits is its end kept as far as it goes.
inline QString keepEnd(const QString &text, const QFontMetrics &fm, int width)
{
    if (fm.horizontalAdvance(text) <= width)
        return text;
    qsizetype split = -1;
    for (const QChar separator : {u'-', u'/', u' ', u'.', u'_'})
        split = std::max(split, text.lastIndexOf(separator));
    const QString tail = split > 0 ? text.mid(split) : text.right(std::min<qsizetype>(5, text.size()));
    const QString head = fm.elidedText(text.left(text.size() - tail.size()), Qt::ElideRight,
                                       width - fm.horizontalAdvance(tail));
    if (!head.isEmpty() && head != text.left(text.size() - tail.size()))
        return head + tail;
    return fm.elidedText(text, Qt::ElideLeft, width);
}

// A number as a card shows it: set smaller first, then cut by `keepEnd`.
struct Fitted
{
    QString text;
    int px = 0;
};
template <typename FontAt>
Fitted number(const QString &text, int width, int largest, int smallest, FontAt &&fontAt)
{
    const int px = pixelSize(text, width, largest, smallest, fontAt);
    if (wholeWidth(fontAt(px), text) <= width)
        return {text, px};
    return {keepEnd(text, QFontMetrics(fontAt(px)), width), px};
}

} // namespace TextFit
