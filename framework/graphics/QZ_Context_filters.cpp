// The whole-image filters of the drawing context: fades, alpha masks, one-pole smears and
// blurs, the Gaussian blur, colour-space changes and noise. Each works on this context's own
// premultiplied image in place, keeps its working arrays on the stack and allocates nothing.
#include "QZ_Context.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
// The step is odd, so y visits all 2^32 values before it repeats, whatever value it starts from.
constexpr std::uint32_t kNoiseStep = 859219139u;
constexpr std::uint32_t kNoiseMix = 0x8C52Fu;
constexpr std::uint32_t kSeedFactor = 286734u;
// Sets the largest kernel at 2 * 15 + 1 = 31 taps. The ring below must stay a power of two,
// because slots are picked with a mask, and larger than this reach.
constexpr int kMaxGaussReach = 15;
// Originals of the last pixels the Gaussian pass has overwritten (at most kMaxGaussReach).
constexpr int kGaussRing = 32;

// The drawing layer's noise generator. GUI thread in practice; atomics keep two editors on
// different threads free of undefined behaviour.
std::atomic<std::uint32_t> noiseX{0};
// Second half of the state. addRandomNoise continues from the pair, while addNoise leaves it alone
// and seeds its own.
std::atomic<std::uint32_t> noiseY{0};

// One step of the recurrence; answers a float in 1..2.
inline float nextNoise(std::uint32_t& x, std::uint32_t& y)
{
    // y must advance first, because the new x is built from the new y.
    y += kNoiseStep;
    x = (x ^ kNoiseMix) + y;
    // The low 23 bits become the mantissa under the exponent of 1.0f: bits of 0 give 1.0, 0x400000
    // gives 1.5, and 2.0 is never reached.
    return std::bit_cast<float>((x & 0x7FFFFFu) | 0x3F800000u);
}

// Lets loops index a pixel's channels. It relies on r, g, b, a being consecutive bytes in that
// order: loops to 3 touch colour only, loops to 4 include alpha.
inline std::uint8_t* channels(QZ_Pixel& p)
{
    return &p.r;
}

// One-pole pass over `count` pixels `step` apart: S += (b - S) * k, b = trunc(S).
void onePolePass(QZ_Pixel* first, std::ptrdiff_t step, int count, float k)
{
    // Starting from zero makes the edge where a pass begins fade in. With k = 0.25 and a row of
    // 200s, the first pixel becomes 50 and the second 87.
    float state[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    QZ_Pixel* p = first;
    for (int i = 0; i < count; ++i, p += step)
    {
        std::uint8_t* c = channels(*p);
        for (int ch = 0; ch < 4; ++ch)
        {
            state[ch] = state[ch] + (float(c[ch]) - state[ch]) * k;
            // Only the stored byte is truncated; the state keeps its fraction (87.5 in that row),
            // so rounding losses do not build up along the line.
            c[ch] = QZ_truncByte(state[ch]);
        }
    }
}

// The same with k moving linearly from 1 - start towards 1 - end along the pass.
void rampPass(QZ_Pixel* first, std::ptrdiff_t step, int count, float start, float end)
{
    float state[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float base = 1.0f - start;
    const float slope = start - end;
    QZ_Pixel* p = first;
    for (int i = 0; i < count; ++i, p += step)
    {
        // Dividing by count rather than count - 1 means the end value is approached but not
        // reached: start 0.8, end 0 and four pixels give k = 0.2, 0.4, 0.6, 0.8.
        const float k = base + float(i) * slope / float(count);
        std::uint8_t* c = channels(*p);
        for (int ch = 0; ch < 4; ++ch)
        {
            state[ch] = state[ch] + (float(c[ch]) - state[ch]) * k;
            c[ch] = QZ_truncByte(state[ch]);
        }
    }
}

// S = S * -c + b * (1 - c) on red, green and blue.
void softPass(QZ_Pixel* first, std::ptrdiff_t step, int count, float c)
{
    // Three states only, so alpha keeps its value. The feedback is negative for a positive c, so
    // the output swings before settling: c = 0.5 on a run of 200s gives 100, 50, 75. With c = 0
    // the pixels are unchanged.
    float state[3] = {0.0f, 0.0f, 0.0f};
    const float feedback = -c;
    const float input = 1.0f - c;
    QZ_Pixel* p = first;
    for (int i = 0; i < count; ++i, p += step)
    {
        std::uint8_t* b = channels(*p);
        for (int ch = 0; ch < 3; ++ch)
        {
            state[ch] = state[ch] * feedback + float(b[ch]) * input;
            b[ch] = QZ_truncByte(state[ch]);
        }
    }
}

// Truncation of a double into int range (NaN and overflow give INT_MIN, like QZ_truncInt).
inline std::int32_t truncDouble(double v)
{
    // NaN fails both comparisons and so takes the fallback. The range test has to come before the
    // cast, since converting an out-of-range double to an integer is undefined.
    return (v > -2147483648.0 && v < 2147483648.0) ? std::int32_t(v) : std::int32_t(0x80000000u);
}

// Every pixel as a straight-alpha colour: `change` edits the colour, and the pixel takes it
// back premultiplied.
template <class Change>
void throughColour(QZ_Context& context, int width, int height, Change change)
{
    // One colour object serves the whole image and is reloaded for each pixel. Callers check that
    // the context has pixels before coming here, and `change` also runs on fully transparent
    // pixels.
    QZ_Colour colour;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            QZ_Pixel p = context.getPixel(x, y);
            colour.setRGBABytes(p.r, p.g, p.b, p.a);
            colour.unpremultiply();
            change(colour);
            p.setFromColour(&colour);
            context.setPixel(x, y, p);
        }
}
} // namespace

