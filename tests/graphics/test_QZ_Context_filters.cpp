// Whole-image filters: byte arithmetic of the fades and masks, which way the smears and blurs
// spread, the Gaussian kernel's limits, colour-space identities and the noise generators.
#include "GraphicsTestSupport.h"
#include "QZ_Context.h"
#include "QZ_PScriptRandom.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
constexpr QZ_Pixel kWhite{255, 255, 255, 255};
constexpr QZ_Pixel kClear{0, 0, 0, 0};

// A w x h image with a distinct premultiplied pixel everywhere, some semi-transparent.
struct PatternContext : SizedContext
{
    PatternContext(int w, int h) : SizedContext(w, h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Alpha runs from 60 to 255, so no pattern pixel is transparent; a test that needs
                // a transparent pixel has to set it itself.
                const std::uint8_t a = std::uint8_t(60 + (x * 37 + y * 91) % 196);
                // Every colour is alpha times a fraction of at most 1, which keeps it at or below
                // alpha as premultiplied pixels require. At (1, 0) alpha is 60 + 37 = 97, giving
                // red 97 * 1 / 4 = 24, green 0 and blue 97 * 1 / 2 = 48.
                setPixel(x, y,
                         QZ_Pixel{std::uint8_t(a * (x % 5) / 4), std::uint8_t(a * (y % 7) / 6),
                                  std::uint8_t(a * ((x + y) % 3) / 2), a});
            }
    }
};

// A transparent image with one white dot at (cx, cy) (passes start from 0, so a transparent
// background stays untouched).
struct DotContext : SizedContext
{
    DotContext(int w, int h, int cx, int cy) : SizedContext(w, h) { setPixel(cx, cy, kWhite); }
    // The bounding box of the pixels that are not transparent.
    QZ_Rect changedBox()
    {
        // The bounds start inside out, so the first changed pixel sets all four. If nothing
        // changed, the box gets a negative size (-9 for a 9 x 9 image), which matches no expected
        // box.
        int x0 = getWidth(), y0 = getHeight(), x1 = -1, y1 = -1;
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x)
                if (!(getPixel(x, y) == kClear))
                {
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        // Both bounds are inclusive, hence the + 1: a lone dot at (4, 4) gives {4, 4, 1, 1}.
        return QZ_Rect{float(x0), float(y0), float(x1 - x0 + 1), float(y1 - y0 + 1)};
    }
};

bool sameImage(QZ_Context& a, QZ_Context& b)
{
    // Sizes come first because the loops below index both images by the size of a.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (!(a.getPixel(x, y) == b.getPixel(x, y)))
                return false;
    return true;
}

using Filter = std::function<void(QZ_Context&, QZ_Context*)>;
// One row of the filter table. The second argument of run is the other image, which the two mask
// filters use and the rest ignore.
struct NamedFilter
{
    const char* name;
    Filter run;
};
// Boost prints the sample of a data-driven case, so the row type needs a stream operator; the name
// tells which filter failed.
std::ostream& operator<<(std::ostream& os, const NamedFilter& f)
{
    return os << f.name;
}

// A filter needs a row here to be covered by the test without a pixel buffer. Arguments should ask
// for real work: a neutral one, such as a full fade, could return early before the buffer matters.
const NamedFilter kAllFilters[] = {
    {"fade", [](QZ_Context& c, QZ_Context*) { c.fade(0.5f); }},
    {"applyAlphaMask", [](QZ_Context& c, QZ_Context* o) { c.applyAlphaMask(o, 1.0f, false); }},
    {"alphaToGrey", [](QZ_Context& c, QZ_Context* o) { c.alphaToGrey(o); }},
    {"desaturateByMagnitude", [](QZ_Context& c, QZ_Context*) { c.desaturateByMagnitude(); }},
    {"redToAlpha", [](QZ_Context& c, QZ_Context*) { c.redToAlpha(); }},
    {"smear", [](QZ_Context& c, QZ_Context*) { c.smear(0.5f, 0.5f, 0.5f, 0.5f); }},
    {"smearRamp", [](QZ_Context& c, QZ_Context*) { c.smearRamp(0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0.1f, 0.1f, 0.1f); }},
    {"blur", [](QZ_Context& c, QZ_Context*) { c.blur(0.5f, 0.0f); }},
    {"brightnessContrast", [](QZ_Context& c, QZ_Context*) { c.brightnessContrast(0.2f, 0.5f); }},
    {"gamma", [](QZ_Context& c, QZ_Context*) { c.gamma(2.2f); }},
    {"gaussianBlur", [](QZ_Context& c, QZ_Context*) { c.gaussianBlur(3.0f); }},
    {"softBlur", [](QZ_Context& c, QZ_Context*) { c.softBlur(0.5f); }},
    {"addNoise", [](QZ_Context& c, QZ_Context*) { c.addNoise(1.0f, 7.0f); }},
    {"addRandomNoise", [](QZ_Context& c, QZ_Context*) { c.addRandomNoise(1.0f); }},
    {"colorize", [](QZ_Context& c, QZ_Context*) { c.colorize(120.0f, 0.5f); }},
    {"adjustHsv", [](QZ_Context& c, QZ_Context*) { c.adjustHsv(30.0f, 0.5f, 0.8f); }},
};
} // namespace

