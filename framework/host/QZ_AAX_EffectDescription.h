// What an AAX host learns of the library: GetEffectDescriptions describes one effect per
// filled row of the plug-in definition table, each with a mono and a stereo native component
// (algorithm context, properties, meters, MIDI nodes, render callback) and its create
// procedures. The two render callbacks run the audio manager of every instance in a batch.
#pragma once

#include "AAX_Roles.h"

#include <cstdint>

class QZ_AudioMan;
class sampleDelay;

// The algorithm context of one instance as the host builds it: one pointer per field.
struct QZ_AAX_AlgorithmContext
{
    const std::int32_t* bypass;        // 0: data-in port, the master bypass
    AAX_IMIDINode* midiIn;             // 1
    AAX_IMIDINode* midiOut;            // 2
    AAX_IMIDINode* midiTransport;      // 3
    QZ_AudioMan* const* audioMan;      // 4: private data, pointer-sized slots
    float* const* inputs;              // 5
    float* const* outputs;             // 6
    const std::int32_t* bufferLength;  // 7
    float* const* meters;              // 8
    const std::int32_t* sideChain;     // 9: only with a sidechain bus
    sampleDelay* const* bypassDelays;  // 10: private data, 16 pointers
};

enum QZ_AAX_Field : AAX_CFieldIndex
{
    kAAXField_Bypass = 0,
    kAAXField_MidiIn = 1,
    kAAXField_MidiOut = 2,
    kAAXField_MidiTransport = 3,
    kAAXField_AudioMan = 4,
    kAAXField_Inputs = 5,
    kAAXField_Outputs = 6,
    kAAXField_BufferLength = 7,
    kAAXField_Meters = 8,
    kAAXField_SideChain = 9,
    kAAXField_BypassDelays = 10,
};

// The host's effect description entry.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

namespace QZ_AAX
{
// The AAX category bits of a definition row's process category.
std::uint32_t categoryFor(int processCategory);
// The effect id of a product name: the maker's reverse-domain prefix, the name, ".aax.effect.id".
void effectID(char* out, int capacity, const char* productName);
// The editor's create procedure, installed by the editor layer; without one the GUI
// procedure makes nothing.
void setEffectGUIFactory(AAX_CreateProc factory);

// The render callbacks: a batch of instance contexts [first, last). audio thread
void renderMono(void* const* first, void* const* last);
void renderStereo(void* const* first, void* const* last);
} // namespace QZ_AAX
