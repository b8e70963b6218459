// The product's global stereo effect ("FXU1: EffectUnit1", last in the main circuit): two
// choruses, a flanger, a phaser, three tempo-synchronised delays and a reverb, with a shared
// triangle LFO, a dry/wet mix, an output DC blocker and a skip of long silences.
//
// The delay memory (four tuned lines of N floats each, N a power of two of at least the
// sample rate) is allocated by prepare on the initialising or resetting thread, sized from the
// current rate and grown when a reset brings a higher one. Fetching the process routine
// (a Mode change, on whichever thread sets it) never allocates: it only asks the next block
// to clear the memory and restart the lines. The process routines run on the audio thread.
// The module owns the delay memory and frees it when destroyed.
#pragma once

#include "BiquadRamp.h"
#include "CombLine.h"
#include "QZ_AudioObject.h"

#include <cstdint>

struct CombSynFXGlobals
{
    std::int32_t mode;
    float speed, depth, feedback, damp, mix;
    std::int32_t silenceThreshold; // blocks
};

struct CombSynFXVoice
{
    std::int32_t excite;       // restart lines and filter states at the next block
    std::int32_t silentBlocks; // processed blocks in a row that ended silent
    float* delayBlock;         // 4 x size floats
    CombLine line[4];
    float lfoPhase;
    BiquadRamp lowpassA;
    BiquadRamp lowpassB;
    float phaser[32]; // per channel: fed-back output, then input and output of four stages
    float outDcInL, outDcOutL, outDcInR, outDcOutR;
    std::int32_t clearPending; // the next block clears the delay memory first
    std::uint32_t size;        // N
    std::uint32_t capacity;    // floats allocated
    std::int32_t reported;     // the missing memory was reported
    // The phaser's stage coefficients at sweep pitches 80, 80.25 .. 140 for phaserRate (0: none
    // yet), made at the first phaser block at a rate other than the voiced one.
    float phaserRate;
    float phaserTable[241];
};

class CombSynFX : public QZ_AudioObject
{
public:
    static constexpr std::uint32_t kMinimumSize = 65536;
    static constexpr std::int32_t kSilenceThreshold = 30000;

    CombSynFX(QZ_AudioMan* manager, const char* name);
    ~CombSynFX() override;

    int getVoiceDataSize() override { return sizeof(CombSynFXVoice); }
    int getGlobalDataSize() override { return sizeof(CombSynFXGlobals); }
    QZ_ParameterInfo* getParameterInfo(int port) override;
    int getValueStrings(int port, const char (**names)[32]) override;
    void* getParameterValuePointer(int port) override;
    void handleVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState* state) override;
    // Re-arms the lines (no allocation), then the routine of the current Mode.
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState* state) override;
    // Its routine, then whether both rows of its stereo pair came out silent. audio thread
    bool processQuietly(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state) override;
    // Sizes (and when needed allocates) the delay memory for the current rate and re-arms.
    void prepare() override;
    void memoryAssigned(QZ_ProcessState* state) override;

    // N for a sample rate: 65536, doubled while smaller than the rate.
    static std::uint32_t sizeForRate(float sampleRate);

    // With false, the phaser's groups run in four lanes a channel even where the processor has
    // eight (both channels in one register, the same operations and bits): the reference the
    // tests hold the wide loops to. Any thread.
    static void useWideLanes(bool wide);
    static bool wideLanes(); // audio thread

    static void processCommon(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread
    static void processPhaser(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread
    static void processReverb(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread

private:
    CombSynFXVoice* instance(int index);
    void rearm(bool mayAllocate);
};
