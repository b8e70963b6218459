// Two ramped biquads in series with a ramped gain: the scalar twin of the SSE path (inline in the header).
#include "BiquadSeries.h"

#include <initializer_list>

void runBiquadSeriesScalar(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR,
                           float* outL, float* outR, int n, float epsilon, BiquadSeriesGains g)
{
    BiquadRamp a = first; // local copies stay in registers across the output writes
    BiquadRamp b = second;
    for (int i = 0; i < n; ++i)
    {
        const float xL = inL[i] + epsilon;
        const float xR = inR[i] + epsilon;
        epsilon = -epsilon;
        g.left += g.stepL;
        g.right += g.stepR;
        stepBiquadCoefficients(a);
        stepBiquadCoefficients(b);
        const float yL = biquadStep(b, b.s1L, b.s2L, biquadStep(a, a.s1L, a.s2L, xL));
        const float yR = biquadStep(b, b.s1R, b.s2R, biquadStep(a, a.s1R, a.s2R, xR));
        outL[i] = yL * g.left;
        outR[i] = yR * g.right;
    }
    first = a;
    second = b;
}

#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
#include <immintrin.h>

#define QZ_WIDE [[gnu::target("avx")]]

namespace
{
QZ_WIDE inline __m256 halves(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// Lanes 2 and 3 of a run's register (its second filter's left and right) to sample i.
QZ_WIDE inline void storeOutput(float* outL, float* outR, int i, __m128 out)
{
    _mm_store_ss(outL + i, _mm_movehl_ps(out, out));
    _mm_store_ss(outR + i, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 3)));
}

// Two voices' steps and gain steps in eight lanes, for the four-voice loop.
struct alignas(32) QuadSteps
{
    __m256 d0, d1, d2, d3, d4, gainStep;
};

// Sample i of two voices' inputs, the first voice in the low half.
QZ_WIDE inline __m256 quadInput(const BiquadSeriesVoice& a, const BiquadSeriesVoice& b, int i)
{
    return halves(_mm_unpacklo_ps(_mm_load_ss(a.inL + i), _mm_load_ss(a.inR + i)),
                  _mm_unpacklo_ps(_mm_load_ss(b.inL + i), _mm_load_ss(b.inR + i)));
}

// Samples i .. i + 3 of two voices' inputs plus their offsets: in01 holds samples i and i + 1
// of each voice (left, right, left, right), the first voice in the low half; in23 the next two.
QZ_WIDE inline void quadInputs(const BiquadSeriesVoice& a, const BiquadSeriesVoice& b, int i, __m256 offsets,
                               __m256& in01, __m256& in23)
{
    const __m128 aL = _mm_loadu_ps(a.inL + i);
    const __m128 aR = _mm_loadu_ps(a.inR + i);
    const __m128 bL = _mm_loadu_ps(b.inL + i);
    const __m128 bR = _mm_loadu_ps(b.inR + i);
    in01 = _mm256_add_ps(halves(_mm_unpacklo_ps(aL, aR), _mm_unpacklo_ps(bL, bR)), offsets);
    in23 = _mm256_add_ps(halves(_mm_unpackhi_ps(aL, aR), _mm_unpackhi_ps(bL, bR)), offsets);
}

// Four samples' scaled outputs of two voices (lanes 2 and 3 of each half, as Run::step stores
// them) into samples i .. i + 3 of their channels.
QZ_WIDE inline void quadOutputs(const BiquadSeriesVoice& a, const BiquadSeriesVoice& b, int i, __m256 out0,
                                __m256 out1, __m256 out2, __m256 out3)
{
    const __m256 high01 = _mm256_unpackhi_ps(out0, out1); // left 0, 1, right 0, 1 in each half
    const __m256 high23 = _mm256_unpackhi_ps(out2, out3);
    const __m256 left = _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 right = _mm256_shuffle_ps(high01, high23, _MM_SHUFFLE(3, 2, 3, 2));
    _mm_storeu_ps(a.outL + i, _mm256_castps256_ps128(left));
    _mm_storeu_ps(a.outR + i, _mm256_castps256_ps128(right));
    _mm_storeu_ps(b.outL + i, _mm256_extractf128_ps(left, 1));
    _mm_storeu_ps(b.outR + i, _mm256_extractf128_ps(right, 1));
}

// Two runs' values in eight lanes, the first run in the low half.
struct QuadLanes
{
    __m256 b0, b1, b2, a1, a2, s1, s2, y, gain;
};

