// The LFO: its parameters, tempo sync and restarts, wave shapes, smoothing and the per-voice fade.
#include "QZ_Lfo.h"

#include "QZ_AudioMan.h"
#include "QZ_EngineMessage.h"
#include "QZ_LfoParams.h"
#include "QZ_Math.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ModuleMessage.h"
#include "QZ_ModuleRate.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VoiceEvent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
using namespace QZ_LfoParams;

constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

// The shared "single" record runs once per block however many voice workers ask: the first
// caller of the block claims it, the others take its values.
bool claimSharedBlock(QZ_LfoGlobals& g, const QZ_ProcessState* state)
{
    const auto block = static_cast<std::uint32_t>(state->unitCounter);
    std::atomic_ref<std::uint32_t> last(g.lastBlock);
    std::uint32_t seen = last.load(std::memory_order_acquire);
    return seen != block && last.compare_exchange_strong(seen, block, std::memory_order_acq_rel);
}

float sharedMeter(QZ_LfoGlobals& g)
{
    return std::atomic_ref<float>(g.meter).load(std::memory_order_relaxed);
}

// An unchanged meter is not stored: the line holds the parameters every voice reads, and
// with MultiCore voices render on several cores at once.
void setMeter(QZ_LfoGlobals& g, float value)
{
    std::atomic_ref<float> meter(g.meter);
    const float shown = meter.load(std::memory_order_relaxed);
    if (!QZ_math::sameBits(shown, value))
        meter.store(value, std::memory_order_relaxed);
}

// A voice's own LFO shows the reference voice on the meter, as the voices render in any order
// (and on several cores) with MultiCore; a meter every voice stored would move its line between
// the cores for each voice. The shared run's meter is also its value for the other voices.
void showOnMeter(QZ_LfoGlobals& g, bool shared, const QZ_ProcessSlot* slot, const QZ_ProcessState* state, float value)
{
    if (!g.perVoice || shared || slot->voice == state->currentVoice)
        setMeter(g, value);
}

float lastValueOf(const QZ_ProcessState* state, int source, int start, int count)
{
    if (source <= 0 || source >= state->numModBuffers)
        return 0.0f;
    return state->modBuffers[16 * source + 4 * (start + count) - 1];
}

// Whether a selector or a matrix routing takes the buffer as its source; sources above the
// usage words' bits count as heard.
bool isHeard(const QZ_ProcessState* state, int buffer)
{
    if (buffer < 1 || buffer > 46)
        return true;
    const std::uint32_t word = buffer <= 23 ? state->modBufferUsage[0] >> (buffer - 1)
                                            : state->modBufferUsage[1] >> (buffer - 24);
    if (word & 1u)
        return true;
    for (int m = 0; m < state->numMatrixSlots; ++m)
    {
        const QZ_ModMatrixSlot& slot = state->matrixSlots[m];
        if (slot.targetValue && (slot.source == buffer || slot.viaSource == buffer))
            return true;
    }
    return false;
}

// Whether a fade of this process has completed and said how long it took.
std::atomic<bool> fadeReported{false};

// The first fade of the process to reach 1 traces the seconds since its delay ended.
void reportCompletedFade(const QZ_LfoVoice& v, double delayUnits, double sampleRate)
{
    if (v.fade >= 1.0f && !fadeReported.load(std::memory_order_relaxed) &&
        !fadeReported.exchange(true, std::memory_order_relaxed))
        QZ_STD::trace("Delay took %f", (v.elapsedUnits - delayUnits) * 16.0 / sampleRate);
}

// The increment for inputs that differ from the cached ones, stored in the cache.
double newIncrement(QZ_LfoIncrement& c, float exponent, const QZ_LfoGlobals& g, const QZ_ProcessState* state,
                    int units, int capFrom, double sampleRate)
{
    const float factor = QZ_math::fastExp2(exponent);
    double increment = QZ_Lfo::baseIncrement(g.sync, units, sampleRate, state->tempo) * factor;
    // A rate that is no number (a modulation source's or a host tempo's) holds the phase
    // rather than carrying the number into it for good.
    // The cap is 0.1 cycle per chunk of 64 samples of the engine's clock at the voiced rate
    // (69 Hz), the same time at every rate, shared out by length among the blocks a host
    // cuts a chunk into. The part of a chunk from a note's start or release on counts as a
    // whole one, as it always did.
    const double cap = 0.1 * (units / (4.0 - capFrom)) * (kVoicedSampleRate / sampleRate);
    increment = !(increment > 0.0) ? 0.0 : (increment > cap ? cap : increment);
    c = {exponent, g.sync, units, capFrom, sampleRate, state->tempo, increment};
    return increment;
}

