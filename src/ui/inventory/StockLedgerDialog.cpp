#include "inventory/StockLedgerDialog.h"

#include "shell/ModuleUnavailable.h"

QCoro::Task<> showStockLedgerDialog(QString baseUrl, QWidget *context, AppContext &app, StockLedgerOptions options)
{
    Q_UNUSED(baseUrl);
    Q_UNUSED(app);
    Q_UNUSED(options);
    co_await showModuleUnavailable(context, QStringLiteral("Stock Ledger"));
}