QZ_WIDE inline QuadLanes quadLanes(const BiquadSeriesLanes::Run& low, const BiquadSeriesLanes::Run& high)
{
    return {halves(low.b0, high.b0), halves(low.b1, high.b1), halves(low.b2, high.b2),
            halves(low.a1, high.a1), halves(low.a2, high.a2), halves(low.s1, high.s1),
            halves(low.s2, high.s2), halves(low.y, high.y),   halves(low.gain, high.gain)};
}

// One sample of two runs in eight lanes, each half as Run::step, its input in lanes 0 and 1 of
// each half (Second: in lanes 2 and 3); gives the scaled outputs. Steady: every coefficient
// step is +0, and x - (+0) is x for every x, so the coefficients are left as they are.
template <bool Second, bool Steady>
[[gnu::always_inline]] QZ_WIDE inline __m256 quadSample(const QuadSteps& d, __m256 in, QuadLanes& l)
{
    const __m256 leak = _mm256_set1_ps(kBiquadLeak);
    if (!Steady)
    {
        l.b0 = _mm256_sub_ps(l.b0, d.d0);
        l.b1 = _mm256_sub_ps(l.b1, d.d1);
        l.b2 = _mm256_sub_ps(l.b2, d.d2);
        l.a1 = _mm256_sub_ps(l.a1, d.d3);
        l.a2 = _mm256_sub_ps(l.a2, d.d4);
    }
    // The input and the first filter's last output, as movelh in each half.
    const __m256 x = _mm256_shuffle_ps(in, l.y, Second ? _MM_SHUFFLE(1, 0, 3, 2) : _MM_SHUFFLE(1, 0, 1, 0));
    l.y = _mm256_add_ps(_mm256_mul_ps(l.b0, x), _mm256_mul_ps(leak, l.s1));
    l.s1 = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(l.b1, x), _mm256_mul_ps(l.a1, l.y)), l.s2);
    l.s2 = _mm256_sub_ps(_mm256_mul_ps(l.b2, x), _mm256_mul_ps(l.a2, l.y));
    l.gain = _mm256_add_ps(l.gain, d.gainStep);
    return _mm256_mul_ps(l.y, l.gain);
}

// Samples from i on in groups of four, while a whole group fits before n; leaves i at the first
// sample after them.
template <bool Steady>
[[gnu::always_inline]] QZ_WIDE inline void quadGroups(const BiquadSeriesVoice* const v[4], int& i, int n,
                                                      const QuadSteps (&steps)[2], __m256 offsets,
                                                      QuadLanes& A, QuadLanes& B)
{
    for (; i + 3 < n; i += 4)
    {
        __m256 inA01, inA23, inB01, inB23;
        quadInputs(*v[0], *v[1], i, offsets, inA01, inA23);
        quadInputs(*v[2], *v[3], i, offsets, inB01, inB23);
        const __m256 outA0 = quadSample<false, Steady>(steps[0], inA01, A);
        const __m256 outB0 = quadSample<false, Steady>(steps[1], inB01, B);
        const __m256 outA1 = quadSample<true, Steady>(steps[0], inA01, A);
        const __m256 outB1 = quadSample<true, Steady>(steps[1], inB01, B);
        const __m256 outA2 = quadSample<false, Steady>(steps[0], inA23, A);
        const __m256 outB2 = quadSample<false, Steady>(steps[1], inB23, B);
        const __m256 outA3 = quadSample<true, Steady>(steps[0], inA23, A);
        const __m256 outB3 = quadSample<true, Steady>(steps[1], inB23, B);
        quadOutputs(*v[0], *v[1], i - 1, outA0, outA1, outA2, outA3);
        quadOutputs(*v[2], *v[3], i - 1, outB0, outB1, outB2, outB3);
    }
}

// Two voices' samples from i on in groups of four, as quadGroups for four. // audio thread
template <bool Steady>
[[gnu::always_inline]] QZ_WIDE inline void pairGroups(const BiquadSeriesVoice& v, const BiquadSeriesVoice& w, int& i,
                                                      int n, const QuadSteps& d, __m256 offsets, QuadLanes& A)
{
    for (; i + 3 < n; i += 4)
    {
        __m256 in01, in23;
        quadInputs(v, w, i, offsets, in01, in23);
        const __m256 out0 = quadSample<false, Steady>(d, in01, A);
        const __m256 out1 = quadSample<true, Steady>(d, in01, A);
        const __m256 out2 = quadSample<false, Steady>(d, in23, A);
        const __m256 out3 = quadSample<true, Steady>(d, in23, A);
        quadOutputs(v, w, i - 1, out0, out1, out2, out3);
    }
}