// Where in the engine's 64-sample chunk the voice's note began or was released, for the cap:
// 0 when neither happened in this chunk.
inline int capStart(QZ_LfoVoice& v, const QZ_ProcessState* state, int start)
{
    const int grid = std::clamp(static_cast<int>(state->gridUnit), 0, 3);
    const std::uint64_t chunk = state->unitCounter - static_cast<std::uint64_t>(grid);
    if (v.capPending)
    {
        v.capPending = 0;
        v.capFrom = std::clamp(grid + start, 0, 3);
        v.capChunk = chunk;
    }
    return v.capChunk == chunk ? v.capFrom : 0;
}

// The block's phase increment, at most the cap; the last one again when its inputs repeat.
// The check is inline: it is what almost every block does.
inline double blockIncrement(QZ_LfoVoice& v, const QZ_LfoGlobals& g, const QZ_ProcessState* state, int start,
                             int units, double sampleRate)
{
    const float exponent = g.fmd1 * lastValueOf(state, g.fms1, start, units) + g.rate;
    const int capFrom = capStart(v, state, start);
    QZ_LfoIncrement& c = v.increment;
    if (c.units != units || c.capFrom != capFrom || !QZ_math::sameBits(c.exponent, exponent) ||
        c.sync != g.sync || c.sampleRate != sampleRate || c.tempo != state->tempo)
        return newIncrement(c, exponent, g, state, units, capFrom, sampleRate);
    return c.increment;
}

// The voice's Phse / 100 and DMD1 / 100, divided again only when a parameter changed.
const QZ_LfoScaled& scaledParameters(QZ_LfoVoice& v, const QZ_LfoGlobals& g)
{
    QZ_LfoScaled& c = v.scaled;
    const auto phaseBits = QZ_math::floatBits(g.phaseOffset);
    const auto depthBits = QZ_math::floatBits(g.dmd1);
    if (c.phaseBits != phaseBits || c.depthBits != depthBits)
        c = {phaseBits, depthBits, g.phaseOffset / 100.0, g.dmd1 / 100.0f};
    return c;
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
    v.unheard.count = 0;
    v.idle.calls = 0;
}

// The phase a note in "sync" mode takes: the one it would have had running since position 0.
// A position so far out that its cycle count overflows keeps the phase as it is.
void syncToSongPosition(double& phase, const QZ_ProcessState* state, int units, double sampleRate, double increment)
{
    const double quartersPerBlock = 16.0 * units / sampleRate * state->tempo / 60.0;
    if (!(quartersPerBlock > 0.0))
        return;
    const double cycles = state->songPosition * increment / quartersPerBlock;
    if (std::isfinite(cycles))
        phase = cycles - std::floor(cycles);
}

// Inline: the process routine's copy keeps its call out of the per-call path.
[[gnu::always_inline]] inline float waveValue(QZ_LfoVoice& v, int wave, double phi, QZ_AudioMan* manager,
                                              const QZ_ProcessState* state)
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
            v.nextRandom = manager ? manager->nextRandom(-1.0f, 1.0f, state) : 0.0f;
            v.halfCycle = half;
        }
        if (wave == 6)
            return v.previousRandom;
        return static_cast<float>(v.previousRandom + (v.nextRandom - v.previousRandom) * 2.0 * (phi - half / 2.0));
    }
    }
}
// The smoothing's states, carried in locals: the record may alias the output buffer, which
// would keep them in memory.
struct LfoSmoothing
{
    float target, smoothed, velocity;
};

// Second-order smoothing of n values towards a target moving by targetStep per value: the
// velocity follows the distance to the target, the output the velocity. The reference of
// smoothShort.
void smoothPlain(LfoSmoothing& m, float c, float targetStep, float* out, int n)
{
    float target = m.target;
    float smoothed = m.smoothed;
    float velocity = m.velocity;
    for (int i = 0; i < n; ++i)
    {
        target += targetStep;
        smoothed += c * velocity;
        out[i] = smoothed;
        velocity += c * (target - smoothed - velocity);
    }
    m = {target, smoothed, velocity};
}

