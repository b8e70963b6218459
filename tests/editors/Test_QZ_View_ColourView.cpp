// The skin editor's colour view in a headless editor: how it shows, picks, creates and renames
// colours, what it tells other colour views and the control whose colour it edits, how bound
// sliders edit a colour, how the main editor lays out its sliders, and what it writes.
#include "EditorHarness.h"
#include "EditorToolsRecording.h"
#include "QZ_Colour.h"
#include "QZ_GuiMessage.h"
#include "QZ_View_ColourView.h"
#include "QZ_View_EditMenus.h"
#include "QZ_View_TreeGraph.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <string>

namespace bdata = boost::unit_test::data;
using EditorTest::EditorHarness;

namespace
{
constexpr int kContext = 2;

const std::string kColours = "COLOUR name='Red' rgba='ff0000ff'\n"
                             "COLOUR name='Blue' rgba='0000ffff'\n";

// Three views: "Swatch" unbound, "Main" the main editor inside its pane (with the slider
// template), "Bound" listening to a knob for red.
struct ColourEditor : EditorHarness
{
    explicit ColourEditor(const std::string& extra = std::string())
    {
        open(kColours +
             "CONTROL type='ColourView' name='Swatch' bounds='10 10 40 40'\n"
             "CONTROL type='Pane' name='ColPane' bounds='300 0 300 300'\n"
             "CONTROL type='ColourView' name='Main' bounds='12 36 100 100' parent='ColPane'\n"
             "PROPERTY control='Main' name='MainEditor' id='0' value='YES'\n"
             "CONTROL type='EditMenus' name='*i*ColSlider_1_1' bounds='124 36 120 16' parent='ColPane'\n"
             "CONTROL type='Knob' name='K' bounds='60 200 28 28'\n"
             "CONTROL type='ColourView' name='Bound' bounds='100 200 40 40'\n" +
             extra);
        swatch = find<QZ_View_ColourView>("Swatch");
        main = find<QZ_View_ColourView>("Main");
        bound = find<QZ_View_ColourView>("Bound");
        BOOST_TEST_REQUIRE(swatch);
        BOOST_TEST_REQUIRE(main);
        BOOST_TEST_REQUIRE(bound);
        knob = find("K");
        BOOST_TEST_REQUIRE(knob);
        // "Bound" listens to the knob for red.
        bound->setListener(0, knob->getPort(0));
        // The skin editor edits a skin whose colours are mutable.
        for (const char* name : {"Red", "Blue"})
            colour(name)->setFlags(true, false, false);
        for (QZ_ViewControl* view : {static_cast<QZ_ViewControl*>(swatch), static_cast<QZ_ViewControl*>(main)})
            view->createLabel(0x1700);
    }
    // A plain click, far enough in time from the last one not to be a double click.
    void click(int x, int y)
    {
        advance(1000);
        press(x, y);
        release(x, y);
    }
    QZ_Colour* colour(const char* name) { return viewMan->getColour(name); }
    // The context click opens the colour menu and picks the item.
    void menu(int x, int y, const std::string& path)
    {
        advance(1000);
        chooseMenu(path);
        press(x, y, kContext);
        release(x, y);
    }
    std::string lastMenu() const { return menus.lastShown() ? menus.lastShown()->describe() : std::string(); }

    QZ_View_ColourView* swatch = nullptr;
    QZ_View_ColourView* main = nullptr;
    QZ_View_ColourView* bound = nullptr;
    QZ_ViewControl* knob = nullptr;
};
} // namespace

BOOST_AUTO_TEST_SUITE(ColourView)

BOOST_AUTO_TEST_CASE(menu_lists_the_mutable_colours_and_a_choice_is_shown)
{
    ColourEditor editor;
    editor.menu(20, 20, "Blue");
    const std::string shown = editor.lastMenu();
    BOOST_TEST(shown.find("create new Colour") != std::string::npos);
    BOOST_TEST(shown.find("create new Gradient") != std::string::npos);
    BOOST_TEST(shown.find("Red") != std::string::npos);
    // Built-in colours are immutable and not offered; nothing is edited yet: no rename.
    BOOST_TEST(shown.find("Rename") == std::string::npos);
    BOOST_TEST(editor.swatch->getEditedColour() == editor.colour("Blue"));
    BOOST_TEST(std::string(editor.swatch->getLabelText() ? editor.swatch->getLabelText() : "") == "Blue");
    // An unbound view tells the main editor what it picked.
    BOOST_TEST(editor.main->getEditedColour() == editor.colour("Blue"));
}

