// The skin editor's shape view in a headless editor: its layout, the shapes it creates and
// selects, how drags on the parameter bar nudge parameters, how colour slots are set from its
// menu and through the editor's colour views, and what it draws.
#include "EditorHarness.h"
#include "EditorToolsRecording.h"
#include "QZ_Colour.h"
#include "QZ_RadialShapes.h"
#include "QZ_RectShapes.h"
#include "QZ_Shape.h"
#include "QZ_View_ColourView.h"
#include "QZ_View_ShapeView.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace bdata = boost::unit_test::data;
using EditorTest::EditorHarness;

namespace
{
constexpr int kContext = 2;

// A star that records the nudges it receives.
class RecordingStar : public QZ_ShapeStar
{
public:
    using QZ_ShapeStar::QZ_ShapeStar;
    void nudgeParameter(int index, float delta) override
    {
        nudges.emplace_back(index, delta);
        QZ_ShapeStar::nudgeParameter(index, delta);
    }
    std::vector<std::pair<int, float>> nudges;
};

// The view at (10, 10), 300 x 100: previews 84 square at x 10, 118 and 226; the bar at y 94.
// Colour views "*i*Col_Co1" and "*i*Col_Co2" stand for the editor's colour column.
struct ShapeEditor : EditorHarness
{
    ShapeEditor()
    {
        open("COLOUR name='Red' rgba='ff0000ff'\n"
             "COLOUR name='Blue' rgba='0000ffff'\n"
             "CONTROL type='ShapeEditView' name='SV' bounds='10 10 300 100'\n"
             "CONTROL type='ColourView' name='*i*Col_Co1' bounds='10 200 20 20'\n"
             "CONTROL type='ColourView' name='*i*Col_Co2' bounds='40 200 20 20'\n");
        view = find<QZ_View_ShapeView>("SV");
        BOOST_TEST_REQUIRE(view);
        for (const char* name : {"Red", "Blue"})
            viewMan->getColour(name)->setFlags(true, false, false);
        view->createLabel(0x1700);
    }
    void menu(int x, int y, const std::string& path)
    {
        advance(1000);
        chooseMenu(path);
        press(x, y);
        release(x, y);
    }
    RecordingStar* addStar()
    {
        auto* star = new RecordingStar(viewMan.get(), 0);
        star->setFlags(true, false, false);
        viewMan->addGraphic(star);
        return star;
    }
    std::string lastMenu() const { return menus.lastShown() ? menus.lastShown()->describe() : std::string(); }

    QZ_View_ShapeView* view = nullptr;
};

std::string rect(const QZ_Rect& r)
{
    return RecordingContext::rectText(&r);
}

struct KindCase
{
    const char* item;
    const char* className;
    int colours;
};
std::ostream& operator<<(std::ostream& out, const KindCase& c)
{
    return out << c.item;
}
const KindCase kKinds[] = {
    {"Circ Shape", typeid(QZ_ShapeCirc).name(), 9},       {"Ticks", typeid(QZ_ShapeTickRing).name(), 1},
    {"Rot Triangle", typeid(QZ_ShapeRotateTri).name(), 1}, {"Star Shape", typeid(QZ_ShapeStar).name(), 2},
    {"Rounded Rect", typeid(QZ_RoundRect).name(), 2},     {"Lolli Rect", typeid(QZ_LolliRect).name(), 4},
    {"Captioned Rect", typeid(QZ_CaptionRect).name(), 4},
};
} // namespace

BOOST_AUTO_TEST_SUITE(ShapeView)

BOOST_AUTO_TEST_CASE(previews_and_bar_follow_the_bounds)
{
    ShapeEditor editor;
    BOOST_TEST(rect(editor.view->getMinimumPreview()) == "10 10 84 84");
    BOOST_TEST(rect(editor.view->getCurrentPreview()) == "118 10 84 84");
    BOOST_TEST(rect(editor.view->getMaximumPreview()) == "226 10 84 84");
    BOOST_TEST(rect(editor.view->getParameterBar()) == "10 94 300 16");
    editor.view->growBy(0.0f, 0.0f, -100.0f, 100.0f, false);
    BOOST_TEST(rect(editor.view->getMinimumPreview()) == "10 10 184 184");
    BOOST_TEST(rect(editor.view->getCurrentPreview()) == "18 10 184 184");
    BOOST_TEST(rect(editor.view->getParameterBar()) == "10 194 200 16");
}

