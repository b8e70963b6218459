// The generic EQ view: its ports, the filter configurations built from the mode names, the
// band shapes, the curve and handles it draws, the handle drags, the context menu and the
// timer that follows the core's meter values.
#include "GenericEQTestSupport.h"
#include "QZ_ControlPort.h"
#include "QZ_Math.h"
#include "QZ_PropertyDescriptor.h"
#include "TestFolder.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <limits>

using EQTest::EQEditor;
using EQTest::ShapeRecorder;
namespace bdata = boost::unit_test::data;
namespace Shapes = QZ_EQBandShapes;

namespace
{
// The shape functions add to the y values already there, so starting from zeros lets a test read
// each y as the contribution of the shapes alone.
std::vector<QZ_Point> flat(int n)
{
    return std::vector<QZ_Point>(static_cast<std::size_t>(n), QZ_Point{0.0f, 0.0f});
}

struct PortRow
{
    int index;
    const char* name;
    int kind;
};
// Boost's data-driven tests print the current sample when a check fails, so each row type used
// with BOOST_DATA_TEST_CASE needs this operator to build.
std::ostream& operator<<(std::ostream& os, const PortRow& r)
{
    return os << r.index << " " << r.name;
}
// Samples the edges of each block of eight ports. Ports 0 to 24 hold frequencies, gains, widths
// and the output gain, and the meter ports repeat that order 25 higher, so "Gain band1" at 8 has
// its meter at 33 and "Q band8" at 23 has its meter at 48.
const PortRow kPortRows[] = {
    {0, "Freq band1", k_float},      {7, "Freq band8", k_float},   {8, "Gain band1", k_float},
    {16, "Q band1", k_float},        {23, "Q band8", k_float},     {24, "Output Gain", k_float},
    {25, "Freq band1 M", k_meter},   {33, "Gain band1 M", k_meter}, {48, "Q band8 M", k_meter},
    {49, "Output Gain M", k_meter},  {50, "EQ Mode", k_integer},
};

// types must hold at least count entries, because the test reads types[i] for each i below count.
struct ModeRow
{
    const char* name;
    int count;
    std::vector<int> types;
};
std::ostream& operator<<(std::ostream& os, const ModeRow& r)
{
    return os << r.name;
}
// The type codes are 0 for a peak, 1 for a band-pass, 2 and 4 for the low and high shelf, 3 and 5
// for the low-pass and high-pass. The last two rows have the same bands, so only the mode id can
// tell them apart.
const ModeRow kModeRows[] = {
    {"4 Peaks", 4, {0, 0, 0, 0}},
    {"LS-Peak-Peak-HS", 4, {2, 0, 0, 4}},
    {"LS-P-P-P-P-HS", 6, {2, 0, 0, 0, 0, 4}},
    {"LP-BP-BP-HP", 4, {3, 1, 1, 5}},
    {"4 Bandpasses", 4, {1, 1, 1, 1}},
    {"Panned Bandpasses", 4, {1, 1, 1, 1}},
};
} // namespace

BOOST_AUTO_TEST_SUITE(GenericEQViewSuite)

// Runs first in this suite: the scrapbook is shared by the whole process.
BOOST_AUTO_TEST_CASE(pasteBeforeAnyCopy_writesTheScrapbookDefaultsInPortOrder)
{
    EQEditor editor;
    // The menu choice is set up before the right press that opens the menu. The point (15, 25)
    // lies 5 pixels inside the view's corner at (10, 20), away from the band handles.
    editor.chooseMenu("paste");
    editor.press(15, 25, 2);
    editor.release(15, 25);
    // Twelve values land on the first twelve ports, which are eight frequencies and then four
    // gains, so the seventh value, 60, goes to F7 and the ninth, 25, to G1. Q8 and Out, further
    // on, receive 0.
    const float expected[12] = {20, 0, 50, 40, 0, 25, 60, 0, 25, 80, 0, 50};
    const char* names[12] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "G1", "G2", "G3", "G4"};
    for (int i = 0; i < 12; ++i)
        BOOST_TEST(editor.value(names[i]) == expected[i], names[i]);
    BOOST_TEST(editor.value("Q8") == 0.0f);
    BOOST_TEST(editor.value("Out") == 0.0f);
}

BOOST_AUTO_TEST_CASE(theTypeIsRegistered_withItsDesignSize)
{
    EQEditor editor;
    QZ_ViewControl* made = editor.viewMan->createControl("GenericEQ_View", nullptr);
    BOOST_TEST_REQUIRE(made);
    BOOST_TEST(made->getBounds().w == 221.0f);
    BOOST_TEST(made->getBounds().h == 117.0f);
    // With a start position of 0, rfind can match only at index 0, which makes this a test for the
    // prefix. Whatever follows the prefix in the name is left open.
    BOOST_TEST(std::string(made->getName()).rfind("EQ_Generic_View ", 0) == 0);
    BOOST_TEST(made->getControlTypeInfo()->flags == 0x1700u);
    // The control was created without being handed to a parent here, so the test deletes it
    // itself.
    delete made;
}

