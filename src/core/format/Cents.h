#pragma once

#include <QString>
#include <QtGlobal>

// Money that is added up on screen: held in whole cents, so that a total is
// exactly the sum of the figures shown for its rows, and written with its
// fraction when it has one ("2,714.40"), whole otherwise ("2,714"). Rounding
// each row to a whole shilling and the total apart would let two rows of
// 2,714.4 read 2,714 + 2,714 beside a total of 5,429.
namespace Cents {

// The amount to the nearest cent, a tie away from zero, taken as the decimal
// it reads as (0.285 is 29 cents, though its double lies just below); held
// within ±2^53 cents. A value that is not a number gives 0.
qint64 of(double amount);
// Cents as a real amount, for comparisons and colours.
inline double amount(qint64 cents) { return static_cast<double>(cents) / 100.0; }
// "1,234.50", "1,234", "-0.75", "0": thousands commas, two decimals only when
// the figure has a fraction, a minus sign only when it is below zero.
QString text(qint64 cents);
// "1234.50", "1234", "-0.75": text() without the thousands commas, as an
// amount field holds it and reads it back.
QString plain(qint64 cents);
// An amount put into a field for a person to keep or change: plain(of(amount)),
// so that it carries no more than the currency's two decimals and no exponent.
QString fieldText(double amount);
// The amount at the currency's precision: to the cent, a tie away from zero.
double rounded(double amount);
// text(of(amount)); an amount too large for cents (beyond 2^53 of them: a
// double holds no cents there) is written as the whole number it is.
QString format(double amount);
// "UGX " and format(amount).
inline QString ugx(double amount) { return QStringLiteral("UGX ") + format(amount); }
// a + b held within ±2^53 cents.
qint64 plus(qint64 a, qint64 b);

} // namespace Cents
