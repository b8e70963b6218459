// Perlin and cellular noise: lattice zeros, octave sums, determinism and range, the alpha
// mask of the renderers, sampling that follows the larger image side, and bad zoom values.
#include "GraphicsTestSupport.h"
#include "QZ_Colour.h"
#include "QZ_Noise.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
struct Point2
{
    double x;
    double y;
};
// Needed by Boost to print the sample point when a data test fails.
std::ostream& operator<<(std::ostream& os, const Point2& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}

// Whole coordinates only, including negative ones, values around 256 and a large one. Perlin noise
// is zero there by construction, because the offset from the lattice point, which is multiplied
// with its gradient, is zero.
const Point2 kLatticePoints[] = {{0, 0}, {1, 0}, {0, 1}, {17, -3}, {-4096, 12}, {-5000, -7000}, {255, 256}, {1e6, 3}};
const Point2 kSamplePoints[] = {{0.5, 0.5}, {0.25, 3.75}, {-2.3, 7.1}, {100.01, -0.99}, {0.001, 0.999}};

// Pearson correlation of two equally long rows.
double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    // Correlation ignores a shift and a positive scaling of either row, so images that were
    // normalised over different ranges can still be compared. The loops run over the length of a,
    // so b must not be shorter.
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(a.size());
    mb /= double(b.size());
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    // A row of equal values has no variance and gives 0 / 0, a NaN, which fails both the greater
    // and the less comparisons made with this result.
    return sab / std::sqrt(saa * sbb);
}

// Collects the first rows line by line over the full width. The red channel is enough for grey
// images, whose three channels are equal.
std::vector<double> redRows(SizedContext& context, int rows)
{
    std::vector<double> values;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < context.getWidth(); ++x)
            values.push_back(context.getPixel(x, y).r);
    return values;
}

enum Renderer
{
    kGrey,
    kGradient,
    kCellular
};
// Gives the data tests one call for all renderers. The colour is used by the gradient only, so the
// grey ones may be run with null.
void renderWith(Renderer renderer, QZ_Context* context, QZ_Colour* colour)
{
    switch (renderer)
    {
    case kGrey:
        renderPerlinNoise(context, 1.0, 1.0, 2.0, 2.0, 4);
        break;
    case kGradient:
        renderPerlinNoiseGradient(context, 1.0, 1.0, 2.0, 2.0, 4, colour);
        break;
    case kCellular:
        renderCellularNoise(context, 7, 4.0f);
        break;
    }
}
} // namespace

BOOST_AUTO_TEST_SUITE(noise)

BOOST_DATA_TEST_CASE(noise2_isZeroOnLatticePoints, bdata::make(kLatticePoints), p)
{
    BOOST_TEST(QZ_noise2(p.x, p.y) == 0.0);
}

BOOST_DATA_TEST_CASE(perlinNoise2D_sumsOctavesScaledByAlphaAndBeta, bdata::make(kSamplePoints), p)
{
    BOOST_TEST(perlinNoise2D(p.x, p.y, 2.0, 2.0, 0) == 0.0);
    BOOST_TEST(perlinNoise2D(p.x, p.y, 2.0, 2.0, 1) == QZ_noise2(p.x, p.y));
    // Octave i is sampled at the point times beta to the i and divided by alpha to the i. With
    // alpha 1.5 and beta 3 the third octave uses factor 9 and divisor 2.25.
    const double three = QZ_noise2(p.x, p.y) + QZ_noise2(p.x * 3, p.y * 3) / 1.5 + QZ_noise2(p.x * 9, p.y * 9) / 2.25;
    BOOST_TEST(perlinNoise2D(p.x, p.y, 1.5, 3.0, 3) == three, boost::test_tools::tolerance(1e-12));
    const double n = QZ_noise2(p.x, p.y);
    BOOST_TEST(std::fabs(n) <= 1.0);
}

BOOST_AUTO_TEST_CASE(noise2_variesBetweenLatticePointsAndIsTheSameOnEveryCall)
{
    int nonZero = 0;
    for (int i = 0; i < 50; ++i)
    {
        const double x = 0.37 + i * 0.61;
        const double y = 0.11 + i * 0.23;
        const double n = QZ_noise2(x, y);
        nonZero += n != 0.0;
        BOOST_TEST(QZ_noise2(x, y) == n);
    }
    // A point may happen to give zero, so up to four of the 50 are tolerated.
    BOOST_TEST(nonZero > 45);
}

