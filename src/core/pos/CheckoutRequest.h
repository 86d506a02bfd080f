#pragma once

#include "core/customers/CustomerRecord.h"
#include "core/pos/SalesPerson.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct CartItem;

// One cart line as the checkout panel shows it.
struct CheckoutLine
{
    QString name;           // the item name, else its code, else "Unknown Item"
    QString itemCode;
    double quantity = 1.0;
    double price = 0.0;     // the rate charged per unit
    QString uom = QStringLiteral("PCS");
    double totalPrice = 0.0;

    static CheckoutLine fromCart(const CartItem &line);
    static QList<CheckoutLine> fromCart(const QList<CartItem> &cart);

    bool operator==(const CheckoutLine &) const = default;
};

// What the checkout panel is opened with, fixed while it is open: the selling
// screen fills it, the panel reads it, and the sale record is built from the
// cart again once the panel is confirmed.
struct CheckoutRequest
{
    QList<CheckoutLine> cartItems;
    double totalAmount = 0.0;
    QStringList modesOfPayment;            // the payment modes' names, in list order
    QString invoiceId;                     // the sale's pending id
    std::optional<CustomerRecord> customer; // the chosen customer, handed back unchanged
    QString customerName;                  // its display name, else "Unknown Customer"
    QString defaultCustomer;               // the company's default customer ("" when unset)
    QString userEmail;                     // "" when there is none
    QString employeeName;                  // the signed-in user's full name, else "Unknown"
    QList<SalesPerson> salesPersons;       // every cached user of the session, read as the panel opens
};
