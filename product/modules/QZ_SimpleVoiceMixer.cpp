// The voice mixer: its parameters, volume and pan gains, attack smoothing and mixing voices out.
#include "QZ_SimpleVoiceMixer.h"

#include "QZ_ModuleRate.h"
#include "QZ_PlatformCpu.h"
#include "QZ_ProcessState.h"
#include "QZ_SimpleVoiceMixerParams.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VoiceEvent.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// The inputs the gain targets were made from are these, bitwise (-0 and NaN differ). Field by
// field: the inputs were just gathered float by float, and a wider load spanning two of them
// would wait for their stores to drain.
bool sameInputs(const QZ_VoiceMixerGains& a, const QZ_VoiceMixerGains& b)
{
    auto same = [](float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); };
    return same(a.pan, b.pan) && same(a.panDepth, b.panDepth) && same(a.panSource, b.panSource) &&
           same(a.depthIsPan, b.depthIsPan) && same(a.vol, b.vol);
}

// The ramps a voice's mix carries from call to call.
struct MixRamps
{
    float amp, gainL, gainR, attackRamp;
};

// What a call mixes with: a value of amplitude and modulation per four samples, and the
// gains' steps per sample.
struct MixInputs
{
    const float* amplitude;
    const float* modulation;
    float modDepth, stepL, stepR;
    int values;
    float attackStep; // the attack ramp's rise per sample
};

// Where a delayed call's rows are (see mixDelayed): the last call's unit and this one's.
struct DelayedRows
{
    int delay, held, last;
    float *heldL, *heldR, *unitL, *unitR;
};

// A delayed call (see mixDelayed): add(outL, outR, fromL, fromR) adds sixteen samples of both
// channels, mix(toL, toR, lastL, lastR) mixes the call with its last unit into the rows. A held
// run longer than the delay meets the mix's first samples: it goes in first, as it always did.
// Otherwise the two never meet, and it goes in after the mix, while the mix's stores to this
// call's unit drain.
template <class Add, class Mix>
[[gnu::always_inline]] inline void delayedCall(const DelayedRows& w, float* outL, float* outR, Add&& add, Mix&& mix)
{
    const int d = w.delay;
    const bool first = w.held > d;
    if (first)
        add(outL, outR, w.heldL + 16 - w.held, w.heldR + 16 - w.held);
    mix(outL + d, outR + d, w.unitL - w.last, w.unitR - w.last);
    if (!first)
        add(outL, outR, w.heldL + 16 - w.held, w.heldR + 16 - w.held);
    add(outL + w.last, outR + w.last, w.unitL - d, w.unitR - d);
}

// Where a call's samples go: with tail, its last unit (four values) goes to lastL and lastR
// instead, both indexed by the sample as out is.
template <bool tail>
constexpr int mixParts = tail ? 2 : 1;

template <bool tail>
int partEnd(int part, int values)
{
    return tail && part == 0 ? values - 4 : values;
}

// Runs unit(j, outL, outR, put) for a call's values j, `step` at a time: into the channels at
// toL and toR, but with tail the last unit's into the rows at lastL and lastR, put there as
// it is. All four are indexed by the call's sample.
template <bool tail, int step = 1, class Unit>
[[gnu::always_inline]] inline void forEachValue(int values, float* toL, float* toR, float* lastL, float* lastR,
                                                Unit&& unit)
{
    int j = 0;
    for (int part = 0; part < mixParts<tail>; ++part)
    {
        const bool put = tail && part == 1;
        float* outL = part ? lastL : toL;
        float* outR = part ? lastR : toR;
        for (; j < partEnd<tail>(part, values); j += step)
            unit(j, outL, outR, put);
    }
}

