#include "purchasing/ManagementDashboard.h"

#include "shell/ModuleUnavailable.h"

QCoro::Task<> showManagementDashboard(QString baseUrl, QWidget *context, AppContext &app, std::function<void()> onUpdate)
{
    Q_UNUSED(baseUrl);
    Q_UNUSED(app);
    Q_UNUSED(onUpdate);
    co_await showModuleUnavailable(context, QStringLiteral("Procurement"));
}
