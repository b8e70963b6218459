// Process-wide per-product records, one per plug-in ID, shared by every instance of that
// product in the process. Built zeroed at load; instances are created and destroyed on the
// host's main thread, so the table is unguarded.
#pragma once

#include "QZ_FilePath.h"
#include "QZ_MidiProgram.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CustomParamTable;
class QZ_PreferencesAudio;

struct QZ_InstanceRec
{
    std::uint32_t pluginID;     // 0: free
    std::int32_t instanceCount;
    CustomParamTable* customParams;
    QZ_PreferencesAudio* preferences;
    std::vector<path> midiBankFolders; // the entries of "/patches/MIDI Programs" as last listed
    // All programs of all banks; null until first built. Replaced by the builder, read by
    // program changes (audio thread) after they raised programChangesRunning.
    std::atomic<QZ_MidiProgramList*> midiPrograms;
};

namespace QZ_InstanceRecs
{
inline constexpr int kCount = 32;
// The table itself; index kCount is never valid.
QZ_InstanceRec* table();
} // namespace QZ_InstanceRecs
