// The effect unit: its parameters, delay memory for the rate, and the chorus, delay and reverb routines.
#include "CombSynFX.h"

#include "CombPrimitives.h"
#include "CombSynFXParams.h"
#include "CombSynOsc.h"
#include "QZ_AudioMan.h"
#include "QZ_PlatformCpu.h"
#include "QZ_PlatformZeroedPages.h"
#include "QZ_FloatRows.h"
#include "QZ_ModuleRate.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VoiceEvent.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

namespace
{
using namespace CombSynFXParams;

QZ_ParameterInfo gRecords[kNumPorts];

struct Builder
{
    Builder() { buildRecords(kRows, gRecords); }
} const gBuilder;

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Flags that another thread may raise while the audio thread reads them.
std::int32_t loadFlag(std::int32_t& flag)
{
    return std::atomic_ref<std::int32_t>(flag).load(std::memory_order_acquire);
}
void storeFlag(std::int32_t& flag, std::int32_t value)
{
    std::atomic_ref<std::int32_t>(flag).store(value, std::memory_order_release);
}

float wrapPhase(float phi)
{
    return phi - std::floor(phi);
}

// The LFO's triangle |2 phi - 1| at a phase wrapped into [0, 1).
float tri(float phi)
{
    return std::fabs(2.0f * wrapPhase(phi) - 1.0f);
}

// What every routine shares: channels, block length, the LFO and the output stage.
struct Frame
{
    CombSynFXGlobals& g;
    CombSynFXVoice& v;
    float* inL;
    float* inR;
    float* outL;
    float* outR;
    int samples;
    float invN;
    float sampleRate;
    float dcCoefficient; // 1 - 126 / rate
    float mix;
    bool excite;

    // Whether the input block is silent and the phaser stages and the output DC blocker hold
    // zeros, so that the block's output is silence too. // audio thread
    bool atRest() const
    {
        // Whole-row tests: vector code, no branch per sample.
        return v.outDcInL == 0.0f && v.outDcOutL == 0.0f && v.outDcInR == 0.0f && v.outDcOutR == 0.0f &&
               QZ_FloatRows::allZero(v.phaser, 32) && QZ_FloatRows::allZero(inL, samples) &&
               QZ_FloatRows::allZero(inR, samples);
    }

    // Dry/wet mix, then the output DC blocker. // audio thread
    void output(int i, float wetL, float wetR)
    {
        const float oL = inL[i] + (wetL - inL[i]) * mix;
        const float oR = inR[i] + (wetR - inR[i]) * mix;
        const float yL = (oL - v.outDcInL) + dcCoefficient * v.outDcOutL;
        const float yR = (oR - v.outDcInR) + dcCoefficient * v.outDcOutR;
        v.outDcInL = oL;
        v.outDcOutL = yL;
        v.outDcInR = oR;
        v.outDcOutR = yR;
        outL[i] = yL;
        outR[i] = yR;
    }

    // output() over the block (a multiple of 4 samples), four at a time: within a group the
    // DC blocker's outputs are fixed sums of the group's differences and the output before it,
    // so only one step a group is a chain; the two channels' chains side by side. // audio thread
    void outputGroups(const float* wetL, const float* wetR)
    {
        const float d = dcCoefficient;
        const __m128 m = _mm_set1_ps(mix);
        const __m128 d1 = _mm_set1_ps(d);
        const __m128 d2 = _mm_set1_ps(d * d);
        const __m128 powers = _mm_setr_ps(d, d * d, d * d * d, d * d * d * d);
        struct Channel
        {
            const float* in;
            const float* wet;
            float* out;
            __m128 before; // the input before the group
            __m128 y;      // the output before the group, in every lane
        };
        Channel channels[2] = {{inL, wetL, outL, _mm_set1_ps(v.outDcInL), _mm_set1_ps(v.outDcOutL)},
                               {inR, wetR, outR, _mm_set1_ps(v.outDcInR), _mm_set1_ps(v.outDcOutR)}};
        for (int i = 0; i < samples; i += 4)
            for (Channel& c : channels)
            {
                const __m128 x = _mm_loadu_ps(c.in + i);
                const __m128 o = _mm_add_ps(x, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(c.wet + i), x), m));
                // o shifted by one sample, the previous group's last in front.
                const __m128 shifted = _mm_shuffle_ps(_mm_shuffle_ps(c.before, o, 0x0F), o, 0x98);
                const __m128 w = _mm_sub_ps(o, shifted);
                // Prefix sums of w weighted by powers of d: lane j = sum over k <= j of d^(j-k) w_k.
                const __m128 w1 = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(w), 4));
                const __m128 z1 = _mm_add_ps(w, _mm_mul_ps(d1, w1));
                const __m128 z2 = _mm_add_ps(z1, _mm_mul_ps(d2, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(z1), 8))));
                c.y = _mm_add_ps(z2, _mm_mul_ps(powers, _mm_shuffle_ps(c.y, c.y, 0xFF)));
                _mm_storeu_ps(c.out + i, c.y);
                c.before = o;
            }
        auto last = [](__m128 x) { return _mm_cvtss_f32(_mm_shuffle_ps(x, x, 0xFF)); };
        v.outDcInL = last(channels[0].before);
        v.outDcOutL = last(channels[0].y);
        v.outDcInR = last(channels[1].before);
        v.outDcOutR = last(channels[1].y);
    }
};

