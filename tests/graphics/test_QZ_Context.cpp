// Drawing context state: buffer reuse, clip stack, paint and tint, text layout helpers, pixel
// access, lights and primitives.
#include "GraphicsTestSupport.h"
#include "QZ_Context.h"
#include "QZ_ViewLight.h"
#include "QZ_ViewPrimitive.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Records the lines the base class hands to drawText.
struct TextRecorder : QZ_Context
{
    // Holds copies of the text, so a recorded line does not depend on the buffer it was passed in.
    std::vector<std::string> lines;
    // At 0 no text is ever too wide, which leaves line breaks and the length limit as the only
    // reasons for a new line. Tests of the wrap itself set it to 1, so that widths read as
    // character counts.
    float widthPerCharacter = 0.0f;
    void drawText(const char* text, QZ_Rect*, int, int) override { lines.emplace_back(text); }
    float getTextWidth(const char* text) override { return widthPerCharacter * float(std::strlen(text)); }
};

// Compares floats exactly, which works because the clips tested here have whole-number edges.
bool sameRect(const QZ_Rect& a, const QZ_Rect& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
} // namespace

BOOST_AUTO_TEST_SUITE(drawing_context)

BOOST_AUTO_TEST_CASE(newContext_hasNoImage)
{
    // Before setSize there is no buffer, so reads give the zero pixel, and clear and setPixel must
    // return without touching memory.
    QZ_Context context;
    BOOST_TEST(context.getPixels() == nullptr);
    BOOST_TEST(context.getPixel(0, 0) == QZ_Pixel{});
    context.clear();
    context.setPixel(0, 0, QZ_Pixel{1, 2, 3, 4});
    BOOST_TEST(context.getPixel(0, 0) == QZ_Pixel{});
    BOOST_TEST(context.getBlendMode() == 1);
    BOOST_TEST(context.getFontSize() == 9.0f);
    BOOST_TEST(std::string(context.getName()) == "Context");
}

BOOST_AUTO_TEST_CASE(setSize_reusesABufferThatHoldsTheNewSize)
{
    QZ_Context context;
    context.setSize(10, 10);
    QZ_Pixel* first = context.getPixels();
    BOOST_TEST_REQUIRE(first != nullptr);
    BOOST_TEST(context.getPixel(9, 9) == QZ_Pixel{});
    // At 10 pixels per row, (1, 1) is index 1 * 10 + 1 = 11.
    context.setPixel(1, 1, QZ_Pixel{9, 9, 9, 9});
    // 25 pixels fit into the 100 already there, so neither the address nor the contents change.
    // Index 11 now means 2 * 5 + 1, which is pixel (1, 2). Whoever shrinks an image and needs it
    // blank has to call clear.
    context.setSize(5, 5);
    BOOST_TEST(context.getPixels() == first);
    BOOST_TEST(context.getPixels()[11] == (QZ_Pixel{9, 9, 9, 9})); // kept, now read 5 wide
    BOOST_TEST(context.getPixel(1, 2) == (QZ_Pixel{9, 9, 9, 9}));
    // A new size also resets the clip to the whole image.
    BOOST_TEST(sameRect(context.getClip(), QZ_Rect{0, 0, 5, 5}));
    context.setSize(8, 8); // 64 > 25: a new, zeroed buffer
    BOOST_TEST(context.getPixels()[11] == QZ_Pixel{});
    BOOST_TEST(context.getStride() == 8);
    // The width is raised to 0, so the clear below has no pixels to walk.
    context.setSize(-3, 4); // nothing negative reaches the buffer walks
    BOOST_TEST(context.getWidth() == 0);
    context.clear();
}

BOOST_AUTO_TEST_CASE(setBlendMode_ignoresZero)
{
    QZ_Context context;
    // A value other than the default 1, so that an ignored 0 can be told from a reset.
    context.setBlendMode(3);
    context.setBlendMode(0);
    BOOST_TEST(context.getBlendMode() == 3);
}

