// The framework's scalar math routines.
#include "QZ_Math.h"

#include "QZ_STD.h"

#include <cmath>

namespace QZ_math
{
namespace
{
// Snapping floors the scaled value and its two neighbours one tolerance away; where the floors
// differ, a grid point lies between them and the result moves there. The two-argument smart_round
// chains this test over thirds, sixths and powers of two. The windows are cosine sums, which
// checkWindows samples one by one through checkWindow. The only state kept between calls is the
// flat-top scale, filled by that window's first call.
constexpr float kSnapTolerance = 0.0051f;

constexpr double k2Pi = 6.283185307179586;
constexpr double k4Pi = 12.566370614359172;
constexpr double k6Pi = 18.84955592153876;
constexpr double k8Pi = 25.132741228718345;

// Set by the flat-top window's first call, which is the load-time check below, before any
// other thread exists.
bool flatTopScaleReady = false;
double flatTopScale = 0.0;

float powerOfTwo(float exponent)
{
    // Callers pass floored logarithms, so the cast drops no fraction.
    return std::ldexp(1.0f, static_cast<int>(exponent));
}
} // namespace

float smart_round(float value, float scale, int divisions)
{
    const float d = static_cast<float>(divisions);
    const float hi = ((value + kSnapTolerance) * scale) * d;
    const float mid = (value * scale) * d;
    const float lo = ((value - kSnapTolerance) * scale) * d;
    const float H = std::floor(hi);
    const float M = std::floor(mid);
    const float L = std::floor(lo);
    // With scale 1 and 3 divisions, 0.335 gives M = 1 and L = 0 and moves down to 1/3, while 0.33
    // gives M = 0 and H = 1 and moves up to it.
    if (M > L)
        return M / d;
    if (H > M)
        return H / d;
    return value * scale;
}

float smart_round(float value, float scale)
{
    const float p = value * scale;
    float r = smart_round(value, scale, 3);
    // Equality with the plain product counts as no snap, so a value already exactly on a third
    // still goes through the later stages.
    if (r != p)
        return r;
    r = smart_round(value, scale, 6);
    if (r != p)
        return r;
    return smart_round_pow2(value, scale);
}

float smart_round_pow2(float value, float scale)
{
    if (value == 0.0f)
        return 0.0f;
    const float p = value * scale;
    if (p > 1.0f)
        return p;
    const float g = static_cast<float>(fastLog2(p));
    const float f = std::floor(g);
    // Exact powers of two leave here, and so do negative products, because fastLog2 answers 0 for
    // them.
    if (g == f)
        return p;
    // The unrounded double results are floored: a product just at a power of two sits
    // 2^-25 below its whole logarithm and must floor to the power below.
    const float lo = static_cast<float>(std::floor(fastLog2((value - kSnapTolerance) * scale)));
    const float hi = static_cast<float>(std::floor(fastLog2((value + kSnapTolerance) * scale)));
    // 0.252 at scale 1 has f = -2 and lo = -3, giving 0.25. A value below the tolerance makes lo
    // 0, which the negative f cannot exceed, so it can only move up.
    if (f > lo)
        return powerOfTwo(f);
    // The highest power in reach wins: 0.001 has f = -10 and hi = -8, giving 2^-8.
    if (hi > f)
        return powerOfTwo(hi);
    return p;
}

double window_hann(double x)
{
    return (1.0 - std::cos(k2Pi * x)) * 0.5;
}

double window_hamming(double x)
{
    return 0.54 - 0.46 * std::cos(k2Pi * x);
}

double window_blackman(double x)
{
    // At x = 0.5 the cosines are -1 and 1, so the coefficients' magnitudes add up to 1; changing
    // one means rebalancing the others.
    return 0.42 - 0.5 * std::cos(k2Pi * x) + 0.08 * std::cos(k4Pi * x);
}

double window_nuttall(double x)
{
    return 0.355768 - 0.487396 * std::cos(k2Pi * x) + 0.144232 * std::cos(k4Pi * x) -
           0.012604 * std::cos(k6Pi * x);
}

double window_blackmann_nuttall(double x)
{
    return 0.3635819 - 0.4891775 * std::cos(k2Pi * x) + 0.1365995 * std::cos(k4Pi * x) -
           0.0106411 * std::cos(k6Pi * x);
}

double window_blackmann_harris(double x)
{
    return 0.35875 - 0.48829 * std::cos(k2Pi * x) + 0.14128 * std::cos(k4Pi * x) -
           0.01168 * std::cos(k6Pi * x);
}

double window_flatTop(double x)
{
    if (!flatTopScaleReady)
    {
        const double pi = k2Pi * 0.5;
        // At the centre the cosines alternate between -1 and 1, so the sum is 4.636 and its
        // reciprocal brings the peak to 1.
        flatTopScale = 1.0 / (1.0 - 1.93 * std::cos(pi) + 1.29 * std::cos(2.0 * pi) -
                              0.388 * std::cos(3.0 * pi) + 0.028 * std::cos(4.0 * pi));
        flatTopScaleReady = true;
    }
    return (1.0 - 1.93 * std::cos(k2Pi * x) + 1.29 * std::cos(k4Pi * x) -
            0.388 * std::cos(k6Pi * x) + 0.028 * std::cos(k8Pi * x)) *
           flatTopScale;
}

bool checkWindow(WindowFunction w)
{
    if (w == nullptr)
        w = window_hann;
    constexpr int kSamples = 201;
    float s[kSamples];
    for (int i = 0; i < kSamples; ++i)
        s[i] = static_cast<float>(w(i * 0.005));

    // The tolerance admits the float just below 1, about 6e-8 away, but not the one just above,
    // about 1.2e-7 away. The negated comparisons also make a NaN fail.
    constexpr float kTolerance = 1e-7f;
    if (!(std::fabs(s[100] - 1.0f) < kTolerance))
    {
        QZ_STD::trace("Window center not 1, but %.10f instead", double(s[100]));
        return false;
    }
    for (int pos = 0; pos < 100; ++pos)
    {
        if (!(std::fabs(s[pos] - s[200 - pos]) < kTolerance))
        {
            QZ_STD::trace("Window not symmetric - pos %d is %.7f vs %.7f", pos, double(s[pos]),
                          double(s[200 - pos]));
            return false;
        }
    }
    return true;
}

bool checkWindows()
{
    struct Entry
    {
        WindowFunction window;
        const char* alert;
    };
    static constexpr Entry kWindows[] = {
        {window_hann, "ALERT: QZ_math::window_hann window broken"},
        {window_hamming, "ALERT: QZ_math::window_hamming window broken"},
        {window_blackman, "ALERT: QZ_math::window_blackman window broken"},
        {window_nuttall, "ALERT: QZ_math::window_nuttall window broken"},
        {window_blackmann_nuttall, "ALERT: QZ_math::window_blackmann_nuttall window broken"},
        {window_blackmann_harris, "ALERT: QZ_math::window_blackmann_harris window broken"},
        {window_flatTop, "ALERT: QZ_math::window_flatTop window broken"},
    };
    for (const Entry& entry : kWindows)
    {
        if (!checkWindow(entry.window))
        {
            QZ_STD::trace("%s", entry.alert);
            return false;
        }
    }
    return true;
}

} // namespace QZ_math
