#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

class SampleBackend;

// The sample server's purchasing data: suppliers, purchasable items (code ->
// item with units), purchase invoices and supplier balances. Seeded on first
// use; tests replace any part before the first call.
struct SamplePurchasing
{
    QStringList suppliers;
    QJsonObject items;
    // Invoice objects as stored; "supplier" names the reply group, "posting_date" is "yyyy-MM-dd".
    QJsonArray invoices;
    QJsonArray balances; // {supplier_name, balance}
    bool seeded = false;

    static SamplePurchasing &of(SampleBackend &backend);

    static QJsonObject invoice(const QString &supplier, const QString &name, const QString &postingDate,
                               double grandTotal, double paidAmount, const QString &status);
};
