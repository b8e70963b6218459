// The composite view: composition of layers (alpha, mask modes, hidden layers, effects), the
// "comp" graphic and its redraw message, children that draw edit frames only, menus, the
// inspector bindings and the skin lines.
#include "ControlDoubles.h"
#include "PaneTestSupport.h"
#include "QZ_CompositeGraphic.h"
#include "QZ_CompositeView.h"
#include "QZ_MenuItem.h"
#include "QZ_Pixel.h"
#include "QZ_STD_text.h"
#include "QZ_View_EditMenus.h"
#include "QZ_View_Label.h"
#include "QZ_View_Rack.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <ostream>
#include <string>
#include <vector>

using ControlDoubles::ProbeControl;
using TestSupport::TraceCapture;

namespace
{
constexpr std::uint32_t kAll = QZ_ViewControl::kAllLayers;
const QZ_Pixel kRed{255, 0, 0, 255};
const QZ_Pixel kGreen{0, 255, 0, 255};
const QZ_Pixel kBlue{0, 0, 255, 255};

// Images are plain contexts with pixels, so composition is checked pixel by pixel.
class ImageViewMan : public PaneTest::PaneViewMan
{
public:
    using PaneViewMan::PaneViewMan;
    QZ_Context* createOffScreenContext(const QZ_Rect& rect) override
    {
        auto* image = new QZ_Context();
        image->setSize(static_cast<int>(rect.w), static_cast<int>(rect.h));
        return image;
    }
};

// Sets the pixels of an editor area in whatever image it draws into.
class PixelPainter : public ProbeControl
{
public:
    PixelPainter(QZ_ViewMan* v, const QZ_Rect& area, QZ_Pixel c) : ProbeControl(v, area, "painter"), colour(c) {}
    void draw(QZ_Context* context) override
    {
        ++paints;
        const QZ_Rect& b = getBounds();
        for (int y = 0; y < static_cast<int>(b.h); ++y)
            for (int x = 0; x < static_cast<int>(b.w); ++x)
                context->setPixel(static_cast<int>(b.x + context->getOriginX()) + x,
                                  static_cast<int>(b.y + context->getOriginY()) + y, colour);
    }
    QZ_Pixel colour;
    int paints = 0;
};

// A view of 40 x 30 at (10, 20); painters take view-local areas.
struct CompositeEditor
{
    FakeViewInterface core;
    ImageViewMan viewMan{&core};
    ProbeControl* root = viewMan.makeRoot(500, 500);
    QZ_CompositeView* view = nullptr;

    CompositeEditor()
    {
        view = new QZ_CompositeView(&viewMan, QZ_Rect{10, 20, 40, 30});
        root->addControl(view, kAll, false);
        view->setEditMode(false);
    }
    PixelPainter* paint(int layer, float u, float v, float w, float h, QZ_Pixel colour)
    {
        auto* painter = new PixelPainter(&viewMan, QZ_Rect{10 + u, 20 + v, w, h}, colour);
        view->addControl(painter, 1u << layer, false);
        return painter;
    }
    void layers(int n)
    {
        for (int i = 1; i < n; ++i)
            view->setProperty("layer", i, ("L" + std::to_string(i)).c_str());
    }
    QZ_Pixel at(int u, int v) { return view->getOffScreenContext()->getPixel(u, v); }
};

// Masking scales by (mask * amount) / 65536 and so loses a step at full strength.
bool isNearly(QZ_Pixel p, QZ_Pixel q)
{
    const auto near = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
    return near(p.r, q.r) && near(p.g, q.g) && near(p.b, q.b) && near(p.a, q.a);
}

std::string written(QZ_ViewControl* control)
{
    return PaneTest::written([control](std::FILE* f) { control->writeControl(f); });
}
} // namespace

std::ostream& operator<<(std::ostream& out, const QZ_Pixel& p)
{
    return out << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a);
}

BOOST_AUTO_TEST_SUITE(QZ_CompositeViewSuite)

