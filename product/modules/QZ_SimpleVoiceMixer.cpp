// The voice mixer: its parameters, volume and pan gains, attack smoothing and mixing voices out.
#include "QZ_SimpleVoiceMixer.h"

#include "QZ_ModuleRate.h"
#include "QZ_ProcessState.h"
#include "QZ_SimpleVoiceMixerParams.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VoiceEvent.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
QZ_ParameterInfo gRecords[QZ_SimpleVoiceMixerParams::kNumPorts];

struct Builder
{
    Builder() { buildRecords(QZ_SimpleVoiceMixerParams::kRows, gRecords); }
} const gBuilder;

int amplitudeBuffer(const QZ_ProcessState* state, int vca)
{
    if (!state->modSourceSecondList || vca < 0 || vca >= state->numSecondListSources)
        return 0;
    const int buffer = state->modSourceSecondList[vca];
    return buffer > 0 && buffer < state->numModBuffers ? buffer : 0;
}

int sourceBuffer(const QZ_ProcessState* state, int source)
{
    return source > 0 && source < state->numModBuffers ? source : 0;
}

template <bool stereo>
void mixVoice(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    auto* mixer = static_cast<QZ_SimpleVoiceMixer*>(slot->object);
    auto& g = *static_cast<QZ_VoiceMixerGlobals*>(slot->globalData);
    auto& v = *static_cast<QZ_VoiceMixerVoice*>(slot->voiceData);
    const int u = *count;
    const int values = 4 * u;
    const int samples = 16 * u;
    const int firstSample = 16 * *start;
    const int firstValue = 4 * *start;
    const float* modBuffers = state->modBuffers;

    // 1-2. Pan and channel gains.
    const QZ_VoiceMixerGains in{g.pan,
                                g.panDpt,
                                modBuffers[16 * sourceBuffer(state, g.panSrc) + firstValue],
                                g.panFromDepth && g.panSrc == 0 ? 1.0f : 0.0f,
                                g.vol,
                                0.0f,
                                0.0f};
    QZ_VoiceMixerGains& targets = v.targets;
    if (std::memcmp(&in, &targets, offsetof(QZ_VoiceMixerGains, left)) != 0) // bitwise: -0 and NaN differ
    {
        float pan = in.pan + in.panDepth * in.panSource;
        if (in.depthIsPan != 0.0f)
            pan = in.panDepth;
        pan = std::fmin(std::fmax(pan, -100.0f), 100.0f);
        const float p = pan * 0.005f + 0.5f;
        const float volume = in.vol / 100.0f;
        targets = in;
        targets.left = std::sqrt(1.0f - p) * volume;
        targets.right = std::sqrt(p) * volume;
    }
    const float targetL = targets.left;
    const float targetR = targets.right;

    // 3. Amplitude source and modulation.
    const int ampBuffer = amplitudeBuffer(state, g.vca);
    const float* amplitude = modBuffers + 16 * ampBuffer + firstValue;
    const float* modulation = modBuffers + 16 * sourceBuffer(state, g.modSrc) + firstValue;
    const float modDepth = g.modDpt / 100.0f;

    // 4. A new note starts from silence.
    bool instant = false;
    if (v.noteStart)
    {
        slot->flags &= ~QZ_SimpleVoiceMixer::kVoiceFinished;
        v.gainL = v.gainR = v.amp = 0.0f;
        v.attackRamp = 0.0f;
        instant = mixer->getAttackSmooth() == 0;
    }

    // 5. Another child may have reported the voice finished.
    bool earlierFinished = false;
    if (g.voiceSource != 0)
    {
        earlierFinished = (slot->flags & QZ_SimpleVoiceMixer::kVoiceFinished) != 0;
        slot->flags &= ~QZ_SimpleVoiceMixer::kVoiceFinished;
    }

    // 6. Forced stop: the amplitude values fade with the square of a linear ramp.
    const bool stopping = v.stopCountdown > 0;
    if (stopping)
    {
        v.stopCountdown -= u;
        if (v.stopCountdown <= 0)
            slot->flags |= QZ_SimpleVoiceMixer::kVoiceFinished;
        const float step = static_cast<float>(u) / QZ_SimpleVoiceMixer::kStopUnits / static_cast<float>(values);
        float gain = v.stopGain;
        for (int j = 0; j < values; ++j)
        {
            gain = std::fmax(gain - step, 0.0f);
            v.fadeValues[j] = amplitude[j] * gain * gain;
        }
        v.stopGain = gain;
        amplitude = v.fadeValues;
    }

    // 7. The amplitude source has ended: the voice is silent.
    if ((g.voiceSource == 0 || earlierFinished) && state->modBufferTable[ampBuffer] == 0)
        slot->flags |= QZ_SimpleVoiceMixer::kVoiceFinished;

    // 8-9. Gain ramps over the block, or an instant start.
    if (instant)
    {
        v.gainL = targetL;
        v.gainR = targetR;
        v.amp = (1.0f + modulation[0] * modDepth) * amplitude[0];
        v.attackRamp = 1.0f;
    }
    const float stepL = perCallLength(targetL - v.gainL, samples);
    const float stepR = perCallLength(targetR - v.gainR, samples);

    float* inL = state->workArea + 64 * (slot->inputChannel + g.voiceSource) + firstSample;
    float* inR = stereo ? inL + 64 : inL;
    float* outL = state->workArea + 64 * g.outputChannel + firstSample;
    float* outR = outL + 64;

    // 10-11. Amplitude per four samples, reaching each value's target on its fourth sample.
    // The ramps run in locals: the channel buffers may alias the voice record, so its fields
    // would be reloaded after every store.
    float amp = v.amp;
    float gainL = v.gainL;
    float gainR = v.gainR;
    float attackRamp = v.attackRamp;
    int n = 0;
    for (int j = 0; j < values; ++j)
    {
        const float target = (1.0f + modulation[j] * modDepth) * amplitude[j];
        const float ampStep = (target - amp) / 4.0f;
        for (int k = 0; k < 4; ++k, ++n)
        {
            amp += ampStep;
            gainL += stepL;
            gainR += stepR;
            if (attackRamp < 1.0f)
            {
                const float raised = attackRamp + 1.0f / 64.0f;
                attackRamp = raised < 1.0f ? raised : 1.0f;
            }
            const float a = amp * attackRamp;
            if (stereo)
            {
                outL[n] += gainL * a * inL[n];
                outR[n] += gainR * a * inR[n];
                inL[n] = 0.0f;
                inR[n] = 0.0f;
            }
            else
            {
                const float x = inL[n];
                outL[n] += gainL * a * x;
                outR[n] += gainR * a * x;
                inL[n] = 0.0f;
            }
        }
    }
    v.amp = amp;
    v.gainL = gainL;
    v.gainR = gainR;
    v.attackRamp = attackRamp;
    v.noteStart = 0;
}
} // namespace

