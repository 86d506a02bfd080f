#pragma once

#include "core/customers/CustomerRecord.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The rules of the receive-payment sheet that need no server: the customer
// search, the preselected payment mode, which modes ask for reference details,
// and the checks of the payment fields.
namespace ReceivePaymentForm {

// The texts of the payment panel as typed.
struct PaymentFields
{
    QString mode; // the selected payment mode; empty when none
    QString amount;
    QString postingDate;
    QString referenceNo;
    QString referenceDate;
};

// One message per field that failed its check; empty when the field is fine.
struct FieldErrors
{
    QString mode;
    QString amount;
    QString postingDate;
    QString referenceNo;
    QString referenceDate;

    bool ok() const
    {
        return mode.isEmpty() && amount.isEmpty() && postingDate.isEmpty() && referenceNo.isEmpty()
            && referenceDate.isEmpty();
    }
};

// An empty text lists every customer; otherwise the customers whose
// `customer_name` contains the text, ignoring letter case, in list order.
QList<CustomerRecord> filterCustomers(const QList<CustomerRecord> &customers, const QString &text);

// "Cash" when offered, else the first option, else none.
std::optional<QString> initialPaymentMode(const QStringList &options);

// Bank, transfer and mobile-money modes ask for a posting date, a reference
// number and a reference date.
bool needsReference(const QString &mode);

// The amount as a number above 0; none for anything else (letters, 0,
// negatives, infinities).
std::optional<double> parseAmount(const QString &text);

FieldErrors validate(const PaymentFields &fields);

// Where the reference details of a payment go: the payment call takes no
// reference of its own, so they travel in its remarks. Empty when the mode
// asks for none.
QString referenceRemarks(const PaymentFields &fields);

// "yyyy-MM-dd".
QString formatDate(const QDate &date);

// The reference date picker's bounds.
inline QDate firstReferenceDate() { return QDate(2000, 1, 1); }
inline QDate lastReferenceDate() { return QDate(2100, 1, 1); }

} // namespace ReceivePaymentForm
