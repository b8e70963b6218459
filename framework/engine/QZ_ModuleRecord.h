// The audio manager's record of one module (filled by message 5), handed out by the
// parameter provider's getModuleInfo. Plain data, copied freely: the editor's view interface
// keeps copies and marks the modules in use in their flags.
#pragma once

#include <cstdint>

struct QZ_ModuleRecord
{
    char shortName[8];
    char longName[24];
    std::int32_t index;
    std::int32_t voiceGroup;
    // 0x100: the module is in use (shown active in the editor); set only in the view's copies.
    std::int32_t flags;
};
