// Two ramped biquads in series on a stereo pair, each output sample scaled by a ramped gain:
// the Damp kind's lowpass-then-highpass band. runBiquadSeries carries the four filter lanes
// (first and second filter, left and right) in one SSE register, the second filter one sample
// behind the first, so their recurrences overlap; runBiquadSeriesScalar is its plain twin and
// gives the same samples. Nothing here allocates. // audio thread
#pragma once

#include "BiquadRamp.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Gains moving by a step per sample, advanced before each sample is scaled.
struct BiquadSeriesGains
{
    float left, right, stepL, stepR;
};

// One voice's filter pair with its channels and gains, for runBiquadSeriesVoices.
struct BiquadSeriesVoice
{
    BiquadRamp& first;
    BiquadRamp& second;
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    BiquadSeriesGains gains;
};

// n samples of inL/inR + epsilon (its sign alternating per sample) through first, then
// second, times the gains into outL/outR; the coefficients step per sample as
// stepBiquadCoefficients does. The outputs may be the inputs. // audio thread
// runBiquadSeries is inline (below): its routine calls it once a block, and as a call it made
// the routine spill its values around it.
void runBiquadSeriesScalar(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR, float* outL,
                           float* outR, int n, float epsilon, BiquadSeriesGains gains); // audio thread

