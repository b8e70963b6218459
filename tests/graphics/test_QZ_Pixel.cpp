// Blend modes: bit-exact results of the integer formulas, the mode dispatcher and the edge
// cases callers rely on (transparent sources, opaque sources, mode numbers out of range).
#include "QZ_BlendModeNames.h"
#include "QZ_Pixel.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <ostream>

namespace bdata = boost::unit_test::data;

// Boost.Test prints the operands of a failed comparison through this operator. It has to sit in
// the global namespace beside QZ_Pixel, because argument-dependent lookup would not find it in the
// unnamed namespace below.
static std::ostream& operator<<(std::ostream& os, const QZ_Pixel& p)
{
    // The casts matter: a byte-sized channel would otherwise be streamed as a character instead of
    // a number.
    return os << "(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

namespace
{
struct BlendRow
{
    int mode;
    QZ_Pixel destination;
    QZ_Pixel source;
    QZ_Pixel expected;
};
// Names the dataset row in a failure report. The expected pixel is left out because the failed
// comparison prints it anyway.
std::ostream& operator<<(std::ostream& os, const BlendRow& row)
{
    return os << "mode " << row.mode << " " << row.destination << " <- " << row.source;
}

// Worked through the formulas by hand arithmetic (a separate script), including both branches
// of overlay, colour dodge and colour burn.
const BlendRow kBlendRows[] = {
    {0, {200, 100, 50, 220}, {30, 120, 90, 160}, {105, 158, 109, 242}},
    {0, {10, 20, 30, 40}, {100, 60, 200, 230}, {101, 62, 203, 234}},
    {0, {128, 64, 32, 128}, {255, 0, 128, 255}, {255, 0, 128, 255}},
    {0, {0, 0, 0, 0}, {40, 80, 120, 200}, {40, 80, 120, 200}},
    {2, {200, 100, 50, 220}, {30, 120, 90, 160}, {102, 101, 49, 242}},
    {2, {10, 20, 30, 40}, {100, 60, 200, 230}, {89, 58, 195, 234}},
    {2, {128, 64, 32, 128}, {255, 0, 128, 255}, {255, 0, 80, 255}},
    {2, {0, 0, 0, 0}, {40, 80, 120, 200}, {40, 80, 120, 200}},
    {3, {200, 100, 50, 220}, {30, 120, 90, 160}, {206, 173, 122, 242}},
    {3, {10, 20, 30, 40}, {100, 60, 200, 230}, {106, 75, 206, 234}},
    {3, {128, 64, 32, 128}, {255, 0, 128, 255}, {255, 64, 144, 255}},
    {3, {0, 0, 0, 0}, {40, 80, 120, 200}, {40, 80, 120, 200}},
    {4, {200, 100, 50, 220}, {30, 120, 90, 160}, {196, 147, 66, 242}},
    {4, {10, 20, 30, 40}, {100, 60, 200, 230}, {92, 62, 205, 234}},
    {4, {128, 64, 32, 128}, {255, 0, 128, 255}, {255, 0, 95, 255}},
    {4, {0, 0, 0, 0}, {40, 80, 120, 200}, {40, 80, 120, 200}},
    {5, {200, 100, 50, 220}, {30, 120, 90, 160}, {105, 117, 63, 242}},
    {5, {10, 20, 30, 40}, {100, 60, 200, 230}, {94, 62, 198, 234}},
    {5, {128, 64, 32, 128}, {255, 0, 128, 255}, {255, 0, 96, 255}},
    {5, {0, 0, 0, 0}, {40, 80, 120, 200}, {40, 80, 120, 200}},
    {6, {200, 100, 50, 220}, {30, 120, 90, 160}, {204, 157, 109, 242}},
    {6, {10, 20, 30, 40}, {100, 60, 200, 230}, {101, 71, 203, 234}},
    {6, {128, 64, 32, 128}, {255, 0, 128, 255}, {255, 64, 128, 255}},
    {6, {0, 0, 0, 0}, {40, 80, 120, 200}, {40, 80, 120, 200}},
    {7, {200, 100, 50, 220}, {30, 120, 90, 160}, {216, 192, 103, 242}},
    {7, {10, 20, 30, 40}, {100, 60, 200, 230}, {100, 77, 207, 234}},
    {7, {128, 64, 32, 128}, {255, 0, 128, 255}, {255, 64, 128, 255}},
    {7, {0, 0, 0, 0}, {40, 80, 120, 200}, {40, 80, 120, 200}},
    {8, {200, 100, 50, 220}, {30, 120, 90, 160}, {150, 92, 30, 242}},
    {8, {10, 20, 30, 40}, {100, 60, 200, 230}, {84, 52, 197, 234}},
    {8, {128, 64, 32, 128}, {255, 0, 128, 255}, {255, 0, 63, 255}},
    {8, {0, 0, 0, 0}, {40, 80, 120, 200}, {39, 79, 119, 200}},
    {9, {200, 100, 50, 220}, {30, 120, 90, 160}, {178, 95, 77, 242}},
    {9, {10, 20, 30, 40}, {100, 60, 200, 230}, {92, 61, 176, 234}},
    {9, {128, 64, 32, 128}, {255, 0, 128, 255}, {128, 64, 96, 255}},
    {9, {0, 0, 0, 0}, {40, 80, 120, 200}, {40, 80, 120, 200}},
    {10, {200, 100, 50, 220}, {30, 120, 90, 160}, {4, 16, 12, 242}},
    {10, {10, 20, 30, 40}, {100, 60, 200, 230}, {83, 50, 167, 234}},
    {10, {128, 64, 32, 128}, {255, 0, 128, 255}, {127, 0, 64, 255}},
    {10, {0, 0, 0, 0}, {40, 80, 120, 200}, {39, 79, 119, 200}},
};
} // namespace

BOOST_AUTO_TEST_SUITE(pixel_blend)

BOOST_DATA_TEST_CASE(blend_matchesIntegerFormulasBitForBit, bdata::make(kBlendRows), row)
{
    // Blending works in place, so the row's destination is copied first. Mode 0, first row, red:
    // 30 + ((200 * (255 - 160) + 255) >> 8) = 30 + 75 = 105.
    QZ_Pixel d = row.destination;
    d.blend(row.source, row.mode);
    // All four bytes must match. The alpha results agree between the modes: 220 with 160 gives 220
    // + 160 - ((220 * 160 + 255) >> 8) = 380 - 138 = 242 whatever the mode.
    BOOST_TEST(d == row.expected);
}

// 11 and -1 are the direct neighbours of the valid numbers 0 to 10, so an off-by-one in the range
// check shows up here; the others lie far outside.
BOOST_DATA_TEST_CASE(blend_modeOutOfRangeLeavesDestination, bdata::make({11, -1, 12, 1000, -1000}), mode)
{
    QZ_Pixel d{10, 20, 30, 40};
    d.blend(QZ_Pixel{200, 100, 50, 255}, mode);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
    // inside the braces.
    BOOST_TEST(d == (QZ_Pixel{10, 20, 30, 40}));
}

// xrange excludes its upper end, so this runs modes 2 to 10. The normal formula has its own test
// below.
BOOST_DATA_TEST_CASE(blend_transparentSourceChangesNothingInModes2To10, bdata::xrange(2, 11), mode)
{
    // Colour bytes above alpha on purpose: the shortcut must not look at them.
    const QZ_Pixel destinations[] = {{200, 100, 50, 220}, {0, 0, 0, 0}, {255, 255, 255, 255}, {90, 3, 7, 60}};
    for (const QZ_Pixel& original : destinations)
    {
        QZ_Pixel d = original;
        d.blend(QZ_Pixel{77, 33, 99, 0}, mode);
        BOOST_TEST(d == original);
    }
}

BOOST_AUTO_TEST_CASE(blendNormal_transparentSourceKeepsEveryByte)
{
    // Red, blue and alpha run up while green runs down, so each channel meets every byte value.
    // The rounding term is what keeps them: (100 * 255 + 255) >> 8 is 100, while without the added
    // 255 it would be 99.
    for (int v = 0; v < 256; ++v)
    {
        QZ_Pixel d{std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v), std::uint8_t(v)};
        const QZ_Pixel original = d;
        d.blendNormal(QZ_Pixel{});
        BOOST_TEST(d == original);
    }
}

