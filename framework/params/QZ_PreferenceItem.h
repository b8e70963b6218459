// The static description of a preference the GUI offers: its section ("All", "AllViews" or
// "AudioPrefs"), its key, its default value text, its kind (1 view, 3 audio) and the list of
// allowed value texts. The static items and value tables live in QZ_PreferenceItemTables.h;
// the view manager builds further items at run time. Plain data, read from any thread.
#pragma once

#include <cstdint>

struct QZ_PreferenceItem
{
    char section[32];
    char name[32];
    char defaultValue[32];
    std::int32_t id;
    std::int32_t kind;
    const char (*options)[32]; // not owned
    std::int32_t numOptions;

    // Copies each text, cut to 31 characters.
    constexpr QZ_PreferenceItem(const char* inSection, const char* inName, const char* inDefault, int inId, int inKind,
                                const char (*inOptions)[32], int inNumOptions)
        : section(), name(), defaultValue(), id(inId), kind(inKind), options(inOptions), numOptions(inNumOptions)
    {
        copy(section, inSection);
        copy(name, inName);
        copy(defaultValue, inDefault);
    }

private:
    static constexpr void copy(char (&target)[32], const char* source)
    {
        int i = 0;
        for (; source && source[i] != 0 && i < 31; ++i)
            target[i] = source[i];
        target[i] = 0;
    }
};
