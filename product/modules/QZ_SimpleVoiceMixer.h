// The last module of the voice circuit ("VCA1: VoiceMix"). Per voice it scales what the
// oscillators left in the voice's channel pair by an amplitude source (an envelope or the
// gate), an optional modulation, volume and pan, adds it into the circuit's output pair and
// clears the voice's pair. It shapes a voice's start (64-sample fade-in) and forced stop
// (448-sample fade-out) and reports a voice finished (slot flag 0x20) once it is silent.
// Built on the initialising thread; events run on the audio thread, the process routines
// there or, with MultiCore, on a voice worker.
#pragma once

#include "QZ_AudioObject.h"

#include <atomic>
#include <cstdint>

struct QZ_VoiceMixerGlobals
{
    float pan;
    float vol;
    std::int32_t gate;
    std::int32_t vca;
    std::int32_t modSrc;
    float modDpt;
    std::int32_t panSrc;
    float panDpt;
    std::int32_t spare[3];
    std::int32_t attackSmooth;
    std::int32_t outputChannel;
    std::int32_t channels;
    std::int32_t voiceSource;
    std::int32_t panFromDepth;
};

// The channel gains' targets with what they were computed from: pan, its depth and source
// value, whether the depth is the pan, and volume seldom change, and the targets cost two
// square roots.
struct QZ_VoiceMixerGains
{
    float pan, panDepth, panSource, depthIsPan, vol;
    float left, right;
};

struct QZ_VoiceMixerVoice
{
    std::int32_t noteStart;
    float gainL, gainR;
    float amp;
    std::int32_t stopCountdown; // 16-sample units
    float stopGain;
    float attackRamp;
    float fadeValues[16]; // the block's amplitude values during a stop fade
    QZ_VoiceMixerGains targets;
    // The note's sample within the unit it started with: the voice's output reaches the
    // channels that many samples later, and the last `held` ones of each call wait for the next.
    std::int32_t delay;
    std::int32_t held;
    // The last call's last unit, in one of two places by turns (heldUnit(heldTurn)), right
    // kHeldChannel after left, each unit between sixteen zeros that are never written.
    std::int32_t heldTurn;
    static constexpr int kHeldChannel = 80;
    static constexpr int heldUnit(int turn) { return 16 + 32 * turn; }
    float heldRows[2 * kHeldChannel];
};

class QZ_SimpleVoiceMixer : public QZ_AudioObject
{
public:
    // A forced stop fades over 28 units (448 samples, about 10 ms) at the voiced rate and over
    // the same time elsewhere; a note's attack smoothing over 64 samples there likewise, its
    // step the nearest power of two. // audio thread
    static constexpr int kStopUnits = 28;
    static float stopUnits(const QZ_ProcessState* state);
    static float attackStep(const QZ_ProcessState* state);
    static constexpr std::int32_t kVoiceFinished = 0x20;

    QZ_SimpleVoiceMixer(QZ_AudioMan* manager, const char* name, int channels, int outputChannel);

    int getVoiceDataSize() override { return sizeof(QZ_VoiceMixerVoice); }
    int getGlobalDataSize() override { return sizeof(QZ_VoiceMixerGlobals); }
    QZ_ParameterInfo* getParameterInfo(int port) override;
    int getValueStrings(int port, const char (**names)[32]) override;
    void* getParameterValuePointer(int port) override;
    // ModSrc and PanSrc with their depths; Gate and VCA are read unscaled.
    int getModDepthPort(int port) override;
    void parameterChanged(const int* port, float* value, float* rate) override;
    void handleVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState* state) override; // audio thread
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState* state) override;
    bool drawsWhileRendering(const QZ_ProcessSlot&, int, std::uint32_t) override { return false; }
    void prepare() override;
    void memoryAssigned(QZ_ProcessState* state) override;

    virtual void setVoiceSource(int index, QZ_SimpleVoiceMixer* object);
    virtual bool hasOwnVoices() { return voiceSourceObject == nullptr; }
    virtual QZ_VoiceMixerGlobals* getSourceGlobals();
    virtual int getAttackSmooth();
    virtual void setPanFromDepth(bool on) { panFromDepth = on ? 1 : 0; }

    // With true, the process routines run their plain loop, each ramp stepped sample after
    // sample, instead of the four-lane one: the reference the tests hold it to. Any thread.
    static void usePlainLoops(bool plain);
    // With false, a held voice's steady call runs four samples at a time even where the
    // processor has eight lanes (the same operations and bits): the reference the tests hold
    // the wide loop to. Any thread.
    static void useWideLanes(bool wide);
    // Inline: every call asks. // audio thread
    static bool plainLoops() { return plainLoopsFlag.load(std::memory_order_relaxed); }

    static void processStereo(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread
    static void processMono(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);   // audio thread

private:
    QZ_VoiceMixerVoice* voiceRecord(int voice);

    int outputChannel;
    int voiceSourceIndex = 0;
    QZ_SimpleVoiceMixer* voiceSourceObject = nullptr;
    int panFromDepth = 0;
    static std::atomic<bool> plainLoopsFlag;
};
