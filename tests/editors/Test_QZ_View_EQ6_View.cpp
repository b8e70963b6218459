// The fixed six- and four-band EQ views: their ports and starting values, the hard-wired mode
// layouts, the unscaled 101-point curve, graphic handles, the meter curve, the alt-click that
// takes the meter values over, the drags and the context menu with its mode items.
#include "EditorHarness.h"
#include "GenericEQTestSupport.h"
#include "QZ_ControlPort.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_View_EQ6_View.h"
#include "SizedTestGraphic.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <string>
#include <vector>

using EQTest::ShapeRecorder;
namespace bdata = boost::unit_test::data;
namespace Shapes = QZ_EQBandShapes;

namespace
{
const char* const kSix[6] = {"LowShelf", "Mid1", "Mid2", "Mid3", "Mid4", "HiShelf"};
// The four-band view has no Mid3 and Mid4, so its high shelf is band 3 and not band 5.
const char* const kFour[4] = {"LowShelf", "Mid1", "Mid2", "HiShelf"};

// The port names of a fixed view with `bands` bands, in port order.
std::vector<std::string> portNames(int bands)
{
    // Any count other than 6 uses the four-name table, so callers must pass 6 or 4.
    const char* const* names = bands == 6 ? kSix : kFour;
    std::vector<std::string> out;
    // The first pass gives the main ports and the second the meter ports with " M" added. A pass
    // has 3 * bands + 1 names, so with the mode port six bands make 19 + 19 + 1 = 39 ports and
    // four make 13 + 13 + 1 = 27.
    for (int meter = 0; meter < 2; ++meter)
    {
        const std::string suffix = meter ? " M" : "";
        for (int b = 0; b < bands; ++b)
            out.push_back(std::string("Freq ") + names[b] + suffix);
        for (int b = 0; b < bands; ++b)
            out.push_back(std::string("Gain ") + names[b] + suffix);
        // The outer bands are named by position and not by band name, since their port serves as
        // slope or Q.
        for (int b = 0; b < bands; ++b)
            out.push_back(b == 0           ? "S/Q Low" + suffix
                          : b == bands - 1 ? "S/Q High" + suffix
                                           : std::string("Q ") + names[b] + suffix);
        out.push_back("Output Gain" + suffix);
    }
    out.push_back("EQ Mode");
    return out;
}

// A fixed EQ view at (10, 20), every port connected to parameter "P<port>" of module "EQ" (the
// mode port only when asked), the handle graphics set when asked.
struct FixedEQ : EditorTest::EditorHarness
{
    explicit FixedEQ(const std::string& type, bool withMode = true, float modeMax = 4.0f, int w = 221, int h = 117)
    {
        bands = type == "EQ6_View" ? 6 : 4;
        useProvider(&core);
        std::string skin =
            "CONTROL type='" + type + "' name='EQ' bounds='10 20 " + std::to_string(w) + " " + std::to_string(h) + "'\n";
        const std::vector<std::string> names = portNames(bands);
        // 19 for six bands and 13 for four. Ports below this are main ports, the next block of the
        // same size holds the meters, and the mode port follows at twice this number, 38 or 26.
        const int mainPorts = 3 * bands + 1;
        for (int port = 0; port < static_cast<int>(names.size()); ++port)
        {
            const bool mode = port == 2 * mainPorts;
            // The core then has no parameter for the mode port at all, so value() and setCore()
            // must not be called with that port.
            if (mode && !withMode)
                continue;
            const std::string shortName = "P" + std::to_string(port);
            const int kind = mode ? k_integer : (port < mainPorts ? k_float : k_meter);
            const int index = core.addParameter("EQ", shortName.c_str(), 0.0f, kind, mode ? 0.0f : -100.0f,
                                                mode ? modeMax : 100.0f);
            core.parameters[static_cast<std::size_t>(index)].curve = 0.5f;
            // Port 0 gets a default that differs from the others, so that a test of "clear" can
            // tell a written default from a plain zero.
            core.parameters[static_cast<std::size_t>(index)].defaultValue = port == 0 ? 33.0f : 0.0f;
            skin += "PARAMETER control='EQ' port='" + names[static_cast<std::size_t>(port)] +
                    "' module='EQ' parameter='" + shortName + "'\n";
        }
        open(skin);
        eq = find<QZ_View_EQ6_View>("EQ");
        // Only what a test sets is drawn.
        for (int i = 0; i < eq->getNumColours(); ++i)
            eq->setColour(nullptr, i);
        for (int i = 0; i < eq->getNumGraphics(); ++i)
            eq->setGraphic(nullptr, i);
    }
    // Members are destroyed before the base class, so the editor is closed here, while the core
    // and the handle graphics it uses still exist.
    ~FixedEQ() { close(); }