#if defined(__SSE2__)
namespace BiquadSeriesLanes
{
// Five coefficients side by side: b0, b1, b2, a1, a2 (and the steps in the same order).
static_assert(offsetof(BiquadRamp, a2) - offsetof(BiquadRamp, b0) == 4 * sizeof(float));
static_assert(offsetof(BiquadRamp, step) + 5 * sizeof(float) == offsetof(BiquadRamp, b0));
// The states side by side: s1L, s2L, s1R, s2R.
static_assert(offsetof(BiquadRamp, s2R) - offsetof(BiquadRamp, s1L) == 3 * sizeof(float));

// Lanes of coefficient k (0 to 3) of two rows of five: first, first, second, second.
template <int k>
inline __m128 lanes(__m128 first, __m128 second)
{
    return _mm_shuffle_ps(first, second, _MM_SHUFFLE(k, k, k, k));
}

inline __m128 fifthLanes(float first, float second)
{
    return _mm_shuffle_ps(_mm_set_ss(first), _mm_set_ss(second), _MM_SHUFFLE(0, 0, 0, 0));
}

// The first four of five coefficient lanes back into the two rows: lanes 0 into the first,
// lanes 2 into the second.
inline void storeRows(float* first, float* second, __m128 c0, __m128 c1, __m128 c2, __m128 c3)
{
    const __m128 low01 = _mm_unpacklo_ps(c0, c1);  // first c0, c1; first c0, c1
    const __m128 low23 = _mm_unpacklo_ps(c2, c3);  // first c2, c3; ...
    const __m128 high01 = _mm_unpackhi_ps(c0, c1); // second c0, c1; ...
    const __m128 high23 = _mm_unpackhi_ps(c2, c3);
    _mm_storeu_ps(first, _mm_movelh_ps(low01, low23));
    _mm_storeu_ps(second, _mm_movelh_ps(high01, high23));
}
// One voice's filter pair in the lanes: set up and sample 0 of the first filter on
// construction, then step(i) for i = 1 .. n - 1, then finish. runBiquadSeries runs one;
// runBiquadSeriesVoices runs two side by side, the two recurrences overlapping. Each keeps its
// own arithmetic and order, so a voice's samples do not depend on its neighbour.
class Run
{
public:
    [[gnu::always_inline]] Run(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR,
                               float* outL, float* outR, float epsilon, BiquadSeriesGains g)
        : a(first), b(second), inL(inL), inR(inR), outL(outL), outR(outR)
    {
        // The second filter's lanes run one sample behind the first's, with their coefficients
        // one step behind. Sample 0 of the first filter and the second filter's last sample are
        // steps of the same registers whose other lanes are thrown away, so the states never
        // leave them. Loaded once as rows and taken apart in registers: field stores read back
        // as vectors would stall.
        const __m128 stepA = _mm_loadu_ps(a.step);
        const __m128 stepB = _mm_loadu_ps(b.step);
        const __m128 coefA = _mm_sub_ps(_mm_loadu_ps(&a.b0), stepA); // stepped for sample 0
        const __m128 coefB = _mm_loadu_ps(&b.b0);
        b0 = lanes<0>(coefA, coefB);
        b1 = lanes<1>(coefA, coefB);
        b2 = lanes<2>(coefA, coefB);
        a1 = lanes<3>(coefA, coefB);
        a2 = fifthLanes(a.a2 - a.step[4], b.a2);
        d0 = lanes<0>(stepA, stepB);
        d1 = lanes<1>(stepA, stepB);
        d2 = lanes<2>(stepA, stepB);
        d3 = lanes<3>(stepA, stepB);
        d4 = fifthLanes(a.step[4], b.step[4]);
        const __m128 statesA = _mm_loadu_ps(&a.s1L); // s1L, s2L, s1R, s2R
        const __m128 statesB = _mm_loadu_ps(&b.s1L);
        s1 = _mm_shuffle_ps(statesA, statesB, _MM_SHUFFLE(2, 0, 2, 0));
        s2 = _mm_shuffle_ps(statesA, statesB, _MM_SHUFFLE(3, 1, 3, 1));
        gain = _mm_setr_ps(0.0f, 0.0f, g.left, g.right);
        gainStep = _mm_setr_ps(0.0f, 0.0f, g.stepL, g.stepR);
        // Sample 0 of the first filter; the second filter's lanes keep their states.
        const __m128 x = _mm_add_ps(_mm_unpacklo_ps(_mm_load_ss(inL), _mm_load_ss(inR)), _mm_set1_ps(epsilon));
        y = _mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(leak(), s1));
        const __m128 n1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b1, x), _mm_mul_ps(a1, y)), s2);
        const __m128 n2 = _mm_sub_ps(_mm_mul_ps(b2, x), _mm_mul_ps(a2, y));
        s1 = _mm_shuffle_ps(n1, s1, _MM_SHUFFLE(3, 2, 1, 0));
        s2 = _mm_shuffle_ps(n2, s2, _MM_SHUFFLE(3, 2, 1, 0));
        // The input's offset flips sign every sample; sample 0 took +epsilon.
        offset = _mm_set1_ps(-epsilon);
    }

    [[gnu::always_inline]] void step(int i)
    {
        b0 = _mm_sub_ps(b0, d0);
        b1 = _mm_sub_ps(b1, d1);
        b2 = _mm_sub_ps(b2, d2);
        a1 = _mm_sub_ps(a1, d3);
        a2 = _mm_sub_ps(a2, d4);
        const __m128 in = _mm_add_ps(_mm_unpacklo_ps(_mm_load_ss(inL + i), _mm_load_ss(inR + i)), offset);
        offset = _mm_xor_ps(offset, _mm_set1_ps(-0.0f));
        const __m128 x = _mm_movelh_ps(in, y); // new input; the first filter's last output
        y = _mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(leak(), s1));
        s1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b1, x), _mm_mul_ps(a1, y)), s2);
        s2 = _mm_sub_ps(_mm_mul_ps(b2, x), _mm_mul_ps(a2, y));
        gain = _mm_add_ps(gain, gainStep);
        const __m128 out = _mm_mul_ps(y, gain);
        _mm_store_ss(outL + i - 1, _mm_movehl_ps(out, out));
        _mm_store_ss(outR + i - 1, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 3)));
    }

    // The second filter's last sample (n - 1); the first filter's lanes keep what they reached.
    [[gnu::always_inline]] void finish(int n)
    {
        const __m128 e0 = _mm_sub_ps(b0, d0);
        const __m128 e1 = _mm_sub_ps(b1, d1);
        const __m128 e2 = _mm_sub_ps(b2, d2);
        const __m128 e3 = _mm_sub_ps(a1, d3);
        const __m128 e4 = _mm_sub_ps(a2, d4);
        const __m128 x = _mm_movelh_ps(y, y);
        const __m128 yLast = _mm_add_ps(_mm_mul_ps(e0, x), _mm_mul_ps(leak(), s1));
        const __m128 n1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(e1, x), _mm_mul_ps(e3, yLast)), s2);
        const __m128 n2 = _mm_sub_ps(_mm_mul_ps(e2, x), _mm_mul_ps(e4, yLast));
        const __m128 out = _mm_mul_ps(yLast, _mm_add_ps(gain, gainStep));
        _mm_store_ss(outL + n - 1, _mm_movehl_ps(out, out));
        _mm_store_ss(outR + n - 1, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 3)));
        storeRows(&a.b0, &b.b0, _mm_shuffle_ps(b0, e0, _MM_SHUFFLE(3, 2, 1, 0)),
                  _mm_shuffle_ps(b1, e1, _MM_SHUFFLE(3, 2, 1, 0)), _mm_shuffle_ps(b2, e2, _MM_SHUFFLE(3, 2, 1, 0)),
                  _mm_shuffle_ps(a1, e3, _MM_SHUFFLE(3, 2, 1, 0)));
        a.a2 = _mm_cvtss_f32(a2);
        b.a2 = _mm_cvtss_f32(_mm_movehl_ps(e4, e4));
        _mm_storeu_ps(&a.s1L, _mm_unpacklo_ps(s1, s2));
        _mm_storeu_ps(&b.s1L, _mm_unpackhi_ps(n1, n2));
    }

    // Samples i .. i + 3 from an odd i while a whole group fits before n, as step(i) for
    // each: the inputs loaded and the outputs stored four at a time, the offsets of the group's
    // samples (the run's first, then its negation) fixed. Steady: every coefficient step is +0,
    // and x - (+0) is x, so the coefficients stay. Leaves i at the first sample after them.
    template <bool Steady> [[gnu::always_inline]] void groups(int& i, int n)
    {
        const __m128 offsets =
            _mm_shuffle_ps(offset, _mm_xor_ps(offset, _mm_set1_ps(-0.0f)), _MM_SHUFFLE(0, 0, 0, 0));
        for (; i + 3 < n; i += 4)
        {
            const __m128 l = _mm_loadu_ps(inL + i);
            const __m128 r = _mm_loadu_ps(inR + i);
            const __m128 in01 = _mm_add_ps(_mm_unpacklo_ps(l, r), offsets);
            const __m128 in23 = _mm_add_ps(_mm_unpackhi_ps(l, r), offsets);
            const __m128 out0 = groupSample<Steady>(_mm_movelh_ps(in01, y));
            const __m128 out1 = groupSample<Steady>(_mm_shuffle_ps(in01, y, _MM_SHUFFLE(1, 0, 3, 2)));
            const __m128 out2 = groupSample<Steady>(_mm_movelh_ps(in23, y));
            const __m128 out3 = groupSample<Steady>(_mm_shuffle_ps(in23, y, _MM_SHUFFLE(1, 0, 3, 2)));
            const __m128 high01 = _mm_unpackhi_ps(out0, out1); // left 0, 1, right 0, 1
            const __m128 high23 = _mm_unpackhi_ps(out2, out3);
            _mm_storeu_ps(outL + i - 1, _mm_movelh_ps(high01, high23));
            _mm_storeu_ps(outR + i - 1, _mm_movehl_ps(high23, high01));
        }
    }

    // Whether every coefficient step is +0 (a design that did not move).
    bool steady() const
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128 any = _mm_or_ps(_mm_or_ps(_mm_or_ps(d0, d1), _mm_or_ps(d2, d3)), d4);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(any), zero)) == 0xFFFF;
    }

    static __m128 leak() { return _mm_set1_ps(kBiquadLeak); }

    // One sample of step(i) from x (the input and the first filter's last output); gives the
    // scaled output.
    template <bool Steady> [[gnu::always_inline]] __m128 groupSample(__m128 x)
    {
        if (!Steady)
        {
            b0 = _mm_sub_ps(b0, d0);
            b1 = _mm_sub_ps(b1, d1);
            b2 = _mm_sub_ps(b2, d2);
            a1 = _mm_sub_ps(a1, d3);
            a2 = _mm_sub_ps(a2, d4);
        }
        y = _mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(leak(), s1));
        s1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b1, x), _mm_mul_ps(a1, y)), s2);
        s2 = _mm_sub_ps(_mm_mul_ps(b2, x), _mm_mul_ps(a2, y));
        gain = _mm_add_ps(gain, gainStep);
        return _mm_mul_ps(y, gain);
    }

    // Public to the two-voice loop, which carries the coefficients of both runs packed.
    BiquadRamp& a;
    BiquadRamp& b;
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    __m128 b0, b1, b2, a1, a2, d0, d1, d2, d3, d4, s1, s2, y, gain, gainStep, offset;
};