// smoothPlain with the new output substituted into the velocity's step:
//   velocity' = velocity + (c (target' - smoothed) - (c + c^2) velocity),
// so the two states wait on each other by three operations instead of a chain of six. The
// loss c + c^2 is kept apart from the 1: folded into one factor, its rounding would move the
// smoothing's pole by as much as the plain loop's whole rounding does, and the step is added
// to the velocity in one addition, as there.
void smoothShort(LfoSmoothing& m, float c, float targetStep, float* out, int n)
{
    const float loss = c + c * c;
    float target = m.target;
    float smoothed = m.smoothed;
    float velocity = m.velocity;
    for (int i = 0; i < n; ++i)
    {
        target += targetStep;
        const float next = smoothed + c * velocity;
        velocity += c * (target - smoothed) - loss * velocity;
        smoothed = next;
        out[i] = smoothed;
    }
    m = {target, smoothed, velocity};
}

// Whether every reader of the buffer scales it by a depth of 0 in this chunk.
bool unheardThisChunk(const QZ_ProcessState* state, int buffer)
{
    return buffer >= 1 && buffer < 64 && ((state->quietModBuffers >> buffer) & 1u) != 0;
}

// The smoothing's recurrence is linear in the smoothed value, the velocity, the target and the
// target's slope: n values of it are one sum of those four, whose factors come from running it,
// in double, on each of them alone.
void workOutSmoothingSums(QZ_LfoSmoothingSums& k, float c, int n)
{
    const double cd = c;
    auto run = [&](double smoothed, double velocity, double target, double slope, double* out) {
        for (int i = 0; i < n; ++i)
        {
            target += slope;
            smoothed += cd * velocity;
            velocity += cd * (target - smoothed - velocity);
        }
        out[0] = smoothed;
        out[1] = velocity;
    };
    run(1.0, 0.0, 0.0, 0.0, k.fromSmoothed);
    run(0.0, 1.0, 0.0, 0.0, k.fromVelocity);
    run(0.0, 0.0, 1.0, 0.0, k.fromTarget);
    run(0.0, 0.0, 0.0, 1.0, k.fromSlope);
    k.coefficient = c;
    k.values = n;
}

// Moves a smoothing state (smoothed value, velocity) on by n values from a target and its slope.
void advanceSmoothing(QZ_LfoSmoothingSums& k, float c, int n, float& smoothed, float& velocity, float target,
                      float slope)
{
    if (k.values != n || !QZ_math::sameBits(k.coefficient, c))
        workOutSmoothingSums(k, c, n);
    const double s = smoothed;
    const double v = velocity;
    smoothed = static_cast<float>(k.fromSmoothed[0] * s + k.fromVelocity[0] * v + k.fromTarget[0] * target +
                                  k.fromSlope[0] * slope);
    velocity = static_cast<float>(k.fromSmoothed[1] * s + k.fromVelocity[1] * v + k.fromTarget[1] * target +
                                  k.fromSlope[1] * slope);
}

// A call nobody hears: kept for the catch-up with the state it starts from, and the state moved
// on in closed form for the meter and the buffer (it rounds otherwise than the loop, by parts
// in 10^7).
void skipUnheardCall(QZ_LfoVoice& v, float c, float slope, int n)
{
    QZ_LfoUnheardStretch& u = v.unheard;
    constexpr int kCalls = QZ_LfoUnheardStretch::kCalls;
    if (u.count == 0)
        u.first = 0;
    else if (u.count == kCalls)
    {
        // The oldest call leaves the window, which now starts from the state kept before the next.
        u.first = (u.first + 1) % kCalls;
        u.count -= 1;
    }
    const int at = (u.first + u.count) % kCalls;
    u.smoothed[at] = v.smoothed;
    u.velocity[at] = v.velocity;
    u.targets[at] = v.target;
    u.slopes[at] = slope;
    u.values[at] = static_cast<std::uint8_t>(n);
    u.count += 1;
    advanceSmoothing(v.unheardSums, c, n, v.smoothed, v.velocity, v.target, slope);
}