// Two runs' lanes back into them, the first from the low half.
QZ_WIDE inline void splitRuns(BiquadSeriesLanes::Run& low, BiquadSeriesLanes::Run& high, const QuadLanes& l)
{
    const __m256 b0 = l.b0, b1 = l.b1, b2 = l.b2, a1 = l.a1, a2 = l.a2, s1 = l.s1, s2 = l.s2, y = l.y,
                 gain = l.gain;
    low.b0 = _mm256_castps256_ps128(b0);
    low.b1 = _mm256_castps256_ps128(b1);
    low.b2 = _mm256_castps256_ps128(b2);
    low.a1 = _mm256_castps256_ps128(a1);
    low.a2 = _mm256_castps256_ps128(a2);
    low.s1 = _mm256_castps256_ps128(s1);
    low.s2 = _mm256_castps256_ps128(s2);
    low.y = _mm256_castps256_ps128(y);
    low.gain = _mm256_castps256_ps128(gain);
    high.b0 = _mm256_extractf128_ps(b0, 1);
    high.b1 = _mm256_extractf128_ps(b1, 1);
    high.b2 = _mm256_extractf128_ps(b2, 1);
    high.a1 = _mm256_extractf128_ps(a1, 1);
    high.a2 = _mm256_extractf128_ps(a2, 1);
    high.s1 = _mm256_extractf128_ps(s1, 1);
    high.s2 = _mm256_extractf128_ps(s2, 1);
    high.y = _mm256_extractf128_ps(y, 1);
    high.gain = _mm256_extractf128_ps(gain, 1);
}
} // namespace

namespace
{
// A run's values for rampGroups: the coefficients and their steps two to an eight-lane register
// (b0 and b1, b2 and a1).
struct RampLanes
{
    __m256 c01, c23, d01, d23;
    __m128 c4, d4, y, s1, s2, gain, gainStep;
};

// Run::step's arithmetic on one sample from x; gives the scaled output.
[[gnu::always_inline]] QZ_WIDE inline __m128 rampSample(RampLanes& l, __m128 x)
{
    const __m128 leak = BiquadSeriesLanes::Run::leak();
    l.c01 = _mm256_sub_ps(l.c01, l.d01);
    l.c23 = _mm256_sub_ps(l.c23, l.d23);
    l.c4 = _mm_sub_ps(l.c4, l.d4);
    l.y = _mm_add_ps(_mm_mul_ps(_mm256_castps256_ps128(l.c01), x), _mm_mul_ps(leak, l.s1));
    l.s1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm256_extractf128_ps(l.c01, 1), x),
                                 _mm_mul_ps(_mm256_extractf128_ps(l.c23, 1), l.y)),
                      l.s2);
    l.s2 = _mm_sub_ps(_mm_mul_ps(_mm256_castps256_ps128(l.c23), x), _mm_mul_ps(l.c4, l.y));
    l.gain = _mm_add_ps(l.gain, l.gainStep);
    return _mm_mul_ps(l.y, l.gain);
}

