// Two ramped biquads in series with a ramped gain: the scalar twin of the SSE path (inline in the header).
#include "BiquadSeries.h"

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
