// The VST 2 plug-in protocol as this library speaks it: the effect record a host holds, the
// host callback, the dispatcher and host opcode numbers, and the records passed through them
// (events, time info, pins, speaker arrangements, editor rectangle, key codes).
//
// These are our own declarations. The opcode numbers, flags and selectors are the protocol's
// numbers; the records are laid out for this library and its host stub only (their field
// order, widths and sizes are not those of any other VST 2 binary), so no VST 2 host outside
// this project loads the plug-in through them. Real hosts on Linux load the VST 3 bundle.
//
// Plain data and constants: any thread.
#pragma once

#include <cstdint>

struct AEffect;

// The host's side: every question and notice of the plug-in goes through it.
using audioMasterCallback = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                              std::intptr_t value, void* ptr, float opt);

// The plug-in's side, reached through the record's function pointers.
using AEffectDispatcherProc = std::intptr_t (*)(AEffect* effect, std::int32_t opcode, std::int32_t index,
                                                std::intptr_t value, void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, std::int32_t frames);
using AEffectSetParameterProc = void (*)(AEffect* effect, std::int32_t index, float value);
using AEffectGetParameterProc = float (*)(AEffect* effect, std::int32_t index);

namespace Vst2
{
// "VstP"
inline constexpr std::int32_t kEffectMagic = 0x56737450;

// AEffect::flags
enum EffectFlags : std::int32_t
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
};

// Dispatcher opcodes (host to plug-in).
enum EffectOpcode : std::int32_t
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetSpeakerArrangement = 69,
    effStartProcess = 71,
    effStopProcess = 72,
};

// Host opcodes (plug-in to host).
enum HostOpcode : std::int32_t
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterIdle = 3,
    audioMasterGetTime = 7,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetProductString = 33,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// The editor's mouse wheel arrives as a vendor-specific call with these selectors; opt holds
// the distance.
inline constexpr std::int32_t kWheelIndex = 0x73744341; // "stCA"
inline constexpr std::intptr_t kWheelValue = 0x57686565; // "Whee"

// getPlugCategory
enum PlugCategory : std::int32_t
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
};

// VstEvent::type
inline constexpr std::int32_t kVstMidiType = 1;

// VstTimeInfo::flags, and the mask a plug-in asks for.
enum TimeInfoFlags : std::int32_t
{
    kVstTransportPlaying = 1 << 1,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstTimeSigValid = 1 << 13,
};

// VstPinProperties::flags
enum PinFlags : std::int32_t
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
};

// VstSpeakerArrangement::type
enum SpeakerArrangementType : std::int32_t
{
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArr30Music = 7,
    kSpeakerArr40Music = 11,
    kSpeakerArr50 = 14,
    kSpeakerArr51 = 15,
    kSpeakerArr70Music = 21,
    kSpeakerArr71Music = 23,
    kSpeakerArr81Music = 27,
    kSpeakerArr102 = 28,
};

// Host process levels (audioMasterGetCurrentProcessLevel).
enum ProcessLevel : std::int32_t
{
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,
};

// VstKeyCode::virt: the codes the editor maps (0 is a plain character).
enum VirtualKey : std::uint8_t
{
    VKEY_ESCAPE = 6,
    VKEY_LEFT = 11,
    VKEY_UP = 12,
    VKEY_RIGHT = 13,
    VKEY_DOWN = 14,
    VKEY_DELETE = 22,
    VKEY_F1 = 40,
    VKEY_F2 = 41,
    VKEY_F3 = 42,
    VKEY_F4 = 43,
    VKEY_F5 = 44,
    VKEY_LAST = 57,
};

// Text capacities the protocol promises (the adapter writes longer texts where hosts accept
// them; the host stub gives generous buffers).
inline constexpr int kVstMaxProgNameLen = 24;
inline constexpr int kVstMaxParamStrLen = 8;
inline constexpr int kVstMaxEffectNameLen = 32;
inline constexpr int kVstMaxVendorStrLen = 64;
inline constexpr int kVstMaxProductStrLen = 64;
inline constexpr int kMaxSpeakers = 18;
} // namespace Vst2

struct AEffect
{
    std::int32_t magic = Vst2::kEffectMagic;
    AEffectDispatcherProc dispatcher = nullptr;
    AEffectProcessProc processReplacing = nullptr;
    // The accumulating process call of older hosts.
    AEffectProcessProc process = nullptr;
    AEffectSetParameterProc setParameter = nullptr;
    AEffectGetParameterProc getParameter = nullptr;
    std::int32_t numPrograms = 0;
    std::int32_t numParams = 0;
    std::int32_t numInputs = 0;
    std::int32_t numOutputs = 0;
    std::int32_t flags = 0;
    std::int32_t initialDelay = 0;
    std::int32_t uniqueID = 0;
    std::int32_t version = 1;
    // The plug-in's object behind the record, and a field the host may use.
    void* object = nullptr;
    void* user = nullptr;
};

struct VstEvent
{
    std::int32_t type = 0;
    std::int32_t byteSize = 0;
    std::int32_t deltaFrames = 0;
    std::int32_t flags = 0;
};

struct VstMidiEvent : VstEvent
{
    std::uint8_t midiData[4] = {};
};

struct VstEvents
{
    std::int32_t numEvents = 0;
    // numEvents pointers; events of other types than kVstMidiType may be among them.
    VstEvent** events = nullptr;
};

struct VstTimeInfo
{
    double samplePos = 0.0;
    double sampleRate = 0.0;
    double ppqPos = 0.0;
    double tempo = 0.0;
    double barStartPos = 0.0;
    std::int32_t timeSigNumerator = 0;
    std::int32_t timeSigDenominator = 0;
    std::int32_t flags = 0;
};

struct VstPinProperties
{
    char label[64] = {};
    std::int32_t flags = 0;
    std::int32_t arrangementType = 0;
    char shortLabel[8] = {};
};

struct VstSpeakerProperties
{
    char name[64] = {};
    std::int32_t type = 0;
};

struct VstSpeakerArrangement
{
    std::int32_t type = 0;
    // At most Vst2::kMaxSpeakers entries of speakers are valid, whatever a host writes here.
    std::int32_t numChannels = 0;
    VstSpeakerProperties speakers[Vst2::kMaxSpeakers] = {};
};

struct ERect
{
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};

struct VstKeyCode
{
    std::int32_t character = 0;
    std::uint8_t virt = 0;
    std::uint8_t modifier = 0;
};
