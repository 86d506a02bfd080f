#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <qcorotask.h>

struct AppContext;
class QWidget;

// The optional arguments of the stock ledger; each absent when not given.
struct StockLedgerOptions
{
    std::optional<QDateTime> fromDate;
    std::optional<QString> initialItemCode;
    std::optional<QDateTime> toDate;
};

// Opens the stock ledger for the server at `baseUrl` as a modal dialog that a
// tap outside closes. Completes when the dialog closes.
QCoro::Task<> showStockLedgerDialog(QString baseUrl, QWidget *context, AppContext &app, StockLedgerOptions options = {});