// Restoring a pair taken from getRandomNoiseState makes the next addRandomNoise repeat the same
// sequence. The two halves are stored separately, not as one atomic unit.
void QZ_Context::setRandomNoiseState(std::uint32_t x, std::uint32_t y)
{
    noiseX.store(x, std::memory_order_relaxed);
    noiseY.store(y, std::memory_order_relaxed);
}

// Either pointer may be null when the caller wants only one half.
void QZ_Context::getRandomNoiseState(std::uint32_t* x, std::uint32_t* y)
{
    if (x)
        *x = noiseX.load(std::memory_order_relaxed);
    if (y)
        *y = noiseY.load(std::memory_order_relaxed);
}

void QZ_Context::fade(float alphaValue)
{
    if (!pixels)
        return;
    // NaN arrives as INT_MIN, whose low 16 bits are zero, so it ends in the clearing branch below.
    const std::int16_t v = std::int16_t(QZ_truncInt(alphaValue * 255.0f));
    if (v <= 0)
    {
        clear();
        return;
    }
    if (v >= 255)
        return;
    const std::size_t count = std::size_t(height) * std::size_t(width);
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint8_t* c = channels(pixels[i]);
        // All four channels are scaled alike, which keeps the pixel premultiplied. The shift
        // divides by 256, not 255: alphaValue 0.5 gives v = 127, and a channel of 200 becomes
        // 25400 >> 8 = 99.
        for (int ch = 0; ch < 4; ++ch)
            c[ch] = std::uint8_t((c[ch] * v) >> 8);
    }
}