// The plain loop: every ramp advances by its step sample after sample. The reference of mixLanes.
template <bool stereo, bool tail = false>
void mixPlain(MixRamps& r, const MixInputs& m, float* inL, float* inR, float* toL, float* toR,
              float* lastL = nullptr, float* lastR = nullptr)
{
    float amp = r.amp;
    float gainL = r.gainL;
    float gainR = r.gainR;
    float attackRamp = r.attackRamp;
    forEachValue<tail>(m.values, toL, toR, lastL, lastR, [&](int j, float* outL, float* outR, bool put) {
        const float target = (1.0f + m.modulation[j] * m.modDepth) * m.amplitude[j];
        const float ampStep = (target - amp) / 4.0f;
        for (int n = 4 * j; n < 4 * j + 4; ++n)
        {
            amp += ampStep;
            gainL += m.stepL;
            gainR += m.stepR;
            if (attackRamp < 1.0f)
            {
                const float raised = attackRamp + m.attackStep;
                attackRamp = raised < 1.0f ? raised : 1.0f;
            }
            const float a = amp * attackRamp;
            if (stereo)
            {
                outL[n] = (put ? 0.0f : outL[n]) + gainL * a * inL[n];
                outR[n] = (put ? 0.0f : outR[n]) + gainR * a * inR[n];
                inL[n] = 0.0f;
                inR[n] = 0.0f;
            }
            else
            {
                const float x = inL[n];
                outL[n] = (put ? 0.0f : outL[n]) + gainL * a * x;
                outR[n] = (put ? 0.0f : outR[n]) + gainR * a * x;
                inL[n] = 0.0f;
            }
        }
    });
    r = {amp, gainL, gainR, attackRamp};
}

#if defined(__SSE2__)
// Four samples of a voice into the channels at n, the voice's buffers cleared behind them.
template <bool stereo>
inline void mixFour(int n, __m128 gainL, __m128 gainR, __m128 a, float* inL, float* inR, float* outL, float* outR,
                    bool put = false)
{
    const __m128 xL = _mm_loadu_ps(inL + n);
    const __m128 xR = stereo ? _mm_loadu_ps(inR + n) : xL;
    const __m128 toL = _mm_mul_ps(_mm_mul_ps(gainL, a), xL);
    const __m128 toR = _mm_mul_ps(_mm_mul_ps(gainR, a), xR);
    _mm_storeu_ps(outL + n, put ? toL : _mm_add_ps(_mm_loadu_ps(outL + n), toL));
    _mm_storeu_ps(outR + n, put ? toR : _mm_add_ps(_mm_loadu_ps(outR + n), toR));
    _mm_storeu_ps(inL + n, _mm_setzero_ps());
    if (stereo)
        _mm_storeu_ps(inR + n, _mm_setzero_ps());
}

