// The plug-in's fixed description: names, bus layout, latency and version. Embedded in the
// audio manager, filled by its constructor, setPluginID, setLatency and the product; the GUI
// copies it whole. Plain data.
#pragma once

#include <cstdint>

struct QZ_ProcessDescription
{
    char name[32] = "QZ_Plugin";
    char vendor[32] = "zavo";
    char componentName[32] = "QZ_PluginComponent";
    char productName[32] = "QZ_Plugin";
    std::int32_t inputBusses = 1;
    std::int32_t outputBusses = 1;
    std::int32_t channelsPerBus = 2;
    std::int32_t latency = 16;
    // 1: AAX parameter names carry their module's short name.
    std::uint8_t editorFlag = 1;
    // Set when the plug-in definition is of kind 0 (a generator).
    std::uint8_t noLatencyCompensation = 0;
    std::int32_t pluginVersion = 0;
    // Set by the host state readers when a state came with the host's song.
    std::uint8_t loadedWithSong = 0;
    std::int32_t reserved[32] = {};

    static constexpr std::uint32_t getVersion() { return 0x00020406; }
};