BOOST_DATA_TEST_CASE(thePortsAreNamedAndTypedInOrder, bdata::make(kPortRows), row)
{
    EQEditor editor;
    // The total is 25 main ports, 25 meter ports and the mode port.
    BOOST_TEST(editor.eq->getNumPorts() == 51);
    const QZ_PortDefinition* definition = editor.eq->getPortDefinition(row.index);
    BOOST_TEST_REQUIRE(definition);
    BOOST_TEST(definition->index == row.index);
    BOOST_TEST(std::string(definition->name) == row.name);
    BOOST_TEST(definition->numAllowedTypes == 1);
    BOOST_TEST(definition->allowedTypes[0] == row.kind);
}

BOOST_DATA_TEST_CASE(eachKnownModeName_givesItsBands, bdata::make(kModeRows), row)
{
    // Names listed in reverse, so position and id differ from the table's order.
    std::vector<std::string> names(EQTest::kAllModes.rbegin(), EQTest::kAllModes.rend());
    EQEditor editor(names, 5.0f);
    ShapeRecorder context;
    // The configurations are built during the first draw, so the ready flag, the count and the
    // current mode are checked only after it.
    editor.eq->draw(&context);
    BOOST_TEST(editor.eq->isFilterConfigurationReady());
    BOOST_TEST(editor.eq->getNumConfigurations() == 6);
    BOOST_TEST(editor.eq->getCurrentMode() == 5);
    int id = 0;
    // Looks up the mode's id as its position in the reversed list: "Panned Bandpasses" gets 0 and
    // "4 Peaks" gets 5. The loop has no end check, so each name in kModeRows must also be in
    // kAllModes.
    while (names[static_cast<std::size_t>(id)] != row.name)
        ++id;
    float v = static_cast<float>(id);
    editor.eq->setParameterValue(50, &v);
    BOOST_TEST(editor.eq->getCurrentMode() == id);
    BOOST_TEST(editor.eq->getBandCount() == row.count);
    for (int i = 0; i < row.count; ++i)
        BOOST_TEST(editor.eq->getBandType(i) == row.types[static_cast<std::size_t>(i)]);
}

BOOST_AUTO_TEST_CASE(unknownNamesAreTraced_andEveryModeFallsBackToSixBands)
{
    // Created before the editor, so that messages from construction and from the first draw are
    // both captured.
    TraceCapture trace;
    EQEditor editor({"Flat", "Tilt"}, 1.0f);
    ShapeRecorder context;
    editor.eq->draw(&context);
    BOOST_TEST(trace.contains("Error: no configuration found for mode: Flat."));
    BOOST_TEST(trace.contains("Error: no configuration found for mode: Tilt."));
    BOOST_TEST(editor.eq->getNumConfigurations() == 0);
    BOOST_TEST(trace.contains("no matching filter configuration found for mode: 1. will use 6 band as fallback"));
    BOOST_TEST(editor.eq->getBandCount() == 6);
    // This is the same layout as "LS-P-P-P-P-HS": a low shelf, four peaks and a high shelf. It is
    // used although no configuration with that name was added.
    const int fallback[6] = {2, 0, 0, 0, 0, 4};
    for (int i = 0; i < 6; ++i)
        BOOST_TEST(editor.eq->getBandType(i) == fallback[i]);
}

BOOST_AUTO_TEST_CASE(twoConfigurationsWithOneId_theLastAddedWins_andTheSameModeChangesNothing)
{
    EQEditor editor({"4 Peaks"}, 0.0f);
    ShapeRecorder context;
    editor.eq->draw(&context);
    editor.eq->addFilterConfigurationForName(3, "4 Peaks");
    editor.eq->addFilterConfigurationForName(3, "LP-BP-BP-HP");
    // The first draw applied mode 0, so this is a real change of mode and forces a search among
    // the two entries with id 3. Types 3 and 5 at the ends show that the later entry,
    // "LP-BP-BP-HP", was taken.
    editor.eq->switchEqMode(3);
    BOOST_TEST(editor.eq->getBandType(0) == 3);
    BOOST_TEST(editor.eq->getBandType(3) == 5);
    // Capturing starts only after the first switch to 3, so a message from that switch cannot be
    // mistaken for one from the repeated call.
    TraceCapture trace;
    editor.eq->switchEqMode(3);
    BOOST_TEST(!trace.contains("searching eq mode"));
}

BOOST_AUTO_TEST_CASE(withoutAModeParameter_nothingIsBuilt_andEveryDrawTriesAgain)
{
    TraceCapture trace;
    // The final false leaves the mode parameter out of the core. The other arguments are the
    // ordinary mode names, mode 0 and the design size.
    EQEditor editor(EQTest::kAllModes, 0.0f, 221, 117, false);
    ShapeRecorder context;
    editor.eq->draw(&context);
    editor.eq->draw(&context);
    BOOST_TEST(!editor.eq->isFilterConfigurationReady());
    // -1 means that no mode has been applied yet, which keeps it distinct from mode 0.
    BOOST_TEST(editor.eq->getCurrentMode() == -1);
    const std::string all = trace.text();
    std::size_t count = 0;
    // Counts the message once per draw. Each search resumes one character after the last hit,
    // since starting at the hit itself would find it again without end.
    for (std::size_t at = all.find("no ports yet?"); at != std::string::npos; at = all.find("no ports yet?", at + 1))
        ++count;
    BOOST_TEST(count == 2u);
    BOOST_TEST(trace.contains("call ignored, isFilterConfigurationInitialized is false"));
    // The six-band layout stands until a mode is applied.
    BOOST_TEST(editor.eq->getBandCount() == 6);
}

