// Image transfers: blend mode selection, the straight copy, nearest and bilinear paths, clip
// cutting, and the cubic resampler's kernels and limits.
#include "GraphicsTestSupport.h"
#include "QZ_Context.h"
#include "QZ_ScaleAlgorithm.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>

namespace bdata = boost::unit_test::data;

namespace
{
// A w x h image with a distinct premultiplied pixel everywhere.
struct PatternContext : SizedContext
{
    PatternContext(int w, int h) : SizedContext(w, h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Alpha runs from 128 to 255, so no source pixel is zero and countNonZero on a
                // cleared target counts the pixels drawn. Dividing by w + 1 and h + 1 keeps red
                // and green below alpha.
                const std::uint8_t a = std::uint8_t(128 + (x * 7 + y * 13) % 128);
                setPixel(x, y, QZ_Pixel{std::uint8_t(a * x / (w + 1)), std::uint8_t(a * y / (h + 1)), std::uint8_t(a / 2), a});
            }
    }
};

// Semi-transparent on purpose of the blend checks: both the old and the new pixel contribute to a
// result, so a plain overwrite would be noticed.
constexpr QZ_Pixel kGrey{100, 100, 100, 200};
} // namespace

BOOST_AUTO_TEST_SUITE(image_transfer)

BOOST_AUTO_TEST_CASE(drawInto_modeZeroUsesTheTargetsMode)
{
    PatternContext source(4, 4);
    SizedContext multiplied(4, 4);
    multiplied.fill(kGrey);
    multiplied.setBlendMode(QZ_Blend_Multiply);
    QZ_Rect rect{0, 0, 4, 4};
    // Mode 0 stands for the blend mode set on the target. Source and rectangle are both 4 x 4, so
    // no scaling blurs the comparison with blendMultiply.
    source.drawInto(&multiplied, &rect, 0);
    SizedContext expected(4, 4);
    expected.fill(kGrey);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            QZ_Pixel p = expected.getPixel(x, y);
            p.blendMultiply(source.getPixel(x, y));
            BOOST_TEST(multiplied.getPixel(x, y) == p);
        }
}

BOOST_AUTO_TEST_CASE(drawInto_targetWithoutImageDoesNothing)
{
    PatternContext source(4, 4);
    QZ_Context empty;
    QZ_Rect rect{0, 0, 4, 4};
    source.drawInto(&empty, &rect, 1);
    source.blendInto(&empty, &rect, 1);
    source.resampleInto(&empty, &rect, 1);
    // The reverse case: a source without an image must leave a valid target untouched.
    QZ_Context noImage;
    SizedContext target(4, 4);
    noImage.drawInto(&target, &rect, 1);
    BOOST_TEST(target.countNonZero() == 0);
}

struct SameSizeRow
{
    float x;
    float y;
    float w;
    float h;
    int mode;
};
std::ostream& operator<<(std::ostream& os, const SameSizeRow& row)
{
    return os << row.x << "," << row.y << " " << row.w << "x" << row.h << " mode " << row.mode;
}
// 6.2 x 4.8 still takes the pixel copy of the 6 x 5 source. Cutting the height down to 4 would
// lose the last row.
const SameSizeRow kSameSizeRows[] = {
    {0, 0, 6, 5, 1}, {2, 3, 6, 5, 1}, {2, 3, 6, 5, 2}, {2, 3, 6.2f, 4.8f, 1}, {2, 3, 6.2f, 4.8f, 9},
};

BOOST_DATA_TEST_CASE(sameSize_copiesPixelForPixel, bdata::make(kSameSizeRows), row)
{
    PatternContext source(6, 5);
    SizedContext target(12, 12);
    target.fill(kGrey);
    QZ_Rect rect{row.x, row.y, row.w, row.h};
    source.blendInto(&target, &rect, row.mode);
    const int left = int(row.x), top = int(row.y);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            QZ_Pixel expected = kGrey;
            // Outside the copied 6 x 5 block the target must keep kGrey; inside, the result must
            // equal a direct blend of the two pixels in the same mode.
            if (x >= left && x < left + 6 && y >= top && y < top + 5)
                expected.blend(source.getPixel(x - left, y - top), row.mode);
            BOOST_TEST(target.getPixel(x, y) == expected, "at " << x << "," << y);
        }
}

BOOST_AUTO_TEST_CASE(clip_cutsTheImageWithoutSqueezingIt)
{
    PatternContext source(8, 8);
    SizedContext target(20, 20);
    // The clip lies inside the 8 x 8 destination and leaves 3 x 2 = 6 pixels. Target (5, 6) must
    // show source (3, 4); an image squeezed into the clip would show (0, 0) there.
    QZ_Rect clip{5, 6, 3, 2};
    target.clipRect(&clip);
    QZ_Rect rect{2, 2, 8, 8};
    source.blendInto(&target, &rect, 1);
    BOOST_TEST(target.countNonZero() == 6);
    for (int y = 6; y < 8; ++y)
        for (int x = 5; x < 8; ++x)
            BOOST_TEST(target.getPixel(x, y) == source.getPixel(x - 2, y - 2));
}

