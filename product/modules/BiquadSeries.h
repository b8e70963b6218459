// Two ramped biquads in series on a stereo pair, each output sample scaled by a ramped gain:
// the Damp kind's lowpass-then-highpass band. runBiquadSeries carries the four filter lanes
// (first and second filter, left and right) in one SSE register, the second filter one sample
// behind the first, so their recurrences overlap; runBiquadSeriesScalar is its plain twin and
// gives the same samples. Nothing here allocates. // audio thread
#pragma once

#include "BiquadRamp.h"

// Gains moving by a step per sample, advanced before each sample is scaled.
struct BiquadSeriesGains
{
    float left, right, stepL, stepR;
};

// n samples of inL/inR + epsilon (its sign alternating per sample) through first, then
// second, times the gains into outL/outR; the coefficients step per sample as
// stepBiquadCoefficients does. The outputs may be the inputs. // audio thread
void runBiquadSeries(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR, float* outL,
                     float* outR, int n, float epsilon, BiquadSeriesGains gains);
void runBiquadSeriesScalar(BiquadRamp& first, BiquadRamp& second, const float* inL, const float* inR, float* outL,
                           float* outR, int n, float epsilon, BiquadSeriesGains gains); // audio thread
