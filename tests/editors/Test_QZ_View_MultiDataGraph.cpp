// The multi data graph: its axis scales, the mapping of curves onto the image, the curve
// styles and colours, the records it accepts (only a live producer's, only from parameters
// that are never saved), the producer's two frames, and its own graph mode.
#include "BlockViewInterface.h"
#include "EditorHarness.h"
#include "QZ_ControlPort.h"
#include "QZ_PreferenceItem.h"
#include "QZ_View_DataGraph.h"
#include "QZ_View_MultiDataGraph.h"
#include "ShapeRecordingContext.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// A multi data graph at (10, 20), 100 x 80, its RenderData (never saved unless asked) and
// RenderConfig parameters connected when asked.
struct GraphEditor : EditorTest::EditorHarness
{
    // The parameters are added, and the flags set, before open() runs the skin, because the graph
    // decides on connecting RenderData while the skin is read. With dataFlags 0 the port stays
    // unconnected.
    explicit GraphEditor(bool withData = true, bool withConfig = false, int dataFlags = kPF_notSaved)
    {
        useProvider(&core);
        std::string skin = "CONTROL type='MultiDataGraph' name='G' bounds='10 20 100 80'\n";
        // RD is only as large as a pointer: the block carries a record's address, not the record
        // itself.
        data = core.addBlockParameter("G", "RD", k_complex, static_cast<int>(sizeof(void*)));
        core.parameters[static_cast<std::size_t>(data)].flags = dataFlags;
        // RC must hold a whole QZ_RenderConfig, since setConfig copies sizeof c bytes into this
        // block.
        config = core.addBlockParameter("G", "RC", k_complex, 24);
        if (withData)
            skin += "PARAMETER control='G' port='RenderData' module='G' parameter='RD'\n";
        if (withConfig)
            skin += "PARAMETER control='G' port='RenderConfig' module='G' parameter='RC'\n";
        open(skin);
        graph = find<QZ_View_MultiDataGraph>("G");
    }
    // Closes here and not in the base class: core is a member of this struct, so it is already
    // destroyed when the base destructor runs, and the open editor still uses it as its provider.
    ~GraphEditor() { close(); }

    // The block names a record (any pointer).
    void name(const void* record) { std::memcpy(core.block(data).data(), &record, sizeof record); }
    void setConfig(const QZ_RenderConfig& c) { std::memcpy(core.block(config).data(), &c, sizeof c); }
    // Puts a colour named after its slot, such as "c3", into that slot, so that a drawing log can
    // tell which slot was used. A name the view manager already knows is reused as it is, and rgba
    // is then ignored.
    void colour(int slot, unsigned rgba)
    {
        char text[32];
        std::snprintf(text, sizeof text, "c%d", slot);
        QZ_Colour* c = viewMan->getColour(text);
        if (!c)
        {
            c = new QZ_Colour(viewMan.get(), text, rgba);
            viewMan->addColour(c);
        }
        graph->setColour(c, slot);
    }

    BlockViewInterface core;
    int data = -1;
    int config = -1;
    QZ_View_MultiDataGraph* graph = nullptr;
};

// The drawing calls of one curve drawing pass.
std::vector<std::string> drawn(QZ_View_MultiDataGraph* graph)
{
    // A fresh context for each pass, so the log holds the calls of this pass alone.
    ShapeRecordingContext context;
    graph->drawCurves(&context);
    return context.log;
}

// The curve points into xy and copies nothing, so the vector must outlive it. Values are x, y
// pairs: six floats give three points, and an odd last value is dropped by the division. The
// remaining fields are zero, reserved among them, as mapPoints requires.
QZ_RenderCurve curveOf(const std::vector<float>& xy, int style = 0, int colour = 0)
{
    return QZ_RenderCurve{0, style, 0, static_cast<std::uint32_t>(xy.size() / 2), xy.data(), colour};
}
} // namespace

BOOST_AUTO_TEST_SUITE(GraphAxisScaleSuite)

BOOST_DATA_TEST_CASE(aLinearScale_mapsItsRangeOntoZeroToOne,
                     bdata::make({0.0f, -10.0f, 5.0f}) ^ bdata::make({1.0f, 10.0f, 1.0f}), min, max)
{
    // The two sets are zipped, which gives three cases. The last one, 5 to 1, runs backwards: its
    // middle 3 must still map to 0.5 and its end 1 to 1.
    QZ_GraphAxisScale scale;
    scale.setLinearRange(min, max);
    BOOST_TEST(scale.mapLinear(min) == 0.0f);
    BOOST_TEST(std::fabs(scale.mapLinear(max) - 1.0f) < 1e-6f);
    BOOST_TEST(std::fabs(scale.mapLinear((min + max) / 2.0f) - 0.5f) < 1e-6f);
}