// Run::groups<false> with the coefficients carried as RampLanes: the same subtraction per
// value, and the loop's values fit the sixteen registers instead of going through memory.
QZ_WIDE inline void rampGroups(BiquadSeriesLanes::Run& r, int& i, int n)
{
    RampLanes l{halves(r.b0, r.b1),
                halves(r.b2, r.a1),
                halves(r.d0, r.d1),
                halves(r.d2, r.d3),
                r.a2,
                r.d4,
                r.y,
                r.s1,
                r.s2,
                r.gain,
                r.gainStep};
    const __m128 offsets =
        _mm_shuffle_ps(r.offset, _mm_xor_ps(r.offset, _mm_set1_ps(-0.0f)), _MM_SHUFFLE(0, 0, 0, 0));
    for (; i + 3 < n; i += 4)
    {
        const __m128 left = _mm_loadu_ps(r.inL + i);
        const __m128 right = _mm_loadu_ps(r.inR + i);
        const __m128 in01 = _mm_add_ps(_mm_unpacklo_ps(left, right), offsets);
        const __m128 in23 = _mm_add_ps(_mm_unpackhi_ps(left, right), offsets);
        const __m128 out0 = rampSample(l, _mm_movelh_ps(in01, l.y));
        const __m128 out1 = rampSample(l, _mm_shuffle_ps(in01, l.y, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m128 high01 = _mm_unpackhi_ps(out0, out1); // left 0, 1, right 0, 1
        const __m128 out2 = rampSample(l, _mm_movelh_ps(in23, l.y));
        const __m128 out3 = rampSample(l, _mm_shuffle_ps(in23, l.y, _MM_SHUFFLE(1, 0, 3, 2)));
        const __m128 high23 = _mm_unpackhi_ps(out2, out3);
        _mm_storeu_ps(r.outL + i - 1, _mm_movelh_ps(high01, high23));
        _mm_storeu_ps(r.outR + i - 1, _mm_movehl_ps(high23, high01));
    }
    r.b0 = _mm256_castps256_ps128(l.c01);
    r.b1 = _mm256_extractf128_ps(l.c01, 1);
    r.b2 = _mm256_castps256_ps128(l.c23);
    r.a1 = _mm256_extractf128_ps(l.c23, 1);
    r.a2 = l.c4;
    r.y = l.y;
    r.s1 = l.s1;
    r.s2 = l.s2;
    r.gain = l.gain;
}
} // namespace

QZ_WIDE void runBiquadSeriesWide(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR,
                                 float* outL, float* outR, int n, float epsilon, BiquadSeriesGains gains)
{
    if (n < 2)
    {
        runBiquadSeriesScalar(first, second, inL, inR, outL, outR, n, epsilon, gains);
        return;
    }
    BiquadSeriesLanes::Run run(first, second, inL, inR, outL, outR, epsilon, gains);
    int i = 1;
    if (run.steady())
        run.groups<true>(i, n);
    else
        rampGroups(run, i, n);
    for (; i < n; ++i)
        run.step(i);
    run.finish(n);
}

QZ_WIDE void runBiquadSeriesVoicesWide(const BiquadSeriesVoice& v, const BiquadSeriesVoice& w, int n, float epsilon)
{
    using namespace BiquadSeriesLanes;
    if (n < 2)
    {
        runBiquadSeriesScalar(v.first, v.second, v.inL, v.inR, v.outL, v.outR, n, epsilon, v.gains);
        runBiquadSeriesScalar(w.first, w.second, w.inL, w.inR, w.outL, w.outR, n, epsilon, w.gains);
        return;
    }
    // Each run's sample 0 and last sample as runBiquadSeries takes them; the samples between in
    // one loop, each half stepping as Run::step does, four samples' inputs and outputs at a time.
    Run one(v.first, v.second, v.inL, v.inR, v.outL, v.outR, epsilon, v.gains);
    Run two(w.first, w.second, w.inL, w.inR, w.outL, w.outR, epsilon, w.gains);
    const QuadSteps steps[1] = {{halves(one.d0, two.d0), halves(one.d1, two.d1), halves(one.d2, two.d2),
                                 halves(one.d3, two.d3), halves(one.d4, two.d4),
                                 halves(one.gainStep, two.gainStep)}};
    QuadLanes A = quadLanes(one, two);
    // As in runBiquadSeriesVoicesQuad: each group starts on an odd sample.
    __m256 offset = halves(one.offset, two.offset);
    const __m256 groupOffsets = _mm256_blend_ps(offset, _mm256_xor_ps(offset, _mm256_set1_ps(-0.0f)), 0xcc);
    bool steady = true;
    for (__m256 step : {steps[0].d0, steps[0].d1, steps[0].d2, steps[0].d3, steps[0].d4})
        steady = steady && _mm256_testz_si256(_mm256_castps_si256(step), _mm256_castps_si256(step)) != 0;
    int i = 1;
    // Copies of the channels: read through the references, each pointer would be read again
    // after every store, as a store might change it.
    const BiquadSeriesVoice first = v;
    const BiquadSeriesVoice second = w;
    if (steady)
        pairGroups<true>(first, second, i, n, steps[0], groupOffsets, A);
    else
        pairGroups<false>(first, second, i, n, steps[0], groupOffsets, A);
    for (; i < n; ++i)
    {
        const __m256 in = _mm256_add_ps(quadInput(v, w, i), offset);
        offset = _mm256_xor_ps(offset, _mm256_set1_ps(-0.0f));
        const __m256 out = quadSample<false, false>(steps[0], in, A);
        storeOutput(v.outL, v.outR, i - 1, _mm256_castps256_ps128(out));
        storeOutput(w.outL, w.outR, i - 1, _mm256_extractf128_ps(out, 1));
    }
    splitRuns(one, two, A);
    one.finish(n);
    two.finish(n);
}

QZ_WIDE void runBiquadSeriesVoicesQuad(const BiquadSeriesVoice* const voices[4], int n, float epsilon)
{
    using namespace BiquadSeriesLanes;
    if (n < 2)
    {
        for (int j = 0; j < 4; ++j)
        {
            const BiquadSeriesVoice& v = *voices[j];
            runBiquadSeriesScalar(v.first, v.second, v.inL, v.inR, v.outL, v.outR, n, epsilon, v.gains);
        }
        return;
    }
    const BiquadSeriesVoice& v0 = *voices[0];
    const BiquadSeriesVoice& v1 = *voices[1];
    const BiquadSeriesVoice& v2 = *voices[2];
    const BiquadSeriesVoice& v3 = *voices[3];
    Run r0(v0.first, v0.second, v0.inL, v0.inR, v0.outL, v0.outR, epsilon, v0.gains);
    Run r1(v1.first, v1.second, v1.inL, v1.inR, v1.outL, v1.outR, epsilon, v1.gains);
    Run r2(v2.first, v2.second, v2.inL, v2.inR, v2.outL, v2.outR, epsilon, v2.gains);
    Run r3(v3.first, v3.second, v3.inL, v3.inR, v3.outL, v3.outR, epsilon, v3.gains);
    // Register h holds voices 2h and 2h + 1. The steps and gain steps stay in memory: the loop's
    // other values take the sixteen registers, and each step is read once a sample.
    const QuadSteps steps[2] = {
        {halves(r0.d0, r1.d0), halves(r0.d1, r1.d1), halves(r0.d2, r1.d2), halves(r0.d3, r1.d3),
         halves(r0.d4, r1.d4), halves(r0.gainStep, r1.gainStep)},
        {halves(r2.d0, r3.d0), halves(r2.d1, r3.d1), halves(r2.d2, r3.d2), halves(r2.d3, r3.d3),
         halves(r2.d4, r3.d4), halves(r2.gainStep, r3.gainStep)}};
    QuadLanes A = quadLanes(r0, r1);
    QuadLanes B = quadLanes(r2, r3);
    // All four inputs' offsets flip together. Four samples at a time from sample 1: each group
    // starts on an odd sample, whose offset is the run's first; the next sample's is its negation.
    __m256 offset = halves(r0.offset, r0.offset);
    const __m256 groupOffsets = _mm256_blend_ps(offset, _mm256_xor_ps(offset, _mm256_set1_ps(-0.0f)), 0xcc);
    // Designs that did not move step their coefficients by +0 (bits all zero).
    bool steady = true;
    for (const QuadSteps& d : steps)
        for (__m256 step : {d.d0, d.d1, d.d2, d.d3, d.d4})
            steady = steady && _mm256_testz_si256(_mm256_castps_si256(step), _mm256_castps_si256(step)) != 0;
    int i = 1;
    if (steady)
        quadGroups<true>(voices, i, n, steps, groupOffsets, A, B);
    else
        quadGroups<false>(voices, i, n, steps, groupOffsets, A, B);
    for (; i < n; ++i)
    {
        const __m256 inA = _mm256_add_ps(quadInput(v0, v1, i), offset);
        const __m256 inB = _mm256_add_ps(quadInput(v2, v3, i), offset);
        offset = _mm256_xor_ps(offset, _mm256_set1_ps(-0.0f));
        const __m256 outA = quadSample<false, false>(steps[0], inA, A);
        const __m256 outB = quadSample<false, false>(steps[1], inB, B);
        storeOutput(v0.outL, v0.outR, i - 1, _mm256_castps256_ps128(outA));
        storeOutput(v1.outL, v1.outR, i - 1, _mm256_extractf128_ps(outA, 1));
        storeOutput(v2.outL, v2.outR, i - 1, _mm256_castps256_ps128(outB));
        storeOutput(v3.outL, v3.outR, i - 1, _mm256_extractf128_ps(outB, 1));
    }
    splitRuns(r0, r1, A);
    splitRuns(r2, r3, B);
    r0.finish(n);
    r1.finish(n);
    r2.finish(n);
    r3.finish(n);
}
#undef QZ_WIDE
#endif
