#pragma once

#include "core/inventory/StockLedgerEntry.h"

#include "core/format/Tone.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// How the ledger writes its figures, and the totals of the rows on screen.
namespace StockLedgerFormat {

// A quantity with its fraction and a comma between thousands: -3.5 gives
// "-3.5", 12345.9 "12,345.9", 346.5 + 19.5 "366" (Decimal::groupedQuantity).
QString quantity(double value);
// Totals per unit, never added across units: "1,250.5" when there is one unit
// and it is not known, "1,250.5 PCS", or "2,500 PCS + 233.5 KG"; "0" for none.
QString quantities(const QList<QPair<QString, double>> &byUnit);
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
// the net change of value and the number of rows. Stock in and out are also
// kept per stock unit (in capitals, as listed by `unitOf`, an item code to
// its unit; "" when the unit is not known), in the order units first come.
struct StockLedgerSummary
{
    double totalIn = 0;  // every row's quantity, whatever its unit: for one item's ledger
    double totalOut = 0;
    QList<QPair<QString, double>> inByUnit;
    QList<QPair<QString, double>> outByUnit;
    double totalValue = 0;       // totalValueCents as an amount
    qint64 totalValueCents = 0;  // the rows' amounts as written, added up
    int entryCount = 0;

    // "UGX " and the net value as the rows' amounts add up: "UGX 5,428.80".
    QString netValueText() const;
    QString totalInText() const { return StockLedgerFormat::quantities(inByUnit); }
    QString totalOutText() const { return StockLedgerFormat::quantities(outByUnit); }

    static StockLedgerSummary of(const QList<StockLedgerEntry> &rows, const QHash<QString, QString> &unitOf = {});
};
