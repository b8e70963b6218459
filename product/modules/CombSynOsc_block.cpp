#include "CombSynOsc_block.h"

#include "CombPrimitives.h"
#include "QZ_STD.h"

#include <cmath>

using CombPrimitives::clamp;

bool combSynOscHasDelayBlock(const CombSynOscVoice* voice)
{
    if (voice->delayBlock)
        return true;
    QZ_STD::trace("myData->WaveTables is NULL");
    return false;
}

CombSynOscBlock decodeCombSynOscBlock(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    CombSynOscBlock b{};
    b.voice = static_cast<CombSynOscVoice*>(slot->voiceData);
    b.params = static_cast<const CombSynOscGlobals*>(slot->globalData);
    b.n = 16 * count;
    b.invN = 1.0f / static_cast<float>(b.n);
    b.excite = b.voice->excite != 0;

    const int last = 4 * (start + count) - 1;
    auto m = [&](int port) { return modValue(state, b.index(port), last); };

    const float vol = clamp(b.value(kOscVol) / 100.0f + b.value(kOscVolDt) / 100.0f * m(kOscVolSc), 0.0f, 2.0f);
    const float pan =
        clamp(b.value(kOscPan) * 0.005f + 0.5f + b.value(kOscPanDt) * 0.02f * m(kOscPanSc), 0.001f, 0.999f);
    b.gainL = std::sqrt(1.0f - pan) * vol;
    b.gainR = std::sqrt(pan) * vol;

    b.toneMod = b.value(kOscTneDpt) / 100.0f * m(kOscTneSrc);
    b.tone = clamp(b.value(kOscTne) / 100.0f + b.toneMod, 0.0f, 1.0f);
    b.damp = clamp(b.value(kOscDamp) / 100.0f + b.value(kOscDmpDpt) / 100.0f * m(kOscDmpSrc), 0.0f, 1.0f);

    b.vib = b.value(kOscVtoD) * 0.005f * m(kOscVtoS);
    b.key = 64.0f * m(kOscKeySrc);
    b.detune = b.value(kOscDetn) / 100.0f;
    const float knob = b.value(kOscDamp) / 100.0f;
    b.dampComp = 0.16f * (knob * knob);
    b.pitch = b.vib + b.value(kOscTune) + 76.0f + b.key + b.detune + b.dampComp;

    const int first = 16 * start;
    b.inL = state->workArea + 64 * slot->inputChannel + first;
    b.inR = b.inL + 64;
    b.outL = state->workArea + 64 * slot->outputChannel + first;
    b.outR = b.outL + 64;
    return b;
}

CombSynOscGains startCombSynOscGains(const CombSynOscBlock& b)
{
    if (b.excite)
        return {b.gainL, b.gainR, 0.0f, 0.0f};
    return {b.voice->lastGainL, b.voice->lastGainR, (b.gainL - b.voice->lastGainL) * b.invN,
            (b.gainR - b.voice->lastGainR) * b.invN};
}

void finishCombSynOscBlock(CombSynOscBlock& b)
{
    b.voice->lastGainL = b.gainL;
    b.voice->lastGainR = b.gainR;
    b.voice->excite = 0;
}
