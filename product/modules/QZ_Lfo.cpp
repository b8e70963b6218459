#include "QZ_Lfo.h"

#include "QZ_AudioMan.h"
#include "QZ_LfoParams.h"
#include "QZ_Math.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ModuleRate.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
using namespace QZ_LfoParams;

constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

float lastValueOf(const QZ_ProcessState* state, int source, int start, int count)
{
    if (source <= 0 || source >= state->numModBuffers)
        return 0.0f;
    return state->modBuffers[16 * source + 4 * (start + count) - 1];
}

double wrap(double phase)
{
    return phase >= 1.0 ? phase - 1.0 : phase;
}

void resetSmoothing(QZ_LfoVoice& v)
{
    v.target = 0.0f;
    v.velocity = 0.0f;
    v.smoothed = 0.0f;
}

float waveValue(QZ_LfoVoice& v, int wave, double phi, QZ_AudioMan* manager)
{
    switch (wave)
    {
    case 0:
        return static_cast<float>(std::sin(2.0 * std::numbers::pi * phi));
    case 1:
        return static_cast<float>(1.0 - 4.0 * std::fabs(phi - 0.5));
    case 2:
        return static_cast<float>(2.0 * phi - 1.0);
    case 3:
        return static_cast<float>(1.0 - 2.0 * phi);
    case 4:
        return phi <= 0.5 ? 1.0f : -1.0f;
    case 5:
        return phi <= 0.5 ? -1.0f : 1.0f;
    default:
    {
        const int half = phi > 0.5 ? 1 : 0;
        if (half != v.halfCycle)
        {
            v.previousRandom = v.nextRandom;
            v.nextRandom = manager ? manager->nextRandom(-1.0f, 1.0f) : 0.0f;
            v.halfCycle = half;
        }
        if (wave == 6)
            return v.previousRandom;
        return static_cast<float>(v.previousRandom + (v.nextRandom - v.previousRandom) * 2.0 * (phi - half / 2.0));
    }
    }
}
} // namespace

QZ_Lfo::QZ_Lfo(QZ_AudioMan* inManager, const char* inName, bool inPerVoice, bool inThreeOutputs)
    : QZ_AudioObject(inManager, inName), perVoice(inPerVoice), threeOutputs(inThreeOutputs)
{
    const int ports = perVoice ? kNumVoicePorts : kNumGlobalPorts;
    const int outputs = threeOutputs ? 3 : 1;
    update(kSwitchable | kVoiceEventReceiver | kChecksModBuffers, ports, 0, outputs, outputs);
    intProperty = 1;
    const QZ_ParamRow* rows = perVoice ? (threeOutputs ? kVoiceThreeOutputs : kVoiceOneOutput)
                                       : (threeOutputs ? kGlobalThreeOutputs : kGlobalOneOutput);
    buildRecords(rows, static_cast<std::size_t>(ports), records);
    if (perVoice)
    {
        // A numbered vibrato ("...1...") follows the mod wheel at full depth in sixteenths;
        // any other runs in whole notes with no depth modulation.
        if (std::strchr(name + 1, '1'))
        {
            records[kDMS1].flags = 0x60010;
            records[kSync].defaultValue = 2;
            records[kDMD1].defaultValue = 100;
        }
        else
        {
            records[kSync].defaultValue = 6;
            records[kDMD1].defaultValue = 0;
        }
    }
}

void QZ_Lfo::receiveMessage(QZ_Object* sender, int type, int value, void* data)
{
    if (type == 70)
    {
        if (auto* g = static_cast<QZ_LfoGlobals*>(globalData))
            g->restartRequest = 1;
    }
    else if (type != 71)
        QZ_AudioObject::receiveMessage(sender, type, value, data);
}

QZ_ParameterInfo* QZ_Lfo::getParameterInfo(int port)
{
    return port >= 0 && port < numParameters ? &records[port] : nullptr;
}

int QZ_Lfo::getValueStrings(int port, const char (**names)[32])
{
    switch (port)
    {
    case kSync:
        *names = kSyncNames;
        return 27;
    case kTrig:
        if (!perVoice && !threeOutputs)
        {
            *names = kGlobalTrigNames;
            return 33;
        }
        *names = kVoiceTrigNames;
        return 4;
    case kWave:
        if (threeOutputs)
            return 0;
        *names = kWaveNames;
        return 8;
    case kPolar:
        *names = kPolarNames;
        return 2;
    default:
        return 0;
    }
}