// Multiplies the image by the mask's alpha where the two overlap, measured from the first row and
// column; pixels beyond the mask stay as they are. `amount` scales the mask itself, so 0 empties
// the overlap instead of leaving it unmasked.
void QZ_Context::applyAlphaMask(QZ_Context* mask, float amount, bool invert)
{
    if (!pixels || !mask)
        return;
    const QZ_Pixel* maskPixels = mask->getPixels();
    if (!maskPixels)
        return;
    const int maskWidth = mask->getWidth();
    const int columns = std::min(width, maskWidth);
    const int rows = std::min(height, mask->getHeight());
    const int k = QZ_truncByte(amount * 255.0f);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            const int maskAlpha = maskPixels[std::size_t(y) * std::size_t(maskWidth) + std::size_t(x)].a;
            const int m = invert ? 255 - maskAlpha : maskAlpha;
            const unsigned f = unsigned(m * k + 255);
            std::uint8_t* c = channels(pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]);
            // Fixed-point product of channel, mask and amount. With m = 0, f is 255 and the sum is
            // at most 65280, so the result is exactly 0. With m and k both 255, f is 65280 and a
            // channel of 255 comes out as 254.
            for (int ch = 0; ch < 4; ++ch)
                c[ch] = std::uint8_t((c[ch] * f + 255u) >> 16);
        }
}

void QZ_Context::alphaToGrey(QZ_Context* other)
{
    if (!pixels || !other)
        return;
    const QZ_Pixel* otherPixels = other->getPixels();
    if (!otherPixels)
        return;
    const int otherWidth = other->getWidth();
    const int columns = std::min(width, otherWidth);
    const int rows = std::min(height, other->getHeight());
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            const std::uint8_t a = otherPixels[std::size_t(y) * std::size_t(otherWidth) + std::size_t(x)].a;
            // The same value in all four channels is premultiplied white at opacity a, so the
            // result carries the other image's alpha both as grey and as transparency.
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = QZ_Pixel{a, a, a, a};
        }
}

void QZ_Context::desaturateByMagnitude()
{
    if (!pixels)
        return;
    const std::size_t count = std::size_t(height) * std::size_t(width);
    for (std::size_t i = 0; i < count; ++i)
    {
        QZ_Pixel& p = pixels[i];
        if (p.a == 0)
            continue;
        const float r = p.r;
        const float g = p.g;
        const float b = p.b;
        // This is the length of the colour vector, not an average: (30, 40, 0) gives 50, and a
        // grey of 100 rises to 173. Alpha is not changed.
        const std::uint8_t v = QZ_truncByte(std::sqrt(r * r + g * g + b * b));
        p.r = p.g = p.b = v;
    }
}

void QZ_Context::redToAlpha()
{
    if (!pixels)
        return;
    const std::size_t count = std::size_t(height) * std::size_t(width);
    // Fully transparent pixels are skipped, so they stay transparent whatever their red byte
    // holds. The colour bytes are left as they were.
    for (std::size_t i = 0; i < count; ++i)
        if (pixels[i].a != 0)
            pixels[i].a = pixels[i].r;
}

// Up to four passes, each working on the result of the one before, so their order affects the
// image. An amount of 0 would mean k = 1, which changes nothing, so that pass is skipped; an
// amount of 1 gives k = 0 and wipes the image to zero.
void QZ_Context::smear(float leftToRight, float rightToLeft, float topToBottom, float bottomToTop)
{
    // An empty image must stop here, since the reverse passes start from the last column or row.
    if (!pixels || width <= 0 || height <= 0)
        return;
    // The pointer-sized type makes row offsets such as y * w compute in that width rather than in
    // int, and allows -w as an upward step.
    const std::ptrdiff_t w = width;
    if (leftToRight > 0.0f)
        for (int y = 0; y < height; ++y)
            onePolePass(pixels + y * w, 1, width, 1.0f - leftToRight);
    if (rightToLeft > 0.0f)
        for (int y = 0; y < height; ++y)
            onePolePass(pixels + y * w + (w - 1), -1, width, 1.0f - rightToLeft);
    if (topToBottom > 0.0f)
        for (int x = 0; x < width; ++x)
            onePolePass(pixels + x, w, height, 1.0f - topToBottom);
    if (bottomToTop > 0.0f)
        for (int x = 0; x < width; ++x)
            onePolePass(pixels + (height - 1) * w + x, -w, height, 1.0f - bottomToTop);
}