// runBiquadSeries for n >= 2, inline into each encoding.
[[gnu::always_inline]] inline void runOne(BiquadRamp& first, BiquadRamp& second, const float* inL,
                                          const float* inR, float* outL, float* outR, int n, float epsilon,
                                          BiquadSeriesGains g)
{
    Run run(first, second, inL, inR, outL, outR, epsilon, g);
    int i = 1;
    if (run.steady())
        run.groups<true>(i, n);
    else
        run.groups<false>(i, n);
    for (; i < n; ++i)
        run.step(i);
    run.finish(n);
}
} // namespace BiquadSeriesLanes

inline void runBiquadSeries(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR, float* outL,
                            float* outR, int n, float epsilon, BiquadSeriesGains g)
{
    if (n < 2)
    {
        runBiquadSeriesScalar(first, second, inL, inR, outL, outR, n, epsilon, g);
        return;
    }
    BiquadSeriesLanes::runOne(first, second, inL, inR, outL, outR, n, epsilon, g);
}

// Two voices' filter pairs over the same n samples in one loop. Each coefficient register
// of a run holds two values (the first filter's twice, the second's twice), so both runs' are
// carried packed in one (first and second of one, then of two) and spread out for each sample:
// the same subtraction per value, and the loop's values fit the registers. The gains are
// packed the same way. // audio thread
inline void runBiquadSeriesVoices(const BiquadSeriesVoice& v, const BiquadSeriesVoice& w, int n, float epsilon)
{
    using namespace BiquadSeriesLanes;
    if (n < 2)
    {
        runBiquadSeriesScalar(v.first, v.second, v.inL, v.inR, v.outL, v.outR, n, epsilon, v.gains);
        runBiquadSeriesScalar(w.first, w.second, w.inL, w.inR, w.outL, w.outR, n, epsilon, w.gains);
        return;
    }
    Run one(v.first, v.second, v.inL, v.inR, v.outL, v.outR, epsilon, v.gains);
    Run two(w.first, w.second, w.inL, w.inR, w.outL, w.outR, epsilon, w.gains);
    auto pack = [](__m128 x, __m128 y) { return _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)); };
    // Spread by pshufd, which leaves c in its register: no copy before each spread.
    auto ofOne = [](__m128 c) {
        return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(c), _MM_SHUFFLE(1, 1, 0, 0)));
    };
    auto ofTwo = [](__m128 c) {
        return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(c), _MM_SHUFFLE(3, 3, 2, 2)));
    };
    __m128 c0 = pack(one.b0, two.b0);
    __m128 c1 = pack(one.b1, two.b1);
    __m128 c2 = pack(one.b2, two.b2);
    __m128 c3 = pack(one.a1, two.a1);
    __m128 c4 = pack(one.a2, two.a2);
    const __m128 d0 = pack(one.d0, two.d0);
    const __m128 d1 = pack(one.d1, two.d1);
    const __m128 d2 = pack(one.d2, two.d2);
    const __m128 d3 = pack(one.d3, two.d3);
    const __m128 d4 = pack(one.d4, two.d4);
    // Two's gains in the lanes one leaves unused.
    __m128 gains = _mm_shuffle_ps(two.gain, one.gain, _MM_SHUFFLE(3, 2, 3, 2));
    const __m128 gainSteps = _mm_shuffle_ps(two.gainStep, one.gainStep, _MM_SHUFFLE(3, 2, 3, 2));
    // Both inputs' offsets flip together: one register for both.
    __m128 offset = one.offset;
    const __m128 leak = Run::leak();
    __m128 y1 = one.y, s11 = one.s1, s21 = one.s2;
    __m128 y2 = two.y, s12 = two.s1, s22 = two.s2;
    for (int i = 1; i < n; ++i)
    {
        c0 = _mm_sub_ps(c0, d0);
        c1 = _mm_sub_ps(c1, d1);
        c2 = _mm_sub_ps(c2, d2);
        c3 = _mm_sub_ps(c3, d3);
        c4 = _mm_sub_ps(c4, d4);
        gains = _mm_add_ps(gains, gainSteps);
        // Kept packed: spread back into ten registers, the values would not fit.
        __asm__("" : "+x"(c0), "+x"(c1), "+x"(c2), "+x"(c3), "+x"(c4));
        {
            const __m128 in = _mm_add_ps(_mm_unpacklo_ps(_mm_load_ss(v.inL + i), _mm_load_ss(v.inR + i)), offset);
            const __m128 x = _mm_movelh_ps(in, y1);
            y1 = _mm_add_ps(_mm_mul_ps(ofOne(c0), x), _mm_mul_ps(leak, s11));
            s11 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(ofOne(c1), x), _mm_mul_ps(ofOne(c3), y1)), s21);
            s21 = _mm_sub_ps(_mm_mul_ps(ofOne(c2), x), _mm_mul_ps(ofOne(c4), y1));
            const __m128 out = _mm_mul_ps(y1, gains);
            _mm_store_ss(v.outL + i - 1, _mm_movehl_ps(out, out));
            _mm_store_ss(v.outR + i - 1, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 3)));
        }
        {
            const __m128 in = _mm_add_ps(_mm_unpacklo_ps(_mm_load_ss(w.inL + i), _mm_load_ss(w.inR + i)), offset);
            const __m128 x = _mm_movelh_ps(in, y2);
            y2 = _mm_add_ps(_mm_mul_ps(ofTwo(c0), x), _mm_mul_ps(leak, s12));
            s12 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(ofTwo(c1), x), _mm_mul_ps(ofTwo(c3), y2)), s22);
            s22 = _mm_sub_ps(_mm_mul_ps(ofTwo(c2), x), _mm_mul_ps(ofTwo(c4), y2));
            const __m128 out = _mm_mul_ps(y2, _mm_movelh_ps(gains, gains));
            _mm_store_ss(w.outL + i - 1, _mm_movehl_ps(out, out));
            _mm_store_ss(w.outR + i - 1, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 3)));
        }
        offset = _mm_xor_ps(offset, _mm_set1_ps(-0.0f));
    }
    one.b0 = ofOne(c0);
    one.b1 = ofOne(c1);
    one.b2 = ofOne(c2);
    one.a1 = ofOne(c3);
    one.a2 = ofOne(c4);
    one.y = y1;
    one.s1 = s11;
    one.s2 = s21;
    one.gain = gains;
    two.b0 = ofTwo(c0);
    two.b1 = ofTwo(c1);
    two.b2 = ofTwo(c2);
    two.a1 = ofTwo(c3);
    two.a2 = ofTwo(c4);
    two.y = y2;
    two.s1 = s12;
    two.s2 = s22;
    two.gain = _mm_movelh_ps(gains, gains);
    one.finish(n);
    two.finish(n);
}