BOOST_AUTO_TEST_CASE(originAndScale_moveTheDestination)
{
    PatternContext source(4, 4);
    SizedContext target(20, 20);
    target.setOrigin(3, 4);
    // The scale widens the clip but not the image: the 4 x 4 source still covers 16 pixels, from
    // the origin (3, 4) to (6, 7).
    target.setScale(2.0f, 0, 0);
    QZ_Rect clip{0, 0, 10, 10}; // 20 x 20 device pixels
    target.clipRect(&clip);
    QZ_Rect rect{0, 0, 4, 4};
    source.blendInto(&target, &rect, 1);
    BOOST_TEST(target.getPixel(3, 4) == source.getPixel(0, 0));
    BOOST_TEST(target.getPixel(6, 7) == source.getPixel(3, 3));
    BOOST_TEST(target.countNonZero() == 16);
}

BOOST_AUTO_TEST_CASE(bilinear_fadesTowardsTheRightAndBottom)
{
    SizedContext source(2, 2);
    source.fill(QZ_Pixel{255, 255, 255, 255});
    SizedContext target(8, 8);
    // Enlarging 2 to 8 advances 0.25 source pixels per target pixel. From x = 4 the sample is at
    // or past the last source column, so its right neighbour is outside the image and adds
    // nothing.
    QZ_Rect rect{0, 0, 8, 8};
    source.blendInto(&target, &rect, 1);
    BOOST_TEST(int(target.getPixel(0, 0).a) == 254); // 255 * 254 / 256, rounded up
    BOOST_TEST(int(target.getPixel(3, 0).a) >= 250);
    for (int x = 4; x < 7; ++x)
        BOOST_TEST(int(target.getPixel(x + 1, 0).a) < int(target.getPixel(x, 0).a));
    for (int y = 4; y < 7; ++y)
        BOOST_TEST(int(target.getPixel(0, y + 1).a) < int(target.getPixel(0, y).a));
    // At the corner both axes have a weight of about 0.25, leaving roughly 255 / 16 = 16.
    BOOST_TEST(int(target.getPixel(7, 7).a) < 64);
    BOOST_TEST(int(target.getPixel(7, 7).r) <= int(target.getPixel(7, 7).a));
}

BOOST_AUTO_TEST_CASE(scaleAlgorithmNames_indexedByValue)
{
    const char* expected[] = {"Nearest Neighbour", "Bilinear", "Cubic", "Catrom", "Mitchell", "Cubic 2pass", "Catrom 2pass", "Mitchell 2pass"};
    for (int i = 0; i < 8; ++i)
        BOOST_TEST(std::string(QZ_ScaleAlgorithmNames[i]) == expected[i]);
    BOOST_TEST(QZ_ScaleAlgorithmNames[8][0] == '\0');
    BOOST_TEST(QZ_kernelOfScaleAlgorithm(2).b == 1.0f);
    BOOST_TEST(QZ_kernelOfScaleAlgorithm(4).c == 0.33333334f);
    // Every other value falls back to b = 0, c = 0.5, the Catmull-Rom kernel. That includes the
    // two-pass values 5 and 7 as well as numbers outside the table.
    for (int other : {0, 1, 3, 5, 6, 7, 99})
    {
        BOOST_TEST(QZ_kernelOfScaleAlgorithm(other).b == 0.0f);
        BOOST_TEST(QZ_kernelOfScaleAlgorithm(other).c == 0.5f);
    }
}

namespace
{
// Sum of absolute neighbour differences along the middle row: lower is smoother.
int roughness(int algorithm)
{
    SizedContext source(4, 4);
    // An opaque checkerboard has the strongest contrast between neighbours, and its constant alpha
    // means the red channel alone shows the smoothing.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            source.setPixel(x, y, ((x + y) & 1) ? QZ_Pixel{255, 255, 255, 255} : QZ_Pixel{0, 0, 0, 255});
    source.setScaleAlgorithm(algorithm);
    SizedContext target(16, 16);
    QZ_Rect rect{0, 0, 16, 16};
    source.resampleInto(&target, &rect, 1);
    int sum = 0;
    // The seven pairs between columns 4 and 11 stay clear of the image's edges, where missing
    // neighbours would affect the sum.
    for (int x = 4; x < 11; ++x)
        sum += std::abs(int(target.getPixel(x + 1, 8).r) - int(target.getPixel(x, 8).r));
    return sum;
}
} // namespace