void QZ_Context::smearRamp(float startLR, float startRL, float startTB, float startBT, float endLR, float endRL,
                           float endTB, float endBT)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const std::ptrdiff_t w = width;
    // A pass is needed if either end is above zero. Only when both are 0 is k equal to 1 along the
    // whole line, which would leave it unchanged.
    if (startLR > 0.0f || endLR > 0.0f)
        for (int y = 0; y < height; ++y)
            rampPass(pixels + y * w, 1, width, startLR, endLR);
    if (startRL > 0.0f || endRL > 0.0f)
        for (int y = 0; y < height; ++y)
            rampPass(pixels + y * w + (w - 1), -1, width, startRL, endRL);
    if (startTB > 0.0f || endTB > 0.0f)
        for (int x = 0; x < width; ++x)
            rampPass(pixels + x, w, height, startTB, endTB);
    if (startBT > 0.0f || endBT > 0.0f)
        for (int x = 0; x < width; ++x)
            rampPass(pixels + (height - 1) * w + x, -w, height, startBT, endBT);
}

void QZ_Context::blur(float amount, float direction)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const float k = 1.0f - amount;
    // Picks the axes: 0 blurs both, 1 only vertically, 2 only horizontally. A direction of 0.5
    // gives 1 and 0.7 gives 2. Exactly 1.0 gives 3, which would switch both axes off, so it is
    // folded into 2.
    int q = QZ_truncInt(direction * 3.0f);
    if (q == 3)
        q = 2;
    const std::ptrdiff_t w = width;
    if ((q & 1) == 0)
        for (int y = 0; y < height; ++y)
        {
            // The backward pass runs over the forward result, which spreads each pixel to both
            // sides. Both start from a zero state, so both ends of the line darken.
            onePolePass(pixels + y * w, 1, width, k);
            onePolePass(pixels + y * w + (w - 1), -1, width, k);
        }
    if ((q & 2) == 0)
        for (int x = 0; x < width; ++x)
        {
            onePolePass(pixels + x, w, height, k);
            onePolePass(pixels + (height - 1) * w + x, -w, height, k);
        }
}

void QZ_Context::softBlur(float coefficient)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const std::ptrdiff_t w = width;
    // Rows are finished before columns, so the vertical passes work on horizontally filtered
    // pixels.
    for (int y = 0; y < height; ++y)
    {
        softPass(pixels + y * w, 1, width, coefficient);
        softPass(pixels + y * w + (w - 1), -1, width, coefficient);
    }
    for (int x = 0; x < width; ++x)
    {
        softPass(pixels + x, w, height, coefficient);
        softPass(pixels + (height - 1) * w + x, -w, height, coefficient);
    }
}

