/*
 * Turns a notification call into an operation on the toast queue of the window around the given
 * widget, looking the overlay up on each call and keeping no state in between.
 */
#include "ui/shell/CustomNotification.h"

#include "core/platform/Logging.h"
#include "core/platform/NotificationQueue.h"
#include "ui/shell/NotificationOverlay.h"

quint64 CustomNotification::show(QWidget *context, const QString &message, int durationMs, bool isError, bool sticky,
                                 std::function<void()> onRetry)
{
    // Packs the loose arguments into options so both overloads share one path; the retry callback
    // is moved because it is not needed here again.
    Notifier::Options o;
    o.durationMs = durationMs;
    o.isError = isError;
    o.sticky = sticky;
    o.onRetry = std::move(onRetry);
    return show(context, message, o);
}

quint64 CustomNotification::show(QWidget *context, const QString &message, const Notifier::Options &options)
{
    NotificationOverlay *overlay = NotificationOverlay::forWidget(context);
    if (!overlay) {
        qCWarning(lcNotification).noquote() << LogSym::Warn << "Notification without a window, not shown";
        return 0;
    }
    return overlay->queue().show(message, options);
}

bool CustomNotification::togglePin(QWidget *context, quint64 id)
{
    NotificationOverlay *overlay = NotificationOverlay::forWidget(context);
    // Without an overlay the short circuit answers false, before any queue is touched.
    return overlay && overlay->queue().togglePin(id);
}

void CustomNotification::withdraw(QWidget *context, const QString &work)
{
    for (NotificationOverlay *overlay : NotificationOverlay::existingFor(context))
        overlay->queue().withdraw(work);
}