#if defined(__x86_64__) || defined(__i386__)
#define QZ_MIXER_WIDE_LANES 1
#define QZ_WIDE [[gnu::target("avx")]]
// The steady call of mixLanes eight samples at a time: the targets four values at a time,
// then two values' groups in one register, the same operations lane for lane. values is a
// multiple of 4 (whole units). Returns the amplitude the call ends on.
template <bool stereo, bool tail = false>
QZ_WIDE float mixSteadyWide(float amp, const MixInputs& m, __m128 gainL4, __m128 gainR4, float* inL, float* inR,
                            float* toL, float* toR, float* lastL, float* lastR)
{
    alignas(16) float targets[64];
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 depth = _mm_set1_ps(m.modDepth);
    for (int j = 0; j < m.values; j += 4)
        _mm_store_ps(targets + j,
                     _mm_mul_ps(_mm_add_ps(one, _mm_mul_ps(_mm_loadu_ps(m.modulation + j), depth)),
                                _mm_loadu_ps(m.amplitude + j)));
    const __m256 quarters = _mm256_setr_ps(0.25f, 0.5f, 0.75f, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f);
    const __m256 gainL = _mm256_insertf128_ps(_mm256_castps128_ps256(gainL4), gainL4, 1);
    const __m256 gainR = _mm256_insertf128_ps(_mm256_castps128_ps256(gainR4), gainR4, 1);
    const __m256 zero = _mm256_setzero_ps();
    // Eight lanes in the lambda too, or it would not go inline.
    const auto group = [&](int j, float* outL, float* outR, bool put) __attribute__((target("avx"))) {
        const float d0 = targets[j] - amp;
        const float amp1 = amp + d0;
        const float d1 = targets[j + 1] - amp1;
        const __m256 from = _mm256_insertf128_ps(_mm256_set1_ps(amp), _mm_set1_ps(amp1), 1);
        const __m256 by = _mm256_insertf128_ps(_mm256_set1_ps(d0), _mm_set1_ps(d1), 1);
        const __m256 a = _mm256_add_ps(from, _mm256_mul_ps(by, quarters));
        amp = amp1 + d1;
        const int n = 4 * j;
        const __m256 xL = _mm256_loadu_ps(inL + n);
        const __m256 xR = stereo ? _mm256_loadu_ps(inR + n) : xL;
        const __m256 mixL = _mm256_mul_ps(_mm256_mul_ps(gainL, a), xL);
        const __m256 mixR = _mm256_mul_ps(_mm256_mul_ps(gainR, a), xR);
        _mm256_storeu_ps(outL + n, put ? mixL : _mm256_add_ps(_mm256_loadu_ps(outL + n), mixL));
        _mm256_storeu_ps(outR + n, put ? mixR : _mm256_add_ps(_mm256_loadu_ps(outR + n), mixR));
        _mm256_storeu_ps(inL + n, zero);
        if (stereo)
            _mm256_storeu_ps(inR + n, zero);
    };
    forEachValue<tail, 2>(m.values, toL, toR, lastL, lastR, group);
    return amp;
}

// Sixteen samples of both channels added in, eight at a time.
QZ_WIDE inline void addSixteenWide(float* outL, float* outR, const float* fromL, const float* fromR)
{
    for (int k = 0; k < 16; k += 8)
    {
        _mm256_storeu_ps(outL + k, _mm256_add_ps(_mm256_loadu_ps(outL + k), _mm256_loadu_ps(fromL + k)));
        _mm256_storeu_ps(outR + k, _mm256_add_ps(_mm256_loadu_ps(outR + k), _mm256_loadu_ps(fromR + k)));
    }
}

// mixDelayed's steady call in eight lanes throughout, the adds around the mix and the mix
// itself in one routine: the same sums in the same order.
template <bool stereo>
[[gnu::flatten]] QZ_WIDE float mixDelayedSteadyWide(float amp, const MixInputs& m, __m128 gainL, __m128 gainR,
                                                    float* inL, float* inR, float* outL, float* outR,
                                                    const DelayedRows& w)
{
    delayedCall(
        w, outL, outR,
        [](float* toL, float* toR, const float* fromL, const float* fromR)
            __attribute__((target("avx"))) { addSixteenWide(toL, toR, fromL, fromR); },
        [&](float* toL, float* toR, float* lastL, float* lastR) __attribute__((target("avx"))) {
            amp = mixSteadyWide<stereo, true>(amp, m, gainL, gainR, inL, inR, toL, toR, lastL, lastR);
        });
    return amp;
}
#undef QZ_WIDE
#endif

// Whether the processor runs the eight-lane steady path, asked once as the library loads.
const bool kWideMixRuns =
#if defined(QZ_MIXER_WIDE_LANES)
    QZ_Platform::cpuRunsAvx();
#else
    false;
#endif
std::atomic<bool> wideMixWanted{true};

// A held voice's usual call: the attack over, the gains steady.
inline bool steadyCall(const MixRamps& r, const MixInputs& m)
{
    return m.stepL == 0.0f && m.stepR == 0.0f && r.attackRamp >= 1.0f && m.values > 0;
}

// Whether a steady call runs in eight lanes.
inline bool wideSteadyRuns(const MixInputs& m)
{
    return kWideMixRuns && wideMixWanted.load(std::memory_order_relaxed) && m.values % 4 == 0 && m.values <= 64;
}

