#pragma once

#include "core/pos/CartItem.h"
#include "core/pos/CheckoutResult.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Everything the POS screen knows about one sale when the checkout panel closes.
struct CheckoutInput
{
    QString pendingId;                  // epoch milliseconds as decimal text
    QJsonObject customer;               // the selected customer record
    QList<CartItem> cartItems;
    double cartTotal = 0.0;             // the cart total the panel was given
    double invoiceDiscount = 0.0;
    QList<PaymentEntry> paymentEntries; // as the panel returned them
    double amountPaid = 0.0;            // tendered; 0 makes a credit sale
    QDateTime date;                     // posting date
    QString remarks;
    std::optional<QString> salesPerson; // a user name
    QString currentUser;                // used when no sales person was chosen

    static CheckoutInput fromCheckout(const QString &pendingId, const CheckoutResult &result,
                                      const QList<CartItem> &cart, double cartTotal, double invoiceDiscount,
                                      const QString &currentUser);
};

// The record of one sale: the JSON body of the invoice post, the content of an
// offline-queue entry, the source of the printed receipt and part of a parked
// sale. Local bookkeeping keys (pendingId, invoiceAmount, state, cartItems)
// travel with it.
namespace CheckoutData {

bool isCreditSale(const CheckoutInput &in);
// What the invoice says was paid: 0 for a credit sale, else the smaller of the
// amount tendered and the cart total.
double paidAmountToSend(const CheckoutInput &in);
// Change handed back: what was tendered above the total (0 for a credit sale).
double changeDue(const CheckoutInput &in);

// What each payment line is booked with. The amounts always add up exactly to
// `paidTarget`. When the lines say more (change was given), the change comes
// off the cash lines first (never below 0), in line order; only change beyond
// what they hold is shared over the other lines, scaled to whole shillings
// with the rounding spread so that nothing is lost or invented. Lines that
// already add up are booked as typed.
QList<double> bookedAmounts(const QList<PaymentEntry> &entries, double paidTarget);
// The payments of the post, with the booked amounts.
QJsonArray buildPayments(const QList<PaymentEntry> &entries, double paidTarget);

QJsonObject invoiceLine(const CartItem &line);
QJsonObject receiptLine(const CartItem &line);

// Local date and time without a zone, milliseconds always written.
QString dateText(const QDateTime &date);

QJsonObject build(const CheckoutInput &in);

} // namespace CheckoutData
