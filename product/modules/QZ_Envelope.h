// Per-voice envelope generator of the voice circuit ("ENV1: Envelope1", "ENV2: Envelope2").
// Reacts to the voice circuit's note events and writes its curve, one value per four samples,
// into its one modulation buffer; the buffer is marked inactive once the release has ended,
// which is how the voice mixer learns that a voice fell silent. Built on the initialising
// thread; handleVoiceEvent runs on the audio thread, the process routines there or, with
// MultiCore, on a voice worker.
#pragma once

#include "QZ_AudioObject.h"

#include <cstdint>

struct QZ_EnvelopeGlobals
{
    float atk, dec, sus, susT, rel, vel;
    float depths[8]; // cleared at memory assignment; the formulas read them as zero depth
    std::int32_t mode;
    std::int32_t velocitySource;
    std::int32_t modBuffer;
};

struct QZ_EnvelopeVoice
{
    float velocity;
    float startVelocity;
    float startPitch;
    float level;
    float position; // seconds into the stage
    float rate;     // 1 / stage time
    std::int32_t ticksLeft;
    std::int32_t stage;
    float releaseLevel;
};

class QZ_Envelope : public QZ_AudioObject
{
public:
    enum Stage
    {
        kAttack = 0,
        kDecay = 1,
        kSustain = 2,
        kRelease = 3,
        kOff = 4,
        kHold = 6
    };

    QZ_Envelope(QZ_AudioMan* manager, const char* name);

    int getVoiceDataSize() override { return sizeof(QZ_EnvelopeVoice); }
    int getGlobalDataSize() override { return sizeof(QZ_EnvelopeGlobals); }
    QZ_ParameterInfo* getParameterInfo(int port) override;
    int getValueStrings(int port, const char (**names)[32]) override;
    void* getParameterValuePointer(int port) override;
    void parameterChanged(const int* port, float* value, float* rate) override;
    void handleVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState* state) override; // audio thread
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState* state) override;
    bool drawsWhileRendering(const QZ_ProcessSlot&, int, std::uint32_t) override { return false; }
    void getModOutputInfo(int output, QZ_ModSourceInfo* out) override;
    void memoryAssigned(QZ_ProcessState* state) override;

    // With true, the ramping stages run tick after tick instead of four ticks at a time (the
    // same operations and bits): the reference the tests hold the four-tick loop to. Any thread.
    static void usePlainLoops(bool plain);
    static void processCurved(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread
    static void processLinear(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread

private:
    QZ_EnvelopeVoice* voiceRecord(int voice);
};
