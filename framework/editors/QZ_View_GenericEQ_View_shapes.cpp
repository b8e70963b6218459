// The band shapes of the EQ views: fixed, cheap screen-space shapes (raised-cosine bell,
// cosine shelf step, piecewise cubic ramps), so that the curve can be rebuilt on every draw.
// All arithmetic is single precision. Positions and widths come from the core unchecked, so
// every index is limited to the points before it is used.
#include "QZ_View_GenericEQ_View.h"

#include "QZ_Math.h"

#include <algorithm>
#include <cstdint>

namespace QZ_EQBandShapes
{
namespace
{
constexpr float kPi = 3.14159265f;

// trunc(v) with NaN as 0 and the value kept well inside int.
int truncSafe(float v)
{
    if (!(v == v))
        return 0;
    if (v > 1.0e9f)
        return 1000000000;
    if (v < -1.0e9f)
        return -1000000000;
    return static_cast<int>(v);
}

// Limited to 0 … n.
int clampPoint(long long v, int n)
{
    return v < 0 ? 0 : (v > n ? n : static_cast<int>(v));
}

float square(float v)
{
    return v * v;
}

// The low-pass values of points 0 … n - 1 handed to `apply(j, offset)`; the high-pass runs
// the same with its mirrored position and skips j = 0.
template <typename Apply>
void rampShape(int n, int base, float g, float q, float sY, bool mirrored, Apply apply)
{
    const float A = -(g + 48.0f);
    const float R = A + 6.0f - 24.0f * square(q / 100.0f);
    const float m = -A / 2.0f;
    const int qShift = truncSafe(0.26f * q);
    const int nShift = truncSafe(0.3f * static_cast<float>(n));
    const int k = clampPoint(base, n);
    const int p1 = clampPoint(static_cast<long long>(base) + qShift - nShift, n);
    const int p3 = clampPoint(static_cast<long long>(base) - qShift + nShift, n);

    for (int j = mirrored ? 1 : 0; j < p1; ++j)
        apply(j, A * sY);
    if (k - p1 > 1)
    {
        const float alpha = 2.0f * (A - R) + m;
        const float beta = 3.0f * (A - R) + m;
        const float step = 1.0f / static_cast<float>(k - p1);
        float u = 0.0f;
        for (int j = p1; j < k; ++j)
        {
            if (mirrored && j == 0)
                continue;
            apply(j, sY * (alpha * u * u * u - beta * u * u + A));
            u += step;
        }
    }
    if (p3 - k > 1)
    {
        const float step = 1.0f / static_cast<float>(p3 - k);
        float u = 0.0f;
        for (int j = k; j < p3; ++j)
        {
            if (mirrored && j == 0)
                continue;
            apply(j, sY * ((R + m) * u * u * u - 2.0f * (R + m) * u * u + m * u + R));
            u += step;
        }
    }
}

// The shelf of the low-shelf shape on point index(j): plateau, then the cosine step over
// 0.8 x span x e + 5 points.
template <typename Index>
void shelfShape(QZ_Point* points, int n, float span, int start, float g, float q, float sY, Index index)
{
    const float e = 1.0f / (1.0f + 5.0f * square(q / 100.0f));
    const int L = truncSafe(0.8f * span * e + 5.0f);
    const int end = clampPoint(static_cast<long long>(start) + (L > 0 ? L : 0), n);
    for (int j = 0; j < start; ++j)
        points[index(j)].y -= g * sY;
    if (L <= 0)
        return;
    const float step = 1.0f / static_cast<float>(L);
    float t = 1.0f;
    for (int j = start; j < end; ++j)
    {
        points[index(j)].y -= g * sY * bell(kPi * (t * t + 2.0f * t) / 3.0f - kPi / 2.0f);
        t -= step;
    }
}

float shelfReach(float q, float span)
{
    const float e = 1.0f / (1.0f + 5.0f * square(q / 100.0f));
    return 0.15f * span * e;
}

// The bell of half width `half` points either side of the band's point.
void peakShape(QZ_Point* points, int n, float pos, float g, float wq, int half, float sX, float sY)
{
    const int k = clampPoint(truncSafe(pos), n);
    const float step = 0.02f * wq / sX;

    float t = 1.0f;
    const int right = clampPoint(static_cast<long long>(k) + half, n);
    for (int j = k; j < right; ++j)
    {
        points[j].y -= g * sY * bell(kPi * t * t - kPi / 2.0f);
        t -= step;
    }

    long long a = static_cast<long long>(k) - half;
    t = 0.0f;
    if (a < 0)
    {
        t = static_cast<float>(half - k) * step;
        a = 0;
    }
    for (long long j = a; j < k; ++j)
    {
        points[j].y -= g * sY * bell(kPi * t * t - kPi / 2.0f);
        t += step;
    }
}

// The fixed views count their proportions from 100 points.
constexpr float kFixedSpan = 100.0f;
} // namespace

float bell(float a)
{
    return 0.5f * (1.0f + QZ_math::polySin(a));
}

void addPeak(QZ_Point* points, int n, float pos, float g, float q, float sX, float sY)
{
    if (!points || n <= 0)
        return;
    const float wq = 1.0f + 0.06f * q;
    peakShape(points, n, pos, g, wq, truncSafe(0.5f * static_cast<float>(n) / wq), sX, sY);
}

void addLowShelf(QZ_Point* points, int n, float pos, float g, float q, float /*sX*/, float sY)
{
    if (!points || n <= 0)
        return;
    const float span = static_cast<float>(n);
    const int start = clampPoint(truncSafe(pos - 5.0f - shelfReach(q, span)), n);
    shelfShape(points, n, span, start, g, q, sY, [](int j) { return j; });
}

void addHighShelf(QZ_Point* points, int n, float pos, float g, float q, float /*sX*/, float sY)
{
    if (!points || n <= 0)
        return;
    const float span = static_cast<float>(n);
    const int start = clampPoint(static_cast<long long>(n) - truncSafe(pos + 5.0f + shelfReach(q, span)), n);
    shelfShape(points, n, span, start, g, q, sY, [n](int j) { return n - 1 - j; });
}

void addLowPass(QZ_Point* points, int n, float pos, float g, float q, float /*sX*/, float sY)
{
    if (!points || n <= 0)
        return;
    rampShape(n, truncSafe(pos), g, q, sY, false, [points](int j, float offset) { points[j].y += offset; });
}

void addHighPass(QZ_Point* points, int n, float pos, float g, float q, float /*sX*/, float sY)
{
    if (!points || n <= 0)
        return;
    // Point n - j gets what the low-pass gives point j; j = 0 has no point.
    rampShape(n, truncSafe(static_cast<float>(n) - pos), g, q, sY, true,
              [points, n](int j, float offset) { points[n - j].y += offset; });
}

void addBandPass(QZ_Point* points, int n, float pos, float g, float q, float /*sX*/, float sY)
{
    if (!points || n <= 0)
        return;
    const float T = -(g + 48.0f + 24.0f * square(q / 100.0f));
    const int base = truncSafe(pos);
    const int qShift = truncSafe(0.24f * q);
    const int nShift = truncSafe(0.3f * static_cast<float>(n));
    const int k = clampPoint(base, n);
    const int p1 = clampPoint(static_cast<long long>(base) + qShift - nShift, n);
    const int p3 = clampPoint(static_cast<long long>(base) - qShift + nShift, n);
    if (k - p1 > 1)
    {
        const float step = 1.0f / static_cast<float>(k - p1);
        float u = 0.0f;
        for (int j = p1; j < k; ++j)
        {
            points[j].y += sY * T * (3.0f * u * u - 2.0f * u * u * u);
            u += step;
        }
    }
    if (p3 - k > 1)
    {
        const float step = 1.0f / static_cast<float>(p3 - k);
        float u = 0.0f;
        for (int j = k; j < p3; ++j)
        {
            points[j].y += sY * T * (2.0f * u * u * u - 3.0f * u * u + 1.0f);
            u += step;
        }
    }
}

void addShape(QZ_Point* points, int n, float pos, float g, float q, int code, float sX, float sY)
{
    switch (code)
    {
    case kPeak:
        addPeak(points, n, pos, g, q, sX, sY);
        break;
    case kBandPass:
        addBandPass(points, n, pos, g, q, sX, sY);
        break;
    case kLowShelf:
        addLowShelf(points, n, pos, g, q, sX, sY);
        break;
    case kLowPass:
        addLowPass(points, n, pos, g, q, sX, sY);
        break;
    case kHighShelf:
        addHighShelf(points, n, pos, g, q, sX, sY);
        break;
    case kHighPass:
        addHighPass(points, n, pos, g, q, sX, sY);
        break;
    default:
        break;
    }
}
void addPeakFixed(QZ_Point* points, int n, float pos, float g, float q)
{
    if (!points || n <= 0)
        return;
    const float wq = 1.0f + 0.06f * q;
    peakShape(points, n, pos, g, wq, truncSafe(0.5f * kFixedSpan / wq), 1.0f, 1.0f);
}

void addLowShelfFixed(QZ_Point* points, int n, float pos, float g, float q)
{
    if (!points || n <= 0)
        return;
    const int start = clampPoint(truncSafe(pos - 5.0f - shelfReach(q, kFixedSpan)), n);
    shelfShape(points, n, kFixedSpan, start, g, q, 1.0f, [](int j) { return j; });
}

void addHighShelfFixed(QZ_Point* points, int n, float pos, float g, float q)
{
    if (!points || n <= 0)
        return;
    const int start = clampPoint(static_cast<long long>(n - 1) - truncSafe(pos + 5.0f + shelfReach(q, kFixedSpan)), n);
    shelfShape(points, n, kFixedSpan, start, g, q, 1.0f, [n](int j) { return n - 1 - j; });
}

void addHighPassFixed(QZ_Point* points, int n, float pos, float g, float q)
{
    if (!points || n <= 0)
        return;
    // Mirrored about the last point: the low-pass of point j goes to point n - j.
    rampShape(n, static_cast<int>(std::clamp<long long>(static_cast<long long>(n - 1) - truncSafe(pos), -1000000000LL,
                                                           1000000000LL)),
              g, q, 1.0f, true, [points, n](int j, float offset) { points[n - j].y += offset; });
}
} // namespace QZ_EQBandShapes