// More values than the process-wide name tables hold: the first ten are used, with a trace.
BOOST_AUTO_TEST_CASE(aModeParameterOfFourteenValues_usesTheFirstTen)
{
    std::vector<std::string> names;
    for (int i = 0; i < 14; ++i)
        names.push_back(i == 12 ? "4 Peaks" : "LP-BP-BP-HP");
    TraceCapture trace;
    EQEditor editor(names, 0.0f);
    ShapeRecorder context;
    editor.eq->draw(&context);
    BOOST_TEST(editor.eq->getNumConfigurations() == 10);
    BOOST_TEST(trace.contains("more than 10 values"));
    BOOST_TEST(std::string(QZ_View_GenericEQ_View::modeName(0, 9)) == "LP-BP-BP-HP");
    editor.chooseNothing();
    editor.press(15, 25, 2);
    editor.release(15, 25);
    const QZ_Platform::Menu* shown = editor.menus.lastShown();
    BOOST_TEST_REQUIRE(shown);
    // copy, paste, separator, clear, separator, ten modes.
    BOOST_TEST(shown->entries().size() == 15u);
    BOOST_TEST(editor.core.nameRequests == 20);
}

// --- band shapes -----------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(thePolynomialSine_matchesTheLibrarySineOverTheBellsRange)
{
    // The range is minus to plus a quarter turn, which is the range the bell uses. Repeated float
    // steps of 0.01 need not land exactly on the upper end, so the bell's values at both ends, 0
    // and 1, are checked separately below.
    for (float a = -1.5707963f; a <= 1.5707963f; a += 0.01f)
        BOOST_TEST(std::fabs(QZ_math::polySin(a) - std::sin(a)) < 4e-6f);
    BOOST_TEST(std::fabs(Shapes::bell(1.5707963f) - 1.0f) < 4e-6f);
    BOOST_TEST(std::fabs(Shapes::bell(-1.5707963f)) < 4e-6f);
}

// The product of the two lists runs nine cases, each scale with each width. The point count and
// the position grow with the scale, so the peak stays at the same relative place on the curve.
BOOST_DATA_TEST_CASE(aPeak_hasFullHeightOnItsPoint_andFallsToZeroAboutHalfPointsAway,
                     bdata::make({1.0f, 2.0f, 3.0f}) * bdata::make({0.0f, 50.0f, 100.0f}), scale, q)
{
    const int n = 101 * static_cast<int>(scale);
    std::vector<QZ_Point> points = flat(n);
    const float pos = 40.0f * scale;
    Shapes::addPeak(points.data(), n, pos, 24.0f, q, scale, 1.5f);
    const int k = static_cast<int>(pos);
    // Gains above zero are drawn upwards and y grows downwards, so 24 dB at a vertical scale of
    // 1.5 gives y = -36.
    BOOST_TEST(std::fabs(points[k].y + 24.0f * 1.5f) < 1e-3f);
    // A larger q makes the peak narrower. With 101 points, q = 0 gives 50 points to each side and
    // q = 100 gives 50.5 / 7, cut to 7. With the peak at point 40, point 48 must then be exactly
    // 0, while point 46 may still hold up to 5 percent of the height, which is 1.8.
    const int half = static_cast<int>(0.5f * n / (1.0f + 0.06f * q));
    if (k + half + 1 < n)
        BOOST_TEST(points[k + half + 1].y == 0.0f);
    BOOST_TEST(std::fabs(points[k + half - 1].y) < 0.05f * 36.0f);
    // The polynomial overshoots the bell's foot by a hair only.
    for (int j = 0; j < n; ++j)
        BOOST_TEST(points[j].y <= 1e-3f);
    // Falls on both sides.
    BOOST_TEST(points[k + 1].y > points[k].y);
    BOOST_TEST(points[k - 2].y > points[k].y);
}

BOOST_AUTO_TEST_CASE(theShelves_carryTheirGainToTheirOwnEnd_andNothingToTheOther)
{
    const int n = 101;
    std::vector<QZ_Point> low = flat(n), high = flat(n);
    // The two shelves stand at mirrored positions, 20 and 80 on points 0 to 100. A gain of 12
    // appears as y = -12 at the shelf's own end, so the low shelf's y rises towards 0 along the
    // points and the high shelf's y falls from 0.
    Shapes::addLowShelf(low.data(), n, 20.0f, 12.0f, 0.0f, 1.0f, 1.0f);
    Shapes::addHighShelf(high.data(), n, 80.0f, 12.0f, 0.0f, 1.0f, 1.0f);
    BOOST_TEST(std::fabs(low[0].y + 12.0f) < 1e-4f);
    BOOST_TEST(low[n - 1].y == 0.0f);
    BOOST_TEST(high[n - 1].y == -12.0f);
    BOOST_TEST(high[0].y == 0.0f);
    // The step is monotone.
    for (int j = 1; j < n; ++j)
    {
        BOOST_TEST(low[j].y >= low[j - 1].y - 1e-4f);
        BOOST_TEST(high[j].y <= high[j - 1].y + 1e-4f);
    }
}

