// One wave of a curve block as the waveset editor evaluates it: point positions, levels and
// weights copied out (or blended between two waves), with the rules for the neighbours at
// the ends of the cycle. Segment i runs from point i to the next point (the end marker at
// x = 1 after the last one) as a cubic Hermite curve whose tangents the weights shape.
// Plain value type; used for drawing, inserting points and rendering.
#pragma once

#include "QZ_WavesetCurves.h"

#include <algorithm>

struct QZ_WavesetCurve
{
    float x[kQZ_WavesetMaxPoints] = {};
    float y[kQZ_WavesetMaxPoints] = {};
    float inWeight[kQZ_WavesetMaxPoints] = {};
    float outWeight[kQZ_WavesetMaxPoints] = {};
    int count = kQZ_WavesetMinPoints;
    // 1: one-shot (the end marker and beyond sit at +1, point 0 has no left neighbour);
    // otherwise the cycle wraps.
    int mode = 0;

    static QZ_WavesetCurve ofWave(const QZ_WavesetCurves& c, int wave, int mode)
    {
        QZ_WavesetCurve curve;
        wave = std::clamp(wave, 0, kQZ_WavesetWaves - 1);
        std::copy(c.x[wave], c.x[wave] + kQZ_WavesetMaxPoints, curve.x);
        std::copy(c.y[wave], c.y[wave] + kQZ_WavesetMaxPoints, curve.y);
        std::copy(c.inWeight[wave], c.inWeight[wave] + kQZ_WavesetMaxPoints, curve.inWeight);
        std::copy(c.outWeight[wave], c.outWeight[wave] + kQZ_WavesetMaxPoints, curve.outWeight);
        curve.count = std::clamp<int>(c.count, kQZ_WavesetMinPoints, kQZ_WavesetMaxPoints);
        curve.mode = mode;
        return curve;
    }

    // Value by value a + (b - a) * f.
    static QZ_WavesetCurve blend(const QZ_WavesetCurve& a, const QZ_WavesetCurve& b, float f)
    {
        QZ_WavesetCurve curve = a;
        for (int i = 0; i < kQZ_WavesetMaxPoints; ++i)
        {
            curve.x[i] = a.x[i] + (b.x[i] - a.x[i]) * f;
            curve.y[i] = a.y[i] + (b.y[i] - a.y[i]) * f;
            curve.inWeight[i] = a.inWeight[i] + (b.inWeight[i] - a.inWeight[i]) * f;
            curve.outWeight[i] = a.outWeight[i] + (b.outWeight[i] - a.outWeight[i]) * f;
        }
        return curve;
    }

    // The level of point j, j running past both ends of the cycle.
    float level(int j) const
    {
        if (mode == 1)
        {
            if (j < 0)
                return y[0];
            return j >= count ? 1.0f : y[j];
        }
        j %= count;
        if (j < 0)
            j += count;
        return y[j];
    }

    float positionOf(int j) const { return j >= count ? 1.0f : x[std::max(j, 0)]; }

    float segmentLevel(int i, float t) const
    {
        const float p = level(i - 1);
        const float a = level(i);
        const float b = level(i + 1);
        const float q = level(i + 2);
        const float m0 = (b - a) - 1.5f * outWeight[i] * (p - 2.0f * a + b);
        const float m1 = (b - a) + 1.5f * inWeight[(i + 1) % count] * (q - 2.0f * b + a);
        return a + m0 * t + (3.0f * (b - a) - 2.0f * m0 - m1) * t * t + (m0 + m1 - 2.0f * (b - a)) * t * t * t;
    }

    // The segment that holds x: the last point whose position is at most x (0 before all).
    int segmentAt(float position) const
    {
        int i = 0;
        while (i + 1 < count && x[i + 1] <= position)
            ++i;
        return i;
    }

    float levelAt(float position) const
    {
        const int i = segmentAt(position);
        const float left = positionOf(i);
        const float right = positionOf(i + 1);
        const float t = right == left ? 0.5f : (position - left) / (right - left);
        return segmentLevel(i, t);
    }
};