// The ramps after a steady call that ended on amplitude amp.
inline void finishSteady(MixRamps& r, const MixInputs& m, float amp)
{
    const float last = static_cast<float>(4 * m.values);
    r.amp = amp;
    r.gainL += last * m.stepL;
    r.gainR += last * m.stepR;
    r.attackRamp = 1.0f;
}

#if defined(__SSE2__)
// A steady call's gains in the four lanes of a group: the start plus one to four zero steps.
inline void steadyGains(const MixRamps& r, const MixInputs& m, __m128& gainL, __m128& gainR)
{
    const __m128 counts = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
    gainL = _mm_add_ps(_mm_set1_ps(r.gainL), _mm_mul_ps(_mm_set1_ps(m.stepL), counts));
    gainR = _mm_add_ps(_mm_set1_ps(r.gainR), _mm_mul_ps(_mm_set1_ps(m.stepR), counts));
}
#endif

// Four samples per step: the ramps at sample n are their start plus (n + 1) steps, taken at
// once rather than added one by one, so no sample waits on the one before it; the amplitude
// moves a quarter of the way to each value per sample. The attack ramp moves in exact steps
// of 1/64 from 0 or 1, so its lanes are the plain loop's values.
template <bool stereo, bool tail = false>
void mixLanes(MixRamps& r, const MixInputs& m, float* inL, float* inR, float* toL, float* toR,
              float* lastL = nullptr, float* lastR = nullptr)
{
    const __m128 counts = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 startL = _mm_set1_ps(r.gainL);
    const __m128 startR = _mm_set1_ps(r.gainR);
    const __m128 stepL = _mm_set1_ps(m.stepL);
    const __m128 stepR = _mm_set1_ps(m.stepR);
    __m128 index = counts; // samples since the call's start, plus one
    __m128 attack =
        _mm_min_ps(_mm_add_ps(_mm_set1_ps(r.attackRamp), _mm_mul_ps(counts, _mm_set1_ps(m.attackStep))), one);
    const __m128 attackStep = _mm_set1_ps(4.0f * m.attackStep);
    const __m128 quarters = _mm_setr_ps(0.25f, 0.5f, 0.75f, 1.0f);
    float amp = r.amp;
    // A held voice's usual call: the attack over, the gains steady. Its gains are the same in
    // every group (the start plus a zero increment) and its attack is 1, which leaves the amplitude
    // as it is: both leave the loop, the bits stay.
    if (steadyCall(r, m))
    {
        __m128 gainL, gainR;
        steadyGains(r, m, gainL, gainR);
#if defined(QZ_MIXER_WIDE_LANES)
        if (wideSteadyRuns(m))
            amp = mixSteadyWide<stereo, tail>(amp, m, gainL, gainR, inL, inR, toL, toR, lastL, lastR);
        else
#endif
            forEachValue<tail>(m.values, toL, toR, lastL, lastR, [&](int j, float* outL, float* outR, bool put) {
                const float target = (1.0f + m.modulation[j] * m.modDepth) * m.amplitude[j];
                const __m128 a = _mm_add_ps(_mm_set1_ps(amp), _mm_mul_ps(_mm_set1_ps(target - amp), quarters));
                amp = amp + (target - amp);
                mixFour<stereo>(4 * j, gainL, gainR, a, inL, inR, outL, outR, put);
            });
        finishSteady(r, m, amp);
        return;
    }
    forEachValue<tail>(m.values, toL, toR, lastL, lastR, [&](int j, float* outL, float* outR, bool put) {
        // The amplitude's last lane is amp + (target - amp), the next value's start: the
        // values wait on each other by two additions only.
        const float target = (1.0f + m.modulation[j] * m.modDepth) * m.amplitude[j];
        const __m128 amps = _mm_add_ps(_mm_set1_ps(amp), _mm_mul_ps(_mm_set1_ps(target - amp), quarters));
        amp = amp + (target - amp);
        const __m128 a = _mm_mul_ps(amps, attack);
        const __m128 gainL = _mm_add_ps(startL, _mm_mul_ps(stepL, index));
        const __m128 gainR = _mm_add_ps(startR, _mm_mul_ps(stepR, index));
        mixFour<stereo>(4 * j, gainL, gainR, a, inL, inR, outL, outR, put);
        index = _mm_add_ps(index, _mm_set1_ps(4.0f));
        attack = _mm_min_ps(_mm_add_ps(attack, attackStep), one);
    });
    const float last = static_cast<float>(4 * m.values);
    r.amp = amp;
    if (m.values > 0)
    {
        r.gainL += last * m.stepL;
        r.gainR += last * m.stepR;
        // std::fmin(raised, 1) inline: the library call would cost every call; a NaN gives 1
        // and -0 stays, as there.
        const float raised = r.attackRamp + last * m.attackStep;
        r.attackRamp = raised < 1.0f ? raised : 1.0f;
    }
}
#else
template <bool stereo, bool tail = false>
void mixLanes(MixRamps& r, const MixInputs& m, float* inL, float* inR, float* outL, float* outR,
              float* lastL = nullptr, float* lastR = nullptr)
{
    mixPlain<stereo, tail>(r, m, inL, inR, outL, outR, lastL, lastR);
}
#endif