BOOST_AUTO_TEST_CASE(clipRect_countsTouchingEdgesAsOverlap)
{
    QZ_Context context;
    context.setSize(10, 10);
    // Starts exactly where the image ends. The overlap keeps its position and height but has width
    // 0, unlike the disjoint case, which collapses to all zeros.
    QZ_Rect touching{10, 2, 5, 5};
    context.clipRect(&touching);
    BOOST_TEST(sameRect(context.getClip(), QZ_Rect{10, 2, 0, 5}));
    // clipRect intersects with the current clip, so each case first needs the full clip back.
    context.setSize(10, 10);
    QZ_Rect disjoint{20, 20, 5, 5};
    context.clipRect(&disjoint);
    BOOST_TEST(sameRect(context.getClip(), QZ_Rect{0, 0, 0, 0}));
    context.setSize(10, 10);
    // The bottom edge 3 + 20 = 23 is cut at 10, which leaves a height of 7.
    QZ_Rect inner{2, 3, 4, 20};
    context.clipRect(&inner);
    BOOST_TEST(sameRect(context.getClip(), QZ_Rect{2, 3, 4, 7}));
}

BOOST_AUTO_TEST_CASE(clipStack_restoresAndLoadsTheBottomRecordAtDepthZero)
{
    QZ_Context context;
    context.setSize(10, 10);
    // Saves the full clip, so the narrowing below can be undone.
    context.pushClip();
    QZ_Rect r{1, 1, 2, 2};
    context.clipRect(&r);
    BOOST_TEST(context.popClip() == 0);
    BOOST_TEST(sameRect(context.getClip(), QZ_Rect{0, 0, 10, 10}));
    // One pop too many. The depth stays at 0 but the clip is still replaced, by a record the push
    // above did not fill, and ends up empty. Unbalanced pops therefore leave nothing to draw into,
    // not the full image.
    BOOST_TEST(context.popClip() == 0);
    BOOST_TEST(sameRect(context.getClip(), QZ_Rect{0, 0, 0, 0}));
}

BOOST_AUTO_TEST_CASE(clipStack_refusesAnEighthPush)
{
    // Created first so that it catches whatever the context traces.
    TraceCapture trace;
    QZ_Context context;
    context.setSize(100, 100);
    for (int depth = 1; depth <= 7; ++depth)
    {
        // The left edge moves one pixel per level, which marks each saved clip with its own depth.
        QZ_Rect r{float(depth), 0, 100, 100};
        context.clipRect(&r);
        context.pushClip();
        BOOST_TEST(context.getClipDepth() == depth);
    }
    BOOST_TEST(!trace.contains("WARNING"));
    // The eighth push stores nothing and leaves the depth at 7. A caller that still pops for it
    // takes off the record of the level below.
    context.pushClip();
    BOOST_TEST(context.getClipDepth() == 7);
    BOOST_TEST(trace.contains("WARNING: clip stack of Context is full"));
    // The seven records come back in reverse, x = 7 down to 1, so the refused push has not
    // overwritten the top one.
    for (int depth = 7; depth >= 1; --depth)
    {
        BOOST_TEST(context.popClip() == depth - 1);
        BOOST_TEST(context.getClip().x == float(depth));
    }
}

BOOST_AUTO_TEST_CASE(getPixelClamped_readsTheNearestEdgePixel)
{
    QZ_Context context;
    context.setSize(10, 10);
    // The corner that (-5, 1000) is clamped to in a 10 by 10 image: x to 0, y to 9. Plain getPixel
    // gives the zero pixel for the same position.
    context.setPixel(0, 9, QZ_Pixel{1, 2, 3, 4});
    BOOST_TEST(context.getPixelClamped(-5, 1000) == (QZ_Pixel{1, 2, 3, 4}));
    BOOST_TEST(context.getPixel(-5, 1000) == QZ_Pixel{});
}

