#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One stock movement as the ledger keeps it: an item entering (actualQty above
// 0) or leaving a warehouse through a voucher. Built once from a reply row.
struct StockLedgerEntry
{
    QString itemCode;
    QString warehouse;
    double actualQty = 0;
    double qtyAfterTransaction = 0;
    double stockValueDifference = 0;
    QString voucherType;
    QString voucherNo;
    QString postingDate; // "yyyy-MM-dd" as the server sends it
    QString postingTime; // "HH:mm:ss" with an optional fraction
    std::optional<QString> batchNo;

    // The three numbers must be JSON numbers (missing or null count as 0);
    // anything else, numeric text included, fails with a description in `error`.
    // A text member of another kind (a number, a list) reads as missing.
    static std::optional<StockLedgerEntry> fromJson(const QJsonObject &row, QString *error = nullptr);
    bool operator==(const StockLedgerEntry &) const = default;
};

// One row of the server's warehouse list.
struct Warehouse
{
    QString name;
    QString warehouseName;
    QString customCostCenter; // empty when the server sends none
    qint64 isGroup = 0;       // 0: a real warehouse, 1: a group

    // `is_group` must be a JSON integer (missing or null count as 0).
    static std::optional<Warehouse> fromJson(const QJsonObject &row, QString *error = nullptr);
};

// One item suggestion, from a cached catalogue item.
struct LedgerItem
{
    QString itemCode;
    QString itemName;
    QString stockUom; // the cached item's `stock_uom`; empty when it has none

    static LedgerItem fromJson(const QJsonObject &item);
};

// A successful ledger reply: the rows in the server's order and the number of
// movements that match the filters (may exceed the rows returned).
struct StockLedgerPayload
{
    QList<StockLedgerEntry> entries;
    qint64 count = 0;
};

namespace StockLedgerParse {

// The `message` of a ledger reply (missing: an empty object). Fails, with a
// description, when it or its members are of the wrong kind.
std::optional<StockLedgerPayload> movements(const QJsonValue &message, QString *error);
// Every warehouse of a `get_warehouses` reply, groups included, in server order.
std::optional<QList<Warehouse>> warehouses(const QJsonValue &message, QString *error);
// The names the ledger offers: real warehouses only, no empty name, each once,
// sorted by character code.
QStringList warehouseNames(const QList<Warehouse> &rows);
// The distinct non-empty voucher types of a result, sorted by character code.
QStringList voucherTypes(const QList<StockLedgerEntry> &entries);

} // namespace StockLedgerParse
