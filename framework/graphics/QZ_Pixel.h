// The premultiplied 32-bit pixel of the drawing contexts and its eleven compositing modes.
// Every operation reads this pixel as the destination and a source pixel, and overwrites the
// destination in 8-bit integer arithmetic (results keep their low 8 bits). Nothing checks
// that colour bytes stay at or below alpha. Plain integer code: safe on any thread.
#pragma once

#include <cstdint>

class QZ_Colour;

// Index into the blend-mode name table (QZ_BlendModeNames.h).
using QZ_BlendMode = int;

enum QZ_BlendModeValue : int
{
    QZ_Blend_Selected = 0, // transfers use the target context's mode; blend() treats it as normal
    QZ_Blend_Normal = 1,
    QZ_Blend_Multiply = 2,
    QZ_Blend_Screen = 3,
    QZ_Blend_Overlay = 4,
    QZ_Blend_Darken = 5,
    QZ_Blend_Lighten = 6,
    QZ_Blend_ColourDodge = 7,
    QZ_Blend_ColourBurn = 8,
    QZ_Blend_Difference = 9,
    QZ_Blend_Colour = 10,
    QZ_Blend_Count = 11,
};

struct QZ_Pixel
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    // Mode dispatcher: 0 and 1 source-over, 2..10 the modes below; any other value leaves the
    // destination unchanged.
    void blend(QZ_Pixel source, int mode);

    void blendNormal(const QZ_Pixel& s);
    void blendMultiply(const QZ_Pixel& s);
    void blendScreen(const QZ_Pixel& s);
    void blendOverlay(const QZ_Pixel& s);
    void blendDarken(const QZ_Pixel& s);
    void blendLighten(const QZ_Pixel& s);
    void blendColourDodge(const QZ_Pixel& s);
    void blendColourBurn(const QZ_Pixel& s);
    void blendDifference(const QZ_Pixel& s);
    void blendColour(const QZ_Pixel& s);

    // A = trunc(alpha * 255); colour bytes = trunc(channel * A) with the truncated A.
    void setFromColour(const QZ_Colour* colour);

    // Little-endian word view: 0xAABBGGRR.
    std::uint32_t word() const
    {
        return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) |
               (std::uint32_t(a) << 24);
    }
    static QZ_Pixel fromWord(std::uint32_t w)
    {
        return {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16), std::uint8_t(w >> 24)};
    }
    bool operator==(const QZ_Pixel&) const = default;
};

static_assert(sizeof(QZ_Pixel) == 4, "a pixel is four bytes, R G B A in memory");

// Truncation towards zero as the x86 conversion does it: NaN and values beyond the int range
// give INT_MIN instead of undefined behaviour.
inline int QZ_truncInt(float v)
{
    return (v > -2147483648.0f && v < 2147483648.0f) ? int(v) : int(0x80000000u);
}
// Truncated, keeping the low 8 bits.
inline std::uint8_t QZ_truncByte(float v)
{
    return std::uint8_t(QZ_truncInt(v));
}

// --- inline definitions: the transfers call these once per destination pixel ----------------

namespace QZ_PixelDetail
{
inline std::uint8_t unionAlpha(int sa, int da)
{
    return std::uint8_t(sa + da - ((sa * da + 255) >> 8));
}
inline int minInt(int x, int y)
{
    return x < y ? x : y;
}
inline int maxInt(int x, int y)
{
    return x > y ? x : y;
}
} // namespace QZ_PixelDetail

inline void QZ_Pixel::blendNormal(const QZ_Pixel& s)
{
    const int i = 255 - s.a;
    r = std::uint8_t(((r * i + 255) >> 8) + s.r);
    g = std::uint8_t(((g * i + 255) >> 8) + s.g);
    b = std::uint8_t(((b * i + 255) >> 8) + s.b);
    a = std::uint8_t(((a * i + 255) >> 8) + s.a);
}

inline void QZ_Pixel::blendScreen(const QZ_Pixel& s)
{
    if (s.a == 0)
        return;
    r = std::uint8_t(r + s.r - ((r * s.r + 255) >> 8));
    g = std::uint8_t(g + s.g - ((g * s.g + 255) >> 8));
    b = std::uint8_t(b + s.b - ((b * s.b + 255) >> 8));
    a = std::uint8_t(a + s.a - ((a * s.a + 255) >> 8));
}

inline void QZ_Pixel::blend(QZ_Pixel source, int mode)
{
    switch (mode)
    {
    case QZ_Blend_Selected:
    case QZ_Blend_Normal:
        blendNormal(source);
        break;
    case QZ_Blend_Multiply:
        blendMultiply(source);
        break;
    case QZ_Blend_Screen:
        blendScreen(source);
        break;
    case QZ_Blend_Overlay:
        blendOverlay(source);
        break;
    case QZ_Blend_Darken:
        blendDarken(source);
        break;
    case QZ_Blend_Lighten:
        blendLighten(source);
        break;
    case QZ_Blend_ColourDodge:
        blendColourDodge(source);
        break;
    case QZ_Blend_ColourBurn:
        blendColourBurn(source);
        break;
    case QZ_Blend_Difference:
        blendDifference(source);
        break;
    case QZ_Blend_Colour:
        blendColour(source);
        break;
    default:
        break;
    }
}
