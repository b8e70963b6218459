// The product's sound source: a per-voice comb (delay-line) model of a plucked, bowed or blown
// string, or one of a few noise, filter and resonator kinds, chosen by the Wave parameter and
// the oscillator index (0 offers Noise, DC and Crackle; 1 and 2 Resonator, Damp and Stressor).
// The voice circuit runs three of them on each voice's channel pair; most kinds add to what
// is there, Damp and Resonator replace it. The module is built and wired on the initialising
// thread; its process routines run on the audio thread or a voice worker, one voice's record
// only ever on one thread. Each voice owns the delay memory of its two lines, 4096 floats each
// up to 48 kHz and doubled for each doubling of the rate beyond, so the lowest notes keep their
// pitch at high rates. init and prepare allocate and zero it off the audio thread, sized for the
// current rate (prepare grows it when a reset brings a higher rate), all voices' lines in one
// resident block of the module's; the destructor frees it.
#pragma once

#include "BiquadRamp.h"
#include "CombLine.h"
#include "CombNoise.h"
#include "CombSynOscParameters.h"
#include "QZ_AudioObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// Half-band allpass states of one Stressor channel (twenty floats, eleven in use).
struct CombSynOscOversampler
{
    float a1, a2, b1, b2, uPrev; // up-sampling chains and their shared previous input
    float c1, c2, d1, d2;        // down-sampling chains
    float qAPrev, qBPrev;        // previous saturated sub-samples
    float reserved[9];
};

// The loop lowpass's coefficient with what it was computed from: pitch and damping seldom
// change from one block to the next, and the coefficient costs a cosine and a square root.
struct CombSynOscDamping
{
    float pitch;
    float damp;
    float sampleTime;
    float a;
    float voicedA; // a at the voiced rate
};

// The channel gains with what they were computed from (volume and pan, their depths and
// their modulation values): they seldom change, and each costs a square root.
struct CombSynOscGainInputs
{
    float vol, volDepth, volMod, pan, panDepth, panMod;
};
struct CombSynOscGainCache
{
    CombSynOscGainInputs in;
    float left, right;
};

// The hundredths of the tone, damping and detune knobs and their depths, with the knob values
// they came from: each costs a division, and the knobs seldom move. Zeroed memory agrees.
struct CombSynOscHundredths
{
    float knobs[5]; // Tne, TneDpt, Damp, DmpDpt, Detn
    float scaled[5];
};

// One voice slot's state.
struct CombSynOscVoice
{
    float stateA;         // loop filter of the one-line kinds; left loop of Resonator, Stressor
    float stateB;         // held crackle value; right loop of Resonator, Stressor
    std::int32_t excite;  // 1: the next block starts a note
    float* delayBlock;    // 2 x lineFloats: line 1's buffer, then line 2's
    CombLine line1;
    CombLine line2;
    float lastGainL;
    float lastGainR;
    float svfLow;
    float svfBand;
    float crackleClock; // Crackle away from the voiced rate: voiced ticks to the next draw
    CombSynOscOversampler oversampler[2];
    BiquadRamp biquad1; // Damp: lowpass
    BiquadRamp biquad2; // Damp: highpass
    std::uint32_t lineFloats; // floats of each line in use
    std::uint32_t capacity;   // floats allocated at delayBlock
    CombSynOscDamping damping;
    CombSynOscGainCache gains;
    CombSynOscHundredths hundredths;
    // Last, so the fields every block reads keep their places.
    // The voice's own generator: seeded for the oscillator and the slot (Bowed, Blown), or the
    // shared one's state taken as a note starts (Noise, Crackle).
    CombNoise noise;
    float noiseClock; // Bowed, Blown and Noise away from the voiced rate: voiced ticks to the next draw
    float noiseHeld;  // the draw of the tick that noiseClock runs in
};

// The global data: one 32-bit cell per parameter, integers for the integer parameters.
union CombSynOscCell
{
    float f;
    std::int32_t i;
};
struct CombSynOscGlobals
{
    CombSynOscCell cells[kOscParameterCount];
};

class CombSynOsc : public QZ_AudioObject
{
public:
    // The lines' floats up to kLineFloatsRate, and of both together.
    static constexpr int kLineFloats = 4096;
    static constexpr int kDelayFloats = 2 * kLineFloats;
    static constexpr float kLineFloatsRate = 48000.0f;

    // Floats of one line at a sample rate: 4096, doubled while the rate needs longer lines.
    static std::uint32_t lineFloatsForRate(float sampleRate);

    // oscillatorIndex 0, 1 or 2 selects the kinds of Wave 5 to 7.
    CombSynOsc(QZ_AudioMan* manager, const char* name, int oscillatorIndex);
    ~CombSynOsc() override;

    int getOscillatorIndex() const { return oscillatorIndex; }
    // Copy 0 of the record of a voice slot; null before memory is assigned or out of range.
    CombSynOscVoice* getVoiceRecord(int voice);