BOOST_AUTO_TEST_SUITE(whole_image_filters)

BOOST_DATA_TEST_CASE(everyFilter_withoutPixelBuffer_doesNothing, bdata::make(kAllFilters), filter)
{
    QZ_Context empty;
    PatternContext other(4, 4);
    filter.run(empty, &other);
    BOOST_TEST(empty.getPixels() == nullptr);
    // The other image of the mask filters unchanged, and a missing other image is harmless.
    PatternContext image(4, 4), reference(4, 4);
    QZ_Context noBuffer;
    // The names must match the table's spelling. After a rename there, these comparisons would be
    // false and the block would be skipped without a failure.
    if (std::string(filter.name) == "applyAlphaMask" || std::string(filter.name) == "alphaToGrey")
    {
        // image and reference come from the same constructor, so they are equal before the call
        // and any write to image shows up as a difference.
        filter.run(image, &noBuffer);
        BOOST_TEST(sameImage(image, reference));
        filter.run(image, nullptr);
        BOOST_TEST(sameImage(image, reference));
    }
}

struct FadeCase
{
    float alpha;
    QZ_Pixel expected;
};
std::ostream& operator<<(std::ostream& os, const FadeCase& c)
{
    return os << c.alpha;
}
// The expected bytes follow v = trunc(alpha * 255) and (byte * v) >> 8. For 0.5, v is 127 and 255
// * 127 = 32385, which shifts down to 126. The same formula would give 254 at v = 255, so a full
// fade has to leave the pixel as it is. Alphas outside 0 to 1 count as the nearer end, NaN as 0.
const FadeCase kFadeCases[] = {
    {0.5f, {126, 126, 126, 126}},  // v = 127
    {0.001f, kClear},              // v = 0 clears
    {-3.0f, kClear},
    {std::numeric_limits<float>::quiet_NaN(), kClear},
    {1.0f, kWhite},                // v = 255 keeps
    {7.0f, kWhite},
    {0.25f, {62, 62, 62, 62}},     // v = 63
};

BOOST_DATA_TEST_CASE(fade_scalesEveryByteAlphaIncluded, bdata::make(kFadeCases), c)
{
    SizedContext image(3, 2);
    image.fill(kWhite);
    image.fade(c.alpha);
    BOOST_TEST(image.countPixels(c.expected) == 6);
}

// The column number doubles as the byte value, so one row covers all 256 inputs. The loss of one
// matches (b * 255) >> 8: 200 * 255 = 51000 gives 199. Zero has nothing to lose and is checked
// apart.
BOOST_AUTO_TEST_CASE(applyAlphaMask_fullAmountOpaqueMask_takesOneFromEveryByte)
{
    SizedContext image(256, 1);
    for (int b = 0; b < 256; ++b)
        image.setPixel(b, 0, QZ_Pixel{std::uint8_t(b), std::uint8_t(b), std::uint8_t(b), std::uint8_t(b)});
    SizedContext mask(256, 1);
    mask.fill(QZ_Pixel{0, 0, 0, 255});
    image.applyAlphaMask(&mask, 1.0f, false);
    BOOST_TEST((image.getPixel(0, 0) == kClear));
    for (int b = 1; b < 256; ++b)
        BOOST_TEST(int(image.getPixel(b, 0).g) == b - 1);
}

