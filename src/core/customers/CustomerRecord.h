#pragma once

#include <QJsonObject>
#include <QString>

// One row of the server's customer list (`customer.get_customer_details`).
// The typed members are what the screens read; the row itself is kept whole,
// since the sale carries the customer record as the server sent it.
struct CustomerRecord
{
    QString name;         // the document name on the server
    QString customerName; // `customer_name`
    QString partyName;    // `party_name`, when the server sends it
    QString mobileNo;     // `mobile_no`
    QString emailId;      // `email_id`
    QJsonObject raw;      // the row as sent

    static CustomerRecord fromJson(const QJsonObject &o);
    QJsonObject toJson() const { return raw; }

    // The name the balance service knows the customer by: `party_name`, else
    // `customer_name`, else "Unknown".
    QString displayName() const;
};