void* QZ_Lfo::getParameterValuePointer(int port)
{
    auto* g = static_cast<QZ_LfoGlobals*>(globalData);
    if (!g || port < 0 || port >= numParameters)
        return nullptr;
    switch (port)
    {
    case kSync:
        return &g->sync;
    case kTrig:
        return &g->trig;
    case kWave:
        return threeOutputs ? static_cast<void*>(&g->sym) : static_cast<void*>(&g->wave);
    case kPhse:
        return &g->phaseOffset;
    case kVMet:
        return &g->meter;
    case kPolar:
        return &g->polar;
    case kDly:
        return &g->dly;
    case kDMS1:
        return &g->dms1;
    case kDMD1:
        return &g->dmd1;
    case kRate:
        return &g->rate;
    case kFMS1:
        return &g->fms1;
    case kFMD1:
        return &g->fmd1;
    default:
        return nullptr;
    }
}

QZ_LfoVoice* QZ_Lfo::voiceRecord(int voice)
{
    if (!voiceData || voice < 0 || voice >= voices)
        return nullptr;
    return reinterpret_cast<QZ_LfoVoice*>(static_cast<char*>(voiceData) + voice * (voiceBytes & ~3));
}

void QZ_Lfo::handleVoiceEvent(int voice, int code, float /*velocity*/, float /*pitch*/, QZ_ProcessState* /*state*/)
{
    auto* g = static_cast<QZ_LfoGlobals*>(globalData);
    QZ_LfoVoice* v = voiceRecord(voice);
    if ((code != 1 && code != 3) || !g || !v || !perVoice)
        return;
    switch (g->trig)
    {
    case kSync:
        v->syncRequest = 1;
        break;
    case kGate:
        v->phase = 0.0;
        resetSmoothing(*v);
        break;
    case kSingle:
        if (g->restartRequest)
        {
            g->restartRequest = 0;
            if (QZ_LfoVoice* first = voiceRecord(0))
            {
                first->phase = 0.0;
                resetSmoothing(*first);
            }
            g->lastBlock = kNoBlock;
        }
        break;
    case kRandom:
        v->phase = manager ? manager->nextRandom(0.0f, 1.0f) : 0.0;
        resetSmoothing(*v);
        break;
    default:
        break;
    }
    v->previousRandom = manager ? manager->nextRandom(-1.0f, 1.0f) : 0.0f;
    v->nextRandom = manager ? manager->nextRandom(-1.0f, 1.0f) : 0.0f;
    v->halfCycle = 0;
    v->fade = 0.0f;
    v->elapsedUnits = 0;
}

QZ_ProcessFunction QZ_Lfo::getProcessFunction(QZ_ProcessState* /*state*/)
{
    return &QZ_Lfo::processOneOutput;
}

bool QZ_Lfo::needsReferenceVoiceRun()
{
    const auto* g = static_cast<QZ_LfoGlobals*>(globalData);
    return g && g->trig == kSingle;
}

void QZ_Lfo::prepare()
{
    auto* g = static_cast<QZ_LfoGlobals*>(globalData);
    if (!g)
        return;
    const double sampleRate = moduleSampleRate(manager ? manager->getProcessState() : nullptr);
    g->smoothing = static_cast<float>(2.0 * std::sin(2.0 * std::numbers::pi * 40.0 / sampleRate));
    for (int voice = 0; voice < voices; ++voice)
        if (QZ_LfoVoice* v = voiceRecord(voice))
        {
            v->phase = 0.0;
            v->barCount = 0;
            v->previousRandom = manager ? manager->nextRandom(-1.0f, 1.0f) : 0.0f;
            v->nextRandom = manager ? manager->nextRandom(-1.0f, 1.0f) : 0.0f;
        }
}

void QZ_Lfo::getModOutputInfo(int output, QZ_ModSourceInfo* out)
{
    if (!threeOutputs)
    {
        QZ_AudioObject::getModOutputInfo(output, out);
        out->flags = 0xa0001 | (perVoice && output == 0 ? 0x800000 : 0);
        out->count = 1;
        return;
    }
    static constexpr const char* kFormats[3] = {"%s Tri", "%s Sqr", "%s Rnd"};
    const char* colon = std::strchr(name, ':');
    const char* displayName = colon ? (colon[1] != 0 ? colon + 2 : colon + 1) : name;
    QZ_STD::snprintf(out->name, sizeof out->name, kFormats[output >= 0 && output < 3 ? output : 0], displayName);
    out->flags = 0xa0001;
    out->count = 1;
}

void QZ_Lfo::memoryAssigned(QZ_ProcessState* /*state*/)
{
    auto* g = static_cast<QZ_LfoGlobals*>(globalData);
    if (!g)
        return;
    g->modBuffer = firstModBuffer;
    g->perVoice = perVoice ? 1 : 0;
    g->threeOutputs = threeOutputs ? 1 : 0;
    g->lastBlock = kNoBlock;
    g->fadeCurve = fadeCurve;
    g->fadeTimeScale = fadeTimeScale;
    g->fadeDelay = fadeDelay;
    g->fadeShape = fadeShape;
}

