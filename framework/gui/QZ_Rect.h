#pragma once

// Logical editor coordinates; y grows downward. No invariant: sizes may be zero or negative.
struct QZ_Rect
{
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
};

struct QZ_Point
{
    float x = 0.0f;
    float y = 0.0f;
};

struct QZ_Point3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
