#pragma once
// min and max that give NaN when either operand is NaN. std::min and std::max keep
// whichever operand a NaN comparison favours, so a NaN would vanish or stay depending on
// the argument order; these keep it.
#include <cmath>
#include <limits>

namespace formloom {

inline double minimumKeepingNaN(double a, double b)
{
    return (std::isnan(a) || std::isnan(b)) ? std::numeric_limits<double>::quiet_NaN() : (b < a ? b : a);
}

inline double maximumKeepingNaN(double a, double b)
{
    return (std::isnan(a) || std::isnan(b)) ? std::numeric_limits<double>::quiet_NaN() : (b > a ? b : a);
}

} // namespace formloom
