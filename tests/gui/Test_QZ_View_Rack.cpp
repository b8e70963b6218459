#include "ControlDoubles.h"
#include "TestSupport.h"
#include "QZ_View_Rack.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using namespace ControlDoubles;
using TestSupport::TraceCapture;

BOOST_AUTO_TEST_SUITE(QZ_View_RackSuite)

struct FrameRow
{
    bool drawContent;
    bool drawEditFrames;
};
std::ostream& operator<<(std::ostream& out, const FrameRow& row)
{
    return out << row.drawContent << row.drawEditFrames;
}
const FrameRow kFrameRows[] = {{true, true}, {false, true}, {true, false}, {false, false}};

// A composite layer repaints its children every frame with the content switched off; the
// rack's clip must close within each pass whatever the flags.
BOOST_DATA_TEST_CASE(drawTree_opensAndClosesItsClipInEveryPass, kFrameRows, row)
{
    TraceCapture capture;
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* rack = new QZ_View_Rack(&viewMan, QZ_Rect{10, 20, 100, 200});
    root->addControl(rack, QZ_ViewControl::kAllLayers, false);
    auto* unit = new ProbeControl(&viewMan, QZ_Rect{10, 20, 100, 50}, "unit");
    rack->addControl(unit, QZ_ViewControl::kAllLayers, false);
    root->setEditMode(false);
    QZ_Rect dirty{0, 0, 500, 500};
    for (int frame = 0; frame < 20; ++frame)
    {
        viewMan.context.clearLog();
        rack->drawTree(&viewMan.context, &dirty, row.drawContent, row.drawEditFrames, false);
        BOOST_TEST(viewMan.context.getClipDepth() == 0);
    }
    BOOST_TEST(viewMan.context.log.front() == "pushClip");
    BOOST_TEST(viewMan.context.log[1] == "clipRect 10 20 100 200");
    BOOST_TEST(viewMan.context.log.back() == "popClip");
    BOOST_TEST(!capture.contains("clip stack"));
    BOOST_TEST(unit->getRack() == rack);
}

BOOST_AUTO_TEST_CASE(drawTree_aRackAwayFromTheDirtyAreaOpensNoClip)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* rack = new QZ_View_Rack(&viewMan, QZ_Rect{10, 20, 100, 200});
    auto* after = new ProbeControl(&viewMan, QZ_Rect{300, 300, 10, 10}, "after");
    root->addControl(rack, QZ_ViewControl::kAllLayers, false);
    root->addControl(after, QZ_ViewControl::kAllLayers, false);
    root->setEditMode(false);
    QZ_Rect dirty{290, 290, 30, 30};
    viewMan.context.clearLog();
    drawLog().clear();
    rack->drawTree(&viewMan.context, &dirty, true, true, true);
    BOOST_TEST(viewMan.context.linesStartingWith("pushClip").empty());
    BOOST_TEST(drawLog() == (std::vector<std::string>{"draw after"})); // the siblings still follow
}

BOOST_AUTO_TEST_CASE(draw_paintsBackgroundAndFramesFromItsColourSlots)
{
    DrawViewMan viewMan;
    QZ_View_Rack rack(&viewMan, QZ_Rect{0, 0, 100, 50});
    BOOST_TEST(std::string(rack.getName()) == "Rack " + std::to_string(rack.getObjectId()));
    BOOST_TEST(rack.isContainer());
    QZ_Colour back(&viewMan, "back", 0x101010ffu);
    QZ_Colour border(&viewMan, "border", 0x202020ffu);
    rack.setColour(&back, 0);
    rack.setColour(&border, 1);
    viewMan.context.clearLog();
    rack.draw(&viewMan.context);
    BOOST_TEST(viewMan.context.log == (std::vector<std::string>{"paint back", "fillRect 0 0 100 50", "paint border",
                                                                "strokeRect 0.5 0.5 99 49 w0"}));
}

BOOST_AUTO_TEST_SUITE_END()