BOOST_AUTO_TEST_CASE(newView_hasOneLayerFourImagesOfItsSizeAndAPlaceholder)
{
    CompositeEditor e;
    BOOST_TEST(std::string(e.view->getName()) == "CompositeView " + std::to_string(e.view->getObjectId()));
    BOOST_TEST(e.view->isContainer());
    BOOST_TEST(e.view->getNumLayers() == 1);
    BOOST_TEST(std::string(e.view->getLayerName(0)) == "Layer 1");
    BOOST_TEST(std::string(e.view->getLayerName(31)) == "Layer 32");
    BOOST_TEST(e.view->getLayerName(32) == nullptr);
    BOOST_TEST(e.view->getOffScreenContext()->getWidth() == 40);
    BOOST_TEST(e.view->getMaskImage()->getHeight() == 30);
    BOOST_TEST(e.view->hasTimer());
    BOOST_TEST(e.view->getLayer(0)->alpha == 100);
}

BOOST_AUTO_TEST_CASE(aNormalLayerLandsAtItsPlaceInTheComposite)
{
    CompositeEditor e;
    e.paint(0, 5, 5, 10, 10, kRed);
    e.view->composeLayers();
    BOOST_TEST(e.at(5, 5) == kRed);
    BOOST_TEST(e.at(14, 14) == kRed);
    BOOST_TEST(e.at(15, 15).a == 0);
}

// Layer 0 has alpha 0: it neither shows nor masks, so the "masked" layer after it has no
// mask to show through.
BOOST_AUTO_TEST_CASE(aLayerWithAlphaZeroAddsNothingNotEvenToTheMask)
{
    CompositeEditor e;
    e.layers(2);
    auto* hidden = e.paint(0, 0, 0, 40, 30, kRed);
    e.paint(1, 0, 0, 40, 30, kBlue);
    e.view->getLayer(0)->alpha = 0;
    e.view->getLayer(1)->maskMode = QZ_CompositeView::kMaskMasked;
    e.view->composeLayers();
    BOOST_TEST(e.at(20, 15).a == 0);
    BOOST_TEST(e.view->getMaskImage()->getPixel(20, 15).a == 0);
    BOOST_TEST(hidden->paints == 0);
}

BOOST_AUTO_TEST_CASE(maskedOnLayerZeroOnlyFadesIt)
{
    CompositeEditor e;
    e.paint(0, 0, 0, 40, 30, kRed);
    e.view->getLayer(0)->maskMode = QZ_CompositeView::kMaskMasked;
    e.view->getLayer(0)->alpha = 50;
    e.view->composeLayers();
    const QZ_Pixel p = e.at(20, 15);
    BOOST_TEST(p.a >= 120);
    BOOST_TEST(p.a <= 130);
}

// A "mask only" layer is never visible but masks the "masked" layers after it.
BOOST_AUTO_TEST_CASE(aMaskOnlyLayerMasksTheFollowingLayers)
{
    CompositeEditor e;
    e.layers(2);
    e.paint(0, 0, 0, 20, 30, kGreen);
    e.paint(1, 0, 0, 40, 30, kBlue);
    e.view->getLayer(0)->maskMode = QZ_CompositeView::kMaskOnly;
    e.view->getLayer(1)->maskMode = QZ_CompositeView::kMaskMasked;
    e.view->composeLayers();
    BOOST_TEST(isNearly(e.at(5, 5), kBlue));
    BOOST_TEST(e.at(30, 5).a == 0);
}

BOOST_AUTO_TEST_CASE(aHiddenLayerIsSkippedAndTheMaskComesFromTheLastVisibleOne)
{
    CompositeEditor e;
    e.layers(3);
    e.paint(0, 0, 0, 20, 30, kGreen);
    auto* skipped = e.paint(1, 0, 0, 40, 30, kRed);
    e.paint(2, 0, 0, 40, 30, kBlue);
    e.view->getLayer(1)->hidden = 1;
    e.view->getLayer(2)->maskMode = QZ_CompositeView::kMaskMasked;
    e.view->composeLayers();
    BOOST_TEST(skipped->paints == 0);
    BOOST_TEST(isNearly(e.at(5, 5), kBlue));
    BOOST_TEST(e.at(30, 5).a == 0);
}

