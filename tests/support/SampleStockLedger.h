#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class SampleBackend;

// The sample server's stock movements and warehouses. Seeded on first use with
// movements of the catalogue's first items over the 40 days up to one day
// (SampleBackend::Options::extra "stock_ledger_date", a QDate; else
// "material_requests_date"; else today), newest first, that end at what the
// shop's stock table holds (SampleShop.h) and never lie after the server's
// now, and with the shop's warehouses and their group.
struct SampleStockLedger
{
    QJsonArray movements; // stock ledger entries as the server stores them
    QJsonArray warehouses;
    bool seeded = false;

    static SampleStockLedger &of(SampleBackend &backend);

    void replaceMovements(const QJsonArray &rows)
    {
        movements = rows;
        seeded = true;
    }
    // One movement row with the keys the server sends.
    static QJsonObject movement(const QString &itemCode, const QString &warehouse, double actualQty,
                                double qtyAfter, double valueDifference, const QString &voucherType,
                                const QString &voucherNo, const QDate &date, const QString &time,
                                const QString &batchNo = {});
    // `n` movements of one item on one day, numbered from `firstNumber`, alternating in and out.
    static QJsonArray series(int n, const QDate &date, const QString &itemCode = QStringLiteral("ITEM-001"),
                             int firstNumber = 1);
};