// The images are aligned at the top left corner, so the mask covers 6 of the 30 pixels. The other
// 24 must stay white rather than count as masked by zero.
BOOST_AUTO_TEST_CASE(applyAlphaMask_smallerMask_changesOnlyTheSharedRegion)
{
    SizedContext image(6, 5);
    image.fill(kWhite);
    SizedContext mask(3, 2);  // fully transparent: the shared region goes to 0 (f = 255)
    image.applyAlphaMask(&mask, 1.0f, false);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const bool inside = x < 3 && y < 2;
            BOOST_TEST((image.getPixel(x, y) == (inside ? QZ_Pixel{0, 0, 0, 0} : kWhite)), x << "," << y);
        }
}

BOOST_AUTO_TEST_CASE(applyAlphaMask_invert_usesTheComplementOfTheMaskAlpha)
{
    // Mask pixel 1 is left transparent. Inverted it acts as an opaque mask, which costs the byte
    // one step: 255 becomes 254.
    SizedContext image(2, 1), mask(2, 1);
    image.fill(kWhite);
    mask.setPixel(0, 0, QZ_Pixel{0, 0, 0, 255});  // inverted: 0, so pixel 0 vanishes
    image.applyAlphaMask(&mask, 1.0f, true);
    BOOST_TEST((image.getPixel(0, 0) == kClear));
    BOOST_TEST((image.getPixel(1, 0) == QZ_Pixel{254, 254, 254, 254}));
}

// Inside the shared 2 x 2 region the old pixel is replaced even where the other alpha is 0, as at
// (0, 0). The colour 1, 2, 3 of the other image plays no part, and (2, 2) lies outside the region.
BOOST_AUTO_TEST_CASE(alphaToGrey_copiesTheOtherAlphaIntoAllFourBytes)
{
    SizedContext image(3, 3), other(2, 2);
    image.fill(QZ_Pixel{10, 20, 30, 40});
    other.setPixel(1, 1, QZ_Pixel{1, 2, 3, 77});
    image.alphaToGrey(&other);
    BOOST_TEST((image.getPixel(1, 1) == QZ_Pixel{77, 77, 77, 77}));
    BOOST_TEST((image.getPixel(0, 0) == kClear));
    BOOST_TEST((image.getPixel(2, 2) == QZ_Pixel{10, 20, 30, 40}));
}

// The magnitude wraps instead of being clamped: sqrt(3 * 200 * 200) is 346, and 346 - 256 = 90.
// The last pixel has a magnitude of 15, so it would change visibly if transparent pixels were not
// skipped.
BOOST_AUTO_TEST_CASE(desaturateByMagnitude_keepsLowBitsAndSkipsTransparentPixels)
{
    SizedContext image(3, 1);
    image.setPixel(0, 0, QZ_Pixel{3, 4, 0, 255});          // |(3,4,0)| = 5
    image.setPixel(1, 0, QZ_Pixel{200, 200, 200, 255});    // 346 keeps its low 8 bits: 90
    image.setPixel(2, 0, QZ_Pixel{9, 9, 9, 0});
    image.desaturateByMagnitude();
    BOOST_TEST((image.getPixel(0, 0) == QZ_Pixel{5, 5, 5, 255}));
    BOOST_TEST((image.getPixel(1, 0) == QZ_Pixel{90, 90, 90, 255}));
    BOOST_TEST((image.getPixel(2, 0) == QZ_Pixel{9, 9, 9, 0}));
}

// The colours are not rescaled to the new alpha. Without the check for alpha 0, the second pixel
// would get alpha 50 and become visible.
BOOST_AUTO_TEST_CASE(redToAlpha_onlyWhereAlphaIsSet)
{
    SizedContext image(2, 1);
    image.setPixel(0, 0, QZ_Pixel{50, 1, 2, 200});
    image.setPixel(1, 0, QZ_Pixel{50, 1, 2, 0});
    image.redToAlpha();
    BOOST_TEST((image.getPixel(0, 0) == QZ_Pixel{50, 1, 2, 50}));
    BOOST_TEST((image.getPixel(1, 0) == QZ_Pixel{50, 1, 2, 0}));
}