    // Reads the core and not the view, so it shows what the view has really written through the
    // port.
    float value(int port) { return core.value(core.findParameter("EQ", ("P" + std::to_string(port)).c_str())->ParamID); }
    // Changes just the core. The view learns of it at a later tick, if it polls that port.
    void setCore(int port, float v)
    {
        core.value(core.findParameter("EQ", ("P" + std::to_string(port)).c_str())->ParamID) = v;
    }
    // Hands the value directly to the view, without going through the core.
    void send(int port, float v) { eq->setParameterValue(port, &v); }
    // Handle graphics of 10 x 8 pixels (the gain handle 12 x 6), recorded where they are drawn.
    void handles()
    {
        // Graphic slots 1 to bands hold the band handles and the slot after them holds the gain
        // handle. In the vector they start at 0, so handle(bands) is the gain handle.
        for (int band = 0; band < bands; ++band)
        {
            graphics.push_back(std::make_unique<SizedTestGraphic>(viewMan.get(), "handle", 10.0f, 8.0f));
            eq->setGraphic(graphics.back().get(), 1 + band);
        }
        graphics.push_back(std::make_unique<SizedTestGraphic>(viewMan.get(), "gain", 12.0f, 6.0f));
        eq->setGraphic(graphics.back().get(), 1 + bands);
    }
    SizedTestGraphic* handle(int i) { return graphics[static_cast<std::size_t>(i)].get(); }
    void colour(int slot, unsigned rgba)
    {
        char name[32];
        // The name is derived from the slot, so a second call for the same slot finds the existing
        // colour and reuses it. Its rgba argument has no effect then.
        std::snprintf(name, sizeof name, "fixedEq%d", slot);
        QZ_Colour* c = viewMan->getColour(name);
        if (!c)
        {
            c = new QZ_Colour(viewMan.get(), name, rgba);
            viewMan->addColour(c);
        }
        eq->setColour(c, slot);
    }

