#pragma once

#include <QString>
#include <optional>

// Numbers a person reads or types as plain decimals: never in exponent form
// ("2e+05" would be read back as 2 or, with a digit typed after it, as 2×10⁵⁰).
namespace Decimal {

// The shortest text that reads back as the same number, written out in full:
// 200000 gives "200000", 12.5 "12.5", 0.0000001 "0.0000001"; -0 gives "0" and
// a value that is not a number "0".
QString text(double value);
// The digits after the decimal point of text(value): 0 for 12, 2 for 0.25.
int places(double value);
// A sum and a product as written by hand: rounded to the digits the operands
// carry (the longer of the two for a sum, both together for a product), so
// that 2.2 - 1 is 1.2 and 0.7 × 1100 is 770, where binary arithmetic leaves
// 1.2000000000000002 and 770.0000000000001.
double sum(double a, double b);
double product(double a, double b);
// A typed number: an optional sign, digits with at most one decimal point, and
// blanks around them. Exponents, thousands separators, "inf" and "nan" are not
// numbers here; nothing for them.
std::optional<double> read(const QString &text);

// A quantity as people read it: its fraction kept and no more digits than it
// has, never a trailing zero: 2.9 gives "2.9", 346.5 + 19.5 "366". Taken to
// nine decimals first, so that a sum of such figures reads as the figures
// add up on paper (0.1 + 0.2 gives "0.3", not "0.30000000000000004").
QString quantity(double value);
// The same with a comma between thousands: "1,250.5".
QString groupedQuantity(double value);
// Cut (toward zero) to at most two decimals, for a figure that must never
// read more than there is: 0.8333… gives "0.83", 32.5 "32.5". `fixed` keeps
// both decimals ("32.50").
QString atMostTwoDecimals(double value, bool fixed = false);

} // namespace Decimal
