// The text and value controls in a whole headless editor: a skin given inline, painted into
// the window, input through the window, and a PNG of the window a person can open.
#include "EditorHarness.h"
#include "QZ_ViewGraphicControl.h"
#include "QZ_View_Button.h"
#include "QZ_View_Display.h"
#include "QZ_View_GSwitch.h"
#include "QZ_View_KnobInt.h"
#include "QZ_View_Label.h"
#include "QZ_View_Radio.h"

#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

using EditorTest::EditorHarness;

namespace
{
// Builds editors from inline skins and checks them from both ends: mouse input at window
// coordinates must change the provider's parameters, and painted pixels must show the skin's
// colours. Each test makes its own editor, so values start fresh. Parameters are added first, then
// the skin is opened, then come input, painting and the PNG. The coordinates in the tests are
// worked out from the bounds here (x, y, width, height), so moving a control means changing the
// presses and pixels too.
const char* kControlsSkin =
    "CONTROL type='Pane' name='Panel' bounds='0 0 300 160'\n"
    "PROPERTY control='Panel' name='colours' id='0' value='grey'\n"
    "CONTROL type='Label' name='Title' bounds='10 10 120 24' parent='Panel'\n"
    "PROPERTY control='Title' name='colours' id='0' value='red'\n"
    "PROPERTY control='Title' name='colours' id='1' value='white'\n"
    "PROPERTY control='Title' name='labeltext' id='0' value='Filter'\n"
    "PROPERTY control='Title' name='FontSize' id='0' value='16'\n"
    "CONTROL type='Button On-Off' name='Power' bounds='10 50 40 16' parent='Panel'\n"
    "PROPERTY control='Power' name='colours' id='0' value='black'\n"
    "PROPERTY control='Power' name='colours' id='2' value='white'\n"
    "PROPERTY control='Power' name='colours' id='3' value='green'\n"
    "PARAMETER control='Power' port='Button Value' module='Fx' parameter='On'\n"
    "CONTROL type='Rotary Switch' name='Wave' bounds='70 50 28 28' parent='Panel'\n"
    "PARAMETER control='Wave' port='Knob Value' module='Fx' parameter='Wave'\n"
    "CONTROL type='Radio/Buttongroup' name='Steps' bounds='120 50 30 100' parent='Panel'\n"
    "PROPERTY control='Steps' name='colours' id='0' value='black'\n"
    "PROPERTY control='Steps' name='colours' id='3' value='blue'\n"
    "PARAMETER control='Steps' port='Radio 1' module='Fx' parameter='Bits'\n";

// The harness with the first skin already open. The constructor adds the three parameters that the
// skin's PARAMETER lines name by module and name, and only then opens it.
struct ControlsEditor : EditorHarness
{
    ControlsEditor()
    {
        provider.addParameter("Fx", "On", 0.0f, k_integer, 0.0f, 1.0f);
        provider.addParameter("Fx", "Wave", 0.0f, k_integer, 0.0f, 7.0f);
        provider.addParameter("Fx", "Bits", 0.0f, k_integer, 0.0f, 3.0f);
        // Runs after the last addParameter, so that no parameter misses the curve.
        for (QZ_ParameterInfo& p : provider.parameters)
            p.curve = 0.5f;
        open(kControlsSkin);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(ControlPicturesSuite)

BOOST_AUTO_TEST_CASE(controlsOfASkin_areTheRealControlsAndTakeInput)
{
    ControlsEditor editor;
    BOOST_REQUIRE(editor.find<QZ_View_Label>("Title"));
    BOOST_REQUIRE(editor.find<QZ_View_Button>("Power"));
    BOOST_REQUIRE(editor.find<QZ_View_KnobInt>("Wave"));
    BOOST_REQUIRE(editor.find<QZ_View_Radio>("Steps"));

    // Power covers x 10 to 50 and y 50 to 66, so this click is inside it and switches On from 0 to
    // 1.
    editor.press(20, 55);
    editor.release(20, 55);
    BOOST_TEST(editor.parameter("Fx", "On") == 1.0f);

    // Pressed at the centre of Wave (70 + 14, 50 + 14) and dragged 40 pixels up, which has to
    // raise the value by one step, from 0 to 1. The release is outside the knob's bounds and must
    // not undo it.
    editor.press(84, 64);
    editor.drag(84, 24);
    editor.release(84, 24);
    BOOST_TEST(editor.parameter("Fx", "Wave") == 1.0f);

    editor.press(130, 60); // the first of two cells
    editor.release(130, 60);
    BOOST_TEST(editor.parameter("Fx", "Bits") == 1.0f);
}

BOOST_AUTO_TEST_CASE(thePicture_showsTheLabelAndTheButtonState)
{
    ControlsEditor editor;
    // The click comes before paint(), so the picture holds the button in its on state.
    editor.press(20, 55);
    editor.release(20, 55);
    editor.paint();
    // Two pixels in from the label's top left corner, clear of the text: red there is the
    // background, as the white text would bring green to 255 as well.
    const auto label = editor.headless().pixel(12, 12);
    BOOST_TEST(int(label.r) == 255);
    BOOST_TEST(int(label.g) == 0);
    const auto button = editor.headless().pixel(12, 64);
    BOOST_TEST(int(button.g) == 255); // on: the hilite colour
    // ZQ_PICTURES names a folder to keep the picture in.
    const char* keep = std::getenv("ZQ_PICTURES");
    // With the variable set, a slash is put before the file name; the harness's own path is joined
    // as it stands.
    const std::string file = (keep ? std::string(keep) + "/" : editor.path("Images")) + "controls.png";
    BOOST_TEST(editor.savePng(file));
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file starts with a byte that is not text, followed by the letters PNG, so the
    // comparison skips the first. If the file cannot be read, the array stays zero and the check
    // fails.
    BOOST_TEST(std::string(signature + 1, 3) == "PNG");
}

// Only Mode has a PARAMETER line. The switch Size has none, yet a choice in its menu sets GScale
// of PCore, which the test therefore has to add itself.
const char* kDisplaySkin =
    "CONTROL type='Pane' name='Panel' bounds='0 0 300 160'\n"
    "PROPERTY control='Panel' name='colours' id='0' value='grey'\n"
    "CONTROL type='Display' name='Mode' bounds='10 10 64 16' parent='Panel'\n"
    "PROPERTY control='Mode' name='colours' id='0' value='blue'\n"
    "PROPERTY control='Mode' name='colours' id='2' value='white'\n"
    "PARAMETER control='Mode' port='integer' module='Fx' parameter='Mode'\n"
    "CONTROL type='GraphicControl' name='Look' bounds='100 10 64 64' parent='Panel'\n"
    "PROPERTY control='Look' name='colours' id='0' value='red'\n"
    "CONTROL type='GSwitch' name='Size' bounds='180 10 16 16' parent='Panel'\n"
    "PROPERTY control='Size' name='colours' id='0' value='green'\n";

BOOST_AUTO_TEST_CASE(valueDisplay_graphicControlAndSwitch_inAWholeEditor)
{
    EditorHarness editor;
    editor.provider.addParameter("Fx", "Mode", 1.0f, k_integer, 0.0f, 3.0f);
    editor.provider.addParameter("PCore", "GScale", 0.0f, k_integer, -3.0f, 10.0f);
    for (QZ_ParameterInfo& p : editor.provider.parameters)
        p.curve = 0.5f;
    editor.open(kDisplaySkin);
    BOOST_REQUIRE(editor.find<QZ_View_Display>("Mode"));
    BOOST_REQUIRE(editor.find<QZ_ViewGraphicControl>("Look"));
    BOOST_REQUIRE(editor.find<QZ_View_GSwitch>("Size"));

    // A small range: the press opens the value menu.
    editor.chooseMenu("3");
    // The menu choice is given before the press, because the menu opens during the press.
    editor.press(20, 15);
    editor.release(20, 15);
    BOOST_TEST(editor.parameter("Fx", "Mode") == 3.0f);
    // One notch down takes the value just chosen from 3 to 2.
    editor.wheel(-1.0f);
    BOOST_TEST(editor.parameter("Fx", "Mode") == 2.0f);

    editor.paint();
    const auto display = editor.headless().pixel(12, 12);
    BOOST_TEST(int(display.b) == 255);
    const auto look = editor.headless().pixel(130, 40);
    BOOST_TEST(int(look.r) == 255);
    BOOST_TEST(int(look.g) == 0);
    const auto gswitch = editor.headless().pixel(188, 18);
    BOOST_TEST(int(gswitch.g) == 255);

    // The bounds are read before the choice, since the menu text carries the scaled size: a root
    // of 300 by 160 would give "150% - 450 x 240". The text built here has to match the entry,
    // including the cut to whole numbers.
    const QZ_Rect root = editor.viewMan->getRootControl()->getBounds();
    editor.chooseMenu("150% - " + std::to_string(int(root.w * 1.5f)) + " x " + std::to_string(int(root.h * 1.5f)));
    editor.press(188, 18);
    editor.release(188, 18);
    // The 150% entry is stored as the whole number 5, within the range -3 to 10, not as the factor
    // 1.5.
    BOOST_TEST(editor.parameter("PCore", "GScale") == 5.0f);

    const char* keep = std::getenv("ZQ_PICTURES");
    // A file name of its own keeps this picture from replacing controls.png when both tests write
    // to one folder.
    const std::string file = (keep ? std::string(keep) + "/" : editor.path("Images")) + "display.png";
    BOOST_TEST(editor.savePng(file));
}

BOOST_AUTO_TEST_SUITE_END()