    FakeViewInterface core;
    QZ_View_EQ6_View* eq = nullptr;
    int bands = 6;
    // Owns the graphics, of which the view gets plain pointers. The vector must therefore not be
    // emptied while the editor is open.
    std::vector<std::unique_ptr<SizedTestGraphic>> graphics;
};

// Gives an expected rectangle as text, so that it can be compared directly with the recorded
// draws.
std::string rect(float x, float y, float w, float h)
{
    const QZ_Rect r{x, y, w, h};
    return RecordingContext::rectText(&r);
}

struct PortRow
{
    const char* type;
    // Ports are grouped by kind and not by band. With six bands the frequencies are 0 to 5, the
    // gains 6 to 11, the widths 12 to 17 and the output gain 18. "Gain Mid1 M" is therefore 19 + 6
    // + 1 = 26, a number that is the mode port in the four-band view.
    int index;
    const char* name;
    int kind;
};
std::ostream& operator<<(std::ostream& os, const PortRow& r)
{
    return os << r.type << " " << r.index << " " << r.name;
}
const PortRow kPortRows[] = {
    {"EQ6_View", 0, "Freq LowShelf", k_float},   {"EQ6_View", 5, "Freq HiShelf", k_float},
    {"EQ6_View", 7, "Gain Mid1", k_float},       {"EQ6_View", 12, "S/Q Low", k_float},
    {"EQ6_View", 16, "Q Mid4", k_float},         {"EQ6_View", 17, "S/Q High", k_float},
    {"EQ6_View", 18, "Output Gain", k_float},    {"EQ6_View", 19, "Freq LowShelf M", k_meter},
    {"EQ6_View", 26, "Gain Mid1 M", k_meter},    {"EQ6_View", 37, "Output Gain M", k_meter},
    {"EQ6_View", 38, "EQ Mode", k_integer},      {"EQView", 3, "Freq HiShelf", k_float},
    {"EQView", 4, "Gain LowShelf", k_float},     {"EQView", 9, "Q Mid1", k_float},
    {"EQView", 11, "S/Q High", k_float},         {"EQView", 12, "Output Gain", k_float},
    {"EQView", 13, "Freq LowShelf M", k_meter},  {"EQView", 25, "Output Gain M", k_meter},
    {"EQView", 26, "EQ Mode", k_integer},
};

struct ModeRow
{
    const char* type;
    int mode;
    // The expected type of each band in the layout; its length is the expected band count. Six
    // bands appear just in mode 0 of the six-band view. Unknown modes such as 5, 9 or -3 give the
    // four-band layout 2, 0, 0, 4 in both classes. Type 0 is a peak and type 1 a band-pass.
    std::vector<int> types;
};
std::ostream& operator<<(std::ostream& os, const ModeRow& r)
{
    return os << r.type << " mode " << r.mode;
}
const ModeRow kModeRows[] = {
    {"EQ6_View", 0, {2, 0, 0, 0, 0, 4}}, {"EQ6_View", 1, {0, 0, 0, 0}}, {"EQ6_View", 2, {3, 1, 1, 5}},
    {"EQ6_View", 3, {1, 1, 1, 1}},       {"EQ6_View", 4, {1, 1, 1, 1}}, {"EQ6_View", 5, {2, 0, 0, 4}},
    {"EQ6_View", -3, {2, 0, 0, 4}},      {"EQView", 0, {2, 0, 0, 4}},   {"EQView", 1, {0, 0, 0, 0}},
    {"EQView", 2, {3, 1, 1, 5}},         {"EQView", 4, {1, 1, 1, 1}},   {"EQView", 9, {2, 0, 0, 4}},
};
} // namespace

BOOST_AUTO_TEST_SUITE(FixedEQViewSuite)

// Runs first: the scrapbooks are process-wide, and each class has its own.
BOOST_DATA_TEST_CASE(pasteBeforeAnyCopy_writesTheClassDefaults, bdata::make({"EQ6_View", "EQView"}), type)
{
    FixedEQ editor(type);
    editor.chooseMenu("paste");
    // The view starts at (10, 20), so this is a right press 5 pixels inside its top left corner.
    editor.press(15, 25, 2);
    editor.release(15, 25);
    // The scrapbook values go to ports 0 to 11 by plain index, whatever the number of bands.
    const float expected[12] = {20, 0, 50, 40, 0, 25, 60, 0, 25, 80, 0, 50};
    for (int port = 0; port < 12; ++port)
        BOOST_TEST(editor.value(port) == expected[port], "port " << port);
    BOOST_TEST(editor.value(3 * editor.bands) == 0.0f);
}

BOOST_AUTO_TEST_CASE(copyInOneClass_pastesIntoItsSiblingOnly)
{
    {
        FixedEQ six("EQ6_View");
        // Copy takes the values the view holds, so sending the value to the view is enough. The
        // inner scope closes this editor, and the scrapbook, being static, keeps the 77.
        six.send(0, 77.0f);
        six.chooseMenu("copy");
        six.press(15, 25, 2);
        six.release(15, 25);
        BOOST_TEST(QZ_View_EQ6_View::scrapbook()[0] == 77.0f);
    }
    // 20 is the first default value, so the sibling's scrapbook is untouched. The generic view's
    // content may have been changed by other tests, so it is just checked for not being 77.
    BOOST_TEST(QZ_View_EQView::scrapbook()[0] == 20.0f);
    BOOST_TEST(QZ_View_GenericEQ_View::scrapbook()[0] != 77.0f);
}

