#include "core/platform/UrlLauncher.h"

#include <QDesktopServices>

bool DesktopUrlLauncher::canOpen(const QUrl &url) const
{
    // The desktop cannot be asked beforehand whether a handler exists; a link
    // that is well formed is offered, and open() reports a refusal.
    return url.isValid() && !url.scheme().isEmpty();
}

bool DesktopUrlLauncher::open(const QUrl &url, bool external)
{
    // A desktop always opens links in their own application.
    Q_UNUSED(external);
    return QDesktopServices::openUrl(url);
}