struct SpreadCase
{
    const char* name;
    std::function<void(QZ_Context&)> run;
    QZ_Rect box;  // changed pixels around a dot at (4, 4) in a 9 x 9 image
};
std::ostream& operator<<(std::ostream& os, const SpreadCase& c)
{
    return os << c.name;
}
// The centred dot has four pixels to the edge on each side. With a factor of 0.5 a smear leaves
// 127, 63, 31, 15 and 7 from the dot outwards, so five pixels change. A Gaussian radius r has 2r +
// 1 taps, so radius 1 fills a 3 x 3 box.
const SpreadCase kSpreadCases[] = {
    {"smear left to right", [](QZ_Context& c) { c.smear(0.5f, 0, 0, 0); }, {4, 4, 5, 1}},
    {"smear right to left", [](QZ_Context& c) { c.smear(0, 0.5f, 0, 0); }, {0, 4, 5, 1}},
    {"smear top to bottom", [](QZ_Context& c) { c.smear(0, 0, 0.5f, 0); }, {4, 4, 1, 5}},
    {"smear bottom to top", [](QZ_Context& c) { c.smear(0, 0, 0, 0.5f); }, {4, 0, 1, 5}},
    {"smearRamp end only", [](QZ_Context& c) { c.smearRamp(0, 0, 0, 0, 0.5f, 0, 0, 0); }, {4, 4, 5, 1}},
    {"blur direction 0.5 columns only", [](QZ_Context& c) { c.blur(0.8f, 0.5f); }, {4, 0, 1, 9}},
    {"blur direction 0.9 rows only", [](QZ_Context& c) { c.blur(0.8f, 0.9f); }, {0, 4, 9, 1}},
    {"blur direction 1 rows only", [](QZ_Context& c) { c.blur(0.8f, 1.0f); }, {0, 4, 9, 1}},
    {"gaussianBlur 1: three taps", [](QZ_Context& c) { c.gaussianBlur(1.0f); }, {3, 3, 3, 3}},
    {"gaussianBlur 0.2 as 1", [](QZ_Context& c) { c.gaussianBlur(0.2f); }, {3, 3, 3, 3}},
    {"gaussianBlur NaN as 1", [](QZ_Context& c) { c.gaussianBlur(std::nanf("")); }, {3, 3, 3, 3}},
};

BOOST_DATA_TEST_CASE(smearsAndBlurs_spreadOnlyTheirWay, bdata::make(kSpreadCases), c)
{
    DotContext image(9, 9, 4, 4);
    c.run(image);
    const QZ_Rect box = image.changedBox();
    // Position and size are compared one by one so that a failure names the wrong side. Exact
    // float comparison works because the values are small whole numbers.
    BOOST_TEST(box.x == c.box.x);
    BOOST_TEST(box.y == c.box.y);
    BOOST_TEST(box.w == c.box.w);
    BOOST_TEST(box.h == c.box.h);
}

BOOST_AUTO_TEST_CASE(blur_directionBelowOneThird_spreadsAlongRowsAndColumns)
{
    DotContext image(9, 9, 4, 4);
    // A direction of 0.2 runs both passes, while the 0.5 and 0.9 rows of the table above spread
    // along a single axis. The exact extent is left open here.
    image.blur(0.5f, 0.2f);
    const QZ_Rect box = image.changedBox();
    BOOST_TEST(box.w > 1.0f);
    BOOST_TEST(box.h > 1.0f);
    BOOST_TEST(image.getPixel(4, 4).a < 255);
}

BOOST_AUTO_TEST_CASE(smear_onePoleStep_truncatesTheState)
{
    SizedContext image(3, 1);
    image.fill(QZ_Pixel{100, 100, 100, 100});
    // Starting from S = 0, a step is S += k * (pixel - S): 75 + 0.5 * 25 = 87.5. Storing it in a
    // byte drops the fraction, so the last pixel is 87 and not 88.
    image.smear(0.5f, 0, 0, 0);  // k = 0.5: S = 50, 75, 87.5
    BOOST_TEST(int(image.getPixel(0, 0).r) == 50);
    BOOST_TEST(int(image.getPixel(1, 0).r) == 75);
    BOOST_TEST(int(image.getPixel(2, 0).a) == 87);
}

