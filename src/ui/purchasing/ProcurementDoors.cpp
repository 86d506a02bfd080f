#include "purchasing/ProcurementDoors.h"

#include "shell/ModuleUnavailable.h"

void openPurchaseInvoicePayment(QWidget *parent, AppContext &app, const QString &baseUrl,
                                const QList<QJsonObject> &paymentModes, const PurchaseInvoiceRecord &invoice,
                                std::function<void()> onPaid)
{
    Q_UNUSED(app);
    Q_UNUSED(baseUrl);
    Q_UNUSED(paymentModes);
    Q_UNUSED(invoice);
    Q_UNUSED(onPaid);
    showModuleUnavailable(parent, QStringLiteral("Supplier Payment")); // not awaited: the panel closes itself
}

void openSupplierStatement(QWidget *parent, AppContext &app, const QString &baseUrl, const QList<QJsonObject> &paymentModes,
                           const Supplier &supplier, std::function<void()> onChanged)
{
    Q_UNUSED(app);
    Q_UNUSED(baseUrl);
    Q_UNUSED(paymentModes);
    Q_UNUSED(supplier);
    Q_UNUSED(onChanged);
    showModuleUnavailable(parent, QStringLiteral("Supplier Statement"));
}