// The gain targets of a set of inputs.
void gainTargets(QZ_VoiceMixerGains& t)
{
    float pan = t.pan + t.panDepth * t.panSource;
    if (t.depthIsPan != 0.0f)
        pan = t.panDepth;
    pan = std::fmin(std::fmax(pan, -100.0f), 100.0f);
    const float p = pan * 0.005f + 0.5f;
    const float volume = t.vol / 100.0f;
    t.left = std::sqrt(1.0f - p) * volume;
    t.right = std::sqrt(p) * volume;
}

QZ_VoiceMixerGains gainInputs(const QZ_VoiceMixerGlobals& g, const QZ_ProcessState* state, int firstValue)
{
    return {g.pan,
            g.panDpt,
            state->modBuffers[16 * sourceBuffer(state, g.panSrc) + firstValue],
            g.panFromDepth && g.panSrc == 0 ? 1.0f : 0.0f,
            g.vol,
            0.0f,
            0.0f};
}

// What every voice of a call shares (see QZ_CallValues): the buffers it reads, the modulation
// depth, and the gain targets while the pan source is one no voice keeps.
struct MixShared
{
    int ampBuffer;
    int modBuffer;
    float modDepth;
    bool targetsShared;
    QZ_VoiceMixerGains targets;
};

[[gnu::noinline]] void fillShared(MixShared& c, const QZ_CallValues& lent, const QZ_VoiceMixerGlobals& g,
                                  const QZ_ProcessState* state, int firstValue)
{
    c.ampBuffer = amplitudeBuffer(state, g.vca);
    c.modBuffer = sourceBuffer(state, g.modSrc);
    c.modDepth = g.modDpt / 100.0f;
    c.targetsShared = lent.sharedSource(sourceBuffer(state, g.panSrc));
    if (c.targetsShared)
    {
        c.targets = gainInputs(g, state, firstValue);
        gainTargets(c.targets);
    }
}

const MixShared* sharedValues(QZ_ProcessSlot* slot, const QZ_VoiceMixerGlobals& g, const QZ_ProcessState* state,
                              int start, int count)
{
    QZ_CallValues* lent = slot->callValues;
    if (!lent)
        return nullptr;
    auto& c = lent->as<MixShared>();
    if (!lent->filledFor(start, count))
    {
        fillShared(c, *lent, g, state, 4 * start);
        lent->start = start;
        lent->count = count;
    }
    return &c;
}