// The phaser four samples at a time. Its stages are linear with one coefficient per call,
// so a group's four outputs and the state it ends in are fixed sums of the state it starts
// in and its four inputs; the per-sample chain through the four stages and the feedback
// becomes independent products. Terms of a sum: the fed-back output, the first stage's input,
// the four stage outputs, then the four inputs (two lanes spare).
constexpr int kPhaserTerms = 10;

struct PhaserForm
{
    __m128 t[3];
};

// One row per term, 1 in its own lane.
struct PhaserUnits
{
    alignas(16) float rows[kPhaserTerms][12];
    constexpr PhaserUnits() : rows{}
    {
        for (int i = 0; i < kPhaserTerms; ++i)
            rows[i][i] = 1.0f;
    }
};
constexpr PhaserUnits kPhaserUnits;

// Lane i of out[j]: the share of term j in the group's output i; lanes of state[j]: its share
// in the first stage's input and stage outputs 1 to 3 at the group's end.
struct PhaserGroup
{
    __m128 out[12];
    __m128 state[12];
};

// Rows of four forms to columns of terms.
void phaserColumns(const PhaserForm& r0, const PhaserForm& r1, const PhaserForm& r2, const PhaserForm& r3,
                   __m128 (&columns)[12])
{
    for (int j = 0; j < 3; ++j)
    {
        __m128 c0 = r0.t[j];
        __m128 c1 = r1.t[j];
        __m128 c2 = r2.t[j];
        __m128 c3 = r3.t[j];
        _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
        columns[4 * j] = c0;
        columns[4 * j + 1] = c1;
        columns[4 * j + 2] = c2;
        columns[4 * j + 3] = c3;
    }
}

// The j-th four terms of a unit form: term `index` alone.
__m128 phaserUnit(int index, int j)
{
    return _mm_load_ps(kPhaserUnits.rows[index] + 4 * j);
}

// Both channels' groups. Terms never mix across a form's three vectors, so each vector runs
// through the samples and stages on its own: the six chains (two channels, three vectors) side
// by side, each a chain of sixteen stage updates that would otherwise wait on each other.
void buildPhaserGroups(const float (&coefficient)[2], float feedback, PhaserGroup (&groups)[2])
{
    constexpr int kForms = 3;
    const __m128 g = _mm_set1_ps(feedback);
    const __m128 a[2] = {_mm_set1_ps(coefficient[0]), _mm_set1_ps(coefficient[1])};
    PhaserForm outs[2][4];
    PhaserForm ends[2][4]; // the first stage's input, then stage outputs 1 to 3
    __m128 y[2][kForms][4];
    __m128 firstIn[2][kForms];
    __m128 fed[2][kForms];
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < kForms; ++j)
        {
            fed[c][j] = phaserUnit(0, j);
            firstIn[c][j] = phaserUnit(1, j);
            for (int k = 0; k < 4; ++k)
                y[c][j][k] = phaserUnit(2 + k, j);
        }
    for (int i = 0; i < 4; ++i)
    {
        __m128 x[2][kForms];
        __m128 previousIn[2][kForms];
        __m128 in[2][kForms];
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < kForms; ++j)
            {
                x[c][j] = _mm_add_ps(phaserUnit(6 + i, j), _mm_mul_ps(g, fed[c][j]));
                // Each stage's previous input is the previous output of the stage before it.
                previousIn[c][j] = firstIn[c][j];
                in[c][j] = x[c][j];
            }
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 2; ++c)
                for (int j = 0; j < kForms; ++j)
                {
                    const __m128 out =
                        _mm_add_ps(_mm_mul_ps(a[c], _mm_sub_ps(in[c][j], y[c][j][k])), previousIn[c][j]);
                    previousIn[c][j] = y[c][j][k];
                    y[c][j][k] = out;
                    in[c][j] = out;
                }
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < kForms; ++j)
            {
                firstIn[c][j] = x[c][j];
                fed[c][j] = y[c][j][3];
                outs[c][i].t[j] = y[c][j][3];
            }
    }
    for (int c = 0; c < 2; ++c)
    {
        for (int j = 0; j < kForms; ++j)
        {
            ends[c][0].t[j] = firstIn[c][j];
            for (int k = 0; k < 3; ++k)
                ends[c][k + 1].t[j] = y[c][j][k];
        }
        phaserColumns(outs[c][0], outs[c][1], outs[c][2], outs[c][3], groups[c].out);
        phaserColumns(ends[c][0], ends[c][1], ends[c][2], ends[c][3], groups[c].state);
    }
}

// Sum over the terms in a tree, so the group-to-group chain stays short.
__m128 phaserSum(const __m128 (&c)[12], const __m128 (&term)[kPhaserTerms])
{
    __m128 p[kPhaserTerms];
    for (int j = 0; j < kPhaserTerms; ++j)
        p[j] = _mm_mul_ps(term[j], c[j]);
    const __m128 state = _mm_add_ps(_mm_add_ps(_mm_add_ps(p[0], p[1]), _mm_add_ps(p[2], p[3])), _mm_add_ps(p[4], p[5]));
    const __m128 input = _mm_add_ps(_mm_add_ps(p[6], p[7]), _mm_add_ps(p[8], p[9]));
    return _mm_add_ps(state, input);
}

// One channel's phaser four samples at a time: s as in the voice record (fed-back output, then
// input and output per stage). A stage's input is the output of the stage before, so s[3], s[5]
// and s[7] hold what s[2], s[4] and s[6] do.
struct PhaserRun
{
    const PhaserGroup& group;
    float* s;
    const float* in;
    float* wet;
    __m128 term[kPhaserTerms];
    __m128 stages;
    __m128 last;