BOOST_AUTO_TEST_CASE(resampleInto_bSplineIsSmootherThanCatmullRom)
{
    // The B-spline averages neighbours even at a source pixel, which flattens the checkerboard,
    // while Catmull-Rom passes through the source values.
    BOOST_TEST(roughness(2) < roughness(3));
}

// The range covers algorithms 1 to 7; 0 is nearest neighbour and has its own test. Kernels with
// negative weights can overshoot at edges, so colour has to be held at or below alpha.
BOOST_DATA_TEST_CASE(resampleInto_everyKernelStaysPremultiplied, bdata::xrange(1, 8), algorithm)
{
    PatternContext source(5, 5);
    source.setScaleAlgorithm(algorithm);
    SizedContext target(13, 11);
    // The rectangle leaves row 0 and column 0 free, so (0, 0) shows whether anything is drawn
    // outside it.
    QZ_Rect rect{1, 1, 12, 10};
    source.resampleInto(&target, &rect, 1);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x)
        {
            const QZ_Pixel p = target.getPixel(x, y);
            BOOST_TEST((p.r <= p.a && p.g <= p.a && p.b <= p.a));
        }
    BOOST_TEST(target.getPixel(0, 0) == QZ_Pixel{});
    BOOST_TEST(target.getPixel(6, 5).a > 0);
}

BOOST_AUTO_TEST_CASE(resampleInto_nearestCopiesPixels)
{
    PatternContext source(4, 4);
    source.setScaleAlgorithm(0);
    SizedContext target(8, 8);
    // Doubling maps target x to source x / 2 rounded down, so columns 6 and 7 both read source
    // column 3.
    QZ_Rect rect{0, 0, 8, 8};
    source.resampleInto(&target, &rect, 1);
    BOOST_TEST(target.getPixel(0, 0) == source.getPixel(0, 0));
    BOOST_TEST(target.getPixel(1, 1) == source.getPixel(0, 0));
    BOOST_TEST(target.getPixel(7, 6) == source.getPixel(3, 3));
    source.setScaleAlgorithm(3); // same size: nearest path whatever the algorithm
    SizedContext same(4, 4);
    QZ_Rect exact{0, 0, 4, 4};
    source.resampleInto(&same, &exact, 1);
    BOOST_TEST(same.getPixel(2, 3) == source.getPixel(2, 3));
}

BOOST_AUTO_TEST_CASE(resampleInto_widerThanTheWeightTableStopsAtItsEnd)
{
    PatternContext source(8, 2);
    source.setScaleAlgorithm(2);
    // The weight table holds 4096 columns, so drawing ends at column 4095 although the rectangle
    // and the target go on to 5000.
    SizedContext target(5000, 3);
    QZ_Rect rect{0, 0, 5000, 3};
    source.resampleInto(&target, &rect, 1);
    BOOST_TEST(target.getPixel(4000, 1).a > 0);
    BOOST_TEST(target.getPixel(4096, 1) == QZ_Pixel{});
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(image_transfer_limits)

BOOST_AUTO_TEST_CASE(resampleInto_farAboveAndLeftOfTheTargetEndsQuickly)
{
    SizedContext source(4, 4);
    source.fill(QZ_Pixel{255, 255, 255, 255});
    SizedContext target(8, 8);
    for (int algorithm : {0, 3})
    {
        source.setScaleAlgorithm(algorithm);
        // The target is a tiny part of this rectangle, so loops have to start at the target's edge
        // and not walk a billion columns. The size 3e9 also exceeds a 32-bit int.
        QZ_Rect far{-1e9f, -1e9f, 3e9f, 3e9f};
        source.resampleInto(&target, &far, 1);
        QZ_Rect huge{-60000, -60000, 1e30f, 1e30f};
        source.resampleInto(&target, &huge, 1);
    }
    // The rows and columns far off the target are skipped; what lands on it is the source's.
    BOOST_TEST(target.countPixels(QZ_Pixel{255, 255, 255, 255}) + target.countPixels(QZ_Pixel{}) == 64);
}

BOOST_AUTO_TEST_CASE(blendInto_hugeRectanglesStayInsideTheTarget)
{
    SizedContext source(4, 4);
    source.fill(QZ_Pixel{255, 255, 255, 255});
    SizedContext target(8, 8);
    target.setScale(1e30f, 0, 0);
    // Multiplied by the scale, these coordinates pass the float limit of about 3.4e38 and become
    // infinite, so they can't be turned into pixel indices without being limited first.
    QZ_Rect huge{-1e20f, -1e20f, 4e20f, 4e20f};
    source.blendInto(&target, &huge, 1);
    BOOST_TEST(target.countNonZero() <= 64);
}

BOOST_AUTO_TEST_SUITE_END()
