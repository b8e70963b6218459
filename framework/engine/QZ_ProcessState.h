// The per-instance block record: the adapters write rate, block length, channel pointers and
// transport into it; the audio manager keeps the swing clock and the work-area addresses in
// it; every process function receives it. It starts the engine's zeroed, 16-byte-aligned
// process block and is owned by the audio manager. Written on the audio thread while
// processing; set up by the initialising thread before.
#pragma once

#include <cstdint>

class QZ_AudioObject;
class QZ_MidiEventChain;
namespace QZ_VoiceRandom
{
struct VoiceState;
}

struct QZ_ModMatrixSlot
{
    std::int32_t source;
    std::int32_t target; // negative: slot empty
    float amount;
    std::int32_t viaSource;
    float viaAmount;
    float* targetValue;
    float savedValue;
    float appliedValue;
    std::int32_t applied;
    float scale;
    float minimum;
    float maximum;
};

struct QZ_ProcessState
{
    float sampleRate;
    float sampleTime;
    double sampleRateD;
    double secondsPerSample;
    std::int64_t sampleRateInt;
    double tempo;
    double songPosition;
    double lastHostQuarter;
    double nextPosition;
    double swungAdvance;
    std::int32_t swingBase;    // "SBase"
    float swingAmount;         // "Swing"
    double swungTempo;
    double swungPosition;
    float swingGate;           // "SLite"
    std::int32_t swingResync;  // "STrig"
    double swingOrigin;
    double swingPhase;
    double swingShaped;
    float QuartersPerBar;
    double UpBeatQuarter;
    std::int32_t barInBlock;
    std::int32_t hostPositionMoving;
    std::uint64_t unitCounter; // "Slice" reads its low 32 bits
    std::int32_t unitsLeft;
    // The chunk's first unit within the engine's 64-sample chunk grid (0..3), and the units
    // left of that grid chunk after it (0..3): a chunk the host's block cut short starts or
    // ends part way into one. The chunk's length in units.
    std::int32_t gridUnit;
    std::int32_t gridRest;
    std::int32_t chunkUnits;
    std::int32_t pluginVersion;
    float* outputs[16];
    float* inputs[16];
    float* sidechains[16];
    float* workArea;
    float* rowArea;
    float* channelPositions;
    float* modBuffers;
    float modValues[64];
    QZ_AudioObject** moduleTable;
    QZ_MidiEventChain* firstMidiReceiver;
    QZ_AudioObject* firstVoiceEventReceiver;
    std::int32_t numModBuffers;
    std::int32_t numInternalChannels;
    std::int32_t numModules;
    std::int32_t numModSources;
    std::int32_t* modBufferTable;
    // "ModU1" / "ModU2": buffer b <= 23 is bit b - 1 of the first, b >= 24 bit b - 24 of the second.
    std::uint32_t modBufferUsage[2];
    std::int32_t blockLength;
    std::int32_t simdLevel;
    std::int32_t currentVoice;
    std::int32_t currentKey;
    std::int32_t currentVelocity;
    // While the voice circuit sends a voice's start: how many samples into its first unit the
    // note falls (0..15), for the voice mixer to sound it there.
    std::int32_t voiceStartOffset;
    // The random state of the voice a MultiCore job renders on this state (QZ_VoiceRandom),
    // null otherwise: then the sound modules' noise comes from the words below, and the audio
    // manager's draws from the instance's seeds. A worker's copy of the call's state leaves
    // these three alone.
    QZ_VoiceRandom::VoiceState* voiceRandom;
    alignas(8) unsigned char noise[8]; // the noise generator's words (CombNoise), built at its first draw
    bool noiseBuilt;
    std::int32_t smoothingMode;
    std::int32_t numMatrixSlots;
    std::int32_t numCircuits;
    QZ_ModMatrixSlot* matrixSlots;
    std::int32_t* circuitModules;
    std::int32_t* applyCounts;
    std::int32_t* applyLists;
    std::int32_t* restoreCounts;
    std::int32_t* restoreLists;
    std::int32_t channelLayout;  // "ChLay"
    std::int32_t surroundOption; // "SurrO"

    // Set by the parameter manager's table build.
    float* parameterValues;
    std::int32_t* modSourceFirstOutput;
    std::int32_t* modSourceOutputCount;
    std::int32_t* modSourceSecondList;
    std::int32_t numSecondListSources;
    // Sources whose flag bit 0 is set: source i < 23 is bit i of the first mask, else bit i - 23.
    std::uint32_t modSourceMask[2];
    // Revision of the last loaded chunk or preset (the parameter manager's setRevision).
    std::int32_t revision;
    // Non-zero: every module takes its full process path, the reference its short path for
    // silence must match (the audio manager's setQuietPaths).
    std::int32_t fullPaths;
    // Non-zero while every work row holds zeros: set by the block paths after a silent chunk
    // with no input, cleared as soon as a module writes sound. A quiet module need not clear
    // rows then.
    std::int32_t workRowsZero;
    // Non-zero, and new each time, for a block of the stereo path that holds no MIDI event and
    // no input: what a quiet module found of its own state at one chunk of it holds at the
    // next, unless the module ran its full path between. Zero for other blocks.
    std::uint32_t eventlessBlock;
    // Bit b: modulation buffer b changes nothing this chunk, as every selector that reads it
    // scales it by a depth of 0 and no matrix slot takes it or sets one of those depths. The
    // parameter manager's core process sets it from the cells the readers read.
    std::uint64_t quietModBuffers;

    // --- transport clock (QZ_ProcessState_transport.cpp) --------------------------------------
    // The host's song position and the start of its current bar, in quarters; the adapters
    // call it before every block.
    void setCurrentQuarter(double inQuarter, double barStart); // audio thread
    // The clock's step over a chunk of n samples into nextPosition, swungAdvance, barInBlock
    // and the swing fields, without committing it. With nextBar (the block paths keep it over
    // the block) the bar line is tested against it and it moves on by a bar; without, the bar
    // line is the host's next bar while the host moves, else 16 quarters ahead.
    // reducedSwing: the multichannel path's form, which keeps the swing origin, never raises
    // the swung position to the cycle count and leaves the swing phase fields alone.
    void advanceTransport(int n, double* nextBar, bool reducedSwing = false); // audio thread
    // Where the chunk about to run lies in the engine's chunk grid: its first unit and length.
    void setGrid(int firstUnit, int units) // audio thread
    {
        gridUnit = firstUnit;
        chunkUnits = units;
        const int rest = 4 - firstUnit - units;
        gridRest = rest > 0 ? rest : 0;
    }
    // After the chunk has been rendered.
    void commitTransport() // audio thread
    {
        songPosition = nextPosition;
        swungPosition += swungAdvance;
    }
    // The first bar line a block tests against.
    double firstBarLine() const
    {
        const double bar = static_cast<double>(QuartersPerBar) + UpBeatQuarter;
        return songPosition > bar ? songPosition + 16.0 : bar;
    }
};

// Notes of the swing base per quarter, by swingBase ("1/64" ... "8/1").
inline constexpr double kSwingRates[24] = {16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 16.0 / 3.0, 8.0 / 3.0, 4.0 / 3.0,
                                           2.0 / 3.0, 1.0 / 3.0, 6.0, 3.0, 1.5, 0.75, 0.375, 1.0 / 8.0, 1.0 / 12.0,
                                           1.0 / 16.0, 1.0 / 20.0, 1.0 / 24.0, 1.0 / 28.0, 1.0 / 32.0};