BOOST_DATA_TEST_CASE(theTypesAreRegistered_withTheirDesignSizeAndNames,
                     bdata::make({"EQ6_View", "EQView"}) ^ bdata::make({39, 27}), type, ports)
{
    FixedEQ editor(type);
    // The new control belongs to the test, which deletes it at the end.
    QZ_ViewControl* made = editor.viewMan->createControl(type, nullptr);
    BOOST_TEST_REQUIRE(made);
    BOOST_TEST(made->getBounds().w == 221.0f);
    BOOST_TEST(made->getBounds().h == 117.0f);
    BOOST_TEST(std::string(made->getName()).rfind(std::string(type) + " ", 0) == 0);
    BOOST_TEST(made->getControlTypeInfo()->flags == 0x1700u);
    BOOST_TEST(made->getNumPorts() == ports);
    BOOST_TEST(std::string(made->getControlTypeInfo()->typeName) == type);
    delete made;
}

BOOST_DATA_TEST_CASE(thePortsAreNamedAndTypedInOrder, bdata::make(kPortRows), row)
{
    FixedEQ editor(row.type);
    const QZ_PortDefinition* definition = editor.eq->getPortDefinition(row.index);
    BOOST_TEST_REQUIRE(definition);
    BOOST_TEST(definition->index == row.index);
    BOOST_TEST(std::string(definition->name) == row.name);
    BOOST_TEST(definition->allowedTypes[0] == row.kind);
    // Main ports hand out the view's own values; the others none.
    BOOST_TEST((editor.eq->getValuePointer(row.index) != nullptr) == (row.kind == k_float));
}

BOOST_AUTO_TEST_CASE(aNewView_startsWithItsBandsSpreadOut_andNoProperties)
{
    // Built without a view manager and without connections, so what is read here comes from the
    // constructor alone.
    QZ_View_EQ6_View six(nullptr, QZ_Rect{0, 0, 221, 117});
    const float sixFrequencies[6] = {0, 20, 40, 60, 80, 100};
    // The meters start at 20 * (band % 4 + 1), so bands 4 and 5 begin again at 20 and 40, while
    // the main frequencies run evenly from 0 to 100.
    const float sixMeters[6] = {20, 40, 60, 80, 20, 40};
    for (int band = 0; band < 6; ++band)
    {
        BOOST_TEST(*six.getValuePointer(band) == sixFrequencies[band]);
        BOOST_TEST(six.getMeterValue(19 + band) == sixMeters[band]);
        BOOST_TEST(*six.getValuePointer(6 + band) == 0.0f);
    }
    BOOST_TEST(six.getCurrentMode() == 0);
    BOOST_TEST(six.getBandCount() == 6);
    QZ_View_EQView four(nullptr, QZ_Rect{0, 0, 221, 117});
    for (int band = 0; band < 4; ++band)
    {
        BOOST_TEST(*four.getValuePointer(band) == 20.0f * static_cast<float>(band + 1));
        BOOST_TEST(four.getMeterValue(13 + band) == 20.0f * static_cast<float>(band + 1));
        BOOST_TEST(four.getMeterValue(21 + band) == 0.0f);
    }
    BOOST_TEST(four.getBandCount() == 4);
    QZ_PropertyDescriptor table[64];
    QZ_View_GenericEQ_View generic(nullptr, QZ_Rect{0, 0, 221, 117});
    // Both calls fill the same scratch table, since just the returned counts matter: the fixed
    // view reports two properties fewer than the generic one.
    BOOST_TEST(six.getProperties(table) + 2 == generic.getProperties(table));
}

BOOST_DATA_TEST_CASE(theModeValue_picksTheHardWiredLayout, bdata::make(kModeRows), row)
{
    FixedEQ editor(row.type);
    // The added 0.3 tests how the value becomes a whole number: 2.3 must give 2, and for row -3
    // the value -2.7 must give -3. Cutting off the fraction would give -2 there.
    editor.send(editor.eq->getEqModePort(), static_cast<float>(row.mode) + 0.3f);
    BOOST_TEST(editor.eq->getCurrentMode() == row.mode);
    BOOST_TEST(editor.eq->getBandCount() == static_cast<int>(row.types.size()));
    for (std::size_t i = 0; i < row.types.size(); ++i)
        BOOST_TEST(editor.eq->getBandType(static_cast<int>(i)) == row.types[i]);
}