BOOST_AUTO_TEST_CASE(plain_click_broadcasts_the_shown_colour_to_bound_and_main_views_only)
{
    ColourEditor editor("CONTROL type='ColourView' name='Other' bounds='10 60 40 40'\n"
                        "PROPERTY control='Swatch' name='editColour' id='0' value='Red'\n");
    auto* other = editor.find<QZ_View_ColourView>("Other");
    BOOST_TEST_REQUIRE(other);
    editor.click(20, 20);
    BOOST_TEST(editor.menus.shown().empty());
    BOOST_TEST(editor.main->getEditedColour() == editor.colour("Red"));
    BOOST_TEST(editor.bound->getEditedColour() == editor.colour("Red"));
    BOOST_TEST(other->getEditedColour() == nullptr);
}

BOOST_AUTO_TEST_CASE(create_new_gradient_is_white_with_a_second_element_at_the_far_end)
{
    ColourEditor editor;
    editor.menu(20, 20, "create new Gradient");
    QZ_Colour* gradient = editor.swatch->getEditedColour();
    BOOST_TEST_REQUIRE(gradient);
    BOOST_TEST(std::string(gradient->getName()).rfind("Gradient ", 0) == 0u);
    BOOST_TEST(editor.viewMan->getColour(gradient->getName()) == gradient);
    BOOST_TEST(gradient->getRGBA() == 0xFFFFFFFFu);
    BOOST_TEST_REQUIRE(gradient->getNumElements() == 2);
    QZ_Colour* element = gradient->getElement(1);
    BOOST_TEST(element->getLocation() == 1.0f);
    BOOST_TEST(element->isElementColour());

    editor.menu(20, 20, "add Gradient Element");
    BOOST_TEST(gradient->getNumElements() == 3);
    BOOST_TEST(gradient->getElement(2)->getLocation() == 1.0f);
}

BOOST_AUTO_TEST_CASE(create_new_colour_registers_it_and_answers_the_asking_control)
{
    ColourEditor editor("CONTROL type='TreeGraph' name='Asker' bounds='10 250 100 40'\n");
    auto* asker = editor.find<QZ_View_TreeGraph>("Asker");
    BOOST_TEST_REQUIRE(asker);
    // The tree graph asks for its third colour slot.
    editor.swatch->receiveMessage(asker, QZ_GuiMessage::kColourViewSelectColour, 2, nullptr);
    BOOST_TEST(editor.swatch->getSourceControl() == asker);
    BOOST_TEST(editor.swatch->getSourceSlot() == 2);
    editor.menu(20, 20, "Red");
    BOOST_TEST(asker->getColour(2) == editor.colour("Red"));

    editor.menu(20, 20, "create new Colour");
    QZ_Colour* made = editor.swatch->getEditedColour();
    BOOST_TEST_REQUIRE(made);
    BOOST_TEST(std::string(made->getName()).rfind("Colour ", 0) == 0u);
    BOOST_TEST(asker->getColour(2) == made);
}

// A colour chosen for a control's slot is set there and the inspector turns to that control:
// its colour rows now edit the control's slots.
BOOST_AUTO_TEST_CASE(a_colour_chosen_for_a_control_shows_that_control_in_the_inspector)
{
    ColourEditor editor("CONTROL type='TreeGraph' name='Asker' bounds='10 250 100 40'\n"
                        "CONTROL type='EditMenus' name='*i*CtrlColour0' bounds='400 10 100 16'\n"
                        "CONTROL type='EditMenus' name='*i*CtrlColour1' bounds='400 30 100 16'\n");
    auto* asker = editor.find<QZ_View_TreeGraph>("Asker");
    auto* row = editor.find<QZ_View_EditMenus>("*i*CtrlColour0");
    BOOST_TEST_REQUIRE(asker);
    BOOST_TEST_REQUIRE(row);
    BOOST_TEST(row->getTarget() != asker);
    editor.swatch->receiveMessage(asker, QZ_GuiMessage::kColourViewSelectColour, 2, nullptr);
    editor.menu(20, 20, "Red");
    BOOST_TEST(asker->getColour(2) == editor.colour("Red"));
    BOOST_TEST(row->getTarget() == asker);
    BOOST_TEST(row->getMode() == QZ_View_EditMenus::kModeColour);
}

