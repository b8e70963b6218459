// Perlin and cellular noise and their renderers.
#include "QZ_Noise.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Pixel.h"
#include "QZ_STD.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace
{
// Computes gradient noise and cell-point noise and paints either over a context. The render
// functions turn the image size into a coordinate step and pass a noise function and a pixel
// writer to renderTwoPasses, which first finds the value range and then writes each pixel scaled
// to 0..1. Gradient noise reads tables built once on first use; cellular noise keeps no state and
// derives its points from cell and seed by hashing. The writers scale colour by the alpha already
// in the image, so its shape survives.
constexpr int kTableSize = 256;
// Long enough that p[i + by] needs no wrap: both parts are at most 255, so the largest index is
// 510 of 514 entries.
constexpr int kTableEntries = kTableSize + kTableSize + 2;

struct PerlinTables
{
    int p[kTableEntries];
    double g[kTableEntries][2];

    // The classic construction from a fixed random sequence, so every process draws the same
    // texture.
    PerlinTables()
    {
        std::uint32_t state = 0x5EED1234u;
        auto random = [&state]() {
            // The unsigned state wraps by design. Dropping one bit keeps the result non-negative
            // as an int, which the % operations below need. Changing the constants or the order of
            // the draws changes every texture.
            state = state * 1664525u + 1013904223u;
            return int(state >> 1);
        };
        for (int i = 0; i < kTableSize; ++i)
        {
            p[i] = i;
            // The remainder is 0..511, so a component lies between -1 and 255/256 before the
            // vector is normalised.
            for (int k = 0; k < 2; ++k)
                g[i][k] = double(random() % (kTableSize + kTableSize) - kTableSize) / kTableSize;
            double length = std::sqrt(g[i][0] * g[i][0] + g[i][1] * g[i][1]);
            if (length == 0.0)
            {
                // A zero vector cannot be normalised; any unit vector serves.
                g[i][0] = 1.0;
                length = 1.0;
            }
            g[i][0] /= length;
            g[i][1] /= length;
        }
        // Shuffles p by swaps, so it stays a permutation of 0..255.
        for (int i = kTableSize - 1; i > 0; --i)
        {
            const int j = random() % kTableSize;
            const int t = p[i];
            p[i] = p[j];
            p[j] = t;
        }
        // The copy has to follow both the normalising and the shuffle, or the upper half would
        // disagree with the lower.
        for (int i = 0; i < kTableSize + 2; ++i)
        {
            p[kTableSize + i] = p[i];
            g[kTableSize + i][0] = g[i][0];
            g[kTableSize + i][1] = g[i][1];
        }
    }
};

const PerlinTables& perlinTables()
{
    static const PerlinTables tables;
    return tables;
}

// trunc(t) & 255 in two's complement, defined for every double (NaN gives 0).
int latticeIndex(double t)
{
    // Converting a double outside the int range is undefined in C++, so larger values take the
    // fmod path below.
    if (t > -2147483648.0 && t < 2147483648.0)
        return int(t) & 255;
    if (!std::isfinite(t))
        return 0;
    const double m = std::fmod(std::trunc(t), 256.0);
    // fmod keeps the sign, so m may be negative; adding 256 before the mask gives the same index
    // as two's complement, for example -3 gives 253.
    return (int(m) + 256) & 255;
}

double lerp(double t, double a, double b)
{
    return a + t * (b - a);
}

// NaN counts as 0.
double limitUnit(double v)
{
    return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

// The texture value of one pixel after the first pass found the range; a flat image (no
// range) reads as its minimum.
double normalised(double n, double minimum, double maximum)
{
    // The negated test also catches NaN, and it prevents a division by zero for a flat image.
    if (!(maximum > minimum))
        return 0.0;
    return limitUnit((n - minimum) / (maximum - minimum));
}

void writeGrey(QZ_Context* context, int x, int y, double value)
{
    QZ_Pixel pixel = context->getPixel(x, y);
    // Grey is scaled by alpha and alpha itself is kept, so colour never exceeds alpha: alpha 200
    // and value 0.5 give 100. value must lie in 0..1 to fit the byte.
    const std::uint8_t grey = std::uint8_t(int(double(pixel.a) * value));
    pixel.r = pixel.g = pixel.b = grey;
    context->setPixel(x, y, pixel);
}

// Both passes walk the image with the coordinates accumulated in single precision, as the
// point of a pixel must not depend on the image's height.
template <typename Noise, typename Write>
void renderTwoPasses(QZ_Context* context, float step, Noise noise, Write write)
{
    const int w = context->getWidth();
    const int h = context->getHeight();
    // The start values limit the range as well: minimum cannot end above 1, nor maximum below 0.
    double minimum = 1.0;
    double maximum = 0.0;
    float v = 0.0f;
    for (int y = 0; y < h; ++y, v += step)
    {
        float u = 0.0f;
        for (int x = 0; x < w; ++x, u += step)
        {
            const double n = noise(u, v);
            if (n < minimum)
                minimum = n;
            if (n > maximum)
                maximum = n;
        }
    }
    // Restarting from 0 with the same additions reproduces the first pass's coordinates exactly,
    // so the values fall inside the range found.
    v = 0.0f;
    for (int y = 0; y < h; ++y, v += step)
    {
        float u = 0.0f;
        for (int x = 0; x < w; ++x, u += step)
            write(x, y, normalised(noise(u, v), minimum, maximum));
    }
}

int largerSide(QZ_Context* context)
{
    return context->getWidth() > context->getHeight() ? context->getWidth() : context->getHeight();
}

// The float of exponent 1.0 and the low 23 bits of r as mantissa, minus 1: [0, 1).
float mantissaOffset(std::uint32_t r)
{
    // For example, low bits of 0x400000 give 1.5 - 1 = 0.5.
    return std::bit_cast<float>(0x3F800000u | (r & 0x7FFFFFu)) - 1.0f;
}

// floor(v) as a cell coordinate; points beyond the int range wrap onto far cells.
std::int64_t cellOf(float v)
{
    const float f = std::floor(v);
    if (f > -2147483648.0f && f < 2147483648.0f)
        return std::int64_t(f);
    // NaN and values outside the range tested above use cell 0. The 64-bit result lets the caller
    // step one cell either way without overflow.
    return 0;
}
} // namespace

float QZ_squaredDistance(float x1, float y1, float x2, float y2)
{
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    return dx * dx + dy * dy;
}

double QZ_noise2(double x, double y)
{
    const PerlinTables& t = perlinTables();
    // The offset makes moderate negative coordinates positive, so that truncation acts as floor;
    // as a multiple of 256 it leaves the lattice index unchanged. For x = -0.25, tx is 4095.75,
    // bx0 is 255, bx1 wraps to 0, rx0 is 0.75 and rx1 is -0.25.
    const double tx = x + 4096.0;
    const int bx0 = latticeIndex(tx);
    const int bx1 = (bx0 + 1) & 255;
    const double rx0 = tx - std::trunc(tx);
    const double rx1 = rx0 - 1.0;
    const double ty = y + 4096.0;
    const int by0 = latticeIndex(ty);
    const int by1 = (by0 + 1) & 255;
    const double ry0 = ty - std::trunc(ty);
    const double ry1 = ry0 - 1.0;

    // Chained lookups give each of the four cell corners its own gradient number, repeating every
    // 256 cells.
    const int i = t.p[bx0];
    const int j = t.p[bx1];
    const int b00 = t.p[i + by0];
    const int b10 = t.p[j + by0];
    const int b01 = t.p[i + by1];
    const int b11 = t.p[j + by1];

    // This weight has zero slope at 0 and 1, which hides creases along cell borders; 0.25 becomes
    // 0.15625.
    const double sx = rx0 * rx0 * (3.0 - 2.0 * rx0);
    const double sy = ry0 * ry0 * (3.0 - 2.0 * ry0);

    // Each corner contributes its gradient's dot product with the offset from that corner to the
    // point. At whole-number coordinates the offset and both weights are 0, so the noise is 0
    // there.
    const double u0 = t.g[b00][0] * rx0 + t.g[b00][1] * ry0;
    const double v0 = t.g[b10][0] * rx1 + t.g[b10][1] * ry0;
    const double a = lerp(sx, u0, v0);
    const double u1 = t.g[b01][0] * rx0 + t.g[b01][1] * ry1;
    const double v1 = t.g[b11][0] * rx1 + t.g[b11][1] * ry1;
    const double b = lerp(sx, u1, v1);
    return lerp(sy, a, b);
}

double perlinNoise2D(double x, double y, double alpha, double beta, int octaves)
{
    double sum = 0.0;
    double scale = 1.0;
    // With alpha and beta both 2, the octaves have weights 1, 1/2, 1/4 and frequencies 1, 2, 4. No
    // octaves give 0.
    for (int i = 0; i < octaves; ++i)
    {
        sum += QZ_noise2(x, y) / scale;
        scale *= alpha;
        x *= beta;
        y *= beta;
    }
    return sum;
}

void renderPerlinNoise(QZ_Context* context, double zoomX, double zoomY, double alpha, double beta, int octaves)
{
    if (!context || context->getWidth() < 1)
        return;
    // One step for both axes keeps the pattern undistorted: a 200 by 100 image uses 0.005, so u
    // runs to about 1 and v to about 0.5. The width check above also keeps the divisor at 1 or
    // more.
    const float step = 1.0f / float(largerSide(context));
    renderTwoPasses(
        context, step,
        [&](float u, float v) { return perlinNoise2D(double(u) * zoomX, double(v) * zoomY, alpha, beta, octaves); },
        [&](int x, int y, double value) { writeGrey(context, x, y, value); });
}

void renderPerlinNoiseGradient(QZ_Context* context, double zoomX, double zoomY, double alpha, double beta,
                               int octaves, QZ_Colour* colour)
{
    if (!context || context->getWidth() < 1)
        return;
    if (!colour)
    {
        renderPerlinNoise(context, zoomX, zoomY, alpha, beta, octaves);
        return;
    }
    QZ_Colour work;
    const float step = 1.0f / float(largerSide(context));
    renderTwoPasses(
        context, step,
        [&](float u, float v) { return perlinNoise2D(double(u) * zoomX, double(v) * zoomY, alpha, beta, octaves); },
        [&](int x, int y, double value) {
            // The alpha must be read before setPixel replaces the pixel.
            const int a = context->getPixel(x, y).a;
            work.setFromGradient(colour, float(value));
            QZ_Pixel pixel;
            pixel.setFromColour(&work);
            // Adding 255 before the shift keeps the ends exact: 255 * 255 gives 255, and alpha 0
            // gives 0.
            pixel.r = std::uint8_t((pixel.r * a + 255) >> 8);
            pixel.g = std::uint8_t((pixel.g * a + 255) >> 8);
            pixel.b = std::uint8_t((pixel.b * a + 255) >> 8);
            pixel.a = std::uint8_t((pixel.a * a + 255) >> 8);
            context->setPixel(x, y, pixel);
        });
}

float cellularNoise(float x, float y, int seed, QZ_NoiseDistance distance)
{
    if (!distance)
        distance = QZ_squaredDistance;
    const std::int64_t fx = cellOf(x);
    const std::int64_t fy = cellOf(y);
    float nearest = 6666.0f;
    // The nearest point may lie across a cell border, so the eight neighbours are searched too.
    for (std::int64_t cx = fx - 1; cx <= fx + 1; ++cx)
    {
        // Unsigned arithmetic lets negative cells and seeds wrap in a defined way, so a cell gets
        // the same points whichever pixel asks.
        const std::uint32_t hx = ((std::uint32_t(cx) + std::uint32_t(seed)) ^ 2166136261u) * 16777619u;
        for (std::int64_t cy = fy - 1; cy <= fy + 1; ++cy)
        {
            const std::uint32_t h = 12345u - ((hx ^ std::uint32_t(cy)) * 131238505u);
            // Three hash bits plus one give 1 to 8 points, so no cell is empty.
            const std::uint32_t count = ((h >> 16) & 7u) + 1u;
            std::uint32_t s = h;
            for (std::uint32_t k = 0; k < count; ++k)
            {
                s = s * 1103515245u + 12345u;
                const std::uint32_t r1 = s;
                s = s * 1103515245u + 12345u;
                const std::uint32_t r2 = s;
                // This third step only moves the sequence on; without it, the later points of the
                // cell would change.
                s = s * 1103515245u + 12345u;
                const float px = float(cx) + mantissaOffset(r1);
                const float py = float(cy) + mantissaOffset(r2);
                const float d = distance(x, y, px, py);
                if (d < nearest)
                    nearest = d;
            }
        }
    }
    // A squared distance can exceed 1, as the diagonal of a cell gives up to 2, so the result is
    // clamped.
    return nearest > 0.0f ? (nearest < 1.0f ? nearest : 1.0f) : 0.0f;
}

void renderCellularNoise(QZ_Context* context, int seed, float scale)
{
    if (!context || context->getWidth() < 1)
        return;
    QZ_STD::trace("seed %d", seed);
    // The larger side spans scale squared cells: scale 4 over 200 pixels gives a step of 0.08 and
    // 16 cells. Scale 0 puts every pixel on one point, which makes a flat image.
    const float step = scale * scale / float(largerSide(context));
    renderTwoPasses(
        context, step, [&](float u, float v) { return double(cellularNoise(u, v, seed, QZ_squaredDistance)); },
        [&](int x, int y, double value) { writeGrey(context, x, y, value); });
}