// Two one-dimensional passes, rows then columns, give the two-dimensional Gaussian at a cost per
// pixel that grows with the radius rather than its square.
void QZ_Context::gaussianBlur(float radius)
{
    if (!pixels)
        return;
    // Beyond 15 the kernel would not fit its 31 taps; NaN counts as the smallest radius.
    float r = radius;
    if (!(r >= 1.0f))
        r = 1.0f;
    if (r > float(kMaxGaussReach))
        r = float(kMaxGaussReach);
    // Rounds to the nearest whole reach: radius 2.5 gives reach 3 and 7 taps, with sigma about
    // 0.83. The clamp to 15 above is what keeps `taps` within the kernel array.
    const int reach = QZ_truncInt(r + 0.5f);
    const int taps = 2 * reach + 1;
    float kernel[2 * kMaxGaussReach + 1];
    const float sigma = r * 0.33333334f;
    const float sigma2 = sigma * sigma;
    const float norm = std::sqrt(6.2831855f * sigma2);
    float sum = 0.0f;
    for (int i = 0; i < taps; ++i)
    {
        const float o = float(i - reach);
        kernel[i] = std::exp(-(o * o) / (2.0f * sigma2)) / norm;
        sum += kernel[i];
    }
    // Sampling and cutting off the tails leave the sum slightly off 1; dividing by it keeps flat
    // areas at their level.
    for (int i = 0; i < taps; ++i)
        kernel[i] /= sum;

    // Each pass reads the originals of pixels it has already written from a small ring, so
    // no row buffer limits the image size.
    QZ_Pixel ring[kGaussRing];
    auto blurLine = [&](int count, auto read, auto write) {
        for (int i = 0; i < count; ++i)
        {
            float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int t = 0; t < taps; ++t)
            {
                const int at = i + t - reach;
                // Taps outside the line are dropped without reweighting the others, so the image
                // fades towards transparent at its borders.
                if (at < 0 || at >= count)
                    continue;
                // Pixels before i are already blurred in the image, so their originals come from
                // the ring. They lie at most 15 back and the ring holds 32, so none has been
                // overwritten: at i = 40 the oldest needed is 25, in slot 25, while 40 goes to
                // slot 8.
                const QZ_Pixel p = at < i ? ring[at & (kGaussRing - 1)] : read(at);
                s[0] += kernel[t] * float(p.r);
                s[1] += kernel[t] * float(p.g);
                s[2] += kernel[t] * float(p.b);
                s[3] += kernel[t] * float(p.a);
            }
            // Float rounding could leave a colour sum just above the alpha sum. Capping colour at
            // alpha keeps the pixel validly premultiplied.
            const float a = std::min(s[3], 255.0f);
            // The original must be saved before the write below replaces it, because the following
            // pixels still need it.
            ring[i & (kGaussRing - 1)] = read(i);
            write(i, QZ_Pixel{QZ_truncByte(std::min(s[0], a)), QZ_truncByte(std::min(s[1], a)),
                              QZ_truncByte(std::min(s[2], a)), QZ_truncByte(a)});
        }
    };
    const int w = width;
    const int h = height;
    for (int y = 0; y < h; ++y)
        blurLine(
            w, [&](int x) { return getPixel(x, y); }, [&](int x, QZ_Pixel p) { setPixel(x, y, p); });
    for (int x = 0; x < w; ++x)
        blurLine(
            h, [&](int y) { return getPixel(x, y); }, [&](int y, QZ_Pixel p) { setPixel(x, y, p); });
}

void QZ_Context::brightnessContrast(float brightness, float contrast)
{
    if (!pixels)
        return;
    const float gain = contrast + 1.0f;
    auto limit = [](float v) {
        // Written as a negated test so that NaN also lands on 0.
        if (!(v > 0.0f))
            return 0.0f;
        if (!(v < 1.0f))
            return 1.0f;
        return v;
    };
    throughColour(*this, width, height, [&](QZ_Colour& colour) {
        // Contrast pivots around mid-grey 0.5 and brightness is added afterwards, unscaled. With
        // contrast 1 and brightness 0.1, a channel of 0.6 becomes 0.1 * 2 + 0.1 + 0.5 = 0.8.
        const float r = limit((colour.getRed() - 0.5f) * gain + brightness + 0.5f);
        const float g = limit((colour.getGreen() - 0.5f) * gain + brightness + 0.5f);
        const float b = limit((colour.getBlue() - 0.5f) * gain + brightness + 0.5f);
        colour.setRGBAFloats(r, g, b, colour.getAlpha());
    });
}

void QZ_Context::gamma(float g)
{
    if (!pixels)
        return;
    std::int32_t table[256];
    const double exponent = 1.0 / double(g);
    // The curve is computed once per possible byte instead of per pixel. With g = 2, entry 64
    // becomes 128. A negative g makes entry 0 infinite, which truncDouble turns into INT_MIN.
    for (int i = 0; i < 256; ++i)
        table[i] = truncDouble(std::pow(double(i) * 0.00392156862745098, exponent) * 255.0 + 0.5);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            QZ_Pixel p = getPixel(x, y);
            const unsigned a = p.a;
            std::uint8_t* c = channels(p);
            for (int ch = 0; ch < 3; ++ch)
            {
                unsigned straight = c[ch];
                // Undoes the premultiplication with rounding: colour 64 at alpha 128 gives 16384 /
                // 128 = 128. The byte cast keeps the index inside the table even if a colour
                // exceeds its alpha.
                if (a != 0 && a != 255)
                    straight = std::uint8_t((straight * 255u + a / 2u) / a);
                // Unsigned: a table entry from an odd exponent may be huge; only the low bits count.
                c[ch] = std::uint8_t((std::uint32_t(table[straight]) * a + 255u) >> 8);
            }
            setPixel(x, y, p);
        }
}

