/*
 * Turns the ledger's figures, dates and voucher types into the text and colours of the screen, and
 * totals a list of rows. The formatting functions keep no state. StockLedgerSummary::of splits the
 * rows by the sign of their quantity and adds their values as whole cents, and netValueText writes
 * that sum.
 */
#include "core/inventory/StockLedgerFormat.h"

#include "core/format/Cents.h"
#include "core/format/Decimal.h"

#include <QDate>
#include <QStringList>
#include <QLocale>
#include <cmath>

namespace StockLedgerFormat {

QString quantity(double value)
{
    return Decimal::groupedQuantity(value);
}

QString quantities(const QList<QPair<QString, double>> &byUnit)
{
    if (byUnit.isEmpty())
        return QStringLiteral("0");
    QStringList parts;
    for (const auto &[unit, qty] : byUnit)
        parts << (unit.isEmpty() ? quantity(qty) : quantity(qty) + u' ' + unit);
    return parts.join(QStringLiteral(" + "));
}

QString amount(double value)
{
    return Cents::format(value);
}

QString shortDate(const QString &postingDate)
{
    // Only a real calendar date is rewritten: "2024-03-05" gives "05 Mar", while "2024-02-30"
    // comes back as it is. The fixed locale keeps the month names English whatever the machine's
    // language.
    const QDate d = QDate::fromString(postingDate, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return postingDate;
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(d, QStringLiteral("dd MMM"));
}

QString shortTime(const QString &postingTime)
{
    const qsizetype dot = postingTime.indexOf(QLatin1Char('.'));
    return dot < 0 ? postingTime : postingTime.left(dot);
}

VoucherTone voucherTone(const QString &voucherType)
{
    // The tests below run in order and the first hit decides, so "Sales Return" is Sales and not
    // Return.
    const QString t = voucherType.toLower();
    const auto has = [&t](const char *word) { return t.contains(QLatin1String(word)); };
    if (has("sales") || has("sinv"))
        return VoucherTone::Sales;
    if (has("purchase") || has("mat-rec"))
        return VoucherTone::Purchase;
    if (has("payment"))
        return VoucherTone::Payment;
    if (has("return"))
        return VoucherTone::Return;
    if (has("stock") || has("reconciliation"))
        return VoucherTone::Stock;
    return VoucherTone::Other;
}

Tone tone(VoucherTone tone)
{
    switch (tone) {
    case VoucherTone::Sales: return Tone::LedgerOut;
    case VoucherTone::Purchase: return Tone::LedgerIn;
    case VoucherTone::Payment: return Tone::LedgerPayment;
    case VoucherTone::Return: return Tone::LedgerReturn;
    case VoucherTone::Stock: return Tone::LedgerStock;
    case VoucherTone::Other: break;
    }
    return Tone::Accent;
}

} // namespace StockLedgerFormat

namespace {

// Searches the list in turn instead of using a hash, which keeps the units in the order they first
// come.
void addTo(QList<QPair<QString, double>> &byUnit, const QString &unit, double qty)
{
    for (auto &entry : byUnit) {
        if (entry.first == unit) {
            entry.second = Decimal::sum(entry.second, qty);
            return;
        }
    }
    byUnit.append({unit, qty});
}

} // namespace

StockLedgerSummary StockLedgerSummary::of(const QList<StockLedgerEntry> &rows, const QHash<QString, QString> &unitOf)
{
    StockLedgerSummary s;
    for (const StockLedgerEntry &e : rows) {
        // Capitals make "Kg" and "KG" one total. An item that `unitOf` lacks gives "", which is
        // kept as a total of its own.
        const QString unit = unitOf.value(e.itemCode).toUpper();
        if (e.actualQty > 0) {
            s.totalIn += e.actualQty;
            addTo(s.inByUnit, unit, e.actualQty);
        } else {
            s.totalOut += std::abs(e.actualQty);
            addTo(s.outByUnit, unit, std::abs(e.actualQty));
        }
        // Each value is turned into cents before it is added, so the total agrees with the written
        // amounts: 10.004 twice adds 1000 and 1000 cents.
        s.totalValueCents = Cents::plus(s.totalValueCents, Cents::of(e.stockValueDifference));
    }
    s.totalValue = Cents::amount(s.totalValueCents);
    s.entryCount = static_cast<int>(rows.size());
    return s;
}

QString StockLedgerSummary::netValueText() const
{
    return QStringLiteral("UGX ") + Cents::text(totalValueCents);
}
