// The audio manager's record of one module (filled by message 5), handed out by the
// parameter provider's getModuleInfo. Plain data, copied freely.
#pragma once

#include <cstdint>

struct QZ_ModuleRecord
{
    char shortName[8];
    char longName[24];
    std::int32_t index;
    std::int32_t voiceGroup;
};
