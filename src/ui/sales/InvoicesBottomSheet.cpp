#include "sales/InvoicesBottomSheet.h"

#include "shell/ModuleUnavailable.h"

QCoro::Task<> showInvoicesBottomSheet(QWidget *context, AppContext &app)
{
    Q_UNUSED(app);
    co_await showModuleUnavailable(context, QStringLiteral("Sales Report"));
}