BOOST_AUTO_TEST_CASE(rename_edits_the_colour_name_in_place_and_keeps_it_skin_safe)
{
    ColourEditor editor("PROPERTY control='Swatch' name='editColour' id='0' value='Red'\n");
    editor.menu(20, 20, "Rename Red");
    BOOST_TEST_REQUIRE(editor.submitText("Warm 'one'"));
    QZ_Colour* colour = editor.swatch->getEditedColour();
    BOOST_TEST_REQUIRE(colour);
    BOOST_TEST(std::string(colour->getName()).find('\'') == std::string::npos);
    BOOST_TEST(std::string(colour->getName()).rfind("Warm", 0) == 0u);
}

BOOST_AUTO_TEST_CASE(rename_never_writes_past_the_name_field)
{
    ColourEditor editor("PROPERTY control='Swatch' name='editColour' id='0' value='Red'\n");
    editor.menu(20, 20, "Rename Red");
    BOOST_TEST_REQUIRE(editor.submitText(std::string(80, 'x')));
    const std::string name = editor.swatch->getEditedColour()->getName();
    BOOST_TEST(name.size() <= 31u);
    BOOST_TEST(name.rfind("xxxxxxxxxx", 0) == 0u);
}

BOOST_AUTO_TEST_CASE(a_bound_slider_edits_its_component_and_publishes_the_info_line)
{
    ColourEditor editor("PROPERTY control='Bound' name='editColour' id='0' value='Blue'\n");
    QZ_ViewControl* knob = editor.knob;
    BOOST_TEST(editor.bound->isBound());
    // The knob's port changed (message 46): the view's "Red" listens to it.
    float half = 0.5f;
    editor.bound->receiveMessage(knob, 46, 0, &half);
    QZ_Colour* blue = editor.colour("Blue");
    BOOST_TEST(blue->getRed() == 0.5f);
    BOOST_TEST(blue->getBlue() == 1.0f);
    const QZ_ViewInfoLine* line = editor.viewMan->getInfoLine(1);
    BOOST_TEST(line->source == editor.bound);
    BOOST_TEST(std::string(line->title) == "Blue");
    BOOST_TEST(std::string(line->text) == "RGBA: 8000FFFF");
}

BOOST_AUTO_TEST_CASE(a_bound_view_does_not_change_colour_by_wheel_and_an_unbound_one_walks_the_list)
{
    ColourEditor editor("PROPERTY control='Bound' name='editColour' id='0' value='Blue'\n");
    editor.bound->mouseWheel(1.0f, 0);
    BOOST_TEST(editor.bound->getEditedColour() == editor.colour("Blue"));

    editor.swatch->mouseWheel(1.0f, 0);
    QZ_Colour* first = editor.viewMan->getColour(nullptr);
    BOOST_TEST(editor.swatch->getEditedColour() == first);
    editor.swatch->mouseWheel(1.0f, 0);
    BOOST_TEST(editor.swatch->getEditedColour() == dynamic_cast<QZ_Colour*>(first->getNext()));
    editor.swatch->mouseWheel(-1.0f, 0);
    editor.swatch->mouseWheel(-1.0f, 0);
    BOOST_TEST(editor.swatch->getEditedColour() == nullptr);
    BOOST_TEST_REQUIRE(editor.swatch->getLabelText());
    BOOST_TEST(std::string(editor.swatch->getLabelText()) == "no colour");
}

