#include "expenses/ExpenseBottomSheet.h"

#include "pos/PosLayoutRules.h"
#include "shell/ModuleUnavailable.h"

#include <QWidget>

QCoro::Task<> showExpenseBottomSheet(QWidget *context, AppContext &app)
{
    Q_UNUSED(app);
    const int width = context ? PosLayout::expensePanelWidth(context->window()->width()) : 0;
    co_await showModuleUnavailable(context, QStringLiteral("Expense Management"), width);
}