BOOST_AUTO_TEST_CASE(noise2_acceptsNonFiniteAndHugePoints)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The results are dropped on purpose; the calls only have to return. Converting such a value
    // to an integer type that can't hold it is undefined in C++, so the noise must deal with it
    // before finding its cell.
    for (double v : {inf, -inf, nan, 1e300, -1e300, 4e9})
    {
        (void)QZ_noise2(v, 0.5);
        (void)QZ_noise2(0.5, v);
    }
}

BOOST_AUTO_TEST_CASE(cellularNoise_isDeterministicPerSeedAndWithinUnitRange)
{
    bool seedMatters = false;
    float lowest = 1.0f;
    for (int i = 0; i < 400; ++i)
    {
        // The 400 points run from x=-20 to about 21.4 and from y=5 down to about -24.2, so cells
        // on both sides of zero are visited.
        const float x = -20.0f + float(i) * 0.1037f;
        const float y = 5.0f - float(i) * 0.0731f;
        const float n = cellularNoise(x, y, 3, QZ_squaredDistance);
        BOOST_TEST(n == cellularNoise(x, y, 3, QZ_squaredDistance));
        BOOST_TEST(n >= 0.0f);
        BOOST_TEST(n <= 1.0f);
        // Single points may agree by chance between two seeds; one difference along the whole walk
        // is enough.
        seedMatters |= n != cellularNoise(x, y, 4, QZ_squaredDistance);
        lowest = std::fmin(lowest, n);
    }
    BOOST_TEST(seedMatters);
    // The noise falls towards zero near a feature point, and a walk this long is expected to pass
    // close to one.
    BOOST_TEST(lowest < 0.05f);
}

BOOST_AUTO_TEST_CASE(cellularNoise_farPointsAndCellsNearTheIntLimitStayInRange)
{
    // 2147483520 is the largest float below 2^31 and -2147483648 the lowest int, so looking at the
    // neighbouring cells would step over the int range. The other values don't fit an int at all.
    for (float v : {3.0e9f, -3.0e9f, 2147483520.0f, -2147483648.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()})
    {
        const float n = cellularNoise(v, 1.5f, 11, QZ_squaredDistance);
        // The inner brackets are needed, as BOOST_TEST can't take apart an expression with &&. A
        // NaN result fails both comparisons.
        BOOST_TEST((n >= 0.0f && n <= 1.0f));
    }
}

BOOST_DATA_TEST_CASE(renderers_leaveTransparentImagesTransparent, bdata::make({kGrey, kGradient, kCellular}),
                     renderer)
{
    // The image is not filled here, so the test counts on a new context being fully transparent.
    SizedContext context(24, 16);
    QZ_Colour red(nullptr, "red", 0xff0000ffu);
    renderWith(renderer, &context, &red);
    BOOST_TEST(context.countNonZero() == 0);
}

BOOST_DATA_TEST_CASE(greyRenderers_spanBlackToAlphaAndKeepAlpha, bdata::make({kGrey, kCellular}), renderer)
{
    SizedContext context(40, 30);
    // The colours are premultiplied, so no channel may exceed the alpha: the normalised noise has
    // to run from 0 to 200, not to 255. The 9s differ from both ends and have to be overwritten.
    context.fill(QZ_Pixel{9, 9, 9, 200});
    renderWith(renderer, &context, nullptr);
    int lowest = 255, highest = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const QZ_Pixel p = context.getPixel(x, y);
            // Requirements stop at the first bad pixel instead of reporting up to 1200 of them.
            BOOST_TEST_REQUIRE(int(p.a) == 200);
            BOOST_TEST_REQUIRE((p.r == p.g && p.g == p.b));
            lowest = std::min(lowest, int(p.r));
            highest = std::max(highest, int(p.r));
        }
    BOOST_TEST(lowest == 0);
    BOOST_TEST(highest == 200);
}