BOOST_AUTO_TEST_CASE(smearRamp_withEqualEnds_isTheSmear)
{
    PatternContext ramp(7, 5), plain(7, 5);
    // The first four factors apply at the start and the last four at the end, in the direction
    // order of smear. With equal ends the interpolation must not shift a factor enough to change a
    // single byte.
    ramp.smearRamp(0.3f, 0.2f, 0.4f, 0.1f, 0.3f, 0.2f, 0.4f, 0.1f);
    plain.smear(0.3f, 0.2f, 0.4f, 0.1f);
    BOOST_TEST(sameImage(ramp, plain));
}

BOOST_AUTO_TEST_CASE(softBlur_leavesAlphaAlone)
{
    PatternContext image(6, 6), original(6, 6);
    image.softBlur(0.3f);
    // Guards against an empty pass: a softBlur that did nothing would also leave alpha alone.
    bool colourChanged = false;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            BOOST_TEST(image.getPixel(x, y).a == original.getPixel(x, y).a);
            colourChanged = colourChanged || !(image.getPixel(x, y) == original.getPixel(x, y));
        }
    BOOST_TEST(colourChanged);
}

BOOST_AUTO_TEST_CASE(gaussianBlur_radiusAboveFifteen_isLimitedToThirtyOneTaps)
{
    // Radius 15 means 2 * 15 + 1 = 31 taps, which fit inside the 41 pixels. Radius 14 must give a
    // different image; otherwise the equalities would also hold for a blur that ignores its
    // radius.
    PatternContext huge(41, 41), limit(41, 41), fifteen(41, 41), fourteen(41, 41);
    huge.gaussianBlur(1000.0f);
    limit.gaussianBlur(15.5f);
    fifteen.gaussianBlur(15.0f);
    fourteen.gaussianBlur(14.0f);
    BOOST_TEST(sameImage(huge, fifteen));
    BOOST_TEST(sameImage(limit, fifteen));
    BOOST_TEST(!sameImage(fourteen, fifteen));
}

BOOST_AUTO_TEST_CASE(gaussianBlur_imageWiderThan4096_blursToTheLastColumn)
{
    // The dot lies beyond column 4096, so a row pass that stopped there would leave it unblurred.
    // Three rows are just enough for the three taps of radius 1.
    DotContext wide(5000, 3, 4900, 1);
    wide.gaussianBlur(1.0f);
    const QZ_Rect box = wide.changedBox();
    BOOST_TEST(box.x == 4899.0f);
    BOOST_TEST(box.w == 3.0f);
    BOOST_TEST(box.h == 3.0f);
    // Symmetric kernel: both neighbours of the dot get the same share.
    BOOST_TEST((wide.getPixel(4899, 1) == wide.getPixel(4901, 1)));
    BOOST_TEST((wide.getPixel(4900, 0) == wide.getPixel(4900, 2)));
}

BOOST_AUTO_TEST_CASE(gaussianBlur_keepsColourAtOrBelowAlpha)
{
    PatternContext image(12, 9);
    image.gaussianBlur(4.0f);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
        {
            // The pattern starts with colour at or below alpha, and both passes must keep it so: a
            // channel rounded up further than its alpha would break the premultiplied form.
            const QZ_Pixel p = image.getPixel(x, y);
            BOOST_TEST((p.r <= p.a && p.g <= p.a && p.b <= p.a));
        }
}

BOOST_AUTO_TEST_CASE(brightnessContrast_zeroZero_isTheIdentityUpToRounding)
{
    PatternContext image(9, 7), original(9, 7);
    image.brightnessContrast(0.0f, 0.0f);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
        {
            const QZ_Pixel p = image.getPixel(x, y), o = original.getPixel(x, y);
            BOOST_TEST(p.a == o.a);
            // Colours may move by one step in the conversion to the unit range and back; alpha
            // takes no part in the adjustment and has to match exactly.
            BOOST_TEST(std::abs(p.r - o.r) <= 1);
            BOOST_TEST(std::abs(p.g - o.g) <= 1);
            BOOST_TEST(std::abs(p.b - o.b) <= 1);
        }
}

BOOST_AUTO_TEST_CASE(brightnessContrast_limitsChannelsToTheUnitRange)
{
    SizedContext image(2, 1);
    image.setPixel(0, 0, QZ_Pixel{200, 100, 10, 255});
    image.setPixel(1, 0, QZ_Pixel{200, 100, 10, 255});
    image.brightnessContrast(2.0f, 0.0f);
    BOOST_TEST((image.getPixel(0, 0) == kWhite));
    // This call works on the result of the previous one, so pixel 1 goes from white to black.
    // Alpha stays 255 in both directions.
    image.brightnessContrast(-5.0f, 0.0f);
    BOOST_TEST((image.getPixel(1, 0) == QZ_Pixel{0, 0, 0, 255}));
}