// --- shapes --------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(theFixedShapes_countTheirProportionsFromAHundredPoints)
{
    // A peak of width 0 spans 50 points either side (the scaled one 50.5, so also 50 at 101
    // points); at width 50 (wq 4) the fixed half is 12, the scaled 12 as well, at width 30
    // (wq 2.8) 17 against 18.
    std::vector<QZ_Point> fixed(101, QZ_Point{0, 0}), scaled(101, QZ_Point{0, 0});
    // The curves are in screen direction, so a positive gain gives negative y. With a half width
    // of 17 the fixed peak has come back to 0 at point 67 and is still raised at 66, while the
    // scaled one, one point wider, is raised at 67 too.
    Shapes::addPeakFixed(fixed.data(), 101, 50.0f, 10.0f, 30.0f);
    Shapes::addPeak(scaled.data(), 101, 50.0f, 10.0f, 30.0f, 1.0f, 1.0f);
    BOOST_TEST(fixed[50 + 17].y == 0.0f);
    BOOST_TEST(fixed[50 + 16].y < 0.0f);
    BOOST_TEST(scaled[50 + 17].y < 0.0f);
    // Shelves: the step starts 15 e before the position and is 80 e + 5 long.
    std::vector<QZ_Point> low(101, QZ_Point{0, 0}), high(101, QZ_Point{0, 0});
    // At width 0 the step is 85 points long. Point 19 still lies on the plateau before it, and at
    // point 100, the end of the array, the step has not quite reached 0.
    Shapes::addLowShelfFixed(low.data(), 101, 40.0f, 10.0f, 0.0f);
    BOOST_TEST(low[19].y == -10.0f);
    BOOST_TEST(low[100].y > -10.0f * (1.0f - 80.0f / 85.0f));
    BOOST_TEST(low[100].y < 0.0f);
    Shapes::addHighShelfFixed(high.data(), 101, 60.0f, 10.0f, 100.0f);
    // e = 1/6: start = 100 - trunc(67.5) = 33 plateau points from the right end, then a step
    // of trunc(80/6 + 5) = 18 points.
    BOOST_TEST(high[68].y == -10.0f);
    // The 33 plateau points are 68 to 100 and the 18 points of the step are 67 down to 50, so 49
    // is the first one left untouched.
    BOOST_TEST(high[66].y > -10.0f);
    BOOST_TEST(high[50].y < 0.0f);
    BOOST_TEST(high[49].y == 0.0f);
}

BOOST_DATA_TEST_CASE(theFixedHighPass_neverWritesPastTheLastPoint,
                     bdata::make({-50.0f, 0.0f, 0.4f, 1.0f, 50.0f, 99.6f, 100.0f, 180.0f}) *
                         bdata::make({0.0f, 100.0f}),
                     pos, q)
{
    // Exactly 101 points: the address checker catches any write beyond them.
    std::vector<QZ_Point> points(101, QZ_Point{0, 0});
    Shapes::addHighPassFixed(points.data(), 101, pos, 12.0f, q);
    // The pass band sits right of the position.
    if (pos > 0.0f && pos < 60.0f)
        BOOST_TEST(points[100].y < -48.0f);
    // Mirrored at 100 - trunc(pos): for an integer position the cut-off point is the position.
    std::vector<QZ_Point> low(101, QZ_Point{0, 0});
    // Point 101 - j is compared with point j of the low-pass, so 100 pairs with 1 and 1 with 100.
    // Index 0 has no partner in either array and is left out.
    Shapes::addLowPass(low.data(), 101, 100.0f - std::trunc(pos), 12.0f, q, 1.0f, 1.0f);
    // (Where the ramp starts at index 0 the mirror skips it and its ramp shifts by one.)
    for (int j = 1; j <= 100 && pos >= 0.0f && pos <= 60.0f; ++j)
        BOOST_TEST(points[static_cast<std::size_t>(101 - j)].y == low[static_cast<std::size_t>(j)].y);
}

