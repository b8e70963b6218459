// Low-frequency oscillator, a modulation source with one output: the global "LFOG: LFO" of
// the main circuit and the per-voice "VBR: Vibrator" of the voice circuit. It runs free or
// in tempo, restarts on notes (per voice) or bar lines (global), fades in after a note start
// and writes one smoothed value per four samples into its modulation buffer. A cycle start
// is announced with message 68 (value: the voice, or -1). Built on the initialising thread;
// events run on the audio thread, the process routine there or, for the per-voice Vibrator
// with MultiCore, on a voice worker.
#pragma once

#include "QZ_AudioObject.h"
#include "QZ_Types.h"

#include <atomic>
#include <cstdint>

struct QZ_LfoGlobals
{
    std::int32_t sync;
    std::int32_t trig;
    std::int32_t wave;
    float sym;
    float phaseOffset; // Phse
    std::int32_t modBuffer;
    float meter; // VMet
    std::int32_t polar;
    float smoothing; // 2 sin(2 pi 40 / rate)
    std::int32_t perVoice;
    std::int32_t threeOutputs;
    float dly;
    float dmd1;
    std::int32_t dms1;
    float rate;
    float fmd1;
    std::int32_t fms1;
    float dmd2; // no parameter sets the second depth modulation
    std::int32_t dms2;
    std::uint32_t lastBlock;
    std::int32_t restartRequest;
    std::int32_t fadeCurve;
    float fadeTimeScale;
    float fadeDelay;
    std::int32_t fadeShape;
};

// The phase increment of a block with what it was made from: rate, its modulation, sync,
// tempo, rate and block length seldom change, and the increment costs an exponential and
// two divisions. units 0 (no block yet) matches nothing.
struct QZ_LfoIncrement
{
    float exponent; // FMD1 x m(FMS1) + Rate
    std::int32_t sync;
    std::int32_t units;
    std::int32_t capFrom;
    double sampleRate;
    double tempo;
    double increment;
};

// Phse / 100 and DMD1 / 100 with the parameter bits they came from: a division each, on the
// way from the block's start to its first value. Zero bits give the zeros of zeroed memory.
struct QZ_LfoScaled
{
    std::uint32_t phaseBits;
    std::uint32_t depthBits;
    double offset;
    float depth;
};

// What n values of the smoothing do to its state, worked out once for a coefficient and a
// count: the smoothed value and the velocity after them, as sums of the state before, the
// target before and the target's slope. Lets a voice nobody hears move its smoothing on
// without the loop.
struct QZ_LfoSmoothingSums
{
    float coefficient;
    std::int32_t values; // 0: none worked out yet
    double fromSmoothed[2];
    double fromVelocity[2];
    double fromTarget[2];
    double fromSlope[2];
};

// The calls of a stretch in which nobody heard the output, latest kCalls of them: the target
// and slope each started from, and the smoothing's state before each (the closed form's, kept
// as it goes: the window's start moves on without working it out a second time). When the
// output is heard again, the loop runs over them from the oldest one's state: two runs of the
// float loop fed the same values end in the same bits within a few hundred values, so the
// state it goes on from is the one a loop that never stopped would have, not only close to it.
struct QZ_LfoUnheardStretch
{
    static constexpr int kCalls = 256;
    std::int32_t first;
    std::int32_t count;
    float smoothed[kCalls]; // before each call
    float velocity[kCalls];
    float targets[kCalls];
    float slopes[kCalls];
    std::uint8_t values[kCalls];
};

// A stretch in which a voice's output is unheard and its wave stays (not the meter's voice, fade
// done, no restart): only the phase runs, kept per call with the depth factor for the way back.
// When it is heard again (or anything changes), the targets are worked out from the phases and
// the loop runs over the last calls, enough of them for any start to settle into the bits of a
// loop that never stopped; from the kept state when the stretch is shorter than that.
struct QZ_LfoIdleStretch
{
    static constexpr int kCalls = 512;
    std::int32_t calls; // 0: not idle
    std::int32_t values; // per call
    std::int32_t settleCalls; // calls the loop runs over from a start at rest
    std::int32_t wave;
    std::int32_t polar;
    float coefficient;
    double phases[kCalls]; // wave phase of each call, offset included
    float depthFactors[kCalls];
};

