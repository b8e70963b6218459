// The product's audio manager: gives the engine Zelquorin's identity (names, version), builds
// the sound-module graph when initialisation asks for it and pins or hides a few parameters of
// the voice circuit once the parameter table exists. Host adapters (and the command-line
// renderer) create one per plug-in instance with the product's plug-in ID and then drive it
// like any QZ_AudioMan; everything else is the base's. Constructed, initialised and destroyed
// on the host's main thread; the modules belong to the circuits.
#pragma once

#include "QZ_AudioMan.h"

#include <cstdint>

class Zelquorin_AudioMan : public QZ_AudioMan
{
public:
    static constexpr std::uint32_t kPluginID = 0x64695A6F; // 'diZo'
    static constexpr std::int32_t kVersion = 0x10201;     // 1.2.1

    explicit Zelquorin_AudioMan(std::uint32_t pluginID);
    ~Zelquorin_AudioMan() override;

    // The graph: LFOG; VCC with ENV1, ENV2, VBR, CSO1, CSO2, CSO3, VCA1; then FXU1. Nothing
    // for any other plug-in ID.
    void createModules() override;
    // VCC "Voicing" pinned at 1; eight parameters neither automatable nor saved.
    void customizeParameters() override;

    // "1.2.1"
    static const char* versionText();
};