// --- drawing -----------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(aLargerView_keepsItsHundredAndOnePointCurve_atDesignSize)
{
    // More than twice the design size, so a curve that scaled with the width would end far to the
    // right of the expected x.
    FixedEQ editor("EQ6_View", true, 4.0f, 500, 300);
    editor.colour(2, 0xFF0000FFu);
    ShapeRecorder context;
    editor.eq->draw(&context);
    BOOST_TEST(editor.eq->getPointCount() == 101);
    // 101 points make 100 line segments. They start at 10 + 10 = 20, after the margin, and move on
    // by 2 pixels per point, so the last one ends at 20 + 200 = 220 however wide the view is. The
    // vertical centre does follow the height: 299 / 2 below the top.
    BOOST_TEST_REQUIRE(context.lines.size() == 100u);
    BOOST_TEST(context.lines.front().first.x == 20.0f);
    BOOST_TEST(context.lines.back().second.x == 220.0f);
    // Flat at the vertical centre with every gain 0.
    BOOST_TEST(context.lines.front().first.y == 20.0f + 299.0f / 2.0f);
}

BOOST_AUTO_TEST_CASE(inModeOne_fourBandsShapeTheCurve_yetAllSixHandlesAreDrawn)
{
    FixedEQ editor("EQ6_View");
    editor.handles();
    // Slot 2 colours the main curve. The fixture has emptied all slots, so without this no line
    // would be recorded.
    editor.colour(2, 0xFF0000FFu);
    editor.send(38, 1.0f);
    editor.send(5, 100.0f);
    editor.send(10, 6.0f); // Gain Mid4 (band 4): not part of mode 1's layout
    editor.send(11, 6.0f); // Gain HiShelf
    ShapeRecorder context;
    editor.eq->draw(&context);
    // 78 is the line of gain 0, half of 116 below the top at 20. Bands 4 and 5 have gain 6, so a
    // curve that took them in would leave this line.
    for (const auto& line : context.lines)
        BOOST_TEST(line.first.y == 20.0f + 58.0f);
    for (int band = 0; band < 6; ++band)
        BOOST_TEST(editor.handle(band)->draws.size() == 1u, "band " << band);
    // Band 5 (frequency 100, gain 6): x + margin - 5 + 200, y + mid - 4 - 12.
    BOOST_TEST(editor.handle(5)->draws[0] == rect(215.0f, 62.0f, 10.0f, 8.0f));
}

BOOST_DATA_TEST_CASE(theGainHandle_sitsAtItsLevel_orAtPlusMinus28BeyondTwentyFour,
                     bdata::make({0.0f, 24.0f, 30.0f, -30.0f}) ^ bdata::make({0.0f, 24.0f, 28.0f, -28.0f}), gain,
                     shown)
{
    FixedEQ editor("EQView");
    editor.handles();
    editor.send(12, gain);
    ShapeRecorder context;
    editor.eq->draw(&context);
    // 3 is half the handle's height, and one decibel is 2 pixels. A gain of 24 gives 78 - 3 - 48 =
    // 27. A gain of 30 is shown as 28 and gives 19, one pixel above the view's top edge.
    const float top = 20.0f + 58.0f - 3.0f - 2.0f * shown;
    BOOST_TEST(editor.handle(4)->draws.at(0) == rect(10.0f + 221.0f - 12.0f, top, 12.0f, 6.0f));
    // And it is hit there.
    editor.press(10 + 221 - 6, static_cast<int>(top + 3.0f));
    // The gain handle comes after the bands in the selection numbers, so with four bands it is 4.
    BOOST_TEST(editor.eq->getSelection() == 4);
    editor.release(10 + 221 - 6, static_cast<int>(top + 3.0f));
}

