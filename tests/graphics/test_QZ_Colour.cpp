// Colours and gradients: automatic names, gradient evaluation, HSV, tint, pixel conversion and
// the COLOUR / COL_ELEMENT lines they write.
#include "QZ_Colour.h"
#include "QZ_Pixel.h"
#include "QZ_SkinText.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bdata = boost::unit_test::data;

namespace
{
// What writeColour puts on a stream.
std::string written(QZ_Colour& colour)
{
    // open_memstream allocates the buffer itself and sets text and size only on a flush or close.
    // The stream is therefore closed before the string is built, and the buffer is freed only
    // after it has been copied.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    colour.writeColour(stream);
    std::fclose(stream);
    std::string result(text, size);
    std::free(text);
    return result;
}

// Reads the number after the first space, so "Colour 12" gives 12. The name must contain a space:
// without one strchr returns null and the pointer arithmetic has no meaning.
int numberIn(const char* name)
{
    return std::atoi(std::strchr(name, ' ') + 1);
}

// A gradient of opaque black at 0 with an opaque white element at 0.5; deleted as a tree.
struct BlackWhiteGradient
{
    // The gradient's own colour serves as element 0, at location 0, so one child is enough for a
    // two-colour ramp.
    QZ_Colour* gradient = new QZ_Colour(nullptr, "GRADIENT", 0x000000ffu);
    BlackWhiteGradient()
    {
        // Must come from new, because deleting the gradient also deletes its children.
        QZ_Colour* white = new QZ_Colour(nullptr, "white half", 0xffffffffu);
        white->setLocation(0.5f);
        gradient->addChild(white);
    }
    ~BlackWhiteGradient() { delete gradient; }
};
} // namespace

BOOST_AUTO_TEST_SUITE(colours)

BOOST_AUTO_TEST_CASE(automaticNames_shareOneCounterForColoursAndGradients)
{
    // The order of construction is the test: each constructor takes the next number from a counter
    // that outlives the single colour.
    QZ_Colour first(nullptr, nullptr);
    QZ_Colour gradient(nullptr, "GRADIENT");
    QZ_Colour third(nullptr, nullptr);
    // Colours built earlier in the same run have already moved the counter, so the expected names
    // are relative to the first number read and not fixed ones.
    const int n = numberIn(first.getName());
    BOOST_TEST(std::string(first.getName()) == "Colour " + std::to_string(n));
    BOOST_TEST(std::string(gradient.getName()) == "Gradient " + std::to_string(n + 1));
    BOOST_TEST(std::string(third.getName()) == "Colour " + std::to_string(n + 2));
    // If first is "Colour 5", this one uses up 8 without showing it, and the next automatic name
    // is "Colour 9".
    QZ_Colour named(nullptr, "named", 0x11223344u); // counts too
    QZ_Colour fourth(nullptr, nullptr, 0x11223344u);
    BOOST_TEST(std::string(fourth.getName()) == "Colour " + std::to_string(n + 4));
    BOOST_TEST((first.getFlags() & 0x2000u) != 0);
    // The default constructor gives no automatic name and leaves flag 0x2000 clear, unlike the
    // constructor that is passed a null name.
    QZ_Colour work;
    BOOST_TEST(std::string(work.getName()).empty());
    BOOST_TEST((work.getFlags() & 0x2000u) == 0);
}

BOOST_AUTO_TEST_CASE(names_cannotCarryQuotesOrCommentOpeners)
{
    QZ_Colour colour(nullptr, "Don't http://x /*y*/");
    const std::string name = colour.getName();
    BOOST_TEST(name.find('\'') == std::string::npos);
    BOOST_TEST(name.find("//") == std::string::npos);
    BOOST_TEST(name.find("/*") == std::string::npos);
    BOOST_TEST(name == "Don`t http:|/x |*y*/");
    // Renaming goes through the same replacement as construction.
    colour.setName("it's");
    BOOST_TEST(std::string(colour.getName()) == "it`s");
}

BOOST_AUTO_TEST_CASE(rgbaConstructor_splitsChannels)
{
    // The bytes run red, green, blue, alpha from the top: ff, 80 (128), 00, 40 (64).
    QZ_Colour colour(nullptr, "c", 0xff800040u);
    BOOST_TEST(colour.getRed() == 1.0f);
    // Multiplying by the same float constant as the conversion, about 1/255, allows an exact
    // comparison. Dividing by 255 here could differ in the last bit.
    BOOST_TEST(colour.getGreen() == 128.0f * 0.003921569f);
    BOOST_TEST(colour.getBlue() == 0.0f);
    BOOST_TEST(colour.getAlpha() == 64.0f * 0.003921569f);
}

