// The status display: edit info, turned knobs, preset names, hold-offs, display chains and version modes.
#include "ControlsFixture.h"
#include "PresetListItem.h"
#include "QZ_File.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_View_InfoDisplay.h"
#include "RecordingContext.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>
#include <vector>

using ControlsTest::Editor;
using ControlsTest::written;

namespace
{
// A core whose current folder holds a few presets.
class PresetCore : public ControlsTest::Core
{
public:
    ~PresetCore() override { delete first; }
    // Items are appended at the end of the chain, so the menu lists them in the order they were
    // added. The first one becomes the head that getFirstPresetItem returns.
    void addPreset(const char* fileName, bool junk = false)
    {
        auto* item = new PresetListItem(new QZ_File(QZ_String((std::string("/tmp/") + fileName).c_str())), nullptr);
        item->setJunk(junk);
        if (!first)
            first = item;
        else
            PresetListItem::getLast(first)->setNext(item);
    }
    PresetListItem* getFirstPresetItem(const char*) override { return first; }
    // Loads nothing and records the name, which comes without its extension: "Bass" for
    // "Bass.zqp".
    void loadPreset(PresetListItem* item, const char*, bool) override { loaded.push_back(item->getName()); }
    PresetListItem* first = nullptr;
    std::vector<std::string> loaded;
};

struct DisplayEditor : Editor
{
    QZ_View_InfoDisplay* display = nullptr;
    QZ_ModuleRecord* module = nullptr;