BOOST_AUTO_TEST_CASE(theMeterCurve_ofAFilterLayout_liftsEachBandByTheOutputGain)
{
    FixedEQ editor("EQView");
    editor.colour(3, 0x00FF00FFu);
    editor.send(26, 3.0f); // four band-passes
    // The four-band meter ports start at 13: frequencies 13 to 16, gains 17 to 20, widths 21 to
    // 24, and the output gain at 25. The band gains stay 0, so the lift comes from the output gain
    // alone.
    for (int band = 0; band < 4; ++band)
    {
        editor.send(13 + band, 50.0f);
        editor.send(17 + band, 0.0f);
        editor.send(21 + band, 0.0f);
    }
    editor.send(25, 5.0f);
    ShapeRecorder context;
    editor.eq->draw(&context);
    // The four equal bands add up: 127 - 232 = -105. That is far above the view, so the points are
    // not limited to its area. At point 0 the bands contribute nothing, and the curve lies on its
    // baseline of 127.
    BOOST_TEST_REQUIRE(context.lines.size() == 100u);
    // Baseline 10 above the bottom; four band-passes at 50, each -(2 x 5 + 48).
    BOOST_TEST(context.lines[50].first.y == 20.0f + 117.0f - 10.0f - 4.0f * 58.0f);
    BOOST_TEST(context.lines[0].first.y == 20.0f + 117.0f - 10.0f);
}

// --- mouse -------------------------------------------------------------------------------

BOOST_DATA_TEST_CASE(anAltClick_takesTheReportedValuesOverIntoTheMainPorts, bdata::make({"EQ6_View", "EQView"}),
                     type)
{
    FixedEQ editor(type);
    const int mainPorts = editor.eq->getNumMainPorts();
    // A different value for each port, so that a swapped pair would be noticed. They go into the
    // core's meter ports, which follow the main ports in the same order.
    for (int k = 0; k < mainPorts; ++k)
        editor.setCore(mainPorts + k, static_cast<float>(k) + 0.5f);
    // The view has to pick up the meter values from the core before the click can take them over.
    editor.tick(2);
    editor.press(100, 60, 8);
    editor.release(100, 60);
    for (int k = 0; k < mainPorts; ++k)
        BOOST_TEST(editor.value(k) == static_cast<float>(k) + 0.5f, "port " << k);
}

BOOST_AUTO_TEST_CASE(theTimer_followsTheMeterPorts_butNotTheModePort)
{
    FixedEQ editor("EQ6_View");
    // Both values are written into the core alone. Port 26 is a meter and is polled by the timer;
    // port 38 is the mode, which the view learns through setParameterValue, so it stays at 0 here.
    editor.setCore(26, 7.0f);
    editor.setCore(38, 2.0f);
    editor.tick(2);
    BOOST_TEST(editor.eq->getMeterValue(26) == 7.0f);
    BOOST_TEST(editor.eq->getCurrentMode() == 0);
}

BOOST_AUTO_TEST_CASE(aBandOutsideTheLayout_canStillBeDragged)
{
    FixedEQ editor("EQ6_View");
    editor.handles();
    // Mode 1 has four bands, so band 5 does not shape the curve. The loop then spreads the
    // frequencies, so that no two handles lie on top of each other and the press is clear.
    editor.send(38, 1.0f);
    for (int band = 0; band < 6; ++band)
        editor.send(band, 20.0f * static_cast<float>(band));
    // Band 5's handle at frequency 100, gain 0: centre (220, 78).
    editor.press(220, 78);
    BOOST_TEST(editor.eq->getSelection() == 5);
    editor.drag(130, 50);
    editor.release(130, 50);
    BOOST_TEST(editor.value(5) == 55.0f); // 0.5 x (130 - 20)
    // y = 30 stands for +24 and 2 pixels are one decibel, so y = 50 gives 14. That agrees with the
    // zero line at 78: it is 28 pixels higher.
    BOOST_TEST(editor.value(11) == 24.0f - 0.5f * (50.0f - 30.0f));
    BOOST_TEST(editor.eq->getSelection() == -1);
}

BOOST_AUTO_TEST_CASE(aRightPressOnAHandle_dragsItsWidth)
{
    FixedEQ editor("EQView");
    editor.handles();
    editor.send(1, 40.0f);
    editor.chooseNothing();
    // Band 1 at frequency 40: centre (100, 78).
    editor.press(100, 78, 2);
    // A right press that hits a handle starts a width drag, whereas one beside the handles opens
    // the menu.
    BOOST_TEST(editor.eq->isWidthDrag());
    editor.drag(100, 68);
    editor.release(100, 68);
    // Port 9 is the Q of band 1, 8 + 1. Moving up by 10 pixels raises it from 0 to 10, so one
    // pixel is one unit.
    BOOST_TEST(editor.value(9) == 10.0f);
}