QZ_SimpleVoiceMixer::QZ_SimpleVoiceMixer(QZ_AudioMan* inManager, const char* inName, int channels, int inOutputChannel)
    : QZ_AudioObject(inManager, inName), outputChannel(inOutputChannel)
{
    update(kVoiceEventReceiver | kChannelSplitChild, QZ_SimpleVoiceMixerParams::kNumPorts, channels, 0, 0);
    intProperty = 1;
}

QZ_ParameterInfo* QZ_SimpleVoiceMixer::getParameterInfo(int port)
{
    return port >= 0 && port < QZ_SimpleVoiceMixerParams::kNumPorts ? &gRecords[port] : nullptr;
}

int QZ_SimpleVoiceMixer::getValueStrings(int port, const char (**names)[32])
{
    if (port != QZ_SimpleVoiceMixerParams::kAttS)
        return 0;
    *names = QZ_SimpleVoiceMixerParams::kAttackSmoothNames;
    return 2;
}

void* QZ_SimpleVoiceMixer::getParameterValuePointer(int port)
{
    auto* g = static_cast<QZ_VoiceMixerGlobals*>(globalData);
    if (!g)
        return nullptr;
    using namespace QZ_SimpleVoiceMixerParams;
    switch (port)
    {
    case kPan:
        return &g->pan;
    case kVol:
        return &g->vol;
    case kGate:
        return &g->gate;
    case kVCA:
        return &g->vca;
    case kModSrc:
        return &g->modSrc;
    case kModDpt:
        return &g->modDpt;
    case kPanSrc:
        return &g->panSrc;
    case kPanDpt:
        return &g->panDpt;
    case kAttS:
        return &g->attackSmooth;
    default:
        return nullptr;
    }
}