BOOST_AUTO_TEST_CASE(gamma_one_leavesOpaquePixelsUnchanged)
{
    SizedContext image(256, 1);
    // Opaque pixels keep division by alpha out of the test. With an identity table a byte c comes
    // back as (c * 255 + 255) >> 8, for example 51255 >> 8 = 200 for c = 200; without the added
    // 255 it would be 199.
    for (int c = 0; c < 256; ++c)
        image.setPixel(c, 0, QZ_Pixel{std::uint8_t(c), std::uint8_t(255 - c), std::uint8_t(c / 2), 255});
    // gamma works in place, so the reference has to be copied before the call.
    SizedContext original(256, 1);
    for (int c = 0; c < 256; ++c)
        original.setPixel(c, 0, image.getPixel(c, 0));
    image.gamma(1.0f);
    BOOST_TEST(sameImage(image, original));
}

BOOST_AUTO_TEST_CASE(gamma_brightensMidGreyAndKeepsAlpha)
{
    SizedContext image(1, 1);
    image.setPixel(0, 0, QZ_Pixel{64, 64, 64, 128});  // straight 128 (0.502)
    image.gamma(2.0f);
    const QZ_Pixel p = image.getPixel(0, 0);
    // T[128] = trunc(sqrt(0.50196) * 255 + 0.5) = 181; (181 * 128 + 255) >> 8 = 91
    BOOST_TEST((p == QZ_Pixel{91, 91, 91, 128}));
}

BOOST_AUTO_TEST_CASE(gamma_degenerateExponents_stayDefined)
{
    PatternContext image(5, 5);
    // Zero, negative and NaN exponents have no useful curve. The calls run one after another on
    // the same image and just have to return; no pixel values are laid down for them.
    image.gamma(0.0f);
    image.gamma(-1.0f);
    image.gamma(std::nanf(""));
    BOOST_TEST(image.getWidth() == 5);
}

BOOST_AUTO_TEST_CASE(addNoise_followsItsRecurrenceFromTheTruncatedSeed)
{
    SizedContext image(3, 1);
    image.fill(QZ_Pixel{128, 128, 128, 255});
    image.addNoise(1.0f, 1.9f);  // seed 1
    // Relative to 128 the offsets are +2, -3 and +20, the same for all three channels, so grey
    // stays grey. The exact values fix the order of the pixels and the number of generator steps
    // between them.
    BOOST_TEST((image.getPixel(0, 0) == QZ_Pixel{130, 130, 130, 255}));
    BOOST_TEST((image.getPixel(1, 0) == QZ_Pixel{125, 125, 125, 255}));
    BOOST_TEST((image.getPixel(2, 0) == QZ_Pixel{148, 148, 148, 255}));
}

BOOST_AUTO_TEST_CASE(addNoise_sameIntegerSeedSameNoise_transparentPixelsUnchanged)
{
    PatternContext a(8, 8), b(8, 8), c(8, 8);
    // All three images get the same marker, so they differ by seed alone. Its colours exceed its
    // alpha of 0, which makes any rewrite of the pixel noticeable.
    a.setPixel(3, 3, QZ_Pixel{7, 8, 9, 0});
    b.setPixel(3, 3, QZ_Pixel{7, 8, 9, 0});
    c.setPixel(3, 3, QZ_Pixel{7, 8, 9, 0});
    // 3.2 and 3.9 both truncate to seed 3, while 4.0 is the next seed.
    a.addNoise(0.8f, 3.2f);
    b.addNoise(0.8f, 3.9f);
    c.addNoise(0.8f, 4.0f);
    BOOST_TEST(sameImage(a, b));
    BOOST_TEST(!sameImage(a, c));
    BOOST_TEST((a.getPixel(3, 3) == QZ_Pixel{7, 8, 9, 0}));
}

