// The plug-in definition table: one row per product this library holds, ended by a row with
// plug-in ID 0. Process-wide constants read by the library entries, every host adapter and
// the audio manager. Texts are pointers (not 32-bit words), so the table works on 64 bits.
#pragma once

#include "QZ_AudioMan.h"

#include <cstdint>

// The four-character codes as the host SDKs read them: first character highest.
constexpr std::uint32_t fourCC(const char (&code)[5])
{
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

inline constexpr int kNumPluginDefinitions = 32;

inline constexpr QZ_PluginDefinition kPluginDefinitions[kNumPluginDefinitions] = {
    //  kind  pluginID          ?  product      vendor code       vendor  in ch out  width height cat  feat  char  reserved
    {0, fourCC("diZo"), 2, "Zelquorin", fourCC("Qzvm"), "zavo", 0, 2, 1, 712, 350, nullptr, nullptr, nullptr, 0},
};