    PhaserRun(const PhaserGroup& g, float* state, const float* input, float* output)
        : group(g), s(state), in(input), wet(output)
    {
        term[0] = _mm_set1_ps(s[0]);
        stages = _mm_setr_ps(s[1], s[2], s[4], s[6]);
        last = _mm_set1_ps(s[8]);
    }

    void step(int i)
    {
        const __m128 x = _mm_loadu_ps(in + i);
        term[1] = QZ_STD::sseSelectLane(stages, 0);
        term[2] = QZ_STD::sseSelectLane(stages, 1);
        term[3] = QZ_STD::sseSelectLane(stages, 2);
        term[4] = QZ_STD::sseSelectLane(stages, 3);
        term[5] = last;
        term[6] = QZ_STD::sseSelectLane(x, 0);
        term[7] = QZ_STD::sseSelectLane(x, 1);
        term[8] = QZ_STD::sseSelectLane(x, 2);
        term[9] = QZ_STD::sseSelectLane(x, 3);
        const __m128 out = phaserSum(group.out, term);
        stages = phaserSum(group.state, term);
        _mm_storeu_ps(wet + i, out);
        last = QZ_STD::sseSelectLane(out, 3);
        term[0] = last;
    }

    void finish()
    {
        alignas(16) float end[4];
        _mm_store_ps(end, stages);
        const float y4 = _mm_cvtss_f32(last);
        s[0] = CombPrimitives::flush(y4);
        s[1] = end[0];
        s[2] = s[3] = end[1];
        s[4] = s[5] = end[2];
        s[6] = s[7] = end[3];
        s[8] = y4;
    }
};

// Both channels over samples (a multiple of 4), wet their outputs. Each group depends on the
// one before; the channels' chains side by side overlap.
void runPhaserGroups(float* s, const PhaserGroup (&groups)[2], const float* inL, const float* inR, float* wetL,
                     float* wetR, int samples)
{
    PhaserRun left(groups[0], s, inL, wetL);
    PhaserRun right(groups[1], s + 16, inR, wetR);
    for (int i = 0; i < samples; i += 4)
    {
        left.step(i);
        right.step(i);
    }
    left.finish();
    right.finish();
}

#if defined(__x86_64__) || defined(__i386__)
#define QZ_PHASER_WIDE_LANES 1
// The phaser's groups with both channels in one eight-lane register, the left in the low half:
// the same operations on the same values as the four-lane groups, half the instructions.
#define QZ_WIDE [[gnu::target("avx")]]

struct PhaserPairForm
{
    __m256 t[3];
};

// Lane i of out[j] in each half: as PhaserGroup's, for that half's channel.
struct PhaserPairGroup
{
    __m256 out[12];
    __m256 state[12];
};

QZ_WIDE inline __m256 halves(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// Lane k of each half in all four lanes of that half.
template <int k>
QZ_WIDE inline __m256 pairLane(__m256 v)
{
    return _mm256_shuffle_ps(v, v, k * 0x55);
}

// phaserUnit in both halves.
QZ_WIDE inline __m256 pairUnit(int index, int j)
{
    const __m128 row = _mm_load_ps(kPhaserUnits.rows[index] + 4 * j);
    return halves(row, row);
}

// phaserColumns in each half: the transpose of _MM_TRANSPOSE4_PS, lane for lane.
QZ_WIDE void phaserPairColumns(const PhaserPairForm& r0, const PhaserPairForm& r1, const PhaserPairForm& r2,
                               const PhaserPairForm& r3, __m256 (&columns)[12])
{
    for (int j = 0; j < 3; ++j)
    {
        const __m256 low01 = _mm256_unpacklo_ps(r0.t[j], r1.t[j]);
        const __m256 low23 = _mm256_unpacklo_ps(r2.t[j], r3.t[j]);
        const __m256 high01 = _mm256_unpackhi_ps(r0.t[j], r1.t[j]);
        const __m256 high23 = _mm256_unpackhi_ps(r2.t[j], r3.t[j]);
        columns[4 * j] = _mm256_shuffle_ps(low01, low23, 0x44);
        columns[4 * j + 1] = _mm256_shuffle_ps(low01, low23, 0xEE);
        columns[4 * j + 2] = _mm256_shuffle_ps(high01, high23, 0x44);
        columns[4 * j + 3] = _mm256_shuffle_ps(high01, high23, 0xEE);
    }
}

// buildPhaserGroups with the two channels in the halves.
QZ_WIDE void buildPhaserPairGroup(const float (&coefficient)[2], float feedback, PhaserPairGroup& group)
{
    constexpr int kForms = 3;
    const __m256 g = _mm256_set1_ps(feedback);
    const __m256 a = halves(_mm_set1_ps(coefficient[0]), _mm_set1_ps(coefficient[1]));
    PhaserPairForm outs[4];
    PhaserPairForm ends[4]; // the first stage's input, then stage outputs 1 to 3
    __m256 y[kForms][4];
    __m256 firstIn[kForms];
    __m256 fed[kForms];
    for (int j = 0; j < kForms; ++j)
    {
        fed[j] = pairUnit(0, j);
        firstIn[j] = pairUnit(1, j);
        for (int k = 0; k < 4; ++k)
            y[j][k] = pairUnit(2 + k, j);
    }
    for (int i = 0; i < 4; ++i)
    {
        __m256 x[kForms];
        __m256 previousIn[kForms];
        __m256 in[kForms];
        for (int j = 0; j < kForms; ++j)
        {
            x[j] = _mm256_add_ps(pairUnit(6 + i, j), _mm256_mul_ps(g, fed[j]));
            previousIn[j] = firstIn[j];
            in[j] = x[j];
        }
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < kForms; ++j)
            {
                const __m256 out = _mm256_add_ps(_mm256_mul_ps(a, _mm256_sub_ps(in[j], y[j][k])), previousIn[j]);
                previousIn[j] = y[j][k];
                y[j][k] = out;
                in[j] = out;
            }
        for (int j = 0; j < kForms; ++j)
        {
            firstIn[j] = x[j];
            fed[j] = y[j][3];
            outs[i].t[j] = y[j][3];
        }
    }
    for (int j = 0; j < kForms; ++j)
    {
        ends[0].t[j] = firstIn[j];
        for (int k = 0; k < 3; ++k)
            ends[k + 1].t[j] = y[j][k];
    }
    phaserPairColumns(outs[0], outs[1], outs[2], outs[3], group.out);
    phaserPairColumns(ends[0], ends[1], ends[2], ends[3], group.state);
}