BOOST_AUTO_TEST_CASE(setColourHex_scalesBytesByTheFloatReciprocal)
{
    QZ_Context context;
    // The result is the context's own solid colour, which also becomes the paint. Code that wants
    // to keep the value has to copy it, as the next solid colour set goes into the same object.
    QZ_Colour* colour = context.setColourHex(0xFF000080u);
    BOOST_TEST(colour == context.getSolidColour());
    BOOST_TEST(context.getPaint() == colour);
    BOOST_TEST(colour->getRed() == 1.0f);
    BOOST_TEST(colour->getGreen() == 0.0f);
    // 128 * 0.003921569 in float arithmetic, slightly more than one half.
    BOOST_TEST(colour->getAlpha() == 0.50196081f);
}

BOOST_AUTO_TEST_CASE(setPaint_keepsAGradientAsThePaint)
{
    QZ_Context context;
    QZ_Colour* gradient = new QZ_Colour(nullptr, "GRADIENT", 0x204060ffu);
    QZ_Colour* element = new QZ_Colour(nullptr, "e", 0xffffffffu);
    element->setLocation(1.0f);
    gradient->addChild(element);
    // The gradient stays the paint, and the solid colour takes the gradient's own colour at
    // location 0.
    context.setPaint(gradient);
    BOOST_TEST(context.getPaint() == gradient);
    BOOST_TEST(context.getSolidColour()->getRed() == gradient->getRed());
    // Null does not unset the paint; the previous one stays.
    context.setPaint(nullptr);
    BOOST_TEST(context.getPaint() == gradient);
    BOOST_TEST(context.setColourFromGradient(nullptr, 0.5f) == nullptr);
    // Evaluates the gradient into the solid colour and makes that the paint, so the gradient is no
    // longer in use afterwards.
    QZ_Colour* atHalf = context.setColourFromGradient(gradient, 0.5f);
    BOOST_TEST(atHalf == context.getSolidColour());
    BOOST_TEST(context.getPaint() == context.getSolidColour());
    // The context holds only a pointer to its paint, and the test owns the gradient. Deleting it
    // is possible here because the paint has moved on to the solid colour.
    delete gradient;
}

BOOST_AUTO_TEST_CASE(getTintedColour_copiesWithoutTintAndTintsWithOne)
{
    QZ_Context context;
    QZ_Colour grey(nullptr, "grey", 0x808080ffu);
    // Even without a tint the result is a separate object, so a caller may change it without
    // altering the colour it passed in.
    QZ_Colour* result = context.getTintedColour(&grey);
    BOOST_TEST(result != &grey);
    BOOST_TEST(result->getRed() == grey.getRed());
    QZ_Colour red(nullptr, "red", 0xff0000ffu);
    context.setTint(&red);
    // Fetched again because the tint is applied when the colour is asked for, not when it is set.
    // Pure red has no green, so the grey's green must vanish.
    result = context.getTintedColour(&grey);
    BOOST_TEST(result->getGreen() == 0.0f);
}

BOOST_AUTO_TEST_CASE(drawTextWrapped_breaksLinesAtBreaksAndAt127Characters)
{
    TextRecorder context;
    QZ_Rect rect{0, 0, 100, 1000};
    // The return value is the number of lines times the line height: 2 * 10.
    BOOST_TEST(context.drawTextWrapped("a\nb", &rect, 0, 10.0f) == 20.0f);
    BOOST_TEST(context.lines == (std::vector<std::string>{"a", "b"}));

    context.lines.clear();
    // No character has a width here, so only the length limit splits the text: 127 + 127 + 46 =
    // 300, none lost at the seams.
    const std::string long300(300, 'x');
    BOOST_TEST(context.drawTextWrapped(long300.c_str(), &rect, 0, 10.0f) == 30.0f);
    BOOST_TEST_REQUIRE(context.lines.size() == 3u);
    BOOST_TEST(context.lines[0].size() == 127u);
    BOOST_TEST(context.lines[1].size() == 127u);
    BOOST_TEST(context.lines[2].size() == 46u);
    // Any clip pushed while drawing must have been popped again.
    BOOST_TEST(context.getClipDepth() == 0);

    context.lines.clear();
    // A pair of return and newline counts as one break in either order, so no empty line appears
    // between the letters.
    BOOST_TEST(context.drawTextWrapped("a\r\nb\n\rc", &rect, 0, 1.0f) == 3.0f);
    BOOST_TEST(context.lines == (std::vector<std::string>{"a", "b", "c"}));
    BOOST_TEST(context.drawTextWrapped("", &rect, 0, 1.0f) == 0.0f);
}

