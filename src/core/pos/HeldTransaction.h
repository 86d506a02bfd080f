#pragma once

#include "core/pos/CartItem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// A cart set aside to be finished later, as kept under `held_transactions`.
// Its lines keep the stock they took: the local stock recount subtracts them.
struct HeldTransaction
{
    QList<CartItem> items;
    double total = 0.0;
    QJsonObject customer;  // the customer record; empty when none
    bool isCreditSale = false;
    double invoiceDiscount = 0.0;
    qint64 timestamp = 0;  // epoch milliseconds when held or parked
    // Parked sales only: the failure of the post as it came (reason() says it
    // in the cashier's words). Stored only with errorStored.
    QString error;
    // A message that must survive a restart (a sale whose post never settled).
    bool errorStored = false;
    // Its post may have reached the server: no answer of the server's own
    // came whole (a time-out, a lost connection, a gateway's page, an answer
    // that could not be read, the program closing during the post). Stored.
    // Clearing it gives no stock back, and loading it asks first.
    bool mayBeRecorded = false;
    // When the post that may have recorded it got no answer (epoch
    // milliseconds; for a post the program closed during, when it began); 0
    // when not known, the time it was held standing for it. Stock figures
    // asked of the server after this hold the sale if it was recorded. Stored
    // with the mark.
    qint64 unansweredPostAt = 0;
    // The sale's identity once it has been offered to the server: every retry
    // posts it under the same id. Stored.
    QString pendingId;
    // Parked sales only, never stored: the record as the failed post sent it.
    QJsonObject checkoutData;

    bool isParked() const { return !error.isEmpty(); }
    // What its card and its notice say of why it is held: the reason its post
    // failed in the cashier's words (saleFailureReason, as a queued sale's
    // card says it), else, for a sale that may be on the server, that it may
    // be. Empty for a sale that was simply held.
    QString reason() const;
    // The time after which the server's figures hold the sale, if it was recorded.
    qint64 mayBeRecordedSince() const { return unansweredPostAt > 0 ? unansweredPostAt : timestamp; }

    QString customerName() const { return customer.value(QLatin1String("customer_name")).toString(); }

    // Reads the stored form; a stored customer is its name, which comes back as
    // a record holding only `customer_name`.
    static HeldTransaction fromJson(const QJsonObject &o);
    // The stored form: `customer` is the customer's name, else defaultCustomer,
    // else null.
    QJsonObject toJson(const QString &defaultCustomer) const;

    static QList<HeldTransaction> listFromJson(const QJsonArray &a);
    static QJsonArray listToJson(const QList<HeldTransaction> &list, const QString &defaultCustomer);
};
