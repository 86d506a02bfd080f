#include "inventory/InventoryDialog.h"

#include "shell/ModuleUnavailable.h"

QCoro::Task<> showInventoryDialog(QString baseUrl, QWidget *context, AppContext &app)
{
    Q_UNUSED(baseUrl);
    Q_UNUSED(app);
    co_await showModuleUnavailable(context, QStringLiteral("Inventory"));
}
