// The block decoding common to every process routine of CombSynOsc: modulation values,
// volume, pan and the ramped channel gains, tone, damping and the pitch terms, and the
// channel pointers of the segment. Internal to the module's source files. // audio thread
#pragma once

#include "CombSynOsc.h"
#include "QZ_ProcessSlot.h"
#include "QZ_ProcessState.h"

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

// False (with the message on standard output) when the voice has no delay memory.
bool combSynOscHasDelayBlock(const CombSynOscVoice* voice);

CombSynOscBlock decodeCombSynOscBlock(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
CombSynOscGains startCombSynOscGains(const CombSynOscBlock& block);
// Stores this block's gains as the last ones and clears the excite flag.
void finishCombSynOscBlock(CombSynOscBlock& block);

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