BOOST_DATA_TEST_CASE(theLowPass_holdsItsPassBand_reachesTheCutOffLevel_andEndsAtTheBaseline,
                     bdata::make({0.0f, 50.0f, 100.0f}), q)
{
    const int n = 202;
    std::vector<QZ_Point> points = flat(n);
    const float g = 6.0f;
    Shapes::addLowPass(points.data(), n, 100.0f, g, q, 2.0f, 1.0f);
    // The pass band lies 48 above the gain, so g = 6 gives y = -54 from the first point.
    const float A = -(g + 48.0f);
    // The level at the cut-off rises with the square of q. For q = 0 it is -48, which is 6 below
    // the pass band; for q = 50 it equals the pass band at -54; for q = 100 it stands above it at
    // -72.
    const float R = A + 6.0f - 24.0f * (q / 100.0f) * (q / 100.0f);
    BOOST_TEST(points[0].y == A);
    BOOST_TEST(std::fabs(points[100].y - R) < 1e-3f);
    // This is the first point back on the baseline. For q = 0 it is 100 + 60 = 160, and a larger q
    // moves it to the left, which makes the slope steeper.
    const int p3 = 100 - static_cast<int>(0.26f * q) + static_cast<int>(0.3f * n);
    BOOST_TEST(points[p3].y == 0.0f);
    BOOST_TEST(points[n - 1].y == 0.0f);
    // The last point before the baseline must already be within 3 of it, so the slope ends without
    // a visible step.
    BOOST_TEST(std::fabs(points[p3 - 1].y) < 3.0f);
}

BOOST_AUTO_TEST_CASE(theHighPass_isTheLowPassMirroredAroundItsPosition)
{
    const int n = 202;
    std::vector<QZ_Point> lp = flat(n), hp = flat(n);
    Shapes::addLowPass(lp.data(), n, 150.0f, 4.0f, 30.0f, 2.0f, 1.0f);
    // The position is mirrored as well: 202 - 150 = 52. The gain, width and scales must be equal
    // on both sides for the exact comparison to hold.
    Shapes::addHighPass(hp.data(), n, 52.0f, 4.0f, 30.0f, 2.0f, 1.0f);
    // Point n - j of the high-pass has the low-pass value of point j (j = 0 has no point).
    for (int j = 2; j < n; ++j)
        BOOST_TEST(hp[n - j].y == lp[j].y, "j " << j);
}

BOOST_AUTO_TEST_CASE(aBandPass_peaksOnItsPoint_andAddsNothingOutsideItsReach)
{
    const int n = 101;
    std::vector<QZ_Point> points = flat(n);
    Shapes::addBandPass(points.data(), n, 50.0f, 0.0f, 100.0f, 1.0f, 1.0f);
    const float T = -(48.0f + 24.0f);
    BOOST_TEST(points[50].y == T);
    // With q = 100 the reach is narrow: p1 = 44 and p3 = 56. Points below 44 and from 56 on stay
    // 0, and so does point 44 itself, so the shape can only show on points 45 to 55 around its top
    // at 50.
    const int p1 = 50 + 24 - 30, p3 = 50 - 24 + 30;
    for (int j = 0; j < n; ++j)
        if (j < p1 || j >= p3)
            BOOST_TEST(points[j].y == 0.0f, "j " << j);
    BOOST_TEST(points[p1].y == 0.0f);
}

// Positions, gains and widths come from the core unchecked: no shape writes outside its points.
BOOST_DATA_TEST_CASE(shapesOfAnyValues_stayInsideTheirPoints,
                     bdata::make({0, 1, 2, 3, 4, 5, 9}) *
                         bdata::make({-1.0e30f, -500.0f, -16.6667f, 0.0f, 57.0f, 500.0f, 1.0e30f,
                                      std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}),
                     code, v)
{
    const int n = 101;
    // One guard point stands on each side of the n real ones, and the shapes are given the address
    // of the second element. A write just before or just after their range would change a guard
    // from 7. The points in between are not checked, since they may become NaN or infinite here.
    std::vector<QZ_Point> points = flat(n + 2);
    points[0].y = 7.0f;
    points[n + 1].y = 7.0f;
    // The three calls put the extreme value in turn into position and width, into gain and width,
    // and into position alone. Converting NaN or 1e30 to an int is undefined in C++, so values
    // must be limited before they become an index. Code 9 belongs to no band type in the mode
    // table.
    Shapes::addShape(points.data() + 1, n, v, 12.0f, v, code, 1.0f, 1.0f);
    Shapes::addShape(points.data() + 1, n, 50.0f, v, v, code, 1.0f, 1.0f);
    Shapes::addShape(points.data() + 1, n, v, 2.0f, 20.0f, code, 1.0f, 1.0f);
    BOOST_TEST(points[0].y == 7.0f);
    BOOST_TEST(points[n + 1].y == 7.0f);
}

