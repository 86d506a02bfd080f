#pragma once

#include "PaintedText.h"
#include "UnderNotice.h"
#include "core/platform/Notifier.h"
#include "ui/app/MainWindow.h"
#include "ui/shell/StatusLine.h"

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

// Keeps a widget laid along the bottom edge of a window without a layout of
// its own, as the program's window lays its status line.
class AlongTheBottom : public QObject
{
public:
    AlongTheBottom(QWidget *line, QWidget *window)
        : QObject(line)
        , m_line(line)
    {
        window->installEventFilter(this);
        place(window);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            place(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    void place(QWidget *window)
    {
        m_line->setGeometry(0, window->height() - m_line->height(), window->width(), m_line->height());
        m_line->raise();
    }
    QWidget *m_line;
};

// Sizes `window` for `display`, lays the program's status line along its
// bottom and has the tallest notice the till shows stand in it (a sale the
// server accepted whose sending this computer could not record); gives the
// line, or null when the window did not take its size.
inline StatusLine *standTallestNotice(QWidget *window, Notifier &notifier, const QSize &display)
{
    auto *line = new StatusLine(notifier.standing(), window);
    new AlongTheBottom(line, window);
    line->show();
    window->resize(MainWindow::windowPixelsFor(display));
    if (!QTest::qWaitFor([&] { return window->size() == MainWindow::windowPixelsFor(display); }))
        return nullptr;
    notifier.untilClosed().add(QStringLiteral(
        "Sale for Walk-in Customer, UGX 35,100, queued 17/12/2026 13:31: the server accepted it, but this computer "
        "could not record that it was sent, so the sync stopped. It waits in Pending Transactions as a sale to "
        "check: find it in the sales records, then delete it there."));
    return line;
}

// Where `w` stands in the window's coordinates.
inline QRect areaIn(const QWidget *w, const QWidget *window)
{
    return {w->mapTo(window, QPoint(0, 0)), w->size()};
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