// phaserSum in each half, the same tree.
QZ_WIDE inline __m256 phaserPairSum(const __m256 (&c)[12], const __m256 (&term)[kPhaserTerms])
{
    __m256 p[kPhaserTerms];
    for (int j = 0; j < kPhaserTerms; ++j)
        p[j] = _mm256_mul_ps(term[j], c[j]);
    const __m256 state =
        _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(p[0], p[1]), _mm256_add_ps(p[2], p[3])), _mm256_add_ps(p[4], p[5]));
    const __m256 input = _mm256_add_ps(_mm256_add_ps(p[6], p[7]), _mm256_add_ps(p[8], p[9]));
    return _mm256_add_ps(state, input);
}

// Lanes moved up by one (two) within each half, zeros below: _mm_slli_si128 by 4 (8) bytes.
QZ_WIDE inline __m256 pairShiftOne(__m256 v)
{
    return _mm256_blend_ps(_mm256_permute_ps(v, _MM_SHUFFLE(2, 1, 0, 0)), _mm256_setzero_ps(), 0x11);
}
QZ_WIDE inline __m256 pairShiftTwo(__m256 v)
{
    return _mm256_blend_ps(_mm256_permute_ps(v, _MM_SHUFFLE(1, 0, 0, 0)), _mm256_setzero_ps(), 0x33);
}

// The phaser's block from the coefficients to the output pair: runPhaserGroups and
// Frame::outputGroups with the two channels in the halves, in one loop: the same operations on
// the same values lane for lane, the wet groups kept in registers, each input group loaded once.
QZ_WIDE void runWidePhaser(const float (&coefficient)[2], float feedback, CombSynFXVoice& v, const float* inL,
                           const float* inR, float* outL, float* outR, int samples, float mix, float d)
{
    PhaserPairGroup group;
    buildPhaserPairGroup(coefficient, feedback, group);
    float* left = v.phaser;
    float* right = v.phaser + 16;
    __m256 term[kPhaserTerms];
    term[0] = halves(_mm_set1_ps(left[0]), _mm_set1_ps(right[0]));
    __m256 stages = halves(_mm_setr_ps(left[1], left[2], left[4], left[6]), _mm_setr_ps(right[1], right[2], right[4], right[6]));
    __m256 last = halves(_mm_set1_ps(left[8]), _mm_set1_ps(right[8]));

    const __m256 m = _mm256_set1_ps(mix);
    const __m256 d1 = _mm256_set1_ps(d);
    const __m256 d2 = _mm256_set1_ps(d * d);
    const __m128 power = _mm_setr_ps(d, d * d, d * d * d, d * d * d * d);
    const __m256 powers = halves(power, power);
    __m256 before = halves(_mm_set1_ps(v.outDcInL), _mm_set1_ps(v.outDcInR));
    __m256 y = halves(_mm_set1_ps(v.outDcOutL), _mm_set1_ps(v.outDcOutR));
    for (int i = 0; i < samples; i += 4)
    {
        const __m256 x = halves(_mm_loadu_ps(inL + i), _mm_loadu_ps(inR + i));
        term[1] = pairLane<0>(stages);
        term[2] = pairLane<1>(stages);
        term[3] = pairLane<2>(stages);
        term[4] = pairLane<3>(stages);
        term[5] = last;
        term[6] = pairLane<0>(x);
        term[7] = pairLane<1>(x);
        term[8] = pairLane<2>(x);
        term[9] = pairLane<3>(x);
        const __m256 wet = phaserPairSum(group.out, term);
        stages = phaserPairSum(group.state, term);
        last = pairLane<3>(wet);
        term[0] = last;

        const __m256 o = _mm256_add_ps(x, _mm256_mul_ps(_mm256_sub_ps(wet, x), m));
        const __m256 shifted = _mm256_shuffle_ps(_mm256_shuffle_ps(before, o, 0x0F), o, 0x98);
        const __m256 w = _mm256_sub_ps(o, shifted);
        const __m256 z1 = _mm256_add_ps(w, _mm256_mul_ps(d1, pairShiftOne(w)));
        const __m256 z2 = _mm256_add_ps(z1, _mm256_mul_ps(d2, pairShiftTwo(z1)));
        y = _mm256_add_ps(z2, _mm256_mul_ps(powers, _mm256_shuffle_ps(y, y, 0xFF)));
        _mm_storeu_ps(outL + i, _mm256_castps256_ps128(y));
        _mm_storeu_ps(outR + i, _mm256_extractf128_ps(y, 1));
        before = o;
    }
    alignas(32) float end[8];
    alignas(32) float ends[8];
    _mm256_store_ps(end, stages);
    _mm256_store_ps(ends, last);
    for (int c = 0; c < 2; ++c)
    {
        float* t = c == 0 ? left : right;
        const float* e = end + 4 * c;
        const float y4 = ends[4 * c];
        t[0] = CombPrimitives::flush(y4);
        t[1] = e[0];
        t[2] = t[3] = e[1];
        t[4] = t[5] = e[2];
        t[6] = t[7] = e[3];
        t[8] = y4;
    }
    alignas(32) float lastIn[8];
    alignas(32) float lastOut[8];
    _mm256_store_ps(lastIn, before);
    _mm256_store_ps(lastOut, y);
    v.outDcInL = lastIn[3];
    v.outDcOutL = lastOut[3];
    v.outDcInR = lastIn[7];
    v.outDcOutR = lastOut[7];
}
#undef QZ_WIDE
#endif

