#include "expenses/ExpenseBottomSheet.h"

#include "shell/ModuleUnavailable.h"

QCoro::Task<> showExpenseBottomSheet(QWidget *context, AppContext &app)
{
    Q_UNUSED(app);
    co_await showModuleUnavailable(context, QStringLiteral("Expense Management"));
}