// Offsets of 50 % move the shadow 5 pixels right and down; under the layer there is none.
BOOST_AUTO_TEST_CASE(theShadowEffectAtHalfOffsetMovesTheShadowFivePixels)
{
    CompositeEditor e;
    e.paint(0, 5, 5, 10, 10, kRed);
    QZ_CompositeView::Layer* L = e.view->getLayer(0);
    L->fxType[0] = QZ_CompositeView::kFxShadow;
    L->fxParam[0][1] = 50;
    L->fxParam[0][2] = 50;
    L->fxParam[0][3] = 100;
    e.view->composeLayers();
    const QZ_Pixel shadow = e.at(17, 17);
    BOOST_TEST(shadow.a >= 250);
    BOOST_TEST(shadow.r == 0);
    BOOST_TEST(e.at(19, 19).a >= 250);
    BOOST_TEST(e.at(20, 20).a == 0);
    BOOST_TEST(e.at(9, 9) == kRed);
    BOOST_TEST(e.at(12, 18).a >= 250); // below the layer, inside the moved silhouette
    BOOST_TEST(e.at(8, 3).a == 0);
}

struct EffectRow
{
    int effect;
};
std::ostream& operator<<(std::ostream& out, const EffectRow& row)
{
    return out << QZ_CompositeView::kEffectNames[row.effect];
}
const EffectRow kEffectRows[] = {{2}, {3}, {4}, {5}, {6}, {7}};

// Every effect works on the layer image in place and keeps the layer where it is.
BOOST_DATA_TEST_CASE(everyEffectKeepsTheLayerInsideTheComposite, kEffectRows, row)
{
    CompositeEditor e;
    e.paint(0, 5, 5, 20, 20, QZ_Pixel{200, 100, 50, 255});
    QZ_CompositeView::Layer* L = e.view->getLayer(0);
    L->fxType[0] = row.effect;
    for (int j = 0; j < 4; ++j)
        L->fxParam[0][j] = 50;
    e.view->composeLayers();
    BOOST_TEST(e.at(15, 15).a > 0);
    BOOST_TEST(e.at(39, 0).a == 0);
}

// --- the graphic ----------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(compositeGraphic_isMadeBoundAndNamed)
{
    CompositeEditor e;
    e.view->setProperty("CompositeGraphic", 0, "Comp1");
    auto* graphic = dynamic_cast<QZ_CompositeGraphic*>(e.viewMan.getGraphic("Comp1"));
    BOOST_REQUIRE(graphic);
    BOOST_TEST(e.view->getCompositeGraphic() == graphic);
    BOOST_TEST(graphic->getView() == e.view);
    BOOST_TEST(std::string(graphic->getType()) == "comp");
    BOOST_TEST(graphic->getWidth() == 40.0f);
    BOOST_TEST(graphic->getHeight() == 30.0f);
}

// A name longer than the 32-byte field is cut to 31 characters.
BOOST_AUTO_TEST_CASE(compositeGraphic_aLongNameIsCutToTheField)
{
    TraceCapture capture;
    CompositeEditor e;
    const std::string longName(40, 'g');
    e.view->setProperty("CompositeGraphic", 0, longName.c_str());
    BOOST_TEST(std::string(e.view->getCompositeGraphicName()) == std::string(31, 'g'));
    BOOST_TEST(e.viewMan.getGraphic(std::string(31, 'g').c_str()) != nullptr);
    BOOST_TEST(capture.contains("cut to 31"));
}

BOOST_AUTO_TEST_CASE(compositeGraphic_aSkinGraphicOfThatNameIsBound)
{
    CompositeEditor e;
    auto* made = new QZ_CompositeGraphic(&e.viewMan, 0);
    made->setName("Shared");
    e.viewMan.addGraphic(made);
    e.view->setProperty("CompositeGraphic", 0, "Shared");
    BOOST_TEST(e.view->getCompositeGraphic() == made);
    BOOST_TEST(made->getView() == e.view);
}

