#include "core/format/Percent.h"

#include "core/format/Whole.h"

#include <cmath>

namespace Percent {

double rounded(double percent, int decimals)
{
    if (!std::isfinite(percent) || std::abs(percent) > static_cast<double>(Whole::kLimit))
        return 0.0;
    const double scale = std::pow(10.0, decimals);
    const double step = 1.0 / scale;
    // A sum of payments may miss the whole by a rounding error of the reals:
    // that much from 0 or 100 still counts as 0 or 100.
    constexpr double kSlack = 1e-9;
    double r = std::round(percent * scale) / scale;
    if (percent > kSlack && percent < 100.0 - kSlack) {
        if (r >= 100.0)
            r = 100.0 - step;
        else if (r <= 0.0)
            r = step;
    }
    return r + 0.0; // never "-0"
}

QString text(double percent, int decimals)
{
    return QString::number(rounded(percent, decimals), 'f', decimals) + u'%';
}

} // namespace Percent
