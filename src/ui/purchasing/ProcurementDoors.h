#pragma once

#include "core/purchasing/PurchaseRecords.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

struct AppContext;
class QWidget;

// The two doors from the procurement dashboard to the supplier dialogs. The
// dashboard reaches those dialogs only through these functions; neither is
// waited for. `paymentModes` holds one map with `name` per mode of payment.

// Pays one purchase invoice; `onPaid` runs after a successful payment.
void openPurchaseInvoicePayment(QWidget *parent, AppContext &app, const QString &baseUrl,
                                const QList<QJsonObject> &paymentModes, const PurchaseInvoiceRecord &invoice,
                                std::function<void()> onPaid);

// Opens a supplier's statement; `onChanged` runs when the statement changed the supplier's account.
void openSupplierStatement(QWidget *parent, AppContext &app, const QString &baseUrl, const QList<QJsonObject> &paymentModes,
                           const Supplier &supplier, std::function<void()> onChanged);