// Heard again: the loop runs over the kept calls from the state before them, so that it goes on
// from the bits it would have had.
void catchUpUnheardCalls(QZ_LfoVoice& v, float c)
{
    QZ_LfoUnheardStretch& u = v.unheard;
    LfoSmoothing sm{0.0f, u.smoothed[u.first], u.velocity[u.first]};
    float scratch[64];
    for (int i = 0; i < u.count; ++i)
    {
        const int e = (u.first + i) % QZ_LfoUnheardStretch::kCalls;
        sm.target = u.targets[e];
        if (QZ_Lfo::plainLoops())
            smoothPlain(sm, c, u.slopes[e], scratch, u.values[e]);
        else
            smoothShort(sm, c, u.slopes[e], scratch, u.values[e]);
    }
    v.smoothed = sm.smoothed;
    v.velocity = sm.velocity;
    u.count = 0;
}

// A start at rest settles into the bits of the running loop within this many values times the
// coefficient: its distance shrinks by sqrt(1 - c) a value, to 1e-14 of the swing by then.
constexpr double kSettleValuesTimesCoefficient = 64.5;

// The target of an idle call, as the process routine makes it with the fade done.
float idleTarget(QZ_LfoVoice& v, const QZ_LfoIdleStretch& s, int call)
{
    constexpr int kMask = QZ_LfoIdleStretch::kCalls - 1;
    float value = waveValue(v, s.wave, s.phases[call & kMask], nullptr, nullptr);
    if (s.polar == 1)
        value = (value + 1.0f) / 2.0f;
    return value * s.depthFactors[call & kMask];
}

// Out of an idle stretch: the loop runs over its calls from the kept state, or over the last
// settleCalls of them from rest on the target before them.
void catchUpIdleCalls(QZ_LfoVoice& v)
{
    QZ_LfoIdleStretch& s = v.idle;
    const int calls = s.calls;
    const float c = s.coefficient;
    const int n = s.values;
    s.calls = 0;
    int first = 0;
    float target = v.target;
    LfoSmoothing sm{0.0f, v.smoothed, v.velocity};
    if (calls <= s.settleCalls)
    {
        if (v.unheard.count != 0)
            catchUpUnheardCalls(v, c);
        sm.smoothed = v.smoothed;
        sm.velocity = v.velocity;
    }
    else
    {
        v.unheard.count = 0;
        first = calls - s.settleCalls;
        target = idleTarget(v, s, first - 1);
        sm.smoothed = target;
        sm.velocity = 0.0f;
    }
    float scratch[64];
    for (int k = first; k < calls; ++k)
    {
        const float value = idleTarget(v, s, k);
        sm.target = target;
        const float step = perCallLength(value - target, n);
        if (QZ_Lfo::plainLoops())
            smoothPlain(sm, c, step, scratch, n);
        else
            smoothShort(sm, c, step, scratch, n);
        target = value;
    }
    v.smoothed = sm.smoothed;
    v.velocity = sm.velocity;
    v.target = target;
}

// Out of line: most idle calls start no cycle, and the call would make them keep registers.
[[gnu::noinline, gnu::cold]] void announceIdleCycle(QZ_ProcessSlot* slot)
{
    slot->object->sendMessage(0, QZ_ModuleMessage::kLfoCycleStarted, slot->voice, nullptr);
}

