// The hotspot: the page a press writes with every spot of its pane, positions and the pane graphic.
#include "ControlsFixture.h"
#include "TraceCapture.h"
#include "SizedTestGraphic.h"
#include "QZ_View_Hotspot.h"
#include "QZ_View_Pane.h"

#include <boost/test/unit_test.hpp>

#include <string>

using ControlsTest::Editor;

namespace
{
int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search goes on one character after each match, so overlapping occurrences would count as
    // well.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A pane at (100, 50, 300, 200) with hotspots "A" (110, 60), "B" and "C".
struct HotspotEditor : Editor
{
    QZ_View_Pane* pane = nullptr;
    QZ_View_Hotspot* spots[3] = {};

    HotspotEditor()
    {
        pane = add(new QZ_View_Pane(&viewMan, QZ_Rect{100, 50, 300, 200}));
        pane->setName("Front");
        const char* names[] = {"A", "B", "C"};
        // Places are given in editor coordinates although the spots are added to the pane, so "A"
        // lies at (10, 10) within it.
        const QZ_Rect places[] = {{110, 60, 24, 24}, {200, 100, 30, 20}, {350, 200, 24, 24}};
        for (int i = 0; i < 3; ++i)
        {
            spots[i] = new QZ_View_Hotspot(&viewMan, places[i]);
            spots[i]->setName(names[i]);
            pane->addControl(spots[i], 0xFFFFFFFFu, false);
            spots[i]->setEditMode(false);
        }
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_HotspotSuite)

BOOST_AUTO_TEST_CASE(press_writesThePageWithEverySpotOfThePane)
{
    HotspotEditor editor;
    // Has to exist before the press, as the page is written to the trace during mouseDown.
    TraceCapture trace;
    BOOST_TEST(editor.spots[1]->mouseDown(QZ_Point{205, 105}, 0));
    const std::string text = trace.all();
    BOOST_TEST(occurrences(text, "<HTML><HEAD></HEAD><BODY>") == 1);
    // With the '#' this matches the style rules, one for each spot; the map uses the id without
    // it. Pressing "B" alone writes all three.
    BOOST_TEST(occurrences(text, "#hotspot_") == 3);
    BOOST_TEST(occurrences(text, "<a class=\"HotSpot\"") == 3);
    BOOST_TEST(occurrences(text, "class=\"tipContainer\"") == 3);
    // The pane has no graphic yet, so a fixed name takes its place, while the size is that of the
    // pane.
    BOOST_TEST(text.find("DIV.image_map {display:block; width:300px; height:200px; background:url(images/"
                         "bg_graphicname.jpg)") != std::string::npos);
    // The shared class has a fixed 24 x 24, although "B" is 30 x 20; the rule of the single spot
    // carries the real size.
    BOOST_TEST(text.find("a.HotSpot { display:block;width: 24px; height: 24px; background:url(images/HotSpot.png)") !=
               std::string::npos);
    // Sections come in order: style rules, then the map, then the tips.
    BOOST_TEST(text.find("</style>") < text.find("<DIV class=\"image_map\">"));
    // The last spot's rule comes before the end of the styles, and its map entry before the first
    // tip, so no two sections are mixed.
    BOOST_TEST(text.find("#hotspot_C") < text.find("</style>"));
    BOOST_TEST(text.find("<DIV id=\"hotspot_C\">") < text.find("tipContainer_A\" class"));
    BOOST_TEST(text.find("\t\t<H3>B</H3>") != std::string::npos);
    BOOST_TEST(text.find("\t\tsome text about B") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(spotPosition_isRelativeToItsPane)
{
    HotspotEditor editor;
    TraceCapture trace;
    editor.spots[0]->mouseDown(QZ_Point{111, 61}, 0);
    BOOST_TEST(trace.contains("#hotspot_A { display:block; left: 10px; top: 10px; width: 24px; height: 24px;"));
    // 200 - 100 and 100 - 50, the offset of "B" from the corner of the pane.
    BOOST_TEST(trace.contains("#hotspot_B { display:block; left: 100px; top: 50px; width: 30px; height: 20px;"));
}

BOOST_AUTO_TEST_CASE(paneGraphic_namesTheBackgroundAndTheFolderIsSettable)
{
    HotspotEditor editor;
    auto* graphic = new SizedTestGraphic(&editor.viewMan, "front_panel", 300, 200);
    editor.viewMan.addGraphic(graphic);
    // Slot 0 must exist before a graphic can be put into it.
    BOOST_REQUIRE(editor.pane->getNumGraphics() > 0);
    editor.pane->setGraphic(graphic, 0);
    // The folder is shared by all hotspots, so it is put back straight after the press; the other
    // cases expect "images/".
    QZ_View_Hotspot::setWebFolder("http://example.invalid/skin/");
    TraceCapture trace;
    editor.spots[2]->mouseDown(QZ_Point{351, 201}, 0);
    QZ_View_Hotspot::setWebFolder("images/");
    // The address is joined from the folder, the name of the graphic and ".jpg", so the folder has
    // to end with a slash.
    BOOST_TEST(trace.contains("background:url(http://example.invalid/skin/front_panel.jpg)"));
}

BOOST_AUTO_TEST_CASE(spotWithoutParent_writesOnlyTheHead)
{
    Editor editor;
    // Declared after the editor, so it is destroyed while the view manager it was built with still
    // exists.
    QZ_View_Hotspot lone(&editor.viewMan, QZ_Rect{5, 5, 40, 30});
    lone.setName("Lone");
    TraceCapture trace;
    BOOST_TEST(lone.mouseDown(QZ_Point{6, 6}, 0));
    // With no pane to describe, the spot's own size and name are used.
    BOOST_TEST(trace.contains("width:40px; height:30px; background:url(images/Lone.jpg)"));
    BOOST_TEST(!trace.contains("</style>"));
}

BOOST_AUTO_TEST_SUITE_END()