    // The description is set before the display is created, as the display takes its product text
    // from it. updateDisplayChain comes last, once the display is part of the editor.
    DisplayEditor()
    {
        QZ_ProcessDescription description;
        // The text the display shows when it has nothing else to report.
        std::strcpy(description.name, "Zelquorin 1.2.1");
        // The version parameter's module is named after the product (short names have 7 characters).
        std::strcpy(description.productName, "Zq");
        viewMan.setProcessDescription(description);
        fake.addParameter("Osc1", "Cut", 0, k_float);
        // "Osc1" is the first module, so its record has index 0. Its long name is what the display
        // shows above a turned knob.
        module = fake.getModuleInfo(0);
        std::strcpy(module->longName, "Oscillator 1");
        display = add(new QZ_View_InfoDisplay(&viewMan, QZ_Rect{10, 20, 200, 24}));
        display->setName("Info");
        display->setEditMode(false);
        viewMan.updateDisplayChain();
    }
    // What the view manager publishes when a knob is turned.
    void knobTurned(const char* title, const char* value)
    {
        QZ_ViewInfoLine* line = viewMan.getInfoLine(0);
        line->source = module;
        std::strcpy(line->title, title);
        std::strcpy(line->text, value);
        viewMan.setInfoLineVisible(0, true);
    }
    void boundsShown()
    {
        QZ_ViewInfoLine* line = viewMan.getInfoLine(1);
        line->source = display;
        std::strcpy(line->title, "Bounds");
        std::strcpy(line->text, "x/y 1/2");
        viewMan.setInfoLineVisible(1, true);
    }
    // Countdowns and hold-offs are measured in timer calls, so no clock is needed to make them run
    // out.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            display->timer();
    }
    // Draws into a new context each time, so the result holds the texts of this one drawing.
    std::vector<std::string> texts()
    {
        RecordingContext context;
        display->draw(&context);
        return context.linesStartingWith("drawText");
    }
    bool drawsText(const std::string& text)
    {
        // Compares 9 characters of "drawText ", the text and the space after it. The space keeps
        // "Cut" from matching "Cutoff".
        for (const std::string& line : texts())
            if (line.compare(0, 9 + text.size() + 1, "drawText " + text + " ") == 0)
                return true;
        return false;
    }
    std::vector<const QZ_MenuItem*> menuItems()
    {
        std::vector<const QZ_MenuItem*> items;
        for (int i = 1; i <= viewMan.getMenuItemCount(); ++i)
            items.push_back(viewMan.getMenuItem(i));
        return items;
    }
    const QZ_MenuItem* menuItem(const char* text)
    {
        for (const QZ_MenuItem* item : menuItems())
            if (item->text && std::strcmp(item->text, text) == 0)
                return item;
        return nullptr;
    }
    // Works on the menu that is already built, so the caller opens it first. `tag` passes on the
    // kind of menu, 0 for an ordinary one.
    bool choose(const char* text, int tag = 0)
    {
        const QZ_MenuItem* item = menuItem(text);
        BOOST_REQUIRE(item);
        // The command gets its own copy of the item, independent of the menu's storage.
        QZ_MenuItem copy = *item;
        QZ_Point p{15, 25};
        return display->handleMenuCommand(&p, tag, 1, &copy);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_InfoDisplaySuite)

BOOST_AUTO_TEST_CASE(newDisplay_showsEditInfoForTenTicksThenTheProductText)
{
    DisplayEditor editor;
    BOOST_TEST(editor.display->getInfoLineIndex() == 1);
    // A new display counts as showing edit info for 10 ticks, which is why most cases below first
    // let 10 ticks pass to reach the idle state.
    BOOST_TEST(editor.display->getShowCountdown() == 10);
    BOOST_TEST(std::string(editor.display->getProductText()) == "Zelquorin 1.2.1");
    editor.ticks(10);
    BOOST_TEST(editor.display->getShowCountdown() == 0);
    BOOST_TEST(editor.drawsText("Zelquorin 1.2.1"));
}

BOOST_AUTO_TEST_CASE(turnedKnob_showsModuleNameAndValueForAHundredTicks)
{
    DisplayEditor editor;
    editor.ticks(10);
    editor.knobTurned("Cutoff", "440 Hz");
    BOOST_TEST(editor.display->getInfoLineIndex() == 0);
    const std::vector<std::string> shown = editor.texts();
    // Stops here if a line is absent, since the checks below index into the list.
    BOOST_REQUIRE(shown.size() == 3u);
    // Module at the top, the title at half the height, a short value big and right-aligned.
    BOOST_TEST(shown[0].find("drawText Oscillator 1 10 21.2 200 24 0") == 0u);
    // 32 is the top of the box, 20, plus half of its height of 24.
    BOOST_TEST(shown[1].find("drawText Cutoff 10 32 200 24 0") == 0u);
    // 17.6 is 20 less 10% of the height, and the 2 after the height is right alignment.
    BOOST_TEST(shown[2].find("drawText 440 Hz 10 17.6 200 24 2") == 0u);
    // After 99 of the 100 ticks the message is still there; the next one brings the product text
    // back.
    editor.ticks(99);
    BOOST_TEST(editor.drawsText("Cutoff"));
    editor.ticks(1);
    BOOST_TEST(!editor.drawsText("Cutoff"));
    BOOST_TEST(editor.drawsText("Zelquorin 1.2.1"));
}

BOOST_AUTO_TEST_CASE(longValueText_isDrawnSmallOnTheTitlesLine)
{
    DisplayEditor editor;
    editor.ticks(10);
    editor.knobTurned("Cutoff", "12345.678 Hz ok");
    RecordingContext context;
    editor.display->draw(&context);
    const std::vector<std::string> shown = context.linesStartingWith("drawText 12345.678 Hz ok");
    BOOST_REQUIRE(shown.size() == 1u);
    // The value shares y = 32 with the title, but is aligned to the right.
    BOOST_TEST(shown[0] == "drawText 12345.678 Hz ok 10 32 200 24 2 1");
    // Never at the big size.
    BOOST_TEST(context.linesStartingWith("fontSize 21").empty());
}

BOOST_AUTO_TEST_CASE(presetName_holdsOffKnobMessagesButNotEditInfo)
{
    DisplayEditor editor;
    editor.ticks(10);
    char name[] = "Warm Pad";
    // Message 54 carries a preset name. It sets the idle text and not a timed message, so the
    // countdown stays at 0.
    editor.display->receiveMessage(nullptr, 54, 0, name);
    BOOST_TEST(editor.display->getShowCountdown() == 0);
    BOOST_TEST(editor.drawsText("Warm Pad"));
    // The hold-off lasts 10 ticks. After 9 a turned knob is still ignored, while edit info gets
    // through at once.
    editor.ticks(9);
    editor.knobTurned("Cutoff", "1");
    BOOST_TEST(editor.drawsText("Warm Pad"));
    editor.boundsShown();
    BOOST_TEST(editor.display->getInfoLineIndex() == 1);
    BOOST_TEST(editor.drawsText("Bounds"));
    // The tenth tick ends the hold-off, so the next knob message replaces the edit info.
    editor.ticks(1);
    editor.knobTurned("Cutoff", "1");
    BOOST_TEST(editor.display->getInfoLineIndex() == 0);
}

BOOST_AUTO_TEST_CASE(presetChange_holdsOffKnobMessagesForTenTicks)
{
    DisplayEditor editor;
    editor.ticks(10);
    // Message 61 comes without data, yet starts the same hold-off of 10 ticks.
    editor.display->receiveMessage(nullptr, 61, 0, nullptr);
    editor.knobTurned("Cutoff", "1");
    // A countdown of 0 shows that the knob message was dropped and not merely delayed.
    BOOST_TEST(editor.display->getShowCountdown() == 0);
    editor.ticks(10);
    editor.knobTurned("Cutoff", "1");
    BOOST_TEST(editor.display->getShowCountdown() == 100);
}

// A sender may reuse or free its buffer after the message: the display keeps its own copy.
BOOST_AUTO_TEST_CASE(presetName_isACopyOfAtMost127Characters)
{
    DisplayEditor editor;
    std::string sent = "Bright Keys";
    editor.display->receiveMessage(nullptr, 54, 0, sent.data());
    // The new text has the same 11 characters, so it overwrites the buffer whose address was sent.
    // A display that kept the pointer would now show the X's.
    sent.assign("XXXXXXXXXXX");
    BOOST_TEST(std::string(editor.display->getPresetName()) == "Bright Keys");
    std::string longName(300, 'a');
    editor.display->receiveMessage(nullptr, 54, 0, longName.data());
    longName.clear();
    longName.shrink_to_fit();
    // Of the 300 characters 127 are kept.
    BOOST_TEST(std::string(editor.display->getPresetName()) == std::string(127, 'a'));
}

struct NameRow
{
    const char* name;
    // False for the two names that stand for an empty patch; the product text is drawn in their
    // place.
    bool shownAsPreset;
    // Sizes are cut to whole numbers. From a base of 9 the scale 2.4 gives 21.6, so 21; two thirds
    // of it gives 14.4, so 14; 1.25 x 9 is 11.25, so 11.
    int fontSize;
    int vAlign;
    // The y position as the context prints it, left empty in rows that draw the product text. 17.6
    // is 20 less 10% of 24.
    const char* top;
};
// A line hung from its top (vAlign 0) starts inside the box's border, the others 10% of the
// box's height above it.
const NameRow kNameRows[] = {
    {"initialize", false, 9, 1, ""},
    {"-- INIT --", false, 9, 1, ""},
    {"Short", true, 21, 0, "21"},                          // bigFontScale x size
    {"A name of sixteen", true, 14, 1, "17.6"},            // two thirds of that
    {"A much longer preset name, 27", true, 11, 1, "17.6"}, // 1.25 x size
};
std::ostream& operator<<(std::ostream& out, const NameRow& row)
{
    return out << row.name;
}

BOOST_DATA_TEST_CASE(idle_drawsThePresetNameBySizeOrTheProductText, boost::unit_test::data::make(kNameRows), row)
{
    DisplayEditor editor;
    editor.ticks(10);
    // A copy, because receiveMessage takes a pointer to writable data.
    std::string name = row.name;
    editor.display->receiveMessage(nullptr, 54, 0, name.data());
    RecordingContext context;
    editor.display->draw(&context);
    const std::vector<std::string> shown = context.linesStartingWith("drawText");
    BOOST_REQUIRE(shown.size() == 1u);
    if (row.shownAsPreset)
    {
        // A preset name is drawn with horizontal alignment 1, the product text below with 0.
        BOOST_TEST(shown[0] == "drawText " + name + " 10 " + row.top + " 200 24 1 " + std::to_string(row.vAlign));
        BOOST_TEST(!context.linesStartingWith("fontSize " + std::to_string(row.fontSize)).empty());
    }
    else
        BOOST_TEST(shown[0] == "drawText Zelquorin 1.2.1 10 21.2 200 24 0 1");
}

BOOST_AUTO_TEST_CASE(typeMaskOne_ignoresEditInfo)
{
    DisplayEditor editor;
    editor.ticks(10);
    editor.display->setProperty("infodisplaytype", 0, "1");
    BOOST_TEST(editor.display->getTypeMask() == 1);
    editor.boundsShown();
    BOOST_TEST(editor.display->getShowCountdown() == 0);
    editor.knobTurned("Cutoff", "1");
    BOOST_TEST(editor.display->getShowCountdown() == 100);
}

BOOST_AUTO_TEST_CASE(messages_goOnDownTheDisplayChain)
{
    DisplayEditor editor;
    auto* second = editor.add(new QZ_View_InfoDisplay(&editor.viewMan, QZ_Rect{10, 100, 200, 24}));
    second->setEditMode(false);
    // The chain has to be updated again after a display is added, or messages would not find their
    // way to it.
    editor.viewMan.updateDisplayChain();
    editor.ticks(10);
    // The second display has its own countdown of 10, which the editor's ticks() does not touch.
    for (int i = 0; i < 10; ++i)
        second->timer();
    editor.knobTurned("Cutoff", "1");
    BOOST_TEST(second->getShowCountdown() == 100);
    char name[] = "Pad";
    editor.display->receiveMessage(nullptr, 54, 0, name);
    // The message was sent to the first display only, so the name must have been handed on.
    BOOST_TEST(std::string(second->getPresetName()) == "Pad");
}

BOOST_AUTO_TEST_CASE(versionModes_nameTheNativeModeAndDrawTheFirstWordFaint)
{
    DisplayEditor editor;
    // The module "Zq" matches the product name in the process description, which is how the
    // display finds its version parameter.
    const int vers = editor.fake.addParameter("Zq", "Vers", 1, k_integer, 0, 2);
    editor.fake.valueNames[vers] = {"classic", "vintage one", "current"};
    // The parameter was added after the display was created; showing the display again lets it
    // connect.
    editor.display->setVisible(true, 0xFFFFFFFFu, false);
    // For the range 0..2 the count is 2, and the mode names run from 0 up to and including it. The
    // highest mode is the native one.
    BOOST_TEST(editor.display->getModeCount() == 2);
    BOOST_TEST(std::string(editor.display->getModeName(0)) == "classic mode");
    BOOST_TEST(std::string(editor.display->getModeName(2)) == "current mode (native)");
    editor.ticks(10);
    BOOST_TEST(editor.display->getCurrentMode() == 1);
    RecordingContext context;
    editor.display->draw(&context);
    const std::vector<std::string> shown = context.linesStartingWith("drawText");
    BOOST_REQUIRE(shown.size() == 2u);
    // Only the first word of "vintage one" is drawn. The box is inset by 2 pixels on each side,
    // from 10 to 12 and from 200 to 196.
    BOOST_TEST(shown[0] == "drawText vintage 12 21 196 24 2 1");
    // At the native mode nothing is drawn large.
    editor.fake.value(vers) = 2;
    // The parameter was changed behind the display's back, so the display notices it only as its
    // timer runs.
    editor.ticks(50);
    BOOST_TEST(editor.display->getCurrentMode() == 2);
    BOOST_TEST(editor.texts().size() == 1u);
}

BOOST_AUTO_TEST_CASE(channelInfo_takesClicksUpToTwelvePixelsBelow)
{
    DisplayEditor editor;
    // The box ends at y = 44, so this point lies 11 pixels below it.
    const QZ_Point below{50, 20 + 24 + 11};
    BOOST_TEST(editor.display->getControlInPoint(below, false, nullptr) != editor.display);
    // The value need not be "YES": this text switches channel info on as well.
    editor.display->setProperty("channel", 0, "anything");
    BOOST_TEST(editor.display->hasChannelInfo());
    BOOST_TEST(editor.display->getControlInPoint(below, false, nullptr) == editor.display);
    BOOST_TEST(editor.display->getControlInPoint(QZ_Point{50, 20 + 24 + 13}, false, nullptr) != editor.display);
}

BOOST_AUTO_TEST_CASE(channelMenu_setsLayoutAndSurround)
{
    DisplayEditor editor;
    const int layout = editor.fake.addParameter("PCore", "ChLay", 2, k_integer, 0, 8);
    const int surround = editor.fake.addParameter("PCore", "SurrO", 0, k_integer, 0, 2);
    editor.display->setProperty("channel", 0, "YES");
    editor.display->mouseDown(QZ_Point{20, 25}, 2);
    std::vector<std::string> texts;
    // Separators and submenu headings are left out, so that the list holds just the entries that
    // can be chosen.
    for (const QZ_MenuItem* item : editor.menuItems())
        if (!(item->flags & QZ_MenuFlags::kSeparator) && !(item->flags & QZ_MenuFlags::kSubMenu))
            texts.push_back(item->text);
    // The first nine entries are the layouts 0 to 8, the last three the surround options 0 to 2.
    const std::vector<std::string> expected = {"auto/surround", "multichannel", "stereo 1+2",
                                               "stereo 3+4",    "stereo 5+6",   "stereo 7+8",
                                               "mono",          "stereo-surround", "mono-surround",
                                               "all channels",  "no lfe",       "dry c + lfe"};
    BOOST_TEST(texts == expected, boost::test_tools::per_element());
    // The layout parameter starts at 2, the third entry when counted from 0.
    BOOST_TEST((editor.menuItem("stereo 1+2")->flags & QZ_MenuFlags::kChecked) != 0u);
    // The upper half of the value is 200 plus the layout, and "mono" is layout 6.
    BOOST_TEST(editor.menuItem("mono")->value == ((206 << 16) | 5));
    BOOST_TEST(editor.choose("mono"));
    BOOST_TEST(editor.fake.value(layout) == 6.0f);
    // Taken from the same menu, without another press. It is the third surround option, so 2 is
    // stored.
    BOOST_TEST(editor.choose("dry c + lfe"));
    BOOST_TEST(editor.fake.value(surround) == 2.0f);
}

BOOST_AUTO_TEST_CASE(presetMenu_skipsLeadingJunkMarksTheCurrentAndLoads)
{
    PresetCore presets;
    presets.addPreset("Junk.zqp", true);
    presets.addPreset("Bass.zqp");
    presets.addPreset("Lead.zqp");
    // The current preset is given by name and extension apart, and is matched in the list by name.
    presets.setCurrentPresetName("Lead", "zqp", nullptr);
    ControlsTest::ViewMan viewMan(&presets);
    viewMan.createDefaultObjects();
    auto* display = new QZ_View_InfoDisplay(&viewMan, QZ_Rect{0, 0, 200, 24});
    // Declared after the view manager, so the root is destroyed first, while the view manager it
    // uses still exists.
    ControlsTest::Root root(&viewMan, QZ_Rect{0, 0, 712, 350});
    root.addControl(display, 0xFFFFFFFFu, false);
    root.setVisible(true, 0xFFFFFFFFu, true);
    display->setEditMode(false);
    // A plain click opens the preset list; button 2 is for the settings.
    display->mouseDown(QZ_Point{5, 5}, 0);
    std::vector<std::string> texts;
    const QZ_MenuItem* current = nullptr;
    for (int i = 1; i <= viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = viewMan.getMenuItem(i);
        texts.push_back(item->text);
        if (item->flags & QZ_MenuFlags::kChecked)
            current = item;
    }
    BOOST_TEST(texts == (std::vector<std::string>{"Bass", "Lead"}), boost::test_tools::per_element());
    BOOST_REQUIRE(current);
    BOOST_TEST(std::string(current->text) == "Lead");
    // 131077 is (2 << 16) | 5. "Lead" is the second entry, since the skipped junk item is not
    // counted.
    BOOST_TEST(current->value == 131077);
    QZ_MenuItem chosen = *viewMan.getMenuItem(1);
    QZ_Point p{5, 5};
    BOOST_TEST(display->handleMenuCommand(&p, 0, 1, &chosen));
    BOOST_TEST(presets.loaded == (std::vector<std::string>{"Bass"}));
    BOOST_TEST(viewMan.getUndoGroup() != nullptr);
    // Loading opened an undo group. It is cleared here, while the core and the view manager are
    // both alive.
    viewMan.flushUndoHistory();
}

BOOST_AUTO_TEST_CASE(midiLearnMenu_offersModesTypesAndPages)
{
    DisplayEditor editor;
    const int learnMode = editor.fake.addParameter("PCore", "MidiL", 1, k_integer, 0, 2);
    const int learnType = editor.fake.addParameter("PCore", "MidiT", 0, k_integer, 0, 1);
    const int pages = editor.fake.addParameter("PCore", "PagesOn", 1, k_integer, 0, 1);
    editor.fake.valueNames[learnMode] = {"absolute", "relative", "pickup"};
    editor.fake.valueNames[learnType] = {"CC", "NRPN"};
    // Connects the display to the parameters that were added after it was created.
    editor.display->setVisible(true, 0xFFFFFFFFu, false);
    editor.display->mouseDown(QZ_Point{20, 25}, 2);
    const QZ_MenuItem* relative = editor.menuItem("relative");
    BOOST_REQUIRE(relative);
    // The upper half is the mode itself, 1 for "relative", and the lower half is 25 for the
    // entries checked here.
    BOOST_TEST(relative->value == ((1 << 16) | 25));
    BOOST_TEST((relative->flags & QZ_MenuFlags::kChecked) != 0u);
    // The same number as for "relative", so the value alone does not tell a mode from a type.
    BOOST_TEST(editor.menuItem("NRPN")->value == ((1 << 16) | 25));
    const QZ_MenuItem* showPages = editor.menuItem("Show Midi pages");
    BOOST_REQUIRE(showPages);
    BOOST_TEST(showPages->value == 25);
    BOOST_TEST((showPages->flags & QZ_MenuFlags::kChecked) != 0u);
    // Stores the chosen mode, whereas the pages entry below flips its parameter from 1 to 0.
    editor.choose("pickup");
    BOOST_TEST(editor.fake.value(learnMode) == 2.0f);
    editor.choose("Show Midi pages");
    BOOST_TEST(editor.fake.value(pages) == 0.0f);

    // A plain click offers none of them.
    TraceCapture trace;
    editor.display->mouseDown(QZ_Point{20, 25}, 0);
    BOOST_TEST(!editor.menuItem("relative"));
    // A plain click looks at port 1 instead, which is not connected in this editor, and says so in
    // the trace.
    BOOST_TEST(trace.contains("ports[ 1 ].ParamInfo != NULL"));
}

BOOST_AUTO_TEST_CASE(modeMenu_setsTheVersionModeFromItsMinimum)
{
    DisplayEditor editor;
    // The range starts at 2 and no value names are given, so the modes are named by their numbers.
    const int vers = editor.fake.addParameter("Zq", "Vers", 3, k_integer, 2, 4);
    editor.display->setVisible(true, 0xFFFFFFFFu, false);
    editor.display->mouseDown(QZ_Point{20, 25}, 2);
    const QZ_MenuItem* native = editor.menuItem("4 mode (native)");
    BOOST_REQUIRE(native);
    // The upper half counts from the minimum: mode 4 less 2 gives 2. The minimum is added again
    // when the choice is stored, so the parameter ends up at 4.
    BOOST_TEST(native->value == ((2 << 16) | 23));
    BOOST_TEST((editor.menuItem("3 mode")->flags & QZ_MenuFlags::kChecked) != 0u);
    BOOST_TEST(editor.choose("4 mode (native)"));
    BOOST_TEST(editor.fake.value(vers) == 4.0f);
}

BOOST_AUTO_TEST_CASE(editMenu_togglesTheTypeMaskAndChannelInfo)
{
    DisplayEditor editor;
    editor.display->buildEditMenu(QZ_Point{15, 25}, true);
    BOOST_TEST((editor.menuItem("edit info")->flags & QZ_MenuFlags::kChecked) != 0u);
    BOOST_TEST(editor.choose("edit info", QZ_ViewControl::kEditMenuKind));
    // Choosing a checked entry clears its bit: 0xFFFF without the 2 for edit info leaves 0xFFFD.
    BOOST_TEST(editor.display->getTypeMask() == 0xFFFD);
    // Built again so that the next choice is made from a menu that reflects the changed mask.
    editor.display->buildEditMenu(QZ_Point{15, 25}, true);
    BOOST_TEST(editor.choose("channel info", QZ_ViewControl::kEditMenuKind));
    BOOST_TEST(editor.display->hasChannelInfo());
}

BOOST_AUTO_TEST_CASE(skinLines_writeMaskChannelAndChangedOffsets)
{
    DisplayEditor editor;
    editor.display->setProperty("infodisplaytype", 0, "3");
    editor.display->setProperty("channel", 0, "YES");
    const std::string text = written([&](std::FILE* f) { editor.display->writeProperties(f); });
    BOOST_TEST(text.find("name='infodisplaytype' id='0' value='3'") != std::string::npos);
    BOOST_TEST(text.find("name='channel' id='0' value='YES'") != std::string::npos);
    // The start values 2.4 and 0.5 differ from the defaults.
    BOOST_TEST(text.find("name='bigFontScale'") != std::string::npos);
    BOOST_TEST(text.find("name='bottomOffset'") != std::string::npos);
    // topOffset still has its default value and is therefore not written.
    BOOST_TEST(text.find("name='topOffset'") == std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