BOOST_AUTO_TEST_CASE(blendNormal_opaqueSourceReplaces)
{
    QZ_Pixel d{12, 34, 56, 78};
    // With source alpha 255 the destination's weight is 0, and its share (0 + 255) >> 8 vanishes,
    // so nothing of the old pixel may remain.
    d.blend(QZ_Pixel{1, 2, 3, 255}, QZ_Blend_Selected);
    BOOST_TEST(d == (QZ_Pixel{1, 2, 3, 255}));
}

BOOST_AUTO_TEST_CASE(blendMultiply_whiteKeepsOpaqueDestinationAndBlackGivesBlack)
{
    QZ_Pixel d{10, 128, 250, 255};
    d.blendMultiply(QZ_Pixel{255, 255, 255, 255});
    BOOST_TEST(d == (QZ_Pixel{10, 128, 250, 255}));
    // Continues from the pixel the white blend left. White had to be neutral to the last bit: (10
    // * 255 + 255) >> 8 = 10.
    d.blendMultiply(QZ_Pixel{0, 0, 0, 255});
    BOOST_TEST(d == (QZ_Pixel{0, 0, 0, 255}));
}

BOOST_AUTO_TEST_CASE(blendScreen_opaqueBlackKeepsColourAndMakesOpaque)
{
    QZ_Pixel d{10, 60, 90, 100};
    // Black adds no light, so the colours stay, but coverage still combines: 100 + 255 - ((100 *
    // 255 + 255) >> 8) = 355 - 100 = 255.
    d.blendScreen(QZ_Pixel{0, 0, 0, 255});
    BOOST_TEST(d == (QZ_Pixel{10, 60, 90, 255}));
}

