// One value of a pad-like control (the XY pad's two axes, the meta range's two handles): the
// range and default it takes from its parameter, its place in that range, and the place of a
// mouse position on the control's inner track (3 pixels in, 7 pixels shorter than the side).
// Held by its control; GUI thread only.
#pragma once

#include "QZ_Types.h"

#include <algorithm>

struct QZ_PadRange
{
    float min = -100.0f;
    float max = 100.0f;
    float defaultValue = 0.0f;
    float value = 0.0f;

    void takeRange(const QZ_ParameterInfo& parameter)
    {
        min = parameter.minValue;
        max = parameter.maxValue;
        defaultValue = parameter.defaultValue;
    }
    // The value's place in the range, 0..1 (0 for an empty range).
    float fraction() const { return fractionOf(value, min, max); }
    // The value at a place 0..1 of the range.
    float at(float place) const { return min + place * (max - min); }

    static float fractionOf(float v, float lo, float hi) { return hi == lo ? 0.0f : (v - lo) / (hi - lo); }
    // A position's place 0..1 on the inner track of a side starting at origin; 0 when the side
    // leaves no track.
    static float trackPlace(float position, float origin, float side)
    {
        const float track = side - 7.0f;
        return track > 0.0f ? std::clamp((position - (origin + 3.0f)) / track, 0.0f, 1.0f) : 0.0f;
    }
};
