// The headless editor as a whole: a skin given inline opens in the editor window, scripted
// input reaches the bound parameter, ticks run the view manager's timer, menus and text input
// are answered inside the calls that show them, and the pictures can be checked and saved.
#include "AudioManProvider.h"
#include "EditorHarness.h"
#include "Zelquorin_AudioMan.h"
#include "QZ_View_Knob.h"
#include "RecordingContext.h"
#include "TestSupport.h"

#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

using EditorTest::DragKnob;
using EditorTest::EditorHarness;

namespace
{
// The bounds are x, y, width and height, so the knob covers 100 to 127 both ways and has its
// middle at 114, 114. The clicks scripted below depend on that place.
const char* kKnobSkin = "CONTROL type='DragKnob' name='Tune' bounds='100 100 28 28'\n"
                        "PARAMETER control='Tune' port='value' module='Osc1' parameter='Tune'\n";

// An editor already open on the one-knob skin. The parameter is added before open(), because the
// skin's PARAMETER line names it. It starts at 10 in a range of 0 to 100, which gives the drag
// below room to move without meeting an end.
struct KnobEditor : EditorHarness
{
    KnobEditor() : EditorHarness()
    {
        provider.addParameter("Osc1", "Tune", 10.0f, k_float, 0.0f, 100.0f);
        open(kKnobSkin);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(EditorHarnessSuite)

BOOST_AUTO_TEST_CASE(aOneLineSkin_opensInTheEditorWindow_withItsParameterBound)
{
    KnobEditor editor;
    QZ_ViewControl* knob = editor.find("Tune");
    BOOST_TEST_REQUIRE(knob);
    BOOST_TEST(knob->getParamInfo(0));
    // The skin gives no window size, so these are the default measures.
    BOOST_TEST(editor.headless().width() == 712);
    BOOST_TEST(editor.headless().height() == 350);
    BOOST_TEST(editor.headless().parent() == &editor.host);
}

// The test double has its own type name: a skin's 'Knob' is the framework's knob, so a window
// test written with it tests what the product draws and does.
BOOST_AUTO_TEST_CASE(aSkinsKnob_isTheRealKnob_andTheDoubleHasItsOwnType)
{
    KnobEditor editor;
    // The constructor has already opened the short skin; this opens a longer one after it. Both
    // knobs are bound to the same parameter, but the double calls its port 'value' and the real
    // knob calls it 'Knob Value'.
    editor.open(std::string(kKnobSkin) + "CONTROL type='Knob' name='Real' bounds='20 20 28 28'\n"
                                        "PARAMETER control='Real' port='Knob Value' module='Osc1' parameter='Tune'\n");
    BOOST_TEST(editor.find<DragKnob>("Tune"));
    // The typed find answers null when the control of that name is of another class.
    BOOST_TEST(!editor.find<QZ_View_Knob>("Tune"));
    auto* real = editor.find<QZ_View_Knob>("Real");
    BOOST_TEST_REQUIRE(real);
    BOOST_TEST(std::string(real->getControlTypeInfo()->typeName) == "Knob");
    BOOST_TEST(real->getParamInfo(0));
}

BOOST_AUTO_TEST_CASE(aScriptedPressAndDrag_changesTheBoundParameter)
{
    KnobEditor editor;
    auto* knob = editor.find<DragKnob>("Tune");
    BOOST_TEST_REQUIRE(knob);
    // The pointer goes down in the middle of the knob and moves up twice by ten pixels. Each pixel
    // upwards adds one unit, so 10 + 20 gives the 30 checked below.
    editor.press(114, 114);
    editor.drag(114, 104);
    editor.drag(114, 94);
    editor.release(114, 94);
    BOOST_TEST(knob->presses == 1);
    BOOST_TEST(knob->releases == 1);
    BOOST_TEST(editor.parameter("Osc1", "Tune") == 30.0f);
    // A capture left behind would keep sending pointer input to this knob after the button is up.
    BOOST_TEST(!editor.headless().hasCapture());
}

BOOST_AUTO_TEST_CASE(aSecondClickAtTheSamePoint_inTime_isADoubleClick_andOnePixelOffIsAPress)
{
    KnobEditor editor;
    auto* knob = editor.find<DragKnob>("Tune");
    BOOST_TEST_REQUIRE(knob);
    editor.press(110, 110);
    editor.release(110, 110);
    editor.advance(200);
    editor.press(110, 110);
    // The second press arrives as a double click instead of a press, so presses stays at 1.
    BOOST_TEST(knob->doubleClicks == 1);
    BOOST_TEST(knob->presses == 1);
    // Unlike a press, the double click takes no capture, even while the button is still down.
    BOOST_TEST(!editor.headless().hasCapture());
    editor.release(110, 110);
    editor.advance(100);
    // Time alone would still allow a double click here; the one pixel to the right makes it a new
    // press.
    editor.press(111, 110);
    BOOST_TEST(knob->presses == 2);
    editor.release(111, 110);
}

BOOST_AUTO_TEST_CASE(tick_runsTheViewManagersTimer)
{
    KnobEditor editor;
    // Opening the editor may already have pumped, so the checks compare with this count instead of
    // zero.
    const int before = editor.provider.interComPumps;
    BOOST_TEST(editor.tick(3) == 3);
    BOOST_TEST(editor.provider.interComPumps == before + 3);
    // One tick falls due every 25 units of time, so 100 units run 4. With the 3 ticks before, that
    // makes 7 pumps.
    BOOST_TEST(editor.advance(100) == 4);
    BOOST_TEST(editor.provider.interComPumps == before + 7);
}

BOOST_AUTO_TEST_CASE(aPresentedMenu_canBeCheckedItemByItem_andAnItemChosen)
{
    KnobEditor editor;
    // The answer has to be scripted before the menu is shown, because showPopupMenu returns with
    // the choice already made.
    editor.chooseMenu("Gamma/dark");
    const QZ_Platform::Menu menu = QZ_AGG_ViewMan::buildPopupMenu(
        {{"Lock", 0x40000}, {"-", 0}, {"Gamma", 0x10000}, {"bright", 1}, {"dark", 1 | 0x40000}});
    // Commands count every row from 1, the separator and the submenu's title included: Lock 1, "-"
    // 2, Gamma 3, bright 4, dark 5.
    BOOST_TEST(editor.viewMan->showPopupMenu(menu) == 5);
    const QZ_Platform::Menu* shown = editor.menus.lastShown();
    BOOST_TEST_REQUIRE(shown);
    const auto& entries = shown->entries();
    // Five rows give three entries at the top level, because bright and dark went into Gamma's
    // submenu.
    BOOST_TEST_REQUIRE(entries.size() == 3u);
    BOOST_TEST(entries[0].text == "Lock");
    BOOST_TEST(entries[0].command == 1);
    BOOST_TEST(entries[0].checked);
    BOOST_TEST((entries[1].kind == QZ_Platform::MenuEntry::Kind::Separator));
    BOOST_TEST((entries[2].kind == QZ_Platform::MenuEntry::Kind::Submenu));
    BOOST_TEST(entries[2].submenu->entries()[1].text == "dark");
    BOOST_TEST(entries[2].submenu->entries()[1].checked);
    BOOST_TEST(!entries[2].submenu->entries()[0].checked);
}

BOOST_AUTO_TEST_CASE(aControlsMenu_isShownAsAPopup_andTheChoiceComesBackToTheControl)
{
    KnobEditor editor;
    auto* knob = editor.find<DragKnob>("Tune");
    BOOST_TEST_REQUIRE(knob);
    QZ_ViewMan& viewMan = *editor.viewMan;
    viewMan.beginMenu(knob, QZ_Point{110, 110}, 0);
    viewMan.addMenuItem(0, (1 << 16) | 5, "Lock", 0, QZ_MenuFlags::kChecked, nullptr);
    viewMan.addMenuItem(0, 0, "-", 0, QZ_MenuFlags::kSeparator, nullptr);
    // The returned number is what the next items pass as their first argument to land in this
    // submenu; 0 stands for the top level.
    const int gamma = viewMan.addSubMenu(0, "Gamma", 0);
    viewMan.addMenuItem(gamma, (2 << 16) | 5, "bright", 0, 0, nullptr);
    viewMan.addMenuItem(gamma, (3 << 16) | 5, "dark", 0, QZ_MenuFlags::kChecked, nullptr);
    editor.chooseMenu("Gamma/dark");
    // The answer is false even though an item was chosen: the choice travels to the control, not
    // through the return value.
    BOOST_TEST(!viewMan.runMenu());
    const QZ_Platform::Menu* shown = editor.menus.lastShown();
    BOOST_TEST_REQUIRE(shown);
    BOOST_TEST(shown->describe() == "Lock #1 [x]\n---\nGamma >\n  bright #4\n  dark #5 [x]\n");
    BOOST_TEST_REQUIRE(knob->menuChoices.size() == 1u);
    BOOST_TEST(knob->menuChoices[0].index == 5);
    // The items all carry 5 in the low half of their ids, so the text is what tells the chosen row
    // from the others.
    BOOST_TEST(knob->menuChoices[0].text == "dark");
    // Nothing chosen: nothing reaches the control.
    viewMan.beginMenu(knob, QZ_Point{110, 110}, 0);
    viewMan.addMenuItem(0, 5, "Lock", 0, 0, nullptr);
    editor.chooseNothing();
    viewMan.runMenu();
    BOOST_TEST(knob->menuChoices.size() == 1u);
}

BOOST_AUTO_TEST_CASE(submitText_answersTheOpenTextInput)
{
    KnobEditor editor;
    char name[32] = "Tune";
    // The same buffer gives the opening text and receives the answer, so it must live until the
    // dialog closes. The length passed is 31, which leaves one of its 32 bytes for the terminator.
    editor.viewMan->beginTextInput(editor.find("Tune"), sizeof name - 1, name, name, false);
    BOOST_TEST_REQUIRE(editor.viewMan->getOpenDialog());
    BOOST_TEST(editor.viewMan->getOpenDialog()->itemText(QZ_Platform::kDialogItemText) == "Tune");
    BOOST_TEST(editor.submitText("Fine Tune"));
    BOOST_TEST(std::string(name) == "Fine Tune");
    BOOST_TEST(!editor.viewMan->getOpenDialog());
    BOOST_TEST(editor.viewMan->getTextInputDepth() == 0);
}

BOOST_AUTO_TEST_CASE(aRecordingContext_canStandInForTheDrawing)
{
    KnobEditor editor;
    RecordingContext recording;
    editor.swapContext(&recording);
    editor.paint();
    bool presented = false;
    for (const std::string& line : recording.log)
        presented = presented || line.rfind("present ", 0) == 0;
    BOOST_TEST(presented);
    // The recording is destroyed before the editor, as it was declared later, so it has to be
    // taken out of the editor here.
    editor.swapContext(nullptr);
}

BOOST_AUTO_TEST_CASE(thePictureOfTheWindow_canBeSavedAsPng)
{
    KnobEditor editor;
    editor.paint();
    const std::string file = editor.path("Images") + "editor.png";
    BOOST_TEST(editor.savePng(file));
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file starts with one non-text byte and then the letters PNG. The buffer was zeroed, so
    // a missing or short file fails this comparison.
    BOOST_TEST(std::string(signature + 1, 3) == "PNG");
}

BOOST_AUTO_TEST_CASE(closingAndOpeningAgain_leavesNoWindowBehind)
{
    KnobEditor editor;
    editor.close();
    BOOST_TEST(editor.host.children().empty());
    // The count belongs to the class, not to one window, so an editor still open elsewhere in the
    // process would show up here too.
    BOOST_TEST(QZ_WindowsWindow::getRegistrationCount() == 0);
    editor.open(kKnobSkin);
    BOOST_TEST(editor.host.children().size() == 1u);
    BOOST_TEST(editor.find("Tune"));
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(EditorHarnessAudioManSuite)

BOOST_AUTO_TEST_CASE(aDragOnAKnobOfTheRealProduct_changesTheAudioManagersParameter)
{
    // The audio manager and its provider are declared before the editor, so they are destroyed
    // after it and the editor's pointer to the provider stays valid.
    Zelquorin_AudioMan audioMan(Zelquorin_AudioMan::kPluginID);
    audioMan.initialize();
    AudioManProvider provider(audioMan);
    EditorHarness editor;
    // The provider must be in place before open(), as the skin's PARAMETER line is bound to what
    // it offers.
    editor.useProvider(&provider);
    editor.open("CONTROL type='DragKnob' name='Volume' bounds='20 20 28 28'\n"
                "PARAMETER control='Volume' port='value' module='VCA1' parameter='Vol'\n");
    const int index = audioMan.findParameterIndex("VCA1", "Vol");
    BOOST_TEST_REQUIRE(index >= 0);
    const QZ_ParameterInfo* info = audioMan.getParameterInfo(index, false);
    const float before = audioMan.getParameterValue(index, false);
    editor.press(34, 34);
    editor.drag(34, 30);
    editor.release(34, 30);
    // Four pixels up add 4, held at the top of the range: with a maximum of 10, a start at 8 would
    // end at 10, not 12.
    const float expected = std::min(info->maxValue, before + 4.0f);
    BOOST_TEST(audioMan.getParameterValue(index, false) == expected);
    BOOST_TEST(editor.parameter("VCA1", "Vol") == expected);
}

BOOST_AUTO_TEST_SUITE_END()
