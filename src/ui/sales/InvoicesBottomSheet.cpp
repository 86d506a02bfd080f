#include "sales/InvoicesBottomSheet.h"

#include "pos/PosLayoutRules.h"
#include "shell/ModuleUnavailable.h"

#include <QWidget>

QCoro::Task<> showInvoicesBottomSheet(QWidget *context, AppContext &app)
{
    Q_UNUSED(app);
    const int width = context ? PosLayout::invoicesPanelWidth(context->window()->width()) : 0;
    co_await showModuleUnavailable(context, QStringLiteral("Sales Report"), width);
}