// --- context menu --------------------------------------------------------------------------

BOOST_DATA_TEST_CASE(theFourBandMenu_namesItsModes_checksTheCurrentOne_andPannedOnlyFromFour,
                     bdata::make({3.0f, 4.0f, 9.0f}), modeMax)
{
    // modeMax becomes the upper end of the mode parameter's range, and the menu uses it to decide
    // whether "panned BPs" is offered. A maximum of 9 adds no further items.
    FixedEQ editor("EQView", true, modeMax);
    editor.send(26, 2.0f);
    editor.chooseNothing();
    editor.press(60, 110, 2);
    editor.release(60, 110);
    const QZ_Platform::Menu* shown = editor.menus.lastShown();
    BOOST_TEST_REQUIRE(shown);
    // The numbers after # count separators too: the first separator is 3 and the second is 5, so
    // the modes start at 6.
    std::string expected =
        "copy #1\npaste #2\n---\nclear #4\n---\nEQ #6\nPeaks #7\nFilter LP-BP-BP-HP #8 [x]\nBandpasses #9\n";
    if (modeMax >= 4.0f)
        expected += "panned BPs #10\n";
    BOOST_TEST(shown->describe() == expected);
}

BOOST_AUTO_TEST_CASE(modeFour_drawsLikeThree_butIsNeverChecked)
{
    FixedEQ editor("EQView");
    editor.send(26, 4.0f);
    // Type 1 is the band-pass, the same layout as mode 3. Even so, "Bandpasses" is not marked, and
    // neither is the item for mode 4.
    BOOST_TEST(editor.eq->getBandType(0) == 1);
    editor.chooseNothing();
    editor.press(60, 110, 2);
    editor.release(60, 110);
    BOOST_TEST(editor.menus.lastShown()->describe().find("[x]") == std::string::npos);
}

BOOST_DATA_TEST_CASE(choosingAMode_writesItThroughTheModePort,
                     bdata::make({"Peaks", "Bandpasses", "panned BPs"}) ^ bdata::make({1, 3, 4}), name, mode)
{
    FixedEQ editor("EQView");
    editor.chooseMenu(name);
    editor.press(60, 110, 2);
    editor.release(60, 110);
    // The first check reads the core and the second the view, so the choice must have reached
    // both.
    BOOST_TEST(editor.value(26) == static_cast<float>(mode));
    BOOST_TEST(editor.eq->getCurrentMode() == mode);
}

BOOST_AUTO_TEST_CASE(theSixBandEQItem_selectsModeZeroOnItsOwnModePort_andNeedsThatPort)
{
    {
        FixedEQ editor("EQ6_View");
        // Starts in another mode, so that the 0 read afterwards comes from the menu item and not
        // from the starting value.
        editor.send(38, 2.0f);
        editor.chooseMenu("EQ");
        editor.press(60, 110, 2);
        editor.release(60, 110);
        BOOST_TEST(editor.value(38) == 0.0f);
        BOOST_TEST(editor.eq->getCurrentMode() == 0);
        // The meter port of the same number is left alone.
        BOOST_TEST(editor.value(26) == 0.0f);
    }
    // Without a connected mode port the mode items are missing, and so is the separator that would
    // stand before them.
    FixedEQ editor("EQ6_View", false);
    editor.chooseNothing();
    editor.press(60, 110, 2);
    editor.release(60, 110);
    BOOST_TEST(editor.menus.lastShown()->describe() == "copy #1\npaste #2\n---\nclear #4\n");
}

BOOST_AUTO_TEST_CASE(clear_writesEachMainParametersDefault)
{
    FixedEQ editor("EQView");
    editor.send(0, 70.0f);
    editor.chooseMenu("clear");
    editor.press(60, 110, 2);
    editor.release(60, 110);
    // 33 is the default the fixture gives to port 0 alone, so this value can come neither from the
    // 70 sent before nor from a general reset to zero.
    BOOST_TEST(editor.value(0) == 33.0f);
    BOOST_TEST(editor.value(4) == 0.0f);
}

BOOST_AUTO_TEST_SUITE_END()