BOOST_AUTO_TEST_CASE(compositeGraphic_aGraphicOfAnotherKindIsNotTaken)
{
    TraceCapture capture;
    CompositeEditor e;
    e.viewMan.addGraphic(new ControlDoubles::TestGraphic(&e.viewMan, "Picture", 10, 10));
    e.view->setProperty("CompositeGraphic", 0, "Picture");
    BOOST_TEST(e.view->getCompositeGraphic() == nullptr);
    BOOST_TEST(capture.contains("no composite graphic"));
}

// Each paint marks the view; the next tick tells the controls that show the graphic, once.
BOOST_AUTO_TEST_CASE(theCompGraphicRedrawsItsUsersThroughMessage47OnTheNextTick)
{
    CompositeEditor e;
    e.view->setProperty("CompositeGraphic", 0, "Comp1");
    auto* user = new ProbeControl(&e.viewMan, QZ_Rect{200, 200, 10, 10}, "user");
    e.root->addControl(user, kAll, false);
    QZ_Rect everything{0, 0, 500, 500};
    e.view->drawTree(&e.viewMan.context, &everything, true, false, false);
    BOOST_TEST(e.view->isDirty());
    user->heard.clear();
    e.view->timer();
    std::vector<void*> graphicsHeard;
    for (std::size_t i = 0; i < user->heard.size(); ++i)
        if (user->heard[i] == 47)
            graphicsHeard.push_back(user->heardData[i]);
    BOOST_TEST(graphicsHeard == (std::vector<void*>{e.view->getCompositeGraphic()}));
    user->heard.clear();
    e.view->timer();
    BOOST_TEST(user->heard.empty());
}

BOOST_AUTO_TEST_CASE(theGraphicAndTheViewForgetEachOther)
{
    {
        CompositeEditor e;
        // Another graphic heads the list, so the composite graphic can leave it.
        e.viewMan.addGraphic(new ControlDoubles::TestGraphic(&e.viewMan, "Head", 10, 10));
        e.view->setProperty("CompositeGraphic", 0, "Comp1");
        QZ_CompositeGraphic* graphic = e.view->getCompositeGraphic();
        graphic->unlink();
        delete graphic;
        BOOST_TEST(e.view->getCompositeGraphic() == nullptr);
    }
    {
        CompositeEditor e;
        e.view->setProperty("CompositeGraphic", 0, "Comp2");
        QZ_CompositeGraphic* graphic = e.view->getCompositeGraphic();
        e.view->unlink();
        delete e.view;
        BOOST_TEST(graphic->getView() == nullptr);
        e.viewMan.context.clearLog();
        graphic->draw(&e.viewMan.context, QZ_Rect{0, 0, 10, 10}, 1.0f); // draws nothing, safely
    }
}

BOOST_AUTO_TEST_CASE(boundsChanged_resizesTheImagesAndTheGraphic)
{
    CompositeEditor e;
    e.view->setProperty("CompositeGraphic", 0, "Comp1");
    e.view->setBounds(QZ_Rect{10, 20, 64, 48});
    e.view->boundsChanged();
    BOOST_TEST(e.view->getOffScreenContext()->getWidth() == 64);
    BOOST_TEST(e.view->getLayerImage()->getHeight() == 48);
    BOOST_TEST(e.view->getCompositeGraphic()->getWidth() == 64.0f);
}

// --- drawing in the tree -------------------------------------------------------------------------------------

// The children reach the editor only through the composite: in the tree they draw frames
// only. A rack among them keeps its clip paired in every frame.
BOOST_AUTO_TEST_CASE(drawTree_childrenDrawIntoTheLayerImageAndARackKeepsItsClipPaired)
{
    CompositeEditor e;
    auto* painter = e.paint(0, 0, 0, 10, 10, kRed);
    auto* rack = new QZ_View_Rack(&e.viewMan, QZ_Rect{10, 20, 40, 30});
    e.view->addControl(rack, 1u, false);
    QZ_Rect everything{0, 0, 500, 500};
    for (int frame = 0; frame < 12; ++frame)
    {
        e.view->drawTree(&e.viewMan.context, &everything, true, true, true);
        BOOST_TEST(e.viewMan.context.getClipDepth() == 0);
    }
    BOOST_TEST(e.viewMan.context.linesStartingWith("pushClip").size() == 12u);
    BOOST_TEST(painter->paints == 12); // once a frame, into the layer image only
    BOOST_TEST(e.at(5, 5) == kRed);
}

