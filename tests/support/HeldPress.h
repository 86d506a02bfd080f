#pragma once

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

// A press held on a widget that tells a tap from a long press by a timer of
// its own (a single-shot QTimer child of `intervalMs`): the press lasts until
// that very timer has fired, however long a busy machine takes to run it,
// instead of a guessed time raced against it.
namespace HeldPress {

// The widget's long-press timer; nullptr when it has none.
inline QTimer *timerOf(QWidget *w, int intervalMs)
{
    for (QTimer *t : w->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        if (t->isSingleShot() && t->interval() == intervalMs)
            return t;
    return nullptr;
}

// Presses the left button at the widget's centre, waits for its long-press
// timer to fire (a generous watchdog only as a safety net) and lets go.
// False when the widget has no such timer, the press did not start it, or it
// never fired.
inline bool longPress(QWidget *w, int intervalMs)
{
    QTimer *timer = timerOf(w, intervalMs);
    if (!timer)
        return false;
    QSignalSpy fired(timer, &QTimer::timeout);
    QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
    const bool started = timer->isActive() || fired.count() > 0;
    const bool held = started && (fired.count() > 0 || fired.wait(60000));
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
    return held;
}

} // namespace HeldPress