// --- drawing -----------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(theCurve_liesOnTheCentreForPeaks_andTenPixelsAboveTheBottomForFilterLayouts)
{
    EQEditor editor;
    // Without their colours the curves and the band fills are left out, while the handles and the
    // gain triangle are still drawn. Each drawing test therefore sets just the colours it needs,
    // which keeps the shape counts exact. Colour 2 is the curve, 3 the meter curve, 4 the first
    // band and 5 the second.
    editor.clearColours();
    editor.colour(2, 0xffffffffu);
    editor.colour(4, 0xff0000ffu);
    ShapeRecorder context;
    editor.eq->draw(&context);
    BOOST_TEST(editor.eq->getCurrentMode() == 0);
    // The first polygon is the fill of the coloured band and the second is the gain triangle.
    BOOST_TEST_REQUIRE(context.polygons.size() == 2u);
    BOOST_TEST(context.polygons[0][0].y == 20.0f + 58.0f);
    BOOST_TEST_REQUIRE(editor.eq->getPointCount() == 101);
    // All gains 0: the flat curve at y + (h - 1) / 2, points 2 pixels apart from x + margin.
    BOOST_TEST_REQUIRE(context.lines.size() == 100u);
    BOOST_TEST(context.lines[0].first.x == 20.0f);
    BOOST_TEST(context.lines[0].first.y == 20.0f + 58.0f);
    BOOST_TEST(context.lines[99].second.x == 220.0f);

    float mode = 3.0f;
    editor.eq->setParameterValue(50, &mode);
    context.clearShapes();
    editor.eq->draw(&context);
    // The filter shapes rise 48 design pixels and more above the baseline h - 10.
    const float baseline = 20.0f + 117.0f - 10.0f;
    BOOST_TEST_REQUIRE(context.polygons.size() == 2u);
    BOOST_TEST(context.polygons[0][0].y == baseline);
    BOOST_TEST(context.polygons[0].back().y == baseline);
    // A smaller y is higher on the screen, so this minimum finds the top of the curve. The
    // baseline is 127, so the curve must reach 79 or less.
    float lowest = baseline;
    for (const auto& line : context.lines)
        lowest = std::min(lowest, line.first.y);
    BOOST_TEST(lowest <= baseline - 48.0f);
}

BOOST_AUTO_TEST_CASE(aNarrowControl_drawsHandlesButNoCurveAndNoFills)
{
    // Only the width differs from the design size, 200 instead of 221. The curve, meter and band
    // colours are all set below, so missing lines and fills can only come from the width.
    EQEditor editor(EQTest::kAllModes, 0.0f, 200, 117);
    editor.clearColours();
    editor.colour(0, 0x202020ffu);
    editor.colour(2, 0xffffffffu);
    editor.colour(3, 0x00ff00ffu);
    editor.colour(4, 0xff0000ffu);
    ShapeRecorder context;
    editor.eq->draw(&context);
    BOOST_TEST(editor.eq->getPointCount() == 0);
    BOOST_TEST(context.lines.empty());
    BOOST_TEST(context.linesStartingWith("fillRect").size() == 1u);
    // Four band handles (band 1 coloured: disc, ring, shine) and the gain triangle.
    BOOST_TEST(context.linesStartingWith("fillArc").size() == 6u);
    BOOST_TEST_REQUIRE(context.polygons.size() == 1u);
    BOOST_TEST(context.polygons[0].size() == 3u);
}

BOOST_AUTO_TEST_CASE(coloredBands_getAFillAndARingedHandle_plainBandsAWhiteDisc)
{
    EQEditor editor;
    editor.clearColours();
    editor.colour(2, 0xffffffffu);
    editor.colour(5, 0x8040c0ffu);
    float g = 6.0f, f = 50.0f;
    // Port 9 is the gain of band 2 and port 1 its frequency.
    editor.eq->setParameterValue(9, &g);
    editor.eq->setParameterValue(1, &f);
    ShapeRecorder context;
    editor.eq->draw(&context);
    // One band fill of n + 2 points closed on the baseline, and the gain triangle.
    BOOST_TEST_REQUIRE(context.polygons.size() == 2u);
    const std::vector<QZ_Point>& fill = context.polygons[0];
    // The fill has the 101 curve points plus one at each end to close it.
    BOOST_TEST(fill.size() == 103u);
    BOOST_TEST(fill.front().y == 78.0f);
    BOOST_TEST(fill.back().y == 78.0f);
    BOOST_TEST(fill.back().x == 220.0f);
    // The colour bytes 80, 40 and c0 are divided by 255, and the fill is drawn with alpha 0.25
    // although the colour's own alpha is ff.
    BOOST_TEST(context.linesStartingWith("rgba 0.501961 0.25098 0.752941 0.25").size() == 1u);
    const auto arcs = context.linesStartingWith("fillArc");
    // Bands 1, 3 and 4 give one disc each and the coloured band 2 gives three arcs. Band 1 is
    // drawn first, so band 2 has entries 1 to 3.
    BOOST_TEST_REQUIRE(arcs.size() == 6u);
    // Band 2 at frequency 50: x + sX (margin + 100), raised 12 pixels by 6 dB.
    BOOST_TEST(arcs[1] == "fillArc 120 66 0 5 0 360");
    BOOST_TEST(arcs[2] == "fillArc 120 66 4.5 5 0 360");
    BOOST_TEST(arcs[3] == "fillArc 118 64 0 2 0 360");
    BOOST_TEST(context.linesStartingWith("rgba 1 1 1 1").size() >= 3u);
}