// One sample for the gradient of black at 0 and white at 0.5: where it is read, and the grey
// expected there.
struct GradientRow
{
    float position;
    float expectedGrey;
};
// Boost's data tests print the sample of a failing case, so the row type needs a stream operator.
std::ostream& operator<<(std::ostream& os, const GradientRow& row)
{
    return os << "position " << row.position;
}
// Position 0.25 lies halfway to the white element: 0.25 / 0.5 = 0.5. From 0.5 on the last element
// holds, and positions below 0 or above 1 give the end colours instead of extrapolating.
const GradientRow kGradientRows[] = {
    {0.0f, 0.0f}, {0.25f, 0.5f}, {0.5f, 1.0f}, {0.8f, 1.0f}, {1.0f, 1.0f}, {-0.2f, 0.0f}, {1.7f, 1.0f},
};

BOOST_DATA_TEST_CASE(setFromGradient_interpolatesBetweenElementsAndStaysFlatOutside, bdata::make(kGradientRows), row)
{
    BlackWhiteGradient g;
    QZ_Colour result;
    result.setFromGradient(g.gradient, row.position);
    BOOST_TEST(result.getRed() == row.expectedGrey);
    BOOST_TEST(result.getBlue() == row.expectedGrey);
    // Both elements are opaque, so alpha has to stay 1 at each position while the other channels
    // change.
    BOOST_TEST(result.getAlpha() == 1.0f);
}

BOOST_AUTO_TEST_CASE(setFromGradient_ofSeveralElementsAtOneLocationTakesTheLast)
{
    BlackWhiteGradient g;
    // Shares location 0.5 with the white element but is added after it. Green tells the two apart:
    // white would give 1, red gives 0.
    QZ_Colour* red = new QZ_Colour(nullptr, "red", 0xff0000ffu);
    red->setLocation(0.5f);
    g.gradient->addChild(red);
    QZ_Colour result;
    result.setFromGradient(g.gradient, 0.5f);
    BOOST_TEST(result.getRed() == 1.0f);
    BOOST_TEST(result.getGreen() == 0.0f);
    // The count includes the gradient itself: gradient, white, red. Index 3 is thus the first one
    // past the end and gives null, not a wrapped or clamped element.
    BOOST_TEST(g.gradient->getNumElements() == 3);
    BOOST_TEST(g.gradient->getElement(2) == red);
    BOOST_TEST(g.gradient->getElement(3) == nullptr);
}

BOOST_AUTO_TEST_CASE(plainColour_isItsOnlyElement)
{
    // A plain colour answers the element calls as a list of one, which lets code that walks
    // elements take either kind without asking first.
    QZ_Colour plain(nullptr, "plain", 0x336699ffu);
    BOOST_TEST(!plain.isGradient());
    BOOST_TEST(plain.getNumElements() == 1);
    BOOST_TEST(plain.getElement(0) == &plain);
    BOOST_TEST(plain.getElement(1) == nullptr);
    QZ_Colour copy;
    // With a single element there is nothing to interpolate, so the position has no influence.
    copy.setFromGradient(&plain, 0.7f);
    BOOST_TEST(copy.getGreen() == plain.getGreen());
}

BOOST_AUTO_TEST_CASE(pixelConversions_truncateAlphaFirstOrNot)
{
    QZ_Colour colour;
    // The red value 0.998 is chosen so that the two conversions differ. Alpha 0.5 * 255 = 127.5:
    // setFromColour cuts it to 127 before multiplying, while getPixelAt multiplies by the uncut
    // 127.5 and truncates only the product.
    colour.setRGBAFloats(0.998f, 0.0f, 1.0f, 0.5f);
    QZ_Pixel fromColour;
    fromColour.setFromColour(&colour);
    QZ_Pixel atPosition;
    colour.getPixelAt(&atPosition, 0.0f);
    BOOST_TEST(int(fromColour.a) == 127);
    BOOST_TEST(int(fromColour.r) == 126); // 0.998 * 127
    BOOST_TEST(int(atPosition.r) == 127); // 0.998 * 127.5
    BOOST_TEST(int(atPosition.b) == 127);
    BOOST_TEST(int(atPosition.a) == 127);
}