BOOST_AUTO_TEST_CASE(blendColour_ontoOpaqueWhiteGivesThreeLevels)
{
    for (int s = 0; s < 256; ++s)
    {
        QZ_Pixel d{255, 255, 255, 255};
        d.blendColour(QZ_Pixel{std::uint8_t(s), std::uint8_t(s), std::uint8_t(s), 255});
        // The shift leaves three results: 0 up to s = 85, 1 from 86 to 170, and 2 from 171 to 255,
        // where 765 >> 8 is still 2. The checks after the loop pin these steps.
        const std::uint8_t expected = std::uint8_t((3 * s) >> 8);
        BOOST_TEST(d == (QZ_Pixel{expected, expected, expected, 255}), "s = " << s);
    }
    BOOST_TEST(((3 * 85) >> 8) == 0);
    BOOST_TEST(((3 * 86) >> 8) == 1);
    BOOST_TEST(((3 * 171) >> 8) == 2);
}

BOOST_AUTO_TEST_CASE(blendColour_ontoTransparentKeepsSourceAlpha)
{
    QZ_Pixel d{};
    d.blendColour(QZ_Pixel{100, 50, 10, 120});
    // This mode has no rounding term, so each colour loses one here: 100, 50 and 10 become 99, 49
    // and 9. Alpha passes through unchanged.
    BOOST_TEST(d == (QZ_Pixel{std::uint8_t((255 * 100) >> 8), std::uint8_t((255 * 50) >> 8), std::uint8_t((255 * 10) >> 8), 120}));
}

BOOST_AUTO_TEST_CASE(blendOverlay_atHalfAlphaTakesTheSecondFormula)
{
    // 2d == da: the second formula with its rounding term; the first would give 87.
    QZ_Pixel d{50, 50, 50, 100};
    d.blendOverlay(QZ_Pixel{80, 80, 80, 160});
    // The sum is 4750 + 16000 + 12400 - 8000 + 255 = 25405, which shifts down to 99. The
    // expression in the last check reaches 25150 without the rounding term and gives 98, so one
    // step tells the branches apart.
    const int second = (50 * 95 + 160 * 100 + 80 * 155 + 2 * 80 * (50 - 100) + 255) >> 8;
    BOOST_TEST(int(d.r) == second);
    BOOST_TEST(int(d.r) != ((80 * (255 - 100 + 100) + 50 * 95) >> 8));
}

BOOST_AUTO_TEST_CASE(blendColourBurn_zeroSourceChannelAboveAlphaDoesNotDivide)
{
    QZ_Pixel d{200, 10, 10, 100}; // red above its alpha
    d.blendColourBurn(QZ_Pixel{0, 50, 50, 200});
    // Colour burn divides by the source channel, and an integer division by zero is undefined
    // behaviour. What remains is the destination's share outside the source: (200 * 55 + 255) >> 8
    // = 43.
    BOOST_TEST(int(d.r) == ((0 * 155 + 200 * 55 + 255) >> 8));
}

BOOST_AUTO_TEST_CASE(pixel_isFourBytesRGBAInMemory)
{
    const QZ_Pixel p{1, 2, 3, 4};
    std::uint32_t word = 0;
    // memcpy reads the bytes without breaking the aliasing rules. The expected word has red in its
    // lowest byte, which holds on a little-endian machine; word() and fromWord() must agree with
    // that layout.
    std::memcpy(&word, &p, 4);
    BOOST_TEST(word == 0x04030201u);
    BOOST_TEST(p.word() == 0x04030201u);
    BOOST_TEST(QZ_Pixel::fromWord(0x04030201u) == p);
}

BOOST_AUTO_TEST_CASE(blendModeNames_indexedByMode)
{
    const char* expected[] = {"selected", "normal", "multiply", "screen", "overlay", "darken",
                              "lighten", "colourdodge", "colourburn", "difference", "colour"};
    // The loop indexes expected by mode, so a new mode needs a name in this list too, or the loop
    // would read past its end.
    for (int mode = 0; mode < QZ_Blend_Count; ++mode)
        BOOST_TEST(std::strcmp(QZ_BlendModeNames[mode], expected[mode]) == 0);
    // One empty entry follows the last name, so code walking the table can stop there without
    // knowing the count.
    BOOST_TEST(QZ_BlendModeNames[QZ_Blend_Count][0] == '\0');
}

BOOST_AUTO_TEST_SUITE_END()
