// Panes: the data model, layers and the layer switch, children and visibility, hide-on-init,
// collapsing, messages, properties and skin lines, cloning, mouse handling and the pane's own
// background.
#include "PaneTestSupport.h"
#include "QZ_ControlPort.h"
#include "QZ_RectShapes.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;
using namespace PaneTest;
using ControlDoubles::ProbeControl;
using TestSupport::TraceCapture;

// Data-driven cases print their sample.
inline std::ostream& operator<<(std::ostream& out, const QZ_Point& p)
{
    return out << p.x << "," << p.y;
}

namespace
{
int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A pane with layers named "A", "B", "C", showing layer 0.
LoggedPane* threeLayers(Editor& editor)
{
    LoggedPane* pane = editor.pane(100, 100, 200, 200);
    pane->setProperty("layer", 0, "A");
    pane->setProperty("layer", 1, "B");
    pane->setProperty("layer", 2, "C");
    return pane;
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_PaneSuite)

// --- data model ---------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(newPane_hasOneLayerOfThirtyTwoNamesOnePortAndOneVisibleGraphicSlot)
{
    Editor editor;
    QZ_View_Pane pane(&editor.viewMan, QZ_Rect{0, 0, 200, 200});
    BOOST_TEST(std::string(pane.getName()) == "Pane " + std::to_string(pane.getObjectId()));
    BOOST_TEST(pane.isContainer());
    BOOST_TEST(pane.getNumLayers() == 1);
    BOOST_TEST(pane.getCurrentLayer() == 0);
    BOOST_TEST(std::string(pane.getLayerName(0)) == "Layer 1");
    BOOST_TEST(std::string(pane.getLayerName(31)) == "Layer 32");
    BOOST_TEST(pane.getLayerName(32) == nullptr);
    BOOST_TEST(pane.getHighlightLayer() == 32);
    BOOST_TEST(pane.getRadius() == 12.0f);
    BOOST_TEST(pane.getBlendMode() == 1);
    BOOST_TEST(pane.getNumPorts() == 1);
    BOOST_TEST(std::string(pane.getPortDefinition(0)->name) == "LayerMem");
    BOOST_TEST(pane.getNumColours() == 4);
    BOOST_TEST(std::string(pane.getColourName(2)) == "BackHighlight");
    BOOST_TEST(pane.getNumGraphics() == 1);
    BOOST_TEST(std::string(pane.getGraphicName(0)) == "PaneBackground");
    BOOST_TEST(pane.isKeepingOffscreenCached());
    BOOST_TEST(pane.hasFiltersOnBackground());
    BOOST_TEST(pane.getOffScreenContext() == nullptr);
    BOOST_TEST(std::string(pane.getControlTypeInfo()->typeName) == "Pane");
    pane.makeCollapsible(true);
    BOOST_TEST(std::string(pane.getControlTypeInfo()->typeName) == "CollPane");
}

BOOST_AUTO_TEST_CASE(roundedPanes_shareOneDefaultRoundRectMadeWithTheDefaultColours)
{
    Editor editor;
    auto* background = new QZ_Colour(&editor.viewMan, "defaultBackground", 0x102030ffu);
    editor.viewMan.addColour(background);
    std::unique_ptr<QZ_ViewControl> a(QZ_View_Pane::createRounded(&editor.viewMan, nullptr));
    std::unique_ptr<QZ_ViewControl> b(QZ_View_Pane::createRounded(&editor.viewMan, nullptr));
    auto* shared = dynamic_cast<QZ_RoundRect*>(editor.viewMan.getGraphic("defaultRoundRect"));
    BOOST_REQUIRE(shared);
    BOOST_TEST(a->getGraphic(0) == shared);
    BOOST_TEST(b->getGraphic(0) == shared);
    BOOST_TEST(shared->getColour(0) == background);
    // Written back as a plain pane with its graphic.
    BOOST_TEST(std::string(a->getControlTypeInfo()->typeName) == "Pane");
    std::unique_ptr<QZ_ViewControl> c(QZ_View_Pane::createCollapsible(&editor.viewMan, nullptr));
    BOOST_TEST(std::string(c->getControlTypeInfo()->typeName) == "CollPane");
    BOOST_TEST(c->getBounds().w == 200.0f);
}

// --- layers and children ------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(childAddedForAnyLayer_getsTheCurrentLayersBit_andHidesWhenTheLayerChanges)
{
    Editor editor;
    LoggedPane* pane = threeLayers(editor);
    pane->setLayer(2);
    Painter* child = editor.child(pane, 110, 110, 10, 10, "c");
    BOOST_TEST(child->getLayerMask() == 0x4u);
    BOOST_TEST(child->isVisible());
    pane->setLayer(0);
    BOOST_TEST(!child->isVisible());
    pane->setLayer(2);
    BOOST_TEST(child->isVisible());
}

BOOST_DATA_TEST_CASE(layerValuesOutOfRange_selectTheFirstLayer,
                     bdata::make({5.0f, 3.0f, -1.0f, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), 2.0f,
                                  1.9f}) ^
                         bdata::make({0, 0, 0, 0, 0, 0, 2, 1}),
                     value, expected)
{
    Editor editor;
    LoggedPane* pane = threeLayers(editor);
    pane->setLayer(1);
    auto* listener = editor.child<ProbeControl>(editor.root, 0, 0, 5, 5, "listener");
    float v = value;
    pane->setParameterValue(0, &v);
    BOOST_TEST(pane->getCurrentLayer() == expected);
    // Every switch is announced to all controls with the new layer.
    BOOST_REQUIRE(!listener->heard.empty());
    BOOST_TEST(listener->heard.back() == 38);
    BOOST_TEST(listener->heardValues.back() == expected);
}

