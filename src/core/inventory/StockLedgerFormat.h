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
// To the cent, with a comma between thousands and no currency, its fraction
// written when it has one: -15000.4 gives "-15,000.40", 1250 gives "1,250".
// The footer's net value is the sum of these figures.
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
    double totalValue = 0;       // totalValueCents as an amount
    qint64 totalValueCents = 0;  // the rows' amounts as written, added up
    int entryCount = 0;

    // "UGX " and the net value as the rows' amounts add up: "UGX 5,428.80".
    QString netValueText() const;

    static StockLedgerSummary of(const QList<StockLedgerEntry> &rows);
};