// A call of a voice nobody hears whose wave stays as the stretch began (not the meter's voice,
// fade done, no restart, a wave that does not draw): the phase steps and is kept with the depth
// factor, and the news of a new cycle goes out; the buffer is left as it is, as its readers scale
// it by 0. False when the call needs the whole routine.
bool runIdleCall(QZ_LfoVoice& v, const QZ_LfoGlobals& g, QZ_ProcessSlot* slot, QZ_ProcessState* state, int start,
                 int u, double sampleRate)
{
    const int values = 4 * u;
    QZ_LfoIdleStretch& s = v.idle;
    if (!(v.fade >= 1.0f) || v.syncRequest != 0 || slot->voice == state->currentVoice || state->fullPaths ||
        !QZ_Lfo::unheardSkip() || !unheardThisChunk(state, g.modBuffer))
        return false;
    if (s.calls == 0)
    {
        // The smoothing's coefficient only changes with a reset, which ends the stretch.
        const double settle = std::ceil(kSettleValuesTimesCoefficient / (static_cast<double>(g.smoothing) * values));
        if (!g.perVoice || static_cast<unsigned>(g.wave) > 5u || v.elapsedUnits == 0 || values > 64 ||
            !(settle >= 1.0 && settle < QZ_LfoIdleStretch::kCalls))
            return false;
        s.values = values;
        s.settleCalls = static_cast<std::int32_t>(settle);
        s.wave = g.wave;
        s.polar = g.polar;
        s.coefficient = g.smoothing;
    }
    else if (s.values != values || s.wave != g.wave || s.polar != g.polar)
        return false;
    const double increment = blockIncrement(v, g, state, start, u, sampleRate);
    const float depth = g.dmd1 / 100.0f;
    const double offset = g.phaseOffset / 100.0;
    v.elapsedUnits += u;
    const double oldPhi = wrap(v.phase + offset);
    v.phase = wrap(v.phase + increment);
    const double phi = wrap(v.phase + offset);
    const int at = s.calls & (QZ_LfoIdleStretch::kCalls - 1);
    s.phases[at] = phi;
    s.depthFactors[at] = (1.0f - depth) + lastValueOf(state, g.dms1, start, u) * depth;
    s.calls += 1;
    // Only the last calls count: a stretch of months wraps with the ring's place kept.
    if (s.calls >= (1 << 30))
        s.calls -= 1 << 29;
    if (phi < oldPhi)
        announceIdleCycle(slot);
    return true;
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
    if (type == QZ_EngineMessage::kVoicesStarted)
    {
        if (auto* g = static_cast<QZ_LfoGlobals*>(globalData))
            g->restartRequest = 1;
    }
    else if (type != QZ_EngineMessage::kVoicesStopped)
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

void QZ_Lfo::handleVoiceEvent(int voice, int code, float /*velocity*/, float /*pitch*/,
                              QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    auto* g = static_cast<QZ_LfoGlobals*>(globalData);
    QZ_LfoVoice* v = voiceRecord(voice);
    if (!g || !v || !perVoice)
        return;
    // A note's start or release part way into a chunk begins a part that counts as whole.
    if (code == kVoiceStart || code == kVoiceRestart || code == kVoiceRelease)
        v->capPending = 1;
    if (code != kVoiceStart && code != kVoiceRestart)
        return;
    switch (g->trig)
    {
    case kSync:
        v->syncRequest = 1;
        break;
    case kGate:
        v->phase = 0.0;
        v->tickPhase = 0.0;
        v->restarted = 1;
        resetSmoothing(*v);
        break;
    case kSingle:
        if (g->restartRequest)
        {
            g->restartRequest = 0;
            if (QZ_LfoVoice* first = voiceRecord(0))
            {
                first->phase = 0.0;
                first->tickPhase = 0.0;
                first->restarted = 1;
                resetSmoothing(*first);
            }
            g->lastBlock = kNoBlock;
        }
        break;
    case kRandom:
        v->phase = manager ? manager->nextRandom(0.0f, 1.0f, state) : 0.0;
        v->tickPhase = v->phase;
        resetSmoothing(*v);
        break;
    default:
        break;
    }
    v->previousRandom = manager ? manager->nextRandom(-1.0f, 1.0f, state) : 0.0f;
    v->nextRandom = manager ? manager->nextRandom(-1.0f, 1.0f, state) : 0.0f;
    v->halfCycle = 0;
    v->fade = 0.0f;
    v->elapsedUnits = 0;
}

namespace
{
void processWholeCall(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
} // namespace

QZ_ProcessFunction QZ_Lfo::getProcessFunction(QZ_ProcessState* /*state*/)
{
    if (threeOutputs)
        return &QZ_Lfo::processThreeOutputs;
    if (routineSelector)
        return &QZ_Lfo::processTicks;
    // Only a voice's LFO has idle stretches to go on with; the global one takes the whole
    // call, which handles stretches too, without the check in front of it on every chunk.
    return perVoice ? &QZ_Lfo::processOneOutput : &processWholeCall;
}

bool QZ_Lfo::needsReferenceVoiceRun()
{
    const auto* g = static_cast<QZ_LfoGlobals*>(globalData);
    return g && g->trig == kSingle;
}

bool QZ_Lfo::drawsWhileRendering(const QZ_ProcessSlot& record, int /*voiceStride*/, std::uint32_t /*voiceMask*/)
{
    const auto* g = static_cast<const QZ_LfoGlobals*>(record.globalData);
    return !g || threeOutputs || g->threeOutputs || g->wave < 0 || g->wave > 5;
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
            // A reset starts the smoothing at rest, whatever the last rate left in it.
            resetSmoothing(*v);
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

void QZ_Lfo::forgetFadeReport()
{
    fadeReported.store(false);
}

double QZ_Lfo::baseIncrement(int sync, int units, double sampleRate, double tempo)
{
    const double seconds = 16.0 * units / sampleRate;
    if (sync < 0)
        return kCyclesPerSecond[(sync < -3 ? -3 : sync) + 3] * seconds;
    return kCyclesPerQuarter[sync > 23 ? 23 : sync] * seconds * tempo / 60.0;
}

std::atomic<bool> QZ_Lfo::plainLoopsFlag{false};
std::atomic<bool> QZ_Lfo::unheardSkipFlag{true};

void QZ_Lfo::useUnheardSkip(bool skip)
{
    unheardSkipFlag.store(skip, std::memory_order_relaxed);
}

int QZ_Lfo::getModDepthPort(int port)
{
    if (!perVoice)
        return -1;
    if (port == kDMS1)
        return kDMD1;
    if (port == kFMS1)
        return kFMD1;
    return -1;
}

void QZ_Lfo::usePlainLoops(bool plain)
{
    plainLoopsFlag.store(plain, std::memory_order_relaxed);
}

namespace
{
// The routine past an idle call: kept out of line, so that the idle call does not pay for its
// registers.
[[gnu::noinline]] void processWholeCall(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    auto& g = *static_cast<QZ_LfoGlobals*>(slot->globalData);
    const int u = *count;
    const int values = 4 * u;
    float* out = state->modBuffers + 16 * g.modBuffer + 4 * *start;
    QZ_AudioMan* manager = slot->object->getManager();
    const double sampleRate = moduleSampleRate(state);

    // 1. "single": every voice shares voice 0's record, which runs once per block.
    auto* record = static_cast<QZ_LfoVoice*>(slot->voiceData);
    const bool shared = g.perVoice && g.trig == QZ_Lfo::kSingle;
    if (shared)
    {
        out[values - 1] = sharedMeter(g);
        if (!claimSharedBlock(g, state))
            return;
        record = reinterpret_cast<QZ_LfoVoice*>(static_cast<char*>(slot->voiceData) - 4 * slot->voiceOffset);
    }
    QZ_LfoVoice& v = *record;
    const QZ_LfoScaled& scaled = scaledParameters(v, g);
    // Only a voice's own record has idle stretches: the global one skips the check. A stretch
    // already running was tried in processOneOutput, which came here because it could not go
    // on; only a new one starts here.
    if (g.perVoice && !shared && v.idle.calls == 0 && runIdleCall(v, g, slot, state, *start, u, sampleRate))
        return;
    if (v.idle.calls != 0)
        catchUpIdleCalls(v);
    const double offset = scaled.offset;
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
    const double increment = blockIncrement(v, g, state, *start, u, sampleRate);

    // 6. A note in "sync" mode takes the phase it would have had running since position 0.
    bool jumped = false;
    if (v.syncRequest)
    {
        v.syncRequest = 0;
        syncToSongPosition(v.phase, state, u, sampleRate, increment);
        jumped = true;
    }

    // 7-9. Phase, wave, polarity.
    v.phase = wrap(v.phase + increment);
    const double phi = wrap(v.phase + offset);
    float value = waveValue(v, g.wave, phi, manager, state);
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
                reportCompletedFade(v, delayUnits, sampleRate);
            }
        }
        if (g.fadeCurve == 0)
            value *= v.fade;
        else if (g.fadeCurve == 1)
            value *= v.fade * v.fade;
        const float depth = scaled.depth;
        value *= (1.0f - depth) + lastValueOf(state, g.dms1, *start, u) * depth;
    }

    // 11. Second-order 40 Hz smoothing towards a target that moves linearly to the value.
    if (jumped || fresh)
        v.target = value;
    const bool unread = !g.perVoice && !state->fullPaths && !isHeard(state, g.modBuffer);
    // Every reader scales the output by 0 (the oscillators' vibrato depths in the default
    // sound). The random waves are left out: their draws belong to what the loop does.
    const bool unheard = !unread && !shared && g.wave < 6 && values <= 64 && !state->fullPaths && QZ_Lfo::unheardSkip() &&
                         unheardThisChunk(state, g.modBuffer);
    if (!unheard && v.unheard.count != 0)
        catchUpUnheardCalls(v, g.smoothing);
    if (unread)
    {
        // Nobody reads the global output: its smoothing would be wasted. It rests on the value,
        // where the next listener's smoothing starts.
        out[values - 1] = value;
        v.smoothed = value;
        v.velocity = 0.0f;
    }
    else if (unheard)
    {
        skipUnheardCall(v, g.smoothing, perCallLength(value - v.target, values), values);
        std::fill_n(out, values, v.smoothed);
    }
    else if (value == 0.0f && v.target == 0.0f && v.smoothed == 0.0f && v.velocity == 0.0f)
    {
        // At rest at zero (a vibrato at depth 0): the smoothing would only write zeros.
        std::fill_n(out, values, 0.0f);
    }
    else
    {
        LfoSmoothing sm{v.target, v.smoothed, v.velocity};
        const float targetStep = perCallLength(value - v.target, values);
        if (QZ_Lfo::plainLoops())
            smoothPlain(sm, g.smoothing, targetStep, out, values);
        else
            smoothShort(sm, g.smoothing, targetStep, out, values);
        v.smoothed = sm.smoothed;
        v.velocity = sm.velocity;
    }
    v.target = value;

    // 12-13. Meter, and the news of a new cycle.
    showOnMeter(g, shared, slot, state, v.smoothed);
    if (phi < oldPhi)
        slot->object->sendMessage(0, QZ_ModuleMessage::kLfoCycleStarted, g.perVoice && !shared ? slot->voice : -1, nullptr);
}
} // namespace

