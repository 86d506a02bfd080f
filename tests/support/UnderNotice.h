#pragma once

#include <QRect>
#include <QStringList>
#include <QWidget>
#include <algorithm>

// Where `widget` shows inside `window`: its rectangle in the window's
// coordinates, cut to what its parents let show.
inline QRect shownIn(const QWidget *widget, const QWidget *window)
{
    QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *a = widget->parentWidget(); a && a != window; a = a->parentWidget())
        r &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
    return r;
}

// The visible widgets inside `root` that have nothing visible inside them
// (texts, buttons, fields, a list's viewport) and show under `area`, given in
// the window's coordinates: what a card standing there would hide. Named by
// object name, else by class.
inline QStringList widgetsUnder(const QWidget *root, const QWidget *window, const QRect &area)
{
    QStringList out;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        if (!w->isVisible() || w->isWindow())
            continue;
        const QList<QWidget *> inner = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        if (std::any_of(inner.cbegin(), inner.cend(), [](const QWidget *c) { return c->isVisible() && !c->isWindow(); }))
            continue;
        const QRect r = shownIn(w, window);
        if (!r.isEmpty() && r.intersects(area))
            out << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    }
    return out;
}
