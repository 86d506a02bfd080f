#include "ui/purchasing/ProcurementDoors.h"

#include "ui/purchasing/PayPurchaseInvoiceDialog.h"
#include "ui/purchasing/SupplierStatementDialog.h"

#include <QWidget>

void openPurchaseInvoicePayment(QWidget *parent, AppContext &app, const QString &baseUrl,
                                const QList<QJsonObject> &paymentModes, const PurchaseInvoiceRecord &invoice,
                                std::function<void()> onPaid)
{
    // The dashboard reloads on success; the amount posted is not needed there.
    PayPurchaseInvoiceDialog::OnSuccess onSuccess = [onPaid = std::move(onPaid)](double) {
        if (onPaid)
            onPaid();
    };
    // Not awaited: the dialog closes itself and reports through the callback.
    PayPurchaseInvoiceDialog::show(baseUrl, parent, app, PurchaseInvoice::paymentDialogMap(invoice), std::move(onSuccess), paymentModes);
}

void openSupplierStatement(QWidget *parent, AppContext &app, const QString &baseUrl, const QList<QJsonObject> &paymentModes,
                           const Supplier &supplier, std::function<void()> onChanged)
{
    // Not awaited; a payment made from the statement changes the supplier's balance, which the opener shows.
    showSupplierStatementDialog(parent, app, supplier.supplierName, baseUrl, paymentModes, std::move(onChanged));
}