BOOST_AUTO_TEST_CASE(addControl_putsChildrenIntoTheCurrentLayer)
{
    CompositeEditor e;
    e.layers(3);
    e.view->setLayer(2);
    auto* child = new ProbeControl(&e.viewMan, QZ_Rect{10, 20, 5, 5}, "c");
    e.view->addControl(child, kAll, false);
    BOOST_TEST(child->getLayerMask() == 4u);
}

// Layer records and masks have 32 entries: ids beyond are refused with a trace.
BOOST_AUTO_TEST_CASE(layers_areCappedAt32)
{
    TraceCapture capture;
    CompositeEditor e;
    e.view->setProperty("layer", 31, "Last");
    BOOST_TEST(e.view->getNumLayers() == 32);
    e.view->addLayer();
    BOOST_TEST(e.view->getNumLayers() == 32);
    BOOST_TEST(capture.contains("32 layers already"));
    for (int id : {32, -1, 1000})
        e.view->setProperty("BlendMode", id, "multiply");
    e.view->setProperty("layer", 32, "TooFar");
    BOOST_TEST(capture.contains("refused"));
    BOOST_TEST(e.view->getNumLayers() == 32);
}

// --- skin lines -------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(writeControl_writesEveryLayersSettings)
{
    CompositeEditor e;
    e.view->setName("CV");
    e.view->setProperty("layer", 0, "Base");
    e.view->setProperty("layer", 1, "Top");
    e.view->setProperty("BlendMode", 1, "multiply");
    e.view->setProperty("MaskMode", 1, "cut out");
    e.view->setProperty("FX_2_type", 1, "blur");
    e.view->setProperty("FX_2_param_1", 1, "30");
    e.view->setProperty("rayDepth", 0, "3");
    e.view->setProperty("enable_diffuse", 0, "whatever");
    e.view->setProperty("CompositeGraphic", 0, "Pic");
    const std::string text = written(e.view);
    const std::string expected = "\nPROPERTY control='CV' name='layer' id='0' value='Base'"
                                 "\nPROPERTY control='CV' name='rayDepth' id='0' value='3'"
                                 "\nPROPERTY control='CV' name='enable_diffuse' id='0' value='YES'"
                                 "\nPROPERTY control='CV' name='layer' id='1' value='Top'"
                                 "\nPROPERTY control='CV' name='BlendMode' id='1' value='multiply'"
                                 "\nPROPERTY control='CV' name='MaskMode' id='1' value='cut out'"
                                 "\nPROPERTY control='CV' name='FX_2_type' id='1' value='blur'"
                                 "\nPROPERTY control='CV' name='FX_2_param_1' id='1' value='30'"
                                 "\nPROPERTY control='CV' name='FX_2_param_2' id='1' value='0'"
                                 "\nPROPERTY control='CV' name='FX_2_param_3' id='1' value='0'"
                                 "\nPROPERTY control='CV' name='FX_2_param_4' id='1' value='0'"
                                 "\nPROPERTY control='CV' name='CompositeGraphic' id='0' value='Pic'";
    BOOST_TEST(TestSupport::endsWith(text, expected));
}

struct ZeroRow
{
    const char* property;
    const char* first;
};
std::ostream& operator<<(std::ostream& out, const ZeroRow& row)
{
    return out << row.property;
}
const ZeroRow kZeroRows[] = {{"BlendMode", "screen"},   {"MaskMode", "behind"},   {"rayDepth", "4"},
                             {"oversampling", "2"},     {"FX_0_param_3", "70"},   {"FX_1_type", "bump"}};