BOOST_AUTO_TEST_CASE(switchingLayers_followsThePanesVisibility)
{
    Editor editor;
    LoggedPane* pane = threeLayers(editor);
    Painter* onA = editor.child(pane, 110, 110, 10, 10, "a");
    pane->setLayer(1);
    Painter* onB = editor.child(pane, 110, 110, 10, 10, "b");
    Painter* everywhere = editor.child(pane, 120, 120, 10, 10, "all");
    everywhere->setLayerMask(kAll);
    BOOST_TEST((!onA->isVisible() && onB->isVisible() && everywhere->isVisible()));

    // While the pane is hidden the old layer's children hide and the new layer's stay hidden.
    pane->setVisible(false, kAll, false);
    BOOST_TEST((!onA->isVisible() && !onB->isVisible() && !everywhere->isVisible()));
    pane->setLayer(0);
    BOOST_TEST((!onA->isVisible() && !onB->isVisible() && !everywhere->isVisible()));

    pane->setVisible(true, kAll, false);
    BOOST_TEST((onA->isVisible() && !onB->isVisible() && everywhere->isVisible()));
    pane->setLayer(1);
    BOOST_TEST((!onA->isVisible() && onB->isVisible() && everywhere->isVisible()));
}

BOOST_AUTO_TEST_CASE(setLayer_goesThroughTheCoreParameterWhenThePortIsConnected)
{
    Editor editor;
    const int index = editor.core.addParameter("PCore", "Page", 0.0f);
    LoggedPane* pane = threeLayers(editor);
    pane->connectParameterPort(0, editor.core.getParameterInfo(index, false));
    editor.core.setCalls.clear();
    pane->setLayer(2);
    BOOST_REQUIRE(editor.core.setCalls.size() == 1u);
    BOOST_TEST(editor.core.setCalls[0].first == index);
    BOOST_TEST(editor.core.setCalls[0].second == 2.0f);
    BOOST_TEST(pane->getCurrentLayer() == 2);
}

BOOST_AUTO_TEST_CASE(layerProperty_reappliesTheLayerTheCoreHolds)
{
    Editor editor;
    const int index = editor.core.addParameter("PCore", "Page", 1.0f);
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    pane->connectParameterPort(0, editor.core.getParameterInfo(index, false));
    pane->setProperty("layer", 1, "Second");
    BOOST_TEST(pane->getNumLayers() == 2);
    BOOST_TEST(pane->getCurrentLayer() == 1);
    BOOST_TEST(std::string(pane->getLayerName(1)) == "Second");
}