BOOST_AUTO_TEST_CASE(main_editor_lays_out_one_slider_row_per_gradient_element)
{
    ColourEditor editor;
    QZ_ViewControl* pane = editor.find("ColPane");
    editor.menu(20, 20, "create new Gradient");
    editor.menu(20, 20, "add Gradient Element");
    editor.menu(20, 20, "add Gradient Element");
    QZ_Colour* gradient = editor.swatch->getEditedColour();
    BOOST_TEST_REQUIRE(gradient->getNumElements() == 4);
    // The swatch's new elements reach the main editor when the gradient is shown again.
    editor.click(20, 20);
    BOOST_TEST(editor.main->getEditedColour() == gradient);
    BOOST_TEST(pane->getBounds().w == 256.0f);
    BOOST_TEST(pane->getBounds().h == 448.0f);
    BOOST_TEST(editor.main->getBounds().h == 400.0f);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 5; ++j)
        {
            char name[48];
            std::snprintf(name, sizeof name, "*i*ColSlider_%d_%d", i, j);
            QZ_ViewControl* slider = editor.find(name);
            BOOST_TEST_REQUIRE(slider, name);
            BOOST_TEST(slider->getLayerMask() == 1u, name);
        }
    QZ_ViewControl* template11 = editor.find("*i*ColSlider_1_1");
    QZ_ViewControl* slider32 = editor.find("*i*ColSlider_3_2");
    BOOST_TEST(slider32->getBounds().y - template11->getBounds().y == 2 * 100.0f + 18.0f);

    // A solid colour leaves one row; the rows left over are hidden.
    editor.menu(20, 20, "Red");
    BOOST_TEST(editor.main->getEditedColour() == editor.colour("Red"));
    BOOST_TEST(pane->getBounds().h == 148.0f);
    BOOST_TEST(editor.find("*i*ColSlider_1_3")->getLayerMask() == 1u);
    BOOST_TEST(editor.find("*i*ColSlider_2_1")->getLayerMask() == 4u);
    BOOST_TEST(editor.find("*i*ColSlider_4_5")->getLayerMask() == 4u);
}

BOOST_AUTO_TEST_CASE(an_immutable_colour_is_not_shown_by_a_bound_main_editor)
{
    ColourEditor editor;
    editor.main->setListener(0, editor.knob->getPort(0));
    auto* black = new QZ_Colour(editor.viewMan.get(), "Fixed", 0x000000ffu);
    editor.viewMan->addColour(black);
    black->setFlags(true, true, false);
    editor.main->receiveMessage(nullptr, QZ_GuiMessage::kColourViewSelectColour, -1, black);
    BOOST_TEST(editor.main->getEditedColour() == nullptr);
    editor.main->receiveMessage(nullptr, QZ_GuiMessage::kColourViewSelectColour, -1,
                                editor.colour("Red"));
    BOOST_TEST(editor.main->getEditedColour() == editor.colour("Red"));
}

BOOST_AUTO_TEST_CASE(writes_the_edited_colour_and_the_main_editor_mark)
{
    ColourEditor editor("PROPERTY control='Swatch' name='editColour' id='0' value='Red'\n");
    std::FILE* file = std::tmpfile();
    BOOST_TEST_REQUIRE(file);
    editor.swatch->writeControl(file);
    editor.main->writeControl(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file))
        text += buffer;
    std::fclose(file);
    BOOST_TEST(text.find("PROPERTY control='Swatch' name='editColour' id='0' value='Red'") != std::string::npos);
    BOOST_TEST(text.find("PROPERTY control='Main' name='MainEditor' id='0' value='YES'") != std::string::npos);
    BOOST_TEST(text.find("PROPERTY control='Swatch' name='MainEditor'") == std::string::npos);
}

BOOST_AUTO_TEST_CASE(draws_a_chequer_then_the_colour)
{
    ColourEditor editor("PROPERTY control='Swatch' name='editColour' id='0' value='Red'\n");
    EditorToolsRecording context;
    editor.swatch->draw(&context);
    const std::vector<std::string> fills = context.linesStartingWith("fillRect");
    BOOST_TEST_REQUIRE(fills.size() == 4u);
    BOOST_TEST(fills[0] == "fillRect 11 11 38 38");
    BOOST_TEST(fills[1] == "fillRect 11 11 19 19");
    BOOST_TEST(fills[2] == "fillRect 30 30 19 19");
    BOOST_TEST(fills[3] == "fillRect 11 11 38 38");
    BOOST_TEST(context.log.back() == "fillRect 11 11 38 38");
    BOOST_TEST(!context.linesStartingWith("paint Red").empty());
}

BOOST_AUTO_TEST_SUITE_END()
