#pragma once

#include <QJsonObject>
#include <QString>

// A customer with its outstanding balance: what the customer owes, negative
// when the customer is in credit.
struct CustomerBalanceEntry
{
    QString partyName; // `party_name`
    double balance = 0.0;

    // `party_name` as text (empty when missing), `balance` read leniently (0 when missing).
    static CustomerBalanceEntry fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const CustomerBalanceEntry &o) const = default;
};