// Whether the processor runs the eight-lane groups, asked once as the library loads.
const bool kWideLanesRun =
#if defined(QZ_PHASER_WIDE_LANES)
    QZ_Platform::cpuRunsAvx();
#else
    false;
#endif
std::atomic<bool> wideLanesWanted{true};

// The LFO runs on through skipped blocks too.
void advanceLfo(CombSynFXVoice& v, const CombSynFXGlobals& g, int units, float sampleRate)
{
    v.lfoPhase += (0.16f * g.speed + 1.6f) * static_cast<float>(units) / sampleRate;
    if (v.lfoPhase >= 1.0f)
        v.lfoPhase -= 1.0f;
}

// Common start: false when the block is skipped (no memory, no rate, or long silence).
bool beginBlock(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state, Frame& f)
{
    CombSynFXVoice& v = f.v;
    if (!v.delayBlock)
    {
        if (!v.reported)
        {
            QZ_STD::trace("myData->WaveTables is NULL");
            v.reported = 1;
        }
        return false;
    }
    if (state->sampleRate <= 0.0f)
        return false;
    const int u = *count;
    f.samples = 16 * u;
    f.invN = perCallLength(1.0f, f.samples);
    f.sampleRate = state->sampleRate;
    f.dcCoefficient = 1.0f - 126.0f / f.sampleRate;
    f.mix = f.g.mix / 100.0f;
    f.inL = state->workArea + 64 * slot->inputChannel + 16 * *start;
    f.inR = f.inL + 64;
    f.outL = state->workArea + 64 * slot->outputChannel + 16 * *start;
    f.outR = f.outL + 64;

    if (loadFlag(v.clearPending))
    {
        std::memset(v.delayBlock, 0, sizeof(float) * 4 * v.size);
        storeFlag(v.clearPending, 0);
    }

    advanceLfo(v, f.g, u, f.sampleRate);

    if (v.silentBlocks > f.g.silenceThreshold)
    {
        float sum = 0.0f;
        for (int i = 0; i < 4 * u; i += 4)
            sum += f.inL[i] + f.inR[i];
        if (std::fabs(sum) < 1e-5f)
        {
            if (f.outL != f.inL)
                for (int i = 0; i < f.samples; ++i)
                    f.outL[i] = f.outR[i] = 0.0f;
            return false;
        }
        v.silentBlocks = 0;
    }

    f.excite = loadFlag(v.excite) != 0;
    if (f.excite)
        v.outDcInL = v.outDcOutL = v.outDcInR = v.outDcOutR = 0.0f;
    return true;
}

void endBlock(Frame& f)
{
    const int last = f.samples - 1;
    if (std::fabs(f.outL[last]) + std::fabs(f.outR[last]) >= 1e-5f)
        f.v.silentBlocks = 0;
    else
        f.v.silentBlocks += 1;
    storeFlag(f.v.excite, 0);
}

float quarterMs(const QZ_ProcessState* state, float kind)
{
    const float quarter = static_cast<float>(60000.0 / state->tempo);
    if (kind == kEighth)
        return quarter / 2.0f;
    if (kind == kDottedEighth)
        return 0.75f * quarter;
    return quarter;
}

float baseTime(const QZ_ProcessState* state, float value, int mode)
{
    return (mode >= kDelay1 && mode <= kDelay3) ? quarterMs(state, value) : value;
}

float cutoffPitch(const CombSynFXGlobals& g)
{
    return 150.0f - 50.0f * g.damp / 100.0f;
}

Frame makeFrame(QZ_ProcessSlot* slot)
{
    return Frame{*static_cast<CombSynFXGlobals*>(slot->globalData), *static_cast<CombSynFXVoice*>(slot->voiceData),
                 nullptr, nullptr, nullptr, nullptr, 0, 0.0f, 0.0f, 0.0f, 0.0f, false};
}
} // namespace

CombSynFX::CombSynFX(QZ_AudioMan* inManager, const char* inName) : QZ_AudioObject(inManager, inName)
{
    update(kSwitchable | kChannelSplitChild, kNumPorts, 1, 0, 0);
}

CombSynFX::~CombSynFX()
{
    for (int i = 0; i < voices; ++i)
        if (CombSynFXVoice* v = instance(i); v && v->delayBlock)
        {
            QZ_Platform::freeZeroedPages(v->delayBlock, sizeof(float) * v->capacity);
            v->delayBlock = nullptr;
        }
}

