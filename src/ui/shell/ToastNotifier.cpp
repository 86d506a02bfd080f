/*
 * Passes toasts and withdrawals to CustomNotification for the current window; once that window is
 * unset or destroyed the QPointer is null, so a toast is only logged.
 */
#include "ui/shell/ToastNotifier.h"

#include "core/platform/Logging.h"
#include "ui/shell/CustomNotification.h"

void ToastNotifier::show(const QString &message, const Options &options)
{
    if (!m_window) {
        qCDebug(lcNotification).noquote() << LogSym::Info << "No window for notifications yet";
        return;
    }
    CustomNotification::show(m_window, message, options);
}

void ToastNotifier::withdraw(const QString &work)
{
    if (m_window)
        CustomNotification::withdraw(m_window, work);
}