// Wraps the packed colour in a type of its own so that the operator below can print it in hex,
// which a bare unsigned would not do.
struct HsvRow
{
    unsigned rgba;
};
std::ostream& operator<<(std::ostream& os, const HsvRow& row)
{
    return os << std::hex << row.rgba;
}
// Each channel is the largest in at least one row. 0xff0080 has more blue than green under a red
// maximum, where the usual hue formula goes negative and must wrap. Grey and black have no spread
// between channels to divide by.
const HsvRow kHsvRows[] = {{0xff0000ffu}, {0x00ff00ffu}, {0x0000ffffu}, {0x336699ffu}, {0xffcc00ffu},
                           {0x8000ffffu}, {0xff0080ffu}, {0x808080ffu}, {0x000000ffu}};

BOOST_DATA_TEST_CASE(hsv_roundTripKeepsTheColour, bdata::make(kHsvRows), row)
{
    QZ_Colour colour(nullptr, "c", row.rgba);
    // Both conversions work on the colour itself, so the starting channels are kept for the
    // comparison.
    const float r = colour.getRed(), g = colour.getGreen(), b = colour.getBlue();
    colour.rgbToHsv();
    colour.hsvToRgb();
    // The tolerance is relative, so a channel that starts at 0 has to come back as exactly 0.
    BOOST_TEST(colour.getRed() == r, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(colour.getGreen() == g, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(colour.getBlue() == b, boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(hsv_greyHasNoHueAndHueWrapsAround)
{
    // With equal channels the hue is undefined, and 0 is the value settled on. Black also has a
    // maximum of 0, which saturation would otherwise be divided by.
    QZ_Colour grey(nullptr, "grey", 0x808080ffu);
    grey.rgbToHsv();
    BOOST_TEST(grey.getHue() == 0.0f);
    BOOST_TEST(grey.getSaturation() == 0.0f);
    QZ_Colour black(nullptr, "black", 0x000000ffu);
    black.rgbToHsv();
    BOOST_TEST(black.getValue() == 0.0f);

    QZ_Colour colour;
    // 350 + 20 = 370 wraps to 10.
    colour.setHsv(350.0f, 0.5f, 0.5f);
    colour.adjustHsv(20.0f, 1.0f, 1.0f);
    BOOST_TEST(colour.getHue() == 10.0f, boost::test_tools::tolerance(1e-4f));
    // The other direction: 10 - 20 = -10 wraps to 350. Saturation and value do not wrap but are
    // limited to 0..1, which the large and the negative argument check at either end.
    colour.setHsv(10.0f, 0.5f, 0.5f);
    colour.adjustHsv(-20.0f, 3.0f, -1.0f);
    BOOST_TEST(colour.getHue() == 350.0f);
    BOOST_TEST(colour.getSaturation() == 1.0f);
    BOOST_TEST(colour.getValue() == 0.0f);

    colour.setHsv(360.0f, 1.0f, 1.0f); // read as 0: pure red
    colour.hsvToRgb();
    BOOST_TEST(colour.getRed() == 1.0f);
    BOOST_TEST(colour.getGreen() == 0.0f);
}

BOOST_AUTO_TEST_CASE(tint_byTransparentChangesNothingByBlackUsesFactorOne)
{
    QZ_Colour colour(nullptr, "c", 0x336699ffu);
    const float r = colour.getRed();
    // Alpha 0 gives the tint a weight of 0, so the colour must keep its value exactly, without a
    // tolerance.
    QZ_Colour clearRed(nullptr, "t", 0xff000000u);
    colour.tint(&clearRed);
    BOOST_TEST(colour.getRed() == r);
    // Black has length 0, so no brightness ratio can be formed from it.
    QZ_Colour black(nullptr, "k", 0x000000ffu);
    colour.tint(&black);
    BOOST_TEST(colour.getRed() == 0.0f); // own * (1 - 1) + 0 * 1
    QZ_Colour grey(nullptr, "g", 0x808080ffu);
    QZ_Colour red(nullptr, "r", 0xff0000ffu);
    // The length of the grey as a vector, 0.502 * sqrt(3) = about 0.869. Pure red has length 1, so
    // scaling it to this length puts the whole amount in the red channel.
    const float greyLength = std::sqrt(3.0f * grey.getRed() * grey.getRed());
    grey.tint(&red); // red at grey's brightness
    BOOST_TEST(grey.getRed() == greyLength, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(grey.getGreen() == 0.0f);
    QZ_Colour white(nullptr, "w", 0xffffffffu);
    white.tint(&red); // sqrt(3) above 1: limited
    BOOST_TEST(white.getRed() == 1.0f);
}

BOOST_AUTO_TEST_CASE(writeColour_writesTheSkinLine)
{
    QZ_Colour white(nullptr, "white", 0xffffffffu);
    BOOST_TEST(written(white) == "\n\nCOLOUR name='white' rgba='ffffffff'");
    QZ_Colour black(nullptr, "black", 0x000000ffu);
    // The hex number is written without leading zeros, so opaque black shrinks to its alpha byte.
    BOOST_TEST(written(black) == "\n\nCOLOUR name='black' rgba='ff'");
    black.setLocation(0.5f);
    // The location appears only once it differs from 0, with six decimals.
    BOOST_TEST(written(black) == "\n\nCOLOUR name='black' rgba='ff' location='0.500000'");
    QZ_Colour nothing(nullptr, "nothing", 0u);
    BOOST_TEST(written(nothing) == "\n\nCOLOUR name='nothing' rgba='0'");
    QZ_Colour overRange(nullptr, "over");
    // Channels are limited before packing: 2.0 becomes ff, -1.0 becomes 00, and 0.5 * 255 = 127.5
    // is cut to 7f.
    overRange.setRGBAFloats(2.0f, -1.0f, 0.5f, 1.0f);
    BOOST_TEST(written(overRange) == "\n\nCOLOUR name='over' rgba='ff007fff'");

    BlackWhiteGradient g;
    // Index 1 is the white child, since index 0 is the gradient itself.
    QZ_Colour* element = g.gradient->getElement(1);
    element->setElementColour(true);
    // The gradient's name carries a running number, so it is read here and not spelled out.
    const std::string gradientName = g.gradient->getName();
    BOOST_TEST(written(*element) ==
               "\n\nCOL_ELEMENT name='white half' parent='" + gradientName + "' rgba='ffffffff' location='0.500000'");
    written(white); // a null stream writes nothing
    white.writeColour(nullptr);
}

BOOST_AUTO_TEST_CASE(message32_writesOnlyMutableColours)
{
    char* text = nullptr;
    std::size_t size = 0;
    // Both colours write to this one stream, so anything the fixed colour wrote would show up in
    // the comparison.
    std::FILE* stream = open_memstream(&text, &size);
    QZ_Colour mutableColour(nullptr, "m", 0x102030ffu);
    QZ_Colour fixedColour(nullptr, "f", 0x102030ffu);
    // This call is the only difference, apart from the name, between the two colours, so it alone
    // decides that the second stays silent.
    fixedColour.setFlags(true, true, false);
    mutableColour.receiveMessage(nullptr, 32, 0, stream);
    fixedColour.receiveMessage(nullptr, 32, 0, stream);
    std::fclose(stream);
    BOOST_TEST(std::string(text, size) == "\n\nCOLOUR name='m' rgba='102030ff'");
    std::free(text);
}

BOOST_AUTO_TEST_CASE(unpremultiply_ofTransparentKeepsChannels)
{
    QZ_Colour colour;
    // Dividing by alpha gives 0.2 / 0.5 = 0.4.
    colour.setRGBAFloats(0.2f, 0.1f, 0.05f, 0.5f);
    colour.unpremultiply();
    BOOST_TEST(colour.getRed() == 0.4f);
    // Alpha 0 cannot be divided by, so the channels are expected back unchanged.
    colour.setRGBAFloats(0.2f, 0.1f, 0.05f, 0.0f);
    colour.unpremultiply();
    BOOST_TEST(colour.getRed() == 0.2f);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(skin_text)

BOOST_AUTO_TEST_CASE(makeWritable_replacesQuotesAndCommentOpenersOnly)
{
    // An array and not a literal, because the text is edited in place. In "///x" the first two
    // slashes are each followed by another slash and become bars, while the third is followed by x
    // and stays.
    char text[] = "a/b ///x /*y*/ it's";
    BOOST_TEST(QZ_SkinText::makeWritable(text));
    BOOST_TEST(std::string(text) == "a/b ||/x |*y*/ it`s");
    // A slash followed by a letter and a lone star need no change. The result false says that
    // nothing was replaced, and null is answered the same way.
    char plain[] = "plain/text*";
    BOOST_TEST(!QZ_SkinText::makeWritable(plain));
    BOOST_TEST(!QZ_SkinText::makeWritable(nullptr));
}

BOOST_AUTO_TEST_SUITE_END()