void QZ_Lfo::processOneOutput(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    // Most calls of an unheard voice only go on with its idle stretch. In "single" voice 0's
    // record is the shared one, which another voice's thread may be running: the trigger first.
    auto& g = *static_cast<QZ_LfoGlobals*>(slot->globalData);
    auto& v = *static_cast<QZ_LfoVoice*>(slot->voiceData);
    if (g.trig != kSingle && v.idle.calls != 0 &&
        runIdleCall(v, g, slot, state, *start, *count, moduleSampleRate(state)))
        return;
    processWholeCall(start, count, slot, state);
}

namespace
{
// What the per-tick routines share for one block: the record to run, the phase step per tick
// and the per-voice fade and depth factors. False when a shared "single" record already ran
// this block (its values are then copied into the calling voice's buffers).
struct TickBlock
{
    QZ_LfoVoice* v;
    double step;
    float scale; // fade and depth
    bool shared;
};

bool beginTicks(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state, int outputs, TickBlock& b)
{
    auto& g = *static_cast<QZ_LfoGlobals*>(slot->globalData);
    const int u = *count;
    const double sampleRate = moduleSampleRate(state);
    b.v = static_cast<QZ_LfoVoice*>(slot->voiceData);
    b.shared = g.perVoice && g.trig == QZ_Lfo::kSingle;
    if (b.shared)
    {
        auto* first = reinterpret_cast<QZ_LfoVoice*>(static_cast<char*>(slot->voiceData) - 4 * slot->voiceOffset);
        if (!claimSharedBlock(g, state))
        {
            // The three-output buffers still hold the shared run's values.
            if (outputs == 1)
                for (int i = 0; i < 4 * u; ++i)
                    state->modBuffers[16 * g.modBuffer + 4 * *start + i] = first->sharedValues[4 * *start + i];
            return false;
        }
        b.v = first;
    }
    QZ_LfoVoice& v = *b.v;
    v.elapsedUnits += u;
    if (!g.perVoice && g.trig >= 1 && state->barInBlock && !g.threeOutputs)
        if (++v.barCount >= g.trig)
        {
            v.tickPhase = 0.0;
            v.barCount = 0;
            v.restarted = 1;
        }
    const double increment = blockIncrement(v, g, state, *start, u, sampleRate);
    if (v.syncRequest)
    {
        v.syncRequest = 0;
        syncToSongPosition(v.tickPhase, state, u, sampleRate, increment);
    }
    b.step = increment / (4.0 * u);
    b.scale = 1.0f;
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
                const double shape = g.fadeShape == 0 ? d * d * d : d;
                v.fade = static_cast<float>(std::fmin(v.fade + 4.0 * u / ((4.0 * shape + 1.0 / sampleRate) * sampleRate), 1.0));
                reportCompletedFade(v, delayUnits, sampleRate);
            }
        }
        if (g.fadeCurve == 0)
            b.scale = v.fade;
        else if (g.fadeCurve == 1)
            b.scale = v.fade * v.fade;
        const float depth = g.dmd1 / 100.0f;
        b.scale *= (1.0f - depth) + lastValueOf(state, g.dms1, *start, u) * depth;
    }
    return true;
}

