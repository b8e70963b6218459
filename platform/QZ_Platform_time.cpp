// The system tick count in milliseconds.
#include "QZ_Platform.h"
#include "QZ_PlatformTimers.h"

namespace QZ_Platform
{

std::uint32_t tickCount()
{
    return std::uint32_t(monotonicMilliseconds());
}

} // namespace QZ_Platform
