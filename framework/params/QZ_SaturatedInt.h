// Float to int conversions for values that may be anything (from a host, a preset or a
// script): NaN gives 0, values beyond the int range saturate, so no conversion is undefined.
#pragma once

#include <cmath>
#include <limits>

// The integer part toward zero.
inline int QZ_truncatedValue(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// floor(v + 0.5), the rounding of integer parameter values.
inline int QZ_roundedValue(double v)
{
    return QZ_truncatedValue(std::floor(v + 0.5));
}