// One tick's phase step; messages 68 at a cycle start (or a restart) and 69 at `half`.
bool advanceTick(QZ_ProcessSlot* slot, QZ_ProcessState* state, QZ_LfoVoice& v, double step, double half, int sample,
                 int voice)
{
    const double old = v.tickPhase;
    v.tickPhase += step;
    bool cycle = v.restarted != 0;
    v.restarted = 0;
    if (v.tickPhase >= 1.0)
    {
        v.tickPhase -= 1.0;
        cycle = true;
    }
    const std::uint64_t at = state->unitCounter * 16 + static_cast<std::uint64_t>(sample);
    if (cycle)
    {
        v.lastCycleSample = at;
        slot->object->sendMessage(0, QZ_ModuleMessage::kLfoCycleStarted, voice, nullptr);
    }
    else if (old < half && v.tickPhase >= half)
    {
        v.lastHalfSample = at;
        slot->object->sendMessage(0, QZ_ModuleMessage::kLfoHalfCycle, voice, nullptr);
    }
    return cycle;
}
} // namespace

void QZ_Lfo::processTicks(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    TickBlock b{};
    if (!beginTicks(start, count, slot, state, 1, b))
        return;
    auto& g = *static_cast<QZ_LfoGlobals*>(slot->globalData);
    QZ_LfoVoice& v = *b.v;
    const int voice = g.perVoice && !b.shared ? slot->voice : -1;
    float* out = state->modBuffers + 16 * g.modBuffer + 4 * *start;
    const double offset = g.phaseOffset / 100.0;
    float value = 0.0f;
    for (int i = 0; i < 4 * *count; ++i)
    {
        advanceTick(slot, state, v, b.step, 0.5, 16 * *start + 4 * i, voice);
        value = waveValue(v, g.wave, wrap(v.tickPhase + offset), slot->object->getManager(), state);
        if (g.polar == 1)
            value = (value + 1.0f) / 2.0f;
        value *= b.scale;
        out[i] = value;
        if (b.shared)
            v.sharedValues[4 * *start + i] = value;
    }
    showOnMeter(g, b.shared, slot, state, value);
}