    int getVoiceDataSize() override { return static_cast<int>(sizeof(CombSynOscVoice)); }
    int getGlobalDataSize() override { return static_cast<int>(sizeof(CombSynOscGlobals)); }
    void init() override;
    QZ_ParameterInfo* getParameterInfo(int port) override;
    int getValueStrings(int port, const char (**names)[32]) override;
    void* getParameterValuePointer(int port) override;
    // Vibrato, damping, volume, pan and tone sources with their depths; the key source is unscaled.
    int getModDepthPort(int port) override;
    // Start (code 1) marks the voice for a new excitation; other codes change nothing. // audio thread
    void handleVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState* state) override;
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState* state) override;
    // processPluckPair for processPluck while pairs are in use; null otherwise.
    QZ_PairProcessFunction getPairProcessFunction(QZ_ProcessFunction process) override;
    // processDampVoices for processDamp; null otherwise.
    QZ_VoicePairProcessFunction getVoicePairProcessFunction(QZ_ProcessFunction process) override;
    // processDampQuad for processDamp where the eight-lane loop runs; null otherwise.
    QZ_VoiceQuadProcessFunction getVoiceQuadProcessFunction(QZ_ProcessFunction process) override;
    // processPluckPairQuad for processPluck while pairs are in use and the eight-lane loops
    // run; null otherwise.
    QZ_VoicesQuadPairProcessFunction getVoicesQuadPairProcessFunction(QZ_ProcessFunction process) override;
    // processPluckPairVoices for processPluck while pairs are in use; null otherwise.
    QZ_VoicesPairProcessFunction getVoicesPairProcessFunction(QZ_ProcessFunction process) override;
    // The noise kinds, and plucked voices about to be excited, draw from the noise generator.
    bool drawsWhileRendering(const QZ_ProcessSlot& record, int voiceStride, std::uint32_t voiceMask) override;
    // Marks every voice for a new excitation; sizes the lines for the current rate, allocating
    // only when the memory is missing or too small for it.
    void prepare() override;
    void memoryAssigned(QZ_ProcessState* state) override;

    // With true, the routines run their plain scalar loops instead of the lane-parallel and
    // shortened ones: the reference the tests hold the product's sound to. Any thread.
    static void usePlainLoops(bool plain);
    // Inline: every call of a routine asks. // audio thread
    static bool plainLoops() { return plainLoopsFlag.load(std::memory_order_relaxed); }
    // With false, the voice circuit runs neighbouring plucked oscillators one after the other
    // instead of in one pass: the reference the pass is held to, bit for bit. Any thread; a
    // voice circuit asks for the pass when it builds its children table, so set it before
    // the instance is made.
    static void usePairedLines(bool paired);
    // With false, two voices of the Damp kind run in the four-lane loop even where the processor
    // runs the eight-lane one, and the plucked pairs' loops run in their SSE encoding instead
    // of the AVX one: the references the wide loops are held to. Any thread.
    static void useWideLanes(bool wide);
    // Whether the eight-lane loop runs: the processor has AVX and it is wanted. Inline, as
    // plainLoops. // audio thread
    static bool wideLanes() { return wideLanesFlag.load(std::memory_order_relaxed); }

    // The process routines, one per kind. // audio thread
    static void processPluck(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    // Two plucked oscillators of one voice, the second on the first's output as a rule: their
    // held lines run in one loop, otherwise processPluck runs for each in turn.
    static void processPluckPair(int* start, int* count, QZ_ProcessSlot* first, QZ_ProcessSlot* second,
                                 QZ_ProcessState* state);
    // Two voices' plucked pairs (each as processPluckPair runs it), each voice on its own
    // state: the four held lines in one loop, otherwise processPluckPair for each voice.
    static void processPluckPairVoices(int* start, int* count, QZ_ProcessSlot* firstA, QZ_ProcessSlot* secondA,
                                       QZ_ProcessState* stateA, QZ_ProcessSlot* firstB, QZ_ProcessSlot* secondB,
                                       QZ_ProcessState* stateB);
    // Four voices' plucked pairs (each as processPluckPair runs it), each voice on its own
    // state: the eight held lines in one loop where the eight-lane loops run, otherwise
    // processPluckPairVoices for each two voices.
    static void processPluckPairQuad(int* start, int* count, QZ_ProcessSlot* const firsts[4],
                                     QZ_ProcessSlot* const seconds[4], QZ_ProcessState* const states[4]);
    static void processBowed(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    static void processBlown(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    static void processNoise(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    static void processDC(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    static void processCrackle(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    static void processDamp(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    // Two voices of the Damp kind, each on its own state: their filter pairs run in one loop,
    // each voice's samples as processDamp gives them.
    static void processDampVoices(int* start, int* count, QZ_ProcessSlot* first, QZ_ProcessState* firstState,
                                  QZ_ProcessSlot* second, QZ_ProcessState* secondState);
    // Four voices of the Damp kind, each on its own state: their filter pairs in one loop of
    // two eight-lane registers, otherwise processDampVoices for each two.
    static void processDampQuad(int* start, int* count, QZ_ProcessSlot* const slots[4],
                                QZ_ProcessState* const states[4]);
    static void processResonator(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    static void processStressor(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);

private:
    template <typename F>
    void forEachVoiceRecord(F&& f);
    void allocateDelayBlocks();
    // Each record's own noise from its start: a render is the same however many ran before.
    void seedNoise();

    int oscillatorIndex;
    // Every voice record's lines, one after another; owned, freed with the module.
    float* lineMemory = nullptr;
    std::size_t lineMemoryFloats = 0;
    static std::atomic<bool> plainLoopsFlag;
    static std::atomic<bool> pairedLinesFlag;
    // Wanted and run by the processor.
    static std::atomic<bool> wideLanesFlag;
};
