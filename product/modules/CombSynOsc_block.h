// The block decoding common to every process routine of CombSynOsc: modulation values,
// volume, pan and the ramped channel gains, tone, damping and the pitch terms, and the
// channel pointers of the segment. Internal to the module's source files. // audio thread
#pragma once

#include "CombPrimitives.h"
#include "CombSynOsc.h"
#include "QZ_ModuleRate.h"
#include "QZ_ProcessSlot.h"
#include "QZ_ProcessState.h"

#include <cmath>
#include <cstring>

struct CombSynOscBlock
{
    CombSynOscVoice* voice;
    const CombSynOscGlobals* params;
    int n;      // samples in the segment
    float invN; // 1 / n
    bool excite;
    float gainL, gainR; // targets of this block
    float tone;
    float toneMod; // TneDpt / 100 x m(TneSrc)
    float damp;
    // Pitch terms, summed in this order: vib + Tune + 76 (+ 12) + key (+ detune) + dampComp.
    float vib;      // VtoD x 0.005 x m(VtoS)
    float key;      // 64 x m(KeySrc)
    float detune;   // Detn / 100
    float dampComp; // 0.16 x (Damp / 100)^2
    float pitch;
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;

    float value(int port) const { return params->cells[port].f; }
    int index(int port) const { return params->cells[port].i; }
};

// Gains moving linearly from the previous block's to this block's, advanced before each
// sample; they jump on an excitation.
struct CombSynOscGains
{
    float left, right, stepL, stepR;
    void advance()
    {
        left += stepL;
        right += stepR;
    }
};

// Value of modulation source s at a control position (0..15) of the chunk.
inline float modValue(const QZ_ProcessState* state, int source, int position)
{
    return state->modBuffers[16 * source + position];
}

void traceMissingDelayBlock();

// False (with the message on standard output) when the voice has no delay memory.
inline bool combSynOscHasDelayBlock(const CombSynOscVoice* voice)
{
    if (voice->delayBlock)
        return true;
    traceMissingDelayBlock();
    return false;
}

// Inline: the block is decoded into registers of the routine, not through memory.
inline CombSynOscBlock decodeCombSynOscBlock(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    using CombPrimitives::clamp;
    CombSynOscBlock b{};
    b.voice = static_cast<CombSynOscVoice*>(slot->voiceData);
    b.params = static_cast<const CombSynOscGlobals*>(slot->globalData);
    b.n = 16 * count;
    b.invN = perCallLength(1.0f, b.n);
    b.excite = b.voice->excite != 0;

    const int last = 4 * (start + count) - 1;
    auto m = [&](int port) { return modValue(state, b.index(port), last); };

    const CombSynOscGainInputs in{b.value(kOscVol), b.value(kOscVolDt), m(kOscVolSc),
                                  b.value(kOscPan), b.value(kOscPanDt), m(kOscPanSc)};
    CombSynOscGainCache& cache = b.voice->gains;
    if (std::memcmp(&in, &cache.in, sizeof in) != 0) // bitwise: -0 and NaN differ
    {
        const float vol = clamp(in.vol / 100.0f + in.volDepth / 100.0f * in.volMod, 0.0f, 2.0f);
        const float pan = clamp(in.pan * 0.005f + 0.5f + in.panDepth * 0.02f * in.panMod, 0.001f, 0.999f);
        cache = {in, std::sqrt(1.0f - pan) * vol, std::sqrt(pan) * vol};
    }
    b.gainL = cache.left;
    b.gainR = cache.right;

    const float knobs[5] = {b.value(kOscTne), b.value(kOscTneDpt), b.value(kOscDamp), b.value(kOscDmpDpt),
                            b.value(kOscDetn)};
    CombSynOscHundredths& h = b.voice->hundredths;
    if (std::memcmp(knobs, h.knobs, sizeof knobs) != 0) // bitwise, as the gains
    {
        for (int i = 0; i < 5; ++i)
            h.scaled[i] = knobs[i] / 100.0f;
        std::memcpy(h.knobs, knobs, sizeof knobs);
    }
    const float tone = h.scaled[0];
    const float toneDepth = h.scaled[1];
    const float knob = h.scaled[2];
    const float dampDepth = h.scaled[3];

    b.toneMod = toneDepth * m(kOscTneSrc);
    b.tone = clamp(tone + b.toneMod, 0.0f, 1.0f);
    b.damp = clamp(knob + dampDepth * m(kOscDmpSrc), 0.0f, 1.0f);

    b.vib = b.value(kOscVtoD) * 0.005f * m(kOscVtoS);
    b.key = 64.0f * m(kOscKeySrc);
    b.detune = h.scaled[4];
    b.dampComp = 0.16f * (knob * knob);
    b.pitch = b.vib + b.value(kOscTune) + 76.0f + b.key + b.detune + b.dampComp;

    const int first = 16 * start;
    b.inL = state->workArea + 64 * slot->inputChannel + first;
    b.inR = b.inL + 64;
    b.outL = state->workArea + 64 * slot->outputChannel + first;
    b.outR = b.outL + 64;
    return b;
}

inline CombSynOscGains startCombSynOscGains(const CombSynOscBlock& b)
{
    if (b.excite)
        return {b.gainL, b.gainR, 0.0f, 0.0f};
    return {b.voice->lastGainL, b.voice->lastGainR, (b.gainL - b.voice->lastGainL) * b.invN,
            (b.gainR - b.voice->lastGainR) * b.invN};
}

// Stores this block's gains as the last ones and clears the excite flag.
inline void finishCombSynOscBlock(CombSynOscBlock& b)
{
    b.voice->lastGainL = b.gainL;
    b.voice->lastGainR = b.gainR;
    b.voice->excite = 0;
}

// Runs one segment of a one-channel kind: `sample()` gives the next value, which goes to both
// sides with the ramped gains, added to the input. The inputs are read before the outputs are
// written, as the two may be the same buffers. // audio thread
template <class Sample>
inline void addMonoSegment(const CombSynOscBlock& b, Sample&& sample)
{
    CombSynOscGains g = startCombSynOscGains(b);
    for (int i = 0; i < b.n; ++i)
    {
        const float inL = b.inL[i];
        const float inR = b.inR[i];
        g.advance();
        const float s = sample();
        b.outL[i] = s * g.left + inL;
        b.outR[i] = s * g.right + inR;
    }
}