BOOST_AUTO_TEST_CASE(gradientRenderer_weightsTheColourByTheImageAlpha)
{
    SizedContext context(8, 8);
    context.fill(QZ_Pixel{0, 0, 0, 255});
    // The top row gets half the alpha of the rest, so one rendering shows both weights.
    for (int x = 0; x < 8; ++x)
        context.setPixel(x, 0, QZ_Pixel{0, 0, 0, 128});
    QZ_Colour red(nullptr, "red", 0xff0000ffu);
    renderPerlinNoiseGradient(&context, 1.0, 1.0, 2.0, 2.0, 3, &red);
    // With a single colour in the gradient the noise leaves no trace, and exact values can be
    // expected: full red times 128 / 255 is 128, and times 255 / 255 it stays 255.
    BOOST_TEST(context.getPixel(3, 0) == (QZ_Pixel{128, 0, 0, 128}));
    BOOST_TEST(context.getPixel(3, 5) == (QZ_Pixel{255, 0, 0, 255}));
}

BOOST_AUTO_TEST_CASE(sampling_followsTheLargerSide)
{
    // The same points up to the affine normalisation: the rows correlate almost perfectly.
    SizedContext square(200, 200);
    SizedContext wide(200, 100);
    SizedContext tall(100, 200);
    square.fill(QZ_Pixel{0, 0, 0, 255});
    wide.fill(QZ_Pixel{0, 0, 0, 255});
    tall.fill(QZ_Pixel{0, 0, 0, 255});
    renderPerlinNoise(&square, 3.0, 3.0, 2.0, 2.0, 3);
    renderPerlinNoise(&wide, 3.0, 3.0, 2.0, 2.0, 3);
    // Both images have a larger side of 200, so equal pixels sample equal points. Only the upper
    // 100 rows exist in both, and the wide image is normalised over those alone, hence a
    // correlation instead of an exact comparison.
    BOOST_TEST(correlation(redRows(square, 100), redRows(wide, 100)) > 0.995);

    // A tall image: the height is the larger side.
    renderPerlinNoise(&tall, 3.0, 3.0, 2.0, 2.0, 3);
    std::vector<double> squareLeft, tallLeft;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x)
        {
            // Only the left 100 columns exist in both images, so they are gathered here by hand;
            // redRows would take the full width of the square one.
            squareLeft.push_back(square.getPixel(x, y).r);
            tallLeft.push_back(tall.getPixel(x, y).r);
        }
    BOOST_TEST(correlation(squareLeft, tallLeft) > 0.995);

    // A smaller square spreads the same texture over fewer pixels: other points.
    SizedContext small(100, 100);
    small.fill(QZ_Pixel{0, 0, 0, 255});
    // With a larger side of 100 the sampling step doubles: pixel (50, 50) here shows the point
    // that the large square has at (100, 100). Equal pixels therefore hold different points and
    // must not correlate.
    renderPerlinNoise(&small, 3.0, 3.0, 2.0, 2.0, 3);
    std::vector<double> squareCorner, smallAll;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            squareCorner.push_back(square.getPixel(x, y).r);
            smallAll.push_back(small.getPixel(x, y).r);
        }
    BOOST_TEST(correlation(squareCorner, smallAll) < 0.9);
}

BOOST_AUTO_TEST_CASE(renderers_withoutAnImageOrWithBadZoomDrawSafely)
{
    // A context without an image and a null context both have to be accepted; these calls only
    // need to return.
    QZ_Context empty;
    renderPerlinNoise(&empty, 1.0, 1.0, 2.0, 2.0, 8);
    renderCellularNoise(&empty, 1, 1.0f);
    renderPerlinNoise(nullptr, 1.0, 1.0, 2.0, 2.0, 8);

    SizedContext context(10, 10);
    // The start colour is not black, so the 100 black pixels below prove that the image was
    // written and not skipped.
    context.fill(QZ_Pixel{50, 50, 50, 255});
    renderPerlinNoise(&context, std::numeric_limits<double>::quiet_NaN(), 1e300, 2.0, 2.0, 8);
    // No range to normalise by: the image reads as its minimum, black.
    BOOST_TEST(context.countPixels(QZ_Pixel{0, 0, 0, 255}) == 100);
}

BOOST_AUTO_TEST_CASE(renderCellularNoise_tracesItsSeed)
{
    TraceCapture trace;
    SizedContext context(4, 4);
    // The image is left unfilled, so the seed is expected in the trace even when there is nothing
    // visible to draw.
    renderCellularNoise(&context, 42, 1.0f);
    BOOST_TEST(trace.contains("seed 42"));
}

BOOST_AUTO_TEST_SUITE_END()
