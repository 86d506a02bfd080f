#pragma once

#include <QAbstractAnimation>
#include <QObject>

// The animations of a layer (a sheet sliding in, a card zooming open) are the
// program's own timers: a test waits until they have run, with QTRY on
// running(), instead of sleeping for their length and hoping a busy machine
// kept up.
namespace Animations {

// Whether an animation under `root` is still running. Openings start as the
// layer is shown, so this holds from open() until they are over.
inline bool running(const QObject *root)
{
    if (!root)
        return false;
    for (const QAbstractAnimation *a : root->findChildren<QAbstractAnimation *>())
        if (a->state() == QAbstractAnimation::Running)
            return true;
    return false;
}

} // namespace Animations