// A 0 (or the name of value 0) read from the skin leaves the stored value as it was.
BOOST_DATA_TEST_CASE(setProperty_zeroFromTheSkinLeavesTheStoredValue, kZeroRows, row)
{
    CompositeEditor e;
    e.view->setProperty("FX_0_type", 0, "blur"); // parameters are written with their effect
    e.view->setProperty(row.property, 0, row.first);
    const std::string before = written(e.view);
    const std::string zero = std::string(row.property) == "BlendMode"  ? "selected"
                             : std::string(row.property) == "MaskMode" ? "normal"
                             : std::string(row.property) == "FX_1_type" ? "none"
                                                                          : "0";
    e.view->setProperty(row.property, 0, zero.c_str());
    BOOST_TEST(written(e.view) == before);
    BOOST_TEST(before.find(row.property) != std::string::npos);
}

// --- menus and renames -------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(renameLayer_opensTheTextInputWith31CharactersOnTheName)
{
    CompositeEditor e;
    QZ_MenuItem entry{"rename", 0, (4 << 16) | 5, nullptr, 0};
    BOOST_TEST(e.view->handleMenuCommand(nullptr, QZ_ViewControl::kEditMenuKind, 1, &entry));
    BOOST_TEST(e.viewMan.getTextInputMaxLength() == 31);
    BOOST_TEST(e.viewMan.getTextInputText() == e.view->getLayer(0)->name);
    BOOST_TEST(e.viewMan.getTextInputValue() == static_cast<void*>(e.view->getLayer(0)->name));
}

// The graphic's name comes from the text input; its answer (message 58) carries the field's
// whole address and makes the graphic.
BOOST_AUTO_TEST_CASE(addCompositeGraphic_makesTheGraphicWhenTheNameIsEntered)
{
    TraceCapture capture;
    CompositeEditor e;
    QZ_MenuItem entry{"add Composite Graphic", 0, (7 << 16) | 5, nullptr, 0};
    BOOST_TEST(e.view->handleMenuCommand(nullptr, QZ_ViewControl::kEditMenuKind, 1, &entry));
    BOOST_TEST(e.viewMan.getTextInputMaxLength() == 31);
    char* field = e.viewMan.getTextInputText();
    QZ_STD::Strncpy(field, "Entered", 32);
    e.view->receiveMessage(&e.viewMan, 58, 0, e.viewMan.getTextInputValue());
    BOOST_TEST(capture.contains("we gotta create a CompositeGrphic!"));
    BOOST_REQUIRE(e.view->getCompositeGraphic());
    BOOST_TEST(std::string(e.view->getCompositeGraphic()->getName()) == "Entered");
}

BOOST_AUTO_TEST_CASE(buildEditMenu_offersRenameShadowAndTheGraphicOnlyWhileThereIsNone)
{
    CompositeEditor e;
    e.view->buildEditMenu(QZ_Point{0, 0}, true);
    std::vector<std::string> lines = e.viewMan.menuLines();
    BOOST_TEST(lines.back() == "add Composite Graphic|70005|0");
    e.view->setProperty("CompositeGraphic", 0, "G");
    e.view->buildEditMenu(QZ_Point{0, 0}, true);
    lines = e.viewMan.menuLines();
    BOOST_TEST(lines.back() == "hasShadow|60005|0");
}

BOOST_AUTO_TEST_CASE(pressesGoToTheParentAndItsDragFollows)
{
    CompositeEditor e;
    BOOST_TEST(!e.view->mouseDown(QZ_Point{12, 22}, 0)); // the root probe takes nothing
    e.view->mouseDrag(QZ_Point{13, 23});
    e.view->mouseUp(QZ_Point{13, 23});
    BOOST_TEST(!e.view->keyDown('a', 0));
}

// --- the inspector ---------------------------------------------------------------------------------------------

namespace
{
QZ_View_EditMenus* field(CompositeEditor& e, QZ_ViewControl* parent, const char* text, float y)
{
    auto* f = new QZ_View_EditMenus(&e.viewMan, QZ_Rect{600, y, 80, 16});
    f->setName(text);
    parent->addControl(f, kAll, false);
    return f;
}
} // namespace

