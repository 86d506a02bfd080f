/*
 * Builds a supplier's running ledger from invoice and payment records. The process function turns
 * each record into debit and credit rows, sorts them by date, then walks them once to fill in the
 * balances and totals, so the sort has to come before the walk. Sums are kept as whole cents and
 * turned back to amounts at the end, which stops rounding drift. The closing balance it leaves has
 * the sign that the supplier note reads, and the remaining functions name the exported statement.
 */
#include "core/purchasing/SupplierLedger.h"

#include "core/accounts/StatementLedger.h"
#include "core/documents/ServerText.h"
#include "core/format/Cents.h"
#include "core/format/Json.h"
#include "core/purchasing/SupplierStatement.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A missing or null member gives an empty string, so the row shows a blank.
QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isUndefined() || v.isNull() ? QString() : Json::anyText(v);
}

// An amount to the cent, as the ledger writes it: the running balance and
// the totals are then the sums of the figures shown.
double number(const QJsonObject &o, const char *key)
{
    return Cents::amount(Cents::of(Json::number(o.value(QLatin1String(key)))));
}

qint64 cents(double amount)
{
    return Cents::of(amount);
}

} // namespace

// Adds up the rows as they stand, so it needs a ledger already filled by process; the opening
// balance is not part of it.
double SupplierLedger::totalDebit() const
{
    qint64 sum = 0;
    for (const SupplierLedgerRow &r : transactions)
        sum = Cents::plus(sum, cents(r.debit));
    return Cents::amount(sum);
}

double SupplierLedger::totalCredit() const
{
    qint64 sum = 0;
    for (const SupplierLedgerRow &r : transactions)
        sum = Cents::plus(sum, cents(r.credit));
    return Cents::amount(sum);
}

SupplierLedger SupplierLedger::process(const std::optional<QJsonObject> &statementData, const QList<QJsonObject> &invoices,
                                       const QList<QJsonObject> &payments)
{
    SupplierLedger l;
    l.openingBalance = statementData ? number(*statementData, "balance_brought_forward") : 0.0;

    QList<SupplierLedgerRow> work;
    // An invoice yields at most two rows, the purchase and a payment made with it.
    work.reserve(invoices.size() * 2 + payments.size());
    for (const QJsonObject &inv : invoices) {
        // The two fields are added, so a record that carries just one of them gets that one, the
        // other reading as 0.
        const double amount = Cents::amount(cents(number(inv, "total_amount")) + cents(number(inv, "invoice_total")));
        // An invoice that totals zero is dropped together with any payment it carries.
        if (amount == 0.0)
            continue;
        // A number of another kind reads as a missing one, never printed as the invoice's.
        const QString name = ServerText::shown(inv, "invoice_name", QString());
        SupplierLedgerRow row;
        row.date = text(inv, "posting_date");
        row.type = QStringLiteral("PURCHASE INVOICE");
        row.reference = name;
        row.credit = amount;
        work.append(row);
        const QJsonValue isPaid = inv.value(QLatin1String("is_paid"));
        const double paid = number(inv, "paid_amount");
        // The flag has to be the JSON number 1; a boolean true or the text "1" adds no payment
        // row.
        if (isPaid.isDouble() && isPaid.toDouble() == 1.0 && paid > 0) {
            SupplierLedgerRow pay;
            // The payment takes the invoice's date and is appended right after it, so the stable
            // sort keeps it directly below its purchase.
            pay.date = row.date;
            pay.type = QStringLiteral("PAYMENT ENTRY");
            pay.reference = QStringLiteral("Against ") + name;
            pay.debit = paid;
            work.append(pay);
        }
    }
    for (const QJsonObject &p : payments) {
        const double amount = number(p, "paid_amount");
        if (amount == 0.0)
            continue;
        SupplierLedgerRow row;
        row.date = text(p, "posting_date");
        row.type = QStringLiteral("PAYMENT ENTRY (") +
                   ServerText::shown(p, "mode_of_payment", QStringLiteral("Cash")) + u')';
        row.reference = ServerText::shown(p, "payment_entry_name", QString());
        row.debit = amount;
        work.append(row);
    }

    // Oldest first, undated last; rows of one date keep their building order.
    std::vector<std::pair<std::pair<int, qint64>, int>> keys;
    keys.reserve(size_t(work.size()));
    for (int i = 0; i < work.size(); ++i) {
        const std::optional<qint64> d = SupplierStatement::dateKey(work.at(i).date);
        // Dated rows get the key {0, day} and undated ones {1, 0}, so the first number alone puts
        // the undated last. The index leads back to the row in work.
        keys.push_back({d ? std::pair<int, qint64>{0, *d} : std::pair<int, qint64>{1, 0}, i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    qint64 balance = cents(l.openingBalance);
    qint64 purchases = 0;
    qint64 paid = 0;
    l.transactions.reserve(work.size());
    for (const auto &k : keys) {
        SupplierLedgerRow row = work.at(k.second);
        // From an opening 0, a purchase of 1000 gives -1000 and a payment of 400 then gives -600:
        // closing balance -600, outstanding 600.
        balance = Cents::plus(balance, cents(row.debit) - cents(row.credit));
        row.balance = Cents::amount(balance);
        if (row.type.contains(QLatin1String("PURCHASE INVOICE")))
            purchases = Cents::plus(purchases, cents(row.credit));
        // Matched by part of the text because the type may carry the mode, as in "PAYMENT ENTRY
        // (Cash)".
        if (row.type.contains(QLatin1String("PAYMENT ENTRY")))
            paid = Cents::plus(paid, cents(row.debit));
        l.transactions.append(std::move(row));
    }
    l.totalPurchases = Cents::amount(purchases);
    l.totalPayments = Cents::amount(paid);
    // Without rows the balance brought forward is still what stands at the end.
    l.closingBalance = l.transactions.isEmpty() ? l.openingBalance : l.transactions.constLast().balance;
    l.outstandingBalance = l.closingBalance < 0 ? std::abs(l.closingBalance) : 0.0;
    return l;
}

QString SupplierLedger::supplierNote(double closingBalance)
{
    if (closingBalance < 0)
        return QStringLiteral("Note: You owe supplier ") + SupplierStatementPdf::formatCurrency(std::abs(closingBalance)) +
               QStringLiteral(" UGX");
    if (closingBalance > 0)
        return QStringLiteral("Note: Supplier owes you ") + SupplierStatementPdf::formatCurrency(closingBalance) +
               QStringLiteral(" UGX");
    return QString();
}

// Replaces character by character and keeps the length: "A/B: Co" becomes "A_B_ Co", and ".x"
// becomes "_x".
QString SupplierLedger::safeFileNamePart(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("<>:\"/\\|?*").contains(c);
        out.append(bad ? QChar(u'_') : c);
    }
    if (out.startsWith(u'.'))
        out[0] = u'_';
    return out;
}

// The fixed locale keeps the digits of the dates the same whatever the user's language.
QString SupplierLedger::fileName(const QString &supplierName, const QDateTime &start, const QDateTime &end)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    return safeFileNamePart(supplierName) + QStringLiteral("_Supplier_Statement_") +
           en.toString(start.date(), QStringLiteral("yyyyMMdd")) + QStringLiteral("_to_") +
           en.toString(end.date(), QStringLiteral("yyyyMMdd")) + QStringLiteral(".pdf");
}
