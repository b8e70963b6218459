#include "BiquadSeries.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void runBiquadSeriesScalar(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR, float* outL,
                           float* outR, int n, float epsilon, BiquadSeriesGains g)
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

#if defined(__SSE2__)
namespace
{
// Lanes: first filter left, right; second filter left, right.
__m128 lanes(const BiquadRamp& a, const BiquadRamp& b, float BiquadRamp::*field)
{
    return _mm_setr_ps(a.*field, a.*field, b.*field, b.*field);
}

__m128 stepLanes(const BiquadRamp& a, const BiquadRamp& b, int k)
{
    return _mm_setr_ps(a.step[k], a.step[k], b.step[k], b.step[k]);
}

float lane(__m128 v, int i)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[i];
}
} // namespace

void runBiquadSeries(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR, float* outL,
                     float* outR, int n, float epsilon, BiquadSeriesGains g)
{
    if (n < 2)
    {
        runBiquadSeriesScalar(first, second, inL, inR, outL, outR, n, epsilon, g);
        return;
    }
    // Sample 0 of the first filter alone: from then on the second filter's lanes take the
    // first filter's previous output, with their coefficients one step behind.
    BiquadRamp& a = first;
    BiquadRamp& b = second;
    stepBiquadCoefficients(a);
    const float x0L = inL[0] + epsilon;
    const float x0R = inR[0] + epsilon;
    const float p0L = biquadStep(a, a.s1L, a.s2L, x0L);
    const float p0R = biquadStep(a, a.s1R, a.s2R, x0R);

    __m128 b0 = lanes(a, b, &BiquadRamp::b0);
    __m128 b1 = lanes(a, b, &BiquadRamp::b1);
    __m128 b2 = lanes(a, b, &BiquadRamp::b2);
    __m128 a1 = lanes(a, b, &BiquadRamp::a1);
    __m128 a2 = lanes(a, b, &BiquadRamp::a2);
    const __m128 d0 = stepLanes(a, b, 0);
    const __m128 d1 = stepLanes(a, b, 1);
    const __m128 d2 = stepLanes(a, b, 2);
    const __m128 d3 = stepLanes(a, b, 3);
    const __m128 d4 = stepLanes(a, b, 4);
    __m128 s1 = _mm_setr_ps(a.s1L, a.s1R, b.s1L, b.s1R);
    __m128 s2 = _mm_setr_ps(a.s2L, a.s2R, b.s2L, b.s2R);
    const __m128 leak = _mm_set1_ps(0.99999f);
    // The input's offset flips sign every sample; sample 0 took +epsilon.
    __m128 offset = _mm_set1_ps(-epsilon);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 gain = _mm_setr_ps(0.0f, 0.0f, g.left, g.right);
    const __m128 gainStep = _mm_setr_ps(0.0f, 0.0f, g.stepL, g.stepR);
    __m128 y = _mm_setr_ps(p0L, p0R, 0.0f, 0.0f);
    for (int i = 1; i < n; ++i)
    {
        b0 = _mm_sub_ps(b0, d0);
        b1 = _mm_sub_ps(b1, d1);
        b2 = _mm_sub_ps(b2, d2);
        a1 = _mm_sub_ps(a1, d3);
        a2 = _mm_sub_ps(a2, d4);
        const __m128 in = _mm_add_ps(_mm_unpacklo_ps(_mm_load_ss(inL + i), _mm_load_ss(inR + i)), offset);
        offset = _mm_xor_ps(offset, sign);
        const __m128 x = _mm_movelh_ps(in, y); // new input; the first filter's last output
        y = _mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(leak, s1));
        s1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(b1, x), _mm_mul_ps(a1, y)), s2);
        s2 = _mm_sub_ps(_mm_mul_ps(b2, x), _mm_mul_ps(a2, y));
        gain = _mm_add_ps(gain, gainStep);
        const __m128 out = _mm_mul_ps(y, gain);
        _mm_store_ss(outL + i - 1, _mm_movehl_ps(out, out));
        _mm_store_ss(outR + i - 1, _mm_shuffle_ps(out, out, _MM_SHUFFLE(3, 3, 3, 3)));
    }
    a.b0 = lane(b0, 0);
    a.b1 = lane(b1, 0);
    a.b2 = lane(b2, 0);
    a.a1 = lane(a1, 0);
    a.a2 = lane(a2, 0);
    b.b0 = lane(b0, 2);
    b.b1 = lane(b1, 2);
    b.b2 = lane(b2, 2);
    b.a1 = lane(a1, 2);
    b.a2 = lane(a2, 2);
    a.s1L = lane(s1, 0);
    a.s1R = lane(s1, 1);
    b.s1L = lane(s1, 2);
    b.s1R = lane(s1, 3);
    a.s2L = lane(s2, 0);
    a.s2R = lane(s2, 1);
    b.s2L = lane(s2, 2);
    b.s2R = lane(s2, 3);
    // The second filter's last sample alone.
    stepBiquadCoefficients(b);
    const float gL = lane(gain, 2) + g.stepL;
    const float gR = lane(gain, 3) + g.stepR;
    outL[n - 1] = biquadStep(b, b.s1L, b.s2L, lane(y, 0)) * gL;
    outR[n - 1] = biquadStep(b, b.s1R, b.s2R, lane(y, 1)) * gR;
}
#else
void runBiquadSeries(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR, float* outL,
                     float* outR, int n, float epsilon, BiquadSeriesGains gains)
{
    runBiquadSeriesScalar(first, second, inL, inR, outL, outR, n, epsilon, gains);
}
#endif
