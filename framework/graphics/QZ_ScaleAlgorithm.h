// Resampling choices of QZ_Context::resampleInto, indexed by value, as the graphic control's
// "Scale Algorithm" setting shows and reads them. The empty entry ends the table.
#pragma once

using QZ_ScaleAlgorithm = int;

inline constexpr char QZ_ScaleAlgorithmNames[9][32] = {
    "Nearest Neighbour",
    "Bilinear",
    "Cubic",
    "Catrom",
    "Mitchell",
    "Cubic 2pass",
    "Catrom 2pass",
    "Mitchell 2pass",
    "",
};

// (B, C) of the Mitchell-Netravali kernel of a value: 2 cubic B-spline, 4 Mitchell, every
// other value (0 included, which copies nearest pixels instead) B = 0, C = 0.5.
struct QZ_CubicKernel
{
    float b;
    float c;
};

inline QZ_CubicKernel QZ_kernelOfScaleAlgorithm(int algorithm)
{
    switch (algorithm)
    {
    case 2:
        return {1.0f, 0.0f};
    case 4:
        return {0.33333334f, 0.33333334f};
    default:
        return {0.0f, 0.5f};
    }
}