BOOST_AUTO_TEST_CASE(theLastBandsHandle_neverPassesTheRightMargin)
{
    EQEditor editor;
    editor.clearColours();
    // Frequency 100 would put the handle's centre at 20 + 200 = 220. It is held at 216 instead, so
    // that the disc of radius 5 ends exactly on the margin at 221.
    float f = 100.0f;
    editor.eq->setParameterValue(3, &f);
    ShapeRecorder context;
    editor.eq->draw(&context);
    const auto arcs = context.linesStartingWith("fillArc");
    BOOST_TEST_REQUIRE(arcs.size() == 4u);
    // x + w - margin - half a handle: 10 + 221 - 10 - 5.
    BOOST_TEST(arcs[3] == "fillArc 216 78 0 5 0 360");
    // Its hit box is limited the same way: a press just inside the right margin takes it.
    editor.press(221 - 10 + 10 - 1, 78);
    BOOST_TEST(editor.eq->getSelection() == 3);
    editor.release(221 - 10 + 10 - 1, 78);
}

BOOST_AUTO_TEST_CASE(theGainTriangle_isDrawnWithin24dB_whileItsHitBoxMovesTo28)
{
    EQEditor editor;
    editor.clearColours();
    // -30 dB lies beyond both limits, so the drawing stops at 24 and the hit box at 28, and the
    // two can be told apart.
    float out = -30.0f;
    editor.eq->setParameterValue(24, &out);
    ShapeRecorder context;
    editor.eq->draw(&context);
    BOOST_TEST_REQUIRE(context.polygons.size() == 1u);
    // The tip: (x + w - 10, y + mid + 2 x 24).
    BOOST_TEST(context.polygons[0][0].x == 221.0f);
    BOOST_TEST(context.polygons[0][0].y == 20.0f + 58.0f + 48.0f);
    // The hit box: left x + w - 20, top y + mid - 10 + 2 x 28.
    const int top = static_cast<int>(20.0f + 58.0f - 10.0f + 56.0f);
    editor.press(215, top + 2);
    // The index just after the last band stands for the output gain, so with four bands the
    // selection is 4.
    BOOST_TEST(editor.eq->getSelection() == editor.eq->getBandCount());
    editor.drag(215, top - 200);
    // Dragging reaches 36 dB in both directions, further than the 24 dB within which the triangle
    // is drawn.
    BOOST_TEST(editor.value("Out") == 36.0f);
    editor.drag(215, top + 400);
    BOOST_TEST(editor.value("Out") == -36.0f);
    editor.release(215, top + 400);
    BOOST_TEST(editor.eq->getSelection() == -1);
}

// --- mouse -------------------------------------------------------------------------------------------

struct DragRow
{
    int x, y;
    float frequency, gain;
};
std::ostream& operator<<(std::ostream& os, const DragRow& r)
{
    return os << r.x << "," << r.y;
}
// Frequency is (x - 20) / 2 and gain is (78 - y) / 2, with x and y in window pixels. The point
// (121, 60) thus gives 50.5 and 9 dB. The third row lies outside the view and is held to 0 and -24
// dB.
const DragRow kDragRows[] = {
    {20 + 60, 20 + 58, 30.0f, 0.0f},    // 0 dB on the centre line of the design height
    {20 + 200, 20 + 10, 100.0f, 24.0f}, // margin below the top is +24 dB
    {0, 400, 0.0f, -24.0f},             // limited
    {20 + 101, 20 + 40, 50.5f, 9.0f},
};

BOOST_DATA_TEST_CASE(draggingABand_setsItsFrequencyAndGainFromThePoint, bdata::make(kDragRows), row)
{
    EQEditor editor;
    // Band 1 (frequency 0, gain 0) lies at (20, 78).
    editor.press(20, 78);
    BOOST_TEST_REQUIRE(editor.eq->getSelection() == 0);
    BOOST_TEST(!editor.eq->isWidthDrag());
    editor.drag(row.x, row.y);
    BOOST_TEST(editor.value("F1") == row.frequency);
    BOOST_TEST(editor.value("G1") == row.gain);
    editor.release(row.x, row.y);
    BOOST_TEST(editor.eq->getSelection() == -1);
}

