#pragma once

#include "core/api/ApiClient.h"
#include "core/api/CallTimeouts.h"
#include "core/inventory/StockLedgerEntry.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <qcorotask.h>

// The filters a ledger fetch sends; an empty text is not sent.
struct StockLedgerFilters
{
    QDateTime fromDate;
    QDateTime toDate;
    QString itemCode;
    QString warehouse;
    QString voucherType;
    QString voucherNo;

    bool operator==(const StockLedgerFilters &) const = default;
};

struct StockLedgerFetch
{
    bool cancelled = false;
    std::optional<StockLedgerPayload> payload; // nothing on failure
    QString error;                             // the failure's description (for the log)
    QString reason;                            // the failure in plain words, for the screen
};

struct WarehouseFetch
{
    bool cancelled = false;
    std::optional<QList<Warehouse>> rows; // every row, groups included; nothing on failure
    int httpStatus = 0;                   // set when the server answered with a status other than 200
    QString error;
};

// The stock ledger's two server functions. Both use the token credentials of
// the session, the base URL the opener gives, and give up after 30 s. The warehouse
// list serves every screen that offers warehouses.
class StockLedgerService
{
public:
    static constexpr const char *kMovementsFunction = "stock.stock_ledger_movements.get_stock_ledger_movements";
    static constexpr const char *kWarehousesFunction = "stock_transfers.warehouses.get_warehouses";
    // The one page the ledger asks for.
    static constexpr int kPageLength = 1000;

    explicit StockLedgerService(ApiClient &api)
        : m_api(api)
    {
    }

    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

    static ApiRequest movementsRequest(const QString &baseUrl, const StockLedgerFilters &filters);
    static ApiRequest warehousesRequest(const QString &baseUrl);

    QCoro::Task<StockLedgerFetch> getStockLedgerMovements(QString baseUrl, StockLedgerFilters filters,
                                                         std::shared_ptr<ApiCancel> cancel = {});
    QCoro::Task<WarehouseFetch> getWarehouses(QString baseUrl, std::shared_ptr<ApiCancel> cancel = {});

private:
    ApiClient &m_api;
    std::chrono::milliseconds m_readTimeout = CallTimeouts::kRead;
};