// Layers index 32 names, 32 graphic slots and the bits of a 32-bit mask: no more.
BOOST_AUTO_TEST_CASE(addLayer_stopsAtThirtyTwoLayers_withATrace)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    for (int i = 1; i < 32; ++i)
        pane->addLayer();
    BOOST_TEST(pane->getNumLayers() == 32);
    BOOST_TEST(pane->getCurrentLayer() == 31);
    TraceCapture capture;
    pane->addLayer();
    BOOST_TEST(pane->getNumLayers() == 32);
    BOOST_TEST(pane->getCurrentLayer() == 31);
    BOOST_TEST(capture.contains("WARNING: P has 32 layers already, no layer added"));
    // A child for "any layer" on the last layer gets the top bit.
    Painter* child = editor.child(pane, 10, 10, 5, 5, "top");
    BOOST_TEST(child->getLayerMask() == 0x80000000u);
}

BOOST_DATA_TEST_CASE(layerProperty_refusesIdsOutsideTheThirtyTwoLayers, bdata::make({32, 33, 1000, -1, -2147483647}),
                     id)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    TraceCapture capture;
    pane->setProperty("layer", id, "Far");
    BOOST_TEST(pane->getNumLayers() == 1);
    BOOST_TEST(capture.contains("WARNING: P: layer id " + std::to_string(id) + " refused, a pane has layers 0 to 31"));
    pane->setProperty("layer", 31, "Last");
    BOOST_TEST(pane->getNumLayers() == 32);
    BOOST_TEST(std::string(pane->getLayerName(31)) == "Last");
}

BOOST_AUTO_TEST_CASE(layerNames_areCutToThirtyOneCharacters)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    const std::string longName(40, 'x');
    pane->setProperty("layer", 0, longName.c_str());
    BOOST_TEST(std::string(pane->getLayerName(0)) == std::string(31, 'x'));
    pane->setLayerName(1, longName.c_str());
    BOOST_TEST(std::string(pane->getLayerName(1)) == std::string(31, 'x'));
}

// --- visibility ----------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(hideOnInitPane_staysHiddenInItsParentsWalk_andShowsOnlyByADirectCall)
{
    Editor editor;
    LoggedPane* outer = editor.pane(0, 0, 500, 500, "outer");
    auto* hidden = new LoggedPane(&editor.viewMan, QZ_Rect{10, 10, 100, 100});
    outer->addControl(hidden, kAll, false);
    hidden->setProperty("hideOnInit", 0, "YES");
    Painter* after = editor.child(outer, 200, 200, 10, 10, "after");
    Painter* inside = editor.child(hidden, 20, 20, 10, 10, "inside");

    outer->setVisible(false, kAll, false);
    outer->setVisible(true, kAll, false);
    BOOST_TEST(!hidden->isVisible());
    BOOST_TEST(!inside->isVisible());
    BOOST_TEST(after->isVisible()); // the walk goes on past it

    hidden->setVisible(true, kAll, false);
    BOOST_TEST(hidden->isVisible());
    BOOST_TEST(inside->isVisible());

    // The skin is complete: hide-on-init panes hide again.
    hidden->receiveMessage(nullptr, 63, 0, nullptr);
    BOOST_TEST(!hidden->isVisible());
}

BOOST_AUTO_TEST_CASE(aboveOverlaysPane_holdsTheEditorModalWhileShown)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    pane->setProperty("isAboveOverlays", 0, "YES");
    TraceCapture capture;
    pane->setVisible(false, kAll, false);
    BOOST_TEST(editor.viewMan.getModalCount() == 0);
    pane->setVisible(true, kAll, false);
    BOOST_TEST(editor.viewMan.getModalCount() == 1);
    pane->setVisible(true, kAll, false); // no change, no count
    BOOST_TEST(editor.viewMan.getModalCount() == 1);
    pane->setVisible(false, kAll, false);
    BOOST_TEST(editor.viewMan.getModalCount() == 0);
    BOOST_TEST(capture.contains("Above Overlays setVisible"));
}

