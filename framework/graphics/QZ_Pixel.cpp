// Compositing modes 2 to 10 on premultiplied bytes. Each mode computes the colour channels
// from the destination alpha as it was on entry and updates the alpha last.
#include "QZ_Pixel.h"

using QZ_PixelDetail::maxInt;
using QZ_PixelDetail::minInt;
using QZ_PixelDetail::unionAlpha;

namespace
{
// Applies f(d, s, da, sa) to R, G and B, then the union alpha. A transparent source changes
// nothing at all.
template <typename F>
inline void blendChannels(QZ_Pixel& d, const QZ_Pixel& s, F f)
{
    const int sa = s.a;
    if (sa == 0)
        return;
    const int da = d.a;
    d.r = std::uint8_t(f(int(d.r), int(s.r), da, sa));
    d.g = std::uint8_t(f(int(d.g), int(s.g), da, sa));
    d.b = std::uint8_t(f(int(d.b), int(s.b), da, sa));
    d.a = unionAlpha(sa, da);
}
} // namespace

void QZ_Pixel::blendMultiply(const QZ_Pixel& s)
{
    blendChannels(*this, s, [](int d, int sc, int da, int sa) {
        return (sc * (255 - da + d) + d * (255 - sa) + 255) >> 8;
    });
}

void QZ_Pixel::blendOverlay(const QZ_Pixel& s)
{
    blendChannels(*this, s, [](int d, int sc, int da, int sa) {
        if (2 * d < da)
            return (sc * (255 - da + 2 * d) + d * (255 - sa)) >> 8;
        return (d * (255 - sa) + sa * da + sc * (255 - da) + 2 * (sa - sc) * (d - da) + 255) >> 8;
    });
}

void QZ_Pixel::blendDarken(const QZ_Pixel& s)
{
    blendChannels(*this, s, [](int d, int sc, int da, int sa) {
        return (minInt(sc * da, d * sa) + d * (255 - sa) + sc * (255 - da) + 255) >> 8;
    });
}

void QZ_Pixel::blendLighten(const QZ_Pixel& s)
{
    blendChannels(*this, s, [](int d, int sc, int da, int sa) {
        return (maxInt(sc * da, d * sa) + d * (255 - sa) + sc * (255 - da) + 255) >> 8;
    });
}

void QZ_Pixel::blendColourDodge(const QZ_Pixel& s)
{
    blendChannels(*this, s, [](int d, int sc, int da, int sa) {
        if (sc * da + d * sa >= sa * da)
            return (d * (255 - sa) + sc * (255 - da) + sa * da + 255) >> 8;
        // Here sc < sa, so q stays at most 255 - ceil(256 / sa) + 1 and the divisor is >= 1.
        const int q = (sc * 256) / sa;
        return (d * sa) / (255 - q) + ((sc * (255 - da) + d * (255 - sa) + 255) >> 8);
    });
}

void QZ_Pixel::blendColourBurn(const QZ_Pixel& s)
{
    blendChannels(*this, s, [](int d, int sc, int da, int sa) {
        if (sc * da + d * sa <= sa * da)
            return (d * (255 - sa) + sc * (255 - da)) >> 8;
        // Only a colour byte above its alpha gets here with sc = 0: the burn term is dropped.
        const int burn = sc == 0 ? 0 : ((sc * da + d * sa - sa * da) * sa) / sc;
        return (burn + sc * (255 - da) + d * (255 - sa) + 255) >> 8;
    });
}

void QZ_Pixel::blendDifference(const QZ_Pixel& s)
{
    blendChannels(*this, s, [](int d, int sc, int da, int sa) {
        return d + sc - ((2 * minInt(sc * da, d * sa) + 255) >> 8);
    });
}

void QZ_Pixel::blendColour(const QZ_Pixel& s)
{
    const int sa = s.a;
    if (sa == 0)
        return;
    const int da = a;
    const int lightness = (r + 2 * g + b) >> 8;
    const int f = (255 - da) + lightness;
    r = std::uint8_t((s.r * f) >> 8);
    g = std::uint8_t((s.g * f) >> 8);
    b = std::uint8_t((s.b * f) >> 8);
    a = unionAlpha(sa, da);
}