struct QZ_LfoVoice
{
    double phase; // cycles in [0, 1)
    float fade;
    std::int32_t elapsedUnits;
    std::int32_t barCount;
    float target;
    float velocity;
    float smoothed;
    float previousRandom;
    float nextRandom;
    std::int32_t halfCycle;
    std::int32_t syncRequest;
    double tickPhase;
    float tickOutputs[3];
    float sharedValues[16];
    std::uint64_t lastCycleSample;
    std::uint64_t lastHalfSample;
    std::int32_t restarted; // a gate or single restart since the last tick block
    // The unit of the engine's 64-sample chunk (capChunk: the unit counter at its start) where
    // the voice's note began or was released; capPending until its first block after that.
    std::int32_t capPending;
    std::int32_t capFrom;
    std::uint64_t capChunk;
    QZ_LfoIncrement increment;
    QZ_LfoScaled scaled;
    QZ_LfoSmoothingSums unheardSums;
    QZ_LfoUnheardStretch unheard;
    QZ_LfoIdleStretch idle;
};

class QZ_Lfo : public QZ_AudioObject
{
public:
    enum Trig
    {
        kSync = 0,
        kGate = 1,
        kSingle = 2,
        kRandom = 3
    };

    QZ_Lfo(QZ_AudioMan* manager, const char* name, bool perVoice, bool threeOutputs);

    // 70: restart request of the shared "single" voice; 71: accepted, nothing to do.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    int getVoiceDataSize() override { return sizeof(QZ_LfoVoice); }
    int getGlobalDataSize() override { return sizeof(QZ_LfoGlobals); }
    QZ_ParameterInfo* getParameterInfo(int port) override;
    int getValueStrings(int port, const char (**names)[32]) override;
    void* getParameterValuePointer(int port) override;
    void handleVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState* state) override; // audio thread
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState* state) override;
    bool needsReferenceVoiceRun() override;
    // The random waves and the three-output form draw as they run.
    bool drawsWhileRendering(const QZ_ProcessSlot& record, int voiceStride, std::uint32_t voiceMask) override;
    void prepare() override;
    void getModOutputInfo(int output, QZ_ModSourceInfo* out) override;
    // DMS1 and FMS1 with their depths.
    int getModDepthPort(int port) override;
    void memoryAssigned(QZ_ProcessState* state) override;

    virtual void setTickMode(int selector) { routineSelector = selector; }
    virtual void setFadeCurve(int curve) { fadeCurve = curve; }
    virtual void setFadeTimeScale(float scale) { fadeTimeScale = scale; }
    virtual void setFadeDelay(float factor) { fadeDelay = factor; }
    virtual void setFadeShape(int shape) { fadeShape = shape; }

    // Cycles per block of u 16-sample units before the rate factor (sync, tempo, rate).
    static double baseIncrement(int sync, int units, double sampleRate, double tempo);
    // The first completed fade of the process is traced ("Delay took"); tests start afresh.
    static void forgetFadeReport();

    // With true, the output's smoothing runs its plain loop instead of the shortened one: the
    // reference the tests hold it to. Any thread.
    static void usePlainLoops(bool plain);
    // Inline: every call asks. // audio thread
    static bool plainLoops() { return plainLoopsFlag.load(std::memory_order_relaxed); }

    // With false, an output every reader scales by a depth of 0 is smoothed as any other,
    // instead of only having its state moved on: the reference the tests hold the skip to.
    // Any thread.
    static void useUnheardSkip(bool skip);
    static bool unheardSkip() { return unheardSkipFlag.load(std::memory_order_relaxed); } // audio thread

    static void processOneOutput(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread
    // Unsmoothed, one phase step per four samples; messages 68 at cycle starts, 69 at mid-cycle.
    static void processTicks(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread
    // Triangle, square and random outputs shaped by Sym, in three consecutive buffers.
    static void processThreeOutputs(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread

private:
    QZ_LfoVoice* voiceRecord(int voice);

    bool perVoice;
    bool threeOutputs;
    static std::atomic<bool> plainLoopsFlag;
    static std::atomic<bool> unheardSkipFlag;
    int routineSelector = 0;
    int fadeCurve = 0;
    float fadeTimeScale = 1.0f;
    float fadeDelay = 0.0f;
    int fadeShape = 0;
    QZ_ParameterInfo records[12];
};