// --- collapsing ------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(collapsiblePane_givesItsHeightBackToTheParentAndTakesItAgain)
{
    Editor editor;
    LoggedPane* parent = editor.pane(0, 0, 300, 140, "parent");
    auto* pane = new LoggedPane(&editor.viewMan, QZ_Rect{0, 100, 300, 40});
    parent->addControl(pane, kAll, false);
    pane->makeCollapsible(true);

    pane->setLayerName(0, "-");
    BOOST_TEST(parent->getBounds().h == 100.0f);
    BOOST_TEST(pane->isCollapsed());
    pane->setLayerName(0, "-");
    BOOST_TEST(parent->getBounds().h == 100.0f);
    pane->setLayerName(0, "Open");
    BOOST_TEST(parent->getBounds().h == 140.0f);
    BOOST_TEST(!pane->isCollapsed());

    // The rule also runs for the "layer" property of the current layer, and a collapsed pane
    // paints nothing of its own.
    pane->setProperty("layer", 0, "-");
    BOOST_TEST(parent->getBounds().h == 100.0f);
    pane->setColour(editor.viewMan.getColour(nullptr), 0);
    auto& log = editor.viewMan.context.log;
    log.clear();
    pane->QZ_View_Pane::draw(&editor.viewMan.context);
    BOOST_TEST(log.empty());
}

// --- messages ---------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(highlightMessage_withAHighlightColour_marksTheLayerWithoutSwitchingToLayerZero)
{
    Editor editor;
    LoggedPane* pane = threeLayers(editor);
    pane->setLayer(1);
    auto* colour = new QZ_Colour(&editor.viewMan, "hi", 0xff0000ffu);
    editor.viewMan.addColour(colour);
    pane->setColour(colour, 2);
    char a[] = "A";
    pane->receiveMessage(nullptr, 66, 1, a);
    BOOST_TEST(pane->getHighlightLayer() == 1);
    BOOST_TEST(pane->getCurrentLayer() == 1);
    pane->receiveMessage(nullptr, 66, 0, a);
    BOOST_TEST(pane->getHighlightLayer() == 32);
    char c[] = "C";
    pane->receiveMessage(nullptr, 66, 1, c);
    BOOST_TEST(pane->getHighlightLayer() == 2);
    BOOST_TEST(pane->getCurrentLayer() == 2);
}

BOOST_AUTO_TEST_CASE(highlightMessage_withoutAColour_switchesToTheNamedLayer_andAHiddenPaneAsksToBeRevealed)
{
    Editor editor;
    LoggedPane* outer = threeLayers(editor);
    auto* inner = new LoggedPane(&editor.viewMan, QZ_Rect{110, 110, 50, 50});
    outer->addControl(inner, 0x2u, false); // on outer's layer "B"
    inner->setProperty("layer", 1, "deep");
    BOOST_TEST(!inner->isVisible());
    char deep[] = "deep";
    inner->receiveMessage(nullptr, 66, 0, deep); // value 0: nothing
    BOOST_TEST(inner->getCurrentLayer() == 0);
    inner->receiveMessage(nullptr, 66, 1, deep);
    BOOST_TEST(inner->getCurrentLayer() == 1);
    BOOST_TEST(outer->getCurrentLayer() == 1);
    BOOST_TEST(inner->isVisible());
}

BOOST_AUTO_TEST_CASE(revealRequest_refusesToHideTheFocusControl)
{
    Editor editor;
    LoggedPane* pane = threeLayers(editor);
    Painter* onA = editor.child(pane, 110, 110, 10, 10, "a");
    auto* onC = new Painter(&editor.viewMan, QZ_Rect{120, 120, 10, 10}, "c");
    pane->addControl(onC, 0x4u, false);
    editor.viewMan.setFocus(onA);
    TraceCapture capture;
    pane->receiveMessage(onC, 87, 0, nullptr);
    BOOST_TEST(pane->getCurrentLayer() == 0);
    BOOST_TEST(capture.contains("Can not switch layer because current control would become invisible"));
    editor.viewMan.setFocus(nullptr);
    pane->receiveMessage(onC, 87, 0, nullptr);
    BOOST_TEST(pane->getCurrentLayer() == 2);
}

BOOST_AUTO_TEST_CASE(embedMessage_movesTheSenderIntoThePaneOnTheGivenLayers)
{
    Editor editor;
    LoggedPane* pane = threeLayers(editor);
    Painter* loose = editor.child(editor.root, 40, 40, 10, 10, "loose");
    pane->receiveMessage(loose, 52, 0x2, nullptr);
    BOOST_TEST(loose->getParent() == pane);
    BOOST_TEST(loose->getLayerMask() == 0x2u);
    BOOST_TEST(loose->getBounds().x == 40.0f); // not relative
    BOOST_TEST(!loose->isVisible());
    // Never into itself.
    pane->receiveMessage(pane, 52, 0x1, nullptr);
    BOOST_TEST(pane->getParent() == editor.root);
}