void QZ_Lfo::processThreeOutputs(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    TickBlock b{};
    if (!beginTicks(start, count, slot, state, 3, b))
        return;
    auto& g = *static_cast<QZ_LfoGlobals*>(slot->globalData);
    QZ_LfoVoice& v = *b.v;
    QZ_AudioMan* manager = slot->object->getManager();
    const int voice = g.perVoice && !b.shared ? slot->voice : -1;
    float* tri = state->modBuffers + 16 * g.modBuffer + 4 * *start;
    float* sqr = tri + 16;
    float* rnd = tri + 32;
    const double s = std::fmin(std::fmax(g.sym / 100.0, 1e-6), 1.0 - 1e-6);
    for (int i = 0; i < 4 * *count; ++i)
    {
        if (advanceTick(slot, state, v, b.step, s, 16 * *start + 4 * i, voice))
        {
            v.previousRandom = v.nextRandom;
            v.nextRandom = manager ? manager->nextRandom(-1.0f, 1.0f, state) : 0.0f;
        }
        const double phi = v.tickPhase;
        float out[3];
        if (phi < s)
        {
            out[0] = static_cast<float>(2.0 * phi / s - 1.0);
            out[1] = -1.0f;
            out[2] = static_cast<float>(v.previousRandom + (v.nextRandom - v.previousRandom) * phi / s);
        }
        else
        {
            out[0] = static_cast<float>(1.0 - 2.0 * (phi - s) / (1.0 - s));
            out[1] = 1.0f;
            out[2] = v.nextRandom;
        }
        for (float& x : out)
        {
            if (g.polar == 1)
                x = (x + 1.0f) / 2.0f;
            x *= b.scale;
        }
        tri[i] = out[0];
        sqr[i] = out[1];
        rnd[i] = out[2];
        if (b.shared)
            v.sharedValues[4 * *start + i] = out[0];
    }
    showOnMeter(g, b.shared, slot, state, tri[4 * *count - 1]);
}
