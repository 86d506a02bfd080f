#include "company/CompanySettingsPopup.h"

#include "shell/ModuleUnavailable.h"

QCoro::Task<> CompanySettingsPopup::show(QString baseUrl, QWidget *context, AppContext &app, std::function<void()> onSaved)
{
    Q_UNUSED(baseUrl);
    Q_UNUSED(app);
    Q_UNUSED(onSaved);
    // Opened, not awaited: the settings dialog completes its opener at once.
    showModuleUnavailable(context, QStringLiteral("Company Settings"));
    co_return;
}