// --- properties and skin lines ---------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(newPane_writesExactlyBlendModeRadiusAndAboveOverlays)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    const std::string text = written([&](std::FILE* f) { pane->writeProperties(f); });
    BOOST_TEST(text == "\nPROPERTY control='P' name='BlendMode' id='0' value='normal'"
                       "\nPROPERTY control='P' name='Radius' id='0' value='12.00'"
                       "\nPROPERTY control='P' name='isAboveOverlays' id='0' value='NO'");
}

BOOST_AUTO_TEST_CASE(writeControl_addsLayersTheirGraphicsAndTheFlags)
{
    Editor editor;
    LoggedPane* pane = threeLayers(editor);
    auto* graphic = new ControlDoubles::TestGraphic(&editor.viewMan, "stripes", 10, 10);
    editor.viewMan.addGraphic(graphic);
    pane->setProperty("graphics", 2, "stripes");
    BOOST_TEST(pane->getLayerGraphic(2) == graphic);
    for (const char* flag : {"movable", "hideOnInit", "RackMember", "clickThrough", "disableStandardMenu"})
        pane->setProperty(flag, 0, "YES");
    pane->setProperty("movable", 0, "NO"); // only YES changes a flag
    BOOST_TEST(pane->isMovable());

    const std::string text = written([&](std::FILE* f) { pane->writeControl(f); });
    const std::string tail = "\nPROPERTY control='P' name='layer' id='0' value='A'"
                             "\nPROPERTY control='P' name='layer' id='1' value='B'"
                             "\nPROPERTY control='P' name='layer' id='2' value='C'"
                             "\nPROPERTY control='P' name='graphics' id='2' value='stripes'"
                             "\nPROPERTY control='P' name='movable' id='0' value='YES'"
                             "\nPROPERTY control='P' name='hideOnInit' id='0' value='YES'"
                             "\nPROPERTY control='P' name='RackMember' id='0' value='YES'"
                             "\nPROPERTY control='P' name='clickThrough' id='0' value='YES'"
                             "\nPROPERTY control='P' name='disableStandardMenu' id='0' value='YES'";
    BOOST_TEST(TestSupport::endsWith(text, tail));
    BOOST_TEST(text.find("CONTROL type='Pane' name='P'") != std::string::npos);
    // The base writes the one visible graphic slot.
    BOOST_TEST(count(text, "name='graphics'") == 2);
}

BOOST_AUTO_TEST_CASE(cacheAndBackgroundSwitches_areReadOnlyFromNo)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    pane->setProperty("OScache", 0, "YES");
    pane->setProperty("FxOnback", 0, "maybe");
    BOOST_TEST((pane->isKeepingOffscreenCached() && pane->hasFiltersOnBackground()));
    pane->setProperty("OScache", 0, "NO");
    pane->setProperty("FxOnback", 0, "NO");
    BOOST_TEST((!pane->isKeepingOffscreenCached() && !pane->hasFiltersOnBackground()));
    pane->setProperty("BlendMode", 0, "multiply");
    BOOST_TEST(pane->getBlendMode() == 2);
    pane->setProperty("Z Layer", 0, "3");
    BOOST_TEST(pane->getOverlayLevel() == 3);
}

BOOST_AUTO_TEST_CASE(clone_copiesTheLayersTheirNamesRackMembershipAndCollapsing)
{
    Editor editor;
    LoggedPane* pane = threeLayers(editor);
    pane->setProperty("RackMember", 0, "YES");
    pane->setProperty("movable", 0, "YES");
    pane->makeCollapsible(true);
    auto* copy = dynamic_cast<QZ_View_Pane*>(pane->clone(false, nullptr, 10, 0));
    BOOST_REQUIRE(copy);
    BOOST_TEST(copy->getNumLayers() == 3);
    BOOST_TEST(std::string(copy->getLayerName(0)) == "A");
    BOOST_TEST(std::string(copy->getLayerName(2)) == "C");
    BOOST_TEST(copy->isRackMember());
    BOOST_TEST(copy->isCollapsible());
    BOOST_TEST(!copy->isMovable());
    BOOST_TEST(copy->getBounds().x == 110.0f);
    BOOST_TEST(copy->getParent() == editor.root);
}

