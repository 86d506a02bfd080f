#pragma once

#include <QString>

// Shares and progress as people read them. Rounding alone would claim what is
// not so: an invoice with 100 UGX of 250,000 left is not "100%" paid, and a
// download that has started is not at "0%". A share above 0 and below 100
// therefore reads at least one step above 0 and at most one step below 100
// (at the places shown); 0, 100, values beyond 100 and below 0 round as usual.
namespace Percent {

// `percent` rounded to `decimals` places under the rule above; 0 for what is
// not finite or beyond any whole number.
double rounded(double percent, int decimals = 0);
// rounded(), written with `decimals` places and "%": "99%", "42.9%".
QString text(double percent, int decimals = 0);

} // namespace Percent
