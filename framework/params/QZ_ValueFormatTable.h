// The formats of the unit value formatters, one row per kind.
#pragma once

#include "QZ_ValueToStringKinds.h"

namespace QZ_ValueFormatTable
{
// clang-format off
//                                     integer  thresholds      float formats (by size)                 |v|    from 1000   fine
inline constexpr QZ_UnitFormat kRatio{"%d:1", {10.0, 2.0}, {"%.0f : 1", "%.1f : 1", "%.2f : 1"}, false, nullptr, nullptr};
inline constexpr QZ_UnitFormat kHertz{"%dHz", {100.0, 10.0}, {"%.0fHz", "%.1fHz", "%.2fHz"}, false, "%.2fkHz", nullptr};
inline constexpr QZ_UnitFormat kMsec{"%dms", {100.0, 1.0}, {"%.0fms", "%.1fms", "%.2fms"}, false, "%.2fs", nullptr};
inline constexpr QZ_UnitFormat kPercent{"%d%%", {10.0, 0.0}, {"%.0f%%", "%.1f%%", nullptr}, false, nullptr, "%.2f%%"};
inline constexpr QZ_UnitFormat kDB{"%ddB", {99.9999, 10.0}, {"%.0fdB", "%.1fdB", "%.2fdB"}, true, nullptr, nullptr};
inline constexpr QZ_UnitFormat kIps{"%dips", {50.0, 10.0}, {"%.0fips", "%.1fips", "%.2fips"}, true, nullptr, nullptr};
// clang-format on
} // namespace QZ_ValueFormatTable
