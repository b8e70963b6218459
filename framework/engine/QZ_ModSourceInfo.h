// One modulation source as the parameter manager lists it: filled by the module that owns
// the output (message 8, QZ_AudioObject::getModOutputInfo); source 0 is always "none".
#pragma once

#include <cstdint>

struct QZ_ModSourceInfo
{
    char name[24];
    // bit 0: marked in the process state's source masks; bits 16-19: group number;
    // 0x100000 default of the second list; 0x400000 member of the second list;
    // 0x800000 first source of its kind.
    std::int32_t flags;
    std::int32_t count;
};

static_assert(sizeof(QZ_ModSourceInfo) == 32, "value names of selectors are 32-byte fields");
