// The button: toggle and push behaviour, groups, client panes, skin lines and the web links it opens.
#include "ControlsFixture.h"
#include "TraceCapture.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformShell.h"
#include "QZ_View_Button.h"
#include "RecordingContext.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using ControlsTest::Editor;
using ControlsTest::written;

namespace
{
// Gives each button test two integer parameters, "On" and "Mirror", that start at 0. Buttons are
// not connected to them until a test does so.
struct ButtonEditor : Editor
{
    int id = -1;
    int mirror = -1;

    // The default range 0 to 1 suits a plain toggle. The group test passes 2 so that three members
    // can each have a value of their own.
    ButtonEditor(float maximum = 1.0f)
    {
        id = fake.addParameter("Fx", "On", 0, k_integer, 0, maximum);
        mirror = fake.addParameter("Fx", "Mirror", 0, k_integer, 0, maximum);
        // The ids returned by addParameter serve directly as indexes into the fake's parameter
        // table.
        for (int i : {id, mirror})
            fake.parameters[static_cast<std::size_t>(i)].curve = 0.5f;
    }
    // Edit mode is switched off so that presses operate the button. The default name "B" is the
    // one that the expected messages and skin lines contain.
    QZ_View_Button* button(float x = 100, const char* name = "B")
    {
        auto* b = add(new QZ_View_Button(&viewMan, QZ_Rect{x, 100, 26, 12}));
        b->setName(name);
        b->setEditMode(false);
        return b;
    }
    // Five pixels in from the top left corner is inside a 26 x 12 button wherever it stands.
    QZ_Point at(QZ_View_Button* b) { return QZ_Point{b->getBounds().x + 5, b->getBounds().y + 5}; }
};

// Swaps in a recording launcher for the length of a test, so that links are noted and not opened.
// The destructor puts the previous one back even when a failed BOOST_REQUIRE leaves the test
// early.
struct RecordedShell
{
    QZ_Platform::RecordingShellLauncher launcher;
    QZ_Platform::ShellLauncher* previous;
    RecordedShell() { previous = QZ_Platform::Shell::setLauncher(&launcher); }
    // Runs before the launcher member is destroyed, so the shell is not left pointing at a dead
    // object.
    ~RecordedShell() { QZ_Platform::Shell::setLauncher(previous); }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_ButtonSuite)

BOOST_AUTO_TEST_CASE(toggle_alternatesAndSetsTheMirrorFirst)
{
    ButtonEditor editor;
    QZ_View_Button* b = editor.button();
    b->connectParameter("Button Value", "Fx", "On", nullptr);
    b->connectParameter("Mirror Value", "Fx", "Mirror", nullptr);
    std::vector<float> values;
    for (int i = 0; i < 3; ++i)
    {
        // A toggle does its work on the press and returns false; a push button returns true, as
        // the next test shows.
        BOOST_TEST(!b->mouseDown(editor.at(b), 0));
        values.push_back(editor.fake.value(editor.id));
        BOOST_TEST(editor.fake.value(editor.mirror) == values.back());
    }
    BOOST_TEST(values == (std::vector<float>{1, 0, 1}));
    // Three presses with two writes each. Within a press the mirror is written first, so code that
    // reacts to the main value finds the mirror already up to date.
    BOOST_REQUIRE(editor.fake.setCalls.size() == 6u);
    BOOST_TEST(editor.fake.setCalls[0].first == editor.mirror);
    BOOST_TEST(editor.fake.setCalls[1].first == editor.id);
}

struct PushRow
{
    int ticksBeforeRelease;
    int ticksUntilOff;
};
// The button goes off once it is released and three ticks have passed since the press. Released
// after one tick it needs two more; after five ticks the release itself switches it off, hence 0.
const PushRow kPushRows[] = {{0, 3}, {1, 2}, {2, 1}, {5, 0}};
std::ostream& operator<<(std::ostream& out, const PushRow& row)
{
    return out << "released after " << row.ticksBeforeRelease;
}

BOOST_DATA_TEST_CASE(pushButton_staysOnUntilReleaseAndThreeTicks, boost::unit_test::data::make(kPushRows), row)
{
    ButtonEditor editor;
    QZ_View_Button* b = editor.button();
    b->connectParameter("Button Value", "Fx", "On", nullptr);
    b->setProperty("PushOnly", 1, "Yes");
    // True, unlike a toggle: the push button still needs the release. It also has to have its
    // timer running, because the ticks switch it off.
    BOOST_TEST(b->mouseDown(editor.at(b), 0));
    BOOST_TEST(b->hasTimer());
    BOOST_TEST(editor.fake.value(editor.id) == 1.0f);
    for (int i = 0; i < row.ticksBeforeRelease; ++i)
        b->timer();
    b->mouseUp(editor.at(b));
    for (int i = 0; i < row.ticksUntilOff; ++i)
    {
        // Checked before each tick, so an early switch-off is caught as well as a late one.
        BOOST_TEST(editor.fake.value(editor.id) == 1.0f);
        b->timer();
    }
    BOOST_TEST(editor.fake.value(editor.id) == 0.0f);
}

BOOST_AUTO_TEST_CASE(pushOnly_isReadOnlyFromExactlyYes)
{
    ButtonEditor editor;
    QZ_View_Button* b = editor.button();
    // The comparison is exact: lower case "yes" leaves the property off.
    b->setProperty("PushOnly", 1, "yes");
    BOOST_TEST(!b->isPushOnly());
    b->setProperty("PushOnly", 1, "Yes");
    BOOST_TEST(b->isPushOnly());
}

BOOST_AUTO_TEST_CASE(groupMembers_setTheMastersValue)
{
    // The range has to reach 2, the on value of the third member.
    ButtonEditor editor(2.0f);
    QZ_View_Button* m = editor.button(10, "M");
    m->connectParameter("Button Value", "Fx", "On", nullptr);
    // The master must exist under its name before the members look it up through their "master"
    // property.
    m->setProperty("isMaster", 0, "YES");
    BOOST_TEST(m->isMaster());
    QZ_View_Button* members[3];
    for (int i = 0; i < 3; ++i)
    {
        // At x = 50, 80 and 110 the 26 pixel wide buttons do not overlap, so a press hits one
        // member.
        members[i] = editor.button(50.0f + 30.0f * float(i), ("member" + std::to_string(i)).c_str());
        members[i]->setProperty("master", 1, "M");
        members[i]->setOnValue(float(i));
        BOOST_TEST(members[i]->getMaster() == m);
    }
    // The member has no parameter of its own. Its press writes its on value, 2, to the parameter
    // of the master, and the members whose on values are 0 and 1 show as off.
    BOOST_TEST(!members[2]->mouseDown(editor.at(members[2]), 0));
    BOOST_TEST(editor.fake.value(editor.id) == 2.0f);
    BOOST_TEST(!members[0]->isOn());
    BOOST_TEST(!members[1]->isOn());
    BOOST_TEST(members[2]->isOn());
    // The master's message reaches the members.
    BOOST_TEST(members[2]->getShownValue() == 2.0f);
}

BOOST_AUTO_TEST_CASE(clientPane_followsTheButtonAndResetsWhenHidden)
{
    ButtonEditor editor;
    auto* pane = editor.add(new ControlsTest::Root(&editor.viewMan, QZ_Rect{0, 200, 100, 100}));
    pane->setName("Settings");
    // Starts hidden, so the first press has something to show.
    pane->setVisible(false, 0xFFFFFFFFu, false);
    QZ_View_Button* b = editor.button();
    b->setProperty("clientpane", 1, "Settings");
    BOOST_REQUIRE(b->getClientPane() == pane);
    b->mouseDown(editor.at(b), 0);
    BOOST_TEST(pane->isVisible());
    BOOST_TEST(b->isOn());

    // Hides the pane behind the button's back. The button learns of it on its next timer tick,
    // which is why timer() is called before the state is checked.
    pane->setVisible(false, 0xFFFFFFFFu, false);
    TraceCapture trace;
    b->timer();
    BOOST_TEST(trace.contains("resetting button state because client pane is null / not visible"));
    BOOST_TEST(b->getShownValue() == 0.0f);
    BOOST_TEST(!b->isOn());
}

// A close button inside its own pane: the pane was opened by another button, so this one is
// drawn on, and its first click closes the pane; the next opens it again.
BOOST_AUTO_TEST_CASE(clientPane_openedElsewhere_closesAtTheFirstClick)
{
    ButtonEditor editor;
    auto* pane = editor.add(new ControlsTest::Root(&editor.viewMan, QZ_Rect{0, 200, 100, 100}));
    pane->setName("Settings");
    pane->setVisible(true, 0xFFFFFFFFu, false);
    QZ_View_Button* close = editor.button(100, "Close");
    close->setProperty("clientpane", 1, "Settings");
    // The link alone, without a press, makes the button show the visible pane as on.
    BOOST_TEST(close->isOn());

    close->mouseDown(editor.at(close), 0);
    BOOST_TEST(!pane->isVisible());
    BOOST_TEST(!close->isOn());
    close->mouseDown(editor.at(close), 0);
    BOOST_TEST(pane->isVisible());
    BOOST_TEST(close->isOn());
}

BOOST_AUTO_TEST_CASE(missingClientPaneOrMaster_printsAndStaysUnlinked)
{
    ButtonEditor editor;
    QZ_View_Button* b = editor.button();
    // Set up before the properties, because the messages are printed while they are being set.
    TraceCapture out;
    b->setProperty("clientpane", 1, "Nowhere");
    b->setProperty("master", 1, "Nobody");
    const std::string printed = out.text();
    BOOST_TEST(printed.find("WOOOPS... B wants clientpane Nowhere, but it doesn't exist...\n") != std::string::npos);
    BOOST_TEST(printed.find("WOOOPS... B wants master Nobody, but it doesn't exist...\n") != std::string::npos);
    // A failed lookup leaves a null pointer and not a half-made link.
    BOOST_TEST(b->getClientPane() == nullptr);
    BOOST_TEST(b->getMaster() == nullptr);
}

BOOST_AUTO_TEST_CASE(clone_ofAMasterIsAMember)
{
    ButtonEditor editor;
    QZ_View_Button* m = editor.button(10, "M");
    m->setMaster(true);
    // clone is called on a button, and the cast gives null if the copy were of another type. The
    // REQUIRE stops the test before such a pointer is used.
    auto* copy = dynamic_cast<QZ_View_Button*>(m->clone(false, editor.root, 40, 0));
    BOOST_REQUIRE(copy);
    // The copy joins the group of the original and does not become a second master beside it.
    BOOST_TEST(!copy->isMaster());
    BOOST_TEST(copy->getMaster() == m);
}

BOOST_AUTO_TEST_CASE(skinLines_writeTheLinksActionAndPushOnly)
{
    ButtonEditor editor;
    auto* pane = editor.add(new ControlsTest::Root(&editor.viewMan, QZ_Rect{0, 200, 100, 100}));
    pane->setName("Settings");
    // Has to exist before b names it as master. Otherwise it is unused, which the (void)m at the
    // end tells the compiler.
    QZ_View_Button* m = editor.button(10, "M");
    QZ_View_Button* b = editor.button();
    b->setProperty("clientpane", 1, "Settings");
    b->setProperty("master", 1, "M");
    b->setAction(QZ_FourCC("_web"), "Web");
    const std::string text = written([&](std::FILE* f) { b->writeProperties(f); });
    // The whole text is compared, so the order of the lines counts too. The action is written as
    // the hex codes of its four characters: '_' 5F, 'w' 77, 'e' 65, 'b' 62. The PushOnly line is
    // expected although the test does not set that property itself.
    BOOST_TEST(text == "\nPROPERTY control='B' name='clientpane' id='1' value='Settings'"
                       "\nPROPERTY control='B' name='master' id='1' value='M'"
                       "\nPROPERTY control='B' name='ActionID' id='1' value='5F776562'"
                       "\nPROPERTY control='B' name='PushOnly' id='1' value='Yes'");
    QZ_View_Button* other = editor.button(150, "C");
    // The way back: the hex text is read as one number, with the first character in the highest
    // byte.
    other->setProperty("ActionID", 1, "5F6C6E6B");
    BOOST_TEST(other->getActionId() == 0x5F6C6E6Bu);
    (void)m;
}

struct LinkRow
{
    const char* text;
    bool opened;
};
// Web and mail addresses are handed to the launcher. A bare program name, a file address and a
// script address must launch nothing.
const LinkRow kLinkRows[] = {{"https://zelquorin.invalid/manual", true}, {"mailto:help@zelquorin.invalid", true},
                             {"calc.exe", false},
                             {"file:///etc/passwd", false},
                             {"javascript:alert(1)", false}};
std::ostream& operator<<(std::ostream& out, const LinkRow& row)
{
    return out << row.text;
}

BOOST_DATA_TEST_CASE(linkButton_opensOnlyWebAndMailLinks, boost::unit_test::data::make(kLinkRows), row)
{
    ButtonEditor editor;
    // Has to be in place before the press, which would otherwise go to the real launcher.
    RecordedShell shell;
    QZ_View_Button* b = editor.button();
    b->setAction(QZ_FourCC("_lnk"), row.text);
    BOOST_TEST(!b->mouseDown(editor.at(b), 0));
    BOOST_TEST(shell.launcher.launched.empty() == !row.opened);
    // front() needs at least one launch, so it is reached just for rows that open. The link is the
    // last argument of that launch.
    if (row.opened)
        BOOST_TEST(shell.launcher.launched.front().back() == row.text);
}

BOOST_AUTO_TEST_CASE(webLinksMenu_offersSixItemsAndOpensTheirLinks)
{
    ButtonEditor editor;
    RecordedShell shell;
    QZ_View_Button* b = editor.button();
    b->setAction(QZ_FourCC("_web"), "Web");
    BOOST_TEST(!b->mouseDown(editor.at(b), 0));
    std::vector<int> numbers;
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
        numbers.push_back(editor.viewMan.getMenuItem(i)->value >> 16);
    // The order is part of the check: 621 stands second, between 616 and 617.
    BOOST_TEST(numbers == (std::vector<int>{616, 621, 617, 618, 619, 620}));

    // Built by hand in the form the menu uses, number in the upper 16 bits, because the press
    // above showed the menu without a choice being made.
    QZ_MenuItem forum{"support forum", 0, (617 << 16) | 5, nullptr, 0};
    QZ_Point point = editor.at(b);
    BOOST_TEST(b->handleMenuCommand(&point, 0, 3, &forum));
    BOOST_REQUIRE(shell.launcher.launched.size() == 1u);
    // rfind with position 0 can match at the start alone, so this reads as "starts with".
    BOOST_TEST(shell.launcher.launched.front().back().rfind("https://", 0) == 0u);
}

BOOST_AUTO_TEST_CASE(editMenu_togglesPushOnlyAndTakesAnAction)
{
    ButtonEditor editor;
    QZ_View_Button* b = editor.button();
    QZ_Point point = editor.at(b);
    // Number 100 is the Push Only entry. The button starts without it, so one choice turns it on.
    QZ_MenuItem push{"Push Only", 0, (100 << 16) | 5, nullptr, 0};
    BOOST_TEST(b->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, 2, &push));
    BOOST_TEST(b->isPushOnly());
    // An action entry carries its command in the item's pointer, and the action id is taken from
    // there. The const_cast is needed because the menu item holds a non-const pointer to the
    // constant table.
    QZ_MenuItem action{"undo", 0, (1 << 16) | 5, const_cast<QZ_CommandItem*>(&QZ_CommandItems[2]), 0};
    BOOST_TEST(b->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, 3, &action));
    BOOST_TEST(b->getActionId() == QZ_FourCC("undo"));
}