BOOST_AUTO_TEST_CASE(aRightPressOnAHandle_dragsTheWidth_oneUnitPerPixelUpwards)
{
    EQEditor editor;
    editor.press(20, 78, 2);
    BOOST_TEST_REQUIRE(editor.eq->getSelection() == 0);
    BOOST_TEST(editor.eq->isWidthDrag());
    // The width follows the vertical distance from the press: from 78 up to 68 gives 10. The
    // sideways move of 20 pixels must leave the frequency alone. The two drags after it run past
    // the ends and stop at 0 and 100.
    editor.drag(40, 68);
    BOOST_TEST(editor.value("Q1") == 10.0f);
    BOOST_TEST(editor.value("F1") == 0.0f);
    editor.drag(40, 200);
    BOOST_TEST(editor.value("Q1") == 0.0f);
    editor.drag(40, -300);
    BOOST_TEST(editor.value("Q1") == 100.0f);
    editor.release(40, -300);
}

BOOST_AUTO_TEST_CASE(anAltPress_selectsNothing_andWritesTheViewsOwnValuesBack)
{
    EQEditor editor;
    // Forgets earlier writes, so that the 25 counted below, one for each main port, come from the
    // press alone.
    editor.core.setCalls.clear();
    editor.press(20, 78, 8);
    BOOST_TEST(editor.eq->getSelection() == -1);
    BOOST_TEST(editor.core.setCalls.size() == 25u);
    editor.release(20, 78);
}

BOOST_AUTO_TEST_CASE(theWheel_staysWithTheView)
{
    EQEditor editor;
    editor.eq->mouseWheel(3.0f, 0);
    // The list is not cleared first, so this also relies on constructing the editor writing
    // nothing to the core.
    BOOST_TEST(editor.core.setCalls.empty());
}

// --- menu ----------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(theContextMenu_offersCopyPasteClear_andTheModesByName)
{
    EQEditor editor;
    editor.chooseNothing();
    editor.press(15, 25, 2);
    editor.release(15, 25);
    const QZ_Platform::Menu* shown = editor.menus.lastShown();
    BOOST_TEST_REQUIRE(shown);
    // Separators use up a number too, so clear is #4 and the modes start at #6. A mode's id is
    // therefore its item number minus 6.
    BOOST_TEST(shown->describe() == "copy #1\npaste #2\n---\nclear #4\n---\n4 Peaks #6\nLS-Peak-Peak-HS #7\n"
                                    "LS-P-P-P-P-HS #8\nLP-BP-BP-HP #9\n4 Bandpasses #10\nPanned Bandpasses #11\n");
}

BOOST_AUTO_TEST_CASE(choosingAMode_writesItsPositionToTheModePort_andSwitchesTheLayout)
{
    TraceCapture trace;
    EQEditor editor;
    // The first paint builds the configurations.
    editor.paint();
    editor.chooseMenu("LP-BP-BP-HP");
    editor.press(15, 25, 2);
    editor.release(15, 25);
    // "LP-BP-BP-HP" is the fourth name, so its position 3 is the value written to the port and
    // also the id of the configuration.
    BOOST_TEST(editor.value("Mode") == 3.0f);
    BOOST_TEST(editor.eq->getCurrentMode() == 3);
    BOOST_TEST(editor.eq->getBandType(0) == 3);
    BOOST_TEST(trace.contains("handled perform menue is called. switching eq mode to 3"));
}

BOOST_AUTO_TEST_CASE(copyThenPaste_carriesTheMainValuesToAnotherView)
{
    float values[25];
    {
        // The source editor is destroyed at the end of this block, before the target exists, so
        // the values can only travel through the scrapbook shared by the process.
        EQEditor source;
        for (int port = 0; port < 25; ++port)
        {
            // Each port gets a different value, from -3 at port 0 to 33 at port 24, so a value
            // pasted to the wrong port would show. Multiples of 1.5 are exact in a float, which
            // allows the comparisons with ==.
            values[port] = static_cast<float>(port) * 1.5f - 3.0f;
            source.eq->setParameterValue(port, &values[port]);
        }
        source.chooseMenu("copy");
        source.press(15, 25, 2);
        source.release(15, 25);
    }
    EQEditor target;
    target.chooseMenu("paste");
    target.press(15, 25, 2);
    target.release(15, 25);
    BOOST_TEST(target.value("F1") == values[0]);
    BOOST_TEST(target.value("G3") == values[10]);
    BOOST_TEST(target.value("Q8") == values[23]);
    BOOST_TEST(target.value("Out") == values[24]);
}

BOOST_AUTO_TEST_CASE(clear_writesEachMainParametersDefault)
{
    EQEditor editor;
    // The loop runs past the 25 main parameters into the meters, so a clear that also wrote meter
    // ports would leave 7 in F1M instead of 0.
    for (int i = 0; i < 49; ++i)
        editor.core.parameters[static_cast<std::size_t>(i)].defaultValue = 7.0f;
    editor.chooseMenu("clear");
    editor.press(15, 25, 2);
    editor.release(15, 25);
    BOOST_TEST(editor.value("F1") == 7.0f);
    BOOST_TEST(editor.value("Q8") == 7.0f);
    BOOST_TEST(editor.value("Out") == 7.0f);
    // Meter ports are not main ports.
    BOOST_TEST(editor.value("F1M") == 0.0f);
}

