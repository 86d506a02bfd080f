#pragma once

#include "ui/widgets/BarrierDialog.h"

#include <QJsonObject>

// Asks before a payment receipt is printed again, showing the payment's main
// fields. Accepted by "Print Receipt", rejected by "Cancel" or a tap outside.
class PrintPaymentConfirmation : public BarrierDialog
{
    Q_OBJECT
public:
    PrintPaymentConfirmation(QWidget *anchor, const QJsonObject &payment);

    // The rows shown: label and value, in order.
    static QList<QPair<QString, QString>> receiptRows(const QJsonObject &payment);
};
