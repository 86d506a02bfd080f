#pragma once

#include "core/inventory/StockLedgerEntry.h"

#include "core/format/Tone.h"

#include <QList>
#include <QString>

// How the ledger writes its figures, and the totals of the rows on screen.
namespace StockLedgerFormat {

// A quantity with its fraction, no thousands separator: -3.5 gives "-3.5",
// 346.5 + 19.5 gives "366" (Decimal::quantity).
QString quantity(double value);
// Rounded, with a comma between thousands and no currency: -15000.4 gives "-15,000".
QString amount(double value);
// "yyyy-MM-dd" written as "dd MMM"; any other text is returned unchanged.
QString shortDate(const QString &postingDate);
// The time up to its first "." (the fraction of the seconds dropped).
QString shortTime(const QString &postingTime);

// The colour family of a voucher type, decided by the first word it contains.
enum class VoucherTone { Sales, Purchase, Payment, Return, Stock, Other };
VoucherTone voucherTone(const QString &voucherType);
Tone tone(VoucherTone tone);
inline Tone voucherTypeTone(const QString &voucherType)
{
    return tone(voucherTone(voucherType));
}

} // namespace StockLedgerFormat

// Totals over the rows on screen: stock in, stock out (as a positive figure),
// the net change of value and the number of rows.
struct StockLedgerSummary
{
    double totalIn = 0;
    double totalOut = 0;
    double totalValue = 0;
    int entryCount = 0;

    static StockLedgerSummary of(const QList<StockLedgerEntry> &rows);
};
