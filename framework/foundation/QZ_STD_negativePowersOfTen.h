// The scale factors of QZ_STD::atof: 10 to the powers 0 to -23, indexed by the number of
// fraction digits. Longer fractions fall back to QZ_STD::ipow.
#pragma once

namespace QZ_STD
{
inline constexpr double kNegativePowersOfTen[] = {
    1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,  1e-10, 1e-11,
    1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23,
};
inline constexpr int kNegativePowersOfTenCount =
    int(sizeof kNegativePowersOfTen / sizeof kNegativePowersOfTen[0]);
} // namespace QZ_STD
