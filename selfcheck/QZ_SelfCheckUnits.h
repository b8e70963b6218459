// The ordered list of self-check units. A unit's cases run in the order it adds them, and
// the units run in the order listed here.
#pragma once

namespace QZ_SelfCheck
{
using UnitRegistration = void (*)();

void registerPlatformSmoke();

inline constexpr UnitRegistration kUnits[] = {
    registerPlatformSmoke,
};
} // namespace QZ_SelfCheck
