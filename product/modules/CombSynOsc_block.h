// The block decoding common to every process routine of CombSynOsc: modulation values,
// volume, pan and the ramped channel gains, tone, damping and the pitch terms, and the
// channel pointers of the segment. Internal to the module's source files. // audio thread
#pragma once

#include "CombLine.h"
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
    CombLevelStep levelStep; // the lines' level pace for a block of n samples
    bool excite;
    float gainL, gainR; // targets of this block
    float tone;
    float toneMod; // TneDpt / 100 x m(TneSrc)
    float damp;
    // Pitch terms, summed in this order: vib + Tune + 76 (+ 12) + key (+ detune). The loops'
    // tuning gives back what their damping delays (CombLoop), so no term makes up for it.
    float vib;    // VtoD x 0.005 x m(VtoS)
    float key;    // 64 x m(KeySrc)
    float detune; // Detn / 100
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

// What every voice of a call shares, worked out at the first (see QZ_CallValues): the knobs'
// hundredths, and each term whose modulation source no voice keeps.
struct CombSynOscShared
{
    float invN;
    CombLevelStep levelStep;
    float scaled[5]; // Tne, TneDpt, Damp, DmpDpt, Detn over 100
    float gainL, gainR;
    float toneMod, tone;
    float damp;
    float vib;
    float pitchBase; // vib + Tune + 76
    float dampBase;  // the Damp kind's VtoD x 0.36 x m(VtoS) at position 0 + Tune + 76
    bool gainsShared, toneShared, dampShared, pitchShared; // pitchShared covers dampBase too
};

namespace CombSynOscDecode
{
using CombPrimitives::clamp;

inline float channelGainL(float vol, float volDepth, float volMod, float pan, float panDepth, float panMod,
                          float& right)
{
    const float v = clamp(vol / 100.0f + volDepth / 100.0f * volMod, 0.0f, 2.0f);
    const float p = clamp(pan * 0.005f + 0.5f + panDepth * 0.02f * panMod, 0.001f, 0.999f);
    right = std::sqrt(p) * v;
    return std::sqrt(1.0f - p) * v;
}

inline float cell(const CombSynOscGlobals* params, int port)
{
    return params->cells[port].f;
}
inline int source(const CombSynOscGlobals* params, int port)
{
    return params->cells[port].i;
}

// The shared values of a call's chunks start .. start + count - 1. Once a call: out of line,
// the routines around it stay short.
[[gnu::noinline]] inline void fillShared(CombSynOscShared& c, const QZ_CallValues& lent, const CombSynOscGlobals* params, int start,
                       int count, const QZ_ProcessState* state)
{
    const int last = 4 * (start + count) - 1;
    auto m = [&](int port, int position) { return modValue(state, source(params, port), position); };
    auto shared = [&](int port) { return lent.sharedSource(source(params, port)); };
    c.invN = perCallLength(1.0f, 16 * count);
    c.levelStep = combLevelStep(moduleSampleRate(state));
    const float knobs[5] = {cell(params, kOscTne), cell(params, kOscTneDpt), cell(params, kOscDamp),
                            cell(params, kOscDmpDpt), cell(params, kOscDetn)};
    for (int i = 0; i < 5; ++i)
        c.scaled[i] = knobs[i] / 100.0f;
    c.gainsShared = shared(kOscVolSc) && shared(kOscPanSc);
    if (c.gainsShared)
        c.gainL = channelGainL(cell(params, kOscVol), cell(params, kOscVolDt), m(kOscVolSc, last), cell(params, kOscPan),
                               cell(params, kOscPanDt), m(kOscPanSc, last), c.gainR);
    c.toneShared = shared(kOscTneSrc);
    if (c.toneShared)
    {
        c.toneMod = c.scaled[1] * m(kOscTneSrc, last);
        c.tone = clamp(c.scaled[0] + c.toneMod, 0.0f, 1.0f);
    }
    c.dampShared = shared(kOscDmpSrc);
    if (c.dampShared)
        c.damp = clamp(c.scaled[2] + c.scaled[3] * m(kOscDmpSrc, last), 0.0f, 1.0f);
    c.pitchShared = shared(kOscVtoS);
    if (c.pitchShared)
    {
        c.vib = cell(params, kOscVtoD) * 0.005f * m(kOscVtoS, last);
        c.pitchBase = c.vib + cell(params, kOscTune) + 76.0f;
        c.dampBase = cell(params, kOscVtoD) * 0.36f * m(kOscVtoS, 0) + cell(params, kOscTune) + 76.0f;
    }
}

// The call's shared values when the circuit lends room for them (filled at the first voice),
// null otherwise.
[[gnu::always_inline]] inline const CombSynOscShared* sharedValues(int start, int count, QZ_ProcessSlot* slot, const QZ_ProcessState* state)
{
    QZ_CallValues* lent = slot->callValues;
    if (!lent)
        return nullptr;
    auto& c = lent->as<CombSynOscShared>();
    if (!lent->filledFor(start, count))
    {
        fillShared(c, *lent, static_cast<const CombSynOscGlobals*>(slot->globalData), start, count, state);
        lent->start = start;
        lent->count = count;
    }
    return &c;
}
} // namespace CombSynOscDecode