BOOST_DATA_TEST_CASE(create_new_makes_a_listed_mutable_shape_of_the_kind, bdata::make(kKinds), kind)
{
    ShapeEditor editor;
    editor.menu(100, 50, std::string("create new/") + kind.item);
    QZ_Shape* shape = editor.view->getShape();
    BOOST_TEST_REQUIRE(shape);
    BOOST_TEST(std::string(typeid(*shape).name()) == kind.className);
    BOOST_TEST(shape->getNumColours() == kind.colours);
    BOOST_TEST(shape->isListed());
    BOOST_TEST(shape->isMutable());
    BOOST_TEST(shape->getPathIndex() == 1);
    BOOST_TEST(editor.viewMan->getGraphic(shape->getName()) == shape);
    BOOST_TEST_REQUIRE(editor.view->getLabelText());
    BOOST_TEST(std::string(editor.view->getLabelText()) == shape->getName());
    BOOST_TEST(editor.view->getParameterCount() == shape->getNumParameters());
}

BOOST_AUTO_TEST_CASE(select_shape_lists_every_shape_of_the_skin)
{
    ShapeEditor editor;
    editor.menu(100, 50, "create new/Ticks");
    QZ_Shape* ticks = editor.view->getShape();
    editor.menu(100, 50, "create new/Lolli Rect");
    const std::string ticksName = ticks->getName();
    editor.menu(100, 50, "select shape/" + ticksName);
    BOOST_TEST(editor.view->getShape() == ticks);
    const std::string shown = editor.lastMenu();
    BOOST_TEST(shown.find("select shape >") != std::string::npos);
    BOOST_TEST(shown.find(ticksName) != std::string::npos);
    BOOST_TEST(shown.find("prefer native drawing") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(colour_slots_are_set_from_the_menu_and_shown_in_the_colour_views)
{
    ShapeEditor editor;
    RecordingStar* star = editor.addStar();
    editor.view->selectShape(star);
    const std::string slot = std::string(star->getName()) + "/colour 2/";
    editor.menu(100, 50, slot + "Red");
    BOOST_TEST(star->getColour(1) == editor.viewMan->getColour("Red"));
    auto* second = editor.find<QZ_View_ColourView>("*i*Col_Co2");
    BOOST_TEST_REQUIRE(second);
    BOOST_TEST(second->getEditedColour() == editor.viewMan->getColour("Red"));
    BOOST_TEST(second->getSourceControl() == editor.view);
    BOOST_TEST(second->getSourceSlot() == 1);

    // The colour view answers a choice with message 95: the shape takes it.
    editor.advance(1000);
    editor.chooseMenu("Blue");
    editor.press(50, 210, kContext);
    editor.release(50, 210);
    BOOST_TEST(star->getColour(1) == editor.viewMan->getColour("Blue"));

    editor.menu(100, 50, slot + "no colour");
    BOOST_TEST(star->getColour(1) == nullptr);
}

BOOST_AUTO_TEST_CASE(a_colour_answer_outside_the_shape_slots_is_ignored)
{
    ShapeEditor editor;
    RecordingStar* star = editor.addStar();
    editor.view->selectShape(star);
    QZ_Colour* red = editor.viewMan->getColour("Red");
    for (int slot : {-1, 2, 15, 16})
        editor.view->receiveMessage(nullptr, 95, slot, red);
    for (int i = 0; i < QZ_Shape::kNumColourSlots; ++i)
        BOOST_TEST(star->getColour(i) == nullptr);
    editor.view->receiveMessage(nullptr, 95, 0, red);
    BOOST_TEST(star->getColour(0) == red);
}

BOOST_AUTO_TEST_CASE(vertical_drags_on_a_bar_cell_nudge_that_parameter_by_the_pixels)
{
    ShapeEditor editor;
    RecordingStar* star = editor.addStar();
    editor.view->selectShape(star);
    const int count = editor.view->getParameterCount();
    BOOST_TEST_REQUIRE(count > 1);
    // The middle of the second cell.
    const int x = 10 + static_cast<int>((1.5f * 300.0f) / static_cast<float>(count));
    editor.advance(1000);
    editor.press(x, 100);
    BOOST_TEST(editor.view->getDraggedParameter() == 1);
    for (int y = 98; y >= 90; y -= 2)
        editor.drag(x, y);
    editor.release(x, 90);
    float up = 0.0f;
    for (const auto& [index, delta] : star->nudges)
    {
        BOOST_TEST(index == 1);
        up += delta;
    }
    BOOST_TEST(up == 10.0f);

    star->nudges.clear();
    editor.advance(1000);
    editor.press(x, 95);
    editor.drag(x, 99);
    editor.release(x, 105);
    float down = 0.0f;
    for (const auto& nudge : star->nudges)
        down += nudge.second;
    BOOST_TEST(down == -10.0f);
}

BOOST_AUTO_TEST_CASE(a_press_outside_the_bar_opens_the_menu)
{
    ShapeEditor editor;
    editor.menu(100, 50, "");
    BOOST_TEST(editor.view->getDraggedParameter() == -1);
    BOOST_TEST(editor.lastMenu().find("create new >") == 0u);
    // Without a shape the bar is no bar.
    editor.menu(100, 100, "");
    BOOST_TEST(editor.menus.shown().size() == 2u);
}

BOOST_AUTO_TEST_CASE(preview_size_listeners_resize_the_shape)
{
    ShapeEditor editor;
    RecordingStar* star = editor.addStar();
    editor.view->selectShape(star);
    float half = 0.5f;
    editor.view->listenerChanged(1, &half);
    BOOST_TEST(star->getWidth() == 50.0f);
    float full = 1.0f;
    editor.view->listenerChanged(2, &full);
    BOOST_TEST(star->getHeight() == 84.0f);
    float value = 0.25f;
    editor.view->listenerChanged(0, &value);
    BOOST_TEST(editor.view->getPreviewValue() == 0.25f);
}

BOOST_AUTO_TEST_CASE(draws_three_previews_and_the_parameter_cells)
{
    ShapeEditor editor;
    editor.menu(100, 50, "prefer native drawing");
    BOOST_TEST(editor.view->isNativeDrawingPreferred());
    EditorToolsRecording context;
    editor.view->draw(&context);
    BOOST_TEST(!context.linesStartingWith("drawText no shape selected 10 10 300 100 1 1").empty());

    RecordingStar* star = editor.addStar();
    editor.view->selectShape(star);
    context.clearLog();
    editor.view->draw(&context);
    const std::vector<std::string> frames = context.linesStartingWith("strokeRect");
    BOOST_TEST_REQUIRE(frames.size() >= 3u + static_cast<std::size_t>(editor.view->getParameterCount()));
    BOOST_TEST(frames[0] == "strokeRect 10 10 84 84 w1");
    BOOST_TEST(frames[1] == "strokeRect 226 10 84 84 w1");
    // Preview width and height 0: one fifth of the square.
    BOOST_TEST(frames[2] == "strokeRect 152 44 16 16 w1");
    const std::vector<std::string> labels = context.linesStartingWith("drawText");
    BOOST_TEST(labels.size() == static_cast<std::size_t>(editor.view->getParameterCount()));
}

BOOST_AUTO_TEST_CASE(draws_through_its_offscreen_image_by_default)
{
    ShapeEditor editor;
    editor.menu(100, 50, "create new/Circ Shape");
    editor.paint();
    BOOST_TEST(editor.savePng(editor.path("Images") + "shapeview.png"));
}

BOOST_AUTO_TEST_SUITE_END()
