/*
 * Decides what the receive-payment sheet offers, demands and hands on. needsReference is the
 * shared switch: validate uses it to require the reference fields and referenceRemarks to write
 * them out, so a mode added there changes both. The functions keep no state and work on the texts
 * as typed.
 */
#include "core/sales/ReceivePaymentForm.h"

#include "core/format/Decimal.h"
#include "core/format/TypedFigure.h"

#include <QLocale>
#include <cmath>

namespace ReceivePaymentForm {

QList<CustomerRecord> filterCustomers(const QList<CustomerRecord> &customers, const QString &text)
{
    if (text.isEmpty())
        return customers;
    const QString needle = text.toLower();
    QList<CustomerRecord> out;
    // Customers without a name drop out as soon as something is typed, though the unfiltered list
    // shows them.
    for (const CustomerRecord &c : customers)
        if (!c.customerName.isEmpty() && c.customerName.toLower().contains(needle))
            out.append(c);
    return out;
}

std::optional<QString> initialPaymentMode(const QStringList &options)
{
    const QString cash = QStringLiteral("Cash");
    // An exact match: "cash" in another letter case is not preferred, only taken when it comes
    // first.
    if (options.contains(cash))
        return cash;
    if (!options.isEmpty())
        return options.first();
    return std::nullopt;
}

bool needsReference(const QString &mode)
{
    const QString m = mode.toLower();
    // Matched anywhere in the name, so "Mobile Money" is caught by "money".
    for (const char *word : {"bank", "transfer", "money", "momo"})
        if (m.contains(QLatin1String(word)))
            return true;
    return false;
}

std::optional<double> parseAmount(const QString &text)
{
    // Plain digits with an optional point: "2,500" and "2e3" are not amounts,
    // nor a text with more digits than the amount posted would keep.
    return TypedFigure::amount(text);
}

FieldErrors validate(const PaymentFields &fields)
{
    FieldErrors e;
    if (fields.mode.isEmpty())
        e.mode = QStringLiteral("Please select a payment mode");
    if (fields.amount.isEmpty())
        e.amount = QStringLiteral("Please enter an amount");
    else if (!parseAmount(fields.amount))
        e.amount = QStringLiteral("Please enter a valid amount");
    if (needsReference(fields.mode)) {
        if (fields.postingDate.isEmpty())
            e.postingDate = QStringLiteral("Please select a posting date");
        // Blanks alone do not count as a number. The dates are only checked for being filled in.
        if (fields.referenceNo.trimmed().isEmpty())
            e.referenceNo = QStringLiteral("Please enter a reference number");
        if (fields.referenceDate.isEmpty())
            e.referenceDate = QStringLiteral("Please select a reference date");
    }
    return e;
}

QString referenceRemarks(const PaymentFields &fields)
{
    if (!needsReference(fields.mode))
        return {};
    // One call with three texts fills the places in a single pass, so a "%2" typed in the
    // reference number stays as typed.
    return QStringLiteral("Reference No: %1, Reference Date: %2, Posting Date: %3")
        .arg(fields.referenceNo.trimmed(), fields.referenceDate, fields.postingDate);
}

QString formatDate(const QDate &date)
{
    // An invalid date gives an empty text, which validate treats as not selected.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace ReceivePaymentForm