BOOST_AUTO_TEST_CASE(showInspector_bindsTheCurrentLayerAndShowsOneRackUnitPerLayer)
{
    CompositeEditor e;
    e.layers(2);
    auto* rack = new QZ_View_Rack(&e.viewMan, QZ_Rect{600, 0, 200, 400});
    rack->setName("*i*Comp_LayerRack");
    e.root->addControl(rack, kAll, false);
    for (int i = 0; i < 3; ++i)
        rack->setProperty("layer", i, ("Unit" + std::to_string(i)).c_str());
    QZ_View_EditMenus* nameField = field(e, e.root, "*i*CompLayerName", 500);
    QZ_View_EditMenus* maskField = field(e, e.root, "*i*CompLayerMask", 520);
    e.view->setLayer(1);
    BOOST_TEST(nameField->getTarget() == e.view);
    BOOST_TEST(nameField->getTextMaxLength() == 31);
    BOOST_TEST(maskField->getMaximum() == 5);
    BOOST_TEST((rack->getShownUnits() & 7u) == 3u);
}

BOOST_AUTO_TEST_CASE(showInspector_clonesALayerRowForEveryLayer)
{
    CompositeEditor e;
    auto* rowTemplate = new QZ_View_Pane(&e.viewMan, QZ_Rect{600, 0, 200, 20});
    rowTemplate->setName("*i*CompLayer_Pane1");
    e.root->addControl(rowTemplate, kAll, false);
    field(e, rowTemplate, "*i*Comp_LayerSelector1", 0);
    field(e, rowTemplate, "*i*CompLayer_Eye1", 0);
    e.view->setProperty("layer", 1, "Second");
    e.view->showInspector();
    auto* row = dynamic_cast<QZ_ViewControl*>(e.root->findObject("*i*CompLayer_Pane2"));
    BOOST_REQUIRE(row);
    BOOST_TEST(row->getLayerMask() == 1u);
    auto* selector = dynamic_cast<QZ_View_EditMenus*>(e.root->findObject("*i*Comp_LayerSelector2"));
    auto* eye = dynamic_cast<QZ_View_EditMenus*>(e.root->findObject("*i*CompLayer_Eye2"));
    BOOST_REQUIRE(selector);
    BOOST_REQUIRE(eye);
    BOOST_TEST(selector->getTarget() == e.view);
    BOOST_TEST(eye->getMaximum() == 1);
}

// The effect column: a row per slot, then a labelled row per parameter of its effect.
BOOST_AUTO_TEST_CASE(showInspector_laysOutTheEffectColumn)
{
    CompositeEditor e;
    auto* column = new QZ_View_Pane(&e.viewMan, QZ_Rect{600, 90, 200, 100});
    e.root->addControl(column, kAll, false);
    QZ_View_EditMenus* effect = field(e, column, "*i*CompFX1", 100);
    field(e, column, "*i*CompFX1_P1", 120);
    auto* label = new QZ_View_Label(&e.viewMan, QZ_Rect{560, 120, 40, 16});
    label->setName("*Label_FX1_1");
    column->addControl(label, kAll, false);
    e.view->getLayer(0)->fxType[0] = QZ_CompositeView::kFxBlur;
    e.view->showInspector();
    BOOST_TEST(effect->getTarget() == e.view);
    const auto y = [&e](const char* text) {
        auto* c = dynamic_cast<QZ_ViewControl*>(e.root->findObject(text));
        return c ? c->getBounds().y : -1.0f;
    };
    BOOST_TEST(y("*i*CompFX1") == 100.0f);
    BOOST_TEST(y("*i*CompFX1_P1") == 120.0f);
    BOOST_TEST(y("*i*CompFX1_P2") == 140.0f);
    BOOST_TEST(y("*i*CompFX2") == 160.0f);
    BOOST_TEST(y("*i*CompFX4") == 200.0f);
    auto* second = dynamic_cast<QZ_View_Label*>(e.root->findObject("*Label_FX1_2"));
    BOOST_REQUIRE(second);
    BOOST_TEST(std::string(second->getText()) == "direction");
    BOOST_TEST(std::string(label->getText()) == "blur");
    BOOST_TEST(column->getBounds().h == 200.0f + 28.0f - 90.0f);
}

BOOST_AUTO_TEST_SUITE_END()