// --- mouse ---------------------------------------------------------------------------------------------------

BOOST_DATA_TEST_CASE(movablePane_staysInsideItsParent,
                     bdata::make({QZ_Point{400, 0}, QZ_Point{-400, 0}, QZ_Point{0, 400}, QZ_Point{20.4f, 5.6f}}) ^
                         bdata::make({QZ_Point{200, 50}, QZ_Point{0, 50}, QZ_Point{100, 100}, QZ_Point{120, 56}}),
                     move, expected)
{
    Editor editor;
    LoggedPane* parent = editor.pane(0, 0, 300, 200, "parent");
    auto* pane = new LoggedPane(&editor.viewMan, QZ_Rect{100, 50, 100, 100});
    parent->addControl(pane, kAll, false);
    pane->setProperty("movable", 0, "YES");
    BOOST_TEST(pane->mouseDown(QZ_Point{150, 100}, 0));
    BOOST_TEST(editor.viewMan.getOverlayIndex(pane) >= 0);
    pane->mouseDrag(QZ_Point{150 + move.x, 100 + move.y});
    BOOST_TEST(pane->getBounds().x == expected.x);
    BOOST_TEST(pane->getBounds().y == expected.y);
}

BOOST_AUTO_TEST_CASE(rackMember_movesPastTheNearestVisibleSiblingFromItsTopOrBottomBand)
{
    Editor editor;
    LoggedPane* rack = editor.pane(0, 0, 300, 600, "rack");
    std::vector<LoggedPane*> units;
    for (int i = 0; i < 4; ++i)
    {
        auto* unit = new LoggedPane(&editor.viewMan, QZ_Rect{0, 100.0f * i, 300, 100});
        unit->setName(("u" + std::to_string(i)).c_str());
        rack->addControl(unit, kAll, false);
        unit->setProperty("RackMember", 0, "YES");
        units.push_back(unit);
    }
    units[1]->setVisible(false, kAll, false);
    const auto order = [&] {
        std::string text;
        for (QZ_Tree* n = rack->getFirstChild(); n; n = n->getNext())
            text += static_cast<QZ_ViewControl*>(n)->getName();
        return text;
    };
    // 6 px below the top of u2: before u0, passing the hidden u1.
    BOOST_TEST(!units[2]->mouseDown(QZ_Point{10, 206}, 0));
    BOOST_TEST(order() == "u2u0u1u3");
    // 6 px above the bottom of u0 (y 0..100): after u3.
    BOOST_TEST(!units[0]->mouseDown(QZ_Point{10, 94}, 0));
    BOOST_TEST(order() == "u2u1u3u0");
    // The middle of a unit changes nothing.
    units[3]->mouseDown(QZ_Point{10, 350}, 0);
    BOOST_TEST(order() == "u2u1u3u0");
}

BOOST_AUTO_TEST_CASE(pagePane_switchesTheHostPage_andOtherPressesGoToTheParent)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    pane->setLayerName(0, "#page3");
    pane->mouseDown(QZ_Point{10, 10}, 0);
    pane->setLayerName(0, "#page0");
    pane->mouseDown(QZ_Point{10, 10}, 0);
    BOOST_TEST(editor.core.pages == std::vector<int>{3});
    // The root (a probe) does not take the press, so neither does the pane.
    BOOST_TEST(!pane->mouseDown(QZ_Point{10, 10}, 0));
    pane->setProperty("disableStandardMenu", 0, "YES");
    BOOST_TEST(!pane->mouseDown(QZ_Point{10, 10}, 0x2));
}

