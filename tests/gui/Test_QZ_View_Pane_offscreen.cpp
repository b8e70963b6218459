// Panes that paint through their offscreen image, and surfaces: which children go into the
// pane's image and which straight onto the editor's context, surfaces' sections, the cache,
// overlay panes, and the context's blend mode after a pane's pass.
#include "PaneTestSupport.h"
#include "QZ_PropertyDescriptor.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <limits>
#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;
using namespace PaneTest;
using TestSupport::TraceCapture;
using Log = std::vector<std::string>;

namespace
{
// A live offscreen pane "P" at (100, 50) of 200 x 100.
LoggedPane* offscreenPane(Editor& editor)
{
    LoggedPane* pane = editor.pane(100, 50, 200, 100);
    pane->setProperty("useOffscreen", 0, "YES");
    return pane;
}

QZ_View_Surface* surface(Editor& editor, QZ_ViewControl* pane, const char* text, const char* compositing,
                         const char* blend)
{
    auto* s = new QZ_View_Surface(&editor.viewMan, QZ_Rect{100, 50, 10, 10});
    s->setName(text);
    pane->addControl(s, kAll, false);
    s->setEditMode(false);
    s->setProperty("compositing", 0, compositing);
    s->setProperty("BlendMode", 0, blend);
    return s;
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_PaneOffscreenSuite)

BOOST_AUTO_TEST_CASE(filterAsThirdOfFiveChildren_filtersTheBackgroundAndTheFirstTwo_theRestDrawDirectly)
{
    Editor editor;
    LoggedPane* pane = offscreenPane(editor);
    editor.child(pane, 110, 60, 10, 10, "c1");
    editor.child(pane, 120, 60, 10, 10, "c2");
    editor.child(pane, 130, 60, 10, 10, "f3", QZ_GuiKind::kFilter);
    editor.child(pane, 140, 60, 10, 10, "c4");
    editor.child(pane, 150, 60, 10, 10, "c5");
    editor.paint(pane);
    BOOST_TEST(drawLog() == (Log{"P@P", "c1@P", "c2@P", "f3@P", "P into editor mode 1", "c4@editor", "c5@editor"}),
               boost::test_tools::per_element());
    BOOST_REQUIRE(pane->getOffScreenContext());
    BOOST_TEST(pane->getOffScreenContext()->getWidth() == 200);
    BOOST_TEST(pane->getOffScreenContext()->getOriginX() == -100.0f);
    BOOST_TEST(pane->getOffScreenContext()->getOriginY() == -50.0f);
}

BOOST_AUTO_TEST_CASE(withoutFiltersOnBackground_theBackgroundGoesUnderTheImageUnfiltered)
{
    Editor editor;
    LoggedPane* pane = offscreenPane(editor);
    pane->setProperty("FxOnback", 0, "NO");
    editor.child(pane, 110, 60, 10, 10, "c1");
    editor.child(pane, 130, 60, 10, 10, "light", QZ_GuiKind::k3D);
    editor.paint(pane);
    BOOST_TEST(drawLog() == (Log{"P@editor", "c1@P", "light@P", "P into editor mode 1"}),
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(cache_keepsTheImageUntilUncachedResizedOrDrawnInEditMode)
{
    Editor editor;
    LoggedPane* pane = offscreenPane(editor);
    editor.child(pane, 110, 60, 10, 10, "c1");
    editor.paint(pane);
    BOOST_TEST(pane->isCacheValid());

    // Cached: the children are not drawn again; the image is composited.
    editor.paint(pane);
    BOOST_TEST(drawLog() == (Log{"P into editor mode 1"}), boost::test_tools::per_element());

    pane->invalidateCache();
    editor.paint(pane);
    BOOST_TEST(drawLog() == (Log{"P@P", "c1@P", "P into editor mode 1"}), boost::test_tools::per_element());

    QZ_Rect grown{100, 50, 220, 100};
    pane->setBounds(grown);
    pane->boundsChanged();
    BOOST_TEST(!pane->isCacheValid());
    BOOST_TEST(pane->getOffScreenContext()->getWidth() == 220);
    editor.paint(pane);
    BOOST_TEST(drawLog().size() == 3u);

    // The editor always sees the pane drawn directly, and the cache is gone afterwards.
    pane->setEditMode(true);
    editor.paint(pane);
    BOOST_TEST(drawLog() == (Log{"P@editor", "c1@editor"}), boost::test_tools::per_element());
    BOOST_TEST(!pane->isCacheValid());
}

BOOST_AUTO_TEST_CASE(withoutKeepOffscreenCached_everyPassRedraws)
{
    Editor editor;
    LoggedPane* pane = offscreenPane(editor);
    pane->setProperty("keepOffscreenCached", 0, "NO");
    editor.child(pane, 110, 60, 10, 10, "c1");
    editor.paint(pane);
    editor.paint(pane);
    BOOST_TEST(drawLog() == (Log{"P@P", "c1@P", "P into editor mode 1"}), boost::test_tools::per_element());
    BOOST_TEST(!pane->isCacheValid());
}

BOOST_AUTO_TEST_CASE(hiddenOrOutsideTheDirtyArea_nothingIsDrawn)
{
    Editor editor;
    LoggedPane* pane = offscreenPane(editor);
    editor.child(pane, 110, 60, 10, 10, "c1");
    QZ_Rect away{0, 0, 99, 49};
    drawLog().clear();
    pane->drawTree(&editor.viewMan.context, &away, true, false, false);
    BOOST_TEST(drawLog().empty());
    QZ_Rect edge{0, 0, 100, 50}; // edges count
    pane->drawTree(&editor.viewMan.context, &edge, true, false, false);
    BOOST_TEST(!drawLog().empty());
    pane->setVisible(false, kAll, false);
    editor.paint(pane);
    BOOST_TEST(drawLog().empty());
}

BOOST_AUTO_TEST_CASE(liveDrawingSurface_compositesTheImageFirst_thenItsSectionDrawsDirectlyWithItsBlendMode)
{
    Editor editor;
    LoggedPane* pane = offscreenPane(editor);
    editor.child(pane, 110, 60, 10, 10, "c1");
    surface(editor, pane, "live", "live drawing", "screen");
    editor.child(pane, 120, 60, 10, 10, "c2");
    editor.viewMan.context.setBlendMode(4);
    editor.paint(pane);
    BOOST_TEST(drawLog() == (Log{"P@P", "c1@P", "P into editor mode 1", "c2@editor"}),
               boost::test_tools::per_element());
    BOOST_TEST(editor.viewMan.context.getBlendMode() == 4);
}

BOOST_AUTO_TEST_CASE(offscreenBufferSurface_collectsItsSection_andKeepsItCachedWhileThePaneIsCached)
{
    Editor editor;
    LoggedPane* pane = offscreenPane(editor);
    editor.child(pane, 110, 60, 10, 10, "c1");
    QZ_View_Surface* s = surface(editor, pane, "S", "offscreen buffer", "multiply");
    editor.child(pane, 120, 60, 10, 10, "c2");
    editor.paint(pane);
    BOOST_TEST(drawLog() == (Log{"P@P", "c1@P", "c2@image 2", "image 2 into P mode 2", "P into editor mode 1"}),
               boost::test_tools::per_element());
    BOOST_TEST(s->isCached());
    BOOST_TEST(pane->getOffScreenContext()->getBlendMode() == 1); // the composite restored it

    // A cached pane: the section is not redrawn, its cached image is still composited.
    editor.paint(pane);
    BOOST_TEST(drawLog() == (Log{"image 2 into editor mode 2", "P into editor mode 1"}),
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(switchBlendModeSurface_changesTheModeOfThePanesImageForTheFollowingChildren)
{
    Editor editor;
    LoggedPane* pane = offscreenPane(editor);
    surface(editor, pane, "S", "switch blendmode", "difference");
    editor.child(pane, 110, 60, 10, 10, "c1");
    editor.paint(pane);
    BOOST_TEST(pane->getOffScreenContext()->getBlendMode() == 9);
    BOOST_TEST(drawLog() == (Log{"P@P", "c1@P", "P into editor mode 1"}), boost::test_tools::per_element());
}

BOOST_DATA_TEST_CASE(editorBlendMode_isTheSameAfterThePanesPass, bdata::xrange(0, 11) * bdata::make({false, true}),
                     mode, offscreen)
{
    Editor editor;
    LoggedPane* pane = editor.pane(100, 50, 200, 100);
    if (offscreen)
        pane->setProperty("useOffscreen", 0, "YES");
    pane->blendMode = mode;
    surface(editor, pane, "live", "live drawing", "overlay");
    editor.viewMan.context.setBlendMode(3);
    editor.paint(pane);
    BOOST_TEST(editor.viewMan.context.getBlendMode() == 3);
}

BOOST_AUTO_TEST_CASE(overlayPane_isLeftToTheOverlayPass_andLeavesItAtLevelZero)
{
    Editor editor;
    LoggedPane* pane = editor.pane(100, 50, 200, 100);
    editor.child(pane, 110, 60, 10, 10, "c1");
    pane->setOverlayLevel(3);
    editor.paint(pane);
    BOOST_TEST(drawLog().empty());
    BOOST_TEST(editor.viewMan.getOverlayIndex(pane) >= 0);

    QZ_Rect r{0, 0, 1000, 1000};
    pane->drawOverlay(&editor.viewMan.context, &r);
    BOOST_TEST(drawLog() == (Log{"P@editor", "c1@editor"}), boost::test_tools::per_element());

    pane->setOverlayLevel(0);
    editor.paint(pane);
    BOOST_TEST(editor.viewMan.getOverlayIndex(pane) < 0);
    BOOST_TEST(drawLog() == (Log{"P@editor", "c1@editor"}), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(offscreenPane_namesItsImage_andTracesASecondRequest)
{
    Editor editor;
    LoggedPane* pane = offscreenPane(editor);
    TraceCapture capture;
    pane->boundsChanged();
    BOOST_REQUIRE(pane->getOffScreenContext());
    BOOST_TEST(std::string(pane->getOffScreenContext()->getName()) == "P");
    BOOST_TEST(capture.contains("P adding OffscreenContext"));
    QZ_Context* first = pane->getOffScreenContext();
    pane->addOffScreenContext();
    BOOST_TEST(capture.contains("ALERT! - There's a context already"));
    BOOST_TEST(pane->getOffScreenContext() == first);
    BOOST_TEST(editor.viewMan.imagesMade == 1);
}

BOOST_DATA_TEST_CASE(skinSizesThatAreNoImage_giveAnEmptyImage,
                     bdata::make({std::numeric_limits<float>::quiet_NaN(), -5.0f, 0.5f, 1e30f}) ^
                         bdata::make({0, 0, 0, QZ_View_Pane::kMaxImageSide}),
                     size, expected)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 10, 10);
    pane->setBounds(QZ_Rect{0, 0, size, 10});
    BOOST_TEST(QZ_View_Pane::pixelSize(size) == expected);
    if (expected < QZ_View_Pane::kMaxImageSide)
    {
        pane->setProperty("useOffscreen", 0, "YES");
        editor.paint(pane); // no crash, nothing out of bounds
        BOOST_TEST(pane->getOffScreenContext()->getWidth() == expected);
    }
}

// --- the surface ------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(surface_typeFlagsPropertiesAndItsImageOfTheParentsSize)
{
    Editor editor;
    TraceCapture capture;
    auto* s = new QZ_View_Surface(&editor.viewMan, QZ_Rect{0, 0, 32, 32});
    BOOST_TEST(std::string(s->getName()) == "Surface " + std::to_string(s->getObjectId()));
    BOOST_TEST(std::string(s->getControlTypeInfo()->typeName) == "Surface");
    BOOST_TEST((s->getFlags() & QZ_GuiKind::kSurface) != 0u);
    BOOST_TEST(std::string(s->getGraphicName(0)) == "SurfaceBackground");
    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    BOOST_TEST(s->getProperties(table) == 3);
    BOOST_TEST(std::string(table[1].name) == "compositing");

    s->addOffScreenContext();
    BOOST_TEST(capture.contains("QZ_View_Surface::addOffScreenContext() with parent NULL"));
    BOOST_TEST(s->getOffScreenContext() == nullptr);
    BOOST_TEST(s->getDrawBounds()->w == 32.0f);

    LoggedPane* pane = editor.pane(100, 50, 200, 100);
    pane->addControl(s, kAll, false);
    BOOST_TEST(s->getDrawBounds()->w == 200.0f);
    s->addOffScreenContext();
    BOOST_REQUIRE(s->getOffScreenContext());
    BOOST_TEST(s->getOffScreenContext()->getWidth() == 200);
    pane->setBounds(QZ_Rect{100, 60, 150, 80});
    s->boundsChanged();
    BOOST_TEST(s->getOffScreenContext()->getWidth() == 150);
    BOOST_TEST(s->getOffScreenContext()->getOriginY() == -60.0f);
}

BOOST_AUTO_TEST_CASE(surface_paintsItsBackgroundOverTheParentsArea)
{
    Editor editor;
    LoggedPane* pane = editor.pane(100, 50, 200, 100);
    auto* graphic = new ControlDoubles::TestGraphic(&editor.viewMan, "glass", 10, 10);
    editor.viewMan.addGraphic(graphic);
    QZ_View_Surface* s = surface(editor, pane, "S", "switch blendmode", "normal");
    s->setGraphic(graphic, 0);
    drawLog().clear();
    s->draw(&editor.viewMan.context);
    BOOST_TEST(drawLog() == (Log{"graphic glass 100 50 200 100 1.000000"}), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_SUITE_END()
