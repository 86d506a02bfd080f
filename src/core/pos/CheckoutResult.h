#pragma once

#include "core/customers/CustomerRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One payment line of a sale as the checkout panel collects it.
struct PaymentEntry
{
    QString mode;        // the payment mode's name
    double amount = 0.0; // whole shillings in practice (the field takes digits only)
    QString referenceNo; // empty when the line has none

    bool operator==(const PaymentEntry &o) const = default;
};

// What a confirmed checkout hands to the POS screen.
struct CheckoutResult
{
    double paidAmount = 0.0;               // 0 for a credit sale; may exceed the total
    QList<PaymentEntry> paymentEntries;    // kept for a credit sale too (amounts 0)
    CustomerRecord selectedCustomer;       // the customer handed in (empty when none)
    bool isCreditSale = false;
    QDateTime date;                        // the posting date
    QString remarks;                       // "<invoiceId>" or "<invoiceId>: <remarks>"
    std::optional<QString> assignedSalesPerson; // a user name
};