BOOST_AUTO_TEST_CASE(clickThroughPane_passesClicksOnItsOwnAreaToTheControlBelow_butItsChildrenTakeThem)
{
    Editor editor;
    Painter* below = editor.child(editor.root, 0, 0, 300, 300, "below");
    LoggedPane* pane = editor.pane(50, 50, 200, 200);
    Painter* button = editor.child(pane, 60, 60, 20, 20, "button");
    BOOST_TEST(editor.root->getControlInPoint(QZ_Point{150, 150}, false, nullptr) == pane);
    pane->setProperty("clickThrough", 0, "YES");
    BOOST_TEST(editor.root->getControlInPoint(QZ_Point{150, 150}, false, nullptr) == below);
    BOOST_TEST(editor.root->getControlInPoint(QZ_Point{65, 65}, false, nullptr) == button);
    // The editor still reaches the pane itself.
    pane->setEditMode(true);
    BOOST_TEST(editor.root->getControlInPoint(QZ_Point{150, 150}, false, nullptr) == pane);
}

// The text input writes maxLength characters and a terminator: 31 fit the 32-byte name.
BOOST_AUTO_TEST_CASE(doubleClickInEditMode_renamesThePaneThroughTheTextInput)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    pane->mouseDoubleClick(QZ_Point{10, 10}, 0);
    BOOST_TEST(editor.viewMan.getTextInputControl() == nullptr);
    pane->setEditMode(true);
    pane->mouseDoubleClick(QZ_Point{10, 10}, 0);
    BOOST_TEST(editor.viewMan.getTextInputControl() == pane);
    BOOST_TEST(editor.viewMan.getTextInputMaxLength() == 31);
    const void* text = editor.viewMan.getTextInputText();
    BOOST_TEST(text == static_cast<const void*>(pane->getName()));
    BOOST_TEST(editor.viewMan.getTextInputValue() == nullptr);
    editor.viewMan.abortTextInput();
}

// --- the pane's own paint ---------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(background_fillsWithoutGraphic_framesWithTheBorder_andHighlights)
{
    Editor editor;
    LoggedPane* pane = editor.pane(10, 20, 100, 50);
    auto* back = new QZ_Colour(&editor.viewMan, "back", 0x112233ffu);
    auto* border = new QZ_Colour(&editor.viewMan, "border", 0x445566ffu);
    auto* hi = new QZ_Colour(&editor.viewMan, "hi", 0xff0000ffu);
    for (QZ_Colour* c : {back, border, hi})
        editor.viewMan.addColour(c);
    pane->setColour(back, 0);
    pane->setColour(border, 1);
    auto& log = editor.viewMan.context.log;

    log.clear();
    pane->QZ_View_Pane::draw(&editor.viewMan.context);
    BOOST_TEST(log == (std::vector<std::string>{"paint back", "fillRect 10 20 100 50", "paint border",
                                                "strokeRect 10.5 20.5 99 49 w0"}),
               boost::test_tools::per_element());

    // Inset, and a highlight with radius 0 fills with the highlight colour.
    pane->setProperty("Inset", 0, "2");
    pane->setProperty("Radius", 0, "0");
    pane->setColour(hi, 2);
    pane->highlightLayer = 0;
    log.clear();
    pane->QZ_View_Pane::draw(&editor.viewMan.context);
    BOOST_TEST(log.at(0) == "paint hi");
    BOOST_TEST(log.at(1) == "fillRect 12 22 96 46");

    // A layer graphic replaces the fill and the frame.
    auto* graphic = new ControlDoubles::TestGraphic(&editor.viewMan, "face", 10, 10);
    editor.viewMan.addGraphic(graphic);
    pane->highlightLayer = 32;
    pane->setGraphic(graphic, 7); // the index is ignored: the current layer's graphic
    BOOST_TEST(pane->getLayerGraphic(0) == graphic);
    log.clear();
    drawLog().clear();
    pane->QZ_View_Pane::draw(&editor.viewMan.context);
    BOOST_TEST(log.empty());
    BOOST_TEST(drawLog() == std::vector<std::string>{"graphic face 12 22 96 46 1.000000"});
}

BOOST_AUTO_TEST_CASE(editOverlay_namesTheLayerInEditModeOnly)
{
    Editor editor;
    LoggedPane* pane = threeLayers(editor);
    pane->setLayer(1);
    auto& log = editor.viewMan.context.log;
    log.clear();
    pane->drawEditOverlay(&editor.viewMan.context);
    BOOST_TEST(log.empty());
    pane->setEditMode(true);
    pane->drawEditOverlay(&editor.viewMan.context);
    BOOST_TEST(log.back() == "drawText P - Layer 2 100 100 200 200 1 0");
}

BOOST_AUTO_TEST_SUITE_END()
