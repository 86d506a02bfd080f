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

    // Changes of the one state that purchases and supplier payments share.
    // Adds to what the shop owes the supplier (a new entry when it has none).
    void addToBalance(const QString &supplier, double delta);
    // Records a payment against an invoice: its paid amount and status, and the
    // supplier's balance. False when no invoice has that name.
    bool payInvoice(const QString &invoiceName, double amount);
    // How many stock units one `uom` of a purchasable item is (1 when not listed).
    double unitFactor(const QString &itemCode, const QString &uom) const;
    // The next purchase invoice name, "ACC-PINV-<year>-<5 digits>".
    QString nextInvoiceName(int year) const;
    static QString statusFor(double grandTotal, double paidAmount);
};