QZ_ParameterInfo* CombSynFX::getParameterInfo(int port)
{
    return port >= 0 && port < kNumPorts ? &gRecords[port] : nullptr;
}

int CombSynFX::getValueStrings(int port, const char (**names)[32])
{
    if (port != kMode)
        return 0;
    *names = kModeNames;
    return 8;
}

void* CombSynFX::getParameterValuePointer(int port)
{
    auto* g = static_cast<CombSynFXGlobals*>(globalData);
    if (!g)
        return nullptr;
    switch (port)
    {
    case kMode:
        return &g->mode;
    case kSped:
        return &g->speed;
    case kDpth:
        return &g->depth;
    case kFeeB:
        return &g->feedback;
    case kLCut:
        return &g->damp;
    case kMix:
        return &g->mix;
    default:
        return nullptr;
    }
}

CombSynFXVoice* CombSynFX::instance(int index)
{
    if (!voiceData || index < 0 || index >= voices)
        return nullptr;
    return reinterpret_cast<CombSynFXVoice*>(static_cast<char*>(voiceData) + index * (voiceBytes & ~3));
}

void CombSynFX::handleVoiceEvent(int voice, int code, float /*velocity*/, float /*pitch*/, QZ_ProcessState* /*state*/)
{
    QZ_ThreadCheck::assertAudioThread();
    if (code != kVoiceStart)
        return;
    if (CombSynFXVoice* v = instance(voice))
        storeFlag(v->excite, 1);
}

std::uint32_t CombSynFX::sizeForRate(float sampleRate)
{
    std::uint32_t n = kMinimumSize;
    while (static_cast<float>(n) < sampleRate && n < (1u << 30))
        n *= 2;
    return n;
}

void CombSynFX::rearm(bool mayAllocate)
{
    const float sampleRate = moduleSampleRate(manager ? manager->getProcessState() : nullptr);
    for (int i = 0; i < voices; ++i)
    {
        CombSynFXVoice* v = instance(i);
        if (!v)
            continue;
        v->silentBlocks = 0;
        const std::uint32_t n = sizeForRate(sampleRate);
        bool fresh = false;
        if (mayAllocate && (!v->delayBlock || v->capacity < 4 * n))
        {
            // Off the audio thread: initialisation, or a reset to a higher rate.
            // Zeroed and resident from the kernel in one call, not cleared page by page.
            QZ_Platform::freeZeroedPages(v->delayBlock, sizeof(float) * v->capacity);
            v->delayBlock = static_cast<float*>(QZ_Platform::allocateZeroedPages(sizeof(float) * 4 * n));
            v->capacity = v->delayBlock ? 4 * n : 0;
            if (!v->delayBlock)
                QZ_STD::trace("CombSynFX: no memory for the delay lines");
            v->size = 0;
            v->reported = 0;
            fresh = true;
        }
        if (v->delayBlock && v->size != n && v->capacity >= 4 * n)
        {
            v->size = n;
            for (std::uint32_t k = 0; k < 4; ++k)
                setupCombLine(v->line[k], v->delayBlock + k * n, n - 1, static_cast<float>(n - 3), 2.0f);
            storeFlag(v->clearPending, 1);
        }
        // The clear itself waits for the next block, on the audio thread.
        if (loadFlag(v->excite) == 0 && !fresh)
            storeFlag(v->clearPending, 1);
        if (fresh)
            storeFlag(v->clearPending, 0);
        storeFlag(v->excite, 1);
    }
}

void CombSynFX::prepare()
{
    rearm(true);
}

void CombSynFX::useWideLanes(bool wide)
{
    wideLanesWanted.store(wide, std::memory_order_relaxed);
}

bool CombSynFX::wideLanes()
{
    return kWideLanesRun && wideLanesWanted.load(std::memory_order_relaxed);
}

QZ_ProcessFunction CombSynFX::getProcessFunction(QZ_ProcessState* /*state*/)
{
    rearm(false);
    const auto* g = static_cast<CombSynFXGlobals*>(globalData);
    const int mode = g ? g->mode : 0;
    if (mode == kPhaser)
        return &CombSynFX::processPhaser;
    if (mode == kReverb)
        return &CombSynFX::processReverb;
    return &CombSynFX::processCommon;
}

bool CombSynFX::processQuietly(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    // After a long silence, silence in: every routine skips the block as its common start does,
    // with the input exactly zero rather than nearly.
    auto* v = static_cast<CombSynFXVoice*>(slot->voiceData);
    const auto* g = static_cast<const CombSynFXGlobals*>(slot->globalData);
    const bool ownRoutine = slot->process == &CombSynFX::processCommon || slot->process == &CombSynFX::processPhaser ||
                            slot->process == &CombSynFX::processReverb;
    if (ownRoutine && v && g && v->delayBlock && state->sampleRate > 0.0f && v->silentBlocks > g->silenceThreshold &&
        loadFlag(v->clearPending) == 0)
    {
        float* in = state->workArea + 64 * slot->inputChannel + 16 * start;
        float* out = state->workArea + 64 * slot->outputChannel + 16 * start;
        const int samples = 16 * count;
        // Rows the block path keeps clear are known to be silent, the output rows among them.
        const bool clear = state->workRowsZero != 0;
        if (clear || (QZ_FloatRows::allZero(in, samples) && QZ_FloatRows::allZero(in + 64, samples)))
        {
            advanceLfo(*v, *g, count, state->sampleRate);
            if (out != in && !clear)
            {
                QZ_FloatRows::zero(out, samples);
                QZ_FloatRows::zero(out + 64, samples);
            }
            return true;
        }
    }
    if (slot->process)
        slot->process(&start, &count, slot, state);
    const float* outL = state->workArea + 64 * slot->outputChannel + 16 * start;
    return QZ_FloatRows::allZero(outL, 16 * count) && QZ_FloatRows::allZero(outL + 64, 16 * count);
}