void QZ_Context::addNoise(float amount, float seed)
{
    if (!pixels)
        return;
    // The strength grows with the square of amount, so its sign does not matter. Amount 1 gives m
    // = 0.36, which shifts an opaque pixel by at most about 46 levels either way.
    const float m = (0.6f * amount) * (0.6f * amount);
    // The pattern depends only on the whole part of the seed and the pixel's index, so equal seeds
    // repeat it: 1.2 and 1.9 give the same noise.
    std::uint32_t y = std::uint32_t(QZ_truncInt(seed)) * kSeedFactor;
    std::uint32_t x = 0;
    const std::size_t count = std::size_t(height) * std::size_t(width);
    for (std::size_t i = 0; i < count; ++i)
    {
        const float f = nextNoise(x, y);
        QZ_Pixel& p = pixels[i];
        // Scaling by alpha leaves transparent pixels without noise, and using one n for all three
        // channels shifts brightness without adding coloured speckle.
        const float n = (f - 1.5f) * m * float(p.a);
        std::uint8_t* c = channels(p);
        for (int ch = 0; ch < 3; ++ch)
            c[ch] = QZ_truncByte(std::min(std::max(float(c[ch]) + n, 0.0f), 255.0f));
    }
}

void QZ_Context::addRandomNoise(float amount)
{
    if (!pixels)
        return;
    // The loop steps local copies and stores them back once at the end, so the next call continues
    // the sequence instead of repeating it.
    std::uint32_t x = noiseX.load(std::memory_order_relaxed);
    std::uint32_t y = noiseY.load(std::memory_order_relaxed);
    const std::size_t count = std::size_t(height) * std::size_t(width);
    for (std::size_t i = 0; i < count; ++i)
    {
        const float f = nextNoise(x, y);
        QZ_Pixel& p = pixels[i];
        // Maps 1..2 onto -amount..amount, linear here rather than squared: amount 0.1 moves an
        // opaque pixel by up to 25.5 levels.
        const float n = ((f - 1.0f) * 2.0f * amount - amount) * float(p.a);
        std::uint8_t* c = channels(p);
        for (int ch = 0; ch < 3; ++ch)
            c[ch] = QZ_truncByte(std::min(std::max(float(c[ch]) + n, 0.0f), 255.0f));
    }
    noiseX.store(x, std::memory_order_relaxed);
    noiseY.store(y, std::memory_order_relaxed);
}

void QZ_Context::colorize(float hueDegrees, float saturation)
{
    if (!pixels)
        return;
    throughColour(*this, width, height, [&](QZ_Colour& colour) {
        // The largest channel is the HSV value, so each pixel keeps its own brightness while hue
        // and saturation are replaced: (0.2, 0.6, 0.4) keeps 0.6, and black stays black.
        const float v = std::max(colour.getRed(), std::max(colour.getGreen(), colour.getBlue()));
        // The colour's own HSV conversion takes negative saturation as 0 and 360 or more as 0.
        colour.setHsv(hueDegrees, saturation, v);
        colour.hsvToRgb();
    });
}

void QZ_Context::adjustHsv(float hueShift, float saturationFactor, float valueFactor)
{
    if (!pixels)
        return;
    throughColour(*this, width, height, [&](QZ_Colour& colour) {
        // The order matters: the shift and factors apply to hue, saturation and value, so these
        // must first be derived from the pixel's RGB and turned back into RGB afterwards.
        colour.rgbToHsv();
        colour.adjustHsv(hueShift, saturationFactor, valueFactor);
        colour.hsvToRgb();
    });
}