// Inline: the block is decoded into registers of the routine, not through memory. With the
// call's shared values, a voice works out only what its own modulation sources change.
[[gnu::always_inline]] inline CombSynOscBlock decodeCombSynOscBlock(int start, int count, QZ_ProcessSlot* slot,
                                                                    QZ_ProcessState* state,
                                                                    const CombSynOscShared* shared)
{
    using CombPrimitives::clamp;
    CombSynOscBlock b; // every field is set below: no zeroing first
    b.voice = static_cast<CombSynOscVoice*>(slot->voiceData);
    b.params = static_cast<const CombSynOscGlobals*>(slot->globalData);
    b.n = 16 * count;
    b.invN = shared ? shared->invN : perCallLength(1.0f, b.n);
    b.levelStep = shared ? shared->levelStep : combLevelStep(moduleSampleRate(state));
    b.excite = b.voice->excite != 0;

    const int last = 4 * (start + count) - 1;
    auto m = [&](int port) { return modValue(state, b.index(port), last); };

    if (shared && shared->gainsShared)
    {
        b.gainL = shared->gainL;
        b.gainR = shared->gainR;
    }
    else
    {
        const CombSynOscGainInputs in{b.value(kOscVol), b.value(kOscVolDt), m(kOscVolSc),
                                      b.value(kOscPan), b.value(kOscPanDt), m(kOscPanSc)};
        CombSynOscGainCache& cache = b.voice->gains;
        if (std::memcmp(&in, &cache.in, sizeof in) != 0) // bitwise: -0 and NaN differ
        {
            float right;
            const float left =
                CombSynOscDecode::channelGainL(in.vol, in.volDepth, in.volMod, in.pan, in.panDepth, in.panMod, right);
            cache = {in, left, right};
        }
        b.gainL = cache.left;
        b.gainR = cache.right;
    }

    const float* scaled;
    if (shared)
        scaled = shared->scaled;
    else
    {
        const float knobs[5] = {b.value(kOscTne), b.value(kOscTneDpt), b.value(kOscDamp), b.value(kOscDmpDpt),
                                b.value(kOscDetn)};
        CombSynOscHundredths& h = b.voice->hundredths;
        if (std::memcmp(knobs, h.knobs, sizeof knobs) != 0) // bitwise, as the gains
        {
            for (int i = 0; i < 5; ++i)
                h.scaled[i] = knobs[i] / 100.0f;
            std::memcpy(h.knobs, knobs, sizeof knobs);
        }
        scaled = h.scaled;
    }
    const float tone = scaled[0];
    const float toneDepth = scaled[1];
    const float knob = scaled[2];
    const float dampDepth = scaled[3];

    if (shared && shared->toneShared)
    {
        b.toneMod = shared->toneMod;
        b.tone = shared->tone;
    }
    else
    {
        b.toneMod = toneDepth * m(kOscTneSrc);
        b.tone = clamp(tone + b.toneMod, 0.0f, 1.0f);
    }
    b.damp = shared && shared->dampShared ? shared->damp : clamp(knob + dampDepth * m(kOscDmpSrc), 0.0f, 1.0f);

    b.key = 64.0f * m(kOscKeySrc);
    b.detune = scaled[4];
    if (shared && shared->pitchShared)
    {
        b.vib = shared->vib;
        b.pitch = shared->pitchBase + b.key + b.detune;
    }
    else
    {
        b.vib = b.value(kOscVtoD) * 0.005f * m(kOscVtoS);
        b.pitch = b.vib + b.value(kOscTune) + 76.0f + b.key + b.detune;
    }

    const int first = 16 * start;
    b.inL = state->workArea + 64 * slot->inputChannel + first;
    b.inR = b.inL + 64;
    b.outL = state->workArea + 64 * slot->outputChannel + first;
    b.outR = b.outL + 64;
    return b;
}

[[gnu::always_inline]] inline CombSynOscBlock decodeCombSynOscBlock(int start, int count, QZ_ProcessSlot* slot,
                                                                    QZ_ProcessState* state)
{
    return decodeCombSynOscBlock(start, count, slot, state, CombSynOscDecode::sharedValues(start, count, slot, state));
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
