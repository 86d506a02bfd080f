#pragma once

#include "PaintedText.h"
#include "UnderNotice.h"
#include "core/platform/Clock.h"
#include "ui/app/MainWindow.h"
#include "ui/shell/CustomNotification.h"
#include "ui/shell/NotificationCard.h"
#include "ui/shell/NotificationOverlay.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWheelEvent>

// Sizes `window` for `display` and pins over it the tallest notice the till
// shows (a queued sale's lost answer); gives that notice's card, or null when
// the window did not take its size or the notice did not show.
inline NotificationCard *pinTallestNotice(QWidget *window, const Clock &clock, const QSize &display)
{
    NotificationOverlay *overlay = NotificationOverlay::install(window, clock);
    window->resize(MainWindow::windowPixelsFor(display));
    if (!QTest::qWaitFor([&] { return window->size() == MainWindow::windowPixelsFor(display); }))
        return nullptr;
    const quint64 notice = CustomNotification::show(
        window,
        QStringLiteral("No answer came for the queued sale 1768467600999: The connection closed before the server "
                       "answered. The invoice may have been recorded: check the sales records before retrying. It "
                       "stays in the pending transactions."),
        4000, true, true);
    return overlay->card(notice);
}

// Scrolls `list` from its top to its end with the mouse wheel, as a cashier
// does, and gives those of `wanted` (texts the card at `row` paints where the
// list has it now) that were never wholly in sight: inside the card's own
// rectangle (not under the next card), inside the part of the list that
// `window` shows, and clear of `notice` (in the window's coordinates). Also
// says where the wheel stuck.
inline QStringList unreachedParts(QListView *list, int row, const QStringList &wanted, const QWidget *window, const QRect &notice)
{
    const QModelIndex index = list->model()->index(row, 0);
    QWidget *viewport = list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    QSet<QString> seen;
    QStringList problems;
    for (int turn = 0; turn < 1000; ++turn) {
        const QRect item = list->visualRect(index);
        const QRect shown = shownIn(viewport, window);
        const QList<PaintedItem> painted = paintedItems(viewport->size(), [&](QPainter &p) {
            QStyleOptionViewItem option;
            option.rect = item;
            option.font = list->font();
            option.widget = list;
            option.state = QStyle::State_Enabled;
            list->itemDelegate()->paint(&p, option, index);
        });
        for (const PaintedItem &run : painted) {
            const QRect inList = run.rect.toAlignedRect();
            const QRect inWindow(viewport->mapTo(window, inList.topLeft()), inList.size());
            if (!item.contains(inList) || !viewport->rect().contains(inList) || !shown.contains(inWindow) ||
                inWindow.intersects(notice))
                continue;
            for (const QString &text : wanted)
                if (run.text.contains(text))
                    seen.insert(text);
        }
        if (bar->value() >= bar->maximum())
            break;
        const int before = bar->value();
        const QPointF at = viewport->rect().center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QCoreApplication::processEvents();
        if (bar->value() <= before) {
            problems << QStringLiteral("the wheel stuck at %1 of %2").arg(before).arg(bar->maximum());
            break;
        }
    }
    for (const QString &text : wanted)
        if (!seen.contains(text))
            problems << QStringLiteral("\"%1\"").arg(text);
    return problems;
}