// Where the wrap breaks, at one unit of width per character: every line fits, and a line the
// wrap makes never starts with a blank.
struct WrapRow
{
    // Names the row in a failure message, in place of the text, which may hold line ends.
    const char* what;
    const char* text;
    // Available width, equal to a number of characters because the test sets one unit per
    // character.
    float width;
    std::vector<std::string> lines;
};
std::ostream& operator<<(std::ostream& out, const WrapRow& row)
{
    return out << row.what;
}
// A blank wins over a slash: "in /home/" would fit into 10, yet the line ends after "in". The rest
// then breaks after slashes, as "/home/" and "user/". Blanks at a break made by the wrap are
// dropped, while those after a line end in the text stay. At width 0.5 no character fits, but each
// line still takes one, since otherwise the loop would not advance.
const WrapRow kWrapRows[] = {
    {"at the last blank that fits", "aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
    {"past the blanks it breaks at", "aaa bbb   ccc", 7, {"aaa bbb", "ccc"}},
    {"before a run of blanks", "aaa   bbb ccc", 6, {"aaa", "bbb", "ccc"}},
    {"a path after its last slash that fits", "in /home/user/presets/x", 10,
     {"in", "/home/", "user/", "presets/x"}},
    {"a word without a slash after its last character that fits", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
    {"a word wider than the line, then a blank", "aaaaaaaaaa b", 7, {"aaaaaaa", "aaa b"}},
    {"a character wider than the line on a line of its own", "ab", 0.5f, {"a", "b"}},
    {"a line end keeps the blanks after it", "a\n  b", 10, {"a", "  b"}},
};

BOOST_DATA_TEST_CASE(drawTextWrapped_breaksWhereALineIsFull, boost::unit_test::data::make(kWrapRows), row)
{
    TextRecorder context;
    context.widthPerCharacter = 1.0f;
    QZ_Rect rect{0, 0, row.width, 1000};
    const float height = context.drawTextWrapped(row.text, &rect, 0, 1.0f);
    BOOST_TEST(context.lines == row.lines, boost::test_tools::per_element());
    BOOST_TEST(height == float(row.lines.size()));
    // Counting must agree with drawing, because a caller may reserve height from the count before
    // the text is drawn.
    BOOST_TEST(context.countWrappedLines(row.text, row.width) == int(row.lines.size()));
}

BOOST_AUTO_TEST_CASE(drawTextWrapped_givesUpAfter2000Lines)
{
    TraceCapture trace;
    TextRecorder context;
    // Tall enough for all 2500 lines, so only the line limit can end the loop.
    QZ_Rect rect{0, 0, 100, 1e6f};
    const std::string lines(2500, '\n');
    BOOST_TEST(context.drawTextWrapped(lines.c_str(), &rect, 0, 1.0f) == 2000.0f);
    BOOST_TEST(trace.contains("lots of iterations..."));
    // Empty lines are handed to drawText as well, one for each newline.
    BOOST_TEST(context.lines.size() == 2000u);
}

BOOST_AUTO_TEST_CASE(drawTextWrapped_drawsOnlyAboveTheBottom)
{
    TextRecorder context;
    QZ_Rect rect{0, 0, 100, 25};
    // With the bottom at 25, the lines reaching 10 and 20 are drawn. The third would reach 30: it
    // is counted but not drawn, and the loop ends before "d". The result is therefore not the
    // height of the whole text.
    BOOST_TEST(context.drawTextWrapped("a\nb\nc\nd", &rect, 0, 10.0f) == 30.0f);
    BOOST_TEST(context.lines.size() == 2u);
}

BOOST_AUTO_TEST_CASE(fitText_cutsAt255Characters)
{
    QZ_Context context;
    // Longer than the limit, so the result is cut to 255 characters even though nothing is
    // shortened for width.
    const std::string long300(300, 'y');
    const char* fitted = context.fitText(long300.c_str(), 10.0f);
    BOOST_TEST(std::string(fitted) == std::string(255, 'y'));
    BOOST_TEST(std::string(context.fitText("short", 10.0f)) == "short");
}

BOOST_AUTO_TEST_CASE(fitText_shortensTheMiddleOfATextTooWide)
{
    TextRecorder context;
    context.widthPerCharacter = 1.0f;
    const std::string text = "abcdefghijklmnopqrst"; // width 20
    // 20 * 8 / (20 - 8) = 13 characters
    BOOST_TEST(std::string(context.fitText(text.c_str(), 8.0f)).size() == 13u);
    // The formula would allow 600 * 500 / (600 - 500) = 3000 characters, more than the text has,
    // so the limit of 255 has to hold independently of it.
    const std::string long600(600, 'z');
    BOOST_TEST(std::string(context.fitText(long600.c_str(), 500.0f)).size() <= 255u);
}

BOOST_AUTO_TEST_CASE(lightsAndPrimitives_ignoreEntriesBeyondTheirLimits)
{
    // Lights and primitives the context keeps are prepared; those beyond its limits are not.
    struct SoftLight : QZ_ViewLight
    {
        // Softness 3 makes preparation visible: a prepared light reports 0.125, while one that was
        // turned away keeps the 0.5 it started with.
        SoftLight() : QZ_ViewLight(nullptr, QZ_Rect{}) { softness = 3.0f; }
    };
    QZ_Context context;
    // The context stores plain pointers, so the test has to keep the lights alive while they are
    // registered.
    std::vector<std::unique_ptr<SoftLight>> lights;
    for (int i = 0; i < 33; ++i)
    {
        lights.push_back(std::make_unique<SoftLight>());
        context.addLight(lights.back().get());
    }
    BOOST_TEST(context.getNumLights() == 32);
    BOOST_TEST(context.getLight(31) == lights[31].get());
    BOOST_TEST(lights[31]->getSpecularFactor() == 0.125f);
    BOOST_TEST(lights[32]->getSpecularFactor() == 0.5f);
    std::vector<std::unique_ptr<QZ_ViewPrimitive>> primitives;
    for (int i = 0; i < 257; ++i)
    {
        // The centre lies at i + 1. The last one kept, number 255, reports 256, while number 256
        // was never prepared and still reports 0.
        primitives.push_back(std::make_unique<QZ_ViewPrimitive>(nullptr, QZ_Rect{float(i), 0, 2, 2}));
        context.addPrimitive(primitives.back().get());
    }
    BOOST_TEST(context.getNumPrimitives() == 256);
    BOOST_TEST(primitives[255]->getCentre().x == 256.0f);
    BOOST_TEST(primitives[256]->getCentre().x == 0.0f);
    context.addLight(nullptr);
    context.addPrimitive(nullptr);
    context.clearLights();
    context.clearPrimitives();
    BOOST_TEST(context.getNumLights() == 0);
    BOOST_TEST(context.getNumPrimitives() == 0);
    // With the lists full, the limit alone could have turned a null away. Now that there is room,
    // only the null check can.
    context.addLight(nullptr);
    BOOST_TEST(context.getNumLights() == 0);
}

BOOST_AUTO_TEST_CASE(scaledFontSize_isFloored)
{
    QZ_Context context;
    context.setScale(1.5f, 0, 0);
    // 9 * 1.5 = 13.5, which tells flooring (13) apart from rounding up (14).
    context.setFontSize(9.0f);
    BOOST_TEST(context.getScaledFontSize() == 13.0f);
}

BOOST_AUTO_TEST_SUITE_END()