template <bool stereo, bool tail = false>
void mixCall(MixRamps& r, const MixInputs& m, float* inL, float* inR, float* outL, float* outR,
             float* lastL = nullptr, float* lastR = nullptr)
{
    if (QZ_SimpleVoiceMixer::plainLoops())
        mixPlain<stereo, tail>(r, m, inL, inR, outL, outR, lastL, lastR);
    else
        mixLanes<stereo, tail>(r, m, inL, inR, outL, outR, lastL, lastR);
}

// Sixteen samples added into a channel.
inline void addSixteen(float* out, const float* from)
{
#if defined(__SSE2__)
    for (int k = 0; k < 16; k += 4)
        _mm_storeu_ps(out + k, _mm_add_ps(_mm_loadu_ps(out + k), _mm_loadu_ps(from + k)));
#else
    for (int k = 0; k < 16; ++k)
        out[k] += from[k];
#endif
}

// A note between two units' starts: the call mixed straight into the channels `delay` samples
// on, but for its last unit, whose last `delay` samples would land past the call's end: that
// unit goes into the voice's rows, and its first samples into the channels from there. The
// rows' zeros around each unit make both adds whole sixteens at a shifted start, so no count
// of samples is looped over. The units of two calls take turns in two places: the last call's
// last `held` samples (a changed delay, a note started anew, gives out what the old one held)
// go in from the other place after the mix, while its stores to this one drain (a load across
// two stores waits for both).
template <bool stereo>
void mixDelayed(QZ_VoiceMixerVoice& v, MixRamps& r, const MixInputs& m, float* inL, float* inR, float* outL,
                float* outR, int samples)
{
    const int d = v.delay;
    const int last = samples - 16;
    const int turn = v.heldTurn;
    float* const heldL = v.heldRows + QZ_VoiceMixerVoice::heldUnit(turn);
    float* const heldR = heldL + QZ_VoiceMixerVoice::kHeldChannel;
    float* const unitL = v.heldRows + QZ_VoiceMixerVoice::heldUnit(turn ^ 1);
    float* const unitR = unitL + QZ_VoiceMixerVoice::kHeldChannel;
    const DelayedRows rows{d, v.held, last, heldL, heldR, unitL, unitR};
    v.held = d;
    v.heldTurn = turn ^ 1;
#if defined(QZ_MIXER_WIDE_LANES)
    if (!QZ_SimpleVoiceMixer::plainLoops() && steadyCall(r, m) && wideSteadyRuns(m))
    {
        __m128 gainL, gainR;
        steadyGains(r, m, gainL, gainR);
        finishSteady(r, m, mixDelayedSteadyWide<stereo>(r.amp, m, gainL, gainR, inL, inR, outL, outR, rows));
        return;
    }
#endif
    delayedCall(
        rows, outL, outR,
        [](float* toL, float* toR, const float* fromL, const float* fromR) {
            addSixteen(toL, fromL);
            addSixteen(toR, fromR);
        },
        [&](float* toL, float* toR, float* lastL, float* lastR) {
            mixCall<stereo, true>(r, m, inL, inR, toL, toR, lastL, lastR);
        });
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

    const MixShared* shared = sharedValues(slot, g, state, *start, u);

    // 1-2. Pan and channel gains.
    const QZ_VoiceMixerGains* targets = shared && shared->targetsShared ? &shared->targets : nullptr;
    if (!targets)
    {
        const QZ_VoiceMixerGains in = gainInputs(g, state, firstValue);
        if (!sameInputs(in, v.targets))
        {
            v.targets = in;
            gainTargets(v.targets);
        }
        targets = &v.targets;
    }
    const float targetL = targets->left;
    const float targetR = targets->right;

    // 3. Amplitude source and modulation.
    const int ampBuffer = shared ? shared->ampBuffer : amplitudeBuffer(state, g.vca);
    const float* amplitude = modBuffers + 16 * ampBuffer + firstValue;
    const float* modulation =
        modBuffers + 16 * (shared ? shared->modBuffer : sourceBuffer(state, g.modSrc)) + firstValue;
    const float modDepth = shared ? shared->modDepth : g.modDpt / 100.0f;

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
        const float step = static_cast<float>(u) / QZ_SimpleVoiceMixer::stopUnits(state) / static_cast<float>(values);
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
    // The gains reach their targets where the engine's 64-sample chunk ends: a chunk the host's
    // block cut short ramps as the whole one would.
    const int ramp = samples + (*start + u == state->chunkUnits ? 16 * state->gridRest : 0);
    const float stepL = perCallLength(targetL - v.gainL, ramp);
    const float stepR = perCallLength(targetR - v.gainR, ramp);

    float* inL = state->workArea + 64 * (slot->inputChannel + g.voiceSource) + firstSample;
    float* inR = stereo ? inL + 64 : inL;
    float* outL = state->workArea + 64 * g.outputChannel + firstSample;
    float* outR = outL + 64;

    // 10-11. Amplitude per four samples, reaching each value's target on its fourth sample.
    // The ramps run in locals: the channel buffers may alias the voice record, so its fields
    // would be reloaded after every store.
    MixRamps r{v.amp, v.gainL, v.gainR, v.attackRamp};
    const MixInputs mi{amplitude, modulation, modDepth, stepL, stepR, values,
                       r.attackRamp < 1.0f ? QZ_SimpleVoiceMixer::attackStep(state) : 0.0f};
    if (v.delay != 0 || v.held != 0)
        mixDelayed<stereo>(v, r, mi, inL, inR, outL, outR, samples);
    else
        mixCall<stereo>(r, mi, inL, inR, outL, outR);
    v.amp = r.amp;
    v.gainL = r.gainL;
    v.gainR = r.gainR;
    v.attackRamp = r.attackRamp;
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

int QZ_SimpleVoiceMixer::getModDepthPort(int port)
{
    using namespace QZ_SimpleVoiceMixerParams;
    if (port == kModSrc)
        return kModDpt;
    if (port == kPanSrc)
        return kPanDpt;
    return -1;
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
                                           QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_VoiceMixerVoice* v = voiceRecord(voice);
    if (!v)
        return;
    if (code == kVoiceStart)
    {
        v->noteStart = 1;
        v->stopCountdown = 0;
        // What an earlier note held back still comes out at the next call.
        v->delay = std::clamp(state ? state->voiceStartOffset : 0, 0, 15);
    }
    else if (code == kVoiceStop)
    {
        v->stopCountdown = static_cast<std::int32_t>(std::ceil(stopUnits(state)));
        v->stopGain = 1.0f;
    }
}

float QZ_SimpleVoiceMixer::stopUnits(const QZ_ProcessState* state)
{
    return static_cast<float>(kStopUnits) * (moduleSampleRate(state) / kVoicedSampleRate);
}

float QZ_SimpleVoiceMixer::attackStep(const QZ_ProcessState* state)
{
    // A power of two: the ramp's lanes, start plus n steps, are then the plain loop's sums.
    float ratio = moduleSampleRate(state) / kVoicedSampleRate;
    float step = 1.0f / 64.0f;
    for (int i = 0; i < 6 && ratio > 1.41421356f; ++i)
    {
        ratio *= 0.5f;
        step *= 0.5f;
    }
    for (int i = 0; i < 6 && ratio < 0.70710678f; ++i)
    {
        ratio *= 2.0f;
        step *= 2.0f;
    }
    return step;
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

std::atomic<bool> QZ_SimpleVoiceMixer::plainLoopsFlag{false};

void QZ_SimpleVoiceMixer::usePlainLoops(bool plain)
{
    plainLoopsFlag.store(plain, std::memory_order_relaxed);
}

void QZ_SimpleVoiceMixer::useWideLanes(bool wide)
{
    wideMixWanted.store(wide, std::memory_order_relaxed);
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