void CombSynFX::memoryAssigned(QZ_ProcessState* /*state*/)
{
    for (int i = 0; i < voices; ++i)
        if (CombSynFXVoice* v = instance(i))
        {
            v->excite = 0;
            v->lfoPhase = 0.0f;
            v->phaserRate = 0.0f;
            v->delayBlock = nullptr;
            v->size = 0;
            v->capacity = 0;
        }
    if (auto* g = static_cast<CombSynFXGlobals*>(globalData))
        g->silenceThreshold = kSilenceThreshold;
}

void CombSynFX::processCommon(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    Frame f = makeFrame(slot);
    if (!beginBlock(start, count, slot, state, f))
        return;
    CombSynFXVoice& v = f.v;
    const int mode = f.g.mode >= 0 && f.g.mode < 8 ? f.g.mode : 0;
    const DelayModeRow& row = kDelayModes[mode];
    const float depth = f.g.depth / 100.0f;
    const float timeL = tri(v.lfoPhase + row.lfoOffset) * depth * row.swing + baseTime(state, row.baseLeft, mode);
    const float timeR = tri(v.lfoPhase - row.lfoOffset) * depth * row.swing + baseTime(state, row.baseRight, mode);
    CombTap tapL{};
    CombTap tapR{};
    msToSamples(v.line[0], tapL, timeL, 1.0f, state, f.excite);
    msToSamples(v.line[1], tapR, timeR, 1.0f, state, f.excite);
    setBiquadLowpass(v.lowpassA, cutoffPitch(f.g), 0.0f, state, f.excite, f.invN);

    const float fb = f.g.feedback / 100.0f;
    BiquadRamp& q = v.lowpassA;
    for (int i = 0; i < f.samples; ++i)
    {
        const float yL = readCombLine(v.line[0], tapL, f.invN);
        const float yR = readCombLine(v.line[1], tapR, f.invN);
        stepBiquadCoefficients(q);
        const float fL = biquadStep(q, q.s1L, q.s2L, yL);
        const float fR = biquadStep(q, q.s1R, q.s2R, yR);
        const float xL = fb * (row.cross * fR + row.straight * fL) + f.inL[i];
        const float xR = fb * (row.cross * fL + row.straight * fR) + f.inR[i];
        writeCombLine(v.line[0], tapL, dcBlock(v.line[0], xL, f.dcCoefficient));
        writeCombLine(v.line[1], tapR, dcBlock(v.line[1], xR, f.dcCoefficient));
        f.output(i, fL, fR);
    }
    // Worked out here, not with the frame: a block at rest never needs it.
    const CombLevelStep step = combLevelStep(f.sampleRate);
    commitCombLine(v.line[0], tapL, f.invN, step);
    commitCombLine(v.line[1], tapR, f.invN, step);
    endBlock(f);
}

namespace
{
// The stages' allpass coefficient for a sweep pitch: tan(w) - 1 as voiced, where w is the
// pitch's frequency over the voiced rate (at most 0.999). At another rate the stage keeps
// the frequency where it turns the phase by a quarter: the coefficient of a first-order
// allpass c = (tan x - 1) / (tan x + 1) with x = pi x that frequency / rate, below Nyquist.
float voicedPhaserCoefficient(float pitch)
{
    return std::tan(std::fmin(kTwoPi * CombPrimitives::pitchToFrequency(pitch) / kVoicedSampleRate, 0.999f)) - 1.0f;
}

float phaserCoefficientAt(float pitch, float sampleRate)
{
    const float voiced = voicedPhaserCoefficient(pitch);
    const float quarter = std::atan((1.0f + voiced) / (1.0f - voiced)) * (kVoicedSampleRate / sampleRate);
    const float t = std::tan(std::fmin(quarter, 1.5f));
    return (t - 1.0f) / (t + 1.0f);
}

// The sweep runs from pitch 80 to 140: at the voiced rate the design itself; elsewhere read
// from the voice's table of the rate, made once (three tangents a pitch would cost every block).
float phaserCoefficient(CombSynFXVoice& v, float pitch, float sampleRate)
{
    if (sampleRate == kVoicedSampleRate)
        return voicedPhaserCoefficient(pitch);
    constexpr int kLast = static_cast<int>(sizeof v.phaserTable / sizeof v.phaserTable[0]) - 1;
    if (v.phaserRate != sampleRate)
    {
        for (int i = 0; i <= kLast; ++i)
            v.phaserTable[i] = phaserCoefficientAt(80.0f + 0.25f * static_cast<float>(i), sampleRate);
        v.phaserRate = sampleRate;
    }
    const float at = CombPrimitives::clamp((pitch - 80.0f) * 4.0f, 0.0f, static_cast<float>(kLast));
    const int i = std::min(static_cast<int>(at), kLast - 1);
    return v.phaserTable[i] + (v.phaserTable[i + 1] - v.phaserTable[i]) * (at - static_cast<float>(i));
}
} // namespace

