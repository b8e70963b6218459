// The named values of a control whose integer parameter has names (a selector): typing on
// the keyboard picks the entry whose name best matches the text typed so far. The control
// classes with named values provide it; the control base only asks. GUI thread only.
#pragma once

#include <cstdint>

struct QZ_ValueMenuEntry
{
    std::int32_t key;
    char name[32];
};

class QZ_ValueMenu
{
public:
    virtual ~QZ_ValueMenu() = default;
    // Null when no entry matches.
    virtual const QZ_ValueMenuEntry* findBestMatch(const char* typed) = 0;
};
