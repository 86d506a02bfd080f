#include "transfers/ViewMaterialRequestsDialog.h"

#include "shell/ModuleUnavailable.h"

QCoro::Task<> showViewMaterialRequestsDialog(QString baseUrl, QWidget *context, AppContext &app)
{
    Q_UNUSED(baseUrl);
    Q_UNUSED(app);
    co_await showModuleUnavailable(context, QStringLiteral("Material Requests"));
}