void CombSynFX::processPhaser(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    Frame f = makeFrame(slot);
    if (!beginBlock(start, count, slot, state, f))
        return;
    CombSynFXVoice& v = f.v;
    if (!f.excite && f.atRest())
    {
        // Silence into stages that have settled to zero gives zeros: nothing to compute.
        std::fill_n(f.outL, f.samples, 0.0f);
        std::fill_n(f.outR, f.samples, 0.0f);
        endBlock(f);
        return;
    }
    const float g = std::fmin(f.g.feedback * 0.009f, 0.9f);
    const float depth = f.g.depth / 100.0f;
    float coefficient[2];
    for (int c = 0; c < 2; ++c)
    {
        const float pitch = 80.0f + 60.0f * depth * tri(v.lfoPhase + (c == 0 ? 0.25f : -0.25f));
        coefficient[c] = phaserCoefficient(v, pitch, f.sampleRate);
    }
    if (f.excite)
        std::memset(v.phaser, 0, sizeof v.phaser);

    // The groups' rows hold one call (work rows are 64 samples wide).
    if (CombSynOsc::plainLoops() || f.samples % 4 != 0 || f.samples > 64)
    {
        for (int i = 0; i < f.samples; ++i)
        {
            float wet[2];
            const float in[2] = {f.inL[i], f.inR[i]};
            for (int c = 0; c < 2; ++c)
            {
                float* s = v.phaser + 16 * c; // s[0] fed-back output, then input/output per stage
                float x = in[c] + g * s[0];
                for (int k = 0; k < 4; ++k)
                {
                    float& previousIn = s[1 + 2 * k];
                    float& previousOut = s[2 + 2 * k];
                    const float y = coefficient[c] * (x - previousOut) + previousIn;
                    previousIn = x;
                    previousOut = y;
                    x = y;
                }
                s[0] = CombPrimitives::flush(x);
                wet[c] = x;
            }
            f.output(i, wet[0], wet[1]);
        }
    }
    else
    {
#if defined(QZ_PHASER_WIDE_LANES)
        if (wideLanes())
            runWidePhaser(coefficient, g, v, f.inL, f.inR, f.outL, f.outR, f.samples, f.mix, f.dcCoefficient);
        else
#endif
        {
            alignas(16) float wet[2][64];
            PhaserGroup groups[2];
            buildPhaserGroups(coefficient, g, groups);
            runPhaserGroups(v.phaser, groups, f.inL, f.inR, wet[0], wet[1], f.samples);
            f.outputGroups(wet[0], wet[1]);
        }
    }
    for (float& s : v.phaser)
        s = CombPrimitives::flush(s);
    endBlock(f);
}

void CombSynFX::processReverb(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    Frame f = makeFrame(slot);
    if (!beginBlock(start, count, slot, state, f))
        return;
    CombSynFXVoice& v = f.v;
    const float d5 = f.g.depth / 100.0f * 5.0f;
    const float phi = v.lfoPhase;
    const float times[4] = {tri(phi + 0.25f) * d5 + 50.27f, tri(phi - 0.25f) * d5 + 46.14f,
                            tri(phi + 0.5f) * d5 + 18.37f, tri(phi - 0.5f) * d5 + 72.49f};
    CombTap taps[4] = {};
    for (int k = 0; k < 4; ++k)
        msToSamples(v.line[k], taps[k], times[k], 1.0f, state, f.excite);
    setBiquadLowpass(v.lowpassA, cutoffPitch(f.g), 0.0f, state, f.excite, f.invN);
    // The second filter pair follows the first's design and ramp.
    BiquadRamp& a = v.lowpassA;
    BiquadRamp& b = v.lowpassB;
    std::memcpy(b.step, a.step, sizeof b.step);
    b.b0 = a.b0;
    b.b1 = a.b1;
    b.b2 = a.b2;
    b.a1 = a.a1;
    b.a2 = a.a2;
    if (f.excite)
        b.s1L = b.s2L = b.s1R = b.s2R = 0.0f;

    const float fb = f.g.feedback / 100.0f;
    for (int i = 0; i < f.samples; ++i)
    {
        float y[4];
        for (int k = 0; k < 4; ++k)
            y[k] = readCombLine(v.line[k], taps[k], f.invN);
        stepBiquadCoefficients(a);
        const float f0 = biquadStep(a, a.s1L, a.s2L, y[0]);
        const float f1 = biquadStep(a, a.s1R, a.s2R, y[1]);
        stepBiquadCoefficients(b);
        const float f2 = biquadStep(b, b.s1L, b.s2L, y[2]);
        const float f3 = biquadStep(b, b.s1R, b.s2R, y[3]);
        const float m = (f0 + f1 + f2 + f3) / 2.0f;
        const float x[4] = {(f0 - m) * fb + f.inL[i], (f1 - m) * fb + f.inR[i], (f2 - m) * fb + f.inL[i],
                            (f3 - m) * fb + f.inR[i]};
        for (int k = 0; k < 4; ++k)
            writeCombLine(v.line[k], taps[k], dcBlock(v.line[k], x[k], f.dcCoefficient));
        f.output(i, f0 + f3, f1 + f2);
    }
    const CombLevelStep step = combLevelStep(f.sampleRate);
    for (int k = 0; k < 4; ++k)
        commitCombLine(v.line[k], taps[k], f.invN, step);
    b.s1L = CombPrimitives::flush(b.s1L);
    b.s2L = CombPrimitives::flush(b.s2L);
    b.s1R = CombPrimitives::flush(b.s1R);
    b.s2R = CombPrimitives::flush(b.s2R);
    endBlock(f);
}