void QZ_SimpleVoiceMixer::parameterChanged(const int* port, float* value, float* /*rate*/)
{
    auto* g = static_cast<QZ_VoiceMixerGlobals*>(globalData);
    if (!g)
        return;
    const auto asInt = static_cast<std::int32_t>(std::floor(*value + 0.5f));
    using namespace QZ_SimpleVoiceMixerParams;
    if (*port == kGate)
        g->gate = asInt;
    else if (*port == kVCA)
        g->vca = asInt;
    else if (*port == kModSrc)
        g->modSrc = asInt;
}

QZ_VoiceMixerVoice* QZ_SimpleVoiceMixer::voiceRecord(int voice)
{
    if (!voiceData || voice < 0 || voice >= voices)
        return nullptr;
    return reinterpret_cast<QZ_VoiceMixerVoice*>(static_cast<char*>(voiceData) + voice * (voiceBytes & ~3));
}

void QZ_SimpleVoiceMixer::handleVoiceEvent(int voice, int code, float /*velocity*/, float /*pitch*/,
                                           QZ_ProcessState* /*state*/)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_VoiceMixerVoice* v = voiceRecord(voice);
    if (!v)
        return;
    if (code == kVoiceStart)
    {
        v->noteStart = 1;
        v->stopCountdown = 0;
    }
    else if (code == kVoiceStop)
    {
        v->stopCountdown = kStopUnits;
        v->stopGain = 1.0f;
    }
}

QZ_ProcessFunction QZ_SimpleVoiceMixer::getProcessFunction(QZ_ProcessState* /*state*/)
{
    return numChannels == 2 ? &QZ_SimpleVoiceMixer::processStereo : &QZ_SimpleVoiceMixer::processMono;
}

void QZ_SimpleVoiceMixer::prepare()
{
    for (int voice = 0; voice < voices; ++voice)
        if (QZ_VoiceMixerVoice* v = voiceRecord(voice))
        {
            v->noteStart = 1;
            v->stopCountdown = 0;
        }
}

void QZ_SimpleVoiceMixer::memoryAssigned(QZ_ProcessState* /*state*/)
{
    if (auto* v = static_cast<QZ_VoiceMixerVoice*>(voiceData))
        v->noteStart = 1;
    auto* g = static_cast<QZ_VoiceMixerGlobals*>(globalData);
    if (!g)
        return;
    g->outputChannel = outputChannel;
    g->channels = numChannels;
    g->voiceSource = voiceSourceIndex;
    g->panFromDepth = panFromDepth;
}

void QZ_SimpleVoiceMixer::setVoiceSource(int index, QZ_SimpleVoiceMixer* object)
{
    voiceSourceIndex = index;
    voiceSourceObject = object;
}

QZ_VoiceMixerGlobals* QZ_SimpleVoiceMixer::getSourceGlobals()
{
    return voiceSourceObject ? static_cast<QZ_VoiceMixerGlobals*>(voiceSourceObject->getGlobalData()) : nullptr;
}

int QZ_SimpleVoiceMixer::getAttackSmooth()
{
    const auto* g = static_cast<QZ_VoiceMixerGlobals*>(voiceSourceObject ? voiceSourceObject->getGlobalData() : globalData);
    return g ? g->attackSmooth : 1;
}

void QZ_SimpleVoiceMixer::processStereo(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    mixVoice<true>(start, count, slot, state);
}

void QZ_SimpleVoiceMixer::processMono(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    mixVoice<false>(start, count, slot, state);
}
