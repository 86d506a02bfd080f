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

} // namespace Decimal