BOOST_AUTO_TEST_CASE(theSkinEditorsMenu_ignoresTheViewsOwnCommands)
{
    EQEditor editor;
    QZ_MenuItem entry{"copy", 0, (1 << 16) | 5, nullptr, 0};
    QZ_Point point{15, 25};
    BOOST_TEST(editor.eq->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, 1, &entry));
    // With a count of 0 the entry pointer is null, so the handler must not read an entry before it
    // has looked at the count.
    BOOST_TEST(editor.eq->handleMenuCommand(&point, 0, 0, nullptr));
}

// --- timer and properties ----------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(theTimer_followsTheMeterValues_andAModeChangedElsewhere)
{
    EQEditor editor;
    ShapeRecorder context;
    editor.eq->draw(&context);
    // These values are written straight into the core, past the view, so the view can learn of
    // them only through the timer.
    editor.core.value(editor.index("G2M")) = 5.0f;
    editor.core.value(editor.index("OutM")) = -3.0f;
    editor.core.value(editor.index("Mode")) = 4.0f;
    editor.tick(2);
    // Port 34 is the meter of port 9, the gain of band 2.
    BOOST_TEST(editor.eq->getMeterValue(34) == 5.0f);
    BOOST_TEST(editor.eq->getMeterValue(49) == -3.0f);
    BOOST_TEST(editor.eq->getCurrentMode() == 4);
    BOOST_TEST(editor.eq->getBandType(0) == 1);
    // The meter curve is drawn from its own values with the meter output gain as baseline.
    context.clearShapes();
    editor.clearColours();
    editor.colour(3, 0x00ff00ffu);
    float peaks = 0.0f;
    editor.eq->setParameterValue(50, &peaks);
    editor.eq->draw(&context);
    BOOST_TEST_REQUIRE(context.lines.size() == 100u);
    // The meter output gain of -3 dB moves the baseline down by 2 pixels per dB, from 78 to 84.
    // The raised meter band sits at frequency 0 and reaches about 50 points, so the last point
    // shows the baseline alone.
    BOOST_TEST(context.lines[99].second.y == 20.0f + 58.0f + 6.0f);
}

BOOST_AUTO_TEST_CASE(theTwoDrawingSettings_areProperties)
{
    EQEditor editor;
    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    const int n = editor.eq->getProperties(table);
    // The view's own two properties come at the end of the table, so they are addressed from the
    // count backwards and the number of entries before them does not matter.
    BOOST_TEST_REQUIRE(n >= 2);
    BOOST_TEST(std::string(table[n - 2].name) == "MeterLineWidth");
    BOOST_TEST(table[n - 2].defaultValue == 0.1f);
    BOOST_TEST(std::string(table[n - 1].name) == "FillEQAlpha");
    editor.eq->setProperty("MeterLineWidth", 0, "2.5");
    editor.eq->setProperty("FillEQAlpha", 0, "0.5");
    BOOST_TEST(editor.eq->getMeterLineWidth() == 2.5f);
    BOOST_TEST(editor.eq->getFillEQAlpha() == 0.5f);
}

BOOST_AUTO_TEST_CASE(growingTheView_rescalesItsCurve)
{
    EQEditor editor;
    // The last two sizes are added to the present ones, so 221 by 117 becomes 442 by 234 and both
    // scales become 2. The curve then has 2 x 101 = 202 points, joined by 201 lines.
    editor.eq->growBy(0.0f, 0.0f, 221.0f, 117.0f, false);
    BOOST_TEST(editor.eq->getScaleX() == 2.0f);
    BOOST_TEST(editor.eq->getScaleY() == 2.0f);
    editor.clearColours();
    editor.colour(2, 0xffffffffu);
    ShapeRecorder context;
    editor.eq->draw(&context);
    BOOST_TEST(editor.eq->getPointCount() == 202);
    BOOST_TEST(context.lines.size() == 201u);
}

BOOST_AUTO_TEST_CASE(aPaintedEditor_canBeSavedForAPerson)
{
    EQEditor editor;
    editor.clearColours();
    editor.colour(0, 0x181820ffu);
    editor.colour(1, 0x606070ffu);
    editor.colour(2, 0xffffffffu);
    editor.colour(3, 0x40ff40ffu);
    editor.colour(4, 0xff4040ffu);
    editor.colour(5, 0x40a0ffffu);
    // Four frequencies, then four gains, then four widths, for the four bands of the first mode.
    const float values[12] = {15, 40, 65, 90, -6, 9, -4, 5, 20, 40, 0, 30};
    for (int i = 0; i < 12; ++i)
    {
        float v = values[i];
        // Each parameter block has eight ports but only four bands are set, so the index skips
        // four ports per block: 0 to 3 stay, 4 to 7 become 8 to 11, and 8 to 11 become 16 to 19.
        // The value 9 at index 5 goes to port 9, the gain of band 2.
        editor.eq->setParameterValue(i < 4 ? i : (i < 8 ? i + 4 : i + 8), &v);
    }
    editor.paint();
    const std::string file = (runFolder() / "zq_generic_eq.png").string();
    // Only the success of saving is checked; the picture itself is left for someone to look at.
    BOOST_TEST(editor.savePng(file));
}

BOOST_AUTO_TEST_SUITE_END()