#if defined(__x86_64__) || defined(__i386__)
#define QZ_BIQUAD_SERIES_WIDE_LANES 1
// runBiquadSeries in the three-operand AVX encoding: the same operations in the same lanes, so
// the same samples, without the register copies the two-operand forms need around each
// product; ramping designs carry their coefficients two to an eight-lane register. Only where
// the processor runs AVX (QZ_Platform::cpuRunsAvx). // audio thread
void runBiquadSeriesWide(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR,
                         float* outL, float* outR, int n, float epsilon, BiquadSeriesGains gains);
// runBiquadSeriesVoices with both voices' four lanes in one eight-lane register, the first
// voice in the low half: the same operations on the same values, and the loop's values fit the
// sixteen registers. Only where the processor runs AVX (QZ_Platform::cpuRunsAvx). // audio thread
void runBiquadSeriesVoicesWide(const BiquadSeriesVoice& v, const BiquadSeriesVoice& w, int n, float epsilon);
// Four voices over the same n samples: two eight-lane registers of two voices each, their
// recurrences overlapping, each lane stepping as Run::step does, so each voice's samples and
// records are those runBiquadSeries gives it. Only where the processor runs AVX. // audio thread
void runBiquadSeriesVoicesQuad(const BiquadSeriesVoice* const voices[4], int n, float epsilon);
#endif
#else
inline void runBiquadSeries(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR, float* outL,
                            float* outR, int n, float epsilon, BiquadSeriesGains gains)
{
    runBiquadSeriesScalar(first, second, inL, inR, outL, outR, n, epsilon, gains);
}
inline void runBiquadSeriesVoices(const BiquadSeriesVoice& v, const BiquadSeriesVoice& w, int n, float epsilon)
{
    runBiquadSeriesScalar(v.first, v.second, v.inL, v.inR, v.outL, v.outR, n, epsilon, v.gains);
    runBiquadSeriesScalar(w.first, w.second, w.inL, w.inR, w.outL, w.outR, n, epsilon, w.gains);
}
#endif