BOOST_AUTO_TEST_CASE(infoLine_showsTheNameOrTheNumberOutsideTheRange)
{
    ButtonEditor editor(1.0f);
    // Names for the values 0 and 1. Any higher value has no name and must appear as a number.
    editor.fake.valueNames[editor.id] = {"bypass", "active"};
    QZ_View_Button* b = editor.button();
    b->connectParameter("Button Value", "Fx", "On", nullptr);
    b->mouseDown(editor.at(b), 0);
    BOOST_TEST(std::string(editor.viewMan.getInfoLine(0)->text) == "active");
    // The parameter still holds 1, so the button now counts as off and the next press goes to the
    // on value.
    b->setOnValue(5.0f);
    b->mouseDown(editor.at(b), 0); // 1 is not 5: goes to 5, beyond the names
    BOOST_TEST(std::string(editor.viewMan.getInfoLine(0)->text) == "5");
}

BOOST_AUTO_TEST_CASE(draw_showsTheOnTextInTheHiliteColour)
{
    ButtonEditor editor;
    QZ_View_Button* b = editor.button();
    b->setColour(editor.viewMan.getColour("black"), 2);
    // The expected paint is white, so slot 4 is the colour of the on state and black in slot 2
    // must not appear.
    b->setColour(editor.viewMan.getColour("white"), 4);
    b->mouseDown(editor.at(b), 0);
    RecordingContext context;
    b->draw(&context);
    // The button is at (100, 100) with 26 x 12, so the text keeps its size and sits 2 pixels
    // higher, at y = 98.
    BOOST_TEST(context.linesStartingWith("drawText") == std::vector<std::string>{"drawText On 100 98 26 12 1 1"});
    BOOST_TEST(context.linesStartingWith("paint") == std::vector<std::string>{"paint white"});
}

BOOST_AUTO_TEST_CASE(skinType_buttonIsTheRealButton)
{
    Editor editor;
    // Goes through the skin reader, so this covers the name under which the type is registered.
    // The typed find then tells whether a real button was made.
    editor.run("CONTROL type='Button On-Off' name='Power' bounds='10 10 26 12' parent='root'\n");
    BOOST_TEST(editor.find<QZ_View_Button>("Power") != nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
