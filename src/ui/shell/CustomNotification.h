#pragma once

#include "core/platform/Notifier.h"

#include <QString>
#include <functional>

class QWidget;

// How every screen reports success and failure: a toast at the top right of
// the window that holds `context`, newest on top (NotificationQueue). Errors by
// default, 4 seconds by default; a sticky toast stays until closed; a retry
// action shows a "Retry" button while the pointer rests on the card.
class CustomNotification
{
public:
    CustomNotification() = delete;

    // Returns the toast's id (0 when there is no context).
    static quint64 show(QWidget *context, const QString &message, int durationMs = 4000, bool isError = true,
                        bool sticky = false, std::function<void()> onRetry = {});
    static quint64 show(QWidget *context, const QString &message, const Notifier::Options &options);
    // Pins or unpins; false ("Notification not found") when no toast of that
    // window has this id.
    static bool togglePin(QWidget *context, quint64 id);
    // Takes away the toasts of a piece of work from the window that holds
    // `context` and from a dialog open over it.
    static void withdraw(QWidget *context, const QString &work);
};
