#pragma once

#include <QString>

// The one money and count formatter: whole numbers with a comma between
// thousands. Amounts are rounded to the nearest whole number, a tie away from
// zero (2.5 gives 3, -2.5 gives -3); an amount that rounds to zero never
// shows a minus sign, and a value that is not a number shows as 0.
namespace Money {

// "1,234,568" for 1234567.6; no currency word.
QString formatCurrency(double amount);
// "UGX 1,234,568"; negatives read "UGX -1,234".
QString ugx(double amount);
// "1,000" for 1000.
QString formatNumberWithSeparator(qint64 n);
// Puts a comma between thousands into a run of digits with an optional sign.
QString groupThousands(const QString &digits);

} // namespace Money