double QZ_Lfo::baseIncrement(int sync, int units, double sampleRate, double tempo)
{
    const double seconds = 16.0 * units / sampleRate;
    if (sync < 0)
        return kCyclesPerSecond[(sync < -3 ? -3 : sync) + 3] * seconds;
    return kCyclesPerQuarter[sync > 23 ? 23 : sync] * seconds * tempo / 60.0;
}

void QZ_Lfo::processOneOutput(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    auto& g = *static_cast<QZ_LfoGlobals*>(slot->globalData);
    const int u = *count;
    const int values = 4 * u;
    float* out = state->modBuffers + 16 * g.modBuffer + 4 * *start;
    QZ_AudioMan* manager = slot->object->getManager();
    const double sampleRate = moduleSampleRate(state);

    // 1. "single": every voice shares voice 0's record, which runs once per block.
    auto* record = static_cast<QZ_LfoVoice*>(slot->voiceData);
    const bool shared = g.perVoice && g.trig == kSingle;
    if (shared)
    {
        out[values - 1] = g.meter;
        const auto block = static_cast<std::uint32_t>(state->unitCounter);
        if (block == g.lastBlock)
            return;
        g.lastBlock = block;
        record = reinterpret_cast<QZ_LfoVoice*>(static_cast<char*>(slot->voiceData) - 4 * slot->voiceOffset);
    }
    QZ_LfoVoice& v = *record;
    const double offset = g.phaseOffset / 100.0;
    const double oldPhi = wrap(v.phase + offset);

    // 2. Time since the note start.
    const bool fresh = v.elapsedUnits == 0;
    v.elapsedUnits += u;

    // 3. Bar restarts of the global LFO.
    if (!g.perVoice && g.trig >= 1 && state->barInBlock)
    {
        v.barCount += 1;
        if (v.barCount >= g.trig)
        {
            v.phase = 0.0;
            v.barCount = 0;
        }
    }

    // 4-5. Increment per block, at most 0.1 cycle.
    const float factor =
        QZ_math::fastExp2(g.fmd1 * lastValueOf(state, g.fms1, *start, u) + g.rate);
    double increment = baseIncrement(g.sync, u, sampleRate, state->tempo) * factor;
    increment = increment < 0.0 ? 0.0 : (increment > 0.1 ? 0.1 : increment);

    // 6. A note in "sync" mode takes the phase it would have had running since position 0.
    bool jumped = false;
    if (v.syncRequest)
    {
        v.syncRequest = 0;
        const double quartersPerBlock = 16.0 * u / sampleRate * state->tempo / 60.0;
        if (quartersPerBlock > 0.0)
        {
            const double cycles = state->songPosition * increment / quartersPerBlock;
            v.phase = cycles - std::floor(cycles);
        }
        jumped = true;
    }

    // 7-9. Phase, wave, polarity.
    v.phase = wrap(v.phase + increment);
    const double phi = wrap(v.phase + offset);
    float value = waveValue(v, g.wave, phi, manager);
    if (g.polar == 1)
        value = (value + 1.0f) / 2.0f;

    // 10. Per voice: fade-in after the delay, then depth modulation.
    if (g.perVoice)
    {
        if (v.fade < 1.0f)
        {
            const double delayUnits = std::nearbyint(g.fadeDelay * sampleRate * g.dly / 100.0 / 16.0);
            if (v.elapsedUnits < delayUnits)
                v.fade = 0.0f;
            else
            {
                const double d = g.fadeTimeScale * g.dly / 100.0;
                const double fadeSeconds = 4.0 * d * d * d + 1.0 / sampleRate;
                v.fade = static_cast<float>(std::fmin(v.fade + values / (fadeSeconds * sampleRate), 1.0));
            }
        }
        if (g.fadeCurve == 0)
            value *= v.fade;
        else if (g.fadeCurve == 1)
            value *= v.fade * v.fade;
        const float depth = g.dmd1 / 100.0f;
        value *= (1.0f - depth) + lastValueOf(state, g.dms1, *start, u) * depth;
    }

    // 11. Second-order 40 Hz smoothing towards a target that moves linearly to the value.
    if (jumped || fresh)
        v.target = value;
    const float targetStep = (value - v.target) / static_cast<float>(values);
    const float c = g.smoothing;
    for (int i = 0; i < values; ++i)
    {
        v.target += targetStep;
        v.smoothed += c * v.velocity;
        out[i] = v.smoothed;
        v.velocity += c * (v.target - v.smoothed - v.velocity);
    }
    v.target = value;

    // 12-13. Meter, and the news of a new cycle.
    g.meter = v.smoothed;
    if (phi < oldPhi)
        slot->object->sendMessage(0, 68, g.perVoice && !shared ? slot->voice : -1, nullptr);
}
