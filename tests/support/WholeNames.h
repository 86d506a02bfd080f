#pragma once

#include "PaintedText.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QPainter>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QWidget>

// A document's name (an invoice's, a payment's, a voucher's number) is what a
// screen is read by: these say whether a painting shows one whole.

// The texts `view`'s delegate paints for the row (or cell) `index`, at the
// size the view lays it out, in the row's own coordinates.
inline QList<PaintedItem> paintedRow(const QAbstractItemView *view, const QModelIndex &index)
{
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), view->visualRect(index).size());
    option.font = view->font();
    option.widget = view;
    option.state = QStyle::State_Enabled;
    return paintedItems(option.rect.size(), [&](QPainter &p) { view->itemDelegateForIndex(index)->paint(&p, option, index); });
}

// The texts `widget` paints, in its own coordinates.
inline QList<PaintedItem> paintedWidget(QWidget *widget)
{
    PaintedTexts painted(widget->size());
    widget->render(&painted);
    return painted.runs;
}

// The part of `widget` its parents leave in sight, in its own coordinates.
inline QRect shownPart(const QWidget *widget)
{
    QRect shown = widget->rect();
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        shown &= QRect(widget->mapFrom(w, QPoint(0, 0)), w->size());
        if (w->isWindow())
            break;
    }
    return shown;
}

// What keeps `name` from being read whole among `runs` painted in `area`:
// empty when one text holds the whole name, inside `area`, set in at least
// `smallestPx` pixels and clear of every other text.
inline QString wholeNameProblem(const QList<PaintedItem> &runs, const QRectF &area, const QString &name,
                                int smallestPx = 11)
{
    QStringList texts;
    for (const PaintedItem &r : runs)
        texts << r.text;
    const auto shown = std::find_if(runs.cbegin(), runs.cend(), [&](const PaintedItem &r) { return r.text.contains(name); });
    if (shown == runs.cend())
        return name + QStringLiteral(" is painted as: ") + texts.join(QStringLiteral(" | "));
    const QRectF at = shown->rect;
    // Half a pixel of slack for the rounding of a text's advance.
    if (!area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(at))
        return QStringLiteral("%1 stands at %2,%3 %4x%5, beyond %6,%7 %8x%9")
            .arg(name)
            .arg(at.x())
            .arg(at.y())
            .arg(at.width())
            .arg(at.height())
            .arg(area.x())
            .arg(area.y())
            .arg(area.width())
            .arg(area.height());
    if (shown->font.pixelSize() < smallestPx)
        return QStringLiteral("%1 is set in %2 px").arg(name).arg(shown->font.pixelSize());
    for (const PaintedItem &other : runs) {
        const QRectF both = at.intersected(other.rect);
        if (&other != &*shown && both.width() >= 1 && both.height() >= 2)
            return name + QStringLiteral(" lies under ") + other.text;
    }
    return {};
}