BOOST_AUTO_TEST_CASE(addRandomNoise_runsOnAndLeavesTheScriptGeneratorAlone)
{
    const std::uint32_t scriptState = QZ_PScriptRandom::state.load();
    const std::uint32_t scriptStep = QZ_PScriptRandom::step.load();
    // The noise state is static and shared by all contexts, so it has to be set to a known value
    // before the first run.
    QZ_Context::setRandomNoiseState(0, 0);
    PatternContext first(6, 6), again(6, 6), next(6, 6);
    first.addRandomNoise(0.5f);
    std::uint32_t x = 0, y = 0;
    QZ_Context::getRandomNoiseState(&x, &y);
    // y started at 0 and grows by a constant for each of the 6 x 6 pixels; the product wraps
    // modulo 2^32 just as the counter does.
    BOOST_TEST(y == std::uint32_t(36u * 859219139u));  // one step per pixel
    // next has to run before the reset below, since it must continue from the state that first
    // left behind.
    next.addRandomNoise(0.5f);
    QZ_Context::setRandomNoiseState(0, 0);
    again.addRandomNoise(0.5f);
    BOOST_TEST(sameImage(first, again));
    BOOST_TEST(!sameImage(first, next));  // the state is not reset between calls
    BOOST_TEST(QZ_PScriptRandom::state.load() == scriptState);
    BOOST_TEST(QZ_PScriptRandom::step.load() == scriptStep);
}

BOOST_AUTO_TEST_CASE(colorize_hueOf360OrMore_isHueZero)
{
    PatternContext a(6, 6), b(6, 6);
    a.colorize(400.0f, 1.0f);
    b.colorize(0.0f, 1.0f);
    BOOST_TEST(sameImage(a, b));
    SizedContext one(1, 1);
    one.setPixel(0, 0, QZ_Pixel{200, 100, 50, 255});
    // The brightest channel, 200, is kept as the value. A hue wrapped to 40 would give a green of
    // about 133; hue 0 gives none.
    one.colorize(400.0f, 1.0f);
    BOOST_TEST((one.getPixel(0, 0) == QZ_Pixel{200, 0, 0, 255}));
}

BOOST_AUTO_TEST_CASE(colorize_sectorsFollowTheHue)
{
    SizedContext image(1, 1);
    image.setPixel(0, 0, QZ_Pixel{255, 255, 255, 255});
    image.colorize(120.0f, 1.0f);  // sector 2: (p, v, u) = (0, 1, 0)
    BOOST_TEST((image.getPixel(0, 0) == QZ_Pixel{0, 255, 0, 255}));
    // The input is now pure green, whose value is still 255, so removing the saturation gives
    // white and not a darker grey.
    image.colorize(240.0f, -1.0f);  // negative saturation counts as 0: grey at v
    BOOST_TEST((image.getPixel(0, 0) == QZ_Pixel{255, 255, 255, 255}));
}

BOOST_AUTO_TEST_CASE(adjustHsv_identityFactors_keepGreysGrey)
{
    SizedContext image(4, 1);
    // Black is the delicate grey: its largest channel is 0, and saturation is defined as a
    // division by that channel.
    image.setPixel(0, 0, QZ_Pixel{0, 0, 0, 255});
    image.setPixel(1, 0, QZ_Pixel{128, 128, 128, 255});
    image.setPixel(2, 0, QZ_Pixel{40, 40, 40, 80});
    image.setPixel(3, 0, kWhite);
    image.adjustHsv(0.0f, 1.0f, 1.0f);
    for (int x = 0; x < 4; ++x)
    {
        const QZ_Pixel p = image.getPixel(x, 0);
        // Rounding may shift the level of a grey, so just the equality of its channels is
        // required; white must come back exactly.
        BOOST_TEST((p.r == p.g && p.g == p.b));
    }
    BOOST_TEST((image.getPixel(3, 0) == kWhite));
}

BOOST_AUTO_TEST_CASE(adjustHsv_hueShiftTurnsRedIntoGreen)
{
    SizedContext image(1, 1);
    image.setPixel(0, 0, QZ_Pixel{255, 0, 0, 255});
    // A negative shift has to wrap into 0 to 360 before the sector is chosen, or red would not
    // land on green.
    image.adjustHsv(-240.0f, 1.0f, 1.0f);  // 0 - 240 + 360 = 120
    BOOST_TEST((image.getPixel(0, 0) == QZ_Pixel{0, 255, 0, 255}));
}

BOOST_AUTO_TEST_SUITE_END()
