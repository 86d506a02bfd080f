#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A supplier: its document name and the name shown.
struct Supplier
{
    QString name;
    QString supplierName;

    static Supplier fromJson(const QJsonObject &json);
    // The cached form: exactly `name` and `supplier_name`.
    QJsonObject toJson() const;
    bool operator==(const Supplier &) const = default;
};

struct UomConversion
{
    QString uom;
    int conversionFactor = 1;
};

// A purchasable item with its units and whole-number conversion factors.
struct PurchaseItem
{
    QString itemCode;
    QString itemName;
    double valuationRate = 0;
    QString uom;
    QList<UomConversion> uomConversions;

    // Fails (with a reason) when a conversion entry is not an object or its factor is not a number.
    static std::optional<PurchaseItem> fromJson(const QString &code, const QJsonValue &value, QString *error = nullptr);

    int getConversionFactor(const QString &unit) const;
    QStringList getAvailableUOMs() const;
};

// One purchase invoice as the server sent it, plus the `supplier_name` of its group.
using PurchaseInvoiceRecord = QJsonObject;

namespace PurchaseInvoice {
// A posting or due date: ISO date-time or date; invalid when it does not read.
QDateTime readDateTime(const QString &text);
double outstanding(const PurchaseInvoiceRecord &invoice);
bool isPaid(const PurchaseInvoiceRecord &invoice);
// What the supplier payment dialog reads of an invoice.
QJsonObject paymentDialogMap(const PurchaseInvoiceRecord &invoice);
// Newer posting date first, undated invoices last; then names ending in
// "-<number>" by the larger number, before the other names by the greater text.
// A strict weak ordering. Negative when `a` comes first.
int compare(const PurchaseInvoiceRecord &a, const PurchaseInvoiceRecord &b);
QList<PurchaseInvoiceRecord> filtered(const QList<PurchaseInvoiceRecord> &invoices, const QString &lowerQuery);
QList<PurchaseInvoiceRecord> sorted(QList<PurchaseInvoiceRecord> invoices);
} // namespace PurchaseInvoice