// For a log scale, origin is the decade of the minimum and range the number of decades up to the
// maximum.
BOOST_AUTO_TEST_CASE(aLogScale_mapsDecades_andAMinimumOfZeroStartsAt1e13)
{
    QZ_GraphAxisScale scale;
    scale.setLogRange(10.0f, 10000.0f);
    // log10 of 100 is 2, the origin is 1 and the range 3, so the result is (2 - 1) / 3.
    BOOST_TEST(std::fabs(scale.mapLog(100.0f) - 1.0f / 3.0f) < 1e-5f);
    BOOST_TEST(std::fabs(scale.mapLog(10000.0f) - 1.0f) < 1e-5f);
    scale.setLogRange(0.0f, 1000.0f);
    // Zero has no logarithm, so 1e-13 stands in for it: the origin becomes -13, and up to 1000,
    // decade 3, the range is 16.
    BOOST_TEST(std::fabs(scale.origin + 13.0) < 1e-6);
    BOOST_TEST(std::fabs(scale.range - 16.0) < 1e-5);
    // The mapped value gets the same floor as the minimum, so zero lands on the start of the axis
    // and not at minus infinity.
    BOOST_TEST(std::fabs(scale.mapLog(0.0f)) < 1e-6f);
    // An empty range keeps a finite mapping.
    scale.setLogRange(10.0f, 10.0f);
    // The range is raised from 0 to 1e-13 so that mapLog never divides by zero. 5 then maps to a
    // huge negative number, about -3e12, but a finite one.
    BOOST_TEST(scale.range == 1e-13);
    BOOST_TEST(std::isfinite(scale.mapLog(5.0f)));
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(MultiDataGraphSuite)

BOOST_AUTO_TEST_CASE(theTypeIsRegistered_withItsPortsAndFourteenColours)
{
    GraphEditor editor;
    // Made directly by type name and not through a skin, so the bounds and the name are the type's
    // own defaults. The test owns the control and deletes it.
    QZ_ViewControl* made = editor.viewMan->createControl("MultiDataGraph", nullptr);
    BOOST_TEST_REQUIRE(made);
    BOOST_TEST(made->getBounds().w == 128.0f);
    // rfind with position 0 is a prefix test: the default name is the type, a space and then a
    // part that is not checked.
    BOOST_TEST(std::string(made->getName()).rfind("MultiDataGraph ", 0) == 0);
    BOOST_TEST(made->getNumPorts() == 4);
    const char* names[4] = {"RenderData", "RenderConfig", "DoUpdate", "Blur"};
    for (int i = 0; i < 4; ++i)
        BOOST_TEST(std::string(made->getPortDefinition(i)->name) == names[i]);
    BOOST_TEST(made->getNumColours() == 14);
    delete made;
}

// The curve area keeps 2 pixels free on each side of the 100 x 80 image, so x = 2 + 96 v and y =
// 78 - 76 v, with y turned over because the image counts downwards. The point (0.5, 0.25) gives 2
// + 48 = 50 and 78 - 19 = 59.
BOOST_AUTO_TEST_CASE(withoutRenderConfig_bothAxesRunFromZeroToOne)
{
    GraphEditor editor;
    const std::vector<float> xy = {0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.25f};
    const QZ_RenderCurve curve = curveOf(xy);
    QZ_Point out[3];
    BOOST_TEST(editor.graph->mapPoints(&curve, out) == 3);
    BOOST_TEST(out[0].x == 2.0f);
    BOOST_TEST(out[0].y == 78.0f);
    BOOST_TEST(out[1].x == 98.0f);
    BOOST_TEST(out[1].y == 78.0f - 76.0f);
    BOOST_TEST(out[2].x == 50.0f);
    BOOST_TEST(out[2].y == 78.0f - 19.0f);
}

BOOST_AUTO_TEST_CASE(aLogarithmicConfig_placesDecadesEvenly)
{
    GraphEditor editor(true, true);
    // The first pair, 0 to 100, is the y range and the second, 10 to 10000, the x range. With the
    // flags 1, 0 the x axis comes out logarithmic and y linear, so (100, 50) lands a third of the
    // way across and halfway up, at x = 34, y = 40.
    editor.setConfig(QZ_RenderConfig{0.0f, 100.0f, 10.0f, 10000.0f, 1, 0});
    const std::vector<float> xy = {10.0f, 0.0f, 100.0f, 50.0f, 10000.0f, 100.0f};
    const QZ_RenderCurve curve = curveOf(xy);
    QZ_Point out[3];
    BOOST_TEST(editor.graph->mapPoints(&curve, out) == 3);
    BOOST_TEST(std::fabs(out[0].x - 2.0f) < 1e-3f);
    BOOST_TEST(std::fabs(out[1].x - (2.0f + 96.0f / 3.0f)) < 1e-3f);
    BOOST_TEST(std::fabs(out[2].x - 98.0f) < 1e-3f);
    BOOST_TEST(out[1].y == 78.0f - 38.0f);
}

BOOST_AUTO_TEST_CASE(aCurveLongerThanTheScratch_isCutAt16384Points)
{
    GraphEditor editor;
    // Two floats a point: 20000 points, 3616 more than the limit.
    std::vector<float> xy(2 * 20000, 0.5f);
    const QZ_RenderCurve curve = curveOf(xy);
    // mapPoints is not told the size of its output, so a caller must offer room for
    // kMaxCurvePoints unless it knows the curve is shorter.
    std::vector<QZ_Point> out(QZ_View_MultiDataGraph::kMaxCurvePoints);
    BOOST_TEST(editor.graph->mapPoints(&curve, out.data()) == 16384);
    QZ_RenderCurve reserved = curve;
    // A curve with a non-zero reserved field is refused as a whole, like a null one: the count is
    // 0 and the caller has nothing to draw.
    reserved.reserved = 1;
    BOOST_TEST(editor.graph->mapPoints(&reserved, out.data()) == 0);
    BOOST_TEST(editor.graph->mapPoints(nullptr, out.data()) == 0);
}

// The two points map to (2, 78) and (98, 40). Styles 0 to 2 each make one call for the whole curve
// and styles 3 and 4 one line per point, seven calls in all, so style 5 draws nothing. The
// vertical bars start at y = 82, two pixels below the 80 high image, and the horizontal ones at x
// = 0.
BOOST_AUTO_TEST_CASE(eachStyle_drawsItsShape_andBarsStartBelowTheImage)
{
    GraphEditor editor;
    QZ_RenderDataProducer producer(6, 4);
    editor.name(producer.identity());
    const float xy[4] = {0.0f, 0.0f, 1.0f, 0.5f};
    // A frame is filled in a fixed order: beginFrame, a setCurve for each position, then publish
    // with the number of positions. The graph finds the frame through the identity named in the
    // block.
    BOOST_TEST_REQUIRE(producer.beginFrame());
    for (int style = 0; style < 6; ++style)
        producer.setCurve(style, style, 0, xy, 2);
    producer.publish(6);
    const std::vector<std::string> log = drawn(editor.graph);
    const std::vector<std::string> expected = {
        "polyline 2 2,78 98,40 w1.000000 none",
        "polyline 2 2,78 98,40 w1.000000 closed none",
        "polygon 2 2,78 98,40 none",
        "line 2 82 2 78 w1 none",
        "line 98 82 98 40 w1 none",
        "line 0 78 2 78 w1 none",
        "line 0 40 98 40 w1 none",
    };
    BOOST_TEST(log == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(disabledCurvesAreSkipped_andAReservedFieldStopsTheFrame)
{
    GraphEditor editor;
    QZ_RenderDataProducer producer(4, 2);
    editor.name(producer.identity());
    const float xy[2] = {0.5f, 0.5f};
    BOOST_TEST_REQUIRE(producer.beginFrame());
    producer.setCurve(0, 0, 0, xy, 1, false);
    producer.setCurve(1, 0, 0, xy, 1);
    producer.setCurve(2, 0, 0, xy, 0); // no points: the frame ends here
    producer.setCurve(3, 0, 0, xy, 1);
    producer.publish(4);
    // Only curve 1 remains. Had the empty curve 2 been skipped like the disabled curve 0, curve 3
    // would add a second call.
    BOOST_TEST(drawn(editor.graph).size() == 1u);
}

// The current colour carries over from curve to curve. It changes only when the slot at the
// curve's own position is filled and the colour index names a slot, so c3, chosen by curve 0, must
// last to the end.
BOOST_AUTO_TEST_CASE(aCurvesColour_needsItsPositionsSlot_andSlotsBeyondFourteenAreNeverRead)
{
    GraphEditor editor;
    editor.graph->setColour(nullptr, 1);
    editor.colour(0, 0xFF0000FFu);
    editor.colour(3, 0x00FF00FFu);
    editor.colour(13, 0x0000FFFFu);
    QZ_RenderDataProducer producer(20, 2);
    editor.name(producer.identity());
    const float xy[2] = {0.5f, 0.5f};
    BOOST_TEST_REQUIRE(producer.beginFrame());
    producer.setCurve(0, 0, 3, xy, 1);   // slot 0 set: colour 3
    producer.setCurve(1, 0, 13, xy, 1);  // slot 1 empty: stays
    producer.setCurve(2, 0, 99, xy, 1);  // no such slot: stays
    producer.setCurve(16, 0, 13, xy, 1); // position 16 has no slot: stays
    // Positions 3 to 15 were never set in this first frame. They are passed over without ending
    // it, or the curve at 16 would not be the fourth polyline.
    producer.publish(17);
    std::vector<std::string> log;
    for (const std::string& line : drawn(editor.graph))
        if (line.rfind("polyline", 0) == 0)
            log.push_back(line);
    BOOST_TEST_REQUIRE(log.size() == 4u);
    BOOST_TEST(log[0].find(" c3") != std::string::npos);
    BOOST_TEST(log[1].find(" c3") != std::string::npos);
    BOOST_TEST(log[2].find(" c3") != std::string::npos);
    BOOST_TEST(log[3].find(" c3") != std::string::npos);
}

// A record pointer that no live producer made is never followed: it may come from anywhere.
BOOST_AUTO_TEST_CASE(aRecordOfNoLiveProducer_drawsNothing)
{
    GraphEditor editor;
    const std::vector<float> xy = {0.5f, 0.5f};
    const QZ_RenderCurve curve = curveOf(xy);
    const QZ_RenderCurve* curves[1] = {&curve};
    const std::uint8_t enabled[1] = {1};
    // This record is well formed and its memory is valid, so nothing in its content could rule it
    // out. It is refused because its address is not the identity of a live producer.
    const QZ_RenderRecord foreign{1, enabled, curves};
    editor.name(&foreign);
    BOOST_TEST(drawn(editor.graph).empty());
    // Reading through a made-up address would most likely crash, so this also checks that the
    // pointer is compared before it is used.
    editor.name(reinterpret_cast<const void*>(std::uintptr_t{0x1234}));
    BOOST_TEST(drawn(editor.graph).empty());
    // The block keeps the same address throughout. It draws while the producer lives and stops
    // once the scope destroys it, without the block being cleared.
    const void* stale = nullptr;
    {
        QZ_RenderDataProducer producer(1, 1);
        stale = producer.identity();
        producer.beginFrame();
        producer.setCurve(0, 0, 0, xy.data(), 1);
        producer.publish(1);
        editor.name(stale);
        BOOST_TEST(drawn(editor.graph).size() == 1u);
    }
    BOOST_TEST(drawn(editor.graph).empty());
}

BOOST_AUTO_TEST_CASE(aRenderDataParameterSavedWithTheState_isNotConnected)
{
    // Must exist before the editor, because the message is written while the skin is opened.
    TraceCapture trace;
    GraphEditor editor(true, false, 0);
    BOOST_TEST(editor.graph->getPort(0)->ParamInfo == nullptr);
    BOOST_TEST(trace.contains("is saved with the state"));
    // A parameter declared with the producer's own flags passes the check that refuses this one.
    BOOST_TEST(QZ_RenderDataProducer::kParameterFlags & kPF_notSaved);
}

BOOST_AUTO_TEST_CASE(theProducer_neverWritesTheFrameAGraphHolds)
{
    QZ_RenderDataProducer producer(1, 2);
    const float first[2] = {1.0f, 1.0f}, second[2] = {2.0f, 2.0f};
    BOOST_TEST_REQUIRE(producer.beginFrame());
    producer.setCurve(0, 0, 0, first, 1);
    producer.publish(1);
    {
        // The reader holds the newest published frame for as long as it lives, which is why the
        // steps below sit in its scope.
        const QZ_RenderDataProducer::Reader reader(producer.identity());
        BOOST_TEST_REQUIRE(reader.record());
        BOOST_TEST(reader.record()->curves[0]->points[0] == 1.0f);
        // The other frame is free.
        BOOST_TEST_REQUIRE(producer.beginFrame());
        producer.setCurve(0, 0, 0, second, 1);
        producer.publish(1);
        // The held one is not: that frame is skipped, the held points stay.
        BOOST_TEST(!producer.beginFrame());
        BOOST_TEST(!producer.setCurve(0, 0, 0, second, 1));
        BOOST_TEST(reader.record()->curves[0]->points[0] == 1.0f);
    }
    // With the first reader gone, a new one gets the last published frame, not the one that was
    // held.
    const QZ_RenderDataProducer::Reader newest(producer.identity());
    BOOST_TEST(newest.record()->curves[0]->points[0] == 2.0f);
    // Curves and points are cut to the room.
    BOOST_TEST(!producer.setCurve(1, 0, 0, second, 1));
}

BOOST_AUTO_TEST_CASE(theGraphMode_isKeptApartFromTheDataGraphs)
{
    GraphEditor editor;
    // The mode is static, shared by all graphs of a class. Giving the other class a different
    // value shows that the menu choice below does not reach it.
    QZ_View_DataGraph::setGraphMode(2);
    // The choice is set up first, since the menu opens inside the press.
    editor.chooseMenu("fire");
    editor.press(50, 50, 2);
    editor.release(50, 50);
    BOOST_TEST(QZ_View_MultiDataGraph::getGraphMode() == 3);
    BOOST_TEST(QZ_View_DataGraph::getGraphMode() == 2);
    const QZ_PreferenceEntry* entry = editor.viewMan->getPreference("MultiDataGraph", "Graph Mode", 1);
    BOOST_TEST_REQUIRE(entry);
    BOOST_TEST(std::string(entry->value) == "fire");
    QZ_PreferenceItemList items;
    editor.graph->getPreferenceItems(&items);
    BOOST_TEST_REQUIRE(items.size() == 1u);
    BOOST_TEST(std::string(items[0]->section) == "MultiDataGraph");
    BOOST_TEST(items[0]->numOptions == 5);
    // The static mode outlives this editor, so it is put back to 2 for the tests that run after
    // it.
    QZ_View_MultiDataGraph::setGraphMode(2);
}

BOOST_AUTO_TEST_CASE(withoutRenderData_threeModesAreOffered_andOnlyBackgroundAndBorderShow)
{
    GraphEditor editor(false);
    // The menu is shown and left without a choice, so only its three entries matter here, against
    // the five options of the preference with data connected.
    editor.chooseNothing();
    editor.press(50, 50, 2);
    editor.release(50, 50);
    BOOST_TEST_REQUIRE(editor.menus.lastShown());
    BOOST_TEST(editor.menus.lastShown()->size() == 3u);
    // Emptying all colour slots and both graphics leaves the border, drawn in the colour of slot
    // 11, as what the log has to show.
    for (int i = 0; i < editor.graph->getNumColours(); ++i)
        editor.graph->setColour(nullptr, i);
    editor.graph->setGraphic(nullptr, 0);
    editor.graph->setGraphic(nullptr, 1);
    editor.colour(11, 0xFFFFFFFFu);
    ShapeRecordingContext context;
    editor.graph->draw(&context);
    BOOST_TEST(editor.graph->getImage() == nullptr);
    // The bounds 10, 20, 100 x 80 are drawn in by half a pixel on each side, so that the one pixel
    // wide line lies wholly inside the control.
    const bool framed =
        std::find(context.log.begin(), context.log.end(), "strokeRect 10.5 20.5 99 79 w1") != context.log.end();
    BOOST_TEST(framed);
}

BOOST_AUTO_TEST_CASE(aLiveFrame_rendersIntoTheImage_andTheTimerRefreshesIt)
{
    GraphEditor editor;
    editor.colour(0, 0xFF0000FFu);
    QZ_RenderDataProducer producer(1, 3);
    editor.name(producer.identity());
    const float xy[6] = {0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f};
    producer.beginFrame();
    producer.setCurve(0, 2, 0, xy, 3);
    producer.publish(1);
    // The frame is published before the timer runs, so the ticks and the paint both find a live
    // record to render.
    editor.tick(3);
    editor.paint();
    BOOST_TEST(editor.graph->getImage() != nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
