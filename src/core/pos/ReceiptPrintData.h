#pragma once

#include "core/documents/PrintInvoice.h"
#include "core/documents/ReceiptLine.h"
#include "core/pos/CartItem.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

// The print data of one sale receipt (a string-keyed record: invoiceNumber,
// customerName, date, totalAmount, paidAmount, paymentStatus, modeOfPayment,
// payments, cartItems, remarks, sales_person and, after a post, the fiscal
// keys), built from a just-finished sale or from a queued sale record, and
// turned into what the receipt prints.
namespace ReceiptPrintData {

// The invoice number printed is the server's name of the sale (the record's
// `invoice_name`, written when the server accepted it), else the pending id:
// a sale queued offline has only that until it is posted.
//
// After checkout: the sale record as posted or queued, its payments as built
// for the post, the cart total and the amount tendered (not capped). `cart`
// gives the lines when the record holds none.
QJsonObject fromCheckout(const QJsonObject &sale, const QString &pendingId, const QJsonArray &payments, double total,
                         double tendered, const QList<CartItem> &cart = {});

// A reprint of a queued sale (also one just posted by a retry): it carries the
// fiscal data, remarks and sales person the record holds now.
QJsonObject fromPendingTransaction(const QJsonObject &record);

// Maps a sales person's user name to the name printed; identity when not set.
using PersonName = std::function<QString(const QString &userName)>;

// The receipt's arguments. `servedBy` is the signed-in user's full name
// ("Unknown" when empty); a sales person who is the same person as the one
// serving is not printed twice.
PharmacyReceipt toReceipt(const QJsonObject &data, const QString &servedBy, const QDateTime &now,
                          const PersonName &personName = {});

QString getInvoiceStatus(const QJsonObject &data);
QString getPaymentMethodFromInvoice(const QJsonObject &data);
QString getPaymentStatusForTransaction(const QJsonObject &record);
QString getPaymentMethodFromTransaction(const QJsonObject &record);

ReceiptLine lineFromCartForm(const QJsonObject &line);
ReceiptLine lineFromPostedForm(const QJsonObject &entry);
QJsonObject postedToCartForm(const QJsonObject &entry);

} // namespace ReceiptPrintData
